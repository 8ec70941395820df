/*
 * Runs one whole evaluation inside Evaluation's constructor: each Source is parsed into a document
 * of a shared context, the named model is looked up in the first document, analysed, sorted and
 * evaluated into root. Every stage reports to the context's single error reporter, so errors()
 * returns parse, analysis, sort and evaluation errors together. If the model is not found, nothing
 * is evaluated and root stays null. The destructor breaks owner links so the evaluated objects can
 * be freed.
 */
#pragma once

// Helpers for evaluation tests: parse model texts into a context, analyse and
// sort the chosen model, evaluate it with an evaluator context of the test's
// choice, and read back the errors.

#include <kelvo/testing/ErrorAt.h>
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/DocumentContext.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Evaluator.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/TopologicalSort.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Kelvo::Testing {

// source_id is the file name errors carry; each ns segment is appended to the document's
// namespace, so a source with ns {"Lib"} has its member k read elsewhere as Lib.k.
struct Source {
    std::string text;
    std::string source_id = "test.kelvo";
    std::vector<std::string> ns = {};
};

// One evaluation of one model of the first source.
class Evaluation {
public:
    // The model is searched only in the first source. Without a registry, a fresh EvaluatorContext
    // is made; passing one lets a test keep or inspect the objects it registers.
    explicit Evaluation(std::vector<Source> sources, const std::string& model_name,
                        std::shared_ptr<Kelvo::Core::EvaluatorContext> registry = nullptr)
        : context(std::make_unique<Kelvo::Core::Api::KelvoContext>(std::vector<std::string>{})),
          registry(registry ? std::move(registry) : std::make_shared<Kelvo::Core::EvaluatorContext>()) {
        auto reporter = context->getErrorReporter();
        for (const Source& source : sources) {
            auto entry = std::make_shared<Kelvo::DocumentContext>();
            entry->document = Kelvo::Parser::parse(source.text, source.source_id, *reporter);
            for (const auto& segment : source.ns) {
                entry->document->appendToNamespace(segment);
            }
            entry->bundle.name = "main";
            context->getDocuments().push_back(entry);
        }
        // Null when the first document has no model declaration of that name; analyze is still
        // called with the null model.
        model = context->getDocuments().front()->document->findFirstMemberOfType(model_name,
                                                                                 Kelvo::NodeType::ModelDeclaration)
                    ? context->getDocuments()
                          .front()
                          ->document->findFirstMemberOfType(model_name, Kelvo::NodeType::ModelDeclaration)
                          ->asModelDeclaration()
                    : nullptr;
        auto analysis = Kelvo::Core::Api::analyze(*context, model);
        // Sorting runs only with both a model and an analysis result, and it reports cycles to the
        // same reporter.
        if (model && analysis) {
            Kelvo::Analysis::topologicalSort(model, analysis->getSymbolTree(), reporter);
        }
        evaluator = std::make_unique<Kelvo::Core::Evaluator>(this->registry, reporter);
        if (model) {
            // Root can also come back null, as it does when the object limit is exceeded.
            root = evaluator->evalModel(model);
        }
    }
    explicit Evaluation(const std::string& text, const std::string& model_name = "M",
                        std::shared_ptr<Kelvo::Core::EvaluatorContext> registry = nullptr)
        : Evaluation(std::vector<Source>{{text}}, model_name, std::move(registry)) {}

    ~Evaluation() {
        // Members and owners hold each other; cut the owner links.
        for (const auto& object : registry->getRegisteredObjects()) {
            object->owner.reset();
        }
        if (root) {
            root->owner.reset();
        }
    }

    // Errors are listed in the order they were reported, so tests compare whole vectors, order
    // included.
    std::vector<ErrorAt> errors() const { return errorsOf(context->getErrorReporter()->getErrors()); }

    // With a null root, every member reads as undefined.
    Kelvo::Core::Any value(const std::string& member) const {
        return root ? root->getDynamic(member) : Kelvo::Core::Any();
    }

    std::unique_ptr<Kelvo::Core::Api::KelvoContext> context;
    std::shared_ptr<Kelvo::Core::EvaluatorContext> registry;
    std::unique_ptr<Kelvo::Core::Evaluator> evaluator;
    Kelvo::ModelDeclPtr model;
    Kelvo::Core::ObjectPtr root;
};

}  // namespace Kelvo::Testing
