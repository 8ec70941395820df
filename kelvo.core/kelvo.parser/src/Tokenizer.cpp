#include <kelvo/Tokenizer.h>

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdint>
#endif

namespace Kelvo {

namespace {

using ErrorCodes::EmptyQuotedIdentifier;
using ErrorCodes::InvalidCharacter;
using ErrorCodes::Unterminated;

// Every keyword of the language, sorted by spelling; an identifier is compared
// only with the entries that share its first letter. Matching is exact and
// case-sensitive.
constexpr std::array<std::pair<std::string_view, TokenType>, 14> keywords{{
    {"as", TokenType::As},
    {"becomes", TokenType::Becomes},
    {"const", TokenType::Const},
    {"delete", TokenType::Delete},
    {"external", TokenType::External},
    {"false", TokenType::False},
    {"fn", TokenType::Fn},
    {"import", TokenType::Import},
    {"is", TokenType::Is},
    {"operator", TokenType::Operator},
    {"static", TokenType::Static},
    {"trait", TokenType::Trait},
    {"true", TokenType::True},
    {"with", TokenType::With},
}};

constexpr bool keywordsSorted() {
    for (std::size_t i = 1; i < keywords.size(); ++i) {
        if (!(keywords[i - 1].first < keywords[i].first)) return false;
    }
    return true;
}
static_assert(keywordsSorted(), "the keyword table must stay sorted for its index");

// For each lowercase first letter, the range of keywords that begin with it.
struct KeywordRange {
    unsigned char first = 0;
    unsigned char last = 0;
};

constexpr std::array<KeywordRange, 26> makeKeywordIndex() {
    std::array<KeywordRange, 26> index{};
    for (std::size_t i = keywords.size(); i-- > 0;) {
        KeywordRange& range = index[keywords[i].first[0] - 'a'];
        if (range.first == range.last) range.last = static_cast<unsigned char>(i + 1);
        range.first = static_cast<unsigned char>(i);
    }
    return index;
}

constexpr std::array<KeywordRange, 26> keywordIndex = makeKeywordIndex();

TokenType identifierType(const char* lexeme, std::size_t size) {
    const unsigned first = static_cast<unsigned char>(lexeme[0]) - 'a';
    if (first >= 26) return TokenType::Identifier;
    const KeywordRange range = keywordIndex[first];
    for (std::size_t i = range.first; i < range.last; ++i) {
        const std::string_view keyword = keywords[i].first;
        if (keyword.size() == size && std::equal(keyword.begin(), keyword.end(), lexeme)) {
            return keywords[i].second;
        }
    }
    return TokenType::Identifier;
}

enum CharClass : unsigned char {
    Digit = 1,
    IdentifierStart = 2,
};

constexpr std::array<unsigned char, 256> makeCharClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = '0'; c <= '9'; ++c) classes[c] = Digit;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = IdentifierStart;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = IdentifierStart;
    classes['_'] = IdentifierStart;
    return classes;
}

constexpr std::array<unsigned char, 256> charClasses = makeCharClasses();

inline bool isDigit(char c) { return charClasses[static_cast<unsigned char>(c)] & Digit; }
inline bool isIdentifierChar(char c) { return charClasses[static_cast<unsigned char>(c)] != 0; }

// Large token lists are written once, front to back, into fresh memory; on
// Linux, huge pages cut the cost of faulting that memory in several-fold.
// Only a hint: nothing changes where the system declines it.
void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (bytes < 4 * hugePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace

Tokenizer::Tokenizer(const char* text, std::size_t length, const std::string& source_id,
                     ErrorReporter& reporter)
    : reporter(reporter), text(text), length(text ? length : 0), source_id(source_id) {}

TokenVector Tokenizer::tokenize(const char* text, std::size_t length, const std::string& source_id,
                                ErrorReporter& reporter) {
    Tokenizer tokenizer(text, length, source_id, reporter);
    tokenizer.run();
    return std::move(tokenizer.tokens);
}

void Tokenizer::run() {
    // Dense model text has a token for every four or five bytes. Reserving
    // for that up front spares the moves of regrowth; capacity that is never
    // written costs address space only. Where even the address space is
    // refused, the list simply grows as it fills.
    try {
        tokens.reserve(length / 4 + 1);
        adviseHugePages(tokens.data(), tokens.capacity() * sizeof(Token));
    } catch (const std::exception&) {
    }
    while (position < length) {
        // Spaces between tokens are skipped here, before the dispatch on the
        // byte, since most tokens are followed by one.
        if (text[position] == ' ') {
            ++position;
            continue;
        }
        start = position;
        scanToken();
    }
    tokens.emplace_back(TokenType::EndOfInput, std::string(), line, column());
}

void Tokenizer::reportError(error_code_t code, line_t at_line, col_t at_column) {
    reporter.reportError(Error::create(code, at_line, at_column, source_id));
}

void Tokenizer::addToken(TokenType type, std::size_t cut) {
    pushToken(type, text + start, position - start - cut, line, startColumn());
}

void Tokenizer::pushToken(TokenType type, const char* lexeme, std::size_t size, line_t at_line,
                          col_t at_column) {
    // The lexeme is written straight into the token held by the vector.
    Token& token = tokens.emplace_back();
    token.type = type;
    token.lexeme.assign(lexeme, size);
    token.line = at_line;
    token.column = at_column;
}

void Tokenizer::consumeCountingLines() {
    if (text[position++] == '\n') {
        ++line;
        line_start = position;
    }
}

void Tokenizer::scanToken() {
    const char c = text[position];
    consume();
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
            // Indentation comes in runs; skip them in one go.
            while (position < length &&
                   (text[position] == ' ' || text[position] == '\t' || text[position] == '\r')) {
                consume();
            }
            break;
        case '\n':
            ++line;
            line_start = position;
            break;
        case '#':
            while (position < length && text[position] != '\n') consume();
            break;
        case '(': addToken(TokenType::LeftParen); break;
        case ')': addToken(TokenType::RightParen); break;
        case '{': addToken(TokenType::LeftBrace); break;
        case '}': addToken(TokenType::RightBrace); break;
        case '[': addToken(TokenType::LeftBracket); break;
        case ']': addToken(TokenType::RightBracket); break;
        case ',': addToken(TokenType::Comma); break;
        case ':': addToken(TokenType::Colon); break;
        case '+': addToken(TokenType::Plus); break;
        case '*': addToken(TokenType::Star); break;
        case '/': addToken(TokenType::Slash); break;
        case '-':
            if (peek() == '>') {
                consume();
                addToken(TokenType::Arrow);
            } else {
                addToken(TokenType::Minus);
            }
            break;
        case '.':
            if (isDigit(peek())) {
                scanNumber();
            } else {
                addToken(TokenType::Dot);
            }
            break;
        case '"':
            if (position + 1 < length && text[position] == '"' && text[position + 1] == '"') {
                const col_t opening_column = startColumn();
                consume();
                consume();
                scanMultilineString(opening_column);
            } else {
                scanString();
            }
            break;
        case '@': scanRelativeString(); break;
        case '`': scanQuotedIdentifier(); break;
        default:
            if (isDigit(c)) {
                scanNumber();
            } else if (isIdentifierChar(c)) {
                scanIdentifier();
            } else {
                reportError(InvalidCharacter, line, column());
                // The byte after the offending one is skipped too, but never a
                // line feed (the line count would go wrong) and never past the end.
                if (position < length && text[position] != '\n') consume();
            }
            break;
    }
}

