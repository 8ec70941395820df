/*
 * An initializer expression node that holds its element expressions plus a begin token and an end
 * token. create places the node and then sets both tokens. copyWith passes this node's tokens on,
 * so a copy keeps the source span while its elements come from the copies, listed in
 * appendChildren's order.
 */
#include <kelvo/Initializer.h>

#include "NodeAllocation.h"

#include <utility>

namespace Kelvo {

Initializer::Initializer(std::vector<ExprPtr> const& e) : Expression(NodeType::Initializer), elements(e) {}
Initializer::Initializer(std::vector<ExprPtr>&& e) : Expression(NodeType::Initializer), elements(std::move(e)) {}

Initializer::~Initializer() { releaseChildren(); }

InitializerPtr Initializer::create(std::vector<ExprPtr> const& elements, Token begin_token, Token end_token) {
    InitializerPtr node = detail::makeNode<Initializer>([&](void* memory) { new (memory) Initializer(elements); });
    node->setBeginToken(std::move(begin_token));
    node->setEndToken(std::move(end_token));
    return node;
}

ExprPtr Initializer::clone() { return cloneTree(); }

std::vector<ExprPtr>& Initializer::getElements() { return elements; }

void Initializer::appendChildren(std::vector<ExprPtr>& out) const {
    out.insert(out.end(), elements.begin(), elements.end());
}

ExprPtr Initializer::copyWith(std::vector<ExprPtr> child_copies) {
    return create(child_copies, getBeginToken(), getEndToken());
}

void Initializer::takeChildren(std::vector<ExprPtr>& out) {
    for (auto& element : elements) {
        out.push_back(std::move(element));
    }
    // The moved-from pointers are dropped, so the node is left with no elements once its children
    // are taken.
    elements.clear();
}

}  // namespace Kelvo
