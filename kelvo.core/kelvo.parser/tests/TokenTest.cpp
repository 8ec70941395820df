/*
 * Pins the public Token value type. Its TokenType numbers and size are fixed; default construction
 * equals the Uninitialized factory; equality compares all four fields. Each factory yields a given
 * type and lexeme at position 0:0, and Token::extractString strips the delimiters of each string
 * kind or throws std::out_of_range on lexemes too short for them.
 */
#include <kelvo/Token.h>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kelvo::Token;
using TT = Kelvo::TokenType;

// Only sampled enumerators are pinned: the first one at 0, Arrow and Identifier at 13 and 14,
// Number, Is, Delete, EndOfInput and None. Inserting or reordering enumerators before any of them
// changes its number and fails here.
TEST(TokenTest, TypeNumbersAreFixed) {
    // Hosts pass these numbers across the binding.
    EXPECT_EQ(static_cast<int>(TT::LeftParen), 0);
    EXPECT_EQ(static_cast<int>(TT::Arrow), 13);
    EXPECT_EQ(static_cast<int>(TT::Identifier), 14);
    EXPECT_EQ(static_cast<int>(TT::Number), 18);
    EXPECT_EQ(static_cast<int>(TT::Is), 19);
    EXPECT_EQ(static_cast<int>(TT::Delete), 32);
    EXPECT_EQ(static_cast<int>(TT::EndOfInput), 33);
    EXPECT_EQ(static_cast<int>(TT::None), 36);
    // Also fixes the enum's storage at 4 bytes.
    EXPECT_EQ(sizeof(TT), 4u);
}

TEST(TokenTest, ConstructorsAndEquality) {
    // A default-constructed token equals the Uninitialized factory. None is a different value, so
    // the two states can be told apart.
    const Token made;
    EXPECT_EQ(made.type, TT::Uninitialized);
    EXPECT_EQ(made.lexeme, "");
    EXPECT_EQ(made.line, 0u);
    EXPECT_EQ(made.column, 0u);
    EXPECT_EQ(made, Token::Uninitialized());
    EXPECT_NE(Token::None(), Token::Uninitialized());
    EXPECT_NE(Token::None(), made);

    // Each NE case changes exactly one of column, line, lexeme or type, showing that equality
    // checks all four.
    const Token a(TT::Identifier, "x", 2, 5);
    EXPECT_EQ(a, Token(TT::Identifier, "x", 2, 5));
    EXPECT_NE(a, Token(TT::Identifier, "x", 2, 6));
    EXPECT_NE(a, Token(TT::Identifier, "x", 3, 5));
    EXPECT_NE(a, Token(TT::Identifier, "y", 2, 5));
    EXPECT_NE(a, Token(TT::String, "x", 2, 5));
    // Lexemes compare byte by byte, embedded NUL bytes included.
    EXPECT_NE(Token(TT::String, std::string("a\0b", 3), 1, 1), Token(TT::String, std::string("a\0c", 3), 1, 1));
}

