#include <kelvo/AnalysisPasses.h>

#include "SymbolCounts.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/BindExpressionTypesVisitor.h>
#include <kelvo/BindExtendedSymbolsVisitor.h>
#include <kelvo/BindImplicitRhsVisitor.h>
#include <kelvo/BindLhsTypesVisitor.h>
#include <kelvo/BindOwningModelAndDocumentVisitor.h>
#include <kelvo/BindTraitsVisitor.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/InvalidateGlobalDuplicateSymbolsVisitor.h>
#include <kelvo/InvalidateLocalDuplicateSymbolsVisitor.h>
#include <kelvo/InvalidateNestedDeclarationsVisitor.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Pass1Visitor.h>
#include <kelvo/Pass2Visitor.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/ValidateTraitsVisitor.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// Whether no document is listed twice. A document listed twice must see the
// changes of a pass from its first listing before the next pass starts, so
// its passes cannot share a walk.
bool eachDocumentOnce(std::vector<Kelvo::DocPtr>::const_iterator begin,
                      std::vector<Kelvo::DocPtr>::const_iterator end) {
    std::vector<Kelvo::Document const*> listed;
    listed.reserve(static_cast<std::size_t>(end - begin));
    for (auto document = begin; document != end; ++document) {
        listed.push_back(document->get());
    }
    std::sort(listed.begin(), listed.end());
    return std::adjacent_find(listed.begin(), listed.end()) == listed.end();
}

// Walks the documents with each of `passes`, in order. Passes that change
// only the document they walk, while none reads what another writes to other
// documents, share one walk of each document, which is then still in cache
// for the next pass; the result is that of each pass walking every document
// before the next starts.
void walkDocuments(std::vector<Kelvo::DocPtr>::const_iterator begin, std::vector<Kelvo::DocPtr>::const_iterator end,
                   std::vector<Kelvo::NodeVisitor*> const& passes) {
    if (eachDocumentOnce(begin, end)) {
        for (auto document = begin; document != end; ++document) {
            for (Kelvo::NodeVisitor* pass : passes) {
                (*document)->accept(*pass);
            }
        }
        return;
    }
    for (Kelvo::NodeVisitor* pass : passes) {
        for (auto document = begin; document != end; ++document) {
            (*document)->accept(*pass);
        }
    }
}

// The passes that change only the document they walk and read of the others
// only what the parser gave them (and the namespace index, built before):
// owners, the nested-declaration and local-duplicate checks, and the first
// binding of types. Each collects its errors apart, and they are handed on
// pass by pass. False, after logging, when an entry holds no document: only
// the owners of the documents before it are bound then.
bool runDocumentLocalPasses(AnalysisContext& analysis_context, const std::vector<Kelvo::DocPtr>& documents,
                            bool nested_declarations_allowed) {
    auto nested_errors = std::make_shared<Kelvo::ErrorReporter>();
    auto local_errors = std::make_shared<Kelvo::ErrorReporter>();
    auto type_errors = std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::BindOwningModelAndDocumentVisitor owners;
    Kelvo::InvalidateNestedDeclarationsVisitor nested(nested_errors);
    Kelvo::InvalidateLocalDuplicateSymbolsVisitor local(local_errors);
    Kelvo::Pass1Visitor types(&analysis_context);
    types.collectErrorsIn(type_errors);

    const auto first_missing = std::find(documents.begin(), documents.end(), nullptr);
    if (first_missing != documents.end()) {
        walkDocuments(documents.begin(), first_missing, {&owners});
        SPDLOG_ERROR("Corrupt kelvo context");
        return false;
    }
    std::vector<Kelvo::NodeVisitor*> passes{&owners};
    if (!nested_declarations_allowed) {
        passes.push_back(&nested);
    }
    passes.push_back(&local);
    passes.push_back(&types);
    walkDocuments(documents.begin(), documents.end(), passes);

    const std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context.getErrorReporter();
    forwardErrors(*nested_errors, reporter.get());
    forwardErrors(*local_errors, reporter.get());
    for (auto const& [model, path] : local.valuesRefused()) {
        analysis_context.noteValueRefusedOnRedeclaration(*model, path);
    }
    forwardErrors(*type_errors, reporter.get());
    return true;
}

