#pragma once

// `ModelDeclaration::hasNewSymbol` and `isExtendedSymbol` for a pass that asks
// them of every line: each walks the model's chain of base models, so a chain
// of n models, each asked about its own lines, costs n * n. Here every model
// met is indexed once: its depth in the chain, jumps to its bases 1, 2, 4, …
// levels up, and the paths it records. A question is answered from the
// models that record the path (is one of them on the chain?) or, when those
// are many, by the plain walk, whichever is shorter. Models whose chain runs
// in a circle are always answered by the plain walk. The answers are those of
// the models' own methods as long as no path is recorded and no base changes
// while the index is in use: a pass that only reads them.

#include <kelvo/ModelDeclaration.h>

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
        return recordsAlongChain(model, path, new_recorders,
                                 [](ModelDeclaration& m, std::string const& p) { return m.hasNewSymbol(p); });
    }
    // ModelDeclaration::isExtendedSymbol.
    bool isExtendedSymbol(ModelDeclaration& model, std::string const& path) {
        return recordsAlongChain(model, path, extended_recorders,
                                 [](ModelDeclaration& m, std::string const& p) { return m.isExtendedSymbol(p); });
    }

    // Whether the chain of base models from `model` runs into a circle.
    bool leadsIntoCircle(ModelDeclaration& model) { return entryOf(&model).circular; }

private:
    struct Entry {
        std::size_t depth = 0;
        // up[k]: the base 2^k levels up.
        std::vector<ModelDeclaration*> up;
        bool circular = false;
    };
    using Recorders = std::unordered_map<std::string, std::vector<ModelDeclaration*>>;

    template <typename Walk>
    bool recordsAlongChain(ModelDeclaration& model, std::string const& path, Recorders const& recorders, Walk&& walk) {
        Entry const& entry = entryOf(&model);
        if (entry.circular) {
            return walk(model, path);
        }
        auto found = recorders.find(path);
        if (found == recorders.end()) {
            return false;
        }
        // Each test climbs about log(depth) jumps.
        std::size_t log_depth = 1;
        while ((std::size_t{1} << log_depth) <= entry.depth) {
            ++log_depth;
        }
        if (found->second.size() * log_depth > entry.depth + 1) {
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
        // The chain up to the first model indexed before, or its end.
        std::vector<ModelDeclaration*> chain;
        std::unordered_set<ModelDeclaration*> on_chain;
        ModelDeclaration* at = model;
        bool circular = false;
        while (at && entries.find(at) == entries.end()) {
            if (!on_chain.insert(at).second) {
                circular = true;
                break;
            }
            chain.push_back(at);
            at = at->getExtends().get();
        }
        if (at && !circular) {
            circular = entries.at(at).circular;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Entry& entry = entries[*it];
            if (circular) {
                entry.circular = true;
                continue;
            }
            ModelDeclaration* base = (*it)->getExtends().get();
            if (base) {
                Entry const& of_base = entries.at(base);
                entry.depth = of_base.depth + 1;
                entry.up.push_back(base);
                for (std::size_t k = 0; k < entry.up.size(); ++k) {
                    Entry const& step = entries.at(entry.up[k]);
                    if (k >= step.up.size()) {
                        break;
                    }
                    entry.up.push_back(step.up[k]);
                }
            }
            for (auto const& recorded : (*it)->ownNewSymbols()) {
                new_recorders[recorded.first].push_back(*it);
            }
            for (auto const& recorded : (*it)->ownExtendedSymbols()) {
                extended_recorders[recorded.first].push_back(*it);
            }
        }
        return entries.at(model);
    }

    std::unordered_map<ModelDeclaration*, Entry> entries;
    Recorders new_recorders;
    Recorders extended_recorders;
};

}  // namespace Kelvo::detail
