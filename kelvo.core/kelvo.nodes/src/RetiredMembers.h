#pragma once

#include <kelvo/Node.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Kelvo {

// Takes the members matching `removed` out of `members`, keeping the order of
// the rest, and appends them to `retired`. A removed member may still hold
// bindings that point back at itself or at its owner; the owner keeps it in
// `retired` until it is next unbound, which releases those links.
template <typename Predicate>
void retireMembers(std::vector<NodePtr>& members, std::vector<NodePtr>& retired, Predicate removed) {
    auto first_removed = std::stable_partition(members.begin(), members.end(),
                                               [&removed](NodePtr const& m) { return !removed(m); });
    for (auto it = first_removed; it != members.end(); ++it) {
        if (*it) {
            retired.push_back(std::move(*it));
        }
    }
    members.erase(first_removed, members.end());
}

// Unbinds every node of the list.
template <typename Pointer>
void unbindEach(std::vector<Pointer> const& nodes) {
    for (Pointer const& node : nodes) {
        if (node) {
            node->unbind();
        }
    }
}

// Unbinds the retired members and lets them go.
inline void unbindRetiredMembers(std::vector<NodePtr>& retired) {
    std::vector<NodePtr> released;
    released.swap(retired);
    for (auto& member : released) {
        member->unbind();
    }
}

}  // namespace Kelvo
