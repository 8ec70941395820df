#include <kelvo/Pass2Visitor.h>

#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Type.h>

#include <string>
#include <utility>
#include <vector>

namespace Kelvo {

Pass2Visitor::Pass2Visitor(Analysis::AnalysisContext* analysis_context, DocPtr current_document,
                           ModelDeclPtr current_model)
    : analysis_context(analysis_context),
      current_document(std::move(current_document)),
      current_model(std::move(current_model))
{
}

Pass2Visitor::~Pass2Visitor() = default;

void Pass2Visitor::reportError(std::int32_t error_code, Token const& token)
{
    if (!analysis_context || !analysis_context->getErrorReporter()) {
        return;
    }
    const std::string source_id = current_document ? current_document->getSourceId() : std::string();
    analysis_context->getErrorReporter()->reportError(
        Error::create(error_code, token.line, token.column, source_id));
}

void Pass2Visitor::visitDocument(DocPtr const& node)
{
    current_document = node;
    const std::vector<NodePtr> members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
    current_document.reset();
}

void Pass2Visitor::visitModelDeclaration(ModelDeclPtr const& node)
{
    ModelDeclPtr previous = std::exchange(current_model, node);
    const std::vector<NodePtr> members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
    current_model = std::move(previous);
    node->removeInvalidMembers();
}

namespace {

// Whether `other` duplicates `overload`: every position has bound types of
// the same operator that can stand in for each other in some direction.
bool duplicates(OperatorOverload& overload, OperatorOverload& other)
{
    auto& params = overload.getParameters();
    auto& other_params = other.getParameters();
    if (params.size() != other_params.size()) {
        return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        TypePtr type = params[i] ? params[i]->getType() : nullptr;
        TypePtr other_type = other_params[i] ? other_params[i]->getType() : nullptr;
        if (!type || !other_type) {
            return false;
        }
        if (other.getOperatorToken().type != overload.getOperatorToken().type) {
            return false;
        }
        if (!other_type->isAssignableTo(type) && !type->isAssignableTo(other_type)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Pass2Visitor::collectDocumentOverloads()
{
    // The document-level overloads do not change while the pass runs (it
    // removes members of models only), so they are collected once.
    if (overloads_collected) {
        return;
    }
    overloads_collected = true;
    if (!analysis_context) {
        return;
    }
    for (auto const& document : analysis_context->findAllDocuments()) {
        if (!document) {
            continue;
        }
        for (auto const& member : document->getMembers()) {
            if (member && member->isOperatorOverload()) {
                OpOverloadPtr overload = member->asOperatorOverload();
                overloads[bucketKey(*overload)].push_back(overload);
            }
        }
    }
}

std::string Pass2Visitor::bucketKey(OperatorOverload& overload)
{
    // Overloads without parameters duplicate each other whatever their
    // operators; others can only duplicate one of the same operator and arity.
    const std::size_t arity = overload.getParameters().size();
    if (arity == 0) {
        return "0";
    }
    return std::to_string(arity) + ":" +
           std::to_string(static_cast<std::int32_t>(overload.getOperatorToken().type));
}

void Pass2Visitor::visitOperatorOverload(OpOverloadPtr const& node)
{
    collectDocumentOverloads();
    auto bucket = overloads.find(bucketKey(*node));
    if (bucket == overloads.end()) {
        return;
    }
    for (auto const& other : bucket->second) {
        if (other.get() == node.get()) {
            continue;
        }
        if (duplicates(*node, *other)) {
            reportError(ErrorCodes::DuplicateOperatorOverload, node->getOperatorToken());
            node->setValid(false);
            return;
        }
    }
}

}  // namespace Kelvo
