#include <kelvo/BindExpressionTypesVisitor.h>

#include "TraitChain.h"
#include "AssignmentPaths.h"
#include "ChainRecords.h"
#include "InitializerFit.h"
#include "KeptTakings.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/InitializerType.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VisitedSet.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo {

namespace {
// An operation on model values takes the type of the overload that serves it.
template <class Operation>
bool bindOverload(Operation const& node, OpOverloadPtr const& overload) {
    if (!overload) {
        return false;
    }
    node->setType(overload->getReturnType());
    node->setOverload(overload);
    return true;
}
}  // namespace

// The overloads of every document, grouped by operator and operand count in
// document order, so that a lookup tries only the candidates that can match;
// and the answer per operand types, for the types that stay the same objects
// through the pass (models and primitives). Each cached answer holds its
// operand types, so that no key can outlive the object it names.
struct BindExpressionTypesVisitor::OverloadCache {
    struct Key {
        TokenType op_type;
        Type const* lhs;
        Type const* rhs;
        bool operator==(Key const& other) const {
            return op_type == other.op_type && lhs == other.lhs && rhs == other.rhs;
        }
    };
    struct KeyHash {
        std::size_t operator()(Key const& key) const {
            std::size_t h = std::hash<int>()(static_cast<int>(key.op_type));
            h = h * 31 + std::hash<Type const*>()(key.lhs);
            return h * 31 + std::hash<Type const*>()(key.rhs);
        }
    };
    struct Answer {
        TypePtr lhs;
        TypePtr rhs;
        OpOverloadPtr overload;
    };
    // Candidates per (operator, operand count), each list in document order.
    std::map<std::pair<TokenType, std::size_t>, std::vector<OpOverloadPtr>> candidates;
    std::unordered_map<Key, Answer, KeyHash> answers;
};

namespace {
bool acceptsOperand(TypePtr const& operand, ParamPtr const& parameter) {
    if (!operand || !parameter) {
        return false;
    }
    TypePtr parameter_type = parameter->getType();
    return parameter_type && operand->isAssignableTo(parameter_type);
}

// Types whose object identity is stable for the whole pass.
bool cacheableType(TypePtr const& type) { return !type || type->isModelDeclaration() || type->isPrimitiveType(); }
}  // namespace

OpOverloadPtr BindExpressionTypesVisitor::findOverload(TokenType op_type, TypePtr const& lhs, TypePtr const& rhs) {
    if (!analysis_context) {
        return nullptr;
    }
    if (!overload_cache) {
        overload_cache = std::make_unique<OverloadCache>();
        for (auto const& document : analysis_context->findAllDocuments()) {
            for (auto const& member : document->getMembers()) {
                OpOverloadPtr overload = member ? member->asOperatorOverload() : nullptr;
                if (!overload) {
                    continue;
                }
                const std::size_t count = overload->getParameters().size();
                if (count == 1 || count == 2) {
                    overload_cache->candidates[{overload->getOperatorToken().type, count}].push_back(overload);
                }
            }
        }
    }
    const bool cacheable = cacheableType(lhs) && cacheableType(rhs);
    const OverloadCache::Key key{op_type, lhs.get(), rhs.get()};
    if (cacheable) {
        if (auto it = overload_cache->answers.find(key); it != overload_cache->answers.end()) {
            return it->second.overload;
        }
    }
    OpOverloadPtr found;
    auto list = overload_cache->candidates.find({op_type, rhs ? 2 : 1});
    if (list != overload_cache->candidates.end()) {
        for (auto const& overload : list->second) {
            auto& parameters = overload->getParameters();
            if (acceptsOperand(lhs, parameters[0]) && (!rhs || acceptsOperand(rhs, parameters[1]))) {
                found = overload;
                break;
            }
        }
    }
    if (cacheable) {
        overload_cache->answers.emplace(key, OverloadCache::Answer{lhs, rhs, found});
    }
    return found;
}

BindExpressionTypesVisitor::BindExpressionTypesVisitor(std::shared_ptr<Analysis::AnalysisContext> analysis_context,
                                                       std::shared_ptr<ErrorReporter> reporter)
    : reporter(std::move(reporter)),
      analysis_context(std::move(analysis_context)),
      real_type(PrimitiveType::create(PrimitiveType::Real)),
      string_type(PrimitiveType::create(PrimitiveType::String)),
      bool_type(PrimitiveType::create(PrimitiveType::Bool)),
      int_type(PrimitiveType::create(PrimitiveType::Int)),
      kept_takings(std::make_unique<detail::KeptTakings>()) {}

bool BindExpressionTypesVisitor::redefinesInherited(VarAssignment& node) {
    ModelDeclPtr model = node.getOwningModel();
    ModelDeclPtr base = model ? model->getExtends() : nullptr;
    if (!base) {
        return false;
    }
    if (!chain_records) {
        chain_records = std::make_unique<detail::ChainRecords>();
    }
    return chain_records->isExtendedSymbol(*base, detail::fullPathOf(node));
}

BindExpressionTypesVisitor::~BindExpressionTypesVisitor() {
    int_type.reset();
    bool_type.reset();
    string_type.reset();
    real_type.reset();
    visit_path.reset();
    current_document.reset();
    analysis_context.reset();
    reporter.reset();
}

std::string BindExpressionTypesVisitor::currentSourceId() const {
    return current_document ? current_document->getSourceId() : std::string("<null>");
}

