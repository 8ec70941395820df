#include <kelvo/Evaluator.h>

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/Expression.h>
#include <kelvo/Initializer.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Kelvo::Core {

namespace {

// Owners are strong pointers and owners hold their members, so every member
// and its owner keep each other alive. For a graph that is dropped before it
// reaches the host, cut the owner links so that it is released.
void releaseOwners(const ObjectPtr& root, const std::vector<ObjectPtr>& const_instances) {
    ObjectVector starts = const_instances;
    starts.push_back(root);
    ObjectVector reachable;
    std::unordered_set<const Object*> reached;
    for (const ObjectPtr& start : starts) {
        if (start && reached.insert(start.get()).second) {
            reachable.push_back(start);
            start->extractNestedObjectFieldsTo(reachable, reached);
        }
    }
    for (const ObjectPtr& object : reachable) {
        object->owner.reset();
    }
}

// Records that `field` holds its declared value.
void markDefault(Object& object, const std::string& field) { object.defaultFields.insert(field); }

}  // namespace

Evaluator::Evaluator(std::shared_ptr<EvaluatorContext> evaluator_context,
                     std::shared_ptr<Kelvo::ErrorReporter> error_reporter)
    : evaluator_context(std::move(evaluator_context)),
      error_reporter(std::move(error_reporter)),
      expression_evaluator(std::make_shared<ExpressionEvaluator>(this->evaluator_context, this->error_reporter)) {}

Evaluator::~Evaluator() = default;

namespace {

// Paths that evaluation of a model leaves alone: those analysis marked as
// not evaluable, and those of document-level values, which are evaluated in
// place where they are used.
bool isSkipped(const TopoPathPtr& path) {
    if (!path || !path->isEvaluable() || path->size() == 0) {
        return true;
    }
    const Kelvo::Node* first = path->elementAt(0).node.get();
    return first && first->getNodeType() == Kelvo::NodeType::VarAssignment &&
           static_cast<const Kelvo::VarAssignment*>(first)->isDocumentLevel();
}

}  // namespace

ObjectPtr Evaluator::evalModel(const Kelvo::ModelDeclPtr& model) {
    if (!model) {
        return nullptr;
    }
    const std::vector<TopoPathPtr> paths = model->getTopologicalSort();
    if (Kelvo::DocPtr document = model->getOwningDocument()) {
        expression_evaluator->setCurrentDocument(document);
    }
    ObjectPtr root = expression_evaluator->createInstance(model, nullptr);
    root->setName(model->getName());
    // What walks reach is kept for one evaluation only.
    struct ForgetWalks {
        Evaluator& evaluator;
        ~ForgetWalks() {
            evaluator.forgetWalkedObjects();
            evaluator.walk_path.reset();
            evaluator.owners_above.clear();
            evaluator.attached_annotations.clear();
            evaluator.annotated_objects.clear();
        }
    } forget_walks{*this};
    forgetWalkedObjects();

    for (const TopoPathPtr& path : paths) {
        if (isSkipped(path)) {
            continue;
        }
        // A blocked path is skipped; an unreachable one ends the evaluation,
        // and so does one that makes more objects than the limit.
        const TargetWalk walk = evalPath(root, *path);
        if (expression_evaluator->objectLimitExceeded()) {
            const Kelvo::TopologicalPath::Element& last = path->lastElement();
            expression_evaluator->reportObjectLimit(last.getToken(), last.getSourceId());
        }
        if (walk == TargetWalk::Unreachable || expression_evaluator->objectLimitExceeded()) {
            forgetWalkNames();
            releaseOwners(root, expression_evaluator->getConstInstances());
            return nullptr;
        }
    }
    forgetWalkNames();
    registerObjects(root);
    return root;
}

Evaluator::TargetWalk Evaluator::evalPath(const ObjectPtr& root, Kelvo::TopologicalPath& path) {
    const Kelvo::TopologicalPath::Element& last = path.lastElement();
    ObjectPtr target;
    if (last.node && last.node->isAnnotation()) {
        const TargetWalk walk = walkToTarget(root, path, path.size() - 1, target);
        if (walk == TargetWalk::Reached) {
            attachAnnotation(target, last.node->asAnnotation());
        }
        return walk;
    }
    const TargetWalk walk = walkToAssignmentTarget(root, path, target);
    if (walk == TargetWalk::Reached) {
        assignMember(path, target);
    }
    return walk;
}

