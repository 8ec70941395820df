#include <kelvo/ModelDeclaration.h>

#include "MemberCycle.h"
#include "NodeAllocation.h"

#include <kelvo/Annotation.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/TraitLines.h>
#include <kelvo/VarAssignment.h>

#include "RetiredMembers.h"
#include "SegmentText.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>

namespace Kelvo {

namespace {

thread_local ModelDeclaration::LookupMemo* active_lookup_memo = nullptr;

ModelDeclaration::LookupMemo* activeLookupMemo() { return active_lookup_memo; }

// Answers of isAssignableTo and of a method's findFirstMemberOfType from the
// memo's index of a long chain on which no model takes a trait: a run of
// searches for many different targets or names from the bottom of one deep
// chain costs the log of its depth each. None for any other chain.
std::optional<bool> indexedAssignable(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model,
                                      ModelDeclaration const* target);
std::optional<NodePtr> indexedMethod(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model,
                                     std::string const& name);

// A search along the chain of base models from `start` as the plain searches
// walk it: at each model its own answer (`own`), then each trait's search
// (`in_trait`), then its base model; a model whose search is kept in `kept`
// under `key` answers for the rest of the chain. A search that walked at
// least `kept_after_walking` models, its inner searches included, keeps its
// answer for every model of the chain it passed: a chain searched from each
// of its levels, in whatever order, is walked once per name.
// A search that starts at a trait always keeps its answer: a trait taken at
// many levels of a chain is searched once per name, and meeting it again
// answers from the memo, not as a model met twice (which would send every
// search of such a chain back to the plain walk).
// A model met twice (`visited`) sets `cyclic`, and then nothing is kept.
constexpr std::size_t kept_after_walking = 8;

template <typename Answer, typename Kept, typename Key, typename Own, typename InTrait>
Answer chainSearchKept(ModelDeclaration* start, Kept& kept, Key const& key, Own own, InTrait in_trait,
                       VisitedSet<ModelDeclaration>& visited, bool& cyclic, std::size_t& walked) {
    const std::size_t walked_before = walked;
    Answer answer{};
    std::size_t steps = 0;
    for (ModelDeclaration* model = start; model; model = model->getExtends().get(), ++steps) {
        if (auto of_model = kept.empty() ? kept.end() : kept.find(model); of_model != kept.end()) {
            if (auto known = of_model->second.find(key); known != of_model->second.end()) {
                answer = known->second;
                break;
            }
        }
        if (!visited.insert(model)) {
            cyclic = true;
            break;
        }
        ++walked;
        answer = own(*model);
        // A trait a base takes on again is searched where the walk meets it
        // first: the derived model's taking comes before the base's own
        // methods, as its body does.
        for (auto at = model->getTraits().begin(); !answer && !cyclic && at != model->getTraits().end(); ++at) {
            if (ModelDeclPtr trait_model = *at ? (*at)->getTraitModel() : nullptr) {
                answer = in_trait(*trait_model);
            }
        }
        // A search that met a model twice is answered by the plain search:
        // the rest of the chain is not walked for nothing.
        if (answer || cyclic) {
            break;
        }
    }
    if (!cyclic && (walked - walked_before >= kept_after_walking || start->isTrait())) {
        // Every model the walk passed answers as the one it started from:
        // the walk met none twice, so it searched each as a search from
        // that model would. Searches from each level of a chain in any
        // order then walk it once between them.
        ModelDeclaration* model = start;
        for (std::size_t step = 0; model && step < steps; ++step, model = model->getExtends().get()) {
            kept[model].emplace(key, answer);
        }
    }
    return answer;
}

// A plain search that found nothing walked every model it can reach from
// where it started, and each of those reaches no more: the miss is their
// answer too. Kept for all of them, a run of searches from each model of a
// circle walks the circle once, not once per search.
template <typename Kept, typename Key, typename Answer>
void keepMissForAllVisited(Kept& kept, VisitedSet<ModelDeclaration> const& visited, Key const& key,
                           Answer const& miss) {
    visited.forEach([&](ModelDeclaration const* model) { kept[model].emplace(key, miss); });
}

ModelDeclaration* asModel(Node* node) {
    return node && node->isModelDeclaration() ? static_cast<ModelDeclaration*>(node) : nullptr;
}

ModelDeclaration* asModel(TypePtr const& type) { return asModel(type.get()); }

// Within a model, a method is called by its name and an assignment by the
// lexeme of its last segment.
bool isCalled(NodePtr const& member, std::string const& name) {
    if (!member) {
        return false;
    }
    if (member->isMethodDeclaration()) {
        return member->asMethodDeclaration()->getName() == name;
    }
    if (member->isVarAssignment()) {
        auto& segments = member->asVarAssignment()->compactSegments();
        return !segments.empty() && segments.back().lexeme == name;
    }
    return false;
}

// The member as an assignment that declares a type for a single name; null
// for any other member.
VarAssignPtr typedSingleName(NodePtr const& member) {
    if (!member || !member->isVarAssignment()) {
        return nullptr;
    }
    VarAssignPtr assignment = member->asVarAssignment();
    return assignment->hasDeclaredType() && assignment->compactSegments().size() == 1 ? assignment : nullptr;
}

std::string joinSegmentRange(TokenVector const& segments, std::size_t first_ix, std::size_t last_ix) {
    std::string key;
    for (std::size_t i = first_ix; i <= last_ix && i < segments.size(); ++i) {
        if (i > first_ix) {
            key += '.';
        }
        key += segments[i].lexeme;
    }
    return key;
}

}  // namespace

ModelDeclaration::ModelDeclaration(Token const& qualifier_token, Token const& name_token,
                                   Token const& extends_qualifier_token, TokenVector parent_segments,
                                   std::vector<AnnotationPtr> const& annotations,
                                   std::vector<TraitImplPtr> const& traits, std::vector<DeletionPtr> const& deletions,
                                   std::vector<NodePtr> const& members)
    : Type(NodeType::ModelDeclaration),
      qualifier_token(qualifier_token),
      name_token(name_token),
      extends_qualifier_token(extends_qualifier_token),
      parent_segments(std::move(parent_segments)),
      annotations(annotations),
      traits(traits),
      deletions(deletions),
      members(members) {}

ModelDeclaration::ModelDeclaration(detail::TokenRef q, detail::TokenRef n, detail::TokenRef e, detail::SegmentList p)
    : Type(NodeType::ModelDeclaration),
      qualifier_token(std::move(q)),
      name_token(std::move(n)),
      extends_qualifier_token(std::move(e)),
      parent_segments(std::move(p)) {}

ModelDeclaration::~ModelDeclaration() = default;

ModelDeclPtr ModelDeclaration::create(Token const& qualifier_token, Token const& name_token,
                                      Token const& extends_qualifier_token, TokenVector parent_segments,
                                      std::vector<AnnotationPtr> const& annotations,
                                      std::vector<TraitImplPtr> const& traits,
                                      std::vector<DeletionPtr> const& deletions, std::vector<NodePtr> const& members) {
    return detail::makeNode<ModelDeclaration>([&](void* memory) {
        new (memory) ModelDeclaration(qualifier_token, name_token, extends_qualifier_token, std::move(parent_segments),
                                      annotations, traits, deletions, members);
    });
}

TypePtr ModelDeclaration::asType() { return shared_from_this(); }

namespace {

// Unbinds the recorded symbols that are not members: the members are unbound
// on their own.
void unbindSymbolsOutsideMembers(std::vector<NodePtr> const& members, detail::SymbolPaths<NodePtr> const& symbols) {
    // A model has a handful of members, searched in place; a large one is
    // sorted first.
    constexpr std::size_t searched_in_place = 32;
    std::vector<Node const*> sorted_members;
    if (members.size() > searched_in_place) {
        sorted_members.reserve(members.size());
        for (auto const& member : members) {
            sorted_members.push_back(member.get());
        }
        std::sort(sorted_members.begin(), sorted_members.end());
    }
    auto isMember = [&](Node const* node) {
        if (members.size() > searched_in_place) {
            return std::binary_search(sorted_members.begin(), sorted_members.end(), node);
        }
        return std::any_of(members.begin(), members.end(), [&](NodePtr const& member) { return member.get() == node; });
    };
    for (auto const& [path, symbol] : symbols) {
        if (symbol && (symbol->isVarAssignment() || symbol->isMethodDeclaration()) && !isMember(symbol.get())) {
            symbol->unbind();
        }
    }
}

}  // namespace

void ModelDeclaration::unbind() {
    if (DocPtr document = owning_document.lock()) {
        unbound_namespace = document->sharedNamespace();
    }
    owning_document.reset();
    extends.reset();
    restoreRejectedMembers(members, rejected_members);
    unbindEach(annotations);
    unbindEach(members);
    unbindRetiredMembers(removed_members);
    // The copies that trait binding put into the implementations, and symbols
    // whose nodes were removed from the member list, still hold links back to
    // the tree; unbinding them lets an unbound tree be freed.
    for (auto& trait : traits) {
        if (trait) {
            trait->unbind();
        }
    }
    unbindSymbolsOutsideMembers(members, new_symbols);
    // Pass1 and extended-symbol binding record these afresh in every analysis;
    // stale records would point at nodes of the previous one.
    new_symbols.clear();
    narrowings_before_declarations.reset();
    extended_symbols.clear();
    // The sorted paths start at this model and would keep it alive.
    topological_sort.clear();
    // What an analysis found wrong with the members is found anew by the next.
    members_of_unknown_type.clear();
    values_refused_on_redeclaration.clear();
    value_refused_lines.clear();
    refused_own_declarations.clear();
    detail::traitLinesChanged();
    invalid_for_this_analysis = false;
    setValid(true);
}

void ModelDeclaration::invalidateForThisAnalysis() {
    invalid_for_this_analysis = invalid_for_this_analysis || isValid();
    setValid(false);
}

std::string ModelDeclaration::toString() { return getNameWithNamespace("."); }

std::string ModelDeclaration::toKey() { return getNameWithNamespace("_"); }

bool ModelDeclaration::isAssignableTo(TypePtr const& other) {
    ModelDeclaration* target = asModel(other);
    if (!target) {
        return false;
    }
    Visited visited;
    if (LookupMemo* memo = activeLookupMemo()) {
        if (std::optional<bool> indexed = indexedAssignable(*memo, this, target)) {
            return *indexed;
        }
        bool cyclic = false;
        std::size_t walked = 0;
        const bool answer = isAssignableToMemoized(*memo, target, visited, cyclic, walked);
        if (!cyclic) {
            return answer;
        }
        visited = Visited();
        if (isAssignableToIn(target, visited)) {
            return true;
        }
        keepMissForAllVisited(memo->assignable, visited, target, false);
        return false;
    }
    return isAssignableToIn(target, visited);
}

bool ModelDeclaration::isAssignableToMemoized(LookupMemo& memo, ModelDeclaration const* other, Visited& visited,
                                              bool& cyclic, std::size_t& walked) {
    return chainSearchKept<bool>(
        this, memo.assignable, other, [&](ModelDeclaration& model) { return &model == other; },
        [&](ModelDeclaration& trait) { return trait.isAssignableToMemoized(memo, other, visited, cyclic, walked); },
        visited, cyclic, walked);
}

bool ModelDeclaration::isAssignableToIn(ModelDeclaration const* other, Visited& visited) {
    if (!visited.insert(this)) {
        return false;
    }
    if (this == other) {
        return true;
    }
    for (auto& trait : traits) {
        if (!trait) {
            continue;
        }
        ModelDeclPtr trait_model = trait->getTraitModel();
        if (trait_model && trait_model->isAssignableToIn(other, visited)) {
            return true;
        }
    }
    return extends && extends->isAssignableToIn(other, visited);
}

Token ModelDeclaration::getQualifierToken() const { return qualifier_token.get(); }
Token ModelDeclaration::getNameToken() const { return name_token.get(); }
Token ModelDeclaration::getExtendsQualifierToken() const { return extends_qualifier_token.get(); }
std::string ModelDeclaration::getName() const { return std::string(name_token.lexeme()); }
bool ModelDeclaration::isConst() const { return qualifier_token.type() == TokenType::Const; }
bool ModelDeclaration::isTrait() const { return qualifier_token.type() == TokenType::Trait; }
bool ModelDeclaration::isExternal() const { return extends_qualifier_token.type() == TokenType::External; }

TokenVector& ModelDeclaration::getExtendsSegments() { return parent_segments.tokens(); }

std::string ModelDeclaration::extendsSegmentsAsString() const {
    return detail::joinSegments(parent_segments, parent_segments.size());
}

void ModelDeclaration::replaceExternalExtendsSegments(TokenVector const& new_segments) {
    extends_qualifier_token = detail::TokenRef(Token::None());
    // Into the list already handed out, so that references to it stay valid.
    parent_segments.tokens() = new_segments;
}

std::string ModelDeclaration::getNameWithNamespace(std::string const& separator) const {
    if (DocPtr document = owning_document.lock()) {
        if (document->getNamespace().empty()) {
            return getName();
        }
        return document->joinNamespace(separator) + separator + getName();
    }
    std::string result;
    if (unbound_namespace) {
        for (auto const& segment : *unbound_namespace) {
            result += segment + separator;
        }
    }
    return result + getName();
}

std::string ModelDeclaration::getNameWithNamespaceSkipFirst(std::string const& separator) const {
    if (DocPtr document = owning_document.lock()) {
        if (document->getNamespace().size() < 2) {
            return getName();
        }
        return document->joinNamespaceSkipFirst(separator) + separator + getName();
    }
    std::string result;
    if (unbound_namespace) {
        for (std::size_t i = 1; i < unbound_namespace->size(); ++i) {
            result += (*unbound_namespace)[i] + separator;
        }
    }
    return result + getName();
}

std::string ModelDeclaration::getNameWithNamespaceWithPrefix(std::string const& separator,
                                                             std::string const& prefix) const {
    return prefix + separator + getNameWithNamespace(separator);
}

std::string ModelDeclaration::getSourceIdOrDefault() const {
    DocPtr document = owning_document.lock();
    return document ? document->getSourceId() : std::string();
}

ModelDeclPtr ModelDeclaration::getExtends() const { return extends; }
void ModelDeclaration::setExtends(ModelDeclPtr base) {
    extends = std::move(base);
    detail::traitLinesChanged();
}
DocPtr ModelDeclaration::getOwningDocument() const { return owning_document.lock(); }
void ModelDeclaration::setOwningDocument(DocPtr document) { owning_document = document; }

std::vector<TopoPathPtr> ModelDeclaration::getTopologicalSort() const { return topological_sort; }

void ModelDeclaration::setTopologicalSort(std::vector<TopoPathPtr> const& sort) { topological_sort = sort; }

std::vector<AnnotationPtr>& ModelDeclaration::getAnnotations() { return annotations; }
std::vector<TraitImplPtr>& ModelDeclaration::getTraits() { return traits; }
std::vector<DeletionPtr>& ModelDeclaration::getDeletions() { return deletions; }
std::vector<NodePtr>& ModelDeclaration::getMembers() { return members; }

void ModelDeclaration::appendToAnnotations(AnnotationPtr annotation) { annotations.push_back(std::move(annotation)); }

void ModelDeclaration::appendToTraits(TraitImplPtr trait) {
    // A trait implementation is walked like a member: one that holds this
    // model below it would close a cycle as well.
    detail::refuseMemberCycle(*this, trait);
    traits.push_back(std::move(trait));
    detail::traitLinesChanged();
}

void ModelDeclaration::appendToDeletions(DeletionPtr deletion) { deletions.push_back(std::move(deletion)); }

void ModelDeclaration::appendToMembers(NodePtr member) {
    detail::refuseMemberCycle(*this, member);
    members.push_back(std::move(member));
}

void ModelDeclaration::extendMembers(std::vector<NodePtr> const& more) {
    detail::refuseMemberCycles(*this, more);
    if (&more == &members) {
        const std::vector<NodePtr> copy = more;
        members.insert(members.end(), copy.begin(), copy.end());
        return;
    }
    members.insert(members.end(), more.begin(), more.end());
}

void ModelDeclaration::removeMember(NodePtr const& member) {
    // Copy the pointer first: `member` may refer to an entry of the list itself.
    const Node* target = member.get();
    retireMembers(members, removed_members, [target](NodePtr const& m) { return m.get() == target; });
}

void ModelDeclaration::removeInvalidMembers() {
    rejectMembers(members, rejected_members, [](NodePtr const& m) { return m && !m->isValid(); });
}

std::vector<ModelDeclaration*> ModelDeclaration::extendsChain() {
    std::vector<ModelDeclaration*> chain;
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        chain.push_back(model);
    }
    return chain;
}