void BindExpressionTypesVisitor::report(std::shared_ptr<Error> error) {
    ++errors_reported;
    auto with_text = std::dynamic_pointer_cast<StringParameterError>(error);
    std::string key = std::to_string(error->getErrorCode()) + ':' + std::to_string(error->getLine()) + ':' +
                      std::to_string(error->getColumn()) + ':' + error->getSourceId() + ':' +
                      (with_text ? with_text->getStringParameter() : std::string());
    if (!reported.insert(std::move(key)).second) {
        return;
    }
    if (reporter) {
        reporter->reportError(std::move(error));
    } else if (analysis_context && analysis_context->getErrorReporter()) {
        analysis_context->getErrorReporter()->reportError(std::move(error));
    }
}

void BindExpressionTypesVisitor::reportErrorAtToken(error_code_t code, Token const& token) {
    const std::string source_id = currentSourceId();
    std::shared_ptr<Error> error;
    if (code == ErrorCodes::VariableNotFound) {
        error = VariableNotFound::create(token.line, token.column, source_id, token.lexeme);
    } else if (code == ErrorCodes::MemberNotFound) {
        error = MemberNotFound::create(token, source_id);
    } else {
        error = Error::create(code, token.line, token.column, source_id);
    }
    report(error);
}

void BindExpressionTypesVisitor::reportMismatch(Expression& value, TypePtr const& wanted) {
    Token const& token = value.getBeginToken();
    std::string text;
    if (value.getNodeType() == NodeType::Initializer) {
        text = detail::initializerRefusal(static_cast<Initializer&>(value), wanted);
    }
    if (text.empty()) {
        reportErrorAtToken(ErrorCodes::TypeMismatch, token);
    } else {
        reportMismatchText(token, std::move(text));
    }
}

void BindExpressionTypesVisitor::reportMismatchText(Token const& token, std::string text) {
    report(StringParameterError::create(ErrorCodes::TypeMismatch, token.line, token.column, currentSourceId(),
                                        std::move(text)));
}

TypePtr BindExpressionTypesVisitor::ownerType(NodePtr* node_out) const {
    if (!visit_path) {
        return nullptr;
    }
    // The owner path's last element read in place: making the owner path
    // would hand the visit path's elements over to a shared chunk each time.
    const std::size_t owner_length = visit_path->getOwnerLength();
    if (owner_length == 0) {
        return nullptr;
    }
    auto const& last = visit_path->elementAt(owner_length - 1);
    if (node_out) {
        *node_out = last.node;
    }
    return last.getType();
}

ModelDeclPtr BindExpressionTypesVisitor::ownerScope() const {
    TypePtr type = ownerType(nullptr);
    return type ? type->asModelDeclaration() : nullptr;
}

// ---- declarations ----------------------------------------------------------

void BindExpressionTypesVisitor::visitDocument(DocPtr const& node) {
    if (!node) {
        return;
    }
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member && (member->isModelDeclaration() || member->isVarAssignment())) {
            member->accept(*this);
        }
    }
}

void BindExpressionTypesVisitor::setCurrentDocument(DocPtr document) {
    current_document = std::move(document);
    ++document_changes;
}

void BindExpressionTypesVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    // A trait is typed where a model takes it on: through its implementations,
    // or as the base of a model that extends it.
    if (!node || node->isTrait()) {
        return;
    }
    typeModel(node);
}

void BindExpressionTypesVisitor::typeModel(ModelDeclPtr const& node) {
    if (auto typed = typed_models.find(node.get()); typed != typed_models.end()) {
        // Typed before without an error and no path can loop: typing it again
        // would bind the same and report nothing. Leave the path and the
        // current document as that typing would.
        if (typed->second.sets_document) {
            setCurrentDocument(typed->second.end_document);
        }
        if (!visit_path) {
            visit_path = TopologicalPath::create(node);
            visit_path->trimTrailingRepeats();
        }
        return;
    }
    const std::size_t errors_before = errors_reported;
    const std::size_t document_changes_before = document_changes;
    // Only a model that sets its own document first types the same whatever
    // came before it; a nested model reads the document it was reached from.
    DocPtr own_document = node->getOwningDocument();
    if (own_document) {
        setCurrentDocument(own_document);
    }
    if (visit_path) {
        visit_path->append(node);
    } else {
        visit_path = TopologicalPath::create(node);
    }
    // The path runs in a circle where the model is already open on it: its
    // typing ends there. Found by the models open, not by a scan of the path.
    const std::size_t at = visit_path->size() - 1;
    auto const open = open_models.find(node.get());
    const bool loops = open != open_models.end();
    bool complete = !loops;
    if (loops) {
        lowest_loop = std::min(lowest_loop, open->second);
    } else {
        if (spare_open_models.empty()) {
            open_models.emplace(node.get(), at);
        } else {
            auto entry = std::move(spare_open_models.back());
            spare_open_models.pop_back();
            entry.key() = node.get();
            entry.mapped() = at;
            open_models.insert(std::move(entry));
        }
        const std::size_t lowest_before = lowest_loop;
        lowest_loop = no_loop;
        auto const& annotations = node->getAnnotations();
        for (auto const& annotation : annotations) {
            if (annotation) annotation->accept(*this);
        }
        auto const& traits = node->getTraits();
        for (auto const& trait : traits) {
            if (trait) trait->accept(*this);
        }
        auto const& members = node->getMembers();
        for (auto const& member : members) {
            if (member) member->accept(*this);
        }
        // A base is typed through this model, a base trait too: its members
        // are members of this model's instances.
        ModelDeclPtr base = node->getExtends();
        if (base && base->isValid()) {
            typeModel(base);
        }
        // Every circle met below ended at this model or at one opened after
        // it: a typing of the model alone would walk the same bodies.
        complete = lowest_loop >= at;
        lowest_loop = std::min(lowest_before, lowest_loop);
        if (auto entry = open_models.extract(node.get())) {
            spare_open_models.push_back(std::move(entry));
        }
    }
    visit_path->trimTrailingRepeats();
    if (own_document && errors_reported == errors_before && complete) {
        typed_models.emplace(node.get(),
                             TypedModel{node, current_document, document_changes != document_changes_before});
    }
}

