#include "MemberCycle.h"

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>

#include <stdexcept>
#include <unordered_set>

namespace Kelvo::detail {

namespace {

// The nodes directly below `node` that can hold members themselves.
void pushMemberHolders(Node& node, std::vector<Node*>& pending) {
    auto push = [&pending](auto const& nodes) {
        for (auto const& child : nodes) {
            if (child && (child->isDocument() || child->isModelDeclaration() || child->isTraitImpl())) {
                pending.push_back(child.get());
            }
        }
    };
    if (node.isDocument()) {
        push(static_cast<Document&>(node).getMembers());
    } else if (node.isModelDeclaration()) {
        auto& model = static_cast<ModelDeclaration&>(node);
        push(model.getMembers());
        push(model.getTraits());
    } else if (node.isTraitImpl()) {
        push(static_cast<TraitImpl&>(node).getMembers());
    }
}

// Whether `target` is `start` or lies below it; a walk with a visited set, so
// that a tree made cyclic another way still ends.
bool reaches(Node* start, Node const* target) {
    std::vector<Node*> pending{start};
    std::unordered_set<Node const*> visited;
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node == target) {
            return true;
        }
        if (visited.insert(node).second) {
            pushMemberHolders(*node, pending);
        }
    }
    return false;
}

}  // namespace

void refuseMemberCycle(Node const& owner, NodePtr const& member) {
    // A line or a method holds no members: it reaches only itself. Every
    // trait line is copied into each model that takes the trait on, so this
    // check runs for each copy and is kept from allocating.
    if (member && !member->isDocument() && !member->isModelDeclaration() && !member->isTraitImpl()) {
        if (member.get() == &owner) {
            throw std::invalid_argument("a node cannot be a member of itself or of a node below it");
        }
        return;
    }
    if (member && reaches(member.get(), &owner)) {
        throw std::invalid_argument("a node cannot be a member of itself or of a node below it");
    }
}

void refuseMemberCycles(Node const& owner, std::vector<NodePtr> const& members) {
    for (auto const& member : members) {
        refuseMemberCycle(owner, member);
    }
}

}  // namespace Kelvo::detail
