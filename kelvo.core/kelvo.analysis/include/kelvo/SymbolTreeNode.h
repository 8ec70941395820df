#pragma once

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

class ErrorReporter;
class SymbolTree;
class SymbolTreeNode;

using SymTreeNodePtr = std::shared_ptr<SymbolTreeNode>;

// The paths of the model bodies being grown above the current point, in the
// order in which they were entered (kept in order so that the text of a
// reported cycle is deterministic).
using SymbolTreeVisited = std::vector<TopoPathPtr>;

// One symbol of a symbol tree: the declaration that introduced it, the path of
// the assignment whose value it takes (its max path), its children by name
// segment and the annotations attached at its level. Children and annotation
// paths keep the order in which they were first entered.
class SymbolTreeNode : public std::enable_shared_from_this<SymbolTreeNode> {
public:
    static SymTreeNodePtr create(std::weak_ptr<SymbolTree> tree, std::shared_ptr<ErrorReporter> reporter);

    SymbolTreeNode(const SymbolTreeNode&) = delete;
    SymbolTreeNode& operator=(const SymbolTreeNode&) = delete;

    // First phase: the branches (children and declarations). False when the
    // growth stopped at the object limit, which it reported.
    bool grow_branches(TopoPathPtr const& path, ModelDeclPtr const& stop, SymbolTreeVisited& visited);
    void grow_branches_from_members(TopoPathPtr const& path, std::vector<AnnotationPtr> const& annotations,
                                    std::vector<VarAssignPtr> const& members);
    void grow_branches_from_types(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                  SymbolTreeVisited& visited);

    // Second phase: the max paths.
    void grow_max_paths(TopoPathPtr const& path, ModelDeclPtr const& stop, SymbolTreeVisited& visited);
    void grow_max_paths_from_members(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                     std::unordered_set<TopoPathPtr>& created_paths,
                                     std::unordered_set<SymbolTreeNode*>& assigned_nodes);
    void grow_max_paths_from_types(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                   SymbolTreeVisited& visited);
    TopoPathPtr assign_max_path(TopoPathPtr const& path);

    void check_missing_assignments(TopoPathPtr const& path);

    // Queries.
    SymTreeNodePtr find_node(TopoPathPtr const& path, std::size_t limit);
    void collect_max_paths(std::vector<TopoPathPtr>& out) const;
    void collect_annotation_paths(std::vector<TopoPathPtr>& out) const;
#ifndef SWIG
    // The two collections above in one walk.
    void collect_max_and_annotation_paths(std::vector<TopoPathPtr>& max_out,
                                          std::vector<TopoPathPtr>& annotation_out) const;
#endif
    void collect_empty_model_paths(std::vector<TopoPathPtr>& out, TopoPathPtr const& path) const;
    void find_max_paths_for_member_access(MemberAccessPtr const& member_access, std::vector<TopoPathPtr>& out,
                                          std::size_t start) const;
    void collect_types_along(std::vector<TypePtr>& out, TopoPathPtr const& path, std::size_t limit) const;

    // The paths in `visited` as text joined with ", " (of a long circle the
    // first and last ones, with "..." between); the names of the models
    // met are kept in `names` for the next text.
    static std::string describe_cycle(SymbolTreeVisited const& visited,
                                      std::unordered_map<Node const*, std::string>& names);
    // Marks the bodies of `visited` from `from` on as part of a circle:
    // their paths are not evaluated, their last nodes are invalid.
    static void mark_cycle(SymbolTreeVisited const& visited, std::size_t from);

    // Accessors.
    VarAssignPtr get_declaration() const;
    TopoPathPtr get_max_path() const;
    SymTreeNodePtr get_child(std::string const& name) const;
#ifndef SWIG
    // The child called `name`, or null, as a plain pointer: the tree owns
    // its nodes, so walks that hold no node past the tree take no handle.
    SymbolTreeNode* childNode(std::string_view name) const { return child(name); }
#endif
    // Child names in the order in which the children were created.
    std::vector<std::string> get_child_names() const;
    std::size_t get_child_count() const;
    TopoPathPtr get_annotation_path(std::string const& name) const;
    std::vector<std::string> get_annotation_names() const;

    ~SymbolTreeNode();

private:
    friend class SymbolTree;
    SymbolTreeNode() = default;