NodePtr ModelDeclaration::findFirstMember(std::string const& name) {
    for (ModelDeclaration* model : extendsChain()) {
        for (auto& member : model->members) {
            if (isCalled(member, name)) {
                return member;
            }
        }
    }
    return nullptr;
}

NodePtr ModelDeclaration::findFirstMemberExcludeType(std::string const& name, NodeType type) {
    for (ModelDeclaration* model : extendsChain()) {
        for (auto& member : model->members) {
            if (member && member->getNodeType() != type && isCalled(member, name)) {
                return member;
            }
        }
    }
    return nullptr;
}

namespace {

// The models a method lookup under a memo walks in place before the memo.
constexpr std::size_t methods_walked_before_memo = 8;

// The plain walk of findFirstMemberOfTypeIn for a method (`own` answers for
// one model), given up (no answer) once it has searched `budget` models or
// meets one twice.
template <typename Own>
std::optional<NodePtr> findMethodNearby(ModelDeclaration* start, Own const& own, VisitedSet<ModelDeclaration>& visited,
                                        std::size_t& budget) {
    // Own methods, each trait's search, then the base model.
    for (ModelDeclaration* model = start; model; model = model->getExtends().get()) {
        if (budget == 0 || !visited.insert(model)) {
            return std::nullopt;
        }
        --budget;
        if (NodePtr found = own(*model)) {
            return found;
        }
        for (auto& trait : model->getTraits()) {
            ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
            if (!trait_model) {
                continue;
            }
            std::optional<NodePtr> found = findMethodNearby(trait_model.get(), own, visited, budget);
            if (!found || *found) {
                return found;
            }
        }
    }
    return NodePtr();
}

}  // namespace

