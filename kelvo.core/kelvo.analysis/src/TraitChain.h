#pragma once

#include <kelvo/Node.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VisitedSet.h>

#include <vector>

namespace Kelvo::detail {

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
