/*
 * Checks the text and key of each primitive kind, including kinds cast from values outside the
 * named ones. It also checks the assignability rules between primitive kinds, and that array,
 * model and null targets are not assignable from a primitive.
 */
#include <kelvo/ArrayType.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

using namespace Kelvo;

TEST(PrimitiveTypeTest, TextsAndKeys) {
    struct Case {
        PrimitiveType::Kind kind;
        const char* text;
    };
    // The kinds cast from 7 and -1 match none of the four named kinds, and both give the unknown
    // text as their string and as their key.
    const Case cases[] = {
        {PrimitiveType::Real, "Real"},
        {PrimitiveType::Int, "Int"},
        {PrimitiveType::Bool, "Bool"},
        {PrimitiveType::String, "String"},
        {static_cast<PrimitiveType::Kind>(7), "<Unknown primitive type>"},
        {static_cast<PrimitiveType::Kind>(-1), "<Unknown primitive type>"},
    };
    for (auto const& c : cases) {
        auto type = PrimitiveType::create(c.kind);
        EXPECT_EQ(type->getKind(), c.kind);
        EXPECT_EQ(type->toString(), c.text);
        EXPECT_EQ(type->toKey(), c.text);
    }
}

TEST(PrimitiveTypeTest, Assignability) {
    using K = PrimitiveType::Kind;
    const K kinds[] = {PrimitiveType::Real, PrimitiveType::Int, PrimitiveType::Bool, PrimitiveType::String};
    for (K from : kinds) {
        for (K to : kinds) {
            // A kind is assignable to itself, and the one widening is Int to Real; Real to Int,
            // for example, gives false.
            const bool expected = from == to || (from == PrimitiveType::Int && to == PrimitiveType::Real);
            // Distinct instances of the same kind are the same type.
            EXPECT_EQ(PrimitiveType::create(from)->isAssignableTo(PrimitiveType::create(to)), expected)
                << from << " -> " << to;
        }
    }
    auto real = PrimitiveType::create(PrimitiveType::Real);
    auto model = ModelDeclaration::create(Token::None(), Token::Identifier("M"), Token::None(), {}, {}, {}, {}, {});
    // None of these non-primitive targets accepts a primitive: a typed array, an untyped array, a
    // model and a null pointer all give false.
    EXPECT_FALSE(real->isAssignableTo(ArrayType::create(real)));
    EXPECT_FALSE(real->isAssignableTo(ArrayType::createUntyped()));
    EXPECT_FALSE(real->isAssignableTo(model));
    EXPECT_FALSE(real->isAssignableTo(nullptr));
}
