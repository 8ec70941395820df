#pragma once

#include <cstddef>
#include <string>

namespace Kelvo::Limits {

// The most objects one load makes. A few lines can ask for more objects than
// any memory holds: a model holding two members of the model above it doubles
// the count with every line, and so does a document-level variable whose
// object value uses the one above twice. Past this limit the analysis or the
// evaluation stops with ObjectLimitExceeded. Far above what real models make.
inline constexpr std::size_t max_objects = 1000000;

// The text of ObjectLimitExceeded.
inline std::string objectLimitText() { return "object limit " + std::to_string(max_objects) + " exceeded"; }

}  // namespace Kelvo::Limits
