#include <kelvo/ExpressionEvaluator.h>

#include "InitializerFit.h"

#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace Kelvo::Core {

namespace {

// Error codes of evaluation.
using Kelvo::ErrorCodes::DivisionByZero;
using Kelvo::ErrorCodes::IndexOutOfRange;
using Kelvo::ErrorCodes::NoResult;
using Kelvo::ErrorCodes::NoValue;
using Kelvo::ErrorCodes::NumberOutOfRange;

bool isPrimitive(const Kelvo::TypePtr& type) { return type && type->isPrimitiveType(); }

// Evaluation has no side effects: a document-level value of these kinds (a
// number, truth value or text, or an array of them) is the same at every use
// and is computed once. Objects and arrays that may hold objects are made
// afresh at each use.
bool isComputedOnce(const Kelvo::VarAssignment& assignment) {
    const Kelvo::TypePtr type = assignment.getType();
    return isPrimitive(type) || (type && type->isArrayType() && isPrimitive(type->asArrayType()->getElementType()));
}
bool isPlainScalar(const Any& value) { return value.isInt() || value.isReal() || value.isBool() || value.isString(); }
bool isPlainValue(const Any& value) {
    if (!value.isArray()) return isPlainScalar(value);
    const Any::Array& elements = value.asArray();
    return std::all_of(elements.begin(), elements.end(), isPlainScalar);
}

// Whether the expression is there and analysis did not reject it.
bool isUsable(const Kelvo::ExprPtr& expression) { return expression && expression->isValid(); }

// Collects the document-level variables that an expression names, as the
// visits of evaluation resolve names, with an explicit stack: values can
// be long chains.
class DocumentValueNames : public Kelvo::NodeVisitor {
public:
    DocumentValueNames(const Kelvo::Document& document, std::vector<Kelvo::VarAssignPtr>& used)
        : document(document), used(used) {}

    void walk(const Kelvo::ExprPtr& expression) {
        push(expression);
        while (!pending.empty()) {
            Kelvo::ExprPtr next = std::move(pending.back());
            pending.pop_back();
            next->accept(*this);
        }
    }

    void visitConstant(Kelvo::ConstantPtr const& node) override {
        if (node->tokenType() != Kelvo::TokenType::Identifier) {
            return;
        }
        const Kelvo::Token token = node->getToken();
        const Kelvo::TypePtr& type = node->typeRef();
        if (token.lexeme == "this" || (type && type->isMethodDeclaration())) {
            return;
        }
        found(document.nsLookupConstOrVar(token.lexeme));
    }
    void visitMemberAccess(Kelvo::MemberAccessPtr const& node) override {
        // The chain is walked once down to its first part: a dotted name
        // reads a value only through its start.
        Kelvo::ExprPtr root = node->getObject();
        while (root && root->isMemberAccess()) {
            root = root->asMemberAccess()->getObject();
        }
        const Kelvo::ConstantPtr first = root ? root->asConstant() : nullptr;
        if (first && first->getToken().type == Kelvo::TokenType::Identifier) {
            std::vector<std::string> names;
            node->getSegmentNames(names);
            found(document.resolvePathStart(names).declaration);
            return;
        }
        push(std::move(root));
    }
    void visitCall(Kelvo::CallPtr const& node) override {
        // A callee without a dot names a method, not a value.
        const Kelvo::ExprPtr callee = node->getCallee();
        if (callee && callee->isMemberAccess()) {
            push(callee->asMemberAccess()->getObject());
        }
        for (const Kelvo::ExprPtr& argument : node->getArguments()) {
            push(argument);
        }
    }
    void visitArray(Kelvo::ArrayPtr const& node) override {
        for (const Kelvo::ExprPtr& element : node->getElements()) {
            push(element);
        }
    }
    void visitInitializer(Kelvo::InitializerPtr const& node) override {
        for (const Kelvo::ExprPtr& element : node->getElements()) {
            push(element);
        }
    }
    void visitIndexing(Kelvo::IndexingPtr const& node) override {
        push(node->getTarget());
        push(node->getIndex());
    }
    void visitUnary(Kelvo::UnaryPtr const& node) override { push(node->getOperand()); }
    void visitBinaryOp(Kelvo::BinaryOpPtr const& node) override {
        push(node->getLhs());
        push(node->getRhs());
    }

private:
    void push(Kelvo::ExprPtr expression) {
        if (isUsable(expression)) {
            pending.push_back(std::move(expression));
        }
    }
    bool found(const Kelvo::NodePtr& member) {
        if (Kelvo::VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr) {
            used.push_back(std::move(assignment));
            return true;
        }
        return member != nullptr;
    }

    const Kelvo::Document& document;
    std::vector<Kelvo::VarAssignPtr>& used;
    std::vector<Kelvo::ExprPtr> pending;
};

// Arithmetic reads its operands as numbers. An operand bound as a number may
// still hold another kind of value after an analysis error (a text, a truth
// value, a Real where an Int is bound): it has no number to give.
bool isNumber(const Any& value) { return value.isInt() || value.isReal(); }

// Only for a type that isPrimitive() accepted; read in place.
Kelvo::PrimitiveType::Kind primitiveKind(const Kelvo::TypePtr& type) {
    return static_cast<const Kelvo::PrimitiveType&>(*type).getKind();
}

}  // namespace

ExpressionEvaluator::ExpressionEvaluator(std::shared_ptr<EvaluatorContext> evaluator_context,
                                         std::shared_ptr<Kelvo::ErrorReporter> error_reporter)
    : evaluator_context(std::move(evaluator_context)), error_reporter(std::move(error_reporter)) {}

ExpressionEvaluator::~ExpressionEvaluator() = default;

Any ExpressionEvaluator::evaluate(const Kelvo::NodePtr& expression, const Kelvo::TypePtr& expected) {
    // Past the object limit the evaluation is over: nothing more is computed.
    if (!expression || !expression->isValid() || objectLimitExceeded()) {
        return Any();
    }
    failed = false;
    read_only_use = false;
    pushed_kept = false;
    expected_types.clear();
    expected_types.push_back(expected);
    const std::size_t stack_size = value_stack.size();
    expression->accept(*this);
    if (!expected_types.empty()) {
        expected_types.pop_back();
    }
    // A node that is no expression leaves nothing behind; that is no value either.
    if (failed || value_stack.size() != stack_size + 1) {
        value_stack.resize(stack_size);
        return Any();
    }
    return popValue();
}