NodePtr ModelDeclaration::findFirstMemberOfType(std::string const& name, NodeType type) {
    Visited visited;
    if (LookupMemo* memo = type == NodeType::MethodDeclaration ? activeLookupMemo() : nullptr) {
        // A method found, or missed, within the first few models of a chain
        // met once each is the walk's answer: nothing needs indexing or keeping.
        std::size_t budget = methods_walked_before_memo;
        auto own = [&](ModelDeclaration& model) { return model.ownMethod(name); };
        if (std::optional<NodePtr> nearby = findMethodNearby(this, own, visited, budget)) {
            return *nearby;
        }
        visited = Visited();
        if (std::optional<NodePtr> indexed = indexedMethod(*memo, this, name)) {
            return *indexed;
        }
        bool cyclic = false;
        std::size_t walked = 0;
        NodePtr found = findMethodMemoized(*memo, name, visited, cyclic, walked);
        if (!cyclic) {
            return found;
        }
        visited = Visited();
        if (NodePtr found_walking = findFirstMemberOfTypeIn(name, type, visited)) {
            return found_walking;
        }
        keepMissForAllVisited(memo->methods, visited, name, NodePtr());
        return nullptr;
    }
    return findFirstMemberOfTypeIn(name, type, visited);
}

NodePtr ModelDeclaration::ownMethod(std::string const& name) {
    if (LookupMemo::OwnMembers const* index = indexedOwnMembers()) {
        auto found = index->methods.find(name);
        return found != index->methods.end() ? found->second : nullptr;
    }
    for (auto& member : members) {
        if (member && member->getNodeType() == NodeType::MethodDeclaration && isCalled(member, name)) {
            return member;
        }
    }
    return nullptr;
}

NodePtr ModelDeclaration::findMethodMemoized(LookupMemo& memo, std::string const& name, Visited& visited, bool& cyclic,
                                             std::size_t& walked) {
    // As findFirstMemberOfTypeIn walks: own methods, each trait's search,
    // then the base model.
    auto own = [&](ModelDeclaration& model) { return model.ownMethod(name); };
    return chainSearchKept<NodePtr>(
        this, memo.methods, name, own,
        [&](ModelDeclaration& trait) { return trait.findMethodMemoized(memo, name, visited, cyclic, walked); }, visited,
        cyclic, walked);
}

NodePtr ModelDeclaration::findFirstMemberOfTypeIn(std::string const& name, NodeType type, Visited& visited) {
    if (!visited.insert(this)) {
        return nullptr;
    }
    LookupMemo::OwnMembers const* index = type == NodeType::MethodDeclaration ? indexedOwnMembers() : nullptr;
    if (index) {
        if (auto found = index->methods.find(name); found != index->methods.end()) {
            return found->second;
        }
    } else {
        for (auto& member : members) {
            if (member && member->getNodeType() == type && isCalled(member, name)) {
                return member;
            }
        }
    }
    // Only methods are looked up in implemented traits.
    if (type == NodeType::MethodDeclaration) {
        for (auto& trait : traits) {
            ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
            if (!trait_model) {
                continue;
            }
            if (NodePtr found = trait_model->findFirstMemberOfTypeIn(name, type, visited)) {
                return found;
            }
        }
    }
    return extends ? extends->findFirstMemberOfTypeIn(name, type, visited) : nullptr;
}

namespace {

// The models of the long extends chains a memo has answered from, indexed
// once each: a run of lookups of many different names from the bottom of a
// deep chain costs the log of its depth per lookup, not its depth.
class ChainIndex {
public:
    using Answers = std::unordered_map<std::string, std::vector<std::pair<ModelDeclaration const*, VarAssignPtr>>>;
    // By path: each indexed model whose own declarations or traits answer it
    // (as lookupDeclaration reads one model), with the answer.
    Answers declared;
    // By single name: each indexed model with a member that declares a type
    // for it, with its first such member.
    Answers typed;

    // Indexes the chain of `model` down to its end; false, indexing nothing,
    // when the chain runs in a circle.
    bool indexChainOf(ModelDeclaration* model) {
        std::vector<ModelDeclaration*> fresh;
        VisitedSet<ModelDeclaration> visited;
        for (; model && !levels.count(model); model = baseOf(model)) {
            if (!visited.insert(model) || circular.count(model)) {
                circular.insert(fresh.begin(), fresh.end());
                return false;
            }
            fresh.push_back(model);
        }
        for (auto at = fresh.rbegin(); at != fresh.rend(); ++at) {
            add(*at);
        }
        return true;
    }

    // The answer of the indexed model nearest `model` on its chain, `model`
    // included; when more models answer than the chain is long, a walk along
    // the chain costs less and is taken instead.
    template <typename Answer>
    std::optional<Answer> nearest(
        std::unordered_map<std::string, std::vector<std::pair<ModelDeclaration const*, Answer>>> const& answers,
        std::string const& key, ModelDeclaration const* model, bool own_only = false) const {
        auto entry = nearestEntry(answers, key, model, own_only);
        if (!entry) return std::nullopt;
        return entry->second;
    }

    // The same with the model that answers: null with no answer.
    template <typename Answer>
    std::optional<std::pair<ModelDeclaration const*, Answer>> nearestEntry(
        std::unordered_map<std::string, std::vector<std::pair<ModelDeclaration const*, Answer>>> const& answers,
        std::string const& key, ModelDeclaration const* model, bool own_only = false) const {
        std::pair<ModelDeclaration const*, Answer> answer{nullptr, Answer()};
        auto found = answers.find(key);
        if (found == answers.end()) return answer;
        const std::size_t depth = levels.at(model).depth;
        if (found->second.size() > depth + 1) return std::nullopt;
        std::size_t answer_depth = 0;
        for (auto const& [at, declaration] : found->second) {
            if constexpr (std::is_same_v<Answer, VarAssignPtr>) {
                if (own_only && from_traits.count({at, declaration.get()})) continue;
            }
            const std::size_t at_depth = levels.at(at).depth;
            if ((!answer.second || at_depth > answer_depth) && onChainOf(at, model)) {
                answer = {at, declaration};
                answer_depth = at_depth;
            }
        }
        return answer;
    }

    // By method name: each indexed model with a method of that name among
    // its own members, with the first one.
    std::unordered_map<std::string, std::vector<std::pair<ModelDeclaration const*, NodePtr>>> methods;

    // Whether a model of the indexed chain of `model` takes a trait.
    bool takesTraits(ModelDeclaration const* model) const { return levels.at(model).traits; }

    // Whether `model` is in the reach of a trait some indexed model takes
    // on: its chain of bases and the traits these take on. A model no trait
    // reaches is a type of an indexed model through that model's chain alone.
    bool reachedByTraits(ModelDeclaration const* model) const { return trait_reach.count(model) != 0; }

    // Whether `ancestor` is the indexed `model` or lies on its chain.
    bool reaches(ModelDeclaration const* model, ModelDeclaration const* ancestor) const {
        return levels.count(ancestor) && onChainOf(ancestor, model);
    }

    // For a model whose chain runs into a circle: the own declaration of
    // `key` of the first model its chain meets, as a walk along it finds it
    // (a trait answers along its own chain so); nullopt where the index
    // cannot answer. Each circle is indexed once, and the models leading into
    // it once each, so that a line of every model of a long circle is not
    // looked up along the whole circle.
    std::optional<VarAssignPtr> alongCircle(ModelDeclaration* model, std::string const& key) {
        ModelDeclaration* entry = circleEntryOf(model);
        if (!entry) return std::nullopt;
        if (entry != model) {
            // The models before the circle, indexed as a chain ending where
            // the circle starts.
            if (!lead_in) lead_in.reset(new ChainIndex(&on_circle));
            if (!lead_in->indexChainOf(model)) return std::nullopt;
            std::optional<VarAssignPtr> answer = lead_in->nearest(lead_in->declared, key, model, true);
            if (!answer || *answer) return answer;
        }
        auto const& [circle, position] = on_circle.at(entry);
        auto found = circle->declared.find(key);
        if (found == circle->declared.end()) return VarAssignPtr();
        auto const& at = found->second;
        auto next = std::lower_bound(at.begin(), at.end(), position,
                                     [](auto const& declared, std::size_t p) { return declared.first < p; });
        return next == at.end() ? at.front().second : next->second;
    }

    // For a model whose chain runs into a circle: the model whose own
    // declarations or traits first answer `key` along that chain, as the
    // walk of a model's lookup meets them; null when none does, nullopt where
    // the index cannot answer. The circle's models are indexed once with
    // their traits' chains, so that a name looked up from every model of a
    // long circle, or of a long chain into one, is not looked up along the
    // whole of it each time.
    std::optional<ModelDeclaration const*> answeringAlongCircle(ModelDeclaration* model, std::string const& key) {
        ModelDeclaration* entry = circleEntryOf(model);
        if (!entry) return std::nullopt;
        if (entry != model) {
            if (!lead_in) lead_in.reset(new ChainIndex(&on_circle));
            if (!lead_in->indexChainOf(model)) return std::nullopt;
            auto answer = lead_in->nearestEntry(lead_in->declared, key, model);
            if (!answer || answer->first) return answer ? std::optional(answer->first) : std::nullopt;
        }
        auto const& [circle, position] = on_circle.at(entry);
        Circle::Reached const& reached = circle->reachedOf();
        auto found = reached.find(key);
        if (found == reached.end()) return nullptr;
        auto const& at = found->second;
        auto next = std::lower_bound(at.begin(), at.end(), position);
        return circle->models[next == at.end() ? at.front() : *next];
    }

    ChainIndex() = default;

private:
    struct Circle {
        // Its own declarations by path, each with the positions along the
        // circle of the models that declare it, in order.
        std::unordered_map<std::string, std::vector<std::pair<std::size_t, VarAssignPtr>>> declared;
        // Its models in order along the circle.
        std::vector<ModelDeclaration*> models;

