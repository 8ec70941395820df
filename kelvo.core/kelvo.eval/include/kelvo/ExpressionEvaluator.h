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
    // variables that hold objects are made afresh at every use).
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
    std::unordered_map<Kelvo::ModelDeclPtr, ObjectPtr>& getConstInstances();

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
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    Kelvo::DocPtr current_document;
    bool failed = false;

private:
    void reportError(error_code_t code, const Kelvo::Token& token);
    // A failure that analysis normally reports itself; reported here only
    // when the load has no error at all.
    void reportSilentFailure(error_code_t code, const Kelvo::Token& token);
    // A name or member read that finds no value, named by `name`; reported
    // only when the load has no error at all.
    void reportNoValue(const Kelvo::Token& token, const std::string& name);
    // A method or operator that cannot be run, named by `name`: analysis
    // normally reports it itself, so it is reported here only when the load
    // has no error at all.
    void reportMethodNotFound(const Kelvo::Token& token, const std::string& name);
    std::string currentSourceId() const;
    // Accepts `expression` with `expected` on top of `expected_types`; false on failure.
    bool acceptWith(const Kelvo::ExprPtr& expression, const Kelvo::TypePtr& expected);
    // Accepts two operands in turn; on failure neither value is left behind.
    bool acceptOperands(const Kelvo::ExprPtr& first, const Kelvo::TypePtr& first_expected, const Kelvo::ExprPtr& second,
                        const Kelvo::TypePtr& second_expected);
    Any popValue();
    // The value of a document-level variable where it is used: Undefined for
    // one that analysis rejected; a number, truth value or text computed once
    // per evaluation; any other value computed in place at each use, so that
    // each use gets objects of its own.
    void evaluateDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token);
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
    void visitNumber(const Kelvo::ConstantPtr& node, const Kelvo::Token& token);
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
    std::size_t objects_made = 0;
    bool object_limit_reported = false;
    // The factory found for each model so far: every instance of a model
    // would otherwise walk its extends chain and build its qualified names
    // again. Dropped when the registry changes size.
    std::unordered_map<Kelvo::ModelDeclPtr, std::optional<FactoryMethod>> factory_cache;
    std::size_t factory_cache_registry_size = 0;
};

}  // namespace Kelvo::Core
