#pragma once

#include <kelvo/KelvoContext.h>
#include <kelvo/Node.h>
#include <kelvo/Plugin.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
}

namespace Kelvo::Core {
class Object;
}

// A parsed document and every document of the context.
using DocDocListPair = std::pair<Kelvo::DocPtr, std::vector<Kelvo::DocPtr>>;

namespace Kelvo::Core::Api {

// Parses a model file (with its bundle) into the context. The first member is
// empty when the file does not exist.
DocDocListPair parseFromFile(const std::filesystem::path& kelvo_file, KelvoContext& kelvo_context);
// Parses a model text (with the bundles of the search paths) into the context.
DocDocListPair parseFromString(const std::string& kelvo_string, KelvoContext& kelvo_context);

// Parse, analyse, sort, evaluate and initialise. Language errors never raise:
// read them with getErrors. An empty `modelname` picks the last top-level model.
std::shared_ptr<Kelvo::Core::Object> loadModelFromFile(const std::filesystem::path& kelvo_file,
                                                       std::optional<std::string> modelname,
                                                       KelvoContext& kelvo_context);
std::shared_ptr<Kelvo::Core::Object> loadModelFromString(const std::string& kelvo_string,
                                                         std::optional<std::string> modelname,
                                                         KelvoContext& kelvo_context);
// `document` must not be empty (throws std::runtime_error otherwise).
std::shared_ptr<Kelvo::Core::Object> loadModelFromDocument(const Kelvo::DocPtr& document,
                                                           std::optional<std::string> modelname,
                                                           KelvoContext& kelvo_context);
// `document` must not be empty (throws std::runtime_error otherwise). A
// document parsed in another context is loaded as loadModelFromDocument loads
// it (a file whose text here differs is refused the same way).
std::shared_ptr<Kelvo::Core::Object> analyzeAndEvaluate(KelvoContext& kelvo_context, const Kelvo::DocPtr& document,
                                                        std::optional<std::string> modelname);

// Analyses every document of the context in the fixed order of passes and,
// when `model` is set, builds its symbol tree. Returns the new analysis
// context, or an empty pointer when a document entry holds no document.
std::shared_ptr<Kelvo::Analysis::AnalysisContext> analyze(KelvoContext& kelvo_context, Kelvo::ModelDeclPtr model);

// Throws std::runtime_error on an empty pointer.
void registerPlugin(std::shared_ptr<Kelvo::Plugin> plugin, KelvoContext& kelvo_context);
Kelvo::PluginVector getRegisteredPlugins(KelvoContext& kelvo_context);

}  // namespace Kelvo::Core::Api
