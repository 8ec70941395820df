#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <memory>

namespace Kelvo {

// Rejects every member assignment (dotted names and nested lines) when the
// context does not allow nested declarations.
class InvalidateNestedDeclarationsVisitor : public NodeVisitor {
public:
    explicit InvalidateNestedDeclarationsVisitor(std::shared_ptr<ErrorReporter> error_reporter);
    ~InvalidateNestedDeclarationsVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;

private:
    std::shared_ptr<ErrorReporter> error_reporter;
};

}  // namespace Kelvo
