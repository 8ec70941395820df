// Hostile text: nesting far beyond any real model must neither exhaust the
// stack nor build trees too deep for later recursive walks; it is reported
// once, as NestingTooDeep naming the bound, where the bound is passed. Flat
// chains of binary operations are no nesting: they have no bound. Random
// text must never crash or hang.

#include "ParserTestSupport.h"

#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Kelvo::ParserTests {
namespace {

constexpr std::size_t bound = 256;  // the deepest nesting the parser accepts
constexpr error_code_t too_deep = 10024;

std::string repeat(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Column of the n-th (1-based) occurrence of `what` in a one-line text.
col_t columnOfOccurrence(const std::string& line, const std::string& what, std::size_t n) {
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
        at = line.find(what, at == std::string::npos ? 0 : at + 1);
    }
    return at + 1;
}

struct NestingCase {
    const char* name;
    std::string opener;   // repeated before the innermost literal
    std::string closer;   // repeated after it
    std::string marker;   // the token whose occurrence passes the bound
    std::size_t passing;  // which occurrence of the marker passes it
};

class ParserNesting : public ::testing::TestWithParam<NestingCase> {};

TEST_P(ParserNesting, DeepNestingIsReportedWhereTheBoundIsPassed) {
    const NestingCase& c = GetParam();
    const std::string head = "x is T: ";
    std::string line = head + repeat(c.opener, 100000) + "1" + repeat(c.closer, 100000);
    Parsed parsed = parseText(line + "\ny is T: 2\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{too_deep, 1, columnOfOccurrence(line, c.marker, c.passing)}}));
    // The broken value is dropped; the declarations around it stay.
    auto& members = parsed.document->getMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->asVarAssignment()->getValue(), nullptr);
    EXPECT_EQ(show(members[1]->asVarAssignment()->getValue()), "2");
}

TEST_P(ParserNesting, NestingUpToTheBoundIsAccepted) {
    const NestingCase& c = GetParam();
    std::size_t levels = c.passing - 1;
    // Openers that carry one marker each nest exactly `levels` deep.
    std::string text = "x is T: " + repeat(c.opener, levels) + "1" + repeat(c.closer, levels);
    Parsed parsed = parseText(text + "\n");
    EXPECT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    ASSERT_EQ(parsed.document->getMembers().size(), 1u);
    EXPECT_NE(parsed.document->getMembers()[0]->asVarAssignment()->getValue(), nullptr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ParserNesting, ::testing::Values(
    NestingCase{"Parentheses", "(", ")", "(", bound + 1},
    NestingCase{"ArrayLiterals", "[", "]", "[", bound + 1},
    NestingCase{"Initializers", "{", "}", "{", bound + 1},
    NestingCase{"UnaryMinus", "-", "", "-", bound + 1},
    NestingCase{"CallArguments", "f(", ")", "(", bound + 1},
    NestingCase{"Indexes", "a[", "]", "[", bound + 1},
    NestingCase{"SumsInParentheses", "1+(", ")", "(", bound + 1},
    NestingCase{"LeftNestedSums", "(", "+1)", "(", bound + 1}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(ParserHostile, MixedBracketsCountTogether) {
    std::string line = "x is T: " + repeat("([{", 40000) + "1" + repeat("}])", 40000);
    Parsed parsed = parseText(line + "\n");
    // The 257th opener is the second bracket of the 86th group.
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{too_deep, 1, 9 + 85 * 3 + 1}}));
}

// The error names the limit in its text: a user who meets it knows what to change.
TEST(ParserHostile, NestingErrorSaysTheLimit) {
    ErrorReporter reporter;
    Parser::parse("x is Real: " + repeat("(", 5000) + "1.0" + repeat(")", 5000) + "\n", "deep.kelvo", reporter);
    ASSERT_EQ(reporter.getErrors().size(), 1u);
    auto error = std::dynamic_pointer_cast<StringParameterError>(reporter.getErrors()[0]);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getErrorCode(), too_deep);
    EXPECT_EQ(error->getColumn(), 12u + bound);
    EXPECT_EQ(error->getStringParameter(), "nesting limit 256 exceeded");
}

struct ChainCase {
    const char* name;
    std::string first;
    std::string link;  // each link stacks one more node on the chain
    std::string marker;
};

class ParserChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ParserChains, LongChainsAreBoundedInHeight) {
    const ChainCase& c = GetParam();
    const std::string head = "x is T: ";
    std::string line = head + c.first + repeat(c.link, 100000);
    Parsed parsed = parseText(line + "\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{too_deep, 1, columnOfOccurrence(line, c.marker, bound + 1)}}));

    std::string fits = head + c.first + repeat(c.link, bound);
    Parsed accepted = parseText(fits + "\n");
    EXPECT_TRUE(accepted.errors.empty()) << ::testing::PrintToString(accepted.errors);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ParserChains, ::testing::Values(
    ChainCase{"MemberAccess", "a", ".b", "."},
    ChainCase{"Calls", "f", "()", "("},
    ChainCase{"Indexes", "a", "[0]", "["}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });
// clang-format on

class ParserOperatorChains : public ::testing::TestWithParam<ChainCase> {};

// A flat chain is as long as the text makes it, nested to the left (its
// meaning is left to right), and its tree can be dropped at any length.
TEST_P(ParserOperatorChains, FlatChainsHaveNoBound) {
    const ChainCase& c = GetParam();
    const std::size_t terms = 100000;
    Parsed parsed = parseText("x is T: " + c.first + repeat(c.link, terms - 1) + "\ny is T: 2\n");
    EXPECT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    ASSERT_EQ(parsed.document->getMembers().size(), 2u);
    ExprPtr value = parsed.document->getMembers()[0]->asVarAssignment()->getValue();
    std::size_t operations = 0;
    for (ExprPtr at = value; at && at->isBinaryOp(); at = at->asBinaryOp()->getLhs()) {
        EXPECT_EQ(show(at->asBinaryOp()->getRhs()), "1");
        EXPECT_EQ(at->asBinaryOp()->getOperatorToken().lexeme, c.marker);
        ++operations;
    }
    EXPECT_EQ(operations, terms - 1);
    EXPECT_EQ(value->getEndToken().column, 9 + c.first.size() + c.link.size() * (terms - 1) - 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ParserOperatorChains, ::testing::Values(
    ChainCase{"Sums", "1", "+1", "+"},
    ChainCase{"Differences", "1", "-1", "-"},
    ChainCase{"Products", "1", "*1", "*"},
    ChainCase{"Quotients", "1", "/1", "/"}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });
// clang-format on

// Only the right operands of a chain stand deeper than the chain: a chain
// of products under each "+" is one level, wherever it stands.
TEST(ParserHostile, ChainsOfChainsAreOneLevelEach) {
    Parsed parsed = parseText("x is T: " + repeat("1*2*3+", 50000) + "1\n");
    EXPECT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    ExprPtr value = parsed.document->getMembers()[0]->asVarAssignment()->getValue();
    ASSERT_TRUE(value && value->isBinaryOp());
    EXPECT_EQ(show(value->asBinaryOp()->getRhs()), "1");
    EXPECT_EQ(show(value->asBinaryOp()->getLhs()->asBinaryOp()->getRhs()), "(* (* 1 2) 3)");
}

std::size_t blockDepth(const VarAssignPtr& line) {
    std::size_t depth = 0;
    for (VarAssignPtr at = line; at; ++depth) {
        at = at->getNestedAssignments().empty() ? nullptr : at->getNestedAssignments()[0];
    }
    return depth;
}

TEST(ParserHostile, NestedBlocksAreBounded) {
    std::string text = "A:\n";
    const std::size_t levels = 400;
    for (std::size_t level = 1; level <= levels; ++level) {
        text += std::string(level + 1, ' ') + "l is T:\n";
    }
    text += std::string(levels + 2, ' ') + "leaf: 1\nB\n";
    Parsed parsed = parseText(text);
    // Line k + 1 holds level k; level 257 is the first one dropped.
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{too_deep, bound + 2, bound + 3}}));
    ASSERT_EQ(parsed.document->getMembers().size(), 2u);
    auto a = parsed.document->getMembers()[0]->asModelDeclaration();
    ASSERT_EQ(a->getMembers().size(), 1u);
    EXPECT_EQ(blockDepth(a->getMembers()[0]->asVarAssignment()), bound);
    EXPECT_EQ(parsed.document->getMembers()[1]->asModelDeclaration()->getName(), "B");
}

TEST(ParserHostile, ManyBracketLinesStayLinear) {
    std::string text = "x is T: (\n" + repeat("(\n", 20000);
    Parsed parsed = parseText(text);
    ASSERT_FALSE(parsed.errors.empty());
    EXPECT_EQ(parsed.errors.front(), (Reported{too_deep, bound + 1, 1}));
}

// Random sequences of token texts, layout included.
TEST(ParserHostile, RandomTextNeverBreaksTheParser) {
    const std::vector<std::string> pieces = {
        "(",        ")",
        "[",        "]",
        "{",        "}",
        ",",        ":",
        ".",        "-",
        "+",        "*",
        "/",        "->",
        "a",        "B",
        "1",        "2.5",
        "3e",       "\"s\"",
        "@\"r\"",   "\"\"\"m\n\"\"\"",
        "\"open",   "is",
        "becomes",  "fn",
        "static",   "true",
        "false",    "operator",
        "const",    "trait",
        "with",     "delete",
        "import",   "as",
        "external", "\n",
        "\n",       "\n  ",
        "\n    ",   "\n      ",
        " ",        "`q`",
        "``",       "#c\n",
        "$",        "@",
        "\t",       "\r",
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i) {
            text += pieces[pick(random)];
        }
        Parsed parsed = parseText(text);
        ASSERT_NE(parsed.document, nullptr) << text;
        line_t lines = 1 + static_cast<line_t>(std::count(text.begin(), text.end(), '\n'));
        for (const auto& error : parsed.errors) {
            EXPECT_GE(error.line, 1u) << text;
            EXPECT_LE(error.line, lines) << text;
        }
    }
}

TEST(ParserHostile, EveryByteValueIsSafe) {
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        text += static_cast<char>(byte);
        text += "x: ";
        text += static_cast<char>(byte);
        text += "\n";
    }
    Parsed parsed = parseText(text);
    EXPECT_NE(parsed.document, nullptr);
    EXPECT_FALSE(parsed.errors.empty());
}

}  // namespace
}  // namespace Kelvo::ParserTests
