#include <kelvo/BindLhsTypesVisitor.h>

#include "DuplicateAssignment.h"
#include "TraitChain.h"
#include "AssignmentPaths.h"
#include "ChainRecords.h"
#include "KeptTakings.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/TraitLines.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

namespace detail {

// The lines of each model that give a member below a path a value or a new
// type, by that path; each model's lines are read once, when first asked.
class NarrowingIndex {
public:
    struct Below {
        // `becomes` lines of members directly below the path, in line order.
        std::vector<VarAssignment*> narrowings;
        // Whether any other line gives a member below the path a value.
        bool assigned = false;
    };
    // The paths a model's lines stand below, in order: the paths below one
    // path follow it.
    using Lines = std::map<std::string, Below>;

    Below const* below(ModelDeclaration& model, std::string const& path) {
        Lines const& lines = linesOf(model);
        auto found = lines.find(path);
        return found == lines.end() ? nullptr : &found->second;
    }

    // The lines standing directly below `path` and those further below it.
    template <typename Visit>
    void eachWithin(ModelDeclaration& model, std::string const& path, Visit visit) {
        Lines const& lines = linesOf(model);
        for (auto it = lines.lower_bound(path); it != lines.end(); ++it) {
            std::string const& key = it->first;
            if (key.compare(0, path.size(), path) != 0) {
                break;
            }
            if (key.size() == path.size()) {
                visit(std::string(), it->second);
            } else if (key[path.size()] == '.') {
                visit(key.substr(path.size() + 1), it->second);
            }
        }
    }

    // Each trait model `taker` takes on, with the implementation that takes it
    // on, down each trait's chain of bases; a trait a base of `taker` takes
    // on already stands there.
    template <typename Visit>
    static void eachTakenTrait(ModelDeclaration& taker, Visit&& visit) {
        std::vector<TraitImplPtr> const& traits = taker.getTraits();
        for (std::size_t at : declarationOrderOf(traits)) {
            TraitImplPtr const& impl = traits[at];
            if (!impl || impl->isTakenByABase()) {
                continue;
            }
            std::unordered_set<ModelDeclaration const*> chain;
            for (ModelDeclaration* trait = impl->getTraitModel().get(); trait && chain.insert(trait).second;
                 trait = trait->getExtends().get()) {
                visit(*impl, *trait);
            }
        }
    }

    // The trait models, by the implementation that takes them on, whose
    // lines stand at or below `path` in the traits `taker` takes on: a model
    // taking many traits on meets only those writing below the path.
    template <typename Visit>
    void eachTraitWithin(ModelDeclaration& taker, std::string const& path, Visit visit) {
        auto [at, fresh] = traits_of_takers.try_emplace(&taker);
        if (fresh) {
            auto& by_line = at->second;
            eachTakenTrait(taker, [&](TraitImpl const& impl, ModelDeclaration& trait) {
                for (auto const& [key, below] : linesOf(trait)) {
                    by_line[key].emplace_back(&impl, &trait);
                }
            });
        }
        std::unordered_set<ModelDeclaration const*> met;
        for (auto it = at->second.lower_bound(path); it != at->second.end(); ++it) {
            std::string const& key = it->first;
            if (key.compare(0, path.size(), path) != 0) {
                break;
            }
            if (key.size() == path.size() || key[path.size()] == '.') {
                for (auto const& [impl, trait] : it->second) {
                    if (met.insert(trait).second && !visit(*impl, *trait)) {
                        return;
                    }
                }
            }
        }
    }

    // The `becomes` lines of the path itself in the traits `taker` takes on,
    // each with the implementation that takes it on; the traits of a model
    // are indexed once, by the path each line narrows.
    std::vector<std::pair<TraitImpl const*, VarAssignment*>> const& traitNarrowingsOf(ModelDeclaration& taker,
                                                                                      std::string const& path) {
        auto [at, fresh] = trait_narrowings.try_emplace(&taker);
        if (fresh) {
            auto& by_path = at->second;
            eachTakenTrait(taker, [&](TraitImpl const& impl, ModelDeclaration& trait) {
                // Nested blocks are walked with a list: their depth is the text's.
                std::vector<VarAssignment*> pending;
                for (auto it = trait.getMembers().rbegin(); it != trait.getMembers().rend(); ++it) {
                    if (VarAssignPtr line = *it ? (*it)->asVarAssignment() : nullptr) {
                        pending.push_back(line.get());
                    }
                }
                while (!pending.empty()) {
                    VarAssignment* line = pending.back();
                    pending.pop_back();
                    if (!line->isValid()) {
                        continue;
                    }
                    if (line->operatorType() == TokenType::Becomes) {
                        by_path[fullPathOf(*line)].emplace_back(&impl, line);
                    }
                    auto const& nested = line->getNestedAssignments();
                    for (auto it = nested.rbegin(); it != nested.rend(); ++it) {
                        if (*it) {
                            pending.push_back(it->get());
                        }
                    }
                }
            });
        }
        static const std::vector<std::pair<TraitImpl const*, VarAssignment*>> none;
        auto found = at->second.find(path);
        return found == at->second.end() ? none : found->second;
    }

private:
    std::unordered_map<ModelDeclaration const*,
                       std::map<std::string, std::vector<std::pair<TraitImpl const*, ModelDeclaration*>>>>
        traits_of_takers;
    std::unordered_map<ModelDeclaration const*,
                       std::unordered_map<std::string, std::vector<std::pair<TraitImpl const*, VarAssignment*>>>>
        trait_narrowings;

    Lines const& linesOf(ModelDeclaration& model) {
        auto [at, fresh] = models.try_emplace(&model);
        if (fresh) {
            for (NodePtr const& member : model.getMembers()) {
                if (VarAssignPtr line = member ? member->asVarAssignment() : nullptr) {
                    collect(*line, at->second);
                }
            }
        }
        return at->second;
    }

    static void collect(VarAssignment& top, Lines& lines) {
        // Nested blocks are walked with a list: their depth is the text's.
        std::vector<VarAssignment*> pending{&top};
        while (!pending.empty()) {
            VarAssignment* line = pending.back();
            pending.pop_back();
            if (line->isValid() && line->isMemberAssignment()) {
                Below& below = lines[line->getFullPathAsStringSkipLast()];
                if (line->operatorType() == TokenType::Becomes) {
                    below.narrowings.push_back(line);
                } else {
                    below.assigned = true;
                }
            }
            auto const& nested = line->getNestedAssignments();
            for (auto it = nested.rbegin(); it != nested.rend(); ++it) {
                if (*it) {
                    pending.push_back(it->get());
                }
            }
        }
    }

    std::unordered_map<ModelDeclaration const*, Lines> models;
};

}  // namespace detail

BindLhsTypesVisitor::BindLhsTypesVisitor(std::shared_ptr<ErrorReporter> reporter) : reporter(std::move(reporter)) {}

BindLhsTypesVisitor::~BindLhsTypesVisitor() = default;

void BindLhsTypesVisitor::visitDocument(DocPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}


void BindLhsTypesVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    // A trait's own members are bound as the copies inside the
    // implementations of each model that uses it.
    if (node->isTrait()) {
        return;
    }
    current_model = node;
    // The traits are bound in the order their declarations stand in the
    // text, not that of the `with` lines: what a trait's line meets (the
    // lines of traits bound before it, refused or not) and the order of
    // the errors reported are the same for every order of the `with` lines.
    // A trait a base takes already is bound there.
    auto const& traits = node->getTraits();
    const std::vector<std::size_t> order = traits.size() < 2 ? std::vector<std::size_t>(traits.size(), 0)
                                                             : declarationOrderOf(traits);
    if (!traits.empty()) {
        bindTraits(traits, order);
    }
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
    bound_ahead.clear();
    current_model.reset();
}

void BindLhsTypesVisitor::bindTraits(std::vector<TraitImplPtr> const& traits, std::vector<std::size_t> const& order) {
    // The traits' lines are met trait by trait, and a base trait's before
    // its derived trait's: their errors are held and listed in the order of
    // the text.
    Errors held;
    Errors* enclosing_held = std::exchange(held_errors, &held);
    // The narrowings of all the traits are checked before the lines that
    // only give values: a value line of one trait reads a member another
    // trait narrows with the type that stands.
    for (TraitLines lines : {TraitLines::Narrowing, TraitLines::Other}) {
        trait_lines = lines;
        for (std::size_t at : order) {
            if (TraitImplPtr const& impl = traits[at]; impl && !impl->isTakenByABase()) {
                current_impl = impl;
                impl->accept(*this);
                current_impl.reset();
            }
        }
    }
    trait_lines = TraitLines::All;
    held_errors = enclosing_held;
    if (held.empty()) {
        return;
    }
    auto place = [](ErrorPtr const& error) {
        return std::make_tuple(error->getSourceId(), error->getLine(), error->getColumn());
    };
    auto before = [&place](ErrorPtr const& x, ErrorPtr const& y) { return place(x) < place(y); };
    if (!std::is_sorted(held.begin(), held.end(), before)) {
        std::stable_sort(held.begin(), held.end(), before);
    }
    for (ErrorPtr& error : held) {
        report(std::move(error));
    }
}

void BindLhsTypesVisitor::report(ErrorPtr error) {
    if (held_errors) {
        held_errors->push_back(std::move(error));
    } else if (reporter) {
        reporter->reportError(std::move(error));
    }
}

void BindLhsTypesVisitor::bindInTraitScope(ModelDeclPtr const& trait, std::vector<VarAssignPtr> const& assignments) {
    if (!trait) {
        return;
    }
    ModelDeclPtr enclosing = std::exchange(current_model, trait);
    for (auto const& assignment : assignments) {
        if (assignment) {
            assignment->accept(*this);
        }
    }
    current_model = std::move(enclosing);
}

void BindLhsTypesVisitor::visitTraitImpl(TraitImplPtr const& node) {
    // The base-trait implementations first, the deepest one first.
    detail::visitTraitChainMembers(node, *this);
}

