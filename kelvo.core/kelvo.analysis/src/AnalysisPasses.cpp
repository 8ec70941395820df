#include <kelvo/AnalysisPasses.h>

#include <kelvo/AnalysisContext.h>
#include <kelvo/BindExpressionTypesVisitor.h>
#include <kelvo/BindExtendedSymbolsVisitor.h>
#include <kelvo/BindImplicitRhsVisitor.h>
#include <kelvo/BindLhsTypesVisitor.h>
#include <kelvo/BindOwningModelAndDocumentVisitor.h>
#include <kelvo/BindTraitsVisitor.h>
#include <kelvo/Document.h>
#include <kelvo/InvalidateGlobalDuplicateSymbolsVisitor.h>
#include <kelvo/InvalidateLocalDuplicateSymbolsVisitor.h>
#include <kelvo/InvalidateNestedDeclarationsVisitor.h>
#include <kelvo/Pass1Visitor.h>
#include <kelvo/Pass2Visitor.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/ValidateTraitsVisitor.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace Kelvo::Analysis {

namespace {

// Runs a freshly made pass over every document, in order.
template <class Pass, class... Arguments>
void runPass(const std::vector<Kelvo::DocPtr>& documents, Arguments&&... arguments) {
    Pass pass(std::forward<Arguments>(arguments)...);
    for (const Kelvo::DocPtr& document : documents) {
        document->accept(pass);
    }
}

// Hands the errors a pass collected on to the analysis reporter, in order.
void forwardErrors(Kelvo::ErrorReporter const& collected, Kelvo::ErrorReporter* reporter) {
    if (!reporter) {
        return;
    }
    for (auto const& error : collected) {
        reporter->reportError(error);
    }
}

// The passes that change only the document they walk and read of the others
// only what the parser gave them (and the namespace index, built before):
// owners, the nested-declaration and local-duplicate checks, and the first
// binding of types. They run document by document, so that each document is
// walked by all of them while it is still in cache; each collects its errors
// apart, and they are handed on pass by pass, as if each pass had walked every
// document before the next. False, after logging, when an entry holds no
// document: only the owners of the documents before it are bound then.
bool runDocumentLocalPasses(AnalysisContext& analysis_context, const std::vector<Kelvo::DocPtr>& documents,
                            bool nested_declarations_allowed) {
    const auto first_missing = std::find(documents.begin(), documents.end(), nullptr);
    const bool complete = first_missing == documents.end();
    auto nested_errors = std::make_shared<Kelvo::ErrorReporter>();
    auto local_errors = std::make_shared<Kelvo::ErrorReporter>();
    auto type_errors = std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::BindOwningModelAndDocumentVisitor owners;
    Kelvo::InvalidateNestedDeclarationsVisitor nested(nested_errors);
    Kelvo::InvalidateLocalDuplicateSymbolsVisitor local(local_errors);
    Kelvo::Pass1Visitor types(&analysis_context);
    types.collectErrorsIn(type_errors);
    for (auto document = documents.begin(); document != first_missing; ++document) {
        (*document)->accept(owners);
        if (!complete) {
            continue;
        }
        if (!nested_declarations_allowed) {
            (*document)->accept(nested);
        }
        (*document)->accept(local);
        (*document)->accept(types);
    }
    if (!complete) {
        SPDLOG_ERROR("Corrupt kelvo context");
        return false;
    }
    const std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context.getErrorReporter();
    forwardErrors(*nested_errors, reporter.get());
    forwardErrors(*local_errors, reporter.get());
    forwardErrors(*type_errors, reporter.get());
    return true;
}

// Three passes after the first binding of types that write only into the
// document they walk (extended symbols into its models, implicit values into
// its lines, validity into its models and trait implementations), while none
// reads what another writes: they run document by document. Only the trait
// check reports, so its errors keep their order.
void bindExtendedSymbolsAndValidateTraits(const std::vector<Kelvo::DocPtr>& documents,
                                          const std::shared_ptr<Kelvo::ErrorReporter>& reporter) {
    Kelvo::BindExtendedSymbolsVisitor extended;
    Kelvo::BindImplicitRhsVisitor implicit;
    Kelvo::ValidateTraitsVisitor traits(reporter);
    for (const Kelvo::DocPtr& document : documents) {
        document->accept(extended);
        document->accept(implicit);
        document->accept(traits);
    }
}

}  // namespace

bool runAnalysisPasses(const std::shared_ptr<AnalysisContext>& analysis_context,
                       const std::vector<Kelvo::DocPtr>& documents, bool nested_declarations_allowed,
                       const Kelvo::ModelDeclPtr& model) {
    const std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context->getErrorReporter();
    analysis_context->cacheNsLookups();
    if (!runDocumentLocalPasses(*analysis_context, documents, nested_declarations_allowed)) {
        return false;
    }
    bindExtendedSymbolsAndValidateTraits(documents, reporter);
    runPass<Kelvo::BindTraitsVisitor>(documents, reporter);
    runPass<Kelvo::Pass2Visitor>(documents, analysis_context.get());
    runPass<Kelvo::BindLhsTypesVisitor>(documents, reporter);
    // The counts see the documents as the passes before left them.
    runPass<Kelvo::InvalidateGlobalDuplicateSymbolsVisitor>(documents, analysis_context->countSymbols(), reporter);
    runPass<Kelvo::BindExpressionTypesVisitor>(documents, analysis_context, reporter);
    if (model) {
        analysis_context->initSymbolTree(analysis_context->findTopoNodesFor(model));
        if (SymTreePtr tree = analysis_context->getSymbolTree()) {
            tree->check_missing_assignments();
        }
    }
    return true;
}

}  // namespace Kelvo::Analysis
