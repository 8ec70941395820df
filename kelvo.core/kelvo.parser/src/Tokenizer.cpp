#include <kelvo/Tokenizer.h>

#include "LexedText.h"

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Kelvo {

namespace {

using ErrorCodes::EmptyQuotedIdentifier;
using ErrorCodes::InvalidCharacter;
using ErrorCodes::Unterminated;

// What the first byte of a token decides; the main loop switches on it.
enum class Lead : unsigned char {
    Invalid,  // any byte the language does not use outside strings and comments
    Blank,    // space, tab, carriage return
    LineFeed,
    Comment,   // '#', up to the end of the line
    Single,    // a token of exactly this byte, typed by ByteTables::single
    Minus,     // '-' or the arrow "->"
    Dot,       // '.' or a number such as ".5"
    Quote,     // a string, or a multi-line string between three quotes
    At,        // a relative string @"..."
    Backtick,  // a quoted identifier
    Digit,
    Letter,  // letters and '_'
};

// The fixed spellings of the token kinds, from the table of kinds.
struct Spelling {
    std::string_view text;
    TokenType type;
};

#define KELVO_SPELLING(name, spelling, ...) {spelling, TokenType::name},
#define KELVO_NO_SPELLING(...)
constexpr Spelling punctuation[] = {
    KELVO_TOKEN_KINDS(KELVO_SPELLING, KELVO_NO_SPELLING, KELVO_NO_SPELLING, KELVO_NO_SPELLING)};
constexpr Spelling keywords[] = {
    KELVO_TOKEN_KINDS(KELVO_NO_SPELLING, KELVO_SPELLING, KELVO_NO_SPELLING, KELVO_NO_SPELLING)};
#undef KELVO_NO_SPELLING
#undef KELVO_SPELLING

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
    for (const auto& [spelling, type] : punctuation) {
        if (spelling.size() == 1) single(static_cast<unsigned char>(spelling.front()), type);
    }
    for (unsigned char c : {' ', '\t', '\r'}) {
        tables.lead[c] = Lead::Blank;
        tables.blank[c] = true;
    }
    tables.lead['\n'] = Lead::LineFeed;
    tables.lead['#'] = Lead::Comment;
    // '-' and '.' also begin longer tokens.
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

// ---- Runs of bytes of one class -----------------------------------------
//
// The length of an identifier, a digit run or a run of blanks varies from
// token to token, so a loop over its bytes ends with a mispredicted branch
// almost every time. Where sixteen bytes can be read, their classes are
// computed side by side and the run length is the count of leading matches.

#if defined(__SSE2__)
using Block = __m128i;

inline Block loadBlock(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }

// Lanes whose byte lies in [low, high].
inline Block inRange(Block v, char low, char high) {
    const Block offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
    const Block span = _mm_set1_epi8(static_cast<char>(high - low));
    return _mm_cmpeq_epi8(_mm_max_epu8(offset, span), span);
}

inline Block equalTo(Block v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Count of leading lanes set, 16 when all are.
inline unsigned leadingLanes(Block lanes) {
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(lanes));
    return static_cast<unsigned>(std::countr_one(mask & 0xffffu));
}

inline unsigned identifierLanes(Block v) {
    // Setting bit 5 folds upper-case letters onto lower-case ones and maps no
    // other byte into 'a'..'z'.
    const Block letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    return leadingLanes(_mm_or_si128(_mm_or_si128(letter, inRange(v, '0', '9')), equalTo(v, '_')));
}

inline unsigned digitLanes(Block v) { return leadingLanes(inRange(v, '0', '9')); }

inline unsigned blankLanes(Block v) {
    return leadingLanes(_mm_or_si128(_mm_or_si128(equalTo(v, ' '), equalTo(v, '\t')), equalTo(v, '\r')));
}

constexpr std::size_t block_size = 16;

// The end of the run that starts at `p`, given the class of a block and of a
// single byte.
template <unsigned (*lanes)(Block), bool (*member)(const char*)>
inline const char* skipRun(const char* p, const char* end) {
    while (end - p >= std::ptrdiff_t(block_size)) {
        const unsigned run = lanes(loadBlock(p));
        p += run;
        if (run < block_size) return p;
    }
    while (p < end && member(p)) ++p;
    return p;
}
#else
template <bool (*member)(const char*)>
inline const char* skipRun(const char* p, const char* end) {
    while (p < end && member(p)) ++p;
    return p;
}
#endif

inline bool identifierByte(const char* at) { return bytes.identifier[byteAt(at)]; }
inline bool digitByte(const char* at) { return bytes.digit[byteAt(at)]; }
inline bool blankByte(const char* at) { return bytes.blank[byteAt(at)]; }

#if defined(__SSE2__)
inline const char* skipIdentifier(const char* p, const char* end) {
    return skipRun<identifierLanes, identifierByte>(p, end);
}
inline const char* skipDigits(const char* p, const char* end) { return skipRun<digitLanes, digitByte>(p, end); }
inline const char* skipBlanks(const char* p, const char* end) { return skipRun<blankLanes, blankByte>(p, end); }
#else
inline const char* skipIdentifier(const char* p, const char* end) { return skipRun<identifierByte>(p, end); }
inline const char* skipDigits(const char* p, const char* end) { return skipRun<digitByte>(p, end); }
inline const char* skipBlanks(const char* p, const char* end) { return skipRun<blankByte>(p, end); }
#endif

// ---- Keywords -------------------------------------------------------------

// Every keyword fits in one 64-bit word; an identifier is compared with the
// single keyword its first and last byte and its length select, so the check
// is the same few steps for every identifier, with no loop over candidates.
constexpr std::size_t longest_keyword = 8;

constexpr unsigned keywordSlot(unsigned char first, unsigned char last, std::size_t size) {
    return (first + (unsigned(last) << 1) + unsigned(size)) & 31u;
}

// The first `size` bytes of `text` as one word, in memory order.
constexpr std::uint64_t packWord(std::string_view text) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
        word |= std::uint64_t(static_cast<unsigned char>(text[i])) << shift;
    }
    return word;
}