TEST(TokenTest, Factories) {
    struct Case {
        const char* name;
        Token token;
        TT type;
        std::string lexeme;
    };
    const std::vector<Case> cases = {
        {"Uninitialized", Token::Uninitialized(), TT::Uninitialized, ""},
        {"Invalid", Token::Invalid(), TT::Invalid, ""},
        {"None", Token::None(), TT::None, ""},
        {"Identifier", Token::Identifier("mass"), TT::Identifier, "mass"},
        {"Keyword is", Token::Keyword(TT::Is), TT::Is, "is"},
        {"Keyword becomes", Token::Keyword(TT::Becomes), TT::Becomes, "becomes"},
        {"Keyword fn", Token::Keyword(TT::Fn), TT::Fn, "fn"},
        {"Keyword static", Token::Keyword(TT::Static), TT::Static, "static"},
        {"Keyword operator", Token::Keyword(TT::Operator), TT::Operator, "operator"},
        {"Keyword const", Token::Keyword(TT::Const), TT::Const, "const"},
        {"Keyword as", Token::Keyword(TT::As), TT::As, "as"},
        {"Keyword trait", Token::Keyword(TT::Trait), TT::Trait, "trait"},
        {"Keyword with", Token::Keyword(TT::With), TT::With, "with"},
        {"Keyword delete", Token::Keyword(TT::Delete), TT::Delete, ""},
        {"Keyword true", Token::Keyword(TT::True), TT::True, ""},
        {"Keyword false", Token::Keyword(TT::False), TT::False, ""},
        {"Keyword external", Token::Keyword(TT::External), TT::External, ""},
        {"Keyword import", Token::Keyword(TT::Import), TT::Import, ""},
        {"Keyword of a non-keyword", Token::Keyword(TT::Plus), TT::Plus, ""},
        {"Bool true", Token::Bool(true), TT::True, "true"},
        {"Bool false", Token::Bool(false), TT::False, "false"},
        {"Real 0.1", Token::Real(0.1), TT::Number, "0.100000"},
        {"Real 2.5", Token::Real(2.5), TT::Number, "2.500000"},
        {"Real negative", Token::Real(-3.0), TT::Number, "-3.000000"},
        {"Real huge", Token::Real(1e20), TT::Number, "100000000000000000000.000000"},
        {"Int -42", Token::Int(-42), TT::Number, "-42"},
        {"Int 0", Token::Int(0), TT::Number, "0"},
        {"Int min", Token::Int(std::numeric_limits<std::int64_t>::min()), TT::Number, "-9223372036854775808"},
        {"String", Token::String("abc"), TT::String, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token.type, c.type);
        EXPECT_EQ(c.token.lexeme, c.lexeme);
        EXPECT_EQ(c.token.line, 0u);
        EXPECT_EQ(c.token.column, 0u);
    }
    // The largest double prints in full, with no truncation.
    const Token largest = Token::Real(std::numeric_limits<double>::max());
    // Real lexemes have six decimals in fixed notation. The largest double has 309 digits before
    // the point, plus "." and six zeros, so 309 + 7 bytes.
    EXPECT_EQ(largest.lexeme.size(), 309u + 7u);
    EXPECT_EQ(largest.lexeme.substr(largest.lexeme.size() - 7), ".000000");
}

TEST(TokenTest, ExtractString) {
    struct Case {
        const char* name;
        Token token;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"string literal", Token(TT::String, "\"abc\"", 1, 1), "abc"},
        {"factory string has no quotes", Token::String("abc"), "b"},
        {"empty string literal", Token(TT::String, "\"\"", 1, 1), ""},
        {"single quote", Token(TT::String, "\"", 1, 1), ""},
        {"multiline", Token(TT::MultilineString, "\"\"\"a\nb\"\"\"", 1, 1), "a\nb"},
        {"multiline of six quotes", Token(TT::MultilineString, "\"\"\"\"\"\"", 1, 1), ""},
        {"multiline shorter than both ends", Token(TT::MultilineString, "\"\"\"ab", 1, 1), "ab"},
        {"relative", Token(TT::RelativeString, "@\"mesh.obj\"", 1, 1), "mesh.obj"},
        {"relative of two bytes", Token(TT::RelativeString, "@\"", 1, 1), ""},
        {"identifier", Token::Identifier("name"), ""},
        {"number", Token::Int(12), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Token::extractString(c.token), c.text);
    }
    // The throwing lexemes are shorter than their opening delimiter: 0 bytes for a String (opener
    // of 1), 2 for a multiline string (opener of 3), 1 for a relative string (opener of 2). A
    // lexeme exactly as long as its opener gives "" instead, as in the "single quote" and
    // "relative of two bytes" cases.
    EXPECT_THROW(Token::extractString(Token(TT::String, "", 1, 1)), std::out_of_range);
    EXPECT_THROW(Token::extractString(Token(TT::MultilineString, "\"\"", 1, 1)), std::out_of_range);
    EXPECT_THROW(Token::extractString(Token(TT::RelativeString, "@", 1, 1)), std::out_of_range);
}

}  // namespace
