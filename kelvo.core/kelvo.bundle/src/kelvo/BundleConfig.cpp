#include <kelvo/BundleConfig.h>

#include <kelvo/Array.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Expression.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace Kelvo::Bundle {

namespace {

// The first assignment member of that name, or empty.
VarAssignPtr findAssignment(const ModelDeclPtr& config, const std::string& name) {
    NodePtr member = config->findFirstMemberOfType(name, NodeType::VarAssignment);
    return member ? member->asVarAssignment() : nullptr;
}

// The text of a member whose value must be a single literal. A value that is
// not one (an expression, or no value at all) is outside the format.
std::string literalText(const VarAssignPtr& assignment, const std::string& what, const std::string& source_id,
                        const ModelDeclPtr& config) {
    ExprPtr value = assignment->getValue();
    ConstantPtr constant = value ? value->asConstant() : nullptr;
    if (!constant) {
        const Token at = value ? value->getBeginToken() : config->getNameToken();
        throw std::runtime_error(
            fmt::format("{}:{}:{} BundleConfig {} must be a string literal", source_id, at.line, at.column, what));
    }
    return constant->asString();
}

}  // namespace

namespace {

// The bundle record that the configuration text declares, with its model files.
BundleConfig bundleFromText(const fs::path& config_file, const std::string& text) {
    const std::string source_id = config_file.string();
    // Syntax errors of a configuration file are not reported anywhere: the
    // checks below run on whatever the parser built.
    Kelvo::ErrorReporter discarded;
    DocPtr document = Kelvo::Parser::parse(text, source_id, discarded);
    // Whatever the outcome, cut the links inside the dropped document.
    struct Unbind {
        DocPtr& document;
        ~Unbind() {
            if (document) {
                document->unbind();
            }
        }
    } unbind_on_exit{document};

    if (!document || document->getMembers().empty()) {
        throw std::runtime_error(fmt::format("{}:1:1 Missing \"config is BundleConfig:\"", source_id));
    }
    ModelDeclPtr config = document->getMembers().front()->asModelDeclaration();
    if (!config) {
        throw std::runtime_error(
            fmt::format("{}:1:1 \"config is BundleConfig:\" missing. Tip: must be on a line of it's own", source_id));
    }

    BundleConfig bundle;
    VarAssignPtr name = findAssignment(config, "name");
    if (!name) {
        const Token at = config->getNameToken();
        throw std::runtime_error(
            fmt::format("{}:{}:{} BundleConfig must contain a name", source_id, at.line, at.column));
    }
    bundle.name = literalText(name, "name", source_id, config);

    if (VarAssignPtr version = findAssignment(config, "version")) {
        bundle.version = literalText(version, "version", source_id, config);
    }

    if (VarAssignPtr dependencies = findAssignment(config, "dependencies")) {
        ExprPtr value = dependencies->getValue();
        ArrayPtr array = value ? value->asArray() : nullptr;
        if (!array) {
            const Token at = value ? value->getBeginToken() : config->getNameToken();
            throw std::runtime_error(fmt::format("{}:{}:{} Dependencies must be array", source_id, at.line, at.column));
        }
        for (const ExprPtr& element : array->getElements()) {
            ConstantPtr constant = element ? element->asConstant() : nullptr;
            if (!constant) {
                const Token at = element ? element->getBeginToken() : value->getBeginToken();
                throw std::runtime_error(
                    fmt::format("{}:{}:{} Dependencies must be string literals", source_id, at.line, at.column));
            }
            bundle.dependencies.push_back(constant->getToken());
        }
    }

    bundle.config_file_path = config_file;
    traverseBundleDirectory(bundle, config_file.parent_path());
    return bundle;
}

}  // namespace

BundleConfig readBundleConfig(const fs::path& config_file) {
    return bundleFromText(config_file, Kelvo::Utils::readFile(config_file));
}