std::optional<FactoryMethod> ExpressionEvaluator::findFactory(const Kelvo::ModelDeclPtr& model) {
    if (!evaluator_context || evaluator_context->factories.empty()) {
        return std::nullopt;
    }
    if (factory_cache_registry_size != evaluator_context->factories.size()) {
        factory_cache.clear();
        factory_cache_registry_size = evaluator_context->factories.size();
    }
    if (auto cached = factory_cache.find(model); cached != factory_cache.end()) {
        return cached->second;
    }
    std::optional<FactoryMethod> found;
    // Walk the extends chain; a chain that loops back is walked only once.
    std::unordered_set<const Kelvo::ModelDeclaration*> seen;
    for (Kelvo::ModelDeclPtr current = model; current && seen.insert(current.get()).second;
         current = current->getExtends()) {
        if (auto factory = evaluator_context->lookup(current->getNameWithNamespace("::"))) {
            found = factory;
            break;
        }
    }
    factory_cache.emplace(model, found);
    return found;
}

namespace {

// The members a model declares by a single name, itself and through the
// chains of the traits it takes on.
std::size_t ownFieldsOf(Kelvo::ModelDeclaration& model) {
    auto declared = [](Kelvo::ModelDeclaration const& from) {
        std::size_t count = 0;
        for (auto const& [path, symbol] : from.ownNewSymbols()) {
            if (symbol && symbol->isVarAssignment() && std::string_view(path).find('.') == std::string_view::npos) {
                ++count;
            }
        }
        return count;
    };
    std::size_t count = declared(model);
    for (auto const& impl : model.getTraits()) {
        Kelvo::VisitedSet<Kelvo::ModelDeclaration> seen;
        for (Kelvo::ModelDeclaration* trait = impl && !impl->isTakenByABase() ? impl->getTraitModel().get() : nullptr;
             trait && seen.insert(trait); trait = trait->getExtends().get()) {
            count += declared(*trait);
        }
    }
    return count;
}

}  // namespace

std::size_t ExpressionEvaluator::fieldsOf(Kelvo::ModelDeclaration* model) {
    // The chain up to a model counted before, its end, or a model met again
    // (a circle, reported on its own, counted once round); then each model
    // walked keeps its count, so that the instances of every level of a long
    // chain do not count the chain again.
    if (const auto known = field_counts.find(model); known != field_counts.end()) {
        return known->second;
    }
    std::size_t count = 0;
    Kelvo::VisitedSet<Kelvo::ModelDeclaration> met;
    Kelvo::ModelDeclaration* end = model;
    for (; end && met.insert(end); end = end->getExtends().get()) {
        if (auto found = field_counts.find(end); found != field_counts.end()) {
            count += found->second;
            break;
        }
        count += ownFieldsOf(*end);
    }
    std::size_t below = count;
    Kelvo::VisitedSet<Kelvo::ModelDeclaration> kept;
    for (Kelvo::ModelDeclaration* at = model; at && at != end && kept.insert(at); at = at->getExtends().get()) {
        field_counts.emplace(at, below);
        below -= ownFieldsOf(*at);
    }
    return count;
}

ObjectPtr ExpressionEvaluator::createInstance(const Kelvo::ModelDeclPtr& model, ObjectPtr owner) {
    const bool is_const = model && model->isConst();
    if (is_const) {
        auto found = const_instances.find(model);
        if (found != const_instances.end()) {
            return found->second;
        }
    }
    ObjectPtr instance;
    if (model) {
        if (auto factory = findFactory(model)) {
            instance = (*factory)();
        }
    }
    if (!instance) {
        instance = std::make_shared<Object>();
    }
    if (model) {
        // Most members a model declares are typed and hold their declared
        // value: the names of those take room made at once too.
        const std::size_t fields = fieldsOf(model.get());
        instance->reserveDynamic(fields);
        instance->defaultFields.reserve(fields);
    }
    // The objects of a kept value are made once per variable; its copies count.
    if (!building_kept) {
        ++objects_made;
    } else if (!is_const) {
        kept_pending.push_back(instance);
    }
    instance->type = model;
    if (!is_const) {
        instance->owner = std::move(owner);
    } else {
        instance->setName(model->getNameWithNamespace("."));
        instance->owner.reset();
        const_instances.emplace(model, instance);
        const_instances_made.push_back(instance);
    }
    return instance;
}

void ExpressionEvaluator::reportObjectLimit(const Kelvo::Token& token, const std::string& source_id) {
    if (error_reporter && !object_limit_reported) {
        error_reporter->reportError(Kelvo::StringParameterError::create(Kelvo::ErrorCodes::ObjectLimitExceeded,
                                                                        token.line, token.column, source_id,
                                                                        Kelvo::Limits::objectLimitText()));
    }
    object_limit_reported = true;
    failed = true;
}

void ExpressionEvaluator::setCurrentDocument(const Kelvo::DocPtr& document) {
    // Most paths in a row belong to the same document.
    if (current_document != document) {
        current_document = document;
    }
}

const std::vector<ObjectPtr>& ExpressionEvaluator::getConstInstances() const { return const_instances_made; }

bool ExpressionEvaluator::firstConstAnnotation(const ObjectPtr& target, const Kelvo::Annotation* annotation) {
    ConstAnnotations& entry = const_annotations[target.get()];
    if (!entry.object) {
        entry.object = target;
    }
    return entry.attached.insert(annotation).second;
}

std::string ExpressionEvaluator::currentSourceId() const {
    return current_document ? current_document->getSourceId() : std::string();
}

void ExpressionEvaluator::reportError(error_code_t code, const Kelvo::Token& token) {
    if (error_reporter) {
        error_reporter->reportError(Kelvo::Error::create(code, token.line, token.column, currentSourceId()));
    }
    failed = true;
}

void ExpressionEvaluator::reportSilentFailure(error_code_t code, const Kelvo::Token& token) {
    // Analysis rejects these nodes and reports them itself. When the load has
    // no error at all, analysis let one through: report it here, so that a
    // missing value never goes unnoticed.
    if (error_reporter && error_reporter->getErrorCount() == 0) {
        reportError(code, token);
    }
    failed = true;
}

