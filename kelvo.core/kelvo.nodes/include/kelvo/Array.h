/*
 * Declares the node for an array literal, which keeps its element expressions in source order and
 * exposes them to the expression tree's shared child walks through the protected overrides of
 * appendChildren, copyWith and takeChildren.
 */
#pragma once

#include <kelvo/Expression.h>

#include <memory>
#include <vector>

namespace Kelvo {

// An array literal: its elements in source order.
class Array : public Expression, public std::enable_shared_from_this<Array> {
public:
    static ArrayPtr create(std::vector<ExprPtr> const& elements, Token begin_token, Token end_token);
    ~Array() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    // Returned by non-const reference, so changes made through it alter the array's elements in
    // place.
    std::vector<ExprPtr>& getElements();

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;

private:
    friend class ParserImpl;  // hands over the elements it collected
    explicit Array(std::vector<ExprPtr> const& elements);
    // The rvalue form takes the vector without copying its elements.
    explicit Array(std::vector<ExprPtr>&& elements);

    std::vector<ExprPtr> elements;
};

}  // namespace Kelvo
