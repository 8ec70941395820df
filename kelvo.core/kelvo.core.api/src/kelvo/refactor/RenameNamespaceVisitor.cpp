#include "kelvo/refactor/RenameNamespaceVisitor.h"

#include "kelvo/refactor/ExpressionNames.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <utility>

namespace Kelvo::Refactor {

RenameNamespaceVisitor::RenameNamespaceVisitor(std::string old_namespace, std::string new_namespace)
    : old_namespace(std::move(old_namespace)),
      new_namespace(std::move(new_namespace)),
      old_segments(splitNamespace(this->old_namespace)),
      new_segments(splitNamespace(this->new_namespace)) {}

std::vector<ReplaceOp> RenameNamespaceVisitor::getReplaceOps() const { return replace_ops; }

const std::vector<std::string>& RenameNamespaceVisitor::renamed(const std::vector<std::string>& ns) const {
    return ns == old_segments ? new_segments : ns;
}

ModelDeclPtr RenameNamespaceVisitor::lookupModel(const TokenVector& path, bool log_failure) const {
    const std::string key = Node::segmentsAsString(path);
    const NodePtr found = current_document ? current_document->nsLookup(key) : nullptr;
    if (!found) {
        if (log_failure) {
            SPDLOG_ERROR("Namespace lookup failed in replace type migration: {} from {}", key,
                         sourceIdOf(current_document));
        }
        return nullptr;
    }
    const ModelDeclPtr model = found->asModelDeclaration();
    if (!model) return nullptr;
    if (!model->getOwningDocument()) {
        SPDLOG_ERROR("Unbound owning document for {}", key);
        return nullptr;
    }
    return model;
}

void RenameNamespaceVisitor::replaceTypeNamespace(TokenVector path) {
    const bool log_failure = path.size() > 1;
    // Array brackets, however deep, are no part of the name.
    while (path.size() > 2 && path.back().type == TokenType::RightBracket) path.resize(path.size() - 2);
    if (path.empty() || (path.size() == 1 && isPrimitiveTypeName(path.front().lexeme))) return;
    const ModelDeclPtr model = lookupModel(path, log_failure);
    if (model) replaceReference(path, model->getOwningDocument());
}

void RenameNamespaceVisitor::replaceReference(const TokenVector& path, const DocPtr& declaring_document) {
    if (!declaring_document || !current_document || path.empty()) return;
    const std::vector<std::string>& member_ns = declaring_document->getNamespace();
    const std::vector<std::string>& document_ns = current_document->getNamespace();
    const std::vector<std::string>& new_member_ns = renamed(member_ns);
    const std::vector<std::string>& new_document_ns = renamed(document_ns);
    const bool member_moves = &new_member_ns != &member_ns;
    if (!member_moves && &new_document_ns == &document_ns) return;

    // A reference written fully qualified stays so; a shorter one keeps its
    // depth where that still reaches the member, and is qualified fully where not.
    const std::size_t written = path.size() - 1;  // namespace segments before the name
    std::size_t depth = written == member_ns.size() ? new_member_ns.size() : written;
    if (!reachesModel(depth, new_member_ns, new_document_ns)) depth = new_member_ns.size();
    if (depth == written && (written == 0 || !member_moves)) return;
    const std::string prefix = Utils::join(new_member_ns, ".", new_member_ns.size() - depth);
    if (written > 0 && depth > 0) {
        replace_ops.push_back(pathSpanOp(current_document, path, written - 1, prefix));
    } else {
        // No namespace part written, or none left: the span takes the name too.
        const std::string& name = path.back().lexeme;
        replace_ops.push_back(pathSpanOp(current_document, path, written, depth > 0 ? prefix + "." + name : name));
    }
}

void RenameNamespaceVisitor::visitDocument(DocPtr const& node) {
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_document.reset();
}

void RenameNamespaceVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    replaceTypeNamespace(node->getExtendsSegments());
    for (const auto& trait : node->getTraits()) {
        if (trait) replaceTypeNamespace(trait->getSegments());
    }
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
}

void RenameNamespaceVisitor::visitVarAssignment(VarAssignPtr const& node) {
    replaceTypeNamespace(node->getTypeSegments());
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
    forEachNamedMember(node->getValue(), current_document, [this](const TokenVector& path, const NodePtr& member) {
        replaceReference(path, declaringDocument(member));
    });
}

void RenameNamespaceVisitor::visitMethodDeclaration(MethodDeclPtr const& node) {
    replaceTypeNamespace(node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

void RenameNamespaceVisitor::visitParameter(ParamPtr const& node) { replaceTypeNamespace(node->getTypeSegments()); }

void RenameNamespaceVisitor::visitOperatorOverload(OpOverloadPtr const& node) {
    replaceTypeNamespace(node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

}  // namespace Kelvo::Refactor
