/*
 * Checks Tokenizer::tokenize against tables of texts, each with its full token list, EndOfInput
 * included, and its expected errors as code, line and column. run tokenizes one text with a fresh
 * ErrorReporter and copies out the errors and their source ids; expectCases compares both lists
 * whole. Positions are 1-based and count bytes. Random texts check that every token points back at
 * its own bytes, and that the compact LexedText from lexText reads back as the same list. A last
 * test checks that the compact list keeps positions pushed onto it as given.
 */
#include <kelvo/ErrorReporter.h>
#include <kelvo/Tokenizer.h>

#include "LexedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace Kelvo {
// Readable failure output for token lists.
void PrintTo(const Token& token, std::ostream* os) {
    *os << "{type " << static_cast<int>(token.type) << ", \"" << token.lexeme << "\", " << token.line << ":"
        << token.column << "}";
}
}  // namespace Kelvo

namespace {

using Kelvo::ErrorReporter;
using Kelvo::Token;
using Kelvo::Tokenizer;
using Kelvo::TokenType;
using Kelvo::TokenVector;
using TT = Kelvo::TokenType;

// The defaulted operator== compares code, line and column member by member.
struct ExpectedError {
    Kelvo::error_code_t code;
    Kelvo::line_t line;
    Kelvo::col_t column;
    bool operator==(const ExpectedError&) const = default;
};

// gtest finds this PrintTo by argument lookup and uses it for ExpectedError values in failure
// output.
void PrintTo(const ExpectedError& error, std::ostream* os) {
    *os << "{" << error.code << " at " << error.line << ":" << error.column << "}";
}

struct Case {
    const char* name;
    std::string text;
    TokenVector tokens;  // every token, EndOfInput included
    std::vector<ExpectedError> errors;
};

// Builds a token with an explicit position; the lexeme is moved into it.
Token T(TT type, std::string lexeme, Kelvo::line_t line, Kelvo::col_t column) {
    return Token(type, std::move(lexeme), line, column);
}

// EndOfInput always has an empty lexeme, so only its position varies between cases.
Token End(Kelvo::line_t line, Kelvo::col_t column) { return Token(TT::EndOfInput, "", line, column); }

struct Result {
    TokenVector tokens;
    std::vector<ExpectedError> errors;
    std::vector<std::string> source_ids;
};

// ErrorReporter is iterated directly. The source ids are kept only for the test that checks them.
Result run(const std::string& text, const std::string& source_id = "model.kelvo") {
    ErrorReporter reporter;
    Result result;
    result.tokens = Tokenizer::tokenize(text.data(), text.size(), source_id, reporter);
    for (const auto& error : reporter) {
        result.errors.push_back({error->getErrorCode(), error->getLine(), error->getColumn()});
        result.source_ids.push_back(error->getSourceId());
    }
    return result;
}

// SCOPED_TRACE tags failures with the case name. Both vectors are compared whole, so a missing,
// extra or misplaced token or error fails the case.
void expectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.text);
        EXPECT_EQ(result.tokens, c.tokens);
        EXPECT_EQ(result.errors, c.errors);
    }
}

// Tab and carriage return each take one column. After a final line feed, EndOfInput is at column 1
// of the next line. A comment runs to the end of its line, so "x # note (not tokens)" is 21 bytes
// and puts End at column 22.
TEST(TokenizerTest, LinesColumnsAndEndOfInput) {
    expectCases({
        {"empty text", "", {End(1, 1)}, {}},
        {"two lines", "a\nb", {T(TT::Identifier, "a", 1, 1), T(TT::Identifier, "b", 2, 1), End(2, 2)}, {}},
        {"final line feed", "a\n", {T(TT::Identifier, "a", 1, 1), End(2, 1)}, {}},
        {"tab counts one column", "\tx", {T(TT::Identifier, "x", 1, 2), End(1, 3)}, {}},
        {"carriage return counts one column",
         "a\r\n\rb",
         {T(TT::Identifier, "a", 1, 1), T(TT::Identifier, "b", 2, 2), End(2, 3)},
         {}},
        {"blank lines", "\n\n  x  \n", {T(TT::Identifier, "x", 3, 3), End(4, 1)}, {}},
        {"comment line", "# note\nx", {T(TT::Identifier, "x", 2, 1), End(2, 2)}, {}},
        {"comment after a token", "x # note (not tokens)", {T(TT::Identifier, "x", 1, 1), End(1, 22)}, {}},
        {"comment at the end without line feed", "x\n#", {T(TT::Identifier, "x", 1, 1), End(2, 2)}, {}},
    });
}