// Three passes after the first binding of types that write only into the
// document they walk (extended symbols into its models, implicit values into
// its lines, validity into its models and trait implementations), while none
// reads what another writes. Only the trait check reports, so its errors keep
// their order.
void bindExtendedSymbolsAndValidateTraits(const std::vector<Kelvo::DocPtr>& documents,
                                          const std::shared_ptr<Kelvo::ErrorReporter>& reporter) {
    Kelvo::BindExtendedSymbolsVisitor extended;
    Kelvo::BindImplicitRhsVisitor implicit;
    Kelvo::ValidateTraitsVisitor traits(reporter);
    traits.considerDocuments(documents);
    walkDocuments(documents.begin(), documents.end(), {&extended, &implicit, &traits});
}

// The left-hand binding and the global duplicate check: the binding reads of
// other documents only declarations and their types, which the check leaves
// alone, and the check reads nothing the binding writes. The check's errors
// are collected apart and handed on after the binding's. The counts are taken
// first (only those of repeated names: the check looks for nothing else): the
// binding changes no document's members and no names.
void bindLhsAndRejectGlobalDuplicates(AnalysisContext& analysis_context, const std::vector<Kelvo::DocPtr>& documents,
                                      const std::shared_ptr<Kelvo::ErrorReporter>& reporter) {
    auto duplicate_errors = std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::BindLhsTypesVisitor lhs(reporter);
    lhs.knowMembersOfUnknownType(&analysis_context);
    Kelvo::InvalidateGlobalDuplicateSymbolsVisitor duplicates(repeatedSymbols(analysis_context), duplicate_errors);
    AnalysisContext::TraitsWithUnknownTypes unknown_types(analysis_context);
    {
        // With a memo of its own: the lookups after it pass by the trait
        // lines it refuses.
        Kelvo::ModelDeclaration::LookupMemo trait_lookups;
        duplicates.rejectTraitRedeclarationsFirst(documents);
    }
    lhs.knowDocuments(&documents);
    lhs.knowModelsTakingTraits(&duplicates.modelsCheckedFirst());
    // Names are looked up along base chains for every line: what a model's
    // chain answers is kept for the walk, which changes no chain.
    Kelvo::ModelDeclaration::LookupMemo lookups;
    walkDocuments(documents.begin(), documents.end(), {&lhs, &duplicates});
    duplicates.reportHeldErrors();
    forwardErrors(*duplicate_errors, reporter.get());
}

// The last pass, typing every expression.
void bindExpressionTypes(const std::shared_ptr<AnalysisContext>& analysis_context,
                         const std::vector<Kelvo::DocPtr>& documents,
                         const std::shared_ptr<Kelvo::ErrorReporter>& reporter) {
    Kelvo::BindExpressionTypesVisitor types(analysis_context, reporter);
    types.surveyModelsOnce();
    // The typing of values changes no declared line's type or validity and
    // refuses no trait's line: the narrowest of a model's traits' lines of a
    // path is kept for all the reads of that path.
    Kelvo::ModelDeclaration::LookupMemo lookups{Kelvo::ModelDeclaration::LookupMemo::LinesSettled{}};
    AnalysisContext::TraitsWithUnknownTypes unknown_types(*analysis_context);
    for (const Kelvo::DocPtr& document : documents) {
        document->accept(types);
    }
}

// A dependency as its configuration writes it (quotes kept, perhaps a
// version after "=="): the bundle's name.
std::string dependencyName(std::string_view written) {
    if (written.size() >= 2 && written.front() == '"' && written.back() == '"') {
        written = written.substr(1, written.size() - 2);
    }
    return std::string(written.substr(0, written.find("==")));
}

// The bundles a load of `model` reaches: its document's bundle and what that
// depends on, at any remove. The context may hold documents of other bundles,
// read by an earlier load; a load reports the faults of what its bundle
// reaches alone, as a load in a context of its own would. Nothing is set
// apart (`all` stays true) for a model outside every bundle, of a model
// string or of the default bundle, which depends on every bundle.
struct BundleReach {
    bool all = true;
    std::unordered_map<const Kelvo::Document*, const std::string*> bundle_of;
    std::unordered_set<std::string> reached;

