#pragma once

#include <kelvo/BundleConfig.h>
#include <kelvo/DocumentContext.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/Plugin.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
}

namespace Kelvo::Core {
class Object;
class EvaluatorContext;
}  // namespace Kelvo::Core

namespace Kelvo::Core::Api {

// The state behind a KelvoContext and its loader: the plugins, the bundle
// search paths, every loaded document, the one error list, the current
// analysis and the evaluator context.
//
// A context may serve several loads. Each load appends only what it has not
// seen yet (a file of a bundle already loaded is not added again), parses only
// the documents it added, and resolves the imports of those documents only.
class KelvoContextInternal {
public:
    explicit KelvoContextInternal(std::vector<std::string> bundle_paths = {});
    virtual ~KelvoContextInternal();

    KelvoContextInternal(const KelvoContextInternal&) = delete;
    KelvoContextInternal& operator=(const KelvoContextInternal&) = delete;

    // The document of the model file, or empty when the file does not exist
    // or cannot be read, nor its own bundle (FileNotFound is then reported,
    // naming the path and the reason). Loads the file's bundle with its
    // dependencies, or, outside any bundle, every bundle on the search paths.
    Kelvo::DocPtr parseFile(const std::filesystem::path& file);
    // The document of this text, loaded with every bundle on the search paths.
    Kelvo::DocPtr parseString(const std::string& text);
    // Loads the bundles of the search paths and enters `document` as it is.
    // Reports the errors of every text this reaches, the document's own
    // among them, except where the load continues the parse that gave the
    // document, called last on this context: that parse reported the errors
    // of the texts it reached already. Returns the document loaded: that of
    // this context when `document` was parsed in another one from a file or
    // of a string this context holds with the same text (another text of a
    // file is refused, the refusal naming `caller`).
    Kelvo::DocPtr addDocument(const Kelvo::DocPtr& document, std::string_view caller = "loadModelFromDocument");
    // Whether `document` was parsed by another context and not entered in
    // this one: a load of it here loads it as its text.
    bool parsedElsewhere(const Kelvo::DocPtr& document);
    // Reports the unsatisfied dependencies of the bundle of `document` when
    // it is the document of a bundle's file in this context, unless the call
    // follows the parse called last on this context that gave the document,
    // or listed it among the files of a bundle whose dependencies it
    // reported.
    void reportBundleDependencies(const Kelvo::DocPtr& document);
    // Adds, parses and namespaces the model files of the bundle and its
    // resolved dependencies, then loads the files their documents import.
    void parseBundles(const Kelvo::Bundle::BundleConfig& bundle);

    // Builds a new analysis context over all documents, grouped by bundle name,
    // and makes it the current one. The documents are unbound and the previous
    // analysis context is emptied first, so that a stale context still held
    // elsewhere never unbinds what the new analysis binds.
    void createAnalysisContext();

    // Adds the plugin for each of its extensions that has none yet; a taken
    // extension keeps its plugin and logs a warning. Throws on an empty pointer.
    void registerPlugin(std::shared_ptr<Kelvo::Plugin> plugin);
    // One entry per registered extension, in registration order.
    Kelvo::PluginVector getRegisteredPlugins() const;

