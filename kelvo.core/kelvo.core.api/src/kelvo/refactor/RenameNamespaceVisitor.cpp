/*
 * Works out the text edits that renaming a namespace folder needs, without changing the tree.
 * visitDocument records the document being walked, whether it moves and the namespace it will
 * have; replaceReference reads that state for every reference below. Type paths go through
 * replaceTypeNamespace and lookupModel, while value names come through forEachNamedMember, and
 * both end in replaceReference. replaceReference asks `lookup`, which knows where each moved
 * member lands, whether the written form still reaches its member, and appends a ReplaceOp when it
 * does not.
 */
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

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Kelvo::Refactor {

// The segment lists are split from `this->old_namespace` and `this->new_namespace` because the
// parameters are already moved-from by then. This only works because the header declares the
// strings before the segment vectors, so they are initialised first.
RenameNamespaceVisitor::RenameNamespaceVisitor(const std::vector<DocPtr>& documents, std::string old_namespace,
                                               std::string new_namespace)
    : old_namespace(std::move(old_namespace)),
      new_namespace(std::move(new_namespace)),
      old_segments(splitNamespace(this->old_namespace)),
      new_segments(splitNamespace(this->new_namespace)),
      lookup(documents,
             [this](const NodePtr&, const DocPtr& document,
                    const std::string& name) -> std::optional<LookupAfterRefactoring::Placed> {
                 // Tells `lookup` where a member of a moved document will live: under its renamed
                 // namespace, with its name unchanged. Members of documents that stay put get
                 // nullopt.
                 if (!moves(document->getNamespace())) return std::nullopt;
                 return LookupAfterRefactoring::Placed{renamed(document->getNamespace()), name};
             }) {}

std::vector<ReplaceOp> RenameNamespaceVisitor::getReplaceOps() const { return replace_ops; }

bool RenameNamespaceVisitor::moves(const std::vector<std::string>& ns) const {
    // The size check keeps std::equal inside `ns`. With old {A,B}, {A,B,C} moves, {A,B} moves, {A}
    // does not, and {A,X} does not.
    return ns.size() >= old_segments.size() && std::equal(old_segments.begin(), old_segments.end(), ns.begin());
}

std::vector<std::string> RenameNamespaceVisitor::renamed(const std::vector<std::string>& ns) const {
    if (!moves(ns)) return ns;
    std::vector<std::string> moved = new_segments;
    // Keeps the part below the old prefix. With old {A,B} and new {N}, {A,B,C} becomes {N,C}.
    moved.insert(moved.end(), ns.begin() + static_cast<std::ptrdiff_t>(old_segments.size()), ns.end());
    return moved;
}

ModelDeclPtr RenameNamespaceVisitor::lookupModel(const TokenVector& path, bool log_failure) const {
    const std::string key = Node::segmentsAsString(path);
    // Outside visitDocument, current_document is null, so every lookup counts as failed.
    const NodePtr found = current_document ? current_document->nsLookup(key) : nullptr;
    if (!found) {
        if (log_failure && logs_failures) {
            SPDLOG_ERROR("Namespace lookup failed in replace type migration: {} from {}", key,
                         sourceIdOf(current_document));
        }
        return nullptr;
    }
    const ModelDeclPtr model = found->asModelDeclaration();
    if (!model) return nullptr;
    // This is logged even after stopLogging, since logs_failures guards only failed lookups.
    if (!model->getOwningDocument()) {
        SPDLOG_ERROR("Unbound owning document for {}", key);
        return nullptr;
    }
    return model;
}

void RenameNamespaceVisitor::replaceTypeNamespace(TokenVector path) {
    // Computed before the brackets are stripped, so `Foo[]` (three tokens) is logged while a bare
    // `Foo` is not. The loop below never cuts below one token.
    const bool log_failure = path.size() > 1;
    // Array brackets, however deep, are no part of the name.
    while (path.size() > 2 && path.back().type == TokenType::RightBracket) path.resize(path.size() - 2);
    // A bare primitive name has no namespace to rewrite.
    if (path.empty() || (path.size() == 1 && isPrimitiveTypeName(path.front().lexeme))) return;
    const ModelDeclPtr model = lookupModel(path, log_failure);
    if (model) replaceReference(path, model, true);
}

void RenameNamespaceVisitor::replaceReference(const TokenVector& path, const NodePtr& member, bool looked_up) {
    const DocPtr declaring_document = declaringDocument(member);
    if (!declaring_document || !current_document || path.empty()) return;
    const std::vector<std::string>& member_ns = declaring_document->getNamespace();
    const bool member_moves = moves(member_ns);
    // Skips the reference when nothing it touches moves and `lookup.mayTake` does not accept the
    // written name.
    if (!member_moves && !current_moves && !lookup.mayTake(path[nameIndexOf(path)].lexeme)) return;
    const std::vector<std::string>& new_document_ns = current_namespace_after;
    // With old {A,B}, new {N} and member namespace {A,B,C}, the depth is 1 + 3 - 2 = 2, that is
    // {N,C}.
    const std::size_t new_member_depth = member_moves ? new_segments.size() + member_ns.size() - old_segments.size()
                                                      : member_ns.size();

    // A reference that still names its member after the move stays as written.
    if (lookup.reaches(current_document, new_document_ns, formWritten(path), member, looked_up)) return;
    // A reference written fully qualified stays so; a shorter one keeps its
    // depth where that reaches the member.
    const std::size_t written = path.size() - 1;  // namespace segments before the name
    // A path written with as many segments as the member's namespace is fully qualified, so it
    // asks for the full new depth. For example, A.B.C.Foo gives written 3 and preferred 2.
    const std::size_t preferred = written == member_ns.size() ? new_member_depth : written;
    std::vector<std::string> form = lookup.formFor(current_document, new_document_ns, member, preferred, path.front());
    // `form` ends with the name, which pop_back drops. The operation then rewrites only the
    // namespace segments up to index written - 1 and keeps the written name.
    if (written > 0 && form.size() > 1) {
        form.pop_back();
        replace_ops.push_back(pathSpanOp(current_document, path, written - 1, Utils::join(form, ".", 0)));
    } else {
        // No namespace part written, or none left: the span takes the name too.
        replace_ops.push_back(pathSpanOp(current_document, path, written, Utils::join(form, ".", 0)));
    }
}

void RenameNamespaceVisitor::visitDocument(DocPtr const& node) {
    current_document = node;
    // Found once per document, because replaceReference reads both values for each of the
    // document's references.
    current_moves = moves(node->getNamespace());
    current_namespace_after = renamed(node->getNamespace());
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    // Reset so that no later lookup resolves against a document that is no longer being walked.
    current_document.reset();
}

void RenameNamespaceVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    // An empty extends path is skipped inside replaceTypeNamespace.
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
    // Value references are passed as not looked up, so `looked_up` stays false for them.
    forEachNamedMember(node->getValue(), current_document,
                       [this](const TokenVector& path, const NodePtr& member) { replaceReference(path, member); });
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
