#include <kelvo/KelvoContextInternal.h>

#include <kelvo/AnalysisContext.h>
#include <kelvo/BundleLookup.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/FindBundle.h>
#include <kelvo/Import.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>
#include <kelvo/Utils.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// The loader's record of the context that parsed a document (see
// ParseOrigins below).
struct Kelvo::Document::ParseOrigin {
    // The parsing context's record, while that context lives.
    std::weak_ptr<Kelvo::DocumentContext> entry;
    // What the record kept once that context ended; it holds no document.
    std::shared_ptr<Kelvo::DocumentContext> detached;
    std::uint64_t context = 0;
};

namespace Kelvo::Core::Api {

namespace {

const char* const default_bundle_name = "<default>";
const char* const no_file_path = "<no file>";
const char* const document_path = "<document>";

}  // namespace

namespace {

// Whether `text` is a relative path in normal form: names joined by single
// separators, none of them "." or "..", nothing before the first or after
// the last.
bool isPlainRelative(std::string_view text) {
    if (fs::path::preferred_separator != '/') return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('/', start);
        const std::string_view name = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The same, or such a path below the root directory.
bool isPlainPath(std::string_view text) {
    return isPlainRelative(!text.empty() && text.front() == '/' ? text.substr(1) : text);
}

// Whether two paths name files written in one directory: the same text up to
// their last separator, a file name after it in each. Their parent paths are
// then equal, and need not be built.
bool inOneWrittenDirectory(const fs::path& a, const fs::path& b) {
    if (fs::path::preferred_separator != '/') return false;
    const std::string& first = a.native();
    const std::string& second = b.native();
    const std::size_t cut = first.rfind('/');
    return cut != std::string::npos && cut + 1 < first.size() && second.rfind('/') == cut && cut + 1 < second.size() &&
           first.compare(0, cut, second, 0, cut) == 0;
}

}  // namespace

// What identifies a document context: its bundle's name and the file it is,
// however its path is written. A file of a bundle is its bundle directory (by
// what that is) and its place below it, which gives its namespace: the same
// file reached through two bundle directories linked to one another stays two
// documents in two namespaces. Any other file is what it is.
std::string KelvoContextInternal::contextKey(const Kelvo::Bundle::BundleConfig& bundle, const fs::path& path) {
    std::string key = bundle.name;
    key.push_back('\0');
    // Most files are written as their bundle directory and a plain place
    // below it: their key is read off the text, without the path's
    // component lists that the general case below builds per file.
    const std::string& config = bundle.config_file_path.native();
    const std::string& file = path.native();
    if (const std::size_t cut = config.rfind('/'); cut != std::string::npos && cut > 0 && cut + 1 < config.size() &&
                                                   file.size() > cut + 1 && file[cut] == '/' &&
                                                   file.compare(0, cut, config, 0, cut) == 0) {
        const std::string_view root = std::string_view(config).substr(0, cut);
        const std::string_view place = std::string_view(file).substr(cut + 1);
        if (isPlainPath(root) && isPlainRelative(place)) {
            auto [known, inserted] = root_identities.try_emplace(std::string(root));
            if (inserted) {
                known->second = Kelvo::Bundle::pathIdentity(fs::path(root)).native();
            }
            key += known->second;
            key.push_back('\0');
            key += place;
            return key;
        }
    }
    if (!bundle.config_file_path.empty()) {
        const fs::path root = bundle.config_file_path.parent_path();
        const fs::path place = path.lexically_relative(root);
        if (!place.empty() && *place.begin() != "..") {
            // One look at the file system per bundle directory and load.
            auto [known, inserted] = root_identities.try_emplace(root.native());
            if (inserted) {
                known->second = Kelvo::Bundle::pathIdentity(root).native();
            }
            key += known->second;
            key.push_back('\0');
            key += place.lexically_normal().generic_string();
            return key;
        }
    }
    key.push_back('\0');
    key += Kelvo::Bundle::pathIdentity(path).native();
    return key;
}

namespace {

// The bundle record a document context keeps: what names the bundle and
// places its files (name, root, version, declared dependencies). The file
// list and the resolved dependencies are left out: every file of a bundle
// gets a context, so full copies would hold the bundle's file list once per
// file, which grows with the square of the bundle's size, and nothing reads
// them from a context once loading is done.
Kelvo::Bundle::BundleConfig contextBundle(const Kelvo::Bundle::BundleConfig& bundle) {
    Kelvo::Bundle::BundleConfig record;
    record.name = bundle.name;
    record.config_file_path = bundle.config_file_path;
    record.version = bundle.version;
    record.dependencies = bundle.dependencies;
    return record;
}

// Whether the file that an import names exists. A path that the file system
// cannot look at (a name too long, a link loop, no permission) does not, and
// `reason` tells why; for a plain absence it stays empty.
bool importedFileExists(const std::string& written, std::string& reason) {
    // The file system would see the path only up to a NUL character.
    if (written.find('\0') != std::string::npos) {
        reason = std::make_error_code(std::errc::invalid_argument).message();
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(written), ec);
    if (status.type() == fs::file_type::none) {
        reason = ec.message();
    }
    return fs::exists(status);
}

}  // namespace

namespace {

// A search path as the working directory makes it now: a later change of
// the working directory leaves the folders the context reads as they were.
// Only the working directory is put in front and "." segments and repeated
// separators left out: ".." after a link, or after a name that is no folder,
// is left for the file system to resolve, so the path names the folder it
// named as written. A path the file system cannot make absolute (the empty
// one) stays as given.
std::vector<std::string> resolvedSearchPaths(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        if (ec || path.empty()) continue;
        fs::path resolved;
        for (const fs::path& segment : absolute) {
            if (segment != "." && !segment.empty()) resolved /= segment;
        }
        path = resolved.string();
    }
    return paths;
}

}  // namespace

namespace {

// The document context each document was parsed in, kept on the document
// itself: a document parsed in one context and loaded into another stands
// there for the text it was parsed from, with that text's file, bundle and
// parse errors. The record lives and dies with its document, so a process
// that makes and ends contexts one after another keeps nothing of documents
// long gone (a table of all documents would hold each parse's storage until
// swept).
class ParseOrigins {
public:
    static ParseOrigins& instance() {
        static ParseOrigins origins;
        return origins;
    }

