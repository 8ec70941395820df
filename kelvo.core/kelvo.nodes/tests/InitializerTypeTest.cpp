/*
 * Tests InitializerType, the type of a brace initializer. It checks the type's text and key, then
 * assignability to a model, which requires the same number of elements as attributes and
 * compatible types position by position. Finally it checks that unbinding drops the initializer.
 * The helpers build Real-typed constants, models whose attributes are all Real, and a type
 * wrapping an initializer of given elements.
 */
#include <kelvo/Constant.h>
#include <kelvo/Initializer.h>
#include <kelvo/InitializerType.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

// The type is set by hand because assignability reads each element's bound type; a constant
// without one does not fit.
ExprPtr real(std::string const& lexeme) {
    auto constant = Constant::create(Token(TokenType::Number, lexeme, 1, 1));
    constant->setType(PrimitiveType::create(PrimitiveType::Real));
    return constant;
}

// A model whose attributes, in order, are `name is Real` for each name.
ModelDeclPtr realModel(std::vector<std::string> const& names) {
    // The model has a name only: no traits and no other members before the attributes are
    // appended.
    auto model = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {}, {}, {}, {});
    for (auto const& name : names) {
        auto attribute = VarAssignment::create({ident(name)}, Token::Keyword(TokenType::Is), {ident("Real")}, {}, {},
                                               nullptr);
        // Each attribute is owned by the model and typed Real, in the order given.
        attribute->setOwningModel(model);
        attribute->setType(PrimitiveType::create(PrimitiveType::Real));
        model->appendToMembers(attribute);
    }
    return model;
}

// The bracket tokens play no part in these checks, so they are left uninitialized.
InitializerTypePtr typeOf(std::vector<ExprPtr> const& elements) {
    return InitializerType::create(Initializer::create(elements, Token::Uninitialized(), Token::Uninitialized()));
}

}  // namespace

TEST(InitializerTypeTest, TextAndKey) {
    auto type = typeOf({});
    EXPECT_EQ(type->toString(), "{ ... }");
    EXPECT_EQ(type->toKey(), "initializer_type");
    EXPECT_EQ(type->asInitializerType(), type);
    EXPECT_EQ(type->asType(), type);
    // asType returns the object itself, yet isType is false.
    EXPECT_FALSE(type->isType());
}

TEST(InitializerTypeTest, AssignableByPositionalAttributes) {
    auto two = typeOf({real("1.0"), real("2.0")});
    EXPECT_TRUE(two->isAssignableTo(realModel({"a", "b"})));
    // Two elements against three attributes fail: the counts must match.
    EXPECT_FALSE(two->isAssignableTo(realModel({"a", "b", "c"})));
    EXPECT_FALSE(two->isAssignableTo(PrimitiveType::create(PrimitiveType::Real)));
    EXPECT_FALSE(two->isAssignableTo(nullptr));

    auto with_trait = realModel({"a", "b"});
    with_trait->appendToTraits(TraitImpl::create({ident("T")}));
    // The same two-attribute model stops accepting the initializer once it has a trait.
    EXPECT_FALSE(two->isAssignableTo(with_trait));

    // An element without a bound type, or an attribute without one.
    auto untyped_element = typeOf({real("1.0"), Constant::create(Token(TokenType::Number, "2", 1, 1))});
    EXPECT_FALSE(untyped_element->isAssignableTo(realModel({"a", "b"})));
    auto untyped_attribute = realModel({"a", "b"});
    // Unbinding the second attribute removes its type, and an untyped attribute fails the match.
    untyped_attribute->getMembers()[1]->unbind();
    EXPECT_FALSE(two->isAssignableTo(untyped_attribute));

    // A Real element never fits an Int attribute.
    auto int_model = realModel({"a", "b"});
    int_model->getMembers()[0]->asVarAssignment()->setType(PrimitiveType::create(PrimitiveType::Int));
    EXPECT_FALSE(two->isAssignableTo(int_model));

    // An empty initializer fits a model with no attributes.
    EXPECT_TRUE(typeOf({})->isAssignableTo(realModel({})));
}

TEST(InitializerTypeTest, UnbindDropsInitializer) {
    auto two = typeOf({real("1.0"), real("2.0")});
    two->unbind();
    // After unbind the text is unchanged, but the type no longer fits a matching model.
    EXPECT_EQ(two->toString(), "{ ... }");
    EXPECT_FALSE(two->isAssignableTo(realModel({"a", "b"})));
}
