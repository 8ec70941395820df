#pragma once

// The recursive-descent parser behind Kelvo::Parser::parse. Private to the
// syntax library; the tests include it to check the token-level operations.

#include <kelvo/Error.h>
#include <kelvo/Expression.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include "LexedText.h"

#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

using detail::TokenView;

// The brackets open around the current position of an expression.
using BracketStack = std::vector<TokenType>;

// The state an expression production carries from call to call: the line of
// the last token consumed (or of the construct that owns the value) and the
// open brackets. A fresh state is made for each value a declaration parses.
struct ExprState {
    line_t line = 0;
    BracketStack brackets;
};

// What an expression production yields: the expression, or nothing after a
// reported error, and the height of the tree it built: the number of
// operations, calls, accesses and brackets stacked above its deepest literal,
// where the left operand of a binary operation stands at the operation's own
// level (a walk takes a chain of them in one loop).
struct ParsedExpr {
    ExprPtr expr;
    std::size_t height = 0;

    explicit operator bool() const { return expr != nullptr; }
};

// The segments of a dotted path, as places in the token list: the names
// stand at every other token from `first` on (the dots between them), and
// the brackets of an array type at `bracket` and the token after it. Reading
// a path copies no token and takes no allocation.
struct PathTokens {
    std::size_t first = 0;
    std::size_t names = 0;
    std::size_t bracket = 0;
    bool array = false;

    std::size_t size() const { return names + (array ? 2 : 0); }
    bool empty() const { return size() == 0; }
    // The place in the token list of segment `index`.
    std::size_t tokenIndex(std::size_t index) const {
        return index < names ? first + 2 * index : bracket + (index - names);
    }
};

// A dotted path read from one line, and whether reading it reported an error.
struct ParsedPath {
    PathTokens segments;
    bool error = false;
};

// The token that stands for an absent qualifier or keyword.
inline TokenView noneToken() { return TokenView(TokenType::None, 0, 0, {}); }

// What a top-level declaration reads before its body.
struct DeclarationHead {
    TokenView qualifier = noneToken();  // `const` or `trait`
    TokenView name;
    TokenView extends_qualifier = noneToken();  // `external`
    PathTokens base;                            // the type after `is`

    // Lines of the body stand right of this column.
    col_t blockColumn() const { return qualifier.type == TokenType::None ? name.column : qualifier.column; }
};

// The lists a model body collects its lines in.
struct ModelBody {
    std::vector<AnnotationPtr> annotations;
    std::vector<TraitImplPtr> traits;
    std::vector<DeletionPtr> deletions;
    std::vector<NodePtr>* members;
};

// An attribute line as it is read: where it begins, its path, the `is` or
// `becomes` keyword with the type that follows, and what follows the colon.
struct AssignmentLine {
    line_t line = 0;
    col_t column = 0;
    PathTokens path;
    TokenView operator_token = noneToken();
    PathTokens type_path;
    std::vector<AnnotationPtr> annotations;
    std::vector<VarAssignPtr> nested;
    ExprPtr value;
};

class ParserImpl {
public:
    // Hostile text must not exhaust the stack of the host, nor build trees that
    // later recursive walks (analysis, evaluation, refactoring) cannot handle.
    // This bounds the nesting of brackets, prefix minus and nested blocks, and
    // the height of every expression tree. A flat chain of binary operations
    // does not count: every walk loops along its left spine, so only its right
    // operands add to the height. Real models stay far below the bound.
    static constexpr std::size_t max_nesting = 256;

    // The tokens must end with an EndOfInput token; the parser never consumes
    // it. The list must outlive the parser.
    ParserImpl(const detail::LexedText& tokens, std::string source_id, ErrorReporter& reporter);
    // The same over Token objects, which are copied into the parser's own list.
    ParserImpl(TokenVector& tokens, std::string source_id, ErrorReporter& reporter);

    DocPtr parseDocument();

