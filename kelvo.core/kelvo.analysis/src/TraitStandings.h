#pragma once

#include <kelvo/Annotation.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <map>
#include <memory>
#include <string>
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
    // Tells `impl`, the implementation of `trait` that `model` takes on and a
    // base takes on as well, the base's implementation it stands for.
    void stand(ModelDeclaration& model, TraitImplPtr const& impl, ModelDeclaration& trait) {
        Standing const standing = standingOf(model, impl, trait);
        impl->standFor(standing.base_impl, standing.written);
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

    Standing standingOf(ModelDeclaration& model, TraitImplPtr const& impl, ModelDeclaration& trait) {
        Names const& names = namesOf(trait);
        std::vector<Taking> takings{Taking{&model, impl, {}}};
        // The traits the model takes after this one come before its base.
        bool after = false;
        for (auto const& taken : model.getTraits()) {
            if (after) {
                addTraitNames(taken, trait, names, takings.back().written);
            }
            after = after || taken == impl;
        }
        Standing const* known = nullptr;
        TraitImplPtr known_impl;
        VisitedSet<ModelDeclaration> seen{&model};
        for (ModelDeclaration* at = model.getExtends().get(); at && !known && seen.insert(at);
             at = at->getExtends().get()) {
            addOwnNames(*at, &names, takings.back().written);
            bool taken_here = false;
            for (auto const& taken : at->getTraits()) {
                ModelDeclaration* taken_trait = taken ? taken->getTraitModel().get() : nullptr;
                if (taken_trait == &trait && !taken_here) {
                    taken_here = true;
                    if (auto found = standings.find({at, &trait}); found != standings.end()) {
                        known = &found->second;
                        known_impl = taken;
                        break;
                    }
                    takings.push_back(Taking{at, taken, {}});
                    continue;
                }
                addTraitNames(taken, trait, names, takings.back().written);
            }
        }
        // From the lowest taking up: each stands for the base-most one, less
        // what is written between it and there.
        std::size_t k = takings.size();
        TraitImplPtr base_most;
        std::shared_ptr<Names const> written_below;
        if (known) {
            base_most = known->base_impl ? known->base_impl : known_impl;
            written_below = known->written;
        } else {
            --k;
            base_most = takings[k].impl;
            standings.try_emplace({takings[k].model, &trait}, Standing{});
        }
        Standing here;
        while (k-- > 0) {
            auto written = std::make_shared<Names>(std::move(takings[k].written));
            if (written_below) {
                written->insert(written_below->begin(), written_below->end());
            }
            here = Standing{base_most, std::move(written)};
            written_below = here.written;
            standings.try_emplace({takings[k].model, &trait}, here);
        }
        return here;
    }

    // The first names of the lines of a trait and of the traits it extends,
    // and "@" before the names of their annotations.
    Names const& namesOf(ModelDeclaration& trait) {
        auto [at, added] = trait_names.try_emplace(&trait);
        if (added) {
            VisitedSet<ModelDeclaration> seen;
            for (ModelDeclaration* in_trait = &trait; in_trait && seen.insert(in_trait);
                 in_trait = in_trait->getExtends().get()) {
                addOwnNames(*in_trait, nullptr, at->second);
            }
        }
        return at->second;
    }

    // The names of `from`'s lines and annotations, those in `among` only
    // when it is given.
    static void addOwnNames(ModelDeclaration& from, Names const* among, Names& into) {
        auto add = [&](std::string name) {
            if (!among || among->count(name)) {
                into.insert(std::move(name));
            }
        };
        for (auto const& annotation : from.getAnnotations()) {
            if (annotation) {
                std::string name(1, '@');
                name.append(annotation->getNameToken().lexeme);
                add(std::move(name));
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

    // The names another trait taken on writes: the lines of the trait itself
    // (or of a trait it extends) are the same lines, and write none.
    void addTraitNames(TraitImplPtr const& taken, ModelDeclaration& trait, Names const& names, Names& into) {
        ModelDeclaration* taken_trait = taken ? taken->getTraitModel().get() : nullptr;
        VisitedSet<ModelDeclaration> seen;
        for (ModelDeclaration* in_trait = taken_trait; in_trait && seen.insert(in_trait);
             in_trait = in_trait->getExtends().get()) {
            if (!inChainOf(trait, *in_trait)) {
                addOwnNames(*in_trait, &names, into);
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

    std::map<std::pair<ModelDeclaration const*, ModelDeclaration const*>, Standing> standings;
    std::map<ModelDeclaration const*, Names> trait_names;
    std::map<ModelDeclaration const*, std::unordered_set<ModelDeclaration const*>> trait_chains;
};

}  // namespace Kelvo::detail
