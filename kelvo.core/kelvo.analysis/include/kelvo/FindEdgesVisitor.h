#pragma once

#include <kelvo/Node.h>
#include <kelvo/SymbolTree.h>

namespace Kelvo {

// Finds which assignment paths of a symbol tree the value of one path refers
// to, and records the dependencies on the found paths.
class FindEdgesVisitor : public NodeVisitor {
public:
    explicit FindEdgesVisitor(SymTreePtr tree);
    ~FindEdgesVisitor() override;

    // Adds the current path as dependent of every path its value refers to.
    void findEdgesOf(TopoPathPtr const& path);
    // Every other path inside the object of `path` is evaluated after it.
    void linkExtensions(TopoPathPtr const& path);

    void visitConstant(ConstantPtr const& node) override;
    void visitCall(CallPtr const& node) override;
    void visitMemberAccess(MemberAccessPtr const& node) override;
    void visitArray(ArrayPtr const& node) override;
    void visitUnary(UnaryPtr const& node) override;
    void visitBinaryOp(BinaryOpPtr const& node) override;
    void visitIndexing(IndexingPtr const& node) override;

private:
    void addEdges(std::vector<TopoPathPtr> const& found);

    SymTreePtr tree;
    DocPtr current_document;
    TopoPathPtr current_path;
    TopoPathPtr owner_path;
};

}  // namespace Kelvo
