#pragma once

// Storage for the nodes of one parse. A parse builds its nodes and their token
// records in a few large blocks instead of one heap block each; every node
// (through its shared count) holds a reference to the storage, and the last
// node to go frees it whole. Memory of a node dropped early comes back only
// then, which suits trees that live and die as one.
//
// Only the thread that parses allocates from a storage, and only while the
// storage is active on that thread; references may be dropped on any thread.

#include <kelvo/CompactToken.h>
#include <kelvo/Token.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kelvo::detail {

class NodeArena {
public:
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // The reference of a node made while the storage is active: only the
    // parsing thread makes them, so they are counted plainly and published
    // in one step when the storage stops being active.
    void retainWhileActive() noexcept { ++unpublished_references; }
    void release() noexcept {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    // Inline: every node and token record of a parse comes from here.
    void* allocate(std::size_t size, std::size_t alignment) {
        const auto address = reinterpret_cast<std::uintptr_t>(cursor);
        const std::uintptr_t aligned = (address + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
        if (cursor != nullptr && aligned + size <= reinterpret_cast<std::uintptr_t>(limit)) [[likely]] {
            cursor = reinterpret_cast<char*>(aligned + size);
            return reinterpret_cast<void*>(aligned);
        }
        return allocateSlow(size, alignment);
    }
    // A record of `token`; a token that stands nowhere in the text, stored
    // again, gives the record it got before.
    TokenRecord const* store(TokenView const& token);
    // A record of a token not stored before; it is left out of the search
    // for repeats.
    TokenRecord const* storeFresh(TokenView const& token);

    // References to records of the `size` segments of a path, made in one
    // piece of the storage.
    TokenRef* storePath(TokenView const* views, std::size_t size);

    // The storage active on this thread, or null.
    static NodeArena* active() noexcept { return active_arena; }

private:
    friend class ActiveNodeArena;

    explicit NodeArena(std::size_t first_block_size) : next_block_size(first_block_size) {}
    ~NodeArena();

    struct Block {
        Block* next;
        std::size_t mapped_size;  // 0 for a block from the heap
    };
    void* allocateSlow(std::size_t size, std::size_t alignment);
    // A block of `size` bytes for the chain, from the heap or (for the large
    // blocks of a large tree) mapped in huge pages.
    Block* newBlock(std::size_t size);

    // While active, `references` carries this bias on top of the published
    // count, so that nodes dropped during the parse never take it to zero
    // before the references of the nodes made meanwhile are published.
    static constexpr std::size_t active_bias = std::size_t(1) << 62;
    static constinit thread_local NodeArena* active_arena;

    std::atomic<std::size_t> references{1};
    std::size_t unpublished_references = 0;
    Block* blocks = nullptr;
    char* cursor = nullptr;
    char* limit = nullptr;
    std::size_t next_block_size;
    // The record stored last of each kind of token that stands nowhere in the
    // text (line 0), such as the absent keyword of most attribute lines: these
    // repeat throughout a parse. A token of the text is stored once, and the
    // nodes that span it share its record by reference, so a search for its
    // repeats would find none. Needed only while the storage is active, so the
    // table lives in the activating scope rather than in every document's
    // storage.
    using UnplacedRecords = std::array<TokenRecord const*, 16>;
    UnplacedRecords* unplaced = nullptr;
};

// Makes a fresh storage active on this thread while alive; nested scopes
// restore the storage that was active before.
class ActiveNodeArena {
public:
    // `expected_tokens` sizes the first block: a load of many small documents
    // must not pay a large block for each.
    explicit ActiveNodeArena(std::size_t expected_tokens);
    ~ActiveNodeArena();
    ActiveNodeArena(const ActiveNodeArena&) = delete;
    ActiveNodeArena& operator=(const ActiveNodeArena&) = delete;

private:
    NodeArena* arena;
    NodeArena* previous;
    NodeArena::UnplacedRecords unplaced{};
};

}  // namespace Kelvo::detail
