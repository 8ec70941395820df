#pragma once

#include <string>

namespace Kelvo::Core {

// A fresh random UUID as 36 lower-case hex characters in groups 8-4-4-4-12.
// Throws std::runtime_error when the system cannot supply randomness.
std::string generateUuid();

}  // namespace Kelvo::Core
