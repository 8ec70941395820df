#pragma once

#include <kelvo/Annotation.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::detail {

// Where a trait a base model takes on is taken on again by a model above it,
// the implementation above stands at its own level of the walk for the lines
// of the base-most one, less those that a body met between the two writes:
// such a body's line comes first, and the trait's line stands below it,
// where the base takes the trait. Each implementation is told the base's
// and the names written between; a chain taking the trait at many levels is
// walked once, from each taking down to the next.
class TraitStandings {
public:
    // Whether a base model of the model given takes the trait given on.
    using TakenBelow = std::function<bool(ModelDeclaration&, ModelDeclaration&)>;
    explicit TraitStandings(TakenBelow taken_below) : taken_below(std::move(taken_below)) {}

    // Tells each of `taken_again`, implementations `model` takes on of traits
    // a base takes on as well, the base's implementation it stands for. The
    // chain below is walked once for all of them, down to the next taking of
    // each.
    void stand(ModelDeclaration& model, std::vector<TraitImplPtr> const& taken_again) {
        queries.clear();
        by_name.clear();
        by_trait.clear();
        for (TraitImplPtr const& impl : taken_again) {
            ModelDeclPtr trait = impl ? impl->getTraitModel() : nullptr;
            if (!trait) {
                continue;
            }
            const std::size_t q = queries.size();
            queries.push_back(Query{trait.get(), {Taking{&model, impl, {}}}, false, nullptr, nullptr});
            for (std::string const& name : namesOf(*trait)) {
                by_name[name].push_back(q);
            }
            by_trait[trait.get()].push_back(q);
        }
        walk(model);
        for (Query& query : queries) {
            Standing const standing = fold(query);
            query.takings.front().impl->standFor(standing.base_impl, standing.written);
        }
    }

private:
    using Names = std::unordered_set<std::string>;
    struct Standing {
        // Null for the implementation that stands for itself.
        TraitImplPtr base_impl;
        std::shared_ptr<Names const> written;
    };
    struct Taking {
        ModelDeclaration* model;
        TraitImplPtr impl;
        // Of the trait's names, those the bodies below this taking and above
        // the next write.
        Names written;
    };
    struct Query {
        ModelDeclaration* trait;
        std::vector<Taking> takings;
        bool done = false;
        // Where the walk met a taking whose standing is known already.
        Standing const* known = nullptr;
        TraitImplPtr known_impl;
    };