namespace {

ModelDeclPtr asModel(TypePtr const& type) {
    return type && type->isModelDeclaration() ? type->asModelDeclaration() : nullptr;
}

std::string typeName(TypePtr const& type) { return type ? type->toString() : std::string("no type"); }

using detail::PlaceTree;

// A tree over `numbers`, one by place: each node holds the sorted numbers of
// the places below it.
PlaceTree placeTreeOf(std::vector<std::size_t> const& numbers) {
    PlaceTree tree;
    tree.size = 1;
    while (tree.size < numbers.size()) {
        tree.size *= 2;
    }
    tree.sorted.assign(2 * tree.size, {});
    for (std::size_t place = 0; place < numbers.size(); ++place) {
        tree.sorted[tree.size + place].push_back(numbers[place]);
    }
    for (std::size_t node = tree.size - 1; node > 0; --node) {
        std::vector<std::size_t> const& left = tree.sorted[2 * node];
        std::vector<std::size_t> const& right = tree.sorted[2 * node + 1];
        tree.sorted[node].resize(left.size() + right.size());
        std::merge(left.begin(), left.end(), right.begin(), right.end(), tree.sorted[node].begin());
    }
    return tree;
}

// The first place in [from, to) whose number lies in [low, high], else `to`.
// A node is entered only where its numbers hold one in range: a few nodes
// per level of the tree are met.
std::size_t firstPlaceIn(PlaceTree const& tree, std::size_t from, std::size_t to, std::size_t low, std::size_t high) {
    if (from >= to || low > high || tree.size == 0) {
        return to;
    }
    // The place itself, as often as not where each line goes further than
    // the one before it.
    const std::size_t own = tree.sorted[tree.size + from].front();
    if (own >= low && own <= high) {
        return from;
    }
    auto holds = [&](std::size_t node) {
        std::vector<std::size_t> const& numbers = tree.sorted[node];
        auto at = std::lower_bound(numbers.begin(), numbers.end(), low);
        return at != numbers.end() && *at <= high;
    };
    // Nodes still to search, the leftmost on top, each with its range.
    struct Pending {
        std::size_t node;
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Pending> pending{{1, 0, tree.size}};
    while (!pending.empty()) {
        Pending at = pending.back();
        pending.pop_back();
        if (at.end <= from || at.begin >= to || !holds(at.node)) {
            continue;
        }
        if (at.end - at.begin == 1) {
            return at.begin;
        }
        const std::size_t middle = at.begin + (at.end - at.begin) / 2;
        pending.push_back({2 * at.node + 1, middle, at.end});
        pending.push_back({2 * at.node, at.begin, middle});
    }
    return to;
}

// The names of `path[first..last]` joined with ".".
std::string joinRange(TokenVector const& path, std::size_t first, std::size_t last) {
    std::string name;
    for (std::size_t i = first; i <= last && i < path.size(); ++i) {
        if (i > first) {
            name += '.';
        }
        name += path[i].lexeme;
    }
    return name;
}

void appendTokens(TokenVector& out, detail::SegmentList const& segments) {
    for (detail::TokenView segment : segments) {
        out.push_back(segment.toToken());
    }
}

// A narrowing refused by this pass declares nothing: a line through its path
// finds the declaration the member keeps.
VarAssignPtr unlessRefusedNarrowing(VarAssignPtr found) {
    return found && !found->isValid() && found->operatorType() == TokenType::Becomes ? nullptr : found;
}

// Whether `line` is the trait's own line that `copy` was cloned from.
bool isWrittenLineOf(VarAssignment& line, VarAssignment& copy) {
    detail::SegmentList const& written = line.compactSegments();
    detail::SegmentList const& copied = copy.compactSegments();
    return &line != &copy && line.getOwningModel() == copy.getOwningModel() && !written.empty() && !copied.empty() &&
           written.front().line == copied.front().line && written.front().column == copied.front().column;
}

}  // namespace

namespace {

// Whether the line or a line of its block is a `becomes` line.
bool narrowsWithin(VarAssignment& top) {
    std::vector<VarAssignment*> pending{&top};
    while (!pending.empty()) {
        VarAssignment* line = pending.back();
        pending.pop_back();
        if (line->operatorType() == TokenType::Becomes) {
            return true;
        }
        for (auto const& nested : line->getNestedAssignments()) {
            if (nested) {
                pending.push_back(nested.get());
            }
        }
    }
    return false;
}

}  // namespace

void BindLhsTypesVisitor::visitVarAssignment(VarAssignPtr const& node) {
    // A narrowing checked already for a line before it: its errors come at
    // its turn.
    std::optional<bool> bound_before;
    if (auto ahead = bound_ahead.empty() ? bound_ahead.end() : bound_ahead.find(node.get());
        ahead != bound_ahead.end()) {
        bound_before = ahead->second.bound;
        Errors errors = std::move(ahead->second.errors);
        bound_ahead.erase(ahead);
        for (ErrorPtr& error : errors) {
            report(std::move(error));
        }
        if (!*bound_before) {
            return;
        }
    }
    const bool in_this_pass = trait_lines == TraitLines::All || !enclosing_assignments.empty() ||
                              narrowsWithin(*node) == (trait_lines == TraitLines::Narrowing);
    if (!node->isValid() && !bound_before) {
        // A trait's narrowing refused before its turn (met by another
        // trait's line bound first): the lines of its block write nothing
        // and are each reported.
        if (current_impl && in_this_pass && node->operatorType() == TokenType::Becomes &&
            !node->getNestedAssignments().empty() && !node->compactSegments().empty() && current_model) {
            const std::size_t restore = enclosing_full.size();
            bindBlockOfRefusedNarrowing(node, placeFullPath(*node));
            enclosing_full.resize(restore);
            return;
        }
        reportBlockOfRefusedOwnLine(*node);
        return;
    }
    if (!in_this_pass) {
        return;
    }
    const std::size_t restore = enclosing_full.size();
    const std::pair<std::size_t, std::size_t> full = placeFullPath(*node);
    ModelDeclPtr model = current_model;
    if (!bound_before && !node->isDocumentLevel() && model && !node->compactSegments().empty()) {
        // A narrowing is checked against what the model takes over, not
        // against a trait's further narrowing of the same member, whatever
        // the order of the `with` lines; that narrowing meets it on its own.
        std::optional<ModelDeclaration::WidestOfTraits> widest;
        if (node->operatorType() == TokenType::Becomes) {
            widest.emplace();
        }
        if (!bindLhs(node, model, full)) {
            // A narrowing refused once its path was found: the lines of its
            // block write nothing and are each reported.
            if (node->operatorType() == TokenType::Becomes && !node->isValid() && !node->getLhsDeclarations().empty() &&
                !node->getNestedAssignments().empty()) {
                bindBlockOfRefusedNarrowing(node, full);
            }
            enclosing_full.resize(restore);
            return;
        }
    }
    checkAnnotationsHaveObject(*node, full);
    auto const& nested = node->getNestedAssignments();
    // Most models refuse none of their own lines: theirs are passed at once.
    // A narrowing refused as naming a type that is none of the member's
    // gives its block nothing to write either.
    const bool refused = !nested.empty() && current_model &&
                         ((node->operatorType() == TokenType::Becomes && !node->isValid()) ||
                          (current_model->refusesOwnDeclarations() && refusedWithItsBlock(node)));
    enclosing_assignments.push_back(node);
    enclosing_ranges.push_back(full);
    for (auto const& assignment : nested) {
        if (!assignment) {
            continue;
        }
        if (refused) {
            bindLineOfRefusedBlock(assignment);
        } else {
            assignment->accept(*this);
        }
    }
    enclosing_ranges.pop_back();
    enclosing_assignments.pop_back();
    enclosing_full.resize(restore);
}

void BindLhsTypesVisitor::bindBlockOfRefusedNarrowing(VarAssignPtr const& node,
                                                      std::pair<std::size_t, std::size_t> full) {
    enclosing_assignments.push_back(node);
    enclosing_ranges.push_back(full);
    for (auto const& assignment : node->getNestedAssignments()) {
        if (assignment) {
            bindLineOfRefusedBlock(assignment);
        }
    }
    enclosing_ranges.pop_back();
    enclosing_assignments.pop_back();
}

void BindLhsTypesVisitor::bindLineOfRefusedBlock(VarAssignPtr const& line) {
    // A line of the block of a line refused as declaring its member again
    // gives no value: bound against the member's first declaration, it is
    // reported, never dropped in silence.
    if (!line->isValid() || line->compactSegments().empty() || !current_model) {
        return;
    }
    const std::size_t restore = enclosing_full.size();
    const std::pair<std::size_t, std::size_t> full = placeFullPath(*line);
    std::optional<ModelDeclaration::WidestOfTraits> widest;
    if (line->operatorType() == TokenType::Becomes) {
        widest.emplace();
    }
    if (bindLhs(line, current_model, full)) {
        reportNotFound(*line, placementOf(*line, full), line->compactSegments().size() - 1);
    }
    enclosing_full.resize(restore);
}

void BindLhsTypesVisitor::bindNarrowingAhead(VarAssignPtr const& narrowing) {
    // Marked first: a narrowing met again while it is checked is not
    // checked twice.
    if (!bound_ahead.emplace(narrowing.get(), BoundAhead{}).second) {
        return;
    }
    Errors held;
    Errors* enclosing_held = std::exchange(held_errors, &held);
    std::vector<VarAssignPtr> assignments = std::move(enclosing_assignments);
    std::vector<std::pair<std::size_t, std::size_t>> ranges = std::move(enclosing_ranges);
    enclosing_assignments.clear();
    enclosing_ranges.clear();
    // Checked as the model's own line, whichever line met it.
    TraitImplPtr impl = std::move(current_impl);
    current_impl.reset();
    const TraitLines lines = std::exchange(trait_lines, TraitLines::All);
    const std::size_t restore = enclosing_full.size();
    const std::pair<std::size_t, std::size_t> full = placeFullPath(*narrowing);
    bool bound = false;
    {
        ModelDeclaration::WidestOfTraits widest;
        bound = bindLhs(narrowing, current_model, full);
    }
    enclosing_full.resize(restore);
    trait_lines = lines;
    current_impl = std::move(impl);
    enclosing_assignments = std::move(assignments);
    enclosing_ranges = std::move(ranges);
    held_errors = enclosing_held;
    BoundAhead& ahead = bound_ahead[narrowing.get()];
    ahead.bound = bound;
    ahead.errors = std::move(held);
}

void BindLhsTypesVisitor::reportBlockOfRefusedOwnLine(VarAssignment& node) {
    // The model's own lines are bound in its scope: most refuse none.
    if (reporter && current_model && current_model->refusesOwnDeclarations() && !node.getNestedAssignments().empty() &&
        current_model->isOwnDeclarationRefused(&node)) {
        reportLinesOfRefusedBlock(node, *reporter);
    }
}

bool BindLhsTypesVisitor::refusedWithItsBlock(VarAssignPtr const& node) {
    if (node->operatorType() != TokenType::Is || !node->hasDeclaredType()) {
        return false;
    }
    // A holder's line retyping its member is refused once the lines are
    // bound: the lines of its block are reported there.
    return unlessRefusedOwnLine(node) != node;
}

std::pair<std::size_t, std::size_t> BindLhsTypesVisitor::placeFullPath(VarAssignment& node) {
    detail::SegmentList const& segments = node.compactSegments();
    VarAssignPtr outer = node.getOuterAssignment();
    std::size_t begin = enclosing_full.size();
    if (!outer) {
        appendTokens(enclosing_full, segments);
    } else if (!enclosing_assignments.empty() && outer == enclosing_assignments.back() &&
               enclosing_ranges.back().second == enclosing_full.size()) {
        begin = enclosing_ranges.back().first;
        appendTokens(enclosing_full, segments);
    } else {
        // The outer line is not the one being walked: its path is collected.
        node.collectFullSegments(enclosing_full);
    }
    return {begin, enclosing_full.size()};
}


bool BindLhsTypesVisitor::holderNarrowingRefusedBelow(VarAssignment& holder) {
    // A narrowing of a holder on the path by the line's own trait chain that
    // the other traits' lines below it refuse narrows nothing: the member is
    // met as the holder is declared, whichever trait is bound first.
    if (!current_impl || holder.operatorType() != TokenType::Becomes) {
        return false;
    }
    ModelDeclPtr narrowed_in = holder.getOwningModel();
    ModelDeclPtr taker = current_impl->getOwningModel();
    return taker && narrowed_in && narrowed_in->isTrait() && inCurrentTraitChain(*narrowed_in) &&
           refusedBelowBesideTraits(holder, *current_impl, *taker);
}

VarAssignPtr BindLhsTypesVisitor::findInEnclosingBlocks(std::size_t base, std::size_t k, VarAssignment* node,
                                                        ModelDeclPtr const& model, bool past_refused_holders) {
    // The first block whose type records the path gives its line; a block
    // nearer the member that narrows the path further gives its own.
    VarAssignPtr found;
    std::size_t j = 0;
    for (auto const& enclosing : enclosing_assignments) {
        // The outermost block stands in the model, unless its own path runs
        // through a member.
        const bool held = j > 0 || enclosing->compactSegments().size() > 1;
        auto& declarations = enclosing->getLhsDeclarations();
        for (std::size_t ix = 0; ix < declarations.size(); ++ix) {
            VarAssignPtr declaration = declarations[ix];
            if (node && model) {
                declaration = besideSiblingTraits(*node, model, base, base + j, std::move(declaration));
            }
            const bool states_type = ix + 1 == declarations.size() && enclosing->hasDeclaredType();
            if (past_refused_holders && !states_type && declaration && holderNarrowingRefusedBelow(*declaration)) {
                ++j;
                continue;
            }
            // The last entry of a line that states its type is read with that type.
            TypePtr type =
                states_type ? (held ? unlessRetypedHeldMember(enclosing) : unlessRefusedOwnLine(enclosing))->getType()
                            : (declaration ? declaration->getType() : nullptr);
            if (ModelDeclPtr type_model = asModel(type)) {
                // A narrowing refused in the block's type leaves the member
                // the declaration above it, as a dotted line through it finds.
                VarAssignPtr in_type = keptDeclaration(
                    type_model->lookupDeclarationFromSegments(enclosing_full, base + j + 1, base + k), *type_model,
                    base + j + 1, base + k);
                if (!found || narrowsFurther(in_type, found)) {
                    found = std::move(in_type);
                }
            }
            ++j;
        }
    }
    return found;
}

BindLhsTypesVisitor::LhsPlacement BindLhsTypesVisitor::placementOf(VarAssignment& node,
                                                                   std::pair<std::size_t, std::size_t> full_range) {
    // The full path ends with the line's own segments: they are read there.
    const std::size_t full_size = full_range.second - full_range.first;
    const std::size_t count = node.compactSegments().size();
    const std::size_t outer = full_size >= count ? full_size - count : 0;
    return LhsPlacement{full_range.first, outer, full_range.first + outer, count};
}

bool BindLhsTypesVisitor::bindLhs(VarAssignPtr const& node, ModelDeclPtr const& model,
                                  std::pair<std::size_t, std::size_t> full_range) {
    auto taken = declaration_lists.take();
    std::vector<VarAssignPtr>& declarations = taken.list();
    if (!resolveLhsDeclarations(node, model, placementOf(*node, full_range), declarations)) {
        return false;
    }
    if (node->operatorType() != TokenType::Becomes) {
        // A line bound before keeps its list's room; a line new to this
        // analysis (a trait's copy) takes the gathered list itself.
        std::vector<VarAssignPtr>& kept = node->getLhsDeclarations();
        if (kept.capacity() >= declarations.size()) {
            kept.assign(declarations.begin(), declarations.end());
        } else {
            kept.swap(declarations);
        }
        return true;
    }
    node->setLhsDeclarations(declarations);
    return checkBecomesType(*node, declarations);
}

bool BindLhsTypesVisitor::resolveLhsDeclarations(VarAssignPtr const& node, ModelDeclPtr const& model,
                                                 LhsPlacement const& at, std::vector<VarAssignPtr>& declarations) {
    const TokenType op = node->operatorType();
    ModelDeclPtr scope = model;
    std::size_t reach = 0;
    for (std::size_t i = 0; i < at.count; ++i) {
        if (i + 1 == at.count && op == TokenType::Is) {
            declarations.push_back(node);
            break;
        }
        VarAssignPtr found = scope ? findLhsSegment(node, model, at, i, declarations, reach) : nullptr;
        if (!found) {
            // A member whose type was not found has that error: the line
            // through it is left out without one of its own.
            if (!namesMemberOfUnknownType(model, at, i, declarations)) {
                reportNotFound(*node, at, i);
            }
            refuse(*node);
            return false;
        }
        declarations.push_back(found);
        scope = asModel(found->getType());
        if (scope && i + 1 < at.count) {
            reach = std::max(reach, reachOf(*scope));
        }
    }
    return true;
}

VarAssignPtr BindLhsTypesVisitor::findLhsSegment(VarAssignPtr const& node, ModelDeclPtr const& model,
                                                 LhsPlacement const& at, std::size_t i,
                                                 std::vector<VarAssignPtr> const& declarations, std::size_t reach) {
    TokenVector const& full = enclosing_full;
    const std::size_t k = at.outer + i;
    VarAssignPtr found;
    const bool narrowed_here = i + 1 == at.count && node->operatorType() == TokenType::Becomes;
    if (narrowed_here) {
        found = findInheritedDeclaration(*node, model, at.base, at.base + k);
    } else {
        // Along a long chain of base models, the pass's lookup memo indexes
        // the chain: the lines of every level, each naming an attribute
        // declared far down, do not walk it again.
        found = model->lookupDeclarationFromSegments(full, at.base, at.base + k);
        // The model's own narrowing, met by a line before it or by a line of
        // a trait it takes (bound before the model's lines), is checked
        // first: a refused one gives the member no type.
        if (found && found.get() != node.get() && found->isValid() && found->operatorType() == TokenType::Becomes &&
            found->getOwningModel() == model && model == current_model && !found->getOuterAssignment() &&
            found->getLhsDeclarations().empty() && !model->isTrait()) {
            bindNarrowingAhead(found);
        }
    }
    found = keptDeclaration(seenHere(std::move(found)), *model, at.base, at.base + k, narrowed_here);
    // Where only a refused taking's line gave the path, a narrowing does not
    // stand for what it narrows: the lines kept give it nothing there.
    if (narrowed_here && found && found->getOwningModel() == node->getOwningModel() &&
        (found.get() == node.get() || isWrittenLineOf(*found, *node))) {
        found = nullptr;
    }
    // Only a path of more than one name is held by a member.
    if (found && k > 0) {
        found = unlessRetypedHeldMember(std::move(found));
    }
    if (!narrowed_here) {
        found = besideSiblingTraits(*node, model, at.base, at.base + k, std::move(found));
    }
    const bool found_in_model = found != nullptr;
    if (!found) {
        found = unlessRefusedNarrowing(seenHere(findInEnclosingBlocks(at.base, k, node.get(), model)));
    } else if (i == 0 && at.outer > 0 && found->operatorType() == TokenType::Becomes &&
               found->compactSegments().size() > 1) {
        // A base's narrowing of a path that runs through the blocks the line
        // stands in: a block narrowed nearer the member (`a becomes P2`, then
        // `a:` / `b:` / `c:`) gives the narrower type a read finds.
        VarAssignPtr in_blocks = unlessRefusedNarrowing(seenHere(findInEnclosingBlocks(at.base, k, node.get(), model)));
        if (narrowsFurther(in_blocks, found)) {
            found = std::move(in_blocks);
        }
    }
    // Then in the types of the line's own earlier segments. The rest of the
    // line from segment q on has i - q - 1 dots: the segments too far back
    // for any of their types to find a path that long are left out, which
    // keeps a long dotted line linear.
    const std::size_t nearest = i > reach + 1 ? i - reach - 1 : 0;
    // A narrowing written in the model of an earlier segment, not yet checked
    // in its own model (it may come later in the text), stands only where it
    // narrows the declaration found further in: a refused one declares nothing.
    // Once found there, a later segment's type, narrowed again nearer the
    // member (`h.a becomes S` below a base's `a.b becomes T`), gives its
    // own line where it narrows further, as a read through it finds.
    // A segment found in place on the way to the member is still narrowed
    // further by the type an earlier segment has here (`a becomes P2` over a
    // base's `a.b.c becomes L1`, where P2's `b` holds a narrower `c`): a read
    // through the path finds that type, and the line must find the same. The
    // member a narrowing names is compared with the line found in place; its
    // holder's narrower type was checked against it when that was narrowed.
    // Only a narrowed earlier segment can narrow further what was found in place.
    bool narrowed_before = false;
    for (std::size_t q = nearest; found && found_in_model && !narrowed_before && q < i; ++q) {
        narrowed_before = declarations[q] && declarations[q]->operatorType() == TokenType::Becomes;
    }
    const bool found_in_place = found != nullptr && found_in_model;
    if (found_in_place && narrowed_here && current_impl && (i > 0 || at.outer > 0)) {
        found = declarationBesideTraits(*node, std::move(found), at, i, nearest, declarations);
    }
    VarAssignPtr unchecked;
    for (std::size_t q = nearest; !(found_in_place && (narrowed_here || !narrowed_before)) && q < i; ++q) {
        ModelDeclPtr type_model = asModel(declarations[q] ? declarations[q]->getType() : nullptr);
        if (!type_model) {
            continue;
        }
        VarAssignPtr in_type = keptDeclaration(
            type_model->lookupDeclarationFromSegments(full, at.own_first + q + 1, at.own_first + i), *type_model,
            at.own_first + q + 1, at.own_first + i);
        if (!found) {
            found = std::move(in_type);
            if (found && !unchecked && found->operatorType() == TokenType::Becomes &&
                found->getLhsDeclarations().empty()) {
                unchecked = std::exchange(found, nullptr);
            }
        } else if (narrowsFurther(in_type, found)) {
            found = std::move(in_type);
        }
    }
    if (unchecked) {
        TypePtr narrowed = unchecked->getType();
        TypePtr further = found ? found->getType() : nullptr;
        if (!narrowed || !further || narrowed->isAssignableTo(further)) {
            found = unchecked;
        }
    }
    return found;
}

VarAssignPtr BindLhsTypesVisitor::declarationBesideTraits(VarAssignment& node, VarAssignPtr found,
                                                          LhsPlacement const& at, std::size_t i, std::size_t nearest,
                                                          std::vector<VarAssignPtr> const& declarations) {
    // A trait's narrowing of a path found only among the traits' narrowings
    // of it (its own, past another trait's refused one) meets the member the path leads to in the types of
    // its earlier segments, as a narrowing of a one-name member meets its
    // declaration: a narrowing to a type that is none of that member's
    // narrows nothing the others meet (the narrowest type the others agree
    // on is found without it), and this line, when it is one, is refused
    // against that member.
    ModelDeclPtr found_owner = found->getOwningModel();
    ModelDeclPtr owner = node.getOwningModel();
    if (found->operatorType() != TokenType::Becomes || !found_owner || !found_owner->isTrait() || !owner ||
        !owner->isTrait()) {
        return found;
    }
    // The types of the line's own earlier segments, the nearest first, then
    // those of the blocks it stands in.
    TypePtr own = node.getType();
    auto stands = [&](VarAssignPtr const& in_type) {
        ModelDeclPtr in_type_owner = in_type ? in_type->getOwningModel() : nullptr;
        TypePtr declared = in_type && in_type->isValid() && in_type_owner && !in_type_owner->isTrait()
                               ? in_type->getType()
                               : nullptr;
        if (declared) {
            declared_beside_traits = declared;
        }
        return declared != nullptr;
    };
    for (std::size_t q = i; q-- > nearest;) {
        if (declarations[q] && holderNarrowingRefusedBelow(*declarations[q])) {
            continue;
        }
        ModelDeclPtr type_model = asModel(declarations[q] ? declarations[q]->getType() : nullptr);
        VarAssignPtr in_type = type_model ? keptDeclaration(type_model->lookupDeclarationFromSegments(
                                                                enclosing_full, at.own_first + q + 1, at.own_first + i),
                                                            *type_model, at.own_first + q + 1, at.own_first + i)
                                          : nullptr;
        if (stands(in_type)) {
            return own && !own->isAssignableTo(declared_beside_traits) ? in_type : found;
        }
    }
    if (at.outer > 0) {
        VarAssignPtr in_type = findInEnclosingBlocks(at.base, at.outer + i, nullptr, nullptr, true);
        if (stands(in_type)) {
            return own && !own->isAssignableTo(declared_beside_traits) ? in_type : found;
        }
    }
    return found;
}

ModelDeclPtr BindLhsTypesVisitor::takerOf(ModelDeclaration& searched, ModelDeclaration const& trait) {
    // A model taking few traits on has their chains walked in place.
    constexpr std::size_t traits_searched_in_place = 8;
    std::unordered_set<ModelDeclaration const*> met;
    for (ModelDeclaration* model = &searched; model && met.insert(model).second; model = model->getExtends().get()) {
        std::vector<TraitImplPtr>& traits = model->getTraits();
        if (traits.size() > traits_searched_in_place) {
            auto [at, fresh] = traits_taken.try_emplace(model);
            TraitsTaken& taken = at->second;
            if (fresh || taken.trait_count != traits.size()) {
                taken.trait_count = traits.size();
                taken.models.clear();
                for (auto const& impl : traits) {
                    if (impl && impl->isTakenByABase()) {
                        continue;
                    }
                    std::unordered_set<ModelDeclaration const*> trait_chain;
                    for (ModelDeclaration* in_chain = impl ? impl->getTraitModel().get() : nullptr;
                         in_chain && trait_chain.insert(in_chain).second; in_chain = in_chain->getExtends().get()) {
                        taken.models.insert(in_chain);
                    }
                }
            }
            if (taken.models.count(&trait) != 0) {
                return model->shared_from_this();
            }
            continue;
        }
        for (auto const& impl : traits) {
            if (impl && impl->isTakenByABase()) {
                continue;
            }
            std::unordered_set<ModelDeclaration const*> trait_chain;
            for (ModelDeclaration* taken = impl ? impl->getTraitModel().get() : nullptr;
                 taken && trait_chain.insert(taken).second; taken = taken->getExtends().get()) {
                if (taken == &trait) {
                    return model->shared_from_this();
                }
            }
        }
    }
    return nullptr;
}

VarAssignPtr BindLhsTypesVisitor::keptDeclaration(VarAssignPtr found, ModelDeclaration& searched, std::size_t first,
                                                  std::size_t last, bool below_own) {
    // Each refused line sends the lookup above the model that wrote it (the
    // one taking it on, for a trait's line): the walk ends at the chain's top.
    std::unordered_set<ModelDeclaration const*> met;
    std::vector<VarAssignment const*> walked;
    while (found && !found->isValid() && found->operatorType() == TokenType::Becomes) {
        ModelDeclPtr owner = found->getOwningModel();
        const bool own_line = owner && !owner->isTrait();
        if (own_line) {
            auto known = kept_declarations.find(found.get());
            if (known != kept_declarations.end()) {
                found = known->second;
                break;
            }
            walked.push_back(found.get());
        }
        ModelDeclPtr from = own_line ? owner : (owner ? takerOf(searched, *owner) : nullptr);
        if (!from || !met.insert(from.get()).second) {
            found = nullptr;
            break;
        }
        found = seenHere(findInheritedDeclaration(*found, from, first, last));
    }
    for (VarAssignment const* line : walked) {
        kept_declarations.emplace(line, found);
    }
    // The lines of a refused taking are bound as written: only the other
    // lines look past it.
    ModelDeclPtr from = found && first <= last && last < enclosing_full.size() &&
                                (!current_impl || current_impl->isValid()) && anyTakingRefused()
                            ? found->getOwningModel()
                            : nullptr;
    if (from && from->isTrait() && !searched.isTrait()) {
        if (!kept_takings) {
            kept_takings = std::make_unique<detail::KeptTakings>();
        }
        std::string key(enclosing_full[first].lexeme);
        for (std::size_t at = first + 1; at <= last; ++at) {
            key.append(".").append(enclosing_full[at].lexeme);
        }
        // Only a kept line stands for the line: a narrowing kept of a member
        // is checked against the member's declaration on its own.
        VarAssignPtr kept = kept_takings->unlessOfRefusedTaking(searched, found, key, below_own);
        if (kept != found && (first < last || kept->operatorType() == TokenType::Is)) {
            found = std::move(kept);
        } else if (kept == found && !kept_takings->takesValidly(searched, *from)) {
            // Only the refused taking declares the member, or narrows the
            // path: a write meets the member as the kept lines leave it, or
            // finds nothing, as a read does.
            found = nullptr;
        } else if (kept == found && found->operatorType() == TokenType::Becomes &&
                   !(below_own ? kept_takings->keptBelowOwn(searched, key)
                               : kept_takings->firstThroughKeptTakings(searched, key))) {
            // A trait's narrowing no kept line gives: met through a refused
            // taking of a trait that a kept taking refuses it in. The
            // member's declaration stands.
            found = nullptr;
        }
    }
    return found;
}


bool BindLhsTypesVisitor::findAnyTakingRefused() {
    // Without the documents every write is asked about.
    bool refused = !documents;
    if (documents && taking_models) {
        for (std::size_t m = 0; !refused && m < taking_models->size(); ++m) {
            for (TraitImplPtr const& impl : (*taking_models)[m]->getTraits()) {
                refused = refused || (impl && !impl->isValid());
            }
        }
        any_taking_refused = refused;
        return refused;
    }
    for (std::size_t d = 0; documents && !refused && d < documents->size(); ++d) {
        DocPtr const& document = (*documents)[d];
        if (!document) {
            continue;
        }
        for (auto const& member : document->getMembers()) {
            if (!member || !member->isModelDeclaration()) {
                continue;
            }
            for (TraitImplPtr const& impl : static_cast<ModelDeclaration&>(*member).getTraits()) {
                refused = refused || (impl && !impl->isValid());
            }
        }
    }
    any_taking_refused = refused;
    return refused;
}

VarAssignPtr BindLhsTypesVisitor::findInheritedDeclaration(VarAssignment& node, ModelDeclPtr const& model,
                                                           std::size_t first, std::size_t last) {
    // The segment names an inherited attribute: the model itself is not
    // searched, its base model and traits are.
    TokenVector const& full = enclosing_full;
    VarAssignPtr found;
    if (ModelDeclPtr base_model = model->getExtends()) {
        found = base_model->lookupDeclarationFromSegments(full, first, last);
    }
    // Of the lines the traits give, a declaration stands for a narrowing: it
    // is checked against what the model takes over (a further narrowing
    // meets the lines below it on its own); without one, the narrowest of
    // the other traits' narrowings, against which a wider line is refused,
    // whatever the order of the `with` lines. The narrowest line stands for
    // any other line, as a read finds it.
    const bool from_base = found != nullptr;
    const bool widest = node.operatorType() == TokenType::Becomes;
    // Once a trait gives the path, the others are met only where more than
    // one line of the model writes it.
    std::optional<bool> written_again;
    ModelDeclPtr owner = node.getOwningModel();
    // A trait that records nothing under the path's first name gives no line.
    std::vector<TraitImplPtr>& traits = model->getTraits();
    std::vector<std::size_t> const* writing = from_base ? nullptr : traitsWritingName(*model, full, first, last);
    // The traits are met in the order they are declared, not that of the
    // `with` lines: of two lines neither of which stands in place of the
    // other, the same one is kept whatever that order.
    std::vector<std::size_t> const* order = writing || traits.size() < 2 ? nullptr : &declarationOrder(*model);
    const std::size_t searched = writing ? writing->size() : traits.size();
    // Where the traits' lines are narrowings to a few types, written in the
    // order they are searched, a valid line met stands against all the lines
    // after it but those of a type that could take its place: only these,
    // the lines of the trait being bound and the node's own line, which give
    // way to others, are met after it.
    UniformTraitLines const* uniform = writing && !from_base && searched > 1
                                           ? uniformTraitLines(*model, full, first, last, *writing)
                                           : nullptr;
    std::vector<std::size_t> met_after;
    if (uniform) {
        detail::SegmentList const& at = node.compactSegments();
        if (!at.empty()) {
            auto own = uniform->by_position.find(std::make_tuple(owner.get(), at.front().line, at.front().column));
            if (own != uniform->by_position.end()) {
                met_after = own->second;
            }
        }
        auto bound = uniform->by_impl.find(current_impl.get());
        if (bound != uniform->by_impl.end()) {
            met_after.insert(met_after.end(), bound->second.begin(), bound->second.end());
        }
        std::sort(met_after.begin(), met_after.end());
    }
    // The next place from `j` on whose line could take the place of `line`,
    // a valid line, or `searched` where none could.
    auto nextMet = [&](VarAssignPtr const& line, std::size_t j, std::size_t next_met) {
        std::size_t next = next_met < met_after.size() ? met_after[next_met] : searched;
        TypePtr type = line->getType();
        if (!type) {
            return j;
        }
        if (widest && (line->operatorType() != TokenType::Becomes || line->getOwningModel() == model)) {
            return next;
        }
        detail::SegmentList const& at = line->compactSegments();
        // The first line from `j` on of group `g`, if before `next`.
        auto firstFrom = [&](std::size_t g) -> std::vector<std::size_t>::const_iterator {
            std::vector<std::size_t> const& places = uniform->places[g];
            auto place = std::lower_bound(places.begin(), places.end(), j);
            return place == places.end() || *place >= next ? places.end() : place;
        };
        // A line of a group's own type meets only the groups that could
        // take its place, as the loop below would tell them.
        auto known = uniform->group_of.find(type.get());
        const std::size_t group = known == uniform->group_of.end() ? uniform->types.size() : known->second;
        if (group < uniform->types.size() && uniform->in_tree) {
            // Narrower types are the group's descendants, numbered after it
            // up to its last; types apart end before it or start after that.
            const std::size_t low = uniform->tree_first[group];
            const std::size_t high = uniform->tree_last[group];
            next = firstPlaceIn(uniform->by_first, j, next, low + 1, high);
            if (widest) {
                std::size_t apart = firstPlaceIn(uniform->by_last, j, next, 1, low - 1);
                apart = firstPlaceIn(uniform->by_first, j, apart, high + 1, static_cast<std::size_t>(-1));
                if (apart < next) {
                    detail::SegmentList const& other_at = uniform->lines[apart]->compactSegments();
                    if (at.empty() || other_at.empty() ||
                        std::make_tuple(uniform->lines[apart]->getSourceIdOrDefault(), other_at.front().line,
                                        other_at.front().column) <
                            std::make_tuple(line->getSourceIdOrDefault(), at.front().line, at.front().column)) {
                        next = apart;
                    }
                }
            }
            return next;
        }
        if (group < uniform->narrower.size()) {
            for (std::size_t g : uniform->narrower[group]) {
                auto place = firstFrom(g);
                if (place != uniform->places[g].end()) {
                    next = *place;
                }
            }
            static const std::vector<std::size_t> none;
            for (std::size_t g : widest ? uniform->apart[group] : none) {
                auto place = firstFrom(g);
                if (place == uniform->places[g].end()) {
                    continue;
                }
                detail::SegmentList const& other_at = uniform->lines[*place]->compactSegments();
                if (at.empty() || other_at.empty() ||
                    std::make_tuple(uniform->lines[*place]->getSourceIdOrDefault(), other_at.front().line,
                                    other_at.front().column) <
                        std::make_tuple(line->getSourceIdOrDefault(), at.front().line, at.front().column)) {
                    next = *place;
                }
            }
            return next;
        }
        for (std::size_t g = 0; g < uniform->types.size(); ++g) {
            std::vector<std::size_t> const& places = uniform->places[g];
            auto place = std::lower_bound(places.begin(), places.end(), j);
            if (place == places.end() || *place >= next) {
                continue;
            }
            TypePtr const& other = uniform->types[g];
            const bool within = other == type || other->isAssignableTo(type);
            const bool holds = other == type || type->isAssignableTo(other);
            bool takes_place = within && !holds;
            if (!within && !holds && widest) {
                // Of two types neither of which is the other's, the line
                // written first stands: the lines kept are in the order of
                // the text, so the first of them from `j` on tells.
                detail::SegmentList const& other_at = uniform->lines[*place]->compactSegments();
                takes_place = at.empty() || other_at.empty() ||
                              std::make_tuple(uniform->lines[*place]->getSourceIdOrDefault(), other_at.front().line,
                                              other_at.front().column) <
                                  std::make_tuple(line->getSourceIdOrDefault(), at.front().line, at.front().column);
            }
            if (takes_place) {
                next = *place;
            }
        }
        return next;
    };
    std::size_t next_met = 0;
    for (std::size_t j = 0; j < searched; ++j) {
        TraitImplPtr const& impl = traits[writing ? (*writing)[j] : order ? (*order)[j] : j];
        if (from_base) {
            break;
        }
        if (found && found->isValid()) {
            if (!written_again) {
                written_again = model->writtenMoreThanOnceHere(joinRange(full, first, last));
            }
            if (!*written_again) {
                break;
            }
        }
        if (uniform) {
            while (next_met < met_after.size() && met_after[next_met] < j) {
                ++next_met;
            }
            if (found && found->isValid()) {
                const std::size_t next = nextMet(found, j, next_met);
                if (next == searched) {
                    break;
                }
                if (next != j) {
                    j = next - 1;
                    continue;
                }
            } else if (found) {
                // A refused line met gives way only to a kept one: the
                // places known to hold none are passed by.
                const std::size_t special = next_met < met_after.size() ? met_after[next_met] : searched;
                const std::size_t next = std::min(uniform->nextMaybeKept(j), special);
                if (next >= searched) {
                    break;
                }
                if (next != j) {
                    j = next - 1;
                    continue;
                }
            }
        }
        const bool special_place = uniform && next_met < met_after.size() && met_after[next_met] == j;
        // A taking the analysis refused narrows nothing a kept line is
        // judged against: only its own lines meet its chain.
        const bool kept_taking = impl && (impl->isValid() || impl.get() == current_impl.get());
        if (ModelDeclPtr trait_model = kept_taking ? impl->getTraitModel() : nullptr) {
            VarAssignPtr in_trait = impl->asSeenHere(trait_model->lookupDeclarationFromSegments(full, first, last));
            if (uniform && !special_place && (!in_trait || !in_trait->isValid())) {
                // A refused line stays refused while the model's lines are
                // bound: no later search needs to meet it again.
                uniform->passBy(j);
            }
            // A trait records its own `becomes` line under the path it
            // narrows: the copy of that line names what lies below it.
            // A one-segment copy narrows the taking model's own member.
            // The taker's narrowing of a shorter path does not stand in for
            // that copy: the line is checked as the trait wrote it.
            // A trait's narrowing of a member, or of a dotted path, stands
            // below the narrowings of that path by the traits based on it: a base trait's line is
            // checked against what lies above that trait, and a derived
            // trait's line meets the base trait's.
            // The line's own trait declaring the member after it (a trait
            // that narrows first and then declares) gives it nothing to
            // narrow, as a model's own lines do not.
            auto own_trait_line = [&](VarAssignment& line) {
                return owner && owner->isTrait() && &line != &node && line.getOwningModel() == owner &&
                       line.operatorType() == TokenType::Is;
            };
            // A copy refused in this model is what the model's lookups find in
            // place of the trait's line: met for that copy, it is the line
            // itself; what stands is met in the trait's base, as this taking
            // sees it.
            if (in_trait.get() == &node) {
                ModelDeclPtr below = owner && owner->isTrait() ? owner->getExtends() : nullptr;
                in_trait = below ? impl->asSeenHere(below->lookupDeclarationFromSegments(full, first, last)) : nullptr;
            }
            const bool own_or_derived = in_trait && (isWrittenLineOf(*in_trait, node) || own_trait_line(*in_trait) ||
                                                     inDerivedTrait(*in_trait, node, *impl));
            if (own_or_derived && owner && owner->isTrait() && owner->getExtends() &&
                impl.get() == current_impl.get()) {
                in_trait = impl->asSeenHere(owner->getExtends()->lookupDeclarationFromSegments(full, first, last));
                if (in_trait && inDerivedTrait(*in_trait, node, *impl)) {
                    in_trait = nullptr;
                }
            } else if (own_or_derived) {
                in_trait = nullptr;
            }
            if (own_or_derived && !in_trait) {
                ModelDeclaration::FirstLineOnly first_line;
                in_trait = model->lookupDeclarationFromSegments(full, first, last);
                // A narrowing of the model's own refused against what the
                // model takes over checks no other line against it.
                if (in_trait.get() == &node ||
                    (in_trait && (isWrittenLineOf(*in_trait, node) || own_trait_line(*in_trait) ||
                                  inDerivedTrait(*in_trait, node, *impl) ||
                                  !ownNarrowingStands(in_trait, node, model, first, last) ||
                                  narrowsOnlyDerivedTraitsLine(in_trait, node, model, first, last)))) {
                    in_trait = nullptr;
                }
            }
            if (in_trait && takesOver(in_trait, found, widest, model.get())) {
                found = std::move(in_trait);
            }
        }
    }
    if (!found && owner && owner != model && owner->isTrait() && owner->getExtends()) {
        found = owner->getExtends()->lookupDeclarationFromSegments(full, first, last);
    }
    // A derived trait's narrowing of a member or dotted path meets the
    // narrowing its base traits give that path, bound before it in the same implementation,
    // wherever the member is declared: in a base model, a trait or the model.
    if (found && widest && current_impl && owner && owner != model && owner->isTrait() && owner->getExtends()) {
        VarAssignPtr below = seenHere(owner->getExtends()->lookupDeclarationFromSegments(full, first, last));
        if (below && below->operatorType() == TokenType::Becomes && !inDerivedTrait(*below, node, *current_impl) &&
            narrowsFurther(below, found)) {
            found = std::move(below);
        }
    }
    return found;
}

bool BindLhsTypesVisitor::narrowsOnlyDerivedTraitsLine(VarAssignPtr const& line, VarAssignment& node,
                                                       ModelDeclPtr const& model, std::size_t first, std::size_t last) {
    // The model's own narrowing declares nothing: where what it narrows is
    // declared only by a trait based on the node's trait, the node, bound
    // before that trait's lines, has nothing there to narrow.
    if (line->operatorType() != TokenType::Becomes || line->getOwningModel() != model || !line->isValid() ||
        !current_impl) {
        return false;
    }
    auto [known, fresh] = model_narrowing_narrows.try_emplace(line.get());
    if (fresh) {
        known->second = findInheritedDeclaration(*line, model, first, last);
    }
    VarAssignPtr const& narrowed = known->second;
    return narrowed && narrowed->operatorType() == TokenType::Is && inDerivedTrait(*narrowed, node, *current_impl);
}

bool BindLhsTypesVisitor::ownNarrowingStands(VarAssignPtr const& line, VarAssignment& node, ModelDeclPtr const& model,
                                             std::size_t first, std::size_t last) {
    if (line->operatorType() != TokenType::Becomes || line->getOwningModel() != model || !line->isValid()) {
        return true;
    }
    auto known = own_narrowing_below.find(line.get());
    if (known == own_narrowing_below.end()) {
        // What the model's line is checked against: its bases' and traits'
        // line; kept only where the model's line narrows nothing of it.
        VarAssignPtr below = keptDeclaration(findInheritedDeclaration(*line, model, first, last), *model, first, last,
                                             true);
        TypePtr type = line->getType();
        TypePtr below_type = below ? below->getType() : nullptr;
        if (!type || !below_type || type->isAssignableTo(below_type)) {
            below = nullptr;
        }
        known = own_narrowing_below.emplace(line.get(), std::move(below)).first;
    }
    // A line the model's own narrowing is refused against other than the
    // trait's line being checked: that line is checked against it instead.
    VarAssignment const* below = known->second.get();
    if (!below) {
        return true;
    }
    if (below != &node && !isWrittenLineOf(*known->second, node)) {
        return false;
    }
    // Refused against that very line: it still stands where the member of a
    // holder's type, which both lines narrow, is no narrowing of it either.
    if (first >= last) {
        return true;
    }
    // The member's holder: the longest path before it the model records,
    // then the members of each type on down to the holder.
    VarAssignPtr holder;
    std::size_t end = last;
    while (!holder && end-- > first) {
        holder = keptDeclaration(seenHere(model->lookupDeclarationFromSegments(enclosing_full, first, end)), *model,
                                 first, end);
    }
    for (std::size_t at = end + 1; holder && at < last; ++at) {
        ModelDeclPtr through = asModel(holder->getType());
        holder = through
                     ? keptDeclaration(through->lookupDeclarationFromSegments(enclosing_full, at, at), *through, at, at)
                     : nullptr;
    }
    ModelDeclPtr holder_type = asModel(holder ? holder->getType() : nullptr);
    VarAssignPtr member = holder_type ? holder_type->lookupDeclarationFromSegments(enclosing_full, last, last)
                                      : nullptr;
    TypePtr type = line->getType();
    TypePtr member_type = member ? member->getType() : nullptr;
    return !type || !member_type || type->isAssignableTo(member_type);
}

std::vector<std::size_t> const* BindLhsTypesVisitor::traitsWritingName(ModelDeclaration& model, TokenVector const& full,
                                                                       std::size_t first, std::size_t last) {
    // A model with few traits has them all searched, with nothing kept.
    constexpr std::size_t traits_searched_in_full = 8;
    std::vector<TraitImplPtr>& traits = model.getTraits();
    if (traits.size() <= traits_searched_in_full || first > last || first >= full.size()) {
        return nullptr;
    }
    auto [at, fresh] = traits_by_name.try_emplace(&model);
    TraitsByName& index = at->second;
    if (fresh || index.trait_count != traits.size()) {
        // Each trait's reach: its chain of bases and, through them, the
        // traits they take on, each model once.
        index.trait_count = traits.size();
        index.by_name.clear();
        std::vector<ModelDeclaration*> pending;
        std::unordered_set<ModelDeclaration const*> met;
        for (std::size_t i : declarationOrder(model)) {
            ModelDeclPtr trait_model = traits[i] ? traits[i]->getTraitModel() : nullptr;
            forEachInTraitReach(trait_model.get(), pending, met, [&](ModelDeclaration& in_reach) {
                for (auto const& entry : in_reach.ownNewSymbols()) {
                    std::string const& path = entry.first;
                    std::vector<std::size_t>& writers = index.by_name[path.substr(0, path.find('.'))];
                    if (writers.empty() || writers.back() != i) {
                        writers.push_back(i);
                    }
                }
            });
        }
    }
    static const std::vector<std::size_t> none;
    std::string const& lexeme = full[first].lexeme;
    auto writers = index.by_name.find(lexeme.substr(0, lexeme.find('.')));
    return writers == index.by_name.end() ? &none : &writers->second;
}

BindLhsTypesVisitor::UniformTraitLines const* BindLhsTypesVisitor::uniformTraitLines(
    ModelDeclaration& model, TokenVector const& full, std::size_t first, std::size_t last,
    std::vector<std::size_t> const& writing) {
    // Beyond this many types, unless they make a tree of chains of bases,
    // the lines are met one by one: a line met is checked against each
    // type that could take its place.
    constexpr std::size_t types_kept = 64;
    if (retyped_refusal) {
        return nullptr;
    }
    std::vector<TraitImplPtr>& traits = model.getTraits();
    auto [at, fresh] = uniform_trait_lines.try_emplace({&model, joinRange(full, first, last)});
    UniformTraitLines& kept = at->second;
    if (fresh || kept.trait_count != traits.size()) {
        kept = UniformTraitLines{};
        kept.trait_count = traits.size();
        VarAssignment* before = nullptr;
        for (std::size_t j = 0; j < writing.size() && kept.uniform; ++j) {
            TraitImplPtr const& impl = traits[writing[j]];
            ModelDeclPtr trait_model = impl ? impl->getTraitModel() : nullptr;
            VarAssignPtr line = trait_model ? trait_model->lookupDeclarationFromSegments(full, first, last) : nullptr;
            if (impl) {
                kept.by_impl[impl.get()].push_back(j);
            }
            if (line) {
                TypePtr type = line->getType();
                ModelDeclPtr written_in = line->getOwningModel();
                detail::SegmentList const& segments = line->compactSegments();
                if (!type || segments.empty() || line->operatorType() != TokenType::Becomes ||
                    written_in.get() == &model || (before && !writtenBefore(*before, *line))) {
                    kept.uniform = false;
                    break;
                }
                before = line.get();
                // A type met before has its group. Another model stands
                // in a group of its own: two models each the other's (along
                // a circle) take each other's place no more than one model
                // does its own, and the groups are not searched for each of
                // many types. Another type is searched for among the groups.
                auto known = kept.group_of.find(type.get());
                std::size_t g = known == kept.group_of.end() ? kept.types.size() : known->second;
                if (g == kept.types.size() && !type->isModelDeclaration()) {
                    g = 0;
                    while (g < kept.types.size() &&
                           !(type->isAssignableTo(kept.types[g]) && kept.types[g]->isAssignableTo(type))) {
                        ++g;
                    }
                }
                if (g == kept.types.size()) {
                    kept.group_of.emplace(type.get(), g);
                    kept.types.push_back(type);
                    kept.places.emplace_back();
                }
                kept.places[g].push_back(j);
                kept.by_position[std::make_tuple(written_in.get(), segments.front().line, segments.front().column)]
                    .push_back(j);
            }
            kept.lines.push_back(std::move(line));
        }
        if (kept.uniform && kept.types.size() > 1) {
            treeOfTypes(kept);
        }
        if (kept.uniform) {
            kept.maybe_kept.resize(kept.lines.size() + 1);
            for (std::size_t place = 0; place < kept.maybe_kept.size(); ++place) {
                kept.maybe_kept[place] = place;
            }
        }
        if (!kept.in_tree && kept.types.size() > types_kept) {
            kept.uniform = false;
        }
        if (!kept.uniform || kept.types.empty()) {
            kept = UniformTraitLines{};
            kept.trait_count = traits.size();
            kept.uniform = false;
        } else if (kept.types.size() > 1 && !kept.in_tree) {
            // Which types could take the place of which, told once (the
            // lines of one type are met in place).
            const std::size_t groups = kept.types.size();
            kept.narrower.assign(groups, {});
            kept.apart.assign(groups, {});
            for (std::size_t g = 0; g < groups; ++g) {
                TypePtr const& type = kept.types[g];
                for (std::size_t h = 0; h < groups; ++h) {
                    TypePtr const& other = kept.types[h];
                    const bool within = other == type || other->isAssignableTo(type);
                    const bool holds = other == type || type->isAssignableTo(other);
                    if (within && !holds) {
                        kept.narrower[g].push_back(h);
                    } else if (!within && !holds) {
                        kept.apart[g].push_back(h);
                    }
                }
            }
        }
    }
    return kept.uniform ? &kept : nullptr;
}

std::size_t BindLhsTypesVisitor::UniformTraitLines::nextMaybeKept(std::size_t place) const {
    std::size_t next = place;
    while (next < maybe_kept.size() && maybe_kept[next] != next) {
        next = maybe_kept[next];
    }
    // The places passed by lead straight there the next time.
    while (place < maybe_kept.size() && place != next) {
        const std::size_t after = maybe_kept[place];
        maybe_kept[place] = next;
        place = after;
    }
    return next;
}

void BindLhsTypesVisitor::UniformTraitLines::passBy(std::size_t place) const {
    if (place + 1 < maybe_kept.size() && maybe_kept[place] == place) {
        maybe_kept[place] = place + 1;
    }
}

void BindLhsTypesVisitor::treeOfTypes(UniformTraitLines& kept) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t groups = kept.types.size();
    // The nearest group at or above each model met up the chains of bases,
    // each model walked once: a group's parent is the nearest above it.
    std::unordered_map<ModelDeclaration const*, std::size_t> at_or_above;
    // The traits taken on along the chains: a model taking a trait on is
    // that trait's too, and so of whatever the trait's own chain reaches.
    std::vector<ModelDeclaration*> taken;
    std::unordered_set<ModelDeclaration const*> group_models;
    // The models whose traits are taken here, marked once those traits are
    // all in the shared set (a return before then leaves them unmarked).
    std::vector<ModelDeclaration*> taking;
    auto takeTraitsOf = [this, &taken, &taking](ModelDeclaration& model) {
        auto known = traits_taken_of.find(&model);
        if (known != traits_taken_of.end() && known->second == model.getTraits().size()) {
            return;
        }
        taking.push_back(&model);
        for (auto const& impl : model.getTraits()) {
            if (ModelDeclaration* trait = impl ? impl->getTraitModel().get() : nullptr) {
                taken.push_back(trait);
            }
        }
    };
    for (std::size_t g = 0; g < groups; ++g) {
        ModelDeclPtr model = asModel(kept.types[g]);
        if (!model) {
            return;
        }
        at_or_above.emplace(model.get(), g);
        group_models.insert(model.get());
        takeTraitsOf(*model);
    }
    std::vector<std::size_t> parent(groups, none);
    std::vector<ModelDeclaration const*> walked;
    std::unordered_set<ModelDeclaration const*> on_walk;
    for (std::size_t g = 0; g < groups; ++g) {
        ModelDeclPtr model = asModel(kept.types[g]);
        walked.clear();
        on_walk.clear();
        on_walk.insert(model.get());
        std::size_t found = none;
        for (ModelDeclaration* up = model->getExtends().get(); up; up = up->getExtends().get()) {
            auto known = at_or_above.find(up);
            if (known != at_or_above.end()) {
                found = known->second;
                break;
            }
            // A circle of bases makes no tree.
            if (!on_walk.insert(up).second) {
                return;
            }
            takeTraitsOf(*up);
            walked.push_back(up);
        }
        for (ModelDeclaration const* up : walked) {
            at_or_above.emplace(up, found);
        }
        parent[g] = found;
    }
    // The bases alone tell which types are narrower than which unless a
    // trait taken on reaches one of the types, through the traits and
    // bases of its own: each model reached is met once.
    while (!taken.empty()) {
        ModelDeclaration* trait = taken.back();
        taken.pop_back();
        if (!reached_through_traits.insert(trait).second) {
            continue;
        }
        takeTraitsOf(*trait);
        if (ModelDeclaration* base = trait->getExtends().get()) {
            taken.push_back(base);
        }
    }
    for (ModelDeclaration* model : taking) {
        traits_taken_of[model] = model->getTraits().size();
    }
    for (ModelDeclaration const* model : group_models) {
        if (reached_through_traits.count(model) != 0) {
            return;
        }
    }
    std::vector<std::vector<std::size_t>> children(groups);
    std::vector<std::size_t> roots;
    for (std::size_t g = 0; g < groups; ++g) {
        (parent[g] == none ? roots : children[parent[g]]).push_back(g);
    }
    // Numbered from 1, each group before its descendants, walked without
    // recursion: a chain of types may be long.
    std::vector<std::size_t> first(groups, 0);
    std::vector<std::size_t> last(groups, 0);
    std::size_t number = 0;
    std::vector<std::pair<std::size_t, std::size_t>> walk;
    for (std::size_t root : roots) {
        first[root] = ++number;
        walk.emplace_back(root, 0);
        while (!walk.empty()) {
            std::pair<std::size_t, std::size_t>& top = walk.back();
            if (top.second < children[top.first].size()) {
                const std::size_t child = children[top.first][top.second++];
                first[child] = ++number;
                walk.emplace_back(child, 0);
            } else {
                last[top.first] = number;
                walk.pop_back();
            }
        }
    }
    // Groups above one another in a circle are reached from no root.
    if (number != groups) {
        return;
    }
    std::vector<std::size_t> first_by_place(kept.lines.size(), 0);
    std::vector<std::size_t> last_by_place(kept.lines.size(), 0);
    for (std::size_t g = 0; g < groups; ++g) {
        for (std::size_t place : kept.places[g]) {
            first_by_place[place] = first[g];
            last_by_place[place] = last[g];
        }
    }
    kept.tree_first = std::move(first);
    kept.tree_last = std::move(last);
    kept.by_first = placeTreeOf(first_by_place);
    kept.by_last = placeTreeOf(last_by_place);
    kept.in_tree = true;
}

