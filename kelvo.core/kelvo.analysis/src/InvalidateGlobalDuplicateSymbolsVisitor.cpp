#include <kelvo/InvalidateGlobalDuplicateSymbolsVisitor.h>

#include "TraitChain.h"
#include "AssignmentPaths.h"
#include "ChainRecords.h"
#include "DuplicateAssignment.h"
#include "KeptTakings.h"
#include "PointerTable.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

namespace {
// The members the traits one model takes declare, by path, each with the line
// and the taking declaring it first. The traits of a model declare a handful:
// they sit in a vector searched in place, with no allocation per member; past
// that an index keeps the search linear.
class TraitDeclarations {
public:
    struct Entry {
        std::string path;
        VarAssignment* line = nullptr;
        std::size_t taking = 0;
        bool standing = true;
    };

    // The entry of `path`, made now (and true) when there was none standing.
    // The entry stays valid until the next call.
    std::pair<Entry*, bool> tryEmplace(std::string const& path, VarAssignment* line, std::size_t taking) {
        if (Entry* found = find(path)) {
            return {found, false};
        }
        entries.push_back(Entry{path, line, taking, true});
        ++standing;
        if (indexed) {
            index[path] = entries.size() - 1;
        } else if (entries.size() > scan_limit) {
            // Once made, the index stays the way in, even when every entry
            // it held was erased: the entries are never scanned again.
            indexed = true;
            for (std::size_t at = 0; at < entries.size(); ++at) {
                if (entries[at].standing) {
                    index[entries[at].path] = at;
                }
            }
        }
        return {&entries.back(), true};
    }

    Entry* find(std::string const& path) {
        if (indexed) {
            auto at = index.find(path);
            return at == index.end() ? nullptr : &entries[at->second];
        }
        for (Entry& entry : entries) {
            if (entry.standing && entry.path == path) {
                return &entry;
            }
        }
        return nullptr;
    }

    void erase(Entry* entry) {
        if (indexed) {
            index.erase(entry->path);
        }
        entry->standing = false;
        --standing;
    }

    bool empty() const { return standing == 0; }

