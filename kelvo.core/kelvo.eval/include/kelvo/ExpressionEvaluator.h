#pragma once

#include <kelvo/Any.h>
#include <kelvo/Limits.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/Node.h>
#include <kelvo/Position.h>
#include <kelvo/Token.h>
#include <kelvo/Object.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo::Core {

// Computes the value of one expression of an analysed model. A stack machine:
// each visit leaves exactly one value on `value_stack`, or sets `failed` and
// leaves none; `expected_types` tells a sub-expression which type it should give.
class ExpressionEvaluator : public Kelvo::NodeVisitor {
public:
    ExpressionEvaluator(std::shared_ptr<EvaluatorContext> evaluator_context,
                        std::shared_ptr<Kelvo::ErrorReporter> error_reporter);
    ~ExpressionEvaluator() override;

    // The value of `expression`, or Undefined when it is invalid or failed.
    Any evaluate(const Kelvo::NodePtr& expression, const Kelvo::TypePtr& expected);

    // A new instance of `model` (the shared instance for a constant model);
    // never empty. Every new instance counts towards the object limit.
    ObjectPtr createInstance(const Kelvo::ModelDeclPtr& model, ObjectPtr owner);

    // The most objects one evaluation makes (values of document-level
    // variables that hold objects are copied afresh at every use that keeps
    // them; the one value each is copied from is not counted).
    static constexpr std::size_t max_objects = Kelvo::Limits::max_objects;
    // The document-level values that take fresh objects, nested in one
    // another (x is P: {y}, y is P: {z}, ...), are evaluated in place on the
    // native stack: deeper than this is refused with NestingTooDeep.
    static constexpr std::size_t max_document_value_nesting = 512;
    bool objectLimitExceeded() const { return objects_made > max_objects; }
    // Reports ObjectLimitExceeded at `token` of `source_id`, once per evaluation.
    void reportObjectLimit(const Kelvo::Token& token, const std::string& source_id);
    std::optional<FactoryMethod> findFactory(const Kelvo::ModelDeclPtr& model);

    void setCurrentDocument(const Kelvo::DocPtr& document);
    // The one instance of each const model made so far, in the order they were made.
    const std::vector<ObjectPtr>& getConstInstances() const;
    // Whether `annotation` is not yet attached to `target`, an object of a
    // const model's one instance, and records it as attached: every holder
    // of the instance walks to the same objects, and each annotation is
    // carried once.
    bool firstConstAnnotation(const ObjectPtr& target, const Kelvo::Annotation* annotation);

    void visitConstant(Kelvo::ConstantPtr const& node) override;
    void visitCall(Kelvo::CallPtr const& node) override;
    void visitMemberAccess(Kelvo::MemberAccessPtr const& node) override;
    void visitArray(Kelvo::ArrayPtr const& node) override;
    void visitUnary(Kelvo::UnaryPtr const& node) override;
    void visitBinaryOp(Kelvo::BinaryOpPtr const& node) override;
    void visitIndexing(Kelvo::IndexingPtr const& node) override;
    void visitInitializer(Kelvo::InitializerPtr const& node) override;

    std::deque<Any> value_stack;
    ObjectPtr this_object;
    std::shared_ptr<EvaluatorContext> evaluator_context;
    std::deque<Kelvo::TypePtr> expected_types;
    std::unordered_map<Kelvo::ModelDeclPtr, ObjectPtr> const_instances;
    std::vector<ObjectPtr> const_instances_made;
    // The annotations attached to the objects of const instances, by object;
    // each object is kept with them, so that no other takes its address.
    struct ConstAnnotations {
        ObjectPtr object;
        std::unordered_set<const Kelvo::Annotation*> attached;
    };
    std::unordered_map<const Object*, ConstAnnotations> const_annotations;
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    Kelvo::DocPtr current_document;
    bool failed = false;

private:
    // The spines of the operator chains being evaluated, each chain's above
    // those of the chains that hold it as an operand: one list for the whole
    // evaluation, where a list per chain would be made and freed per value.
    std::vector<const Kelvo::BinaryOp*> spines;

