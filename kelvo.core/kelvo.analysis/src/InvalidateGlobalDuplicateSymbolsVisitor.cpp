#include <kelvo/InvalidateGlobalDuplicateSymbolsVisitor.h>

#include "TraitChain.h"
#include "AssignmentPaths.h"
#include "ChainRecords.h"
#include "DuplicateAssignment.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <utility>

namespace Kelvo {

namespace {
// The base of `owner`, unless its extends chain leads back to it: every member
// would then "redefine" itself through the cycle, which is already reported.
ModelDeclPtr acyclicBase(ModelDeclPtr const& owner, detail::ChainRecords& chains) {
    ModelDeclPtr base = owner ? owner->getExtends() : nullptr;
    return base && chains.onCircle(*owner) ? nullptr : base;
}
}  // namespace

InvalidateGlobalDuplicateSymbolsVisitor::InvalidateGlobalDuplicateSymbolsVisitor(
    std::unordered_map<std::string, std::size_t> counts, std::shared_ptr<ErrorReporter> error_reporter)
    : chain_records(std::make_unique<detail::ChainRecords>()), error_reporter(std::move(error_reporter)) {
    // Only the names counted more than once are looked up.
    for (auto& [name, count] : counts) {
        if (count > 1) {
            duplicated.insert(name);
        }
    }
}

InvalidateGlobalDuplicateSymbolsVisitor::~InvalidateGlobalDuplicateSymbolsVisitor() = default;

void InvalidateGlobalDuplicateSymbolsVisitor::visitDocument(DocPtr const& document) {
    current_source_id = document->getSourceId();
    for (auto& member : document->getMembers()) {
        if (!member) continue;
        // With no name declared twice the names need not be built.
        if (!duplicated.empty()) {
            rejectIfDuplicated(*member);
        }
        member->accept(*this);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::rejectIfDuplicated(Node& member) {
    std::string key;
    Token position;
    if (auto model = member.asModelDeclaration()) {
        key = model->getNameWithNamespace(".");
        position = model->getNameToken();
    } else if (auto assignment = member.asVarAssignment()) {
        key = assignment->getNameWithNamespace(".");
        if (!assignment->compactSegments().empty()) position = assignment->compactSegments().front().toToken();
    }
    if (!key.empty() && duplicated.count(key) != 0) {
        error_reporter->reportError(
            SymbolAlreadyDefined::create(position.line, position.column, current_source_id, key));
        member.setValid(false);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    for (auto& trait : model->getTraits()) {
        if (trait) trait->accept(*this);
    }
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitTraitImpl(TraitImplPtr const& trait) {
    // The base-trait implementations first, the deepest one first.
    detail::visitTraitChainMembers(trait, *this);
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitMethodDeclaration(MethodDeclPtr const& method) {
    ModelDeclPtr owner = method->getOwningModel();
    if (!owner) return;
    ModelDeclPtr base = acyclicBase(owner, *chain_records);
    if (!base || method->getName() == "on_init") return;
    if (chain_records->hasNewSymbol(*base, method->getName())) {
        const Token name = method->getNameToken();
        error_reporter->reportError(
            SymbolAlreadyDefined::create(name.line, name.column, method->getSourceIdOrDefault(), method->getName()));
        method->setValid(false);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitVarAssignment(VarAssignPtr const& assignment) {
    if (assignment->operatorType() == TokenType::Is) {
        ModelDeclPtr base = acyclicBase(assignment->getOwningModel(), *chain_records);
        if (base) {
            const std::string path = detail::fullPathOf(*assignment);
            if (chain_records->hasNewSymbol(*base, path)) {
                rejectDuplicateAssignment(assignment, path, *error_reporter);
            }
        }
    }
    for (auto& annotation : assignment->getAnnotations()) {
        if (annotation) annotation->accept(*this);
    }
    for (auto& nested : assignment->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

}  // namespace Kelvo
