/*
 * Checks how Constant strips string delimiters in asString, when it counts as a model reference,
 * and what unbind clears. The delimiter tests cover plain, relative and multiline strings,
 * including empty bodies and lexemes too short for their delimiters.
 */
#include <kelvo/Constant.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Kelvo;

namespace {

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), Token(TokenType::Identifier, name, 1, 1), Token::None(), {}, {}, {},
                                    {}, {});
}

}  // namespace

// One quote is stripped from each end of a String, "@" plus a quote from the front of a
// RelativeString, and three quotes from each end of a MultilineString; other token types give an
// empty string.
TEST(ConstantTest, AsStringStripsTheDelimitersOfStringLiterals) {
    struct Case {
        TokenType type;
        std::string lexeme;
        std::string expected;
    } cases[] = {
        {TokenType::String, "\"abc\"", "abc"},
        {TokenType::String, "\"\"", ""},
        {TokenType::RelativeString, "@\"abc\"", "abc"},
        {TokenType::RelativeString, "@\"\"", ""},
        {TokenType::MultilineString, "\"\"\"abc\"\"\"", "abc"},
        {TokenType::MultilineString, "\"\"\"a\nb\"\"\"", "a\nb"},
        {TokenType::MultilineString, "\"\"\"\"\"\"", ""},
        {TokenType::MultilineString, "\"\"\"ab", "ab"},  // shorter than both delimiters
        {TokenType::Number, "42", ""},
        {TokenType::Identifier, "abc", ""},
        {TokenType::True, "true", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.lexeme);
        EXPECT_EQ(Constant::create(Token(c.type, c.lexeme, 1, 1))->asString(), c.expected);
    }
}

// Each lexeme is shorter than its opening delimiter, for example "@" alone where "@" plus a quote
// is expected, so the cut throws std::out_of_range.
TEST(ConstantTest, AsStringOfALexemeShorterThanItsOpeningDelimiterThrows) {
    EXPECT_THROW(Constant::create(Token(TokenType::String, "", 1, 1))->asString(), std::out_of_range);
    EXPECT_THROW(Constant::create(Token(TokenType::RelativeString, "@", 1, 1))->asString(), std::out_of_range);
    EXPECT_THROW(Constant::create(Token(TokenType::MultilineString, "\"\"", 1, 1))->asString(), std::out_of_range);
}

// Only an Identifier constant whose type is a model declaration counts as a model reference; no
// type, a primitive type or a Number token all give false.
TEST(ConstantTest, ModelReferenceNeedsAnIdentifierTypedByAModel) {
    auto identifier = Constant::create(Token(TokenType::Identifier, "x", 1, 1));
    EXPECT_FALSE(identifier->isModelReference());  // no type bound
    identifier->setType(model("M"));
    EXPECT_TRUE(identifier->isModelReference());
    identifier->setType(PrimitiveType::create(PrimitiveType::Real));
    EXPECT_FALSE(identifier->isModelReference());

    auto number = Constant::create(Token(TokenType::Number, "1", 1, 1));
    number->setType(model("M"));
    EXPECT_FALSE(number->isModelReference());
}

// unbind clears both the declaration and the type but keeps the token with its lexeme.
TEST(ConstantTest, UnbindClearsDeclarationAndType) {
    auto constant = Constant::create(Token(TokenType::Identifier, "x", 1, 1));
    constant->setDeclaration(model("M"));
    constant->setType(model("M"));
    constant->unbind();
    EXPECT_FALSE(constant->getDeclaration());
    EXPECT_FALSE(constant->getType());
    EXPECT_EQ(constant->getToken().lexeme, "x");
}
