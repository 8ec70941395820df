#include <kelvo/TopologicalSort.h>

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Expression.h>
#include <kelvo/FindEdgesVisitor.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/VarAssignment.h>

#include "SharedObjects.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Analysis {

namespace {

void report(std::shared_ptr<Kelvo::ErrorReporter> const& reporter, std::shared_ptr<Kelvo::Error> error) {
    if (reporter) {
        reporter->reportError(std::move(error));
    }
}

using MemberList = std::vector<Kelvo::TopologicalPath::MemberAt>;

// The number of leading members that stand for a document-level variable at
// the root of a path (its tree node stands for all of them): the elements of
// its line, the first ones of the path.
std::size_t rootVariableMembersOf(MemberList const& members) {
    if (members.empty() || members.front().position != 0 || !members.front().element->node ||
        !members.front().element->node->isVarAssignment()) {
        return 0;
    }
    std::size_t count = 0;
    while (count < members.size() && members[count].position == count &&
           members[count].element->node == members.front().element->node) {
        ++count;
    }
    return count;
}

// What an element of a path is written through, for the checks below.
enum class Through : signed char { Unknown, Nothing, AssignedModel, ConstModel, TraitModel };

// `declared` is the type the tree gives the member the element names, if any:
// an element of a line that declares a member below another one takes the
// type of that line.
Through throughOf(Kelvo::TopologicalPath::Element const& element, Kelvo::TypePtr const& declared) {
    if (!element.isMember()) {
        return Through::Nothing;
    }
    Kelvo::TypePtr type = declared ? declared : element.getType();
    Kelvo::ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
    if (!model) {
        return Through::Nothing;
    }
    if (element.node && element.node->isVarAssignment()) {
        return Through::AssignedModel;
    }
    if (model->isTrait()) {
        return Through::TraitModel;
    }
    return model->isConst() ? Through::ConstModel : Through::Nothing;
}

// The references given no value that only refused paths would make, by the
// first such path; each reference once.
struct ReferencesToMake {
    std::unordered_set<SymbolTreeNode const*> made;
    std::unordered_map<Kelvo::TopologicalPath const*, TopoPathPtr> before;