void ExpressionEvaluator::reportNoValue(const Kelvo::Token& token, const std::string& name,
                                        const Kelvo::NodePtr& declaration, bool name_is_path) {
    // A read finds no value where an earlier fault left one out: a member
    // reported missing, a value refused or one whose own evaluation failed.
    // That fault was reported where it is; the read is not a second. Any
    // other read of a member without value is a fault of its own; a read
    // whose member is unknown is reported only when nothing else was.
    // A member refused in one instance only is reported for that instance:
    // another instance of the same line reports its own fault; a read whose
    // instance is not known by name is taken as that instance.
    Kelvo::VarAssignPtr member = declaration ? declaration->asVarAssignment() : nullptr;
    bool reported = error_reporter && error_reporter->getErrorCount() != 0;
    if (member && error_reporter) {
        const void* line = member->declaringLine();
        reported = error_reporter->isValueReported(line);
        if (!reported && name_is_path && this_object) {
            reported = error_reporter->isValueReportedIn(line, this_object->getNameChain(), name);
        } else if (!reported) {
            reported = error_reporter->isValueReportedInSome(line);
        }
    }
    if (error_reporter && !reported) {
        error_reporter->reportError(
            Kelvo::StringParameterError::create(NoValue, token.line, token.column, currentSourceId(), name));
    }
    failed = true;
}

// As reportSilentFailure, with the name of what was not found.
void ExpressionEvaluator::reportMethodNotFound(const Kelvo::Token& token, const std::string& name) {
    if (error_reporter && error_reporter->getErrorCount() == 0) {
        error_reporter->reportError(Kelvo::MethodNotFound::create(token, name, currentSourceId()));
    }
    failed = true;
}

namespace {
// The name a call is written with: `f` of `f(x)`, `a.b.f` of `a.b.f(x)`.
std::string calleeName(const Kelvo::ExprPtr& callee, const Kelvo::Token& callee_end) {
    if (callee && callee->isConstant()) {
        return std::string(callee->asConstant()->getToken().lexeme);
    }
    if (callee && callee->isMemberAccess() && callee->asMemberAccess()->isIdentifierPath()) {
        return callee->asMemberAccess()->toPathString(false, false);
    }
    return std::string(callee_end.lexeme);
}

std::string operatorName(const Kelvo::Token& token) { return "operator " + std::string(token.lexeme); }
}  // namespace

bool ExpressionEvaluator::acceptWith(const Kelvo::ExprPtr& expression, const Kelvo::TypePtr& expected, bool read_only) {
    // A part that analysis rejected has no value; its error is reported.
    if (!isUsable(expression)) {
        failed = true;
        return false;
    }
    expected_types.push_back(expected);
    const std::size_t stack_size = value_stack.size();
    read_only_use = read_only;
    pushed_kept = false;
    expression->accept(*this);
    if (!read_only) {
        pushed_kept = false;
    }
    if (failed) {
        value_stack.resize(stack_size);
        return false;
    }
    if (value_stack.size() != stack_size + 1) {
        // Not an expression: it produced no value.
        value_stack.resize(stack_size);
        failed = true;
        return false;
    }
    expected_types.pop_back();
    return true;
}

Any ExpressionEvaluator::popValue() {
    Any value = std::move(value_stack.back());
    value_stack.pop_back();
    return value;
}

void ExpressionEvaluator::evaluateDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token,
                                                bool read_only) {
    // A variable that analysis rejected, or whose value it rejected, has no
    // value wherever it is used; its error is reported already.
    if (!assignment->isValid() || !isUsable(assignment->getValue())) {
        failed = true;
        return;
    }
    if (document_values_walked.count(assignment.get()) == 0) {
        computeDocumentValuesUnder(assignment);
    }
    if (auto known = document_values.find(assignment.get()); known != document_values.end()) {
        if (known->second.isUndefined()) {
            failed = true;
            return;
        }
        value_stack.push_back(known->second);
        return;
    }
    useKeptDocumentValue(assignment, use_token, read_only);
}

void ExpressionEvaluator::useKeptDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token,
                                               bool read_only) {
    const std::size_t depth = document_values_in_progress.size();
    if (auto kept = kept_values.find(assignment.get()); kept != kept_values.end()) {
        // Computing it here would pass the nesting limit somewhere below:
        // computed in place, it is refused where it passes.
        if (depth + kept->second.height > max_document_value_nesting) {
            evaluateDocumentValueInPlace(assignment, use_token);
            return;
        }
        deepest_in_progress = std::max(deepest_in_progress, depth + kept->second.height);
        pushReadPart(kept->second.value, true, read_only, use_token);
        return;
    }
    // One fault, one error: a value that failed at this nesting or above
    // fails here too, as reported where it failed.
    if (auto failed_at = failed_values.find(assignment.get());
        failed_at != failed_values.end() && depth >= failed_at->second) {
        failed = true;
        return;
    }
    // One reached again while it is computed, or past the nesting limit, is
    // refused in place.
    if (depth >= max_document_value_nesting ||
        std::find(document_values_in_progress.begin(), document_values_in_progress.end(), assignment.get()) !=
            document_values_in_progress.end()) {
        evaluateDocumentValueInPlace(assignment, use_token);
        return;
    }
    const bool outer_building = building_kept;
    const bool outer_not_keepable = build_not_keepable;
    const std::size_t outer_deepest = deepest_in_progress;
    const std::size_t pending_mark = kept_pending.size();
    const std::size_t stack_size = value_stack.size();
    const std::size_t refusals_before = nesting_refusals;
    building_kept = true;
    build_not_keepable = false;
    deepest_in_progress = depth;
    failed = false;
    evaluateDocumentValueInPlace(assignment, use_token);
    const bool built = !failed && value_stack.size() == stack_size + 1;
    const bool keepable = built && !build_not_keepable;
    const std::size_t height = deepest_in_progress - depth;
    building_kept = outer_building;
    build_not_keepable = outer_not_keepable || !keepable;
    deepest_in_progress = std::max(outer_deepest, deepest_in_progress);
    if (!built) {
        // No value is kept for a failure; the failure is, once.
        const std::size_t fails_from = nesting_refusals == refusals_before ? 0 : depth;
        auto [failed_at, first] = failed_values.emplace(assignment.get(), fails_from);
        if (!first) {
            failed_at->second = std::min(failed_at->second, fails_from);
        }
        value_stack.resize(stack_size);
        for (std::size_t i = pending_mark; i < kept_pending.size(); ++i) {
            kept_origins.erase(kept_pending[i].get());
        }
        kept_pending.resize(pending_mark);
        failed = true;
        return;
    }
    Any value = popValue();
    for (std::size_t i = pending_mark; i < kept_pending.size(); ++i) {
        kept_objects.insert(kept_pending[i].get());
        kept_object_holds.push_back(std::move(kept_pending[i]));
    }
    kept_pending.resize(pending_mark);
    if (keepable) {
        kept_values.emplace(assignment.get(), KeptValue{value, height});
    }
    pushReadPart(std::move(value), true, read_only, use_token);
}

