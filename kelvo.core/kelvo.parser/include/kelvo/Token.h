#pragma once

#include <kelvo/Position.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifdef SWIG
%include <kelvo/TokenKinds.def>
#else
#include <kelvo/TokenKinds.def>
#endif

namespace Kelvo {

// The numbers are part of the interface: hosts pass them across the binding.
#define KELVO_TOKEN_ENUMERATOR(name, ...) name,
enum class TokenType : std::int32_t {
    KELVO_TOKEN_KINDS(KELVO_TOKEN_ENUMERATOR, KELVO_TOKEN_ENUMERATOR, KELVO_TOKEN_ENUMERATOR, KELVO_TOKEN_ENUMERATOR)
};
#undef KELVO_TOKEN_ENUMERATOR

class Token {
public:
    TokenType type = TokenType::Uninitialized;
    std::string lexeme;
    line_t line = 0;
    col_t column = 0;

    Token() = default;
    // The binding shows these parameter names; they stay as they are.
    Token(TokenType _type, std::string _lexeme, line_t _line, col_t _column);
#ifndef SWIG
    // A token whose lexeme is the `size` bytes at `text`, built in place:
    // the tokenizer makes every token this way.
    Token(TokenType token_type, const char* text, std::size_t size, line_t at_line, col_t at_column)
        : type(token_type), lexeme(text, size), line(at_line), column(at_column) {}
#endif

    // Factories for tokens the system makes itself; all sit at line 0, column 0.
    static Token Uninitialized();
    static Token Invalid();
    static Token Identifier(std::string lexeme);
    static Token None();
    static Token Keyword(TokenType type);
    static Token Bool(bool value);
    static Token Real(double value);
    static Token Int(std::int64_t value);
    static Token String(std::string value);

    // The text of a string literal without its delimiters; empty for other kinds.
    static std::string extractString(const Token& token);

    bool operator==(const Token& other) const;
};

using TokenVector = std::vector<Token>;

}  // namespace Kelvo
