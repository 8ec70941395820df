#include <kelvo/Tokenizer.h>

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>

#include <array>
#include <cstring>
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
        if (keyword.size() != size) continue;
        // The first letters are equal already. A plain loop: keywords are a
        // few bytes long, shorter than the set-up of a library compare.
        std::size_t at = 1;
        while (at < size && keyword[at] == lexeme[at]) ++at;
        if (at == size) return keywords[i].second;
    }
    return TokenType::Identifier;
}

// What the first byte of a token decides; the main loop switches on it.
enum class Lead : unsigned char {
    Invalid,   // any byte the language does not use outside strings and comments
    Blank,     // space, tab, carriage return
    LineFeed,
    Comment,   // '#', up to the end of the line
    Single,    // a token of exactly this byte, typed by singleByteTypes
    Minus,     // '-' or the arrow "->"
    Dot,       // '.' or a number such as ".5"
    Quote,     // a string, or a multi-line string between three quotes
    At,        // a relative string @"..."
    Backtick,  // a quoted identifier
    Digit,
    Letter,    // letters and '_'
};

struct ByteTables {
    std::array<Lead, 256> lead{};
    std::array<TokenType, 256> single{};
    // Bytes that continue an identifier: letters, digits and '_'.
    std::array<bool, 256> identifier{};
    std::array<bool, 256> digit{};
    std::array<bool, 256> blank{};
};

constexpr ByteTables makeByteTables() {
    ByteTables tables{};
    for (auto& lead : tables.lead) lead = Lead::Invalid;
    for (auto& type : tables.single) type = TokenType::Invalid;
    auto single = [&tables](unsigned char c, TokenType type) {
        tables.lead[c] = Lead::Single;
        tables.single[c] = type;
    };
    single('(', TokenType::LeftParen);
    single(')', TokenType::RightParen);
    single('{', TokenType::LeftBrace);
    single('}', TokenType::RightBrace);
    single('[', TokenType::LeftBracket);
    single(']', TokenType::RightBracket);
    single(',', TokenType::Comma);
    single(':', TokenType::Colon);
    single('+', TokenType::Plus);
    single('*', TokenType::Star);
    single('/', TokenType::Slash);
    for (unsigned char c : {' ', '\t', '\r'}) {
        tables.lead[c] = Lead::Blank;
        tables.blank[c] = true;
    }
    tables.lead['\n'] = Lead::LineFeed;
    tables.lead['#'] = Lead::Comment;
    tables.lead['-'] = Lead::Minus;
    tables.lead['.'] = Lead::Dot;
    tables.lead['"'] = Lead::Quote;
    tables.lead['@'] = Lead::At;
    tables.lead['`'] = Lead::Backtick;
    for (int c = '0'; c <= '9'; ++c) {
        tables.lead[c] = Lead::Digit;
        tables.digit[c] = true;
        tables.identifier[c] = true;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        tables.lead[c] = Lead::Letter;
        tables.identifier[c] = true;
        tables.lead[c - 'a' + 'A'] = Lead::Letter;
        tables.identifier[c - 'a' + 'A'] = true;
    }
    tables.lead['_'] = Lead::Letter;
    tables.identifier['_'] = true;
    return tables;
}

constexpr ByteTables bytes = makeByteTables();

inline unsigned char byteAt(const char* at) { return static_cast<unsigned char>(*at); }
inline bool isDigit(const char* at) { return bytes.digit[byteAt(at)]; }
inline bool isIdentifierByte(const char* at) { return bytes.identifier[byteAt(at)]; }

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
    tokenizer.reserveTokens();
    tokenizer.run();
    return std::move(tokenizer.tokens);
}

void Tokenizer::reserveTokens() {
    // Dense model text has a token for every four or five bytes. Reserving
    // for that up front spares the moves of regrowth; capacity that is never
    // written costs address space only. Where even the address space is
    // refused, the list simply grows as it fills.
    try {
        tokens.reserve(length / 4 + 1);
        adviseHugePages(tokens.data(), tokens.capacity() * sizeof(Token));
    } catch (const std::exception&) {
    }
}

