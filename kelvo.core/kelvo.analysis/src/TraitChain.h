#pragma once

#include <kelvo/ModelDeclaration.h>
#include <kelvo/Node.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VisitedSet.h>

#include <vector>

namespace Kelvo::detail {

// Whether a base model of `model` (along its chain of bases) already takes
// the trait `impl` names on. A trait taken again lower down is the same trait:
// its lines stand once, where the chain first takes it.
inline bool takenByABase(ModelDeclaration& model, TraitImpl& impl) {
    ModelDeclaration const* trait = impl.getTraitModel().get();
    if (!trait) {
        return false;
    }
    VisitedSet<ModelDeclaration> seen{&model};
    for (ModelDeclaration* base = model.getExtends().get(); base && seen.insert(base);
         base = base->getExtends().get()) {
        for (auto const& taken : base->getTraits()) {
            if (taken && taken->getTraitModel().get() == trait) {
                return true;
            }
        }
    }
    return false;
}

// Takes `visitor` into the members of a trait implementation and of its base
// implementations, the deepest base first. The chain is collected before any
// member is visited, and a chain that runs in a circle is followed only until
// an implementation repeats; it is walked in a loop, so that a long chain
// cannot exhaust the stack. Most implementations have no base: their members
// are visited without collecting anything.
inline void visitTraitChainMembers(TraitImplPtr const& node, NodeVisitor& visitor) {
    if (!node) {
        return;
    }
    std::vector<TraitImplPtr> chain;
    if (TraitImplPtr base = node->getExtends()) {
        VisitedSet<TraitImpl> seen{node.get()};
        chain.push_back(node);
        for (TraitImplPtr impl = std::move(base); impl && seen.insert(impl.get()); impl = impl->getExtends()) {
            chain.push_back(impl);
        }
    }
    auto visit_members = [&visitor](TraitImpl& impl) {
        for (auto const& member : impl.getMembers()) {
            if (member) {
                member->accept(visitor);
            }
        }
    };
    if (chain.empty()) {
        visit_members(*node);
        return;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        visit_members(**it);
    }
}

}  // namespace Kelvo::detail
