#pragma once

// `ModelDeclaration::hasNewSymbol` and `isExtendedSymbol` for a pass that asks
// them of every line: each walks the model's chain of base models, so a chain
// of n models, each asked about its own lines, costs n * n. Here every model
// met is indexed once: its depth in the chain, jumps to its bases 1, 2, 4, …
// levels up, and the paths it records. A question is answered from the
// models that record the path (is one of them on the chain?) or, when those
// are many, by the plain walk, whichever is shorter. A chain that runs into a
// circle of bases is indexed up to the circle: the models of the circle all
// stand at depth 0 and share it, so that each of them is on the chain of every
// model that reaches the circle. The answers are those of
// the models' own methods as long as no path is recorded and no base changes
// while the index is in use: a pass that only reads them.

#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VisitedSet.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo::detail {

class ChainRecords {
public:
    // ModelDeclaration::hasNewSymbol.
    bool hasNewSymbol(ModelDeclaration& model, std::string const& path) {
        if (endsShortly(model)) {
            return model.hasNewSymbol(path);
        }
        startRecording(recording_new, new_recorders, &ModelDeclaration::ownNewSymbols);
        return recordsAlongChain(model, path, new_recorders,
                                 [](ModelDeclaration& m, std::string const& p) { return m.hasNewSymbol(p); });
    }
    // ModelDeclaration::isExtendedSymbol.
    bool isExtendedSymbol(ModelDeclaration& model, std::string const& path) {
        if (endsShortly(model)) {
            return model.isExtendedSymbol(path);
        }
        startRecording(recording_extended, extended_recorders, &ModelDeclaration::ownExtendedSymbols);
        return recordsAlongChain(model, path, extended_recorders,
                                 [](ModelDeclaration& m, std::string const& p) { return m.isExtendedSymbol(p); });
    }

    // The models of the chain from `model` (`model` included, the nearest
    // first) whose own lines or whose traits' lines stand below `path`, up to
    // the nearest one that declares or narrows `path` itself. The chain must
    // not run into a circle.
    std::vector<ModelDeclaration*> writersWithin(ModelDeclaration& model, std::string const& path) {
        std::vector<ModelDeclaration*> writers;
        Entry const& entry = entryOf(&model);
        indexWithin(&model);
        const std::string first = path.substr(0, path.find('.'));
        auto found = within_recorders.find(first);
        if (found == within_recorders.end()) {
            return writers;
        }
        auto declaring = declaring_recorders.find(path);
        const std::size_t asked = found->second.size() +
                                  (declaring == declaring_recorders.end() ? 0 : declaring->second.size());
        std::size_t log_depth = 1;
        while ((std::size_t{1} << log_depth) <= entry.depth) {
            ++log_depth;
        }
        if (asked * log_depth > entry.length) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* m = &model; m && seen.insert(m); m = m->getExtends().get()) {
                if (first_names[m].count(first)) {
                    writers.push_back(m);
                }
                auto declared = declared_paths.find(m);
                if (declared != declared_paths.end() && declared->second.count(path)) {
                    break;
                }
            }
            return writers;
        }
        // Only the writers at or below the nearest declaring model count.
        std::size_t lowest = 0;
        if (declaring != declaring_recorders.end()) {
            for (ModelDeclaration* recorder : declaring->second) {
                if (isOnChain(recorder, &model, entry)) {
                    lowest = std::max(lowest, entries.at(recorder).depth);
                }
            }
        }
        for (ModelDeclaration* recorder : found->second) {
            if (entries.at(recorder).depth >= lowest && isOnChain(recorder, &model, entry)) {
                writers.push_back(recorder);
            }
        }
        std::sort(writers.begin(), writers.end(), [this](ModelDeclaration* a, ModelDeclaration* b) {
            return entries.at(a).depth > entries.at(b).depth;
        });
        return writers;
    }

    // Whether a base model of `model` (not `model` itself) takes on `trait`.
    bool baseTakesTrait(ModelDeclaration& model, ModelDeclaration const& trait) {
        ModelDeclaration* base = model.getExtends().get();
        // Bases that run in a circle come before no model: every taking on
        // the circle stands (and the circle is reported on its own), else
        // a trait taken on the circle would stand nowhere.
        if (!base || base == &model) {
            return false;
        }
        if (endsShortly(model)) {
            for (ModelDeclaration* m = base; m; m = m->getExtends().get()) {
                if (takesOn(*m, trait)) {
                    return true;
                }
            }
            return false;
        }
        if (leadsIntoCircle(model)) {
            return false;
        }
        Entry const& entry = entryOf(base);
        indexTakers(base);
        auto found = takers.find(&trait);
        if (found == takers.end()) {
            return false;
        }
        if (found->second.size() > entry.length) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* m = base; m && seen.insert(m); m = m->getExtends().get()) {
                if (takesOn(*m, trait)) {
                    return true;
                }
            }
            return false;
        }
        for (ModelDeclaration* taker : found->second) {
            if (entries.count(taker) && isOnChain(taker, base, entry)) {
                return true;
            }
        }
        return false;
    }

    // Whether the chain of base models from `model` runs into a circle.
    bool leadsIntoCircle(ModelDeclaration& model) { return !endsShortly(model) && entryOf(&model).circle != nullptr; }
    // The number of bases below `model` on its chain (above the circle it
    // runs into, if any).
    std::size_t depthOf(ModelDeclaration& model) { return entryOf(&model).depth; }
    // Whether `ancestor` is `model` or one of its bases.
    bool isBaseOrSelf(ModelDeclaration& ancestor, ModelDeclaration& model) {
        entryOf(&ancestor);
        return isOnChain(&ancestor, &model, entryOf(&model));
    }
    // Whether `model` is on that circle: its chain leads back to it.
    bool onCircle(ModelDeclaration& model) {
        if (endsShortly(model)) {
            return false;
        }
        Entry const& entry = entryOf(&model);
        return entry.circle && entry.depth == 0;
    }