void Tokenizer::scanString() {
    // No escape sequences: the first double quote ends the string.
    while (true) {
        if (position >= length || text[position] == '\n') {
            reportError(Unterminated, line, column());
            return;
        }
        if (text[position] == '"') {
            consume();
            addToken(TokenType::String);
            return;
        }
        consume();
    }
}

void Tokenizer::scanMultilineString(col_t opening_column) {
    const line_t opening_line = line;
    while (position < length) {
        if (text[position] == '"' && peekAt(1) == '"' && peekAt(2) == '"') {
            break;
        }
        consumeCountingLines();
    }
    if (position >= length) {
        reportError(Unterminated, line, column());
        return;
    }
    position += 3;
    pushToken(TokenType::MultilineString, text + start, position - start, opening_line,
              opening_column);
}

void Tokenizer::scanRelativeString() {
    if (position >= length) {
        reportError(ErrorCodes::UnexpectedEndOfInput, line, column());
        return;
    }
    if (text[position] != '"') {
        reportError(InvalidCharacter, line, column());
        while (position < length && text[position] != '\n') consume();
        return;
    }
    consume();
    while (true) {
        if (position >= length || text[position] == '\n') {
            reportError(Unterminated, line, column());
            return;
        }
        if (text[position] == '"') {
            consume();
            addToken(TokenType::RelativeString);
            return;
        }
        consume();
    }
}

void Tokenizer::scanQuotedIdentifier() {
    while (position < length && text[position] != '`') {
        if (text[position] == '\n') {
            reportError(Unterminated, line, column());
            return;
        }
        consume();
    }
    if (position >= length) {
        reportError(Unterminated, line, column());
        return;
    }
    consume();
    const col_t opening_column = startColumn();
    if (position - start == 2) {
        reportError(EmptyQuotedIdentifier, line, opening_column);
    }
    pushToken(TokenType::Identifier, text + start + 1, position - start - 2, line, opening_column);
}

void Tokenizer::scanIdentifier() {
    while (position < length && isIdentifierChar(text[position])) consume();
    const std::size_t size = position - start;
    pushToken(identifierType(text + start, size), text + start, size, line, startColumn());
}

void Tokenizer::scanNumber() {
    auto consumeDigits = [this] {
        while (position < length && isDigit(text[position])) consume();
    };

    consumeDigits();
    if (position >= length) {
        addToken(TokenType::Number);
        return;
    }
    // One fractional part per number, also after a leading dot: ".5.3" is one
    // number, "1.2.3" is "1.2" followed by ".3".
    if (text[position] == '.') {
        const bool fraction_follows = isDigit(peekAt(1));
        consume();
        if (!fraction_follows) {
            addToken(TokenType::Number);
            return;
        }
        consumeDigits();
        if (position >= length) {
            addToken(TokenType::Number);
            return;
        }
    }
    if (text[position] == 'e' || text[position] == 'E') {
        consume();
        std::size_t cut = 1;
        if (peek() == '-') {
            consume();
            cut = 2;
        }
        if (position < length && isDigit(text[position])) {
            consumeDigits();
            addToken(TokenType::Number);
            return;
        }
        reportError(ErrorCodes::UnexpectedToken, line, column());
        addToken(TokenType::Number, cut);
        while (position < length && text[position] != ' ' && text[position] != '\t' &&
               text[position] != '\n') {
            consume();
        }
        return;
    }
    addToken(TokenType::Number);
}

}  // namespace Kelvo