std::vector<std::size_t> const& BindLhsTypesVisitor::declarationOrder(ModelDeclaration& model) {
    std::vector<TraitImplPtr> const& traits = model.getTraits();
    auto [at, fresh] = trait_orders.try_emplace(&model);
    if (fresh || at->second.size() != traits.size()) {
        at->second = declarationOrderOf(traits);
    }
    return at->second;
}

std::optional<std::size_t> BindLhsTypesVisitor::traitDepth(ModelDeclaration& trait) {
    // The chain is walked once, down to the first trait whose depth is known.
    std::vector<ModelDeclaration*> chain;
    std::unordered_set<ModelDeclaration const*> met;
    std::optional<std::size_t> depth = 0;
    for (ModelDeclaration* at = &trait; at; at = at->getExtends().get()) {
        if (auto known = trait_depths.find(at); known != trait_depths.end()) {
            depth = known->second ? std::optional(*known->second + 1) : std::nullopt;
            break;
        }
        if (!met.insert(at).second) {
            depth = std::nullopt;
            break;
        }
        chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        trait_depths.emplace(*it, depth);
        if (depth) {
            ++*depth;
        }
    }
    return trait_depths.at(&trait);
}

bool BindLhsTypesVisitor::inDerivedTrait(VarAssignment& line, VarAssignment& node, TraitImpl const& impl) {
    ModelDeclPtr written_in = line.getOwningModel();
    ModelDeclPtr below = node.getOwningModel();
    if (&impl != current_impl.get() || !written_in || !below || written_in == below || !written_in->isTrait() ||
        !below->isTrait()) {
        return false;
    }
    std::optional<std::size_t> line_depth = traitDepth(*written_in);
    std::optional<std::size_t> node_depth = traitDepth(*below);
    return line_depth && node_depth && *line_depth > *node_depth;
}