    // Token-level operations. At the end of the list (only reached when an
    // operation is misused) each logs and answers a neutral value. They run
    // for every token, so the common case is inline; the tokens handed out by
    // view have their lexemes in the text of the token list, which outlives the parser.
    // The token accessors run for every token: kept inline however large the
    // functions that call them grow.
    void advance() {
        if (atEnd()) return logEndOfTokens("ParserImpl::advance");
        ++current;
    }
    [[gnu::always_inline]] TokenView consume() {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::consume");
            return invalidToken();
        }
        return tokens->view(current++);
    }
    [[gnu::always_inline]] TokenType peekType() const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::peekType");
            return TokenType::EndOfInput;
        }
        return tokens->type(current);
    }
    TokenType peekNextType() const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::peekNextType");
            return TokenType::EndOfInput;
        }
        const std::size_t next = current + 1;
        return next == last ? TokenType::EndOfInput : tokens->type(next);
    }
    [[gnu::always_inline]] line_t peekLine() const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::peekLine");
            return 0;
        }
        return tokens->line(current);
    }
    [[gnu::always_inline]] col_t peekColumn() const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::peekColumn");
            return 0;
        }
        return tokens->column(current);
    }
    TokenView previous() const { return current == first ? invalidToken() : tokens->view(current - 1); }
    [[gnu::always_inline]] bool check(TokenType type, line_t line) const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::check");
            return false;
        }
        return currentType() == type && currentLine() == line;
    }
    bool check2(TokenType type1, TokenType type2, line_t line) const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::check2");
            return false;
        }
        return (currentType() == type1 || currentType() == type2) && currentLine() == line;
    }
    bool match(TokenType type, line_t line) {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::match");
            return false;
        }
        if (currentType() != type || currentLine() != line) return false;
        ++current;
        return true;
    }
    bool check_expr(TokenType type, line_t line, const BracketStack& brackets) const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::check_expr");
            return false;
        }
        return currentType() == type && (currentLine() == line || !brackets.empty());
    }
    bool check2_expr(TokenType type1, TokenType type2, line_t line, const BracketStack& brackets) const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::check2_expr");
            return false;
        }
        return (currentType() == type1 || currentType() == type2) && (currentLine() == line || !brackets.empty());
    }
    bool check_not_expr(TokenType type, line_t line, const BracketStack& brackets) const {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::check_not_expr");
            return false;
        }
        return currentType() != type && (currentLine() == line || !brackets.empty());
    }
    bool match_expr(TokenType type, line_t& line, const BracketStack& brackets) {
        if (atEnd()) {
            logEndOfTokens("ParserImpl::match_expr");
            return false;
        }
        if (currentType() != type || (currentLine() != line && brackets.empty())) return false;
        line = currentLine();
        ++current;
        return true;
    }

    // Error reporting.
    void reportErrorAt(error_code_t code, line_t line, col_t column);
    void reportErrorAtCurrent(error_code_t code);
    // NestingTooDeep, whose text names the bound.
    void reportNestingTooDeep(line_t line, col_t column);
    void reportErrorAtToken(error_code_t code, const TokenView& token);
    void reportUnexpectedAfterPrevious();
    // The same place, for a bracket that runs past its line without being
    // closed: reported even where a token was left out, unless that token is
    // a text left unclosed, which took in the closing bracket.
    void reportBracketLeftOpen();
    // Whether a text left unclosed (reported already) lies between the last
    // token taken and the current one.
    bool followsUnclosedText() const;
    // A closing bracket missing after the previous token.
    void reportMissingClosing();
    // The line where a token ends: a triple-quoted text runs over lines.
    static line_t lastLineOf(const TokenView& token);
    // The line and column just past the last byte of a token.
    struct TokenEnd {
        line_t line;
        col_t column;
    };
    static TokenEnd endOf(const TokenView& token);
    // Reports, with nothing suppressed.
    void reportErrorAlways(error_code_t code, line_t line, col_t column);

    // Recovery: drop the lines (from the current one on) that stand right of
    // `column`; the second always drops the current line first.
    void skipUntilColumn(col_t column);
    void skipLineThenUntilColumn(col_t column);
    // Drops the value written where a colon was forgotten, then the lines
    // right of `column`.
    void skipValueWithoutColon(col_t column);

    bool popBracket(BracketStack& brackets, TokenType opening, const TokenView& closing);
    void makeRelativeString(Token& token) const;

    // Declarations.
    NodePtr parseDeclaration();
    ImportPtr parseImport();
    OpOverloadPtr parseOperatorOverload();
    ModelDeclPtr parseModelBody(const DeclarationHead& head);
    VarAssignPtr parseValueDeclaration(const TokenView& name, const TokenView& is_token, const PathTokens& type_path,
                                       const TokenView& colon);
    VarAssignPtr parseAssignment();
    MethodDeclPtr parseMethodDeclaration();
    bool parseParameters(const TokenView& left_paren, line_t line, std::vector<ParamPtr>& parameters);
    AnnotationPtr parseAnnotation();
    // The keyword (`with`, `delete`) and the path after it on its line, as a
    // node of that kind.
    template <typename NodeT>
    std::shared_ptr<NodeT> parsePathAfterKeyword();
    ParsedPath parseSymbolPath(line_t line);
    ParsedPath parseTypePath(line_t line);

    // Expressions, loosest binding first.
    ParsedExpr parseExpression(ExprState& state);
    ParsedExpr parseTerm(ExprState& state);
    ParsedExpr parseUnary(ExprState& state);
    ParsedExpr parsePostfix(ExprState& state);
    ParsedExpr parsePrimary(ExprState& state);

    // A whole value, from a fresh expression state that starts on `line`.
    ExprPtr parseValue(line_t line);

