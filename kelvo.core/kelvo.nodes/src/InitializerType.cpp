/*
 * A type given to an initializer expression: it is assignable to whatever model the held
 * initializer's elements fit, as initializerFits decides. unbind drops the initializer, after
 * which isAssignableTo answers false for every type.
 */
#include <kelvo/InitializerType.h>

#include "InitializerFit.h"

#include <kelvo/Initializer.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

namespace Kelvo {

InitializerType::InitializerType(InitializerPtr initializer)
    : Type(NodeType::InitializerType), initializer(std::move(initializer)) {}

InitializerType::~InitializerType() = default;

InitializerTypePtr InitializerType::create(InitializerPtr initializer) {
    return std::make_shared<InitializerType>(std::move(initializer));
}

TypePtr InitializerType::asType() { return shared_from_this(); }

void InitializerType::unbind() { initializer.reset(); }

std::string InitializerType::toString() { return "{ ... }"; }

std::string InitializerType::toKey() { return "initializer_type"; }

bool InitializerType::isAssignableTo(TypePtr const& other) {
    return initializer && detail::initializerFits(*initializer, other);
}

}  // namespace Kelvo
