#pragma once

// How nodes keep their tokens. A node answers its tokens by value, but keeps
// only a pointer to one record per token: the record holds type, position and
// the lexeme's text. The nodes a parse builds share records that live in the
// storage of that parse, which those nodes keep alive; any other node owns a
// record of its own.

#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Kelvo::detail {

// A token read in place: the lexeme is text kept elsewhere (the source of a
// parse, or a Token that outlives the view).
struct TokenView {
    TokenType type = TokenType::Uninitialized;
    line_t line = 0;
    col_t column = 0;
    std::string_view lexeme;

    TokenView() = default;
    TokenView(TokenType type, line_t line, col_t column, std::string_view lexeme)
        : type(type), line(line), column(column), lexeme(lexeme) {}
    // Views the token; it must outlive the view.
    TokenView(Token const& token) : type(token.type), line(token.line), column(token.column), lexeme(token.lexeme) {}

    Token toToken() const { return Token(type, lexeme.data(), lexeme.size(), line, column); }
};

// The lexeme's text follows its record in memory. Twelve bytes hold type,
// length and position; a lexeme of 16 MiB or more, or a position beyond 32
// bits (texts of gigabytes), is kept in full between the record and the text.
struct TokenRecord {
    // The lexeme's length above the low byte, the token type in it.
    std::uint32_t length_and_type;
    std::uint32_t narrow_line;  // wide_form when length and position are kept in full
    std::uint32_t narrow_column;

    static constexpr std::uint32_t wide_form = 0xffffffffu;

    // The room a record of `token` takes, text included.
    static std::size_t sizeFor(TokenView const& token) {
        return sizeof(TokenRecord) + (isWide(token) ? sizeof(WideFields) : 0) + token.lexeme.size();
    }
    // Writes a record of `token` to `memory`, of sizeFor(token) bytes.
    static TokenRecord* write(void* memory, TokenView const& token);

    std::size_t length() const { return narrow_line != wide_form ? length_and_type >> 8 : wideFields().length; }
    TokenType type() const { return static_cast<TokenType>(length_and_type & 0xff); }
    line_t line() const { return narrow_line != wide_form ? narrow_line : wideFields().line; }
    col_t column() const { return narrow_line != wide_form ? narrow_column : wideFields().column; }
    const char* text() const {
        return reinterpret_cast<const char*>(this + 1) + (narrow_line != wide_form ? 0 : sizeof(WideFields));
    }
    std::string_view lexeme() const { return {text(), length()}; }

private:
    // Kept unaligned after the record: read and written by copy.
    struct WideFields {
        std::uint64_t length;
        std::uint64_t line;
        std::uint64_t column;
    };
    static constexpr std::size_t narrow_length_limit = std::size_t{1} << 24;

    static bool isWide(TokenView const& token) {
        return token.line >= wide_form || token.column > 0xffffffffu || token.lexeme.size() >= narrow_length_limit;
    }
    WideFields wideFields() const {
        WideFields fields;
        std::memcpy(&fields, this + 1, sizeof fields);
        return fields;
    }
};

class TokenRef {
public:
    // The default token (Uninitialized, empty, line 0, column 0).
    TokenRef() noexcept = default;
    // Stores a copy of `token`: in the storage of the parse under way on this
    // thread, or else in a record the reference owns.
    explicit TokenRef(TokenView const& token);
    explicit TokenRef(Token const& token) : TokenRef(TokenView(token)) {}
    // The same for a token the storage has not kept yet.
    static TokenRef fresh(TokenView const& token);
    // Refers to a record that outlives the node holding this reference.
    static TokenRef shared(TokenRecord const* record) noexcept;

    TokenRef(TokenRef&& other) noexcept : bits(other.bits) { other.bits = 0; }
    TokenRef& operator=(TokenRef&& other) noexcept {
        if (this != &other) {
            release();
            bits = other.bits;
            other.bits = 0;
        }
        return *this;
    }
    TokenRef(TokenRef const&) = delete;
    TokenRef& operator=(TokenRef const&) = delete;
    ~TokenRef() { release(); }

