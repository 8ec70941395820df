/*
 * Rejects symbols declared twice within one scope, reporting errors through the shared error
 * reporter and marking the later declaration invalid. visitDocument first checks document-level
 * declared lines and model names together as one scope. It then gives each model its own scope by
 * clearing the names and narrowed_only sets before visiting that model's members. Because those
 * two sets are shared across calls, one scope's checks must finish before the next scope clears
 * them. A parent assignment is checked before its nested lines, so its path is already in the set
 * when they are visited.
 */
#include <kelvo/InvalidateLocalDuplicateSymbolsVisitor.h>

#include "AssignmentPaths.h"
#include "DuplicateAssignment.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <utility>

namespace Kelvo {

InvalidateLocalDuplicateSymbolsVisitor::InvalidateLocalDuplicateSymbolsVisitor(
    std::shared_ptr<ErrorReporter> error_reporter)
    : error_reporter(std::move(error_reporter)) {}

void InvalidateLocalDuplicateSymbolsVisitor::visitDocument(DocPtr const& document) {
    // Model names and document-level declared lines share one scope.
    names.clear();
    if (!narrowed_only.empty()) {
        narrowed_only.clear();
    }
    // Assignments and models are checked in member order, so whichever appears first keeps the
    // name and any later one is the duplicate.
    for (auto& member : document->getMembers()) {
        if (!member) continue;
        if (auto assignment = member->asVarAssignment()) {
            visitVarAssignment(assignment);
        } else if (auto model = member->asModelDeclaration()) {
            if (!names.insert(model->getName())) {
                const Token name = model->getNameToken();
                error_reporter->reportError(SymbolAlreadyDefined::create(
                    name.line, name.column, model->getSourceIdOrDefault(), model->getName()));
                // The rejected model is only flagged here; it stays in the document's member list.
                model->setValid(false);
            }
        }
    }
    // Each model is its own scope; rejected models are checked too.
    for (auto& member : document->getMembers()) {
        if (!member) continue;
        if (auto model = member->asModelDeclaration()) {
            visitModelDeclaration(model);
        }
    }
}

void InvalidateLocalDuplicateSymbolsVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    names.clear();
    if (!narrowed_only.empty()) {
        narrowed_only.clear();
    }
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
    // Removal happens after the loop, so no member is taken out of the list while it is being
    // walked.
    model->removeInvalidMembers();
}

void InvalidateLocalDuplicateSymbolsVisitor::visitMethodDeclaration(MethodDeclPtr const& method) {
    // Method names go into the same set as this model's assignment paths, so a method and a
    // declared line with the same name clash.
    if (!names.insert(method->getName())) {
        const Token name = method->getNameToken();
        error_reporter->reportError(
            SymbolAlreadyDefined::create(name.line, name.column, method->getSourceIdOrDefault(), method->getName()));
        method->setValid(false);
    }
}

void InvalidateLocalDuplicateSymbolsVisitor::noteNarrowedOnly(std::string const& path) { narrowed_only.insert(path); }

bool InvalidateLocalDuplicateSymbolsVisitor::declaresAfterNarrowing(VarAssignment const& assignment,
                                                                    std::string const& path) {
    // Only narrowed before: this line is the member's declaration.
    return !narrowed_only.empty() && assignment.operatorType() != TokenType::Becomes && narrowed_only.erase(path) != 0;
}

void InvalidateLocalDuplicateSymbolsVisitor::visitVarAssignment(VarAssignPtr const& assignment) {
    bool refused = false;
    if (assignment->hasDeclaredType()) {
        const std::string path = detail::fullPathOf(*assignment);
        if (names.insert(path)) {
            if (assignment->operatorType() == TokenType::Becomes) {
                noteNarrowedOnly(path);
            }
        } else if (!declaresAfterNarrowing(*assignment, path)) {
            rejectDuplicateAssignment(assignment, path, *error_reporter);
            refused = true;
            // The refused line counts as giving a value if it has a value, a lost value or a
            // nested block.
            const bool gives_value = assignment->getValue() || assignment->isValueLost() ||
                                     !assignment->getNestedAssignments().empty();
            if (ModelDeclPtr model = assignment->getOwningModel(); model && gives_value) {
                values_refused.emplace_back(model.get(), path);
            }
        }
    }
    for (auto& annotation : assignment->getAnnotations()) {
        if (annotation) annotation->accept(*this);
    }
    // Nested lines are visited even when their parent was refused, so their own duplicates are
    // still found.
    for (auto& nested : assignment->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
    // The lines of its block write nothing; those its block refused already
    // are not reported again.
    if (refused) {
        reportLinesOfRefusedBlock(*assignment, *error_reporter);
    }
}

}  // namespace Kelvo
