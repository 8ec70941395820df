#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <unordered_set>

namespace Kelvo {

// The nodes a walk along a chain (base models, traits, outer lines) has met,
// so that a chain running in a circle ends. Chains are short, and these walks
// run for every lookup: the first entries sit in a fixed array searched
// linearly, with no allocation; a chain longer than that moves to a hash set,
// so long chains stay linear.
template <typename T>
class VisitedSet {
public:
    VisitedSet() = default;
    VisitedSet(std::initializer_list<T const*> entries) {
        for (T const* entry : entries) {
            insert(entry);
        }
    }

    // True when `entry` was not there yet.
    bool insert(T const* entry) {
        if (!spilled) {
            if (find(entry) != end()) {
                return false;
            }
            if (count_ < inline_capacity) {
                inline_entries[count_++] = entry;
                return true;
            }
            spilled = true;
            large = std::make_unique<std::unordered_set<T const*>>(inline_entries.begin(), inline_entries.end());
        }
        return large->insert(entry).second;
    }

    std::size_t count(T const* entry) const {
        if (spilled) {
            return large->count(entry);
        }
        return find(entry) != end() ? 1 : 0;
    }

    void erase(T const* entry) {
        if (spilled) {
            large->erase(entry);
            return;
        }
        auto at = std::find(inline_entries.begin(), end(), entry);
        if (at != end()) {
            *at = inline_entries[--count_];
        }
    }

    // Calls `visit` with each entry, in no particular order.
    template <typename Visit>
    void forEach(Visit visit) const {
        if (spilled) {
            for (T const* entry : *large) {
                visit(entry);
            }
            return;
        }
        std::for_each(inline_entries.begin(), end(), visit);
    }

private:
    static constexpr std::size_t inline_capacity = 16;

    typename std::array<T const*, inline_capacity>::iterator end() {
        return inline_entries.begin() + static_cast<std::ptrdiff_t>(count_);
    }
    typename std::array<T const*, inline_capacity>::const_iterator end() const {
        return inline_entries.begin() + static_cast<std::ptrdiff_t>(count_);
    }
    typename std::array<T const*, inline_capacity>::const_iterator find(T const* entry) const {
        return std::find(inline_entries.begin(), end(), entry);
    }
    typename std::array<T const*, inline_capacity>::iterator find(T const* entry) {
        return std::find(inline_entries.begin(), end(), entry);
    }

    std::array<T const*, inline_capacity> inline_entries{};
    std::size_t count_ = 0;
    bool spilled = false;
    // Made only when the entries spill over: most walks never need it, and
    // an empty hash set still costs its making and its freeing.
    std::unique_ptr<std::unordered_set<T const*>> large;
};

}  // namespace Kelvo
