/*
 * Node holding a deletion's path segments as tokens. Having no expression children, it needs no
 * release walk, and getSegments exposes the stored tokens for editing.
 */
#include <kelvo/Deletion.h>

#include "NodeAllocation.h"

namespace Kelvo {

Deletion::Deletion(TokenVector const& segments) : Node(NodeType::Deletion), segments(segments) {}

Deletion::Deletion(detail::SegmentList s) : Node(NodeType::Deletion), segments(std::move(s)) {}

Deletion::~Deletion() = default;

DeletionPtr Deletion::create(TokenVector const& segments) {
    return detail::makeNode<Deletion>([&](void* memory) { new (memory) Deletion(segments); });
}

TokenVector& Deletion::getSegments() { return segments.tokens(); }

}  // namespace Kelvo
