/*
 * Implements the unary expression node: an operator token and one operand, whose end token becomes
 * the node's end. The resolved overload sits in a record that is allocated only when needed and
 * dropped on unbind. clone delegates to cloneTree, while appendChildren and copyWith report and
 * rebuild the single child. The destructor's releaseChildren takes the operand out through
 * takeChildren.
 */
#include <kelvo/Unary.h>

#include "NodeAllocation.h"

#include <kelvo/OperatorOverload.h>

#include <utility>

namespace Kelvo {

Unary::Unary(Token op, ExprPtr o) : Expression(NodeType::Unary), operator_token(op), operand(std::move(o)) {
    setBeginTokenRef(operator_token.copy());
    // The operand's record may belong to a storage this node does not keep
    // alive, so the end token is stored anew.
    if (operand) {
        setEndToken(operand->getEndToken());
    }
}

Unary::Unary(detail::TokenRef op, ExprPtr o, detail::TokenRef end)
    : Expression(NodeType::Unary, op.copy(), std::move(end)), operator_token(std::move(op)), operand(std::move(o)) {}

Unary::~Unary() { releaseChildren(); }

UnaryPtr Unary::create(Token operator_token, ExprPtr operand) {
    return detail::makeNode<Unary>(
        [&](void* memory) { new (memory) Unary(std::move(operator_token), std::move(operand)); });
}

ExprPtr Unary::clone() { return cloneTree(); }

ExprPtr Unary::getOperand() const { return operand; }
Token Unary::getOperatorToken() const { return operator_token.get(); }
std::string Unary::getOperator() const { return std::string(operator_token.lexeme()); }

OpOverloadPtr Unary::getOverload() const { return overload_record ? *overload_record : nullptr; }

// The record is allocated only when a non-null overload is set; clearing an overload that was
// never set allocates nothing, and getOverload answers null while no record exists.
void Unary::setOverload(OpOverloadPtr o) {
    if (overload_record) {
        *overload_record = std::move(o);
    } else if (o) {
        overload_record = std::make_unique<OpOverloadPtr>(std::move(o));
    }
}

void Unary::appendChildren(std::vector<ExprPtr>& out) const { out.push_back(operand); }

// child_copies holds the operand's copy at index 0, matching the single entry that appendChildren
// pushes.
ExprPtr Unary::copyWith(std::vector<ExprPtr> child_copies) {
    return create(operator_token.get(), std::move(child_copies[0]));
}

void Unary::takeChildren(std::vector<ExprPtr>& out) { out.push_back(std::move(operand)); }

void Unary::unbindOwn() {
    overload_record.reset();
    Expression::unbindOwn();
}

}  // namespace Kelvo