    // `order` with the path of each reference put before the first path
    // that runs through it.
    void insertInto(std::vector<TopoPathPtr>& order) const {
        if (before.empty()) {
            return;
        }
        std::vector<TopoPathPtr> with;
        with.reserve(order.size() + before.size());
        for (TopoPathPtr& path : order) {
            if (auto found = before.find(path.get()); found != before.end()) {
                with.push_back(found->second);
            }
            with.push_back(std::move(path));
        }
        order = std::move(with);
    }
};

// What the paths checked below write: values, reported as written through
// the reference; members declared without a value, reported with the other
// members declared below a reference when the tree is checked for missing
// values; or annotations, reported at the annotation.
enum class Writes : signed char { Values, Declarations, Annotations };

// Writes through a reference, or through a const or trait model. A path that
// runs through a member holding an object held elsewhere as well (a const
// model's instance, or an object another value names) would change that
// object: it is reported, once at the first such member along it, and left
// out of evaluation. Values written in one block under the reference are
// reported once, at the line that names it.
//
// A reference given no value (a const model's member) is made by the paths
// that write below it, the only paths through it: each is listed in
// `made_by`, once, with the path of the member itself, evaluated in place of
// the first of them, so the member is there with its model's values.
void checkReferences(std::vector<TopoPathPtr> const& paths, SymbolTree& tree,
                     std::shared_ptr<Kelvo::ErrorReporter> const& reporter, Writes writes, ReferencesToMake& made_by) {
    // Paths come in tree order, so neighbours share their leading elements:
    // what an element is written through, and whether the prefix ending at
    // it is a reference, is worked out once per shared element. Only member
    // elements are written through; the type steps between them (a run of
    // bases held by every holder of a model) are passed over unlisted.
    enum : signed char { Unknown = -1, No = 0, Yes = 1 };
    struct Known {
        Through through = Through::Unknown;
        signed char reference = Unknown;
        // The tree node of the first elements up to and with this member,
        // as SymbolTreeNode::find_node finds it (null: off the tree); set
        // for the first `located` members.
        SymbolTreeNode* tree_node = nullptr;
    };
    using MemberAt = Kelvo::TopologicalPath::MemberAt;
    MemberList members;        // of the last path
    std::vector<Known> known;  // by member of the last path
    // The elements before position `worked_out` have been worked out, and
    // these members of them report.
    std::size_t worked_out = 0;
    std::size_t located = 0;
    std::vector<std::size_t> reporting;
    SymbolTreeNode* root = nullptr;
    Kelvo::TopologicalPath const* last_path = nullptr;
    for (auto const& path : paths) {
        // The members held in common with the last path stay listed; past
        // them, the elements agree while node and position do.
        const std::size_t last_size = last_path ? last_path->size() : 0;
        std::size_t kept = 0;
        std::size_t shared = std::min(path->membersFollowing(last_path, members, &kept), last_size);
        const std::size_t n = path->size();
        while (shared < std::min(n, last_size)) {
            auto const& mine = path->elementAt(shared);
            auto const& theirs = last_path->elementAt(shared);
            if (mine.node != theirs.node || mine.index != theirs.index) {
                break;
            }
            ++shared;
        }
        last_path = path.get();
        kept = std::min(kept, known.size());
        while (kept < std::min(known.size(), members.size()) && members[kept].position < shared) {
            ++kept;
        }
        known.resize(kept);
        known.resize(members.size());
        worked_out = std::min(worked_out, shared);
        located = std::min(located, kept);
        if (shared == 0) {
            root = nullptr;
            located = 0;
        }
        // Members past those kept stood at or past `shared` in the last path.
        while (!reporting.empty() && (reporting.back() >= kept || members[reporting.back()].position >= worked_out)) {
            reporting.pop_back();
        }
        if (n < 3) {
            continue;
        }
        // The elements of a root variable stand for the root itself.
        const std::size_t root_elements = rootVariableMembersOf(members);
        // The tree node of the first elements up to and with member k, as
        // SymbolTreeNode::find_node finds it, followed down the path as k
        // grows rather than from the root for each k, and kept for the
        // members the next paths share: a path is as long as the models
        // contain each other.
        auto nodeAt = [&](std::size_t k) -> SymbolTreeNode* {
            if (!root) {
                root = tree.get_root(path->elementAt(0).node).get();
            }
            for (; located <= k; ++located) {
                MemberAt const& member = members[located];
                SymbolTreeNode* before = located == 0 ? root : known[located - 1].tree_node;
                known[located].tree_node = member.position < root_elements ? root
                                           : before                        ? before->childNode(member.element->name)
                                                                           : nullptr;
            }
            return known[k].tree_node;
        };
        const std::size_t first = std::max<std::size_t>(1, worked_out);
        std::size_t k = static_cast<std::size_t>(
            std::lower_bound(members.begin(), members.end(), first,
                             [](MemberAt const& member, std::size_t at) { return member.position < at; }) -
            members.begin());
        for (; k < members.size() && members[k].position + 1 < n; ++k) {
            auto const& element = *members[k].element;
            Known& at = known[k];
            if (at.through == Through::Unknown) {
                SymbolTreeNode* node = nodeAt(k);
                VarAssignPtr declaration = node ? node->get_declaration() : nullptr;
                at.through = throughOf(element, declaration ? declaration->getResolvedType() : nullptr);
            }
            if (at.through == Through::AssignedModel && at.reference == Unknown) {
                // As SymbolTree::is_reference_at asks it of the path made
                // of the first i + 1 elements, without making that path,
                // and for every value that names an object.
                SymbolTreeNode* node = nodeAt(k);
                TopoPathPtr assigned = node ? node->get_max_path() : nullptr;
                Kelvo::ExprPtr value = assigned ? assigned->getLastValue() : nullptr;
                VarAssignPtr declaration = node ? node->get_declaration() : nullptr;
                Kelvo::TypePtr type = declaration ? declaration->getResolvedType() : element.getType();
                at.reference = Kelvo::detail::holdsSharedObject(type.get(), value.get()) ? Yes : No;
            }
            // Members grown from the reference's own type, past a type step,
            // are its model's own values: only lines written below it write.
            const bool member_follows = k + 1 < members.size() && members[k + 1].position == members[k].position + 1;
            if ((at.through == Through::AssignedModel && at.reference == Yes && member_follows) ||
                at.through == Through::ConstModel || at.through == Through::TraitModel) {
                reporting.push_back(k);
            }
        }
        worked_out = std::max(worked_out, n - 1);
        // The first element along the path that reports: one fault, one error.
        if (reporting.empty() || members[reporting.front()].position + 1 >= n) {
            continue;
        }
        const std::size_t reporter_member = reporting.front();
        const std::size_t i = members[reporter_member].position;
        auto const& element = *members[reporter_member].element;
        auto const& last = path->lastElement();
        if (known[reporter_member].through == Through::AssignedModel) {
            path->setEvaluable(false);
            SymbolTreeNode* reference = nodeAt(reporter_member);
            VarAssignPtr declared = reference ? reference->get_declaration() : nullptr;
            if (declared && !reference->get_max_path() && made_by.made.insert(reference).second) {
                // The path up to the member, ending at its declaration: the
                // line this path was made of may give a value below it. The
                // elements of the declaration's own segments are replaced.
                std::size_t segments = declared->compactSegments().size();
                // The member `segments` back from this one, if it lies past the root.
                std::size_t cut = i + 1;
                if (segments > 0 && segments <= reporter_member + 1) {
                    cut = members[reporter_member + 1 - segments].position;
                    segments = cut >= 1 ? 0 : segments;
                }
                if (segments == 0) {
                    TopoPathPtr made = Kelvo::TopologicalPath::fromElements(path, cut);
                    made->append(declared);
                    made_by.before.emplace(path.get(), std::move(made));
                }
            }
            // The member the line declares or gives a value is left without
            // one, and that is reported: a read of it adds no error.
            Kelvo::VarAssignPtr line = last.node ? last.node->asVarAssignment() : nullptr;
            if (reporter && line) {
                reporter->markValueReported(line->declaringLine());
            }
            if (writes == Writes::Declarations) {
                continue;
            }
            if (writes == Writes::Annotations) {
                Kelvo::Token token = last.getToken();
                report(reporter, Kelvo::Error::create(ErrorCodes::AnnotationThroughConst, token.line, token.column,
                                                      last.getSourceId()));
                continue;
            }
            // The file of the segment that names the reference, whose text holds the position.
            Kelvo::Token token = element.getToken();
            std::string source_id = element.getSourceId();
            if (tree.first_reference_write_at(source_id, token)) {
                const std::string reference = tree.reference_name(nodeAt(reporter_member), [&]() {
                    return Kelvo::TopologicalPath::fromElements(path, i + 1)->toMemberPathString();
                });
                report(reporter, Kelvo::ReferencesAreReadOnly::create(token.line, token.column, reference, source_id));
            }
        } else {
            Kelvo::Token token = last.getToken();
            const auto code = known[reporter_member].through == Through::TraitModel
                                  ? ErrorCodes::AnnotationThroughTrait
                                  : ErrorCodes::AnnotationThroughConst;
            report(reporter, Kelvo::Error::create(code, token.line, token.column, last.getSourceId()));
        }
    }
}

// Walks paths down the symbol tree one after another. For each path it finds
// the tree node that the whole path reaches, as SymbolTreeNode::find_node
// does, and the outer types, as SymbolTree::get_outer_types gives them.
// Neighbouring paths share their leading elements, so what was found along
// the previous path is kept and the walk of the next one starts where the two
// part: each name is looked up once for a run of paths.
class TreeWalk {
public:
    explicit TreeWalk(SymbolTree const& tree) : tree(tree) {}

