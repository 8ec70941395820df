#pragma once

// The tokens of one model text in the form the parser reads: twelve bytes a
// token (where it starts in the text, its line, its length and type), its
// lexeme left in the text and its column found from a table of where each
// line starts. A list of Token objects takes more than four times the room,
// plus a heap block for every long lexeme; for a large text that memory,
// fresh from the system, costs more to clear than the tokenizing itself.
// Token objects are made only where a caller asks for them.

#include <kelvo/CompactToken.h>
#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo {

class ErrorReporter;

namespace detail {

class LexedText {
public:
    // An empty list over `text`, which must outlive it, with room reserved
    // for `expected_tokens` tokens and `expected_lines` lines.
    LexedText(const char* text, std::size_t expected_tokens, std::size_t expected_lines = 0);
    // The tokens of a list, in a text of their lexemes owned by the result.
    static LexedText fromTokens(TokenVector const& tokens);

    // Appends any token; `lexeme` lies in the text.
    void push(TokenType type, const char* lexeme, std::size_t size, line_t line, col_t column);

    // For the tokenizer, which reads the text front to back: the line after
    // the last one starts at `at` (the first line too).
    [[gnu::always_inline]] void startLine(const char* at) {
        line_starts.push_back(static_cast<std::uint32_t>(at - text));
    }
    // For the tokenizer: a token that starts at `start` on the line last
    // started, at `column`; its lexeme is `start` itself or, for a quoted
    // name, the byte after it.
    [[gnu::always_inline]] void push(TokenType type, const char* start, const char* lexeme, std::size_t size,
                                     line_t line, col_t column) {
        const auto offset = static_cast<std::uint64_t>(start - text);
        if (offset <= max_narrow && size <= max_narrow_length && line <= max_narrow) [[likely]] {
            const std::uint32_t quoted = lexeme == start ? 0 : quoted_mark;
            tokens.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(line),
                              static_cast<std::uint32_t>(size << 8) | static_cast<std::uint8_t>(type) | quoted});
        } else {
            pushWide(type, static_cast<std::uint64_t>(lexeme - text), size, line, column);
        }
    }

    // For the tokenizer, which reads the text front to back: a token, or a
    // part of one, at `line` and `column` could not be read; it was reported
    // and left out.
    void noteLostToken(line_t line, col_t column) {
        const Place place{line, column};
        if (lost_tokens.empty() || lost_tokens.back() < place) {
            lost_tokens.push_back(place);
        }
    }
    // A triple-quoted text at `line` and `column` that is never closed: it
    // takes in the lines up to the next declaration, and is left out. A text
    // holds one at most.
    void noteUnclosedText(line_t line, col_t column) {
        noteLostToken(line, column);
        unclosed_text = Place{line, column};
    }
    // Whether the unclosed text lies after the token `before` and up to the
    // token `after`.
    bool unclosedTextBetween(std::size_t before, std::size_t after) const {
        if (!unclosed_text) {
            return false;
        }
        const Place from{line(before), column(before)};
        return from < *unclosed_text && !(Place{line(after), column(after)} < *unclosed_text);
    }
    // Whether a token that begins on `line` was left out.
    bool lostTokenOn(line_t line) const {
        if (lost_tokens.empty()) {
            return false;
        }
        auto found = std::lower_bound(lost_tokens.begin(), lost_tokens.end(), Place{line, 0});
        return found != lost_tokens.end() && found->line == line;
    }
    // Whether a token was left out after the token `before` (or, with none,
    // from the start) and up to the token `after` (or, with none, the end).
    bool lostTokenBetween(std::optional<std::size_t> before, std::optional<std::size_t> after) const {
        if (lost_tokens.empty()) {
            return false;
        }
        const Place from = before ? Place{line(*before), column(*before)} : Place{0, 0};
        auto found = std::upper_bound(lost_tokens.begin(), lost_tokens.end(), from);
        if (found == lost_tokens.end()) {
            return false;
        }
        return !after || !(Place{line(*after), column(*after)} < *found);
    }

    std::size_t size() const { return tokens.size(); }
    bool empty() const { return tokens.empty(); }

    // Read for every token the parser takes: kept inline however large the
    // functions that call them grow.

    [[gnu::always_inline]] TokenType type(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].type : narrowType(token);
    }
    [[gnu::always_inline]] line_t line(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].line : token.line;
    }
    [[gnu::always_inline]] col_t column(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].column : narrowColumn(token);
    }
    [[gnu::always_inline]] TokenView view(std::size_t index) const {
        const Narrow& token = tokens[index];
        if (isWide(token)) {
            const Wide& wide = wides[token.offset];
            return {wide.type, wide.line, wide.column, {text + wide.offset, wide.length}};
        }
        const std::size_t lexeme_offset = token.offset + ((token.length_and_type & quoted_mark) != 0 ? 1 : 0);
        return {narrowType(token), token.line, narrowColumn(token), {text + lexeme_offset, token.length_and_type >> 8}};
    }

    // The tokens as the public Token form.
    TokenVector toTokens() const;
    // Room for advice to the system; only the tokenizer uses it.
    void adviseHugePages();

private:
    struct Narrow {
        std::uint32_t offset;  // of the token's first byte; for a wide token, its index among them
        std::uint32_t line;
        // The length above the low byte; in it the type, with the quoted mark
        // where the lexeme starts one byte after the token.
        std::uint32_t length_and_type;
    };
    // A token whose position or length does not fit the narrow form (only
    // texts of gigabytes have them), or whose column is not where its line
    // starts says (tokens made by other means than the tokenizer).
    struct Wide {
        TokenType type;
        std::uint64_t offset;  // of the lexeme
        std::size_t length;
        line_t line;
        col_t column;
    };
    static constexpr std::uint64_t max_narrow = 0xffffffffu;
    static constexpr std::uint64_t max_narrow_length = 0xffffffu - 1;
    static constexpr std::uint32_t wide_marker = 0xff;
    static constexpr std::uint32_t quoted_mark = 0x80;
    static constexpr std::uint32_t type_bits = 0x7f;

    static bool isWide(const Narrow& token) { return (token.length_and_type & 0xff) == wide_marker; }
    static TokenType narrowType(const Narrow& token) {
        return static_cast<TokenType>(token.length_and_type & type_bits);
    }
    // A narrow token's line start is always in the table: it lies at or
    // before the token, so it fits 32 bits too.
    col_t narrowColumn(const Narrow& token) const { return col_t(token.offset - line_starts[token.line - 1]) + 1; }
    void pushWide(TokenType type, std::uint64_t offset, std::size_t size, line_t line, col_t column);

    const char* text;
    std::unique_ptr<char[]> owned_text;  // for a list made from Token objects
    std::vector<Narrow> tokens;
    std::vector<Wide> wides;
    // Where each line starts in the text, the first line first; only lines
    // the tokenizer started, so every narrow token's line is here.
    std::vector<std::uint32_t> line_starts;
    struct Place {
        line_t line;
        col_t column;
        bool operator<(const Place& other) const {
            return line < other.line || (line == other.line && column < other.column);
        }
    };
    std::vector<Place> lost_tokens;  // ascending
    std::optional<Place> unclosed_text;
};

// The tokens of a text, as Tokenizer::tokenize finds them and with the same
// errors reported.
LexedText lexText(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter);

}  // namespace detail
}  // namespace Kelvo
