#pragma once

#include "kelvo/refactor/LookupAfterRefactoring.h"

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

// Finds the declaration of one model and the written names that refer to it,
// as types and in values (static call qualifiers, a const model's name): the
// declaration's name becomes the new bare name, every reference the new
// qualified name, or the shorter form that reaches it where a same-named
// declaration takes the qualified one. Every other reference keeps its
// written form unless that would then name another declaration (the model
// under its new name or place, or, inside the model when it changes
// namespace, a neighbour no longer in reach): it is then qualified fully,
// or written in a form that does reach its declaration. A reference no form
// reaches refuses the whole operation. Imports are not looked into.
class MoveAndRenameModelVisitor : public Kelvo::NodeVisitor {
public:
    // `documents`: every document the operation is worked out against.
    MoveAndRenameModelVisitor(const std::vector<DocPtr>& documents, std::string old_name_with_namespace,
                              std::string new_namespace, std::string new_name);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitParameter(ParamPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;

    std::string getNewNameWithNamespace() const;
    std::vector<ReplaceOp> getReplaceOps() const;
    // Hands over the operations made so far and starts a new list.
    std::vector<ReplaceOp> takeReplaceOps() { return std::exchange(replace_ops, {}); }

private:
    bool matches(const ModelDeclPtr& model) const;
    // One written type reference with the type analysis bound to it.
    void replaceTypeReference(const TypePtr& bound_type, const TokenVector& path);
    // A document member named in a value: the model, or another member
    // named from inside the model that moves.
    void replaceNamedMember(const TokenVector& path, const NodePtr& member);
    // A reference to the model: its new qualified name, or a form that reaches it.
    void replaceModelReference(const TokenVector& path, std::size_t end_index, const NodePtr& model);
    // A reference to another document member, its name path without
    // brackets: rewritten only where its written form would name something else.
    void keepOrRewrite(const TokenVector& path, const NodePtr& member);
    // The namespace the reference being walked will be written in.
    const std::vector<std::string>& namespaceWrittenIn() const;
    // Where the model goes; nothing for any other member.
    std::optional<LookupAfterRefactoring::Placed> placeAfter(const NodePtr& member) const;

    std::string old_name_with_namespace;
    std::string new_namespace;
    std::string new_name;
    std::vector<std::string> new_namespace_segments;
    LookupAfterRefactoring lookup;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
    // Set while the members of the model are walked when it changes namespace.
    bool inside_moving_model = false;
};

}  // namespace Kelvo::Refactor