    // Walks `path`; afterwards node() and types() describe it.
    void walk(Kelvo::TopologicalPath& path) {
        // The members this path holds in common with the last one stay
        // listed, and the steps over them are not compared again. Only
        // member elements move the walk: type steps are not looked at.
        std::size_t kept = 0;
        const std::size_t same = path.membersFollowing(last_path, members, &kept);
        previous_path = last_path;
        agreeing = 0;
        last_path = &path;
        path_size = path.size();
        SymbolTreeNode* root = rootOf(path);
        if (!root) {
            forgetWalk();
            return;
        }
        const std::size_t root_elements = rootVariableMembersOf(members);
        const bool same_root = root_elements == walk_root_elements && !steps.empty();
        const std::size_t shared = same_root ? stepsSharedWithLastWalk(kept) : 0;
        agreeing = root_elements == walk_root_elements && root_kept ? same : 0;
        steps.resize(shared);
        walk_root_elements = root_elements;
        Step const* last = shared == 0 ? nullptr : &steps[shared - 1];
        Position position{last ? last->found : root, last ? last->typed : root};
        types_along.resize(last ? last->type_count : 0);
        for (std::size_t k = shared; k < members.size(); ++k) {
            auto const& element = *members[k].element;
            stepOver(element, members[k].position >= root_elements, position);
            steps.push_back(Step{members[k].position, element.node.get(), element.index, position.found, position.typed,
                                 types_along.size()});
        }
        found = position.found;
        single_type = path_size == 1;
        if (single_type) {
            last_type = path.getLastType();
        }
    }

