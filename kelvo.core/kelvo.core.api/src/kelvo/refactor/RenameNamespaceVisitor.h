#pragma once

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

// Rewrites written type references (extends clauses, trait lists, declared
// types, parameter and return types) that the move of the documents of
// old_namespace to new_namespace would leave resolving elsewhere or nowhere:
// references to models of old_namespace, and references written in the
// moved documents. A reference keeps the number of namespace segments it was
// written with where that form still resolves to its model, and is written
// fully qualified where it would not. References are resolved through the
// namespace-lookup cache of the document they are written in; values are not
// looked into.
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
    // The model a path names, or null; a failed lookup of a path that has a
    // namespace part or brackets is logged.
    ModelDeclPtr lookupModel(const TokenVector& path, bool log_failure) const;
    // The namespace a document or model has once old_namespace is renamed.
    const std::vector<std::string>& renamed(const std::vector<std::string>& ns) const;

    std::string old_namespace;
    std::string new_namespace;
    std::vector<std::string> old_segments;
    std::vector<std::string> new_segments;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
};

}  // namespace Kelvo::Refactor
