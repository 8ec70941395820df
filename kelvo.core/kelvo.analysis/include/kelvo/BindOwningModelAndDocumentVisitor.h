#pragma once

#include <kelvo/Node.h>

#include <vector>

namespace Kelvo {

// First pass of every analysis: sets the links that point back up the tree
// (owning document, owning model, enclosing assignment).
class BindOwningModelAndDocumentVisitor : public NodeVisitor {
public:
    BindOwningModelAndDocumentVisitor() = default;
    ~BindOwningModelAndDocumentVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;

private:
    DocPtr current_document;
    ModelDeclPtr current_model;
    std::vector<VarAssignPtr> assignment_stack;
};

}  // namespace Kelvo
