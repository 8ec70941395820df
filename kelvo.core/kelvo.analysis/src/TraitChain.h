#pragma once

#include <kelvo/Node.h>
#include <kelvo/TraitImpl.h>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Kelvo::detail {

// How many implementations the chain from `node` holds before one repeats
// (or the chain ends): found without a set, by Brent's search for a circle,
// since every model taking a trait walks the trait's whole chain. The walk
// runs in a loop, so that a long chain cannot exhaust the stack.
inline std::size_t traitChainLength(TraitImpl* node) {
    auto next = [](TraitImpl* impl) { return impl->getExtends().get(); };
    std::size_t power = 1;
    std::size_t length = 1;
    TraitImpl* tortoise = node;
    TraitImpl* hare = next(node);
    std::size_t walked = 1;
    while (hare && hare != tortoise) {
        if (power == length) {
            tortoise = hare;
            power *= 2;
            length = 0;
        }
        hare = next(hare);
        ++length;
        ++walked;
    }
    if (!hare) {
        return walked;
    }
    // A circle of `length` implementations: the first one to repeat is the
    // one `length` steps past the circle's entry.
    std::size_t entry = 0;
    tortoise = node;
    hare = node;
    for (std::size_t i = 0; i < length; ++i) {
        hare = next(hare);
    }
    while (tortoise != hare) {
        tortoise = next(tortoise);
        hare = next(hare);
        ++entry;
    }
    return entry + length;
}

// Takes `visitor` into the members of a trait implementation and of its base
// implementations, the deepest base first. The chain is collected before any
// member is visited, and a chain that runs in a circle is followed only until
// an implementation repeats. Most implementations have no base: their members
// are visited without collecting anything.
inline void visitTraitChainMembers(TraitImplPtr const& node, NodeVisitor& visitor) {
    if (!node) {
        return;
    }
    std::vector<TraitImplPtr> chain;
    if (TraitImplPtr base = node->getExtends()) {
        // A short chain is checked for a repeat as it is collected; a long
        // one is measured first.
        constexpr std::size_t checked_in_place = 16;
        chain.push_back(node);
        for (TraitImplPtr impl = std::move(base); impl; impl = impl->getExtends()) {
            if (std::find(chain.begin(), chain.end(), impl) != chain.end()) {
                break;
            }
            if (chain.size() == checked_in_place) {
                const std::size_t length = traitChainLength(node.get());
                chain.reserve(length);
                for (; impl && chain.size() < length; impl = impl->getExtends()) {
                    chain.push_back(impl);
                }
                break;
            }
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