    // Walks through the tree use plain pointers: the tree owns its nodes.
    SymbolTreeNode* child(std::string_view name) const;
    SymbolTreeNode* childOrCreate(std::string_view name);
    // The node a member line's segments lead to, made on the way as needed.
    SymbolTreeNode* branchOrCreate(VarAssignment const& member);
    // What the growth of one body's max paths has done so far: the nodes it
    // gave a value and the max paths it made.
    class BodyMarks;
    // The growth of both phases runs as a loop over a stack of pending steps
    // rather than by recursion: models contain and extend each other as deep
    // as a generated text likes, and that depth is not nesting in the text.
    struct GrowthStep;
    class Growth;
    friend class Growth;
    // The path of each node's declaring line, as the lines are met.
    using DeclaredPaths = std::unordered_map<SymbolTreeNode*, TopoPathPtr>;
    void growMaxPathsFromMembers(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members, BodyMarks& marks,
                                 DeclaredPaths* declared = nullptr);
    // The node a member line's segments lead to in the branches grown before;
    // null, after logging, where a branch is missing. `valued` is set when a
    // node on the way has a max path that `own` did not make (any max path
    // when `own` is null).
    SymbolTreeNode* grownBranchOf(TopoPathPtr const& path, VarAssignPtr const& member, BodyMarks const* own,
                                  bool& valued);
    // Whether the value that the path ends in is of a type that this
    // symbol's declared type does not take.
    bool refusesValueOf(TopologicalPath const& path) const;
    void markValueRefused(VarAssignment& member);
    // Marks the node's and its members' values as reported already.
    void markMembersReported();
    // Whether a line that declared this symbol again gave it a value, which
    // was refused with the line: the symbol is not missing one as well.
    bool valueRefusedOnRedeclaration() const;
    // Reports a value that `assign_max_path` refused because the symbol's
    // declaration gives it a narrower type (`becomes`) than the one the
    // value was written for.
    void reportValueNarrowedAway(VarAssignment const& member, TopologicalPath const& path);
    // Reports the lines below `member`, whose value is a reference: they
    // would write through it.
    void reportWriteThroughReference(VarAssignment& member, TopologicalPath const& path);
    // Reports a line of a body grown under a member to which a more derived
    // body (or an enclosing one) gives a reference: the line would write
    // into the object referred to. `own` marks the values of the line's body;
    // null for a value line that a more derived body overrode.
    void reportWriteBelowReferenceGivenElsewhere(TopoPathPtr const& path, VarAssignPtr const& member,
                                                 BodyMarks const* own);
    // Reports the members declared without a value below this one, when its
    // value is a reference: they would be added to the object referred to.
    // The reference is named by the root of `root` and the member `names`.
    // Reports the members declared without a value below this one, when it
    // holds a value that is no object (a number, text, truth value or
    // array): nothing can hold them.
    void reportDeclarationsBelowValue(SymbolTree& owner);
    // `instance` gives the reference's instance, as the reporter names it,
    // for a line refused below it.
    void reportDeclarationsBelowReference(TopologicalPath const& root, std::vector<std::string const*> const& names,
                                          std::function<std::size_t()> const& instance);
    // Reports a symbol below this one, narrowed by `narrowing`, that the
    // whole value this symbol keeps (its max path) holds as `kept`, a type
    // the narrower one does not take; `names` lead from this symbol down
    // to `narrowed`. Below a reference the narrowing is refused as a write
    // through it, and true is returned: nothing below `narrowed` is checked.
    bool reportNarrowedBelowValue(VarAssignment& narrowing, TopologicalPath const& path, Type& kept,
                                  std::vector<std::string> const& names, SymbolTreeNode const& narrowed);
    // Marks the members below `narrowed` (reached by `names` from this
    // symbol, whose value `path` gives) as reported in that one instance.
    void markNarrowedAwayReported(TopologicalPath const& path, std::vector<std::string> const& names,
                                  SymbolTreeNode const& narrowed);

    // A tree holds a node per symbol and walks them all in every pass, so a
    // node is kept to two cache lines: what every node of a tree has alike
    // (the tree and where errors go) is one record shared by them all, and
    // what most nodes never have (annotations, name indexes) is held apart.
    struct Common;
    std::shared_ptr<Common const> common;
    // The owning tree, null once it is gone.
    std::shared_ptr<SymbolTree> lockTree() const;
    bool treeGone() const;
    // Null when the node reports nothing.
    ErrorReporter* reporter() const;
    // A new node of the same tree.
    SymTreeNodePtr sibling() const;
    // Calls `visit` on this node and every node below it, each before its
    // children, children in creation order.
    template <class Visit>
    void walk_pre_order(Visit&& visit) const;

    VarAssignPtr declaration;
    TopoPathPtr max_path;
    // Children in creation order and annotation paths in entry order, each
    // with an index by name once there are many.
    std::vector<std::pair<std::string, SymTreeNodePtr>> children;
    using AnnotationPaths = std::vector<std::pair<std::string, TopoPathPtr>>;
    AnnotationPaths const& annotationPaths() const;
    struct Extras;
    std::unique_ptr<Extras> extras;
    Extras& extrasMade();
    // The number of the body growth that last gave this node a value (0:
    // none), shifted up by one bit; the low bit is set when that growth also
    // made the node's max path. See BodyMarks.
    std::uint64_t body_marks = 0;
    // Set when a value written for this symbol was refused because the
    // symbol was narrowed (`becomes`) to a type the value is not of.
    bool value_refused = false;
    // The member whose model was met again on its own way down: the circle
    // is reported there, and nothing below it is grown or missing.
    bool closes_circle = false;
    // Set when the first phase met, at this symbol, a model again through
    // itself: the symbol's type was not grown.
    bool closes_cycle = false;
};

}  // namespace Kelvo
