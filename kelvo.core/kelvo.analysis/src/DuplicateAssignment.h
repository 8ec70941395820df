#pragma once

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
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
}

}  // namespace Kelvo
