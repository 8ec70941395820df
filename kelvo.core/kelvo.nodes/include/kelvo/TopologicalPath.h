#pragma once

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
#ifndef SWIG
    // Elements made once and appended to many paths without a copy (the
    // bases a model's body passes through, the same for each of its
    // holders). Null when the nodes give no element.
    struct Steps;
    using StepsPtr = std::shared_ptr<Steps const>;
    static StepsPtr makeSteps(std::vector<NodePtr> const& nodes);
    // The path followed by the elements of `steps`, which it holds in common
    // with every other path extended by them.
    static TopoPathPtr extendBySteps(TopoPathPtr const& path, StepsPtr const& steps);
#endif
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

    // The whole element vector, owned by this path from the first call on: a
    // change through it shows in this path only.
    std::vector<Element>& getElements();
    std::size_t getMemberCount() const;

#ifndef SWIG
    // Reading the elements in place, without building the vector.
    std::size_t size() const { return head_length + elements.size(); }
    Element const& elementAt(std::size_t i) const {
        return i >= head_length ? elements[i - head_length] : elementInChunks(i);
    }
    // The last element; the path must not be empty.
    Element const& lastElement() const;
    // The outer type of element i as getElements() would show it.
    TypePtr outerTypeAt(std::size_t i) const;
    // The outer type of every element, in order, as outerTypeAt gives them
    // (the list is cleared first).
    void outerTypesAlong(std::vector<TypePtr const*>& out) const { outerTypesInto(out); }
    // The same for the elements from `from` on, in place in a list of at
    // least size() entries (grown to that): the entries before `from` are
    // left as they were. Its cost follows the elements listed, not the path.
    void outerTypesAlong(std::vector<TypePtr const*>& out, std::size_t from) const { outerTypesInto(out, from); }
    // Every element in order (the list is cleared first).
    void elementsInto(std::vector<Element const*>& out) const;
    // The same, for a list that holds the elements of `previous` as this call
    // or elementsInto gave them, with `previous` still alive: the leading
    // elements both paths hold through the same shared chunk are left in
    // place. Returns how many leading entries are the same elements as
    // before, so that a run of paths with long common beginnings is listed
    // in time that grows with what differs.
    std::size_t elementsFollowing(TopologicalPath const* previous, std::vector<Element const*>& out) const;
    // A member element and its position in the path.
    struct MemberAt {
        std::size_t position;
        Element const* element;
    };
    // The member elements in order, for a list that holds those of
    // `previous` as this call gave them, with `previous` still alive: the
    // members both paths hold through the same shared chunks are left in
    // place, and a run of type steps held in common with other paths (the
    // bases of a model) is passed over without a look at its elements.
    // Returns how many leading elements both paths hold through the same
    // chunks, as elementsFollowing does, and sets `kept` (when given) to the
    // number of leading entries left in place; the cost follows the members
    // listed and the chunks that differ, not the path.
    std::size_t membersFollowing(TopologicalPath const* previous, std::vector<MemberAt>& out,
                                 std::size_t* kept = nullptr) const;
    // Whether the last element is the path's only member element: every
    // element before it is a type step (or the root model).
    bool onlyLastIsMember() const;

    // The dependents of a path. getDependents() hands out the set; listing
    // goes by the order in which addDependent recorded them, so that an order
    // built from the list does not rest on pointer values. A path put into the
    // set through getDependents() comes after the recorded ones.
    class DependentPaths {
    public:
        std::unordered_set<TopoPathPtr>& set() { return members; }
        void add(TopoPathPtr const& path);
        // Brings the order in line with the set after changes made through set().
        void settle();
        void clear();
        bool empty() const { return members.empty(); }
        std::size_t size() const { return members.size(); }
        // The order is the one of the last settle().
        std::vector<TopoPathPtr>::const_iterator begin() const { return in_order.begin(); }
        std::vector<TopoPathPtr>::const_iterator end() const { return in_order.end(); }

    private:
        std::unordered_set<TopoPathPtr> members;
        std::vector<TopoPathPtr> in_order;
    };
    // The dependents in the order they were recorded, null while none was
    // ever recorded (getDependents() makes the set).
    DependentPaths* recordedDependents();
#endif

    void append(NodePtr const& node);
    // Removes the trailing elements that hold the same node as the last one.
    void trimTrailingRepeats();
    bool hasLoop() const;
    TypePtr getLastType() const;
    ExprPtr getLastValue() const;
#ifndef SWIG
    // The same, read in place: held by the last element's line.
    ExprPtr const& lastValueRef() const;
#endif
    bool lastHasDeclaredType() const;
    // One outer type per member element, in order; a list of another length
    // is logged and ignored.
    void setOuterTypes(std::vector<TypePtr> const& types);
