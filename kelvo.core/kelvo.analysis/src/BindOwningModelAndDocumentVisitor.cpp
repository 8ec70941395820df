/*
 * Links each member of a document to the document, model and enclosing assignment that own it.
 * visitDocument holds the document in current_document, links its models, document-level
 * assignments and operator overloads, and visits only the models further. visitModelDeclaration
 * holds the model in current_model, visits its members, then links its annotations and trait
 * implementations. Assignments pass their links on to their annotations and nested assignments,
 * using assignment_stack to find their outer assignment.
 */
#include <kelvo/BindOwningModelAndDocumentVisitor.h>

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

namespace Kelvo {

void BindOwningModelAndDocumentVisitor::visitDocument(DocPtr const& document) {
    current_document = document;
    for (auto& member : document->getMembers()) {
        if (!member) continue;
        if (auto model = member->asModelDeclaration()) {
            model->setOwningDocument(current_document);
            model->accept(*this);
        } else if (auto assignment = member->asVarAssignment()) {
            // Only the link itself: nested lines of a document-level
            // assignment get no links from this pass.
            assignment->setOwningDocument(current_document);
        } else if (auto overload = member->asOperatorOverload()) {
            overload->setOwningDocument(current_document);
        }
    }
    // Cleared after the document so that a later visit cannot link to it.
    current_document.reset();
}

void BindOwningModelAndDocumentVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    current_model = model;
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
    // Annotations are linked after the members, while current_model still holds this model.
    for (auto& annotation : model->getAnnotations()) {
        if (!annotation) continue;
        annotation->setOwningDocument(current_document);
        annotation->setOwningModel(current_model);
    }
    for (auto& trait : model->getTraits()) {
        if (trait) trait->setOwningModel(model);
    }
    current_model.reset();
}

void BindOwningModelAndDocumentVisitor::visitMethodDeclaration(MethodDeclPtr const& method) {
    // Only the model link is set here; methods get no document link from this pass.
    method->setOwningModel(current_model);
}

void BindOwningModelAndDocumentVisitor::visitVarAssignment(VarAssignPtr const& assignment) {
    if (current_document) assignment->setOwningDocument(current_document);
    if (current_model) assignment->setOwningModel(current_model);
    // The stack's back is the enclosing assignment; an assignment directly under a model has none.
    if (!assignment_stack.empty()) assignment->setOuterAssignment(assignment_stack.back());
    assignment_stack.push_back(assignment);
    for (auto& annotation : assignment->getAnnotations()) {
        if (!annotation) continue;
        annotation->setOwningDocument(current_document);
        annotation->setOwningModel(current_model);
        annotation->setOwningAssignment(assignment);
    }
    for (auto& nested : assignment->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
    // Popping restores the outer assignment for the next sibling.
    assignment_stack.pop_back();
}

}  // namespace Kelvo