    // The node that the whole path reaches, null when it leaves the tree.
    SymbolTreeNode* node() const { return found; }
    // The node that the first i + 1 elements reach, null when they leave the
    // tree: that of the last member among them (type steps move nothing).
    SymbolTreeNode* nodeAfter(std::size_t i) const {
        if (i >= path_size || !walk_root) {
            return nullptr;
        }
        auto after = std::upper_bound(steps.begin(), steps.end(), i,
                                      [](std::size_t at, Step const& step) { return at < step.position; });
        return after == steps.begin() ? walk_root : std::prev(after)->found;
    }
    // The path walked before this one, and how many leading elements this
    // one holds through the same shared chunks as that one with the same
    // types along them.
    Kelvo::TopologicalPath const* previous() const { return previous_path; }
    std::size_t agreeingWithPrevious() const { return agreeing; }
    // The outer types of the path.
    std::vector<Kelvo::TypePtr> const& types() {
        if (single_type) {
            single.assign(1, last_type);
            return single;
        }
        return types_along;
    }

private:
    // One member of the last path walked: its position, the node found
    // after it, the node the types have reached (null once they stopped)
    // and how many types the path has up to it.
    struct Step {
        std::size_t position;
        Kelvo::Node* node;
        std::size_t index;
        SymbolTreeNode* found;
        SymbolTreeNode* typed;
        std::size_t type_count;
    };

    // Where a walk stands after an element: the node found through every
    // member so far, and the node the types have reached (null once the
    // types stopped).
    struct Position {
        SymbolTreeNode* found;
        SymbolTreeNode* typed;
    };

    // The tree root of the first element; the steps kept from the last walk
    // are dropped when the root changes.
    SymbolTreeNode* rootOf(Kelvo::TopologicalPath const& path) {
        root_kept = false;
        if (path_size == 0 || !path.elementAt(0).node) {
            return nullptr;
        }
        Kelvo::Node* first = path.elementAt(0).node.get();
        if (first == root_node) {
            root_kept = true;
            return walk_root;
        }
        walk_root = tree.get_root(path.elementAt(0).node).get();
        root_node = first;
        steps.clear();
        return walk_root;
    }

    // Leaves a path that reaches no root with nothing found.
    void forgetWalk() {
        steps.clear();
        types_along.clear();
        found = nullptr;
        single_type = false;
        walk_root = nullptr;
        root_node = nullptr;
    }

    // How many leading steps of the last walk the path shares: those of the
    // `kept` members held through the same chunks, then those of the members
    // that stand at the same places for the same nodes.
    std::size_t stepsSharedWithLastWalk(std::size_t kept) const {
        const std::size_t limit = std::min(steps.size(), members.size());
        std::size_t shared = std::min(kept, limit);
        while (shared < limit && steps[shared].node && steps[shared].position == members[shared].position &&
               steps[shared].node == members[shared].element->node.get() &&
               steps[shared].index == members[shared].element->index) {
            ++shared;
        }
        return shared;
    }

    // Moves `position` over one member element, collecting its outer type.
    void stepOver(Kelvo::TopologicalPath::Element const& element, bool past_root, Position& position) {
        if (past_root) {
            const bool annotation = element.node && element.node->isAnnotation();
            // The node is found through every member, annotations too; the
            // types step over annotations and stop where the tree ends.
            SymbolTreeNode* next = position.found ? child(*position.found, element.name) : nullptr;
            if (position.typed && !annotation) {
                position.typed = position.typed == position.found ? next : child(*position.typed, element.name);
                if (position.typed) {
                    VarAssignPtr declaration = position.typed->get_declaration();
                    types_along.push_back(declaration ? declaration->getResolvedType() : nullptr);
                }
            } else if (position.typed) {
                types_along.push_back(element.getType());
            }
            position.found = next;
        } else if (position.typed) {
            types_along.push_back(element.getType());
        }
    }

    static SymbolTreeNode* child(SymbolTreeNode& node, std::string const& name) { return node.childNode(name); }