void BindExpressionTypesVisitor::typeInTraitScope(ModelDeclPtr const& trait,
                                                  std::vector<VarAssignPtr> const& assignments) {
    if (!trait) {
        return;
    }
    TopoPathPtr enclosing = std::move(visit_path);
    visit_path = TopologicalPath::create(trait);
    std::unordered_map<ModelDeclaration const*, std::size_t> enclosing_open{{trait.get(), 0}};
    std::swap(open_models, enclosing_open);
    const std::size_t enclosing_loop = std::exchange(lowest_loop, no_loop);
    for (auto const& assignment : assignments) {
        if (assignment) assignment->accept(*this);
    }
    visit_path = std::move(enclosing);
    open_models = std::move(enclosing_open);
    lowest_loop = enclosing_loop;
}

void BindExpressionTypesVisitor::visitVarAssignment(VarAssignPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    if (DocPtr document = node->getOwningDocument()) {
        setCurrentDocument(std::move(document));
    }
    if (!visit_path) {
        visit_path = TopologicalPath::create(nullptr);
    }
    const std::size_t before = visit_path->size();
    visit_path->append(node);
    const bool appended = visit_path->size() > before;

    auto const& annotations = node->getAnnotations();
    for (auto const& annotation : annotations) {
        if (annotation) annotation->accept(*this);
    }
    auto const& nested = node->getNestedAssignments();
    for (auto const& inner : nested) {
        if (inner) inner->accept(*this);
    }

    if (ExprPtr value = node->getValue()) {
        value->accept(*this);
        TypePtr resolved = node->getResolvedType();
        TypePtr const& value_type = value->typeRef();
        if (resolved && value->isValid() && value_type) {
            // A "becomes" line naming a const model gives the member that
            // model's one instance: whether it agrees with what a base
            // writes below the member was checked with the line's type.
            const bool becomes_const = node->operatorType() == TokenType::Becomes;
            if (!becomes_const && redefinesInherited(*node)) {
                reportMismatchText(value->getBeginToken(),
                                   node->getFullPathAsString() +
                                       " is given a whole value but a base model has lines below it");
                value->setValid(false);
            } else if (!value_type->isAssignableTo(resolved)) {
                if (value_type->isModelDeclaration() && resolved->isModelDeclaration()) {
                    // An object of another model: the text names both.
                    reportMismatchText(value->getBeginToken(),
                                       node->getFullPathAsString() + " is " + resolved->toString() +
                                           " but is given a value of type " + value_type->toString());
                } else {
                    reportMismatch(*value, resolved);
                }
                value->setValid(false);
            }
        }
        if (!value->isValid() && !node->hasDeclaredType()) {
            node->setValid(false);
            // The next analysis leaves the line out of its model's members:
            // the model keeps it, so that its member is not missing a value.
            ModelDeclPtr model = node->getOuterAssignment() ? nullptr : node->getOwningModel();
            if (model && !node->isDocumentLevel()) {
                model->noteValueRefusedLine(node);
            }
        }
    }

    if (appended) {
        visit_path->trimTrailingRepeats();
    }
}

void BindExpressionTypesVisitor::visitAnnotation(AnnotationPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    if (ExprPtr value = node->getValue()) {
        value->accept(*this);
    }
}

void BindExpressionTypesVisitor::visitTraitImpl(TraitImplPtr const& node) {
    // The base-trait implementations first, the deepest one first.
    detail::visitTraitChainMembers(node, *this);
}

// ---- literals, names and members -------------------------------------------

void BindExpressionTypesVisitor::visitConstant(ConstantPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    // Only a name needs the token itself; literals are typed by its kind.
    switch (node->tokenType()) {
        case TokenType::Number:
            if (node->lexeme().find_first_of(".eE") != std::string_view::npos) {
                node->setType(real_type);
            } else {
                node->setType(int_type);
            }
            return;
        case TokenType::String:
        case TokenType::MultilineString: node->setType(string_type); return;
        case TokenType::True:
        case TokenType::False: node->setType(bool_type); return;
        case TokenType::Identifier: break;
        default: return;
    }

    Token const token = node->getToken();
    if (token.lexeme == "this") {
        NodePtr owner_node;
        if (TypePtr type = ownerType(&owner_node)) {
            node->setType(type);
            node->setDeclaration(owner_node);
        }
    } else {
        NodePtr found = current_document ? current_document->nsLookupConstOrVar(token.lexeme) : nullptr;
        if (found) {
            if (VarAssignPtr assignment = found->asVarAssignment()) {
                node->setType(assignment->getType());
                node->setDeclaration(assignment);
            } else if (ModelDeclPtr model = found->asModelDeclaration()) {
                node->setType(model);
                node->setDeclaration(model);
            }
        }
        if (!node->getType()) {
            if (ModelDeclPtr owner = ownerScope()) {
                name_segment.assign(1, token);
                if (VarAssignPtr declaration = unlessRefusedNarrowing(
                        *owner,
                        unlessOfRefusedTaking(*owner, owner->lookupDeclarationFromSegments(name_segment, 0, 0),
                                              token.lexeme),
                        token.lexeme)) {
                    node->setType(declaration->getType());
                    node->setDeclaration(declaration);
                }
            }
        }
    }
    // A member whose type was not found has that error: a read of it is
    // left out without one of its own.
    ModelDeclPtr owner = node->getType() ? nullptr : ownerScope();
    if (owner && analysis_context &&
        analysis_context->declaresMemberOfUnknownType(owner.get(), std::string(token.lexeme))) {
        node->setValid(false);
        return;
    }
    if (!node->getType()) {
        if (dotted_name) {
            report(VariableNotFound::create(token.line, token.column, currentSourceId(),
                                            dotted_name->toPathString(false, false)));
        } else {
            reportErrorAtToken(ErrorCodes::VariableNotFound, token);
        }
        node->setValid(false);
    }
}

