#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <vector>

namespace Kelvo {

// A { ... } initializer of a model value: its element expressions in source order.
class Initializer : public Expression, public std::enable_shared_from_this<Initializer> {
public:
    static InitializerPtr create(std::vector<ExprPtr> const& elements, Token begin_token, Token end_token);
    ~Initializer() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    std::vector<ExprPtr>& getElements();

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;

private:
    friend class ParserImpl;  // hands over the elements it collected
    explicit Initializer(std::vector<ExprPtr> const& elements);
    explicit Initializer(std::vector<ExprPtr>&& elements);

    std::vector<ExprPtr> elements;
};

}  // namespace Kelvo