void ExpressionEvaluator::pushReadPart(Any part, bool from_kept, bool read_only, const Kelvo::Token& use_token) {
    if (!from_kept) {
        value_stack.push_back(std::move(part));
        return;
    }
    if (read_only || building_kept) {
        value_stack.push_back(std::move(part));
        pushed_kept = true;
        return;
    }
    pushed_kept = false;
    Any copy = copyKeptValue(part, use_token);
    if (!failed) {
        value_stack.push_back(std::move(copy));
    }
}

bool ExpressionEvaluator::isKeptObject(const Any& value) const {
    return value.isObject() && kept_objects.count(value.asObject().get()) != 0;
}

Any ExpressionEvaluator::copyKeptValue(const Any& value, const Kelvo::Token& use_token) {
    // The copy is made top down, each object before its fields and in their
    // order, with the objects and arrays being filled on a stack of their own.
    struct Frame {
        ObjectPtr copy;  // the object filled, or none for an array
        EntryVector entries;
        Any source_array;
        Any::Array built;
        std::size_t next = 0;
    };
    std::vector<Frame> frames;
    // Opens a frame for an object or array to copy; false for a value given as it is.
    auto open = [&](const Any& from) {
        if (isKeptObject(from)) {
            const ObjectPtr source = from.asObject();
            Frame frame;
            frame.copy = createInstance(source->type, nullptr);
            if (objectLimitExceeded()) {
                const auto origin = kept_origins.find(source.get());
                if (origin != kept_origins.end()) {
                    reportObjectLimit(origin->second.token, origin->second.source_id);
                } else {
                    reportObjectLimit(use_token, currentSourceId());
                }
                return false;
            }
            frame.copy->defaultFields = source->defaultFields;
            for (const Kelvo::AnnotationPtr& annotation : source->getAnnotations()) {
                frame.copy->appendToAnnotations(annotation);
            }
            source->extractEntriesTo(frame.entries);
            frames.push_back(std::move(frame));
            return true;
        }
        if (from.isArray() && !isPlainValue(from)) {
            Frame frame;
            frame.source_array = from;
            frame.built.reserve(from.asArray().size());
            frames.push_back(std::move(frame));
            return true;
        }
        return false;
    };
    auto place = [](Frame& frame, Any item) {
        if (frame.copy) {
            frame.copy->setDynamic(frame.entries[frame.next].first, std::move(item));
        } else {
            frame.built.push_back(std::move(item));
        }
        ++frame.next;
    };
    if (!open(value)) {
        return failed ? Any() : value;
    }
    while (true) {
        Frame& top = frames.back();
        const std::size_t count = top.copy ? top.entries.size() : top.source_array.asArray().size();
        if (top.next < count) {
            const Any item = top.copy ? top.entries[top.next].second : top.source_array.asArray()[top.next];
            if (!open(item)) {
                if (failed) {
                    return Any();
                }
                place(frames.back(), item);
            }
            continue;
        }
        Any done = top.copy ? Any(std::move(top.copy)) : Any(std::move(top.built));
        frames.pop_back();
        if (frames.empty()) {
            return done;
        }
        place(frames.back(), std::move(done));
    }
}

void ExpressionEvaluator::keepResult(const Any& value) {
    // Objects the method or operator made are those no one owns or named
    // yet; the parts of other kept values are kept already.
    auto isNew = [this](const ObjectPtr& object) {
        return object && !object->owner && object->getNameChain().empty() &&
               !(object->type && object->type->isConst()) && kept_objects.count(object.get()) == 0;
    };
    if (!building_kept || !value.isObject() || !isNew(value.asObject())) {
        return;
    }
    ObjectVector pending{value.asObject()};
    std::unordered_set<const Object*> seen;
    while (!pending.empty()) {
        ObjectPtr object = std::move(pending.back());
        pending.pop_back();
        if (!isNew(object) || !seen.insert(object.get()).second) {
            continue;
        }
        kept_pending.push_back(object);
        object->extractObjectFieldsTo(pending);
    }
}

void ExpressionEvaluator::computeDocumentValuesUnder(const Kelvo::VarAssignPtr& assignment) {
    // A walk in post-order with an explicit stack: a variable is computed
    // once those it uses are, so computing it nests no further.
    struct Frame {
        Kelvo::VarAssignPtr assignment;
        std::vector<Kelvo::VarAssignPtr> used;
        std::size_t next = 0;
    };
    auto frameOf = [this](Kelvo::VarAssignPtr variable) {
        document_values_walked.insert(variable.get());
        Frame frame{std::move(variable), {}, 0};
        if (const Kelvo::DocPtr document = frame.assignment->getOwningDocument()) {
            collectDocumentValuesUsed(frame.assignment->getValue(), document, frame.used);
        }
        return frame;
    };
    const bool outer_failed = failed;
    std::vector<Frame> stack;
    stack.push_back(frameOf(assignment));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.used.size()) {
            Kelvo::VarAssignPtr used = top.used[top.next++];
            // One already walked is computed, or sits on this stack (a
            // cycle, which its in-place evaluation reports).
            if (used->isValid() && isUsable(used->getValue()) && document_values_walked.count(used.get()) == 0) {
                stack.push_back(frameOf(std::move(used)));
            }
            continue;
        }
        const Kelvo::VarAssignPtr variable = std::move(top.assignment);
        stack.pop_back();
        if (!isComputedOnce(*variable)) {
            continue;
        }
        const std::size_t stack_size = value_stack.size();
        const std::size_t expected_size = expected_types.size();
        failed = false;
        evaluateDocumentValueInPlace(variable, variable->getOperatorToken());
        Any value;
        if (!failed && value_stack.size() == stack_size + 1 && isPlainValue(value_stack.back())) {
            value = popValue();
        }
        value_stack.resize(stack_size);
        expected_types.resize(expected_size);
        document_values[variable.get()] = std::move(value);
    }
    failed = outer_failed;
}