#ifndef SWIG
    // The same, for a path that holds its first `known` elements through the
    // same shared chunks as `previous` does, and whose types there are the
    // ones `previous` was given last: only what lies past the chunk both
    // hold is typed anew, so that a run of paths with long common
    // beginnings is typed in time that grows with what differs.
    void setOuterTypes(std::vector<TypePtr> const& types, TopologicalPath const* previous, std::size_t known);
#endif
    std::string toString() const;
#ifndef SWIG
    // The same text for a path of at most `named` + 1 named elements; a
    // longer one is given by its first named element, "...", and its last
    // `named` ones, read in time that grows with `named`, not the path.
    std::string toStringEnding(std::size_t named) const;
    // The same, with the names of the models met kept in `names` for the
    // next call: many texts that name the same models build each name once.
    using NameMemo = std::unordered_map<Node const*, std::string>;
    std::string toStringEnding(std::size_t named, NameMemo& names) const;
#endif
    std::string toMemberPathString() const;

    // Records that `other` must be evaluated after this path.
    void addDependent(TopoPathPtr const& other);
    std::unordered_set<TopoPathPtr>& getDependents();
    std::int64_t getInDegree() const;
    void addToInDegree(std::int64_t delta);
    bool isEvaluable() const;
    void setEvaluable(bool value);

private:
    // Leading elements that several paths share. A chunk is never changed
    // once made: a path that changes a shared element takes its own copy.
    struct Chunk;
    using ChunkPtr = std::shared_ptr<Chunk const>;
    // Outer types of the elements of a chunk and of the chunks before it,
    // set on a path that holds that chunk; paths given the same types hold
    // the same record.
    struct Typing;
    using TypingPtr = std::shared_ptr<Typing const>;

    TopologicalPath() = default;
    static TopoPathPtr makeEmpty();

    static TopoPathPtr makePrefix(TopologicalPath const& path, std::size_t count);
    // Of paths agreeing on their first `length` elements, the one whose
    // elements come first in the text.
    static TopologicalPath const* earliestPrefixOwner(std::unordered_set<TopoPathPtr> const& paths, std::size_t length);
    // The chunk of the chain from `chunk` that holds `position`.
    static Chunk const* chunkHolding(Chunk const* chunk, std::size_t position);
    // The element at position `i`, which lies before head_length.
    Element const& elementInChunks(std::size_t i) const;
    // How many leading elements this path holds through the same shared
    // chunks as `previous` (0 when either has none).
    std::size_t commonChunksWith(TopologicalPath const* previous) const;
    // Sets where the chunk's chain has its last member and type step before it.
    static void indexKinds(Chunk& chunk);
    // A chunk of `held` (its own elements, or a run held in common) after
    // the first `below_length` elements of `below`.
    template <typename Held>
    static ChunkPtr chunkAbove(ChunkPtr const& below, std::size_t below_length, Held&& held);
    // The last position up to and with `position` whose element is a member
    // (or a type step, for `member` false); the largest size_t when none.
    std::size_t lastAtOrBefore(std::size_t position, bool member) const;
    // Appends the elements of one node; returns how many are member elements.
    static std::size_t expandNode(std::vector<Element>& elements, NodePtr const& node);
    // The chunk that holds this path's elements, made from its own elements
    // when they are not shared yet; its first size() elements are this path's.
    ChunkPtr share() const;
    // The record of `types` (outer types by position) for the head chunks.
    TypingPtr typingOf(std::vector<TypePtr const*> const& types) const;
    // Where the outer type of every element is, in order.
    void outerTypesInto(std::vector<TypePtr const*>& out) const;
    void outerTypesInto(std::vector<TypePtr const*>& out, std::size_t from) const;
    // Makes every element this path's own, with its outer types in place.
    void ownAll();
    // Steps the head up to the chunk holding the last head element (after
    // the head is cut short); drops it when no head element is left.
    void fitHead();
    void appendElements(NodePtr const& node);
    // Calls visit(i, element) from the last element to the first while it
    // returns true.
    template <typename Visit>
    void visitBackward(Visit&& visit) const;

    // The path is the first `head_length` elements of `head`, then `elements`.
    // Sharing happens at extension and prefixing: the path hands its own
    // elements over to a chunk that both keep (not once getElements() has
    // handed the vector out). Outer types set on the head elements are kept
    // in `head_types`, chunk by chunk like the head (null: the elements'
    // own); those of the path's own elements are set in place.
    // A load holds several paths per line of text and walks them again and
    // again: the fields are laid out without padding gaps so that a path with
    // its count block fits in two cache lines.
    mutable ChunkPtr head;
    mutable std::size_t head_length = 0;
    mutable std::vector<Element> elements;
    mutable TypingPtr head_types;
    std::size_t member_count = 0;
    // Most paths never get dependents: the list is made on first use.
    std::unique_ptr<DependentPaths> dependents;
    std::int64_t in_degree = 0;
    bool handed_out = false;
    bool evaluable = true;
};

}  // namespace Kelvo