    std::vector<std::shared_ptr<Kelvo::DocumentContext>>& getDocuments();
    std::shared_ptr<Kelvo::ErrorReporter> getErrorReporter();
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> getAnalysisContext();
    std::shared_ptr<Kelvo::Core::EvaluatorContext> getEvaluatorContext();
    // In registration order.
    const std::vector<std::shared_ptr<Kelvo::Core::Object>>& getRegisteredObjects() const;
    const std::vector<std::string>& getBundlePaths() const;
    bool isNestedDeclarationsAllowed() const;
    void setNestedDeclarationsAllowed(bool allow_nested);

private:
    // Empties the current analysis context and unbinds every document.
    void releaseAnalysis();
    Kelvo::Bundle::BundleConfig makeDefaultBundle(bool with_dependencies) const;
    // The bundle of the file of `entry`, as its configuration reads now,
    // with its dependencies resolved; those not satisfied are reported when
    // `report` is true.
    std::optional<Kelvo::Bundle::BundleConfig> ownBundle(const Kelvo::DocumentContext& entry, bool report);
    // The context of the string of this text parsed here, if any.
    std::shared_ptr<Kelvo::DocumentContext> heldString(const std::string& text);
    // Reports FileNotFound for the path that cannot be read, and why; empty.
    Kelvo::DocPtr reportUnreadable(const std::filesystem::path& path, const std::string& reason);
    // Appends a document context, whatever is listed.
    void appendDocumentContext(std::shared_ptr<Kelvo::DocumentContext> entry);
    // Appends a document context listed under `key`, its context key.
    void appendListed(std::string key, std::shared_ptr<Kelvo::DocumentContext> entry);
    // As the public one, for a load whose own text is `leading` (when not
    // empty): reports the errors of every text the load reaches, those
    // parsed by earlier loads too.
    // Contexts in `reported` have had their parse and import errors
    // reported by the parse this load continues: they are not again. Gives
    // the contexts whose errors this load reported or left as reported.
    std::unordered_set<const Kelvo::DocumentContext*> parseBundles(
        const Kelvo::Bundle::BundleConfig& bundle, const std::shared_ptr<Kelvo::DocumentContext>& leading,
        const std::unordered_set<const Kelvo::DocumentContext*>& reported = {});
    // Numbers the call under way: each call of the context's loading and
    // analysis gets a number no other call in the process has, so that a
    // parse is known to be the last call of its context.
    void beginCall();
    // Appends a context for each file of the bundle not yet in the list, and
    // the context of each of its files to `reached`.
    void addBundleFiles(const Kelvo::Bundle::BundleConfig& bundle,
                        std::vector<std::shared_ptr<Kelvo::DocumentContext>>& reached);
    std::string contextKey(const Kelvo::Bundle::BundleConfig& bundle, const std::filesystem::path& path);
    void indexDocuments();
    bool isListed(const std::string& key);
    // Parses every context without a document, keeping its parse errors with
    // it; gives each parsed context with the imports of its document.
    std::vector<std::pair<std::shared_ptr<Kelvo::DocumentContext>, std::vector<Kelvo::ImportPtr>>> parsePending();
    void loadImport(const Kelvo::ImportPtr& import, const Kelvo::Bundle::BundleConfig& bundle);
    std::shared_ptr<Kelvo::DocumentContext> findDocumentContext(const std::string& bundle_name,
                                                                const std::filesystem::path& path) const;

    std::unordered_map<std::string, std::shared_ptr<Kelvo::Plugin>> plugins;
    // The plugin of each extension, in the order the extensions were taken.
    Kelvo::PluginVector registered_plugins;
    std::vector<std::string> bundle_paths;
    std::vector<std::shared_ptr<Kelvo::DocumentContext>> documents;
    // The configuration of every bundle loaded, by name, each name once (the
    // first): also bundles with no model file, which no context records.
    std::vector<Kelvo::Bundle::BundleConfig> bundle_configs;
    std::unordered_set<std::string> configured_bundles;
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> analysis_context;
    std::shared_ptr<Kelvo::Core::EvaluatorContext> evaluator_context;
    bool nested_declarations_allowed = true;

    // Loader bookkeeping: the (bundle name, file) keys of the first
    // `indexed_count` listed contexts (the list may also grow from outside),
    // each with the position of the first context listed under it.
    std::unordered_map<std::string, std::size_t> context_keys;
    std::size_t indexed_count = 0;
    // The number of the latest call, and what the latest parse left for a
    // load that continues it: the document it gave, the number of its call
    // and the contexts whose errors it reported; whether it reported the
    // unsatisfied dependencies of the bundles of those contexts (a parse of
    // a file of a bundle does).
    std::uint64_t last_call = 0;
    struct LastParse {
        Kelvo::DocPtr document;
        std::uint64_t call = 0;
        std::unordered_set<const Kelvo::DocumentContext*> reported;
        bool dependencies_reported = false;
    };
    LastParse last_parse;
    // Tells this context from every other of the process.
    std::uint64_t identity = 0;
    // The position in the list of the context of each string parsed, by
    // the hash of its text.
    std::unordered_multimap<std::size_t, std::size_t> string_contexts;
    // Contexts entered with a document parsed in another context, whose
    // imports the next parse of pending texts loads here.
    std::vector<std::shared_ptr<Kelvo::DocumentContext>> imports_pending;
    // The identity of each bundle directory met in the current load, by its
    // path as written.
    std::unordered_map<std::string, std::string> root_identities;
};

}  // namespace Kelvo::Core::Api
