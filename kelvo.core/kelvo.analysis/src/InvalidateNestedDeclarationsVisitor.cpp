/*
 * Reports every member assignment as not allowed and marks that line invalid; lines are only
 * flagged here, not removed. The visitor walks document members, model members, and each
 * assignment's annotations and nested assignments depth-first.
 */
#include <kelvo/InvalidateNestedDeclarationsVisitor.h>

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <utility>

namespace Kelvo {

InvalidateNestedDeclarationsVisitor::InvalidateNestedDeclarationsVisitor(std::shared_ptr<ErrorReporter> error_reporter)
    : error_reporter(std::move(error_reporter)) {}

void InvalidateNestedDeclarationsVisitor::visitDocument(DocPtr const& document) {
    for (auto& member : document->getMembers()) {
        if (member) member->accept(*this);
    }
}

void InvalidateNestedDeclarationsVisitor::visitModelDeclaration(ModelDeclPtr const& model) {
    for (auto& member : model->getMembers()) {
        if (member) member->accept(*this);
    }
}

void InvalidateNestedDeclarationsVisitor::visitVarAssignment(VarAssignPtr const& assignment) {
    if (assignment->isMemberAssignment()) {
        auto& segments = assignment->getSegments();
        // With no segments, a default Token supplies the position, so the error is still reported.
        const Token first = segments.empty() ? Token() : segments.front();
        // The line's own file (through the lines around it): a nested line
        // of a document-level value has no owning model.
        error_reporter->reportError(Error::create(ErrorCodes::MemberAssignmentNotAllowed, first.line, first.column,
                                                  assignment->getSourceIdOrDefault()));
        assignment->setValid(false);
    }
    for (auto& annotation : assignment->getAnnotations()) {
        if (annotation) annotation->accept(*this);
    }
    // Recursion continues below a flagged line, so each member assignment inside it gets its own
    // error.
    for (auto& nested : assignment->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

}  // namespace Kelvo