Evaluator::TargetWalk Evaluator::walkToAssignmentTarget(const ObjectPtr& root, Kelvo::TopologicalPath& path,
                                                        ObjectPtr& target) {
    const Kelvo::TopologicalPath::Element& last = path.lastElement();
    const std::size_t target_end = path.size() - 1;
    const std::size_t owner_length = path.getOwnerLength();
    if (owner_length == 0) {
        expression_evaluator->this_object = root;
        if (Kelvo::DocPtr document = last.getOwningDocument()) {
            expression_evaluator->setCurrentDocument(document);
        }
        return walkToTarget(root, path, target_end, target);
    }
    // The owner's path is a prefix of this one: walked once, and the walk to
    // the target goes on from the owner it reached.
    ObjectPtr owner;
    if (const TargetWalk owner_walk = walkToTarget(root, path, owner_length, owner);
        owner_walk != TargetWalk::Reached) {
        return owner_walk;
    }
    expression_evaluator->this_object = owner;
    if (Kelvo::DocPtr document = last.getOwningDocument()) {
        expression_evaluator->setCurrentDocument(document);
    }
    return owner_length <= target_end ? walkFrom(root, path, owner_length, target_end, std::move(owner), target)
                                      : walkToTarget(root, path, target_end, target);
}

void Evaluator::assignMember(Kelvo::TopologicalPath& path, const ObjectPtr& target) {
    const Kelvo::TopologicalPath::Element& last = path.lastElement();
    const std::size_t errors_before = error_reporter ? error_reporter->getErrorCount() : 0;
    Any value = evalAssignedValue(path, target);
    if (value.isObject()) {
        adoptMemberObject(value.asObject(), target, last.name);
    }
    if (value.isUndefined()) {
        reportMissingValue(path, errors_before);
        return;
    }
    // A walk may have gone through the object this member held.
    if (target->getDynamic(last.name).isObject()) {
        forgetWalkedObjects();
    }
    target->setDynamic(last.name, std::move(value));
    if (path.lastHasDeclaredType()) {
        markDefault(*target, last.name);
    }
}

Any Evaluator::evalAssignedValue(Kelvo::TopologicalPath& path, const ObjectPtr& target) {
    if (const Kelvo::ExprPtr& expression = path.lastValueRef()) {
        Kelvo::TypePtr expected = path.lastElement().getType();
        // An initializer written for a symbol that a derived or outer body
        // narrowed (`becomes`) was kept because it fits the narrower type:
        // it builds that type.
        if (expected && expression->isInitializer()) {
            Kelvo::TypePtr symbol = path.outerTypeAt(path.size() - 1);
            if (symbol && symbol != expected && symbol->asModelDeclaration() && symbol->isAssignableTo(expected)) {
                expected = symbol;
            }
        }
        return expression_evaluator->evaluate(expression, expected);
    }
    // A member declared with a model type and no value: a new instance.
    Kelvo::TypePtr type = path.getLastType();
    if (Kelvo::ModelDeclPtr member_model = type ? type->asModelDeclaration() : nullptr) {
        return Any(expression_evaluator->createInstance(member_model, target));
    }
    return Any();
}

void Evaluator::adoptMemberObject(const ObjectPtr& object, const ObjectPtr& target, const std::string& member) {
    if (!object || (object->type && object->type->isConst())) {
        return;
    }
    if (object->getNameChain().empty()) {
        object->setNameChain(ObjectName(target->getNameChain(), member));
    }
    // An object never becomes its own owner or the owner of one of its
    // owners: owner walks must end. One without an owner is on the target's
    // owner chain only as its top.
    if (!object->owner && ownerChainTop(target) != object.get()) {
        object->owner = target;
    }
}

void Evaluator::markValueReported(const Kelvo::NodePtr& line) {
    Kelvo::VarAssignPtr assignment = line ? line->asVarAssignment() : nullptr;
    if (error_reporter && assignment) {
        error_reporter->markValueReported(assignment->declaringLine());
    }
}

void Evaluator::attachAnnotation(const ObjectPtr& target, Kelvo::AnnotationPtr annotation) {
    // The objects of a const model's one instance are reached by every
    // holder, in every evaluation: what they were given is kept with them.
    const Object* top = ownerChainTop(target);
    if (top->type && top->type->isConst()) {
        if (expression_evaluator->firstConstAnnotation(target, annotation.get())) {
            target->appendToAnnotations(std::move(annotation));
        }
        return;
    }
    if (attached_annotations.emplace(target.get(), annotation.get()).second) {
        annotated_objects.push_back(target);
        target->appendToAnnotations(std::move(annotation));
    }
}

