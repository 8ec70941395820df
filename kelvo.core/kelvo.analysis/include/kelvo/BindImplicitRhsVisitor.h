#pragma once

#include <kelvo/Node.h>

namespace Kelvo {

// Gives an attribute typed by a const model and written without a value the
// value that names that const model by its namespace-qualified name.
class BindImplicitRhsVisitor : public NodeVisitor {
public:
    BindImplicitRhsVisitor() = default;
    ~BindImplicitRhsVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
};

}  // namespace Kelvo
