#pragma once

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

// Rewrites the namespace part of written type references (extends clauses,
// declared types, parameter and return types) whose model lives in
// old_namespace. References are resolved through the namespace-lookup cache
// of the document they are written in; values are not looked into.
class RenameNamespaceVisitor : public Kelvo::NodeVisitor {
public:
    RenameNamespaceVisitor(std::string old_namespace, std::string new_namespace);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitParameter(ParamPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;

    std::vector<ReplaceOp> getReplaceOps() const;

private:
    // Takes its own copy: the tree is never changed.
    void replaceTypeNamespace(TokenVector path);
    bool matchesOldNamespace(const TokenVector& path) const;

    std::string old_namespace;
    std::string new_namespace;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
};

}  // namespace Kelvo::Refactor