void ExpressionEvaluator::collectDocumentValuesUsed(const Kelvo::ExprPtr& expression, const Kelvo::DocPtr& document,
                                                    std::vector<Kelvo::VarAssignPtr>& used) {
    DocumentValueNames(*document, used).walk(expression);
}

void ExpressionEvaluator::evaluateDocumentValueInPlace(const Kelvo::VarAssignPtr& assignment,
                                                       const Kelvo::Token& use_token) {
    // A value that is reached again while it is being computed refers to
    // itself; computing it would never end.
    auto again = std::find(document_values_in_progress.begin(), document_values_in_progress.end(), assignment.get());
    if (again != document_values_in_progress.end()) {
        if (error_reporter) {
            // The text names every value on the circle, from the one reached again.
            std::string circle;
            for (auto at = again; at != document_values_in_progress.end(); ++at) {
                circle += (circle.empty() ? "" : ", ") + (*at)->getSegmentsAsString();
            }
            error_reporter->reportError(
                Kelvo::CircularDependency::create(use_token.line, use_token.column, currentSourceId(), circle));
        }
        failed = true;
        return;
    }
    if (document_values_in_progress.size() >= max_document_value_nesting) {
        ++nesting_refusals;
        if (error_reporter) {
            error_reporter->reportError(Kelvo::StringParameterError::create(
                Kelvo::ErrorCodes::NestingTooDeep, use_token.line, use_token.column, currentSourceId(),
                "nesting limit " + std::to_string(max_document_value_nesting) + " of document values exceeded"));
        }
        failed = true;
        return;
    }
    // The value means what it means where it is written: names resolve in
    // its own document, and it belongs to no object.
    ObjectPtr saved_this = std::move(this_object);
    Kelvo::DocPtr saved_document = current_document;
    if (Kelvo::DocPtr own = assignment->getOwningDocument()) {
        current_document = std::move(own);
    }
    document_values_in_progress.push_back(assignment.get());
    deepest_in_progress = std::max(deepest_in_progress, document_values_in_progress.size());
    acceptWith(assignment->getValue(), assignment->getType());
    document_values_in_progress.pop_back();
    this_object = std::move(saved_this);
    current_document = std::move(saved_document);
}

void ExpressionEvaluator::visitNumber(const Kelvo::ConstantPtr& node) {
    const Kelvo::TypePtr& type = node->typeRef();
    if (!isPrimitive(type)) {
        reportSilentFailure(Kelvo::ErrorCodes::UntypedValue, node->getToken());
        return;
    }
    // The number is read from the text in place; its token is built only
    // for an error.
    const std::string_view lexeme = node->lexeme();
    const char* begin = lexeme.data();
    const char* end = begin + lexeme.size();
    switch (primitiveKind(type)) {
        case Kelvo::PrimitiveType::Int: {
            std::int64_t value = 0;
            const auto [ptr, ec] = std::from_chars(begin, end, value);
            if (ec == std::errc::result_out_of_range) {
                reportError(NumberOutOfRange, node->getToken());
            } else if (ec != std::errc() || ptr != end) {
                reportError(Kelvo::ErrorCodes::UnexpectedToken, node->getToken());
            } else {
                value_stack.emplace_back(value);
            }
            return;
        }
        case Kelvo::PrimitiveType::Real: {
            double value = 0.0;
            const auto [ptr, ec] = std::from_chars(begin, end, value);
            // A trailing dot without fraction ("1.") still is the whole number.
            const bool whole = ptr == end || (ptr + 1 == end && *ptr == '.');
            if (ec == std::errc::result_out_of_range) {
                reportError(NumberOutOfRange, node->getToken());
            } else if (ec != std::errc() || !whole) {
                reportError(Kelvo::ErrorCodes::UnexpectedToken, node->getToken());
            } else {
                value_stack.emplace_back(value);
            }
            return;
        }
        default:
            // A number bound as Bool or String: analysis never binds it so.
            reportSilentFailure(Kelvo::ErrorCodes::UntypedValue, node->getToken());
            return;
    }
}

void ExpressionEvaluator::visitConstant(Kelvo::ConstantPtr const& node) {
    const bool read_only = read_only_use;
    // The first name of a dotted name is what the start read at the whole
    // name says it is: a declaration only when the start is that name alone.
    const PathPart part = std::exchange(path_part, PathPart::None);
    // Literals are read in place; the token is built for a name only.
    const Kelvo::TokenType kind = node->tokenType();
    switch (kind) {
        case Kelvo::TokenType::Number: visitNumber(node); return;
        case Kelvo::TokenType::String:
        case Kelvo::TokenType::MultilineString: value_stack.emplace_back(node->asString()); return;
        case Kelvo::TokenType::True:
        case Kelvo::TokenType::False: value_stack.emplace_back(kind == Kelvo::TokenType::True); return;
        case Kelvo::TokenType::Identifier: break;
        default:
            SPDLOG_ERROR("Corrupt constant node");
            reportSilentFailure(NoValue, node->getToken());
            return;
    }
    const Kelvo::Token token = node->getToken();

    const Kelvo::TypePtr type = node->getType();
    if (token.lexeme == "this" || (type && type->isMethodDeclaration())) {
        value_stack.emplace_back(this_object);
        return;
    }
    if (current_document) {
        // A name alone is its own start.
        const Kelvo::NodePtr start = part == PathPart::OfPath ? (node.get() == path_start ? path_start_found : nullptr)
                                                              : current_document->nsLookupConstOrVar(token.lexeme);
        if (const Kelvo::NodePtr& found = start) {
            if (Kelvo::VarAssignPtr assignment = found->asVarAssignment()) {
                if (!assignment->getValue()) {
                    reportNoValue(token, std::string(token.lexeme), nullptr);
                    return;
                }
                evaluateDocumentValue(assignment, token, read_only);
                return;
            }
            if (Kelvo::ModelDeclPtr model = found->asModelDeclaration()) {
                value_stack.emplace_back(createInstance(model, nullptr));
                return;
            }
        }
    }
    Any value = this_object ? this_object->getDynamic(token.lexeme) : Any();
    if (value.isUndefined()) {
        reportNoValue(token, std::string(token.lexeme), node->getDeclaration(), true);
        return;
    }
    value_stack.push_back(std::move(value));
}

