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
#include <unordered_set>
#include <utility>

namespace Kelvo {

namespace {
// Empties a scope's name set. Clearing a hash set costs its bucket count,
// which never shrinks: after one wide model every later clear would cost
// that model's width, so a set that has grown is replaced instead.
void resetNames(std::unordered_set<std::string>& names) {
    constexpr std::size_t small_bucket_count = 64;
    if (names.bucket_count() > small_bucket_count) {
        names = std::unordered_set<std::string>();
    } else {
        names.clear();
    }
}
}  // namespace

InvalidateLocalDuplicateSymbolsVisitor::InvalidateLocalDuplicateSymbolsVisitor(
    std::shared_ptr<ErrorReporter> error_reporter)
    : error_reporter(std::move(error_reporter)) {}

void InvalidateLocalDuplicateSymbolsVisitor::visitDocument(DocPtr const& document) {
    // Model names and document-level declared lines share one scope.
    resetNames(names);
    for (auto& member : document->getMembers()) {
        if (!member) continue;
        if (auto assignment = member->asVarAssignment()) {
            visitVarAssignment(assignment);
        } else if (auto model = member->asModelDeclaration()) {
            if (!names.insert(model->getName()).second) {
                const Token name = model->getNameToken();
                error_reporter->reportError(SymbolAlreadyDefined::create(
                    name.line, name.column, model->getSourceIdOrDefault(), model->getName()));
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
    resetNames(names);
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
    model->removeInvalidMembers();
}

void InvalidateLocalDuplicateSymbolsVisitor::visitMethodDeclaration(MethodDeclPtr const& method) {
    if (!names.insert(method->getName()).second) {
        const Token name = method->getNameToken();
        error_reporter->reportError(
            SymbolAlreadyDefined::create(name.line, name.column, method->getSourceIdOrDefault(), method->getName()));
        method->setValid(false);
    }
}

void InvalidateLocalDuplicateSymbolsVisitor::visitVarAssignment(VarAssignPtr const& assignment) {
    if (assignment->hasDeclaredType()) {
        const std::string path = detail::fullPathOf(*assignment);
        if (!names.insert(path).second) {
            rejectDuplicateAssignment(assignment, path, *error_reporter);
        }
    }
    for (auto& annotation : assignment->getAnnotations()) {
        if (annotation) annotation->accept(*this);
    }
    for (auto& nested : assignment->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

}  // namespace Kelvo
