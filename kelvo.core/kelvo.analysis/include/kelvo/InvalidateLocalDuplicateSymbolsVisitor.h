#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/ScopeNames.h>

#include <memory>

namespace Kelvo {

// Rejects a name declared a second time within one document or one model; the
// first declaration survives.
class InvalidateLocalDuplicateSymbolsVisitor : public NodeVisitor {
public:
    explicit InvalidateLocalDuplicateSymbolsVisitor(std::shared_ptr<ErrorReporter> error_reporter);
    ~InvalidateLocalDuplicateSymbolsVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;

private:
    std::shared_ptr<ErrorReporter> error_reporter;
    detail::ScopeNames names;
};

}  // namespace Kelvo