// '->' is matched greedily, so "-->" splits as '-' at column 5 and '->' at column 6. A '.' is its
// own token even at the end of the text.
TEST(TokenizerTest, Punctuation) {
    expectCases({
        {"single bytes",
         "(){}[],:+*/",
         {T(TT::LeftParen, "(", 1, 1), T(TT::RightParen, ")", 1, 2), T(TT::LeftBrace, "{", 1, 3),
          T(TT::RightBrace, "}", 1, 4), T(TT::LeftBracket, "[", 1, 5), T(TT::RightBracket, "]", 1, 6),
          T(TT::Comma, ",", 1, 7), T(TT::Colon, ":", 1, 8), T(TT::Plus, "+", 1, 9), T(TT::Star, "*", 1, 10),
          T(TT::Slash, "/", 1, 11), End(1, 12)},
         {}},
        {"minus and arrow",
         "- ->-->",
         {T(TT::Minus, "-", 1, 1), T(TT::Arrow, "->", 1, 3), T(TT::Minus, "-", 1, 5), T(TT::Arrow, "->", 1, 6),
          End(1, 8)},
         {}},
        {"dot",
         "x.y",
         {T(TT::Identifier, "x", 1, 1), T(TT::Dot, ".", 1, 2), T(TT::Identifier, "y", 1, 3), End(1, 4)},
         {}},
        {"dot at the end", "a.", {T(TT::Identifier, "a", 1, 1), T(TT::Dot, ".", 1, 2), End(1, 3)}, {}},
    });
}

TEST(TokenizerTest, IdentifiersAndKeywords) {
    const std::vector<std::pair<std::string, TT>> keywords = {
        {"is", TT::Is},
        {"becomes", TT::Becomes},
        {"fn", TT::Fn},
        {"static", TT::Static},
        {"true", TT::True},
        {"false", TT::False},
        {"operator", TT::Operator},
        {"const", TT::Const},
        {"external", TT::External},
        {"import", TT::Import},
        {"as", TT::As},
        {"trait", TT::Trait},
        {"with", TT::With},
        {"delete", TT::Delete},
    };
    for (const auto& [spelling, type] : keywords) {
        SCOPED_TRACE(spelling);
        // The leading space puts each keyword at column 2, so End is at column 2 plus its length.
        EXPECT_EQ(run(" " + spelling).tokens, (TokenVector{T(type, spelling, 1, 2), End(1, 2 + spelling.size())}));
        // Keywords match whole words, case-sensitively.
        for (const std::string& other : {spelling + "_", spelling + "1", "_" + spelling,
                                         std::string(1, static_cast<char>(spelling[0] - 32)) + spelling.substr(1),
                                         spelling.substr(0, spelling.size() - 1)}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(run(other).tokens, (TokenVector{T(TT::Identifier, other, 1, 1), End(1, 1 + other.size())}));
        }
    }
    expectCases({
        {"letters digits underscores",
         "_a1 Bz_9 __",
         {T(TT::Identifier, "_a1", 1, 1), T(TT::Identifier, "Bz_9", 1, 5), T(TT::Identifier, "__", 1, 10), End(1, 12)},
         {}},
        {"digit cannot start a name",
         "1abc",
         {T(TT::Number, "1", 1, 1), T(TT::Identifier, "abc", 1, 2), End(1, 5)},
         {}},
        {"long name", std::string(300, 'n'), {T(TT::Identifier, std::string(300, 'n'), 1, 1), End(1, 301)}, {}},
    });
}

// Backticks wrap any bytes into an identifier at the backtick's column, and the lexeme leaves the
// backticks out. An empty pair still gives an empty identifier plus an error. An unclosed one
// gives no token and reports where scanning stopped, at the line feed or just past the end, e.g.
// column 4 for "`ab".
TEST(TokenizerTest, QuotedIdentifiers) {
    expectCases({
        {"keyword in backticks", "`is`", {T(TT::Identifier, "is", 1, 1), End(1, 5)}, {}},
        {"spaces and symbols",
         "x `a b-c.d`",
         {T(TT::Identifier, "x", 1, 1), T(TT::Identifier, "a b-c.d", 1, 3), End(1, 12)},
         {}},
        {"empty", "``", {T(TT::Identifier, "", 1, 1), End(1, 3)}, {{10021, 1, 1}}},
        {"empty then name",
         "  ``a",
         {T(TT::Identifier, "", 1, 3), T(TT::Identifier, "a", 1, 5), End(1, 6)},
         {{10021, 1, 3}}},
        {"unclosed at the end", "`ab", {End(1, 4)}, {{10017, 1, 4}}},
        {"single backtick", "`", {End(1, 2)}, {{10017, 1, 2}}},
        {"unclosed before line feed", "`ab\nx", {T(TT::Identifier, "x", 2, 1), End(2, 2)}, {{10017, 1, 4}}},
        {"backtick then line feed", "`\nx", {T(TT::Identifier, "x", 2, 1), End(2, 2)}, {{10017, 1, 2}}},
    });
}