    void add(const Kelvo::DocPtr& document, const std::shared_ptr<Kelvo::DocumentContext>& entry,
             std::uint64_t context) {
        std::lock_guard<std::mutex> lock(mutex);
        document->parseOrigin() = std::make_shared<Kelvo::Document::ParseOrigin>(
            Kelvo::Document::ParseOrigin{entry, nullptr, context});
    }

    // The context `context` ends: each of its documents that lives on
    // elsewhere keeps its text, file, bundle and parse errors, so that a load
    // of it gives the same whether or not its parsing context still lives.
    void detach(std::vector<std::shared_ptr<Kelvo::DocumentContext>>& entries, std::uint64_t context) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : entries) {
            // Held by this list alone, the document goes with the context.
            if (!entry || !entry->document || entry->document.use_count() < 2) {
                continue;
            }
            auto& origin = entry->document->parseOrigin();
            if (!origin || origin->context != context || origin->detached || origin->entry.lock() != entry) {
                continue;
            }
            // The text is moved unless the host holds the context too.
            std::string text = entry.use_count() > 1 ? entry->source : std::move(entry->source);
            auto kept = std::make_shared<Kelvo::DocumentContext>(std::move(text), entry->path, entry->bundle);
            kept->parse_errors = entry->parse_errors;
            origin->detached = std::move(kept);
        }
    }

    // The context of another context than `context` that parsed `document`:
    // that context's record of it, or what the record kept of it once that
    // context ended. The latter holds no document.
    std::shared_ptr<Kelvo::DocumentContext> foreignOrigin(const Kelvo::DocPtr& document, std::uint64_t context) {
        std::lock_guard<std::mutex> lock(mutex);
        auto const& origin = document->parseOrigin();
        if (!origin || origin->context == context) {
            return nullptr;
        }
        // Once kept, the record stands: the ending context may have moved
        // the text out of its own.
        if (origin->detached) {
            return origin->detached;
        }
        std::shared_ptr<Kelvo::DocumentContext> entry = origin->entry.lock();
        return entry && entry->document == document ? entry : nullptr;
    }

private:
    // Contexts of several threads may load one document.
    std::mutex mutex;
};

std::uint64_t newContextIdentity() {
    static std::atomic<std::uint64_t> made{0};
    return ++made;
}

}  // namespace

KelvoContextInternal::KelvoContextInternal(std::vector<std::string> bundle_paths)
    : bundle_paths(resolvedSearchPaths(std::move(bundle_paths))),
      error_reporter(std::make_shared<Kelvo::ErrorReporter>()),
      evaluator_context(std::make_shared<Kelvo::Core::EvaluatorContext>()),
      identity(newContextIdentity()) {}

namespace {

// The objects in an order where each comes after its owner (owners outside
// the list count too), computed without a walk per object: owner chains are
// as long as the models contain each other.
std::vector<ObjectPtr> ownersFirst(std::vector<ObjectPtr> const& objects) {
    std::unordered_map<Object const*, std::size_t> depth_of;
    depth_of.reserve(objects.size());
    std::vector<Object const*> chain;
    auto depthOf = [&](Object const* object) {
        chain.clear();
        std::size_t depth = 0;
        for (Object const* at = object; at; at = at->owner.get()) {
            if (auto known = depth_of.find(at); known != depth_of.end()) {
                depth = known->second + 1;
                break;
            }
            chain.push_back(at);
        }
        // Owner walks end: an object never owns one of its owners.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            depth_of.emplace(*it, depth++);
        }
        return depth_of.at(object);
    };
    std::vector<std::pair<std::size_t, ObjectPtr>> by_depth;
    by_depth.reserve(objects.size());
    for (auto const& object : objects) {
        if (object) {
            by_depth.emplace_back(depthOf(object.get()), object);
        }
    }
    std::stable_sort(by_depth.begin(), by_depth.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<ObjectPtr> ordered;
    ordered.reserve(by_depth.size());
    for (auto& entry : by_depth) {
        ordered.push_back(std::move(entry.second));
    }
    return ordered;
}

// Whether a list, or a list inside it however deep, holds an object.
bool listHoldsObject(Any const& list) {
    std::vector<Any::Array const*> pending{&list.asArray()};
    while (!pending.empty()) {
        Any::Array const* at = pending.back();
        pending.pop_back();
        for (auto const& element : *at) {
            if (element.isObject()) return true;
            if (element.isArray()) pending.push_back(&element.asArray());
        }
    }
    return false;
}

// Object fields may link evaluated objects into a cycle (a member assigned
// `this` or one of its owners, a field a host set to its own object): such a
// cycle keeps itself alive once no one else holds it. The objects of a
// context that goes are searched for what no one outside holds any more, as
// a cycle collector does: an object held more often than the fields of the
// others hold it is held from outside, and so is every object it reaches.
// The rest is unreachable: its object fields are emptied, so that it is
// freed. Objects of a cycle still held from outside are kept (weakly) and
// searched again with the next context that goes, when the host may have
// let go of them.
class FieldCycles {
public:
    static FieldCycles& instance() {
        static FieldCycles cycles;
        return cycles;
    }

    // Held while a context reads and cuts the owner links of its objects:
    // their fields may hold objects of another context going at the same
    // time on another thread, which cuts those objects' owner links.
    std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock<std::recursive_mutex>(mutex); }

