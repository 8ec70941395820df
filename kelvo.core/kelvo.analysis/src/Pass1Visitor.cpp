/*
 * Runs the first analysis pass over a tree of documents. It resolves the type paths written for
 * model bases, trait takings, method and operator return types, parameters and typed member
 * assignments, looking each one up through the analysis context at the current document, and binds
 * the found type onto its node. Paths that resolve to nothing are reported, and most such nodes
 * are marked invalid. Documents and models drop their invalid members once their own walk is done.
 * current_document and current_model are updated as the walk descends, so visitDocument must run
 * before any lookup can find a type.
 */
#include <kelvo/Pass1Visitor.h>

#include "AssignmentPaths.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo {

Pass1Visitor::Pass1Visitor(Analysis::AnalysisContext* analysis_context, DocPtr current_document,
                           ModelDeclPtr current_model)
    : analysis_context(analysis_context),
      current_document(std::move(current_document)),
      current_model(std::move(current_model)) {}

Pass1Visitor::~Pass1Visitor() = default;

namespace {

// Gives an empty source id when there is no document, so an error can still be built outside a
// document walk.
std::string sourceIdOf(DocPtr const& document) { return document ? document->getSourceId() : std::string(); }

}  // namespace

void Pass1Visitor::collectErrorsIn(std::shared_ptr<ErrorReporter> reporter) { collected_errors = std::move(reporter); }

// Returns null when there is no context or the context has no reporter, and then every report is
// dropped even if a collector was set; otherwise the collector from collectErrorsIn takes
// precedence over the context's reporter.
ErrorReporter* Pass1Visitor::errorTarget() const {
    if (!analysis_context) {
        return nullptr;
    }
    std::shared_ptr<ErrorReporter> reporter = analysis_context->getErrorReporter();
    if (!reporter) {
        return nullptr;
    }
    return collected_errors ? collected_errors.get() : reporter.get();
}

void Pass1Visitor::reportError(std::int32_t error_code, Token const& token) {
    ErrorReporter* reporter = errorTarget();
    if (!reporter) {
        return;
    }
    const std::string source_id = sourceIdOf(current_document);
    // Only this error code carries the token's lexeme, so the message can name the repeated
    // symbol; every other code is reported by position alone.
    if (error_code == ErrorCodes::SymbolAlreadyDefined) {
        reporter->reportError(SymbolAlreadyDefined::create(token.line, token.column, source_id, token.lexeme));
    } else {
        reporter->reportError(Error::create(error_code, token.line, token.column, source_id));
    }
}

void Pass1Visitor::reportTypeNotFound(TokenVector const& path, std::string const& source_id) {
    if (ErrorReporter* reporter = errorTarget()) {
        reporter->reportError(TypeNotFound::create(path, source_id));
    }
}

// Type lookups happen at the current document; without one nothing is found.
template <typename Path>
TypePtr Pass1Visitor::findType(Path const& path) {
    if (!analysis_context || !current_document || path.empty()) {
        return nullptr;
    }
    return analysis_context->findType(*current_document, path);
}

template <typename List>
void Pass1Visitor::visitCopyOf(List const& nodes) {
    // Nested accept calls enter this function again, since a model's members are visited inside
    // the document's loop, so `taken` keeps this call's list held until the loop ends.
    auto taken = visit_copies.take();
    std::vector<NodePtr>& copy = taken.list();
    copy.assign(nodes.begin(), nodes.end());
    for (auto const& node : copy) {
        if (node) {
            node->accept(*this);
        }
    }
}

void Pass1Visitor::visitDocument(DocPtr const& node) {
    current_document = node;
    // A copy: visiting must not be disturbed by changes to the member list.
    visitCopyOf(node->getMembers());
    // Runs only after the walk, so members that the walk itself marked invalid are dropped too.
    node->removeInvalidMembers();
}

void Pass1Visitor::visitModelDeclaration(ModelDeclPtr const& node) {
    if (!node->getExtendsSegments().empty()) {
        ModelDeclPtr base;
        if (analysis_context && current_document) {
            base = analysis_context->findModelDeclaration(*current_document, node->getExtendsSegments());
        }
        if (base) {
            node->setExtends(base);
        } else {
            reportTypeNotFound(node->getExtendsSegments(), node->getSourceIdOrDefault());
        }
    }
    // The base is read back from the node, so the const check covers a base found just now as well
    // as one already set on the node.
    ModelDeclPtr base = node->getExtends();
    // A non-const model that extends a const one is reported, but it stays valid and keeps its
    // base.
    if (base && base->isConst() && !node->isConst()) {
        reportError(ErrorCodes::NonConstExtendsConst, node->getNameToken());
    }

    // Restored afterwards so that a model nested in a model leaves its
    // enclosing model current for the members that follow it.
    ModelDeclPtr previous = std::exchange(current_model, node);
    visitCopyOf(node->getTraits());
    visitCopyOf(node->getMembers());
    current_model = std::move(previous);
    node->removeInvalidMembers();
}

void Pass1Visitor::visitTraitImpl(TraitImplPtr const& node) {
    TypePtr type = findType(node->getSegments());
    // A path that resolves to a type other than a model, such as a primitive, is reported as not
    // found, just like a missing one.
    if (type && type->isModelDeclaration()) {
        node->setTraitModel(type->asModelDeclaration());
        return;
    }
    reportTypeNotFound(node->getSegments(), node->getSourceIdOrDefault());
    node->setValid(false);
}

