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
#include <kelvo/VisitedSet.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

namespace {
// The base of `owner`, unless its extends chain leads back to it: every member
// would then "redefine" itself through the cycle, which is already reported.
ModelDeclPtr acyclicBase(ModelDeclPtr const& owner, detail::ChainRecords& chains) {
    ModelDeclPtr base = owner ? owner->getExtends() : nullptr;
    return base && chains.onCircle(*owner) ? nullptr : base;
}

// Whether `model` or a model up its chain takes `trait` (or a trait that
// extends it) through an implementation the analysis kept. Asked only for a
// line that would be refused.
bool takenValidly(ModelDeclaration& model, ModelDeclaration const& trait) {
    VisitedSet<ModelDeclaration> models;
    for (ModelDeclaration* at = &model; at && models.insert(at); at = at->getExtends().get()) {
        for (TraitImplPtr const& impl : at->getTraits()) {
            VisitedSet<TraitImpl> chain;
            for (TraitImpl* in = impl && impl->isValid() ? impl.get() : nullptr; in && chain.insert(in);
                 in = in->getExtends().get()) {
                if (in->getTraitModel().get() == &trait) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Whether two declared types differ: models and traits by identity, other
// types (primitives, arrays) by their key, as each line makes its own.
bool typesDiffer(TypePtr const& one, TypePtr const& other) {
    if (!one || !other || one == other) {
        return false;
    }
    return one->isModelDeclaration() || other->isModelDeclaration() || one->toKey() != other->toKey();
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

bool InvalidateGlobalDuplicateSymbolsVisitor::chainTakesTraits(ModelDeclaration& model) {
    std::vector<ModelDeclaration const*> walked;
    VisitedSet<ModelDeclaration> seen;
    bool takes = false;
    for (ModelDeclaration* at = &model; at && seen.insert(at); at = at->getExtends().get()) {
        if (auto known = chains_taking_traits.find(at); known != chains_taking_traits.end()) {
            takes = known->second;
            break;
        }
        walked.push_back(at);
        if (!at->getTraits().empty()) {
            takes = true;
            break;
        }
    }
    // Every model walked reaches the answer: the one that takes traits, or
    // the known answer, or the end of the chain.
    for (ModelDeclaration const* at : walked) {
        chains_taking_traits.emplace(at, takes);
    }
    return takes;
}

namespace {

// How the paths of a model's own typed lines start: a path's text up to its
// first dot. A line whose path starts otherwise has no path equal to one of
// them; a line without a path, or below another line, may match any.
class OwnPathStarts {
public:
    explicit OwnPathStarts(ModelDeclaration& model) {
        for (NodePtr const& member : model.getMembers()) {
            VarAssignment* own = member && member->isVarAssignment() ? static_cast<VarAssignment*>(member.get())
                                                                     : nullptr;
            if (!own || !own->isValid() || own->operatorType() != TokenType::Is || !own->hasDeclaredType()) {
                continue;
            }
            if (own->compactSegments().empty() || own->getOuterAssignment()) {
                any = true;
            } else {
                starts.insert(startOf(*own));
            }
        }
    }
    bool mayMatch(VarAssignment const& line) const {
        return any || line.compactSegments().empty() || line.getOuterAssignment() || starts.count(startOf(line)) != 0;
    }

private:
    static std::string_view startOf(VarAssignment const& line) {
        const std::string_view name = line.compactSegments().front().lexeme;
        return name.substr(0, name.find('.'));
    }
    std::unordered_set<std::string_view> starts;
    bool any = false;
};

}  // namespace

void InvalidateGlobalDuplicateSymbolsVisitor::rejectTraitRedeclarations(ModelDeclaration& model) {
    auto const& traits = model.getTraits();
    if (model.isTrait() || (traits.empty() && !model.getExtends())) {
        return;
    }
    // Only a path this model declares itself is looked up below: past the
    // first lines, a trait's line is recorded only when its path starts as
    // one of this model's, so that a model taking a long chain of traits does
    // not record every line.
    constexpr std::size_t recorded_in_full = 32;
    std::size_t trait_lines = 0;
    std::optional<OwnPathStarts> own_starts;
    std::unordered_set<ModelDeclaration const*> taken_traits;
    // The members the traits declare, by path (the first declaration of each).
    std::unordered_map<std::string, VarAssignment*> declared;
    for (TraitImplPtr const& impl : traits) {
        if (!impl || !impl->isValid()) {
            continue;
        }
        ModelDeclPtr trait_model = impl->getTraitModel();
        if (!trait_model || !trait_model->isTrait()) {
            continue;
        }
        if (!taken_traits.insert(trait_model.get()).second) {
            // Its members would be declared twice in this body: the second
            // taking is the line to remove, and its copies are not used.
            TokenVector const& path = impl->getSegments();
            const Token first = path.empty() ? Token() : path.front();
            error_reporter->reportError(SymbolAlreadyDefined::create(
                first.line, first.column, model.getSourceIdOrDefault(), Node::segmentsAsString(path)));
            impl->setValid(false);
            continue;
        }
        VisitedSet<TraitImpl> seen;
        for (TraitImplPtr at = impl; at && seen.insert(at.get()); at = at->getExtends()) {
            for (NodePtr const& member : at->getMembers()) {
                if (member && member->isVarAssignment()) {
                    auto& copy = static_cast<VarAssignment&>(*member);
                    if (copy.operatorType() == TokenType::Is && copy.hasDeclaredType() &&
                        (++trait_lines <= recorded_in_full ||
                         (own_starts ? *own_starts : own_starts.emplace(model)).mayMatch(copy))) {
                        declared.emplace(detail::fullPathOf(copy), &copy);
                    }
                }
            }
        }
    }
    // A trait a base model takes declares its members for this body too;
    // the base's own lines are checked by visitVarAssignment.
    ModelDeclPtr base = model.getExtends();
    if (base && (chain_records->onCircle(model) || !chainTakesTraits(*base))) {
        base.reset();
    }
    if (declared.empty() && !base) {
        return;
    }
    for (NodePtr const& member : model.getMembers()) {
        VarAssignPtr own = member ? member->asVarAssignment() : nullptr;
        if (!own || !own->isValid() || own->operatorType() != TokenType::Is || !own->hasDeclaredType()) {
            continue;
        }
        const std::string path = detail::fullPathOf(*own);
        VarAssignment* trait_line = nullptr;
        VarAssignPtr line;
        if (auto found = declared.find(path); found != declared.end()) {
            trait_line = found->second;
        } else if (base && !own->getSegments().empty() && !chain_records->hasNewSymbol(*base, path)) {
            ModelDeclaration::FirstLineOnly first_line;
            TokenVector const& segments = own->getSegments();
            line = base->lookupDeclarationFromSegments(segments, 0, segments.size() - 1);
            ModelDeclPtr from = line ? line->getOwningModel() : nullptr;
            if (from && from->isTrait() && takenValidly(*base, *from)) {
                trait_line = line.get();
            }
        }
        if (trait_line && typesDiffer(own->getType(), trait_line->getType())) {
            rejectDuplicateAssignment(own, path, *error_reporter);
        }
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    rejectTraitRedeclarations(*model);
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