    // Whether `test` holds for the path of an entry standing.
    template <class Test>
    bool anyStanding(Test const& test) const {
        for (Entry const& entry : entries) {
            if (entry.standing && test(entry.path)) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t scan_limit = 16;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;
    bool indexed = false;
    std::size_t standing = 0;
};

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

// The line of `model` itself declaring `path`.
VarAssignPtr declaredIn(ModelDeclaration const& model, std::string const& path) {
    NodePtr const* symbol = model.ownNewSymbols().find(path);
    return symbol && *symbol ? (*symbol)->asVarAssignment() : nullptr;
}

// Whether `line` declares its member with its type: a trait's narrowing does
// not, as its check is made on each taking's copy; refused, it may name a
// member that no line declares.
bool declaresItsType(VarAssignment& line) {
    if (!line.isValid()) {
        return false;
    }
    ModelDeclPtr owner = line.getOwningModel();
    return line.operatorType() != TokenType::Becomes || !owner || !owner->isTrait();
}
}  // namespace

InvalidateGlobalDuplicateSymbolsVisitor::InvalidateGlobalDuplicateSymbolsVisitor(
    std::unordered_map<std::string, std::size_t> counts, std::shared_ptr<ErrorReporter> error_reporter)
    : chain_records(std::make_unique<detail::ChainRecords>()),
      error_reporter(std::move(error_reporter)),
      chains_taking_traits(std::make_unique<detail::PointerTable<ModelDeclaration, bool>>()) {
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
    std::vector<ModelDeclaration const*>& walked = chain_walked;
    walked.clear();
    VisitedSet<ModelDeclaration> seen;
    bool takes = false;
    for (ModelDeclaration* at = &model; at && seen.insert(at); at = at->getExtends().get()) {
        if (bool const* known = chains_taking_traits->find(at)) {
            takes = *known;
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
        chains_taking_traits->tryEmplace(at, takes);
    }
    return takes;
}

void InvalidateGlobalDuplicateSymbolsVisitor::rejectTraitRedeclarations(ModelDeclaration& model) {
    auto const& traits = model.getTraits();
    if (model.isTrait() || (traits.empty() && !model.getExtends())) {
        return;
    }
    // Most models take few traits: a set that allocates nothing for them.
    VisitedSet<ModelDeclaration> taken_traits;
    // A trait a base model takes declares its members for this body too;
    // the base's own lines are checked by visitVarAssignment.
    ModelDeclPtr base = model.getExtends();
    if (base && (chain_records->onCircle(model) || !chainTakesTraits(*base))) {
        base.reset();
    }
    ModelDeclPtr declaring_base = model.getExtends();
    if (declaring_base && chain_records->onCircle(model)) {
        declaring_base.reset();
    }
    // The members the traits declare, by path (the first declaration of
    // each), with the index of the taking that declares it.
    TraitDeclarations declared;
    // Of those, the ones whose trait narrows the member on a line before:
    // the implementation in the chain of the taking that holds the line.
    std::unordered_map<VarAssignment const*, TraitImpl*> narrowed_before;
    for (std::size_t index = 0; index < traits.size(); ++index) {
        TraitImplPtr const& impl = traits[index];
        if (!impl || !impl->isValid()) {
            continue;
        }
        ModelDeclPtr trait_model = impl->getTraitModel();
        if (!trait_model || !trait_model->isTrait()) {
            continue;
        }
        if (!taken_traits.insert(trait_model.get())) {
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
                VarAssignPtr copy = member ? member->asVarAssignment() : nullptr;
                if (!copy || !copy->isValid() || copy->operatorType() != TokenType::Is || !copy->hasDeclaredType()) {
                    continue;
                }
                const std::string path = detail::fullPathOf(*copy);
                // A trait's line declaring a member of its base trait again
                // declares nothing: the base trait's line is the member's.
                if (ModelDeclPtr trait_of_line = at->getTraitModel();
                    trait_of_line && trait_of_line->refusesOwnDeclarations()) {
                    VarAssignPtr line = declaredIn(*trait_of_line, path);
                    if (line && trait_of_line->isOwnDeclarationRefused(line.get())) {
                        continue;
                    }
                }
                auto [entry, fresh] = declared.tryEmplace(path, copy.get(), index);
                if (fresh) {
                    if (ModelDeclPtr trait_of_line = at->getTraitModel(); trait_of_line) {
                        VarAssignPtr line = declaredIn(*trait_of_line, path);
                        if (line && trait_of_line->declaresAfterNarrowing(line.get())) {
                            narrowed_before.emplace(copy.get(), at.get());
                        }
                    }
                }
                // Another trait of this model declaring the member with
                // another type: the later taking's line declares it again.
                if (!fresh && entry->taking != index && typesDiffer(copy->getType(), entry->line->getType())) {
                    rejectDuplicateAssignment(copy, path, *error_reporter);
                    reportLinesOfRefusedBlock(*copy, *error_reporter);
                    refuseInTaking(*impl, *at, path);
                    continue;
                }
                // So does a trait's line giving a member of a base model (or
                // of a trait a base takes) another type.
                if (fresh && declaring_base && !impl->isTakenByABase() &&
                    (base || chain_records->hasNewSymbol(*declaring_base, path))) {
                    ModelDeclaration::FirstLineOnly first_line;
                    TokenVector const& segments = copy->getSegments();
                    VarAssignPtr line = segments.empty() ? nullptr
                                                         : firstDeclaration(*declaring_base, segments, 0, path);
                    bool again = line && declaresItsType(*line) && typesDiffer(copy->getType(), line->getType());
                    // A taking the analysis refused declares nothing: the
                    // member is the one the kept lines declare, if any.
                    ModelDeclPtr from = again ? line->getOwningModel() : nullptr;
                    if (from && from->isTrait() && !takenValidly(*declaring_base, *from)) {
                        line = detail::KeptTakings().firstThroughKeptTakings(*declaring_base, path);
                        again = line && declaresItsType(*line) && typesDiffer(copy->getType(), line->getType());
                    }
                    if (again) {
                        rejectDuplicateAssignment(copy, path, *error_reporter);
                        reportLinesOfRefusedBlock(*copy, *error_reporter);
                        refuseInTaking(*impl, *at, path);
                        declared.erase(entry);
                    }
                }
            }
        }
    }
    if (declared.empty() && !base) {
        return;
    }
    // Every valid line of the model declaring its member's type was recorded
    // under its path by the first binding of types: when none of the
    // traits' paths is recorded there, no own line meets a trait's, and the
    // model's lines need not be read.
    if (!base && own_lines_recorded &&
        !declared.anyStanding([&model](std::string const& path) { return model.ownNewSymbols().contains(path); })) {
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
        if (TraitDeclarations::Entry* found = declared.find(path)) {
            trait_line = found->line;
            // The trait narrows the member before its `is` line: the
            // narrowing narrows this model's member, and the trait's `is`
            // line is the one declaring it again.
            auto narrowing = narrowed_before.find(trait_line);
            TraitImplPtr const& taking = traits[found->taking];
            if (narrowing != narrowed_before.end() && taking && typesDiffer(own->getType(), trait_line->getType())) {
                VarAssignPtr copy = trait_line->shared_from_this();
                rejectDuplicateAssignment(copy, path, *error_reporter);
                reportLinesOfRefusedBlock(*copy, *error_reporter);
                refuseInTaking(*taking, *narrowing->second, path);
                declared.erase(found);
                continue;
            }
        } else if (base && !own->getSegments().empty() && !chain_records->hasNewSymbol(*base, path)) {
            ModelDeclaration::FirstLineOnly first_line;
            TokenVector const& segments = own->getSegments();
            line = base->lookupDeclarationFromSegments(segments, 0, segments.size() - 1);
            ModelDeclPtr from = line ? line->getOwningModel() : nullptr;
            // A trait's narrowing declares nothing: refused, it may name a
            // member that no line declares.
            if (from && from->isTrait() && line->operatorType() == TokenType::Is && takenValidly(*base, *from)) {
                trait_line = line.get();
            }
        }
        if (trait_line && typesDiffer(own->getType(), trait_line->getType())) {
            rejectDuplicateAssignment(own, path, *error_reporter);
            model.refuseOwnDeclaration(own.get());
        }
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::refuseBaseRedeclaration(ModelDeclaration& model, ModelDeclaration& base,
                                                                      VarAssignment& line) {
    // The lines visitVarAssignment refuses, at every depth of blocks.
    if (line.operatorType() == TokenType::Is) {
        const std::string path = detail::fullPathOf(line);
        if (chain_records->hasNewSymbol(base, path) && declaredPastNarrowings(base, path)) {
            model.refuseOwnDeclaration(&line);
            refused_over_base.insert(&line);
        }
    }
    for (VarAssignPtr const& nested : line.getNestedAssignments()) {
        if (nested) {
            refuseBaseRedeclaration(model, base, *nested);
        }
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::refuseBaseRedeclarationsFirst(std::vector<DocPtr> const& documents,
                                                                            std::vector<ModelDeclaration*>& models) {
    for (DocPtr const& document : documents) {
        if (!document) {
            continue;
        }
        for (NodePtr const& member : document->getMembers()) {
            if (!member || !member->isModelDeclaration()) {
                continue;
            }
            // As acyclicBase, without taking a share of the model.
            auto& model = static_cast<ModelDeclaration&>(*member);
            ModelDeclaration* base = model.getExtends().get();
            if (!model.getTraits().empty() || (base && chainTakesTraits(*base))) {
                models.push_back(&model);
            }
            if (!base || chain_records->onCircle(model)) {
                continue;
            }
            for (NodePtr const& own : model.getMembers()) {
                if (own && own->isVarAssignment()) {
                    refuseBaseRedeclaration(model, *base, static_cast<VarAssignment&>(*own));
                }
            }
        }
    }
    base_redeclarations_known = true;
}

void InvalidateGlobalDuplicateSymbolsVisitor::rejectTraitRedeclarationsFirst(std::vector<DocPtr> const& documents) {
    // The documents' models in order, met once: the walks below go over
    // them, not over every member of every document again.
    own_lines_recorded = true;
    std::vector<ModelDeclaration*>& models = checked_first;
    models.clear();
    refuseBaseRedeclarationsFirst(documents, models);
    // The models of the walk left to check. A model's entry is true while
    // it waits for its check.
    detail::PointerTable<ModelDeclaration, bool> unchecked;
    unchecked.reserve(models.size());
    for (ModelDeclaration* model : models) {
        unchecked.tryEmplace(model, true);
    }
    // Whether `model` waited for its check, which it no longer does.
    auto takeUnchecked = [&unchecked](ModelDeclaration const* model) {
        bool* waiting = unchecked.find(model);
        const bool was = waiting && *waiting;
        if (was) {
            *waiting = false;
        }
        return was;
    };
    // Bases first: a model's check reads the member its bases hold, which
    // their own checks settle.
    std::vector<ModelDeclaration*> chain;
    // Where a model's errors are collected; kept for the next model while empty.
    std::shared_ptr<ErrorReporter> own;
    for (ModelDeclaration* model : models) {
        if (bool const* waiting = unchecked.find(model); !waiting || !*waiting) {
            continue;
        }
        chain.clear();
        // The walk's models still unchecked: a circle ends as its first
        // model is met again, erased on the way.
        for (ModelDeclaration* at = model; at && takeUnchecked(at); at = at->getExtends().get()) {
            chain.push_back(at);
        }
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            // Its errors wait for the walk to reach the model, so that
            // they keep their place among the walk's.
            if (!own) {
                own = std::make_shared<ErrorReporter>();
            }
            std::swap(error_reporter, own);
            rejectTraitRedeclarations(**at);
            std::swap(error_reporter, own);
            if (own->getErrorCount() != 0) {
                held_at.emplace(*at, held_errors.size());
                held_errors.push_back(std::move(own));
            }
        }
    }
    traits_checked_first = true;
    // The trait lines refused since change what a lookup passes by.
    past_refused_lines.clear();
}

void InvalidateGlobalDuplicateSymbolsVisitor::reportHeld(std::size_t index) {
    std::shared_ptr<ErrorReporter> held = std::move(held_errors[index]);
    if (!held) {
        return;
    }
    // The check meets the traits in the order of the `with` lines: the
    // errors of one model are listed by their places, so that every order
    // of those lines lists them alike.
    Errors errors = held->getErrors();
    auto place = [](ErrorPtr const& error) {
        return std::make_tuple(error->getSourceId(), error->getLine(), error->getColumn());
    };
    std::stable_sort(errors.begin(), errors.end(),
                     [&place](ErrorPtr const& x, ErrorPtr const& y) { return place(x) < place(y); });
    for (auto const& error : errors) {
        error_reporter->reportError(error);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::reportHeldErrors() {
    for (std::size_t index = 0; index < held_errors.size(); ++index) {
        reportHeld(index);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::refuseInTaking(TraitImpl& taking, TraitImpl& at,
                                                             std::string const& path) {
    ModelDeclPtr trait_model = at.getTraitModel();
    if (VarAssignPtr line = trait_model ? declaredIn(*trait_model, path) : nullptr) {
        taking.refuseDeclaration(line.get());
    }
}

VarAssignPtr InvalidateGlobalDuplicateSymbolsVisitor::firstDeclaration(ModelDeclaration& model,
                                                                       TokenVector const& segments, std::size_t first,
                                                                       std::string const& path) {
    ModelDeclaration::FirstLineOnly first_line;
    VarAssignPtr line = model.lookupDeclarationFromSegments(segments, first, segments.size() - 1);
    // A model's own line refused (or to be refused) as declaring a member of
    // its base again stands for nothing: the member is the one its traits or
    // its bases declare. A model's narrowing of a member that nothing past it
    // declares narrows nothing (the line is refused when it is bound).
    // The answer from a model's line on is kept: a chain of such lines is
    // walked once, however many lines ask through it.
    std::vector<ModelDeclaration const*>& passed = passed_owners;
    passed.clear();
    VisitedSet<ModelDeclaration> seen;
    while (line &&
           (line->operatorType() == TokenType::Is || (line->operatorType() == TokenType::Becomes && line->isValid()))) {
        ModelDeclPtr owner = line->getOwningModel();
        const bool narrowing = line->operatorType() == TokenType::Becomes;
        // A trait's narrowing is checked on each taking's copy; a trait's
        // line declaring a member of its base trait again is refused too.
        if (!owner || (owner->isTrait() && narrowing) || !seen.insert(owner.get())) {
            break;
        }
        ModelDeclPtr owners_base = acyclicBase(owner, *chain_records);
        if (!narrowing && line->isValid() && (!owners_base || !chain_records->hasNewSymbol(*owners_base, path))) {
            break;
        }
        if (auto known = past_refused_lines.find({owner.get(), path}); known != past_refused_lines.end()) {
            line = known->second;
            break;
        }
        passed.push_back(owner.get());
        VarAssignPtr past;
        static std::vector<TraitImplPtr> no_traits;
        for (TraitImplPtr const& impl : owner->isTrait() ? no_traits : owner->getTraits()) {
            ModelDeclPtr trait_model = impl && impl->isValid() && !impl->isTakenByABase() ? impl->getTraitModel()
                                                                                          : nullptr;
            VisitedSet<ModelDeclaration> trait_chain;
            for (ModelDeclaration* in = trait_model.get(); in && !past && trait_chain.insert(in);
                 in = in->getExtends().get()) {
                VarAssignPtr found = declaredIn(*in, path);
                if (found && !impl->isDeclarationRefused(found.get()) && !in->isOwnDeclarationRefused(found.get())) {
                    past = std::move(found);
                }
            }
            if (past) {
                break;
            }
        }
        if (!past && owners_base) {
            past = owners_base->lookupDeclarationFromSegments(segments, first, segments.size() - 1);
        }
        if (narrowing) {
            line = past ? line : nullptr;
            break;
        }
        line = std::move(past);
    }
    for (ModelDeclaration const* owner : passed) {
        past_refused_lines.emplace(std::make_pair(owner, path), line);
    }
    return line;
}

void InvalidateGlobalDuplicateSymbolsVisitor::rejectRetypedHeldMember(VarAssignPtr const& assignment) {
    // The line's own names are read without building its token list: most
    // lines stand directly in their model.
    const std::size_t count = assignment->compactSegments().size();
    VarAssignPtr outer = count == 0 || !assignment->hasDeclaredType() ? nullptr : assignment->getOuterAssignment();
    if (count == 0 || (count < 2 && !outer) || !assignment->hasDeclaredType() || !assignment->getOwningModel()) {
        return;
    }
    TypePtr held_in = detail::typeHoldingLastName(*assignment, count, outer);
    ModelDeclPtr holder_model = held_in && held_in->isModelDeclaration() ? held_in->asModelDeclaration() : nullptr;
    if (!holder_model) {
        return;
    }
    // A member the holder's model, its bases or its traits declare already:
    // the line declares it again, which only the same type may do.
    TokenVector const& segments = assignment->getSegments();
    VarAssignPtr declared = firstDeclaration(*holder_model, segments, count - 1, segments[count - 1].lexeme);
    // A trait whose taking was refused gives the holder none of its members.
    ModelDeclPtr from = declared ? declared->getOwningModel() : nullptr;
    if (declared && declared.get() != assignment.get() && declaresItsType(*declared) &&
        typesDiffer(assignment->getType(), declared->getType()) &&
        (!from || !from->isTrait() || takenValidly(*holder_model, *from))) {
        rejectDuplicateAssignment(assignment, detail::fullPathOf(*assignment), *error_reporter);
        reportLinesOfRefusedBlock(*assignment, *error_reporter);
    }
}

bool InvalidateGlobalDuplicateSymbolsVisitor::declaredPastNarrowings(ModelDeclaration& base, std::string const& path) {
    // A narrowing declares nothing: it narrows a member a line further up
    // declares, met on, or, where the chain takes traits on, perhaps one a
    // trait declares; narrowing nothing, it stands for nothing and the line
    // below declares the member.
    VisitedSet<ModelDeclaration> seen;
    for (ModelDeclaration* at = &base; at && seen.insert(at); at = at->getExtends().get()) {
        NodePtr const* symbol = at->ownNewSymbols().find(path);
        if (!symbol) {
            continue;
        }
        VarAssignPtr line = *symbol ? (*symbol)->asVarAssignment() : nullptr;
        if (!line || line->operatorType() != TokenType::Becomes) {
            return true;
        }
    }
    return !base.isTrait() && chainTakesTraits(base);
}

bool InvalidateGlobalDuplicateSymbolsVisitor::declaredAlongChain(ModelDeclaration& base, std::string const& path) {
    VisitedSet<ModelDeclaration> seen;
    for (ModelDeclaration* at = &base; at && seen.insert(at); at = at->getExtends().get()) {
        NodePtr const* symbol = at->ownNewSymbols().find(path);
        if (!symbol) {
            continue;
        }
        VarAssignPtr line = *symbol ? (*symbol)->asVarAssignment() : nullptr;
        if (!line || line->operatorType() != TokenType::Becomes) {
            return true;
        }
        if (at->isTrait()) {
            line = current_taking ? current_taking->asSeenHere(std::move(line)) : nullptr;
        }
        if (line && line->isValid()) {
            return true;
        }
    }
    return false;
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    if (!traits_checked_first) {
        rejectTraitRedeclarations(*model);
    } else if (auto held = held_at.find(model.get()); held != held_at.end()) {
        reportHeld(held->second);
    }
    for (auto& trait : model->getTraits()) {
        if (trait) {
            current_taking = trait.get();
            trait->accept(*this);
            current_taking = nullptr;
        }
    }
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
}

void InvalidateGlobalDuplicateSymbolsVisitor::visitTraitImpl(TraitImplPtr const& trait) {
    // The base-trait implementations first, the deepest one first.
    ++taking_depth;
    detail::visitTraitChainMembers(trait, *this);
    --taking_depth;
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
    if (assignment->operatorType() == TokenType::Is && base_redeclarations_known && taking_depth == 0) {
        if (!refused_over_base.empty() && refused_over_base.count(assignment.get()) != 0) {
            rejectDuplicateAssignment(assignment, detail::fullPathOf(*assignment), *error_reporter);
        }
        if (assignment->isValid()) {
            rejectRetypedHeldMember(assignment);
        }
    } else if (assignment->operatorType() == TokenType::Is) {
        ModelDeclPtr base = acyclicBase(assignment->getOwningModel(), *chain_records);
        if (base) {
            const std::string path = detail::fullPathOf(*assignment);
            if (chain_records->hasNewSymbol(*base, path) && declaredAlongChain(*base, path)) {
                rejectDuplicateAssignment(assignment, path, *error_reporter);
            }
        }
        if (assignment->isValid()) {
            rejectRetypedHeldMember(assignment);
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