// A dot after digits stays in the number even with no digit after it. A number may also start with
// a dot, and after a leading dot one more '.' and digits are taken. The exponent is 'e' or 'E', an
// optional '-', then digits; after a trailing dot, "e3" is a separate identifier. A malformed
// exponent keeps the mantissa as a Number, reports at the byte after 'e' or "e-", and drops the
// bytes up to the next blank or line feed, as "2e+3 x" shows.
TEST(TokenizerTest, Numbers) {
    expectCases({
        {"integer", "42", {T(TT::Number, "42", 1, 1), End(1, 3)}, {}},
        {"real", "3.14 0.5", {T(TT::Number, "3.14", 1, 1), T(TT::Number, "0.5", 1, 6), End(1, 9)}, {}},
        {"trailing dot is kept", "1.x", {T(TT::Number, "1.", 1, 1), T(TT::Identifier, "x", 1, 3), End(1, 4)}, {}},
        {"trailing dot at the end", "7.", {T(TT::Number, "7.", 1, 1), End(1, 3)}, {}},
        {"leading dot", "x.5", {T(TT::Identifier, "x", 1, 1), T(TT::Number, ".5", 1, 2), End(1, 4)}, {}},
        {"two dots split", "1.2.3", {T(TT::Number, "1.2", 1, 1), T(TT::Number, ".3", 1, 4), End(1, 6)}, {}},
        {"leading dot takes one fraction", ".5.3", {T(TT::Number, ".5.3", 1, 1), End(1, 5)}, {}},
        {"leading dot then a third part",
         ".5.3.1",
         {T(TT::Number, ".5.3", 1, 1), T(TT::Number, ".1", 1, 5), End(1, 7)},
         {}},
        {"double dot", "1..2", {T(TT::Number, "1.", 1, 1), T(TT::Number, ".2", 1, 3), End(1, 5)}, {}},
        {"dot after fraction", "1.5.", {T(TT::Number, "1.5", 1, 1), T(TT::Dot, ".", 1, 4), End(1, 5)}, {}},
        {"exponent", "2e10 2E-3", {T(TT::Number, "2e10", 1, 1), T(TT::Number, "2E-3", 1, 6), End(1, 10)}, {}},
        {"fraction and exponent",
         "1.5e3 .5e-2",
         {T(TT::Number, "1.5e3", 1, 1), T(TT::Number, ".5e-2", 1, 7), End(1, 12)},
         {}},
        {"no exponent after trailing dot",
         "5.e3",
         {T(TT::Number, "5.", 1, 1), T(TT::Identifier, "e3", 1, 3), End(1, 5)},
         {}},
        {"minus between numbers",
         "3-1",
         {T(TT::Number, "3", 1, 1), T(TT::Minus, "-", 1, 2), T(TT::Number, "1", 1, 3), End(1, 4)},
         {}},
        {"exponent with plus",
         "2e+3 x",
         {T(TT::Number, "2", 1, 1), T(TT::Identifier, "x", 1, 6), End(1, 7)},
         {{10016, 1, 3}}},
        {"exponent minus without digits",
         "2.5e-x y",
         {T(TT::Number, "2.5", 1, 1), T(TT::Identifier, "y", 1, 8), End(1, 9)},
         {{10016, 1, 6}}},
        {"exponent at the end", "1e", {T(TT::Number, "1", 1, 1), End(1, 3)}, {{10016, 1, 3}}},
        {"exponent minus at the end", "1E-", {T(TT::Number, "1", 1, 1), End(1, 4)}, {{10016, 1, 4}}},
        {"bad exponent stops at tab and line feed",
         "1e+(\t2e]\n3",
         {T(TT::Number, "1", 1, 1), T(TT::Number, "2", 1, 6), T(TT::Number, "3", 2, 1), End(2, 2)},
         {{10016, 1, 3}, {10016, 1, 8}}},
    });
}

