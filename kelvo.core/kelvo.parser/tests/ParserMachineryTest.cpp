// The token-level operations of the parser: looking ahead, line tests,
// reporting positions and skipping for recovery.

#include "ParserImpl.h"
#include "ParserTestSupport.h"

#include <kelvo/Tokenizer.h>

#include <gtest/gtest.h>

#include <string>

namespace Kelvo::ParserTests {
namespace {

// Each test builds its parser through over and reads what was reported through errors; the
// tokenizer and the parser are given the same reporter.
class ParserMachinery : public ::testing::Test {
protected:
    // Each call replaces tokens and parser and destroys the previous parser, so a reference
    // returned earlier must not be used afterwards. The reporter is never cleared, so errors from
    // earlier calls stay.
    ParserImpl& over(const std::string& text, const std::string& source_id = "test.kelvo") {
        tokens = Tokenizer::tokenize(text.data(), text.size(), source_id, reporter);
        parser = std::make_unique<ParserImpl>(tokens, source_id, reporter);
        return *parser;
    }

    // Reduces each error to code, line and column so whole lists compare in one EXPECT_EQ; the
    // source id is checked apart.
    std::vector<Reported> errors() const {
        std::vector<Reported> list;
        for (const auto& error : reporter.getErrors()) {
            list.push_back({error->getErrorCode(), error->getLine(), error->getColumn()});
        }
        return list;
    }

