// Loads arbitrary model text against the standard bundles, so that a hostile
// model meets the bundles' model files (their types, members, methods and
// operators), not just its own declarations. Each input gets a fresh context
// and is loaded twice: once for the last model of the text, once more by that
// model's name.
//
// The search paths of an input are the standard bundles that it names (a
// bundle, or one of its top-level models or globals, anywhere in the text)
// with the bundles they depend on. A namespace folder needs no entry: a
// reference through it ends in a name of the bundle. Analysis
// walks every document of a context, so an input that names only Math is not
// made to pay for the whole set; one that names the robots still gets it.
// The choice depends on the text alone, so every finding replays by itself.
//
// Any crash, sanitizer report, leak, hang or escaping exception is a fault.
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/FindBundle.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#ifndef KELVO_FUZZ_BUNDLES_DIR
#error "KELVO_FUZZ_BUNDLES_DIR must name the installed bundle directory"
#endif

namespace {

namespace fs = std::filesystem;

// The standard bundles with the names that refer to each, read once.
class StandardBundles {
public:
    StandardBundles() {
        const std::vector<std::string> all{KELVO_FUZZ_BUNDLES_DIR};
        std::vector<Kelvo::Bundle::BundleConfig> configs = Kelvo::Bundle::FindBundle::resolveBundleConfigFromPaths(all);
        if (configs.empty()) __builtin_trap();
        for (std::size_t i = 0; i < configs.size(); ++i) {
            directories.push_back(configs[i].config_file_path.parent_path().string());
            index_of[configs[i].name] = i;
            refer(configs[i].name, i);
            for (const fs::path& file : configs[i].kelvo_files) addDeclarations(file, i);
        }
        // Dependencies resolved as a load resolves them: transitively.
        for (Kelvo::Bundle::BundleConfig& config : configs) {
            Kelvo::Bundle::FindBundle::resolveDependencies(config, all, std::make_shared<Kelvo::ErrorReporter>());
            std::vector<std::size_t> needed;
            for (const auto& dependency : config.resolved_dependencies) needed.push_back(index_of.at(dependency.name));
            dependencies.push_back(std::move(needed));
        }
    }

    // The directories of the bundles that the text names, with their
    // dependencies, in the order of the standard search path.
    std::vector<std::string> searchPathsFor(const std::string& text) const {
        std::vector<bool> chosen(directories.size(), false);
        for (std::size_t at = 0; at < text.size();) {
            if (!isNameCharacter(text[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && isNameCharacter(text[end])) ++end;
            const auto found = referred_by.find(text.substr(at, end - at));
            if (found != referred_by.end()) {
                for (std::size_t bundle : found->second) choose(bundle, chosen);
            }
            at = end;
        }
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < directories.size(); ++i) {
            if (chosen[i]) paths.push_back(directories[i]);
        }
        return paths;
    }

private:
    static bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void refer(const std::string& name, std::size_t bundle) {
        std::vector<std::size_t>& bundles = referred_by[name];
        if (bundles.empty() || bundles.back() != bundle) bundles.push_back(bundle);
    }

    void choose(std::size_t bundle, std::vector<bool>& chosen) const {
        chosen[bundle] = true;
        for (std::size_t dependency : dependencies[bundle]) chosen[dependency] = true;
    }

    // The file's top-level models and globals.
    void addDeclarations(const fs::path& file, std::size_t bundle) {
        Kelvo::ErrorReporter ignored;
        Kelvo::DocPtr document = Kelvo::Parser::parse(Kelvo::Utils::readFile(file), file.string(), ignored);
        for (const Kelvo::NodePtr& member : document->getMembers()) {
            if (Kelvo::ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr) {
                refer(model->getName(), bundle);
            } else if (Kelvo::VarAssignPtr global = member ? member->asVarAssignment() : nullptr) {
                if (!global->getSegments().empty()) refer(global->getSegments().front().lexeme, bundle);
            }
        }
        document->unbind();
    }

    std::vector<std::string> directories;
    std::vector<std::vector<std::size_t>> dependencies;
    std::unordered_map<std::string, std::size_t> index_of;
    std::unordered_map<std::string, std::vector<std::size_t>> referred_by;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const StandardBundles standard;
    const std::string text(reinterpret_cast<const char*>(data), size);

    Kelvo::Core::Api::KelvoContext context(standard.searchPathsFor(text));
    Kelvo::Core::Api::loadModelFromString(text, std::nullopt, context);
    const std::size_t first_errors = context.getErrors().size();

    // The same text once more by its last model's name, on the same context:
    // the bundles parsed by the first load are met again.
    Kelvo::ErrorReporter scratch;
    const Kelvo::DocPtr document = Kelvo::Parser::parse(text, "fuzz/input.kelvo", scratch);
    if (!document) __builtin_trap();
    std::optional<std::string> chosen;
    for (const auto& member : document->getMembers()) {
        if (auto model = member->asModelDeclaration()) chosen = model->getName();
    }
    Kelvo::Core::Api::loadModelFromString(text, chosen, context);
    // Errors only accumulate.
    if (context.getErrors().size() < first_errors) __builtin_trap();
    return 0;
}