void ExpressionEvaluator::visitArray(Kelvo::ArrayPtr const& node) {
    const Kelvo::TypePtr expected = expected_types.empty() ? nullptr : expected_types.back();
    Kelvo::TypePtr element_type;
    if (expected && expected->isArrayType()) {
        element_type = expected->asArrayType()->getElementType();
    }
    Any::Array values;
    values.reserve(node->getElements().size());
    for (const Kelvo::ExprPtr& element : node->getElements()) {
        if (!acceptWith(element, element_type)) {
            return;
        }
        values.push_back(popValue());
    }
    value_stack.emplace_back(std::move(values));
}

bool ExpressionEvaluator::pushPathStart(const Kelvo::MemberAccess& node, const Kelvo::NodePtr& found, bool read_only) {
    if (Kelvo::VarAssignPtr assignment = found->asVarAssignment()) {
        if (!assignment->getValue() || !assignment->getNestedAssignments().empty()) {
            SPDLOG_ERROR("Corrupt var declaration node");
            reportNoValue(node.getEndToken(), node.toPathString(false, false), nullptr);
            return true;
        }
        evaluateDocumentValue(assignment, node.getEndToken(), read_only);
        return true;
    }
    if (Kelvo::ModelDeclPtr model = found->asModelDeclaration()) {
        value_stack.emplace_back(createInstance(model, nullptr));
        return true;
    }
    return false;
}

void ExpressionEvaluator::visitMemberAccess(Kelvo::MemberAccessPtr const& node) {
    const bool read_only = read_only_use;
    // A dotted name's start is resolved once, at the whole name; the
    // accesses inside it only find out whether they are that start.
    const PathPart part = std::exchange(path_part, PathPart::None);
    PathPart object_part = part;
    if (part == PathPart::OfPath) {
        if (node.get() == path_start) {
            const Kelvo::NodePtr found = std::move(path_start_found);
            path_start = nullptr;
            if (pushPathStart(*node, found, read_only)) {
                return;
            }
        }
    } else if (part == PathPart::None && current_document) {
        if (node->isIdentifierPath()) {
            std::vector<std::string> names;
            node->getSegmentNames(names);
            Kelvo::Document::PathStart start = current_document->resolvePathStart(names);
            if (start.declaration && start.used == names.size() && pushPathStart(*node, start.declaration, read_only)) {
                return;
            }
            const Kelvo::Expression* at = node.get();
            for (std::size_t depth = names.size(); start.declaration && depth > start.used; --depth) {
                at = static_cast<const Kelvo::MemberAccess*>(at)->getObject().get();
            }
            path_start = start.declaration ? at : nullptr;
            path_start_found = std::move(start.declaration);
            object_part = PathPart::OfPath;
        } else {
            object_part = PathPart::NotPath;
        }
    }
    // The object is only read: a kept value is read where it is kept, and
    // only the member read is copied. What is told of the name's start is
    // for the object alone, when it is part of the same chain.
    const Kelvo::ExprPtr object_expression = node->getObject();
    if (object_expression &&
        (object_expression->isMemberAccess() || (object_part == PathPart::OfPath && object_expression->isConstant()))) {
        path_part = object_part;
    }
    const bool read = acceptWith(object_expression, nullptr, true);
    path_part = PathPart::None;
    if (!read) {
        return;
    }
    const bool from_kept = pushed_kept;
    // Only an object has members; a value of another kind (a number, after an
    // analysis error) has none to give.
    const Any target = popValue();
    ObjectPtr object = target.isObject() ? target.asObject() : nullptr;
    Any value = object ? object->getDynamic(node->getMemberToken().lexeme) : Any();
    if (value.isUndefined()) {
        // Named as written: the whole dotted name, or the member read of
        // what another expression gave.
        reportNoValue(node->getEndToken(),
                      node->isIdentifierPath() ? node->toPathString(false, false)
                                               : std::string(node->getMemberToken().lexeme),
                      node->getDeclaration(), node->isIdentifierPath());
        return;
    }
    pushReadPart(std::move(value), from_kept, read_only, node->getEndToken());
}

void ExpressionEvaluator::visitIndexing(Kelvo::IndexingPtr const& node) {
    const bool read_only = read_only_use;
    const Kelvo::ExprPtr target = node->getTarget();
    const Kelvo::ExprPtr index = node->getIndex();
    if (!target || !index) {
        failed = true;
        return;
    }
    // The array is only read, as the object of a member access.
    if (!acceptWith(target, target->getType(), true)) {
        return;
    }
    const bool from_kept = pushed_kept;
    if (!acceptWith(index, index->getType())) {
        value_stack.pop_back();
        return;
    }
    Any index_value = popValue();
    Any target_value = popValue();
    if (!target_value.isArray() || !index_value.isInt()) {
        reportSilentFailure(IndexOutOfRange, index->getBeginToken());
        return;
    }
    const Any::Array& elements = target_value.asArray();
    const auto position = static_cast<std::uint64_t>(index_value.asInt());
    if (position >= elements.size()) {
        reportError(IndexOutOfRange, index->getBeginToken());
        return;
    }
    pushReadPart(elements[position], from_kept, read_only, index->getBeginToken());
}