    // The bundle of a const model's or a document-level value's document.
    const std::string* bundleOfRoot(const Kelvo::NodePtr& root) const {
        Kelvo::DocPtr document;
        if (Kelvo::ModelDeclPtr declaration = root ? root->asModelDeclaration() : nullptr) {
            document = declaration->getOwningDocument();
        } else if (Kelvo::VarAssignPtr value = root ? root->asVarAssignment() : nullptr) {
            document = value->getOwningDocument();
        }
        const auto found = document ? bundle_of.find(document.get()) : bundle_of.end();
        return found == bundle_of.end() ? nullptr : found->second;
    }
    bool reaches(const std::string& bundle) const { return all || reached.count(bundle) != 0; }
};

BundleReach bundleReach(AnalysisContext& analysis_context, const Kelvo::ModelDeclPtr& model,
                        const std::vector<BundleLookup>& bundles) {
    BundleReach reach;
    // Most contexts hold one bundle: nothing lies beyond it.
    if (!model || bundles.size() <= 1) {
        return reach;
    }
    // Each document's bundle, and what each bundle depends on: as its
    // documents' contexts record it, else (a bundle with no model file) as
    // its configuration says. The model's document is the one that lists it:
    // the documents are not bound to their models yet. A bundle's record is
    // made for its first document alone: the others find it there.
    std::unordered_map<std::string, const Kelvo::Bundle::BundleConfig*> record_of;
    const Kelvo::Document* home = nullptr;
    for (const BundleLookup& bundle : bundles) {
        for (const auto& entry : bundle.documents) {
            if (entry && entry->document) {
                reach.bundle_of.emplace(entry->document.get(), &bundle.bundle_name);
                record_of.try_emplace(bundle.bundle_name, &entry->bundle);
                const auto& members = entry->document->getMembers();
                if (!home && std::find(members.begin(), members.end(), model) != members.end()) {
                    home = entry->document.get();
                }
            }
        }
    }
    const auto home_bundle = home ? reach.bundle_of.find(home) : reach.bundle_of.end();
    if (home_bundle == reach.bundle_of.end()) {
        return reach;
    }
    for (const Kelvo::Bundle::BundleConfig& config : analysis_context.bundleConfigs()) {
        record_of.try_emplace(config.name, &config);
    }
    if (record_of.at(*home_bundle->second)->config_file_path.empty()) {
        return reach;
    }
    reach.all = false;
    reach.reached.insert(*home_bundle->second);
    std::vector<std::string> pending{*home_bundle->second};
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        const auto record = record_of.find(next);
        if (record == record_of.end()) continue;
        for (const Kelvo::Token& written : record->second->dependencies) {
            std::string dependency = dependencyName(written.lexeme);
            if (reach.reached.insert(dependency).second) pending.push_back(std::move(dependency));
        }
    }
    return reach;
}

// The documents of the bundles a load does not reach.
std::unordered_set<const Kelvo::Document*> documentsBeyondReach(const BundleReach& reach) {
    std::unordered_set<const Kelvo::Document*> beyond;
    if (reach.all) {
        return beyond;
    }
    for (const auto& [document, bundle] : reach.bundle_of) {
        if (!reach.reaches(*bundle)) {
            beyond.insert(document);
        }
    }
    return beyond;
}

// The roots of the chosen model's symbol tree that are const models or
// document-level values of bundles the load does not reach: they are in the
// context because an earlier load read them. They stay roots: a model that
// names them (a bundle may name one it does not depend on) reads their
// values, but their faults are not the load's.
std::unordered_set<const Kelvo::Node*> rootsBeyondReach(const BundleReach& reach, const Kelvo::ModelDeclPtr& model,
                                                        const std::vector<Kelvo::NodePtr>& roots) {
    std::unordered_set<const Kelvo::Node*> quiet;
    if (reach.all) {
        return quiet;
    }
    for (const Kelvo::NodePtr& root : roots) {
        const std::string* bundle = reach.bundleOfRoot(root);
        if (bundle && root.get() != model.get() && !reach.reaches(*bundle)) {
            quiet.insert(root.get());
        }
    }
    return quiet;
}

}  // namespace

