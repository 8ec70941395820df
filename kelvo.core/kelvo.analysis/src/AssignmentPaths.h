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

// Equal to `VarAssignment::isInheritedSymbol`: a line of a model without a
// base redefines nothing, so its path is not built.
inline bool isInheritedSymbol(VarAssignment& assignment) {
    ModelDeclPtr model = assignment.getOwningModel();
    ModelDeclPtr base = model ? model->getExtends() : nullptr;
    return base && base->isExtendedSymbol(fullPathOf(assignment));
}

}  // namespace Kelvo::detail