bool BindExpressionTypesVisitor::bindConstOrVarPath(MemberAccess& node) {
    if (NodePtr found = current_document->nsLookupConstOrVar(node.toPathString(false, false))) {
        if (VarAssignPtr assignment = found->asVarAssignment()) {
            node.setType(assignment->getType());
        } else if (ModelDeclPtr model = found->asModelDeclaration()) {
            node.setType(model);
        }
    }
    return node.getType() != nullptr;
}

void BindExpressionTypesVisitor::visitObjectOf(MemberAccess& node, ExprPtr const& object) {
    if (!object) {
        return;
    }
    // The outermost dotted name is the one a user wrote: an unknown first
    // name is reported under it.
    MemberAccess const* const enclosing = dotted_name;
    if (!enclosing && node.isIdentifierPath()) {
        dotted_name = &node;
    }
    object->accept(*this);
    dotted_name = enclosing;
}

ModelDeclPtr BindExpressionTypesVisitor::bindObjectModel(MemberAccess& node, ExprPtr const& object) {
    visitObjectOf(node, object);
    TypePtr object_type = object ? object->getType() : nullptr;
    ModelDeclPtr model = object_type ? object_type->asModelDeclaration() : nullptr;
    if (!model) {
        if (object && object->isValid()) {
            reportErrorAtToken(ErrorCodes::MemberNotFound, node.getMemberToken());
        }
        node.setValid(false);
    }
    return model;
}

VarAssignPtr BindExpressionTypesVisitor::findPathDeclaration(MemberAccess& node, Expression& object,
                                                             ModelDeclaration& model) {
    TokenVector segments;
    node.getSegments(segments, true);
    const std::size_t n = segments.size();
    if (n == 0) {
        return nullptr;
    }
    VarAssignPtr declaration;
    if (ModelDeclPtr owner = ownerScope()) {
        declaration = owner->lookupDeclarationFromSegments(segments, 0, n - 1);
    }
    if (!declaration) {
        if (MemberAccessPtr inner = object.asMemberAccess()) {
            declaration = inner->lookupDeclarationFromSegments(segments, n - 1);
        } else if (n > 1) {
            declaration = model.lookupDeclarationFromSegments(segments, 1, n - 1);
        }
        // The member the path ends in is `model`'s.
        declaration = unlessOfRefusedTaking(model, std::move(declaration), segments[n - 1].lexeme);
    }
    return declaration;
}

std::size_t BindExpressionTypesVisitor::mostDotsInAnyModel() {
    if (!most_dots_in_any_model) {
        surveyModels(survey_once && !any_taking_refused);
    }
    return *most_dots_in_any_model;
}

bool BindExpressionTypesVisitor::findAnyTakingRefused() {
    surveyModels(true);
    return *any_taking_refused;
}

void BindExpressionTypesVisitor::surveyModels(bool refusals) {
    const bool dots = !most_dots_in_any_model && (survey_once || !refusals);
    std::size_t most = 0;
    // Without the context's documents every read is asked about.
    bool refused = !analysis_context;
    bool own_refused = !analysis_context;
    if (analysis_context) {
        for (auto const& document : analysis_context->findAllDocuments()) {
            if (!document) {
                continue;
            }
            for (auto const& member : document->getMembers()) {
                if (!member || !member->isModelDeclaration()) {
                    continue;
                }
                auto& model = static_cast<ModelDeclaration&>(*member);
                if (dots) {
                    most = std::max(most, model.ownNewSymbols().mostDots());
                }
                if (refusals) {
                    own_refused = own_refused || model.refusesOwnDeclarations();
                    for (TraitImplPtr const& impl : model.getTraits()) {
                        refused = refused || (impl && !impl->isValid());
                    }
                }
            }
        }
    }
    if (dots) {
        most_dots_in_any_model = most;
    }
    if (refusals) {
        any_own_line_refused = own_refused;
        any_taking_refused = refused;
    }
}

VarAssignPtr BindExpressionTypesVisitor::unlessOfRefusedTaking(ModelDeclaration& model, VarAssignPtr declaration,
                                                               std::string const& key) {
    if (!declaration || model.isTrait()) {
        return declaration;
    }
    // Whether any taking was refused is asked last: finding out walks every
    // model, which a read of a line no trait holds never needs.
    ModelDeclPtr from = declaration->getOwningModel();
    if (!from || !from->isTrait() || !anyTakingRefused()) {
        return declaration;
    }
    return kept_takings->unlessOfRefusedTaking(model, std::move(declaration), key);
}

VarAssignPtr BindExpressionTypesVisitor::unlessRefusedOwnLine(ModelDeclaration& model, Token const& member,
                                                              VarAssignPtr first) {
    ModelDeclPtr from = first->getOwningModel();
    if (!from || !from->isOwnDeclarationRefused(first.get())) {
        return first;
    }
    // A line refused as declaring its member again declares nothing: the
    // member is the one its first declaration gives, in a base or a trait.
    // A narrowing a model refused on the way narrows nothing either: the
    // lookup goes on above the model that wrote it. Where the lines of a
    // trait's chain stand is its taking's to say: past a trait's refused
    // narrowing the read keeps the type of the line it names.
    const TokenVector name{member};
    VarAssignPtr found = model.lookupDeclarationFromSegments(name, 0, 0);
    VisitedSet<ModelDeclaration> met;
    while (found && !found->isValid() && found->operatorType() == TokenType::Becomes) {
        ModelDeclPtr owner = found->getOwningModel();
        if (!owner || owner->isTrait()) {
            // A trait's refused narrowing: its taking's chain says which
            // line stands, with the lines the model and its bases keep.
            VarAssignPtr kept = kept_takings->lastThroughKeptTakings(model, std::string(member.lexeme));
            return kept && kept->isValid() ? kept : first;
        }
        ModelDeclaration* above = owner->getExtends().get();
        VarAssignPtr below = above && met.insert(above) ? above->lookupDeclarationFromSegments(name, 0, 0) : nullptr;
        if (!below) {
            break;
        }
        found = std::move(below);
    }
    return found;
}

