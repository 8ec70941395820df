/*
 * Gives every node its kind at construction, and generates from the kind list one checked downcast
 * per kind and, for kinds with their own class, a visitor dispatch. It also classifies which kinds
 * are types and joins token segments into text. Casts compare the stored kind rather than using
 * RTTI, so the cast's correctness rests on each class passing its own kind to this constructor.
 */
#include <kelvo/Node.h>

#include "SegmentText.h"

#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/Import.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/InitializerType.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <atomic>

namespace Kelvo {

Node::Node(NodeType node_type) : node_type(node_type) {}

Node::~Node() = default;

// Every class derives from enable_shared_from_this of its own type and passes
// its own kind to Node, so a node of kind X is an X.
#define KELVO_NODE_CAST(name, number, pointer)                                                       \
    pointer Node::as##name() {                                                                       \
        return node_type == NodeType::name ? static_cast<name*>(this)->shared_from_this() : nullptr; \
    }
// A kind listed without a class of its own has nothing to cast to, so its as-method returns null.
#define KELVO_NODE_CAST_WITHOUT_CLASS(name, number, pointer) \
    pointer Node::as##name() { return nullptr; }
KELVO_NODE_KINDS(KELVO_NODE_CAST, KELVO_NODE_CAST_WITHOUT_CLASS)
#undef KELVO_NODE_CAST
#undef KELVO_NODE_CAST_WITHOUT_CLASS

TypePtr Node::asType() { return nullptr; }

#define KELVO_NODE_ACCEPT(name, number, pointer) \
    void name::accept(NodeVisitor& visitor) { visitor.visit##name(shared_from_this()); }
// Kinds without a class of their own get no accept method.
#define KELVO_NO_ACCEPT(name, number, pointer)
KELVO_NODE_KINDS(KELVO_NODE_ACCEPT, KELVO_NO_ACCEPT)
#undef KELVO_NODE_ACCEPT
#undef KELVO_NO_ACCEPT

void Node::unbind() {}

namespace detail {
std::atomic<std::uint64_t> trait_lines_generation{0};
}  // namespace detail

// Only these three kinds count as types here, though the base asType below still returns null.
bool Node::isType() const {
    return node_type == NodeType::ModelDeclaration || node_type == NodeType::ArrayType ||
           node_type == NodeType::PrimitiveType;
}

std::string Node::segmentsUpToAsString(TokenVector segments, std::size_t index) {
    return detail::joinSegments(segments, index);
}

std::string Node::segmentsAsString(TokenVector segments) {
    // The count is read before the call because argument evaluation order is unspecified and the
    // vector is moved into it.
    const std::size_t count = segments.size();
    return segmentsUpToAsString(std::move(segments), count);
}

std::string Node::segmentsAsStringSkipLast(TokenVector segments) {
    // An empty list gives zero rather than wrapping below zero; three segments join only the first
    // two.
    const std::size_t count = segments.empty() ? 0 : segments.size() - 1;
    return segmentsUpToAsString(std::move(segments), count);
}

}  // namespace Kelvo
