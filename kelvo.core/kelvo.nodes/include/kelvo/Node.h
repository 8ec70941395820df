#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/NodeKinds.def>
#include <kelvo/Token.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvo {

// The kinds of node; the numbers come from NodeKinds.def.
enum class NodeType : std::int32_t {
#define KELVO_NODE_TYPE_ENUMERATOR(name, number, pointer) name = number,
    KELVO_ALL_NODE_KINDS(KELVO_NODE_TYPE_ENUMERATOR)
#undef KELVO_NODE_TYPE_ENUMERATOR
};

class Node;
class Type;
class Expression;
class TopologicalPath;
class NodeVisitor;
#define KELVO_NODE_CLASS_DECLARATION(name, number, pointer) class name;
KELVO_ALL_NODE_KINDS(KELVO_NODE_CLASS_DECLARATION)
#undef KELVO_NODE_CLASS_DECLARATION

using NodePtr = std::shared_ptr<Node>;
using TypePtr = std::shared_ptr<Type>;
using ExprPtr = std::shared_ptr<Expression>;
#define KELVO_NODE_POINTER_ALIAS(name, number, pointer) using pointer = std::shared_ptr<name>;
KELVO_ALL_NODE_KINDS(KELVO_NODE_POINTER_ALIAS)
#undef KELVO_NODE_POINTER_ALIAS

#ifndef SWIG
namespace detail {
// Counts the changes that can alter which of a model's traits' lines of a
// path is the narrowest: the validity or type of a line such a search has
// read, a trait taking's or a model's refusals, recorded paths, bases and
// traits. A search's kept answer holds for as long as the count is the one
// it was found at.
extern std::atomic<std::uint64_t> trait_lines_generation;
inline std::uint64_t traitLinesGeneration() { return trait_lines_generation.load(std::memory_order_relaxed); }
inline void traitLinesChanged() { trait_lines_generation.fetch_add(1, std::memory_order_relaxed); }
}  // namespace detail
#endif

}  // namespace Kelvo

using TopoPathPtr = std::shared_ptr<Kelvo::TopologicalPath>;

namespace Kelvo {

// Base of every syntax-tree node. Nodes live in shared ownership; each concrete
// class derives from enable_shared_from_this of its own type so that accept and
// its own cast can hand out a pointer to itself.
class Node {
public:
    explicit Node(NodeType node_type);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Casts: empty unless the node is of that kind. A node's kind is fixed by
    // its class, so the cast needs no virtual call.
#define KELVO_NODE_CAST_DECLARATION(name, number, pointer) pointer as##name();
    KELVO_ALL_NODE_KINDS(KELVO_NODE_CAST_DECLARATION)
#undef KELVO_NODE_CAST_DECLARATION
    // Model declarations and array, primitive and initializer types only.
    virtual TypePtr asType();

    virtual void accept(NodeVisitor& visitor) = 0;

    // Releases analysis bindings and back links so that shared pointers between
    // nodes no longer keep each other alive.
    virtual void unbind();

    NodeType getNodeType() const { return node_type; }
    bool isValid() const { return valid; }
    void setValid(bool is_valid) {
        if (read_by_trait_search && valid != is_valid) {
            detail::traitLinesChanged();
        }
        valid = is_valid;
    }

#define KELVO_NODE_KIND_TEST(name, number, pointer) \
    bool is##name() const { return node_type == NodeType::name; }
    KELVO_ALL_NODE_KINDS(KELVO_NODE_KIND_TEST)
#undef KELVO_NODE_KIND_TEST
    // Model declarations, array types and primitive types only.
    bool isType() const;

    // Dotted paths: lexemes joined with ".".
    static std::string segmentsAsString(TokenVector segments);
    static std::string segmentsAsStringSkipLast(TokenVector segments);
    // The first `index` segments; an index beyond the end stops at the last segment.
    static std::string segmentsUpToAsString(TokenVector segments, std::size_t index);

private:
    NodeType node_type;
    bool valid = true;

protected:
    // Whether a search for the narrowest of a model's traits' lines kept an
    // answer that read this line: a change of its validity or type counts
    // as a change of those lines.
    bool read_by_trait_search = false;
    friend class ModelDeclaration;
};

// Double-dispatch visitor. Every operation does nothing by default; a visitor
// overrides the kinds it handles and walks into children itself.
class NodeVisitor {
public:
#define KELVO_NODE_VISIT_OPERATION(name, number, pointer) \
    virtual void visit##name([[maybe_unused]] pointer const& node) {}
    KELVO_ALL_NODE_KINDS(KELVO_NODE_VISIT_OPERATION)
#undef KELVO_NODE_VISIT_OPERATION
    virtual ~NodeVisitor() = default;

protected:
    NodeVisitor() = default;
};

}  // namespace Kelvo
