#pragma once

// Nodes whose constructor only their own `create` may call cannot go through
// std::make_shared, and `shared_ptr(new T(...))` costs two allocations: the
// node and the shared count. A parse makes millions of nodes, so these build
// both in one block instead. The constructor runs inside `build`, a callable
// written in `create` (where the private constructor is accessible), which
// receives the raw memory for the node.
//
// While a parse is under way on the thread, nodes (with their shared counts)
// are placed in the storage of that parse, which each of them keeps alive.

#include <cstddef>
#include "NodeArena.h"

#include <memory>
#include <new>
#include <utility>

namespace Kelvo::detail {

template <typename T>
struct InPlaceNodeAllocator {
    using value_type = T;

    explicit InPlaceNodeAllocator(NodeArena* arena = nullptr) noexcept : arena(arena) {}
    template <typename U>
    InPlaceNodeAllocator(const InPlaceNodeAllocator<U>& other) noexcept : arena(other.arena) {}

    T* allocate(std::size_t n) {
        if (arena == nullptr) {
            return std::allocator<T>().allocate(n);
        }
        // Only the active storage is handed to this allocator.
        void* memory = arena->allocate(n * sizeof(T), alignof(T));
        arena->retainWhileActive();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (arena == nullptr) {
            std::allocator<T>().deallocate(p, n);
        } else {
            arena->release();
        }
    }

    template <typename U, typename Build>
    void construct(U* p, Build&& build) {
        std::forward<Build>(build)(static_cast<void*>(p));
    }
    template <typename U>
    void destroy(U* p) noexcept {
        p->~U();
    }

    template <typename U>
    bool operator==(const InPlaceNodeAllocator<U>& other) const noexcept {
        return arena == other.arena;
    }

    NodeArena* arena;
};

// `build(memory)` must construct exactly one T in `memory` by placement new.
template <typename T, typename Build>
std::shared_ptr<T> makeNode(Build&& build) {
    return std::allocate_shared<T>(InPlaceNodeAllocator<T>(NodeArena::active()), std::forward<Build>(build));
}

}  // namespace Kelvo::detail