bool runAnalysisPasses(const std::shared_ptr<AnalysisContext>& analysis_context,
                       const std::vector<Kelvo::DocPtr>& documents, bool nested_declarations_allowed,
                       const Kelvo::ModelDeclPtr& model) {
    const std::shared_ptr<Kelvo::ErrorReporter> reporter = analysis_context->getErrorReporter();
    // The reach names bundles by the entries of this list: it lives as long.
    const std::vector<BundleLookup> bundles = analysis_context->getBundles();
    const BundleReach reach = bundleReach(*analysis_context, model, bundles);
    std::unordered_set<const Kelvo::Document*> beyond = documentsBeyondReach(reach);
    if (reporter && !beyond.empty()) {
        std::unordered_set<std::string> muted;
        for (const Kelvo::Document* document : beyond) {
            muted.insert(document->getSourceId());
        }
        reporter->muteSources(std::move(muted));
    }
    analysis_context->cacheNsLookups();
    if (!runDocumentLocalPasses(*analysis_context, documents, nested_declarations_allowed)) {
        return false;
    }
    bindExtendedSymbolsAndValidateTraits(documents, reporter);
    runPass<Kelvo::BindTraitsVisitor>(documents, reporter, std::move(beyond));
    {
        // The duplicate check asks whether types stand in for each other
        // along base chains, which the pass does not change.
        Kelvo::ModelDeclaration::LookupMemo lookups;
        runPass<Kelvo::Pass2Visitor>(documents, analysis_context.get());
    }
    bindLhsAndRejectGlobalDuplicates(*analysis_context, documents, reporter);
    bindExpressionTypes(analysis_context, documents, reporter);
    if (model) {
        {
            // Values are checked against declared types along base chains
            // for every member grown; the growth changes no chain.
            Kelvo::ModelDeclaration::LookupMemo lookups;
            std::vector<Kelvo::NodePtr> roots = analysis_context->findTopoNodesFor(model);
            std::unordered_set<const Kelvo::Node*> quiet = rootsBeyondReach(reach, model, roots);
            analysis_context->initSymbolTree(roots, std::move(quiet));
        }
        if (SymTreePtr tree = analysis_context->getSymbolTree()) {
            tree->knowAnalysis(analysis_context.get());
            tree->check_missing_assignments();
        }
    }
    return true;
}

struct TraitBodyTyper::Visitors {
    explicit Visitors(const std::shared_ptr<AnalysisContext>& analysis_context)
        : lhs(std::make_shared<Kelvo::ErrorReporter>()),
          types(analysis_context, std::make_shared<Kelvo::ErrorReporter>()) {}
    Kelvo::BindLhsTypesVisitor lhs;
    Kelvo::BindExpressionTypesVisitor types;
    // What the world's chains answer, kept from one trait to the next: the
    // bodies of a long chain of traits each look up along it.
    Kelvo::ModelDeclaration::LookupMemo lookups{Kelvo::ModelDeclaration::LookupMemo::Kept{}};
};

TraitBodyTyper::TraitBodyTyper(std::shared_ptr<AnalysisContext> analysis_context)
    : visitors(std::make_unique<Visitors>(analysis_context)) {}

TraitBodyTyper::~TraitBodyTyper() = default;

std::vector<Kelvo::NodePtr> TraitBodyTyper::typedBody(const Kelvo::ModelDeclPtr& trait) {
    std::vector<Kelvo::NodePtr> members;
    if (!trait) {
        return members;
    }
    std::vector<Kelvo::VarAssignPtr> copies;
    for (auto const& member : trait->getMembers()) {
        Kelvo::VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr;
        if (!assignment) {
            members.push_back(member);
            continue;
        }
        copies.push_back(assignment->clone());
        members.push_back(copies.back());
    }
    if (!copies.empty()) {
        // Left-hand paths first: a line's value is typed with what its path names.
        // The trait's chain is indexed once for all the traits typed.
        Kelvo::ModelDeclaration::LookupMemo::Use lookups(visitors->lookups);
        visitors->lhs.bindInTraitScope(trait, copies);
        visitors->types.typeInTraitScope(trait, copies);
    }
    return members;
}

std::vector<Kelvo::NodePtr> typedTraitBody(const std::shared_ptr<AnalysisContext>& analysis_context,
                                           const Kelvo::ModelDeclPtr& trait) {
    return TraitBodyTyper(analysis_context).typedBody(trait);
}

}  // namespace Kelvo::Analysis
