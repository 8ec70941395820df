/*
 * An indexing expression node that owns a target expression and an index expression. It is built
 * through the shared node allocator. appendChildren and takeChildren list the children as target,
 * then index, and copyWith reads the copies in that same order, so the three must change together.
 */
#include <kelvo/Indexing.h>

#include "NodeAllocation.h"

#include <utility>

namespace Kelvo {

Indexing::Indexing(ExprPtr t, ExprPtr i) : Expression(NodeType::Indexing), target(std::move(t)), index(std::move(i)) {}

Indexing::~Indexing() { releaseChildren(); }

IndexingPtr Indexing::create(ExprPtr target, ExprPtr index) {
    return detail::makeNode<Indexing>(
        [&](void* memory) { new (memory) Indexing(std::move(target), std::move(index)); });
}

ExprPtr Indexing::clone() { return cloneTree(); }

ExprPtr Indexing::getTarget() const { return target; }
ExprPtr Indexing::getIndex() const { return index; }

void Indexing::appendChildren(std::vector<ExprPtr>& out) const {
    out.push_back(target);
    out.push_back(index);
}

ExprPtr Indexing::copyWith(std::vector<ExprPtr> child_copies) {
    // child_copies holds the two copies in appendChildren's order: [0] is the target and [1] is
    // the index.
    return create(std::move(child_copies[0]), std::move(child_copies[1]));
}

void Indexing::takeChildren(std::vector<ExprPtr>& out) {
    out.push_back(std::move(target));
    out.push_back(std::move(index));
}

}  // namespace Kelvo
