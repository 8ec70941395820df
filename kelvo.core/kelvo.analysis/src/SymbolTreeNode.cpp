#include <kelvo/SymbolTreeNode.h>

#include <kelvo/Limits.h>

#include "AssignmentPaths.h"
#include "MaxPathsAlong.h"
#include "NodeAllocation.h"
#include "SharedObjects.h"
#include "WrittenNames.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Annotation.h>
#include <kelvo/BaseRuns.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Expression.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/TraitLines.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Kelvo {

namespace {

// Where a report about the symbols below a root goes: the root's member
// through which they are reached (the path's second element), in the file
// that holds that member's text. A symbol reached through the root's trait
// implementation or base model is reported at the "with" line or the base
// type on the root's own lines, not in the trait's or the base's file.
struct RootPlace {
    Token token;
    std::string source_id = "<null>";
};

RootPlace rootPlaceOf(TopologicalPath const& path) {
    RootPlace place;
    if (path.size() < 2) {
        return place;
    }
    TopologicalPath::Element const& at = path.elementAt(1);
    NodePtr const& node = at.node;
    if (node && node->getNodeType() == NodeType::TraitImpl) {
        TraitImpl& impl = static_cast<TraitImpl&>(*node);
        ModelDeclPtr owner = impl.getOwningModel();
        if (owner && !impl.getSegments().empty()) {
            place.token = impl.getSegments().front();
            place.source_id = owner->getSourceIdOrDefault();
            return place;
        }
    }
    NodePtr const& root = path.elementAt(0).node;
    if (node && node->isModelDeclaration() && root && root->isModelDeclaration()) {
        ModelDeclaration& model = static_cast<ModelDeclaration&>(*root);
        if (model.getExtends() == node && !model.getExtendsSegments().empty()) {
            place.token = model.getExtendsSegments().front();
            place.source_id = model.getSourceIdOrDefault();
            return place;
        }
    }
    place.token = at.getToken();
    place.source_id = at.getSourceId();
    return place;
}

// The root's own lines through which the members declared in another model
// reach it: a trait's "with" line for the trait and the traits it extends,
// the base type for the base models and their traits. Built once, when the
// first member missing a value is reported.
class InheritedPlaces {
public:
    // The place for a member declared in `owner`; empty when the root
    // declares it itself or it comes through none of these.
    RootPlace const* find(TopologicalPath const& path, ModelDeclaration const* owner) {
        NodePtr const& root = path.elementAt(0).node;
        if (!owner || !root || root.get() == owner || !root->isModelDeclaration()) {
            return nullptr;
        }
        ModelDeclaration& model = static_cast<ModelDeclaration&>(*root);
        if (&model != built_for) {
            build(model);
        }
        auto found = places.find(owner);
        return found == places.end() ? nullptr : &found->second;
    }

private:
    void addChain(ModelDeclPtr model, RootPlace const& place) {
        for (; model && seen.insert(model.get()).second; model = model->getExtends()) {
            places.emplace(model.get(), place);
        }
    }
    void build(ModelDeclaration& root) {
        built_for = &root;
        places.clear();
        seen.clear();
        seen.insert(&root);
        const std::string source_id = root.getSourceIdOrDefault();
        for (TraitImplPtr const& impl : root.getTraits()) {
            if (impl && !impl->getSegments().empty()) {
                addChain(impl->getTraitModel(), RootPlace{impl->getSegments().front(), source_id});
            }
        }
        if (root.getExtendsSegments().empty()) {
            return;
        }
        RootPlace const place{root.getExtendsSegments().front(), source_id};
        for (ModelDeclPtr base = root.getExtends(); base && seen.insert(base.get()).second; base = base->getExtends()) {
            places.emplace(base.get(), place);
            for (TraitImplPtr const& impl : base->getTraits()) {
                if (impl) {
                    addChain(impl->getTraitModel(), place);
                }
            }
        }
    }

    ModelDeclaration const* built_for = nullptr;
    std::unordered_map<ModelDeclaration const*, RootPlace> places;
    std::unordered_set<ModelDeclaration const*> seen;
};

// The lines on which the parser reported an error, by file: a member declared
// on one may have lost its value there (a value the parser could not read is
// dropped with its error), and is not reported again as missing a value.
// Listed once, when the first member missing a value is met.
class SyntaxErrorLines {
public:
    bool holds(ErrorReporter const& reporter, VarAssignment& declaration) {
        if (!listed) {
            listed = true;
            for (ErrorPtr const& error : reporter.getErrors()) {
                if (error && isSyntaxError(error->getErrorCode())) {
                    lines.emplace(error->getSourceId(), error->getLine());
                }
            }
        }
        auto const& segments = declaration.getSegments();
        return !lines.empty() && !segments.empty() &&
               lines.count({declaration.getSourceIdOrDefault(), segments.front().line}) != 0;
    }

private:
    static bool isSyntaxError(error_code_t code) {
        for (ErrorCodeInfo const& info : ErrorCodes::table) {
            if (info.code == code) {
                return info.stage == ErrorStage::Syntax;
            }
        }
        return false;
    }

    bool listed = false;
    std::set<std::pair<std::string, line_t>> lines;
};

// The annotations and member assignments of the body that the last element
// of a path stands for. An assignment's own lists are read in place; those of
// a model or trait implementation are filtered into the body's storage.
// Bodies nest as deep as the growth recurses, and a tree grows thousands of
// them: their member lists come from a per-thread pool of emptied lists, which
// keep their room, so that a body costs no allocation once the pool is warm.
// The lists hold no node once emptied, so the pool keeps nothing alive.
struct Body {
    Body() {
        if (!spare_members.empty()) {
            own_members = std::move(spare_members.back());
            spare_members.pop_back();
        }
    }
    ~Body() {
        own_members.clear();
        const std::size_t room = own_members.capacity();
        if (room != 0 && room <= max_spare_room && spare_members.size() < max_spare) {
            spare_members.push_back(std::move(own_members));
        }
    }
    Body(Body const&) = delete;
    Body& operator=(Body const&) = delete;

    std::vector<AnnotationPtr> const* annotations = &own_annotations;
    std::vector<VarAssignPtr> const* members = &own_members;
    std::vector<AnnotationPtr> own_annotations;
    std::vector<VarAssignPtr> own_members;

private:
    // Bounds on what a thread keeps: lists of wide bodies are let go.
    static constexpr std::size_t max_spare = 64;
    static constexpr std::size_t max_spare_room = 256;
    static inline thread_local std::vector<std::vector<VarAssignPtr>> spare_members;
};

// Marks the member a refused line names as reported lacking a value: a
// copy of a trait's line marks the trait's own line too, which reads in the
// model find.
void markReported(ErrorReporter& reporter, VarAssignment& line) {
    reporter.markValueReported(line.declaringLine());
    ModelDeclPtr owner = line.getOwningModel();
    if (VarAssignPtr written = owner && owner->isTrait() && line.getLhsDeclarations().empty()
                                   ? owner->lookupDeclaration(detail::fullPathOf(line))
                                   : nullptr) {
        reporter.markValueReported(written.get());
    }
}

// The lines a trait implementation gives where the walk meets it: its own,
// or, for one a base takes on already, those of the base's implementation it
// stands for that no body met between the two writes (the others stand
// where the base takes the trait on). A line that only declares a member
// the bodies between write below stands here, where the member has its
// place among the holder's members.
//
// Where a circle ends the walk above the base taking the trait, the lines
// that stand there are given instead after the bodies the walk does reach:
// a body between writing one of their members still writes it. The first
// phase grows every member line in the trait's place (the holder's members
// keep their order), and only the values and annotations come after.
struct TraitLines {
    // Which lines of a kind are given: every one, those standing where the
    // walk meets the implementation, the others, or none.
    enum class Give : std::uint8_t { all, standing, rest, none };

    TraitImpl* from = nullptr;
    std::unordered_set<std::string> const* written = nullptr;
    Give members = Give::standing;
    Give annotations = Give::standing;

    bool takes(VarAssignment& line) const {
        return gives(members, [&] { return standsHere(line); });
    }
    bool takes(Annotation const& annotation) const {
        return gives(annotations, [&] { return standsHere(annotation); });
    }

private:
    template <typename Stands>
    static bool gives(Give give, Stands&& stands) {
        switch (give) {
            case Give::all: return true;
            case Give::standing: return stands();
            case Give::rest: return !stands();
            case Give::none: return false;
        }
        return false;
    }
    bool standsHere(VarAssignment& line) const {
        detail::SegmentList const& segments = line.compactSegments();
        if (!written || segments.size() == 0) {
            return true;
        }
        std::string_view name = segments.front().lexeme;
        if (written->count(std::string(name)) != 0) {
            return false;
        }
        return detail::onlyDeclares(line) || written->count(detail::writtenBelow(name)) == 0;
    }
    bool standsHere(Annotation const& annotation) const {
        if (!written) {
            return true;
        }
        std::string name(1, '@');
        name.append(annotation.getNameToken().lexeme);
        return written->count(name) == 0;
    }
};

void bodyOf(TopoPathPtr const& path, Body& body, TraitLines const* trait_lines = nullptr) {
    if (!path || path->size() == 0) {
        return;
    }
    NodePtr const& node = path->lastElement().node;
    if (!node) {
        return;
    }
    auto take_model_like = [&](std::vector<AnnotationPtr> const& anns, std::vector<NodePtr> const& nodes) {
        for (auto const& annotation : anns) {
            if (annotation && annotation->getNameToken().lexeme != "doc" &&
                (!trait_lines || trait_lines->takes(*annotation))) {
                body.own_annotations.push_back(annotation);
            }
        }
        body.own_members.reserve(nodes.size());
        // A node of the assignment kind is an assignment: the cast shares the
        // member's ownership without locking its weak self-reference.
        for (auto const& member : nodes) {
            if (member && member->isVarAssignment() &&
                (!trait_lines || trait_lines->takes(static_cast<VarAssignment&>(*member)))) {
                body.own_members.push_back(std::static_pointer_cast<VarAssignment>(member));
            }
        }
    };
    if (ModelDeclPtr model = node->asModelDeclaration()) {
        take_model_like(model->getAnnotations(), model->getMembers());
        // Lines whose value an earlier analysis refused and left out of the
        // members: they still leave their members without a value.
        auto const& refused = model->valueRefusedLines();
        body.own_members.insert(body.own_members.end(), refused.begin(), refused.end());
    } else if (TraitImplPtr trait = node->asTraitImpl()) {
        TraitImpl& from = trait_lines && trait_lines->from ? *trait_lines->from : *trait;
        take_model_like(from.getAnnotations(), from.getMembers());
    } else if (VarAssignPtr assignment = node->asVarAssignment()) {
        // The path holds the assignment, so its lists outlive the body.
        body.annotations = &assignment->getAnnotations();
        body.members = &assignment->getNestedAssignments();
    }
}

// Read in place, without taking a share of the node: the growth asks it of
// every body it enters.
NodePtr const& lastNode(TopoPathPtr const& path) {
    static NodePtr const none;
    if (!path || path->size() == 0) {
        return none;
    }
    return path->lastElement().node;
}

// The place `path` was taken out at, or the size of `visited` when it was not there.
std::size_t removeFromVisited(SymbolTreeVisited& visited, TopoPathPtr const& path) {
    for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
        if (*it == path) {
            auto const removed = visited.erase(std::next(it).base());
            return static_cast<std::size_t>(removed - visited.begin());
        }
    }
    return visited.size();
}

// The bodies a body continues in, in growing order: a model's valid trait
// implementations (one a base takes on again too, standing here for the
// base's) and then its base model (short of `stop`), or the base of a
// trait implementation that is not already on the path (`onPath`).
template <typename OnPath>
std::vector<TopoPathPtr> inheritedBodies(TopoPathPtr const& path, ModelDeclPtr const& model, NodePtr const& last,
                                         ModelDeclPtr const& stop, OnPath&& onPath,
                                         std::vector<std::size_t> const* order = nullptr) {
    std::vector<TopoPathPtr> bodies;
    if (model) {
        auto const& traits = model->getTraits();
        for (std::size_t i = 0; i < traits.size(); ++i) {
            TraitImplPtr const& trait = traits[order ? (*order)[i] : i];
            if (trait && trait->isValid()) {
                bodies.push_back(TopologicalPath::extend(path, trait));
            }
        }
        ModelDeclPtr base = model->getExtends();
        if (base && base != stop) {
            bodies.push_back(TopologicalPath::extend(path, base));
        }
    } else if (TraitImplPtr trait = last ? last->asTraitImpl() : nullptr) {
        TraitImplPtr base = trait->getExtends();
        if (base && !onPath(*base)) {
            bodies.push_back(TopologicalPath::extend(path, base));
        }
    }
    return bodies;
}

// The member lists of a model and of the bodies it inherits, in the order
// in which their lines take precedence: the model, its trait
// implementations (each before its own base) and then its base model.
std::vector<std::vector<NodePtr> const*> chainBodies(ModelDeclPtr model) {
    std::vector<std::vector<NodePtr> const*> bodies;
    std::unordered_set<Node const*> seen;
    while (model && seen.insert(model.get()).second) {
        bodies.push_back(&model->getMembers());
        for (auto const& trait : model->getTraits()) {
            for (TraitImplPtr at = trait;
                 at && at->isValid() && !trait->isTakenByABase() && seen.insert(at.get()).second;
                 at = at->getExtends()) {
                bodies.push_back(&at->getMembers());
            }
        }
        model = model->getExtends();
    }
    return bodies;
}

// The declared type of the symbol that `names` lead to inside a value of
// `type`, as that type's own lines declare it; null where no line does. Each
// line of a model's bodies (its nested lines too) that names the start of the
// rest is a way on: a dotted line (`a.b.c becomes L1`) gives the symbol's
// type at once, a shorter one (`a becomes P2`) the type whose own lines are
// read for the rest, and these may narrow it further. Of the types the ways
// give, the narrowest stands, as the value is grown; where they disagree, the
// longest line's (the model's own before its bases').
// The lines of a model's bodies (in the order of chainBodies), or of a line's
// block, by the names of their paths: one step per segment, made once for
// each, so that a path is followed one name at a time however many lines
// share its start.
struct LinePaths {
    std::unordered_map<std::string_view, std::unique_ptr<LinePaths>> next;
    std::vector<VarAssignment*> lines;
};
using KnownLines = std::unordered_map<Node const*, LinePaths>;

void indexLine(LinePaths& paths, NodePtr const& member) {
    if (!member || !member->isVarAssignment()) {
        return;
    }
    auto* line = static_cast<VarAssignment*>(member.get());
    LinePaths* at = &paths;
    for (detail::TokenView segment : line->compactSegments()) {
        std::unique_ptr<LinePaths>& step = at->next[segment.lexeme];
        if (!step) {
            step = std::make_unique<LinePaths>();
        }
        at = step.get();
    }
    if (at != &paths) {
        at->lines.push_back(line);
    }
}

LinePaths const& linePathsOf(KnownLines& known, ModelDeclPtr const& model) {
    auto [at, fresh] = known.try_emplace(model.get());
    if (fresh) {
        for (auto const* members : chainBodies(model)) {
            for (auto const& member : *members) {
                indexLine(at->second, member);
            }
        }
    }
    return at->second;
}

LinePaths const& nestedPathsOf(KnownLines& known, VarAssignment& line) {
    auto [at, fresh] = known.try_emplace(&line);
    if (fresh) {
        for (auto const& nested : line.getNestedAssignments()) {
            indexLine(at->second, nested);
        }
    }
    return at->second;
}

TypePtr typeAlong(TypePtr type, std::vector<std::string> const& names, KnownLines& known) {
    // A way from a model at a position of `names`: the type of the line
    // taken, and the position after its segments.
    struct Way {
        TypePtr type;
        std::size_t next;
    };
    using State = std::pair<ModelDeclaration const*, std::size_t>;
    std::map<State, std::vector<Way>> ways;
    std::vector<std::pair<ModelDeclPtr, std::size_t>> pending;
    auto enter = [&](TypePtr const& at_type, std::size_t at) -> std::optional<State> {
        ModelDeclPtr model = at_type ? at_type->asModelDeclaration() : nullptr;
        if (!model) {
            return std::nullopt;
        }
        State state{model.get(), at};
        if (ways.try_emplace(state).second) {
            pending.emplace_back(std::move(model), at);
        }
        return state;
    };
    if (names.empty()) {
        return type;
    }
    const std::optional<State> start = enter(type, 0);
    if (!start) {
        return nullptr;
    }
    while (!pending.empty()) {
        auto [model, at] = std::move(pending.back());
        pending.pop_back();
        std::vector<Way> found;
        // Lines with the number of names they matched before their own
        // segments; a nested line continues its outer line's path.
        // Blocks whose lines continue the path from a position.
        std::vector<std::pair<LinePaths const*, std::size_t>> blocks{{&linePathsOf(known, model), at}};
        while (!blocks.empty()) {
            auto [step, from] = blocks.back();
            blocks.pop_back();
            for (std::size_t i = from; step && i < names.size(); ++i) {
                auto next = step->next.find(names[i]);
                if (next == step->next.end()) {
                    break;
                }
                step = next->second.get();
                for (VarAssignment* line : step->lines) {
                    if (!line->isValid()) {
                        continue;
                    }
                    if (line->hasDeclaredType()) {
                        found.push_back({line->getType(), i + 1});
                    }
                    if (i + 1 < names.size() && !line->getNestedAssignments().empty()) {
                        blocks.emplace_back(&nestedPathsOf(known, *line), i + 1);
                    }
                }
            }
        }
        // The longest line first; among lines as long, the first met.
        std::stable_sort(found.begin(), found.end(), [](Way const& x, Way const& y) { return x.next > y.next; });
        for (Way const& way : found) {
            if (way.next < names.size()) {
                enter(way.type, way.next);
            }
        }
        ways[{model.get(), at}] = std::move(found);
    }
    // Every way moves further along the names: the states are settled from
    // the last position back.
    std::map<State, TypePtr> settled;
    std::vector<State> order;
    order.reserve(ways.size());
    for (auto const& [state, unused] : ways) {
        order.push_back(state);
    }
    std::stable_sort(order.begin(), order.end(), [](State const& x, State const& y) { return x.second > y.second; });
    for (State const& state : order) {
        TypePtr narrowest;
        for (Way const& way : ways[state]) {
            TypePtr given = way.type;
            if (way.next < names.size()) {
                ModelDeclPtr model = given ? given->asModelDeclaration() : nullptr;
                auto known = model ? settled.find({model.get(), way.next}) : settled.end();
                given = known != settled.end() ? known->second : nullptr;
            }
            if (given && (!narrowest || (given->isAssignableTo(narrowest) && !narrowest->isAssignableTo(given)))) {
                narrowest = std::move(given);
            }
        }
        settled[state] = std::move(narrowest);
    }
    return settled[*start];
}

// The model whose members the values of a symbol declared by `declaration`
// are grown from: its declared type, where that is a model, not a trait, and
// the line has members to declare. Null for every other line.
ModelDeclPtr grownModelOf(VarAssignment& declaration) {
    TypePtr type = declaration.getType();
    ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
    if (!model || model->isTrait() || declaration.getLhsDeclarations().empty()) {
        return nullptr;
    }
    return model;
}

// Whether `nearer` gives its symbol a type that goes further than the type
// `further` gives it.
bool narrowsFurther(VarAssignment& nearer, VarAssignment& further) {
    TypePtr nearer_type = nearer.getType();
    TypePtr further_type = further.getType();
    return nearer_type && further_type && nearer_type != further_type && nearer_type->isAssignableTo(further_type) &&
           !further_type->isAssignableTo(nearer_type);
}

// The stop model for walking the type of a member: the type it had before,
// for a `becomes` line that gives an inherited member a subtype.
ModelDeclPtr stopFor(VarAssignPtr const& member) {
    if (member->operatorType() != TokenType::Becomes) {
        return nullptr;
    }
    auto& declarations = member->getLhsDeclarations();
    if (declarations.empty() || !declarations.back()) {
        return nullptr;
    }
    TypePtr type = declarations.back()->getType();
    return type ? type->asModelDeclaration() : nullptr;
}

// The number of leading elements of a path that belong to its root node when
// that root is a document-level variable: the root's tree node stands for them.
std::size_t rootVariableElements(TopoPathPtr const& path) {
    const std::size_t n = path->size();
    if (n == 0 || !path->elementAt(0).node || !path->elementAt(0).node->isVarAssignment()) {
        return 0;
    }
    NodePtr const& root = path->elementAt(0).node;
    std::size_t count = 0;
    while (count < n && path->elementAt(count).node == root) {
        ++count;
    }
    return count;
}


