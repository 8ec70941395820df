/*
 * Checks ArrayType's texts, keys, anonymity and assignability for declared, untyped and
 * literal-derived array types, and how unbind changes them. Declared types wrap an element type,
 * while untyped ones and those made from an array literal have none. Literal builds the literal
 * case, with the array and its type bound to each other.
 */
#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/Constant.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

PrimitiveTypePtr prim(PrimitiveType::Kind kind) { return PrimitiveType::create(kind); }

// Builds a number constant already bound to a primitive type, as element typing would leave it, so
// literal assignability has an element type to read.
ExprPtr typedConstant(std::string const& lexeme, PrimitiveType::Kind kind) {
    auto constant = Constant::create(Token(TokenType::Number, lexeme, 1, 1));
    constant->setType(prim(kind));
    return constant;
}

// The type of an array literal, bound both ways as expression typing does.
struct Literal {
    ArrayPtr array;
    ArrayTypePtr type;

    // Creates the array first so its type can be built from it, then points the array back at that
    // type; the destructor unbinds the array to undo this binding.
    explicit Literal(std::vector<ExprPtr> const& elements)
        : array(Array::create(elements, Token::Uninitialized(), Token::Uninitialized())),
          type(ArrayType::create(array)) {
        array->setType(type);
    }
    ~Literal() { array->unbind(); }
};

}  // namespace

// Each nesting level adds "[]" to the text and "_arr" to the key, and a model element contributes
// its name, as in "M_arr". An array literal's type stays anonymous with no element type, even when
// its elements are typed.
TEST(ArrayTypeTest, TextsAndKeysNest) {
    auto real_arr_arr = ArrayType::create(ArrayType::create(prim(PrimitiveType::Real)));
    EXPECT_EQ(real_arr_arr->toString(), "Real[][]");
    EXPECT_EQ(real_arr_arr->toKey(), "Real_arr_arr");
    EXPECT_FALSE(real_arr_arr->isAnonymous());
    EXPECT_EQ(real_arr_arr->getElementType()->toString(), "Real[]");

    auto model = ModelDeclaration::create(Token::None(), Token::Identifier("M"), Token::None(), {}, {}, {}, {}, {});
    EXPECT_EQ(ArrayType::create(model)->toKey(), "M_arr");

    auto untyped = ArrayType::createUntyped();
    EXPECT_EQ(untyped->toString(), "<anonymous array - no type known>");
    EXPECT_EQ(untyped->toKey(), "anon_array");
    EXPECT_TRUE(untyped->isAnonymous());
    EXPECT_EQ(untyped->getElementType(), nullptr);

    Literal literal({typedConstant("1", PrimitiveType::Int)});
    EXPECT_TRUE(literal.type->isAnonymous());
    EXPECT_EQ(literal.type->getElementType(), nullptr);
    EXPECT_EQ(literal.type->toString(), "<anonymous array - no type known>");
    EXPECT_EQ(literal.type->toKey(), "anon_array");
}

// Declared arrays follow element assignability, so Int[] goes to Real[] but not back and not to
// Bool[]. An untyped array matches any array both ways, while a primitive, null, or an array made
// with a null element fails.
TEST(ArrayTypeTest, DeclaredAssignability) {
    auto ints = ArrayType::create(prim(PrimitiveType::Int));
    auto reals = ArrayType::create(prim(PrimitiveType::Real));
    auto bools = ArrayType::create(prim(PrimitiveType::Bool));
    auto untyped = ArrayType::createUntyped();

    EXPECT_TRUE(ints->isAssignableTo(reals));
    EXPECT_FALSE(reals->isAssignableTo(ints));
    EXPECT_FALSE(ints->isAssignableTo(bools));
    EXPECT_TRUE(ints->isAssignableTo(ArrayType::create(prim(PrimitiveType::Int))));
    EXPECT_TRUE(untyped->isAssignableTo(ints));
    EXPECT_TRUE(ints->isAssignableTo(untyped));
    EXPECT_TRUE(untyped->isAssignableTo(ArrayType::createUntyped()));
    EXPECT_FALSE(ints->isAssignableTo(prim(PrimitiveType::Int)));
    EXPECT_FALSE(ints->isAssignableTo(nullptr));
    EXPECT_FALSE(ArrayType::create(nullptr)->isAssignableTo(ints));
}

// A literal's type is checked element by element: two Int elements fit Int[] and Real[] but not
// Bool[], one untyped element makes the whole literal fail, and an empty literal fits any array
// type.
TEST(ArrayTypeTest, LiteralAssignability) {
    Literal ints({typedConstant("1", PrimitiveType::Int), typedConstant("2", PrimitiveType::Int)});
    EXPECT_TRUE(ints.type->isAssignableTo(ArrayType::create(prim(PrimitiveType::Real))));
    EXPECT_TRUE(ints.type->isAssignableTo(ArrayType::create(prim(PrimitiveType::Int))));
    EXPECT_FALSE(ints.type->isAssignableTo(ArrayType::create(prim(PrimitiveType::Bool))));
    // A declared array is never assignable to a literal's type.
    EXPECT_FALSE(ArrayType::create(prim(PrimitiveType::Int))->isAssignableTo(ints.type));

    Literal untyped_element(
        {typedConstant("1", PrimitiveType::Int), Constant::create(Token(TokenType::Number, "2", 1, 1))});
    EXPECT_FALSE(untyped_element.type->isAssignableTo(ArrayType::create(prim(PrimitiveType::Int))));

    Literal none({});
    EXPECT_TRUE(none.type->isAssignableTo(ArrayType::create(prim(PrimitiveType::Bool))));
}

// After unbind a declared array prints and keys like an untyped one. It still fails against typed
// arrays in both directions and matches only untyped ones, and an unbound untyped array still fits
// Bool[].
TEST(ArrayTypeTest, UnbindDropsElement) {
    auto ints = ArrayType::create(prim(PrimitiveType::Int));
    ints->unbind();
    EXPECT_EQ(ints->toString(), "<anonymous array - no type known>");
    EXPECT_EQ(ints->toKey(), "anon_array");
    EXPECT_FALSE(ints->isAssignableTo(ArrayType::create(prim(PrimitiveType::Int))));
    EXPECT_FALSE(ArrayType::create(prim(PrimitiveType::Int))->isAssignableTo(ints));
    EXPECT_TRUE(ints->isAssignableTo(ArrayType::createUntyped()));
    EXPECT_TRUE(ArrayType::createUntyped()->isAssignableTo(ints));

    auto untyped = ArrayType::createUntyped();
    untyped->unbind();
    EXPECT_TRUE(untyped->isAssignableTo(ArrayType::create(prim(PrimitiveType::Bool))));
}
