#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <string>

namespace Kelvo {

// A prefix operation (the unary minus) applied to one operand.
class Unary : public Expression, public std::enable_shared_from_this<Unary> {
public:
    // The begin token is the operator token, the end token the operand's.
    static UnaryPtr create(Token operator_token, ExprPtr operand);
    ~Unary() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    ExprPtr getOperand() const;
    Token getOperatorToken() const;
#ifndef SWIG
    // The operator's kind alone, read in place without building its token.
    TokenType operatorType() const { return operator_token.type(); }
#endif
    std::string getOperator() const;

    OpOverloadPtr getOverload() const;
    void setOverload(OpOverloadPtr overload);

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;
    void unbindOwn() override;

private:
    friend class ParserImpl;  // builds operations from kept tokens
    Unary(Token operator_token, ExprPtr operand);
    // The end token is given as kept in the same storage as the operand's.
    Unary(detail::TokenRef operator_token, ExprPtr operand, detail::TokenRef end_token);

    detail::TokenRef operator_token;
    ExprPtr operand;
    // Few operations resolve to a declared overload: the pointer is kept
    // apart, made when one is first set.
    std::unique_ptr<OpOverloadPtr> overload_record;
};

}  // namespace Kelvo