// A string ends at the next quote; a backslash is an ordinary byte. So the string in "a\"b" ends
// after the backslash, b is an identifier, and the last quote opens a new string that reports at
// column 7, just past the end.
TEST(TokenizerTest, StringsHaveNoEscapes) {
    expectCases({
        {"string", "x \"a b\"", {T(TT::Identifier, "x", 1, 1), T(TT::String, "\"a b\"", 1, 3), End(1, 8)}, {}},
        {"empty string", "\"\"", {T(TT::String, "\"\"", 1, 1), End(1, 3)}, {}},
        {"backslash does not escape",
         "\"a\\\"b\"",
         {T(TT::String, "\"a\\\"", 1, 1), T(TT::Identifier, "b", 1, 5), End(1, 7)},
         {{10017, 1, 7}}},
        {"hash inside a string", "\"#1\"", {T(TT::String, "\"#1\"", 1, 1), End(1, 5)}, {}},
        {"unclosed before line feed", "\"abc\nx", {T(TT::Identifier, "x", 2, 1), End(2, 2)}, {{10017, 1, 5}}},
        {"unclosed at the end", "a \"b", {T(TT::Identifier, "a", 1, 1), End(1, 5)}, {{10017, 1, 5}}},
    });
}

// A multiline string runs from """ to the next """. Its lexeme keeps the quotes and line feeds,
// and the token sits at the opening quotes. Seven quotes give a six-quote string, and the seventh
// opens a string that is never closed.
TEST(TokenizerTest, MultilineStrings) {
    expectCases({
        {"two lines",
         "\"\"\"a\nb\"\"\" x",
         {T(TT::MultilineString, "\"\"\"a\nb\"\"\"", 1, 1), T(TT::Identifier, "x", 2, 6), End(2, 7)},
         {}},
        {"position of the opening quotes",
         "y \"\"\"\n\n\"\"\"\nz",
         {T(TT::Identifier, "y", 1, 1), T(TT::MultilineString, "\"\"\"\n\n\"\"\"", 1, 3), T(TT::Identifier, "z", 4, 1),
          End(4, 2)},
         {}},
        {"six quotes", "\"\"\"\"\"\"", {T(TT::MultilineString, "\"\"\"\"\"\"", 1, 1), End(1, 7)}, {}},
        {"quotes inside",
         "\"\"\"say \"hi\" \"\"\"",
         {T(TT::MultilineString, "\"\"\"say \"hi\" \"\"\"", 1, 1), End(1, 16)},
         {}},
        {"seven quotes", "\"\"\"\"\"\"\"", {T(TT::MultilineString, "\"\"\"\"\"\"", 1, 1), End(1, 8)}, {{10017, 1, 8}}},
        // Not closed: it ends before the next line that begins a declaration
        // in the first column, and is reported where scanning stopped (the
        // line feed before that line, or the end of the text).
        {"unclosed", "\"\"\"ab\ncd", {End(2, 3)}, {{10017, 2, 3}}},
        {"four quotes", "\"\"\"\"", {End(1, 5)}, {{10017, 1, 5}}},
        {"two closing quotes only", "\"\"\"a\"\"", {End(1, 7)}, {{10017, 1, 7}}},
        {"unclosed before a model",
         "x: \"\"\"ab\n  cd\nM:\n  y is R: 1\n",
         {T(TT::Identifier, "x", 1, 1), T(TT::Colon, ":", 1, 2), T(TT::Identifier, "M", 3, 1), T(TT::Colon, ":", 3, 2),
          T(TT::Identifier, "y", 4, 3), T(TT::Is, "is", 4, 5), T(TT::Identifier, "R", 4, 8), T(TT::Colon, ":", 4, 9),
          T(TT::Number, "1", 4, 11), End(5, 1)},
         {{10017, 2, 5}}},
        {"unclosed before each kind of declaration line",
         "\"\"\"a\nb\n  c:\nd e:\n#f:\n`g h` is K\n",
         {T(TT::Identifier, "g h", 6, 1), T(TT::Is, "is", 6, 7), T(TT::Identifier, "K", 6, 10), End(7, 1)},
         {{10017, 5, 4}}},
        {"unclosed before a keyword",
         "\"\"\"a\nconstant K\ntrait T is B\n",
         {T(TT::Trait, "trait", 3, 1), T(TT::Identifier, "T", 3, 7), T(TT::Is, "is", 3, 9),
          T(TT::Identifier, "B", 3, 12), End(4, 1)},
         {{10017, 2, 11}}},
        {"unclosed before a name and is",
         "\"\"\"a\nisle x\nA\tis Real\n",
         {T(TT::Identifier, "A", 3, 1), T(TT::Is, "is", 3, 3), T(TT::Identifier, "Real", 3, 6), End(4, 1)},
         {{10017, 2, 7}}},
        // A name alone on its line is an empty model where a declaration
        // follows it.
        {"unclosed before an empty model and a keyword",
         "\"\"\"a\nconstant\ntrait T is B\n",
         {T(TT::Identifier, "constant", 2, 1), T(TT::Trait, "trait", 3, 1), T(TT::Identifier, "T", 3, 7),
          T(TT::Is, "is", 3, 9), T(TT::Identifier, "B", 3, 12), End(4, 1)},
         {{10017, 1, 5}}},
        {"unclosed before a value going on in the first column",
         "\"\"\"a\nxs is R: [1,\n2]\n",
         {T(TT::Identifier, "xs", 2, 1), T(TT::Is, "is", 2, 4), T(TT::Identifier, "R", 2, 7), T(TT::Colon, ":", 2, 8),
          T(TT::LeftBracket, "[", 2, 10), T(TT::Number, "1", 2, 11), T(TT::Comma, ",", 2, 12), T(TT::Number, "2", 3, 1),
          T(TT::RightBracket, "]", 3, 2), End(4, 1)},
         {{10017, 1, 5}}},
        {"unclosed before a method with its return type on a later line",
         "\"\"\"a\nP:\n  fn f()\n-> R\n",
         {T(TT::Identifier, "P", 2, 1), T(TT::Colon, ":", 2, 2), T(TT::Fn, "fn", 3, 3), T(TT::Identifier, "f", 3, 6),
          T(TT::LeftParen, "(", 3, 7), T(TT::RightParen, ")", 3, 8), T(TT::Arrow, "->", 4, 1),
          T(TT::Identifier, "R", 4, 4), End(5, 1)},
         {{10017, 1, 5}}},
        {"unclosed before empty models",
         "\"\"\"a\nisle\n`A b` # c\nC\n",
         {T(TT::Identifier, "isle", 2, 1), T(TT::Identifier, "A b", 3, 1), T(TT::Identifier, "C", 4, 1), End(5, 1)},
         {{10017, 1, 5}}},
        // Lines that only start like one stay in the text.
        {"unclosed over a name with a value after its colon", "\"\"\"a\nM: \"b\"\n", {End(3, 1)}, {{10017, 3, 1}}},
        {"unclosed over heads without their body",
         "\"\"\"a\nM:\ntrait\nA is\nimport \"m\"\n",
         {End(6, 1)},
         {{10017, 6, 1}}},
    });
}

