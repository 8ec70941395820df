/*
 * Parses a text with Parser::parse and a fresh ErrorReporter, then copies each reported error into
 * a Reported value that tests can compare and print. Expression trees are rendered as compact
 * prefix strings, so a test can check a whole tree against one expected string. show tries the
 * node's as* casts in a fixed order and recurses into the children of the kind it finds. lexemes
 * joins a token list with single spaces, for names, paths and type segments.
 */
#pragma once

// Helpers shared by the parser tests: parse a text, list its errors, and
// print expressions as compact prefix text.

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/Parser.h>
#include <kelvo/Unary.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace Kelvo::ParserTests {

// Only the code and position are kept, so tests compare errors without depending on message text.
struct Reported {
    error_code_t code;
    line_t line;
    col_t column;

    bool operator==(const Reported& other) const {
        // std::tie compares the three fields member by member; two errors are equal only if code,
        // line and column all match.
        return std::tie(code, line, column) == std::tie(other.code, other.line, other.column);
    }
};

// gtest uses this overload to print Reported values in failure output, in the form (code at
// line:column).
inline std::ostream& operator<<(std::ostream& out, const Reported& e) {
    return out << "(" << e.code << " at " << e.line << ":" << e.column << ")";
}

struct Parsed {
    DocPtr document;
    std::vector<Reported> errors;
};

// The reporter lives only inside this call, so its errors are copied out before it goes away. The
// document is returned even when errors were reported, which lets error tests still inspect the
// tree.
inline Parsed parseText(const std::string& text, const std::string& source_id = "test.kelvo") {
    ErrorReporter reporter;
    Parsed parsed;
    parsed.document = Parser::parse(text, source_id, reporter);
    for (const auto& error : reporter.getErrors()) {
        parsed.errors.push_back({error->getErrorCode(), error->getLine(), error->getColumn()});
        // A non-fatal check: an error with the wrong source id fails the test, but the remaining
        // errors are still collected.
        EXPECT_EQ(error->getSourceId(), source_id);
    }
    return parsed;
}

// Prefix text of an expression: literals by lexeme, (op a b), (neg a),
// (call f a b), (. obj name), (index t i), [a b], {a b}.
inline std::string show(const ExprPtr& e) {
    if (!e) {
        return "<none>";
    }
    if (auto constant = e->asConstant()) {
        return constant->getToken().lexeme;
    }
    if (auto binary = e->asBinaryOp()) {
        return "(" + binary->getOperatorToken().lexeme + " " + show(binary->getLhs()) + " " + show(binary->getRhs()) +
               ")";
    }
    if (auto unary = e->asUnary()) {
        return "(neg " + show(unary->getOperand()) + ")";
    }
    if (auto call = e->asCall()) {
        std::string text = "(call " + show(call->getCallee());
        for (const auto& argument : call->getArguments()) {
            text += " " + show(argument);
        }
        return text + ")";
    }
    if (auto access = e->asMemberAccess()) {
        return "(. " + show(access->getObject()) + " " + access->getMemberToken().lexeme + ")";
    }
    if (auto indexing = e->asIndexing()) {
        return "(index " + show(indexing->getTarget()) + " " + show(indexing->getIndex()) + ")";
    }
    // Arrays and initializers share this joiner, which adds no leading space, so an empty list
    // prints as [] or {}.
    auto elements = [](const std::vector<ExprPtr>& list) {
        std::string text;
        for (const auto& element : list) {
            text += (text.empty() ? "" : " ") + show(element);
        }
        return text;
    };
    if (auto array = e->asArray()) {
        return "[" + elements(array->getElements()) + "]";
    }
    if (auto initializer = e->asInitializer()) {
        return "{" + elements(initializer->getElements()) + "}";
    }
    // A node kind not matched above prints as <unknown>, so any comparison against an expected
    // tree fails visibly instead of silently passing.
    return "<unknown>";
}

// Segments are joined with spaces, not dots: the tokens Geo and Shapes give "Geo Shapes", and an
// empty list gives "".
inline std::string lexemes(const TokenVector& tokens) {
    std::string text;
    for (const auto& token : tokens) {
        text += (text.empty() ? "" : " ") + token.lexeme;
    }
    return text;
}

}  // namespace Kelvo::ParserTests
