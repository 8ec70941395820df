#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <string>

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
    // The operator's spelling.
    std::string getOperator() const;

    // The declared operator overload the operation resolves to; empty for a
    // built-in operation or before analysis.
    OpOverloadPtr getOverload() const;
    void setOverload(OpOverloadPtr overload);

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