    SymbolTree const& tree;
    MemberList members;  // of the path being walked
    std::size_t path_size = 0;
    Kelvo::TopologicalPath const* last_path = nullptr;
    Kelvo::TopologicalPath const* previous_path = nullptr;
    std::size_t agreeing = 0;
    Kelvo::Node* root_node = nullptr;
    SymbolTreeNode* walk_root = nullptr;
    bool root_kept = false;
    std::size_t walk_root_elements = 0;
    std::vector<Step> steps;
    std::vector<Kelvo::TypePtr> types_along;
    SymbolTreeNode* found = nullptr;
    bool single_type = false;
    Kelvo::TypePtr last_type;
    std::vector<Kelvo::TypePtr> single;
};

// Numbers the paths of the sort: the listed paths in the order of their first
// position, then any other path an edge names, in the order met.
class PathNumbers {
public:
    explicit PathNumbers(std::vector<TopoPathPtr> const& paths) {
        std::size_t capacity = 16;
        while (capacity < paths.size() * 2) {
            capacity *= 2;
        }
        slots.assign(capacity, empty);
        number_at.reserve(paths.size());
        first_position.reserve(paths.size());
        by_number.reserve(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::uint32_t& slot = find(paths[i].get());
            if (slot == empty) {
                slot = static_cast<std::uint32_t>(by_number.size());
                by_number.push_back(paths[i].get());
                first_position.push_back(i);
            }
            number_at.push_back(slot);
        }
        listed = static_cast<std::uint32_t>(by_number.size());
    }

    // The number of the path at position `i` of the list.
    std::uint32_t numberAt(std::size_t i) const { return number_at[i]; }
    std::uint32_t listedCount() const { return listed; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(by_number.size()); }
    Kelvo::TopologicalPath* path(std::uint32_t number) const { return by_number[number]; }

    // The number of `path` if it is in the list, listedCount() if not.
    std::uint32_t listedNumber(Kelvo::TopologicalPath* path) {
        const std::uint32_t slot = find(path);
        return slot < listed ? slot : listed;
    }

    // The number of `path`, given the next free number if it has none yet.
    std::uint32_t numberOf(Kelvo::TopologicalPath* path) {
        if (by_number.size() * 2 >= slots.size()) {
            grow();
        }
        std::uint32_t& slot = find(path);
        if (slot == empty) {
            slot = static_cast<std::uint32_t>(by_number.size());
            by_number.push_back(path);
        }
        return slot;
    }

    // The owning pointer of a numbered path.
    TopoPathPtr shared(std::uint32_t number, std::vector<TopoPathPtr> const& paths) const {
        return number < listed ? paths[first_position[number]] : by_number[number]->shared_from_this();
    }

private:
    static constexpr std::uint32_t empty = ~std::uint32_t{0};

    // Open addressing over the numbers alone: a slot holds the number of its
    // path, so the table costs four bytes a slot.
    std::uint32_t& find(Kelvo::TopologicalPath const* path) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = (reinterpret_cast<std::uintptr_t>(path) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (slots[at] != empty && by_number[slots[at]] != path) {
            at = (at + 1) & mask;
        }
        return slots[at];
    }

    void grow() {
        slots.assign(slots.size() * 2, empty);
        for (std::uint32_t number = 0; number < by_number.size(); ++number) {
            find(by_number[number]) = number;
        }
    }