const Object* Evaluator::ownerChainTop(const ObjectPtr& object) {
    // Owner chains that evaluation builds never loop, so the walks end. Most
    // chains are short and walked in place.
    constexpr std::size_t steps_in_place = 32;
    const Object* top = object.get();
    for (std::size_t steps = 0; top->owner; ++steps) {
        if (steps == steps_in_place) {
            break;
        }
        top = top->owner.get();
    }
    if (!top->owner) {
        return top;
    }
    // A long chain is walked by the owners found above before, and every
    // object passed records the top found.
    std::vector<ObjectPtr> passed;
    ObjectPtr at = object;
    while (at->owner) {
        auto known = owners_above.find(at.get());
        ObjectPtr above = known != owners_above.end() ? known->second.above : at->owner;
        passed.push_back(std::move(at));
        at = std::move(above);
    }
    for (ObjectPtr& step : passed) {
        OwnerAbove& entry = owners_above[step.get()];
        entry.above = at;
        entry.object = std::move(step);
    }
    return at.get();
}

void Evaluator::reportMissingValue(Kelvo::TopologicalPath& path, std::size_t errors_before) {
    // The path's text is as long as the path: written out only for a log
    // that shows it, since a value may fail at every level of deep nesting.
    if (spdlog::default_logger_raw()->should_log(spdlog::level::debug)) {
        SPDLOG_DEBUG("Failed to evaluate value of assignment to {}", path.toString());
    }
    markValueReported(path.lastElement().node);
    // A load must not end without errors while an assigned member is missing:
    // when nothing explains the gap, report it here.
    if (error_reporter && error_reporter->getErrorCount() == 0 && errors_before == 0) {
        const Kelvo::TopologicalPath::Element& last = path.lastElement();
        const Kelvo::Token token = last.getToken();
        error_reporter->reportError(
            Kelvo::MissingAssignmentError::create(token.line, token.column, last.getSourceId(), path.toString()));
    }
}

void Evaluator::registerObjects(const ObjectPtr& root) {
    // The objects of this evaluation are collected apart and registered one by
    // one, so that the context learns which of them still await initialisation:
    // the root, the objects it reaches, then those the const instances reach
    // (in the order the instances were made), each in the order the walk
    // first reaches it.
    ObjectVector produced;
    std::unordered_set<const Object*> reached{root.get()};
    root->extractNestedObjectFieldsTo(produced, reached);
    for (const ObjectPtr& instance : expression_evaluator->getConstInstances()) {
        if (instance) {
            instance->extractNestedObjectFieldsTo(produced, reached);
        }
    }
    evaluator_context->registerObject(root);
    for (const auto& object : produced) {
        evaluator_context->registerObject(object);
    }
}

ObjectPtr Evaluator::getOrCreateTargetInstance(const ObjectPtr& root, const TopoPathPtr& path, std::size_t skip_count) {
    ObjectPtr target;
    if (path) {
        const std::size_t size = path->size();
        walkToTarget(root, *path, size > skip_count ? size - skip_count : 0, target);
    }
    // Names are carried from walk to walk by root: the next call may come
    // with another root in the same place.
    forgetWalkNames();
    return target;
}

namespace {

// True when the element names a const model. Reads the node in place: the
// element's own test copies it into a new shared pointer.
bool isConstModel(const Kelvo::TopologicalPath::Element& element) {
    const Kelvo::Node* node = element.node.get();
    return node && node->getNodeType() == Kelvo::NodeType::ModelDeclaration &&
           static_cast<const Kelvo::ModelDeclaration*>(node)->isConst();
}

}  // namespace

Evaluator::TargetWalk Evaluator::walkToTarget(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t end,
                                              ObjectPtr& target) {
    target.reset();
    if (path.size() == 0) {
        return TargetWalk::Unreachable;
    }
    const Kelvo::TopologicalPath::Element& first = path.elementAt(0);
    ObjectPtr current = root;
    if (isConstModel(first)) {
        current = expression_evaluator->createInstance(first.node->asModelDeclaration(), nullptr);
    }
    if (!current) {
        return TargetWalk::Unreachable;
    }
    return walkFrom(root, path, 1, end, std::move(current), target);
}

std::size_t Evaluator::listWalkElements(Kelvo::TopologicalPath& path) {
    // A path is mostly walked twice in a row (to its owner, then to its
    // target): its list stands whole.
    if (walk_path.get() == &path) {
        return path.size();
    }
    const std::size_t same = path.membersFollowing(walk_path.get(), walk_members);
    if (walk_path.get() != &path) {
        walk_path = path.shared_from_this();
    }
    return same;
}

