#include <kelvo/BundleConfig.h>

#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/Constant.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Expression.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <compare>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace Kelvo::Bundle {

namespace {

bool isStringLiteral(TokenType kind) {
    return kind == TokenType::String || kind == TokenType::RelativeString || kind == TokenType::MultilineString;
}

const char* const read_members[] = {"name", "version", "dependencies"};

// Where a member line begins: its first name.
Token placeOf(const NodePtr& member) {
    if (VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr) {
        if (!assignment->compactSegments().empty()) {
            return assignment->compactSegments().front().toToken();
        }
    }
    if (MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr) {
        return method->getNameToken();
    }
    return Token();
}

// The name a line assigns when it is one of the members read: its path is
// that single name. A dotted line (`x.name`) is some other member.
std::string readName(const VarAssignPtr& assignment) {
    if (!assignment || assignment->compactSegments().size() != 1) {
        return {};
    }
    return std::string(assignment->compactSegments().front().lexeme);
}

// A line read no further than its name: its colon is missing, or its path
// or type is broken. It gives no member, as if it were not there.
bool unreadName(const VarAssignPtr& assignment) { return assignment->isValueLost() && assignment->isColonMissing(); }

// The line that gives the member `name`: the first line of that single name,
// else the first dotted line that ends in it (as in `meta.name`), which older
// bundles were read by. A line read no further than its name gives nothing.
VarAssignPtr findAssignment(const ModelDeclPtr& config, const std::string& name) {
    VarAssignPtr dotted;
    for (const NodePtr& member : config->getMembers()) {
        VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr;
        if (!assignment || unreadName(assignment) || assignment->compactSegments().empty()) {
            continue;
        }
        if (readName(assignment) == name) {
            return assignment;
        }
        if (!dotted && assignment->compactSegments().back().lexeme == name) {
            dotted = assignment;
        }
    }
    return dotted;
}

// The first line of that single name read no further than its name, or empty.
VarAssignPtr findUnreadName(const ModelDeclPtr& config, const std::string& name) {
    for (const NodePtr& member : config->getMembers()) {
        VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr;
        if (assignment && unreadName(assignment) && readName(assignment) == name) {
            return assignment;
        }
    }
    return nullptr;
}

// A member read whose value was written but could not be read: its syntax
// error was not reported, so it is a format error here.
void requireReadable(const VarAssignPtr& assignment, const std::string& what, const std::string& source_id) {
    if (assignment->isValueLost()) {
        const Token at = placeOf(assignment);
        throw std::runtime_error(
            fmt::format("{}:{}:{} BundleConfig {} could not be read", source_id, at.line, at.column, what));
    }
}

void warnIgnored(const std::string& source_id, const Token& at) {
    SPDLOG_WARN("{}:{}:{} ignored: a BundleConfig reads name, version and dependencies only", source_id, at.line,
                at.column);
}

// The parser's errors go to no error list: each is a warning at its place.
// What the line it stands on still gives is read, or warned about below.
void warnAboutSyntaxErrors(const ErrorReporter& syntax_errors) {
    for (const auto& error : syntax_errors) {
        SPDLOG_WARN("{}:{}:{} syntax error {} in the BundleConfig", error->getSourceId(), error->getLine(),
                    error->getColumn(), error->getErrorCode());
    }
}

// Only the first line of each member read counts and any other line is
// ignored: said, so that nothing written there goes unnoticed.
void warnAboutIgnoredLines(const ModelDeclPtr& config, const std::string& source_id) {
    std::vector<VarAssignPtr> counted;
    for (const char* name : read_members) {
        counted.push_back(findAssignment(config, name));
    }
    for (const NodePtr& member : config->getMembers()) {
        VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr;
        if (assignment && std::find(counted.begin(), counted.end(), assignment) != counted.end()) {
            if (readName(assignment).empty()) {
                const Token at = placeOf(member);
                SPDLOG_WARN("{}:{}:{} BundleConfig {} is read from a dotted line", source_id, at.line, at.column,
                            std::string(assignment->compactSegments().back().lexeme));
            }
            continue;
        }
        const Token at = placeOf(member);
        const std::string called = readName(assignment);
        auto first = std::find(std::begin(read_members), std::end(read_members), called);
        if (assignment && unreadName(assignment)) {
            // Any other such line is warned about with its syntax error.
            if (first != std::end(read_members)) {
                SPDLOG_WARN("{}:{}:{} BundleConfig {} could not be read and is ignored", source_id, at.line, at.column,
                            called);
            }
        } else if (first != std::end(read_members)) {
            const VarAssignPtr& counting = counted[first - std::begin(read_members)];
            SPDLOG_WARN("{}:{}:{} BundleConfig {} is given again and ignored; the line {} counts", source_id, at.line,
                        at.column, called, placeOf(counting).line);
        } else {
            warnIgnored(source_id, at);
        }
    }
    for (const AnnotationPtr& annotation : config->getAnnotations()) {
        warnIgnored(source_id, annotation->getNameToken());
    }
    for (const TraitImplPtr& trait : config->getTraits()) {
        if (!trait->getSegments().empty()) {
            warnIgnored(source_id, trait->getSegments().front());
        }
    }
    for (const DeletionPtr& deletion : config->getDeletions()) {
        if (!deletion->getSegments().empty()) {
            warnIgnored(source_id, deletion->getSegments().front());
        }
    }
}

// The text of a member whose value must be a single literal. A value that is
// not one (an expression, or no value at all) is outside the format. A
// literal that is no string has no text: the member is read as empty.
std::string literalText(const VarAssignPtr& assignment, const std::string& what, const std::string& source_id) {
    ExprPtr value = assignment->getValue();
    ConstantPtr constant = value ? value->asConstant() : nullptr;
    const Token at = value ? value->getBeginToken() : placeOf(assignment);
    if (!constant) {
        throw std::runtime_error(
            fmt::format("{}:{}:{} BundleConfig {} must be a string literal", source_id, at.line, at.column, what));
    }
    if (!isStringLiteral(constant->getToken().type)) {
        SPDLOG_WARN("{}:{}:{} BundleConfig {} is not a string literal and is read as empty", source_id, at.line,
                    at.column, what);
    }
    return constant->asString();
}

}  // namespace

