#pragma once

// The tokens of one model text in the form the parser reads: sixteen bytes a
// token, its lexeme left in the text. A list of Token objects takes more than
// three times the room, plus a heap block for every long lexeme; for a large
// text that memory, fresh from the system, costs more to clear than the
// tokenizing itself. Token objects are made only where a caller asks for them.

#include <kelvo/CompactToken.h>
#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

class ErrorReporter;

namespace detail {

class LexedText {
public:
    // An empty list over `text`, which must outlive it; `expected_tokens` is
    // room to reserve.
    LexedText(const char* text, std::size_t expected_tokens);
    // The tokens of a list, in a text of their lexemes owned by the result.
    static LexedText fromTokens(TokenVector const& tokens);

    void push(TokenType type, const char* lexeme, std::size_t size, line_t line, col_t column) {
        const auto offset = static_cast<std::uint64_t>(lexeme - text);
        if (offset <= max_narrow && size <= max_narrow_length && line <= max_narrow && column <= max_narrow) {
            tokens.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(line),
                              static_cast<std::uint32_t>(column),
                              static_cast<std::uint32_t>(size << 8) | static_cast<std::uint8_t>(type)});
        } else {
            pushWide(type, offset, size, line, column);
        }
    }

    std::size_t size() const { return tokens.size(); }
    bool empty() const { return tokens.empty(); }

    TokenType type(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].type : static_cast<TokenType>(token.length_and_type & 0xff);
    }
    line_t line(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].line : token.line;
    }
    col_t column(std::size_t index) const {
        const Narrow& token = tokens[index];
        return isWide(token) ? wides[token.offset].column : token.column;
    }
    TokenView view(std::size_t index) const {
        const Narrow& token = tokens[index];
        if (isWide(token)) {
            const Wide& wide = wides[token.offset];
            return {wide.type, wide.line, wide.column, {text + wide.offset, wide.length}};
        }
        return {static_cast<TokenType>(token.length_and_type & 0xff),
                token.line,
                token.column,
                {text + token.offset, token.length_and_type >> 8}};
    }

    // The tokens as the public Token form.
    TokenVector toTokens() const;
    // Room for advice to the system; only the tokenizer uses it.
    void adviseHugePages();

private:
    struct Narrow {
        std::uint32_t offset;  // of the lexeme in the text; for a wide token, its index among them
        std::uint32_t line;
        std::uint32_t column;
        std::uint32_t length_and_type;  // the length above the low byte, the type in it
    };
    // A token whose position or length does not fit the narrow form; only
    // texts of gigabytes have them.
    struct Wide {
        TokenType type;
        std::uint64_t offset;
        std::size_t length;
        line_t line;
        col_t column;
    };
    static constexpr std::uint64_t max_narrow = 0xffffffffu;
    static constexpr std::uint64_t max_narrow_length = 0xffffffu - 1;
    static constexpr std::uint32_t wide_marker = 0xff;

    static bool isWide(const Narrow& token) { return (token.length_and_type & 0xff) == wide_marker; }
    void pushWide(TokenType type, std::uint64_t offset, std::size_t size, line_t line, col_t column);

    const char* text;
    std::unique_ptr<char[]> owned_text;  // for a list made from Token objects
    std::vector<Narrow> tokens;
    std::vector<Wide> wides;
};

// The tokens of a text, as Tokenizer::tokenize finds them and with the same
// errors reported.
LexedText lexText(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter);

}  // namespace detail
}  // namespace Kelvo