    // Another reference to the same token, for the same node or another node
    // kept in the same storage: shares a shared record, copies an owned one.
    TokenRef copy() const {
        if ((bits & owned_bit) == 0) {
            TokenRef ref;
            ref.bits = bits;
            return ref;
        }
        return copyOwned();
    }

    Token get() const;
    TokenType type() const { return bits == 0 ? TokenType::Uninitialized : record()->type(); }
    std::string_view lexeme() const { return bits == 0 ? std::string_view() : record()->lexeme(); }
    line_t line() const { return bits == 0 ? 0 : record()->line(); }
    col_t column() const { return bits == 0 ? 0 : record()->column(); }

private:
    static constexpr std::uintptr_t owned_bit = 1;
    TokenRecord const* record() const noexcept { return reinterpret_cast<TokenRecord const*>(bits & ~owned_bit); }
    void release() noexcept {
        if ((bits & owned_bit) != 0) {
            releaseOwned();
        }
        bits = 0;
    }
    void releaseOwned() noexcept;
    TokenRef copyOwned() const;

    std::uintptr_t bits = 0;
};

// A dotted path of a node (its segments, a type, an alias). A parse keeps
// one reference per segment; the TokenVector that the node's accessor hands
// out by reference is built when first asked for and kept for the node's
// life, and from then on it is the path: changes made through it are what
// every later read sees. A path given as a TokenVector is kept as one.
class SegmentList {
public:
    SegmentList() noexcept = default;
    SegmentList(TokenVector const& tokens);
    SegmentList(TokenVector&& tokens);
    SegmentList(TokenView const* views, std::size_t count);
    // Moves and release run while only one thread holds the list: plain
    // loads and stores suffice, and spare the locked exchanges.
    SegmentList(SegmentList&& other) noexcept
        : refs(other.refs),
          count(other.count),
          refs_in_storage(other.refs_in_storage),
          built(other.built.load(std::memory_order_relaxed)) {
        other.refs = nullptr;
        other.count = 0;
        other.built.store(nullptr, std::memory_order_relaxed);
    }
    SegmentList& operator=(SegmentList&& other) noexcept;
    SegmentList(SegmentList const&) = delete;
    SegmentList& operator=(SegmentList const&) = delete;
    // A list a parse made, never built, owns nothing: its references live
    // in the storage of the parse.
    ~SegmentList() {
        if ((refs != nullptr && !refs_in_storage) || built.load(std::memory_order_relaxed) != nullptr) {
            release();
        }
    }

    // The public form.
    TokenVector& tokens();
    // An independent list with the same segments.
    SegmentList copy() const;

    std::size_t size() const {
        TokenVector const* list = built.load(std::memory_order_acquire);
        return list != nullptr ? list->size() : count;
    }
    bool empty() const { return size() == 0; }
    TokenView operator[](std::size_t index) const {
        if (TokenVector const* list = built.load(std::memory_order_acquire)) {
            return (*list)[index];
        }
        TokenRef const& ref = refs[index];
        return {ref.type(), ref.line(), ref.column(), ref.lexeme()};
    }
    TokenView front() const { return (*this)[0]; }
    TokenView back() const { return (*this)[size() - 1]; }

    // Walks the segments in place, each read as a TokenView.
    class const_iterator {
    public:
        const_iterator(SegmentList const* list, std::size_t index) : list(list), index(index) {}
        TokenView operator*() const { return (*list)[index]; }
        const_iterator& operator++() {
            ++index;
            return *this;
        }
        bool operator==(const_iterator const& other) const { return index == other.index; }
        bool operator!=(const_iterator const& other) const { return index != other.index; }

    private:
        SegmentList const* list;
        std::size_t index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    void release() noexcept;

    TokenRef* refs = nullptr;
    std::uint32_t count = 0;       // a longer path is kept as a TokenVector
    bool refs_in_storage = false;  // the references live in the storage of a parse
    std::atomic<TokenVector*> built{nullptr};
};

}  // namespace Kelvo::detail