namespace {

// The bundle record that the configuration text declares, with its model files.
BundleConfig bundleFromText(const fs::path& config_file, const std::string& text) {
    const std::string source_id = config_file.string();
    // Syntax errors of a configuration file go to no error list, only to the
    // log as warnings: the checks below run on whatever the parser built.
    Kelvo::ErrorReporter discarded;
    DocPtr document = Kelvo::Parser::parse(text, source_id, discarded);
    warnAboutSyntaxErrors(discarded);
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
        if (VarAssignPtr unreadable = findUnreadName(config, "name")) {
            const Token at = placeOf(unreadable);
            throw std::runtime_error(
                fmt::format("{}:{}:{} BundleConfig name could not be read", source_id, at.line, at.column));
        }
        const Token at = config->getNameToken();
        throw std::runtime_error(
            fmt::format("{}:{}:{} BundleConfig must contain a name", source_id, at.line, at.column));
    }
    requireReadable(name, "name", source_id);
    bundle.name = literalText(name, "name", source_id);

    if (VarAssignPtr version = findAssignment(config, "version")) {
        requireReadable(version, "version", source_id);
        bundle.version = literalText(version, "version", source_id);
    }

    if (VarAssignPtr dependencies = findAssignment(config, "dependencies")) {
        requireReadable(dependencies, "dependencies", source_id);
        ExprPtr value = dependencies->getValue();
        ArrayPtr array = value ? value->asArray() : nullptr;
        if (!array) {
            const Token at = value ? value->getBeginToken() : placeOf(dependencies);
            throw std::runtime_error(fmt::format("{}:{}:{} Dependencies must be array", source_id, at.line, at.column));
        }
        for (const ExprPtr& element : array->getElements()) {
            ConstantPtr constant = element ? element->asConstant() : nullptr;
            // A dependency is named by a text: an unquoted name or a number
            // would be looked up under an empty name and reported without it.
            if (!constant || !isStringLiteral(constant->getToken().type)) {
                const Token at = element ? element->getBeginToken() : value->getBeginToken();
                throw std::runtime_error(
                    fmt::format("{}:{}:{} Dependencies must be string literals", source_id, at.line, at.column));
            }
            bundle.dependencies.push_back(constant->getToken());
        }
    }