    // `objects` hold one reference each to the objects of the context that
    // goes; the objects kept from before join them. `may_cycle` tells whether
    // an object field of theirs holds an object other than a member it owns:
    // when none does and none is kept, their fields follow the owner tree
    // down and close no cycle, and there is nothing to search.
    void collect(std::vector<ObjectPtr>& objects, bool may_cycle) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!may_cycle && pending.empty()) {
            added_since_search = 0;
            return;
        }
        // The kept objects are searched again with every context while they
        // are few, else once as many new objects have come as are kept: the
        // searches cost what the contexts made, however much the host holds.
        added_since_search += objects.size();
        if (pending.size() <= std::max(search_always_below, added_since_search)) {
            added_since_search = 0;
            for (auto const& kept : pending) {
                if (ObjectPtr object = kept.lock()) objects.push_back(std::move(object));
            }
            pending.clear();
        }
        std::unordered_map<Object const*, std::size_t> index;
        index.reserve(objects.size());
        std::vector<std::size_t> held_here;  // references in `objects`, by distinct object
        std::vector<Object*> distinct;
        for (auto const& object : objects) {
            if (!object) continue;
            auto [at, added] = index.try_emplace(object.get(), distinct.size());
            if (added) {
                distinct.push_back(object.get());
                held_here.push_back(0);
            }
            ++held_here[at->second];
        }
        const std::size_t count = distinct.size();
        // The graph: the objects first, then the lists their fields hold
        // (an object in a list is held by the list, a list in a list by the
        // outer one). A list shared by fields is one node.
        std::vector<std::vector<std::size_t>> fields(count);
        std::vector<std::size_t> held_inside(count, 0);
        std::unordered_map<Any::Array const*, std::size_t> list_index;
        std::vector<Any> lists;  // one copy of each list found, so that it stays where it is
        std::vector<char> holds_objects(count, 0);
        auto listNode = [&](Any const& value) {
            auto [at, added] = list_index.try_emplace(&value.asArray(), count + lists.size());
            if (added) {
                lists.push_back(value);
                fields.emplace_back();
                held_inside.push_back(0);
            }
            ++held_inside[at->second];
            return at->second;
        };
        auto linkObject = [&](std::size_t from, ObjectPtr const& child) {
            if (auto found = child ? index.find(child.get()) : index.end(); found != index.end()) {
                fields[from].push_back(found->second);
                ++held_inside[found->second];
            }
        };
        ObjectVector children;
        EntryVector entries;
        for (std::size_t i = 0; i < count; ++i) {
            distinct[i]->extractObjectFieldsTo(children);
            for (auto const& child : children) linkObject(i, child);
            children.clear();
            distinct[i]->extractEntriesTo(entries);
            for (auto const& [key, value] : entries) {
                if (!value.isArray() || !listHoldsObject(value)) continue;
                holds_objects[i] = 1;
                // A list the object stores is read back as the same list; a
                // native list is made afresh on every read, and its objects
                // are held by the object itself.
                if (&distinct[i]->getDynamic(key).asArray() == &value.asArray()) {
                    const std::size_t node = listNode(value);  // grows `fields`
                    fields[i].push_back(node);
                } else {
                    for (auto const& element : value.asArray()) {
                        if (element.isObject()) linkObject(i, element.asObject());
                    }
                }
            }
            entries.clear();
        }
        for (std::size_t list = 0; list < lists.size(); ++list) {
            const std::size_t node = count + list;
            for (auto const& element : lists[list].asArray()) {
                if (element.isObject()) {
                    linkObject(node, element.asObject());
                } else if (element.isArray()) {
                    const std::size_t inner = listNode(element);  // grows `lists` and `fields`
                    fields[node].push_back(inner);
                }
            }
        }
        const std::size_t nodes = fields.size();
        std::vector<char> reached(nodes, 0);
        std::vector<std::size_t> stack;
        auto reach = [&](std::size_t node) {
            if (!reached[node]) {
                reached[node] = 1;
                stack.push_back(node);
            }
        };
        for (std::size_t i = 0; i < count; ++i) {
            const auto uses = static_cast<std::size_t>(distinct[i]->weak_from_this().use_count());
            if (uses > held_here[i] + held_inside[i]) reach(i);
        }
        for (std::size_t list = 0; list < lists.size(); ++list) {
            // Held once by `lists`, else only by the fields and lists found.
            const auto uses = static_cast<std::size_t>(lists[list].arrayHolders());
            if (uses > 1 + held_inside[count + list]) reach(count + list);
        }
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            for (std::size_t next : fields[at]) reach(next);
        }
        lists.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (reached[i]) continue;
            distinct[i]->extractEntriesTo(entries);
            for (auto const& [key, value] : entries) {
                if (value.isObject()) {
                    distinct[i]->setDynamic(key, Any(ObjectPtr()));
                } else if (holds_objects[i] && value.isArray() && listHoldsObject(value)) {
                    distinct[i]->setDynamic(key, Any(Any::Array()));
                }
            }
            entries.clear();
        }
        if (hasCycle(fields, reached)) {
            for (std::size_t i = 0; i < count; ++i) {
                if (reached[i]) pending.emplace_back(distinct[i]->weak_from_this());
            }
        }
    }

private:
    // Whether the fields of the reached objects link some of them into a cycle.
    static bool hasCycle(std::vector<std::vector<std::size_t>> const& fields, std::vector<char> const& reached) {
        enum : char { unseen, open, done };
        std::vector<char> state(fields.size(), unseen);
        std::vector<std::pair<std::size_t, std::size_t>> stack;  // object, next field
        for (std::size_t start = 0; start < fields.size(); ++start) {
            if (!reached[start] || state[start] != unseen) continue;
            state[start] = open;
            stack.emplace_back(start, 0);
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                if (next == fields[at].size()) {
                    state[at] = done;
                    stack.pop_back();
                    continue;
                }
                const std::size_t child = fields[at][next++];
                if (state[child] == open) return true;
                if (state[child] == unseen) {
                    state[child] = open;
                    stack.emplace_back(child, 0);
                }
            }
        }
        return false;
    }

    // Recursive: an object's own methods (a host's subclass) may let a context go.
    std::recursive_mutex mutex;
    std::vector<std::weak_ptr<Object>> pending;
    std::size_t added_since_search = 0;
    static constexpr std::size_t search_always_below = 4096;
};

