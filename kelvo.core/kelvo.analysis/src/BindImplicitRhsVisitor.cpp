/*
 * Gives an implicit value to each assignment that is typed as a const model and written without
 * one. The value names that model, reached through the owning document's namespace. Documents and
 * models pass the visit to their non-null members, but nested assignments are never visited.
 */
#include <kelvo/BindImplicitRhsVisitor.h>

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Expression.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <vector>

namespace Kelvo {

void BindImplicitRhsVisitor::visitDocument(DocPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindImplicitRhsVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindImplicitRhsVisitor::visitVarAssignment(VarAssignPtr const& node) {
    TypePtr type = node->getType();
    if (!type || !type->isModelDeclaration()) {
        return;
    }
    ModelDeclPtr model = type->asModelDeclaration();
    // A line that already has a value keeps it, and a non-const model gets no implicit value.
    if (node->getValue() || !model->isConst()) {
        return;
    }
    // A const model without an owning document is named by its plain name,
    // as if it had no namespace.
    std::vector<std::string> ns;
    if (DocPtr document = model->getOwningDocument()) {
        ns = document->getNamespace();
    }
    ExprPtr value;
    if (ns.empty()) {
        value = Constant::create(Token::Identifier(model->getName()));
    } else {
        value = Constant::create(Token::Identifier(ns.front()));
        // For namespace a.b and model M, the value is built as the constant a, then a member
        // access b, then one more access M.
        for (std::size_t i = 1; i < ns.size(); ++i) {
            value = MemberAccess::create(value, Token::Identifier(ns[i]));
        }
        value = MemberAccess::create(value, model->getNameToken());
    }
    node->setValue(value);
}

}  // namespace Kelvo
