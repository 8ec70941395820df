#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvo::Refactor {

// One text replacement in one document: the span from (from_line, from_column)
// up to, but not including, (end_line, end_column) becomes new_content. Lines
// and columns start at 1; columns count bytes.
struct ReplaceOp {
    std::string source_id;
    std::uint64_t from_line = 0;
    std::uint64_t from_column = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_column = 0;
    std::string new_content;

    bool operator==(const ReplaceOp& other) const = default;
};

using ReplaceOps = std::vector<ReplaceOp>;

}  // namespace Kelvo::Refactor
