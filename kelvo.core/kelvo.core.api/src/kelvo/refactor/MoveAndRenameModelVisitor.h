#pragma once

#include <kelvo/Node.h>
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/Token.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

// Finds the declaration of one model and the written names that refer to it,
// as types and in values (static call qualifiers, a const model's name): the
// declaration's name becomes the new bare name, every reference the new
// qualified name. When the model changes namespace, the references written
// inside it to other document members that would no longer reach them from
// there are qualified fully. Imports are not looked into.
class MoveAndRenameModelVisitor : public Kelvo::NodeVisitor {
public:
    MoveAndRenameModelVisitor(std::string old_name_with_namespace, std::string new_namespace, std::string new_name);

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitParameter(ParamPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;

    std::string getNewNameWithNamespace() const;
    std::vector<ReplaceOp> getReplaceOps() const;

private:
    bool matches(const ModelDeclPtr& model) const;
    // One written type reference with the type analysis bound to it.
    void replaceTypeReference(const TypePtr& bound_type, const TokenVector& path);
    // A document member named in a value: the model, or another member
    // named from inside the model that moves.
    void replaceNamedMember(const TokenVector& path, const NodePtr& member);
    // A reference written inside the model that moves, to a member of
    // `declaring_document`: qualified fully when its written form would not
    // reach that member from the new namespace.
    void qualifyFromNewNamespace(const DocPtr& declaring_document, TokenVector path);

    std::string old_name_with_namespace;
    std::string new_namespace;
    std::string new_name;
    std::vector<std::string> new_namespace_segments;
    std::vector<ReplaceOp> replace_ops;
    DocPtr current_document;
    // Set while the members of the model are walked when it changes namespace.
    bool inside_moving_model = false;
};

}  // namespace Kelvo::Refactor