// Whether an object field of one of `objects`, or a list in one of its
// fields, holds an object that is not a member the field's holder owns (the
// object itself, its owner, a document value, an object a host set): only
// such a field can close a cycle. Read before the owner links are cut.
bool fieldsMayCycle(std::vector<ObjectPtr> const& objects) {
    ObjectVector children;
    EntryVector entries;
    for (auto const& object : objects) {
        object->extractObjectFieldsTo(children);
        for (auto const& child : children) {
            if (child && (child == object || child->owner != object)) return true;
        }
        children.clear();
        // Lists of objects, of the object's own or set by a host, count as
        // fields; a list inside a list is no member of anyone.
        object->extractEntriesTo(entries);
        for (auto const& [key, value] : entries) {
            if (!value.isArray()) continue;
            for (auto const& element : value.asArray()) {
                if (element.isArray()
                        ? listHoldsObject(element)
                        : element.isObject() && (element.asObject() == object || element.asObject()->owner != object)) {
                    return true;
                }
            }
        }
        entries.clear();
    }
    return false;
}

}  // namespace

KelvoContextInternal::~KelvoContextInternal() {
    // A member object is held by its holder's field and holds its holder as
    // owner: the two keep each other alive. Cut the owner links of every
    // object this context evaluated so that the graphs are freed once the
    // host lets go of them.
    if (evaluator_context) {
        // Objects that nothing else holds go here, each owner before what it
        // owns: freeing one then never frees a chain of members below it, one
        // nested destructor per level, however deep the models contain each
        // other. The registry, freed in any order, would.
        std::vector<ObjectPtr> objects;
        bool may_cycle = false;
        {
            auto held = FieldCycles::instance().hold();
            objects = ownersFirst(evaluator_context->getRegisteredObjects());
            may_cycle = fieldsMayCycle(objects);
            for (auto const& object : objects) {
                object->owner.reset();
            }
        }
        evaluator_context.reset();
        FieldCycles::instance().collect(objects, may_cycle);
        for (auto& object : objects) {
            object.reset();
        }
    }
    // The bindings of the documents are the current analysis context's: its
    // destruction (with this context when it is the last holder, or later
    // where the host still holds it) unbinds them, released or not, so that
    // links between nodes no longer keep them alive.
    analysis_context.reset();
    last_parse.document.reset();
    // Only now does a document's count say whether anything outside this
    // context holds it: the objects and the analysis held every one. Those
    // that live on keep a copy of their text for later loads elsewhere.
    ParseOrigins::instance().detach(documents, identity);
}

void KelvoContextInternal::releaseAnalysis() {
    if (analysis_context) {
        analysis_context->disown();
        analysis_context.reset();
    }
    for (auto& entry : documents) {
        if (entry && entry->document) {
            entry->document->unbindIfAnalysed();
        }
    }
}

Kelvo::Bundle::BundleConfig KelvoContextInternal::makeDefaultBundle(bool with_dependencies) const {
    Kelvo::Bundle::BundleConfig bundle;
    bundle.name = default_bundle_name;
    if (with_dependencies) {
        bundle.resolved_dependencies = Kelvo::Bundle::FindBundle::resolveBundleConfigFromPaths(bundle_paths);
    }
    return bundle;
}

void KelvoContextInternal::indexDocuments() {
    // Contexts may also have been appended to the list from outside.
    for (; indexed_count < documents.size(); ++indexed_count) {
        if (const auto& entry = documents[indexed_count]) {
            context_keys.try_emplace(contextKey(entry->bundle, entry->path), indexed_count);
        }
    }
}

bool KelvoContextInternal::isListed(const std::string& key) {
    indexDocuments();
    return context_keys.count(key) != 0;
}

void KelvoContextInternal::appendListed(std::string key, std::shared_ptr<Kelvo::DocumentContext> entry) {
    indexDocuments();
    context_keys.try_emplace(std::move(key), documents.size());
    documents.push_back(std::move(entry));
    indexed_count = documents.size();
}

void KelvoContextInternal::appendDocumentContext(std::shared_ptr<Kelvo::DocumentContext> entry) {
    std::string key = contextKey(entry->bundle, entry->path);
    appendListed(std::move(key), std::move(entry));
}

void KelvoContextInternal::addBundleFiles(const Kelvo::Bundle::BundleConfig& bundle,
                                          std::vector<std::shared_ptr<Kelvo::DocumentContext>>& reached) {
    // A file already loaded by an earlier call keeps its one context.
    const Kelvo::Bundle::BundleConfig record = contextBundle(bundle);
    if (configured_bundles.insert(record.name).second) {
        bundle_configs.push_back(record);
    }
    for (const fs::path& file : bundle.kelvo_files) {
        std::string key = contextKey(record, file);
        if (isListed(key)) {
            if (const std::size_t at = context_keys.at(key); at < documents.size()) {
                reached.push_back(documents[at]);
            }
            continue;
        }
        // One unreadable file does not stop the bundle, nor every other load.
        std::string reason;
        std::optional<std::string> text = Kelvo::Utils::tryReadFile(file, reason);
        if (!text) {
            SPDLOG_WARN("Skipping {} of bundle {}: {}", file.string(), bundle.name, reason);
            continue;
        }
        appendListed(std::move(key), std::make_shared<Kelvo::DocumentContext>(std::move(*text), file, record));
        reached.push_back(documents.back());
    }
}

namespace {

// The first directory from the bundle directory `root` down to `directory`
// that cannot be listed, with the reason: a walk of the bundle skips what lies
// below it.
std::optional<std::pair<fs::path, std::string>> unlistedDirectory(const fs::path& root, const fs::path& directory) {
    const fs::path below = directory.lexically_relative(root);
    if (below.empty() || *below.begin() == "..") {
        return std::nullopt;
    }
    auto unlisted = [](const fs::path& current) -> std::optional<std::pair<fs::path, std::string>> {
        std::error_code ec;
        fs::directory_iterator listed(current, ec);
        if (ec) {
            return std::make_pair(current, ec.message());
        }
        return std::nullopt;
    };
    fs::path current = root;
    std::optional<std::pair<fs::path, std::string>> found = unlisted(current);
    for (auto part = below.begin(); !found && part != below.end(); ++part) {
        if (*part != ".") {
            current /= *part;
            found = unlisted(current);
        }
    }
    return found;
}

}  // namespace