        // By path, the positions of the models that answer it themselves or
        // through a trait's chain, in order; made when first asked for.
        using Reached = std::unordered_map<std::string, std::vector<std::size_t>>;
        Reached const& reachedOf() {
            if (reached) return *reached;
            reached.emplace();
            for (std::size_t position = 0; position < models.size(); ++position) {
                std::unordered_set<std::string_view> answered;
                auto declare = [&](ModelDeclaration const& from) {
                    for (auto const& [path, symbol] : from.ownNewSymbols()) {
                        if (symbol && symbol->isVarAssignment() && answered.insert(path).second) {
                            (*reached)[path].push_back(position);
                        }
                    }
                };
                declare(*models[position]);
                for (auto& trait : models[position]->getTraits()) {
                    ModelDeclPtr trait_model = trait && !trait->isTakenByABase() ? trait->getTraitModel() : nullptr;
                    VisitedSet<ModelDeclaration> trait_chain;
                    for (ModelDeclaration* in_trait = trait_model.get(); in_trait && trait_chain.insert(in_trait);
                         in_trait = in_trait->getExtends().get()) {
                        declare(*in_trait);
                    }
                }
            }
            return *reached;
        }

    private:
        std::optional<Reached> reached;
    };
    using CirclePositions = std::unordered_map<ModelDeclaration const*, std::pair<Circle*, std::size_t>>;

    // A chain that ends where a model of `ends` is its base.
    explicit ChainIndex(CirclePositions const* ends) : ends(ends) {}

    ModelDeclaration* baseOf(ModelDeclaration const* model) const {
        ModelDeclaration* base = model->getExtends().get();
        return ends && ends->count(base) ? nullptr : base;
    }

    // The circle model the chain of `model` first meets, its circle indexed;
    // null when the chain ends.
    ModelDeclaration* circleEntryOf(ModelDeclaration* model) {
        std::vector<ModelDeclaration*> walked;
        ModelDeclaration* entry = nullptr;
        std::unordered_set<ModelDeclaration const*> visited;
        for (ModelDeclaration* at = model;; at = at->getExtends().get()) {
            if (!at || levels.count(at)) break;
            if (on_circle.count(at)) {
                entry = at;
                break;
            }
            if (auto known = entry_of.find(at); known != entry_of.end()) {
                entry = known->second;
                break;
            }
            if (!visited.insert(at).second) {
                entry = at;
                addCircle(at);
                break;
            }
            walked.push_back(at);
        }
        for (ModelDeclaration* led : walked) {
            if (!on_circle.count(led)) entry_of.emplace(led, entry);
        }
        return entry;
    }

    void addCircle(ModelDeclaration* first) {
        circles.push_back(std::make_unique<Circle>());
        Circle* circle = circles.back().get();
        std::size_t position = 0;
        ModelDeclaration* model = first;
        do {
            on_circle.emplace(model, std::make_pair(circle, position));
            circle->models.push_back(model);
            for (auto const& [path, symbol] : model->ownNewSymbols()) {
                if (symbol && symbol->isVarAssignment()) {
                    circle->declared[path].emplace_back(position, symbol->asVarAssignment());
                }
            }
            ++position;
            model = model->getExtends().get();
        } while (model != first);
    }

    CirclePositions const* ends = nullptr;
    std::vector<std::unique_ptr<Circle>> circles;
    CirclePositions on_circle;
    std::unordered_map<ModelDeclaration const*, ModelDeclaration*> entry_of;
    std::unique_ptr<ChainIndex> lead_in;

    struct Level {
        std::size_t depth = 0;                     // how many base models its chain has
        std::vector<ModelDeclaration*> ancestors;  // its 1st, 2nd, 4th, ... base model
        bool traits = false;                       // whether a model of its chain takes a trait
    };
    std::unordered_map<ModelDeclaration const*, Level> levels;
    std::unordered_set<ModelDeclaration const*> circular;
    // The answers of `declared` that a model's traits give, not the model
    // itself: a trait answers from its own chain only and passes them by.
    struct EntryHash {
        std::size_t operator()(std::pair<ModelDeclaration const*, VarAssignment const*> const& entry) const {
            return std::hash<void const*>()(entry.first) * 31 + std::hash<void const*>()(entry.second);
        }
    };
    std::unordered_set<std::pair<ModelDeclaration const*, VarAssignment const*>, EntryHash> from_traits;
    // The models the traits of the indexed models reach, each walked once.
    std::unordered_set<ModelDeclaration const*> trait_reach;
    std::vector<ModelDeclaration*> reach_pending;

    void reachFrom(ModelDeclaration* trait_model) {
        reach_pending.assign(1, trait_model);
        while (!reach_pending.empty()) {
            ModelDeclaration* in_reach = reach_pending.back();
            reach_pending.pop_back();
            if (!in_reach || !trait_reach.insert(in_reach).second) continue;
            reach_pending.push_back(in_reach->getExtends().get());
            for (auto const& taken : in_reach->getTraits()) {
                if (taken) reach_pending.push_back(taken->getTraitModel().get());
            }
        }
    }

    // A model whose base model is indexed.
    void add(ModelDeclaration* model) {
        Level level;
        for (auto& trait : model->getTraits()) {
            level.traits = level.traits || (trait && trait->getTraitModel());
            if (trait) reachFrom(trait->getTraitModel().get());
        }
        if (ModelDeclaration* base = baseOf(model)) {
            level.depth = levels.at(base).depth + 1;
            level.traits = level.traits || levels.at(base).traits;
            for (ModelDeclaration* up = base; up;) {
                level.ancestors.push_back(up);
                const std::vector<ModelDeclaration*>& further = levels.at(up).ancestors;
                up = further.size() >= level.ancestors.size() ? further[level.ancestors.size() - 1] : nullptr;
            }
        }
        levels.emplace(model, std::move(level));
        // Its own declarations answer first, then each trait's chain in turn.
        std::unordered_set<std::string_view> answered;
        auto declare = [&](ModelDeclaration const& from, TraitImpl const* taking) {
            for (auto const& [path, symbol] : from.ownNewSymbols()) {
                auto const* line = symbol && symbol->isVarAssignment() ? static_cast<VarAssignment const*>(symbol.get())
                                                                       : nullptr;
                if (line && !from.isOwnDeclarationRefused(line) && (!taking || !taking->isDeclarationRefused(line)) &&
                    answered.insert(path).second) {
                    declared[path].emplace_back(model, symbol->asVarAssignment());
                    if (&from != model) from_traits.emplace(model, declared[path].back().second.get());
                }
            }
        };
        declare(*model, nullptr);
        for (auto& trait : model->getTraits()) {
            ModelDeclPtr trait_model = trait && !trait->isTakenByABase() ? trait->getTraitModel() : nullptr;
            VisitedSet<ModelDeclaration> trait_chain;
            for (ModelDeclaration* in_trait = trait_model.get(); in_trait && trait_chain.insert(in_trait);
                 in_trait = in_trait->getExtends().get()) {
                declare(*in_trait, trait.get());
            }
        }
        std::unordered_set<std::string_view> named;
        std::unordered_set<std::string> method_named;
        for (auto const& member : model->getMembers()) {
            if (VarAssignPtr assignment = typedSingleName(member)) {
                const std::string_view name = assignment->compactSegments().front().lexeme;
                if (named.insert(name).second) typed[std::string(name)].emplace_back(model, std::move(assignment));
            } else if (member && member->isMethodDeclaration()) {
                std::string name = member->asMethodDeclaration()->getName();
                if (method_named.insert(name).second) methods[std::move(name)].emplace_back(model, member);
            }
        }
    }

