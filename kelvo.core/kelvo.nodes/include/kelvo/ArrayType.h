#pragma once

#include <kelvo/Type.h>

#include <memory>
#include <string>

namespace Kelvo {

// The type of an array. Its element is either a type node (a declared array
// type) or the array literal whose elements carry the element types; the type
// of the empty array literal has no element and is marked untyped.
class ArrayType : public Type, public std::enable_shared_from_this<ArrayType> {
public:
    ArrayType(NodePtr element, bool untyped);
    ~ArrayType() override;

    static ArrayTypePtr create(NodePtr element);
    static ArrayTypePtr createUntyped();

    TypePtr asType() override;
    void accept(NodeVisitor& visitor) override;
    // Clears the element.
    void unbind() override;

    std::string toString() override;
    std::string toKey() override;
    bool isAssignableTo(TypePtr const& other) override;

    // The element as a type; empty without an element or for an array literal.
    TypePtr getElementType() const;
    // True without an element or when the element is an array literal.
    bool isAnonymous() const;

private:
    NodePtr element;
    bool untyped;
};

}  // namespace Kelvo
