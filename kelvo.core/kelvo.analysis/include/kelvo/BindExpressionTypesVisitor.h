#pragma once

#include <kelvo/Node.h>
#include <kelvo/Position.h>
#include <kelvo/ReusedLists.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {
class Error;
class ErrorReporter;
namespace detail {
class ChainRecords;
class KeptTakings;
}  // namespace detail
namespace Analysis {
class AnalysisContext;
}

// Gives every expression of every model file a type: literals, names, member
// accesses, calls, operators, indexing, arrays and initializers; checks each
// assignment value against the type its left-hand path declares. The last pass
// of every analysis.
class BindExpressionTypesVisitor : public NodeVisitor {
public:
    BindExpressionTypesVisitor(std::shared_ptr<Analysis::AnalysisContext> analysis_context,
                               std::shared_ptr<ErrorReporter> reporter);
    ~BindExpressionTypesVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitConstant(ConstantPtr const& node) override;
    void visitCall(CallPtr const& node) override;
    void visitMemberAccess(MemberAccessPtr const& node) override;
    void visitArray(ArrayPtr const& node) override;
    void visitUnary(UnaryPtr const& node) override;
    void visitBinaryOp(BinaryOpPtr const& node) override;
    void visitIndexing(IndexingPtr const& node) override;
    void visitAnnotation(AnnotationPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;
    void visitInitializer(InitializerPtr const& node) override;

    // Types `assignments`, copies of a trait's own assignments, in the
    // trait's own scope, as a model that takes the trait on sees its names.
    // Analysis types a trait only through such models; tools that read the
    // names a trait body uses type copies of it this way.
    void typeInTraitScope(ModelDeclPtr const& trait, std::vector<VarAssignPtr> const& assignments);

    // For a walk that refuses no taking or line and records no path, as the
    // analysis's last pass: the context's models are then read once for all
    // that the walk asks of every model (the most dots of a recorded path,
    // the refused takings and lines), when it first asks any of it.
    void surveyModelsOnce() { survey_once = true; }

private:
    void reportErrorAtToken(error_code_t code, Token const& token);
    // A value that does not fit `wanted`, at its first token: a whole value
    // `{ ... }` is named by the member or type at fault.
    void reportMismatch(Expression& value, TypePtr const& wanted);
    // A mismatch at `token` whose text names it.
    void reportMismatchText(Token const& token, std::string text);
    void report(std::shared_ptr<Error> error);
    std::string currentSourceId() const;
    // VarAssignment::isInheritedSymbol.
    bool redefinesInherited(VarAssignment& node);
    // The model whose members are being typed: the type of the last element
    // of the visit path's owner path; empty when there is none.
    ModelDeclPtr ownerScope() const;
    // The type of the last element of the owner path and that element's node.
    TypePtr ownerType(NodePtr* node_out) const;
    // The first overload, in document order, of the operator with this many
    // operands that accepts the operand types (`rhs` empty for a unary one).
    OpOverloadPtr findOverload(TokenType op_type, TypePtr const& lhs, TypePtr const& rhs);
    // Types a model's annotations, trait implementations and members, then
    // its base through it; the visit of a model that is no trait.
    void typeModel(ModelDeclPtr const& node);
    // Types one operation of a chain whose left operand is typed already.
    void bindOperation(BinaryOpPtr const& node);
    void setCurrentDocument(DocPtr document);
    // The steps of typing a call: its method by the callee's kind, then the
    // argument count and the arguments.
    void bindMethod(CallPtr const& node, MethodDeclPtr const& method);
    void rejectCallee(CallPtr const& node, ExprPtr const& callee);
    void bindStaticCall(CallPtr const& node, MemberAccessPtr const& access);
    void bindObjectMethodCall(CallPtr const& node, MemberAccessPtr const& access);
    void bindOwnerMethodCall(CallPtr const& node, ConstantPtr const& constant);
    void checkArgumentCount(CallPtr const& node, ExprPtr const& callee, std::vector<ExprPtr> const& arguments,
                            std::size_t parameter_count);
    void bindArguments(CallPtr const& node, std::vector<ExprPtr> const& arguments,
                       std::vector<ParamPtr> const& parameters);
    // The steps of typing a member access: a path naming a document-level
    // constant or variable, else the object's model, else the declaration
    // the whole path names.
    bool bindConstOrVarPath(MemberAccess& node);
    void visitObjectOf(MemberAccess& node, ExprPtr const& object);
    ModelDeclPtr bindObjectModel(MemberAccess& node, ExprPtr const& object);
    VarAssignPtr findPathDeclaration(MemberAccess& node, Expression& object, ModelDeclaration& model);
    // The declaration a holder of the read member gives it on a dotted or
    // nested line (`h.w becomes W2`), the outermost holder first: the owner
    // model, then the model of each object up the dotted name. Empty when
    // none does, the member's own model then answers.
    VarAssignPtr findHolderDeclaration(MemberAccess& node);
    // `declaration` of the path `segments` from `first` on in `model`, or
    // where it is a line of a taking the analysis refused, the narrowest
    // kept line of the path.
    VarAssignPtr keptBeside(ModelDeclaration& model, VarAssignPtr declaration, TokenVector const& segments,
                            std::size_t first);
    // The most dots in a path any model records: no holder further up a
    // dotted name than that can name its member.
    std::size_t mostDotsInAnyModel();
    // `first`, the first line typing `member` of `model`, unless it is a line
    // refused as declaring the member again: the first declaration then.
    VarAssignPtr unlessRefusedOwnLine(ModelDeclaration& model, Token const& member, VarAssignPtr first);
    // `found`, the line a read of the member `key` of `model` meets, unless
    // it is a narrowing the analysis refused: the line that stands then.
    VarAssignPtr unlessRefusedNarrowing(ModelDeclaration& model, VarAssignPtr found, std::string_view key);
    // Whether `line`, a trait's narrowing met by a read of `model` (no
    // trait), is refused by every taking of its trait the analysis kept along
    // the model's chain, there being one.
    bool refusedByEveryKeptTaking(ModelDeclaration& model, VarAssignment& line);
    // The line that types `member` of `model` as the model's own lines read
    // it: `declaration`, unless a trait the model or one of its bases takes
    // narrows the member further (`a becomes S` in the trait over `a is P`).
    VarAssignPtr narrowedByTraits(ModelDeclaration& model, Token const& member, VarAssignPtr declaration);
    // `declaration`, unless it is a trait's line that `model` (no trait)
    // holds through no taking the analysis kept while a kept taking or the
    // model's chain declares `key`: that line then types the read.
    VarAssignPtr unlessOfRefusedTaking(ModelDeclaration& model, VarAssignPtr declaration, std::string const& key);

    std::shared_ptr<ErrorReporter> reporter;
    std::shared_ptr<Analysis::AnalysisContext> analysis_context;
    DocPtr current_document;
    TopoPathPtr visit_path;
    PrimitiveTypePtr real_type;
    PrimitiveTypePtr string_type;
    PrimitiveTypePtr bool_type;
    PrimitiveTypePtr int_type;
    // Built at the first operator on model values; lives for this pass only,
    // during which no overload enters or leaves a document.
    struct OverloadCache;
    std::unique_ptr<OverloadCache> overload_cache;
    std::optional<std::size_t> most_dots_in_any_model;
    // Reads every model of the context for what mostDotsInAnyModel and
    // findAnyTakingRefused answer: for the refusals too when `refusals`.
    void surveyModels(bool refusals);
    bool survey_once = false;
    // Whether the analysis refused a taking of a trait anywhere: without
    // one, no read looks further (most loads).
    bool anyTakingRefused() { return any_taking_refused ? *any_taking_refused : findAnyTakingRefused(); }
    bool findAnyTakingRefused();
    std::optional<bool> any_taking_refused;
    // Whether a model refused one of its own lines as declaring its member
    // again: found with the refused takings.
    bool anyOwnLineRefused() {
        if (!any_taking_refused) {
            findAnyTakingRefused();
        }
        return any_own_line_refused;
    }
    bool any_own_line_refused = false;
    // The lines the analysis kept beside its refused takings.
    std::unique_ptr<detail::KeptTakings> kept_takings;

    // A model of a document whose typing (its members, then its base models)
    // reported no error binds the same types and reports nothing when it is
    // typed again as the base of another model, as long as its visit path
    // ran in no circle that ends above it; such a typing is done once per pass. Kept per model: the model
    // itself (so that its address stays its own) and the current document
    // that its typing left behind, if it set one.
    struct TypedModel {
        ModelDeclPtr model;
        DocPtr end_document;
        bool sets_document = false;
    };
    std::unordered_map<ModelDeclaration const*, TypedModel> typed_models;
    // The models being typed, each with its place on the visit path; and
    // the lowest such place at which a model's typing met a model already
    // open (a circle of base or nested models), since the innermost open
    // typing began. A typing that met no circle ending above its own model
    // walked what a typing of the model alone walks, and may be kept.
    static constexpr std::size_t no_loop = static_cast<std::size_t>(-1);
    std::unordered_map<ModelDeclaration const*, std::size_t> open_models;
    // Entries of open_models given back when their typing ended, each taken
    // again by the next model opened: a model's typing allocates no entry.
    std::vector<std::unordered_map<ModelDeclaration const*, std::size_t>::node_type> spare_open_models;
    // The spines of the operations being typed (an operand may hold more).
    ReusedLists<BinaryOpPtr> spines;
    std::size_t lowest_loop = no_loop;
    // Whether a line redefines an attribute of its model's base, asked of
    // every valued line, is answered from an index of the base chains.
    std::unique_ptr<detail::ChainRecords> chain_records;
    // The one-segment path of a bare name looked up in the owner model,
    // reused from name to name so that a lookup costs no allocation.
    TokenVector name_segment;
    // The dotted name (a member access made of names only, or such a call's
    // callee) whose first name is being looked up: an unknown first name is
    // reported under the whole dotted name.
    MemberAccess const* dotted_name = nullptr;
    // What was reported (code, place and text): a line typed once for each
    // model that takes it on (a trait's) is one fault, reported once.
    std::unordered_set<std::string> reported;
    std::size_t errors_reported = 0;
    std::size_t document_changes = 0;
};

}  // namespace Kelvo