void KelvoContextInternal::beginCall() {
    // Numbers are never reused in the process: a parse of another context
    // (or of this one, before it was moved into another state) never passes
    // for the last call of this one.
    static std::atomic<std::uint64_t> calls{0};
    last_call = ++calls;
}

Kelvo::DocPtr KelvoContextInternal::parseFile(const fs::path& file) {
    beginCall();
    // What the file system says of a directory holds for one load.
    root_identities.clear();
    const fs::path absolute = fs::absolute(file);
    std::error_code ec;
    const fs::file_status status = fs::status(absolute, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        throw fs::filesystem_error("exists", absolute, ec);
    }
    if (!fs::exists(status)) {
        error_reporter->reportError(Kelvo::FileNotFound::create(0, 0, absolute.string(), absolute.string()));
        return nullptr;
    }

    // The file's bundle is found from the directory it really is in: walking
    // up the text of "link/../lib/X.kelvo" would pass through the link's
    // target, which need not hold the file.
    fs::path located = absolute;
    if (absolute.has_parent_path()) {
        fs::path directory = fs::weakly_canonical(absolute.parent_path(), ec);
        if (!ec) {
            located = directory / absolute.filename();
        }
    }

    Kelvo::Bundle::BundleConfig bundle;
    std::shared_ptr<Kelvo::DocumentContext> leading;
    std::optional<Kelvo::Bundle::BundleConfig> found;
    try {
        found = Kelvo::Bundle::FindBundle::findBundleFrom(located);
    } catch (const Kelvo::Bundle::UnreadableBundleConfig& unreadable) {
        // The file's own bundle cannot be read: loading the file without it
        // would give its models another namespace and lose its dependencies.
        return reportUnreadable(unreadable.configFile(), unreadable.reason());
    }
    if (found) {
        Kelvo::Bundle::FindBundle::resolveDependencies(*found, bundle_paths, error_reporter);
        bundle_paths.push_back(found->config_file_path.parent_path().string());
        bundle = std::move(*found);
    } else {
        std::string reason;
        std::optional<std::string> text = Kelvo::Utils::tryReadFile(absolute, reason);
        if (!text) {
            return reportUnreadable(absolute, reason);
        }
        bundle = makeDefaultBundle(true);
        leading = std::make_shared<Kelvo::DocumentContext>(std::move(*text), absolute, contextBundle(bundle));
        std::string key = contextKey(leading->bundle, leading->path);
        if (!isListed(key)) {
            appendListed(std::move(key), leading);
        } else if (const std::size_t at = context_keys.at(key); at < documents.size()) {
            leading = documents[at];
        }
    }

    std::unordered_set<const Kelvo::DocumentContext*> reported = parseBundles(bundle, leading);
    auto remember = [&](Kelvo::DocPtr document) {
        last_parse = LastParse{document, last_call, std::move(reported), !bundle.config_file_path.empty()};
        return document;
    };

    // The file's context, also when an earlier load listed it under another
    // path of the same file.
    const std::string key = contextKey(bundle, located);
    auto matches = [&](const std::shared_ptr<Kelvo::DocumentContext>& entry) {
        return entry && entry->bundle.name == bundle.name && contextKey(entry->bundle, entry->path) == key;
    };
    // The first context listed under the key, unless the list was changed
    // from outside since; then every context is looked at in turn.
    indexDocuments();
    if (auto listed = context_keys.find(key);
        listed != context_keys.end() && listed->second < documents.size() && matches(documents[listed->second])) {
        return remember(documents[listed->second]->document);
    }
    for (const auto& entry : documents) {
        if (matches(entry)) {
            return remember(entry->document);
        }
    }
    // A model file that the bundle's walk skipped, one that cannot be read
    // (not a regular file, no permission) or that lies in a directory that
    // cannot be listed, is reported with the reason. Anything else there (a
    // directory, a file of another kind) is simply not one of the bundle's
    // model files.
    std::error_code kind_ec;
    if (located.extension() == ".kelvo" && !fs::is_directory(fs::status(located, kind_ec))) {
        std::string reason;
        if (!Kelvo::Utils::tryReadFile(located, reason)) {
            return reportUnreadable(absolute, reason);
        }
        const fs::path root = bundle.config_file_path.parent_path();
        if (auto unlisted = unlistedDirectory(root, located.parent_path())) {
            return reportUnreadable(unlisted->first, unlisted->second);
        }
    }
    throw std::runtime_error(
        fmt::format("Unexpected error - could not find file {} in parsed bundle", absolute.string()));
}

Kelvo::DocPtr KelvoContextInternal::reportUnreadable(const fs::path& path, const std::string& reason) {
    const std::string written = path.string();
    error_reporter->reportError(Kelvo::FileNotFound::create(0, 0, written, fmt::format("{} ({})", written, reason)));
    return nullptr;
}

Kelvo::DocPtr KelvoContextInternal::parseString(const std::string& text) {
    beginCall();
    root_identities.clear();
    // A string is the document of its text: a text given again is the same
    // document, loaded again as a file is, not a second copy redefining all
    // the first declares. Every other string gets a context of its own.
    Kelvo::Bundle::BundleConfig bundle = makeDefaultBundle(false);
    std::shared_ptr<Kelvo::DocumentContext> entry = heldString(text);
    if (!entry) {
        entry = std::make_shared<Kelvo::DocumentContext>(text, fs::path(no_file_path), bundle);
        string_contexts.emplace(std::hash<std::string>{}(text), documents.size());
        appendDocumentContext(entry);
    }

    bundle.resolved_dependencies = Kelvo::Bundle::FindBundle::resolveBundleConfigFromPaths(bundle_paths);
    std::unordered_set<const Kelvo::DocumentContext*> reported = parseBundles(bundle, entry);

    if (!entry->document) {
        throw std::runtime_error("Unexpected error - could not find parsed document");
    }
    last_parse = LastParse{entry->document, last_call, std::move(reported)};
    return entry->document;
}

