#include "kelvo/refactor/MoveAndRenameModelVisitor.h"

#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <utility>

namespace Kelvo::Refactor {

MoveAndRenameModelVisitor::MoveAndRenameModelVisitor(std::string old_name_with_namespace, std::string new_namespace,
                                                     std::string new_name)
    : old_name_with_namespace(std::move(old_name_with_namespace)),
      new_namespace(std::move(new_namespace)),
      new_name(std::move(new_name)),
      new_namespace_segments(splitNamespace(this->new_namespace))
{
}

std::string MoveAndRenameModelVisitor::getNewNameWithNamespace() const
{
    return new_namespace.empty() ? new_name : new_namespace + "." + new_name;
}

std::vector<ReplaceOp> MoveAndRenameModelVisitor::getReplaceOps() const { return replace_ops; }

bool MoveAndRenameModelVisitor::matches(const ModelDeclPtr& model) const
{
    return model && qualifiedName(*model) == old_name_with_namespace;
}

void MoveAndRenameModelVisitor::replaceTypeReference(const TypePtr& bound_type, const TokenVector& path)
{
    if (!bound_type || path.empty()) return;
    const ModelDeclPtr model = bound_type->asModelDeclaration();
    if (matches(model)) {
        replace_ops.push_back(pathSpanOp(current_document, path, path.size() - 1,
                                         getNewNameWithNamespace()));
        return;
    }
    const ArrayTypePtr array_type = bound_type->asArrayType();
    const TypePtr element = array_type ? array_type->getElementType() : nullptr;
    const ModelDeclPtr element_model = element ? element->asModelDeclaration() : nullptr;
    if (!matches(element_model)) {
        if (inside_moving_model) qualifyFromNewNamespace(model ? model : element_model, path);
        return;
    }
    // The brackets stay: the span ends before "[" "]".
    std::size_t end_index = path.size() - 1;
    if (path.back().type == TokenType::RightBracket) {
        if (path.size() < 3) return;
        end_index = path.size() - 3;
    }
    replace_ops.push_back(pathSpanOp(current_document, path, end_index, getNewNameWithNamespace()));
}

void MoveAndRenameModelVisitor::qualifyFromNewNamespace(const ModelDeclPtr& target, TokenVector path)
{
    if (!target) return;
    const DocPtr owner = target->getOwningDocument();
    if (!owner) return;
    while (path.size() > 2 && path.back().type == TokenType::RightBracket) path.resize(path.size() - 2);
    if (reachesModel(path.size() - 1, owner->getNamespace(), new_namespace_segments)) return;
    replace_ops.push_back(pathSpanOp(current_document, path, path.size() - 1, qualifiedName(*target)));
}

void MoveAndRenameModelVisitor::replaceIdentifierPath(const MemberAccessPtr& path)
{
    TokenVector segments;
    path->getSegments(segments, true);
    if (segments.empty()) return;
    replace_ops.push_back(pathSpanOp(current_document, segments, segments.size() - 1,
                                     getNewNameWithNamespace()));
}

void MoveAndRenameModelVisitor::visitDocument(DocPtr const& node)
{
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_document.reset();
}

void MoveAndRenameModelVisitor::visitModelDeclaration(ModelDeclPtr const& node)
{
    const bool enclosing_moves = inside_moving_model;
    if (matches(node)) {
        replace_ops.push_back(tokenSpanOp(current_document, node->getNameToken(), new_name));
        const DocPtr owner = node->getOwningDocument();
        inside_moving_model = owner && owner->getNamespace() != new_namespace_segments;
    }
    replaceTypeReference(node->getExtends(), node->getExtendsSegments());
    for (const auto& trait : node->getTraits()) {
        if (trait) replaceTypeReference(trait->getTraitModel(), trait->getSegments());
    }
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    inside_moving_model = enclosing_moves;
}

void MoveAndRenameModelVisitor::visitVarAssignment(VarAssignPtr const& node)
{
    replaceTypeReference(node->getType(), node->getTypeSegments());
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
    if (auto value = node->getValue()) value->accept(*this);
}

void MoveAndRenameModelVisitor::visitMethodDeclaration(MethodDeclPtr const& node)
{
    replaceTypeReference(node->getReturnType(), node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

void MoveAndRenameModelVisitor::visitConstant(ConstantPtr const& node)
{
    const TypePtr type = node->getType();
    const ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
    if (model && model->isConst() && matches(model)) {
        replace_ops.push_back(tokenSpanOp(current_document, node->getToken(), getNewNameWithNamespace()));
    }
}

void MoveAndRenameModelVisitor::visitCall(CallPtr const& node)
{
    const MethodDeclPtr method = node->getMethodDeclaration();
    const ExprPtr callee = node->getCallee();
    const MemberAccessPtr callee_access = callee ? callee->asMemberAccess() : nullptr;
    if (method && method->isStatic() && matches(method->getOwningModel()) && callee_access) {
        const ExprPtr qualifier = callee_access->getObject();
        if (const MemberAccessPtr qualifier_path = qualifier ? qualifier->asMemberAccess() : nullptr) {
            if (qualifier_path->isIdentifierPath()) replaceIdentifierPath(qualifier_path);
        } else if (const ConstantPtr qualifier_name = qualifier ? qualifier->asConstant() : nullptr) {
            replace_ops.push_back(
                tokenSpanOp(current_document, qualifier_name->getToken(), getNewNameWithNamespace()));
        }
    }
    for (const auto& argument : node->getArguments()) {
        if (argument) argument->accept(*this);
    }
}

void MoveAndRenameModelVisitor::visitMemberAccess(MemberAccessPtr const& node)
{
    const TypePtr type = node->getType();
    const ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
    if (node->isIdentifierPath() && model && model->isConst() && matches(model)) {
        replaceIdentifierPath(node);
        return;
    }
    if (auto object = node->getObject()) object->accept(*this);
}

void MoveAndRenameModelVisitor::visitArray(ArrayPtr const& node)
{
    for (const auto& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

void MoveAndRenameModelVisitor::visitUnary(UnaryPtr const& node)
{
    if (auto operand = node->getOperand()) operand->accept(*this);
}

void MoveAndRenameModelVisitor::visitBinaryOp(BinaryOpPtr const& node)
{
    if (auto lhs = node->getLhs()) lhs->accept(*this);
    if (auto rhs = node->getRhs()) rhs->accept(*this);
}

void MoveAndRenameModelVisitor::visitParameter(ParamPtr const& node)
{
    replaceTypeReference(node->getType(), node->getTypeSegments());
}

void MoveAndRenameModelVisitor::visitOperatorOverload(OpOverloadPtr const& node)
{
    replaceTypeReference(node->getReturnType(), node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

}  // namespace Kelvo::Refactor