struct KeywordSlot {
    std::uint64_t word = 0;
    std::size_t size = 0;  // 0: no keyword lands here
    TokenType type = TokenType::Identifier;
};

constexpr std::array<KeywordSlot, 32> makeKeywordSlots() {
    std::array<KeywordSlot, 32> slots{};
    for (const auto& [spelling, type] : keywords) {
        KeywordSlot& slot = slots[keywordSlot(spelling.front(), spelling.back(), spelling.size())];
        if (slot.size != 0 || spelling.size() > longest_keyword) return {};
        slot = {packWord(spelling), spelling.size(), type};
    }
    return slots;
}

constexpr std::array<KeywordSlot, 32> keyword_slots = makeKeywordSlots();

constexpr bool everyKeywordHasItsSlot() {
    for (const auto& [spelling, type] : keywords) {
        if (keyword_slots[keywordSlot(spelling.front(), spelling.back(), spelling.size())].type != type) {
            return false;
        }
    }
    return true;
}
static_assert(everyKeywordHasItsSlot(), "keywords must land in distinct slots");

// `lexeme` is an identifier of `size` bytes; `end` bounds the readable text.
inline TokenType identifierType(const char* lexeme, std::size_t size, const char* end) {
    const KeywordSlot& slot = keyword_slots[keywordSlot(byteAt(lexeme), byteAt(lexeme + size - 1), size)];
    std::uint64_t word;
    if (end - lexeme >= std::ptrdiff_t(sizeof word)) {
        std::memcpy(&word, lexeme, sizeof word);
        // Keep the bytes of the identifier only; a longer identifier keeps
        // all eight and differs from every slot in size.
        if (size < sizeof word) {
            const std::uint64_t mask = (std::uint64_t(1) << (8 * size)) - 1;
            word &= std::endian::native == std::endian::little ? mask : ~(~std::uint64_t(0) >> (8 * size));
        }
    } else {
        if (size > longest_keyword) return TokenType::Identifier;
        word = packWord(std::string_view(lexeme, size));
    }
    return slot.size == size && slot.word == word ? slot.type : TokenType::Identifier;
}

// ---- Numbers and strings --------------------------------------------------

// How a number ends: `end` is past its last byte. A malformed exponent ("1e",
// "2e-x") is left out of the number; `bad_exponent` then points where its
// digits were expected, and null otherwise.
struct NumberEnd {
    const char* end;
    const char* bad_exponent;
};

// `p` follows the first byte of the number: a digit, or a dot before a digit.
[[gnu::always_inline]] inline NumberEnd numberEnd(const char* p, const char* end) {
    p = skipDigits(p, end);
    // One fractional part per number, also after a leading dot: ".5.3" is one
    // number, "1.2.3" is "1.2" followed by ".3".
    if (p < end && *p == '.') {
        ++p;
        // "1." keeps its dot and takes no exponent.
        if (p == end || !isDigit(p)) return {p, nullptr};
        p = skipDigits(p, end);
    }
    if (p == end || (*p != 'e' && *p != 'E')) return {p, nullptr};
    const char* exponent = p + 1;
    if (exponent < end && *exponent == '-') ++exponent;
    if (exponent < end && isDigit(exponent)) return {skipDigits(exponent, end), nullptr};
    return {p, exponent};
}

// The closing quote of a one-line string whose content starts at `p`, or the
// line feed or end of text where it is missing. No escape sequences: the first
// double quote ends the string.
inline const char* stringEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= std::ptrdiff_t(block_size)) {
        const Block v = loadBlock(p);
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(equalTo(v, '"'), equalTo(v, '\n'))));
        if (stop != 0) return p + std::countr_zero(stop);
        p += block_size;
    }
#endif
    while (p < end && *p != '"' && *p != '\n') ++p;
    return p;
}

// The first of three double quotes at or after `p`, or null.
inline const char* tripleQuoteFrom(const char* p, const char* end) {
    while (end - p >= 3) {
        const void* quote = std::memchr(p, '"', std::size_t(end - p - 2));
        if (quote == nullptr) return nullptr;
        p = static_cast<const char*>(quote);
        if (p[1] == '"' && p[2] == '"') return p;
        ++p;
    }
    return nullptr;
}

// ---- Where an unclosed triple-quoted text ends ----------------------------
//
// Such a text ends before the first line in the first column that starts a
// whole, sound declaration: a head the parser reads without error and, below
// it, the indented lines its body needs, each of the shape of a body line.
// Prose that merely starts like a declaration ("Note: the rate", "This is a
// pump.", an `import` line) stays inside the text. Every check reads its own
// lines only, and the lines of a body are read by the check of their head
// alone, so the search stays linear in the text.

// Past the end of the name at `p` (an identifier or a quoted one), or null.
inline const char* skipName(const char* p, const char* line_end) {
    if (p < line_end && bytes.lead[byteAt(p)] == Lead::Letter) return skipIdentifier(p + 1, line_end);
    if (p == line_end || *p != '`') return nullptr;
    const char* close = static_cast<const char*>(std::memchr(p + 1, '`', std::size_t(line_end - p - 1)));
    return close != nullptr && close > p + 1 ? close + 1 : nullptr;
}

// Past a dotted name path at `p` and the blanks after it, or null.
inline const char* skipPath(const char* p, const char* line_end) {
    for (;;) {
        p = skipName(p, line_end);
        if (p == nullptr) return nullptr;
        p = skipBlanks(p, line_end);
        if (p == line_end || *p != '.') return p;
        p = skipBlanks(p + 1, line_end);
    }
}