    std::vector<std::uint32_t> slots;
    std::vector<Kelvo::TopologicalPath*> by_number;
    std::vector<std::uint32_t> number_at;
    std::vector<std::size_t> first_position;
    std::uint32_t listed = 0;
};

// The edges between numbered paths, each path's dependents once and in
// order: the dependents of path `p` are edges[first_edge[p] .. first_edge[p + 1]).
struct DependencyGraph {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::uint32_t> first_edge;
};

// Sets the outer types a walk found on its path, when they fit, and tells
// whether they did. A path walked right after one typed here takes over the
// types of the elements both hold in common rather than going over them.
class TypedAfter {
public:
    bool type(TreeWalk& walk, Kelvo::TopologicalPath& path) {
        std::vector<Kelvo::TypePtr> const& types = walk.types();
        if (types.size() != path.getMemberCount()) {
            last_typed = nullptr;
            return false;
        }
        const bool after_last = last_typed && walk.previous() == last_typed;
        path.setOuterTypes(types, after_last ? last_typed : nullptr, after_last ? walk.agreeingWithPrevious() : 0);
        last_typed = &path;
        return true;
    }

private:
    Kelvo::TopologicalPath const* last_typed = nullptr;
};

// One walk down the tree per path gives both the node whose other paths
// follow the path and the path's outer types. Outer types are read only once
// the order is fixed, so they are set here; a path whose types do not fit is
// left to the pass over the result, which reports it. Returns, by path
// number, which paths were typed.
std::vector<bool> findEdgesAndTypes(std::vector<TopoPathPtr> const& paths, SymTreePtr const& tree,
                                    PathNumbers const& numbers, std::vector<Kelvo::FindEdgesVisitor::Edge>& found) {
    std::vector<bool> typed(numbers.listedCount(), false);
    Kelvo::FindEdgesVisitor visitor(tree);
    visitor.recordEdgesInto(&found);
    TreeWalk walk(*tree);
    TypedAfter typed_after;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto const& path = paths[i];
        walk.walk(*path);
        visitor.findEdgesOf(path, [&walk](std::size_t i) { return walk.nodeAfter(i); });
        visitor.linkExtensionsAt(path, walk.node());
        if (typed_after.type(walk, *path)) {
            typed[numbers.numberAt(i)] = true;
        }
    }
    return typed;
}

// Dependents recorded on the paths before the sort count as well.
void addRecordedDependents(PathNumbers const& numbers, std::vector<Kelvo::FindEdgesVisitor::Edge>& found) {
    for (std::uint32_t id = 0; id < numbers.listedCount(); ++id) {
        Kelvo::TopologicalPath* path = numbers.path(id);
        if (auto* dependents = path->recordedDependents()) {
            for (auto const& dependent : *dependents) {
                found.push_back({path, dependent.get()});
            }
        }
    }
}

// A symbol whose value names a model refers to an object, not to its own
// value, so it does not depend on itself.
bool isSelfReference(Kelvo::FindEdgesVisitor::Edge const& edge) {
    if (edge.earlier != edge.later) {
        return false;
    }
    Kelvo::ExprPtr value = edge.earlier->getLastValue();
    return value && value->isModelReference();
}

// Numbers the ends of the found edges and sorts them by earlier path.
DependencyGraph buildDependencyGraph(std::vector<Kelvo::FindEdgesVisitor::Edge> const& found, PathNumbers& numbers) {
    DependencyGraph graph;
    graph.edges.reserve(found.size());
    for (auto const& edge : found) {
        if (!edge.earlier || !edge.later || isSelfReference(edge)) {
            continue;
        }
        const std::uint32_t earlier = numbers.numberOf(edge.earlier);
        graph.edges.emplace_back(earlier, numbers.numberOf(edge.later));
    }
    std::sort(graph.edges.begin(), graph.edges.end());
    graph.edges.erase(std::unique(graph.edges.begin(), graph.edges.end()), graph.edges.end());
    const std::uint32_t count = numbers.count();
    graph.first_edge.assign(count + 1, 0);
    for (auto const& edge : graph.edges) {
        ++graph.first_edge[edge.first + 1];
    }
    for (std::uint32_t id = 0; id < count; ++id) {
        graph.first_edge[id + 1] += graph.first_edge[id];
    }
    return graph;
}

// The in-degrees the paths hold before the sort.
std::vector<std::int64_t> heldInDegrees(PathNumbers const& numbers) {
    std::vector<std::int64_t> in_degree(numbers.count());
    for (std::uint32_t id = 0; id < numbers.count(); ++id) {
        in_degree[id] = numbers.path(id)->getInDegree();
    }
    return in_degree;
}

// Adds the edges of every listed path to `in_degree`; a path listed twice
// counts its edges twice.
std::vector<std::int64_t> withEdgeDegrees(std::vector<std::int64_t> in_degree, std::vector<TopoPathPtr> const& paths,
                                          PathNumbers const& numbers, DependencyGraph const& graph) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::uint32_t id = numbers.numberAt(i);
        for (std::uint32_t e = graph.first_edge[id]; e < graph.first_edge[id + 1]; ++e) {
            ++in_degree[graph.edges[e].second];
        }
    }
    return in_degree;
}

