#pragma once

#include <kelvo/Token.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo::Bundle {

// The record of one bundle: what its "config.kelvo" declares and the model
// files found below its directory. A plain value; copies are deep.
struct BundleConfig {
    std::string name;
    // The configuration file's path exactly as it was handed to the reader.
    std::filesystem::path config_file_path;
    std::vector<std::filesystem::path> kelvo_files;
    std::string version;
    // One token per element of the `dependencies` array, quotes kept.
    Kelvo::TokenVector dependencies;
    // Filled by dependency resolution; empty as read.
    std::vector<BundleConfig> resolved_dependencies;
};

// A configuration file that cannot be read (absent, a dangling link, not a
// regular file, no permission): which one, and the file system's reason.
class UnreadableBundleConfig : public std::runtime_error {
public:
    UnreadableBundleConfig(std::filesystem::path config_file, std::string reason);
    const std::filesystem::path& configFile() const { return config_file; }
    const std::string& reason() const { return why; }

private:
    std::filesystem::path config_file;
    std::string why;
};

// Reads one configuration file and lists the bundle's model files. Throws
// UnreadableBundleConfig when the file cannot be read, std::runtime_error on a
// malformed file.
BundleConfig readBundleConfig(const std::filesystem::path& config_file);

// As readBundleConfig, for a configuration file met while searching for
// bundles: one that cannot be read (not a regular file, no permission) gives
// nothing and a logged warning naming it; a malformed one still throws.
std::optional<BundleConfig> readBundleConfigIfReadable(const std::filesystem::path& config_file);

// Appends to `bundle.kelvo_files` every ".kelvo" file below `directory`, in
// name order, depth first; the bundle's own configuration file is skipped.
// A directory link that leads back to a directory on the current walk is not
// entered again. Broken entries (dangling links, link loops, directories that
// cannot be listed, model files that are not regular files) are skipped with a
// logged warning naming them.
void traverseBundleDirectory(BundleConfig& bundle, const std::filesystem::path& directory);

}  // namespace Kelvo::Bundle