std::optional<BundleConfig> readBundleConfigIfReadable(const fs::path& config_file) {
    std::string reason;
    std::optional<std::string> text = Kelvo::Utils::tryReadFile(config_file, reason);
    if (!text) {
        SPDLOG_WARN("Skipping {}: {}; the bundle there is not loaded", config_file.string(), reason);
        return std::nullopt;
    }
    return bundleFromText(config_file, *text);
}

namespace {

// A directory's entry: its name and type (links followed). A broken entry (a
// dangling link, a link loop, one that cannot be looked at) has the type
// file_type::none and the file system's reason.
struct ListedEntry {
    std::string name;
    fs::file_type type;
    std::string problem;
};

ListedEntry describe(const fs::directory_entry& entry) {
    ListedEntry listed{entry.path().filename().native(), fs::file_type::none, {}};
    // The listing mostly knows the type already, which spares a status call
    // per file.
    std::error_code ec;
    if (entry.is_directory(ec)) {
        listed.type = fs::file_type::directory;
    } else if (!ec && entry.is_regular_file(ec)) {
        listed.type = fs::file_type::regular;
    } else if (!ec) {
        listed.type = entry.status(ec).type();
    }
    if (ec) {
        listed.type = fs::file_type::none;
        listed.problem = ec.message();
    }
    return listed;
}

// The entries of a directory, sorted by name. A directory that cannot be
// listed (or not to its end) gives what was listed, with a warning.
std::vector<ListedEntry> listEntries(const fs::path& directory) {
    std::vector<ListedEntry> entries;
    const fs::path listed = directory.empty() ? fs::path(".") : directory;
    std::error_code ec;
    fs::directory_iterator it(listed, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        entries.push_back(describe(*it));
    }
    if (ec) {
        SPDLOG_WARN("Skipping {}{}: {}", entries.empty() ? "" : "the rest of ", directory.string(), ec.message());
    }
    // Listing order is the file system's; sort by name so that the document
    // order of a bundle is the same everywhere. A file name is one path
    // element, so its text orders it as its path would.
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return entries;
}

void traverse(BundleConfig& bundle, const fs::path& directory, std::vector<fs::path>& on_walk) {
    SPDLOG_TRACE("Finding all .kelvo files in bundle {} in {}", bundle.name, directory.string());

    // A directory link may lead back to a directory that this walk is inside
    // of; entering it again would never end.
    std::error_code ec;
    fs::path identity = fs::canonical(directory, ec);
    if (ec) {
        identity = fs::absolute(directory, ec).lexically_normal();
    }
    if (std::find(on_walk.begin(), on_walk.end(), identity) != on_walk.end()) {
        SPDLOG_DEBUG("Skipping {}: it leads back into the walk", directory.string());
        return;
    }
    on_walk.push_back(identity);

    // Only an entry named as the configuration file can be it, and only when
    // this directory is the configuration's: one path comparison per
    // directory instead of one per entry.
    const fs::path config_name = bundle.config_file_path.filename();
    const bool holds_config = directory / config_name == bundle.config_file_path;
    for (const auto& [file_name, type, problem] : listEntries(directory)) {
        if (holds_config && file_name == config_name.native()) {
            continue;
        }
        const fs::path name(file_name);
        const fs::path path = directory / name;
        if (type == fs::file_type::directory) {
            traverse(bundle, path, on_walk);
            continue;
        }
        // A broken entry might have been a directory or a model file: say so.
        if (type == fs::file_type::none) {
            SPDLOG_WARN("Skipping {} in bundle {}: {}", path.string(), bundle.name, problem);
            continue;
        }
        if (name.extension() != ".kelvo") {
            continue;
        }
        if (type != fs::file_type::regular) {
            SPDLOG_WARN("Skipping {} in bundle {}: not a regular file", path.string(), bundle.name);
            continue;
        }
        SPDLOG_DEBUG("Found kelvo file for bundle {}: {}", bundle.name, path.string());
        bundle.kelvo_files.push_back(path);
    }
    on_walk.pop_back();
}

}  // namespace

void traverseBundleDirectory(BundleConfig& bundle, const fs::path& directory) {
    std::vector<fs::path> on_walk;
    traverse(bundle, directory, on_walk);
}

}  // namespace Kelvo::Bundle