bool BindLhsTypesVisitor::writtenInCurrentTrait(VarAssignment const& line) {
    // The chain of the trait being bound is collected once for all its lines.
    if (chain_of_impl != current_impl.get()) {
        chain_of_impl = current_impl.get();
        current_chain.clear();
        for (ModelDeclaration* trait = current_impl ? current_impl->getTraitModel().get() : nullptr;
             trait && current_chain.insert(trait).second; trait = trait->getExtends().get()) {
        }
    }
    return current_chain.count(line.getOwningModel().get()) > 0;
}

VarAssignPtr BindLhsTypesVisitor::besideSiblingTraits(VarAssignment& node, ModelDeclPtr const& model, std::size_t first,
                                                      std::size_t last, VarAssignPtr found) {
    // A trait's narrowing is checked against what the model takes over and
    // the trait's own lines: a member on its path that another trait of the
    // model narrows keeps the type the model takes over, whatever the order
    // of the `with` lines (that other narrowing meets this one when it is
    // checked itself), and one that its own trait narrows has that type, as
    // within a model's own lines. A narrowing of the model's own stands.
    ModelDeclPtr node_owner = node.getOwningModel();
    if (!found || !current_impl || node.operatorType() != TokenType::Becomes || !node_owner || !node_owner->isTrait() ||
        writtenInCurrentTrait(*found)) {
        return found;
    }
    ModelDeclPtr found_owner = found->getOwningModel();
    const bool found_narrows = found->operatorType() == TokenType::Becomes;
    if (found_narrows && found_owner == model) {
        return found;
    }
    ModelDeclPtr own_trait = current_impl->getTraitModel();
    VarAssignPtr own = own_trait ? seenHere(own_trait->lookupDeclarationFromSegments(enclosing_full, first, last))
                                 : nullptr;
    if (own && own->isValid() && own->operatorType() == TokenType::Becomes) {
        return own;
    }
    if (!found_narrows || !found_owner || !found_owner->isTrait()) {
        return found;
    }
    // What the model takes over: its bases' line, else the member of that
    // name in the type of the one holding it, read the same way.
    ModelDeclPtr base = model->getExtends();
    VarAssignPtr taken_over = base ? keptDeclaration(
                                         seenHere(base->lookupDeclarationFromSegments(enclosing_full, first, last)),
                                         *model, first, last)
                                   : nullptr;
    if (!taken_over && first < last) {
        VarAssignPtr holder = besideSiblingTraits(
            node, model, first, last - 1,
            keptDeclaration(seenHere(model->lookupDeclarationFromSegments(enclosing_full, first, last - 1)), *model,
                            first, last - 1));
        if (ModelDeclPtr holder_type = asModel(holder ? holder->getType() : nullptr)) {
            taken_over = keptDeclaration(holder_type->lookupDeclarationFromSegments(enclosing_full, last, last),
                                         *holder_type, last, last);
        }
    }
    return taken_over ? taken_over : found;
}