TEST(TokenizerTest, RelativeStrings) {
    expectCases({
        {"relative string",
         "m: @\"mesh/a.obj\"",
         {T(TT::Identifier, "m", 1, 1), T(TT::Colon, ":", 1, 2), T(TT::RelativeString, "@\"mesh/a.obj\"", 1, 4),
          End(1, 17)},
         {}},
        {"empty relative string", "@\"\"", {T(TT::RelativeString, "@\"\"", 1, 1), End(1, 4)}, {}},
        {"at sign at the end", "x @", {T(TT::Identifier, "x", 1, 1), End(1, 4)}, {{10014, 1, 4}}},
        {"at sign without quote skips the line",
         "@x \"s\" y\nz",
         {T(TT::Identifier, "z", 2, 1), End(2, 2)},
         {{10004, 1, 2}}},
        {"at sign then line feed", "@\nz", {T(TT::Identifier, "z", 2, 1), End(2, 2)}, {{10004, 1, 2}}},
        {"unclosed", "@\"ab\nz", {T(TT::Identifier, "z", 2, 1), End(2, 2)}, {{10017, 1, 5}}},
        {"unclosed at the end", "@\"", {End(1, 3)}, {{10017, 1, 3}}},
    });
}

// An invalid byte reports at the column of the byte after it, and that byte is dropped as well. In
// "=;!a b", '=' takes ';' (reported at column 2) and '!' takes 'a' (column 4), leaving only b.
// Each byte above 127 counts as one invalid byte, so a two-byte character loses both bytes.
TEST(TokenizerTest, InvalidBytes) {
    expectCases({
        {"following byte is skipped", "$(", {End(1, 3)}, {{10004, 1, 2}}},
        {"minus space greater", "- >x", {T(TT::Minus, "-", 1, 1), End(1, 5)}, {{10004, 1, 4}}},
        {"skipped byte is not read",
         "=;!a b",
         {T(TT::Identifier, "b", 1, 6), End(1, 7)},
         {{10004, 1, 2}, {10004, 1, 4}}},
        {"control and high bytes", "\x01x \x80y \xffz", {End(1, 9)}, {{10004, 1, 2}, {10004, 1, 5}, {10004, 1, 8}}},
        {"two-byte character", "\xc3\xa9x", {T(TT::Identifier, "x", 1, 3), End(1, 4)}, {{10004, 1, 2}}},
        {"nul byte does not end the text",
         std::string("a\0bc d", 6),
         {T(TT::Identifier, "a", 1, 1), T(TT::Identifier, "c", 1, 4), T(TT::Identifier, "d", 1, 6), End(1, 7)},
         {{10004, 1, 3}}},
        // The byte after an invalid one is skipped, but never a line feed and
        // never past the end of the text.
        {"line feed after invalid byte is kept",
         "x $\ny",
         {T(TT::Identifier, "x", 1, 1), T(TT::Identifier, "y", 2, 1), End(2, 2)},
         {{10004, 1, 4}}},
        {"invalid byte before line feed in a body",
         "a:\n  b: 1;\n  c: 2",
         {T(TT::Identifier, "a", 1, 1), T(TT::Colon, ":", 1, 2), T(TT::Identifier, "b", 2, 3), T(TT::Colon, ":", 2, 4),
          T(TT::Number, "1", 2, 6), T(TT::Identifier, "c", 3, 3), T(TT::Colon, ":", 3, 4), T(TT::Number, "2", 3, 6),
          End(3, 7)},
         {{10004, 2, 8}}},
        {"invalid byte at the end", "x $", {T(TT::Identifier, "x", 1, 1), End(1, 4)}, {{10004, 1, 4}}},
        {"invalid byte alone", "!", {End(1, 2)}, {{10004, 1, 2}}},
    });
}

