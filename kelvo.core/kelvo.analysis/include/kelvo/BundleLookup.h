#pragma once

#include <kelvo/DocumentContext.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo::Analysis {

// One bundle's name and its document contexts, in the context's document order.
struct BundleLookup {
    std::string bundle_name;
    std::vector<std::shared_ptr<Kelvo::DocumentContext>> documents;
};

}  // namespace Kelvo::Analysis