private:
    bool atEnd() const { return current == last; }
    // The directory part of source_id, with its separator.
    void findSourceDirectory();
    [[gnu::always_inline]] TokenType currentType() const { return tokens->type(current); }
    [[gnu::always_inline]] line_t currentLine() const { return tokens->line(current); }
    // Logs a misuse that ran the parser past the last token.
    [[gnu::cold]] void logEndOfTokens(const char* operation) const;
    // The token answered where there is none.
    static TokenView invalidToken();
    [[gnu::always_inline]] TokenView consumeExpr(ExprState& state) {
        if (atEnd()) {
            return consume();
        }
        TokenView token = tokens->view(current++);
        state.line = token.line;
        return token;
    }
    // The steps of a top-level declaration.
    // A failed import or overload leaves the rest of its block behind.
    NodePtr skipToTopLevelUnlessMade(NodePtr declaration);
    // `const` or `trait` before the name; false, reported and skipped, when
    // the name is not on its line.
    bool parseQualifier(DeclarationHead& head);
    // `name is [external] Type` and what follows: a body, a value or nothing.
    NodePtr parseDeclarationWithType(DeclarationHead& head);
    // `name is Type: value`, which takes no qualifier.
    NodePtr parseTypedValue(const DeclarationHead& head, const TokenView& is_token, const TokenView& colon);
    static ModelDeclPtr makeEmptyModel(const DeclarationHead& head);
    ModelDeclPtr makeModel(const DeclarationHead& head);
    // One line of a model body, collected into `body`; false after an error.
    bool parseModelLine(ModelBody& body);
    // A name followed by nothing that makes a line: the line is kept, its
    // value lost.
    VarAssignPtr parseNameWithoutColon();
    // Whether a line of a block follows, from the current token on, before
    // the block right of `column` ends: a block whose first lines are
    // broken is still a block.
    bool blockLineFollows(col_t column) const;
    // Whether what follows `name is Type` on its line, with no colon between,
    // reads as a value rather than the rest of a model line.
    bool valueFollowsType() const;
    // `name is Type` followed on its line by what is not a colon, its value
    // most often: kept as a value declaration without its value.
    NodePtr parseValueWithoutColon(const DeclarationHead& head, const TokenView& is_token);

    // The steps of an attribute line; each false after a reported error.
    bool parseAssignedPath(AssignmentLine& assignment);
    bool parseAssignedType(AssignmentLine& assignment);
    // The colon and a value or a nested block after it.
    VarAssignPtr parseAssignmentContent(AssignmentLine& assignment);
    void parseNestedBlock(AssignmentLine& assignment);
    void parseNestedAssignment(AssignmentLine& assignment);
    VarAssignPtr makeAssignment(AssignmentLine& assignment);
    // The line, marked as one whose value could not be read.
    VarAssignPtr makeLostLine(AssignmentLine& assignment);
    // The line, marked as one read no further than before its colon.
    VarAssignPtr makeLineWithoutColon(AssignmentLine& assignment);
    // Whether the current token, on a later line in the first column, begins
    // a declaration: a bracket left open before it cannot take it in.
    bool declarationInFirstColumn() const;
    // Whether a name followed by `next` begins an attribute line.
    static bool beginsAssignment(TokenType next) {
        return next == TokenType::Is || next == TokenType::Becomes || next == TokenType::Colon ||
               next == TokenType::Dot;
    }
    // A value that must end its line at `line`; null after an error, with
    // the lines right of `column` skipped.
    ExprPtr parseLineValue(line_t line, col_t column);
    // Appends `node` when it was made; answers whether it was.
    template <typename List, typename Ptr>
    static bool appendIfMade(List& list, Ptr node) {
        if (!node) {
            return false;
        }
        list.push_back(std::move(node));
        return true;
    }

    // The parameter list, ")" and optional "->" type shared by methods and
    // operator overloads; `line` is the line of the construct.
    bool parseSignatureTail(line_t line, std::vector<ParamPtr>& parameters, PathTokens& return_type);

    // A left-associative chain of operations of one precedence: `operand`
    // parses each side, `op1` and `op2` are the operators. A template, so
    // that each level calls the next directly.
    template <ParsedExpr (ParserImpl::*operand)(ExprState&)>
    ParsedExpr parseBinaryChain(ExprState& state, TokenType op1, TokenType op2);
    // The suffixes of a postfix expression, each applied to `target`.
    ParsedExpr parseCall(ParsedExpr target, ExprState& state);
    bool parseArguments(ExprState& state, std::vector<ExprPtr>& arguments, std::size_t& height);
    ParsedExpr parseMemberAccess(ParsedExpr target, ExprState& state);
    ParsedExpr parseIndexing(ParsedExpr target, ExprState& state);
    ParsedExpr parseParenthesized(ExprState& state);
    ParsedExpr parseElements(ExprState& state, TokenType opening, TokenType closing);

    // The first and last token of a node, kept once per parse and shared
    // between a node and the nodes around it.
    static void spanFrom(Expression& node, const Expression& first, const Expression& last);
    static void spanFrom(Expression& node, const Expression& first, const TokenView& last);
    static void spanFrom(Expression& node, const TokenView& first, const TokenView& last);
    // A path as a node keeps it.
    detail::SegmentList compact(const PathTokens& path);
    // The last segment of a path that is not empty.
    TokenView lastSegment(const PathTokens& path) const { return tokens->view(path.tokenIndex(path.size() - 1)); }
    // A constant of `token`, kept once per parse.
    static ExprPtr makeConstant(const TokenView& token);
    // A binary operation spanning both operands.
    static ExprPtr makeBinary(ExprPtr left, ExprPtr right, const TokenView& op);

    // One more level of nesting while alive; reports NestingTooDeep at the
    // current token instead when that level would pass the bound.
    class Nesting {
    public:
        explicit Nesting(ParserImpl& parser);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool entered() const { return is_entered; }

    private:
        ParserImpl& parser;
        bool is_entered;
    };
    // A list to collect the children of one node in: lists are reused from
    // node to node (one per level of nesting), and the node takes a copy of
    // exactly the right size.
    template <typename T>
    class Scratch {
    public:
        explicit Scratch(std::deque<std::vector<T>>& lists, std::size_t& used) : used(used) {
            if (lists.size() == used) {
                lists.emplace_back();
            }
            list = &lists[used++];
        }
        ~Scratch() {
            list->clear();
            --used;
        }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        std::vector<T>& operator*() { return *list; }
        std::vector<T>* operator->() { return list; }
        // The collected children, moved into a list of their own.
        std::vector<T> take() {
            std::vector<T> taken(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
            list->clear();
            return taken;
        }
        // Moves the collected children into `target`.
        void moveTo(std::vector<T>& target) {
            target.assign(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
            list->clear();
        }

    private:
        std::vector<T>* list;
        std::size_t& used;
    };

    // Reports NestingTooDeep at `token` when a tree of `height` passes the bound.
    bool checkHeight(std::size_t height, const TokenView& token);

    std::unique_ptr<detail::LexedText> own_tokens;  // made from Token objects
    const detail::LexedText* tokens;
    std::size_t current = 0;
    static constexpr std::size_t first = 0;
    std::size_t last;
    std::string source_id;
    std::string source_directory;  // of source_id, with its separator; relative strings start there
    ErrorReporter& reporter;

    BracketStack spare_brackets;        // storage handed from one value to the next
    std::vector<TokenView> path_views;  // storage for the segments of the path being compacted
    std::deque<std::vector<ExprPtr>> expr_lists;
    std::size_t expr_lists_used = 0;
    std::deque<std::vector<NodePtr>> member_lists;
    std::size_t member_lists_used = 0;
    // The lines of the blocks being read and the parameters of the signature
    // being read, each run above those of the enclosing ones: a list whose
    // length shows only at its end moves into room of that length, made at
    // once, where growing it took two or three allocations for a handful.
    std::vector<VarAssignPtr> block_lines;
    std::vector<ParamPtr> signature_parameters;
    // Moves the entries of `run` from `begin` on to the end of `list`, in
    // order, and drops them from `run`.
    template <typename Ptr>
    static void moveRunInto(std::vector<Ptr>& run, std::size_t begin, std::vector<Ptr>& list) {
        list.reserve(list.size() + (run.size() - begin));
        for (std::size_t i = begin; i < run.size(); ++i) {
            list.push_back(std::move(run[i]));
        }
        run.resize(begin);
    }
    bool parseParameterRun(const detail::TokenView& left_paren, line_t line);
    std::size_t nesting = 0;        // open brackets and prefix minus of the current value
    std::size_t block_depth = 0;    // attribute lines that enclose the current one
    bool silent = false;            // while a value is read only to be dropped
    std::size_t silent_faults = 0;  // faults met while silent
};

}  // namespace Kelvo