// The paths in an order where each comes after those it depends on, starting
// from the listed paths nobody depends on; `emitted` tells, by number, which
// paths made it. The paths keep the in-degree left over by the sort.
std::vector<TopoPathPtr> sortAlongEdges(std::vector<TopoPathPtr> const& paths, PathNumbers const& numbers,
                                        DependencyGraph const& graph, std::vector<bool>& emitted) {
    const std::vector<std::int64_t> initial_in_degree = heldInDegrees(numbers);
    std::vector<std::int64_t> in_degree = withEdgeDegrees(initial_in_degree, paths, numbers, graph);
    std::vector<std::uint32_t> stack;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (in_degree[numbers.numberAt(i)] == 0) {
            stack.push_back(numbers.numberAt(i));
        }
    }
    std::vector<TopoPathPtr> sorted;
    sorted.reserve(paths.size());
    emitted.assign(numbers.count(), false);
    while (!stack.empty()) {
        const std::uint32_t next = stack.back();
        stack.pop_back();
        for (std::uint32_t e = graph.first_edge[next]; e < graph.first_edge[next + 1]; ++e) {
            const std::uint32_t dependent = graph.edges[e].second;
            if (in_degree[dependent] != 0 && --in_degree[dependent] == 0) {
                stack.push_back(dependent);
            }
        }
        emitted[next] = true;
        sorted.push_back(numbers.shared(next, paths));
    }
    for (std::uint32_t id = 0; id < numbers.count(); ++id) {
        if (in_degree[id] != initial_in_degree[id]) {
            numbers.path(id)->addToInDegree(in_degree[id] - initial_in_degree[id]);
        }
    }
    return sorted;
}

// Appends the listed paths left on a cycle, marked not evaluable, and reports
// the cycle on the model. Paths from a root whose faults the load does not
// report are left out of the report (and a cycle of theirs alone is not
// reported). The report names the paths by the file and place of their
// roots, those of one root in their order: the roots come in the order the
// context lists its files, which earlier loads of the context decide. Paths
// joined by edges stay together, so that separate circles (of texts with no
// file, which share one name) do not mix; the groups come by their first
// root's place and name.
void appendCyclicPaths(std::vector<TopoPathPtr> const& paths, PathNumbers const& numbers, DependencyGraph const& graph,
                       std::vector<bool> const& emitted, std::vector<TopoPathPtr>& sorted,
                       Kelvo::ModelDeclaration const& model, SymbolTree const& tree,
                       std::shared_ptr<Kelvo::ErrorReporter> const& reporter) {
    const auto quiet = [&tree](TopologicalPath const& path) {
        return path.size() != 0 && tree.is_quiet_root(path.elementAt(0).node.get());
    };
    std::vector<std::size_t> reported;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (emitted[numbers.numberAt(i)]) {
            continue;
        }
        auto const& path = paths[i];
        path->setEvaluable(false);
        sorted.push_back(path);
        if (!quiet(*path)) {
            reported.push_back(i);
        }
    }
    if (reported.empty()) {
        return;
    }
    using Place = std::tuple<std::string, Kelvo::line_t, Kelvo::col_t, std::string>;
    std::unordered_map<Kelvo::Node const*, Place> root_places;
    const auto rootPlace = [&](std::size_t i) -> Place const& {
        TopologicalPath const& path = *paths[i];
        Kelvo::Node const* root = path.size() != 0 ? path.elementAt(0).node.get() : nullptr;
        auto [known, added] = root_places.try_emplace(root);
        if (added && root) {
            const Kelvo::Token token = path.elementAt(0).getToken();
            known->second = Place{path.elementAt(0).getSourceId(), token.line, token.column, std::string(token.lexeme)};
        }
        return known->second;
    };
    // The groups of paths left over that edges join, by number.
    std::unordered_map<std::uint32_t, std::uint32_t> parent;
    for (std::size_t i : reported) {
        parent.try_emplace(numbers.numberAt(i), numbers.numberAt(i));
    }
    const auto group = [&parent](std::uint32_t id) {
        std::uint32_t top = id;
        while (parent.at(top) != top) {
            top = parent.at(top);
        }
        while (parent.at(id) != top) {
            id = std::exchange(parent.at(id), top);
        }
        return top;
    };
    for (auto const& [id, unused] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>(parent.begin(), parent.end())) {
        for (std::uint32_t e = graph.first_edge[id]; e < graph.first_edge[id + 1]; ++e) {
            if (parent.count(graph.edges[e].second) != 0) {
                const std::uint32_t a = group(id);
                const std::uint32_t b = group(graph.edges[e].second);
                if (a != b) {
                    parent.at(std::max(a, b)) = std::min(a, b);
                }
            }
        }
    }
    std::unordered_map<std::uint32_t, Place> group_places;
    for (std::size_t i : reported) {
        auto [known, added] = group_places.try_emplace(group(numbers.numberAt(i)), rootPlace(i));
        if (!added && rootPlace(i) < known->second) {
            known->second = rootPlace(i);
        }
    }
    std::stable_sort(reported.begin(), reported.end(), [&](std::size_t a, std::size_t b) {
        Place const& group_a = group_places.at(group(numbers.numberAt(a)));
        Place const& group_b = group_places.at(group(numbers.numberAt(b)));
        if (group_a != group_b) {
            return group_a < group_b;
        }
        return rootPlace(a) < rootPlace(b);
    });
    std::string cyclic;
    for (std::size_t i : reported) {
        if (!cyclic.empty()) {
            cyclic += ", ";
        }
        cyclic += paths[i]->toMemberPathString();
    }
    // A circle among document-level values lies outside the model: it is
    // reported at the first of those values, in its own file.
    Kelvo::Token name = model.getNameToken();
    std::string source_id = model.getSourceIdOrDefault();
    for (std::size_t i : reported) {
        auto const& path = paths[i];
        if (path->size() != 1 || !path->elementAt(0).isMember()) {
            continue;
        }
        name = path->elementAt(0).getToken();
        source_id = path->elementAt(0).getSourceId();
        break;
    }
    report(reporter, Kelvo::CycleFoundError::create(name.line, name.column, source_id, model.getName(), cyclic));
}

