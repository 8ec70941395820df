#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/ExpressionEvaluator.h>
#include <kelvo/Node.h>
#include <kelvo/Object.h>
#include <kelvo/TopologicalPath.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Core {

// Turns one analysed model declaration into a graph of runtime objects,
// following the model's sorted assignment paths.
class Evaluator {
public:
    Evaluator(std::shared_ptr<EvaluatorContext> evaluator_context,
              std::shared_ptr<Kelvo::ErrorReporter> error_reporter);
    virtual ~Evaluator();

    // The root object, or an empty pointer when a target is out of reach.
    ObjectPtr evalModel(const Kelvo::ModelDeclPtr& model);

    // The object that `path` designates when its last `skip_count` elements
    // are left out, creating missing member objects on the way; empty when a
    // member on the way has no model type or holds a value that is no object
    // (reported as an error at that member's token).
    ObjectPtr getOrCreateTargetInstance(const ObjectPtr& root, const TopoPathPtr& path, std::size_t skip_count);

    std::shared_ptr<EvaluatorContext> evaluator_context;
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    std::shared_ptr<ExpressionEvaluator> expression_evaluator;

private:
    enum class TargetWalk {
        Reached,
        // A member on the way holds a value that is no object: reported, the
        // path is skipped and evaluation goes on.
        Blocked,
        // A member on the way has no model type: evaluation cannot go on.
        Unreachable,
    };
    // Evaluates one sorted path of the model into the object graph under
    // `root`: an annotation is attached to its target, an assignment sets
    // its member on its target.
    TargetWalk evalPath(const ObjectPtr& root, Kelvo::TopologicalPath& path);
    // Walks to the object that holds the assigned member, and makes that
    // object's owner and document the context of the value's evaluation.
    TargetWalk walkToAssignmentTarget(const ObjectPtr& root, Kelvo::TopologicalPath& path, ObjectPtr& target);
    // Evaluates the path's value and sets it as a member of `target`.
    void assignMember(Kelvo::TopologicalPath& path, const ObjectPtr& target);
    Any evalAssignedValue(Kelvo::TopologicalPath& path, const ObjectPtr& target);
    // Names a member object after its place and makes `target` its owner.
    void adoptMemberObject(const ObjectPtr& object, const ObjectPtr& target, const std::string& member);
    // The object at the top of `object`'s owner chain (the object itself
    // when it has no owner).
    const Object* ownerChainTop(const ObjectPtr& object);
    // Attaches `annotation` to `target` once: an object named as the value
    // of other members is reached by their paths too, and keeps its model's
    // annotations as they were given when it was made.
    void attachAnnotation(const ObjectPtr& target, Kelvo::AnnotationPtr annotation);
    void reportMissingValue(Kelvo::TopologicalPath& path, std::size_t errors_before);
    // The member that `line` gives a value to is left without one, and that
    // is reported: a read of it adds no error.
    void markValueReported(const Kelvo::NodePtr& line);
    // Registers the root and every object reachable from it or from a
    // constant instance with the evaluator context.
    void registerObjects(const ObjectPtr& root);
    // Walks the first `end` elements of `path`.
    TargetWalk walkToTarget(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t end, ObjectPtr& target);
    // Goes on with a walk of the first `end` elements of `path` from
    // `current`, the object that its first `begin` elements reached.
    TargetWalk walkFrom(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t begin, std::size_t end,
                        ObjectPtr current, ObjectPtr& target);
    // The steps of a walk. A member that is not set yet becomes a new
    // instance of its model type, owned by `owner` and named after its place;
    // empty when that type is no model.
    ObjectPtr createMissingMember(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t index,
                                  const Kelvo::TopologicalPath::Element& element, const ObjectPtr& owner);
    // The root's type name (or the const model's) and the member names of
    // the walked elements up to `last`, dotted.
    ObjectName dottedNameUpTo(const ObjectPtr& root, std::size_t last);
    // Drops the names kept for walks once a model is evaluated: they would
    // keep the links of names no object holds any more.
    void forgetWalkNames();
    // Keeps the names of a walk's first `same` elements, listed unchanged,
    // for the next walk from `root`.
    void keepWalkNames(const ObjectPtr& root, std::size_t same);
    // A member on the way holds a value that has no members of its own.
    void reportValueWithoutMembers(const Kelvo::TopologicalPath::Element& element);
    // Lists the member elements of `path` in walk_members, keeping those it
    // holds in common with the path listed before; returns how many leading
    // elements the two paths hold in common.
    std::size_t listWalkElements(Kelvo::TopologicalPath& path);
    // How many listed members stand before element `position`.
    std::size_t walkMembersBefore(std::size_t position) const;
    // How many members the names of a walk's first `end` elements hold.
    std::size_t namedMembersBefore(std::size_t end) const;
    // The object the walk reached after element `position`, which lies in
    // [walked_from, walked_end).
    // Mostly asked past the last one, in line.
    ObjectPtr const& walkedObjectAfter(std::size_t position) const {
        if (walked_objects.empty()) {
            return walked_from_object;
        }
        return walked_objects.back().first <= position ? walked_objects.back().second : walkedObjectWithin(position);
    }
    // The same, for a position before the last member walked.
    ObjectPtr const& walkedObjectWithin(std::size_t position) const;
    // Forgets the objects the last walks reached: a member on their way was
    // set anew.
    void forgetWalkedObjects();
    // The member elements of the path last walked, and that path, kept alive
    // while the list points into it. Sorted paths share long beginnings: the
    // next walk lists only the members past those, and no type step.
    std::vector<Kelvo::TopologicalPath::MemberAt> walk_members;
    // Where walkMembersBefore last searched to (checked before use).
    mutable std::size_t walk_members_hint = 0;
    TopoPathPtr walk_path;
    // What the last walks reached: from walked_from_object, the object before
    // element walked_from, up to element walked_end (exclusive), by the
    // position of each member passed, the object after it (a type step
    // reaches the object before it). A walk that starts from one of
    // these objects goes on from the last one its elements still agree on,
    // rather than from the root: members are only ever added on the way, and
    // an assignment that sets an object member anew forgets them all.
    ObjectPtr walked_from_object;
    std::size_t walked_from = 0;
    std::size_t walked_end = 0;
    std::vector<std::pair<std::size_t, ObjectPtr>> walked_objects;
    // The index in walk_members of the member of walked_objects' first entry.
    std::size_t walked_first_member = 0;
    // The annotations attached in this evaluation, by object and annotation
    // line, and the objects they went to, kept so that no other object takes
    // one's address while the evaluation runs.
    struct AttachedHash {
        std::size_t operator()(const std::pair<const Object*, const Kelvo::Annotation*>& key) const {
            return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
        }
    };
    std::unordered_set<std::pair<const Object*, const Kelvo::Annotation*>, AttachedHash> attached_annotations;
    std::vector<ObjectPtr> annotated_objects;
    // The outer types along the walked path, listed once a walk needs a
    // second one: reading one walks the path's shared chunks back from its end.
    std::vector<const Kelvo::TypePtr*> walk_types;
    bool walk_types_listed = false;
    bool walk_type_read = false;
    // The names walks gave, by the name they start from: the member names
    // along the last walk that named a member, each with the name up to and
    // with it. A walk that passes the same members as an earlier one reuses
    // those names, so that the names of nested members share their
    // beginnings (a chain of links) instead of each holding its own text.
    struct NamedMember {
        std::string member;
        ObjectName name;
    };
    struct WalkNames {
        ObjectName root;
        std::vector<NamedMember> members;
    };
    std::unordered_map<std::string, WalkNames> walk_names;
    // The current walk's names: its elements up to walk_name_end (exclusive)
    // are named, and are the first walk_members_named entries of *walk_named.
    WalkNames* walk_named = nullptr;
    std::size_t walk_name_end = 0;
    std::size_t walk_members_named = 0;
    // The root the current names start from.
    const Object* walk_name_root = nullptr;
    // Owners found above objects of long owner chains, for one evaluation:
    // an object adopted at every level of deep nesting would otherwise walk
    // the chain above it each time. Owners are only ever set while a model is
    // evaluated, never changed, so an owner found above an object stays above
    // it. Each entry holds its object, so that no other object takes its
    // address while the entry lives.
    struct OwnerAbove {
        ObjectPtr object;
        ObjectPtr above;
    };
    std::unordered_map<const Object*, OwnerAbove> owners_above;
};

}  // namespace Kelvo::Core
