// Nodes keep their tokens in records that hold a position in 32 bits and a
// length in 24 when they fit; a line, column or lexeme beyond (a text of
// gigabytes, or a Token made by a caller) must come back whole, from a parse
// and from a node built by hand.

#include "ParserImpl.h"

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace Kelvo {
namespace {

auto positionOf(const Token& token) { return std::make_tuple(token.type, token.lexeme, token.line, token.column); }

const line_t far_line = (line_t(1) << 32) + 7;
const col_t far_column = (col_t(1) << 33) + 3;

// The first line of the only model that `tokens` declare, parsed without errors.
VarAssignPtr firstModelLine(TokenVector& tokens, ModelDeclPtr& model) {
    ErrorReporter reporter;
    ParserImpl parser(tokens, "far.kelvo", reporter);
    DocPtr document = parser.parseDocument();
    EXPECT_EQ(reporter.getErrorCount(), 0u);
    model = document->getMembers().at(0)->asModelDeclaration();
    return model ? model->getMembers().at(0)->asVarAssignment() : nullptr;
}

TEST(ParserFarPositions, ParsedNodesKeepPositionsBeyondThirtyTwoBits) {
    // `M:` then `    name is a.T: 12` with the line's tokens far out, the
    // last token of the line at exactly the largest narrow line.
    const line_t edge_line = 0xffffffffu;
    TokenVector tokens = {
        Token(TokenType::Identifier, "M", 1, 1),
        Token(TokenType::Colon, ":", 1, 2),
        Token(TokenType::Identifier, "name", far_line, far_column),
        Token(TokenType::Is, "is", far_line, far_column + 5),
        Token(TokenType::Identifier, "a", far_line, far_column + 8),
        Token(TokenType::Dot, ".", far_line, far_column + 9),
        Token(TokenType::Identifier, "T", far_line, far_column + 10),
        Token(TokenType::Colon, ":", far_line, far_column + 11),
        Token(TokenType::Number, "12", far_line, far_column + 13),
        Token(TokenType::EndOfInput, "", edge_line, 1),
    };
    ModelDeclPtr model;
    VarAssignPtr line = firstModelLine(tokens, model);
    ASSERT_TRUE(model);
    EXPECT_EQ(positionOf(model->getNameToken()), positionOf(tokens[0]));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->getSegments().size(), 1u);
    EXPECT_EQ(positionOf(line->getSegments()[0]), positionOf(tokens[2]));
    EXPECT_EQ(positionOf(line->getOperatorToken()), positionOf(tokens[3]));
    ASSERT_EQ(line->getTypeSegments().size(), 2u);
    EXPECT_EQ(positionOf(line->getTypeSegments()[0]), positionOf(tokens[4]));
    EXPECT_EQ(positionOf(line->getTypeSegments()[1]), positionOf(tokens[6]));
    ConstantPtr value = line->getValue()->asConstant();
    ASSERT_TRUE(value);
    EXPECT_EQ(positionOf(value->getToken()), positionOf(tokens[8]));
    EXPECT_EQ(positionOf(value->getBeginToken()), positionOf(tokens[8]));
    EXPECT_EQ(positionOf(value->getEndToken()), positionOf(tokens[8]));
}

TEST(ParserFarPositions, NodesBuiltOutsideAParseKeepFarPositions) {
    const Token far(TokenType::String, "\"far\"", far_line, far_column);
    ConstantPtr constant = Constant::create(far);
    EXPECT_EQ(positionOf(constant->getToken()), positionOf(far));
    const Token edge(TokenType::Number, "1", 0xffffffffu, 0xffffffffu);
    constant->setEndToken(edge);
    EXPECT_EQ(positionOf(constant->getEndToken()), positionOf(edge));
    EXPECT_EQ(positionOf(constant->clone()->asConstant()->getToken()), positionOf(far));
}

TEST(ParserFarPositions, LexemesAroundTheNarrowLengthLimitComeBackWhole) {
    const std::size_t narrow_limit = std::size_t(1) << 24;
    for (std::size_t length : {narrow_limit - 1, narrow_limit, narrow_limit + 5}) {
        SCOPED_TRACE(length);
        std::string lexeme(length, 'x');
        lexeme.front() = lexeme.back() = '"';
        const Token text(TokenType::String, lexeme, 2, 16);
        EXPECT_EQ(positionOf(Constant::create(text)->getToken()), positionOf(text));

        // `M:` then `    name is T: "xx..."`
        TokenVector tokens = {
            Token(TokenType::Identifier, "M", 1, 1),
            Token(TokenType::Colon, ":", 1, 2),
            Token(TokenType::Identifier, "name", 2, 5),
            Token(TokenType::Is, "is", 2, 10),
            Token(TokenType::Identifier, "T", 2, 13),
            Token(TokenType::Colon, ":", 2, 14),
            text,
            Token(TokenType::EndOfInput, "", 3, 1),
        };
        ModelDeclPtr model;
        VarAssignPtr line = firstModelLine(tokens, model);
        ASSERT_TRUE(line);
        ConstantPtr value = line->getValue()->asConstant();
        ASSERT_TRUE(value);
        EXPECT_EQ(positionOf(value->getToken()), positionOf(tokens[6]));
    }
}

}  // namespace
}  // namespace Kelvo
