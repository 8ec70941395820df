/*
 * Array literal node that lists its element expressions through appendChildren for the shared
 * clone and unbind walks. When destroyed, it hands the elements over through takeChildren, so a
 * deep tree is released by one loop rather than by recursion.
 */
#include <kelvo/Array.h>

#include "NodeAllocation.h"

#include <utility>

namespace Kelvo {

Array::Array(std::vector<ExprPtr> const& e) : Expression(NodeType::Array), elements(e) {}
Array::Array(std::vector<ExprPtr>&& e) : Expression(NodeType::Array), elements(std::move(e)) {}

Array::~Array() { releaseChildren(); }

ArrayPtr Array::create(std::vector<ExprPtr> const& elements, Token begin_token, Token end_token) {
    ArrayPtr node = detail::makeNode<Array>([&](void* memory) { new (memory) Array(elements); });
    node->setBeginToken(std::move(begin_token));
    node->setEndToken(std::move(end_token));
    return node;
}

ExprPtr Array::clone() { return cloneTree(); }

std::vector<ExprPtr>& Array::getElements() { return elements; }

void Array::appendChildren(std::vector<ExprPtr>& out) const { out.insert(out.end(), elements.begin(), elements.end()); }

ExprPtr Array::copyWith(std::vector<ExprPtr> child_copies) {
    return create(child_copies, getBeginToken(), getEndToken());
}

// Leaves elements empty, so destroying the vector itself drops no last owner and starts no nested
// teardown.
void Array::takeChildren(std::vector<ExprPtr>& out) {
    for (auto& element : elements) {
        out.push_back(std::move(element));
    }
    elements.clear();
}

}  // namespace Kelvo