VarAssignPtr BindExpressionTypesVisitor::unlessRefusedNarrowing(ModelDeclaration& model, VarAssignPtr found,
                                                                std::string_view key) {
    if (!found || found->operatorType() != TokenType::Becomes) {
        return found;
    }
    if (found->isValid() && !refusedByEveryKeptTaking(model, *found)) {
        return found;
    }
    // A refused narrowing declares nothing, wherever the read stands: the
    // member keeps the line evaluation leaves it with, the last one kept
    // along the model's chain: its own line, its last taking's (past a
    // trait's refused line, its base trait's), else its bases'.
    VarAssignPtr kept = kept_takings->lastThroughKeptTakings(model, std::string(key));
    return kept && kept->isValid() ? kept : found;
}

bool BindExpressionTypesVisitor::refusedByEveryKeptTaking(ModelDeclaration& model, VarAssignment& line) {
    ModelDeclPtr from = line.getOwningModel();
    if (model.isTrait() || !from || !from->isTrait() || !anyTakingRefused()) {
        return false;
    }
    // A trait's line met through a taking the analysis refused (a trait
    // sharing a base trait with another) stands only where a kept taking of
    // its trait keeps it.
    return kept_takings->refusedByEveryKeptTaking(model, *from, line);
}

VarAssignPtr BindExpressionTypesVisitor::narrowedByTraits(ModelDeclaration& model, Token const& member,
                                                          VarAssignPtr declaration) {
    TypePtr type = declaration->getType();
    if (!type || (!type->isModelDeclaration() && !type->isArrayType())) {
        return declaration;
    }
    const TokenVector name{member};
    VarAssignPtr narrowed = model.lookupDeclarationFromSegments(name, 0, 0);
    TypePtr narrowed_type = narrowed && narrowed->isValid() ? narrowed->getType() : nullptr;
    if (!narrowed_type || narrowed_type == type || !narrowed_type->isAssignableTo(type) ||
        type->isAssignableTo(narrowed_type)) {
        return declaration;
    }
    // A trait's line narrows only where its taking was kept: evaluation
    // leaves the lines of a refused taking out.
    ModelDeclPtr from = narrowed->getOwningModel();
    if (from && from->isTrait() && !kept_takings->takesValidly(model, *from)) {
        // The narrowest line the kept lines give stands in its place.
        VarAssignPtr kept = kept_takings->firstThroughKeptTakings(model, std::string(member.lexeme));
        TypePtr kept_type = kept && kept->isValid() ? kept->getType() : nullptr;
        return kept_type && kept_type != type && kept_type->isAssignableTo(type) ? kept : declaration;
    }
    return narrowed;
}

namespace {

// The names of `segments` from `first` on, joined with dots (`a.b.c`).
std::string dottedPath(TokenVector const& segments, std::size_t first) {
    std::string path;
    for (std::size_t at = first; at < segments.size(); ++at) {
        if (at > first) {
            path += '.';
        }
        path += segments[at].lexeme;
    }
    return path;
}

}  // namespace

VarAssignPtr BindExpressionTypesVisitor::keptBeside(ModelDeclaration& model, VarAssignPtr declaration,
                                                    TokenVector const& segments, std::size_t first) {
    if (!declaration || !anyTakingRefused() || first >= segments.size()) {
        return declaration;
    }
    const std::string key = dottedPath(segments, first);
    VarAssignPtr kept = kept_takings->unlessOfRefusedTaking(model, declaration, key);
    if (kept != declaration) {
        return kept;
    }
    // A path through a member that only a refused taking narrows is not
    // narrowed: the holder's type of the member answers, as evaluation has it.
    ModelDeclPtr from = first + 1 < segments.size() ? declaration->getOwningModel() : nullptr;
    if (from && from->isTrait() && !model.isTrait() && !kept_takings->takesValidly(model, *from)) {
        return nullptr;
    }
    return declaration;
}

