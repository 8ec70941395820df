#pragma once

#include "kelvo/refactor/LookupAfterRefactoring.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

// Renames a folder: the documents of old_namespace and of every namespace
// nested below it move together, old_namespace.X becoming new_namespace.X.
// Rewrites the written references that the move would leave resolving
// elsewhere or nowhere: references to members of the moved documents, and
// references written in them. References are the type references (extends
// clauses, trait lists, declared types, parameter and return types) and the
// names of document members in values (static call qualifiers, const models,
// assignments declared at document level). A reference that still names its
// member after the move is left alone; one that does not keeps the number of
// namespace segments it was written with where that form reaches the member,
// and is written fully qualified where it does not. Any other reference whose
// written form would then name another member (one the move brings closer)
// is rewritten the same way; a reference no form reaches refuses the whole
// operation. References are resolved through the namespace-lookup cache of
// the document they are written in.
class RenameNamespaceVisitor : public Kelvo::NodeVisitor {
public:
    // `documents`: every document the rename is worked out against.
    RenameNamespaceVisitor(const std::vector<DocPtr>& documents, std::string old_namespace, std::string new_namespace);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitParameter(ParamPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;

    std::vector<ReplaceOp> getReplaceOps() const;
    // Hands over the operations made so far and starts a new list.
    std::vector<ReplaceOp> takeReplaceOps() { return std::exchange(replace_ops, {}); }
    // Failed lookups are no longer logged: the documents walked from now on
    // are looked at for refusals only.
    void stopLogging() { logs_failures = false; }

private:
    // Takes its own copy: the tree is never changed.
    void replaceTypeNamespace(TokenVector path);
    // One written reference, its name path without brackets, to a document
    // member; `looked_up` when the member is what the path's lookup in the
    // document found.
    void replaceReference(const TokenVector& path, const NodePtr& member, bool looked_up = false);
    // The model a path names, or null; a failed lookup of a path that has a
    // namespace part or brackets is logged.
    ModelDeclPtr lookupModel(const TokenVector& path, bool log_failure) const;
    // Whether the documents of namespace `ns` move: it is old_namespace or lies below it.
    bool moves(const std::vector<std::string>& ns) const;
    // The namespace a document or model has once the folder is renamed.
    std::vector<std::string> renamed(const std::vector<std::string>& ns) const;

    std::string old_namespace;
    std::string new_namespace;
    std::vector<std::string> old_segments;
    std::vector<std::string> new_segments;
    LookupAfterRefactoring lookup;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
    // Whether the document walked moves, and the namespace it will have:
    // found once for all its references.
    bool current_moves = false;
    std::vector<std::string> current_namespace_after;
    bool logs_failures = true;
};

}  // namespace Kelvo::Refactor
