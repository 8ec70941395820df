#pragma once

// The dotted path of an assignment line and whether it redefines an attribute
// of its model's base, read without walking the chain of enclosing lines when
// there is none: most lines stand directly in their model, and the passes ask
// for every line.

#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <string>

namespace Kelvo::detail {

// Equal to `VarAssignment::getFullPathAsString`.
inline std::string fullPathOf(VarAssignment& assignment) {
    if (!assignment.getOuterAssignment()) {
        return assignment.getSegmentsAsString();
    }
    return assignment.getFullPathAsString();
}

// The type of the member holding the last of the `count` names of `line`:
// the one its own path runs through, else that of the block `outer` the
// line stands in (for a line of one name).
inline TypePtr typeHoldingLastName(VarAssignment& line, std::size_t count, VarAssignPtr const& outer) {
    if (count >= 2) {
        auto const& declarations = line.getLhsDeclarations();
        VarAssignPtr holder = declarations.size() == count ? declarations[count - 2] : nullptr;
        return holder ? holder->getType() : nullptr;
    }
    if (!outer || !outer->isValid()) {
        return nullptr;
    }
    if (outer->hasDeclaredType()) {
        return outer->getType();
    }
    auto const& outer_declarations = outer->getLhsDeclarations();
    return !outer_declarations.empty() && outer_declarations.back() ? outer_declarations.back()->getType() : nullptr;
}

// Equal to `VarAssignment::isInheritedSymbol`: a line of a model without a
// base redefines nothing, so its path is not built.
inline bool isInheritedSymbol(VarAssignment& assignment) {
    ModelDeclPtr model = assignment.getOwningModel();
    ModelDeclPtr base = model ? model->getExtends() : nullptr;
    return base && base->isExtendedSymbol(fullPathOf(assignment));
}

}  // namespace Kelvo::detail
