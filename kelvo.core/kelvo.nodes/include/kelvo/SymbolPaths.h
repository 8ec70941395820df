#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo::detail {

// Symbol paths a model records while it is analysed, each with a value; the
// first value recorded under a path stays. Every analysis clears and refills
// the table, and a model records a handful of paths: they sit in a vector
// searched linearly, whose storage outlives the clearing, so a steady round
// of analyses allocates nothing here. A large table also keeps a hash index,
// so that it stays linear.
template <typename Value>
class SymbolPaths {
public:
    // False, leaving the table as it was, when `path` is there already.
    bool insert(std::string const& path, Value value) {
        if (find(path) != nullptr) {
            return false;
        }
        entries.emplace_back(path, std::move(value));
        const auto dots = static_cast<std::size_t>(std::count(path.begin(), path.end(), '.'));
        most_dots = std::max(most_dots, dots);
        if (!index.empty()) {
            index.emplace(path, entries.size() - 1);
        } else if (entries.size() > scan_limit) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                index.emplace(entries[i].first, i);
            }
        }
        return true;
    }

    // The value recorded under `path`, or null.
    Value const* find(std::string_view path) const {
        if (!index.empty()) {
            auto it = index.find(path);
            return it == index.end() ? nullptr : &entries[it->second].second;
        }
        for (auto const& entry : entries) {
            if (entry.first == path) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    Value* find(std::string_view path) { return const_cast<Value*>(static_cast<SymbolPaths const&>(*this).find(path)); }

    bool contains(std::string_view path) const { return find(path) != nullptr; }
    bool empty() const { return entries.empty(); }
    // The most dots in one recorded path: a path with more is not here, and
    // a lookup can say so without building it.
    std::size_t mostDots() const { return most_dots; }
    void clear() {
        entries.clear();
        index.clear();
        most_dots = 0;
    }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    static constexpr std::size_t scan_limit = 16;
    std::vector<std::pair<std::string, Value>> entries;
    std::unordered_map<std::string, std::size_t, PathHash, std::equal_to<>> index;
    std::size_t most_dots = 0;
};

}  // namespace Kelvo::detail