// Full declaration lines: every byte position here is part of the expected token list, including
// the column of each space-separated token.
TEST(TokenizerTest, ModelLine) {
    expectCases({
        {"attribute line",
         "  pos is Vec3: f(a.b, -2.5) * [1]",
         {T(TT::Identifier, "pos", 1, 3), T(TT::Is, "is", 1, 7), T(TT::Identifier, "Vec3", 1, 10),
          T(TT::Colon, ":", 1, 14), T(TT::Identifier, "f", 1, 16), T(TT::LeftParen, "(", 1, 17),
          T(TT::Identifier, "a", 1, 18), T(TT::Dot, ".", 1, 19), T(TT::Identifier, "b", 1, 20),
          T(TT::Comma, ",", 1, 21), T(TT::Minus, "-", 1, 23), T(TT::Number, "2.5", 1, 24),
          T(TT::RightParen, ")", 1, 27), T(TT::Star, "*", 1, 29), T(TT::LeftBracket, "[", 1, 31),
          T(TT::Number, "1", 1, 32), T(TT::RightBracket, "]", 1, 33), End(1, 34)},
         {}},
        {"method line",
         "static fn f(x: Real) -> Real",
         {T(TT::Static, "static", 1, 1), T(TT::Fn, "fn", 1, 8), T(TT::Identifier, "f", 1, 11),
          T(TT::LeftParen, "(", 1, 12), T(TT::Identifier, "x", 1, 13), T(TT::Colon, ":", 1, 14),
          T(TT::Identifier, "Real", 1, 16), T(TT::RightParen, ")", 1, 20), T(TT::Arrow, "->", 1, 22),
          T(TT::Identifier, "Real", 1, 25), End(1, 29)},
         {}},
    });
}

// Errors of three different kinds on one line each carry the source id passed to tokenize, not a
// default.
TEST(TokenizerTest, ErrorsCarryTheSourceId) {
    const Result result = run("$ `` @", "dir/robot.kelvo");
    EXPECT_EQ(result.errors, (std::vector<ExpectedError>{{10004, 1, 2}, {10021, 1, 3}, {10014, 1, 7}}));
    EXPECT_EQ(result.source_ids, (std::vector<std::string>(3, "dir/robot.kelvo")));
}

// With length 4 the quote at byte 3 opens a string the limit leaves unclosed, so only "ab" becomes
// a token, End is at column 5 and one error is reported. A null pointer with length 0 gives just
// End at 1:1.
TEST(TokenizerTest, LengthBoundsTheText) {
    // Only `length` bytes are read, whatever follows them in memory.
    const char text[] = "ab\"cd\"";
    ErrorReporter reporter;
    const TokenVector tokens = Tokenizer::tokenize(text, 4, "t", reporter);
    EXPECT_EQ(tokens, (TokenVector{T(TT::Identifier, "ab", 1, 1), End(1, 5)}));
    ASSERT_EQ(reporter.getErrorCount(), 1u);
    EXPECT_EQ(reporter.getErrors()[0]->getErrorCode(), 10017);
    EXPECT_EQ(Tokenizer::tokenize(nullptr, 0, "t", reporter), (TokenVector{End(1, 1)}));
}

