// Drives the parse entry, and the tokenizer beneath it, on arbitrary bytes,
// then analyses what was parsed twice: once without a model and once for the
// last model of the text, which also runs the second analysis of the same
// documents. Finally it loads the text end to end as a model string, twice on
// one context (the second load meets the first one's documents and errors).
// Any crash, sanitizer report, leak, hang or broken invariant is a fault.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/Tokenizer.h>

#include "LexedText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The token list ends with exactly one EndOfInput token, tokens come in text
// order, no token or error lies past the end of the text, and the parser's
// compact list agrees with it.
void checkTokens(const std::string& text) {
    Kelvo::ErrorReporter reporter;
    const Kelvo::TokenVector tokens = Kelvo::Tokenizer::tokenize(text.data(), text.size(), "fuzz.kelvo", reporter);
    if (tokens.empty() || tokens.back().type != Kelvo::TokenType::EndOfInput) __builtin_trap();
    const Kelvo::Token& end = tokens.back();
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Kelvo::Token& token = tokens[i];
        if (token.type == Kelvo::TokenType::EndOfInput || token.line == 0 || token.column == 0) {
            __builtin_trap();
        }
        if (token.line > end.line || (token.line == end.line && token.column >= end.column)) {
            __builtin_trap();
        }
        if (i > 0) {
            const Kelvo::Token& before = tokens[i - 1];
            if (token.line < before.line || (token.line == before.line && token.column <= before.column)) {
                __builtin_trap();
            }
        }
    }
    for (const auto& error : reporter) {
        if (error->getLine() == 0 || error->getLine() > end.line) __builtin_trap();
    }

    // The compact list the parser reads holds the same tokens, with the same
    // errors in the same order.
    Kelvo::ErrorReporter compact_reporter;
    const Kelvo::detail::LexedText compact = Kelvo::detail::lexText(text.data(), text.size(), "fuzz.kelvo",
                                                                    compact_reporter);
    if (compact.toTokens() != tokens) __builtin_trap();
    const auto errors = reporter.getErrors();
    const auto compact_errors = compact_reporter.getErrors();
    if (errors.size() != compact_errors.size()) __builtin_trap();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const auto& a = errors[i];
        const auto& b = compact_errors[i];
        if (std::make_tuple(a->getErrorCode(), a->getLine(), a->getColumn()) !=
            std::make_tuple(b->getErrorCode(), b->getLine(), b->getColumn())) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);

    Kelvo::ErrorReporter reporter;
    const Kelvo::DocPtr document = Kelvo::Parser::parse(text, "fuzz/input.kelvo", reporter);
    // A text full of errors still yields a document.
    if (!document) __builtin_trap();

    // Analysis of whatever was parsed, in a namespace and next to a second
    // copy in another one, so that namespace resolution has work to do.
    Kelvo::Core::Api::KelvoContext context(std::vector<std::string>{});
    const Kelvo::DocPtr other = Kelvo::Parser::parse(text, "fuzz/other.kelvo", reporter);
    other->appendToNamespace("Fuzz");
    for (const auto& doc : {document, other}) {
        auto entry = std::make_shared<Kelvo::DocumentContext>();
        entry->document = doc;
        entry->bundle.name = "fuzz";
        context.getDocuments().push_back(entry);
    }
    Kelvo::ModelDeclPtr chosen;
    for (const auto& member : document->getMembers()) {
        if (auto model = member->asModelDeclaration()) chosen = model;
    }
    if (!Kelvo::Core::Api::analyze(context, nullptr)) __builtin_trap();
    if (!Kelvo::Core::Api::analyze(context, chosen)) __builtin_trap();

    // The whole load road: parse, analyse, sort, evaluate, initialise. No
    // plugin is registered, so imports are only checked, never read.
    Kelvo::Core::Api::KelvoContext loader(std::vector<std::string>{});
    Kelvo::Core::Api::loadModelFromString(text, std::nullopt, loader);
    const std::size_t first_errors = loader.getErrors().size();
    Kelvo::Core::Api::loadModelFromString(text, chosen ? std::optional<std::string>(chosen->getName()) : std::nullopt,
                                          loader);
    // Errors only accumulate.
    if (loader.getErrors().size() < first_errors) __builtin_trap();
    return 0;
}
