#pragma once

#include <kelvo/AnalysisContext.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace Kelvo::Analysis {

// The names that the context's countSymbols counts more than once, each with
// its count: all that the global duplicate check needs of the counts.
std::unordered_map<std::string, std::size_t> repeatedSymbols(AnalysisContext& context);

}  // namespace Kelvo::Analysis
