#include "NodeArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>

#include <sys/mman.h>

namespace Kelvo::detail {

namespace {

// The first block is sized from the number of tokens to parse, so a small
// document takes little; blocks then double, and a large tree gets blocks of
// one huge page each, which the system clears and maps in one step rather
// than page by page.
constexpr std::size_t huge_page_size = 2 * 1024 * 1024;
constexpr std::size_t min_first_block_size = 1024;
constexpr std::size_t max_first_block_size = 16 * 1024;
// A parsed tree takes somewhat less than this per token in the storage.
constexpr std::size_t storage_per_token = 128;

std::size_t firstBlockSize(std::size_t expected_tokens) {
    const std::size_t wanted = expected_tokens < max_first_block_size / storage_per_token
                                   ? expected_tokens * storage_per_token
                                   : max_first_block_size;
    // Rounded up to whole kibibytes.
    return std::clamp((wanted + 1023) & ~std::size_t(1023), min_first_block_size, max_first_block_size);
}
constexpr std::size_t max_block_size = huge_page_size;
constexpr std::size_t header_size = 2 * sizeof(void*) > alignof(std::max_align_t) ? 2 * sizeof(void*)
                                                                                  : alignof(std::max_align_t);

void* mapHugeBlock() {
    // Map twice the size and keep the aligned half, so that it can be one huge page.
    void* raw = mmap(nullptr, 2 * huge_page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + huge_page_size - 1) & ~(std::uintptr_t(huge_page_size) - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::uintptr_t end = start + 2 * huge_page_size;
    if (end > aligned + huge_page_size) {
        munmap(reinterpret_cast<void*>(aligned + huge_page_size), end - aligned - huge_page_size);
    }
    madvise(reinterpret_cast<void*>(aligned), huge_page_size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Huge blocks of released trees, kept for the next parse: fresh pages from the
// system are cleared on first touch, which costs a tree of a few MiB as much
// as a tenth of its parse. Only a few are kept, so that a large tree gives its
// memory back when it goes.
class SpareHugeBlocks {
public:
    void* take() {
        std::lock_guard<std::mutex> lock(mutex);
        return count == 0 ? nullptr : blocks[--count];
    }
    // False when the store is full: the caller unmaps the block.
    bool keep(void* block) {
        std::lock_guard<std::mutex> lock(mutex);
        if (count == blocks.size()) {
            return false;
        }
        blocks[count++] = block;
        return true;
    }

private:
    std::mutex mutex;
    std::array<void*, 16> blocks{};
    std::size_t count = 0;
};

// Never destroyed: trees may be released while the program exits.
SpareHugeBlocks& spareHugeBlocks() {
    static auto* spares = new SpareHugeBlocks();
    return *spares;
}

std::uint32_t packLengthAndType(std::size_t length, TokenType type) {
    return (static_cast<std::uint32_t>(length) << 8) | static_cast<std::uint8_t>(type);
}

// Most lexemes are a few characters long; copying them inline spares a call.
void copyText(char* to, const char* from, std::size_t length) {
    if (length >= 8 && length <= 16) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + length - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + length - 8, &tail, 8);
    } else if (length < 8) {
        for (std::size_t i = 0; i < length; ++i) {
            to[i] = from[i];
        }
    } else {
        std::memcpy(to, from, length);
    }
}

bool sameToken(TokenRecord const& record, TokenView const& token) {
    return record.line() == token.line && record.column() == token.column && record.type() == token.type &&
           record.lexeme() == token.lexeme;
}

}  // namespace

constinit thread_local NodeArena* NodeArena::active_arena = nullptr;

NodeArena::~NodeArena() {
    while (blocks != nullptr) {
        Block* next = blocks->next;
        if (blocks->mapped_size != 0) {
            if (blocks->mapped_size != huge_page_size || !spareHugeBlocks().keep(blocks)) {
                munmap(blocks, blocks->mapped_size);
            }
        } else {
            std::free(blocks);
        }
        blocks = next;
    }
}

void* NodeArena::allocateSlow(std::size_t size, std::size_t alignment) {
    const std::size_t needed = size + alignment + header_size;
    if (needed > next_block_size / 4) {
        // A large piece gets a block of its own, behind the current one, so
        // the rest of the current block stays in use.
        auto block = static_cast<Block*>(std::malloc(needed));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        block->mapped_size = 0;
        if (blocks != nullptr) {
            block->next = blocks->next;
            blocks->next = block;
        } else {
            block->next = nullptr;
            blocks = block;
        }
        auto start = reinterpret_cast<std::uintptr_t>(block) + header_size;
        return reinterpret_cast<void*>((start + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    }
    Block* block = newBlock(next_block_size);
    block->next = blocks;
    blocks = block;
    cursor = reinterpret_cast<char*>(block) + header_size;
    limit = reinterpret_cast<char*>(block) + next_block_size;
    next_block_size = std::min(next_block_size * 2, max_block_size);
    return allocate(size, alignment);
}

NodeArena::Block* NodeArena::newBlock(std::size_t size) {
    if (size == huge_page_size) {
        void* memory = spareHugeBlocks().take();
        if (memory == nullptr) {
            memory = mapHugeBlock();
        }
        if (memory != nullptr) {
            auto block = static_cast<Block*>(memory);
            block->mapped_size = huge_page_size;
            return block;
        }
    }
    auto block = static_cast<Block*>(std::malloc(size));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    block->mapped_size = 0;
    return block;
}

TokenRecord const* NodeArena::store(TokenView const& token) {
    constexpr std::size_t slots = std::tuple_size_v<UnplacedRecords>;
    static_assert((slots & (slots - 1)) == 0);
    if (unplaced == nullptr || token.line != 0) {
        return storeFresh(token);
    }
    TokenRecord const*& slot = (*unplaced)[static_cast<std::size_t>(token.type) & (slots - 1)];
    if (slot == nullptr || !sameToken(*slot, token)) {
        slot = storeFresh(token);
    }
    return slot;
}

TokenRecord const* NodeArena::storeFresh(TokenView const& token) {
    return TokenRecord::write(allocate(TokenRecord::sizeFor(token), alignof(TokenRecord)), token);
}

TokenRef* NodeArena::storePath(TokenView const* views, std::size_t size) {
    // The segments of a path are tokens of their own: their records follow
    // the references in one piece, without a search for repeats.
    constexpr std::size_t record_alignment = alignof(TokenRecord);
    std::size_t total = size * sizeof(TokenRef);
    for (std::size_t i = 0; i < size; ++i) {
        total += (TokenRecord::sizeFor(views[i]) + record_alignment - 1) & ~(record_alignment - 1);
    }
    char* memory = static_cast<char*>(allocate(total, alignof(TokenRef)));
    auto refs = reinterpret_cast<TokenRef*>(memory);
    char* next_record = memory + size * sizeof(TokenRef);
    for (std::size_t i = 0; i < size; ++i) {
        new (refs + i) TokenRef(TokenRef::shared(TokenRecord::write(next_record, views[i])));
        next_record += (TokenRecord::sizeFor(views[i]) + record_alignment - 1) & ~(record_alignment - 1);
    }
    return refs;
}

TokenRecord* TokenRecord::write(void* memory, TokenView const& token) {
    const std::size_t length = token.lexeme.size();
    auto record = static_cast<TokenRecord*>(memory);
    char* text = reinterpret_cast<char*>(record + 1);
    if (isWide(token)) {
        new (record) TokenRecord{static_cast<std::uint8_t>(token.type), wide_form, 0};
        const WideFields fields{length, token.line, token.column};
        std::memcpy(text, &fields, sizeof fields);
        text += sizeof fields;
    } else {
        new (record) TokenRecord{packLengthAndType(length, token.type), static_cast<std::uint32_t>(token.line),
                                 static_cast<std::uint32_t>(token.column)};
    }
    copyText(text, token.lexeme.data(), length);
    return record;
}

ActiveNodeArena::ActiveNodeArena(std::size_t expected_tokens)
    : arena(new NodeArena(firstBlockSize(expected_tokens))), previous(NodeArena::active_arena) {
    arena->unplaced = &unplaced;
    arena->references.fetch_add(NodeArena::active_bias, std::memory_order_relaxed);
    NodeArena::active_arena = arena;
}

ActiveNodeArena::~ActiveNodeArena() {
    NodeArena::active_arena = previous;
    arena->unplaced = nullptr;
    // Unsigned arithmetic: the sum is the published count, however many of
    // the nodes made meanwhile were dropped already.
    arena->references.fetch_add(arena->unpublished_references - NodeArena::active_bias, std::memory_order_acq_rel);
    arena->unpublished_references = 0;
    arena->release();
}

// Token references.

TokenRef::TokenRef(TokenView const& token) {
    if (NodeArena* arena = NodeArena::active()) {
        bits = reinterpret_cast<std::uintptr_t>(arena->store(token));
        return;
    }
    TokenRecord* record = TokenRecord::write(::operator new(TokenRecord::sizeFor(token)), token);
    bits = reinterpret_cast<std::uintptr_t>(record) | owned_bit;
}

TokenRef TokenRef::fresh(TokenView const& token) {
    if (NodeArena* arena = NodeArena::active()) {
        return shared(arena->storeFresh(token));
    }
    return TokenRef(token);
}

TokenRef TokenRef::shared(TokenRecord const* record) noexcept {
    TokenRef ref;
    ref.bits = reinterpret_cast<std::uintptr_t>(record);
    return ref;
}

TokenRef TokenRef::copyOwned() const { return TokenRef(get()); }

Token TokenRef::get() const {
    if (bits == 0) {
        return Token();
    }
    TokenRecord const* r = record();
    return Token(r->type(), r->text(), r->length(), r->line(), r->column());
}

void TokenRef::releaseOwned() noexcept { ::operator delete(reinterpret_cast<void*>(bits & ~owned_bit)); }

// Segment lists.

SegmentList::SegmentList(TokenVector const& tokens) : built(tokens.empty() ? nullptr : new TokenVector(tokens)) {}

SegmentList::SegmentList(TokenVector&& tokens) : built(tokens.empty() ? nullptr : new TokenVector(std::move(tokens))) {}

SegmentList::SegmentList(TokenView const* views, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        auto list = std::make_unique<TokenVector>();
        list->reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            list->push_back(views[i].toToken());
        }
        built.store(list.release(), std::memory_order_release);
        return;
    }
    NodeArena* arena = NodeArena::active();
    if (arena != nullptr) {
        refs = arena->storePath(views, size);
        refs_in_storage = true;
        count = static_cast<std::uint32_t>(size);
        return;
    }
    refs = static_cast<TokenRef*>(::operator new(size * sizeof(TokenRef)));
    for (std::size_t i = 0; i < size; ++i) {
        new (refs + i) TokenRef(views[i]);
    }
    count = static_cast<std::uint32_t>(size);
}

SegmentList& SegmentList::operator=(SegmentList&& other) noexcept {
    if (this != &other) {
        release();
        refs = other.refs;
        count = other.count;
        refs_in_storage = other.refs_in_storage;
        built.store(other.built.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.refs = nullptr;
        other.count = 0;
        other.built.store(nullptr, std::memory_order_relaxed);
    }
    return *this;
}

void SegmentList::release() noexcept {
    if (!refs_in_storage) {
        for (std::size_t i = 0; i < count; ++i) {
            refs[i].~TokenRef();
        }
        ::operator delete(static_cast<void*>(refs));
    }
    // References kept in the storage of a parse share its records: they own nothing.
    refs = nullptr;
    count = 0;
    delete built.load(std::memory_order_relaxed);
    built.store(nullptr, std::memory_order_relaxed);
}

TokenVector& SegmentList::tokens() {
    if (TokenVector* list = built.load(std::memory_order_acquire)) {
        return *list;
    }
    auto list = std::make_unique<TokenVector>();
    list->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        list->push_back(refs[i].get());
    }
    // Two threads may both build the list; one keeps it, the other drops its own.
    TokenVector* expected = nullptr;
    if (built.compare_exchange_strong(expected, list.get(), std::memory_order_acq_rel)) {
        return *list.release();
    }
    return *expected;
}

SegmentList SegmentList::copy() const {
    if (TokenVector const* list = built.load(std::memory_order_acquire)) {
        return SegmentList(*list);
    }
    SegmentList result;
    if (count == 0) {
        return result;
    }
    NodeArena* arena = NodeArena::active();
    void* memory = arena != nullptr ? arena->allocate(count * sizeof(TokenRef), alignof(TokenRef))
                                    : ::operator new(count * sizeof(TokenRef));
    result.refs_in_storage = arena != nullptr;
    result.refs = static_cast<TokenRef*>(memory);
    for (std::size_t i = 0; i < count; ++i) {
        new (result.refs + i) TokenRef((*this)[i]);
    }
    result.count = count;
    return result;
}

}  // namespace Kelvo::detail