// The keyword spelled by the word at `p`, or Identifier; `after` is past it.
inline TokenType wordAt(const char* p, const char* line_end, const char*& after) {
    if (p == line_end || bytes.lead[byteAt(p)] != Lead::Letter) return TokenType::Invalid;
    after = skipIdentifier(p + 1, line_end);
    return identifierType(p, std::size_t(after - p), line_end);
}

inline bool restIsBlank(const char* p, const char* line_end) {
    p = skipBlanks(p, line_end);
    return p == line_end || *p == '#';
}

// The depth of open brackets after the line's bytes from `p`, starting from
// `depth`; one-line strings, quoted names and comments do not count. -1 where
// a bracket closes that was never opened.
inline int bracketDepthAfter(const char* p, const char* line_end, int depth) {
    for (; p < line_end; ++p) {
        switch (*p) {
            case '(':
            case '[':
            case '{': ++depth; break;
            case ')':
            case ']':
            case '}':
                if (--depth < 0) return -1;
                break;
            case '"':
            case '`': {
                const void* close = std::memchr(p + 1, *p, std::size_t(line_end - p - 1));
                if (close == nullptr) return -1;
                p = static_cast<const char*>(close);
                break;
            }
            case '#': return depth;
            default: break;
        }
    }
    return depth;
}

// The depth of open brackets after a value that starts at `p`, as
// bracketDepthAfter counts it, or -1 where a word follows a word or a number
// with only blanks between them ("the flow rate", "2 per second"): words of
// prose, never an expression. Other operands side by side ("0.1 0.2",
// "a 2.0", "\"abc\" x") and a bracket that closes nothing are a stray
// token in a value, the parser's to report.
inline int valueDepthAfter(const char* p, const char* line_end, int depth) {
    // What the last operand was: none (an operator or bracket came last), a
    // word or number, or a text or closing bracket.
    enum class Last { None, Word, Closed } last = Last::None;
    while (p < line_end) {
        const Lead lead = bytes.lead[byteAt(p)];
        if (lead == Lead::Blank) {
            ++p;
            continue;
        }
        if (lead == Lead::Letter || lead == Lead::Digit) {
            if (lead == Lead::Letter && last == Last::Word) return -1;
            p = skipIdentifier(p + 1, line_end);
            last = Last::Word;
            continue;
        }
        switch (*p) {
            case '(':
            case '[':
            case '{':
                ++depth;
                last = Last::None;
                break;
            case ')':
            case ']':
            case '}':
                // One that closes nothing is a stray token too.
                if (depth > 0) --depth;
                last = Last::Closed;
                break;
            case '"':
            case '`': {
                const void* close = std::memchr(p + 1, *p, std::size_t(line_end - p - 1));
                if (close == nullptr) return -1;
                p = static_cast<const char*>(close);
                last = Last::Closed;
                break;
            }
            case '#': return depth;
            default: last = Last::None; break;
        }
        ++p;
    }
    return depth;
}

// What a first-column line declares, as far as the lines below it go.
struct DeclarationHead {
    // `Name`: a name alone on its line, an empty model.
    enum class Kind { None, NeedsBody, Complete, Name } kind = Kind::None;
    // Brackets its value leaves open for the indented lines below.
    int depth = 0;
    // Whether it names a base (`is`), whose members its body may assign.
    bool based = false;
};

inline DeclarationHead readDeclarationHead(const char* p, const char* line_end) {
    using Kind = DeclarationHead::Kind;
    const char* after = nullptr;
    bool qualified = false;
    // A trait's lines may give values to members of the models that take it.
    bool trait = false;
    switch (wordAt(p, line_end, after)) {
        case TokenType::Operator: {
            p = skipBlanks(after, line_end);
            if (p == line_end || (*p != '+' && *p != '-' && *p != '*' && *p != '/')) return {};
            p = skipBlanks(p + 1, line_end);
            if (p == line_end || *p != '(') return {};
            // The parameters, then nothing but the return type.
            int depth = 0;
            for (; p < line_end; ++p) {
                if (*p == '(') ++depth;
                if (*p == ')' && --depth == 0) break;
            }
            if (p == line_end) return {};
            p = skipBlanks(p + 1, line_end);
            const bool rest_is_type = restIsBlank(p, line_end) || (line_end - p >= 2 && p[0] == '-' && p[1] == '>');
            return rest_is_type ? DeclarationHead{Kind::Complete, 0} : DeclarationHead{};
        }
        case TokenType::Trait: trait = true; [[fallthrough]];
        case TokenType::Const:
            qualified = true;
            p = skipBlanks(after, line_end);
            break;
        case TokenType::Identifier:
        case TokenType::Invalid: break;
        // An import named in prose is never read: imports head their file.
        default: return {};
    }
    p = skipName(p, line_end);
    if (p == nullptr) return {};
    p = skipBlanks(p, line_end);
    if (p == line_end || *p == '#') return {Kind::Name, 0};
    if (*p == ':') return restIsBlank(p + 1, line_end) ? DeclarationHead{Kind::NeedsBody, 0, trait} : DeclarationHead{};
    if (wordAt(p, line_end, after) != TokenType::Is) return {};
    p = skipBlanks(after, line_end);
    if (wordAt(p, line_end, after) == TokenType::External) p = skipBlanks(after, line_end);
    p = skipPath(p, line_end);
    if (p == nullptr) return {};
    const bool array = p < line_end && *p == '[';
    if (array) {
        p = skipBlanks(p + 1, line_end);
        if (p == line_end || *p != ']') return {};
        p = skipBlanks(p + 1, line_end);
    }
    if (p == line_end || *p == '#') return array ? DeclarationHead{} : DeclarationHead{Kind::Complete, 0, true};
    if (*p != ':') return {};
    if (restIsBlank(p + 1, line_end)) return array ? DeclarationHead{} : DeclarationHead{Kind::NeedsBody, 0, true};
    if (qualified) return {};
    const int depth = valueDepthAfter(p + 1, line_end, 0);
    return depth < 0 ? DeclarationHead{} : DeclarationHead{Kind::Complete, depth, true};
}

