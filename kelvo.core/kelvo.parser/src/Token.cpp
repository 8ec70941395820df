#include <kelvo/Token.h>

#include <cstdio>
#include <utility>

namespace Kelvo {

Token::Token(TokenType token_type, std::string text, line_t at_line, col_t at_column)
    : type(token_type), lexeme(std::move(text)), line(at_line), column(at_column) {}

Token Token::Uninitialized() { return Token(); }

Token Token::Invalid() { return Token(TokenType::Invalid, {}, 0, 0); }

Token Token::Identifier(std::string lexeme) { return Token(TokenType::Identifier, std::move(lexeme), 0, 0); }

Token Token::None() { return Token(TokenType::None, {}, 0, 0); }

namespace {

struct KeywordSpelling {
    const char* text = "";
    bool synthesised = false;  // whether Token::Keyword gives it
};

// The spelling of a keyword kind; empty for every other kind.
constexpr KeywordSpelling keywordSpelling(TokenType type) {
#define KELVO_NOT_A_KEYWORD(...)
#define KELVO_KEYWORD_SPELLING(name, spelling, spelled) \
    case TokenType::name: return {spelling, spelled};
    switch (type) {
        // Only the second slot of the table, the keyword kinds, expands to cases; the other three
        // slots expand to nothing.
        KELVO_TOKEN_KINDS(KELVO_NOT_A_KEYWORD, KELVO_KEYWORD_SPELLING, KELVO_NOT_A_KEYWORD, KELVO_NOT_A_KEYWORD)
        default: return {};
    }
#undef KELVO_KEYWORD_SPELLING
#undef KELVO_NOT_A_KEYWORD
}

}  // namespace

Token Token::Keyword(TokenType type) {
    const KeywordSpelling spelling = keywordSpelling(type);
    // A keyword whose table entry is not marked synthesised gets an empty lexeme.
    return Token(type, spelling.synthesised ? spelling.text : "", 0, 0);
}

Token Token::Bool(bool value) {
    const TokenType type = value ? TokenType::True : TokenType::False;
    return Token(type, keywordSpelling(type).text, 0, 0);
}

Token Token::Real(double value) {
    char buffer[512];
    // "%f" always gives six decimals: 2.5 becomes "2.500000".
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return Token(TokenType::Number, buffer, 0, 0);
}

Token Token::Int(std::int64_t value) { return Token(TokenType::Number, std::to_string(value), 0, 0); }

Token Token::String(std::string value) { return Token(TokenType::String, std::move(value), 0, 0); }

namespace {
// Text after `lead` bytes and before `tail` bytes; throws std::out_of_range
// when the lexeme is shorter than the leading part.
std::string strip(const std::string& lexeme, std::size_t lead, std::size_t tail) {
    std::string rest = lexeme.substr(lead);
    // When fewer than `tail` bytes remain, they are kept unstripped.
    return rest.size() >= tail ? rest.substr(0, rest.size() - tail) : rest;
}
}  // namespace

std::string Token::extractString(const Token& token) {
    switch (token.type) {
        // For "ab" in quotes, substr(1) leaves ab plus the closing quote, and dropping one byte
        // leaves ab.
        case TokenType::String: return strip(token.lexeme, 1, 1);
        case TokenType::MultilineString: return strip(token.lexeme, 3, 3);
        case TokenType::RelativeString: return strip(token.lexeme, 2, 1);
        default: return {};
    }
}

bool Token::operator==(const Token& other) const {
    return type == other.type && line == other.line && column == other.column && lexeme == other.lexeme;
}

}  // namespace Kelvo