std::size_t Evaluator::walkMembersBefore(std::size_t position) const {
    // Mostly asked past the last member.
    if (walk_members.empty() || walk_members.back().position < position) {
        return walk_members.size();
    }
    if (position <= walk_members.front().position) {
        return 0;
    }
    // Else mostly where the last answer stood: walks go on down a path.
    const std::size_t hint = walk_members_hint;
    if (hint < walk_members.size() && walk_members[hint].position >= position &&
        (hint == 0 || walk_members[hint - 1].position < position)) {
        return hint;
    }
    return walk_members_hint = static_cast<std::size_t>(
               std::lower_bound(walk_members.begin(), walk_members.end(), position,
                                [](Kelvo::TopologicalPath::MemberAt const& member, std::size_t at) {
                                    return member.position < at;
                                }) -
               walk_members.begin());
}

ObjectPtr const& Evaluator::walkedObjectWithin(std::size_t position) const {
    // The object after the last member up to `position`: type steps reach
    // the object they start from.
    auto after = std::upper_bound(walked_objects.begin(), walked_objects.end(), position,
                                  [](std::size_t at, auto const& entry) { return at < entry.first; });
    return after == walked_objects.begin() ? walked_from_object : std::prev(after)->second;
}

void Evaluator::forgetWalkedObjects() {
    walked_from_object.reset();
    walked_from = 0;
    walked_end = 0;
    walked_objects.clear();
}

Evaluator::TargetWalk Evaluator::walkFrom(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t begin,
                                          std::size_t end, ObjectPtr current, ObjectPtr& target) {
    target.reset();
    // A walk short of a path's only member, which is its last element, passes
    // type steps alone: it ends where it starts, however many base models or
    // traits the path runs through.
    if (end < path.size() && path.onlyLastIsMember()) {
        target = std::move(current);
        return TargetWalk::Reached;
    }
    // Walks do not nest: one list serves them all. Only member elements
    // move a walk; the type steps between them are not listed.
    const std::size_t same = listWalkElements(path);
    walk_types_listed = false;
    walk_type_read = false;
    keepWalkNames(root, same);
    end = std::min(end, path.size());
    // The objects reached past the elements this path shares with the last
    // one listed no longer follow from the list.
    walked_end = std::max(walked_from, std::min(walked_end, same));
    while (!walked_objects.empty() && walked_objects.back().first >= walked_end) {
        walked_objects.pop_back();
    }
    const bool resumes = walked_from_object && walked_from <= begin && begin <= walked_end &&
                         (begin == walked_from ? walked_from_object : walkedObjectAfter(begin - 1)) == current;
    std::size_t i = begin;
    if (resumes) {
        i = std::max(begin, std::min(walked_end, end));
        if (i > begin) {
            current = walkedObjectAfter(i - 1);
        }
    } else {
        walked_from_object = current;
        walked_from = begin;
        walked_end = begin;
        walked_objects.clear();
    }
    // Every walk that goes on past what was reached starts where it ended.
    const bool records = i == walked_end;
    // The recorded objects follow the members in [walked_from, walked_end)
    // one by one: a walk going on from their end starts past the last.
    const std::size_t first = records && !walked_objects.empty() ? walked_first_member + walked_objects.size()
                                                                 : walkMembersBefore(i);
    if (records && walked_objects.empty()) {
        walked_first_member = first;
    }
    for (std::size_t k = first; k < walk_members.size() && walk_members[k].position < end; ++k) {
        const std::size_t at = walk_members[k].position;
        const Kelvo::TopologicalPath::Element& element = *walk_members[k].element;
        Any member = current->getDynamic(element.name);
        if (member.isUndefined()) {
            current = createMissingMember(root, path, at, element, current);
            if (!current) {
                walked_end = records ? at : walked_end;
                return TargetWalk::Unreachable;
            }
        } else if (!member.isObject()) {
            // A member holding a number, a text or an array has no
            // members of its own: the path is wrong where it runs through
            // that member.
            walked_end = records ? at : walked_end;
            reportValueWithoutMembers(element);
            return TargetWalk::Blocked;
        } else {
            current = member.asObject();
        }
        if (records) {
            walked_objects.emplace_back(at, current);
        }
    }
    if (records && end > walked_end) {
        walked_end = end;
    }
    target = std::move(current);
    return TargetWalk::Reached;
}

