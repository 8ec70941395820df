#pragma once

#include <kelvo/Node.h>
#include <kelvo/SymbolTree.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace Kelvo {

class TopologicalPath;

// Finds which assignment paths of a symbol tree the value of one path refers
// to, and records the dependencies on the found paths.
class FindEdgesVisitor : public NodeVisitor {
public:
    // `later` must be evaluated after `earlier`.
    struct Edge {
        TopologicalPath* earlier;
        TopologicalPath* later;
    };

    explicit FindEdgesVisitor(SymTreePtr tree);
    ~FindEdgesVisitor() override;

    // Appends every dependency found from now on to `edges` instead of the
    // paths' dependent sets, self dependencies included as found (null
    // stops recording). A caller that orders the paths itself keeps the
    // edges in a plain list, without a hash set per path.
    void recordEdgesInto(std::vector<Edge>* edges);

    // Adds the current path as dependent of every path its value refers to.
    void findEdgesOf(TopoPathPtr const& path);
    // The same, for a caller that has walked the path down the tree already:
    // `node_after(i)` is the tree node that the first i + 1 elements reach
    // from the root (as SymbolTreeNode::find_node finds it), asked only when
    // the value names something of its object. Without it each such path
    // would be walked again from the root.
    void findEdgesOf(TopoPathPtr const& path, std::function<SymbolTreeNode*(std::size_t)> node_after);
    // Every other path inside the object of `path` is evaluated after it.
    void linkExtensions(TopoPathPtr const& path);
    // The same, given the tree node that the whole of `path` reaches from its
    // root (as SymbolTreeNode::find_node finds it); null links nothing.
    void linkExtensionsAt(TopoPathPtr const& path, SymbolTreeNode* node);

    void visitConstant(ConstantPtr const& node) override;
    void visitCall(CallPtr const& node) override;
    void visitMemberAccess(MemberAccessPtr const& node) override;
    void visitArray(ArrayPtr const& node) override;
    void visitUnary(UnaryPtr const& node) override;
    void visitBinaryOp(BinaryOpPtr const& node) override;
    void visitIndexing(IndexingPtr const& node) override;
    void visitInitializer(InitializerPtr const& node) override;

private:
    void addEdges(std::vector<TopoPathPtr> const& found);
    void link(TopoPathPtr const& earlier, TopoPathPtr const& later);
    // The document whose names the current value uses, looked up on first
    // use: most values are literals and name nothing.
    Document* document();
    // The tree node of the object on which the current path's last member is
    // set, looked up on first use: most values name nothing of their object.
    SymbolTreeNode* ownerNode();
    // Whether the path made of `node` alone reaches the tree node of `node`
    // as a root, so that the tree node is found without making the path.
    static bool standsForRoot(Node& node);

    SymTreePtr tree;
    DocPtr current_document;
    bool document_located = false;
    TopoPathPtr current_path;
    SymTreeNodePtr owner_node;
    bool owner_located = false;
    std::function<SymbolTreeNode*(std::size_t)> node_after;
    // Reused for every lookup: its capacity outlives the paths.
    std::vector<TopoPathPtr> found_paths;
    std::vector<Edge>* recorded_edges = nullptr;
};

}  // namespace Kelvo