VarAssignPtr BindLhsTypesVisitor::seenHere(VarAssignPtr line) const {
    return current_impl ? current_impl->asSeenHere(std::move(line)) : line;
}

namespace {

// Whether `model` or a base takes `trait` on by a taking the analysis kept,
// itself or through a trait based on it.
bool takesTrait(ModelDeclaration& model, ModelDeclaration const& trait) {
    std::unordered_set<ModelDeclaration const*> models;
    for (ModelDeclaration* at = &model; at && models.insert(at).second; at = at->getExtends().get()) {
        for (TraitImplPtr const& impl : at->getTraits()) {
            std::unordered_set<TraitImpl const*> chain;
            for (TraitImpl* in = impl && impl->isValid() ? impl.get() : nullptr; in && chain.insert(in).second;
                 in = in->getExtends().get()) {
                if (in->getTraitModel().get() == &trait) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

VarAssignPtr BindLhsTypesVisitor::unlessRefusedOwnLine(VarAssignPtr line) {
    ModelDeclPtr owner = line->getOwningModel();
    if (!owner || !owner->refusesOwnDeclarations() || !owner->isOwnDeclarationRefused(line.get())) {
        return line;
    }
    TokenVector const& segments = line->getSegments();
    VarAssignPtr first = segments.empty() ? nullptr
                                          : owner->lookupDeclarationFromSegments(segments, 0, segments.size() - 1);
    return first ? first : line;
}

VarAssignPtr BindLhsTypesVisitor::unlessRetypedHeldMember(VarAssignPtr line) {
    if (!line || !line->isValid() || line->operatorType() != TokenType::Is || !line->hasDeclaredType()) {
        return line;
    }
    const std::size_t count = line->compactSegments().size();
    VarAssignPtr outer = count == 1 ? line->getOuterAssignment() : nullptr;
    if (count == 0 || (count == 1 && !outer)) {
        return line;
    }
    TypePtr held_in = detail::typeHoldingLastName(*line, count, outer);
    ModelDeclPtr holder_model = asModel(held_in);
    if (!holder_model) {
        return line;
    }
    ModelDeclaration::FirstLineOnly first_line;
    TokenVector const& segments = line->getSegments();
    VarAssignPtr declared = holder_model->lookupDeclarationFromSegments(segments, count - 1, count - 1);
    TypePtr first = declared ? declared->getType() : nullptr;
    TypePtr again = line->getType();
    const bool differ = first && again && first != again &&
                        (first->isModelDeclaration() || again->isModelDeclaration() ||
                         first->toKey() != again->toKey());
    if (!declared || declared == line || !declared->isValid() || !differ) {
        return line;
    }
    // A trait whose taking was refused gives the holder none of its members:
    // the line stands.
    ModelDeclPtr from = declared->getOwningModel();
    return !from || !from->isTrait() || takesTrait(*holder_model, *from) ? declared : line;
}

void BindLhsTypesVisitor::refuse(VarAssignment& node) {
    node.setValid(false);
    // A copy of a trait's narrowing refused in the model taking the trait on:
    // that model's lookups find the refused copy in place of the trait's line,
    // so that its reads find the type the member keeps. The trait's line itself is shared by every
    // model taking the trait on and by later loads, and stays as written.
    ModelDeclPtr owner = node.getOwningModel();
    if (!current_impl || !owner || !owner->isTrait() || node.operatorType() != TokenType::Becomes) {
        return;
    }
    VarAssignPtr written = owner->lookupDeclaration(detail::fullPathOf(node));
    if (written && isWrittenLineOf(*written, node)) {
        TypePtr written_type = written->getType();
        TypePtr type = node.getType();
        if (written_type != type &&
            (!written_type || !type || !written_type->isAssignableTo(type) || !type->isAssignableTo(written_type))) {
            retyped_refusal = true;
        }
        current_impl->refuseWrittenLine(written.get(), node.shared_from_this());
    }
}

bool BindLhsTypesVisitor::firstReportOf(VarAssignment& node) {
    // A trait's line is bound once for every model that takes the trait on;
    // its fault is the line's own and is reported once.
    ModelDeclPtr owner = node.getOwningModel();
    if (!owner || !owner->isTrait()) {
        return true;
    }
    detail::SegmentList const& segments = node.compactSegments();
    if (segments.empty()) {
        return true;
    }
    return reported_trait_lines.emplace(owner.get(), segments.front().line, segments.front().column).second;
}

namespace {

// The greatest of `own` over the chain of base models from `start`, kept in
// `kept` for every model walked: the chain is walked up to the first model
// whose answer is known. The models of a chain that runs in a circle share
// the greatest of the whole circle.
template <typename Own>
std::size_t greatestAlongChain(ModelDeclaration& start, std::unordered_map<ModelDeclaration const*, std::size_t>& kept,
                               Own own) {
    std::vector<ModelDeclaration*> walked;
    std::unordered_map<ModelDeclaration const*, std::size_t> position;
    ModelDeclaration* model = &start;
    for (; model && !kept.count(model) && !position.count(model); model = model->getExtends().get()) {
        position.emplace(model, walked.size());
        walked.push_back(model);
    }
    const bool circle = model && !kept.count(model);
    const std::size_t circle_start = circle ? position.at(model) : walked.size();
    std::size_t circle_greatest = 0;
    for (std::size_t i = circle_start; i < walked.size(); ++i) {
        circle_greatest = std::max(circle_greatest, own(*walked[i]));
    }
    std::size_t greatest = model && !circle ? kept.at(model) : circle_greatest;
    for (std::size_t i = walked.size(); i-- > 0;) {
        if (i >= circle_start) {
            kept.emplace(walked[i], circle_greatest);
            continue;
        }
        greatest = std::max(greatest, own(*walked[i]));
        kept.emplace(walked[i], greatest);
    }
    return kept.at(&start);
}

}  // namespace

std::size_t BindLhsTypesVisitor::reachOf(ModelDeclaration& model) {
    // A model's own paths and those of its traits' chains (each trait's own
    // paths and its base traits'), over the chain of base models.
    auto own_dots = [](ModelDeclaration& at) { return at.ownNewSymbols().mostDots(); };
    return greatestAlongChain(model, reaches, [&](ModelDeclaration& at) {
        std::size_t most = own_dots(at);
        for (auto const& trait : at.getTraits()) {
            if (ModelDeclaration* trait_model = trait ? trait->getTraitModel().get() : nullptr) {
                most = std::max(most, greatestAlongChain(*trait_model, trait_reaches, own_dots));
            }
        }
        return most;
    });
}

namespace {

// A line that gave only values the parser could not read: its own, or those
// of the lines of its block.
bool givesOnlyLostValues(VarAssignment& line) {
    if (line.hasDeclaredType()) {
        return false;
    }
    if (line.isValueLost()) {
        return true;
    }
    auto& nested = line.getNestedAssignments();
    if (line.getValue() || nested.empty() || !line.getAnnotations().empty()) {
        return false;
    }
    return std::all_of(nested.begin(), nested.end(),
                       [](VarAssignPtr const& inner) { return inner && givesOnlyLostValues(*inner); });
}

}  // namespace

bool BindLhsTypesVisitor::namesMemberOfUnknownType(ModelDeclPtr const& model, LhsPlacement const& at, std::size_t i,
                                                   std::vector<VarAssignPtr> const& declarations) const {
    if (!unknown_types) {
        return false;
    }
    TokenVector const& full = enclosing_full;
    const std::size_t k = at.outer + i;
    if (model && unknown_types->declaresMemberOfUnknownType(model.get(), joinRange(full, at.base, at.base + k))) {
        return true;
    }
    std::size_t j = 0;
    for (auto const& enclosing : enclosing_assignments) {
        auto& enclosing_declarations = enclosing->getLhsDeclarations();
        for (std::size_t ix = 0; ix < enclosing_declarations.size(); ++ix, ++j) {
            VarAssignPtr const& declaration = enclosing_declarations[ix];
            TypePtr type = (ix + 1 == enclosing_declarations.size() && enclosing->hasDeclaredType())
                               ? enclosing->getType()
                               : (declaration ? declaration->getType() : nullptr);
            ModelDeclPtr type_model = asModel(type);
            if (type_model && at.base + j + 1 <= at.base + k &&
                unknown_types->declaresMemberOfUnknownType(type_model.get(),
                                                           joinRange(full, at.base + j + 1, at.base + k))) {
                return true;
            }
        }
    }
    for (std::size_t q = 0; q < i && q < declarations.size(); ++q) {
        ModelDeclPtr type_model = asModel(declarations[q] ? declarations[q]->getType() : nullptr);
        if (type_model && unknown_types->declaresMemberOfUnknownType(
                              type_model.get(), joinRange(full, at.own_first + q + 1, at.own_first + i))) {
            return true;
        }
    }
    return false;
}

void BindLhsTypesVisitor::reportNotFound(VarAssignment& node, LhsPlacement const& at, std::size_t i) {
    TokenVector const& full = enclosing_full;
    // A line that only gave values the parser could not read is that error
    // alone: a name it holds that is not found is not reported again.
    if (reporter && !givesOnlyLostValues(node) && firstReportOf(node)) {
        Token const& token = full[at.own_first + i];
        report(VariableNotFound::create(token.line, token.column, node.getSourceIdOrDefault(),
                                        joinRange(full, at.own_first, at.own_first + i)));
    }
    node.setValid(false);
}

void BindLhsTypesVisitor::checkAnnotationsHaveObject(VarAssignment& node, std::pair<std::size_t, std::size_t> full) {
    auto& annotations = node.getAnnotations();
    if (annotations.empty()) {
        return;
    }
    // The line's own type when it states one, else that of the declaration
    // its path ends at.
    TypePtr type;
    if (node.hasDeclaredType()) {
        type = node.getType();
    } else if (!node.getLhsDeclarations().empty() && node.getLhsDeclarations().back()) {
        type = node.getLhsDeclarations().back()->getType();
    }
    // An unbound type has had its own error; an object takes annotations.
    if (!type || type->isModelDeclaration()) {
        return;
    }
    bool reported = false;
    for (auto const& annotation : annotations) {
        if (!annotation || !annotation->isValid()) {
            continue;
        }
        if (reporter && !reported) {
            Token const token = annotation->getNameToken();
            const std::string member = joinRange(enclosing_full, full.first, full.second - 1);
            report(StringParameterError::create(
                ErrorCodes::AnnotationNotOnObject, token.line, token.column, node.getSourceIdOrDefault(),
                "annotations belong to objects, not to " + member + " is " + type->toString()));
            reported = true;
        }
        // The member keeps its value; the annotation is not evaluated.
        annotation->setValid(false);
    }
}

bool BindLhsTypesVisitor::checkBecomesType(VarAssignment& node, std::vector<VarAssignPtr> const& declarations) {
    // The member the path leads to beside the traits' narrowings, when it
    // was found for this line while its path was read.
    TypePtr beside_traits = std::exchange(declared_beside_traits, nullptr);
    detail::SegmentList const& type_segments = node.compactTypeSegments();
    const line_t line = type_segments.empty() ? 0 : type_segments.front().line;
    const col_t column = type_segments.empty() ? 0 : type_segments.front().column;
    ModelDeclPtr owner = node.getOwningModel();
    ModelDeclPtr base = owner ? owner->getExtends() : nullptr;
    // A trait's line copied into a model taking the trait on narrows that
    // model's member: it meets the narrowings of the model's bases too.
    ModelDeclPtr taker = current_impl && owner && owner->isTrait() ? current_impl->getOwningModel() : nullptr;
    ModelDeclPtr taker_base = taker ? taker->getExtends() : nullptr;
    if ((base || taker_base) && !chain_records) {
        chain_records = std::make_unique<detail::ChainRecords>();
    }
    // A model whose bases run in a circle has no base before it: the lines
    // of the circle would each be held against another, all for the one
    // fault of the circle, which is reported on its own.
    const bool circular = base && chain_records->leadsIntoCircle(*owner);
    bool reported = false;
    // Lines below the path, however deep, in the base models and their
    // traits must agree with the narrower type.
    const bool taker_circular = taker_base && chain_records->leadsIntoCircle(*taker);
    const std::string path = detail::fullPathOf(node);
    // Where the nearest base's own narrowing of the path was refused, the
    // walk goes on above it: the lines below the path there still stand.
    auto agreesAbove = [&](ModelDeclaration& from) {
        if (!narrowingsBelowAgree(node, from, path, reported)) {
            return false;
        }
        std::unordered_set<ModelDeclaration const*> met;
        std::vector<VarAssignment const*> walked;
        Type const* own_type = node.getType().get();
        bool agrees = true;
        VarAssignPtr declaring = from.lookupDeclaration(path);
        while (declaring && !declaring->isValid() && declaring->operatorType() == TokenType::Becomes) {
            auto known = agreeing_above.find({declaring.get(), own_type});
            if (known != agreeing_above.end()) {
                agrees = known->second;
                break;
            }
            walked.push_back(declaring.get());
            ModelDeclPtr refused_in = declaring->getOwningModel();
            ModelDeclPtr above = refused_in && !refused_in->isTrait() ? refused_in->getExtends() : nullptr;
            if (!above || !met.insert(above.get()).second || chain_records->leadsIntoCircle(*above)) {
                break;
            }
            if (!narrowingsBelowAgree(node, *above, path, reported)) {
                agrees = false;
                break;
            }
            declaring = above->lookupDeclaration(path);
        }
        for (VarAssignment const* line : walked) {
            agreeing_above.emplace(std::make_pair(line, own_type), agrees);
        }
        return agrees;
    };
    if ((base && !circular && !agreesAbove(*base)) ||
        (taker_base && !taker_circular && !reported && !narrowingsBelowAgree(node, *taker_base, path, reported))) {
        if (reporter && !reported && firstReportOf(node)) {
            report(StringParameterError::create(ErrorCodes::TypeMismatch, line, column, node.getSourceIdOrDefault(),
                                                node.getFullPathAsString() + " becomes " + typeName(node.getType()) +
                                                    " but a base model gives a value below it"));
        }
        refuse(node);
        return false;
    }
    // A base trait's line is checked against what lies above its trait: a
    // trait based on it that narrows a member on its path meets this line
    // below it, at its own line.
    // The path runs through the line's own segments and those of the blocks
    // it stands in.
    VarAssignment* derived = current_impl && !declarations.empty()
                                 ? narrowedInDerivedTrait(declarations, declarations.size() - 1, node)
                                 : nullptr;
    if (current_impl && !derived) {
        if (VarAssignPtr outer = node.getOuterAssignment()) {
            derived = blockThroughDerivedTrait(*outer, node);
        }
    }
    // A member the base trait declares itself is its own: its narrowing
    // below is checked against the derived trait's narrowing of it.
    if (derived && owner && owner->lookupDeclaration(path.substr(0, path.find('.')))) {
        derived = nullptr;
    }
    const bool through_derived = derived != nullptr;
    // A member narrowed through its holder (`h.a becomes S`, or `a becomes S`
    // in the block of `h is H:`) meets the narrowings the holder's model
    // gives below it as a derived model meets those of its base.
    ModelDeclPtr holder = through_derived ? nullptr : holderModelOf(node, declarations);
    if (holder && !chain_records) {
        chain_records = std::make_unique<detail::ChainRecords>();
    }
    if (holder && !node.getSegments().empty() && !namesThroughReference(node, declarations) &&
        !narrowingsBelowAgree(node, *holder, node.getSegments().back().lexeme, reported) && reported) {
        refuse(node);
        return false;
    }
    // A trait's narrowing meets the lines the taking model and its other
    // traits write below the member, whatever the order of the `with` lines.
    if (taker && !narrowingsBelowAgree(node, *taker, path, reported, true) && reported) {
        refuse(node);
        return false;
    }
    // Two traits narrowing the member to types neither of which is the
    // other's: the later line is the fault, whatever the order of the `with`
    // lines.
    TypePtr agreed;
    // What the model takes over, when the line was found against it: the
    // traits' narrowings to a type that is none of it are refused each at
    // its own line and narrow nothing the others meet.
    TypePtr taken_over;
    VarAssignment const* found = taker && !declarations.empty() ? declarations.back().get() : nullptr;
    // The member the path leads to in its holder, if the path has a holder
    // and the holder that member.
    auto holders_member = [&node, &declarations]() -> std::pair<ModelDeclPtr, VarAssignPtr> {
        ModelDeclPtr holding = holderModelOf(node, declarations);
        VarAssignPtr member = holding && !node.getSegments().empty()
                                  ? holding->lookupDeclaration(node.getSegments().back().lexeme)
                                  : nullptr;
        return {std::move(holding), std::move(member)};
    };
    // The taking model's own narrowing of a holder's path stands above its
    // traits' lines, whichever of them the path's lookup met first; one the
    // holder's member refuses stands for nothing.
    VarAssignPtr models_line = taker && found ? ownNarrowingOf(*taker, declarations, path) : nullptr;
    if (models_line) {
        auto [holding, member] = holders_member();
        TypePtr const& models_type = models_line->getType();
        TypePtr member_type = member ? member->getType() : nullptr;
        if (!holding || !models_type || (member_type && !models_type->isAssignableTo(member_type))) {
            models_line = nullptr;
        } else {
            found = models_line.get();
        }
    }
    if (found && found->isValid()) {
        ModelDeclPtr found_owner = found->operatorType() == TokenType::Is ? nullptr : found->getOwningModel();
        if (!found_owner || !found_owner->isTrait()) {
            taken_over = found->getType();
        }
    }
    if (!taken_over) {
        taken_over = std::move(beside_traits);
    }
    if (taker && !agreesWithOtherTraits(node, *taker, path, line, column, taken_over, agreed)) {
        refuse(node);
        return false;
    }
    // An inherited declaration without a bound type has nothing to compare
    // with; its own type error has been reported already.
    TypePtr inherited = models_line                                    ? models_line->getType()
                        : declarations.empty() || !declarations.back() ? nullptr
                                                                       : declarations.back()->getType();
    if (circular && inherited && declarations.size() == 1 &&
        declarations.back()->getOwningModel().get() != owner.get()) {
        inherited = nullptr;
    }
    // Found among the other traits' narrowings of the path (no line above
    // them declares it), the line is held against the narrowest type those
    // narrowings agree on in the order of the text, not against whichever
    // of them the search met first: every order of the `with` lines, and
    // every one of two identical lines, gets the same verdict.
    if (taker && agreed && inherited && !derived && !models_line) {
        VarAssignment const& found = *declarations.back();
        ModelDeclPtr found_owner = found.getOwningModel();
        if (found.operatorType() == TokenType::Becomes && found_owner && found_owner->isTrait() &&
            !writtenInCurrentTrait(found)) {
            // A line wider than that narrowest type agrees with it, as beside
            // a narrowing of a one-name member: the narrower line holds, and
            // this one is held against the member it narrows.
            TypePtr const& own = node.getType();
            inherited = own && taken_over && agreed->isAssignableTo(own) ? taken_over : agreed;
        }
    }
    TypePtr own = node.getType();
    // The taking model's own narrowing of the path stands above its traits'
    // lines: a trait's line wider than it agrees with it, as beside the
    // model's narrowing of a one-name member, and is held against the member
    // the path leads to in its holder. Where the holder has no such member
    // the trait's line is held against the model's, and the model's line is
    // reported as naming no member.
    // Likewise the model's own line wider than its traits' line of the path
    // agrees with that line: the narrower type holds, and the model's line
    // is held against the holder's member.
    bool wider_than_traits = false;
    if (!taker && own && inherited && owner && !owner->isTrait() && !derived && inherited->isAssignableTo(own)) {
        VarAssignment& found = *declarations.back();
        ModelDeclPtr found_owner = found.getOwningModel();
        wider_than_traits = found.operatorType() == TokenType::Becomes && found_owner && found_owner->isTrait() &&
                            detail::fullPathOf(found) == path;
    }
    if ((models_line || wider_than_traits) && own && inherited && !derived && inherited->isAssignableTo(own)) {
        if (VarAssignPtr member = holders_member().second) {
            inherited = member->getType();
        }
    }
    // Another trait's narrowing of the path that clashes with this one was
    // met above, at the later of the two lines.
    if (own && inherited && !own->isAssignableTo(inherited) && !inherited->isAssignableTo(own) && taker &&
        !models_line && clashesBeside(*declarations.back(), path)) {
        inherited = nullptr;
    }
    if (derived) {
        inherited = typeBelowNarrowed(*derived, path);
    }
    if (own && inherited && !own->isAssignableTo(inherited)) {
        if (reporter && firstReportOf(node)) {
            report(StringParameterError::create(ErrorCodes::TypeMismatch, line, column, node.getSourceIdOrDefault(),
                                                node.getFullPathAsString() + " becomes " + own->toString() +
                                                    ", which is no " + inherited->toString()));
        }
        refuse(node);
    }
    return true;
}

VarAssignment* BindLhsTypesVisitor::narrowedInDerivedTrait(std::vector<VarAssignPtr> const& lines, std::size_t count,
                                                           VarAssignment& node) {
    for (std::size_t q = 0; q < count && q < lines.size(); ++q) {
        if (lines[q] && lines[q]->operatorType() == TokenType::Becomes &&
            inDerivedTrait(*lines[q], node, *current_impl)) {
            return lines[q].get();
        }
    }
    return nullptr;
}

VarAssignment* BindLhsTypesVisitor::blockThroughDerivedTrait(VarAssignment& outer, VarAssignment& node) {
    // The blocks out to the first one told, then each told from the outside
    // in: every block is read once per implementation, however deep.
    std::vector<VarAssignment*> pending;
    VarAssignment* through = nullptr;
    for (VarAssignment* at = &outer; at;) {
        auto known = blocks_through_derived.find({current_impl.get(), at});
        if (known != blocks_through_derived.end()) {
            through = known->second;
            break;
        }
        pending.push_back(at);
        VarAssignPtr next = at->getOuterAssignment();
        at = next.get();
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (!through) {
            through = narrowedInDerivedTrait((*it)->getLhsDeclarations(), (*it)->getLhsDeclarations().size(), node);
        }
        blocks_through_derived.emplace(std::make_pair(current_impl.get(), *it), through);
    }
    return through;
}

namespace {

bool isConstModel(TypePtr const& type) {
    ModelDeclPtr model = asModel(type);
    return model && model->isConst();
}

}  // namespace

bool BindLhsTypesVisitor::namesThroughReference(VarAssignment& node, std::vector<VarAssignPtr> const& declarations) {
    for (std::size_t i = 0; i + 1 < declarations.size(); ++i) {
        if (declarations[i] && isConstModel(declarations[i]->getType())) {
            return true;
        }
    }
    // The lines whose blocks the line stands in, each read with the type it
    // states or that of the declarations its path names.
    for (VarAssignPtr outer = node.getOuterAssignment(); outer; outer = outer->getOuterAssignment()) {
        if (outer->hasDeclaredType() && isConstModel(outer->getType())) {
            return true;
        }
        for (VarAssignPtr const& declaration : outer->getLhsDeclarations()) {
            if (declaration && isConstModel(declaration->getType())) {
                return true;
            }
        }
    }
    return false;
}

ModelDeclPtr BindLhsTypesVisitor::holderModelOf(VarAssignment& node, std::vector<VarAssignPtr> const& declarations) {
    // The line's own segment before the last, else the line whose block it
    // stands in; that line is read with the type it states.
    if (declarations.size() >= 2) {
        VarAssignPtr const& holder = declarations[declarations.size() - 2];
        return asModel(holder ? holder->getType() : nullptr);
    }
    VarAssignPtr outer = node.getOuterAssignment();
    if (!outer) {
        return nullptr;
    }
    if (outer->hasDeclaredType()) {
        return asModel(outer->getType());
    }
    auto const& outer_declarations = outer->getLhsDeclarations();
    VarAssignPtr const& holder = outer_declarations.empty() ? nullptr : outer_declarations.back();
    return asModel(holder ? holder->getType() : nullptr);
}

namespace {

// The type a model gives the member at `rest` (names joined with "."), read
// as a read through it is: each step in the type of the one before, where a
// line of the model itself naming the whole path narrows further.
// Whether `line` is a narrowing refused in its own model, or (`impl`) in
// the model taking on the trait that wrote it: it gives no type.
bool isRefusedNarrowing(VarAssignment& line, TraitImpl const* impl) {
    if (line.operatorType() != TokenType::Becomes) {
        return false;
    }
    if (!line.isValid()) {
        return true;
    }
    VarAssignPtr seen = impl ? impl->asSeenHere(line.shared_from_this()) : nullptr;
    return seen && !seen->isValid();
}

// The declaration of `name` in `model`, leaving out the narrowings refused
// there: a refused one stands for the declaration above it.
VarAssignPtr keptMember(ModelDeclaration& model, std::string const& name) {
    VarAssignPtr step = model.lookupDeclaration(name);
    std::unordered_set<ModelDeclaration const*> met;
    while (step && isRefusedNarrowing(*step, nullptr)) {
        ModelDeclPtr owner = step->getOwningModel();
        ModelDeclPtr above = owner ? owner->getExtends() : nullptr;
        if (!above || !met.insert(owner.get()).second) {
            return nullptr;
        }
        step = above->lookupDeclaration(name);
    }
    return step;
}

TypePtr typeGivenBelow(ModelDeclaration& own, std::string const& rest) {
    TypePtr type;
    ModelDeclaration* model = &own;
    std::size_t from = 0;
    while (model) {
        const std::size_t dot = rest.find('.', from);
        VarAssignPtr step = keptMember(*model, rest.substr(from, dot == std::string::npos ? dot : dot - from));
        type = step ? step->getType() : nullptr;
        if (dot == std::string::npos || !type) {
            break;
        }
        from = dot + 1;
        ModelDeclPtr next = asModel(type);
        model = next.get();
        type = nullptr;
    }
    if (rest.find('.') != std::string::npos) {
        VarAssignPtr written = keptMember(own, rest);
        TypePtr written_type = written ? written->getType() : nullptr;
        if (written_type && (!type || written_type->isAssignableTo(type))) {
            type = written_type;
        }
    }
    return type;
}

// Whether `line`, a narrowing written in `trait`, is no narrowing of the
// type the trait's own narrowing of a member on its path gives it: within
// one trait the narrowing of the holder stands, and the line is refused.
bool refusedInItsTrait(VarAssignment& line, ModelDeclaration& trait) {
    TypePtr own = line.getType();
    const std::string path = detail::fullPathOf(line);
    if (!own) {
        return false;
    }
    for (std::size_t dot = path.rfind('.'); dot != std::string::npos && dot > 0; dot = path.rfind('.', dot - 1)) {
        VarAssignPtr holder = trait.lookupDeclaration(path.substr(0, dot));
        if (!holder || !holder->isValid() || holder->operatorType() != TokenType::Becomes) {
            continue;
        }
        ModelDeclPtr holder_type = asModel(holder->getType());
        TypePtr given = holder_type ? typeGivenBelow(*holder_type, path.substr(dot + 1)) : nullptr;
        return given && !own->isAssignableTo(given);
    }
    return false;
}

}  // namespace

TypePtr BindLhsTypesVisitor::typeBelowNarrowed(VarAssignment& derived, std::string const& path) {
    // What the narrowing narrows is the line it found for its own member.
    auto const& narrowed = derived.getLhsDeclarations();
    ModelDeclPtr model = narrowed.empty() || !narrowed.back() ? nullptr : asModel(narrowed.back()->getType());
    const std::string prefix = detail::fullPathOf(derived);
    // Not bound yet (its trait's lines come after the base trait's): the
    // member's declaration in the model taking the trait or a base of it.
    ModelDeclPtr taker = current_impl ? current_impl->getOwningModel() : nullptr;
    std::unordered_set<ModelDeclaration const*> met;
    for (ModelDeclaration* at = taker.get();
         !model && at && prefix.find('.') == std::string::npos && met.insert(at).second; at = at->getExtends().get()) {
        for (NodePtr const& member : at->getMembers()) {
            VarAssignPtr line = member ? member->asVarAssignment() : nullptr;
            if (line && line->isValid() && line->hasDeclaredType() && line->compactSegments().size() == 1 &&
                line->compactSegments().front().lexeme == prefix) {
                model = asModel(line->getType());
                break;
            }
        }
    }
    if (!model || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path[prefix.size()] != '.') {
        return nullptr;
    }
    return typeGivenBelow(*model, path.substr(prefix.size() + 1));
}

bool BindLhsTypesVisitor::refusedBesideTraits(VarAssignment& line, TraitImpl const& impl, ModelDeclaration& taker,
                                              std::string const& path) {
    // The traits' lines of the path, by type, are gathered once: a path many
    // traits narrow is not walked again for each of its lines.
    auto [groups, fresh] = beside_groups.try_emplace({&taker, path});
    if (fresh) {
        std::unordered_map<std::string, std::size_t> of_type;
        for (auto const& [other_impl, other] : narrowing_index->traitNarrowingsOf(taker, path)) {
            TypePtr type = other->getType();
            if (!type) {
                continue;
            }
            auto [at, first] = of_type.try_emplace(type->toString(), groups->second.size());
            if (first) {
                groups->second.push_back({type, other, other_impl, nullptr});
                continue;
            }
            TypeGroup& group = groups->second[at->second];
            if (other_impl != group.first_impl) {
                if (!group.other_first || writtenBefore(*other, *group.other_first)) {
                    group.other_first = other;
                }
                if (writtenBefore(*other, *group.first)) {
                    std::swap(group.first, group.other_first);
                    group.first_impl = other_impl;
                }
            } else if (writtenBefore(*other, *group.first)) {
                group.first = other;
            }
        }
    }
    // Against the narrowest line of another trait: a wider line is refused,
    // and of two lines neither of which is the other's, the later one.
    TypePtr own = line.getType();
    for (TypeGroup const& group : groups->second) {
        VarAssignment* other = group.first_impl != &impl ? group.first : group.other_first;
        if (!other || own->isAssignableTo(group.type)) {
            continue;
        }
        if (group.type->isAssignableTo(own) || writtenBefore(*other, line)) {
            return true;
        }
    }
    return false;
}

bool BindLhsTypesVisitor::refusedBelowBesideTraits(VarAssignment& line, TraitImpl const& impl,
                                                   ModelDeclaration& taker) {
    // Told once for each line and implementation, without reporting, and
    // only one step deep: the lines below that line are not told in turn.
    if (telling_below) {
        return false;
    }
    auto [known, fresh] = refused_below.try_emplace({&impl, &line}, false);
    if (!fresh) {
        return known->second;
    }
    TraitImplPtr saved_impl = std::exchange(current_impl, const_cast<TraitImpl&>(impl).shared_from_this());
    std::shared_ptr<ErrorReporter> saved_reporter = std::move(reporter);
    telling_below = true;
    bool reported = false;
    const bool refused = !narrowingsBelowAgree(line, taker, detail::fullPathOf(line), reported, true);
    telling_below = false;
    reporter = std::move(saved_reporter);
    current_impl = std::move(saved_impl);
    refused_below[{&impl, &line}] = refused;
    return refused;
}

bool BindLhsTypesVisitor::narrowingsBelowAgree(VarAssignment& node, ModelDeclaration& base, std::string const& path,
                                               bool& reported, bool beside_traits) {
    // Along a chain that runs in a circle, or to no model type, only a base
    // that gives lines below the path itself refuses the narrowing.
    ModelDeclPtr own = asModel(node.getType());
    if (beside_traits && !own) {
        return true;
    }
    if (!beside_traits && (!own || chain_records->leadsIntoCircle(base))) {
        return !chain_records->isExtendedSymbol(base, path);
    }
    if (!narrowing_index) {
        narrowing_index = std::make_unique<detail::NarrowingIndex>();
    }
    // From the nearest base up, the nearest narrowing of each path below
    // stands, however deep; a model's own lines come before those of its
    // traits. The walk ends at the model that declares or narrows the path
    // itself: the narrowings further up were checked against that line.
    std::unordered_set<std::string> seen;
    bool assigned = false;
    VarAssignment* refused = nullptr;
    std::string refused_path;
    TypePtr refused_given;
    // A narrowing already refused takes no part: the member keeps the type
    // it had without it. A trait's lines are refused in the model taking it on.
    auto check = [&](ModelDeclaration& model, TraitImpl const* impl) {
        narrowing_index->eachWithin(model, path,
                                    [&](std::string const& below_path, detail::NarrowingIndex::Below const& below) {
                                        if (below_path.empty() && below.assigned && !beside_traits) {
                                            assigned = true;
                                        }
                                        for (auto it = below.narrowings.rbegin();
                                             it != below.narrowings.rend() && !refused && !assigned; ++it) {
                                            VarAssignment& narrowing = **it;
                                            std::string const& member = narrowing.getSegments().back().lexeme;
                                            std::string rest = below_path.empty() ? member : below_path + "." + member;
                                            TypePtr narrowed = narrowing.getType();
                                            // Another trait's line that its own trait refuses takes no
                                            // part, nor one that a third trait's line of its path
                                            // refuses, whichever trait is bound first.
                                            if (!narrowed || isRefusedNarrowing(narrowing, impl) ||
                                                (beside_traits && impl &&
                                                 (refusedInItsTrait(narrowing, model) ||
                                                  refusedBesideTraits(narrowing, *impl, base, path + "." + rest))) ||
                                                !seen.insert(rest).second) {
                                                continue;
                                            }
                                            TypePtr given = typeGivenBelow(*own, rest);
                                            if (!given || !given->isAssignableTo(narrowed)) {
                                                // Another trait's line that the lines below
                                                // it refuse takes no part, whichever trait
                                                // is bound first.
                                                if (beside_traits && impl && impl != current_impl.get() &&
                                                    refusedBelowBesideTraits(narrowing, *impl, base)) {
                                                    seen.erase(rest);
                                                    continue;
                                                }
                                                refused = &narrowing;
                                                refused_path = std::move(rest);
                                                refused_given = std::move(given);
                                            }
                                        }
                                    });
    };
    if (beside_traits) {
        check(base, nullptr);
        // The traits the line's own trait is based on write below the path
        // too: their lines stand below it, as a base model's do.
        ModelDeclPtr own_trait = node.getOwningModel();
        std::optional<std::size_t> own_depth = own_trait && own_trait->isTrait() ? traitDepth(*own_trait)
                                                                                 : std::optional<std::size_t>();
        narrowing_index->eachTraitWithin(base, path, [&](TraitImpl const& impl, ModelDeclaration& trait) {
            if (&impl != current_impl.get()) {
                check(trait, &impl);
            } else if (own_depth && &trait != own_trait.get()) {
                std::optional<std::size_t> depth = traitDepth(trait);
                if (depth && *depth < *own_depth) {
                    check(trait, &impl);
                }
            }
            return !refused;
        });
    }
    // Only the models that write below the path are met, from the index of
    // the chain: a long chain is not walked for each narrowing.
    for (ModelDeclaration* model :
         beside_traits ? std::vector<ModelDeclaration*>{} : chain_records->writersWithin(base, path)) {
        if (refused || assigned) {
            break;
        }
        check(*model, model->isTrait() ? current_impl.get() : nullptr);
        for (auto const& impl : model->getTraits()) {
            // A taking the analysis refused writes nothing below the path.
            if (impl && !impl->isValid()) {
                continue;
            }
            std::unordered_set<ModelDeclaration const*> trait_chain;
            for (ModelDeclaration* trait = impl ? impl->getTraitModel().get() : nullptr;
                 trait && !refused && !assigned && trait_chain.insert(trait).second;
                 trait = trait->getExtends().get()) {
                check(*trait, impl.get());
            }
        }
    }
    if (assigned) {
        return false;
    }
    if (!refused) {
        return true;
    }
    if (reporter) {
        detail::SegmentList const& type_segments = node.compactTypeSegments();
        const line_t line = type_segments.empty() ? 0 : type_segments.front().line;
        const col_t column = type_segments.empty() ? 0 : type_segments.front().column;
        if (firstReportOf(node)) {
            report(StringParameterError::create(
                ErrorCodes::TypeMismatch, line, column, node.getSourceIdOrDefault(),
                path + "." + refused_path + " becomes " + refused->getType()->toString() + " but " + own->toString() +
                    " gives it type " + (refused_given ? refused_given->toString() : std::string("none"))));
        }
        reported = true;
    }
    return false;
}

bool BindLhsTypesVisitor::inCurrentTraitChain(ModelDeclaration const& trait) {
    if (!current_impl) {
        return false;
    }
    auto [chain, fresh] = impl_chains.try_emplace(current_impl.get());
    if (fresh) {
        for (ModelDeclaration* at = current_impl->getTraitModel().get(); at && chain->second.insert(at).second;
             at = at->getExtends().get()) {
        }
    }
    return chain->second.count(&trait) != 0;
}

VarAssignPtr BindLhsTypesVisitor::ownNarrowingOf(ModelDeclaration& taker, std::vector<VarAssignPtr> const& declarations,
                                                 std::string const& path) {
    auto owns = [&taker, &path](VarAssignPtr const& line) {
        return line && line->isValid() && line->operatorType() == TokenType::Becomes &&
               line->getOwningModel().get() == &taker && detail::fullPathOf(*line) == path;
    };
    if (!declarations.empty() && owns(declarations.back())) {
        return declarations.back();
    }
    VarAssignPtr line = taker.lookupDeclaration(path);
    return owns(line) ? line : nullptr;
}

bool BindLhsTypesVisitor::clashesBeside(VarAssignment& line, std::string const& path) {
    ModelDeclPtr trait = line.getOwningModel();
    if (!current_impl || line.operatorType() != TokenType::Becomes || !trait || !trait->isTrait() ||
        detail::fullPathOf(line) != path) {
        return false;
    }
    return !inCurrentTraitChain(*trait);
}

bool BindLhsTypesVisitor::agreesWithOtherTraits(VarAssignment& node, ModelDeclaration& taker, std::string const& path,
                                                line_t line, col_t column, TypePtr const& taken_over, TypePtr& agreed) {
    detail::SegmentList const& segments = node.compactSegments();
    ModelDeclPtr owner = node.getOwningModel();
    if (!node.getType() || segments.empty() || !owner) {
        return true;
    }
    if (!narrowing_index) {
        narrowing_index = std::make_unique<detail::NarrowingIndex>();
    }
    // Settled once for the path and what the model takes over, in the order
    // of the text: each trait's
    // nearest line (a derived trait's before its base's) meets the narrowest
    // type the earlier ones agree on; one that is neither wider nor narrower
    // clashes with it. A derived trait's line that is no narrowing of its
    // base trait's is refused against that line, which stands in its place.
    auto [clashes, fresh] = trait_clashes.try_emplace({&taker, path, taken_over.get()});
    if (fresh) {
        std::vector<std::pair<TraitImpl const*, VarAssignment*>> nearest;
        std::vector<std::size_t> depths;
        std::unordered_map<TraitImpl const*, std::size_t> of_impl;
        std::vector<std::tuple<TraitImpl const*, VarAssignment*, TypePtr>> displaced;
        for (auto const& [impl, written] : narrowing_index->traitNarrowingsOf(taker, path)) {
            ModelDeclPtr trait = written->getOwningModel();
            const std::size_t depth = trait ? traitDepth(*trait).value_or(0) : 0;
            auto [at, first] = of_impl.try_emplace(impl, nearest.size());
            if (first) {
                nearest.emplace_back(impl, written);
                depths.push_back(depth);
                continue;
            }
            // The lines of one implementation come from its derived trait
            // down to the base-most one.
            VarAssignment*& kept = nearest[at->second].second;
            TypePtr const& kept_type = kept->getType();
            TypePtr const& type = written->getType();
            const bool no_narrowing = depth < depths[at->second] && kept_type && type && type != kept_type &&
                                      !kept_type->isAssignableTo(type);
            if (no_narrowing) {
                // The derived trait's line that is no narrowing of this one:
                // refused against it when it stands.
                displaced.emplace_back(impl, kept, type);
            }
            if (depth > depths[at->second] || !kept_type || no_narrowing) {
                kept = written;
                depths[at->second] = depth;
            }
        }
        std::stable_sort(nearest.begin(), nearest.end(),
                         [](auto const& x, auto const& y) { return writtenBefore(*x.second, *y.second); });
        TypePtr narrowest;
        // The implementations whose nearest line stands beside the others',
        // with its type: a line wider than the narrowest is refused too.
        std::unordered_map<TraitImpl const*, TypePtr> standing;
        for (auto const& [impl, written] : nearest) {
            TypePtr narrowed = written->getType();
            if (!narrowed || (taken_over && !narrowed->isAssignableTo(taken_over))) {
                continue;
            }
            if (!narrowest || narrowed->isAssignableTo(narrowest)) {
                narrowest = std::move(narrowed);
                clashes->second.narrowest_impl = impl;
            } else if (!narrowest->isAssignableTo(narrowed)) {
                detail::SegmentList const& at = written->compactSegments();
                clashes->second.clashing.emplace(
                    std::make_tuple(written->getOwningModel().get(), at.front().line, at.front().column), narrowest);
                continue;
            }
            if (!displaced.empty()) {
                standing.emplace(impl, written->getType());
            }
        }
        // A derived trait's line that is no narrowing of its base trait's
        // standing line is refused against it, whichever trait gives the
        // narrowest type; a base trait's line refused beside the others
        // stands for nothing, and its derived trait's line meets the
        // narrowest type the others agree on, as theirs do.
        for (auto const& [impl, derived_line, base_type] : displaced) {
            detail::SegmentList const& at = derived_line->compactSegments();
            auto kept = standing.find(impl);
            const bool stands = kept != standing.end() && kept->second->isAssignableTo(narrowest);
            TypePtr const& own = derived_line->getType();
            TypePtr refused_against = stands                                                ? base_type
                                      : narrowest && own && !own->isAssignableTo(narrowest) ? narrowest
                                                                                            : nullptr;
            if (!at.empty() && refused_against) {
                clashes->second.clashing.emplace(
                    std::make_tuple(derived_line->getOwningModel().get(), at.front().line, at.front().column),
                    std::move(refused_against));
            }
        }
        clashes->second.narrowest = std::move(narrowest);
    }
    agreed = clashes->second.narrowest;
    TypePtr clashes_with;
    auto clash = clashes->second.clashing.find(
        std::make_tuple(owner.get(), segments.front().line, segments.front().column));
    if (clash != clashes->second.clashing.end()) {
        clashes_with = clash->second;
    } else if (TypePtr const& own = node.getType(); agreed && own != agreed && current_impl &&
                                                    clashes->second.narrowest_impl &&
                                                    clashes->second.narrowest_impl != current_impl.get() &&
                                                    !own->isAssignableTo(agreed) && !agreed->isAssignableTo(own)) {
        // A base trait's line, which only its derived trait's narrowing of
        // the path stands for above, of a type neither wider nor narrower
        // than the narrowest another trait gives: refused too, whatever the
        // order of the `with` lines, so that the member never takes its type.
        // One to a type that is none of the member's is refused against the
        // member's declaration.
        clashes_with = taken_over && !own->isAssignableTo(taken_over) ? taken_over : agreed;
    }
    if (!clashes_with) {
        return true;
    }
    if (reporter && firstReportOf(node)) {
        report(StringParameterError::create(ErrorCodes::TypeMismatch, line, column, node.getSourceIdOrDefault(),
                                            node.getFullPathAsString() + " becomes " + node.getType()->toString() +
                                                ", which is no " + clashes_with->toString()));
    }
    return false;
}

}  // namespace Kelvo