    // Whether `ancestor` is `model` or lies on its chain.
    bool onChainOf(ModelDeclaration const* ancestor, ModelDeclaration const* model) const {
        const std::size_t from = levels.at(model).depth;
        const std::size_t to = levels.at(ancestor).depth;
        if (to > from) return false;
        std::size_t steps = from - to;
        for (std::size_t bit = 0; steps != 0 && model; ++bit, steps >>= 1) {
            if (steps & 1) model = levels.at(model).ancestors[bit];
        }
        return model == ancestor;
    }
};

thread_local std::unordered_map<ModelDeclaration::LookupMemo const*, std::unique_ptr<ChainIndex>> chain_indexes;

ChainIndex& chainIndexOf(ModelDeclaration::LookupMemo const& memo) {
    std::unique_ptr<ChainIndex>& index = chain_indexes[&memo];
    if (!index) index = std::make_unique<ChainIndex>();
    return *index;
}

// A model taking at most this many traits on has them all searched by a
// lookup, with nothing kept.
constexpr std::size_t traits_searched_in_full = 8;

// By model taking many traits on, the places among its traits of those whose
// reach (their chains of bases and the traits these take on) records each
// path, in the order of the `with` lines. By the whole path, not its first
// name: the lookup of a member many traits write below is not walked through
// each of them.
struct TraitsByName {
    std::size_t trait_count = 0;
    std::unordered_map<std::string, std::vector<std::size_t>> by_path;
};

thread_local std::unordered_map<ModelDeclaration::LookupMemo const*,
                                std::unordered_map<ModelDeclaration const*, TraitsByName>>
    traits_by_name;

// The places among `model`'s traits of those whose reach records a path
// under `name` (a path's first name), kept in the live memo: a lookup meets
// only the traits that can answer it. Null when no memo is alive or the
// model takes few traits on, all of which are searched then.
std::vector<std::size_t> const* traitsRecordingPath(ModelDeclaration& model, std::string const& path) {
    std::vector<TraitImplPtr>& traits = model.getTraits();
    ModelDeclaration::LookupMemo const* memo = active_lookup_memo;
    if (!memo || traits.size() <= traits_searched_in_full) {
        return nullptr;
    }
    auto [at, fresh] = traits_by_name[memo].try_emplace(&model);
    TraitsByName& index = at->second;
    if (fresh || index.trait_count != traits.size()) {
        index.trait_count = traits.size();
        index.by_path.clear();
        std::vector<ModelDeclaration*> pending;
        std::unordered_set<ModelDeclaration const*> met;
        for (std::size_t i = 0; i < traits.size(); ++i) {
            ModelDeclaration* trait_model = traits[i] ? traits[i]->getTraitModel().get() : nullptr;
            forEachInTraitReach(trait_model, pending, met, [&](ModelDeclaration& in_reach) {
                for (auto const& entry : in_reach.ownNewSymbols()) {
                    std::vector<std::size_t>& writers = index.by_path[entry.first];
                    if (writers.empty() || writers.back() != i) {
                        writers.push_back(i);
                    }
                }
            });
        }
    }
    static const std::vector<std::size_t> none;
    auto writers = index.by_path.find(path);
    return writers == index.by_path.end() ? &none : &writers->second;
}

// Under a memo, a lookup walks this many models of a chain in place: most
// chains end there, and a memo's tables cost more than so short a walk.
constexpr std::size_t walked_in_place_under_memo = 8;

// The memo's index of the chain of `model` when that chain is longer than a
// walk in place and none of its models takes a trait, which a search would
// enter before the base model; null otherwise.
ChainIndex const* longChainIndex(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model) {
    ModelDeclaration const* end = model;
    for (std::size_t steps = 0; end && steps <= walked_in_place_under_memo; ++steps) {
        end = end->getExtends().get();
    }
    if (!end) return nullptr;
    ChainIndex& index = chainIndexOf(memo);
    return index.indexChainOf(model) ? &index : nullptr;
}

ChainIndex const* traitlessLongChainIndex(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model) {
    ChainIndex const* index = longChainIndex(memo, model);
    return index && !index->takesTraits(model) ? index : nullptr;
}

// A target no trait of the indexed chains reaches is answered by the chain
// alone, whatever traits its models take on.
std::optional<bool> indexedAssignable(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model,
                                      ModelDeclaration const* target) {
    ChainIndex const* index = longChainIndex(memo, model);
    if (index && (!index->takesTraits(model) || !index->reachedByTraits(target))) {
        return index->reaches(model, target);
    }
    return std::nullopt;
}

std::optional<NodePtr> indexedMethod(ModelDeclaration::LookupMemo const& memo, ModelDeclaration* model,
                                     std::string const& name) {
    ChainIndex const* index = traitlessLongChainIndex(memo, model);
    if (!index) return std::nullopt;
    // A method declared anew at many levels is found near by the walk, and
    // the memo's kept answers stop it; the index would weigh every level.
    auto declared = index->methods.find(name);
    if (declared != index->methods.end() && declared->second.size() > walked_in_place_under_memo) {
        return std::nullopt;
    }
    return index->nearest(index->methods, name, model);
}

}  // namespace

VarAssignPtr ModelDeclaration::findFirstMemberWithType(std::string const& name) {
    Visited visited;
    LookupMemo* memo = active_lookup_memo;
    std::size_t steps = 0;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        // Past the first models of a long chain, the memo's index answers.
        if (memo && ++steps > walked_in_place_under_memo) {
            ChainIndex& index = chainIndexOf(*memo);
            if (index.indexChainOf(model)) {
                if (std::optional<VarAssignPtr> answer = index.nearest(index.typed, name, model)) return *answer;
            }
        }
        // A model read by name once per member would be searched whole for each.
        if (LookupMemo::OwnMembers const* index = model->indexedOwnMembers()) {
            if (auto found = index->typed.find(name); found != index->typed.end()) {
                return found->second;
            }
            continue;
        }
        for (auto& member : model->members) {
            VarAssignPtr assignment = typedSingleName(member);
            if (assignment && assignment->compactSegments().front().lexeme == name) {
                return assignment;
            }
        }
    }
    return nullptr;
}

std::vector<NodePtr> ModelDeclaration::findMembers(std::string const& name) {
    std::vector<NodePtr> found;
    auto chain = extendsChain();
    // The deepest base's matches come first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (auto& member : (*it)->members) {
            if (!member) {
                continue;
            }
            if (member->isMethodDeclaration()) {
                if (member->asMethodDeclaration()->getName() == name) {
                    found.push_back(member);
                }
            } else if (member->isVarAssignment()) {
                VarAssignPtr assignment = member->asVarAssignment();
                if (assignment->isModelMemberDeclaration() && assignment->compactSegments().front().lexeme == name) {
                    found.push_back(member);
                }
            }
        }
    }
    return found;
}

std::vector<NodePtr> ModelDeclaration::findMembersOfType(NodeType type) {
    std::vector<NodePtr> found;
    for (ModelDeclaration* model : extendsChain()) {
        for (auto& member : model->members) {
            if (member && member->getNodeType() == type) {
                found.push_back(member);
            }
        }
    }
    return found;
}

std::vector<VarAssignPtr> ModelDeclaration::findAttributesInOrder() {
    std::vector<VarAssignPtr> attributes;
    auto chain = extendsChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (auto& member : (*it)->members) {
            if (!member || !member->isVarAssignment()) {
                continue;
            }
            VarAssignPtr assignment = member->asVarAssignment();
            if (!assignment->isMemberAssignment() && assignment->hasDeclaredType() &&
                assignment->getOperatorToken().type != TokenType::Becomes) {
                attributes.push_back(assignment);
            }
        }
    }
    return attributes;
}

std::vector<AnnotationPtr> ModelDeclaration::findModelAnnotations(std::string const& name) {
    std::vector<AnnotationPtr> found;
    for (auto& annotation : annotations) {
        if (annotation && annotation->getNameToken().lexeme == name) {
            found.push_back(annotation);
        }
    }
    return found;
}

std::size_t ModelDeclaration::countMembers() {
    std::size_t count = 0;
    for (ModelDeclaration* model : extendsChain()) {
        count += model->members.size();
    }
    return count;
}

std::vector<NodePtr> ModelDeclaration::getOuterMembers() {
    std::map<std::string, NodePtr> found;
    Visited visited;
    collectOuterMembers(found, visited);
    std::vector<NodePtr> result;
    result.reserve(found.size());
    for (auto& [name, node] : found) {
        result.push_back(node);
    }
    return result;
}

void ModelDeclaration::collectOuterMembers(std::map<std::string, NodePtr>& found, Visited& visited) {
    if (!visited.insert(this)) {
        return;
    }
    for (auto& member : members) {
        if (!member) {
            continue;
        }
        if (member->isVarAssignment()) {
            VarAssignPtr assignment = member->asVarAssignment();
            if (assignment->isModelMemberDeclaration()) {
                found.emplace(std::string(assignment->compactSegments().front().lexeme), member);
            }
        } else if (member->isMethodDeclaration()) {
            found.emplace(member->asMethodDeclaration()->getName(), member);
        }
    }
    for (auto& trait : traits) {
        ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
        if (trait_model) {
            trait_model->collectOuterMembers(found, visited);
        }
    }
    if (extends) {
        extends->collectOuterMembers(found, visited);
    }
}

std::vector<NodePtr> ModelDeclaration::collapseMembers() {
    std::vector<NodePtr> out;
    Visited on_path;
    collapseMembersIn(out, on_path);
    return out;
}

void ModelDeclaration::collapseMembersIn(std::vector<NodePtr>& out, Visited& on_path) {
    // Only the models on the current route are skipped: a trait reached along two
    // different routes contributes twice, as on a chain without circles.
    if (!on_path.insert(this)) {
        return;
    }
    for (auto& trait : traits) {
        ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
        if (trait_model) {
            trait_model->collapseMembersIn(out, on_path);
        }
    }
    const bool trait = isTrait();
    if (trait && extends) {
        extends->collapseMembersIn(out, on_path);
    }
    for (auto& member : members) {
        if (!member) {
            continue;
        }
        if (!member->isVarAssignment()) {
            if (!trait || member->isMethodDeclaration()) {
                out.push_back(member);
            }
            continue;
        }
        VarAssignPtr assignment = member->asVarAssignment();
        if (assignment->isMemberAssignment()) {
            continue;
        }
        if (trait) {
            if (assignment->getOperatorToken().type != TokenType::Becomes) {
                out.push_back(member);
            }
        } else {
            VarAssignPtr declaration = assignment->getDeclaration();
            ModelDeclPtr declaring_model = declaration ? declaration->getOwningModel() : nullptr;
            if (declaring_model && !declaring_model->isTrait()) {
                out.push_back(member);
            }
        }
    }
    on_path.erase(this);
}

