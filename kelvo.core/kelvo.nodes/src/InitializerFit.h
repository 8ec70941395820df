#pragma once

// How the elements of a `{ ... }` initializer fit the model it builds: the
// type each attribute takes there, and, for a value refused, the fault named.

#include <kelvo/Initializer.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <vector>

namespace Kelvo::detail {

// The types the attributes `ModelDeclaration::findAttributesInOrder` gives
// take in `model`: each as declared, or as the most derived "becomes" line
// along the chain of base models narrows it.
std::vector<TypePtr> attributeTypesOf(ModelDeclaration& model, std::vector<VarAssignPtr> const& attributes);

// Whether the initializer's elements build `other`: a trait-free model whose
// attributes, in order, take them.
bool initializerFits(Initializer& initializer, TypePtr const& other);

// Why the initializer does not build `other`, named by the member or type at
// fault; empty when it does, or when a type it would be checked with is
// unknown (its own error was reported).
std::string initializerRefusal(Initializer& initializer, TypePtr const& other);

}  // namespace Kelvo::detail
