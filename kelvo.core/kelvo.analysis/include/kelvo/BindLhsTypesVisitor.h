#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvo {

// Resolves the left-hand path of every model member assignment to the chain
// of declarations it runs through, and checks `becomes` lines.
class BindLhsTypesVisitor : public NodeVisitor {
public:
    explicit BindLhsTypesVisitor(std::shared_ptr<ErrorReporter> reporter);
    ~BindLhsTypesVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;

private:
    // Steps 3 to 5 of the walk: binds the left-hand declarations of a model
    // member line; false when the line was rejected and its block is skipped.
    bool bindLhs(VarAssignPtr const& node, ModelDeclPtr const& model);
    // The declaration of full[j + 1 .. k] in the types along the enclosing lines.
    VarAssignPtr findInEnclosingBlocks(TokenVector const& full, std::size_t k);

    std::shared_ptr<ErrorReporter> reporter;
    ModelDeclPtr current_model;
    std::vector<VarAssignPtr> enclosing_assignments;
};

}  // namespace Kelvo