// Walks a tree from `start` in pre-order with a loop, so that a tree as deep
// as the models contain each other cannot exhaust the stack. `enter(node,
// before)` does a node's own work, sets `before` to the size of `path` before
// it appended to it (when it did), and answers whether the node's children
// are walked. Once a node is done, with its children, the elements it
// appended are trimmed again.
template <typename TreeNode, typename Children, typename Enter>
void walkWithPath(TreeNode* start, TopologicalPath& path, Children&& children_of, Enter&& enter) {
    constexpr std::size_t nothing_appended = static_cast<std::size_t>(-1);
    struct Pending {
        TreeNode* node;
        std::size_t next;
        std::size_t before;
    };
    std::vector<Pending> pending;
    auto finish = [&path](std::size_t before) {
        if (before != nothing_appended && path.size() > before) {
            path.trimTrailingRepeats();
        }
    };
    auto open = [&](TreeNode* node, std::string const* name) {
        std::size_t before = nothing_appended;
        // An `enter` that asks is told the node's depth below the start and
        // its name (none for the start).
        bool entered = false;
        if constexpr (std::is_invocable_v<Enter&, TreeNode&, std::size_t&, std::size_t, std::string const*>) {
            entered = enter(*node, before, pending.size(), name);
        } else {
            entered = enter(*node, before);
        }
        if (entered) {
            pending.push_back(Pending{node, 0, before});
        } else {
            finish(before);
        }
    };
    open(start, nullptr);
    while (!pending.empty()) {
        Pending& top = pending.back();
        auto const& children = children_of(*top.node);
        if (top.next < children.size()) {
            auto const& child = children[top.next++];
            open(child.second.get(), &child.first);
            continue;
        }
        const std::size_t before = top.before;
        pending.pop_back();
        finish(before);
    }
}

// `ModelDeclaration::isEmpty` for many models at once. A model is empty when
// it is valid and no model it reaches (its valid base, its trait models, the
// model types of its attributes) breaks a rule on its own; the answer of
// every model reached is kept, so that a chain of models containing each
// other is walked once rather than once from each of its models. Models that
// reach each other in a circle share one answer, found when the circle is
// closed (strongly connected components, in a loop rather than by recursion).
// Nothing may change validity, members or types while one is in use.
class EmptyModels {
public:
    bool isEmpty(ModelDeclaration& model) { return model.isValid() && reachesNoFault(&model); }

private:
    struct Mark {
        std::size_t index = 0;
        std::size_t low = 0;
        bool on_stack = false;
        bool good = true;
    };
    struct Pending {
        ModelDeclaration* model;
        std::vector<ModelDeclaration*> next_models;
        std::size_t next = 0;
    };

    // Whether the model keeps every rule on its own; the models it reaches go
    // to `out`.
    static bool keepsRules(ModelDeclaration& model, std::vector<ModelDeclaration*>& out) {
        ModelDeclPtr base = model.getExtends();
        if (base && base->isValid()) {
            out.push_back(base.get());
        }
        for (auto const& trait : model.getTraits()) {
            if (!trait || !trait->isValid()) {
                return false;
            }
            if (ModelDeclPtr trait_model = trait->getTraitModel()) {
                if (!trait_model->isValid()) {
                    return false;
                }
                out.push_back(trait_model.get());
            }
        }
        for (auto const& member : model.getMembers()) {
            if (!member || !member->isValid()) {
                return false;
            }
            if (!member->isVarAssignment()) {
                continue;
            }
            auto& assignment = static_cast<VarAssignment&>(*member);
            TypePtr type = assignment.getType();
            ModelDeclPtr type_model = type ? type->asModelDeclaration() : nullptr;
            if (!type_model || assignment.getValue() || !assignment.getNestedAssignments().empty() ||
                !type_model->isValid()) {
                return false;
            }
            out.push_back(type_model.get());
        }
        return true;
    }

    void open(ModelDeclaration* model) {
        Mark& mark = marks[model];
        mark.index = mark.low = counter++;
        mark.on_stack = true;
        Pending pending{model, {}, 0};
        mark.good = keepsRules(*model, pending.next_models);
        if (!mark.good) {
            // The answer is known: the models it reaches need no walk.
            pending.next_models.clear();
        }
        component.push_back(model);
        walk.push_back(std::move(pending));
    }

    bool reachesNoFault(ModelDeclaration* root) {
        if (auto it = answers.find(root); it != answers.end()) {
            return it->second;
        }
        open(root);
        while (!walk.empty()) {
            Pending& top = walk.back();
            Mark& mark = marks[top.model];
            if (top.next < top.next_models.size()) {
                ModelDeclaration* next = top.next_models[top.next++];
                if (auto answer = answers.find(next); answer != answers.end()) {
                    mark.good = mark.good && answer->second;
                } else if (auto seen = marks.find(next); seen == marks.end()) {
                    open(next);
                } else if (seen->second.on_stack) {
                    mark.low = std::min(mark.low, seen->second.index);
                }
                continue;
            }
            ModelDeclaration* done = top.model;
            const std::size_t low = mark.low;
            const bool good = mark.good;
            const bool closes = mark.low == mark.index;
            walk.pop_back();
            if (!walk.empty()) {
                Mark& parent = marks[walk.back().model];
                parent.low = std::min(parent.low, low);
                parent.good = parent.good && good;
            }
            if (!closes) {
                continue;
            }
            // Every model of the circle closed here reaches every other one.
            std::size_t first = component.size();
            bool all_good = true;
            do {
                --first;
                all_good = all_good && marks[component[first]].good;
            } while (component[first] != done);
            for (std::size_t i = first; i < component.size(); ++i) {
                answers.emplace(component[i], all_good);
                marks.erase(component[i]);
            }
            component.resize(first);
        }
        return answers.at(root);
    }

    std::unordered_map<ModelDeclaration*, Mark> marks;
    std::unordered_map<ModelDeclaration*, bool> answers;
    std::vector<ModelDeclaration*> component;
    std::vector<Pending> walk;
    std::size_t counter = 0;
};
}  // namespace

struct SymbolTreeNode::Common {
    std::weak_ptr<SymbolTree> tree;
    std::shared_ptr<ErrorReporter> reporter;
    // The holders whose first phase took the gathered lines of a chain whose
    // levels narrow a member: the second phase takes the same lines for
    // them, and walks for every other holder, as the first phase did.
    mutable std::unordered_set<SymbolTreeNode const*> narrowed_holders;
    // Likewise the holders that took the lines of a model gathered for the
    // long chain of traits it takes, its chain of bases being short.
    mutable std::unordered_set<SymbolTreeNode const*> trait_chain_holders;
};

SymTreeNodePtr SymbolTreeNode::create(std::weak_ptr<SymbolTree> tree, std::shared_ptr<ErrorReporter> reporter) {
    // Trees have a node per symbol: node and count in one block.
    SymTreeNodePtr node = detail::makeNode<SymbolTreeNode>([](void* memory) { new (memory) SymbolTreeNode(); });
    node->common = std::make_shared<Common const>(Common{std::move(tree), std::move(reporter), {}, {}});
    return node;
}

namespace {

// Most nodes have a handful of children and annotations, found faster by a
// scan than by hashing; an index by name is built once a node has more than
// this many, so that wide nodes (a model with thousands of attributes) stay
// linear.
constexpr std::size_t scan_limit = 8;

// Looked up by the name as read, without a string made for each lookup.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
};
using NameMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;
using NameIndex = std::unique_ptr<NameMap>;

template <typename T>
std::size_t findNamed(std::vector<std::pair<std::string, T>> const& entries, NameIndex const& index,
                      std::string_view name) {
    if (!index) {
        // The names of one node's members mostly share a few lengths: their
        // first letter tells most apart before the rest is compared.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::string const& held = entries[i].first;
            if (held.size() == name.size() && (name.empty() || (held[0] == name[0] && held == name))) {
                return i;
            }
        }
        return entries.size();
    }
    auto it = index->find(name);
    return it == index->end() ? entries.size() : it->second;
}

// Appends an entry whose name is not there yet, keeping the index; `slot()`
// gives the place of an index to be made.
template <typename T, typename Slot>
void addNamed(std::vector<std::pair<std::string, T>>& entries, NameIndex const& index, Slot&& slot,
              std::string_view name, T value) {
    entries.emplace_back(std::string(name), std::move(value));
    if (index) {
        index->emplace(entries.back().first, entries.size() - 1);
    } else if (entries.size() > scan_limit) {
        NameIndex& made = slot();
        made = std::make_unique<NameMap>();
        made->reserve(entries.size() * 2);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            made->emplace(entries[i].first, i);
        }
    }
}

NameIndex const no_index;

}  // namespace

struct SymbolTreeNode::Extras {
    NameIndex children;
    AnnotationPaths annotation_paths;
    NameIndex annotations;
};

SymTreePtr SymbolTreeNode::lockTree() const { return common ? common->tree.lock() : nullptr; }

bool SymbolTreeNode::treeGone() const { return !common || common->tree.expired(); }

ErrorReporter* SymbolTreeNode::reporter() const { return common ? common->reporter.get() : nullptr; }

SymTreeNodePtr SymbolTreeNode::sibling() const {
    SymTreeNodePtr node = detail::makeNode<SymbolTreeNode>([](void* memory) { new (memory) SymbolTreeNode(); });
    node->common = common;
    return node;
}

SymbolTreeNode::AnnotationPaths const& SymbolTreeNode::annotationPaths() const {
    static AnnotationPaths const none;
    return extras ? extras->annotation_paths : none;
}

// Defined where the record of name indexes is complete. A tree is as deep as
// the models contain each other: its nodes are released in a loop, not by
// nested destructors. A node that someone else still holds keeps its children.
SymbolTreeNode::~SymbolTreeNode() {
    // Only children still held are listed: a node released by this loop
    // has given its children up already, and its own release lists none.
    // A child with no children of its own, or held elsewhere too, is let go
    // with this node's list: most nodes are leaves, and a node whose
    // children all are takes no list at all.
    std::vector<SymTreeNodePtr> pending;
    for (auto& entry : children) {
        if (entry.second && entry.second.use_count() == 1 && !entry.second->children.empty()) {
            pending.push_back(std::move(entry.second));
        }
    }
    while (!pending.empty()) {
        SymTreeNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
            for (auto& entry : node->children) {
                if (entry.second) pending.push_back(std::move(entry.second));
            }
        }
    }
}

SymbolTreeNode::Extras& SymbolTreeNode::extrasMade() {
    if (!extras) {
        extras = std::make_unique<Extras>();
    }
    return *extras;
}

SymbolTreeNode* SymbolTreeNode::child(std::string_view name) const {
    const std::size_t at = findNamed(children, extras ? extras->children : no_index, name);
    return at == children.size() ? nullptr : children[at].second.get();
}

SymbolTreeNode* SymbolTreeNode::childOrCreate(std::string_view name) {
    if (SymbolTreeNode* existing = child(name)) {
        return existing;
    }
    SymTreeNodePtr created = sibling();
    SymbolTreeNode* node = created.get();
    addNamed(
        children, extras ? extras->children : no_index, [this]() -> NameIndex& { return extrasMade().children; }, name,
        std::move(created));
    return node;
}

// What the growth of one body's max paths has done so far, kept on the
// nodes themselves under a number of the growth's own, so that a body costs
// no allocation; or, for a caller that hands in sets, in those. A node's max
// path is set once and never changes, so the path it holds is one this
// growth made exactly when the growth stamped the node.
class SymbolTreeNode::BodyMarks {
public:
    BodyMarks() : number(next_number.fetch_add(1, std::memory_order_relaxed)) {}
    BodyMarks(std::unordered_set<TopoPathPtr>& created_paths, std::unordered_set<SymbolTreeNode*>& assigned_nodes)
        : created_paths(&created_paths), assigned_nodes(&assigned_nodes) {}

    bool madeMaxPathOf(SymbolTreeNode const& node) const {
        return created_paths ? created_paths->count(node.max_path) != 0 : node.body_marks == ((number << 1) | 1);
    }
    // Only for a node this growth has just given a value.
    void markMaxPath(SymbolTreeNode& node) {
        if (created_paths) {
            created_paths->insert(node.max_path);
        } else {
            node.body_marks = (number << 1) | 1;
        }
    }
    bool assigned(SymbolTreeNode& node) const {
        return assigned_nodes ? assigned_nodes->count(&node) != 0 : (node.body_marks >> 1) == number;
    }
    void markAssigned(SymbolTreeNode& node) {
        if (assigned_nodes) {
            assigned_nodes->insert(&node);
        } else {
            node.body_marks = number << 1;
        }
    }

private:
    // Unique over every tree and thread; 0 is left for "none". Numbers keep
    // below 2^63, so shifting one up loses nothing.
    static inline std::atomic<std::uint64_t> next_number{1};
    std::uint64_t number = 0;
    std::unordered_set<TopoPathPtr>* created_paths = nullptr;
    std::unordered_set<SymbolTreeNode*>* assigned_nodes = nullptr;
};

// ---- first phase -----------------------------------------------------------

SymbolTreeNode* SymbolTreeNode::branchOrCreate(VarAssignment const& member) {
    SymbolTreeNode* node = this;
    for (detail::TokenView segment : member.compactSegments()) {
        node = node->childOrCreate(segment.lexeme);
    }
    return node;
}

SymbolTreeNode* SymbolTreeNode::grownBranchOf(TopoPathPtr const& path, VarAssignPtr const& member, BodyMarks const* own,
                                              bool& valued) {
    SymbolTreeNode* node = this;
    for (detail::TokenView segment : member->compactSegments()) {
        SymbolTreeNode* next = node->child(segment.lexeme);
        if (!next) {
            SPDLOG_ERROR("Missing branch for {}", TopologicalPath::extend(path, member)->toString());
            return nullptr;
        }
        node = next;
        if (node->max_path && (!own || !own->madeMaxPathOf(*node))) {
            valued = true;
        }
    }
    return node;
}

// One pending step of a growth. Entering a body grows its own lines in
// place and leaves three steps: the types of its lines (with their nested
// lines), the bodies it inherits, and the leaving of the body. The steps of a
// line are taken before the rest of its body, so the order is the one of a
// walk that descends into each line as it comes to it. The growth of values
// takes the lines of the inherited bodies at once as well, and leaves the
// types of each body between the tracking and the leaving of that body.
struct SymbolTreeNode::GrowthStep {
    enum class Kind { Enter, Types, Inherited, Track, Leave };
    Kind kind = Kind::Enter;
    SymbolTreeNode* node = nullptr;
    TopoPathPtr path;
    // Enter and Inherited: the model whose base is not followed.
    ModelDeclPtr stop;
    // Inherited, Track and Leave: the model of the body, or the trait
    // implementation, and the body's last node.
    ModelDeclPtr model;
    NodePtr last;
    // Types: the lines walked, held by `body` or by the path, and the next one.
    std::unique_ptr<Body> body;
    std::vector<VarAssignPtr> const* members = nullptr;
    std::size_t next = 0;
    // Types, first phase: whether the dotted lines are walked (first) or the
    // lines of one name (after them).
    bool dotted = true;
    // Inherited: the bodies, listed when the step is first taken.
    std::vector<TopoPathPtr> bodies;
    bool listed = false;
    // Enter: the body is one the holder inherits, reached by its walk.
    bool inherited = false;
    // Enter and Inherited: a body of the tail of a holder's chain, walked
    // after the chain's gathered lines, or one it inherits.
    bool from_tail = false;
};

class SymbolTreeNode::Growth {
public:
    // `max_paths`: the second phase. The models that end the paths in
    // `visited`, and the trait implementations on the way, are indexed, so
    // that a deep body does not scan them again at every level.
    Growth(bool max_paths, SymbolTreeVisited& visited) : max_paths(max_paths), visited(visited) {
        for (TopoPathPtr const& path : visited) {
            if (NodePtr const& last = lastNode(path)) {
                ++models_reached[last.get()];
            }
        }
    }

    void run(GrowthStep first) {
        if (first.path) {
            // Read before the steps run (which may grow other trees): one
            // list serves every growth.
            thread_local std::vector<TopologicalPath::Element const*> elements;
            first.path->elementsInto(elements);
            for (auto const* element : elements) {
                if (element->node && element->node->getNodeType() == NodeType::TraitImpl) {
                    ++traits_on_path[element->node.get()];
                }
            }
        }
        // Room for the few steps most growths stack at once.
        steps.reserve(8);
        steps.push_back(std::move(first));
        while (!steps.empty() && !past_limit) {
            GrowthStep step = std::move(steps.back());
            steps.pop_back();
            switch (step.kind) {
                case GrowthStep::Kind::Enter: enter(step); break;
                case GrowthStep::Kind::Types: types(step); break;
                case GrowthStep::Kind::Inherited: inherited(step); break;
                case GrowthStep::Kind::Track: track(step.path, step.model, step.last); break;
                case GrowthStep::Kind::Leave:
                    if (step.model && step.node && !deferred.empty()) {
                        growDeferred(*step.node, *step.model, false);
                    }
                    leave(step);
                    break;
            }
        }
    }

    bool pastLimit() const { return past_limit; }

    static GrowthStep enterStep(SymbolTreeNode* node, TopoPathPtr path, ModelDeclPtr stop) {
        GrowthStep step;
        step.kind = GrowthStep::Kind::Enter;
        step.node = node;
        step.path = std::move(path);
        step.stop = std::move(stop);
        return step;
    }

    static GrowthStep typesStep(SymbolTreeNode* node, TopoPathPtr path, std::vector<VarAssignPtr> const* members) {
        GrowthStep step;
        step.kind = GrowthStep::Kind::Types;
        step.node = node;
        step.path = std::move(path);
        step.members = members;
        return step;
    }

private:
    static bool holds(std::unordered_map<Node const*, std::size_t> const& counts, Node const* node) {
        auto it = counts.find(node);
        return it != counts.end() && it->second != 0;
    }

    static void drop(std::unordered_map<Node const*, std::size_t>& counts, Node const* node) {
        auto it = counts.find(node);
        if (it != counts.end() && --it->second == 0) {
            counts.erase(it);
        }
    }

    void enter(GrowthStep& step) {
        TopoPathPtr const& path = step.path;
        SymbolTreeNode& node = *step.node;
        if (!path || path->size() == 0) {
            return;
        }
        NodePtr const& last = lastNode(path);
        if (path->size() == 1 && last && last->isVarAssignment()) {
            if (max_paths) {
                node.max_path = TopologicalPath::prefixOf(path, 0);
            } else {
                node.declaration = last->asVarAssignment();
            }
            return;
        }
        if (max_paths) {
            enterValues(step);
            return;
        }
        ModelDeclPtr model = last ? last->asModelDeclaration() : nullptr;
        // Members and annotations the holder has already (written by outer
        // lines, or its own) are kept: the chain's lines add what is not
        // there yet, as its walk would; such a holder walks the chain where
        // that is cheaper than the paths of the lines' bodies.
        ChainLines const* chain = nullptr;
        if (!node.children.empty() || !node.annotationPaths().empty()) {
            // A walk already begun goes on down the bases where their lines
            // add to the holder's as their walk would: no member of a model
            // type they grow was declared by a line that grows it already.
            if (model && !step.stop && path->size() >= 2) {
                chain = !step.inherited ? plainChainOf(*model) : step.from_tail ? chainInWalk(*model, *path) : nullptr;
                chain = chain && prefixesCheap(*chain, path->size(), false) &&
                                (!step.inherited || growsAsWalked(node, *chain))
                            ? chain
                            : nullptr;
            }
        } else if (model && !step.stop && path->size() >= 2) {
            // Only a holder with nothing of its own takes the lines of a
            // chain whose levels narrow a member (see narrowedChainOf).
            // So does the chain of a model gathered for the long chain of
            // traits it takes.
            chain = plainChainOf(*model, true, true);
            if (chain && node.common) {
                if (chain->narrowed) {
                    node.common->narrowed_holders.insert(&node);
                }
                if (shortChain(*model)) {
                    node.common->trait_chain_holders.insert(&node);
                }
            }
        }
        if (chain) {
            std::size_t deepest = 0;
            std::vector<SymbolTreeNode*> objects_below;
            for (ChainLines::Line const& line : chain->lines) {
                SymbolTreeNode* child = node.childOrCreate(line.name);
                if (line.declaration && !child->declaration) {
                    child->declaration = line.declaration;
                }
                if (line.grown) {
                    deepest = std::max(deepest, line.declaration_body);
                    objects_below.push_back(child);
                }
            }
            // The nodes the lines below a member make in the body that
            // declares it, before the member's type is grown.
            for (ChainLines::Below const& below : chain->below) {
                if (below.before_growth) {
                    node.child(below.name)->childOrCreate(below.member);
                }
            }
            for (ChainLines::Annotation const& annotation : chain->annotations) {
                deepest = std::max(deepest, annotation.body);
            }
            for (SymbolTreeNode* child : objects_below) {
                if (++objects > Limits::max_objects) {
                    reportObjectLimit(node, *child->declaration);
                    return;
                }
            }
            // The tail's path and the paths of the lines are prefixes of
            // one: the checks of the sort pass over the steps they share.
            const bool tail = chain->tail != ChainLines::no_tail;
            deepest = tail ? std::max(deepest, chain->tail) : deepest;
            TopoPathPtr through = pathThrough(path, *model, deepest);
            // The bodies not gathered are walked after the types of the
            // gathered lines are grown, as the walk of the bodies above
            // grows those first.
            if (tail) {
                steps.push_back(enterStep(&node, bodyPath(through, path->size(), chain->tail, deepest), nullptr));
                steps.back().inherited = true;
                steps.back().from_tail = true;
            }
            // The members of a model type are grown one after the other,
            // in the order of their lines, each from its declaring line
            // reached through the bases (shared by every holder).
            for (std::size_t i = chain->lines.size(), o = objects_below.size(); i-- > 0;) {
                ChainLines::Line const& line = chain->lines[i];
                if (!line.grown) {
                    continue;
                }
                SymbolTreeNode* child = objects_below[--o];
                TopoPathPtr member_path = TopologicalPath::extend(
                    linePath(*chain, through, path->size(), line.declaration_body, line.declaration_trait, deepest),
                    line.declaration);
                steps.push_back(enterStep(child, TopologicalPath::extend(member_path, line.grown), nullptr));
            }
            for (ChainLines::Annotation const& annotation : chain->annotations) {
                AnnotationPaths const& known = node.annotationPaths();
                if (!known.empty() && findNamed(known, node.extras ? node.extras->annotations : no_index,
                                                annotation.name) != known.size()) {
                    continue;
                }
                Extras& made = node.extrasMade();
                addNamed(
                    made.annotation_paths, made.annotations, [&made]() -> NameIndex& { return made.annotations; },
                    annotation.name,
                    TopologicalPath::extend(
                        linePath(*chain, through, path->size(), annotation.body, annotation.trait, deepest),
                        annotation.annotation));
            }
            return;
        }
        if (model) {
            // A model body reached again through itself.
            if (holds(models_reached, model.get())) {
                reportCycle(node, path);
                return;
            }
            track(path, model, last);
        }
        const bool trait = last && last->getNodeType() == NodeType::TraitImpl;
        if (trait) {
            track(path, nullptr, last);
        }

        auto body = std::make_unique<Body>();
        TraitLines trait_lines;
        if (trait) {
            trait_lines = grownLinesOf(static_cast<TraitImpl&>(*last));
            deferRest(&node, path, static_cast<TraitImpl&>(*last), trait_lines);
        }
        bodyOf(path, *body, trait && trait_lines.from != last.get() ? &trait_lines : nullptr);
        node.grow_branches_from_members(path, *body->annotations, *body->members);
        if (model) {
            claimTraitLinesBelowMembers(node, path, *model);
        }

        if (model || trait) {
            steps.push_back(trackingStep(GrowthStep::Kind::Leave, path, model, last));
            steps.back().node = &node;
        }
        GrowthStep inheriting;
        inheriting.kind = GrowthStep::Kind::Inherited;
        inheriting.node = step.node;
        inheriting.path = path;
        inheriting.stop = step.stop;
        inheriting.from_tail = step.from_tail;
        inheriting.model = model;
        inheriting.last = last;
        steps.push_back(std::move(inheriting));
        GrowthStep typing = typesStep(step.node, path, body->members);
        typing.body = std::move(body);
        steps.push_back(std::move(typing));
    }