void Tokenizer::reportError(error_code_t code, line_t at_line, col_t at_column) {
    reporter.reportError(Error::create(code, at_line, at_column, source_id));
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

// The scanning state lives in locals of this one function, so that it stays
// in registers across the whole pass; only tokens and errors leave it. Every
// byte advances the column by one and a line feed sets it back to 1, so a
// column is the distance from the first byte of its line.
void Tokenizer::run() {
    const char* const end = text + length;
    const char* p = text;
    line_t line = 1;
    const char* line_start = text;
    auto columnOf = [&line_start](const char* at) { return col_t(at - line_start) + 1; };

    // Consumes the rest of a number whose first byte (a digit, or a dot
    // before a digit) is consumed already.
    auto scanNumber = [&](const char* start) {
        auto skipDigits = [&] {
            while (p < end && isDigit(p)) ++p;
        };
        skipDigits();
        // One fractional part per number, also after a leading dot: ".5.3" is
        // one number, "1.2.3" is "1.2" followed by ".3".
        if (p < end && *p == '.') {
            const bool fraction_follows = p + 1 < end && isDigit(p + 1);
            ++p;
            if (!fraction_follows) {
                // "1." keeps its dot and takes no exponent.
                pushToken(TokenType::Number, start, std::size_t(p - start), line, columnOf(start));
                return;
            }
            skipDigits();
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            std::size_t cut = 1;
            if (p < end && *p == '-') {
                ++p;
                cut = 2;
            }
            if (p < end && isDigit(p)) {
                skipDigits();
            } else {
                // A malformed exponent: the number stands without it and the
                // rest of the word is dropped.
                reportError(ErrorCodes::UnexpectedToken, line, columnOf(p));
                pushToken(TokenType::Number, start, std::size_t(p - start) - cut, line, columnOf(start));
                while (p < end && *p != ' ' && *p != '\t' && *p != '\n') ++p;
                return;
            }
        }
        pushToken(TokenType::Number, start, std::size_t(p - start), line, columnOf(start));
    };

    // Consumes a one-line string whose opening quote (and, for a relative
    // string, its '@') is consumed already. There are no escape sequences: the
    // first double quote ends the string.
    auto scanString = [&](TokenType type, const char* start) {
        while (p < end && *p != '"' && *p != '\n') ++p;
        if (p == end || *p == '\n') {
            reportError(Unterminated, line, columnOf(p));
            return;
        }
        ++p;
        pushToken(type, start, std::size_t(p - start), line, columnOf(start));
    };

    while (p < end) {
        const char* const start = p;
        const unsigned char c = byteAt(p++);
        switch (bytes.lead[c]) {
            case Lead::Blank:
                // Indentation comes in runs; skip them in one go.
                while (p < end && bytes.blank[byteAt(p)]) ++p;
                break;
            case Lead::LineFeed:
                ++line;
                line_start = p;
                break;
            case Lead::Comment:
                if (const void* feed = std::memchr(p, '\n', std::size_t(end - p))) {
                    p = static_cast<const char*>(feed);
                } else {
                    p = end;
                }
                break;
            case Lead::Single: pushToken(bytes.single[c], start, 1, line, columnOf(start)); break;
            case Lead::Minus:
                if (p < end && *p == '>') {
                    ++p;
                    pushToken(TokenType::Arrow, start, 2, line, columnOf(start));
                } else {
                    pushToken(TokenType::Minus, start, 1, line, columnOf(start));
                }
                break;
            case Lead::Dot:
                if (p < end && isDigit(p)) {
                    scanNumber(start);
                } else {
                    pushToken(TokenType::Dot, start, 1, line, columnOf(start));
                }
                break;
            case Lead::Digit: scanNumber(start); break;
            case Lead::Letter: {
                while (p < end && isIdentifierByte(p)) ++p;
                const std::size_t size = std::size_t(p - start);
                pushToken(identifierType(start, size), start, size, line, columnOf(start));
                break;
            }
            case Lead::Quote:
                if (end - p >= 2 && p[0] == '"' && p[1] == '"') {
                    const line_t opening_line = line;
                    const col_t opening_column = columnOf(start);
                    p += 2;
                    while (p < end &&
                           !(*p == '"' && end - p >= 3 && p[1] == '"' && p[2] == '"')) {
                        if (*p++ == '\n') {
                            ++line;
                            line_start = p;
                        }
                    }
                    if (p == end) {
                        reportError(Unterminated, line, columnOf(p));
                        break;
                    }
                    p += 3;
                    pushToken(TokenType::MultilineString, start, std::size_t(p - start),
                              opening_line, opening_column);
                } else {
                    scanString(TokenType::String, start);
                }
                break;
            case Lead::At:
                if (p == end) {
                    reportError(ErrorCodes::UnexpectedEndOfInput, line, columnOf(p));
                } else if (*p != '"') {
                    // The rest of the line is dropped, its line feed kept.
                    reportError(InvalidCharacter, line, columnOf(p));
                    while (p < end && *p != '\n') ++p;
                } else {
                    ++p;
                    scanString(TokenType::RelativeString, start);
                }
                break;
            case Lead::Backtick: {
                // Quoted identifiers never span lines and are never keywords.
                while (p < end && *p != '`' && *p != '\n') ++p;
                if (p == end || *p == '\n') {
                    reportError(Unterminated, line, columnOf(p));
                    break;
                }
                ++p;
                const col_t opening_column = columnOf(start);
                if (p - start == 2) reportError(EmptyQuotedIdentifier, line, opening_column);
                pushToken(TokenType::Identifier, start + 1, std::size_t(p - start) - 2, line,
                          opening_column);
                break;
            }
            case Lead::Invalid:
                reportError(InvalidCharacter, line, columnOf(p));
                // The byte after the offending one is skipped too, but never a
                // line feed (the line count would go wrong) and never past the end.
                if (p < end && *p != '\n') ++p;
                break;
        }
    }
    pushToken(TokenType::EndOfInput, p, 0, line, columnOf(p));
}

}  // namespace Kelvo