bool ModelDeclaration::isEmpty() {
    // A model is empty when no model it depends on (valid base, trait models,
    // model types of its attributes) breaks a rule. Walking every such model
    // once answers the same as the nested definition and ends on circles.
    if (!isValid()) {
        return false;
    }
    Visited visited{this};
    std::vector<ModelDeclaration*> pending{this};
    auto require = [&](ModelDeclaration* model) {
        if (visited.insert(model)) {
            pending.push_back(model);
        }
    };
    while (!pending.empty()) {
        ModelDeclaration* model = pending.back();
        pending.pop_back();
        if (model->extends && model->extends->isValid()) {
            require(model->extends.get());
        }
        for (auto& trait : model->traits) {
            if (!trait || !trait->isValid()) {
                return false;
            }
            if (ModelDeclPtr trait_model = trait->getTraitModel()) {
                if (!trait_model->isValid()) {
                    return false;
                }
                require(trait_model.get());
            }
        }
        for (auto& member : model->members) {
            if (!member || !member->isValid()) {
                return false;
            }
            if (!member->isVarAssignment()) {
                continue;
            }
            VarAssignPtr assignment = member->asVarAssignment();
            ModelDeclaration* type = asModel(assignment->getType());
            if (!type || assignment->getValue() || !assignment->getNestedAssignments().empty() || !type->isValid()) {
                return false;
            }
            require(type);
        }
    }
    return true;
}

bool ModelDeclaration::isInitializable() {
    for (ModelDeclaration* model : extendsChain()) {
        for (auto& member : model->members) {
            if (!member || !member->isVarAssignment()) {
                continue;
            }
            VarAssignPtr assignment = member->asVarAssignment();
            if (assignment->isMemberAssignment() || assignment->hasEffectiveNestedAssignments()) {
                return false;
            }
        }
    }
    return true;
}

void ModelDeclaration::setIsNewSymbol(std::string const& symbol_path, NodePtr symbol) {
    // The caller holds the node: it outlives the call.
    Node* node = symbol.get();
    detail::traitLinesChanged();
    if (new_symbols.insert(symbol_path, std::move(symbol)) || !node || !node->isVarAssignment()) {
        return;
    }
    // A `becomes` line recorded first declares nothing: the `is` line after
    // it in the same body declares the member.
    VarAssignPtr line = node->asVarAssignment();
    NodePtr* recorded = new_symbols.find(symbol_path);
    VarAssignPtr first = recorded && *recorded ? (*recorded)->asVarAssignment() : nullptr;
    if (line && line->operatorType() == TokenType::Is && first && first->operatorType() == TokenType::Becomes) {
        if (!narrowings_before_declarations) {
            narrowings_before_declarations =
                std::make_unique<std::unordered_map<VarAssignment const*, std::pair<std::string, NodePtr>>>();
        }
        (*narrowings_before_declarations)[line.get()] = {symbol_path, *recorded};
        *recorded = std::move(line);
    }
}

void ModelDeclaration::declarationRefused(VarAssignment const* line) {
    detail::traitLinesChanged();
    if (!narrowings_before_declarations) {
        return;
    }
    auto narrowing = narrowings_before_declarations->find(line);
    NodePtr* recorded = narrowing == narrowings_before_declarations->end() ? nullptr
                                                                           : new_symbols.find(narrowing->second.first);
    if (recorded && recorded->get() == line) {
        *recorded = narrowing->second.second;
    }
}

VarAssignPtr ModelDeclaration::narrowingBefore(VarAssignment const* line) const {
    if (!narrowings_before_declarations) {
        return nullptr;
    }
    auto narrowing = narrowings_before_declarations->find(line);
    NodePtr before = narrowing == narrowings_before_declarations->end() ? nullptr : narrowing->second.second;
    return before ? before->asVarAssignment() : nullptr;
}

bool ModelDeclaration::hasNewSymbol(std::string const& symbol_path) {
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        if (model->new_symbols.contains(symbol_path)) {
            return true;
        }
    }
    return false;
}

VarAssignPtr ModelDeclaration::ownNewSymbolDeclaration(std::string const& symbol_path) const {
    NodePtr const* symbol = new_symbols.find(symbol_path);
    if (!symbol || !*symbol || !(*symbol)->isVarAssignment()) {
        return nullptr;
    }
    return (*symbol)->asVarAssignment();
}

VarAssignPtr ModelDeclaration::lookupDeclaration(std::string const& symbol_path) {
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        if (VarAssignPtr declaration = model->ownNewSymbolDeclaration(symbol_path)) {
            return declaration;
        }
    }
    return nullptr;
}


namespace {
thread_local bool first_line_only = false;
}  // namespace

ModelDeclaration::FirstLineOnly::FirstLineOnly() : outer(first_line_only) { first_line_only = true; }

ModelDeclaration::FirstLineOnly::~FirstLineOnly() { first_line_only = outer; }

namespace {
thread_local bool widest_of_traits = false;
}  // namespace

ModelDeclaration::WidestOfTraits::WidestOfTraits() : outer(widest_of_traits) { widest_of_traits = true; }

ModelDeclaration::WidestOfTraits::~WidestOfTraits() { widest_of_traits = outer; }

ModelDeclaration::LookupMemo::LookupMemo() : outer(active_lookup_memo) { active_lookup_memo = this; }

ModelDeclaration::LookupMemo::LookupMemo(Kept) : in_use_from_birth(false) {}

ModelDeclaration::LookupMemo::LookupMemo(LinesSettled) : LookupMemo() { lines_settled = true; }

ModelDeclaration::LookupMemo::~LookupMemo() {
    chain_indexes.erase(this);
    traits_by_name.erase(this);
    if (in_use_from_birth) {
        active_lookup_memo = outer;
    }
}

ModelDeclaration::LookupMemo::Use::Use(LookupMemo& memo) : outer(active_lookup_memo) { active_lookup_memo = &memo; }

ModelDeclaration::LookupMemo::Use::~Use() { active_lookup_memo = outer; }

VarAssignPtr ModelDeclaration::lookupTraitChainMemoized(LookupMemo& memo, std::string const& key) {
    // A trait answers from its own chain's declarations, not its traits':
    // the index answers with the answers its models' traits give passed by.
    ChainIndex& index = chainIndexOf(memo);
    if (index.indexChainOf(this)) {
        if (std::optional<VarAssignPtr> answer = index.nearest(index.declared, key, this, true)) return *answer;
    } else if (std::optional<VarAssignPtr> answer = index.alongCircle(this, key)) {
        return *answer;
    }
    return lookupDeclaration(key);
}

VarAssignPtr ModelDeclaration::ownOrTraitDeclaration(std::string const& key) {
    if (VarAssignPtr answer = ownNewSymbolDeclaration(key); answer && !isOwnDeclarationRefused(answer.get())) {
        return answer;
    }
    for (auto& trait : traits) {
        ModelDeclPtr trait_model = trait && !trait->isTakenByABase() ? trait->getTraitModel() : nullptr;
        Visited trait_chain;
        for (ModelDeclaration* in_trait = trait_model.get(); in_trait && trait_chain.insert(in_trait);
             in_trait = in_trait->extends.get()) {
            VarAssignPtr answer = in_trait->ownNewSymbolDeclaration(key);
            if (answer && trait->isDeclarationRefused(answer.get())) {
                answer = in_trait->narrowingBefore(answer.get());
            }
            if (answer && !trait->isDeclarationRefused(answer.get()) &&
                !in_trait->isOwnDeclarationRefused(answer.get())) {
                return trait->asSeenHere(std::move(answer));
            }
        }
    }
    return nullptr;
}

VarAssignPtr ModelDeclaration::lookupDeclarationMemoized(LookupMemo& memo, std::string key) {
    ChainIndex& index = chainIndexOf(memo);
    if (index.indexChainOf(this)) {
        if (std::optional<VarAssignPtr> answer = index.nearest(index.declared, key, this)) return *answer;
    } else if (std::optional<ModelDeclaration const*> answering = index.answeringAlongCircle(this, key)) {
        if (!*answering) return nullptr;
        // The index keeps the models it reads as constant; the answer is the
        // one the walk below takes from that model. A trait's line refused
        // here may let the walk go on past it: the walk answers then.
        if (VarAssignPtr answer = const_cast<ModelDeclaration*>(*answering)->ownOrTraitDeclaration(key)) return answer;
    }
    // The models walked before the answer share it: each either records
    // nothing of the key or is the one that answers.
    thread_local std::vector<ModelDeclaration const*> walked;
    walked.clear();
    VarAssignPtr answer;
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        std::pair<ModelDeclaration const*, std::string> at{model, key};
        if (auto known = memo.found.find(at); known != memo.found.end()) {
            answer = known->second;
            break;
        }
        walked.push_back(model);
        if ((answer = model->ownOrTraitDeclaration(key))) {
            break;
        }
    }
    for (ModelDeclaration const* model : walked) {
        memo.found.emplace(std::make_pair(model, key), answer);
    }
    return answer;
}

