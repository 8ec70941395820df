#include "kelvo/refactor/RenameNamespaceVisitor.h"

#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <utility>

namespace Kelvo::Refactor {

RenameNamespaceVisitor::RenameNamespaceVisitor(std::string old_namespace, std::string new_namespace)
    : old_namespace(std::move(old_namespace)), new_namespace(std::move(new_namespace))
{
}

std::vector<ReplaceOp> RenameNamespaceVisitor::getReplaceOps() const { return replace_ops; }

bool RenameNamespaceVisitor::matchesOldNamespace(const TokenVector& path) const
{
    const std::string key = Node::segmentsAsString(path);
    const NodePtr found = current_document ? current_document->nsLookup(key) : nullptr;
    if (!found) {
        SPDLOG_ERROR("Namespace lookup failed in replace type migration: {} from {}", key,
                     sourceIdOf(current_document));
        return false;
    }
    const ModelDeclPtr model = found->asModelDeclaration();
    if (!model) return false;
    const DocPtr owner = model->getOwningDocument();
    if (!owner) {
        SPDLOG_ERROR("Unbound owning document for {}", key);
        return false;
    }
    return owner->joinNamespace(".") == old_namespace;
}

void RenameNamespaceVisitor::replaceTypeNamespace(TokenVector path)
{
    if (path.size() <= 1) return;
    if (path.back().type == TokenType::RightBracket) {
        path.resize(path.size() - 2);
    }
    if (!matchesOldNamespace(path)) return;
    if (path.size() <= 1) return;
    // The first n-1 tokens are the namespace part; it keeps as many segments
    // as were written, taken from the end of the new namespace.
    const std::size_t namespace_length = path.size() - 1;
    const std::vector<std::string> pieces = Utils::split(new_namespace, ".");
    if (pieces.size() < namespace_length) return;
    const std::string new_content = Utils::join(pieces, ".", pieces.size() - namespace_length);
    replace_ops.push_back(pathSpanOp(current_document, path, namespace_length - 1, new_content));
}

void RenameNamespaceVisitor::visitDocument(DocPtr const& node)
{
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_document.reset();
}

void RenameNamespaceVisitor::visitModelDeclaration(ModelDeclPtr const& node)
{
    replaceTypeNamespace(node->getExtendsSegments());
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
}

void RenameNamespaceVisitor::visitVarAssignment(VarAssignPtr const& node)
{
    replaceTypeNamespace(node->getTypeSegments());
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

void RenameNamespaceVisitor::visitMethodDeclaration(MethodDeclPtr const& node)
{
    replaceTypeNamespace(node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

void RenameNamespaceVisitor::visitParameter(ParamPtr const& node) { replaceTypeNamespace(node->getTypeSegments()); }

void RenameNamespaceVisitor::visitOperatorOverload(OpOverloadPtr const& node)
{
    replaceTypeNamespace(node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

}  // namespace Kelvo::Refactor