// What a body line does to the members of its model: a `with` line brings
// members, an `is` line declares the one it names, other lines that name a
// member (a value, a nested block, a `becomes` or dotted line) use the one
// named by their first segment.
struct BodyLine {
    enum class Role { Other, With, Declares, Uses } role = Role::Other;
    std::string_view name;
};

// The depth of brackets after a line of a model body or nested block that
// starts at `p` (past its indentation), or -1 where the line is no such line.
inline int readBodyLine(const char* p, const char* line_end, BodyLine& line) {
    using Role = BodyLine::Role;
    line = {};
    const char* after = nullptr;
    switch (wordAt(p, line_end, after)) {
        case TokenType::With:
        case TokenType::Delete: {
            const char* rest = skipPath(skipBlanks(after, line_end), line_end);
            if (rest == nullptr || !restIsBlank(rest, line_end)) return -1;
            if (*p == 'w') line.role = Role::With;
            return 0;
        }
        case TokenType::Fn:
        case TokenType::Static: return bracketDepthAfter(after, line_end, 0);
        default: break;
    }
    if (*p == '.') {
        p = skipName(skipBlanks(p + 1, line_end), line_end);
        if (p == nullptr) return -1;
        p = skipBlanks(p, line_end);
        return p < line_end && *p == ':' ? valueDepthAfter(p + 1, line_end, 0) : -1;
    }
    const char* name_end = skipName(p, line_end);
    if (name_end == nullptr) return -1;
    line.name = std::string_view(p, std::size_t(name_end - p));
    p = skipPath(p, line_end);
    if (p == nullptr) return -1;
    const bool dotted = p != skipBlanks(name_end, line_end);
    const TokenType word = wordAt(p, line_end, after);
    line.role = word == TokenType::Is && !dotted ? Role::Declares : Role::Uses;
    if (word == TokenType::Is || word == TokenType::Becomes) {
        p = skipPath(skipBlanks(after, line_end), line_end);
        if (p == nullptr) return -1;
        if (p < line_end && *p == '[') {
            p = skipBlanks(p + 1, line_end);
            if (p == line_end || *p != ']') return -1;
            p = skipBlanks(p + 1, line_end);
        }
        if (p == line_end || *p == '#') return 0;
    }
    return p < line_end && *p == ':' ? valueDepthAfter(p + 1, line_end, 0) : -1;
}

// The members a model body declares and the ones it uses, to tell whether a
// body with no base and no trait reads as a declaration. One that gives
// values to members it never declared before it declares any ("Limits:" /
// "    max: 10") is prose; one that starts by declaring a member is a
// declaration even where a later line sets a member it never declared (a
// misspelt name, the analysis's to report).
struct BodyMembers {
    std::vector<std::string_view> declared;
    std::vector<std::string_view> used;
    bool with = false;
    // Whether the first line that names a member declares it.
    bool declares_first = false;

    void add(const BodyLine& line) {
        switch (line.role) {
            case BodyLine::Role::With: with = true; break;
            case BodyLine::Role::Declares:
                declares_first = declares_first || used.empty();
                declared.push_back(line.name);
                break;
            case BodyLine::Role::Uses: used.push_back(line.name); break;
            case BodyLine::Role::Other: break;
        }
    }
    bool readsAsDeclaration() {
        if (with || used.empty() || declares_first) return true;
        std::sort(declared.begin(), declared.end());
        return std::all_of(used.begin(), used.end(), [this](std::string_view name) {
            return std::binary_search(declared.begin(), declared.end(), name);
        });
    }
};

// Past a name at `p` that holds bytes of no name of the language (a letter
// beyond ASCII, "Größe"), or null: the parser reports such a name, and a
// declaration it heads is one still.
inline const char* skipNameWithForeignBytes(const char* p, const char* line_end) {
    const char* start = p;
    bool foreign = false;
    while (p < line_end && (identifierByte(p) || byteAt(p) >= 0x80)) {
        foreign = foreign || byteAt(p) >= 0x80;
        ++p;
    }
    return foreign && p != start ? p : nullptr;
}

// Whether the first-column line at `p` starts the way the parser reads a
// declaration (a qualifier, an import or operator, or a name followed by ":"
// or `is`), sound or not: a fault in it is the parser's to report.
inline bool startsLikeDeclaration(const char* p, const char* line_end) {
    const char* after = nullptr;
    switch (wordAt(p, line_end, after)) {
        case TokenType::Const:
        case TokenType::Trait:
        case TokenType::Import:
        case TokenType::Operator: return true;
        case TokenType::Identifier:
        case TokenType::Invalid: break;
        default: return false;
    }
    const char* foreign = skipNameWithForeignBytes(p, line_end);
    p = foreign != nullptr ? foreign : skipName(p, line_end);
    if (p == nullptr) return false;
    p = skipBlanks(p, line_end);
    return (p < line_end && *p == ':') || wordAt(p, line_end, after) == TokenType::Is;
}

// Reads a text line by line: each line's start, end and first character past
// its indentation.
struct LineReader {
    const char* end;
    const char* line = nullptr;
    const char* line_end;
    const char* first = nullptr;
    LineReader(const char* p, const char* text_end) : end(text_end), line_end(p - 1) {}
    // The next line that holds more than blanks or a comment; false at the
    // end of the text.
    bool next() {
        while (line_end < end) {
            line = line_end + 1;
            const void* feed = std::memchr(line, '\n', std::size_t(end - line));
            line_end = feed != nullptr ? static_cast<const char*>(feed) : end;
            first = skipBlanks(line, line_end);
            if (first != line_end && *first != '#') return true;
        }
        return false;
    }
};

