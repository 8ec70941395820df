#pragma once

#include "ChainRecords.h"
#include "WrittenNames.h"

#include <kelvo/Annotation.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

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
    explicit TraitStandings(ChainRecords& chains) : chains(chains) {}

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
        std::size_t walked = 0;
        ModelDeclaration* at = model.getExtends().get();
        for (; at && pending != 0 && walked < walk_budget && seen.insert(at); at = at->getExtends().get(), ++walked) {
            addOwnNames(*at, [this](std::string const& name, bool below) {
                addName(name, below, [](std::size_t) { return true; });
            });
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
                        if (!chains.baseTakesTrait(*at, *trait)) {
                            query.done = true;
                            --pending;
                        }
                    }
                }
                addTraitNames(taken, [](std::size_t) { return true; });
            }
        }
        // Takings further down than a short walk are found from the index
        // of the chain, so that many takings far apart cost no walk each.
        if (pending != 0 && at && walked == walk_budget) {
            for (Query& query : queries) {
                if (!query.done) {
                    resolveByIndex(query, at);
                }
            }
        }
    }

    // Goes on from the query's last taking below the models walked, `from`
    // being the first model not walked: the next taking of the trait below
    // is the nearest taker on the chain, and a name is written between where
    // a model strictly between the two, or the next taker's own body or a
    // trait it takes before, writes it.
    void resolveByIndex(Query& query, ModelDeclaration* from) {
        ModelDeclaration& trait = *query.trait;
        Names const& names = namesOf(trait);
        indexChain(*from);
        // The lowest model whose lines are counted already.
        ModelDeclaration* above = from;
        bool from_counted = false;
        while (!query.done) {
            ModelDeclaration* below_of = from_counted ? above->getExtends().get() : above;
            // The next taker at or below `below_of`.
            ModelDeclaration* next = nullptr;
            std::size_t next_depth = 0;
            std::size_t next_index = 0;
            if (below_of) {
                for (auto const& [taker, index] : index_takers[&trait]) {
                    if (chains.isBaseOrSelf(*taker, *below_of) && (!next || chains.depthOf(*taker) > next_depth)) {
                        next = taker;
                        next_depth = chains.depthOf(*taker);
                        next_index = index;
                    }
                }
            }
            Names& written = query.takings.back().written;
            auto counted = [&](Writer const& writer) {
                if (writer.in_trait && inChainOf(trait, *writer.in_trait)) {
                    return false;  // the trait's own lines
                }
                return writer.model == next ? writer.trait_index == no_trait || writer.trait_index < next_index
                                            : below_of && chains.isBaseOrSelf(*writer.model, *below_of) &&
                                                  (!next || chains.depthOf(*writer.model) > next_depth);
            };
            for (std::string const& name : names) {
                markWritten(written, name, counted);
            }
            if (!next) {
                query.done = true;  // the last taking is the base-most
                break;
            }
            TraitImplPtr const& taken = next->getTraits()[next_index];
            if (auto found = standings.find({next, &trait}); found != standings.end()) {
                query.known = &found->second;
                query.known_impl = taken;
                query.done = true;
                break;
            }
            query.takings.push_back(Taking{next, taken, {}});
            // The traits it takes after this one come before its base.
            for (std::string const& name : names) {
                markWritten(query.takings.back().written, name, [&](Writer const& writer) {
                    return writer.model == next && writer.trait_index != no_trait && writer.trait_index > next_index &&
                           !inChainOf(trait, *writer.in_trait);
                });
            }
            if (!chains.baseTakesTrait(*next, trait)) {
                query.done = true;
                break;
            }
            above = next;
            from_counted = true;
        }
    }

    // Adds `name` to `written` where a writer `counted` accepts writes it,
    // or, short of one, `name` marked as written below where a writer of
    // lines below it is accepted.
    template <typename Counted>
    void markWritten(Names& written, std::string const& name, Counted&& counted) {
        if (written.count(name)) {
            return;
        }
        if (auto found = index_writers.find(name); found != index_writers.end()) {
            for (Writer const& writer : found->second) {
                if (counted(writer)) {
                    written.insert(name);
                    return;
                }
            }
        }
        if (auto found = index_below_writers.find(name); found != index_below_writers.end()) {
            std::string marked = writtenBelow(name);
            if (written.count(marked)) {
                return;
            }
            for (Writer const& writer : found->second) {
                if (counted(writer)) {
                    written.insert(std::move(marked));
                    return;
                }
            }
        }
    }

    // Indexes the models of the chain from `model` not indexed yet: the
    // names each writes (apart, those it writes only below), with the trait
    // (and the trait of its chain) that writes it, and the traits each takes.
    void indexChain(ModelDeclaration& model) {
        auto writersOf = [this](std::string const& name, bool below) -> std::vector<Writer>& {
            return below ? index_below_writers[name] : index_writers[name];
        };
        for (ModelDeclaration* m = &model; m && indexed.insert(m).second; m = m->getExtends().get()) {
            addOwnNames(*m, [&](std::string const& name, bool below) {
                writersOf(name, below).push_back(Writer{m, no_trait, nullptr});
            });
            auto const& traits = m->getTraits();
            for (std::size_t k = 0; k < traits.size(); ++k) {
                ModelDeclaration* trait = traits[k] ? traits[k]->getTraitModel().get() : nullptr;
                if (!trait) {
                    continue;
                }
                auto& takers = index_takers[trait];
                if (takers.empty() || takers.back().first != m) {
                    takers.emplace_back(m, k);
                }
                VisitedSet<ModelDeclaration> seen;
                for (ModelDeclaration* in_trait = trait; in_trait && seen.insert(in_trait);
                     in_trait = in_trait->getExtends().get()) {
                    addOwnNames(*in_trait, [&](std::string const& name, bool below) {
                        writersOf(name, below).push_back(Writer{m, k, in_trait});
                    });
                }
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
    // walked whose trait has a line or annotation of that name (marked as
    // written below the member where `below`).
    template <typename Counts>
    void addName(std::string const& name, bool below, Counts&& counts) {
        auto found = by_name.find(name);
        if (found == by_name.end()) {
            return;
        }
        for (std::size_t q : found->second) {
            if (!queries[q].done && counts(q)) {
                queries[q].takings.back().written.insert(below ? writtenBelow(name) : name);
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
            addOwnNames(*in_trait, [&](std::string const& name, bool below) {
                addName(name, below,
                        [&](std::size_t q) { return counts(q) && !inChainOf(*queries[q].trait, *in_trait); });
            });
        }
    }

    // The first names of the lines of a trait and of the traits it extends,
    // and "@" before the names of their annotations.
    Names const& namesOf(ModelDeclaration& trait) {
        auto [at, added] = trait_names.try_emplace(&trait);
        Names& names = at->second;
        if (added) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* in_trait = &trait; in_trait && seen.insert(in_trait);
                 in_trait = in_trait->getExtends().get()) {
                addOwnNames(*in_trait, [&names](std::string const& name, bool) { names.insert(name); });
            }
        }
        return names;
    }

    // Hands `add` the names of `from`'s lines and annotations, each with
    // whether its line writes only below the member it names.
    template <typename Add>
    static void addOwnNames(ModelDeclaration& from, Add&& add) {
        for (auto const& annotation : from.getAnnotations()) {
            if (annotation) {
                std::string name(1, '@');
                name.append(annotation->getNameToken().lexeme);
                add(name, false);
            }
        }
        for (auto const& member : from.getMembers()) {
            if (member && member->isVarAssignment()) {
                auto& line = static_cast<VarAssignment&>(*member);
                auto const& segments = line.compactSegments();
                if (segments.size() != 0) {
                    add(std::string(segments.front().lexeme), writesOnlyBelow(line));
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

    ChainRecords& chains;
    // Models below a model taking traits again that are walked before the
    // rest of the chain is read from its index.
    static constexpr std::size_t walk_budget = 16;
    static constexpr std::size_t no_trait = static_cast<std::size_t>(-1);
    struct Writer {
        ModelDeclaration* model;
        // The place of the trait among the model's, and the trait of its
        // chain whose line it is (no_trait and null for the model's own).
        std::size_t trait_index;
        ModelDeclaration* in_trait;
    };
    std::unordered_set<ModelDeclaration const*> indexed;
    std::unordered_map<std::string, std::vector<Writer>> index_writers;
    std::unordered_map<std::string, std::vector<Writer>> index_below_writers;
    std::unordered_map<ModelDeclaration const*, std::vector<std::pair<ModelDeclaration*, std::size_t>>> index_takers;
    std::vector<Query> queries;
    // The queries by the names of their traits' lines, and by trait.
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>> by_trait;
    std::map<std::pair<ModelDeclaration const*, ModelDeclaration const*>, Standing> standings;
    std::map<ModelDeclaration const*, Names> trait_names;
    std::map<ModelDeclaration const*, std::unordered_set<ModelDeclaration const*>> trait_chains;
};

}  // namespace Kelvo::detail
