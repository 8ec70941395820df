#include <kelvo/Deletion.h>

#include "NodeAllocation.h"

namespace Kelvo {

Deletion::Deletion(TokenVector const& segments) : Node(NodeType::Deletion), segments(segments) {}

Deletion::~Deletion() = default;

DeletionPtr Deletion::create(TokenVector const& segments) {
    return detail::makeNode<Deletion>([&](void* memory) { new (memory) Deletion(segments); });
}

DeletionPtr Deletion::asDeletion() { return shared_from_this(); }

void Deletion::accept(NodeVisitor& visitor) { visitor.visitDeletion(shared_from_this()); }

TokenVector& Deletion::getSegments() { return segments.tokens(); }

}  // namespace Kelvo
