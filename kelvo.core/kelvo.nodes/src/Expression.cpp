#include <kelvo/Expression.h>

#include <kelvo/Type.h>

#include "ExpressionStack.h"

#include <utility>

namespace Kelvo {

// A default reference is the uninitialized token.
Expression::Expression(NodeType node_type) : Node(node_type) {}

Expression::Expression(NodeType node_type, detail::TokenRef begin, detail::TokenRef end)
    : Node(node_type), begin_token(std::move(begin)), end_token(std::move(end)) {}

Expression::~Expression() = default;

bool Expression::isModelReference() { return false; }

void Expression::unbindOwn() {
    type.reset();
    setValid(true);
}

void Expression::unbind() {
    unbindOwn();
    detail::BorrowedExpressionStack stack;
    std::vector<ExprPtr>& pending = stack.get();
    appendChildren(pending);
    while (!pending.empty()) {
        ExprPtr expression = std::move(pending.back());
        pending.pop_back();
        if (!expression) {
            continue;
        }
        expression->unbindOwn();
        expression->appendChildren(pending);
    }
}

TypePtr Expression::getType() const { return type; }
void Expression::setType(TypePtr t) { type = std::move(t); }

Token Expression::getBeginToken() const { return begin_token.get(); }
Token Expression::getEndToken() const { return end_token.get(); }
void Expression::setBeginToken(Token token) { setBeginTokenRef(detail::TokenRef(token)); }
void Expression::setEndToken(Token token) { end_token = detail::TokenRef(token); }

namespace {

// A reference to a record of the same token that does not rest on the
// storage of the original's parse: its own record, or one in the storage of
// the parse under way, where the copy is made too.
detail::TokenRef ownedCopy(detail::TokenRef const& token) {
    if (token.type() == TokenType::Uninitialized && token.lexeme().empty() && token.line() == 0 &&
        token.column() == 0) {
        return detail::TokenRef();
    }
    return detail::TokenRef(detail::TokenView(token.type(), token.line(), token.column(), token.lexeme()));
}

}  // namespace

ExprPtr Expression::cloneTree() {
    // Post-order walk: a node is copied once copies of all its children exist.
    struct Frame {
        Expression* node;
        std::vector<ExprPtr> children;
        std::size_t next = 0;
        std::vector<ExprPtr> copies;
    };
    auto frameOf = [](Expression* node) {
        Frame frame{node, {}, 0, {}};
        node->appendChildren(frame.children);
        frame.copies.reserve(frame.children.size());
        return frame;
    };

    std::vector<Frame> stack;
    stack.push_back(frameOf(this));
    while (true) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            Expression* child = top.children[top.next++].get();
            if (child == nullptr) {
                top.copies.emplace_back();
            } else {
                stack.push_back(frameOf(child));
            }
            continue;
        }
        ExprPtr copy = top.node->copyWith(std::move(top.copies));
        // The copy stands where the original is written: what is reported
        // about it (a trait member's value copied into a model, say) names
        // that place.
        // Records of its own: the copy may outlive the tree it was made
        // from, and the storage that tree's tokens are kept in.
        copy->setBeginTokenRef(ownedCopy(top.node->beginTokenRef()));
        copy->setEndTokenRef(ownedCopy(top.node->endTokenRef()));
        stack.pop_back();
        if (stack.empty()) {
            return copy;
        }
        stack.back().copies.push_back(std::move(copy));
    }
}

namespace {

// The stack of the release running on this thread, if any.
thread_local std::vector<ExprPtr>* running_release = nullptr;

}  // namespace

void Expression::releaseChildren() {
    if (running_release != nullptr) {
        // A release is running further up: it takes the children over.
        takeChildren(*running_release);
        return;
    }
    detail::BorrowedExpressionStack stack;
    std::vector<ExprPtr>& pending = stack.get();
    takeChildren(pending);
    running_release = &pending;
    while (!pending.empty()) {
        ExprPtr expression = std::move(pending.back());
        pending.pop_back();
        // Where this was the last owner the node dies here, and its
        // destructor hands its own children to this loop.
        expression.reset();
    }
    running_release = nullptr;
}

}  // namespace Kelvo