void ExpressionEvaluator::visitInitializer(Kelvo::InitializerPtr const& node) {
    const Kelvo::TypePtr expected = expected_types.empty() ? nullptr : expected_types.back();
    Kelvo::ModelDeclPtr model = expected ? expected->asModelDeclaration() : nullptr;
    if (!model) {
        reportSilentFailure(Kelvo::ErrorCodes::ModelNotInitializable, node->getBeginToken());
        return;
    }
    if (!model->isInitializable()) {
        const Kelvo::Token begin = node->getBeginToken();
        if (error_reporter) {
            // The file of the initializer, whose text holds the position;
            // the model may be declared in another.
            error_reporter->reportError(
                Kelvo::ModelNotInitializable::create(begin.line, begin.column, model->getName(), currentSourceId()));
        }
        failed = true;
        return;
    }
    const std::vector<Kelvo::VarAssignPtr> attributes = model->findAttributesInOrder();
    std::vector<Kelvo::ExprPtr>& values = node->getElements();
    if (attributes.size() != values.size()) {
        reportSilentFailure(Kelvo::ErrorCodes::ModelNotInitializable, node->getBeginToken());
        return;
    }
    if (model->isConst()) {
        // A const model has one instance, shared by every use and read
        // elsewhere in whatever order: values written into it from here
        // would change what others read, as a block or a dotted line below a
        // const member would. It is refused the same way and left as it is.
        const Kelvo::Token begin = node->getBeginToken();
        if (error_reporter) {
            error_reporter->reportError(Kelvo::ReferencesAreReadOnly::create(
                begin.line, begin.column, model->getNameWithNamespace("."), currentSourceId()));
        }
        failed = true;
        return;
    }
    ObjectPtr instance = createInstance(model, nullptr);
    if (objectLimitExceeded()) {
        reportObjectLimit(node->getBeginToken(), currentSourceId());
        return;
    }
    if (building_kept) {
        kept_origins[instance.get()] = KeptOrigin{node->getBeginToken(), currentSourceId()};
    }
    const std::vector<Kelvo::TypePtr> types = Kelvo::detail::attributeTypesOf(*model, attributes);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Kelvo::VarAssignPtr& attribute = attributes[i];
        if (!acceptWith(values[i], types[i])) {
            return;
        }
        Any value = popValue();
        if (attribute && !attribute->compactSegments().empty()) {
            instance->setDynamic(std::string(attribute->compactSegments().front().lexeme), std::move(value));
        }
    }
    value_stack.emplace_back(std::move(instance));
}

void ExpressionEvaluator::applyReturnType(const Any& value, const Kelvo::TypePtr& type) {
    if (!value.isObject() || !type) {
        return;
    }
    ObjectPtr object = value.asObject();
    if (object && !object->type && type->isModelDeclaration()) {
        object->type = type->asModelDeclaration();
    }
}

void ExpressionEvaluator::visitCall(Kelvo::CallPtr const& node) {
    const Kelvo::ExprPtr callee = node->getCallee();
    const Kelvo::Token callee_end = callee ? callee->getEndToken() : node->getBeginToken();
    Kelvo::MethodDeclPtr method = node->getMethodDeclaration();
    if (!method) {
        reportMethodNotFound(callee_end, calleeName(callee, callee_end));
        return;
    }
    AnyVector args;
    if (!evaluateArguments(node->getArguments(), method->getParameters(), args)) {
        return;
    }
    std::optional<Any> result = method->isStatic() ? callStaticMethod(*method, args, callee_end)
                                                   : callObjectMethod(callee, *method, args, callee_end);
    if (!result) {
        return;
    }
    if (result->isUndefined()) {
        reportError(NoResult, callee_end);
        return;
    }
    applyReturnType(*result, method->getReturnType());
    keepResult(*result);
    value_stack.push_back(std::move(*result));
}

bool ExpressionEvaluator::evaluateArguments(std::vector<Kelvo::ExprPtr>& arguments, std::vector<ParamPtr>& parameters,
                                            AnyVector& args) {
    const bool typed = parameters.size() == arguments.size();
    args.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        Kelvo::TypePtr expected = typed && parameters[i] ? parameters[i]->getType() : nullptr;
        if (!acceptWith(arguments[i], expected)) {
            return false;
        }
        args.push_back(popValue());
    }
    return true;
}

std::optional<Any> ExpressionEvaluator::callStaticMethod(Kelvo::MethodDeclaration& method, const AnyVector& args,
                                                         const Kelvo::Token& callee_end) {
    Kelvo::ModelDeclPtr owner = method.getOwningModel();
    if (!owner) {
        SPDLOG_ERROR("Missing owning model on method declaration {}", method.getName());
        reportMethodNotFound(callee_end, method.getName());
        return std::nullopt;
    }
    const std::string key = owner->getNameWithNamespace("::") + "::" + method.getName();
    if (evaluator_context) {
        if (auto function = evaluator_context->findStaticMethod(key)) {
            return (*function)(args);
        }
    }
    return Any();
}

std::optional<Any> ExpressionEvaluator::callObjectMethod(const Kelvo::ExprPtr& callee, Kelvo::MethodDeclaration& method,
                                                         const AnyVector& args, const Kelvo::Token& callee_end) {
    ObjectPtr receiver;
    if (callee && callee->isConstant() && callee->asConstant()->getToken().type == Kelvo::TokenType::Identifier) {
        receiver = this_object;
    } else if (callee && callee->isMemberAccess()) {
        if (!acceptWith(callee->asMemberAccess()->getObject(), nullptr)) {
            return std::nullopt;
        }
        // A receiver that is no object (a number, after an analysis error)
        // answers no method: the call gives no result.
        const Any value = popValue();
        if (!value.isObject()) {
            reportError(NoResult, callee_end);
            return std::nullopt;
        }
        receiver = value.asObject();
    } else {
        SPDLOG_ERROR("Corrupt call");
        reportMethodNotFound(callee_end, calleeName(callee, callee_end));
        return std::nullopt;
    }
    return receiver ? receiver->callDynamic(method.getName(), args) : Any();
}

void ExpressionEvaluator::visitBinaryOp(Kelvo::BinaryOpPtr const& node) {
    // The chain's operations are applied bottom up along its spine, in one
    // loop: the innermost left operand first, then each right operand and its
    // operation, left to right. The spine goes on into a left operand that is
    // a valid operation; it is listed on `spines` above the entries of the
    // chains being evaluated around this one, and taken off on every way out.
    const std::size_t begin = spines.size();
    struct Listed {
        std::vector<const Kelvo::BinaryOp*>& spines;
        std::size_t begin;
        ~Listed() { spines.resize(begin); }
    } listed{spines, begin};
    for (const Kelvo::BinaryOp* at = node.get(); at;) {
        spines.push_back(at);
        const Kelvo::ExprPtr& lhs = at->lhsRef();
        const Kelvo::BinaryOp* next = lhs && lhs->isBinaryOp() ? static_cast<const Kelvo::BinaryOp*>(lhs.get())
                                                               : nullptr;
        at = next && next->isValid() ? next : nullptr;
    }
    const std::size_t end = spines.size();
    // A missing operand or overload fails the whole chain before any operand
    // is computed, the topmost first.
    for (std::size_t i = begin; i < end; ++i) {
        const Kelvo::BinaryOp& operation = *spines[i];
        if (!operation.lhsRef() || !operation.rhsRef()) {
            failed = true;
            return;
        }
        if (!isBuiltIn(operation)) {
            Kelvo::OpOverloadPtr overload = operation.getOverload();
            if (!overload || overload->getParameters().size() != 2) {
                reportMethodNotFound(operation.getOperatorToken(), operatorName(operation.getOperatorToken()));
                return;
            }
        }
    }
    const Kelvo::BinaryOp& bottom = *spines[end - 1];
    if (!acceptWith(bottom.lhsRef(), operandType(bottom, 0))) {
        return;
    }
    for (std::size_t i = end; i-- > begin;) {
        // Read before the operand is evaluated: its own chains grow the list.
        const Kelvo::BinaryOp& operation = *spines[i];
        const Kelvo::ExprPtr& rhs = operation.rhsRef();
        if (!acceptWith(rhs, operandType(operation, 1))) {
            value_stack.pop_back();
            return;
        }
        Any right = popValue();
        Any left = popValue();
        if (isBuiltIn(operation)) {
            applyPrimitiveBinaryOp(operation, std::move(left), std::move(right));
        } else {
            applyOverloadedBinaryOp(operation, std::move(left), std::move(right));
        }
        if (failed) {
            return;
        }
    }
}

