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

// The directory's "config.kelvo", when it holds one: an entry of any kind of
// that name, one that cannot be read (a dangling link, a directory) included.
std::optional<std::filesystem::path> findKelvoConfigInDirectory(const std::filesystem::path& directory);

// The nearest "config.kelvo" in the directory or one of its ancestors.
std::optional<std::filesystem::path> findKelvoConfigUpwards(const std::filesystem::path& directory);

// The one path of the file or directory that `path` names, however it is
// written (relative or absolute, with "." or ".." segments, a trailing
// separator, through links): absolute, with the links and dot segments of the
// part that exists resolved, the rest normalised as text.
std::filesystem::path pathIdentity(const std::filesystem::path& path);

// Splits "Name==Version" at the first "=="; the version is empty without one.
std::pair<std::string, std::string> splitDependency(const std::string& dependency);

// The text a `dependencies` entry writes: a string literal's content, else empty.
std::string dependencyText(const Kelvo::Token& token);

// Whether a dependency asking for version `wanted` is satisfied by a bundle
// of version `version`: an empty wanted version (none written, or nothing
// after "==") accepts any version.
bool acceptsVersion(const std::string& wanted, const std::string& version);

// Bundle discovery on search paths (each a bundle directory, or a directory
// whose immediate subdirectories are bundle directories) and resolution of
// declared dependencies.
class FindBundle {
public:
    // The first bundle named `bundle_name` on the search paths.
    static std::optional<BundleConfig> findBundle(std::string bundle_name,
                                                  const std::vector<std::string>& search_paths);

    // The bundle that holds the file or directory `path`: the one of the
    // nearest "config.kelvo" in its directory or above. Throws
    // UnreadableBundleConfig when that file cannot be read: the bundle is
    // there, and whatever lies farther up is not the file's bundle.
    static std::optional<BundleConfig> findBundleFrom(const std::filesystem::path& path);

    // The configuration file of every bundle directory on the search paths,
    // in discovery order, each directory once however the search paths
    // write it; none of them is read.
    static std::vector<std::filesystem::path> bundleConfigFiles(const std::vector<std::string>& search_paths);

    // Every bundle on the search paths, in discovery order, each bundle
    // directory once however the search paths write it.
    static std::vector<BundleConfig> resolveBundleConfigFromPaths(const std::vector<std::string>& search_paths);

    // Resolves the bundle's dependencies transitively into
    // `bundle.resolved_dependencies`; unsatisfied ones are reported as
    // DependencyNotSatisfied. The bundle itself counts as resolved, so a
    // cycle back to it never loads it a second time.
    static void resolveDependencies(BundleConfig& bundle, const std::vector<std::string>& search_paths,
                                    const std::shared_ptr<Kelvo::ErrorReporter>& reporter);
};

}  // namespace Kelvo::Bundle
