#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// A binary arithmetic operation: lhs, operator, rhs.
class BinaryOp : public Expression, public std::enable_shared_from_this<BinaryOp> {
public:
    // Begin and end tokens stay Uninitialized; the parser sets them.
    static BinaryOpPtr create(ExprPtr lhs, ExprPtr rhs, Token operator_token);
    ~BinaryOp() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    ExprPtr getLhs() const;
    ExprPtr getRhs() const;
    Token getOperatorToken() const;
#ifndef SWIG
    // The operands and the operator's kind read in place, for walks that
    // neither keep the operands nor need the operator's text.
    ExprPtr const& lhsRef() const { return lhs; }
    ExprPtr const& rhsRef() const { return rhs; }
    TokenType operatorType() const { return operator_token.type(); }
#endif
    // The operator's spelling.
    std::string getOperator() const;

    // The declared operator overload the operation resolves to; empty for a
    // built-in operation or before analysis.
    OpOverloadPtr getOverload() const;
    void setOverload(OpOverloadPtr overload);

#ifndef SWIG
    // A chain such as a + b - c * d + e is nested to the left: its spine is
    // the operations reached from the top one through left operands. Walks
    // loop over the spine instead of recursing into left operands, so a chain
    // of any length costs no stack.
    //
    // The spine of `top`, top first; it goes on into a left operand that is an
    // operation as long as `follow` (a const BinaryOp&) says so.
    template <typename Follow>
    static std::vector<BinaryOpPtr> leftSpine(const BinaryOpPtr& top, Follow follow) {
        std::vector<BinaryOpPtr> spine;
        leftSpine(top, follow, spine);
        return spine;
    }
    // The same, appended to `spine`.
    template <typename Follow>
    static void leftSpine(const BinaryOpPtr& top, Follow follow, std::vector<BinaryOpPtr>& spine) {
        for (BinaryOpPtr at = top; at;) {
            spine.push_back(at);
            BinaryOpPtr next = at->lhs ? at->lhs->asBinaryOp() : nullptr;
            at = next && follow(static_cast<const BinaryOp&>(*next)) ? std::move(next) : nullptr;
        }
    }
    // Has `visitor` visit the operands of the chain under `top` in text order:
    // the innermost left operand, then each right operand from the bottom of
    // the spine up. For walks that do nothing at the operations themselves.
    static void acceptOperands(const BinaryOpPtr& top, NodeVisitor& visitor);
#endif

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;
    void unbindOwn() override;

private:
    friend class ParserImpl;  // builds operations from kept tokens
    BinaryOp(ExprPtr lhs, ExprPtr rhs, detail::TokenRef operator_token);

    detail::TokenRef operator_token;
    ExprPtr lhs;
    ExprPtr rhs;
    // Few operations resolve to a declared overload: the pointer is kept
    // apart, made when one is first set.
    std::unique_ptr<OpOverloadPtr> overload_record;
};

}  // namespace Kelvo
