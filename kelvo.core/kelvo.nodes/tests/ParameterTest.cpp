/*
 * Checks a parameter's name and token accessors, that its type starts unset, can be set and is
 * cleared again by unbind, and that asParameter returns the same node.
 */
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& name) { return Token(TokenType::Identifier, name, 1, 1); }

}  // namespace

TEST(ParameterTest, NameTypeAndUnbind) {
    auto p = Parameter::create(ident("factor"), {ident("Real")});
    EXPECT_EQ(p->getName(), "factor");
    EXPECT_EQ(p->getNameToken(), ident("factor"));
    EXPECT_EQ(p->getTypeSegments().size(), 1u);
    EXPECT_FALSE(p->getType());
    auto real = PrimitiveType::create(PrimitiveType::Real);
    p->setType(real);
    EXPECT_EQ(p->getType(), real);
    p->unbind();
    EXPECT_FALSE(p->getType());
    EXPECT_EQ(p->asParameter(), p);
}