    ErrorReporter reporter;
    TokenVector tokens;
    std::unique_ptr<ParserImpl> parser;
};

// For "a b" the tokens are a, b and EndOfInput. Before the first advance, previous() gives an
// Invalid token. Once EndOfInput is current, both lookaheads keep giving it.
TEST_F(ParserMachinery, LookAheadStopsAtEndOfInput) {
    ParserImpl& p = over("a b");
    EXPECT_EQ(p.peekType(), TokenType::Identifier);
    EXPECT_EQ(p.peekNextType(), TokenType::Identifier);
    EXPECT_EQ(p.previous().type, TokenType::Invalid);
    p.advance();
    EXPECT_EQ(p.previous().lexeme, "a");
    EXPECT_EQ(p.peekNextType(), TokenType::EndOfInput);
    p.advance();
    EXPECT_EQ(p.peekType(), TokenType::EndOfInput);
    EXPECT_EQ(p.peekNextType(), TokenType::EndOfInput);
}

TEST_F(ParserMachinery, PastTheLastTokenEveryOperationIsNeutral) {
    ParserImpl& p = over("");
    p.advance();  // past EndOfInput: a misuse that the grammar never makes
    p.advance();
    EXPECT_EQ(p.peekType(), TokenType::EndOfInput);
    EXPECT_EQ(p.peekNextType(), TokenType::EndOfInput);
    EXPECT_EQ(p.peekLine(), 0u);
    EXPECT_EQ(p.peekColumn(), 0u);
    // consume gives an Invalid token, yet previous() still gives EndOfInput.
    EXPECT_EQ(p.consume().type, TokenType::Invalid);
    EXPECT_EQ(p.previous().type, TokenType::EndOfInput);
    // An open parenthesis lets the bracket-aware checks look across lines, yet past the end every
    // check returns false, even for EndOfInput.
    BracketStack brackets{TokenType::LeftParen};
    line_t line = 1;
    EXPECT_FALSE(p.check(TokenType::EndOfInput, 1));
    EXPECT_FALSE(p.check2(TokenType::EndOfInput, TokenType::Identifier, 1));
    EXPECT_FALSE(p.match(TokenType::EndOfInput, 1));
    EXPECT_FALSE(p.check_expr(TokenType::EndOfInput, 1, brackets));
    EXPECT_FALSE(p.check2_expr(TokenType::EndOfInput, TokenType::Comma, 1, brackets));
    EXPECT_FALSE(p.check_not_expr(TokenType::Comma, 1, brackets));
    EXPECT_FALSE(p.match_expr(TokenType::EndOfInput, line, brackets));
    p.skipUntilColumn(0);
    p.skipLineThenUntilColumn(0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ParserMachinery, LineTestsAndBracketsAcrossLines) {
    ParserImpl& p = over("a\n, b");
    BracketStack none;
    BracketStack open{TokenType::LeftBracket};
    p.advance();
    EXPECT_FALSE(p.check(TokenType::Comma, 1));
    EXPECT_TRUE(p.check(TokenType::Comma, 2));
    EXPECT_FALSE(p.check_expr(TokenType::Comma, 1, none));
    EXPECT_TRUE(p.check_expr(TokenType::Comma, 1, open));
    EXPECT_TRUE(p.check2_expr(TokenType::Plus, TokenType::Comma, 1, open));
    EXPECT_FALSE(p.check_not_expr(TokenType::Plus, 1, none));
    EXPECT_TRUE(p.check_not_expr(TokenType::Plus, 1, open));
    // match_expr moves line to the matched token's line, here 1 to 2, and leaves it alone when
    // nothing matches.
    line_t line = 1;
    EXPECT_FALSE(p.match_expr(TokenType::Comma, line, none));
    EXPECT_EQ(line, 1u);
    EXPECT_TRUE(p.match_expr(TokenType::Comma, line, open));
    EXPECT_EQ(line, 2u);
    EXPECT_FALSE(p.match(TokenType::Identifier, 1));
    EXPECT_TRUE(p.match(TokenType::Identifier, 2));
    EXPECT_EQ(p.peekType(), TokenType::EndOfInput);
}

TEST_F(ParserMachinery, UnexpectedAfterPreviousPointsJustPastIt) {
    ParserImpl& p = over("    pos x");
    p.reportUnexpectedAfterPrevious();  // at the first token: no previous one
    p.advance();
    p.reportUnexpectedAfterPrevious();
    p.reportErrorAtCurrent(10007);
    p.reportErrorAtToken(10005, tokens[0]);
    p.reportErrorAt(10008, 3, 4);
    EXPECT_EQ(errors(),
              (std::vector<Reported>{{10016, 0, 0}, {10016, 1, 8}, {10007, 1, 9}, {10005, 1, 5}, {10008, 3, 4}}));
    EXPECT_EQ(reporter.getErrors()[0]->getSourceId(), "test.kelvo");
}

TEST_F(ParserMachinery, SkipUntilColumnDropsDeeperLines) {
    ParserImpl& p = over("a b\n  c d\n    e\n f\ng");
    p.skipUntilColumn(1);  // column 1 is not right of column 1
    EXPECT_EQ(p.peekColumn(), 1u);
    EXPECT_EQ(p.peekLine(), 1u);
    p.advance();  // at b, column 3
    p.skipUntilColumn(1);
    EXPECT_EQ(p.peekLine(), 5u);
    EXPECT_EQ(p.consume().lexeme, "g");
}

TEST_F(ParserMachinery, SkipUntilColumnKeepsShallowerLines) {
    // From c at column 4, d (6) and e (5) are skipped; f at column 2 stops it.
    ParserImpl& p = over("x  c d\n    e\n f\ng");
    p.advance();  // at c, column 4
    p.skipUntilColumn(2);
    EXPECT_EQ(p.consume().lexeme, "f");
}

TEST_F(ParserMachinery, SkipLineThenUntilColumnAlwaysDropsTheCurrentLine) {
    // The first line is dropped whole though a stands in column 1, then c at column 3; d in column
    // 1 is kept.
    ParserImpl& p = over("a b\n  c\nd\n");
    p.skipLineThenUntilColumn(1);
    EXPECT_EQ(p.consume().lexeme, "d");
    p.skipLineThenUntilColumn(1);  // only EndOfInput is left
    EXPECT_EQ(p.peekType(), TokenType::EndOfInput);
}

TEST_F(ParserMachinery, PopBracketChecksTheTop) {
    // The top is the last element, the parenthesis. A pop that misses it, or one on an empty
    // stack, returns false, leaves the stack as it was and reports at the given token.
    ParserImpl& p = over(")");
    BracketStack brackets{TokenType::LeftBracket, TokenType::LeftParen};
    EXPECT_FALSE(p.popBracket(brackets, TokenType::LeftBrace, tokens[0]));
    EXPECT_EQ(brackets.size(), 2u);
    EXPECT_TRUE(p.popBracket(brackets, TokenType::LeftParen, tokens[0]));
    EXPECT_TRUE(p.popBracket(brackets, TokenType::LeftBracket, tokens[0]));
    EXPECT_FALSE(p.popBracket(brackets, TokenType::LeftBracket, tokens[0]));
    EXPECT_EQ(errors(), (std::vector<Reported>{{10016, 1, 1}, {10016, 1, 1}}));
}

// The token loses its @ and becomes a String prefixed by the source id's directory, separators as
// written; line and column stay.
TEST_F(ParserMachinery, MakeRelativeStringPrefixesTheDirectory) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:/models/robot.kelvo", "\"C:/models/mesh.obj\""},
        {"models\\robot.kelvo", "\"models\\mesh.obj\""},
        {"/robot.kelvo", "\"/mesh.obj\""},
        {"robot.kelvo", "\"mesh.obj\""},
        {"", "\"mesh.obj\""},
    };
    for (const auto& [source_id, expected] : cases) {
        ParserImpl& p = over("", source_id);
        Token token(TokenType::RelativeString, "@\"mesh.obj\"", 3, 7);
        p.makeRelativeString(token);
        EXPECT_EQ(token, Token(TokenType::String, expected, 3, 7)) << source_id;
    }
    // Lexemes that the tokenizer never makes do not break it.
    ParserImpl& p = over("", "dir/file.kelvo");
    // Malformed lexemes leave the directory alone as the quoted text.
    for (const char* lexeme : {"", "@", "@\"", "@\"\""}) {
        Token token(TokenType::RelativeString, lexeme, 1, 1);
        p.makeRelativeString(token);
        EXPECT_EQ(token.type, TokenType::String);
        EXPECT_EQ(token.lexeme, "\"dir/\"") << lexeme;
    }
}

}  // namespace
}  // namespace Kelvo::ParserTests
