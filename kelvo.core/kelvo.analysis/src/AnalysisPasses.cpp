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

// The first pass, which also checks that every entry holds a document.
bool bindOwners(const std::vector<Kelvo::DocPtr>& documents) {
    Kelvo::BindOwningModelAndDocumentVisitor pass;
    for (const Kelvo::DocPtr& document : documents) {
        if (!document) {
            SPDLOG_ERROR("Corrupt kelvo context");
            return false;
        }
        document->accept(pass);
    }
    return true;
}

}  // namespace

bool runAnalysisPasses(const std::shared_ptr<AnalysisContext>& analysis_context,
                       const std::vector<Kelvo::DocPtr>& documents, bool nested_declarations_allowed,
                       const Kelvo::ModelDeclPtr& model) {
    const std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context->getErrorReporter();
    analysis_context->cacheNsLookups();
    if (!bindOwners(documents)) {
        return false;
    }
    if (!nested_declarations_allowed) {
        runPass<Kelvo::InvalidateNestedDeclarationsVisitor>(documents, reporter);
    }
    runPass<Kelvo::InvalidateLocalDuplicateSymbolsVisitor>(documents, reporter);
    runPass<Kelvo::Pass1Visitor>(documents, analysis_context.get());
    runPass<Kelvo::BindExtendedSymbolsVisitor>(documents);
    runPass<Kelvo::BindImplicitRhsVisitor>(documents);
    runPass<Kelvo::ValidateTraitsVisitor>(documents, reporter);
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