std::shared_ptr<Kelvo::DocumentContext> KelvoContextInternal::heldString(const std::string& text) {
    for (auto [at, end] = string_contexts.equal_range(std::hash<std::string>{}(text)); at != end; ++at) {
        const std::shared_ptr<Kelvo::DocumentContext> known = at->second < documents.size() ? documents[at->second]
                                                                                            : nullptr;
        if (known && known->document && known->path == no_file_path && known->bundle.name == default_bundle_name &&
            known->bundle.config_file_path.empty() && known->source == text) {
            return known;
        }
    }
    return nullptr;
}

bool KelvoContextInternal::parsedElsewhere(const Kelvo::DocPtr& document) {
    if (!document || std::any_of(documents.begin(), documents.end(),
                                 [&](const auto& entry) { return entry && entry->document == document; })) {
        return false;
    }
    return ParseOrigins::instance().foreignOrigin(document, identity) != nullptr;
}

Kelvo::DocPtr KelvoContextInternal::addDocument(const Kelvo::DocPtr& document, std::string_view caller) {
    if (!document) {
        throw std::runtime_error("addDocument: the document must not be empty");
    }
    // A document entered before stays entered once. A text of no bundle
    // (a string, a file outside every bundle) reports its own errors first,
    // as the load that read it did; a file of a bundle reports its bundle's
    // unsatisfied dependencies first, and its own errors among its bundle's.
    auto known = std::find_if(documents.begin(), documents.end(),
                              [&](const auto& entry) { return entry && entry->document == document; });
    bool entered = known != documents.end();
    // A document parsed in another context is loaded as its text would be
    // here: a text of no bundle reports its parse errors first, a file of a
    // bundle stands for that file among its bundle's.
    std::shared_ptr<Kelvo::DocumentContext> foreign = entered
                                                          ? nullptr
                                                          : ParseOrigins::instance().foreignOrigin(document, identity);
    // This context's own document of the same string or file stands for it:
    // one text, one set of declarations. Of a file whose text here differs,
    // neither document can stand for the other.
    std::shared_ptr<Kelvo::DocumentContext> own_entry;
    if (foreign && foreign->bundle.config_file_path.empty() && foreign->path == no_file_path) {
        own_entry = heldString(foreign->source);
    } else if (foreign) {
        std::string key = contextKey(foreign->bundle, foreign->path);
        if (isListed(key)) {
            const std::size_t at = context_keys.at(key);
            own_entry = at < documents.size() ? documents[at] : nullptr;
            if (!own_entry || !own_entry->document || own_entry->source != foreign->source) {
                throw std::runtime_error(
                    fmt::format("{}: the document of {} was parsed by another context, and this context holds its "
                                "own document of that file, whose text differs",
                                caller, foreign->path.string()));
            }
        }
    }
    if (own_entry) {
        known = std::find(documents.begin(), documents.end(), own_entry);
        entered = known != documents.end();
        foreign = entered ? nullptr : foreign;
    }
    // A load that continues the parse called last on this context, of this
    // document, leaves the errors that parse reported as they are.
    const bool continues = entered && last_parse.document == (*known)->document && last_parse.call == last_call;
    LastParse continued = std::move(last_parse);
    last_parse = LastParse{};
    if (!continues) {
        continued.reported.clear();
    }
    beginCall();
    root_identities.clear();
    std::shared_ptr<Kelvo::DocumentContext> leading;
    std::optional<Kelvo::Bundle::BundleConfig> own;
    if (entered) {
        if ((*known)->bundle.config_file_path.empty()) {
            leading = *known;
        } else {
            own = ownBundle(**known, !continues);
        }
    } else if (foreign && foreign->bundle.config_file_path.empty()) {
        // Entered as the string or loose file it is: a later load of the same
        // text or file here is this document again.
        leading = std::make_shared<Kelvo::DocumentContext>(foreign->source, foreign->path, makeDefaultBundle(false),
                                                           document);
        leading->parse_errors = foreign->parse_errors;
        // Its imports are loaded here, as a load of its text loads them.
        imports_pending.push_back(leading);
    } else if (foreign) {
        std::string key = contextKey(foreign->bundle, foreign->path);
        auto entry = std::make_shared<Kelvo::DocumentContext>(foreign->source, foreign->path,
                                                              contextBundle(foreign->bundle), document);
        entry->parse_errors = foreign->parse_errors;
        appendListed(std::move(key), entry);
        imports_pending.push_back(entry);
        own = ownBundle(*entry, true);
    }
    const Kelvo::DocPtr loaded = entered ? (*known)->document : document;
    // A file of a bundle reaches what a load of that file reaches: its
    // bundle and the bundle's dependencies, not every bundle on the search
    // paths.
    Kelvo::Bundle::BundleConfig bundle = own ? std::move(*own) : makeDefaultBundle(true);
    parseBundles(bundle, leading, continued.reported);
    if (!entered && leading) {
        if (leading->path == no_file_path) {
            string_contexts.emplace(std::hash<std::string>{}(leading->source), documents.size());
        }
        appendDocumentContext(leading);
    } else if (!entered && !foreign) {
        appendDocumentContext(std::make_shared<Kelvo::DocumentContext>(no_file_path, fs::path(document_path),
                                                                       contextBundle(bundle), document));
    }
    return loaded;
}

std::optional<Kelvo::Bundle::BundleConfig> KelvoContextInternal::ownBundle(const Kelvo::DocumentContext& entry,
                                                                           bool report) {
    // Resolved now, from the bundle's own configuration, so that the report
    // rests on nothing an earlier call left behind.
    std::optional<Kelvo::Bundle::BundleConfig> own;
    try {
        own = Kelvo::Bundle::readBundleConfigIfReadable(entry.bundle.config_file_path);
    } catch (const std::exception& unreadable) {
        SPDLOG_WARN("Bundle {} cannot be read again: {}", entry.bundle.name, unreadable.what());
    }
    if (!own || own->name != entry.bundle.name) {
        // The configuration is gone or changed: the record the file was
        // loaded with still names its dependencies.
        own = entry.bundle;
        own->resolved_dependencies.clear();
    }
    // Its own dependencies alone: a later bundle of the same name elsewhere
    // is not blamed for them.
    std::shared_ptr<Kelvo::ErrorReporter> reporter = report ? error_reporter : std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::Bundle::FindBundle::resolveDependencies(*own, bundle_paths, reporter);
    return own;
}

