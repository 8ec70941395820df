// A constant keeps its own token apart from the span of text it covers: the
// span widens over parentheses or is set by a caller, the token stays the
// literal's, in the parsed tree, in copies and after a rebinding.

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace Kelvo {
namespace {

// Compares tokens on type, lexeme, line and column; as a tuple, all four fields show when a check
// fails.
auto positionOf(const Token& token) { return std::make_tuple(token.type, token.lexeme, token.line, token.column); }

// In `    a: (("s"))` the outer `(` is at column 8, `"s"` at 10 and the last `)` at 14: the begin
// and end tokens take the parentheses, while the constant's own token stays the string.
TEST(ParserConstantToken, ParenthesesWidenTheSpanButNotTheToken) {
    ErrorReporter reporter;
    DocPtr document = Parser::parse("M:\n    a: ((\"s\"))\n", "t.kelvo", reporter);
    ASSERT_EQ(reporter.getErrorCount(), 0u);
    VarAssignPtr line = document->getMembers().at(0)->asModelDeclaration()->getMembers().at(0)->asVarAssignment();
    ConstantPtr value = line->getValue()->asConstant();
    ASSERT_TRUE(value);
    EXPECT_EQ(positionOf(value->getToken()), positionOf(Token(TokenType::String, "\"s\"", 2, 10)));
    EXPECT_EQ(positionOf(value->getBeginToken()), positionOf(Token(TokenType::LeftParen, "(", 2, 8)));
    EXPECT_EQ(positionOf(value->getEndToken()), positionOf(Token(TokenType::RightParen, ")", 2, 14)));
    // asString gives the text without its quotes.
    EXPECT_EQ(value->asString(), "s");
    EXPECT_EQ(positionOf(value->clone()->asConstant()->getToken()), positionOf(value->getToken()));
}

TEST(ParserConstantToken, ASpanSetByTheCallerLeavesTokenAndDeclaration) {
    const Token name(TokenType::Identifier, "x", 3, 7);
    ConstantPtr constant = Constant::create(name);
    // A constant made from a token alone has no declaration, and setting nullptr on it is
    // accepted.
    EXPECT_EQ(constant->getDeclaration(), nullptr);
    constant->setDeclaration(nullptr);
    EXPECT_EQ(constant->getDeclaration(), nullptr);

    const Token other(TokenType::Number, "5", 9, 9);
    constant->setBeginToken(other);
    // The second setBeginToken replaces the first; the token and the end token stay `name`.
    constant->setBeginToken(Token(TokenType::Number, "6", 10, 1));
    EXPECT_EQ(positionOf(constant->getToken()), positionOf(name));
    EXPECT_EQ(positionOf(constant->getEndToken()), positionOf(name));
    EXPECT_EQ(positionOf(constant->getBeginToken()), positionOf(Token(TokenType::Number, "6", 10, 1)));

    // A model built with None tokens and empty lists serves only as a binding target.
    ModelDeclPtr target = ModelDeclaration::create(Token::None(), name, Token::None(), {}, {}, {}, {}, {});
    constant->setDeclaration(target);
    EXPECT_EQ(constant->getDeclaration(), target);
    // unbind clears the declaration but leaves the constant's token as it was.
    constant->unbind();
    EXPECT_EQ(constant->getDeclaration(), nullptr);
    EXPECT_EQ(positionOf(constant->getToken()), positionOf(name));
}

}  // namespace
}  // namespace Kelvo