VarAssignPtr BindExpressionTypesVisitor::findHolderDeclaration(MemberAccess& node) {
    const std::size_t reach = mostDotsInAnyModel();
    if (reach == 0) {
        return nullptr;
    }
    // The accesses up the dotted name, this one first, as far as a recorded
    // path reaches: a long name costs no more per access than that.
    std::vector<MemberAccess*> chain;
    MemberAccess* at = &node;
    ExprPtr root;
    while (at && chain.size() <= reach) {
        chain.push_back(at);
        ExprPtr object = at->getObject();
        MemberAccessPtr up = object ? object->asMemberAccess() : nullptr;
        if (!up) {
            root = object;
            break;
        }
        at = up.get();
    }
    TokenVector segments;
    segments.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        segments.push_back((*it)->getMemberToken());
    }
    // A narrowing refused by the analysis gives the member no type: the read
    // is typed as evaluation gives the member, by the next line further in.
    auto answer = [](VarAssignPtr declaration) {
        return declaration && declaration->isValid() && declaration->getType() ? declaration : nullptr;
    };
    // A narrowing of the path refused in the model that names it, or in a
    // taking of a trait that does, gives way to the line that stands there.
    auto standing = [this](ModelDeclaration& model, VarAssignPtr declaration, TokenVector const& path,
                           std::size_t first) {
        if (!declaration || declaration->isValid() || declaration->operatorType() != TokenType::Becomes) {
            return declaration;
        }
        return unlessRefusedNarrowing(model, std::move(declaration), dottedPath(path, first));
    };
    // The owner's own lines name the whole path from its root.
    if (root && chain.size() <= reach) {
        TokenVector full;
        node.getSegments(full, true);
        ModelDeclPtr owner = ownerScope();
        if (owner && full.size() > 1) {
            if (VarAssignPtr declaration = answer(standing(
                    *owner, keptBeside(*owner, owner->lookupDeclarationFromSegments(full, 0, full.size() - 1), full, 0),
                    full, 0))) {
                return declaration;
            }
        }
    }
    // Then the model of each object up the name, the outermost first; the
    // object right below the member is its own model, which answers anyway.
    for (std::size_t level = chain.size(); level-- > 1;) {
        ExprPtr object = chain[level]->getObject();
        TypePtr type = object ? object->getType() : nullptr;
        ModelDeclPtr held = type ? type->asModelDeclaration() : nullptr;
        const std::size_t first = chain.size() - 1 - level;
        if (held) {
            if (VarAssignPtr declaration = answer(standing(
                    *held,
                    keptBeside(*held, held->lookupDeclarationFromSegments(segments, first, segments.size() - 1),
                               segments, first),
                    segments, first))) {
                return declaration;
            }
        }
    }
    return nullptr;
}

void BindExpressionTypesVisitor::visitMemberAccess(MemberAccessPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    // Each access of a long dotted name is visited: only a name short enough
    // to be found is looked up as a document-level name.
    if (current_document && node->isIdentifierPathWithin(current_document->mostDotsInNsKeys()) &&
        bindConstOrVarPath(*node)) {
        return;
    }
    ExprPtr object = node->getObject();
    ModelDeclPtr model = bindObjectModel(*node, object);
    if (!model) {
        return;
    }
    Token const member = node->getMemberToken();
    if (VarAssignPtr declaration = findHolderDeclaration(*node)) {
        // The object's own model may narrow the member again, as a model
        // narrowing the holder's member does (`h.a becomes S`): its line
        // agrees with the holder's and, where narrower, gives the type.
        VarAssignPtr own = model->lookupDeclaration(std::string(member.lexeme));
        TypePtr own_type = own && own->isValid() ? own->getType() : nullptr;
        TypePtr holder_type = declaration->getType();
        if (own_type && holder_type && own_type->isAssignableTo(holder_type) &&
            !holder_type->isAssignableTo(own_type)) {
            declaration = std::move(own);
        }
        node->setType(declaration->getType());
        node->setDeclaration(declaration);
        return;
    }
    const std::string name(member.lexeme);
    VarAssignPtr first = model->findFirstMemberWithType(name);
    if (first && anyOwnLineRefused()) {
        first = unlessRefusedOwnLine(*model, member, std::move(first));
    }
    if (VarAssignPtr declaration = unlessOfRefusedTaking(*model, std::move(first), name)) {
        declaration = unlessRefusedNarrowing(*model, std::move(declaration), member.lexeme);
        declaration = narrowedByTraits(*model, member, std::move(declaration));
        node->setType(declaration->getType());
        node->setDeclaration(declaration);
        return;
    }
    if (!object->isValid()) {
        return;
    }
    // A member declared on a dotted line or in a nested block is found by
    // its path; one found without a type had its type not found, and that
    // error alone stands, as for a member of the model.
    bool declared = false;
    if (node->isIdentifierPath()) {
        if (VarAssignPtr declaration = findPathDeclaration(*node, *object, *model)) {
            node->setType(declaration->getType());
            node->setDeclaration(declaration);
            declared = true;
        }
    }
    // A member whose type was not found has that error alone, declared in
    // the member's model or on a nested or dotted line of the reading one.
    auto unknown_type = [&]() {
        if (!analysis_context) {
            return false;
        }
        if (analysis_context->declaresMemberOfUnknownType(model.get(), std::string(member.lexeme))) {
            return true;
        }
        if (!node->isIdentifierPath()) {
            return false;
        }
        ModelDeclPtr owner = ownerScope();
        if (owner && analysis_context->declaresMemberOfUnknownType(owner.get(), node->toPathString(false, false))) {
            return true;
        }
        // Or in the model of an object further up the dotted name, at any
        // depth: a dotted line is flat text. The path is built only for a
        // model that notes such a member at all.
        TokenVector names{member};
        MemberAccessPtr at = object->asMemberAccess();
        for (; at; at = at->getObject() ? at->getObject()->asMemberAccess() : nullptr) {
            names.push_back(at->getMemberToken());
            TypePtr type = at->getObject() ? at->getObject()->getType() : nullptr;
            ModelDeclPtr held = type ? type->asModelDeclaration() : nullptr;
            if (!held || !analysis_context->mayDeclareMemberOfUnknownType(held.get())) {
                continue;
            }
            std::string path;
            for (auto name = names.rbegin(); name != names.rend(); ++name) {
                if (!path.empty()) {
                    path += '.';
                }
                path += name->lexeme;
            }
            if (analysis_context->declaresMemberOfUnknownType(held.get(), path)) {
                return true;
            }
        }
        return false;
    };
    if (!node->getType() && !declared && !unknown_type()) {
        reportErrorAtToken(ErrorCodes::MemberNotFound, member);
    }
    if (!node->getType()) {
        node->setValid(false);
    }
}

void BindExpressionTypesVisitor::visitArray(ArrayPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    if (node->getElements().empty()) {
        node->setType(ArrayType::createUntyped());
        return;
    }
    auto const& elements = node->getElements();
    for (auto const& element : elements) {
        if (!element) {
            continue;
        }
        element->accept(*this);
        if (!element->isValid()) {
            node->setValid(false);
        }
    }
    node->setType(ArrayType::create(node));
}