void KelvoContextInternal::reportBundleDependencies(const Kelvo::DocPtr& document) {
    if (!document) {
        return;
    }
    const auto known = std::find_if(documents.begin(), documents.end(),
                                    [&](const auto& entry) { return entry && entry->document == document; });
    // Right after the parse which gave the document, or listed it among the
    // files of a bundle whose dependencies it reported, they are reported.
    if (last_parse.call == last_call &&
        (last_parse.document == document ||
         (last_parse.dependencies_reported && known != documents.end() && last_parse.reported.count(known->get())))) {
        return;
    }
    // A document of another context, not loaded here, needs its file's
    // bundle's dependencies all the same.
    const std::shared_ptr<Kelvo::DocumentContext> entry = known != documents.end()
                                                              ? *known
                                                              : ParseOrigins::instance().foreignOrigin(document,
                                                                                                       identity);
    if (entry && !entry->bundle.config_file_path.empty()) {
        // The record the file was loaded with names the dependencies: no
        // need to list the bundle's files again.
        Kelvo::Bundle::BundleConfig own = entry->bundle;
        own.resolved_dependencies.clear();
        Kelvo::Bundle::FindBundle::resolveDependencies(own, bundle_paths, error_reporter);
    }
}

void KelvoContextInternal::parseBundles(const Kelvo::Bundle::BundleConfig& bundle) {
    beginCall();
    parseBundles(bundle, nullptr);
}

std::unordered_set<const Kelvo::DocumentContext*> KelvoContextInternal::parseBundles(
    const Kelvo::Bundle::BundleConfig& bundle, const std::shared_ptr<Kelvo::DocumentContext>& leading,
    const std::unordered_set<const Kelvo::DocumentContext*>& reported) {
    // The contexts this load reaches, in the order a load into an empty
    // context lists (and so parses) them: the leading one, the files of each
    // dependency, then the bundle's own.
    std::vector<std::shared_ptr<Kelvo::DocumentContext>> reached;
    if (leading) {
        reached.push_back(leading);
    }
    for (const Kelvo::Bundle::BundleConfig& dependency : bundle.resolved_dependencies) {
        addBundleFiles(dependency, reached);
    }
    addBundleFiles(bundle, reached);
    std::unordered_set<const Kelvo::DocumentContext*> seen;
    std::erase_if(reached, [&](const auto& entry) { return !entry || !seen.insert(entry.get()).second; });

    // A document parsed by an earlier load keeps its errors: this load
    // reports them again, where a load into an empty context would, so that
    // every load reports the faults of the texts it reaches; only a load
    // that continues a parse leaves what that parse reported. Parse errors
    // come first, then those of the imports, document by document.
    std::vector<std::pair<std::shared_ptr<Kelvo::DocumentContext>, std::vector<Kelvo::ImportPtr>>> parsed =
        parsePending();
    auto report = [&](const Kelvo::Errors& errors) {
        for (const Kelvo::ErrorPtr& error : errors) {
            error_reporter->reportError(error);
        }
    };
    // A context parsed now is in no earlier parse's list.
    auto unreported = [&](const std::shared_ptr<Kelvo::DocumentContext>& entry) {
        return reported.count(entry.get()) == 0;
    };
    for (const auto& entry : reached) {
        if (unreported(entry)) {
            report(entry->parse_errors);
        }
    }
    // Contexts listed from outside, which this load does not reach, report
    // their errors when parsed, after the reached ones.
    for (const auto& [entry, imports] : parsed) {
        if (seen.count(entry.get()) == 0) {
            report(entry->parse_errors);
        }
    }
    auto importAll = [&](const std::shared_ptr<Kelvo::DocumentContext>& entry,
                         const std::vector<Kelvo::ImportPtr>& imports) {
        const std::size_t before = error_reporter->getErrorCount();
        for (const Kelvo::ImportPtr& import : imports) {
            loadImport(import, bundle);
        }
        entry->import_errors.assign(error_reporter->begin() + static_cast<std::ptrdiff_t>(before),
                                    error_reporter->end());
    };
    std::unordered_map<const Kelvo::DocumentContext*, const std::vector<Kelvo::ImportPtr>*> imports_of;
    for (const auto& [entry, imports] : parsed) {
        imports_of.emplace(entry.get(), &imports);
    }
    for (const auto& entry : reached) {
        if (auto found = imports_of.find(entry.get()); found != imports_of.end()) {
            importAll(entry, *found->second);
        } else if (unreported(entry)) {
            report(entry->import_errors);
        }
    }
    for (const auto& [entry, imports] : parsed) {
        if (seen.count(entry.get()) == 0) {
            importAll(entry, imports);
            seen.insert(entry.get());
        }
    }
    return seen;
}