    // The values of a node: the lines of its body and of the bodies that
    // body inherits (its traits and base models), and then, one member
    // after the other, the values of the members below it. Every line that
    // an outer body (the node's own bodies, or those of a node above it)
    // writes for a member or below it is taken before the member's type is
    // grown, whichever line declares that type: a member narrowed with
    // `becomes` by an outer body, dotted or nested, gets its narrower type's
    // defaults only where no outer line assigned. A member's type is grown
    // once, as a whole chain, from the declaration its node holds; a member
    // that received a whole value is not grown. Each node is grown once,
    // from its parent, so the growth ends with the tree of the first phase;
    // a member where that phase met a model again through itself is left
    // out, and a model met again in one node's own chain is not entered.
    void enterValues(GrowthStep& step) {
        SymbolTreeNode& node = *step.node;
        // The walk of a node's values holds only the node's own bodies: the
        // models of its path, where the first phase met one again in the
        // node's chain, tell where that phase's walk ended.
        ModelsOnPath on_path(*this, node.closes_circle && chainTakesATraitAgain(step.path) ? &step.path : nullptr);
        struct Open {
            TopoPathPtr path;
            ModelDeclPtr model;
            NodePtr last;
            std::vector<TopoPathPtr> bodies;
            std::size_t next = 0;
        };
        std::vector<Open> open;
        // Whether the walk is one of the tail of the node's chain.
        bool from_tail = false;
        auto begin = [&](TopoPathPtr const& first, bool inherited) {
            // A base of a chain's tail whose chain's lines are gathered gives
            // them at once, and the walk goes on from its own tail.
            TopoPathPtr const* at_path = &first;
            TopoPathPtr walked_on;
            while (inherited && from_tail && *at_path && !step.stop) {
                NodePtr const& at = lastNode(*at_path);
                TopoPathPtr next;
                if (!at || !at->isModelDeclaration() || holds(models_reached, at.get()) ||
                    !valuesFromChain(node, *at_path, step.stop, true, next)) {
                    break;
                }
                walked_on = std::move(next);
                at_path = &walked_on;
            }
            TopoPathPtr const& path = *at_path;
            if (!path) {
                return;
            }
            NodePtr const& last = lastNode(path);
            ModelDeclPtr model = last ? last->asModelDeclaration() : nullptr;
            if (model && heldByTheWalk(model.get())) {
                return;  // a model body reached again through itself
            }
            const bool tracked = model || (last && last->getNodeType() == NodeType::TraitImpl);
            if (tracked) {
                track(path, model, last);
            }
            Body body;
            TraitLines trait_lines;
            const bool trait = !model && tracked;
            if (trait) {
                trait_lines = walkedLinesOf(static_cast<TraitImpl&>(*last));
                deferRest(&node, path, static_cast<TraitImpl&>(*last), trait_lines);
            }
            bodyOf(path, body, trait && trait_lines.from != last.get() ? &trait_lines : nullptr);
            BodyMarks marks;
            node.growMaxPathsFromMembers(path, *body.members, marks, &declared);
            Open opened{path, model, tracked ? last : nullptr, {}, 0};
            opened.bodies = inheritedBodies(path, model, last, step.stop,
                                            [this](Node const& base) { return holds(traits_on_path, &base); });
            open.push_back(std::move(opened));
        };
        TopoPathPtr walked_on;
        if (!valuesFromChain(node, step.path, step.stop, false, walked_on)) {
            begin(step.path, false);
        } else if (walked_on) {
            // The bodies of the chain not gathered.
            from_tail = true;
            begin(walked_on, true);
        }
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next < top.bodies.size()) {
                TopoPathPtr body = top.bodies[top.next++];
                begin(body, true);
                continue;
            }
            if (top.model && !deferred.empty()) {
                growDeferred(node, *top.model, true);  // the lines standing where the walk could not reach
            }
            if (top.model || top.last) {
                leave(trackingStep(GrowthStep::Kind::Leave, top.path, top.model, top.last));
            }
            open.pop_back();
        }
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            SymbolTreeNode& child = *it->second;
            if (child.closes_cycle) {
                continue;  // reported, and left without members, by the first phase
            }
            if (child.max_path) {
                checkKeptValue(child);
                continue;
            }
            auto found = declared.find(&child);
            if (found == declared.end()) {
                continue;
            }
            TopoPathPtr declared_at = std::move(found->second);
            declared.erase(found);
            ModelDeclPtr model = grownModelOf(*child.declaration);
            steps.push_back(enterStep(&child, TopologicalPath::extend(declared_at, model), nullptr));
        }
    }

    // The lines a member of a model type is grown from, gathered once per
    // model rather than walked down its chain of bases again for every
    // member of that type (a chain as deep as the text and as many members
    // as the text would cost their product). Only chains whose lines are
    // plain are gathered: lines of one name each, without nested lines or
    // annotations, of no model type, valid and with no value the member's
    // declared type refuses. The bodies of the traits a model of
    // the chain takes are gathered with it, in the order of the walk (the
    // model, each trait before the traits it extends, then the base); their
    // lines are shared by every holder the same way. For such lines the
    // growth does nothing but make a node per name, give it the first line
    // that declares its type and the path of the first line that gives it a
    // value, and the path of each model annotation name's first, in the
    // order of the walk; every other chain is walked as before.
    struct ChainLines {
        static constexpr std::size_t no_trait = static_cast<std::size_t>(-1);
        // A trait implementation's body: the `depth`-th of the chain of
        // implementations (the one taken, then those it extends) that the
        // model of body `body` takes. The chain's steps are made once and
        // held by every holder's path through it.
        struct TraitBody {
            std::size_t body = 0;
            std::size_t depth = 0;
            TopologicalPath::StepsPtr impls;
        };
        struct Line {
            std::string name;
            VarAssignPtr declaration;
            VarAssignPtr value;
            // The body of `value`: 0 for the model, 1 for its base, ...
            std::size_t body = 0;
            // The body of `declaration`, counted the same way.
            std::size_t declaration_body = 0;
            // The model the member's values grow from, for a line of a model
            // type (null for a number, a text or an array).
            ModelDeclPtr grown;
            // The trait bodies `value` and `declaration` are lines of
            // (no_trait for the model of their body).
            std::size_t value_trait = no_trait;
            std::size_t declaration_trait = no_trait;
            // Whether more than one line declares the member (of a model
            // type, narrowed with `becomes`): `declaration`, the first, is
            // the one the walk keeps, as none narrows further.
            bool narrowed = false;
        };
        // The model annotations, each name's first.
        struct Annotation {
            std::string name;
            AnnotationPtr annotation;
            std::size_t body = 0;
            std::size_t trait = no_trait;
        };
        // The lines of one name that analysis refused (a member declared
        // again): the walk gives them no node, and in the second phase
        // marks the member's lack of a value as reported, and the member
        // as refused where no value reached it before. `gives` and
        // `gives_nothing` split them by whether they gave a value (or lost
        // one). The lines of a chain's own bodies are followed by those of
        // the chain below, shared with it: each run is marked reported
        // once, as the marks of every holder are the same, and a chain
        // gathered from its base's costs its own lines alone.
        struct RefusedLines {
            std::vector<VarAssignment*> gives;
            std::vector<VarAssignment*> gives_nothing;
            std::shared_ptr<RefusedLines const> below;
            mutable bool gives_reported = false;
            mutable bool gives_nothing_reported = false;
        };
        // `*_before` tells whether a line of the kind comes before the
        // name's first value in the walk.
        struct Refused {
            std::string name;
            std::shared_ptr<RefusedLines const> lines;
            bool gives_before = false;
            bool gives_nothing_before = false;
            bool any_gives = false;
            bool any_gives_nothing = false;
        };
        // A model's own line written below a member its chain narrows
        // (`v.w: 1` under `v becomes Q`), only in a chain of
        // narrowedChainOf: the first of each path in the order of the walk,
        // as the later ones are overridden by it and report nothing. The
        // member `name` names is a line of the chain of a model type,
        // without a value.
        struct Below {
            std::string name;
            std::string member;
            VarAssignPtr line;
            std::size_t body = 0;
            // Whether the line is of the body that declares `name`, whose
            // walk makes the member's node before the member's type is grown;
            // a lower body's line finds the node that growth made.
            bool before_growth = false;
        };
        bool plain = false;
        // Whether a line is `narrowed` (only in a chain of narrowedChainOf).
        bool narrowed = false;
        std::vector<Line> lines;
        std::vector<Below> below;
        std::vector<Refused> refused;
        std::vector<Annotation> annotations;
        // The trait bodies the lines and annotations are in, and no other.
        std::vector<TraitBody> traits;
        // The first body not gathered, from which every holder walks the
        // chain on, and its model; no_tail where the lines of every body
        // are gathered.
        static constexpr std::size_t no_tail = static_cast<std::size_t>(-1);
        std::size_t tail = no_tail;
        ModelDeclaration* tail_model = nullptr;
        // How many lines are of a trait's body, counted once when first
        // asked (unknown until then).
        static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
        mutable std::size_t trait_lines = unknown;

        std::size_t traitLines() const {
            if (trait_lines == unknown) {
                trait_lines = 0;
                for (Line const& line : lines) {
                    trait_lines += line.value_trait != no_trait || line.declaration_trait != no_trait;
                }
            }
            return trait_lines;
        }
    };

    // Where a model sits in its chain of bases: the base-most model and the
    // number of bases above it (null for a chain that runs into a circle).
    struct ChainPlace {
        ModelDeclaration const* root = nullptr;
        std::size_t depth = 0;
    };

    ChainPlace chainPlaceOf(ModelDeclaration const& model) {
        if (auto found = chain_places.find(&model); found != chain_places.end()) {
            return found->second;
        }
        std::vector<ModelDeclaration const*> walked;
        std::unordered_set<ModelDeclaration const*> seen;
        ChainPlace below;
        bool known = false;
        for (ModelDeclaration const* at = &model; at; at = at->getExtends().get()) {
            if (auto found = chain_places.find(at); found != chain_places.end()) {
                below = found->second;
                known = true;
                break;
            }
            if (!seen.insert(at).second) {
                known = true;  // a circle: `below` stays without a root
                break;
            }
            walked.push_back(at);
        }
        for (std::size_t i = walked.size(); i-- > 0;) {
            ChainPlace place;
            if (known) {
                place = below.root ? ChainPlace{below.root, below.depth + 1} : ChainPlace{};
            } else {
                place = ChainPlace{walked[i], 0};
                known = true;
            }
            chain_places.emplace(walked[i], place);
            below = place;
        }
        return chain_places.at(&model);
    }

    // Whether a line gives a member of a member a value and nothing else
    // (`v.w: 1`): valid, of two names, with a value that is no object, no
    // declared type, block or annotation.
    static bool writesBelowAlone(VarAssignment& line) {
        if (!line.isValid() || line.isValueLost() || line.compactSegments().size() != 2 || line.hasDeclaredType() ||
            line.operatorType() == TokenType::Becomes || !line.getAnnotations().empty() ||
            !line.getNestedAssignments().empty()) {
            return false;
        }
        ExprPtr const& value = line.valueRef();
        TypePtr const& value_type = value ? value->typeRef() : nullptr;
        return value && value->isValid() && value_type && !value_type->asModelDeclaration();
    }

    // Whether the lines of a body are plain: one name each, valid, without
    // nested lines, annotations or `becomes`, and of no model type but a
    // flat one. The bodies of the traits it takes (and of those they
    // extend) are asked the same, and each must be valid.
    bool plainBody(ModelDeclaration& model) {
        // A line that analysis refused, of one name and with nothing below
        // it, is gathered apart: the walk does nothing with it but mark its
        // member (see ChainLines::Refused). A trait's line too: each taking
        // has copies of its own, so every holder of the taker meets the
        // same refusals.
        // So is, while a chain whose levels narrow a member is gathered
        // (see narrowedChainOf), a model's own valid narrowing of one name
        // that gives no value: it only gives its member's type. A refused
        // narrowing is walked: its member keeps what the other lines make it.
        auto refused = [this](VarAssignment& line, bool invalid_gathered, bool own_body) {
            TypePtr type = line.getType();
            ModelDeclPtr held = type ? type->asModelDeclaration() : nullptr;
            const bool narrowing = line.operatorType() == TokenType::Becomes;
            const bool written_below = gathering_narrowed && own_body && writesBelowAlone(line);
            return (!line.isValid() && !invalid_gathered) || line.isValueLost() || !line.getAnnotations().empty() ||
                   !line.getNestedAssignments().empty() || (line.compactSegments().size() != 1 && !written_below) ||
                   (narrowing && (!gathering_narrowed || !own_body || !line.isValid() || line.getValue() ||
                                  line.getLhsDeclarations().empty())) ||
                   (held && !flatModel(*held));
        };
        auto plainMembers = [&refused](std::vector<NodePtr> const& members, bool invalid_gathered, bool own_body) {
            for (auto const& member : members) {
                if (member && member->isVarAssignment() &&
                    refused(static_cast<VarAssignment&>(*member), invalid_gathered, own_body)) {
                    return false;
                }
            }
            return true;
        };
        // Lines an earlier analysis refused are walked for what they leave
        // without a value.
        if (!model.valueRefusedLines().empty() ||
            !plainMembers(model.getMembers(), !model.isTrait(), !model.isTrait())) {
            return false;
        }
        for (auto const& trait : model.getTraits()) {
            if (!trait || !trait->isValid()) {
                continue;  // not walked
            }
            VisitedSet<TraitImpl> seen;
            for (TraitImplPtr at = trait; at; at = at->getExtends()) {
                if (!at->isValid() || !seen.insert(at.get()) ||
                    !plainMembers(linesOf(*at).from->getMembers(), true, false)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether a model that takes no trait (nor is one, unless `trait_too`)
    // has no line for which `refused` holds. A trait's own body, grown as a
    // member's type, is a body like a model's.
    template <typename Refused>
    static bool noLineIs(ModelDeclaration& model, bool trait_too, Refused&& refused) {
        if ((model.isTrait() && !trait_too) || !model.getTraits().empty()) {
            return false;
        }
        for (auto const& member : model.getMembers()) {
            if (member && member->isVarAssignment() && refused(static_cast<VarAssignment&>(*member))) {
                return false;
            }
        }
        return true;
    }

    // Whether a model holds no object of its own: neither it nor a base
    // takes a trait or has a line of a model type or with nested lines.
    // Growing a member of such a type enters that one chain and nothing
    // further, so it cannot lead back to a model the growth is inside.
    bool flatModel(ModelDeclaration& model) {
        if (auto found = flat_models.find(&model); found != flat_models.end()) {
            return found->second;
        }
        std::vector<ModelDeclaration const*> walked;
        std::unordered_set<ModelDeclaration const*> seen;
        bool flat = true;
        for (ModelDeclaration* at = &model; at; at = at->getExtends().get()) {
            if (auto found = flat_models.find(at); found != flat_models.end()) {
                flat = found->second;
                break;
            }
            if (!seen.insert(at).second) {
                flat = false;  // a circle of bases
                break;
            }
            if (!ownFlat(*at)) {
                flat = false;
                flat_models.emplace(at, false);
                break;
            }
            walked.push_back(at);
        }
        // Every model walked before the first that is not flat shares its answer.
        for (ModelDeclaration const* at : walked) {
            flat_models.emplace(at, flat);
        }
        return flat;
    }

    static bool ownFlat(ModelDeclaration& model) {
        return noLineIs(model, false, [](VarAssignment& line) {
            TypePtr type = line.getType();
            return !line.getNestedAssignments().empty() || (type && type->asModelDeclaration());
        });
    }

    // The gathered lines of a model's chain, null when the chain is not plain.
    // A model's lines are gathered from those of its nearest base gathered
    // before, so that members of every level of a chain cost no walk of it.
    // A model near the root of its chain is walked as it is: the walk is as
    // short as a lookup of gathered lines, and most models of a world have no
    // base or only a few.
    // With `narrowed`, a chain whose levels narrow a member may be given
    // where the plain chain is not (see narrowedChainOf).
    // With `by_traits`, a model whose chain of bases is short may be given
    // for the long chain of traits it takes (see takesLongTraitChains).
    ChainLines const* plainChainOf(ModelDeclaration& model, bool narrowed = false, bool by_traits = false) {
        const bool short_chain = shortChain(model);
        if (short_chain && (!by_traits || !takesLongTraitChains(model, model.getExtends().get()))) {
            return nullptr;
        }
        ChainLines const* chain = memoChain(model);
        if (!chain->plain && narrowed) {
            chain = narrowedChainOf(model);
        }
        if (!chain->plain || reachesAgain(model) || (chain->tail_model && reachesCircle(*chain->tail_model))) {
            return nullptr;
        }
        // Gathered for its traits alone, a chain pays when its traits'
        // bodies write few members again and again: each gathered member's
        // path holds the steps of the whole chain of traits, where a walk
        // shares them, so a chain of traits adding members of their own is
        // walked.
        if (short_chain && chain->traitLines() > shortest_trait_run_gathered) {
            return nullptr;
        }
        return chain;
    }

    // Whether a model with no base or one takes on a trait implementation
    // extending others, with those they extend as many, that its holders
    // gather their lines rather than walk them: a trait at the end of a long
    // chain of traits would cost every holder a walk of the chain. Counted
    // no further than that. The model and its base take one trait each at
    // most: the walk grows the branches of several in the order their
    // traits are declared, which a gathered chain does not follow. Most
    // models take no trait: asked of every holder, that is answered first.
    static bool takesLongTraitChains(ModelDeclaration& model, ModelDeclaration* base) {
        auto& traits = model.getTraits();
        if (traits.empty() && (!base || base->getTraits().empty())) {
            return false;
        }
        std::size_t bodies = 0;
        for (ModelDeclaration* at : {&model, base}) {
            if (!at) {
                break;
            }
            auto& taken = at->getTraits();
            if (taken.size() > 1) {
                return false;
            }
            for (TraitImpl* impl = taken.empty() ? nullptr : taken.front().get(); impl && impl->isValid();
                 impl = impl->getExtends().get()) {
                if (++bodies >= shortest_trait_run_gathered) {
                    return (at == base || !base || base->getTraits().size() <= 1);
                }
            }
        }
        return false;
    }

    // The gathered chain of a base that a walk of the bodies above reached
    // (the last of `path`). Gathered here only below a body that is not
    // plain, the first of a chain's tail: a walk goes on down a plain chain
    // because its lines cost more than the walk, and gathering the chain of
    // every base it passes would cost the square of the chain.
    ChainLines const* chainInWalk(ModelDeclaration& model, TopologicalPath const& path) {
        // A short chain below is walked: that costs no more than gathering it.
        ModelDeclPtr base = model.getExtends();
        if (!base || !base->getExtends() || chainPlaceOf(model).depth < shortest_run_gathered) {
            return nullptr;
        }
        if (chain_lines.count(&model) == 0) {
            NodePtr const& above = path.size() >= 2 ? path.elementAt(path.size() - 2).node : nullptr;
            ModelDeclPtr walked = above ? above->asModelDeclaration() : nullptr;
            if (!walked || plainBody(*walked)) {
                return nullptr;
            }
        }
        return plainChainOf(model);
    }

    // Whether a model's chain of bases is too short to be gathered for
    // itself. The first two links are looked at directly: most models have
    // no base or one, and need no entry in the memos.
    bool shortChain(ModelDeclaration& model) {
        ModelDeclaration* base = model.getExtends().get();
        return !base || !base->getExtends() || chainPlaceOf(model).depth < shortest_gathered_chain;
    }

    ChainLines const* memoChain(ModelDeclaration& model) {
        auto found = chain_lines.find(&model);
        if (found == chain_lines.end()) {
            found = chain_lines.emplace(&model, gatherChain(model)).first;
        }
        return found->second.get();
    }

    // The chain of a model whose levels narrow a member of their base's
    // model type (`becomes`), gathered apart from the plain chains: plain
    // only where every body down to the root is gathered (no tail), each
    // narrowing is a valid model's own line of one name with nothing below
    // it, and a line narrows. For those the walk keeps the first line that
    // declares the member, no later narrowing going further, and the others
    // do nothing in either phase. A model's own line may also write a value
    // below such a member, once the chain's nearest line naming the member
    // is met (see ChainLines::Below). A holder takes such lines only where it
    // has nothing of its own (no line written into or under it, no
    // annotation): any other holder, and every walk of a chain's tail, walks
    // the levels as before.
    ChainLines const* narrowedChainOf(ModelDeclaration& model) {
        static ChainLines const none;
        if (!narrowed_chains) {
            narrowed_chains =
                std::make_unique<std::unordered_map<ModelDeclaration const*, std::unique_ptr<ChainLines>>>();
        }
        auto found = narrowed_chains->find(&model);
        if (found == narrowed_chains->end()) {
            gathering_narrowed = true;
            std::unique_ptr<ChainLines> chain = gatherChain(model);
            gathering_narrowed = false;
            found = narrowed_chains->emplace(&model, std::move(chain)).first;
        }
        // A chain without a narrowing, plain or not, is the plain one's:
        // kept to be joined by the chains above it.
        ChainLines const* chain = found->second.get();
        return chain && chain->narrowed ? chain : &none;
    }

    // The chain of `model`, gathered from the bodies down to its nearest
    // base gathered before. The walk down stops at the first body whose
    // lines are not plain: the lines above it are gathered, and every
    // holder walks the chain from that body on (its tail), so that a base
    // with a nested line or an object of its own costs each holder a walk
    // of that body and the ones below, not of the whole chain. The bases
    // walked are gathered as well, from the bottom up, each from the one
    // below it, while that costs no more than a few times the walk: holders
    // of every level then find their model's lines gathered, in whatever
    // order they come. A chain whose levels each add lines of their own is
    // gathered for the model alone, as its bases' lines would cost the
    // square of its depth.
    std::unique_ptr<ChainLines> gatherChain(ModelDeclaration& model) {
        if (!chainPlaceOf(model).root) {
            return std::make_unique<ChainLines>();
        }
        std::vector<ModelDeclaration*> bodies;
        ChainLines const* below = nullptr;
        bool walked_below = false;
        std::size_t budget = 64;
        auto& memo = gathering_narrowed ? *narrowed_chains : chain_lines;
        for (ModelDeclaration* at = &model; at; at = at->getExtends().get()) {
            if (at != &model) {
                if (auto known = memo.find(at); known != memo.end() && known->second) {
                    below = known->second.get();
                    budget += 4 * gatheredSize(*below);
                    break;
                }
            }
            if (!plainBody(*at)) {
                if (at == &model) {
                    return std::make_unique<ChainLines>();
                }
                // Its own lines are walked by every holder of it.
                memo.try_emplace(at, std::make_unique<ChainLines>());
                walked_below = true;
                break;
            }
            bodies.push_back(at);
            budget += 4 * (1 + at->getMembers().size() + at->getAnnotations().size() + at->getTraits().size());
        }
        std::size_t spent = 0;
        std::size_t top = bodies.size();
        // A walk of a few bodies costs no more than the lookup of their
        // gathered lines: the bases of a short run are not gathered apart.
        for (std::size_t i = bodies.size() > shortest_run_gathered ? bodies.size() : 0; i-- > 1;) {
            const std::size_t cost = 1 + bodies[i]->getMembers().size() + bodies[i]->getAnnotations().size() +
                                     bodies[i]->getTraits().size() + (below ? gatheredSize(*below) : 0);
            if (spent + cost > budget) {
                break;
            }
            spent += cost;
            std::unique_ptr<ChainLines> gathered = gatherBodies(&bodies[i], 1, below, walked_below);
            below = gathered.get();
            walked_below = false;
            memo.emplace(bodies[i], std::move(gathered));
            top = i;
        }
        return gatherBodies(bodies.data(), top, below, walked_below);
    }

    static std::size_t gatheredSize(ChainLines const& chain) {
        return chain.lines.size() + chain.annotations.size() + chain.traits.size() + chain.below.size();
    }

    // The names of a line below a member, as one key (`v.w`).
    static std::string writtenPath(VarAssignment const& line) {
        auto const& segments = line.compactSegments();
        std::string path(segments[0].lexeme);
        path += '.';
        path += segments[1].lexeme;
        return path;
    }

    // The chain of `bodies[0]` through the `count` bodies listed, each the
    // base of the one before, and then the chain `below` of the last one's
    // base, or a walk from that base where `below` is not plain or
    // `walked_below` is set. Where the lines of several bodies do not
    // agree, the first body's own lines are gathered, with a walk from its
    // base.
    std::unique_ptr<ChainLines> gatherBodies(ModelDeclaration* const* bodies, std::size_t count,
                                             ChainLines const* below, bool walked_below) {
        std::unique_ptr<ChainLines> chain = gatherLines(bodies, count, below, walked_below);
        if (!chain->plain && (count > 1 || below || walked_below) && bodies[0]->getExtends()) {
            chain = gatherLines(bodies, 1, nullptr, true);
        }
        return chain;
    }

    std::unique_ptr<ChainLines> gatherLines(ModelDeclaration* const* bodies, std::size_t count, ChainLines const* below,
                                            bool walked_below) {
        auto chain = std::make_unique<ChainLines>();
        auto notPlain = [&chain]() {
            chain->plain = false;
            return std::move(chain);
        };
        if (below && !below->plain) {
            below = nullptr;
            walked_below = true;
        }
        if (gathering_narrowed && (walked_below || (below && below->tail != ChainLines::no_tail))) {
            return notPlain();  // a tail's walk is not weighed against the narrowings
        }
        if (walked_below) {
            chain->tail = count;
            chain->tail_model = bodies[count - 1]->getExtends().get();
        } else if (below && below->tail != ChainLines::no_tail) {
            chain->tail = below->tail + count;
            chain->tail_model = below->tail_model;
        }
        std::unordered_map<std::string_view, std::size_t> index;
        auto lineOf = [&](std::string_view name) -> ChainLines::Line& {
            // Keyed by the text of a model's line or of a gathered base's
            // name, both kept as they are while the chain is gathered.
            auto [at, added] = index.emplace(name, chain->lines.size());
            if (added) {
                chain->lines.push_back(ChainLines::Line{std::string(name), nullptr, nullptr, 0, 0, nullptr});
            }
            return chain->lines[at->second];
        };
        std::unordered_map<std::string_view, std::size_t> refused_index;
        // The refused lines of the chain's own bodies, by entry.
        std::vector<std::shared_ptr<ChainLines::RefusedLines>> own_refused;
        auto refusedOf = [&](std::string_view name) -> ChainLines::Refused& {
            auto [at, added] = refused_index.emplace(name, chain->refused.size());
            if (added) {
                chain->refused.push_back(ChainLines::Refused{std::string(name), nullptr, false, false, false, false});
                own_refused.emplace_back();
            }
            return chain->refused[at->second];
        };
        // Each model's body, then those of its traits, in the order of the walk.
        struct Gathered {
            std::size_t body;
            std::size_t trait;
            std::vector<AnnotationPtr> const* annotations;
            std::vector<NodePtr> const* members;
            TraitLines lines;
        };
        std::vector<Gathered> gathered_bodies;
        for (std::size_t k = 0; k < count; ++k) {
            ModelDeclaration& at = *bodies[k];
            gathered_bodies.push_back(
                Gathered{k, ChainLines::no_trait, &at.getAnnotations(), &at.getMembers(), TraitLines{}});
            for (auto const& trait : at.getTraits()) {
                if (!trait || !trait->isValid()) {
                    continue;
                }
                std::vector<NodePtr> impls;
                for (TraitImplPtr impl = trait; impl; impl = impl->getExtends()) {
                    impls.push_back(impl);
                }
                TopologicalPath::StepsPtr steps = TopologicalPath::makeSteps(impls);
                for (std::size_t depth = 0; depth < impls.size(); ++depth) {
                    chain->traits.push_back(ChainLines::TraitBody{k, depth, steps});
                    // An implementation taken again gives the lines it stands for.
                    const TraitLines lines = linesOf(static_cast<TraitImpl&>(*impls[depth]));
                    gathered_bodies.push_back(Gathered{k, chain->traits.size() - 1, &lines.from->getAnnotations(),
                                                       &lines.from->getMembers(), lines});
                }
            }
        }
        std::unordered_set<std::string_view> valued_here;
        std::unordered_set<std::string> annotated;
        // The paths written below members, in the chain and in one body.
        std::unordered_set<std::string> written;
        std::unordered_set<std::string> written_here;
        for (Gathered const& gathered_body : gathered_bodies) {
            const std::size_t k = gathered_body.body;
            const std::size_t trait = gathered_body.trait;
            valued_here.clear();
            written_here.clear();
            for (auto const& annotation : *gathered_body.annotations) {
                if (!annotation || !annotation->isValid() || !gathered_body.lines.takes(*annotation)) {
                    continue;
                }
                std::string name = annotation->getNameToken().lexeme;
                if (name != "doc" && annotated.insert(name).second) {
                    chain->annotations.push_back(ChainLines::Annotation{std::move(name), annotation, k, trait});
                }
            }
            for (auto const& member : *gathered_body.members) {
                if (!member || !member->isVarAssignment() ||
                    !gathered_body.lines.takes(static_cast<VarAssignment&>(*member))) {
                    continue;
                }
                auto line = std::static_pointer_cast<VarAssignment>(member);
                std::string_view name = line->compactSegments().front().lexeme;
                if (line->compactSegments().size() > 1) {
                    // Only a model's own line below a member its chain
                    // declares before (see plainBody).
                    auto known = index.find(name);
                    if (trait != ChainLines::no_trait || known == index.end() || !chain->lines[known->second].grown ||
                        chain->lines[known->second].value) {
                        return notPlain();
                    }
                    std::string path = writtenPath(*line);
                    // A body that assigns a member twice reports it: walked.
                    if (!written_here.insert(path).second) {
                        return notPlain();
                    }
                    if (written.insert(path).second) {
                        chain->below.push_back(ChainLines::Below{
                            std::string(name), std::string(line->compactSegments()[1].lexeme), line, k, false});
                    }
                    continue;
                }
                if (!line->isValid()) {
                    auto known = index.find(name);
                    const bool before = known == index.end() || !chain->lines[known->second].value;
                    ChainLines::Refused& refused = refusedOf(name);
                    auto& own = own_refused[&refused - chain->refused.data()];
                    if (!own) {
                        own = std::make_shared<ChainLines::RefusedLines>();
                    }
                    if (line->getValue() || line->isValueLost()) {
                        own->gives.push_back(line.get());
                        refused.gives_before = refused.gives_before || before;
                        refused.any_gives = true;
                    } else {
                        own->gives_nothing.push_back(line.get());
                        refused.gives_nothing_before = refused.gives_nothing_before || before;
                        refused.any_gives_nothing = true;
                    }
                    continue;
                }
                const bool again = index.count(name) != 0;
                ChainLines::Line& gathered = lineOf(name);
                TypePtr type = line->getType();
                const bool object = type && type->asModelDeclaration();
                // A member of a model type is gathered only where one line
                // of the chain names it, or the others declare its type
                // without a value and none narrows further than the first:
                // its type is grown from that line.
                if (again && (object || gathered.grown)) {
                    if (!gathering_narrowed || !line->hasDeclaredType() || line->getValue() || !gathered.grown ||
                        gathered.value || narrowsFurther(*line, *gathered.declaration)) {
                        return notPlain();
                    }
                    gathered.narrowed = true;
                    continue;
                }
                if (line->hasDeclaredType() && !gathered.declaration) {
                    gathered.declaration = line;
                    gathered.declaration_body = k;
                    gathered.declaration_trait = trait;
                    gathered.grown = grownModelOf(*line);
                }
                if (object && !gathered.grown) {
                    return notPlain();
                }
                if (line->getValue()) {
                    // A body that assigns a member twice reports it: walked.
                    if (!valued_here.insert(name).second) {
                        return notPlain();
                    }
                    if (!gathered.value) {
                        gathered.value = line;
                        gathered.body = k;
                        gathered.value_trait = trait;
                    }
                }
            }
        }
        if (below) {
            // The trait bodies of the base's chain, one level further down.
            const std::size_t first_trait = chain->traits.size();
            auto shifted = [first_trait](std::size_t trait) {
                return trait == ChainLines::no_trait ? trait : trait + first_trait;
            };
            for (ChainLines::TraitBody const& trait : below->traits) {
                chain->traits.push_back(ChainLines::TraitBody{trait.body + count, trait.depth, trait.impls});
            }
            for (ChainLines::Annotation const& annotation : below->annotations) {
                if (annotated.insert(annotation.name).second) {
                    chain->annotations.push_back(ChainLines::Annotation{
                        annotation.name, annotation.annotation, annotation.body + count, shifted(annotation.trait)});
                }
            }
            // The base's refused lines come after the bodies above: before
            // the first value only where those bodies give the name none.
            for (ChainLines::Refused const& below_refused : below->refused) {
                auto known = index.find(below_refused.name);
                const bool valued_above = known != index.end() && chain->lines[known->second].value;
                ChainLines::Refused& refused = refusedOf(below_refused.name);
                auto& own = own_refused[&refused - chain->refused.data()];
                if (own) {
                    own->below = below_refused.lines;
                } else {
                    refused.lines = below_refused.lines;
                }
                refused.gives_before = refused.gives_before || (!valued_above && below_refused.gives_before);
                refused.gives_nothing_before = refused.gives_nothing_before ||
                                               (!valued_above && below_refused.gives_nothing_before);
                refused.any_gives = refused.any_gives || below_refused.any_gives;
                refused.any_gives_nothing = refused.any_gives_nothing || below_refused.any_gives_nothing;
            }
            for (ChainLines::Line const& line : below->lines) {
                const bool again = index.count(line.name) != 0;
                ChainLines::Line& gathered = lineOf(line.name);
                if (again && (line.grown || gathered.grown)) {
                    // No line below narrows further than the first above
                    // where that one's type is the first below's or narrower.
                    TypePtr above = gathered.declaration ? gathered.declaration->getType() : nullptr;
                    TypePtr first_below = line.declaration ? line.declaration->getType() : nullptr;
                    if (!gathering_narrowed || !line.grown || !gathered.grown || line.value || gathered.value ||
                        !above || !first_below || !above->isAssignableTo(first_below)) {
                        return notPlain();
                    }
                    gathered.narrowed = true;
                    continue;
                }
                gathered.narrowed = gathered.narrowed || line.narrowed;
                if (!gathered.declaration) {
                    gathered.declaration = line.declaration;
                    gathered.declaration_body = line.declaration_body + count;
                    gathered.declaration_trait = shifted(line.declaration_trait);
                    gathered.grown = line.grown;
                }
                if (!gathered.value && line.value) {
                    gathered.value = line.value;
                    gathered.body = line.body + count;
                    gathered.value_trait = shifted(line.value_trait);
                }
            }
            // The base's lines below members come after the bodies above:
            // each path's first stays the first.
            for (ChainLines::Below const& line : below->below) {
                if (written.insert(writtenPath(*line.line)).second) {
                    chain->below.push_back(
                        ChainLines::Below{line.name, line.member, line.line, line.body + count, false});
                }
            }
        }
        // The member a line below names is still an object of the chain
        // without a value, grown from its first declaration.
        for (ChainLines::Below& line : chain->below) {
            auto known = index.find(line.name);
            if (known == index.end() || !chain->lines[known->second].grown || chain->lines[known->second].value) {
                return notPlain();
            }
            line.before_growth = line.body == chain->lines[known->second].declaration_body;
        }
        // A value the declared type refuses is reported and the next one
        // tried: walked.
        for (ChainLines::Line const& line : chain->lines) {
            chain->narrowed = chain->narrowed || line.narrowed;
            ExprPtr value = line.value ? line.value->getValue() : nullptr;
            TypePtr value_type = value ? value->getType() : nullptr;
            TypePtr declared = line.declaration ? line.declaration->getType() : nullptr;
            if (value_type && declared && value->isValid() && !value_type->isAssignableTo(declared)) {
                return notPlain();
            }
        }
        for (std::size_t i = 0; i < chain->refused.size(); ++i) {
            if (own_refused[i]) {
                chain->refused[i].lines = std::move(own_refused[i]);
            }
        }
        keepUsedTraitBodies(*chain);
        chain->plain = true;
        return chain;
    }

    // Drops the trait bodies no line or annotation of the chain is in, so
    // that a model gathered from its base's lines takes over only those:
    // bodies of traits that give nothing (a method, a line given again
    // above) are not carried up the chain.
    static void keepUsedTraitBodies(ChainLines& chain) {
        constexpr std::size_t unused = ChainLines::no_trait;
        std::vector<std::size_t> kept(chain.traits.size(), unused);
        std::vector<ChainLines::TraitBody> used;
        auto keep = [&](std::size_t& trait) {
            if (trait == ChainLines::no_trait) {
                return;
            }
            if (kept[trait] == unused) {
                kept[trait] = used.size();
                used.push_back(chain.traits[trait]);
            }
            trait = kept[trait];
        };
        for (ChainLines::Line& line : chain.lines) {
            keep(line.value_trait);
            keep(line.declaration_trait);
        }
        for (ChainLines::Annotation& annotation : chain.annotations) {
            keep(annotation.trait);
        }
        chain.traits = std::move(used);
    }

    // Whether a model reaches a circle (models that reach themselves
    // again) through bases, the traits taken or the model types of lines
    // at any depth: a walk of a chain's tail from such a model may report
    // the circle, with every body entered on the way, or meet the models
    // above the tail, which a holder taking their gathered lines has not
    // entered. Answered for every model met, each circle as a whole when
    // it closes (strongly connected components, in a loop rather than by
    // recursion).
    bool reachesCircle(ModelDeclaration& model) {
        if (!tail_circles) {
            tail_circles = std::make_unique<std::unordered_map<ModelDeclaration const*, bool>>();
        }
        std::unordered_map<ModelDeclaration const*, bool>& circles = *tail_circles;
        if (auto found = circles.find(&model); found != circles.end()) {
            return found->second;
        }
        struct Mark {
            std::size_t index = 0;
            std::size_t low = 0;
            bool on_stack = true;
            bool reaches_itself = false;
            // Whether a model reached from it, outside its circle, reaches one.
            bool reaches = false;
        };
        struct Pending {
            ModelDeclaration* model;
            std::vector<ModelDeclaration*> next;
            std::size_t at = 0;
        };
        std::unordered_map<ModelDeclaration const*, Mark> marks;
        std::vector<ModelDeclaration*> component;
        std::vector<Pending> walk;
        auto open = [&](ModelDeclaration* at) {
            const std::size_t index = marks.size();
            marks[at] = Mark{index, index, true, false, false};
            component.push_back(at);
            Pending pending{at, {}, 0};
            modelsReachedFrom(*at, pending.next);
            walk.push_back(std::move(pending));
        };
        open(&model);
        while (!walk.empty()) {
            Pending& top = walk.back();
            if (top.at < top.next.size()) {
                ModelDeclaration* next = top.next[top.at++];
                Mark& mark = marks[top.model];
                if (next == top.model) {
                    mark.reaches_itself = true;
                } else if (auto known = circles.find(next); known != circles.end()) {
                    mark.reaches = mark.reaches || known->second;
                } else {
                    if (auto seen = marks.find(next); seen == marks.end()) {
                        open(next);
                    } else if (seen->second.on_stack) {
                        mark.low = std::min(mark.low, seen->second.index);
                    }
                }
                continue;
            }
            ModelDeclaration* done = top.model;
            const Mark mark = marks[done];
            walk.pop_back();
            bool reaches = mark.reaches;
            if (mark.low == mark.index) {
                std::size_t first = component.size();
                do {
                    --first;
                } while (component[first] != done);
                reaches = component.size() - first > 1 || mark.reaches_itself;
                for (std::size_t i = first; i < component.size(); ++i) {
                    reaches = reaches || marks[component[i]].reaches;
                }
                for (std::size_t i = first; i < component.size(); ++i) {
                    circles.emplace(component[i], reaches);
                    marks[component[i]].on_stack = false;
                }
                component.resize(first);
            }
            if (!walk.empty()) {
                Mark& parent = marks[walk.back().model];
                parent.low = std::min(parent.low, mark.low);
                parent.reaches = parent.reaches || reaches;
            }
        }
        return circles.at(&model);
    }

    // The models a walk of a model's body may enter: its base, the models
    // of the traits it takes, and the model types of the lines of its body
    // and of its traits' bodies, nested lines included.
    static void modelsReachedFrom(ModelDeclaration& model, std::vector<ModelDeclaration*>& out) {
        if (ModelDeclaration* base = model.getExtends().get()) {
            out.push_back(base);
        }
        std::vector<VarAssignment*> lines;
        auto addLines = [&lines](std::vector<NodePtr> const& members) {
            for (auto const& member : members) {
                if (member && member->isVarAssignment()) {
                    lines.push_back(static_cast<VarAssignment*>(member.get()));
                }
            }
        };
        addLines(model.getMembers());
        for (auto const& line : model.valueRefusedLines()) {
            lines.push_back(line.get());
        }
        for (auto const& trait : model.getTraits()) {
            VisitedSet<TraitImpl> seen;
            for (TraitImplPtr at = trait; at && seen.insert(at.get()); at = at->getExtends()) {
                if (ModelDeclPtr trait_model = at->getTraitModel()) {
                    out.push_back(trait_model.get());
                }
                addLines(at->getMembers());
            }
        }
        while (!lines.empty()) {
            VarAssignment* line = lines.back();
            lines.pop_back();
            if (!line) {
                continue;
            }
            TypePtr type = line->getType();
            if (ModelDeclPtr held = type ? type->asModelDeclaration() : nullptr) {
                out.push_back(held.get());
            }
            for (auto const& nested : line->getNestedAssignments()) {
                lines.push_back(nested.get());
            }
        }
    }

    // Whether a model of the chain is one the growth is inside already (a
    // circle, reported by the walk). Asked of the shorter of the two lists.
    bool reachesAgain(ModelDeclaration const& model) {
        const ChainPlace place = chainPlaceOf(model);
        if (models_reached.size() <= place.depth + 1) {
            for (auto const& [reached, count] : models_reached) {
                if (count == 0 || !reached->isModelDeclaration()) {
                    continue;
                }
                const ChainPlace at = chainPlaceOf(static_cast<ModelDeclaration const&>(*reached));
                if (at.root == place.root && at.depth <= place.depth) {
                    return true;
                }
            }
            return false;
        }
        for (ModelDeclaration const* at = &model; at; at = at->getExtends().get()) {
            if (holds(models_reached, at)) {
                return true;
            }
        }
        return false;
    }

    // The values of a member whose type's chain is plain, given without a
    // walk of the chain's bodies; false, having done nothing, where the
    // chain is not plain or the lines of outer bodies wrote below the member.
    bool valuesFromChain(SymbolTreeNode& node, TopoPathPtr const& path, ModelDeclPtr const& stop, bool inherited,
                         TopoPathPtr& walked_on) {
        NodePtr const& last = lastNode(path);
        // The gathered lines are those of a chain no circle ends: a node
        // whose chain the first phase met a circle in is walked as it was.
        if (!last || !last->isModelDeclaration() || stop || path->size() < 2 || path_models) {
            return false;
        }
        ModelDeclaration* model = static_cast<ModelDeclaration*>(last.get());
        // A chain whose levels narrow a member is taken for the holders that
        // took it in the first phase, and no other.
        std::unordered_set<SymbolTreeNode const*> const* narrowed_holders = node.common ? &node.common->narrowed_holders
                                                                                        : nullptr;
        const bool narrowed_holder = !inherited && narrowed_holders && !narrowed_holders->empty() &&
                                     narrowed_holders->count(&node) != 0;
        auto const* trait_chain_holders = node.common ? &node.common->trait_chain_holders : nullptr;
        const bool trait_chain_holder = !inherited && trait_chain_holders && !trait_chain_holders->empty() &&
                                        trait_chain_holders->count(&node) != 0;
        ChainLines const* chain = inherited ? chainInWalk(*model, *path)
                                            : plainChainOf(*model, narrowed_holder, trait_chain_holder);
        if (!chain || (chain->narrowed && chain->lines.size() != node.children.size())) {
            return false;
        }
        // The node of each line. A member an outer line gave a value keeps
        // it: the chain's lines for it are overridden, and, being lines of
        // one name, write nothing below it. A member outer lines wrote below
        // is grown from its type afterwards, with those lines taken first.
        // Where outer lines touched none of the chain's members, its lines
        // are taken whatever their bodies; otherwise only where the paths of
        // their bodies cost no more than the walk the holder would make.
        const bool cheap = prefixesCheap(*chain, path->size(), true);
        const bool tail = chain->tail != ChainLines::no_tail;
        if (!cheap && (tail || inherited || chain->lines.size() != node.children.size())) {
            return false;
        }
        chain_nodes.clear();
        for (ChainLines::Line const& line : chain->lines) {
            SymbolTreeNode* child = node.child(line.name);
            // A member the gathered lines give a value but do not declare
            // takes its declaration from the bodies walked before or after
            // them.
            if (!child || (!line.grown && !child->children.empty()) || child->value_refused || child->closes_cycle ||
                child->closes_circle ||
                (child->declaration != line.declaration && (!(tail || inherited) || line.declaration))) {
                return false;
            }
            // The walk reports a value that declaration refuses, and
            // tries the next one.
            if (line.value && !child->max_path && child->declaration != line.declaration && child->declaration) {
                ExprPtr const& value = line.value->valueRef();
                TypePtr const& value_type = value ? value->typeRef() : nullptr;
                TypePtr declared = child->declaration->getType();
                if (value_type && declared && value->isValid() && !value_type->isAssignableTo(declared)) {
                    return false;
                }
            }
            // A member of a narrowed chain that outer lines wrote to or
            // below is walked: its narrowings check the values it holds.
            if ((!cheap || chain->narrowed) && (child->max_path || !untouchedBelow(*child))) {
                return false;
            }
            chain_nodes.push_back(child);
        }
        // A line below a member gives the value the walk would: the member
        // below is the first phase's and has none yet, and its declared
        // type takes the value (else the walk reports it).
        below_nodes.clear();
        for (ChainLines::Below const& below : chain->below) {
            SymbolTreeNode* holder = node.child(below.name);
            SymbolTreeNode* child = holder ? holder->child(below.member) : nullptr;
            if (!child || child->max_path || child->value_refused || child->closes_cycle || child->closes_circle ||
                !child->children.empty()) {
                return false;
            }
            ExprPtr const& value = below.line->valueRef();
            TypePtr const& value_type = value ? value->typeRef() : nullptr;
            TypePtr declared = child->declaration ? child->declaration->getType() : nullptr;
            if (value_type && declared && value->isValid() && !value_type->isAssignableTo(declared)) {
                return false;
            }
            below_nodes.push_back(child);
        }
        markRefused(node, *chain);
        std::size_t deepest = 0;
        for (ChainLines::Line const& line : chain->lines) {
            deepest = line.value ? std::max(deepest, line.body) : deepest;
            deepest = line.grown && !line.value ? std::max(deepest, line.declaration_body) : deepest;
        }
        for (ChainLines::Below const& below : chain->below) {
            deepest = std::max(deepest, below.body);
        }
        deepest = tail ? std::max(deepest, chain->tail) : deepest;
        TopoPathPtr through = pathThrough(path, *model, deepest);
        for (std::size_t i = 0; i < chain->lines.size(); ++i) {
            ChainLines::Line const& line = chain->lines[i];
            SymbolTreeNode* child = chain_nodes[i];
            if (child->max_path) {
                continue;
            }
            if (line.value) {
                TopoPathPtr body = linePath(*chain, through, path->size(), line.body, line.value_trait, deepest);
                child->assign_max_path(TopologicalPath::extend(body, line.value));
            } else if (line.grown) {
                TopoPathPtr body = linePath(*chain, through, path->size(), line.declaration_body,
                                            line.declaration_trait, deepest);
                declared.emplace(child, TopologicalPath::extend(body, line.declaration));
            }
        }
        for (std::size_t i = 0; i < chain->below.size(); ++i) {
            ChainLines::Below const& below = chain->below[i];
            TopoPathPtr body = bodyPath(through, path->size(), below.body, deepest);
            below_nodes[i]->assign_max_path(TopologicalPath::extend(body, below.line));
        }
        if (tail) {
            walked_on = bodyPath(through, path->size(), chain->tail, deepest);
        }
        return true;
    }

    // What the walk of a chain's refused lines leaves on a holder, before
    // the chain's values are taken: a line that gives nothing marks only a
    // member no valid line declares.
    void markRefused(SymbolTreeNode& node, ChainLines const& chain) {
        ErrorReporter* reporter = node.reporter();
        auto report = [reporter](ChainLines::RefusedLines const* at, bool nothing) {
            // A run marked before was marked with every run below it.
            for (; at && !(nothing ? at->gives_nothing_reported : at->gives_reported); at = at->below.get()) {
                (nothing ? at->gives_nothing_reported : at->gives_reported) = true;
                for (VarAssignment* line : nothing ? at->gives_nothing : at->gives) {
                    markReported(*reporter, *line);
                }
            }
        };
        for (ChainLines::Refused const& refused : chain.refused) {
            SymbolTreeNode* child = node.child(refused.name);
            const bool declared = child && child->declaration && child->declaration->isValid();
            if (reporter && refused.any_gives) {
                report(refused.lines.get(), false);
            }
            if (reporter && !declared && refused.any_gives_nothing) {
                report(refused.lines.get(), true);
            }
            if (child && !child->max_path && (refused.gives_before || (refused.gives_nothing_before && !declared))) {
                child->value_refused = true;
            }
        }
    }

    // Whether the members below a member of a flat model type are as the
    // type's growth would leave them: no outer line wrote there.
    static bool untouchedBelow(SymbolTreeNode const& child) {
        for (auto const& below : child.children) {
            SymbolTreeNode const& at = *below.second;
            if (!at.children.empty() || at.max_path || at.value_refused || at.closes_cycle || at.closes_circle) {
                return false;
            }
        }
        return true;
    }

    // Whether taking a gathered chain's lines costs a holder no more than
    // walking the chain's bodies would: the path of each line's body is made
    // as long as that body is deep (`top` elements for the holder, one per
    // base above it), except the deepest one, which is shared by every
    // holder. Where the levels of a long chain each add a line, these
    // lengths sum to the square of the chain's depth, and a holder the walk
    // would reach anyway (one written into, or with annotations of its own)
    // walks instead. `values` counts the lines that give values, else those
    // that declare objects and the annotations.
    static bool prefixesCheap(ChainLines const& chain, std::size_t top, bool values) {
        std::size_t deepest = 0;
        auto bodyOf = [values](ChainLines::Line const& line) -> std::optional<std::size_t> {
            if (values) {
                return line.value ? std::optional(line.body)
                                  : (line.grown ? std::optional(line.declaration_body) : std::nullopt);
            }
            return line.grown ? std::optional(line.declaration_body) : std::nullopt;
        };
        for (ChainLines::Line const& line : chain.lines) {
            deepest = std::max(deepest, bodyOf(line).value_or(0));
        }
        if (!values) {
            for (ChainLines::Annotation const& annotation : chain.annotations) {
                deepest = std::max(deepest, annotation.body);
            }
        }
        if (chain.tail != ChainLines::no_tail) {
            deepest = std::max(deepest, chain.tail);
        }
        const std::size_t budget = 4 * (top + deepest + chain.lines.size() + chain.annotations.size());
        std::size_t cost = 0;
        auto count = [&](std::size_t body) {
            cost += body == deepest ? 0 : top + body;
            return cost <= budget;
        };
        for (ChainLines::Line const& line : chain.lines) {
            std::optional<std::size_t> body = bodyOf(line);
            if (body && !count(*body)) {
                return false;
            }
        }
        if (!values) {
            for (ChainLines::Annotation const& annotation : chain.annotations) {
                if (!count(annotation.body)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The path of a model's body continued through its bases down to the
    // `deepest`-th, made once; the path of each body is a prefix of it. The
    // bases are the same steps for every holder of the model: they are made
    // once and held by each holder's path, not copied into it, so that n
    // holders of an n-deep chain keep n steps, not n times n; and the run of
    // each model of a chain is a view of the same steps, so that holders of
    // every level of an n-deep chain keep n steps as well.
    TopoPathPtr pathThrough(TopoPathPtr const& path, ModelDeclaration const& model, std::size_t deepest) {
        if (deepest == 0) {
            return path;
        }
        TopologicalPath::StepsPtr& bases = bases_steps[{&model, deepest}];
        if (!bases) {
            bases = base_runs.below(model, deepest);
        }
        return TopologicalPath::extendBySteps(path, bases);
    }

    static TopoPathPtr bodyPath(TopoPathPtr const& through, std::size_t top, std::size_t body, std::size_t deepest) {
        return body == deepest ? through : TopologicalPath::fromElements(through, top + body);
    }

    // The path of the body of model `body`, or of trait body `trait` when
    // there is one: the model's path continued through the trait
    // implementations down to it, as the walk enters them, held in common
    // with every other holder.
    static TopoPathPtr linePath(ChainLines const& chain, TopoPathPtr const& through, std::size_t top, std::size_t body,
                                std::size_t trait, std::size_t deepest) {
        if (trait == ChainLines::no_trait) {
            return bodyPath(through, top, body, deepest);
        }
        ChainLines::TraitBody const& at = chain.traits[trait];
        TopoPathPtr run = TopologicalPath::extendBySteps(bodyPath(through, top, at.body, deepest), at.impls);
        const std::size_t length = top + at.body + at.depth + 1;
        return run->size() == length ? run : TopologicalPath::fromElements(run, length);
    }

    // A whole value kept by a member whose symbols below are narrowed by an
    // outer line (`a.b becomes B2` over `a: s`): the value is not expanded,
    // so each narrowed symbol must already be of the narrower type in the
    // value's own type; where it is not, the narrowing line is reported.
    void checkKeptValue(SymbolTreeNode& holder) {
        ExprPtr value = holder.max_path->getLastValue();
        TypePtr value_type = value && value->isValid() ? value->getType() : nullptr;
        if (!value_type || !value_type->asModelDeclaration() || holder.children.empty()) {
            return;
        }
        struct Pending {
            SymbolTreeNode* node;
            std::string const* name;
            std::size_t depth;
        };
        std::vector<std::string> names;
        std::vector<Pending> pending;
        for (auto it = holder.children.rbegin(); it != holder.children.rend(); ++it) {
            pending.push_back({it->second.get(), &it->first, 0});
        }
        while (!pending.empty()) {
            Pending at = pending.back();
            pending.pop_back();
            names.resize(at.depth);
            names.push_back(*at.name);
            VarAssignPtr const& declaration = at.node->declaration;
            // A narrowing that gives its own value replaces what the value
            // kept there.
            if (declaration && declaration->operatorType() == TokenType::Becomes && !at.node->max_path) {
                TypePtr narrowed = declaration->getType();
                TypePtr kept = typeAlong(value_type, names, lines_by_first_name);
                if (narrowed && kept && !kept->isAssignableTo(narrowed) &&
                    holder.reportNarrowedBelowValue(*declaration, *holder.max_path, *kept, names, *at.node)) {
                    continue;
                }
            }
            for (auto it = at.node->children.rbegin(); it != at.node->children.rend(); ++it) {
                pending.push_back({it->second.get(), &it->first, at.depth + 1});
            }
        }
    }

    static GrowthStep trackingStep(GrowthStep::Kind kind, TopoPathPtr const& path, ModelDeclPtr const& model,
                                   NodePtr const& last) {
        GrowthStep step;
        step.kind = kind;
        step.path = path;
        step.model = model;
        step.last = last;
        return step;
    }

    // A model body or trait implementation entered on the way down; `leave`
    // takes it off again.
    void track(TopoPathPtr const& path, ModelDeclPtr const& model, NodePtr const& last) {
        if (model) {
            visited.push_back(path);
            if (indexing) {
                indexVisited(visited.size() - 1);
            }
            ++models_reached[model.get()];
        } else if (last) {
            ++traits_on_path[last.get()];
        }
    }

    // Each member whose model type is grown is one object of the load: a few
    // lines can ask for more than any memory holds (a model holding two
    // members of the one above doubles the count with every line). The growth
    // stops there, once, at the member that passes the limit.
    void reportObjectLimit(SymbolTreeNode& node, VarAssignment& member) {
        past_limit = true;
        if (node.reporter() && !member.getSegments().empty()) {
            Token const& position = member.getSegments().front();
            node.reporter()->reportError(StringParameterError::create(ErrorCodes::ObjectLimitExceeded, position.line,
                                                                      position.column, member.getSourceIdOrDefault(),
                                                                      Limits::objectLimitText()));
        }
    }

    // Reported at the root's member through which the cycle is reached, in
    // the root's file: there the user breaks it. The text names every model
    // on the way.
    void reportCycle(SymbolTreeNode& node, TopoPathPtr const& path) {
        node.closes_circle = true;
        // Met as a member's type (not in the node's own chain of bases):
        // the member's type is left out of the values as well.
        if (path->size() >= 2) {
            NodePtr const& before = path->elementAt(path->size() - 2).node;
            node.closes_cycle = node.closes_cycle || (before && before->isVarAssignment());
        }
        RootPlace place = rootPlaceOf(*path);
        if (path->size() < 2) {
            std::unordered_set<TopoPathPtr> paths(visited.begin(), visited.end());
            TopoPathPtr common = TopologicalPath::commonPrefix(paths);
            if (common && common->size() != 0) {
                place.token = common->lastElement().getToken();
                place.source_id = common->lastElement().getSourceId();
            }
        }
        // A circle is told by the model it closes on: met again through
        // the same member of the root (through another line, a base or a
        // trait, or another way down), it is only marked; a circle closing
        // on another model is reported too.
        ModelDeclaration const* closes_on = nullptr;
        if (NodePtr const& entered = lastNode(path); entered && entered->isModelDeclaration()) {
            closes_on = static_cast<ModelDeclaration const*>(entered.get());
        }
        // Told apart by the models the circle holds, from where it closes
        // on: another circle closing on the same model through other models
        // is reported too. The bases of a model on the way are that model,
        // not others: a model held by each level of its own chain is one
        // circle.
        if (!indexing) {
            // The first circle of this growth: index what is held so far,
            // and keep the index up to date from now on.
            indexing = true;
            visited_sums.assign(1, 0);
            indexVisited(0);
        }
        std::uint64_t held = 0;
        if (auto found = visited_at.find(closes_on); closes_on && found != visited_at.end()) {
            held = visited_sums.back() - visited_sums[found->second];
        }
        const bool first_here = cycle_places
                                    .emplace(CyclePlace{place.source_id, place.token.line, place.token.column,
                                                        closes_on, held})
                                    .second;
        if (first_here && node.reporter()) {
            node.reporter()->reportError(CircularDependency::create(
                place.token.line, place.token.column, place.source_id, describe_cycle(visited, cycle_names)));
        }
        // The bodies before `marked` were marked by an earlier circle.
        mark_cycle(visited, marked);
        // The bodies on the way stay marked while they are entered.
        marked = visited.size();
    }

    // The lines of a body, from the next one on, up to the first one whose
    // type or nested lines grow further: that one's steps are taken before
    // the rest of the body.
    // The first phase walks a body's dotted lines before its lines of one
    // name: a member a dotted line narrows (`g.h becomes H2`) takes the types
    // its narrower model gives the members below it before the holder's type
    // is grown, as a line in the holder's nested block does, so the declared
    // type of each member below is the one an outer line gives.
    void types(GrowthStep& step) {
        SymbolTreeNode& node = *step.node;
        std::vector<VarAssignPtr> const& members = *step.members;
        while (step.next < members.size() || (!max_paths && step.dotted)) {
            if (step.next == members.size()) {
                step.dotted = false;
                step.next = 0;
                continue;
            }
            VarAssignPtr const& member = members[step.next++];
            if (!member || !member->isValid()) {
                continue;
            }
            if (!max_paths && step.dotted != (member->compactSegments().size() > 1)) {
                continue;
            }
            SymbolTreeNode* child = nullptr;
            TypePtr type = member->getType();
            ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
            bool grows_type = member->hasDeclaredType() && model && !member->getLhsDeclarations().empty();
            if (max_paths) {
                bool valued = false;
                child = node.grownBranchOf(step.path, member, nullptr, valued);
                if (!child) {
                    return;
                }
                grows_type = grows_type && !model->isTrait() && !valued;
            } else {
                child = node.branchOrCreate(*member);
                // A member's type is grown from the line that declares it,
                // the outermost and first written: another line naming it
                // (the holder's own `is`, a narrowing an outer body
                // overrides, or one refused as written twice) would give
                // the members below it the wider types first, whatever
                // the order of the lines.
                grows_type = grows_type && !growsOtherLine(*child, *member);
            }
            if (member->getNestedAssignments().empty() && !grows_type) {
                continue;
            }
            if (grows_type && !max_paths && ++objects > Limits::max_objects) {
                reportObjectLimit(node, *member);
                return;
            }
            TopoPathPtr member_path = TopologicalPath::extend(step.path, member);
            // The line that declares the node grows its whole chain: no other
            // line has grown the bases of a narrower type it names.
            const bool declares = !max_paths && child->declaration == member;
            ModelDeclPtr stop = grows_type && !declares ? stopFor(member) : nullptr;
            steps.push_back(std::move(step));
            if (grows_type) {
                steps.push_back(enterStep(child, TopologicalPath::extend(member_path, model), std::move(stop)));
            }
            if (!member->getNestedAssignments().empty()) {
                steps.push_back(typesStep(child, member_path, &member->getNestedAssignments()));
            }
            return;
        }
    }

    // Whether the lines of a gathered chain grow the members of a model type
    // they declare below `node` as a walk of the chain's bodies would: each
    // such member is new, or declared by no line that grows it itself.
    static bool growsAsWalked(SymbolTreeNode const& node, ChainLines const& chain) {
        for (ChainLines::Line const& line : chain.lines) {
            if (!line.grown) {
                continue;
            }
            SymbolTreeNode const* child = node.child(line.name);
            if (child && child->declaration && growsOtherLine(*child, *line.declaration)) {
                return false;
            }
        }
        return true;
    }

    // Whether the node's declaring line is another line than `member`, one
    // whose model type the first phase grows itself.
    static bool growsOtherLine(SymbolTreeNode const& node, VarAssignment const& member) {
        VarAssignment* declaration = node.declaration.get();
        if (!declaration || declaration == &member || !declaration->isValid()) {
            return false;
        }
        TypePtr type = declaration->getType();
        ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
        return declaration->hasDeclaredType() && model && !declaration->getLhsDeclarations().empty();
    }

    // A trait's line that reaches below a member of the model taking it on
    // (`h.w becomes W2`, or `w becomes W2` in a block under `h:`) gives that
    // member's node its line before the member's own type is grown, as the
    // same line of the model itself does: the trait's body is grown after
    // the types of the model's own lines.
    void claimTraitLinesBelowMembers(SymbolTreeNode& node, TopoPathPtr const& path, ModelDeclaration& model) {
        static const std::vector<AnnotationPtr> no_annotations;
        std::vector<VarAssignPtr> reaching;
        for (auto const& trait : model.getTraits()) {
            VisitedSet<TraitImpl> seen;
            for (TraitImplPtr at = trait; at && at->isValid() && seen.insert(at.get()); at = at->getExtends()) {
                reaching.clear();
                const TraitLines lines = grownLinesOf(*at);
                for (NodePtr const& member : lines.from->getMembers()) {
                    VarAssignPtr line = member && member->isVarAssignment()
                                            ? std::static_pointer_cast<VarAssignment>(member)
                                            : nullptr;
                    const bool below = line && line->isValid() && lines.takes(*line) &&
                                       ((line->hasDeclaredType() && line->compactSegments().size() > 1) ||
                                        (!line->hasDeclaredType() && !line->getNestedAssignments().empty()));
                    if (below) {
                        reaching.push_back(std::move(line));
                    }
                }
                if (!reaching.empty()) {
                    node.grow_branches_from_members(TopologicalPath::extend(path, at), no_annotations, reaching);
                }
            }
        }
    }

    // The positions of the model's traits in the order their traits are
    // declared (in an earlier file by name, or earlier in the same file),
    // none where that is the order of the `with` lines: the branches the
    // traits' bodies grow follow it, whatever the order of the `with`
    // lines. Their values keep the order of the `with` lines. Each model's
    // order is found once.
    std::vector<std::size_t> const* declarationOrder(ModelDeclaration& model) {
        auto const& traits = model.getTraits();
        if (traits.size() < 2) {
            return nullptr;
        }
        if (!trait_orders) {
            trait_orders = std::make_unique<std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>>>();
        }
        auto [at, fresh] = trait_orders->try_emplace(&model);
        if (fresh) {
            std::vector<std::size_t> order = declarationOrderOf(traits);
            if (!std::is_sorted(order.begin(), order.end())) {
                at->second = std::move(order);
            }
        }
        return at->second.empty() ? nullptr : &at->second;
    }

    void inherited(GrowthStep& step) {
        if (!step.listed) {
            step.bodies = inheritedBodies(
                step.path, step.model, step.last, step.stop,
                [this](Node const& base) { return holds(traits_on_path, &base); },
                max_paths || !step.model ? nullptr : declarationOrder(*step.model));
            step.listed = true;
        }
        if (step.next >= step.bodies.size()) {
            return;
        }
        TopoPathPtr body = step.bodies[step.next++];
        SymbolTreeNode* node = step.node;
        ModelDeclPtr stop = step.stop;
        const bool from_tail = step.from_tail;
        steps.push_back(std::move(step));
        steps.push_back(enterStep(node, std::move(body), std::move(stop)));
        steps.back().inherited = true;
        steps.back().from_tail = from_tail;
    }

    void leave(GrowthStep const& step) {
        if (step.model) {
            const std::size_t removed = removeFromVisited(visited, step.path);
            marked = std::min(marked, removed);
            drop(models_reached, step.model.get());
            if (indexing) {
                if (auto found = visited_at.find(step.model.get());
                    found != visited_at.end() && found->second == removed) {
                    visited_at.erase(found);
                }
                indexVisited(removed);
            }
        } else if (step.last) {
            drop(traits_on_path, step.last.get());
        }
    }

    // The lines of a trait implementation the walk enters. One a base takes
    // on already stands for the base's; those it extends stand for those the
    // base's extends, noted as the walk goes down the trait's chain.
    TraitLines linesOf(TraitImpl& impl) {
        TraitLines lines{&impl, nullptr};
        if (standing_bases.empty() && !impl.isTakenByABase()) {
            return lines;  // no trait taken again met: every implementation gives its own
        }
        if (auto found = standing_bases.find(&impl); found != standing_bases.end()) {
            lines = found->second;
        } else if (impl.isTakenByABase()) {
            if (TraitImplPtr base = impl.standsFor()) {
                lines = TraitLines{base.get(), impl.writtenBetween().get()};
            }
        }
        TraitImpl* extends = impl.getExtends().get();
        if (lines.from != &impl && extends) {
            TraitImpl* base_extends = lines.from->getExtends().get();
            standing_bases[extends] = base_extends ? TraitLines{base_extends, lines.written}
                                                   : TraitLines{extends, nullptr};
        }
        return lines;
    }

    // The lines of a trait implementation the first phase enters: as
    // walkedLinesOf gives them, but every member line where the walk cannot
    // reach the base taking the trait.
    TraitLines grownLinesOf(TraitImpl& impl) {
        TraitLines lines = walkedLinesOf(impl);
        if (lines.members == TraitLines::Give::rest) {
            lines.members = TraitLines::Give::all;
        }
        return lines;
    }

    // The lines of a trait implementation the walk enters, as linesOf gives
    // them; but where the walk cannot reach the base taking the trait, as
    // that base or one between holds the walk already (a circle, which ends
    // the walk there), those standing there are given after the bases the
    // walk reaches (marked `rest` here, see deferRest). Asked of the walk
    // alone, as what it tells holds for this walk: the gathered lines of a
    // chain are every holder's.
    TraitLines walkedLinesOf(TraitImpl& impl) {
        TraitLines lines = linesOf(impl);
        if (lines.written && lines.from != &impl && cutBetween(impl, *lines.from)) {
            lines.members = TraitLines::Give::rest;
            lines.annotations = TraitLines::Give::rest;
        }
        return lines;
    }

    // Where `lines` marks lines to give after the bases, keeps those for the
    // end of the walk of the model taking `impl` (takeDeferred), leaving in
    // `lines` those given in the implementation's place.
    struct Deferred {
        SymbolTreeNode* node;
        ModelDeclaration const* taker;
        TopoPathPtr path;
        TraitLines lines;
    };
    std::vector<Deferred> deferred;

    void deferRest(SymbolTreeNode* node, TopoPathPtr const& path, TraitImpl& impl, TraitLines& lines) {
        using Give = TraitLines::Give;
        if (lines.members != Give::rest && lines.annotations != Give::rest) {
            return;
        }
        TraitLines rest = lines;
        auto split = [](Give& here, Give& after) {
            if (here == Give::rest) {
                here = Give::standing;
            } else {
                after = Give::none;  // all given here
            }
        };
        split(lines.members, rest.members);
        split(lines.annotations, rest.annotations);
        if (ModelDeclPtr taker = impl.getOwningModel()) {
            deferred.push_back(Deferred{node, taker.get(), path, rest});
        }
    }

    std::vector<Deferred> takeDeferred(SymbolTreeNode* node, ModelDeclaration const& taker) {
        std::vector<Deferred> taken;
        for (auto it = deferred.begin(); it != deferred.end();) {
            if (it->node == node && it->taker == &taker) {
                taken.push_back(std::move(*it));
                it = deferred.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    // Grows the lines deferred to the end of the walk of `taker` for `node`:
    // in the first phase the annotations, for the values the member lines.
    // Kept apart from the walk's loops, which most growths run without.
    [[gnu::noinline]] void growDeferred(SymbolTreeNode& node, ModelDeclaration const& taker, bool values) {
        static const std::vector<VarAssignPtr> no_members;
        for (Deferred& rest : takeDeferred(&node, taker)) {
            Body body;
            bodyOf(rest.path, body, &rest.lines);
            if (values) {
                BodyMarks marks;
                node.growMaxPathsFromMembers(rest.path, *body.members, marks, &declared);
            } else {
                node.grow_branches_from_members(rest.path, *body.annotations, no_members);
            }
        }
    }

    // The models on the path of a node whose values are walked, before its
    // member (not the node's own bodies), for the walk to stop where the
    // first phase's did: that walk held them. Kept from one such node to
    // the next: the paths of the nodes walked one after the other share
    // their beginnings, so only the elements that differ are looked at, and
    // a chain of nodes costs the sum of what each adds to its path, not of
    // their whole paths.
    class PathModels {
    public:
        void moveTo(TopoPathPtr const& path) {
            const std::size_t common = path->elementsFollowing(previous.get(), elements);
            previous = path;
            // Those holding the node's member.
            std::size_t member = elements.size();
            while (member != 0 && !(elements[member - 1]->node && elements[member - 1]->node->isVarAssignment())) {
                --member;
            }
            const std::size_t end = member == 0 ? 0 : member - 1;
            while (counted.size() > std::min(common, end)) {
                if (Node const* model = counted.back()) {
                    --counts[model];
                }
                counted.pop_back();
            }
            while (counted.size() < end) {
                Node const* node = elements[counted.size()]->node.get();
                Node const* model = node && node->isModelDeclaration() ? node : nullptr;
                if (model) {
                    ++counts[model];
                }
                counted.push_back(model);
            }
        }
        bool holds(Node const* model) const {
            auto found = counts.find(model);
            return found != counts.end() && found->second != 0;
        }

    private:
        TopoPathPtr previous;
        std::vector<TopologicalPath::Element const*> elements;
        // Per element before the last node's member: the model it is, or null.
        std::vector<Node const*> counted;
        std::unordered_map<Node const*, std::uint32_t> counts;
    };
    // Made by the first node that needs it: most growths have none.
    std::unique_ptr<PathModels> path_models_kept;

    class ModelsOnPath {
    public:
        ModelsOnPath(Growth& growth, TopoPathPtr const* path) : growth(growth), before(growth.path_models) {
            if (path) {
                if (!growth.path_models_kept) {
                    growth.path_models_kept = std::make_unique<PathModels>();
                }
                growth.path_models_kept->moveTo(*path);
                growth.path_models = growth.path_models_kept.get();
            }
        }
        ~ModelsOnPath() { growth.path_models = before; }
        ModelsOnPath(ModelsOnPath const&) = delete;
        ModelsOnPath& operator=(ModelsOnPath const&) = delete;

    private:
        Growth& growth;
        PathModels const* before;
    };
    PathModels const* path_models = nullptr;

    // Whether the model at the end of `path`, or one of its bases, takes a
    // trait that a base of it takes too: only then can the walk of a node's
    // values, through a circle, stop short of where the first phase's did,
    // so only then are the models of the node's path gathered (a walk of
    // the whole path, once per node in a circle). Kept per model.
    bool chainTakesATraitAgain(TopoPathPtr const& path) {
        NodePtr const& last = path ? lastNode(path) : nullptr;
        ModelDeclaration* model = last ? last->asModelDeclaration().get() : nullptr;
        if (!model) {
            return false;
        }
        std::vector<ModelDeclaration*> walked;
        VisitedSet<ModelDeclaration> seen;
        bool answer = false;
        for (ModelDeclaration* at = model; at && seen.insert(at); at = at->getExtends().get()) {
            if (auto known = takes_a_trait_again.find(at); known != takes_a_trait_again.end()) {
                answer = known->second;
                break;
            }
            walked.push_back(at);
            for (TraitImplPtr const& taken : at->getTraits()) {
                for (TraitImpl* impl = taken.get(); impl && !answer; impl = impl->getExtends().get()) {
                    answer = impl->isTakenByABase();
                }
            }
            if (answer) {
                break;
            }
        }
        // A model's answer holds for the models deriving from it that the
        // walk met before it; one that takes a trait again answers for all
        // those above it.
        for (ModelDeclaration* at : walked) {
            takes_a_trait_again.emplace(at, answer);
        }
        return answer;
    }
    std::unordered_map<ModelDeclaration const*, bool> takes_a_trait_again;

    bool heldByTheWalk(Node const* model) const {
        return holds(models_reached, model) || (path_models && path_models->holds(model));
    }

    // Whether a model the walk holds already stands on the chain from the
    // base of the model taking `impl` down to the one taking `base_impl`.
    // The cheaper of two looks: the bases between, or the models held.
    bool cutBetween(TraitImpl const& impl, TraitImpl const& base_impl) {
        ModelDeclPtr taker = impl.getOwningModel();
        ModelDeclPtr base_taker = base_impl.getOwningModel();
        if (!taker || !base_taker || taker == base_taker) {
            return false;
        }
        if (heldByTheWalk(base_taker.get())) {
            return true;
        }
        const ChainPlace place = chainPlaceOf(*taker);
        const ChainPlace base_place = chainPlaceOf(*base_taker);
        const bool placed = place.root && place.root == base_place.root && base_place.depth < place.depth;
        if (placed && !path_models && models_reached.size() < place.depth - base_place.depth) {
            for (auto const& [reached, count] : models_reached) {
                if (count == 0 || !reached->isModelDeclaration()) {
                    continue;
                }
                const ChainPlace at = chainPlaceOf(static_cast<ModelDeclaration const&>(*reached));
                if (at.root != place.root || at.depth < base_place.depth || at.depth >= place.depth) {
                    continue;
                }
                // Of the chain's depth, but perhaps of another branch.
                ModelDeclaration const* base = taker.get();
                for (std::size_t depth = place.depth; depth > at.depth && base; --depth) {
                    base = base->getExtends().get();
                }
                if (base == reached) {
                    return true;
                }
            }
            return false;
        }
        VisitedSet<ModelDeclaration> seen{taker.get()};
        for (ModelDeclaration* at = taker->getExtends().get(); at && at != base_taker.get() && seen.insert(at);
             at = at->getExtends().get()) {
            if (heldByTheWalk(at)) {
                return true;
            }
        }
        return false;
    }

    bool max_paths;
    // Made on the first model with several traits.
    std::unique_ptr<std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>>> trait_orders;
    std::size_t objects = 0;
    bool past_limit = false;
    SymbolTreeVisited& visited;
    // The first entries of `visited` that a circle reported or marked
    // already: a circle met again marks only the bodies entered since.
    std::size_t marked = 0;
    // Where a circle was reported, as (file, line, column), with the model
    // it closes on and the sum of the marks of the models it holds from
    // there.
    using CyclePlace = std::tuple<std::string, line_t, col_t, ModelDeclaration const*, std::uint64_t>;
    std::set<CyclePlace> cycle_places;
    // The place in `visited` of each model on it (the last, for one held
    // twice), and the running sums of the marks of the models held (bodies
    // entered through a member, or the root): the models of a circle are
    // told in a step, however long it is. Kept only from the first circle
    // met: a growth that meets none does no work for them.
    bool indexing = false;
    std::unordered_map<Node const*, std::size_t> visited_at;
    std::vector<std::uint64_t> visited_sums;
    // The names of the models the circles reported so far have named.
    TopologicalPath::NameMemo cycle_names;

    // Whether the path ends in a model held by a member (or is the root), not
    // in a base or trait of the body before.
    static bool entersHeldModel(TopologicalPath const& path) {
        if (path.size() < 2) {
            return true;
        }
        NodePtr const& before = path.elementAt(path.size() - 2).node;
        return before && before->isVarAssignment();
    }

    // A mark for a body, spread over all 64 bits.
    static std::uint64_t bodyMark(Node const* node) {
        std::uint64_t x = reinterpret_cast<std::uintptr_t>(node);
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    // Brings the index and the sums in line with `visited` from `from` on,
    // after entries there changed: as many steps as entries moved.
    void indexVisited(std::size_t from) {
        visited_sums.resize(visited.size() + 1);
        for (std::size_t i = from; i < visited.size(); ++i) {
            NodePtr const& last = lastNode(visited[i]);
            visited_sums[i + 1] = visited_sums[i] + (last && entersHeldModel(*visited[i]) ? bodyMark(last.get()) : 0);
            if (last) {
                visited_at[last.get()] = i;
            }
        }
    }
    std::unordered_map<Node const*, std::size_t> models_reached;
    std::unordered_map<Node const*, std::size_t> traits_on_path;
    // The implementations a trait taken again extends, with the lines they stand for.
    std::unordered_map<TraitImpl const*, TraitLines> standing_bases;
    std::unordered_map<ModelDeclaration const*, std::unique_ptr<ChainLines>> chain_lines;
    // The chains gathered with narrowings (see narrowedChainOf), made for the
    // first such chain, and whether one is being gathered.
    std::unique_ptr<std::unordered_map<ModelDeclaration const*, std::unique_ptr<ChainLines>>> narrowed_chains;
    bool gathering_narrowed = false;
    // Whether each model at the tail of a chain reaches a circle (see
    // reachesCircle), made for the first such chain: most growths meet none.
    std::unique_ptr<std::unordered_map<ModelDeclaration const*, bool>> tail_circles;
    // Chains at least this deep are gathered; a holder of a shallower one
    // walks it, which costs no more than the lookups gathering adds.
    static constexpr std::size_t shortest_gathered_chain = 2;
    // Runs of bases longer than this, walked to gather a model's chain, are
    // gathered base by base as well; a walk reaching a base whose chain is
    // shorter walks it.
    static constexpr std::size_t shortest_run_gathered = 4;
    // A model taking on at least this many trait implementations (those
    // taken and those they extend) has its lines gathered whatever its
    // bases.
    static constexpr std::size_t shortest_trait_run_gathered = 8;
    std::unordered_map<ModelDeclaration const*, ChainPlace> chain_places;
    std::unordered_map<ModelDeclaration const*, bool> flat_models;
    // The bases a model's body passes through, by model and depth.
    std::map<std::pair<ModelDeclaration const*, std::size_t>, TopologicalPath::StepsPtr> bases_steps;
    // The lines of each model whose kept values are checked, by first name.
    KnownLines lines_by_first_name;
    // The runs of bases of every model, held in common along each chain.
    BaseRuns base_runs;
    std::vector<GrowthStep> steps;
    // The nodes of a gathered chain's lines in one holder, reused.
    std::vector<SymbolTreeNode*> chain_nodes;
    // The nodes its lines below members give values, reused.
    std::vector<SymbolTreeNode*> below_nodes;
    // The lines that declare the nodes still to be grown, with their paths.
    DeclaredPaths declared;
};

bool SymbolTreeNode::grow_branches(TopoPathPtr const& path, ModelDeclPtr const& stop, SymbolTreeVisited& visited) {
    Growth growth(false, visited);
    growth.run(Growth::enterStep(this, path, stop));
    return !growth.pastLimit();
}

void SymbolTreeNode::grow_branches_from_types(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                              SymbolTreeVisited& visited) {
    Growth(false, visited).run(Growth::typesStep(this, path, &members));
}

void SymbolTreeNode::grow_max_paths(TopoPathPtr const& path, ModelDeclPtr const& stop, SymbolTreeVisited& visited) {
    Growth(true, visited).run(Growth::enterStep(this, path, stop));
}

void SymbolTreeNode::grow_max_paths_from_types(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                               SymbolTreeVisited& visited) {
    Growth(true, visited).run(Growth::typesStep(this, path, &members));
}

void SymbolTreeNode::grow_branches_from_members(TopoPathPtr const& path, std::vector<AnnotationPtr> const& annotations,
                                                std::vector<VarAssignPtr> const& members) {
    for (auto const& annotation : annotations) {
        // An annotation analysis rejected (one on a member that is no object) is not evaluated.
        if (!annotation || !annotation->isValid()) {
            continue;
        }
        std::string const name = annotation->getNameToken().lexeme;
        AnnotationPaths const& known = annotationPaths();
        if (findNamed(known, extras ? extras->annotations : no_index, name) == known.size()) {
            Extras& made = extrasMade();
            addNamed(
                made.annotation_paths, made.annotations, [&made]() -> NameIndex& { return made.annotations; }, name,
                TopologicalPath::extend(path, annotation));
        }
    }
    for (auto const& member : members) {
        if (!member || !member->isValid()) {
            continue;
        }
        SymbolTreeNode* node = branchOrCreate(*member);
        // Of the lines of one symbol that agree, the narrowing that goes
        // furthest gives its type, whichever comes first (a model's traits come in the order of
        // its `with` lines).
        if (member->hasDeclaredType() && (!node->declaration || (member->operatorType() == TokenType::Becomes &&
                                                                 narrowsFurther(*member, *node->declaration)))) {
            node->declaration = member;
        }
        // A line without annotations and nested lines adds nothing below it:
        // its path is not built.
        if (!member->getAnnotations().empty() || !member->getNestedAssignments().empty()) {
            node->grow_branches_from_members(TopologicalPath::extend(path, member), member->getAnnotations(),
                                             member->getNestedAssignments());
        }
    }
}

std::string SymbolTreeNode::describe_cycle(SymbolTreeVisited const& visited, TopologicalPath::NameMemo& names) {
    // Each path names every body before it: a long circle is named by the
    // bodies at its two ends, so that the text grows with the circle's
    // length, not with its square. Only the named ends are looked at: a
    // circle reported again and again (once per holder) costs its text.
    constexpr std::size_t named_at_each_end = 8;
    constexpr std::size_t named_steps = 24;
    std::vector<TopologicalPath const*> first;
    std::vector<TopologicalPath const*> last;
    std::size_t front = 0;
    for (; front < visited.size() && first.size() < named_at_each_end; ++front) {
        if (visited[front]) {
            first.push_back(visited[front].get());
        }
    }
    std::size_t back = visited.size();
    for (; back > front && last.size() < named_at_each_end + 1; --back) {
        if (visited[back - 1]) {
            last.push_back(visited[back - 1].get());
        }
    }
    // Past the eight at each end, the paths between are told by "...".
    const bool inner = last.size() > named_at_each_end;
    if (inner) {
        last.pop_back();
    }
    // A path deeper than the circle's own steps (one that reached the
    // circle from far away, or runs once round a long one) is named by its
    // root and its last steps: each path's text is bounded too.
    std::string text;
    text.reserve((first.size() + last.size() + 1) * 128);
    auto const add = [&text](std::string const& part) {
        if (!text.empty()) {
            text += ", ";
        }
        text += part;
    };
    for (TopologicalPath const* path : first) {
        add(path->toStringEnding(named_steps, names));
    }
    if (inner) {
        add("...");
    }
    for (auto it = last.rbegin(); it != last.rend(); ++it) {
        add((*it)->toStringEnding(named_steps, names));
    }
    return text;
}

void SymbolTreeNode::mark_cycle(SymbolTreeVisited const& visited, std::size_t from) {
    for (std::size_t i = from; i < visited.size(); ++i) {
        if (TopoPathPtr const& path = visited[i]) {
            path->setEvaluable(false);
            if (NodePtr const& last = lastNode(path); last && last->isModelDeclaration()) {
                last->asModelDeclaration()->invalidateForThisAnalysis();
            } else if (last) {
                last->setValid(false);
            }
        }
    }
}

// ---- second phase ----------------------------------------------------------

void SymbolTreeNode::grow_max_paths_from_members(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                                 std::unordered_set<TopoPathPtr>& created_paths,
                                                 std::unordered_set<SymbolTreeNode*>& assigned_nodes) {
    BodyMarks marks(created_paths, assigned_nodes);
    growMaxPathsFromMembers(path, members, marks);
}

namespace {

bool refusedNarrowingAlone(VarAssignment& line) {
    return line.operatorType() == TokenType::Becomes && !line.getLhsDeclarations().empty() && !line.isValueLost() &&
           !line.getValue() && line.getNestedAssignments().empty() && line.getAnnotations().empty();
}

}  // namespace

void SymbolTreeNode::growMaxPathsFromMembers(TopoPathPtr const& path, std::vector<VarAssignPtr> const& members,
                                             BodyMarks& marks, DeclaredPaths* declared) {
    for (auto const& member : members) {
        // A line whose value was refused, or could not be read (it stays in
        // the document, bound, so that its names are the user's like any
        // other line's), gives the member no value and no second error.
        if (member && (!member->isValid() || member->isValueLost())) {
            // A refused narrowing that writes nothing leaves the member the
            // type the other lines give it, and what that type leaves
            // without a value is still missing.
            if (!refusedNarrowingAlone(*member)) {
                markValueRefused(*member);
            }
            continue;
        }
        if (!member) {
            continue;
        }
        bool shadowed = false;
        SymbolTreeNode* node = grownBranchOf(path, member, &marks, shadowed);
        if (!node) {
            return;
        }
        if (shadowed) {
            reportWriteBelowReferenceGivenElsewhere(path, member, &marks);
        }
        // The line whose type the node's values grow from, reached through
        // the bodies above it: kept only where that type has members to
        // grow, as most lines declare a number or a text.
        TopoPathPtr member_path;
        if (declared && node->declaration == member && !shadowed && grownModelOf(*member)) {
            member_path = TopologicalPath::extend(path, member);
            declared->emplace(node, member_path);
        }
        ExprPtr const& value = member->valueRef();
        // Lines below a member that holds a reference (a const model's,
        // written or not, or an object another value names) would write
        // into the object referred to: they are refused, not dropped.
        bool through_reference = false;
        if (!member->getNestedAssignments().empty()) {
            TypePtr type = member->hasDeclaredType() ? member->getType() : nullptr;
            through_reference = detail::holdsSharedObject(type.get(), value.get());
        }
        if (through_reference) {
            node->reportWriteThroughReference(*member,
                                              member_path ? *member_path : *TopologicalPath::extend(path, member));
        }
        if (!value && !member->getNestedAssignments().empty() && !shadowed && !through_reference) {
            node->growMaxPathsFromMembers(member_path ? member_path : TopologicalPath::extend(path, member),
                                          member->getNestedAssignments(), marks, declared);
        } else if (value) {
            if (marks.assigned(*node)) {
                if (reporter() && !member->getSegments().empty()) {
                    // The file of the line that assigns again, which holds its name.
                    std::string source_id = member->getSourceIdOrDefault();
                    if (source_id.empty()) {
                        source_id = "<null>";
                    }
                    reporter()->reportError(SymbolAlreadyAssigned::create(member->getSegments().back(), source_id));
                }
            } else {
                marks.markAssigned(*node);
                if (!shadowed) {
                    TopoPathPtr assigned = TopologicalPath::extend(path, member);
                    if (node->assign_max_path(assigned)) {
                        marks.markMaxPath(*node);
                    } else if (node->max_path) {
                        reportWriteBelowReferenceGivenElsewhere(path, member, nullptr);
                    } else if (!node->value_refused) {
                        // Bodies are grown from the most derived one: the
                        // first value refused is the one that would reach
                        // the symbol, and the values it overrides are not.
                        node->value_refused = true;
                        node->reportValueNarrowedAway(*member, *assigned);
                    }
                }
            }
        }
    }
}

bool SymbolTreeNode::valueRefusedOnRedeclaration() const {
    SymTreePtr owner = lockTree();
    ModelDeclPtr model = declaration ? declaration->getOwningModel() : nullptr;
    return owner && owner->analysis && model &&
           owner->analysis->isValueRefusedOnRedeclaration(model.get(), detail::fullPathOf(*declaration));
}

void SymbolTreeNode::markValueRefused(VarAssignment& member) {
    // One fault, one error: a line whose value was refused or could not be
    // read reported its own error, and the member it names is not reported
    // again as missing a value, nor where a read finds the line itself.
    SymbolTreeNode* node = this;
    for (detail::TokenView segment : member.compactSegments()) {
        node = node ? node->child(segment.lexeme) : nullptr;
    }
    // A refused line that gives no value (a narrowing written again, or to a
    // type the member cannot take) takes nothing from a member another line
    // declares: what the kept line leaves missing is reported as usual,
    // whatever the refused line's block holds (its lines are refused with
    // it).
    const bool gives_nothing = !member.getValue() && !member.isValueLost();
    if (gives_nothing && node && node != this && node->declaration && node->declaration.get() != &member &&
        node->declaration->isValid()) {
        return;
    }
    if (reporter()) {
        markReported(*reporter(), member);
    }
    if (node && node != this && !node->max_path) {
        node->value_refused = true;
    }
}

void SymbolTreeNode::markMembersReported() {
    // The node and every member below it: a whole value refused or lost was
    // theirs too, and the object left (from the values its type gives) is
    // read without them at no error of the read's own.
    std::vector<SymbolTreeNode*> pending{this};
    while (!pending.empty()) {
        SymbolTreeNode* node = pending.back();
        pending.pop_back();
        if (node->declaration) {
            reporter()->markValueReported(node->declaration->declaringLine());
        }
        for (auto const& [name, child] : node->children) {
            pending.push_back(child.get());
        }
    }
}

bool SymbolTreeNode::refusesValueOf(TopologicalPath const& path) const {
    if (treeGone()) {
        return false;
    }
    ExprPtr const& value = path.lastValueRef();
    if (!value) {
        return false;
    }
    TypePtr const& value_type = value->typeRef();
    // The path was grown down to this node, so the declared type is this
    // node's; a path of one element is a root and has its own type.
    TypePtr declared;
    if (path.size() == 1) {
        declared = path.getLastType();
    } else if (declaration) {
        declared = declaration->getType();
    }
    return value_type && declared && value->isValid() && !value_type->isAssignableTo(declared);
}

namespace {

// Of the narrowings of one symbol, from `latest` back through those it
// narrows again, the first written that refuses a value of type `given`:
// the line that made the value wrong. A later line that narrows further
// refuses it only because that one did.
VarAssignment& firstRefusingNarrowing(VarAssignment& latest, Type& given) {
    VarAssignment* chosen = &latest;
    std::unordered_set<VarAssignment const*> seen;
    for (VarAssignment* line = &latest;
         line && line->operatorType() == TokenType::Becomes && seen.insert(line).second;) {
        TypePtr narrowed = line->getType();
        if (narrowed && !given.isAssignableTo(narrowed)) {
            chosen = line;
        }
        auto& before = line->getLhsDeclarations();
        line = before.empty() ? nullptr : before.back().get();
    }
    return *chosen;
}

struct RefusalPlace {
    line_t line = 0;
    col_t column = 0;
    std::string source_id;
};

// Where a refused whole value is reported: at the narrowing when it is
// written in the value's own model or one derived from it, where the value
// is narrowed away; at the value when the narrowing is written in the
// member's type, which the value's author does not write.
// Whether the narrowing is written in the member's type rather than in the
// value's own model or one derived from it.
bool narrowedInMembersType(VarAssignment const& narrowing, TopologicalPath const& path) {
    NodePtr const& value_line = path.lastElement().node;
    VarAssignPtr assignment = value_line ? value_line->asVarAssignment() : nullptr;
    ModelDeclPtr value_model = assignment ? assignment->getOwningModel() : nullptr;
    ModelDeclPtr narrowing_model = narrowing.getOwningModel();
    return path.getLastValue() && value_model && narrowing_model && narrowing_model != value_model &&
           !narrowing_model->isAssignableTo(value_model);
}

RefusalPlace refusalPlace(VarAssignment const& narrowing, TopologicalPath const& path) {
    RefusalPlace place;
    if (narrowedInMembersType(narrowing, path)) {
        VarAssignPtr assignment = path.lastElement().node->asVarAssignment();
        ExprPtr value = path.getLastValue();
        Token const begin = value->getBeginToken();
        place.line = begin.line;
        place.column = begin.column;
        place.source_id = assignment->getSourceIdOrDefault();
        return place;
    }
    detail::SegmentList const& type_segments = narrowing.compactTypeSegments();
    place.line = type_segments.empty() ? 0 : type_segments.front().line;
    place.column = type_segments.empty() ? 0 : type_segments.front().column;
    place.source_id = narrowing.getSourceIdOrDefault();
    return place;
}

}  // namespace

void SymbolTreeNode::reportValueNarrowedAway(VarAssignment const& member, TopologicalPath const& path) {
    // A valid value fits the type its own body knows: it is refused here
    // only because a model derived from that body narrowed the symbol's
    // type. That is the narrowing line's error, reported once for each
    // value it refuses, however often the model is grown.
    if (!reporter() || !declaration || declaration->operatorType() != TokenType::Becomes || !refusesValueOf(path)) {
        return;
    }
    SymTreePtr owner = lockTree();
    if (!owner || !owner->reported_narrowings.emplace(declaration.get(), &member).second) {
        return;
    }
    ExprPtr value = path.getLastValue();
    // An initializer has no type of its own: it is named by the type it
    // was written for, the member's type where its line stands.
    TypePtr given = value->getType();
    if (value->getNodeType() == NodeType::Initializer && member.getResolvedType()) {
        given = member.getResolvedType();
    }
    VarAssignment& narrowing = firstRefusingNarrowing(*declaration, *given);
    TypePtr narrowed = narrowing.getType();
    RefusalPlace const place = refusalPlace(narrowing, path);
    reporter()->reportError(
        StringParameterError::create(ErrorCodes::TypeMismatch, place.line, place.column, place.source_id,
                                     narrowing.getFullPathAsString() + " becomes " + narrowed->toString() +
                                         " but is given a value of type " + given->toString()));
}

void SymbolTreeNode::reportWriteThroughReference(VarAssignment& member, TopologicalPath const& path) {
    SymTreePtr owner = lockTree();
    if (!reporter() || !owner || member.getSegments().empty()) {
        return;
    }
    Token const& name = member.getSegments().back();
    std::string source_id = member.getSourceIdOrDefault();
    if (source_id.empty()) {
        source_id = "<null>";
    }
    if (owner->first_reference_write_at(source_id, name)) {
        reporter()->reportError(
            ReferencesAreReadOnly::create(name.line, name.column, path.toMemberPathString(), source_id));
    }
}

namespace {

// Whether one of `lines`, or a line of their blocks, gives a value or
// declares a member.
bool writesIntoObject(std::vector<VarAssignPtr> const& lines) {
    std::vector<VarAssignment*> pending;
    for (VarAssignPtr const& line : lines) {
        pending.push_back(line.get());
    }
    while (!pending.empty()) {
        VarAssignment* line = pending.back();
        pending.pop_back();
        if (!line) {
            continue;
        }
        if (line->getValue() || (line->hasDeclaredType() && line->operatorType() != TokenType::Becomes)) {
            return true;
        }
        for (VarAssignPtr const& nested : line->getNestedAssignments()) {
            pending.push_back(nested.get());
        }
    }
    return false;
}

// The bundle of the document a model or a line is written in; empty when
// it is in none.
std::vector<std::string> bundleOf(Node& node) {
    DocPtr document;
    if (node.isModelDeclaration()) {
        document = static_cast<ModelDeclaration&>(node).getOwningDocument();
    } else if (VarAssignPtr line = node.asVarAssignment()) {
        document = line->getOwningDocument();
    }
    return document ? document->getNamespace() : std::vector<std::string>{};
}

}  // namespace

void SymbolTreeNode::reportWriteBelowReferenceGivenElsewhere(TopoPathPtr const& path, VarAssignPtr const& member,
                                                             BodyMarks const* own) {
    SymTreePtr owner = lockTree();
    if (!reporter() || !owner) {
        return;
    }
    // Whether a member's value is an object held elsewhere as well. A value
    // refused where it was written names no object: that error is the one
    // of the fault.
    auto refers = [](SymbolTreeNode const& node) {
        Expression* value = node.max_path ? node.max_path->lastValueRef().get() : nullptr;
        Type const* type = node.declaration ? node.declaration->resolvedTypeRef().get() : nullptr;
        return node.max_path && !(value && !value->typeRef()) && detail::holdsSharedObject(type, value);
    };
    // With the bodies of the line (`own`): the first member along the line
    // that another body gave a value, where the line is overridden. A value
    // of the line's own member is simply replaced; anything below the
    // member is written into its object, which is refused when that object
    // is held elsewhere as well. Without them, the line's value was
    // overridden by a more derived body: it is refused all the same when it
    // would write through a member above that holds such an object, as the
    // overriding line is.
    detail::SegmentList const& segments = member->compactSegments();
    const bool writes_below = writesIntoObject(member->getNestedAssignments());
    SymbolTreeNode* node = this;
    std::size_t at = 0;
    for (detail::TokenView segment : segments) {
        node = node->child(segment.lexeme);
        if (!node) {
            return;
        }
        if (own ? node->max_path && !own->madeMaxPathOf(*node) : at + 1 < segments.size() && refers(*node)) {
            break;
        }
        ++at;
    }
    // The line's own value overridden: refused all the same below a member
    // that holds an object held elsewhere, unless its body assigned the
    // member already (that is the line's error).
    if (own && at + 1 == segments.size() && member->getValue()) {
        if (!own->assigned(*node)) {
            reportWriteBelowReferenceGivenElsewhere(path, member, nullptr);
        }
        return;
    }
    // Below the member, only a value or a declaration is written into its
    // object: annotations are refused at the annotation, and a narrowing
    // alone only checks the type the object has.
    if (at >= segments.size() ||
        (at + 1 == segments.size() ? !writes_below : !writes_below && !writesIntoObject({member})) || !refers(*node)) {
        return;
    }
    Token name = segments[at].toToken();
    std::string source_id = member->getSourceIdOrDefault();
    // A line of another bundle than the root's is not one the root's user
    // can change: the error is placed at the root bundle's line that gives
    // the reference, where the fault can be mended.
    NodePtr const& giving_node = node->max_path->lastElement().node;
    VarAssignPtr giving = giving_node ? giving_node->asVarAssignment() : nullptr;
    if (giving && !giving->getSegments().empty() && bundleOf(*member) != bundleOf(*path->elementAt(0).node) &&
        bundleOf(*giving) == bundleOf(*path->elementAt(0).node)) {
        name = giving->getSegments().back();
        source_id = giving->getSourceIdOrDefault();
    }
    if (source_id.empty()) {
        source_id = "<null>";
    }
    if (owner->first_reference_write_at(source_id, name)) {
        const std::string reference = owner->reference_name(node, [&]() {
            TopoPathPtr line = TopologicalPath::extend(path, member);
            const std::size_t below = segments.size() - 1 - at;
            return TopologicalPath::fromElements(line, line->size() - below)->toMemberPathString();
        });
        reporter()->reportError(ReferencesAreReadOnly::create(name.line, name.column, reference, source_id));
    }
}

namespace {

// The segment that names the member `levels` above the one a line declares:
// on the line itself (`k.f is Q`), or on a line whose block it stands in
// (`k:` over `f is Q`), with that line's file. None for a line of the
// member's own type, which does not name it.
std::optional<std::pair<Token, std::string>> segmentAbove(VarAssignment& line, std::size_t levels) {
    VarAssignment* at = &line;
    VarAssignPtr outer;
    while (at) {
        TokenVector& segments = at->getSegments();
        if (levels < segments.size()) {
            return std::make_pair(segments[segments.size() - 1 - levels], at->getSourceIdOrDefault());
        }
        levels -= segments.size();
        outer = at->getOuterAssignment();
        at = outer.get();
    }
    return std::nullopt;
}

// The name of the loaded model an instance's path starts at, as the objects
// of an evaluation are named: a const model's one instance by its name with
// its namespace.
std::string instanceRootName(TopologicalPath::Element const& top) {
    ModelDeclPtr top_model = top.node ? top.node->asModelDeclaration() : nullptr;
    return !top_model ? top.name : top_model->isConst() ? top.getNameWithNamespace() : top_model->getName();
}

}  // namespace

void SymbolTreeNode::reportDeclarationsBelowValue(SymbolTree& owner) {
    // A line that gives a member below reports it when evaluated; one that
    // only declares one is reported here, as a line that runs through the
    // value, at its segment that names the member holding it.
    for (auto const& [name, child] : children) {
        VarAssignPtr const& line = child->declaration;
        if (!line || child->max_path || line->operatorType() == TokenType::Becomes) {
            continue;
        }
        // Annotations of a line declaring no object were refused at them
        // already: one fault, one error.
        TypePtr declared = line->getResolvedType();
        if (!line->getAnnotations().empty() && declared && !declared->isModelDeclaration()) {
            continue;
        }
        if (auto written = segmentAbove(*line, 1)) {
            auto& [segment, source_id] = *written;
            if (source_id.empty()) {
                source_id = "<null>";
            }
            if (owner.first_reference_write_at(source_id, segment)) {
                reporter()->reportError(StringParameterError::create(ErrorCodes::NoValue, segment.line, segment.column,
                                                                     source_id, segment.lexeme));
            }
        }
    }
}

void SymbolTreeNode::reportDeclarationsBelowReference(TopologicalPath const& root,
                                                      std::vector<std::string const*> const& names,
                                                      std::function<std::size_t()> const& instance) {
    SymTreePtr owner = lockTree();
    if (children.empty() || !reporter() || !owner || !declaration || root.size() == 0) {
        return;
    }
    ExprPtr value = max_path ? max_path->getLastValue() : nullptr;
    TypePtr type = declaration->getResolvedType();
    if (max_path && type && !type->isModelDeclaration()) {
        reportDeclarationsBelowValue(*owner);
        return;
    }
    if (!detail::holdsSharedObject(type.get(), value.get())) {
        return;
    }
    // Named as a missing value names its member, once a line is found.
    std::string reference;
    auto named = [&]() -> std::string const& {
        if (reference.empty()) {
            reference = root.elementAt(0).isModelOrTrait() ? root.elementAt(0).getNameWithNamespace()
                                                           : root.elementAt(0).name;
            for (std::string const* name : names) {
                reference += '.';
                reference += *name;
            }
        }
        return reference;
    };
    // The members a line below declares would be added to the object held
    // elsewhere; those given a value are reported by the dependency sort,
    // and narrowings only check the type the object has.
    // Each is named by its path from the loaded model, as the objects of
    // an evaluation are named: the line is refused in this instance only.
    // The reference's instance is asked for such a line alone.
    // The walk below goes depth first and keeps the names down to the node
    // it is at, each node's own last.
    struct Pending {
        SymbolTreeNode const* node;
        std::string const* name;
        std::size_t levels;
    };
    std::vector<Pending> pending;
    std::vector<std::string const*> below;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        pending.push_back({it->second.get(), &it->first, 0});
    }
    while (!pending.empty()) {
        Pending at = pending.back();
        pending.pop_back();
        below.resize(at.levels);
        below.push_back(at.name);
        VarAssignPtr const& line = at.node->declaration;
        auto written = line && !at.node->max_path && line->operatorType() != TokenType::Becomes
                           ? segmentAbove(*line, at.levels + 1)
                           : std::nullopt;
        if (written) {
            // Refused here: a read of the member in this instance adds no error.
            ErrorReporter::Instance here = instance();
            for (std::string const* name : below) {
                here = reporter()->instanceBelow(here, *name);
            }
            reporter()->markValueReportedIn(line->declaringLine(), here);
            auto& [name, source_id] = *written;
            if (source_id.empty()) {
                source_id = "<null>";
            }
            if (owner->first_reference_write_at(source_id, name)) {
                reporter()->reportError(ReferencesAreReadOnly::create(name.line, name.column, named(), source_id));
            }
        }
        for (auto it = at.node->children.rbegin(); it != at.node->children.rend(); ++it) {
            pending.push_back({it->second.get(), &it->first, at.levels + 1});
        }
    }
}

void SymbolTreeNode::markNarrowedAwayReported(TopologicalPath const& path, std::vector<std::string> const& names,
                                              SymbolTreeNode const& narrowed) {
    // The object referred to keeps its own type: the members only the
    // refused narrowing gives are missing in this instance, which its error
    // explains. Each is named by its path from the loaded model, as the
    // objects of an evaluation are named.
    std::vector<TopologicalPath::Element const*> elements;
    path.elementsInto(elements);
    if (elements.empty()) {
        return;
    }
    std::string instance = instanceRootName(*elements.front());
    for (std::size_t i = 1; i < elements.size(); ++i) {
        if (elements[i]->isMember()) {
            instance += '.';
            instance += elements[i]->name;
        }
    }
    for (std::string const& name : names) {
        instance += '.';
        instance += name;
    }
    std::vector<std::pair<SymbolTreeNode const*, std::string>> pending;
    pending.emplace_back(&narrowed, std::move(instance));
    while (!pending.empty()) {
        auto [node, at] = std::move(pending.back());
        pending.pop_back();
        if (node->declaration) {
            reporter()->markValueReportedIn(node->declaration->declaringLine(), at);
        }
        for (auto const& [name, child] : node->children) {
            pending.emplace_back(child.get(), at + '.' + name);
        }
    }
}

bool SymbolTreeNode::reportNarrowedBelowValue(VarAssignment& latest, TopologicalPath const& path, Type& kept,
                                              std::vector<std::string> const& names, SymbolTreeNode const& target) {
    SymTreePtr owner = lockTree();
    NodePtr const& value_line = path.lastElement().node;
    if (!reporter() || !owner) {
        return false;
    }
    // Written below a member that holds a reference (a const model's, or an
    // object another member names), the narrowing would change the object
    // referred to: refused as any line written through it, at the name of
    // the member on the line, once per place. The narrowed type is never
    // taken there, so nothing its own lines narrow below is checked.
    ExprPtr value = path.getLastValue();
    TypePtr held = declaration ? declaration->getResolvedType() : nullptr;
    std::optional<std::pair<Token, std::string>> written;
    if (!(value && !value->getType()) && detail::holdsSharedObject(held.get(), value.get()) &&
        !narrowedInMembersType(latest, path)) {
        written = segmentAbove(latest, names.size());
    }
    const bool first = owner->reported_narrowings.emplace(&latest, value_line.get()).second;
    if (written) {
        auto& [name, source_id] = *written;
        if (source_id.empty()) {
            source_id = "<null>";
        }
        if (first && owner->first_reference_write_at(source_id, name)) {
            const std::string reference = owner->reference_name(this, [&]() { return path.toMemberPathString(); });
            reporter()->reportError(ReferencesAreReadOnly::create(name.line, name.column, reference, source_id));
        }
        if (first) {
            markNarrowedAwayReported(path, names, target);
        }
        return true;
    }
    if (!first) {
        return false;
    }
    VarAssignment& narrowing = firstRefusingNarrowing(latest, kept);
    TypePtr narrowed = narrowing.getType();
    RefusalPlace const place = refusalPlace(narrowing, path);
    reporter()->reportError(
        StringParameterError::create(ErrorCodes::TypeMismatch, place.line, place.column, place.source_id,
                                     narrowing.getFullPathAsString() + " becomes " + narrowed->toString() +
                                         " but keeps a value of type " + kept.toString()));
    return false;
}

TopoPathPtr SymbolTreeNode::assign_max_path(TopoPathPtr const& path) {
    if (!path) {
        return nullptr;
    }
    if (refusesValueOf(*path)) {
        return nullptr;
    }
    if (max_path) {
        return nullptr;
    }
    max_path = path;
    return path;
}

// ---- missing assignments ---------------------------------------------------

void SymbolTreeNode::check_missing_assignments(TopoPathPtr const& path) {
    if (!path) {
        return;
    }
    EmptyModels empty_models;
    InheritedPlaces inherited_places;
    SyntaxErrorLines syntax_lines;
    // The member names down to the node entered, one per level, as the tree
    // holds them: a dotted line (`a.b becomes L1` below `a is A`) names the
    // levels above its own again, and the path holds its segments after
    // those of the lines above.
    std::vector<std::string const*> names;
    // A whole value refused or lost was the value of every member below
    // it too: they are not missing one as well.
    constexpr std::size_t no_refused = static_cast<std::size_t>(-1);
    std::size_t refused_depth = no_refused;
    // Reported here, at its narrowing or by the parser: a read of the member
    // the path ends in, or of one through which it is reached (left without
    // an object when nothing else below it has a value), adds no error.
    // The elements of the path marked so far, from the second on: the walk
    // only trims the path and appends to it, so those below the shortest the
    // path has been since are still the same lines. Marked again for every
    // member below them, a deep path would cost the square of its depth.
    std::size_t marked = 1;
    auto mark_reported = [&path, &marked](SymbolTreeNode const& node) {
        for (std::size_t i = marked; i < path->size(); ++i) {
            NodePtr const& step = path->elementAt(i).node;
            if (VarAssignPtr line = step ? step->asVarAssignment() : nullptr) {
                node.reporter()->markValueReported(line->declaringLine());
            }
        }
        marked = std::max<std::size_t>(marked, path->size());
    };
    // The instances the reporter names by the root and the first names, one
    // per level from the root's alone, made when a line below a reference is
    // refused: those of the levels above the node entered are still the same.
    std::vector<ErrorReporter::Instance> instances;
    auto instance_at = [&path, &names, &instances](ErrorReporter& reporter, std::size_t depth) {
        if (instances.empty()) {
            instances.push_back(
                reporter.instanceBelow(ErrorReporter::no_instance, instanceRootName(path->elementAt(0))));
        }
        while (instances.size() <= depth) {
            instances.push_back(reporter.instanceBelow(instances.back(), *names[instances.size() - 1]));
        }
        return instances[depth];
    };
    walkWithPath(
        this, *path, [](SymbolTreeNode const& node) -> auto const& { return node.children; },
        [&](SymbolTreeNode& node, std::size_t& before, std::size_t depth, std::string const* name) {
            marked = std::min(marked, std::max<std::size_t>(path->size(), 1));
            instances.resize(std::min(instances.size(), depth));
            names.resize(depth);
            if (depth != 0) {
                names[depth - 1] = name;
            }
            // The walk goes depth first: a node no deeper than the one whose
            // whole value was refused or lost has left its members.
            if (depth <= refused_depth) {
                refused_depth = no_refused;
            }
            if (node.value_refused && refused_depth == no_refused) {
                refused_depth = depth;
            }
            // One fault, one error: the circle is reported already.
            if (node.closes_circle) {
                return false;
            }
            if (!node.declaration) {
                return !node.children.empty();
            }
            // A whole value refused was reported there: the members it
            // would have given are not missing as well.
            if (node.value_refused && !node.children.empty()) {
                if (node.reporter()) {
                    mark_reported(node);
                    node.markMembersReported();
                }
                return false;
            }
            TypePtr const& resolved = node.declaration->resolvedTypeRef();
            // Below a value, or a const model's one instance, nothing is
            // missing: members declared there are refused as written into it.
            if (node.max_path || (!node.children.empty() && detail::holdsSharedObject(resolved.get(), nullptr))) {
                // Asked through one reference, so that the function holds it
                // in place rather than in memory of its own; a node with
                // nothing declared below has nothing to report.
                struct Ask {
                    decltype(instance_at)& at;
                    SymbolTreeNode& node;
                    std::size_t depth;
                } ask{instance_at, node, depth};
                if (!node.children.empty()) {
                    node.reportDeclarationsBelowReference(*path, names,
                                                          [&ask]() { return ask.at(*ask.node.reporter(), ask.depth); });
                }
                return false;
            }
            ModelDeclPtr model = resolved ? resolved->asModelDeclaration() : nullptr;
            if (model && empty_models.isEmpty(*model)) {
                return false;
            }
            before = path->size();
            // A value refused by a narrowing was reported there: the
            // symbol is not missing it as well.
            const bool missing = node.children.empty() && node.reporter() && refused_depth == no_refused &&
                                 !syntax_lines.holds(*node.reporter(), *node.declaration) &&
                                 !node.valueRefusedOnRedeclaration();
            path->append(node.declaration);
            if (!node.children.empty()) {
                return true;
            }
            if (node.reporter()) {
                mark_reported(node);
            }
            if (missing) {
                // Each member once, by level. The text is made for a missing
                // value only: made at every level of a deep path, it would
                // cost the square of the depth.
                std::string text = path->elementAt(0).isModelOrTrait() ? path->elementAt(0).getNameWithNamespace()
                                                                       : path->elementAt(0).name;
                for (std::string const* name : names) {
                    text += '.';
                    text += *name;
                }
                // At the root's member through which the symbol is reached:
                // there the value is added.
                RootPlace place = rootPlaceOf(*path);
                // A member the root inherits is given its value on the
                // root's lines, at the base type or "with" line it comes by.
                NodePtr const& member = path->size() < 2 ? nullptr : path->elementAt(1).node;
                if (VarAssignPtr declared = member ? member->asVarAssignment() : nullptr) {
                    ModelDeclPtr owner = declared->getOwningModel();
                    if (RootPlace const* inherited = inherited_places.find(*path, owner.get())) {
                        place = *inherited;
                    }
                }
                if (path->size() < 2) {
                    TopoPathPtr owner = path->getOwnerPath();
                    if (owner && owner->size() != 0) {
                        place.token = owner->lastElement().getToken();
                        place.source_id = owner->lastElement().getSourceId();
                    }
                }
                node.reporter()->reportError(
                    MissingAssignmentError::create(place.token.line, place.token.column, place.source_id, text));
            }
            return false;
        });
}

// ---- queries ---------------------------------------------------------------

SymTreeNodePtr SymbolTreeNode::find_node(TopoPathPtr const& path, std::size_t limit) {
    if (!path) {
        return nullptr;
    }
    // Short of a path's only member, its last element, there are type steps
    // alone, however many base models the path runs through: the node is
    // this one.
    if (limit != 0 && limit + 1 < path->size() && path->onlyLastIsMember()) {
        return shared_from_this();
    }
    std::vector<TopologicalPath::Element const*> elements;
    path->elementsInto(elements);
    const std::size_t count = (limit == 0 || limit >= elements.size()) ? elements.size() : limit + 1;
    SymbolTreeNode* node = this;
    for (std::size_t i = rootVariableElements(path); i < count; ++i) {
        if (!elements[i]->isMember()) {
            continue;
        }
        node = node->child(elements[i]->name);
        if (!node) {
            return nullptr;
        }
    }
    return node->shared_from_this();
}

template <class Visit>
void SymbolTreeNode::walk_pre_order(Visit&& visit) const {
    // Without recursion: a deep tree must not exhaust the stack.
    std::vector<SymbolTreeNode const*> pending{this};
    while (!pending.empty()) {
        SymbolTreeNode const* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            pending.push_back(it->second.get());
        }
    }
}

void SymbolTreeNode::collect_max_paths(std::vector<TopoPathPtr>& out) const {
    // Most nodes are leaves: their only max path is their own.
    if (children.empty()) {
        if (max_path) {
            out.push_back(max_path);
        }
        return;
    }
    walk_pre_order([&out](SymbolTreeNode const& node) {
        if (node.max_path) {
            out.push_back(node.max_path);
        }
    });
}

void SymbolTreeNode::collect_annotation_paths(std::vector<TopoPathPtr>& out) const {
    walk_pre_order([&out](SymbolTreeNode const& node) {
        for (auto const& entry : node.annotationPaths()) {
            out.push_back(entry.second);
        }
    });
}

void SymbolTreeNode::collect_max_and_annotation_paths(std::vector<TopoPathPtr>& max_out,
                                                      std::vector<TopoPathPtr>& annotation_out) const {
    walk_pre_order([&max_out, &annotation_out](SymbolTreeNode const& node) {
        if (node.max_path) {
            max_out.push_back(node.max_path);
        }
        for (auto const& entry : node.annotationPaths()) {
            annotation_out.push_back(entry.second);
        }
    });
}

namespace {

// `path`, to which `line` was appended at `before`, with each member named
// once: the members a dotted line's leading segments name (`a` of
// `a.e is E`) were appended by the lines above it already, and the line's
// own elements stand for them.
TopoPathPtr appendedOnce(TopoPathPtr const& path, std::size_t before, VarAssignPtr const& line) {
    detail::SegmentList const& segments = line->compactSegments();
    std::size_t repeated = segments.size() > 1 ? segments.size() - 1 : 0;
    std::size_t cut = before;
    while (cut > 1 && repeated > 0) {
        --cut;
        TopologicalPath::Element const& element = path->elementAt(cut);
        if (!element.isMember()) {
            continue;
        }
        if (element.name != segments[repeated - 1].lexeme) {
            break;
        }
        --repeated;
    }
    if (repeated > 0 || cut == before) {
        return TopologicalPath::prefixOf(path, 0);
    }
    TopoPathPtr once = TopologicalPath::fromElements(path, cut);
    once->append(line);
    return once;
}

}  // namespace

void SymbolTreeNode::collect_empty_model_paths(std::vector<TopoPathPtr>& out, TopoPathPtr const& path) const {
    if (!path) {
        return;
    }
    EmptyModels empty_models;
    walkWithPath(
        this, *path, [](SymbolTreeNode const& node) -> auto const& { return node.children; },
        [&](SymbolTreeNode const& node, std::size_t& before) {
            VarAssignPtr const& declaration = node.declaration;
            if (!declaration) {
                return !node.children.empty();
            }
            // The root of a document-level variable is already the path's first element.
            const bool ends_at_declaration = lastNode(path) == declaration;
            const bool is_root_variable = ends_at_declaration && path->elementAt(0).node == NodePtr(declaration);
            TypePtr const& resolved = declaration->resolvedTypeRef();
            ModelDeclPtr model = resolved ? resolved->asModelDeclaration() : nullptr;
            const bool empty_model = model && empty_models.isEmpty(*model);
            // A leaf of a non-empty type adds nothing: the path is left as it is
            // without entering the symbol's elements and trimming them again.
            if (!empty_model && node.children.empty() && !ends_at_declaration) {
                return false;
            }
            before = path->size();
            if (!is_root_variable) {
                path->append(declaration);
            }
            if (empty_model) {
                out.push_back(is_root_variable ? TopologicalPath::prefixOf(path, 0)
                                               : appendedOnce(path, before, declaration));
            }
            return !node.children.empty();
        });
}

void SymbolTreeNode::find_max_paths_for_member_access(MemberAccessPtr const& member_access,
                                                      std::vector<TopoPathPtr>& out, std::size_t start) const {
    if (!member_access || !member_access->isIdentifierPath()) {
        return;
    }
    std::vector<std::string> names;
    member_access->getSegmentNames(names);
    detail::collectMaxPathsAlong(*this, names, start, out);
}

bool detail::collectMaxPathsAlong(SymbolTreeNode const& node, std::vector<std::string> const& names, std::size_t start,
                                  std::vector<TopoPathPtr>& out) {
    SymbolTreeNode const* at = &node;
    bool no_whole_value = !at->get_max_path();
    for (std::size_t i = start; i < names.size(); ++i) {
        if (names[i] == "this") {
            continue;
        }
        at = at->childNode(names[i]);
        if (!at) {
            return false;
        }
        no_whole_value = no_whole_value && !at->get_max_path();
    }
    at->collect_max_paths(out);
    return no_whole_value;
}

void SymbolTreeNode::collect_types_along(std::vector<TypePtr>& out, TopoPathPtr const& path, std::size_t limit) const {
    if (!path) {
        return;
    }
    std::vector<TopologicalPath::Element const*> elements;
    path->elementsInto(elements);
    const std::size_t count = (limit == 0 || limit >= elements.size()) ? elements.size() : limit + 1;
    const std::size_t root_elements = rootVariableElements(path);
    out.reserve(out.size() + path->getMemberCount());
    SymbolTreeNode const* node = this;
    for (std::size_t i = 0; i < count; ++i) {
        auto const& element = *elements[i];
        if (!element.isMember()) {
            continue;
        }
        if (i < root_elements) {
            out.push_back(element.getType());
            continue;
        }
        if (element.node && element.node->isAnnotation()) {
            out.push_back(element.getType());
            continue;
        }
        SymbolTreeNode const* next = node->child(element.name);
        if (!next) {
            return;
        }
        node = next;
        out.push_back(node->declaration ? node->declaration->getResolvedType() : nullptr);
    }
}

// ---- accessors -------------------------------------------------------------

VarAssignPtr SymbolTreeNode::get_declaration() const { return declaration; }

TopoPathPtr SymbolTreeNode::get_max_path() const { return max_path; }

SymTreeNodePtr SymbolTreeNode::get_child(std::string const& name) const {
    SymbolTreeNode* found = child(name);
    return found ? found->shared_from_this() : nullptr;
}

std::vector<std::string> SymbolTreeNode::get_child_names() const {
    std::vector<std::string> names;
    names.reserve(children.size());
    for (auto const& entry : children) {
        names.push_back(entry.first);
    }
    return names;
}

std::size_t SymbolTreeNode::get_child_count() const { return children.size(); }

TopoPathPtr SymbolTreeNode::get_annotation_path(std::string const& name) const {
    AnnotationPaths const& known = annotationPaths();
    const std::size_t at = findNamed(known, extras ? extras->annotations : no_index, name);
    return at == known.size() ? nullptr : known[at].second;
}

std::vector<std::string> SymbolTreeNode::get_annotation_names() const {
    std::vector<std::string> names;
    for (auto const& entry : annotationPaths()) {
        names.push_back(entry.first);
    }
    return names;
}

}  // namespace Kelvo
