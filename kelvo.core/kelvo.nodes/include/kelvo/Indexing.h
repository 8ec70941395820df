#pragma once

#include <kelvo/Expression.h>

#include <memory>

namespace Kelvo {

// A target indexed by an index: target[index].
class Indexing : public Expression, public std::enable_shared_from_this<Indexing> {
public:
    // Begin and end tokens stay Uninitialized; the parser sets them.
    static IndexingPtr create(ExprPtr target, ExprPtr index);
    ~Indexing() override;

    void accept(NodeVisitor& visitor) override;
    ExprPtr clone() override;

    ExprPtr getTarget() const;
    ExprPtr getIndex() const;

protected:
    void appendChildren(std::vector<ExprPtr>& out) const override;
    ExprPtr copyWith(std::vector<ExprPtr> child_copies) override;
    void takeChildren(std::vector<ExprPtr>& out) override;

private:
    Indexing(ExprPtr target, ExprPtr index);

    ExprPtr target;
    ExprPtr index;
};

}  // namespace Kelvo
