#include <kelvo/InitializerType.h>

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
    if (!other || !other->isModelDeclaration() || !initializer) {
        return false;
    }
    ModelDeclPtr model = other->asModelDeclaration();
    // An initializer never builds a model that implements a trait.
    if (!model->getTraits().empty()) {
        return false;
    }
    const std::vector<VarAssignPtr> attributes = model->findAttributesInOrder();
    const std::vector<ExprPtr>& elements = initializer->getElements();
    if (attributes.size() != elements.size()) {
        return false;
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        TypePtr attribute_type = attributes[i]->getType();
        TypePtr element_type = elements[i] ? elements[i]->getType() : nullptr;
        if (!attribute_type || !element_type || !element_type->isAssignableTo(attribute_type)) {
            return false;
        }
    }
    return true;
}

}  // namespace Kelvo
