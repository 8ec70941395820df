#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Kelvo::detail {

// The names declared so far in one scope (a document, a model). Most scopes
// declare a handful of names: those are kept in a list searched in line,
// whose strings are reused from scope to scope, so a scope costs no
// allocation. A scope with more names moves them to a hash set, so wide
// models stay linear.
class ScopeNames {
public:
    // True when `name` was not declared in the scope yet.
    bool insert(std::string_view name) {
        if (spilled) {
            return large.emplace(name).second;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (entries[i] == name) {
                return false;
            }
        }
        if (count == inline_limit) {
            spilled = true;
            large.reserve(inline_limit * 4);
            large.insert(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
            return large.emplace(name).second;
        }
        if (count == entries.size()) {
            entries.emplace_back(name);
        } else {
            entries[count].assign(name);
        }
        ++count;
        return true;
    }

    // Starts a new scope.
    void clear() {
        count = 0;
        if (spilled) {
            // Clearing costs the bucket count, which never shrinks: drop it.
            large = std::unordered_set<std::string>();
            spilled = false;
        }
    }

private:
    static constexpr std::size_t inline_limit = 16;

    std::vector<std::string> entries;
    std::size_t count = 0;
    bool spilled = false;
    std::unordered_set<std::string> large;
};

}  // namespace Kelvo::detail