TEST(TokenizerTest, LargeText) {
    // Large enough for the big-buffer path of the token list.
    std::string text;
    const std::size_t lines = 200000;
    for (std::size_t i = 0; i < lines; ++i) text += "  x: 1\n";
    const Result result = run(text);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(result.tokens.size(), 3 * lines + 1);
    EXPECT_EQ(result.tokens[3 * lines - 1], T(TT::Number, "1", lines, 6));
    EXPECT_EQ(result.tokens.back(), End(lines + 1, 1));
}

// Runs of identifier bytes, digits, blanks and string content are measured
// many bytes at a time while enough text follows. Whatever its length and
// however near the end of the text, a run must end exactly at the first byte
// outside its class; the stop bytes sit just outside the class's byte ranges.
TEST(TokenizerTest, RunsEndAtTheFirstByteOutsideTheirClass) {
    struct RunClass {
        const char* name;
        std::string open;   // bytes before the run
        std::string cycle;  // the run repeats these bytes, edges of its class
        std::string stops;  // each ends the run
        // The first token for a run of `body` (`open` included) ended by `stop`,
        // with `tail` spaces after the stop.
        Token (*first)(const std::string& body, char stop, std::size_t tail);
    };
    // Each class pairs the bytes of a run with bytes that must end it. The first token's
    // expectation depends on the stop only where the stop changes what comes first.
    const std::vector<RunClass> classes = {
        {"identifier", "", "azAZ_09", "/:@[^`{ \n.\xc1\xe1\xb0\x80",
         [](const std::string& body, char, std::size_t) { return T(TT::Identifier, body, 1, 1); }},
        {"digits", "", "0123456789", "/: a\n\xb0\xb9",
         [](const std::string& body, char, std::size_t) { return T(TT::Number, body, 1, 1); }},
        {"blanks", "", "\t \r", "x\n",
         [](const std::string& body, char stop, std::size_t tail) {
             return stop == 'x' ? T(TT::Identifier, "x", 1, body.size() + 1) : End(2, 1 + tail);
         }},
        {"string", "\"", "az #`@'\t09\x80\\", "\"\n",
         [](const std::string& body, char stop, std::size_t tail) {
             return stop == '"' ? T(TT::String, body + stop, 1, 1) : End(2, 1 + tail);
         }},
    };
    // Different tails vary how much text follows the stop, including none.
    const std::size_t tails[] = {0, 1, 7, 16, 31};
    for (const RunClass& run_class : classes) {
        for (std::size_t length = 1; length <= 40; ++length) {
            std::string body = run_class.open;
            // The body cycles through the class's bytes for lengths 1 to 40, so every one of those
            // run lengths is tested against every stop.
            for (std::size_t i = 0; i < length; ++i) body += run_class.cycle[i % run_class.cycle.size()];
            for (const char stop : run_class.stops) {
                for (const std::size_t tail : tails) {
                    const Result result = run(body + stop + std::string(tail, ' '));
                    EXPECT_EQ(result.tokens.front(), run_class.first(body, stop, tail))
                        << run_class.name << " of " << length << ", stop " << int(stop) << ", tail " << tail;
                    // Only a string ended by a line feed reports an error, at the line feed's
                    // column, body.size() + 1.
                    if (run_class.open == "\"" && stop == '\n') {
                        EXPECT_EQ(result.errors, (std::vector<ExpectedError>{{10017, 1, body.size() + 1}}))
                            << "string of " << length << ", tail " << tail;
                    }
                }
            }
        }
    }
}

