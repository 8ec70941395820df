#pragma once

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <string>

namespace Kelvo {

// Rejects a line that declares `path` again: one SymbolAlreadyDefined at the
// line's last name segment, and the line becomes invalid.
inline void rejectDuplicateAssignment(VarAssignPtr const& assignment, std::string const& path,
                                      ErrorReporter& reporter) {
    auto& segments = assignment->getSegments();
    const Token last = segments.empty() ? Token() : segments.back();
    reporter.reportError(
        SymbolAlreadyDefined::create(last.line, last.column, assignment->getSourceIdOrDefault(), path));
    assignment->setValid(false);
    // A narrowing of the member before it in the same body stands again.
    if (ModelDeclPtr owner = assignment->getOwningModel()) {
        owner->declarationRefused(assignment.get());
    }
}

// The lines of the block of a line refused as declaring its member again
// write nothing: each one not refused already is reported at its first name
// (VariableNotFound, naming its path) and becomes invalid.
inline void reportLinesOfRefusedBlock(VarAssignment& refused, ErrorReporter& reporter) {
    for (VarAssignPtr const& line : refused.getNestedAssignments()) {
        // A line the parser reported (its colon or its value not read) has
        // its error already.
        if (!line || !line->isValid() || line->getSegments().empty() || line->isColonMissing() || line->isValueLost()) {
            continue;
        }
        TokenVector const& segments = line->getSegments();
        std::string path(segments.front().lexeme);
        for (std::size_t i = 1; i < segments.size(); ++i) {
            path.append(".").append(segments[i].lexeme);
        }
        reporter.reportError(VariableNotFound::create(segments.front().line, segments.front().column,
                                                      line->getSourceIdOrDefault(), path));
        line->setValid(false);
    }
}

}  // namespace Kelvo