void Pass1Visitor::visitParameters(std::vector<ParamPtr> const& parameters) {
    // How often each name occurred among the earlier parameters: a parameter
    // is reported once per earlier parameter of the same name. Short lists
    // count by a scan of the names before; long ones keep counts by name, so
    // that they stay linear.
    constexpr std::size_t scan_limit = 16;
    // With the names (a, a, a) the counts are 0, 1 and 2, so the second parameter is reported once
    // and the third twice; both become invalid, and the first stays valid.
    const bool scan = parameters.size() <= scan_limit;
    std::unordered_map<std::string, std::size_t> earlier;
    // parameter_names is a member reused by every call, so it is emptied here; only the scan path
    // fills it.
    parameter_names.clear();
    for (auto const& parameter : parameters) {
        if (!parameter) {
            continue;
        }
        // Each parameter is visited before counting, so a duplicate still has its type resolved,
        // or reported as unknown.
        parameter->accept(*this);
        std::string name = parameter->getName();
        std::size_t count = 0;
        if (scan) {
            count = static_cast<std::size_t>(std::count(parameter_names.begin(), parameter_names.end(), name));
            parameter_names.push_back(std::move(name));
        } else {
            // The post-increment yields how many came before and counts this parameter for later
            // ones.
            count = earlier[name]++;
        }
        for (std::size_t i = 0; i < count; ++i) {
            reportError(ErrorCodes::SymbolAlreadyDefined, parameter->getNameToken());
        }
        if (count > 0) {
            parameter->setValid(false);
        }
    }
}

void Pass1Visitor::visitMethodDeclaration(MethodDeclPtr const& node) {
    visitParameters(node->getParameters());
    if (!node->getReturnTypeSegments().empty()) {
        TypePtr type = findType(node->getReturnTypeSegments());
        if (!type) {
            reportTypeNotFound(node->getReturnTypeSegments(), sourceIdOf(current_document));
            node->setValid(false);
            // Returning before the registration means a method with an unknown return type never
            // becomes a symbol of its model.
            return;
        }
        node->setReturnType(type);
    }
    if (ModelDeclPtr owner = node->getOwningModel()) {
        owner->setIsNewSymbol(node->getName(), node);
    }
}

void Pass1Visitor::visitOperatorOverload(OpOverloadPtr const& node) {
    const std::size_t count = node->getParameters().size();
    const Token op = node->getOperatorToken();
    // Minus accepts zero, one or two parameters, while every other operator needs exactly two, so
    // a one-parameter plus is reported.
    const bool wrong_arity = op.type == TokenType::Minus ? count > 2 : count != 2;
    if (wrong_arity) {
        reportError(ErrorCodes::WrongOperatorParameterCount, op);
        node->setValid(false);
    }
    // Parameters are still checked after a wrong count, so their duplicate names and unknown types
    // are reported as well.
    visitParameters(node->getParameters());
    if (!node->getReturnTypeSegments().empty()) {
        TypePtr type = findType(node->getReturnTypeSegments());
        if (type) {
            node->setReturnType(type);
        } else {
            reportTypeNotFound(node->getReturnTypeSegments(), sourceIdOf(current_document));
            node->setValid(false);
        }
    }
}

void Pass1Visitor::visitParameter(ParamPtr const& node) {
    if (node->getTypeSegments().empty()) {
        return;
    }
    TypePtr type = findType(node->getTypeSegments());
    if (type) {
        node->setType(type);
    } else {
        // Unlike the other nodes, a parameter whose type is not found stays valid; no type is set
        // on it here.
        reportTypeNotFound(node->getTypeSegments(), sourceIdOf(current_document));
    }
}

void Pass1Visitor::visitVarAssignment(VarAssignPtr const& node) {
    if (node->hasDeclaredType()) {
        TypePtr type = findType(node->compactTypeSegments());
        // Only the model being walked is compared, by identity, so a member of model A that is
        // typed A is caught here.
        const bool own_model = type && current_model && type.get() == static_cast<Type*>(current_model.get());
        if (own_model) {
            // The type exists, but no object can hold an object of its own
            // model: the member cannot have its type.
            if (ErrorReporter* reporter = errorTarget()) {
                TokenVector const& path = node->getTypeSegments();
                reporter->reportError(
                    TypeNotFound::create(path, node->getSourceIdOrDefault(), " (a model cannot contain itself)"));
            }
            node->setValid(false);
            return;
        }
        if (!type) {
            // When the colon is missing, no TypeNotFound is reported, but the assignment is still
            // made invalid and noted as a member of unknown type.
            if (!node->isColonMissing()) {
                reportTypeNotFound(node->getTypeSegments(), node->getSourceIdOrDefault());
            }
            node->setValid(false);
            if (ModelDeclPtr owner = node->getOwningModel(); owner && analysis_context) {
                analysis_context->noteMemberOfUnknownType(*owner, detail::fullPathOf(*node));
            }
            return;
        }
        node->setType(type);
        if (ModelDeclPtr owner = node->getOwningModel()) {
            // It is registered under its full path, the same key that noteMemberOfUnknownType
            // receives when the type is unknown.
            owner->setIsNewSymbol(detail::fullPathOf(*node), node);
        }
    }
    // Nested assignments are reached only when the declared type was found or no type was
    // declared, because the returns above skip them.
    const std::vector<VarAssignPtr> nested = node->getNestedAssignments();
    for (auto const& assignment : nested) {
        if (assignment) {
            assignment->accept(*this);
        }
    }
}

}  // namespace Kelvo
