// The expression grammar: sums, products, prefix minus, calls, member access,
// indexing, literals, array literals and initializers. A value ends with its
// line unless a bracket is open; expression productions never skip tokens,
// the declaration that asked for the value recovers.

#include "ParserImpl.h"

#include "NodeAllocation.h"

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/Unary.h>

#include <algorithm>
#include <utility>

namespace Kelvo {

// Parses one whole value starting on `line` and drops the height. The result is null once an error
// has been reported, and the declaration that asked for the value must then recover.
ExprPtr ParserImpl::parseValue(line_t line) {
    ExprState state;
    state.line = line;
    // The bracket stack of the last value is lent to this one, so that values
    // with brackets do not each allocate a stack of their own.
    state.brackets.swap(spare_brackets);
    // Error paths return without popping their brackets, so the borrowed stack can still hold
    // brackets from an earlier value that failed; clearing it gives every value an empty stack.
    state.brackets.clear();
    ExprPtr value = parseExpression(state).expr;
    // The storage is handed back on failure as well as on success, so the next value reuses its
    // capacity.
    spare_brackets.swap(state.brackets);
    return value;
}

// Copies the first token reference of `first` and the last of `last`, so a built node covers its
// whole source text, operands included.
void ParserImpl::spanFrom(Expression& node, const Expression& first, const Expression& last) {
    node.setBeginTokenRef(first.beginTokenRef().copy());
    node.setEndTokenRef(last.endTokenRef().copy());
}

void ParserImpl::spanFrom(Expression& node, const Expression& first, const TokenView& last) {
    node.setBeginTokenRef(first.beginTokenRef().copy());
    node.setEndTokenRef(detail::TokenRef(last));
}

void ParserImpl::spanFrom(Expression& node, const TokenView& first, const TokenView& last) {
    node.setBeginTokenRef(detail::TokenRef(first));
    node.setEndTokenRef(detail::TokenRef(last));
}

ExprPtr ParserImpl::makeConstant(const TokenView& token) {
    return detail::makeNode<Constant>([&](void* memory) { new (memory) Constant(detail::TokenRef::fresh(token)); });
}

ExprPtr ParserImpl::makeBinary(ExprPtr left, ExprPtr right, const TokenView& op) {
    // `left` and `right` are empty after they are moved into the node, so the operands are reached
    // through these references, taken beforehand.
    Expression& first = *left;
    Expression& last = *right;
    auto node = detail::makeNode<BinaryOp>(
        [&](void* memory) { new (memory) BinaryOp(std::move(left), std::move(right), detail::TokenRef(op)); });
    spanFrom(*node, first, last);
    return node;
}

// Builds a left-associative chain: `a - b + c` becomes `(a - b) + c`. With constants at height 0,
// `a - b` gets max(0, 0+1) = 1 and `+ c` gets max(1, 0+1) = 1, so a flat chain stays at 1. `a - (b
// - c)` gets max(0, 1+1) = 2.
template <ParsedExpr (ParserImpl::*operand)(ExprState&)>
ParsedExpr ParserImpl::parseBinaryChain(ExprState& state, TokenType op1, TokenType op2) {
    ParsedExpr left = (this->*operand)(state);
    if (!left) {
        return {};
    }
    // Outside brackets, an operator on a later line ends the value instead of continuing it.
    while (check2_expr(op1, op2, state.line, state.brackets)) {
        // consumeExpr moves state.line to the operator's line, so the right operand is checked
        // against it.
        TokenView op = consumeExpr(state);
        ParsedExpr right = (this->*operand)(state);
        if (!right) {
            return {};
        }
        // The chain grows along its left spine, which walks take in a loop:
        // only the right operand stands one level deeper.
        std::size_t height = std::max(left.height, right.height + 1);
        if (!checkHeight(height, op)) {
            return {};
        }
        left = {makeBinary(std::move(left.expr), std::move(right.expr), op), height};
    }
    return left;
}

// The loosest level, minus and plus. It calls parseTerm for each side, and that calls parseUnary,
// so star and slash bind tighter.
ParsedExpr ParserImpl::parseExpression(ExprState& state) {
    return parseBinaryChain<&ParserImpl::parseTerm>(state, TokenType::Minus, TokenType::Plus);
}

ParsedExpr ParserImpl::parseTerm(ExprState& state) {
    return parseBinaryChain<&ParserImpl::parseUnary>(state, TokenType::Star, TokenType::Slash);
}

// A prefix minus recurses on itself, so `--x` has height 2 and takes two nesting levels.
ParsedExpr ParserImpl::parseUnary(ExprState& state) {
    if (!check_expr(TokenType::Minus, state.line, state.brackets)) {
        return parsePostfix(state);
    }
    // The nesting level is entered before the minus is consumed, so a NestingTooDeep report points
    // at that minus.
    Nesting nesting_level(*this);
    if (!nesting_level.entered()) {
        return {};
    }
    TokenView op = consumeExpr(state);
    ParsedExpr operand = parseUnary(state);
    if (!operand) {
        return {};
    }
    std::size_t height = operand.height + 1;
    if (!checkHeight(height, op)) {
        return {};
    }
    Expression& operand_node = *operand.expr;
    auto unary = detail::makeNode<Unary>([&](void* memory) {
        // The unary node begins at the minus and ends where its operand ends.
        new (memory) Unary(detail::TokenRef(op), std::move(operand.expr), operand_node.endTokenRef().copy());
    });
    return {std::move(unary), height};
}

// Applies suffixes left to right: `a.b(c)[d]` wraps `a` in an access, then a call, then an
// indexing. The loop stops at the first token that is no suffix, or when a suffix returns null
// after an error.
ParsedExpr ParserImpl::parsePostfix(ExprState& state) {
    ParsedExpr e = parsePrimary(state);
    while (e) {
        if (check_expr(TokenType::LeftParen, state.line, state.brackets)) {
            e = parseCall(std::move(e), state);
        } else if (check_expr(TokenType::Dot, state.line, state.brackets)) {
            e = parseMemberAccess(std::move(e), state);
        } else if (check_expr(TokenType::LeftBracket, state.line, state.brackets)) {
            e = parseIndexing(std::move(e), state);
        } else {
            break;
        }
    }
    return e;
}

ParsedExpr ParserImpl::parseCall(ParsedExpr target, ExprState& state) {
    Nesting nesting_level(*this);
    if (!nesting_level.entered()) {
        return {};
    }
    TokenView left_paren = consumeExpr(state);
    // With the parenthesis on the stack, arguments and the closing parenthesis may stand on later
    // lines.
    state.brackets.push_back(TokenType::LeftParen);
    // The list is borrowed from expr_lists and handed back when this scope ends, on error returns
    // as well.
    Scratch<ExprPtr> arguments(expr_lists, expr_lists_used);
    // The call's height is one above the higher of its target and its deepest argument: for
    // `f(g(x))`, `g(x)` has 1, so the whole call has 2.
    std::size_t height = target.height;
    if (!parseArguments(state, *arguments, height)) {
        return {};
    }
    if (!check_expr(TokenType::RightParen, state.line, state.brackets)) {
        reportMissingClosing();
        return {};
    }
    TokenView right_paren = consumeExpr(state);
    if (!checkHeight(height + 1, left_paren)) {
        return {};
    }
    Expression& callee = *target.expr;
    auto call = detail::makeNode<Call>(
        [&](void* memory) { new (memory) Call(std::move(target.expr), arguments.take()); });
    spanFrom(*call, callee, right_paren);
    // The bracket is popped only after the node is built. Any failure before this leaves it on the
    // stack, where parseValue clears it.
    if (!popBracket(state.brackets, TokenType::LeftParen, right_paren)) {
        return {};
    }
    return {std::move(call), height + 1};
}

bool ParserImpl::parseArguments(ExprState& state, std::vector<ExprPtr>& arguments, std::size_t& height) {
    // An empty list `()` returns at once. The caller then consumes the closing parenthesis.
    if (check_expr(TokenType::RightParen, state.line, state.brackets)) {
        return true;
    }
    for (;;) {
        ParsedExpr argument = parseExpression(state);
        if (!argument) {
            return false;
        }
        arguments.push_back(std::move(argument.expr));
        height = std::max(height, argument.height);
        // A comma must stand on the line where the previous argument ends.
        if (!check(TokenType::Comma, state.line)) {
            // The loop also ends on a comma that stands on a later line. The caller then finds no
            // `)` and reports a missing closing. After a trailing comma, as in `f(a,)`,
            // parsePrimary reports the `)` as unexpected.
            return true;
        }
        consumeExpr(state);
    }
}

// Inside brackets the dot may stand on a later line, since parsePostfix checks it with check_expr.
// The access has one more level of height than its object.
ParsedExpr ParserImpl::parseMemberAccess(ParsedExpr target, ExprState& state) {
    TokenView dot = consumeExpr(state);
    // The member name must stand on the dot's line.
    if (!check(TokenType::Identifier, state.line)) {
        reportUnexpectedAfterPrevious();
        return {};
    }
    TokenView name = consumeExpr(state);
    if (!checkHeight(target.height + 1, dot)) {
        return {};
    }
    Expression& object = *target.expr;
    auto access = detail::makeNode<MemberAccess>(
        [&](void* memory) { new (memory) MemberAccess(std::move(target.expr), detail::TokenRef(name)); });
    // The access ends with its member token.
    access->setBeginTokenRef(object.beginTokenRef().copy());
    access->setEndTokenRef(access->member_token.copy());
    return {std::move(access), target.height + 1};
}

// The `[` is not pushed on the bracket stack, so the index and its `]` may cross lines only when
// an enclosing bracket is open.
ParsedExpr ParserImpl::parseIndexing(ParsedExpr target, ExprState& state) {
    Nesting nesting_level(*this);
    if (!nesting_level.entered()) {
        return {};
    }
    TokenView left_bracket = consumeExpr(state);
    ParsedExpr index = parseExpression(state);
    if (!index) {
        return {};
    }
    // Any token other than `]` that may still belong to the value is reported where it stands.
    if (check_not_expr(TokenType::RightBracket, state.line, state.brackets)) {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        return {};
    }
    // With no bracket open, whatever stands on a later line, a `]` included, is reported right
    // after the index.
    if (peekLine() != state.line && state.brackets.empty()) {
        reportUnexpectedAfterPrevious();
        return {};
    }
    TokenView right_bracket = consumeExpr(state);
    // For `a[b[c]]` the inner indexing has height 1, so the outer one has 1 + max(0, 1) = 2.
    std::size_t height = 1 + std::max(target.height, index.height);
    if (!checkHeight(height, left_bracket)) {
        return {};
    }
    Expression& indexed = *target.expr;
    auto indexing = Indexing::create(std::move(target.expr), std::move(index.expr));
    spanFrom(*indexing, indexed, right_bracket);
    return {std::move(indexing), height};
}

// Shared by initializers `{...}` and array literals `[...]`. The opening token on the stack lets
// elements span lines, and match_expr moves state.line to each comma.
ParsedExpr ParserImpl::parseElements(ExprState& state, TokenType opening, TokenType closing) {
    Nesting nesting_level(*this);
    if (!nesting_level.entered()) {
        return {};
    }
    TokenView open = consumeExpr(state);
    state.brackets.push_back(opening);
    Scratch<ExprPtr> elements(expr_lists, expr_lists_used);
    // An empty `[]` or `{}` gets height 0 + 1 = 1, and `[1, [2]]` gets 2.
    std::size_t height = 0;
    if (!check_expr(closing, state.line, state.brackets)) {
        do {
            ParsedExpr element = parseExpression(state);
            if (!element) {
                return {};
            }
            elements->push_back(std::move(element.expr));
            height = std::max(height, element.height);
        } while (match_expr(TokenType::Comma, state.line, state.brackets));
    }
    if (!check_expr(closing, state.line, state.brackets)) {
        reportMissingClosing();
        return {};
    }
    TokenView close = consumeExpr(state);
    if (!popBracket(state.brackets, opening, close)) {
        return {};
    }
    if (!checkHeight(height + 1, open)) {
        return {};
    }
    // The opening bracket alone decides which node is built. Both spans run from the opening
    // bracket to the closing one.
    if (opening == TokenType::LeftBrace) {
        auto initializer = detail::makeNode<Initializer>(
            [&](void* memory) { new (memory) Initializer(elements.take()); });
        spanFrom(*initializer, open, close);
        return {std::move(initializer), height + 1};
    }
    auto array = detail::makeNode<Array>([&](void* memory) { new (memory) Array(elements.take()); });
    spanFrom(*array, open, close);
    return {std::move(array), height + 1};
}

ParsedExpr ParserImpl::parsePrimary(ExprState& state) {
    // A value cannot begin on the next line outside brackets.
    // Only a token in the first column can begin a declaration; one right
    // after a text left unclosed does, whatever it is: the text was cut
    // before it.
    if (peekLine() != state.line &&
        (state.brackets.empty() || (peekColumn() == 1 && (declarationInFirstColumn() || followsUnclosedText())))) {
        if (state.brackets.empty()) {
            reportUnexpectedAfterPrevious();
        } else {
            reportBracketLeftOpen();
        }
        return {};
    }
    switch (peekType()) {
        case TokenType::Identifier:
        case TokenType::String:
        case TokenType::Number:
        case TokenType::True:
        // Names, literals and booleans are leaves, at height 0.
        case TokenType::False: return {makeConstant(consumeExpr(state)), 0};
        case TokenType::RelativeString: {
            // The token is copied into an owned Token because makeRelativeString rewrites it
            // before the constant is made.
            Token token = consumeExpr(state).toToken();
            makeRelativeString(token);
            return {makeConstant(token), 0};
        }
        case TokenType::MultilineString: {
            TokenView token = consumeExpr(state);
            // The value goes on from the line where the literal ends.
            state.line = token.line + static_cast<line_t>(std::count(token.lexeme.begin(), token.lexeme.end(), '\n'));
            return {makeConstant(token), 0};
        }
        case TokenType::LeftParen: return parseParenthesized(state);
        case TokenType::LeftBrace: return parseElements(state, TokenType::LeftBrace, TokenType::RightBrace);
        case TokenType::LeftBracket: return parseElements(state, TokenType::LeftBracket, TokenType::RightBracket);
        default:
            // Inside brackets the token may stand on a later line than the one
            // consumed last; the error points at the token itself. The end
            // of the text inside brackets is the bracket's fault.
            if (peekType() == TokenType::EndOfInput && !state.brackets.empty()) {
                reportErrorAlways(ErrorCodes::UnexpectedToken, peekLine(), peekColumn());
            } else {
                reportErrorAtCurrent(ErrorCodes::UnexpectedToken);
            }
            return {};
    }
}

void ParserImpl::reportMissingClosing() {
    // On the same line the token that stands there is the fault; when the
    // value ran past its line, the bracket left open.
    if (peekLine() == lastLineOf(previous())) {
        // lastLineOf is used because a multiline text ends below the line it starts on.
        reportUnexpectedAfterPrevious();
    } else {
        reportBracketLeftOpen();
    }
}

// Tells whether the current token, on a later line inside an open bracket, begins a declaration
// and so ends the value.
bool ParserImpl::declarationInFirstColumn() const {
    if (atEnd() || tokens->column(current) != 1) {
        return false;
    }
    switch (currentType()) {
        case TokenType::Const:
        case TokenType::Trait:
        case TokenType::Import:
        case TokenType::Operator: return true;
        case TokenType::Identifier: {
            // `Name:` or `Name is`, which no value contains.
            const std::size_t next = current + 1;
            // A name that is the last token, or whose next token is on another line, cannot form
            // `Name:` or `Name is`.
            if (next == last || tokens->line(next) != currentLine()) {
                return false;
            }
            const TokenType after = tokens->type(next);
            return after == TokenType::Colon || after == TokenType::Is;
        }
        default: return false;
    }
}

// The parentheses take a nesting level but add no height: `(a + b)` has the height of `a + b`.
ParsedExpr ParserImpl::parseParenthesized(ExprState& state) {
    Nesting nesting_level(*this);
    if (!nesting_level.entered()) {
        return {};
    }
    TokenView left_paren = consumeExpr(state);
    state.brackets.push_back(TokenType::LeftParen);
    ParsedExpr e = parseExpression(state);
    if (!e) {
        return {};
    }
    if (!check_expr(TokenType::RightParen, state.line, state.brackets)) {
        reportMissingClosing();
        return {};
    }
    TokenView right_paren = consumeExpr(state);
    // No node stands for the parentheses; the inner expression spans them.
    spanFrom(*e.expr, left_paren, right_paren);
    if (!popBracket(state.brackets, TokenType::LeftParen, right_paren)) {
        return {};
    }
    return e;
}

}  // namespace Kelvo
