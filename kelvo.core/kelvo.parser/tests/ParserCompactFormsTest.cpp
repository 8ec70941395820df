// The parser reads a compact token list and nodes keep their paths in a
// compact form; what callers get back must be what the Token forms gave:
// the same tokens, and lists that belong to one node and one node only.

#include "LexedText.h"
#include "ParserImpl.h"
#include "ParserTestSupport.h"

#include <kelvo/Deletion.h>
#include <kelvo/Import.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Tokenizer.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace Kelvo::ParserTests {
namespace {

// Every kind of token, backticks, a multi-line string, a malformed piece and
// no final line feed.
const std::string mixed_text =
    "import @\"lib/x.kelvo\" as lib.x\n"
    "const `odd name` is base.Body[]: [1.5e-3, -.5, \"s\"]  # comment\n"
    "M is external a.B:\n"
    "    .unit: \"m\"\n"
    "    v: \"\"\"first\n"
    "second\"\"\" + f(a)->x ? 1e\n"
    "    delete old.part\n"
    "operator + (a: Real, b: Real) -> Real";

// The compact lexer must match the public tokenizer on every token and on each error's code, line
// and column, in the same order.
TEST(ParserCompactForms, TheParsersListHoldsWhatTheTokenizerHandsOut) {
    ErrorReporter public_errors;
    const TokenVector expected = Tokenizer::tokenize(mixed_text.data(), mixed_text.size(), "t.kelvo", public_errors);
    ErrorReporter compact_errors;
    const detail::LexedText compact = detail::lexText(mixed_text.data(), mixed_text.size(), "t.kelvo", compact_errors);

    EXPECT_EQ(compact.toTokens(), expected);
    // ASSERT rather than EXPECT: the loop below indexes compact_list by the size of public_list,
    // so a shorter compact list would be read out of range.
    ASSERT_EQ(compact_errors.getErrorCount(), public_errors.getErrorCount());
    // mixed_text holds a malformed piece, so at least one error is expected; with none, the loop
    // would compare nothing and pass.
    ASSERT_GT(public_errors.getErrorCount(), 0u);
    const auto public_list = public_errors.getErrors();
    const auto compact_list = compact_errors.getErrors();
    for (std::size_t i = 0; i < public_list.size(); ++i) {
        const auto& a = public_list[i];
        const auto& b = compact_list[i];
        // Code, line and column are compared as one tuple so that a failure prints all three side
        // by side.
        EXPECT_EQ(std::make_tuple(a->getErrorCode(), a->getLine(), a->getColumn()),
                  std::make_tuple(b->getErrorCode(), b->getLine(), b->getColumn()));
    }
}

// Tokens built by hand reach positions no small text can, so the compact form's round trip is
// checked at those sizes without a huge input.
TEST(ParserCompactForms, PositionsAndLengthsBeyondThirtyTwoBitsSurvive) {
    // Only texts of gigabytes make such tokens; a list of Token objects can
    // carry them at any size.
    const line_t far_line = (line_t(1) << 32) + 7;
    // 2^33 + 3 = 8589934595, past 32 bits by a wider margin than the line.
    const col_t far_column = (col_t(1) << 33) + 3;
    // The string lexeme is 2^24 x's plus two quotes, so 16777218 characters long.
    const TokenVector tokens = {
        Token(TokenType::Identifier, "near", 1, 1),
        Token(TokenType::Identifier, "far", far_line, far_column),
        Token(TokenType::String, "\"" + std::string(std::size_t(1) << 24, 'x') + "\"", 2, 5),
        Token(TokenType::EndOfInput, "", far_line + 1, 1),
    };
    // fromTokens packs a caller's list; toTokens must give back exactly the same list.
    const detail::LexedText compact = detail::LexedText::fromTokens(tokens);
    EXPECT_EQ(compact.toTokens(), tokens);
    // Index 1 is the "far" token, read field by field as well as through the whole list.
    EXPECT_EQ(compact.type(1), TokenType::Identifier);
    EXPECT_EQ(compact.line(1), far_line);
    EXPECT_EQ(compact.column(1), far_column);

    // The parser reports at the far position itself.
    ErrorReporter reporter;
    // A comma cannot begin a document, so the parser reports errors at the comma's far position.
    TokenVector list = {Token(TokenType::Comma, ",", far_line, far_column),
                        Token(TokenType::EndOfInput, "", far_line, far_column + 1)};
    ParserImpl parser(list, "t.kelvo", reporter);
    parser.parseDocument();
    const auto errors = reporter.getErrors();
    // Exactly two errors are expected; only the second is checked against the far line and column.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1]->getLine(), far_line);
    EXPECT_EQ(errors[1]->getColumn(), far_column);
}

// One path of a node, as the accessor hands it out.
struct PathCase {
    // Shown with the failure so the failing case can be told apart.
    std::string name;
    // Returns a reference into the node, so the test can compare addresses and change the list in
    // place.
    std::function<TokenVector&(const DocPtr&)> path;
    // Expected tokens with their exact lines and columns in paths_text.
    TokenVector expected;
};

// at() throws std::out_of_range when the document has fewer members than index + 1.
ModelDeclPtr modelAt(const DocPtr& document, std::size_t index) {
    return document->getMembers().at(index)->asModelDeclaration();
}

// Member `line` of the model at `model`.
VarAssignPtr lineAt(const DocPtr& document, std::size_t model, std::size_t line) {
    return modelAt(document, model)->getMembers().at(line)->asVarAssignment();
}

// Each line carries the dotted paths the cases read; for example, `lib` starts at column 21 after
// `import "x.kelvo" as `, and `x` follows at 25.
const std::string paths_text =
    "import \"x.kelvo\" as lib.x\n"
    "M is a.B:\n"
    "    with t.T\n"
    "    delete old.part\n"
    "    p.q is C[]: [1]\n"
    "    static fn f(x: u.R) -> v.S\n"
    "operator * (a: R) -> w.Q\n";

// Paths hold only the names, with no dot tokens: `a.B` gives `a` at column 6 and `B` at 8,
// skipping the dot at 7. The type path keeps `[` and `]`.
const std::vector<PathCase> path_cases = {
    {"import alias",
     [](const DocPtr& d) -> TokenVector& { return d->getMembers().at(0)->asImport()->getAlias(); },
     {Token(TokenType::Identifier, "lib", 1, 21), Token(TokenType::Identifier, "x", 1, 25)}},
    {"extends",
     [](const DocPtr& d) -> TokenVector& { return modelAt(d, 1)->getExtendsSegments(); },
     {Token(TokenType::Identifier, "a", 2, 6), Token(TokenType::Identifier, "B", 2, 8)}},
    {"trait",
     [](const DocPtr& d) -> TokenVector& { return modelAt(d, 1)->getTraits().at(0)->getSegments(); },
     {Token(TokenType::Identifier, "t", 3, 10), Token(TokenType::Identifier, "T", 3, 12)}},
    {"deletion",
     [](const DocPtr& d) -> TokenVector& { return modelAt(d, 1)->getDeletions().at(0)->getSegments(); },
     {Token(TokenType::Identifier, "old", 4, 12), Token(TokenType::Identifier, "part", 4, 16)}},
    {"segments",
     [](const DocPtr& d) -> TokenVector& { return lineAt(d, 1, 0)->getSegments(); },
     {Token(TokenType::Identifier, "p", 5, 5), Token(TokenType::Identifier, "q", 5, 7)}},
    {"type",
     [](const DocPtr& d) -> TokenVector& { return lineAt(d, 1, 0)->getTypeSegments(); },
     {Token(TokenType::Identifier, "C", 5, 12), Token(TokenType::LeftBracket, "[", 5, 13),
      Token(TokenType::RightBracket, "]", 5, 14)}},
    {"parameter type",
     [](const DocPtr& d) -> TokenVector& {
         // Member 1 of M is the fn: `with` and `delete` are not in getMembers, so member 0 is the
         // `p.q` line.
         return modelAt(d, 1)->getMembers().at(1)->asMethodDeclaration()->getParameters().at(0)->getTypeSegments();
     },
     {Token(TokenType::Identifier, "u", 6, 20), Token(TokenType::Identifier, "R", 6, 22)}},
    {"return type",
     [](const DocPtr& d) -> TokenVector& {
         return modelAt(d, 1)->getMembers().at(1)->asMethodDeclaration()->getReturnTypeSegments();
     },
     {Token(TokenType::Identifier, "v", 6, 28), Token(TokenType::Identifier, "S", 6, 30)}},
    {"operator return type",
     [](const DocPtr& d) -> TokenVector& {
         // Document members are the import (0), M (1) and the operator (2).
         return d->getMembers().at(2)->asOperatorOverload()->getReturnTypeSegments();
     },
     {Token(TokenType::Identifier, "w", 7, 22), Token(TokenType::Identifier, "Q", 7, 24)}},
};

// The cases run in order on one document, so each later case's first check also shows that changes
// made to earlier paths never reached its own list.
TEST(ParserCompactForms, PathsReadBackAsTheirTokensAndStayTheNodesOwn) {
    Parsed parsed = parseText(paths_text);
    // The expected positions assume a clean parse.
    ASSERT_TRUE(parsed.errors.empty());
    // A second parse of the same text, used to show that changes do not leak between parses.
    Parsed other = parseText(paths_text);
    for (const PathCase& c : path_cases) {
        TokenVector& path = c.path(parsed.document);
        EXPECT_EQ(path, c.expected) << c.name;
        // The same list on every request, so a reference stays valid.
        EXPECT_EQ(&c.path(parsed.document), &path) << c.name;
        // Adds a token and renames the first one through the reference; both changes must show on
        // the next read.
        path.push_back(Token::Identifier("added"));
        path.front().lexeme = "changed";
        EXPECT_EQ(c.path(parsed.document).size(), c.expected.size() + 1) << c.name;
        EXPECT_EQ(c.path(parsed.document).front().lexeme, "changed") << c.name;
        // Nothing shows in the same path of another parse of the same text.
        EXPECT_EQ(c.path(other.document), c.expected) << c.name;
    }
}

// A rename through getSegments must reach lookups, full paths and later clones, and must leave
// earlier clones and the other lines unchanged.
TEST(ParserCompactForms, ChangesToSegmentsShowInEveryReadOfThatLineOnly) {
    Parsed parsed = parseText("M:\n    a.b: 1\n    c:\n        d: 2\n");
    ASSERT_TRUE(parsed.errors.empty());
    ModelDeclPtr model = modelAt(parsed.document, 0);
    VarAssignPtr first = lineAt(parsed.document, 0, 0);
    VarAssignPtr outer = lineAt(parsed.document, 0, 1);
    VarAssignPtr inner = outer->getNestedAssignments().at(0);
    // Links the inner line to its outer one, so the full path of the inner line is read through
    // the outer line's segments.
    inner->setOuterAssignment(outer);
    // Taken before the rename, so it must keep "c".
    VarAssignPtr copy_before = outer->clone();

    outer->getSegments().front().lexeme = "e";
    EXPECT_EQ(outer->getSegmentsAsString(), "e");
    // Lookups by name read the changed list too.
    EXPECT_EQ(model->findFirstMember("e"), outer);
    EXPECT_EQ(model->findFirstMember("c"), nullptr);
    // The full path joins the outer segments and then the inner ones: "e" then "d".
    EXPECT_EQ(inner->getFullPathAsString(), "e.d");
    EXPECT_EQ(lexemes(inner->getFullSegments()), "e d");
    EXPECT_EQ(copy_before->getSegmentsAsString(), "c");
    // A clone made after the rename copies the changed list.
    EXPECT_EQ(outer->clone()->getSegmentsAsString(), "e");
    EXPECT_EQ(first->getSegmentsAsString(), "a.b");

    // A copy's list is its own.
    VarAssignPtr copy_after = first->clone();
    // Changing the copy's last segment leaves the original "a.b" as it was.
    copy_after->getSegments().back().lexeme = "z";
    EXPECT_EQ(first->getSegmentsAsString(), "a.b");
    EXPECT_EQ(copy_after->getSegmentsAsString(), "a.z");
}

// At document level too, findFirstMember matches by the current segments, not by the name as
// parsed.
TEST(ParserCompactForms, DocumentLookupsReadChangedSegments) {
    Parsed parsed = parseText("x is Real: 1\n");
    ASSERT_TRUE(parsed.errors.empty());
    NodePtr line = parsed.document->getMembers().at(0);
    // The line has the single segment "x", so back() is that token.
    line->asVarAssignment()->getSegments().back().lexeme = "y";
    EXPECT_EQ(parsed.document->findFirstMember("y"), line);
    EXPECT_EQ(parsed.document->findFirstMember("x"), nullptr);
}

// replaceExternalExtendsSegments fills the same vector object: a reference taken before the call
// sees the three new tokens.
TEST(ParserCompactForms, ReplacedBaseShowsThroughAListHandedOutBefore) {
    Parsed parsed = parseText("M is external a.B:\n    x: 1\n");
    ASSERT_TRUE(parsed.errors.empty());
    ModelDeclPtr model = modelAt(parsed.document, 0);
    TokenVector& base = model->getExtendsSegments();
    model->replaceExternalExtendsSegments({Token::Identifier("c"), Token::Identifier("D"), Token::Identifier("E")});
    // The same address shows the list was refilled in place, not swapped for another vector.
    EXPECT_EQ(&model->getExtendsSegments(), &base);
    EXPECT_EQ(lexemes(base), "c D E");
    // The string form joins the segments with dots.
    EXPECT_EQ(model->extendsSegmentsAsString(), "c.D.E");
}

}  // namespace
}  // namespace Kelvo::ParserTests
