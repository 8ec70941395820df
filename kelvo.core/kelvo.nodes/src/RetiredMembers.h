#pragma once

#include <kelvo/Node.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <utility>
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

// A member an analysis refused: it stays in the text, so the next analysis
// must see it again where it stood. `after` is the member it followed when it
// was taken out (empty at the front of the list): (member, after).
using RejectedMember = std::pair<NodePtr, NodePtr>;

// Takes the members matching `removed` out of `members` for the analysis
// under way, keeping the order of the rest and where each one stood.
template <typename Predicate>
void rejectMembers(std::vector<NodePtr>& members, std::vector<RejectedMember>& rejected, Predicate removed) {
    if (std::none_of(members.begin(), members.end(), removed)) {
        return;
    }
    std::vector<NodePtr> kept;
    kept.reserve(members.size());
    for (NodePtr& member : members) {
        if (!member || !removed(member)) {
            kept.push_back(std::move(member));
            continue;
        }
        NodePtr after = kept.empty() ? nullptr : kept.back();
        rejected.emplace_back(std::move(member), std::move(after));
    }
    members.swap(kept);
}

// Puts the rejected members back where they stood, each right after the
// member it followed (members rejected by an earlier pass follow that one in
// turn). A member whose neighbour is gone (an edit removed it) goes last. The
// list is rebuilt in one walk.
inline void restoreRejectedMembers(std::vector<NodePtr>& members, std::vector<RejectedMember>& rejected) {
    if (rejected.empty()) {
        return;
    }
    std::unordered_map<Node const*, std::vector<std::size_t>> followers;
    for (std::size_t index = 0; index < rejected.size(); ++index) {
        followers[rejected[index].second.get()].push_back(index);
    }
    std::vector<bool> placed(rejected.size(), false);
    std::vector<NodePtr> restored;
    restored.reserve(members.size() + rejected.size());
    // The members that follow `node`, each with its own followers, in the
    // order they were taken out. The nesting is as deep as the passes that
    // reject members, a handful.
    auto placeFollowers = [&](Node const* node, auto const& self) -> void {
        const auto found = followers.find(node);
        if (found == followers.end()) {
            return;
        }
        const std::vector<std::size_t> indices = std::move(found->second);
        followers.erase(found);
        for (std::size_t index : indices) {
            placed[index] = true;
            restored.push_back(rejected[index].first);
            self(rejected[index].first.get(), self);
        }
    };
    placeFollowers(nullptr, placeFollowers);
    for (NodePtr& member : members) {
        restored.push_back(std::move(member));
        placeFollowers(restored.back().get(), placeFollowers);
    }
    for (std::size_t index = 0; index < rejected.size(); ++index) {
        if (!placed[index]) {
            restored.push_back(rejected[index].first);
        }
    }
    members.swap(restored);
    rejected.clear();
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