std::vector<std::pair<std::shared_ptr<Kelvo::DocumentContext>, std::vector<Kelvo::ImportPtr>>> KelvoContextInternal::
    parsePending() {
    std::vector<std::pair<std::shared_ptr<Kelvo::DocumentContext>, std::vector<Kelvo::ImportPtr>>> parsed;
    // Only contexts without a document are parsed: those of earlier calls
    // keep the document they have (and the imports already loaded for it).
    const std::size_t count = documents.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<Kelvo::DocumentContext> entry = documents[i];
        if (!entry || entry->document) {
            continue;
        }
        const std::string source_id = entry->path.string();
        SPDLOG_DEBUG("Parsing document {}", source_id);
        Kelvo::ErrorReporter parse_reporter;
        Kelvo::DocPtr document = Kelvo::Parser::parse(entry->source, source_id, parse_reporter);
        entry->parse_errors = parse_reporter.getErrors();

        std::vector<Kelvo::ImportPtr> imports;
        for (const Kelvo::ImportPtr& import : document->findImports()) {
            import->setDocument(document);
            imports.push_back(import);
        }
        if (entry->bundle.name != default_bundle_name) {
            document->appendToNamespace(entry->bundle.name);
        }
        if (!entry->bundle.config_file_path.empty() &&
            !inOneWrittenDirectory(entry->path, entry->bundle.config_file_path)) {
            const fs::path directory = entry->path.parent_path();
            const fs::path root = entry->bundle.config_file_path.parent_path();
            if (directory != root) {
                for (const fs::path& element : directory.lexically_relative(root)) {
                    document->appendToNamespace(element.string());
                }
            }
        }

        entry->document = document;
        ParseOrigins::instance().add(document, entry, identity);
        parsed.emplace_back(entry, std::move(imports));
        SPDLOG_DEBUG("Parsing complete of {}", source_id);
    }
    // Documents parsed in another context and entered here: their imports
    // are this context's to load.
    for (const std::shared_ptr<Kelvo::DocumentContext>& entry : imports_pending) {
        std::vector<Kelvo::ImportPtr> imports;
        for (const Kelvo::ImportPtr& import : entry->document->findImports()) {
            imports.push_back(import);
        }
        parsed.emplace_back(entry, std::move(imports));
    }
    imports_pending.clear();
    return parsed;
}

void KelvoContextInternal::loadImport(const Kelvo::ImportPtr& import, const Kelvo::Bundle::BundleConfig& bundle) {
    const std::string written = import->getPath();
    const fs::path path(written);
    const Kelvo::Token at = import->getPathToken();
    // The path is the model's text: a file-system failure on it (a name too
    // long, a link loop, no permission) is that import's error, not an
    // exception, with the reason after the path.
    auto notFound = [&](const std::string& reason) {
        const std::string name = reason.empty() ? path.string() : fmt::format("{} ({})", path.string(), reason);
        error_reporter->reportError(
            Kelvo::ImportedFileNotFound::create(at.line, at.column, import->getSourceId(), name));
    };

    std::string reason;
    if (!importedFileExists(written, reason)) {
        notFound(reason);
        return;
    }

    SPDLOG_DEBUG("Parsing imported document {}", path.string());
    auto plugin = plugins.find(path.extension().string());
    if (plugin == plugins.end()) {
        error_reporter->reportError(
            Kelvo::NoPluginForImportedFile::create(at.line, at.column, import->getSourceId(), path.string()));
        return;
    }

    std::string key;
    std::string source;
    if (plugin->second->keyShouldBeSource()) {
        std::optional<std::string> text = Kelvo::Utils::tryReadFile(path, reason);
        if (!text) {
            notFound(reason);
            return;
        }
        source = std::move(*text);
        key = source;
    } else {
        key = path.string();
    }
    Kelvo::DocPtr document = plugin->second->parse(key, import, *error_reporter);
    if (!document) {
        return;
    }

    appendDocumentContext(
        std::make_shared<Kelvo::DocumentContext>(std::move(source), path, contextBundle(bundle), document));

    if (Kelvo::DocPtr importing = import->getDocument()) {
        document->copyNamespace(*importing);
    }
    const Kelvo::TokenVector& alias = import->getAlias();
    for (std::size_t i = 0; i + 1 < alias.size(); ++i) {
        document->appendToNamespace(alias[i].lexeme);
    }
}

void KelvoContextInternal::createAnalysisContext() {
    beginCall();
    // A previous analysis context may still be held by the host. Empty it, so
    // that its eventual destruction leaves the documents alone, and unbind the
    // documents here instead: the new analysis starts from unbound documents.
    releaseAnalysis();

    std::vector<Kelvo::Analysis::BundleLookup> bundles;
    std::unordered_map<std::string, std::size_t> index_of;
    for (auto& entry : documents) {
        const std::string name = entry ? entry->bundle.name : std::string();
        auto [it, inserted] = index_of.emplace(name, bundles.size());
        if (inserted) {
            bundles.push_back(Kelvo::Analysis::BundleLookup{name, {}});
        }
        bundles[it->second].documents.push_back(entry);
    }
    analysis_context = std::make_shared<Kelvo::Analysis::AnalysisContext>(std::move(bundles), error_reporter);
    analysis_context->knowBundleConfigs(bundle_configs);
    // Resolved when the context was made, as the loader reads them.
    analysis_context->knowSearchPaths(bundle_paths);
}

void KelvoContextInternal::registerPlugin(std::shared_ptr<Kelvo::Plugin> plugin) {
    beginCall();
    if (!plugin) {
        throw std::runtime_error("registerPlugin: the plugin must not be None");
    }
    for (const std::string& extension : plugin->extensions()) {
        if (plugins.emplace(extension, plugin).second) {
            registered_plugins.push_back(plugin);
        } else {
            SPDLOG_WARN("Conflicting plugins for file extension: {}", extension);
        }
    }
}

Kelvo::PluginVector KelvoContextInternal::getRegisteredPlugins() const { return registered_plugins; }

std::vector<std::shared_ptr<Kelvo::DocumentContext>>& KelvoContextInternal::getDocuments() { return documents; }

std::shared_ptr<Kelvo::ErrorReporter> KelvoContextInternal::getErrorReporter() { return error_reporter; }

std::shared_ptr<Kelvo::Analysis::AnalysisContext> KelvoContextInternal::getAnalysisContext() {
    return analysis_context;
}

std::shared_ptr<Kelvo::Core::EvaluatorContext> KelvoContextInternal::getEvaluatorContext() { return evaluator_context; }

const std::vector<std::shared_ptr<Kelvo::Core::Object>>& KelvoContextInternal::getRegisteredObjects() const {
    return evaluator_context->getRegisteredObjects();
}

const std::vector<std::string>& KelvoContextInternal::getBundlePaths() const { return bundle_paths; }

bool KelvoContextInternal::isNestedDeclarationsAllowed() const { return nested_declarations_allowed; }

void KelvoContextInternal::setNestedDeclarationsAllowed(bool allow_nested) {
    nested_declarations_allowed = allow_nested;
}

}  // namespace Kelvo::Core::Api
