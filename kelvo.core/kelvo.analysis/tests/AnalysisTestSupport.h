#pragma once

// Helpers for analysis tests: parse model texts into a context with chosen
// bundle names and namespaces, run the analysis and read back the errors.

#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/Utils.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace Kelvo::Testing {

// One model text to load. `ns` is the dotted namespace ("" for none).
struct SourceText {
    std::string text;
    std::string source_id = "test.kelvo";
    std::string ns{};
    std::string bundle = "main";
};

// An error reduced to what the tests compare.
struct ErrorAt {
    error_code_t code;
    line_t line;
    col_t column;
    bool operator==(const ErrorAt& other) const {
        return code == other.code && line == other.line && column == other.column;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ErrorAt& error) {
    return out << "{" << error.code << ", " << error.line << ", " << error.column << "}";
}

inline std::vector<ErrorAt> errorsOf(const Kelvo::ErrorReporter& reporter, std::size_t from = 0) {
    std::vector<ErrorAt> result;
    auto errors = reporter.getErrors();
    for (std::size_t i = from; i < errors.size(); ++i) {
        result.push_back({errors[i]->getErrorCode(), errors[i]->getLine(), errors[i]->getColumn()});
    }
    return result;
}

// Parses a text into a document with the given namespace (no context).
inline DocPtr parseText(const std::string& text, const std::string& source_id = "test.kelvo",
                        const std::string& ns = "", Kelvo::ErrorReporter* reporter = nullptr) {
    Kelvo::ErrorReporter local;
    auto doc = Kelvo::Parser::parse(text, source_id, reporter ? *reporter : local);
    if (doc && !ns.empty()) {
        std::size_t start = 0;
        while (start <= ns.size()) {
            auto dot = ns.find('.', start);
            if (dot == std::string::npos) dot = ns.size();
            doc->appendToNamespace(ns.substr(start, dot - start));
            start = dot + 1;
        }
    }
    return doc;
}

// A context holding the parsed texts, in order.
class TestContext {
public:
    explicit TestContext(const std::vector<SourceText>& sources) {
        for (const auto& source : sources) add(source);
    }
    explicit TestContext(const std::string& text) : TestContext(std::vector<SourceText>{{text}}) {}

    DocPtr add(const SourceText& source) {
        auto doc = parseText(source.text, source.source_id, source.ns, context.getErrorReporter().get());
        auto entry = std::make_shared<Kelvo::DocumentContext>();
        entry->document = doc;
        entry->bundle.name = source.bundle;
        context.getDocuments().push_back(entry);
        return doc;
    }

    DocPtr document(std::size_t index) { return context.getDocuments().at(index)->document; }

    // The first top-level model of that name over all documents, or empty.
    ModelDeclPtr model(const std::string& name) {
        for (auto& entry : context.getDocuments()) {
            if (!entry->document) continue;
            for (auto& member : entry->document->getMembers()) {
                auto decl = member->asModelDeclaration();
                if (decl && decl->getName() == name) return decl;
            }
        }
        return nullptr;
    }

    // Runs the analysis (with the named model, when given) and returns the
    // errors it added.
    std::vector<ErrorAt> analyze(const std::string& model_name = "") {
        auto reporter = context.getErrorReporter();
        std::size_t before = reporter->getErrorCount();
        last = Kelvo::Core::Api::analyze(context, model_name.empty() ? nullptr : model(model_name));
        return errorsOf(*reporter, before);
    }

    std::vector<ErrorAt> parseErrors() { return errorsOf(*context.getErrorReporter()); }

    Kelvo::Core::Api::KelvoContext context;
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> last;
};

}  // namespace Kelvo::Testing
