#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvo::detail {

// A map from node addresses to values for the tables a pass fills for every
// model of a document set: the entries sit in one array probed in line, so
// that filling it costs no allocation per entry (a node-based map costs one
// each, and then as many frees). It offers lookup and insertion only; there
// is no way to list the entries, so nothing can depend on where they sit.
template <typename Key, typename Value>
class PointerTable {
public:
    // Makes room for `count` entries without growing.
    void reserve(std::size_t count) {
        std::size_t wanted = 16;
        while (wanted < count * 2) {
            wanted *= 2;
        }
        if (wanted > slots.size()) {
            rehash(wanted);
        }
    }

    // The value stored under `key`; null when there is none (or `key` is null).
    Value* find(Key const* key) {
        if (!key || slots.empty()) {
            return nullptr;
        }
        Slot& slot = slotOf(key);
        return slot.key == key ? &slot.value : nullptr;
    }

    // The value under `key`, stored as `value` first when there was none, and
    // whether it was stored now. `key` must not be null.
    std::pair<Value*, bool> tryEmplace(Key const* key, Value value) {
        if ((used + 1) * 2 > slots.size()) {
            rehash(slots.empty() ? 16 : slots.size() * 2);
        }
        Slot& slot = slotOf(key);
        if (slot.key == key) {
            return {&slot.value, false};
        }
        slot.key = key;
        slot.value = std::move(value);
        ++used;
        return {&slot.value, true};
    }

    // The value under `key`, default-made first when there was none.
    Value& operator[](Key const* key) { return *tryEmplace(key, Value{}).first; }

    std::size_t size() const { return used; }

private:
    struct Slot {
        Key const* key = nullptr;
        Value value{};
    };

    // The slot holding `key`, or the empty slot where it belongs.
    Slot& slotOf(Key const* key) {
        const std::size_t mask = slots.size() - 1;
        // Node addresses share their low bits: multiply them into the high
        // bits and take those.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        std::size_t at = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots[at].key != nullptr && slots[at].key != key) {
            at = (at + 1) & mask;
        }
        return slots[at];
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old = std::move(slots);
        slots.clear();
        slots.resize(capacity);
        for (Slot& slot : old) {
            if (slot.key) {
                Slot& target = slotOf(slot.key);
                target.key = slot.key;
                target.value = std::move(slot.value);
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t used = 0;
};

}  // namespace Kelvo::detail
