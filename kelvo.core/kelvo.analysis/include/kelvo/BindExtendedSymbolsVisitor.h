#pragma once

#include <kelvo/Node.h>

namespace Kelvo {

// Records in each model the member paths that its member assignments write
// into (body.mass: 2 marks "body" as extended).
class BindExtendedSymbolsVisitor : public NodeVisitor {
public:
    BindExtendedSymbolsVisitor() = default;
    ~BindExtendedSymbolsVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
};

}  // namespace Kelvo
