#include "ModelGraph.h"

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>

namespace Kelvo::detail {

// The documents own every model, so plain pointers stay valid for the walk.
ModelDeclaration* ModelCycleFinder::nextSuccessor(Frame& frame) {
    auto const& members = frame.model->getMembers();
    while (frame.member_at < members.size()) {
        Node* member = members[frame.member_at++].get();
        if (member && member->isModelDeclaration()) {
            return static_cast<ModelDeclaration*>(member);
        }
    }
    if (!frame.base_taken) {
        frame.base_taken = true;
        return frame.model->getExtends().get();
    }
    return nullptr;
}

// Depth-first from `root` on an explicit stack, so that long chains need no
// recursion; false when it comes back to a model still open.
bool ModelCycleFinder::noCycleReachedFrom(ModelDeclaration* root) {
    stack.clear();
    state[root] = VisitState::Open;
    stack.push_back({root});
    while (!stack.empty()) {
        ModelDeclaration* next = nextSuccessor(stack.back());
        if (!next) {
            state[stack.back().model] = VisitState::Done;
            stack.pop_back();
            continue;
        }
        auto [at, inserted] = state.tryEmplace(next, VisitState::Open);
        if (!inserted) {
            if (*at == VisitState::Open) {
                return false;
            }
            continue;
        }
        stack.push_back({next});
    }
    return true;
}

void ModelCycleFinder::addRootsOf(Document& document) {
    if (cycle_found) {
        return;
    }
    for (auto const& member : document.getMembers()) {
        if (!member || !member->isModelDeclaration()) {
            continue;
        }
        auto* root = static_cast<ModelDeclaration*>(member.get());
        if (!state.find(root) && !noCycleReachedFrom(root)) {
            cycle_found = true;
            return;
        }
    }
}

}  // namespace Kelvo::detail
