/*
 * Binary operator node holding two operands and its operator token. It allocates an overload
 * record only once a non-null overload is set, so nodes without one carry a single null pointer.
 * Operands pass through appendChildren, copyWith and takeChildren in lhs-then-rhs order for the
 * shared clone, unbind and release walks.
 */
#include <kelvo/BinaryOp.h>

#include "NodeAllocation.h"

#include <kelvo/OperatorOverload.h>

#include <utility>

namespace Kelvo {

BinaryOp::BinaryOp(ExprPtr l, ExprPtr r, detail::TokenRef op)
    : Expression(NodeType::BinaryOp), operator_token(std::move(op)), lhs(std::move(l)), rhs(std::move(r)) {}

BinaryOp::~BinaryOp() { releaseChildren(); }

BinaryOpPtr BinaryOp::create(ExprPtr lhs, ExprPtr rhs, Token operator_token) {
    return detail::makeNode<BinaryOp>(
        [&](void* memory) { new (memory) BinaryOp(std::move(lhs), std::move(rhs), detail::TokenRef(operator_token)); });
}

ExprPtr BinaryOp::clone() { return cloneTree(); }

ExprPtr BinaryOp::getLhs() const { return lhs; }
ExprPtr BinaryOp::getRhs() const { return rhs; }
Token BinaryOp::getOperatorToken() const { return operator_token.get(); }
std::string BinaryOp::getOperator() const { return std::string(operator_token.lexeme()); }

OpOverloadPtr BinaryOp::getOverload() const { return overload_record ? *overload_record : nullptr; }

// Setting null on a node with no record allocates nothing, and getOverload then still returns
// null.
void BinaryOp::setOverload(OpOverloadPtr o) {
    if (overload_record) {
        *overload_record = std::move(o);
    } else if (o) {
        overload_record = std::make_unique<OpOverloadPtr>(std::move(o));
    }
}

// leftSpine's last entry holds the innermost left operand, which is visited first. Walking the
// spine backwards then visits each right operand, so (a+b)+c visits a, b, c in order without
// recursion.
void BinaryOp::acceptOperands(const BinaryOpPtr& top, NodeVisitor& visitor) {
    const std::vector<BinaryOpPtr> spine = leftSpine(top, [](const BinaryOp&) { return true; });
    if (const ExprPtr& innermost = spine.back()->lhs) {
        innermost->accept(visitor);
    }
    for (auto at = spine.rbegin(); at != spine.rend(); ++at) {
        if (const ExprPtr& right = (*at)->rhs) {
            right->accept(visitor);
        }
    }
}

void BinaryOp::appendChildren(std::vector<ExprPtr>& out) const {
    out.push_back(lhs);
    out.push_back(rhs);
}

// child_copies comes from appendChildren's order, so index 0 is the lhs copy and index 1 the rhs
// copy.
ExprPtr BinaryOp::copyWith(std::vector<ExprPtr> child_copies) {
    return create(std::move(child_copies[0]), std::move(child_copies[1]), operator_token.get());
}

void BinaryOp::takeChildren(std::vector<ExprPtr>& out) {
    out.push_back(std::move(lhs));
    out.push_back(std::move(rhs));
}

void BinaryOp::unbindOwn() {
    overload_record.reset();
    Expression::unbindOwn();
}

}  // namespace Kelvo