// Whether a name alone on its line, ending at `line_end`, has no indented
// line below it: an empty model.
inline bool nameStandsAlone(const char* line_end, const char* end) {
    LineReader lines(line_end + 1, end);
    return !lines.next() || lines.first == lines.line;
}

// Whether the line ends in ":" (before blanks or a comment) and the next line
// that holds more than blanks or a comment is indented: a head that opens a
// body.
inline bool opensBody(const char* line, const char* line_end, const char* end) {
    const char* colon = line_end;
    while (colon > line && colon[-1] != ':') --colon;
    if (colon == line || !restIsBlank(colon, line_end)) return false;
    LineReader lines(line_end + 1, end);
    return lines.next() && lines.first != lines.line;
}

// How much of what follows a declaration is read: the declaration that
// follows too, or only whether a declaration may start there, its body's
// own faults left to the parser.
enum class Reading { WithNext, Alone };

inline bool beginsDeclaration(const char* p, const char* end, const char* opening, Reading reading);

// Whether a first-column line may start a declaration: a sound head, or
// one with a fault of its own that opens a body.
inline bool mayStartDeclaration(const char* line, const char* line_end, const char* end) {
    return readDeclarationHead(line, line_end).kind != DeclarationHead::Kind::None ||
           (startsLikeDeclaration(line, line_end) && opensBody(line, line_end, end));
}

// Whether a body line that is no sound one still starts like a line of a
// body (a name followed by ":", `is` or `becomes`, a keyword of a body
// line, an annotation): its fault is the parser's to report.
inline bool startsLikeBodyLine(const char* p, const char* line_end) {
    const char* after = nullptr;
    switch (wordAt(p, line_end, after)) {
        case TokenType::With:
        case TokenType::Delete:
        case TokenType::Fn:
        case TokenType::Static: return true;
        default: break;
    }
    if (*p == '.') return true;
    p = skipPath(p, line_end);
    if (p == nullptr) return false;
    const TokenType word = wordAt(p, line_end, after);
    return (p < line_end && *p == ':') || word == TokenType::Is || word == TokenType::Becomes;
}

// Whether the first-column line after a sound declaration starts one too:
// prose seldom holds two declarations in a row. A name alone counts only as
// an empty model, a declaration complete on its line only with no indented
// line below it that is not its own, a head that needs a body only where one
// follows that uses only the members it may use, each followed by a line
// that may start a declaration. A head with a fault of its own that opens a
// body counts too, as do body lines with faults of their own, so that the
// faults are the parser's to report and the declaration before them is
// read.
inline bool nextStartsSoundly(const char* line, const char* line_end, const char* end, const char* opening) {
    switch (readDeclarationHead(line, line_end).kind) {
        case DeclarationHead::Kind::Name: return nameStandsAlone(line_end, end);
        case DeclarationHead::Kind::None:
            return startsLikeDeclaration(line, line_end) && opensBody(line, line_end, end);
        case DeclarationHead::Kind::NeedsBody:
        case DeclarationHead::Kind::Complete: return beginsDeclaration(line, end, opening, Reading::Alone);
    }
    return false;
}

// Past `->` and the type after it (a path, perhaps with "[]") when they fill
// the rest of the line, or null.
inline const char* skipReturnType(const char* p, const char* line_end) {
    if (line_end - p < 2 || p[0] != '-' || p[1] != '>') return nullptr;
    p = skipPath(skipBlanks(p + 2, line_end), line_end);
    if (p != nullptr && p < line_end && *p == '[') {
        p = skipBlanks(p + 1, line_end);
        p = p < line_end && *p == ']' ? p + 1 : nullptr;
    }
    return p != nullptr && restIsBlank(p, line_end) ? p : nullptr;
}

inline bool hasArrow(const char* p, const char* line_end) {
    for (; line_end - p >= 2; ++p) {
        if (p[0] == '-' && p[1] == '>') return true;
    }
    return false;
}

// Whether the last line before the line at `p` that holds more than blanks
// or a comment is indented and lies below the line at `opening`: a name alone
// after the end of a body reads as an empty model, one right after the
// opening line or after first-column prose as a last word of the text.
inline bool followsIndentedLine(const char* p, const char* opening) {
    const char* line_end = p - 1;
    for (;;) {
        const char* line = line_end;
        while (line > opening && line[-1] != '\n') --line;
        if (line == opening) return false;
        const char* first = skipBlanks(line, line_end);
        if (first != line_end && *first != '#') return first != line;
        line_end = line - 1;
    }
}