VarAssignPtr ModelDeclaration::lookupDeclarationFromSegments(TokenVector const& segments, std::size_t first_ix,
                                                             std::size_t last_ix) {
    // Positions beyond the segments are left out of the key. The key is built
    // only once a model records a path with as many dots: a long dotted path
    // is looked up at every one of its levels, mostly in models that record
    // single names.
    const bool empty_key = first_ix > last_ix;
    const std::size_t dots = empty_key || first_ix >= segments.size()
                                 ? 0
                                 : std::min(last_ix, segments.size() - 1) - first_ix;
    std::string key;
    bool key_built = false;
    auto own_declaration = [&](ModelDeclaration& model) -> VarAssignPtr {
        if (model.new_symbols.mostDots() < dots) {
            return nullptr;
        }
        if (!key_built) {
            key = empty_key ? std::string() : joinSegmentRange(segments, first_ix, last_ix);
            key_built = true;
        }
        return model.ownNewSymbolDeclaration(key);
    };
    // The chain is walked in place: this lookup runs for every line and level.
    // A trait model answers as its lookupDeclaration does, along its own chain.
    // Under a memo only the first models are; a longer one is answered by
    // the memo.
    LookupMemo* memo = active_lookup_memo;
    std::size_t steps = 0;
    Visited visited;
    ModelDeclaration* model = this;
    for (; model && visited.insert(model); model = model->extends.get()) {
        if (memo && ++steps > walked_in_place_under_memo) {
            break;
        }
        if (VarAssignPtr declaration = own_declaration(*model);
            declaration && !model->isOwnDeclarationRefused(declaration.get())) {
            if (!model->traits.empty() && !first_line_only && !widest_of_traits) {
                declaration = model->narrowestOfTraits(key, dots, nullptr, std::move(declaration));
            }
            return dots == 0 || model == this || first_line_only
                       ? declaration
                       : narrowedFurtherBelow(segments, first_ix, last_ix, model, false, std::move(declaration));
        }
        // A model taking many traits on has only those recording the path
        // searched: the others answer nothing.
        std::vector<TraitImplPtr>& taken = model->traits;
        if (taken.empty()) {
            continue;
        }
        std::vector<std::size_t> const* recording = nullptr;
        if (memo && taken.size() > traits_searched_in_full && !empty_key && first_ix < segments.size()) {
            if (!key_built) {
                key = joinSegmentRange(segments, first_ix, last_ix);
                key_built = true;
            }
            recording = traitsRecordingPath(*model, key);
        }
        const std::size_t searched = recording ? recording->size() : taken.size();
        for (std::size_t j = 0; j < searched; ++j) {
            TraitImplPtr& trait = taken[recording ? (*recording)[j] : j];
            ModelDeclPtr trait_model = trait && !trait->isTakenByABase() ? trait->getTraitModel() : nullptr;
            Visited trait_chain;
            std::size_t trait_steps = 0;
            ModelDeclaration* in_trait = trait_model.get();
            for (; in_trait && trait_chain.insert(in_trait); in_trait = in_trait->extends.get()) {
                if (memo && ++trait_steps > walked_in_place_under_memo) {
                    break;
                }
                // A line this taking refused declares nothing here: the member is
                // the one declared first, further on.
                VarAssignPtr declaration = own_declaration(*in_trait);
                if (declaration && trait->isDeclarationRefused(declaration.get())) {
                    // An `is` line after the trait's narrowing of the member:
                    // the narrowing stands.
                    declaration = in_trait->narrowingBefore(declaration.get());
                }
                if (declaration && !trait->isDeclarationRefused(declaration.get()) &&
                    !in_trait->isOwnDeclarationRefused(declaration.get())) {
                    declaration = trait->asSeenHere(std::move(declaration));
                    if (model->traits.size() > 1 && !first_line_only) {
                        declaration = model->narrowestOfTraits(key, dots, trait.get(), std::move(declaration));
                    }
                    return dots == 0 || first_line_only
                               ? declaration
                               : narrowedFurtherBelow(segments, first_ix, last_ix, model, true, std::move(declaration));
                }
            }
            if (memo && in_trait && trait_steps > walked_in_place_under_memo &&
                (dots == 0 || in_trait->mostDotsInReach(*memo) >= dots)) {
                // The rest of a long trait chain, from the memo's index of it.
                if (!key_built) {
                    key = empty_key ? std::string() : joinSegmentRange(segments, first_ix, last_ix);
                    key_built = true;
                }
                if (VarAssignPtr declaration = in_trait->lookupTraitChainMemoized(*memo, key)) {
                    return declaration;
                }
            }
        }
    }
    if (!memo || !model || steps <= walked_in_place_under_memo) {
        return nullptr;
    }
    // A long dotted path is looked up at every level: its key, as long as
    // the path up to there, is built only where the chain records a path
    // with as many dots.
    if (dots > 0 && mostDotsInReach(*memo) < dots) {
        return nullptr;
    }
    if (!key_built && !empty_key) {
        key = joinSegmentRange(segments, first_ix, last_ix);
    }
    return lookupDeclarationMemoized(*memo, std::move(key));
}

namespace {
// The answers of the lookups below narrowed prefixes made within the
// outermost narrowedFurtherBelow on this thread, by model and rest of path.
struct BelowMemo {
    std::map<std::pair<ModelDeclaration const*, std::string>, VarAssignPtr> found;
    // Puts a memo in place for the outermost call and takes it away after.
    class Scope {
    public:
        explicit Scope(std::optional<BelowMemo>& storage);
        ~Scope();
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

    private:
        bool owner = false;
    };
};
thread_local BelowMemo* below_memo = nullptr;

BelowMemo::Scope::Scope(std::optional<BelowMemo>& storage) {
    if (!below_memo) {
        below_memo = &storage.emplace();
        owner = true;
    }
}

BelowMemo::Scope::~Scope() {
    if (owner) {
        below_memo = nullptr;
    }
}
}  // namespace

namespace {
// A model whose traits' chains hold at most this many models has the lines
// its traits write for a path read in place, with no memo entry.
constexpr std::size_t trait_models_read_in_place = 8;
}  // namespace

std::unordered_map<std::string, ModelDeclaration::LookupMemo::Writers> const& ModelDeclaration::writersHere(
    LookupMemo& memo, ModelDeclaration const& model) {
    auto [at, fresh] = memo.trait_writers.try_emplace(&model);
    if (fresh) {
        for (auto const& entry : model.new_symbols) {
            ++at->second[entry.first].count;
        }
        for (auto const& trait : model.traits) {
            if (!trait || trait->isTakenByABase()) {
                continue;
            }
            Visited trait_chain;
            for (ModelDeclaration* in_trait = trait->getTraitModel().get(); in_trait && trait_chain.insert(in_trait);
                 in_trait = in_trait->extends.get()) {
                for (auto const& entry : in_trait->new_symbols) {
                    LookupMemo::Writers& writers = at->second[entry.first];
                    if (writers.traits.empty() || writers.traits.back().first != trait.get()) {
                        ++writers.count;
                        writers.traits.emplace_back(trait.get(), in_trait);
                    }
                }
            }
        }
    }
    return at->second;
}

std::optional<std::size_t> ModelDeclaration::traitWritersWithin(std::string const& key, std::size_t bound,
                                                                TraitWriter* writers) const {
    // One walk lists the models of the chains in `writers`, up to the bound;
    // only then are they asked for the path, so that a model taking many
    // traits on asks none.
    std::size_t models = 0;
    for (auto const& trait : traits) {
        if (!trait || trait->isTakenByABase()) {
            continue;
        }
        Visited trait_chain;
        for (ModelDeclaration* in_trait = trait->getTraitModel().get(); in_trait && trait_chain.insert(in_trait);
             in_trait = in_trait->extends.get()) {
            if (models == bound) {
                return std::nullopt;
            }
            writers[models++] = {trait.get(), in_trait};
        }
    }
    // Each trait's first model recording the path, kept in place: the
    // list is read ahead of where it is written.
    std::size_t count = 0;
    for (std::size_t i = 0; i < models; ++i) {
        if (count != 0 && writers[count - 1].first == writers[i].first) {
            continue;
        }
        if (writers[i].second->new_symbols.find(key)) {
            writers[count++] = writers[i];
        }
    }
    return count;
}

bool ModelDeclaration::writtenMoreThanOnceHere(std::string const& key) {
    LookupMemo* memo = active_lookup_memo;
    if (!memo) {
        return true;
    }
    std::array<TraitWriter, trait_models_read_in_place> in_place{};
    if (std::optional<std::size_t> writer_count = traitWritersWithin(key, in_place.size(), in_place.data())) {
        return *writer_count + (new_symbols.find(key) ? 1 : 0) > 1;
    }
    auto const& counts = writersHere(*memo, *this);
    auto writers = counts.find(key);
    return writers != counts.end() && writers->second.count > 1;
}


