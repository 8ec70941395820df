#include <kelvo/FindBundle.h>

#include <kelvo/Constant.h>
#include <kelvo/Error.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace Kelvo::Bundle {

namespace {

const char* const config_file_name = "config.kelvo";

// The entries of a search path, sorted by name for a deterministic order. A
// search path that cannot be listed (an ordinary file, no permission), or not
// to its end, gives what was listed, with a warning naming it.
std::vector<fs::path> sortedEntries(const fs::path& directory) {
    std::vector<fs::path> entries;
    const fs::path listed = directory.empty() ? fs::path(".") : directory;
    std::error_code ec;
    fs::directory_iterator it(listed, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        entries.push_back(directory / it->path().filename());
    }
    if (ec) {
        SPDLOG_WARN("Skipping {}{}: {}", entries.empty() ? "" : "the rest of ", directory.string(), ec.message());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whether an entry of a search path is a directory (links followed). A broken
// entry (a dangling link, a link loop, one that cannot be looked at) is not,
// and is skipped with a warning.
bool isDirectoryEntry(const fs::path& entry) {
    std::error_code ec;
    const fs::file_status status = fs::status(entry, ec);
    if (ec) {
        SPDLOG_WARN("Skipping {}: {}", entry.string(), ec.message());
        return false;
    }
    return fs::is_directory(status);
}

// Calls `visit` with each configuration file on the search paths, in order:
// a search path that is a bundle directory gives its own, any other one those
// of its immediate subdirectories. `visit` returns true to end the walk. With
// `trace`, the walk logs where it looks.
template <class Visit>
void walkSearchPaths(const std::vector<std::string>& search_paths, bool trace, Visit visit) {
    for (const std::string& search_path : search_paths) {
        if (trace) SPDLOG_TRACE("Looking for bundles in {}", search_path);
        const fs::path directory(search_path);
        if (auto config_file = findKelvoConfigInDirectory(directory)) {
            if (visit(*config_file)) return;
            continue;
        }
        // Absent, or one that cannot be looked at (a link loop, a name too
        // long, no permission): findKelvoConfigInDirectory has said which.
        std::error_code ec;
        if (!fs::exists(fs::status(directory, ec))) {
            continue;
        }
        for (const fs::path& entry : sortedEntries(directory)) {
            if (trace) SPDLOG_TRACE("Iterating {}", entry.string());
            if (!isDirectoryEntry(entry)) {
                continue;
            }
            if (auto config_file = findKelvoConfigInDirectory(entry)) {
                if (visit(*config_file)) return;
            }
        }
    }
}

// The file system's answer whether `path` exists (as any kind of entry; with
// `follow_link` false, a dangling link counts). A query that fails for another
// reason than absence counts as absence, with a warning naming the path.
bool existsOrWarn(const fs::path& path, bool follow_link = true) {
    std::error_code ec;
    const fs::file_status status = follow_link ? fs::status(path, ec) : fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::none) {
        SPDLOG_WARN("Skipping {}: {}", path.string(), ec.message());
        return false;
    }
    return fs::exists(status);
}

// The bundles of the search paths by name, for the many lookups of one
// dependency resolution: the search paths are walked once, at the first
// lookup, and each configuration file is read once, when a lookup first needs
// it. A lookup reads in walk order and stops at the first bundle of its name,
// as a fresh walk would; a walk that failed fails the lookup that gets that
// far, with the walk's own exception.
class BundleIndex {
public:
    explicit BundleIndex(const std::vector<std::string>& search_paths) : search_paths(search_paths) {}

    std::optional<BundleConfig> find(const std::string& bundle_name) {
        if (!walked) {
            walk();
        }
        auto known = first_of_name.find(bundle_name);
        while (known == first_of_name.end() && read_count < config_files.size()) {
            known = readNext(bundle_name);
        }
        if (known != first_of_name.end()) {
            return records[known->second];
        }
        if (walk_failure) {
            std::rethrow_exception(walk_failure);
        }
        SPDLOG_DEBUG("No bundle found with name: {}", bundle_name);
        return std::nullopt;
    }

private:
    using NameIndex = std::unordered_map<std::string, std::size_t>;

    void walk() {
        walked = true;
        try {
            walkSearchPaths(search_paths, false, [&](const fs::path& config_file) {
                config_files.push_back(config_file);
                return false;
            });
        } catch (...) {
            walk_failure = std::current_exception();
        }
    }

    // Reads the next configuration file; the entry of `bundle_name` when that
    // is the bundle read, else the end.
    NameIndex::iterator readNext(const std::string& bundle_name) {
        const fs::path& config_file = config_files[read_count++];
        std::optional<BundleConfig> bundle = readBundleConfigIfReadable(config_file);
        if (!bundle) {
            return first_of_name.end();
        }
        SPDLOG_DEBUG("Bundle found at: {}", config_file.string());
        // A later bundle of a name already read is never the one found.
        auto [entry, inserted] = first_of_name.emplace(bundle->name, records.size());
        if (!inserted) {
            return first_of_name.end();
        }
        records.push_back(std::move(*bundle));
        return entry->first == bundle_name ? entry : first_of_name.end();
    }

    const std::vector<std::string>& search_paths;
    bool walked = false;
    std::vector<fs::path> config_files;
    std::exception_ptr walk_failure;
    std::size_t read_count = 0;
    std::vector<BundleConfig> records;
    NameIndex first_of_name;
};

}  // namespace

std::optional<fs::path> findKelvoConfigInDirectory(const fs::path& directory) {
    if (!existsOrWarn(directory)) {
        SPDLOG_DEBUG("Directory not found {}, ignoring...", directory.string());
        return std::nullopt;
    }
    // A configuration that cannot be read still makes the directory a bundle
    // directory: the bundle is there, unreadable, which its readers report.
    fs::path config_file = directory / config_file_name;
    if (existsOrWarn(config_file, false)) {
        SPDLOG_DEBUG("config.kelvo found in {}", directory.string());
        return config_file;
    }
    SPDLOG_TRACE("No config.kelvo found in {}", directory.string());
    return std::nullopt;
}

std::optional<fs::path> findKelvoConfigUpwards(const fs::path& directory) {
    fs::path current = directory;
    while (true) {
        if (auto found = findKelvoConfigInDirectory(current)) {
            return found;
        }
        fs::path parent = current.parent_path();
        if (parent == current) {
            return std::nullopt;
        }
        current = std::move(parent);
    }
}

fs::path pathIdentity(const fs::path& path) {
    // The empty path is the current directory, as it is for listing.
    const fs::path written = path.empty() ? fs::path(".") : path;
    std::error_code ec;
    fs::path absolute = fs::absolute(written, ec);
    if (ec) {
        absolute = written;
    }
    fs::path identity = fs::weakly_canonical(absolute, ec);
    if (ec) {
        identity = absolute.lexically_normal();
    }
    // "/a/b/" and "/a/b" name one directory.
    if (!identity.has_filename() && identity.has_relative_path()) {
        identity = identity.parent_path();
    }
    return identity;
}

std::pair<std::string, std::string> splitDependency(const std::string& dependency) {
    const std::size_t at = dependency.find("==");
    if (at == std::string::npos) {
        return {dependency, std::string()};
    }
    return {dependency.substr(0, at), dependency.substr(at + 2)};
}

std::string dependencyText(const Kelvo::Token& token) { return Kelvo::Constant::create(token)->asString(); }

bool acceptsVersion(const std::string& wanted, const std::string& version) {
    return wanted.empty() || wanted == version;
}

std::optional<BundleConfig> FindBundle::findBundle(std::string bundle_name,
                                                   const std::vector<std::string>& search_paths) {
    std::optional<BundleConfig> found;
    walkSearchPaths(search_paths, false, [&](const fs::path& config_file) {
        std::optional<BundleConfig> bundle = readBundleConfigIfReadable(config_file);
        if (!bundle) {
            return false;
        }
        SPDLOG_DEBUG("Bundle found at: {}", config_file.string());
        if (bundle->name != bundle_name) {
            return false;
        }
        found = std::move(bundle);
        return true;
    });
    if (!found) {
        SPDLOG_DEBUG("No bundle found with name: {}", bundle_name);
    }
    return found;
}

std::optional<BundleConfig> FindBundle::findBundleFrom(const fs::path& path) {
    std::optional<fs::path> start;
    std::error_code ec;
    if (fs::is_directory(fs::status(path, ec))) {
        start = path;
    } else if (path.has_parent_path()) {
        start = path.parent_path();
    }
    if (start) {
        if (auto config_file = findKelvoConfigUpwards(*start)) {
            SPDLOG_DEBUG("Found bundle: {}", config_file->string());
            return readBundleConfig(*config_file);
        }
    }
    SPDLOG_DEBUG("No bundle found from: {}", path.string());
    return std::nullopt;
}

std::vector<fs::path> FindBundle::bundleConfigFiles(const std::vector<std::string>& search_paths) {
    std::vector<fs::path> result;
    // The bundle directories listed, by what they are: a search path written
    // two ways (relative and absolute, with "." or ".." segments) lists them once.
    std::set<fs::path> listed;
    walkSearchPaths(search_paths, true, [&](const fs::path& config_file) {
        if (listed.insert(pathIdentity(config_file.parent_path())).second) {
            SPDLOG_DEBUG("Bundle found at: {}", config_file.string());
            result.push_back(config_file);
        }
        return false;
    });
    return result;
}

std::vector<BundleConfig> FindBundle::resolveBundleConfigFromPaths(const std::vector<std::string>& search_paths) {
    std::vector<BundleConfig> result;
    for (const fs::path& config_file : bundleConfigFiles(search_paths)) {
        if (std::optional<BundleConfig> bundle = readBundleConfigIfReadable(config_file)) {
            result.push_back(std::move(*bundle));
        }
    }
    return result;
}

void FindBundle::resolveDependencies(BundleConfig& bundle, const std::vector<std::string>& search_paths,
                                     const std::shared_ptr<Kelvo::ErrorReporter>& reporter) {
    // What checking a bundle's dependencies reads of it: a copy of the whole
    // bundle would copy its list of files, as long as the bundle is large.
    struct Pending {
        std::string name;
        fs::path config_file_path;
        Kelvo::TokenVector dependencies;
    };
    auto pendingOf = [](const BundleConfig& of) { return Pending{of.name, of.config_file_path, of.dependencies}; };
    auto report = [&](const Kelvo::Token& token, const std::string& dependency, const Pending& current) {
        if (reporter) {
            reporter->reportError(Kelvo::DependencyNotSatisfied::create(token.line, token.column, dependency,
                                                                        current.config_file_path.string()));
        }
    };

    // The versions of the bundles resolved so far, by name, in the order they
    // are checked: the bundle being resolved first (it counts as resolved
    // itself, so that a cycle back to it never lists its files a second
    // time), then the resolved ones in their order.
    std::unordered_map<std::string, std::vector<std::string>> resolved_versions;
    resolved_versions[bundle.name].push_back(bundle.version);
    for (const BundleConfig& known : bundle.resolved_dependencies) {
        resolved_versions[known.name].push_back(known.version);
    }
    BundleIndex search(search_paths);

    std::vector<Pending> stack;
    stack.push_back(pendingOf(bundle));
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();

        for (const Kelvo::Token& token : current.dependencies) {
            const std::string dependency = dependencyText(token);
            const std::pair<std::string, std::string> split = splitDependency(dependency);
            const std::string& wanted_name = split.first;
            const std::string& wanted_version = split.second;

            if (auto known = resolved_versions.find(wanted_name); known != resolved_versions.end()) {
                for (const std::string& version : known->second) {
                    if (!acceptsVersion(wanted_version, version)) {
                        SPDLOG_ERROR("Mismatch in version for {}, both {} and {} found", wanted_name, version,
                                     wanted_version);
                        report(token, dependency, current);
                    }
                }
                continue;
            }

            std::optional<BundleConfig> found = search.find(wanted_name);
            if (!found) {
                SPDLOG_ERROR("Dependency {} not found", wanted_name);
                report(token, dependency, current);
                continue;
            }
            if (!acceptsVersion(wanted_version, found->version)) {
                SPDLOG_ERROR("Bundle {} depends on {} of version {} but found version {}", current.name, wanted_name,
                             wanted_version, found->version);
                report(token, dependency, current);
                continue;
            }
            resolved_versions[found->name].push_back(found->version);
            stack.push_back(pendingOf(*found));
            bundle.resolved_dependencies.push_back(std::move(*found));
        }
    }
}

}  // namespace Kelvo::Bundle