    void walk(ModelDeclaration& model) {
        std::size_t pending = queries.size();
        // The traits the model takes after one taken again come before its base.
        std::unordered_map<TraitImpl const*, std::size_t> query_of;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            query_of.emplace(queries[q].takings.front().impl.get(), q);
        }
        std::vector<bool> passed(queries.size(), false);
        for (auto const& taken : model.getTraits()) {
            addTraitNames(taken, [&passed](std::size_t q) { return static_cast<bool>(passed[q]); });
            if (auto found = query_of.find(taken.get()); found != query_of.end()) {
                passed[found->second] = true;
            }
        }
        VisitedSet<ModelDeclaration> seen{&model};
        for (ModelDeclaration* at = model.getExtends().get(); at && pending != 0 && seen.insert(at);
             at = at->getExtends().get()) {
            addOwnNames(*at, [this](std::string const& name) { addName(name, [](std::size_t) { return true; }); });
            for (auto const& taken : at->getTraits()) {
                ModelDeclaration* trait = taken ? taken->getTraitModel().get() : nullptr;
                if (auto takers = trait ? by_trait.find(trait) : by_trait.end(); takers != by_trait.end()) {
                    for (std::size_t q : takers->second) {
                        Query& query = queries[q];
                        if (query.done || query.takings.back().model == at) {
                            continue;  // a model taking it twice: its first taking counts
                        }
                        if (auto found = standings.find({at, trait}); found != standings.end()) {
                            query.known = &found->second;
                            query.known_impl = taken;
                            query.done = true;
                            --pending;
                            continue;
                        }
                        query.takings.push_back(Taking{at, taken, {}});
                        if (!taken_below(*at, *trait)) {
                            query.done = true;
                            --pending;
                        }
                    }
                }
                addTraitNames(taken, [](std::size_t) { return true; });
            }
        }
    }

    // From the lowest taking up: each stands for the base-most one, less
    // what is written between it and there.
    Standing fold(Query& query) {
        std::vector<Taking>& takings = query.takings;
        std::size_t k = takings.size();
        TraitImplPtr base_most;
        std::shared_ptr<Names const> written_below;
        if (query.known) {
            base_most = query.known->base_impl ? query.known->base_impl : query.known_impl;
            written_below = query.known->written;
        } else {
            --k;
            base_most = takings[k].impl;
            standings.try_emplace({takings[k].model, query.trait}, Standing{});
        }
        Standing here;
        while (k-- > 0) {
            auto written = std::make_shared<Names>(std::move(takings[k].written));
            if (written_below) {
                written->insert(written_below->begin(), written_below->end());
            }
            here = Standing{base_most, std::move(written)};
            written_below = here.written;
            standings.try_emplace({takings[k].model, query.trait}, here);
        }
        return here;
    }

    // Counts `name` as written below the last taking of each query still
    // walked whose trait has a line or annotation of that name.
    template <typename Counts>
    void addName(std::string const& name, Counts&& counts) {
        auto found = by_name.find(name);
        if (found == by_name.end()) {
            return;
        }
        for (std::size_t q : found->second) {
            if (!queries[q].done && counts(q)) {
                queries[q].takings.back().written.insert(name);
            }
        }
    }

    // The names another trait taken on writes, for the queries `counts`
    // accepts: the lines of a query's own trait (or of a trait it extends)
    // are the same lines, and write none.
    template <typename Counts>
    void addTraitNames(TraitImplPtr const& taken, Counts&& counts) {
        ModelDeclaration* taken_trait = taken ? taken->getTraitModel().get() : nullptr;
        VisitedSet<ModelDeclaration> seen;
        for (ModelDeclaration* in_trait = taken_trait; in_trait && seen.insert(in_trait);
             in_trait = in_trait->getExtends().get()) {
            addOwnNames(*in_trait, [&](std::string const& name) {
                addName(name, [&](std::size_t q) { return counts(q) && !inChainOf(*queries[q].trait, *in_trait); });
            });
        }
    }

    // The first names of the lines of a trait and of the traits it extends,
    // and "@" before the names of their annotations.
    Names const& namesOf(ModelDeclaration& trait) {
        auto [at, added] = trait_names.try_emplace(&trait);
        if (added) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* in_trait = &trait; in_trait && seen.insert(in_trait);
                 in_trait = in_trait->getExtends().get()) {
                addOwnNames(*in_trait, [&at](std::string const& name) { at->second.insert(name); });
            }
        }
        return at->second;
    }

    // Hands `add` the names of `from`'s lines and annotations.
    template <typename Add>
    static void addOwnNames(ModelDeclaration& from, Add&& add) {
        for (auto const& annotation : from.getAnnotations()) {
            if (annotation) {
                std::string name(1, '@');
                name.append(annotation->getNameToken().lexeme);
                add(name);
            }
        }
        for (auto const& member : from.getMembers()) {
            if (member && member->isVarAssignment()) {
                auto const& segments = static_cast<VarAssignment&>(*member).compactSegments();
                if (segments.size() != 0) {
                    add(std::string(segments.front().lexeme));
                }
            }
        }
    }

    // Whether `in_trait` is `trait` or a trait it extends.
    bool inChainOf(ModelDeclaration& trait, ModelDeclaration& in_trait) {
        auto [at, added] = trait_chains.try_emplace(&trait);
        if (added) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* t = &trait; t && seen.insert(t); t = t->getExtends().get()) {
                at->second.insert(t);
            }
        }
        return at->second.count(&in_trait) != 0;
    }

    TakenBelow taken_below;
    std::vector<Query> queries;
    // The queries by the names of their traits' lines, and by trait.
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>> by_trait;
    std::map<std::pair<ModelDeclaration const*, ModelDeclaration const*>, Standing> standings;
    std::map<ModelDeclaration const*, Names> trait_names;
    std::map<ModelDeclaration const*, std::unordered_set<ModelDeclaration const*>> trait_chains;
};

}  // namespace Kelvo::detail
