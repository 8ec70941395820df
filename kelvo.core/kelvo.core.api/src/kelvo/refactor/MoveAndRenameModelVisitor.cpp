/*
 * Works out the text edits that rename one model and optionally move it to another namespace. The
 * constructor gives a LookupAfterRefactoring a callback that places only the matching model at its
 * new segments and name, so every lookup sees the model where it will be. The visitor starts at
 * visitDocument, which sets current_document, then walks models, their extends and trait clauses,
 * attributes, methods, parameters and operator overloads. Each written type path goes through
 * replaceTypeReference, and each member named in a value goes through replaceNamedMember. Both end
 * in replaceModelReference or keepOrRewrite, which push ReplaceOps onto one shared list until
 * takeReplaceOps empties it.
 */
#include "kelvo/refactor/MoveAndRenameModelVisitor.h"

#include "kelvo/refactor/ExpressionNames.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <utility>

namespace Kelvo::Refactor {

// this->new_namespace is read because the parameter of that name has already been moved from. The
// segments are declared before lookup, so they already exist when lookup is built with a callback
// that reads them.
MoveAndRenameModelVisitor::MoveAndRenameModelVisitor(const std::vector<DocPtr>& documents,
                                                     std::string old_name_with_namespace, std::string new_namespace,
                                                     std::string new_name)
    : old_name_with_namespace(std::move(old_name_with_namespace)),
      new_namespace(std::move(new_namespace)),
      new_name(std::move(new_name)),
      new_namespace_segments(splitNamespace(this->new_namespace)),
      lookup(documents,
             [this](const NodePtr& member, const DocPtr&, const std::string&) { return placeAfter(member); }) {}

std::optional<LookupAfterRefactoring::Placed> MoveAndRenameModelVisitor::placeAfter(const NodePtr& member) const {
    if (!matches(member->asModelDeclaration())) return std::nullopt;
    return LookupAfterRefactoring::Placed{new_namespace_segments, new_name};
}

// While the members of a model that changes namespace are walked, their references are resolved as
// if written in the new namespace. Everywhere else they resolve from the document's own namespace.
const std::vector<std::string>& MoveAndRenameModelVisitor::namespaceWrittenIn() const {
    return inside_moving_model ? new_namespace_segments : current_document->getNamespace();
}

std::string MoveAndRenameModelVisitor::getNewNameWithNamespace() const {
    // For example, namespace "a.b" and name "C" give "a.b.C", and an empty namespace gives just
    // "C".
    return new_namespace.empty() ? new_name : new_namespace + "." + new_name;
}

std::vector<ReplaceOp> MoveAndRenameModelVisitor::getReplaceOps() const { return replace_ops; }

bool MoveAndRenameModelVisitor::matches(const ModelDeclPtr& model) const {
    // A null model, such as a member that is not a model, never matches.
    return model && qualifiedName(*model) == old_name_with_namespace;
}

// There are three cases. The type is the model itself; it is an array of the model; or it is some
// other model or an array of one, which keepOrRewrite checks. Any other bound type, or an empty
// path, is left alone.
void MoveAndRenameModelVisitor::replaceTypeReference(const TypePtr& bound_type, const TokenVector& path) {
    if (!bound_type || path.empty()) return;
    const ModelDeclPtr model = bound_type->asModelDeclaration();
    if (matches(model)) {
        replaceModelReference(path, path.size() - 1, model);
        return;
    }
    const ArrayTypePtr array_type = bound_type->asArrayType();
    const TypePtr element = array_type ? array_type->getElementType() : nullptr;
    const ModelDeclPtr element_model = element ? element->asModelDeclaration() : nullptr;
    if (!matches(element_model)) {
        const ModelDeclPtr target = model ? model : element_model;
        if (target) keepOrRewrite(path, target);
        return;
    }
    // The brackets stay: the span ends before "[" "]".
    std::size_t end_index = path.size() - 1;
    // For the path "x" "." "Foo" "[" "]" (5 tokens), end_index becomes 2, which is "Foo". A path
    // with a bracket at the end but fewer than 3 tokens has no name before the brackets and is
    // skipped.
    if (path.back().type == TokenType::RightBracket) {
        if (path.size() < 3) return;
        end_index = path.size() - 3;
    }
    replaceModelReference(path, end_index, element_model);
}

void MoveAndRenameModelVisitor::replaceModelReference(const TokenVector& path, std::size_t end_index,
                                                      const NodePtr& model) {
    const std::size_t full = new_namespace_segments.size();
    const auto form = lookup.formFor(current_document, namespaceWrittenIn(), model, full, path.front());
    // The span from the path's first token through end_index is replaced by the dotted form that
    // lookup finds.
    replace_ops.push_back(pathSpanOp(current_document, path, end_index, Utils::join(form, ".", 0)));
}

void MoveAndRenameModelVisitor::keepOrRewrite(const TokenVector& path, const NodePtr& member) {
    if (path.empty() || !member) return;
    // Only the model changes place: elsewhere a reference to another member
    // can only be taken by the model's new name.
    if (!inside_moving_model && !lookup.mayTake(path[nameIndexOf(path)].lexeme)) return;
    const std::vector<std::string> written = formWritten(path);
    const std::vector<std::string>& from_ns = namespaceWrittenIn();
    // The written form still names this member after the change, so no edit is needed.
    if (lookup.reaches(current_document, from_ns, written, member)) return;
    // written.size() - 1 is the index of the name in the written form. The replacement span ends
    // at that same index, so any brackets that follow are kept.
    const auto form = lookup.formFor(current_document, from_ns, member, written.size() - 1, path.front());
    replace_ops.push_back(pathSpanOp(current_document, path, written.size() - 1, Utils::join(form, ".", 0)));
}

void MoveAndRenameModelVisitor::replaceNamedMember(const TokenVector& path, const NodePtr& member) {
    if (matches(member->asModelDeclaration())) {
        replaceModelReference(path, path.size() - 1, member);
    } else {
        keepOrRewrite(path, member);
    }
}

void MoveAndRenameModelVisitor::visitDocument(DocPtr const& node) {
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    // After the walk, current_document is null until the next document is visited.
    current_document.reset();
}

void MoveAndRenameModelVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    // The enclosing value is saved so that a nested model's walk can restore it once the nested
    // members are done.
    const bool enclosing_moves = inside_moving_model;
    if (matches(node)) {
        replace_ops.push_back(tokenSpanOp(current_document, node->getNameToken(), new_name));
        const DocPtr owner = node->getOwningDocument();
        // If only the name changes and the namespace stays the same, the flag becomes false, so
        // references inside the model keep the document's namespace.
        inside_moving_model = owner && owner->getNamespace() != new_namespace_segments;
    }
    // The flag is already set at this point, so the model's own extends and trait clauses are also
    // resolved from the new namespace.
    replaceTypeReference(node->getExtends(), node->getExtendsSegments());
    for (const auto& trait : node->getTraits()) {
        if (trait) replaceTypeReference(trait->getTraitModel(), trait->getSegments());
    }
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    inside_moving_model = enclosing_moves;
}

void MoveAndRenameModelVisitor::visitVarAssignment(VarAssignPtr const& node) {
    replaceTypeReference(node->getType(), node->getTypeSegments());
    // Nested assignments are walked before the value's named members. Every op goes to the same
    // list in visiting order.
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
    forEachNamedMember(node->getValue(), current_document,
                       [this](const TokenVector& path, const NodePtr& member) { replaceNamedMember(path, member); });
}

// Only the return type and the parameters are walked here.
void MoveAndRenameModelVisitor::visitMethodDeclaration(MethodDeclPtr const& node) {
    replaceTypeReference(node->getReturnType(), node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

void MoveAndRenameModelVisitor::visitParameter(ParamPtr const& node) {
    replaceTypeReference(node->getType(), node->getTypeSegments());
}

void MoveAndRenameModelVisitor::visitOperatorOverload(OpOverloadPtr const& node) {
    replaceTypeReference(node->getReturnType(), node->getReturnTypeSegments());
    for (const auto& parameter : node->getParameters()) {
        if (parameter) parameter->accept(*this);
    }
}

}  // namespace Kelvo::Refactor
