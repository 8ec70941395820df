/*
 * Type of array values, built from an element node and an untyped flag for the empty literal. The
 * element node is either a type or, for an inferred literal, the Array whose items' types are
 * checked one by one. Naming and assignability go through typeOf, which yields null when the
 * element is absent or is not a type.
 */
#include <kelvo/ArrayType.h>

#include <kelvo/Array.h>

namespace Kelvo {

namespace {

TypePtr typeOf(NodePtr const& node) { return node && node->isType() ? node->asType() : nullptr; }

}  // namespace

ArrayType::ArrayType(NodePtr element, bool untyped)
    : Type(NodeType::ArrayType), element(std::move(element)), untyped(untyped) {}

ArrayType::~ArrayType() = default;

ArrayTypePtr ArrayType::create(NodePtr element) { return std::make_shared<ArrayType>(std::move(element), false); }

ArrayTypePtr ArrayType::createUntyped() { return std::make_shared<ArrayType>(nullptr, true); }

TypePtr ArrayType::asType() { return shared_from_this(); }

void ArrayType::unbind() { element.reset(); }

std::string ArrayType::toString() {
    TypePtr element_type = getElementType();
    return element_type ? element_type->toString() + "[]" : "<anonymous array - no type known>";
}

std::string ArrayType::toKey() {
    TypePtr element_type = getElementType();
    return element_type ? element_type->toKey() + "_arr" : "anon_array";
}

// A literal element is accepted only if every item has a type assignable to the target. A null or
// untyped item fails, and an empty literal passes.
bool ArrayType::isAssignableTo(TypePtr const& other) {
    if (!other || !other->isArrayType()) {
        return false;
    }
    auto* other_array = static_cast<ArrayType*>(other.get());
    // The empty array literal fits every array type, and every array type fits it.
    if (untyped || other_array->untyped) {
        return true;
    }
    if (!element) {
        return false;
    }
    TypePtr target = typeOf(other_array->element);
    if (!target) {
        return false;
    }
    if (element->isType()) {
        return element->asType()->isAssignableTo(target);
    }
    if (element->isArray()) {
        for (auto& item : element->asArray()->getElements()) {
            TypePtr item_type = item ? item->getType() : nullptr;
            if (!item_type || !item_type->isAssignableTo(target)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

TypePtr ArrayType::getElementType() const { return typeOf(element); }

// True when nothing names the element, or only a literal does; toString then has no element type
// to print.
bool ArrayType::isAnonymous() const { return !element || element->isArray(); }

}  // namespace Kelvo
