#pragma once

#include <kelvo/Any.h>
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
    // never empty.
    ObjectPtr createInstance(const Kelvo::ModelDeclPtr& model, ObjectPtr owner);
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
    std::string currentSourceId() const;
    // Accepts `expression` with `expected` on top of `expected_types`; false on failure.
    bool acceptWith(const Kelvo::ExprPtr& expression, const Kelvo::TypePtr& expected);
    // Accepts two operands in turn; on failure neither value is left behind.
    bool acceptOperands(const Kelvo::ExprPtr& first, const Kelvo::TypePtr& first_expected, const Kelvo::ExprPtr& second,
                        const Kelvo::TypePtr& second_expected);
    Any popValue();
    // Evaluates the value of a document-level assignment in place, refusing one
    // that is already being evaluated (values that refer to each other).
    void evaluateDocumentValue(const Kelvo::VarAssignPtr& assignment, const Kelvo::Token& use_token);
    void visitNumber(const Kelvo::ConstantPtr& node, const Kelvo::Token& token);
    static void applyReturnType(const Any& value, const Kelvo::TypePtr& type);
    // The steps of a binary operation: built-in arithmetic on two primitive
    // operands, or the operator overload that analysis resolved.
    void evalPrimitiveBinaryOp(const Kelvo::BinaryOp& node, const Kelvo::ExprPtr& lhs, const Kelvo::ExprPtr& rhs);
    void evalOverloadedBinaryOp(const Kelvo::BinaryOp& node, const Kelvo::ExprPtr& lhs, const Kelvo::ExprPtr& rhs);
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
    // The factory found for each model so far: every instance of a model
    // would otherwise walk its extends chain and build its qualified names
    // again. Dropped when the registry changes size.
    std::unordered_map<Kelvo::ModelDeclPtr, std::optional<FactoryMethod>> factory_cache;
    std::size_t factory_cache_registry_size = 0;
};

}  // namespace Kelvo::Core