ObjectPtr Evaluator::createMissingMember(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t index,
                                         const Kelvo::TopologicalPath::Element& element, const ObjectPtr& owner) {
    // Walks mostly make one member, near the path's end: its type is read
    // alone; a walk that makes more lists the types from there on once (not
    // the whole path: walks resume deep down long paths).
    Kelvo::TypePtr outer_type;
    if (walk_types_listed) {
        outer_type = *walk_types[index];
    } else if (!walk_type_read) {
        outer_type = path.outerTypeAt(index);
        walk_type_read = true;
    } else {
        path.outerTypesAlong(walk_types, index);
        walk_types_listed = true;
        outer_type = *walk_types[index];
    }
    Kelvo::ModelDeclPtr member_model = outer_type ? outer_type->asModelDeclaration() : nullptr;
    if (!member_model) {
        SPDLOG_ERROR("target type of {} in {} not found", element.name, path.toString());
        return nullptr;
    }
    ObjectPtr child = expression_evaluator->createInstance(member_model, owner);
    if (!member_model->isConst()) {
        child->setNameChain(dottedNameUpTo(root, index));
    }
    owner->setDynamic(element.name, Any(child));
    return child;
}

void Evaluator::forgetWalkNames() {
    walk_names.clear();
    walk_named = nullptr;
    walk_name_end = 0;
    walk_members_named = 0;
    walk_name_root = nullptr;
}

void Evaluator::keepWalkNames(const ObjectPtr& root, std::size_t same) {
    // The names of the leading elements the new list keeps stay named, for
    // walks from the same root: each walk names only what lies past them.
    if (root.get() != walk_name_root || !walk_named) {
        walk_name_end = 0;
        return;
    }
    // The count of the members named stands while their elements do.
    if (same < walk_name_end) {
        walk_name_end = same;
        walk_members_named = namedMembersBefore(walk_name_end);
    }
}

std::size_t Evaluator::namedMembersBefore(std::size_t end) const {
    // The root element is never named.
    const std::size_t root_members = !walk_members.empty() && walk_members.front().position == 0 ? 1 : 0;
    return end <= 1 ? 0 : walkMembersBefore(end) - root_members;
}

ObjectName Evaluator::dottedNameUpTo(const ObjectPtr& root, std::size_t last) {
    // A walk names the members it makes from the top down: the name so far
    // is kept and extended, not built again from the root for each.
    if (walk_name_end > last + 1 && walk_name_root == root.get()) {
        walk_name_end = last + 1;
        walk_members_named = namedMembersBefore(walk_name_end);
    }
    if (walk_name_end == 0 || walk_name_root != root.get()) {
        const Kelvo::TopologicalPath::Element& first = walk_path->elementAt(0);
        std::string root_name;
        if (isConstModel(first)) {
            root_name = first.getNameWithNamespace();
        } else if (root && root->type) {
            root_name = root->type->getName();
        }
        auto [found, added] = walk_names.try_emplace(root_name);
        if (added) {
            found->second.root = ObjectName(root_name);
        }
        walk_named = &found->second;
        walk_name_root = root.get();
        walk_name_end = 1;
        walk_members_named = 0;
    }
    std::vector<NamedMember>& members = walk_named->members;
    for (std::size_t k = walkMembersBefore(walk_name_end); k < walk_members.size() && walk_members[k].position <= last;
         ++k) {
        const Kelvo::TopologicalPath::Element& element = *walk_members[k].element;
        // The members named by an earlier walk are kept as long as this walk
        // passes the same ones; from the first that differs they are replaced.
        if (walk_members_named < members.size() && members[walk_members_named].member == element.name) {
            ++walk_members_named;
            continue;
        }
        members.resize(walk_members_named);
        ObjectName name(walk_members_named == 0 ? walk_named->root : members.back().name, element.name);
        members.push_back(NamedMember{element.name, std::move(name)});
        ++walk_members_named;
    }
    walk_name_end = std::max(walk_name_end, last + 1);
    return walk_members_named == 0 ? walk_named->root : members[walk_members_named - 1].name;
}

void Evaluator::reportValueWithoutMembers(const Kelvo::TopologicalPath::Element& element) {
    if (error_reporter) {
        const Kelvo::Token token = element.getToken();
        markValueReported(element.node);
        error_reporter->reportError(Kelvo::StringParameterError::create(
            Kelvo::ErrorCodes::NoValue, token.line, token.column, element.getSourceId(), element.name));
    }
}

}  // namespace Kelvo::Core
