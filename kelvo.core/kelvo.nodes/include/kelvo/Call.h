#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <vector>

namespace Kelvo {

// A method call: the expression that names the method and the arguments.
class Call : public Expression, public std::enable_shared_from_this<Call> {
public:
    // Begin and end tokens stay Uninitialized; the parser sets them.
    static CallPtr create(ExprPtr callee, std::vector<ExprPtr> const& arguments);
    ~Call() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    ExprPtr getCallee() const;
    std::vector<ExprPtr>& getArguments();

    // The method the call resolves to; empty before analysis.
    MethodDeclPtr getMethodDeclaration() const;
    void setMethodDeclaration(MethodDeclPtr method_declaration);

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;
    void unbindOwn() override;

private:
    friend class ParserImpl;  // hands over the arguments it collected
    Call(ExprPtr callee, std::vector<ExprPtr> const& arguments);
    Call(ExprPtr callee, std::vector<ExprPtr>&& arguments);

    ExprPtr callee;
    MethodDeclPtr method_declaration;
    std::vector<ExprPtr> arguments;
};

}  // namespace Kelvo
