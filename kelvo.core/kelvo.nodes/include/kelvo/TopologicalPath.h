#pragma once

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kelvo {

// The route from a root (the model being evaluated, a const model or a
// document-level variable) through assigned members and their model types to
// one symbol. Model and trait elements are the type steps of a route; every
// other element is a member element.
class TopologicalPath : public std::enable_shared_from_this<TopologicalPath> {
public:
    struct Element {
        // The syntax node the element stands for.
        NodePtr node;
        // The resolved type of the symbol a member element names; set after
        // the topological sort, never on model and trait elements.
        TypePtr outer_type;
        // The segment lexeme, the annotation's name, or empty for model and trait elements.
        std::string name;
        // The position of an assignment element's segment among its assignment's segments.
        std::size_t index = 0;

        Token getToken() const;
        DocPtr getOwningDocument() const;
        // The owning document's source identifier, or "<null>".
        std::string getSourceId() const;
        TypePtr getType() const;
        ExprPtr getValue() const;
        bool isConstModel() const;
        bool isModelOrTrait() const;
        bool isMember() const;
        std::string getNameWithNamespace() const;
        bool matches(Element const& other) const;
    };

    static TopoPathPtr create(NodePtr const& node);
    static TopoPathPtr extend(TopoPathPtr const& path, NodePtr const& node);
    // The first `count` elements; 0 copies the whole path.
    static TopoPathPtr prefixOf(TopoPathPtr const& path, std::size_t count);
    // The first `count` elements; 0 gives an empty path.
    static TopoPathPtr fromElements(TopoPathPtr const& path, std::size_t count);
    // The longest prefix on which all paths agree.
    static TopoPathPtr commonPrefix(std::unordered_set<TopoPathPtr> const& paths);
    // The path of the object on which this path's last member is set.
    TopoPathPtr getOwnerPath() const;
    // The number of leading elements that getOwnerPath() keeps.
    std::size_t getOwnerLength() const;

    std::vector<Element>& getElements();
    std::size_t getMemberCount() const;

    void append(NodePtr const& node);
    // Removes the trailing elements that hold the same node as the last one.
    void trimTrailingRepeats();
    bool hasLoop() const;
    TypePtr getLastType() const;
    ExprPtr getLastValue() const;
    bool lastHasDeclaredType() const;
    // One outer type per member element, in order; a list of another length
    // is logged and ignored.
    void setOuterTypes(std::vector<TypePtr> const& types);
    std::string toString() const;
    std::string toMemberPathString() const;

    // Records that `other` must be evaluated after this path.
    void addDependent(TopoPathPtr const& other);
    std::unordered_set<TopoPathPtr>& getDependents();
    std::int64_t getInDegree() const;
    void addToInDegree(std::int64_t delta);
    bool isEvaluable() const;
    void setEvaluable(bool value);

private:
    TopologicalPath() = default;
    static TopoPathPtr makeEmpty();

    static TopoPathPtr makePrefix(TopologicalPath const& path, std::size_t count);
    // Appends the elements of one node; returns how many are member elements.
    static std::size_t expandNode(std::vector<Element>& elements, NodePtr const& node);

    std::vector<Element> elements;
    std::size_t member_count = 0;
    std::unordered_set<TopoPathPtr> dependents;
    std::int64_t in_degree = 0;
    bool evaluable = true;
};

}  // namespace Kelvo
