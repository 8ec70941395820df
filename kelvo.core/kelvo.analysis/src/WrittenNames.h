#pragma once

#include <kelvo/VarAssignment.h>

#include <string>
#include <string_view>

namespace Kelvo::detail {

// The names the bodies between two takings of one trait write (see
// TraitStandings): the first names of their lines, "@" before the names of
// their annotations, and `written_below` before the name of a member that a
// body writes only below, with a dotted line or a block of lines under the
// member's name. The trait's line that only declares such a member still
// stands with the taking above, where it names the member; its lines of that
// name that write stand below the body, where the base takes the trait.
inline constexpr char written_below = '>';

inline std::string writtenBelow(std::string_view name) {
    std::string marked(1, written_below);
    marked.append(name);
    return marked;
}

// Whether `line` writes below the member its first name names, and neither
// gives that member a value nor declares it.
inline bool writesOnlyBelow(VarAssignment& line) {
    if (line.compactSegments().size() > 1) {
        return true;
    }
    return !line.hasDeclaredType() && !line.valueRef() &&
           (!line.getNestedAssignments().empty() || !line.getAnnotations().empty());
}

// Whether `line` declares a member of its first name and writes nothing.
inline bool onlyDeclares(VarAssignment& line) {
    return line.compactSegments().size() == 1 && line.hasDeclaredType() && !line.valueRef() &&
           line.getNestedAssignments().empty() && line.getAnnotations().empty();
}

}  // namespace Kelvo::detail