// On arbitrary bytes every token must point back at its own text: its
// line and column locate its first byte, and its lexeme is the text there
// (backtick identifiers without their backticks). Tokens come in text order
// and EndOfInput stands just past the last byte.
TEST(TokenizerTest, PositionsPointBackIntoRandomText) {
    // The fixed seed makes the 2000 texts the same on every run, so a failure can be reproduced.
    const std::string alphabet = "ab1.e-+E\"`@#\n \t$\r:()[]{}_9\x80";
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        // Texts are 0 to 39 bytes long, the empty text included.
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        SCOPED_TRACE(text);

        // line_offsets[k] is the byte offset where line k + 1 begins. offsetOf maps a token back
        // to its offset as start of its line plus column minus 1; in "ab\ncd", a token at 2:1 maps
        // to 3 + 0 = 3.
        std::vector<std::size_t> line_offsets = {0};
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') line_offsets.push_back(i + 1);
        }
        auto offsetOf = [&](const Token& token) { return line_offsets.at(token.line - 1) + token.column - 1; };

        const Result result = run(text);
        ASSERT_FALSE(result.tokens.empty());
        const Token& end = result.tokens.back();
        ASSERT_EQ(end.type, TT::EndOfInput);
        // End is on the last line, and its offset equals text.size(), one past the last byte.
        EXPECT_EQ(end.line, line_offsets.size());
        EXPECT_EQ(offsetOf(end), text.size());

        std::size_t previous_end = 0;
        for (std::size_t i = 0; i + 1 < result.tokens.size(); ++i) {
            const Token& token = result.tokens[i];
            ASSERT_NE(token.type, TT::EndOfInput);
            ASSERT_GE(token.line, 1u);
            ASSERT_GE(token.column, 1u);
            const std::size_t offset = offsetOf(token);
            // Each token starts no earlier than the previous one ended, so tokens never overlap
            // and stay in text order.
            ASSERT_GE(offset, previous_end);
            // A backtick identifier's lexeme starts one byte after its position, and the token
            // covers two more bytes than its lexeme.
            const bool quoted = token.type == TT::Identifier && text[offset] == '`';
            const std::string expected = quoted ? text.substr(offset + 1, token.lexeme.size())
                                                : text.substr(offset, token.lexeme.size());
            EXPECT_EQ(token.lexeme, expected);
            previous_end = offset + token.lexeme.size() + (quoted ? 2 : 0);
            ASSERT_LE(previous_end, text.size());
        }
        // Errors are only checked to lie on a line the text has.
        for (const auto& error : result.errors) {
            EXPECT_GE(error.line, 1u);
            EXPECT_LE(error.line, line_offsets.size());
        }
    }
}

// The parser's compact list keeps positions in another form (a token's
// offset, a table of line starts); read back, it must be the public list
// exactly, with the same errors, on any text: tabs, carriage returns, bytes
// above 127, backticks, strings over several lines.
TEST(TokenizerTest, CompactListReadsBackAsThePublicList) {
    const std::string alphabet = "ab1.e-+\"`@#\n \t\r:()_\x80\xc3";
    std::mt19937 random(271828);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 60, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        // Every third text gets a prefix whose multiline string spans lines and contains a tab,
        // followed by a backtick identifier. Positions after it therefore depend on line starts
        // recorded in the middle of a token.
        if (round % 3 == 0) text = "a\n  \"\"\"x\n\ty\"\"\" `q r`\n" + text;
        SCOPED_TRACE(text);

        const Result expected = run(text);
        ErrorReporter reporter;
        const Kelvo::detail::LexedText compact = Kelvo::detail::lexText(text.data(), text.size(), "model.kelvo",
                                                                        reporter);
        // toTokens expands the compact form back into full tokens, which must equal the public
        // tokenizer's list exactly, End included.
        ASSERT_EQ(compact.toTokens(), expected.tokens);
        std::vector<ExpectedError> errors;
        for (const auto& error : reporter) {
            errors.push_back({error->getErrorCode(), error->getLine(), error->getColumn()});
        }
        EXPECT_EQ(errors, expected.errors);
        // The per-index accessors must agree with the expanded list too. The ASSERT above has
        // already shown both lists have the same length.
        for (std::size_t i = 0; i < compact.size(); ++i) {
            EXPECT_EQ(compact.type(i), expected.tokens[i].type);
            EXPECT_EQ(compact.line(i), expected.tokens[i].line);
            EXPECT_EQ(compact.column(i), expected.tokens[i].column);
        }
    }
}

// Tokens appended after the scan keep whatever position they are given,
// also where the line starts of the text would say otherwise.
TEST(TokenizerTest, CompactListKeepsPositionsItCannotDerive) {
    const std::string text = "a b\n  c";
    ErrorReporter reporter;
    Kelvo::detail::LexedText compact = Kelvo::detail::lexText(text.data(), text.size(), "model.kelvo", reporter);
    // "b" is really at 1:3 and "c" at 2:3. Their second copies claim 1:9 and 7:1, and the Comma
    // has an empty lexeme at 0:0; each must come back with the position it was given.
    const TokenVector appended = {T(TT::Identifier, "b", 1, 3), T(TT::Identifier, "b", 1, 9),
                                  T(TT::Identifier, "c", 2, 3), T(TT::Identifier, "c", 7, 1), T(TT::Comma, "", 0, 0)};
    TokenVector expected = compact.toTokens();
    for (const Token& token : appended) {
        // push takes a pointer into the text. An empty lexeme points at "a" with length 0, so it
        // reads no bytes.
        const std::size_t offset = text.find(token.lexeme.empty() ? "a" : token.lexeme);
        compact.push(token.type, text.data() + offset, token.lexeme.size(), token.line, token.column);
        expected.push_back(token);
    }
    EXPECT_EQ(compact.toTokens(), expected);
}

}  // namespace