    void reportError(error_code_t code, const Kelvo::Token& token);
    // A failure that analysis normally reports itself; reported here only
    // when the load has no error at all.
    void reportSilentFailure(error_code_t code, const Kelvo::Token& token);
    // A name or member read that finds no value, named by `name`; not
    // reported when the member read, by `declaration`, was reported already
    // (in the instance read, when `name` is the path from the current object
    // to it), nor, when the member is unknown, after any other error.
    void reportNoValue(const Kelvo::Token& token, const std::string& name, const Kelvo::NodePtr& declaration,
                       bool name_is_path = false);
    // A method or operator that cannot be run, named by `name`: analysis
    // normally reports it itself, so it is reported here only when the load
    // has no error at all.
    void reportMethodNotFound(const Kelvo::Token& token, const std::string& name);
    std::string currentSourceId() const;
    // Accepts `expression` with `expected` on top of `expected_types`; false
    // on failure. With `read_only`, the value is only read from (the object
    // of a member access, the array of an indexing): a document-level value
    // may then be given as it is kept, not copied (see pushed_kept).
    bool acceptWith(const Kelvo::ExprPtr& expression, const Kelvo::TypePtr& expected, bool read_only = false);
    Any popValue();
    // The value of a document-level variable where it is used: Undefined for
    // one that analysis rejected; a number, truth value or text computed once
    // per evaluation; any other value computed once into a kept value and
    // copied at each use that keeps it, so that each use gets objects of its
    // own (a use that only reads a member or an element copies only what it
    // reads). `read_only` as for acceptWith.
    void evaluateDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token, bool read_only);
    // Pushes the value of the const model or document-level value that the
    // start of a dotted name, ending at `node`, stands for; false when
    // `found` is neither.
    bool pushPathStart(const Kelvo::MemberAccess& node, const Kelvo::NodePtr& found, bool read_only);
    // The object-holding value of a document-level variable, from its kept
    // value: built at its first use, in place (so that it nests as deep as
    // computing it in place would), and given again wherever computing it in
    // place would nest no deeper than the limit. Where it would, or where it
    // was never built (its computation failed, or it writes the fields of a
    // const model's instance), it is computed in place as at first.
    void useKeptDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token, bool read_only);
    // Pushes a value, a member or an element read from a value; one that is
    // (part of) a kept value (`from_kept`) as it is within a kept value being
    // built or for a use that only reads it (see pushed_kept), else copied.
    void pushReadPart(Any part, bool from_kept, bool read_only, const Kelvo::Token& use_token);
    // `value` with every object of a kept value in it copied, in a loop (kept
    // values nest deep); the copies count towards the object limit, which
    // stops the copy and is reported where the object copied is written (at
    // `use_token` for one a method made). Undefined on that stop.
    Any copyKeptValue(const Any& value, const Kelvo::Token& use_token);
    bool isKeptObject(const Any& value) const;
    // A result of a method or operator computed for a kept value: a new
    // object of it (one that has no owner and no name) is copied with it.
    void keepResult(const Any& value);
    // Computes, innermost first and in one loop, the numbers, truth values
    // and texts among the document-level variables that `assignment` depends
    // on, itself included, so that no chain of them nests on the stack.
    void computeDocumentValuesUnder(const Kelvo::VarAssignPtr& assignment);
    // The document-level variables an expression of `document` names.
    void collectDocumentValuesUsed(const Kelvo::ExprPtr& expression, const Kelvo::DocPtr& document,
                                   std::vector<Kelvo::VarAssignPtr>& used);
    // Evaluates the value in place, in the variable's own document, with its
    // declared type as expected type and no object for `this`; refuses one
    // already being evaluated (values that refer to each other).
    void evaluateDocumentValueInPlace(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token);
    void visitNumber(const Kelvo::ConstantPtr& node);
    static void applyReturnType(const Any& value, const Kelvo::TypePtr& type);
    // The steps of a binary operation: built-in arithmetic on two primitive
    // operands, or the operator overload that analysis resolved, applied to
    // the operands' values.
    static bool isBuiltIn(const Kelvo::BinaryOp& node);
    // The expected type of the left (0) or right (1) operand; an operation
    // that is not built in has its overload of two parameters.
    static Kelvo::TypePtr operandType(const Kelvo::BinaryOp& node, std::size_t operand);
    void applyPrimitiveBinaryOp(const Kelvo::BinaryOp& node, Any left, Any right);
    void applyOverloadedBinaryOp(const Kelvo::BinaryOp& node, Any left, Any right);
    // Pushes the result of an operator overload, reporting a missing one.
    void pushOperatorResult(Any result, const Kelvo::OperatorOverload& overload, const Kelvo::Token& operator_token);
    // The steps of a call: its arguments, each with its parameter's type when
    // the counts agree (false on failure), then the method of the model or of
    // the receiver. A call step gives no value on a failure it has reported,
    // and Undefined when the method gives no result.
    bool evaluateArguments(std::vector<Kelvo::ExprPtr>& arguments, std::vector<ParamPtr>& parameters, AnyVector& args);
    std::optional<Any> callStaticMethod(Kelvo::MethodDeclaration& method, const AnyVector& args,
                                        const Kelvo::Token& callee_end);
    std::optional<Any> callObjectMethod(const Kelvo::ExprPtr& callee, Kelvo::MethodDeclaration& method,
                                        const AnyVector& args, const Kelvo::Token& callee_end);

    // The document-level values under evaluation, innermost last; a short
    // list (the nesting is bounded), so a scan finds a repeat.
    std::vector<const Kelvo::VarAssignment*> document_values_in_progress;
    // The computed numbers, truth values and texts of document-level
    // variables (Undefined where the computation failed), and the variables
    // whose dependencies were walked already.
    std::unordered_map<const Kelvo::VarAssignment*, Any> document_values;
    std::unordered_set<const Kelvo::VarAssignment*> document_values_walked;
    // The kept values of object-holding document-level variables, each with
    // how deep computing it in place nests (itself counted). A kept value may
    // share parts with others: it is never handed out, only read or copied.
    struct KeptValue {
        Any value;
        std::size_t height = 0;
    };
    std::unordered_map<const Kelvo::VarAssignment*, KeptValue> kept_values;
    // The object-holding document-level variables whose computation failed,
    // each with the least nesting it failed at: it fails again at that
    // nesting or deeper, and that failure is reported already.
    std::unordered_map<const Kelvo::VarAssignment*, std::size_t> failed_values;
    // How many values were refused for passing the nesting limit: only such
    // a failure depends on the nesting of the use.
    std::size_t nesting_refusals = 0;
    // The objects made for kept values (copied at each use that keeps them),
    // held while the evaluator lives; those of a build not finished yet wait
    // in kept_pending until it succeeds (a failed build drops its own).
    std::unordered_set<const Object*> kept_objects;
    std::vector<ObjectPtr> kept_object_holds;
    std::vector<ObjectPtr> kept_pending;
    // Where each kept object of an initializer is written (its first token
    // and file): a copy that passes the object limit is reported there, as
    // making that object in place would be.
    struct KeptOrigin {
        Kelvo::Token token;
        std::string source_id;
    };
    std::unordered_map<const Object*, KeptOrigin> kept_origins;
    // While a kept value is built: values of other variables are given as
    // they are kept, objects made are kept objects (not counted towards the
    // limit: each is made once per variable), and a build that writes a const
    // model's instance cannot be kept.
    bool building_kept = false;
    bool build_not_keepable = false;
    // The deepest nesting of document-level values reached so far, for the
    // height of the kept value being built.
    std::size_t deepest_in_progress = 0;
    // Set by a visit that pushed (part of) a kept value as it is kept, for a
    // read-only use; cleared by every other.
    bool pushed_kept = false;
    bool read_only_use = false;
    // Told to the object of a member access as it is visited: whether it is
    // part of a dotted name whose start was resolved at the whole name
    // (path_start is the access or first name that start ends at, with what
    // it stands for; null when no start names a declaration), or part of an
    // access that is no dotted name, which needs no resolving.
    enum class PathPart { None, OfPath, NotPath };
    PathPart path_part = PathPart::None;
    const Kelvo::Expression* path_start = nullptr;
    Kelvo::NodePtr path_start_found;
    std::size_t objects_made = 0;
    bool object_limit_reported = false;
    // The factory found for each model so far: every instance of a model
    // would otherwise walk its extends chain and build its qualified names
    // again. Dropped when the registry changes size.
    std::unordered_map<Kelvo::ModelDeclPtr, std::optional<FactoryMethod>> factory_cache;
    std::size_t factory_cache_registry_size = 0;
    // How many members the instances of `model` hold: the members declared
    // along its chain of bases and the chains of its traits, by name; kept
    // by model.
    std::size_t fieldsOf(Kelvo::ModelDeclaration* model);
    std::unordered_map<Kelvo::ModelDeclaration const*, std::size_t> field_counts;
};

}  // namespace Kelvo::Core
