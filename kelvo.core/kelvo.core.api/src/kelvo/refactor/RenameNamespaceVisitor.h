#pragma once

#include "kelvo/refactor/LookupAfterRefactoring.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

// Rewrites written references that the move of the documents of
// old_namespace to new_namespace would leave resolving elsewhere or nowhere:
// references to members of documents of old_namespace, and references
// written in the moved documents. References are the type references
// (extends clauses, trait lists, declared types, parameter and return types)
// and the names of document members in values (static call qualifiers,
// const models, assignments declared at document level). A reference keeps
// the number of namespace segments it was written with where that form still
// resolves to its member, and is written fully qualified where it would not.
// Any other reference whose written form would then name another member (one
// the rename brings closer) is rewritten the same way; a reference no form
// reaches refuses the whole operation. References are resolved through the
// namespace-lookup cache of the document they are written in.
class RenameNamespaceVisitor : public Kelvo::NodeVisitor {
public:
    RenameNamespaceVisitor(const std::vector<DocPtr>& documents, std::string old_namespace, std::string new_namespace);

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
    // One written reference, its name path without brackets, to a document member.
    void replaceReference(const TokenVector& path, const NodePtr& member);
    // The model a path names, or null; a failed lookup of a path that has a
    // namespace part or brackets is logged.
    ModelDeclPtr lookupModel(const TokenVector& path, bool log_failure) const;
    // The namespace a document or model has once old_namespace is renamed.
    const std::vector<std::string>& renamed(const std::vector<std::string>& ns) const;

    std::string old_namespace;
    std::string new_namespace;
    std::vector<std::string> old_segments;
    std::vector<std::string> new_segments;
    LookupAfterRefactoring lookup;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
};

}  // namespace Kelvo::Refactor
