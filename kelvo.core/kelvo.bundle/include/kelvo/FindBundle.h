#pragma once

#include <kelvo/BundleConfig.h>
#include <kelvo/ErrorReporter.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Bundle {

// The directory's "config.kelvo", when it holds one.
std::optional<std::filesystem::path> findKelvoConfigInDirectory(const std::filesystem::path& directory);

// The nearest "config.kelvo" in the directory or one of its ancestors.
std::optional<std::filesystem::path> findKelvoConfigUpwards(const std::filesystem::path& directory);

// Splits "Name==Version" at the first "=="; the version is empty without one.
std::pair<std::string, std::string> splitDependency(const std::string& dependency);

// Bundle discovery on search paths (each a bundle directory, or a directory
// whose immediate subdirectories are bundle directories) and resolution of
// declared dependencies.
class FindBundle {
public:
    // The first bundle named `bundle_name` on the search paths.
    static std::optional<BundleConfig> findBundle(std::string bundle_name,
                                                  const std::vector<std::string>& search_paths);

    // The bundle that holds the file or directory `path`.
    static std::optional<BundleConfig> findBundleFrom(const std::filesystem::path& path);

    // Every bundle on the search paths, in discovery order, each configuration
    // file once.
    static std::vector<BundleConfig> resolveBundleConfigFromPaths(const std::vector<std::string>& search_paths);

    // Resolves the bundle's dependencies transitively into
    // `bundle.resolved_dependencies`; unsatisfied ones are reported as
    // DependencyNotSatisfied. The bundle itself counts as resolved, so a
    // cycle back to it never loads it a second time.
    static void resolveDependencies(BundleConfig& bundle, const std::vector<std::string>& search_paths,
                                    const std::shared_ptr<Kelvo::ErrorReporter>& reporter);
};

}  // namespace Kelvo::Bundle
