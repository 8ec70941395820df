#pragma once

#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <string>

namespace Kelvo {

class ErrorReporter;

// Turns the bytes of one model text into tokens in a single forward pass.
// Malformed pieces of text are reported to the reporter and skipped; the
// result always ends with one EndOfInput token.
class Tokenizer {
public:
    // Never throws for any content of the text; a NUL byte does not end it.
    static TokenVector tokenize(const char* text, std::size_t length, const std::string& source_id,
                                ErrorReporter& reporter);

private:
    Tokenizer(const char* text, std::size_t length, const std::string& source_id,
              ErrorReporter& reporter);

    void reserveTokens();
    void run();
    void pushToken(TokenType type, const char* lexeme, std::size_t size, line_t at_line,
                   col_t at_column);
    void reportError(error_code_t code, line_t at_line, col_t at_column);

    ErrorReporter& reporter;
    const char* text;
    std::size_t length;
    const std::string& source_id;
    TokenVector tokens;
};

}  // namespace Kelvo
