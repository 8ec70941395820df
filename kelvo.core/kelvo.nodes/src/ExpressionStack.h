#pragma once

#include <kelvo/Node.h>

#include <utility>
#include <vector>

namespace Kelvo::detail {

// Unbinding a document walks many small expression trees one after another.
// Each walk needs a stack; rather than allocate one per tree, a walk borrows
// the stack that an enclosing unbinding lends on this thread, and gives it
// back empty with its storage kept.
//
// Only a plain pointer is thread-local (it needs no destruction at thread
// exit); the storage lives in the lender's frame.
inline thread_local std::vector<ExprPtr>* lent_expression_stack = nullptr;

// Lends a stack to the walks run while it lives, unless one is lent already.
class ExpressionStackLender {
public:
    ExpressionStackLender() : lends(lent_expression_stack == nullptr) {
        if (lends) {
            lent_expression_stack = &storage;
        }
    }
    ~ExpressionStackLender() {
        if (lends) {
            lent_expression_stack = nullptr;
        }
    }
    ExpressionStackLender(ExpressionStackLender const&) = delete;
    ExpressionStackLender& operator=(ExpressionStackLender const&) = delete;

private:
    bool lends;
    std::vector<ExprPtr> storage;
};

// The lent stack while this object lives, or a stack of its own when none is
// lent (or the lent one is in use by an enclosing walk).
class BorrowedExpressionStack {
public:
    BorrowedExpressionStack() : borrowed(std::exchange(lent_expression_stack, nullptr)) {}
    ~BorrowedExpressionStack() {
        if (borrowed != nullptr) {
            borrowed->clear();
            lent_expression_stack = borrowed;
        }
    }
    BorrowedExpressionStack(BorrowedExpressionStack const&) = delete;
    BorrowedExpressionStack& operator=(BorrowedExpressionStack const&) = delete;

    std::vector<ExprPtr>& get() { return borrowed != nullptr ? *borrowed : own; }

private:
    std::vector<ExprPtr>* borrowed;
    std::vector<ExprPtr> own;
};

}  // namespace Kelvo::detail