// Whether the line that starts at `p`, in the first column, starts a sound
// declaration, reading its indented lines up to the next first-column line,
// which must start a declaration as well, read as `reading` says. A bracket
// left open goes on over first-column lines that start no sound declaration
// of their own; a method's return type may stand on a later line. A body
// with no base and no trait uses only the members it declares.
inline bool beginsDeclaration(const char* p, const char* end, const char* opening, Reading reading) {
    using Kind = DeclarationHead::Kind;
    if (p == end || (bytes.lead[byteAt(p)] != Lead::Letter && *p != '`')) return false;
    const void* feed = std::memchr(p, '\n', std::size_t(end - p));
    const char* head_end = feed != nullptr ? static_cast<const char*>(feed) : end;
    const DeclarationHead head = readDeclarationHead(p, head_end);
    if (head.kind == Kind::None) return false;
    int depth = head.depth;
    bool has_body = false;
    const char* after = nullptr;
    bool arrow_may_follow = wordAt(p, head_end, after) == TokenType::Operator && !hasArrow(p, head_end);
    // The members of the body's own lines, at the indentation of its first.
    BodyMembers members;
    std::ptrdiff_t body_indent = -1;
    const auto bodyIsSound = [&] { return head.based || members.readsAsDeclaration(); };
    LineReader lines(head_end + 1, end);
    while (lines.next()) {
        const char* first = lines.first;
        const char* line_end = lines.line_end;
        if (arrow_may_follow && depth == 0 && skipReturnType(first, line_end) != nullptr) {
            arrow_may_follow = false;
            continue;
        }
        arrow_may_follow = false;
        if (first == lines.line) {
            if (depth == 0) {
                if (!(has_body || head.kind != Kind::NeedsBody) || !bodyIsSound()) return false;
                return reading == Reading::Alone ? mayStartDeclaration(lines.line, line_end, end)
                                                 : nextStartsSoundly(lines.line, line_end, end, opening);
            }
            const Kind kind = readDeclarationHead(first, line_end).kind;
            if (kind == Kind::NeedsBody || kind == Kind::Complete) return false;
            depth = bracketDepthAfter(first, line_end, depth);
        } else if (depth > 0) {
            depth = bracketDepthAfter(first, line_end, depth);
        } else if (head.kind == Kind::NeedsBody) {
            BodyLine body_line;
            depth = readBodyLine(first, line_end, body_line);
            if (depth < 0 && reading == Reading::Alone && startsLikeBodyLine(first, line_end)) depth = 0;
            if (body_indent < 0) body_indent = first - lines.line;
            if (first - lines.line == body_indent) members.add(body_line);
            has_body = true;
            const TokenType word = wordAt(first, line_end, after);
            arrow_may_follow = (word == TokenType::Fn || word == TokenType::Static) && !hasArrow(first, line_end);
        } else {
            return false;
        }
        if (depth < 0) return false;
    }
    if (head.kind == Kind::Name) return followsIndentedLine(p, opening);
    return depth == 0 && (has_body || head.kind == Kind::Complete) && bodyIsSound();
}