VarAssignPtr ModelDeclaration::narrowestOfTraits(std::string const& key, std::size_t dots, TraitImpl const* found_by,
                                                 VarAssignPtr found) const {
    // Only a member holding an object or an array can be narrowed further;
    // without `found`, the first trait's line starts the search.
    TypePtr type = found ? found->getType() : nullptr;
    if ((found && (!type || (!type->isModelDeclaration() && !type->isArrayType()))) ||
        traits.size() < (found_by ? std::size_t{2} : std::size_t{1})) {
        return found;
    }
    // Under a memo, a path that no other line of the model or its traits
    // writes is answered without walking them: a model taking many traits
    // on is not walked for each of its paths.
    // A trait's line refused in its own trait, as declaring a member of the
    // base trait again, declares nothing.
    // Under a kept answer, every line read is watched: a change of its
    // validity or type makes the answer one to find again.
    bool watch = false;
    auto watched = [&watch](VarAssignPtr line) {
        if (watch && line) {
            static_cast<Node&>(*line).read_by_trait_search = true;
        }
        return line;
    };
    auto take = [&](TraitImpl const& trait, ModelDeclaration const& in_trait, VarAssignPtr line) {
        watched(line);
        if (in_trait.isOwnDeclarationRefused(line.get())) {
            return;
        }
        // A trait's `is` line after its narrowing of the member, refused in
        // this taking as declaring the member again: the narrowing stands.
        if (trait.isDeclarationRefused(line.get())) {
            if (VarAssignPtr before = watched(in_trait.narrowingBefore(line.get()))) {
                line = std::move(before);
            }
        }
        line = watched(trait.asSeenHere(std::move(line)));
        if (takesOver(line, found, widest_of_traits)) {
            found = std::move(line);
        }
    };
    const std::size_t needed = found ? std::size_t{2} : std::size_t{1};
    if (LookupMemo* memo = active_lookup_memo) {
        // Few trait models: the memo's count, read in place. Each trait
        // writes the path through the first model of its chain recording it.
        std::array<TraitWriter, trait_models_read_in_place> in_place{};
        if (std::optional<std::size_t> in_place_count = traitWritersWithin(key, in_place.size(), in_place.data())) {
            const std::size_t writer_count = *in_place_count;
            if (writer_count + (new_symbols.find(key) ? 1 : 0) < needed) {
                return found;
            }
            for (std::size_t i = 0; i < writer_count; ++i) {
                if (in_place[i].first != found_by) {
                    if (VarAssignPtr line = in_place[i].second->ownNewSymbolDeclaration(key)) {
                        take(*in_place[i].first, *in_place[i].second, std::move(line));
                    }
                }
            }
            return found;
        }
        auto const& counts = writersHere(*memo, *this);
        auto writers = counts.find(key);
        if (writers == counts.end() || writers->second.count < needed) {
            return found;
        }
        // Each read of the path after the first is answered by the memo
        // while no line it read, no refusal, recorded path, base or trait
        // changed since (where the lines are settled, nothing does): its
        // lines are searched once between changes.
        const std::uint64_t generation = detail::traitLinesGeneration();
        auto [at, fresh] = memo->narrowest.try_emplace(
            LookupMemo::NarrowestKey{this, found_by, found.get(), widest_of_traits, key});
        LookupMemo::Narrowest* kept = &at->second;
        if (!fresh && (memo->lines_settled || kept->generation == generation)) {
            return kept->answer;
        }
        kept->found = found;
        kept->generation = generation;
        watch = true;
        watched(found);
        for (auto const& [trait, in_trait] : writers->second.traits) {
            if (trait != found_by) {
                if (VarAssignPtr line = in_trait->ownNewSymbolDeclaration(key)) {
                    take(*trait, *in_trait, std::move(line));
                }
            }
        }
        kept->answer = found;
        return found;
    }
    for (auto const& trait : traits) {
        if (!trait || trait.get() == found_by || trait->isTakenByABase()) {
            continue;
        }
        Visited trait_chain;
        for (ModelDeclaration* in_trait = trait->getTraitModel().get(); in_trait && trait_chain.insert(in_trait);
             in_trait = in_trait->extends.get()) {
            if (in_trait->new_symbols.mostDots() < dots) {
                continue;
            }
            if (VarAssignPtr line = in_trait->ownNewSymbolDeclaration(key)) {
                take(*trait, *in_trait, std::move(line));
                break;
            }
        }
    }
    return found;
}

VarAssignPtr ModelDeclaration::narrowedFurtherBelow(TokenVector const& segments, std::size_t first_ix,
                                                    std::size_t last_ix, ModelDeclaration const* found_in,
                                                    bool in_trait, VarAssignPtr found) {
    // A base (or a trait) narrows `a.b`; a model met before it narrows `a`
    // to a model whose own `b` was checked to agree: that `b` is the nearer
    // line, and where it narrows further its type is the one `a.b` has.
    // Lines met before a model's traits are its own; its traits' come after.
    TypePtr found_type = found ? found->getType() : nullptr;
    const std::size_t last = std::min(last_ix, segments.size() - 1);
    if (!found_type || first_ix >= last) {
        return found;
    }
    // The lookup of the rest of the path below a narrowed prefix meets the
    // same narrowings again, one level down, and again below them: within
    // one lookup each model answers each rest of the path once, so the work
    // grows with the path's depth, not with the number of its narrowed
    // prefixes' combinations.
    std::optional<BelowMemo> outermost;
    BelowMemo::Scope scope(outermost);
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        // The model's own lines, unless the path was found among them, and
        // the lines of the traits it takes on.
        const bool own_lines = model != found_in || in_trait;
        const bool trait_lines = !model->traits.empty();
        if (!own_lines && !trait_lines) {
            break;
        }
        // The longest narrowed path first: it is the nearest to the member.
        for (std::size_t end = last; end-- > first_ix;) {
            const bool own = own_lines && model->new_symbols.mostDots() >= end - first_ix;
            if (!own && !trait_lines) {
                continue;
            }
            const std::string prefix_key = joinSegmentRange(segments, first_ix, end);
            VarAssignPtr prefix = own ? model->ownNewSymbolDeclaration(prefix_key) : nullptr;
            if (trait_lines && (!prefix || !widest_of_traits)) {
                prefix = model->narrowestOfTraits(prefix_key, end - first_ix, nullptr, std::move(prefix));
            }
            ModelDeclaration* type_model = prefix ? asModel(prefix->getType()) : nullptr;
            if (!type_model || type_model == this) {
                continue;
            }
            auto [known,
                  fresh] = below_memo->found.try_emplace({type_model, joinSegmentRange(segments, end + 1, last)});
            if (fresh) {
                known->second = type_model->lookupDeclarationFromSegments(segments, end + 1, last);
            }
            VarAssignPtr nearer = known->second;
            TypePtr nearer_type = nearer ? nearer->getType() : nullptr;
            if (nearer_type && nearer_type->isAssignableTo(found_type) && !found_type->isAssignableTo(nearer_type)) {
                return nearer;
            }
        }
        if (model == found_in) {
            break;
        }
    }
    return found;
}

ModelDeclaration::LookupMemo::OwnMembers const* ModelDeclaration::indexedOwnMembers() {
    // A handful of members is searched faster in place than through a table.
    constexpr std::size_t searched_in_place = 16;
    LookupMemo* memo = active_lookup_memo;
    if (!memo || members.size() <= searched_in_place) {
        return nullptr;
    }
    auto [at, added] = memo->own_members.try_emplace(this);
    if (added) {
        // The first member under each name answers, as a search in place finds it.
        for (auto const& member : members) {
            if (VarAssignPtr assignment = typedSingleName(member)) {
                at->second.typed.try_emplace(std::string(assignment->compactSegments().front().lexeme),
                                             std::move(assignment));
            } else if (member && member->isMethodDeclaration()) {
                at->second.methods.try_emplace(member->asMethodDeclaration()->getName(), member);
            }
        }
    }
    return &at->second;
}

std::size_t ModelDeclaration::mostDotsInReach(LookupMemo& memo) {
    // The chain is walked up to the first model whose reach is known, then
    // each model's reach is its own with the reach of its base model. Every
    // model of a chain that runs in a circle reaches the whole circle: its
    // reach is that of the circle, counted once for all of them.
    std::vector<ModelDeclaration*> walked;
    Visited visited;
    ModelDeclaration* model = this;
    for (; model && !memo.reach.count(model) && visited.insert(model); model = model->extends.get()) {
        walked.push_back(model);
    }
    auto own_reach = [](ModelDeclaration& at) {
        std::size_t most = at.new_symbols.mostDots();
        for (auto& trait : at.traits) {
            ModelDeclaration* trait_model = trait ? trait->getTraitModel().get() : nullptr;
            Visited trait_chain;
            for (; trait_model && trait_chain.insert(trait_model); trait_model = trait_model->extends.get()) {
                most = std::max(most, trait_model->new_symbols.mostDots());
            }
        }
        return most;
    };
    std::size_t most = 0;
    std::size_t tail = walked.size();
    if (model && !memo.reach.count(model)) {
        // The walk came back to `model`: the models from there on are the circle.
        tail = static_cast<std::size_t>(std::find(walked.begin(), walked.end(), model) - walked.begin());
        for (std::size_t i = tail; i < walked.size(); ++i) {
            most = std::max(most, own_reach(*walked[i]));
        }
        for (std::size_t i = tail; i < walked.size(); ++i) {
            memo.reach.emplace(walked[i], most);
        }
    } else if (model) {
        most = memo.reach.at(model);
    }
    for (std::size_t i = tail; i-- > 0;) {
        most = std::max(most, own_reach(*walked[i]));
        memo.reach.emplace(walked[i], most);
    }
    return memo.reach.at(this);
}

void ModelDeclaration::noteMemberFault(MemberFault fault, std::string const& path) {
    (fault == MemberFault::TypeNotFound ? members_of_unknown_type : values_refused_on_redeclaration).insert(path);
}

bool ModelDeclaration::hasMemberFault(MemberFault fault, std::string const& path) const {
    auto const& paths = fault == MemberFault::TypeNotFound ? members_of_unknown_type : values_refused_on_redeclaration;
    return !paths.empty() && paths.count(path) != 0;
}

bool ModelDeclaration::hasMemberFaults(MemberFault fault) const {
    return !(fault == MemberFault::TypeNotFound ? members_of_unknown_type : values_refused_on_redeclaration).empty();
}

void ModelDeclaration::setIsExtendedSymbol(std::string const& symbol_path) {
    extended_symbols.insert(symbol_path, true);
}

bool ModelDeclaration::isExtendedSymbol(std::string const& symbol_path) {
    Visited visited;
    for (ModelDeclaration* model = this; model && visited.insert(model); model = model->extends.get()) {
        if (model->extended_symbols.contains(symbol_path)) {
            return true;
        }
    }
    return false;
}

}  // namespace Kelvo