    warnAboutIgnoredLines(config, source_id);

    bundle.config_file_path = config_file;
    traverseBundleDirectory(bundle, config_file.parent_path());
    return bundle;
}

}  // namespace

UnreadableBundleConfig::UnreadableBundleConfig(fs::path config_file, std::string reason)
    : std::runtime_error(fmt::format("Cannot read {} ({})", config_file.string(), reason)),
      config_file(std::move(config_file)),
      why(std::move(reason)) {}

BundleConfig readBundleConfig(const fs::path& config_file) {
    std::string reason;
    std::optional<std::string> text = Kelvo::Utils::tryReadFile(config_file, reason);
    if (!text) {
        throw UnreadableBundleConfig(config_file, reason);
    }
    return bundleFromText(config_file, *text);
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

// The walk keeps directory paths as text and asks the file system with
// handles where it can: a path object splits into one element per level, and
// the kernel resolves a path level by level, so a deep tree would cost the
// square of its depth.

// A directory's entry: its name and type (links followed). A broken entry (a
// dangling link, a link loop, one that cannot be looked at) has the type
// file_type::none and the file system's reason.
struct ListedEntry {
    std::string name;
    fs::file_type type;
    std::string problem;
};

std::string reasonOf(int error) { return std::make_error_code(static_cast<std::errc>(error)).message(); }

// A directory as the file system knows it, whatever path leads there.
struct DirectoryIdentity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const DirectoryIdentity&) const = default;
};