// The names that first-column lines of the text declare (a model, trait or
// document-level value), sorted: what a line `X is Y` may name as its base.
inline std::vector<std::string_view> namesDeclaredIn(const char* text, const char* end) {
    std::vector<std::string_view> names;
    LineReader lines(text, end);
    while (lines.next()) {
        const char* p = lines.first;
        if (p != lines.line) continue;
        const char* after = nullptr;
        const TokenType word = wordAt(p, lines.line_end, after);
        if (word == TokenType::Const || word == TokenType::Trait) {
            p = skipBlanks(after, lines.line_end);
        } else if (word != TokenType::Identifier && *p != '`') {
            continue;
        }
        const char* name_end = skipName(p, lines.line_end);
        if (name_end == nullptr) continue;
        if (*p == '`') {
            ++p;
            --name_end;
        }
        names.emplace_back(p, std::size_t(name_end - p));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The base named by a line that holds only `X is Y`, Y a plain name, or
// empty: a sentence of prose ("This is fine", "Status is optional") reads so
// too, and is taken for a declaration only where Y is a type the text
// declares or a primitive one.
inline std::string_view bareBaseOf(const char* p, const char* line_end) {
    const char* after = nullptr;
    if (wordAt(p, line_end, after) != TokenType::Identifier) return {};
    p = skipBlanks(after, line_end);
    if (wordAt(p, line_end, after) != TokenType::Is) return {};
    p = skipBlanks(after, line_end);
    const char* base = p;
    if (wordAt(p, line_end, after) != TokenType::Identifier) return {};
    const char* base_end = after;
    return restIsBlank(skipBlanks(after, line_end), line_end) ? std::string_view(base, std::size_t(base_end - base))
                                                              : std::string_view();
}

inline bool namesKnownType(std::string_view base, std::vector<std::string_view> const& declared) {
    return base == "Real" || base == "Int" || base == "Bool" || base == "String" ||
           std::binary_search(declared.begin(), declared.end(), base);
}

// Large token lists are written once, front to back, into fresh memory; on
// Linux, huge pages cut the cost of faulting that memory in several-fold.
// Only a hint: nothing changes where the system declines it.
void adviseHugePages(const void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
    if (size < 4 * huge_page) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge_page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Collects Token objects.
class TokenSink {
public:
    explicit TokenSink(std::size_t length) {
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
    // The list keeps no lines, and no note of tokens left out.
    void startLine(const char*) {}
    void noteLostToken(line_t, col_t) {}
    void noteUnclosedText(line_t, col_t) {}
    // Out of line: building a Token is long code, and inlined it would crowd
    // the scan loop out of registers.
    [[gnu::noinline]] void push(TokenType type, const char*, const char* lexeme, std::size_t size, line_t at_line,
                                col_t at_column) {
        // The token and its lexeme are built in place, without a default state
        // to overwrite.
        tokens.emplace_back(type, lexeme, size, at_line, at_column);
    }
    TokenVector tokens;
};

template <typename Sink>
void scanText(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter, Sink& sink);

}  // namespace

TokenVector Tokenizer::tokenize(const char* text, std::size_t length, const std::string& source_id,
                                ErrorReporter& reporter) {
    if (text == nullptr) length = 0;
    TokenSink sink(length);
    scanText(text, length, source_id, reporter, sink);
    return std::move(sink.tokens);
}

namespace detail {

LexedText lexText(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter) {
    if (text == nullptr) length = 0;
    // Every token but the last takes at least one byte and every line but the
    // first follows a line feed: room for that many never has to grow, and
    // the capacity never written costs address space only.
    LexedText tokens(text, length + 1, length + 1);
    tokens.adviseHugePages();
    tokens.startLine(text);
    scanText(text, length, source_id, reporter, tokens);
    return tokens;
}

LexedText::LexedText(const char* text, std::size_t expected_tokens, std::size_t expected_lines) : text(text) {
    // Where even the address space is refused, the lists simply grow as they
    // fill.
    try {
        tokens.reserve(expected_tokens);
        line_starts.reserve(expected_lines);
    } catch (const std::exception&) {
    }
}

void LexedText::push(TokenType type, const char* lexeme, std::size_t size, line_t line, col_t column) {
    // Narrow only where the table of line starts gives the same column back.
    const auto offset = static_cast<std::uint64_t>(lexeme - text);
    if (line >= 1 && line <= line_starts.size() && column >= 1 && column - 1 <= offset &&
        offset - (column - 1) == line_starts[line - 1]) {
        push(type, lexeme, lexeme, size, line, column);
    } else {
        pushWide(type, offset, size, line, column);
    }
}

void LexedText::adviseHugePages() {
    Kelvo::adviseHugePages(tokens.data(), tokens.capacity() * sizeof(Narrow));
    Kelvo::adviseHugePages(line_starts.data(), line_starts.capacity() * sizeof(std::uint32_t));
}

void LexedText::pushWide(TokenType type, std::uint64_t offset, std::size_t size, line_t line, col_t column) {
    tokens.push_back({static_cast<std::uint32_t>(wides.size()), 0, wide_marker});
    wides.push_back({type, offset, size, line, column});
}

LexedText LexedText::fromTokens(TokenVector const& list) {
    std::size_t total = 0;
    for (const Token& token : list) total += token.lexeme.size();
    auto owned = std::make_unique<char[]>(total + 1);
    LexedText result(owned.get(), list.size());
    char* at = owned.get();
    for (const Token& token : list) {
        std::memcpy(at, token.lexeme.data(), token.lexeme.size());
        result.push(token.type, at, token.lexeme.size(), token.line, token.column);
        at += token.lexeme.size();
    }
    result.owned_text = std::move(owned);
    return result;
}

TokenVector LexedText::toTokens() const {
    TokenVector list;
    list.reserve(tokens.size());
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const TokenView token = view(index);
        list.emplace_back(token.type, token.lexeme.data(), token.lexeme.size(), token.line, token.column);
    }
    return list;
}

}  // namespace detail

namespace {

// Out of line and given no scanner, so that reporting keeps the scan's state
// out of memory.
[[gnu::noinline]] void reportScanError(ErrorReporter& reporter, const std::string& source_id, error_code_t code,
                                       line_t line, col_t column) {
    reporter.reportError(Error::create(code, line, column, source_id));
}

// One forward pass over a text. Each step scans the token (or the blanks,
// comment or line feed) whose first byte is at `start`, with `at` just past
// that byte, and leaves `at` past what it consumed. Every byte advances the
// column by one and a line feed sets it back to 1, so a column is the
// distance from the first byte of its line. The steps are inlined into the
// driver, so the state stays in registers across the whole pass.
template <typename Sink>
class TextScanner {
public:
    TextScanner(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter, Sink& sink)
        : at(text),
          end(text + length),
          text_begin(text),
          line_start(text),
          source_id(source_id),
          reporter(reporter),
          sink(sink) {}

    // Inlined into its caller, like every step, so that the scanner is a
    // local whose state the compiler keeps in registers.
    [[gnu::always_inline]] void run() {
        while (skipSpaces()) {
            const char* const start = at++;
            scanFrom(start);
        }
        push(TokenType::EndOfInput, at, 0);
    }

private:
    // Spaces follow most tokens and start most lines. Skipping them before
    // the dispatch spares it a second, hard-to-predict jump per token. A
    // plain loop here: its branch is well predicted, while a computed run
    // length would delay the start of every token. False at the end of text.
    [[gnu::always_inline]] bool skipSpaces() {
        while (at < end && *at == ' ') ++at;
        return at != end;
    }

    [[gnu::always_inline]] void scanFrom(const char* start) {
        const unsigned char c = byteAt(start);
        const Lead lead = bytes.lead[c];
        // Words are the commonest tokens: a plain branch takes them before
        // the jump table, whose target is far harder to predict.
        if (lead == Lead::Letter) {
            scanWord(start);
            return;
        }
        switch (lead) {
            case Lead::Blank: at = skipBlanks(at, end); break;  // tabs, carriage returns and what follows
            case Lead::LineFeed: startLine(); break;
            case Lead::Comment: skipToLineEnd(); break;
            case Lead::Single: push(bytes.single[c], start, 1); break;
            case Lead::Minus: scanMinusOrArrow(start); break;
            case Lead::Letter: scanWord(start); break;
            case Lead::Dot: scanDotOrNumber(start); break;
            case Lead::Digit: scanNumber(start); break;
            case Lead::Quote: scanString(start); break;
            case Lead::At: scanRelativeString(start); break;
            case Lead::Backtick: scanQuotedIdentifier(start); break;
            case Lead::Invalid: skipInvalidByte(); break;
        }
    }

    // `at` is past a line feed.
    [[gnu::always_inline]] void startLine() {
        ++line;
        line_start = at;
        sink.startLine(at);
    }

    [[gnu::always_inline]] void skipToLineEnd() {
        const void* feed = std::memchr(at, '\n', std::size_t(end - at));
        at = feed != nullptr ? static_cast<const char*>(feed) : end;
    }

    [[gnu::always_inline]] void scanMinusOrArrow(const char* start) {
        if (at < end && *at == '>') {
            ++at;
            push(TokenType::Arrow, start, 2);
        } else {
            push(TokenType::Minus, start, 1);
        }
    }

    // An identifier or a keyword.
    [[gnu::always_inline]] void scanWord(const char* start) {
        at = skipIdentifier(at, end);
        const std::size_t size = std::size_t(at - start);
        push(identifierType(start, size, end), start, size);
    }

    [[gnu::always_inline]] void scanDotOrNumber(const char* start) {
        if (at == end || !isDigit(at)) {
            push(TokenType::Dot, start, 1);
        } else {
            scanNumber(start);
        }
    }

    [[gnu::always_inline]] void scanNumber(const char* start) {
        const NumberEnd number = numberEnd(at, end);
        at = number.end;
        if (number.bad_exponent) {
            // The number stands without the exponent and the rest of the
            // word is dropped.
            reportError(ErrorCodes::UnexpectedToken, number.bad_exponent);
            at = number.bad_exponent;
            while (at < end && *at != ' ' && *at != '\t' && *at != '\n') ++at;
        }
        push(TokenType::Number, start, std::size_t(number.end - start));
    }

    [[gnu::always_inline]] void scanString(const char* start) {
        if (end - at >= 2 && at[0] == '"' && at[1] == '"') {
            scanMultilineString(start);
            return;
        }
        at = stringEnd(at, end);
        if (closeOnThisLine()) push(TokenType::String, start, std::size_t(at - start));
    }

    // Between three double quotes, over any number of lines; the token sits
    // where it opens.
    void scanMultilineString(const char* start) {
        const line_t opening_line = line;
        const col_t opening_column = columnOf(start);
        at += 2;
        // Searched for once: where it fails, no three quotes follow, so no
        // later literal opens and the search is never repeated.
        const char* closing = tripleQuoteFrom(at, end);
        if (closing == nullptr) {
            // The literal ends before the next line that begins a
            // declaration in the first column, so that the declarations
            // after it are still read; like a one-line string, it is
            // reported where scanning stopped: the line feed before that
            // line, or the end of the text.
            skipToDeclarationLine(start);
            reportScanError(reporter, source_id, Unterminated, line, columnOf(at));
            sink.noteUnclosedText(opening_line, opening_column);
            return;
        }
        while (at < closing) {
            if (*at++ == '\n') startLine();
        }
        at += 3;
        sink.push(TokenType::MultilineString, start, start, std::size_t(at - start), opening_line, opening_column);
    }

    // Up to the line feed before the first line that begins a declaration in
    // its first column (the line feed stays for the next token), or to the
    // end of the text; `opening` is where the unclosed text opens.
    void skipToDeclarationLine(const char* opening) {
        // A text holds one unclosed text at most: no three quotes follow it.
        const std::vector<std::string_view> declared = namesDeclaredIn(text_begin, end);
        for (;;) {
            const void* feed = std::memchr(at, '\n', std::size_t(end - at));
            if (feed == nullptr) {
                at = end;
                return;
            }
            const char* next_line = static_cast<const char*>(feed) + 1;
            const void* next_feed = std::memchr(next_line, '\n', std::size_t(end - next_line));
            const char* next_end = next_feed != nullptr ? static_cast<const char*>(next_feed) : end;
            const std::string_view bare_base = bareBaseOf(next_line, next_end);
            if ((bare_base.empty() || namesKnownType(bare_base, declared)) &&
                beginsDeclaration(next_line, end, opening, Reading::WithNext)) {
                at = static_cast<const char*>(feed);
                return;
            }
            at = next_line;
            startLine();
        }
    }

    // @"...": a path relative to the text's own file.
    void scanRelativeString(const char* start) {
        if (at == end) {
            reportError(ErrorCodes::UnexpectedEndOfInput, at);
            return;
        }
        if (*at != '"') {
            // The rest of the line is dropped, its line feed kept.
            reportError(InvalidCharacter, at);
            while (at < end && *at != '\n') ++at;
            return;
        }
        at = stringEnd(at + 1, end);
        if (closeOnThisLine()) push(TokenType::RelativeString, start, std::size_t(at - start));
    }

    // Quoted identifiers never span lines and are never keywords; the token
    // is the name between the backticks, at the column of the first one.
    void scanQuotedIdentifier(const char* start) {
        while (at < end && *at != '`' && *at != '\n') ++at;
        if (!closeOnThisLine()) return;
        const col_t opening_column = columnOf(start);
        if (at - start == 2) reportError(EmptyQuotedIdentifier, line, opening_column);
        sink.push(TokenType::Identifier, start, start + 1, std::size_t(at - start) - 2, line, opening_column);
    }

    void skipInvalidByte() {
        reportError(InvalidCharacter, at);
        // The byte after the offending one is skipped too, but never a line
        // feed (the line count would go wrong) and never past the end.
        if (at < end && *at != '\n') ++at;
    }

    // Steps over the closing delimiter of a one-line literal at `at`; a line
    // feed or the end of the text there leaves it unterminated.
    [[gnu::always_inline]] bool closeOnThisLine() {
        if (at == end || *at == '\n') {
            reportError(Unterminated, at);
            return false;
        }
        ++at;
        return true;
    }

    [[gnu::always_inline]] col_t columnOf(const char* where) const { return col_t(where - line_start) + 1; }

    [[gnu::always_inline]] void push(TokenType type, const char* lexeme, std::size_t size) {
        sink.push(type, lexeme, lexeme, size, line, columnOf(lexeme));
    }

    // Every error leaves out a token, or a part of one, on the current line.
    void reportError(error_code_t code, const char* where) { reportError(code, line, columnOf(where)); }
    void reportError(error_code_t code, line_t at_line, col_t at_column) {
        reportScanError(reporter, source_id, code, at_line, at_column);
        sink.noteLostToken(at_line, at_column);
    }

    const char* at;
    const char* const end;
    const char* const text_begin;
    line_t line = 1;
    const char* line_start;
    const std::string& source_id;
    ErrorReporter& reporter;
    Sink& sink;
};

template <typename Sink>
void scanText(const char* text, std::size_t length, const std::string& source_id, ErrorReporter& reporter, Sink& sink) {
    TextScanner<Sink>(text, length, source_id, reporter, sink).run();
}

}  // namespace

}  // namespace Kelvo
