#pragma once

#include "BundleModel.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Kelvo::BundleGen {

struct EmitOptions {
    std::filesystem::path out_dir;
    std::string module;                         // math_native
    std::vector<std::string> imported_modules;  // modules of the dependency bundles
};

// Writes every generated file of the own bundle below `out_dir`:
//   include/<headerPath>      one header per model class or trait
//   src/<model file>.cpp      definitions for the models of one model file
//   <module>.i                the SWIG interface of the bundle's module
//   registry/kelvo_bundle_registry.h/.cpp  class descriptions for generic tests
// A file whose content is unchanged is left untouched, so builds stay incremental.
void emitBundle(const BundleModel& bundle, const EmitOptions& options);

}  // namespace Kelvo::BundleGen