bool ExpressionEvaluator::isBuiltIn(const Kelvo::BinaryOp& node) {
    const Kelvo::ExprPtr& lhs = node.lhsRef();
    const Kelvo::ExprPtr& rhs = node.rhsRef();
    return lhs && rhs && isPrimitive(lhs->typeRef()) && isPrimitive(rhs->typeRef());
}

Kelvo::TypePtr ExpressionEvaluator::operandType(const Kelvo::BinaryOp& node, std::size_t operand) {
    if (isBuiltIn(node)) {
        return operand == 0 ? node.lhsRef()->typeRef() : node.rhsRef()->typeRef();
    }
    const ParamPtr& parameter = node.getOverload()->getParameters()[operand];
    return parameter ? parameter->getType() : nullptr;
}

namespace {

// `op` applied to two operands of one kind; an operator other than +, - and *
// gives zero.
template <typename Number>
Number applyArithmetic(const std::string& op, Number a, Number b) {
    if (op == "+") {
        return a + b;
    }
    if (op == "-") {
        return a - b;
    }
    if (op == "*") {
        return a * b;
    }
    return Number{};
}

}  // namespace

void ExpressionEvaluator::applyPrimitiveBinaryOp(const Kelvo::BinaryOp& node, Any left, Any right) {
    if (!isNumber(left) || !isNumber(right)) {
        reportError(NoResult, node.getOperatorToken());
        return;
    }
    const Kelvo::TypePtr& lhs_type = node.lhsRef()->typeRef();
    const Kelvo::TypePtr& rhs_type = node.rhsRef()->typeRef();
    const std::string op = node.getOperator();
    if (op == "/") {
        const double divisor = right.asReal();
        if (divisor == 0.0) {
            reportError(DivisionByZero, node.getRhs()->getBeginToken());
            return;
        }
        value_stack.emplace_back(left.asReal() / divisor);
        return;
    }
    if (primitiveKind(lhs_type) == Kelvo::PrimitiveType::Int && primitiveKind(rhs_type) == Kelvo::PrimitiveType::Int &&
        left.isInt() && right.isInt()) {
        // Two's-complement arithmetic that wraps on overflow.
        const std::uint64_t result = applyArithmetic(op, static_cast<std::uint64_t>(left.asInt()),
                                                     static_cast<std::uint64_t>(right.asInt()));
        value_stack.emplace_back(static_cast<std::int64_t>(result));
        return;
    }
    value_stack.emplace_back(applyArithmetic(op, left.asReal(), right.asReal()));
}

void ExpressionEvaluator::applyOverloadedBinaryOp(const Kelvo::BinaryOp& node, Any left, Any right) {
    const Kelvo::OpOverloadPtr overload = node.getOverload();
    Any result;
    if (evaluator_context) {
        if (auto function = evaluator_context->findBinaryOperator(overload->toKey())) {
            result = (*function)(std::move(left), std::move(right));
        }
    }
    pushOperatorResult(std::move(result), *overload, node.getOperatorToken());
}

void ExpressionEvaluator::visitUnary(Kelvo::UnaryPtr const& node) {
    const Kelvo::ExprPtr operand = node->getOperand();
    if (!operand) {
        failed = true;
        return;
    }
    const Kelvo::TypePtr operand_type = operand->getType();
    if (isPrimitive(operand_type)) {
        if (!acceptWith(operand, operand_type)) {
            return;
        }
        Any value = popValue();
        const Kelvo::TypePtr own_type = node->getType();
        const bool is_real = isPrimitive(own_type) && primitiveKind(own_type) == Kelvo::PrimitiveType::Real;
        const bool is_int = isPrimitive(own_type) && primitiveKind(own_type) == Kelvo::PrimitiveType::Int;
        if (!is_real && !is_int) {
            reportMethodNotFound(node->getOperatorToken(), operatorName(node->getOperatorToken()));
            return;
        }
        if (!isNumber(value)) {
            reportError(NoResult, node->getOperatorToken());
            return;
        }
        if (is_int && value.isInt()) {
            const auto v = static_cast<std::uint64_t>(value.asInt());
            value_stack.emplace_back(static_cast<std::int64_t>(std::uint64_t{0} - v));
            return;
        }
        value_stack.emplace_back(-value.asReal());
        return;
    }

    Kelvo::OpOverloadPtr overload = node->getOverload();
    if (!overload || overload->getParameters().size() != 1) {
        reportMethodNotFound(node->getOperatorToken(), operatorName(node->getOperatorToken()));
        return;
    }
    const ParamPtr& parameter = overload->getParameters().front();
    if (!acceptWith(operand, parameter ? parameter->getType() : nullptr)) {
        return;
    }
    Any value = popValue();
    Any result;
    if (evaluator_context) {
        if (auto function = evaluator_context->findUnaryOperator(overload->toKey())) {
            result = (*function)(value);
        }
    }
    pushOperatorResult(std::move(result), *overload, node->getOperatorToken());
}

void ExpressionEvaluator::pushOperatorResult(Any result, const Kelvo::OperatorOverload& overload,
                                             const Kelvo::Token& operator_token) {
    if (result.isUndefined()) {
        reportError(NoResult, operator_token);
        return;
    }
    applyReturnType(result, overload.getReturnType());
    keepResult(result);
    value_stack.push_back(std::move(result));
}

}  // namespace Kelvo::Core
