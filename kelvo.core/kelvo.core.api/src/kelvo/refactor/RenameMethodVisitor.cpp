/*
 * Collects text replacements that rename one method, given as its model's qualified name plus the
 * method name, at matching method declarations and at the calls bound to them. The constructor
 * splits that name at its last dot into trait_name and method_name. matches accepts a method whose
 * model and name spell the old name exactly, or one of the same name in a model that takes on
 * trait_name. takesOnTrait answers that by walking bases and traits, keeping one answer per model.
 * visitModelDeclaration refuses clashes, then walks the members with current_model set, so
 * declarations are matched against the model being walked.
 */
#include "kelvo/refactor/RenameMethodVisitor.h"

#include "kelvo/refactor/MemberClash.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <unordered_set>
#include <utility>

namespace Kelvo::Refactor {

RenameMethodVisitor::RenameMethodVisitor(std::string old_name_with_path, std::string new_name,
                                         std::shared_ptr<const TraitBodies> bodies)
    : old_name_with_path(std::move(old_name_with_path)), new_name(std::move(new_name)), bodies(std::move(bodies)) {
    // Example: a.Drawable.draw gives trait_name a.Drawable and method_name draw. A name with no
    // dot leaves both empty, so only the exact check in matches can succeed.
    const std::size_t dot = this->old_name_with_path.rfind('.');
    if (dot != std::string::npos) {
        trait_name = this->old_name_with_path.substr(0, dot);
        method_name = this->old_name_with_path.substr(dot + 1);
    }
}

std::vector<ReplaceOp> RenameMethodVisitor::getReplaceOps() const { return replace_ops; }

bool RenameMethodVisitor::matches(const ModelDeclPtr& model, const MethodDeclaration& method) const {
    if (!model) return false;
    if (qualifiedName(*model) + "." + method.getName() == old_name_with_path) return true;
    // A model that takes on the trait may declare its own method of the same name, and that method
    // is renamed along with the trait's.
    return !method_name.empty() && method.getName() == method_name && takesOnTrait(*model);
}

bool RenameMethodVisitor::takesOnTrait(ModelDeclaration& model) const {
    if (const auto known = takes_on_trait.find(&model); known != takes_on_trait.end()) return known->second;
    bool found = false;
    // The starting model is marked seen but never tested, so a trait's own method is matched only
    // by the exact check in matches.
    std::unordered_set<const ModelDeclaration*> seen{&model};
    std::vector<ModelDeclaration*> pending{&model};
    while (!pending.empty() && !found) {
        ModelDeclaration* next = pending.back();
        pending.pop_back();
        // A model's links are its base and the models of its trait implementations; null links are
        // skipped below.
        std::vector<ModelDeclPtr> taken{next->getExtends()};
        for (const TraitImplPtr& trait : next->getTraits()) taken.push_back(trait ? trait->getTraitModel() : nullptr);
        for (const ModelDeclPtr& link : taken) {
            if (!link || !seen.insert(link.get()).second) continue;
            if (link->isTrait() && qualifiedName(*link) == trait_name) found = true;
            // A model answered before gives its answer without a walk.
            if (const auto known = takes_on_trait.find(link.get()); known != takes_on_trait.end()) {
                found = found || known->second;
                continue;
            }
            pending.push_back(link.get());
        }
    }
    takes_on_trait.emplace(&model, found);
    return found;
}

void RenameMethodVisitor::visitDocument(DocPtr const& node) {
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_document.reset();
}

void RenameMethodVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    const MemberKind methods{[this](const NodePtr& member) {
                                 const MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr;
                                 return method && matches(method->getOwningModel(), *method);
                             },
                             [this](const NodePtr& member) { return declaresMember(member, new_name); }};
    refuseMemberClash(node, methods, old_name_with_path, new_name, clashes);
    refuseAddedMemberClash(node, methods, old_name_with_path, new_name, clashes);
    // current_model is swapped here and restored afterwards, so when a member visit reaches
    // another model, the outer model is current again after it.
    ModelDeclPtr enclosing = std::exchange(current_model, node);
    for (const auto& member : bodies ? bodies->membersOf(node) : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_model = std::move(enclosing);
}

void RenameMethodVisitor::visitVarAssignment(VarAssignPtr const& node) {
    // Only the value and the nested lines are walked, to find calls in them.
    if (auto value = node->getValue()) value->accept(*this);
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

void RenameMethodVisitor::visitMethodDeclaration(MethodDeclPtr const& node) {
    // Matched against the model being walked, not the method's own owning model.
    if (matches(current_model, *node)) {
        replace_ops.push_back(tokenSpanOp(current_document, node->getNameToken(), new_name));
    }
}

void RenameMethodVisitor::visitCall(CallPtr const& node) {
    const MethodDeclPtr method = node->getMethodDeclaration();
    const ExprPtr callee = node->getCallee();
    // Only calls that analysis bound to a matching method are renamed. A callee that is neither a
    // member access nor a bare name gets no operation but is still walked below.
    if (method && callee && matches(method->getOwningModel(), *method)) {
        if (const MemberAccessPtr access = callee->asMemberAccess()) {
            replace_ops.push_back(tokenSpanOp(current_document, access->getMemberToken(), new_name));
        } else if (const ConstantPtr name = callee->asConstant()) {
            replace_ops.push_back(tokenSpanOp(current_document, name->getToken(), new_name));
        }
    }
    // Walking the callee and the arguments after the replacement finds calls nested in them, as in
    // f(g()).
    if (callee) callee->accept(*this);
    for (const auto& argument : node->getArguments()) {
        if (argument) argument->accept(*this);
    }
}

void RenameMethodVisitor::visitMemberAccess(MemberAccessPtr const& node) {
    // Only the object is walked for calls; a member name that is called is renamed by visitCall.
    if (auto object = node->getObject()) object->accept(*this);
}

void RenameMethodVisitor::visitArray(ArrayPtr const& node) {
    for (const auto& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

void RenameMethodVisitor::visitIndexing(IndexingPtr const& node) {
    if (auto target = node->getTarget()) target->accept(*this);
    if (auto index = node->getIndex()) index->accept(*this);
}

void RenameMethodVisitor::visitInitializer(InitializerPtr const& node) {
    for (const auto& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

void RenameMethodVisitor::visitUnary(UnaryPtr const& node) {
    if (auto operand = node->getOperand()) operand->accept(*this);
}

void RenameMethodVisitor::visitBinaryOp(BinaryOpPtr const& node) { BinaryOp::acceptOperands(node, *this); }

}  // namespace Kelvo::Refactor