void BindExpressionTypesVisitor::visitInitializer(InitializerPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    node->setType(InitializerType::create(node));
    auto const& elements = node->getElements();
    for (auto const& element : elements) {
        if (!element) {
            continue;
        }
        element->accept(*this);
        // An element whose own fault was reported leaves the initializer
        // unchecked: one fault, one error.
        if (!element->isValid()) {
            node->setValid(false);
        }
    }
}

// ---- calls, operators and indexing -----------------------------------------

void BindExpressionTypesVisitor::visitCall(CallPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    ExprPtr callee = node->getCallee();
    if (!callee) {
        return;
    }
    MemberAccessPtr access = callee->asMemberAccess();
    ConstantPtr constant = callee->asConstant();
    if (access) {
        bindStaticCall(node, access);
    } else if (!constant) {
        rejectCallee(node, callee);
    }
    // A method of an object or of the owner model. It runs only when the
    // static stage bound nothing: a static method without a return type
    // leaves the call untyped, and must not be looked up a second time.
    if (node->isValid() && !node->getMethodDeclaration()) {
        if (access) {
            bindObjectMethodCall(node, access);
        } else if (constant) {
            bindOwnerMethodCall(node, constant);
        }
    }

    // Read in place: typing the arguments changes no argument list and no
    // method's parameters, and the call and the method are held here.
    std::vector<ExprPtr> const& arguments = node->getArguments();
    MethodDeclPtr method = node->getMethodDeclaration();
    static std::vector<ParamPtr> const no_parameters;
    std::vector<ParamPtr> const& parameters = method ? method->getParameters() : no_parameters;
    if (method) {
        checkArgumentCount(node, callee, arguments, parameters.size());
    }
    if (!node->isValid()) {
        return;
    }
    bindArguments(node, arguments, parameters);
}

void BindExpressionTypesVisitor::bindMethod(CallPtr const& node, MethodDeclPtr const& method) {
    node->setType(method->getReturnType());
    node->setMethodDeclaration(method);
}

void BindExpressionTypesVisitor::rejectCallee(CallPtr const& node, ExprPtr const& callee) {
    reportErrorAtToken(ErrorCodes::UnexpectedToken, callee->getBeginToken());
    callee->setValid(false);
    node->setValid(false);
}

// A static call through a model's qualified name.
void BindExpressionTypesVisitor::bindStaticCall(CallPtr const& node, MemberAccessPtr const& access) {
    if (!access->isIdentifierPath() || !current_document) {
        return;
    }
    NodePtr found = current_document->nsLookup(access->toPathString(true, false));
    ModelDeclPtr model = found ? found->asModelDeclaration() : nullptr;
    if (!model) {
        return;
    }
    NodePtr member = model->findFirstMemberOfType(access->getMemberToken().lexeme, NodeType::MethodDeclaration);
    MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr;
    if (method && method->isStatic()) {
        bindMethod(node, method);
        access->setType(method);
    } else {
        report(MethodNotFound::create(access->getMemberToken(), access->toPathString(false, false), currentSourceId()));
        node->setValid(false);
    }
}

// A method of the object that the member access reads.
void BindExpressionTypesVisitor::bindObjectMethodCall(CallPtr const& node, MemberAccessPtr const& access) {
    ExprPtr object = access->getObject();
    if (!object) {
        return;
    }
    visitObjectOf(*access, object);
    if (!object->isValid() || !object->getType()) {
        return;
    }
    ModelDeclPtr model = object->getType()->asModelDeclaration();
    if (!model) {
        // A number, text, truth value or array has no methods: the method
        // asked of it is not found, as a member read of it is not.
        reportErrorAtToken(ErrorCodes::MemberNotFound, access->getMemberToken());
        node->setValid(false);
        return;
    }
    NodePtr member = model->findFirstMemberOfType(access->getMemberToken().lexeme, NodeType::MethodDeclaration);
    if (MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr) {
        bindMethod(node, method);
    } else {
        reportErrorAtToken(ErrorCodes::MemberNotFound, access->getMemberToken());
        node->setValid(false);
    }
}

// A method of the model whose members are being typed, called by its bare name.
void BindExpressionTypesVisitor::bindOwnerMethodCall(CallPtr const& node, ConstantPtr const& constant) {
    Token const token = constant->getToken();
    if (token.type != TokenType::Identifier) {
        rejectCallee(node, constant);
        return;
    }
    // Outside a model (a document-level value) no method is called by its
    // bare name: the name is unknown there, as it is in a model without it.
    ModelDeclPtr owner = ownerScope();
    NodePtr member = owner ? owner->findFirstMemberOfType(token.lexeme, NodeType::MethodDeclaration) : nullptr;
    if (MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr) {
        bindMethod(node, method);
    } else {
        reportErrorAtToken(ErrorCodes::VariableNotFound, token);
        node->setValid(false);
    }
}

void BindExpressionTypesVisitor::checkArgumentCount(CallPtr const& node, ExprPtr const& callee,
                                                    std::vector<ExprPtr> const& arguments,
                                                    std::size_t parameter_count) {
    if (arguments.size() > parameter_count) {
        ExprPtr surplus = arguments[parameter_count];
        reportErrorAtToken(ErrorCodes::WrongArgumentCount, surplus ? surplus->getBeginToken() : callee->getEndToken());
        node->setValid(false);
    } else if (arguments.size() < parameter_count) {
        Token const end = (arguments.empty() || !arguments.back()) ? callee->getEndToken()
                                                                   : arguments.back()->getEndToken();
        const col_t column = end.column + static_cast<col_t>(end.lexeme.size()) + (arguments.empty() ? 1 : 0);
        report(Error::create(ErrorCodes::WrongArgumentCount, end.line, column, currentSourceId()));
        node->setValid(false);
    }
}

