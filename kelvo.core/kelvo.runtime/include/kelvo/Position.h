#pragma once

#include <cstdint>

namespace Kelvo {

// Lines and columns are 1-based and count bytes; 0 marks a position that was
// not read from text.
using line_t = std::uint64_t;
using col_t = std::uint64_t;
using error_code_t = std::int64_t;

}  // namespace Kelvo