// One open directory, closed with its owner.
class OpenDirectory {
public:
    // Opens the entry `name` of the open directory `parent`, or, without one,
    // the directory at `directory`.
    OpenDirectory(const OpenDirectory* parent, const std::string& directory, const std::string& name) {
        if (parent && parent->isOpen()) {
            const int descriptor = ::openat(::dirfd(parent->handle), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            handle = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
            if (!handle) {
                error = errno;
                if (descriptor >= 0) {
                    ::close(descriptor);
                }
            }
            return;
        }
        handle = ::opendir(directory.empty() ? "." : directory.c_str());
        error = handle ? 0 : errno;
    }
    ~OpenDirectory() { close(); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;

    bool isOpen() const { return handle != nullptr; }
    int openError() const { return error; }

    std::optional<DirectoryIdentity> identity() const {
        struct stat status {};
        if (::fstat(::dirfd(handle), &status) != 0) {
            return std::nullopt;
        }
        return DirectoryIdentity{status.st_dev, status.st_ino};
    }

    // The entries, sorted by name. A listing that fails part way gives what
    // was listed, with a warning.
    std::vector<ListedEntry> entries(const std::string& directory) {
        std::vector<ListedEntry> listed;
        int failure = 0;
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(handle);
            if (!entry) {
                failure = errno;
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            listed.push_back(describe(name, entry->d_type));
        }
        if (failure != 0) {
            SPDLOG_WARN("Skipping {}{}: {}", listed.empty() ? "" : "the rest of ", directory, reasonOf(failure));
        }
        // Listing order is the file system's; sort by name so that the
        // document order of a bundle is the same everywhere.
        std::sort(listed.begin(), listed.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        return listed;
    }

    void close() {
        if (handle) {
            ::closedir(handle);
            handle = nullptr;
        }
    }

private:
    // The listing mostly knows the type already, which spares a status
    // query per file; a link or an unknown type is looked at, relative to the
    // open directory.
    ListedEntry describe(const std::string& name, unsigned char listed_type) const {
        ListedEntry described{name, fs::file_type::none, {}};
        switch (listed_type) {
            case DT_DIR: described.type = fs::file_type::directory; return described;
            case DT_REG: described.type = fs::file_type::regular; return described;
            case DT_LNK:
            case DT_UNKNOWN: break;
            default: described.type = fs::file_type::unknown; return described;
        }
        struct stat status {};
        if (::fstatat(::dirfd(handle), name.c_str(), &status, 0) != 0) {
            described.problem = reasonOf(errno);
        } else if (S_ISDIR(status.st_mode)) {
            described.type = fs::file_type::directory;
        } else if (S_ISREG(status.st_mode)) {
            described.type = fs::file_type::regular;
        } else {
            described.type = fs::file_type::unknown;
        }
        return described;
    }

    DIR* handle = nullptr;
    int error = 0;
};

// Whether a directory entry's name has the extension ".kelvo", read off the
// name: a name that is the extension alone (a hidden file) has none.
bool hasModelExtension(std::string_view name) {
    constexpr std::string_view extension = ".kelvo";
    return name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension;
}

// The path of an entry of the directory, as joining their paths would write it.
std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

// The directories the walk is inside of. Each is opened through its parent's
// handle, so that a level costs the same at any depth; only the deepest
// `held_limit` of them keep their handle open, so that a deep tree does not
// use up the process's handles. A directory whose parent let go of its handle
// is opened by its path.
struct Walk {
    static constexpr std::size_t held_limit = 64;

    std::set<DirectoryIdentity> identities;
    std::vector<OpenDirectory*> levels;
    std::size_t first_held = 0;

    void enter(OpenDirectory& directory) {
        levels.push_back(&directory);
        if (levels.size() - first_held > held_limit) {
            levels[first_held++]->close();
        }
    }
    void leave() {
        levels.pop_back();
        first_held = std::min(first_held, levels.size());
    }
};

void traverse(BundleConfig& bundle, const std::string& directory, const OpenDirectory* parent, const std::string& name,
              Walk& walk) {
    SPDLOG_TRACE("Finding all .kelvo files in bundle {} in {}", bundle.name, directory);

    OpenDirectory open(parent, directory, name);
    if (!open.isOpen()) {
        SPDLOG_WARN("Skipping {}: {}", directory, reasonOf(open.openError()));
        return;
    }
    // A directory link may lead back to a directory that this walk is inside
    // of; entering it again would never end.
    const std::optional<DirectoryIdentity> identity = open.identity();
    if (identity && !walk.identities.insert(*identity).second) {
        SPDLOG_DEBUG("Skipping {}: it leads back into the walk", directory);
        return;
    }
    const std::vector<ListedEntry> entries = open.entries(directory);
    walk.enter(open);

    const std::string config_name = bundle.config_file_path.filename().native();
    for (const auto& [file_name, type, problem] : entries) {
        const std::string path = joined(directory, file_name);
        // Only an entry named as the configuration file can be it.
        if (file_name == config_name && fs::path(path) == bundle.config_file_path) {
            continue;
        }
        if (type == fs::file_type::directory) {
            traverse(bundle, path, &open, file_name, walk);
            continue;
        }
        // A broken entry might have been a directory or a model file: say so.
        if (type == fs::file_type::none) {
            SPDLOG_WARN("Skipping {} in bundle {}: {}", path, bundle.name, problem);
            continue;
        }
        if (!hasModelExtension(file_name)) {
            continue;
        }
        if (type != fs::file_type::regular) {
            SPDLOG_WARN("Skipping {} in bundle {}: not a regular file", path, bundle.name);
            continue;
        }
        SPDLOG_DEBUG("Found kelvo file for bundle {}: {}", bundle.name, path);
        bundle.kelvo_files.emplace_back(path);
    }
    walk.leave();
    if (identity) {
        walk.identities.erase(*identity);
    }
}

}  // namespace

void traverseBundleDirectory(BundleConfig& bundle, const fs::path& directory) {
    Walk walk;
    traverse(bundle, directory.native(), nullptr, std::string(), walk);
}

}  // namespace Kelvo::Bundle