// Types each argument and checks it against its parameter, when the call's
// method is known.
void BindExpressionTypesVisitor::bindArguments(CallPtr const& node, std::vector<ExprPtr> const& arguments,
                                               std::vector<ParamPtr> const& parameters) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        ExprPtr const& argument = arguments[i];
        if (!argument) {
            continue;
        }
        argument->accept(*this);
        if (i < parameters.size() && parameters[i] && parameters[i]->getType() && argument->getType() &&
            !argument->getType()->isAssignableTo(parameters[i]->getType())) {
            reportMismatch(*argument, parameters[i]->getType());
            argument->setValid(false);
        }
        if (!argument->isValid()) {
            node->setValid(false);
        }
    }
}

void BindExpressionTypesVisitor::visitUnary(UnaryPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    ExprPtr operand = node->getOperand();
    if (!operand) {
        return;
    }
    operand->accept(*this);
    TypePtr type = operand->getType();
    if (!type) {
        node->setValid(false);
        return;
    }
    if (PrimitiveTypePtr primitive = type->asPrimitiveType()) {
        const auto kind = primitive->getKind();
        if (kind == PrimitiveType::Bool || kind == PrimitiveType::String) {
            reportErrorAtToken(ErrorCodes::TypeMismatch, node->getBeginToken());
            node->setValid(false);
        }
        node->setType(type);
        return;
    }
    OpOverloadPtr overload = findOverload(node->operatorType(), type, nullptr);
    if (!bindOverload(node, overload)) {
        reportErrorAtToken(ErrorCodes::TypeMismatch, node->getBeginToken());
        node->setValid(false);
    }
}

void BindExpressionTypesVisitor::visitBinaryOp(BinaryOpPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    // The chain's operations are typed bottom up along its spine, in one loop;
    // an invalid operation ends the spine and is skipped whole, as its own
    // visit would.
    auto taken = spines.take();
    std::vector<BinaryOpPtr>& spine = taken.list();
    BinaryOp::leftSpine(
        node, [](const BinaryOp& operation) { return operation.isValid(); }, spine);
    if (ExprPtr innermost = spine.back()->getLhs()) {
        innermost->accept(*this);
    }
    for (auto at = spine.rbegin(); at != spine.rend(); ++at) {
        bindOperation(*at);
    }
}

void BindExpressionTypesVisitor::bindOperation(BinaryOpPtr const& node) {
    ExprPtr lhs = node->getLhs();
    ExprPtr rhs = node->getRhs();
    if (!rhs) {
        return;
    }
    rhs->accept(*this);
    if (!lhs || !lhs->getType() || !rhs->getType()) {
        // An operand whose fault was reported makes the operation faulty
        // without a word of its own.
        if ((lhs && !lhs->isValid()) || !rhs->isValid()) {
            node->setValid(false);
        }
        return;
    }
    TypePtr left = lhs->getType();
    TypePtr right = rhs->getType();
    PrimitiveTypePtr left_primitive = left->asPrimitiveType();
    PrimitiveTypePtr right_primitive = right->asPrimitiveType();
    if (left_primitive && right_primitive) {
        const auto kl = left_primitive->getKind();
        const auto kr = right_primitive->getKind();
        if (node->operatorType() == TokenType::Slash) {
            node->setType(analysis_context ? TypePtr(analysis_context->primitive_type_real()) : TypePtr(real_type));
        } else if (kl == kr) {
            node->setType(left);
        } else if (kl == PrimitiveType::Int && kr == PrimitiveType::Real) {
            node->setType(right);
        } else if (kl == PrimitiveType::Real && kr == PrimitiveType::Int) {
            node->setType(left);
        } else {
            reportErrorAtToken(ErrorCodes::TypeMismatch, node->getBeginToken());
            node->setValid(false);
        }
        return;
    }
    OpOverloadPtr overload = findOverload(node->operatorType(), left, right);
    if (!bindOverload(node, overload)) {
        reportErrorAtToken(ErrorCodes::TypeMismatch, node->getBeginToken());
        node->setValid(false);
    }
}

void BindExpressionTypesVisitor::visitIndexing(IndexingPtr const& node) {
    if (!node || !node->isValid()) {
        return;
    }
    ExprPtr target = node->getTarget();
    ExprPtr index = node->getIndex();
    if (target) {
        target->accept(*this);
    }
    if (index) {
        index->accept(*this);
    }
    if (!target || !target->getType()) {
        // A target refused (its type was not found) has its own error:
        // nothing read through its element is reported again.
        if (target && !target->isValid()) {
            node->setValid(false);
        }
        return;
    }
    ArrayTypePtr array_type = target->getType()->asArrayType();
    if (array_type && !array_type->isAnonymous()) {
        node->setType(array_type->getElementType());
        // An element type that was not found has that error alone: what
        // is read through the element is not reported again.
        if (!node->getType()) {
            node->setValid(false);
        }
    } else if (array_type) {
        reportMismatchText(target->getBeginToken(), "an array literal is indexed");
    } else {
        reportMismatchText(target->getBeginToken(), "a value of type " + target->getType()->toString() + " is indexed");
    }
    // An index that could not be typed has had its own error reported.
    if (index && index->getType()) {
        PrimitiveTypePtr primitive = index->getType()->asPrimitiveType();
        if (!primitive || primitive->getKind() != PrimitiveType::Int) {
            reportMismatchText(index->getBeginToken(), "an index of type " + index->getType()->toString());
        }
    }
}

}  // namespace Kelvo