// Sets the outer types of every path of the result not typed before.
void typeRemainingPaths(std::vector<TopoPathPtr> const& result, SymbolTree const& tree, PathNumbers& numbers,
                        std::vector<bool> const& typed) {
    TreeWalk walk(tree);
    TypedAfter typed_after;
    for (auto const& path : result) {
        if (const std::uint32_t number = numbers.listedNumber(path.get()); number < typed.size() && typed[number]) {
            continue;
        }
        walk.walk(*path);
        if (!typed_after.type(walk, *path)) {
            // Reported as a mismatch, as before.
            path->setOuterTypes(walk.types());
        }
    }
}

// The order is fixed now; the edges are no longer needed, and paths on a
// cycle would otherwise keep each other alive.
void clearRecordedDependents(std::vector<TopoPathPtr> const& paths) {
    for (auto const& path : paths) {
        if (auto* dependents = path->recordedDependents()) {
            dependents->clear();
        }
    }
}

}  // namespace

void topologicalSort(Kelvo::ModelDeclPtr model, SymTreePtr tree, std::shared_ptr<Kelvo::ErrorReporter> reporter) {
    if (!model || !tree) {
        return;
    }
    std::vector<TopoPathPtr> paths;
    std::vector<TopoPathPtr> annotations;
    tree->collect_all_max_and_annotation_paths(paths, annotations);
    std::vector<TopoPathPtr> result = tree->collect_all_empty_model_paths();
    ReferencesToMake references;
    checkReferences(result, *tree, reporter, Writes::Declarations, references);
    checkReferences(paths, *tree, reporter, Writes::Values, references);
    checkReferences(annotations, *tree, reporter, Writes::Annotations, references);

    // Each distinct path gets a number in the order of its first position in
    // the list; the dependents of one path are taken in that order, so the
    // result does not rest on pointer values.
    PathNumbers numbers(paths);
    std::vector<Kelvo::FindEdgesVisitor::Edge> found;
    const std::vector<bool> typed = findEdgesAndTypes(paths, tree, numbers, found);
    addRecordedDependents(numbers, found);
    const DependencyGraph graph = buildDependencyGraph(found, numbers);
    found = {};

    std::vector<bool> emitted;
    std::vector<TopoPathPtr> sorted = sortAlongEdges(paths, numbers, graph, emitted);
    if (sorted.size() < paths.size()) {
        appendCyclicPaths(paths, numbers, graph, emitted, sorted, *model, *tree, reporter);
    }
    result.insert(result.end(), sorted.begin(), sorted.end());
    result.insert(result.end(), annotations.begin(), annotations.end());
    references.insertInto(result);

    typeRemainingPaths(result, *tree, numbers, typed);
    clearRecordedDependents(paths);
    model->setTopologicalSort(result);
}

}  // namespace Kelvo::Analysis