private:
    // A chain of at most this many models that ends (runs into no circle) is
    // walked in place: a world of short chains builds no index.
    static constexpr std::size_t walked_in_place = 8;

    static bool endsShortly(ModelDeclaration& model) {
        std::size_t steps = 0;
        for (ModelDeclaration* m = &model; m; m = m->getExtends().get()) {
            if (++steps > walked_in_place) {
                return false;
            }
        }
        return true;
    }

    static bool takesOn(ModelDeclaration& model, ModelDeclaration const& trait) {
        for (auto const& impl : model.getTraits()) {
            if (impl && impl->getTraitModel().get() == &trait) {
                return true;
            }
        }
        return false;
    }

    struct Entry {
        // Levels above the end of the chain, or above the circle it runs into.
        std::size_t depth = 0;
        // up[k]: the base 2^k levels up.
        std::vector<ModelDeclaration*> up;
        // The first model met of the circle the chain runs into, if any, and
        // the models on the chain (what the plain walk meets).
        ModelDeclaration* circle = nullptr;
        std::size_t length = 1;
    };
    using Recorders = std::unordered_map<std::string, std::vector<ModelDeclaration*>>;

    template <typename Walk>
    bool recordsAlongChain(ModelDeclaration& model, std::string const& path, Recorders const& recorders, Walk&& walk) {
        Entry const& entry = entryOf(&model);
        auto found = recorders.find(path);
        if (found == recorders.end()) {
            return false;
        }
        // Each test climbs about log(depth) jumps.
        std::size_t log_depth = 1;
        while ((std::size_t{1} << log_depth) <= entry.depth) {
            ++log_depth;
        }
        if (found->second.size() * log_depth > entry.length) {
            return walk(model, path);
        }
        for (ModelDeclaration* recorder : found->second) {
            if (isOnChain(recorder, &model, entry)) {
                return true;
            }
        }
        return false;
    }

    // Whether `ancestor` is `model` or one of its bases.
    bool isOnChain(ModelDeclaration* ancestor, ModelDeclaration* model, Entry const& entry) {
        Entry const& of_ancestor = entries.at(ancestor);
        if (of_ancestor.circle && of_ancestor.depth == 0) {
            return of_ancestor.circle == entry.circle;
        }
        if (of_ancestor.depth > entry.depth) {
            return false;
        }
        std::size_t climb = entry.depth - of_ancestor.depth;
        ModelDeclaration* at = model;
        for (std::size_t k = 0; climb != 0 && at; ++k, climb >>= 1) {
            if (climb & 1) {
                Entry const& here = entries.at(at);
                at = k < here.up.size() ? here.up[k] : nullptr;
            }
        }
        return at == ancestor;
    }

    // The entry of `model`, made with those of its chain when first asked.
    Entry const& entryOf(ModelDeclaration* model) {
        if (auto it = entries.find(model); it != entries.end()) {
            return it->second;
        }
        // The chain up to the first model indexed before, or its end, or the
        // first model met again.
        std::vector<ModelDeclaration*> chain;
        VisitedSet<ModelDeclaration> on_chain;
        ModelDeclaration* at = model;
        std::size_t circle_from = 0;
        bool circular = false;
        while (at && entries.find(at) == entries.end()) {
            if (!on_chain.insert(at)) {
                circular = true;
                circle_from = static_cast<std::size_t>(std::find(chain.begin(), chain.end(), at) - chain.begin());
                break;
            }
            chain.push_back(at);
            at = at->getExtends().get();
        }
        if (circular) {
            // The circle first: its models stand at depth 0 and share it.
            ModelDeclaration* circle = chain[circle_from];
            const std::size_t circle_length = chain.size() - circle_from;
            for (std::size_t i = circle_from; i < chain.size(); ++i) {
                Entry& entry = entries[chain[i]];
                entry.circle = circle;
                entry.length = circle_length;
                record(*chain[i]);
            }
            chain.resize(circle_from);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Entry& entry = entries[*it];
            ModelDeclaration* base = (*it)->getExtends().get();
            if (base) {
                Entry const& of_base = entries.at(base);
                entry.depth = of_base.depth + 1;
                entry.circle = of_base.circle;
                entry.length = of_base.length + 1;
                entry.up.push_back(base);
                for (std::size_t k = 0; k < entry.up.size(); ++k) {
                    Entry const& step = entries.at(entry.up[k]);
                    if (k >= step.up.size()) {
                        break;
                    }
                    entry.up.push_back(step.up[k]);
                }
            }
            record(**it);
        }
        return entries.at(model);
    }

    // The paths of each model indexed are recorded only once a question
    // needs them: a pass asking only about circles or traits reads none.
    void record(ModelDeclaration& model) {
        if (recording_new) {
            recordPaths(model, new_recorders, model.ownNewSymbols());
        }
        if (recording_extended) {
            recordPaths(model, extended_recorders, model.ownExtendedSymbols());
        }
    }

    template <typename Paths>
    static void recordPaths(ModelDeclaration& model, Recorders& recorders, Paths const& paths) {
        for (auto const& recorded : paths) {
            recorders[recorded.first].push_back(&model);
        }
    }

    // The models indexed before the first question of a kind are recorded
    // then, each once: the answers only ask whether a recorder is on a
    // chain, so the order they are met in does not matter.
    template <typename PathsOf>
    void startRecording(bool& recording, Recorders& recorders, PathsOf paths_of) {
        if (recording) {
            return;
        }
        recording = true;
        for (auto& [model, entry] : entries) {
            recordPaths(*model, recorders, (model->*paths_of)());
        }
    }

    // The lines below paths and the traits of the models of the chain from
    // `model`, read when first asked: most passes ask nothing of them.
    void indexWithin(ModelDeclaration* model) {
        for (ModelDeclaration* m = model; m && within_indexed.insert(m).second; m = m->getExtends().get()) {
            recordWithin(*m);
        }
    }

    // The traits the models of the chain from `model` take on, read when
    // first asked.
    void indexTakers(ModelDeclaration* model) {
        for (ModelDeclaration* m = model; m && takers_indexed.insert(m).second; m = m->getExtends().get()) {
            for (auto const& impl : m->getTraits()) {
                if (ModelDeclaration* trait = impl ? impl->getTraitModel().get() : nullptr) {
                    takers[trait].push_back(m);
                }
            }
        }
    }

    void recordWithin(ModelDeclaration& model) {
        // The first names written below, the model's and its traits'.
        std::unordered_set<std::string>& names = first_names[&model];
        auto add_names = [&](ModelDeclaration const& from) {
            for (auto const& recorded : from.ownExtendedSymbols()) {
                std::string_view const path = recorded.first;
                std::string first(path.substr(0, path.find('.')));
                if (names.insert(first).second) {
                    within_recorders[first].push_back(&model);
                }
            }
        };
        // The paths the model or its traits declare or narrow.
        std::unordered_set<std::string>& declared = declared_paths[&model];
        auto add_declared = [&](ModelDeclaration const& from) {
            for (auto const& recorded : from.ownNewSymbols()) {
                if (declared.insert(recorded.first).second) {
                    declaring_recorders[recorded.first].push_back(&model);
                }
            }
        };
        add_names(model);
        add_declared(model);
        for (auto const& impl : model.getTraits()) {
            ModelDeclPtr const trait = impl ? impl->getTraitModel() : nullptr;
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* in_trait = trait.get(); in_trait && seen.insert(in_trait);
                 in_trait = in_trait->getExtends().get()) {
                add_names(*in_trait);
                add_declared(*in_trait);
            }
        }
    }

    std::unordered_map<ModelDeclaration*, Entry> entries;
    Recorders new_recorders;
    Recorders extended_recorders;
    bool recording_new = false;
    bool recording_extended = false;
    std::unordered_set<ModelDeclaration const*> within_indexed;
    std::unordered_set<ModelDeclaration const*> takers_indexed;
    // By first name, the models whose chain link writes below it.
    Recorders within_recorders;
    std::unordered_map<ModelDeclaration const*, std::unordered_set<std::string>> first_names;
    // By path, the models whose own lines or traits' lines declare or narrow it.
    Recorders declaring_recorders;
    std::unordered_map<ModelDeclaration const*, std::unordered_set<std::string>> declared_paths;
    // By trait, the models that take it on.
    std::unordered_map<ModelDeclaration const*, std::vector<ModelDeclaration*>> takers;
};

}  // namespace Kelvo::detail
