/*
 * Turns Kelvo text into an evaluated root object, whether it comes from a file, a string or an
 * already parsed document, and also offers parse-only calls and plugin registration. Parsing goes
 * through the context's internal state. Loads then pick a model declaration, run the analysis
 * passes over the context's documents, sort the model against the symbol tree, and evaluate it
 * with the context's evaluator context. Registered objects are initialised only when evaluation
 * yields a root and the analysis reporter counts no errors. A missing model is both reported to
 * the context's error reporter and logged.
 */
#include <kelvo/KelvoCoreApi.h>

#include <kelvo/AnalysisContext.h>
#include <kelvo/AnalysisPasses.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/Evaluator.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/TopologicalSort.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace Kelvo::Core::Api {

namespace {

// The parsed document of every entry of the context, in order; an empty
// pointer for an entry without one.
std::vector<Kelvo::DocPtr> documentsOf(KelvoContext& kelvo_context) {
    std::vector<Kelvo::DocPtr> all;
    for (const auto& entry : kelvo_context.getDocuments()) {
        all.push_back(entry ? entry->document : nullptr);
    }
    return all;
}

// Declared ahead because the loaders defined above it call it.
std::shared_ptr<Kelvo::Core::Object> evaluateDocument(KelvoContext& kelvo_context, const Kelvo::DocPtr& document,
                                                      std::optional<std::string> modelname);

// The document list is read after parsing, so it reflects the context as the parse left it.
DocDocListPair withDocuments(Kelvo::DocPtr document, KelvoContext& kelvo_context) {
    return {std::move(document), documentsOf(kelvo_context)};
}

}  // namespace

// Each call replaces the context's analysis context with a fresh one, and returns null when the
// passes fail, so callers must check before using the result.
std::shared_ptr<Kelvo::Analysis::AnalysisContext> analyze(KelvoContext& kelvo_context, Kelvo::ModelDeclPtr model) {
    // The scope object lives until return, covering both the creation of the analysis context and
    // the passes.
    Kelvo::ErrorReporter::LoadScope load(*kelvo_context.getErrorReporter());
    kelvo_context.createAnalysisContext();
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> analysis_context = kelvo_context.getAnalysisContext();
    if (!Kelvo::Analysis::runAnalysisPasses(analysis_context, documentsOf(kelvo_context),
                                            kelvo_context.isNestedDeclarationsAllowed(), model)) {
        return nullptr;
    }
    return analysis_context;
}

DocDocListPair parseFromFile(const std::filesystem::path& kelvo_file, KelvoContext& kelvo_context) {
    // Parse-only calls pass a null document through rather than rejecting it.
    Kelvo::DocPtr document = kelvo_context.getInternal().parseFile(kelvo_file);
    return withDocuments(std::move(document), kelvo_context);
}

DocDocListPair parseFromString(const std::string& kelvo_string, KelvoContext& kelvo_context) {
    Kelvo::DocPtr document = kelvo_context.getInternal().parseString(kelvo_string);
    return withDocuments(std::move(document), kelvo_context);
}

std::shared_ptr<Kelvo::Core::Object> loadModelFromFile(const std::filesystem::path& kelvo_file,
                                                       std::optional<std::string> modelname,
                                                       KelvoContext& kelvo_context) {
    Kelvo::DocPtr document = kelvo_context.getInternal().parseFile(kelvo_file);
    // A failed parse yields null with no analysis or evaluation.
    if (!document) {
        return nullptr;
    }
    return evaluateDocument(kelvo_context, document, std::move(modelname));
}

std::shared_ptr<Kelvo::Core::Object> loadModelFromString(const std::string& kelvo_string,
                                                         std::optional<std::string> modelname,
                                                         KelvoContext& kelvo_context) {
    Kelvo::DocPtr document = kelvo_context.getInternal().parseString(kelvo_string);
    if (!document) {
        return nullptr;
    }
    return evaluateDocument(kelvo_context, document, std::move(modelname));
}

