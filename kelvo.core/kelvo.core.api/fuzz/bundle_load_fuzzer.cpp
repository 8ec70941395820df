// Loads arbitrary model text against the standard bundles: the installed
// bundle directory is the context's search path, so a hostile model meets the
// bundles' model files (their types, members, methods and operators), not just
// its own declarations. Each input gets a fresh context and is loaded twice:
// once for the last model of the text, once more by that model's name.
// Any crash, sanitizer report, leak, hang or escaping exception is a fault.
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef KELVO_FUZZ_BUNDLES_DIR
#error "KELVO_FUZZ_BUNDLES_DIR must name the installed bundle directory"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Kelvo::Core::Api::KelvoContext context(std::vector<std::string>{KELVO_FUZZ_BUNDLES_DIR});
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
