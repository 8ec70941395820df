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

    void run();
    void scanToken();
    void addToken(TokenType type, std::size_t cut = 0);
    void pushToken(TokenType type, const char* lexeme, std::size_t size, line_t at_line,
                   col_t at_column);
    void scanString();
    void scanMultilineString(col_t opening_column);
    void scanRelativeString();
    void scanQuotedIdentifier();
    void scanIdentifier();
    void scanNumber();
    void reportError(error_code_t code, line_t at_line, col_t at_column);

    // The byte at `position`, or 0 at the end.
    char peek() const { return position < length ? text[position] : '\0'; }
    char peekAt(std::size_t offset) const {
        return position + offset < length ? text[position + offset] : '\0';
    }
    // Column of the next byte to read.
    col_t column() const { return position - line_start + 1; }
    // Column of the first byte of the token being scanned.
    col_t startColumn() const { return start - line_start + 1; }
    // Consumes one byte that is not a line feed.
    void consume() { ++position; }
    // Consumes one byte of any kind, keeping the line count.
    void consumeCountingLines();

    ErrorReporter& reporter;
    const char* text;
    std::size_t length;
    std::size_t start = 0;
    std::size_t position = 0;
    line_t line = 1;
    // Index of the first byte of the current line: every byte advances the
    // column by one and a line feed sets it back to 1, so the column is the
    // distance from here.
    std::size_t line_start = 0;
    const std::string& source_id;
    TokenVector tokens;
};

}  // namespace Kelvo