std::shared_ptr<Kelvo::Core::Object> loadModelFromDocument(const Kelvo::DocPtr& document,
                                                           std::optional<std::string> modelname,
                                                           KelvoContext& kelvo_context) {
    // Only the entry points that take a document throw on null; loads from a file or a string
    // return null instead.
    if (!document) {
        throw std::runtime_error("loadModelFromDocument: the document must not be None");
    }
    // Another context's document of a file this context holds with the same
    // text loads as this context's document of it.
    const Kelvo::DocPtr loaded = kelvo_context.getInternal().addDocument(document);
    return evaluateDocument(kelvo_context, loaded, std::move(modelname));
}

namespace {

// Analyses the context for the model of the document and evaluates it; the
// loads that lead here have reported what loading the document reaches.
std::shared_ptr<Kelvo::Core::Object> evaluateDocument(KelvoContext& kelvo_context, const Kelvo::DocPtr& document,
                                                      std::optional<std::string> modelname) {
    // With a name, the first model declaration of that name is used; without one, the last model
    // in the document is used, so a document declaring A then B loads B.
    Kelvo::NodePtr found = modelname ? document->findFirstMemberOfType(*modelname, Kelvo::NodeType::ModelDeclaration)
                                     : document->findLastMemberOfType(Kelvo::NodeType::ModelDeclaration);
    // A found node that is not a model declaration leaves model null and takes the not-found path.
    Kelvo::ModelDeclPtr model = found ? found->asModelDeclaration() : nullptr;
    if (!model) {
        const std::string name = modelname.value_or(std::string());
        kelvo_context.getErrorReporter()->reportError(
            Kelvo::ModelDeclarationNotFound::create(1, 1, document->getSourceId(), name));
        SPDLOG_ERROR("No model declaration could be found {} in {}",
                     modelname ? fmt::format("for model named \"{}\" ", name) : std::string(), document->getSourceId());
        return nullptr;
    }

    // What one load reported says nothing of the next one's.
    Kelvo::ErrorReporter::LoadScope load(*kelvo_context.getErrorReporter());
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> analysis_context = analyze(kelvo_context, model);
    if (!analysis_context) {
        return nullptr;
    }
    std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context->getErrorReporter();
    // The analysis context's reporter is used so that errors from sorting and evaluation count
    // toward the check below.
    Kelvo::Analysis::topologicalSort(model, analysis_context->getSymbolTree(), reporter);

    std::shared_ptr<Kelvo::Core::Object> root;
    {
        Kelvo::Core::Evaluator evaluator(kelvo_context.getInternal().getEvaluatorContext(), reporter);
        root = evaluator.evalModel(model);
    }

    // A root is still returned when errors were counted, but the registered objects are then left
    // uninitialised.
    if (root && reporter->getErrorCount() == 0) {
        kelvo_context.getInternal().getEvaluatorContext()->initialiseRegisteredObjects();
    }
    return root;
}

}  // namespace

std::shared_ptr<Kelvo::Core::Object> analyzeAndEvaluate(KelvoContext& kelvo_context, const Kelvo::DocPtr& document,
                                                        std::optional<std::string> modelname) {
    if (!document) {
        throw std::runtime_error("analyzeAndEvaluate: the document must not be None");
    }
    // A document parsed in another context is loaded as its text, as
    // loadModelFromDocument loads it. A document of a bundle's file of this
    // context needs that bundle's dependencies, as its loads do.
    if (kelvo_context.getInternal().parsedElsewhere(document)) {
        const Kelvo::DocPtr loaded = kelvo_context.getInternal().addDocument(document, "analyzeAndEvaluate");
        return evaluateDocument(kelvo_context, loaded, std::move(modelname));
    }
    // A document this context parsed itself is evaluated as it is, after its bundle dependencies
    // are reported.
    kelvo_context.getInternal().reportBundleDependencies(document);
    return evaluateDocument(kelvo_context, document, std::move(modelname));
}

void registerPlugin(std::shared_ptr<Kelvo::Plugin> plugin, KelvoContext& kelvo_context) {
    // Forwards to the context's internal state, which owns the registered plugins.
    kelvo_context.getInternal().registerPlugin(std::move(plugin));
}

Kelvo::PluginVector getRegisteredPlugins(KelvoContext& kelvo_context) {
    return kelvo_context.getInternal().getRegisteredPlugins();
}

}  // namespace Kelvo::Core::Api
