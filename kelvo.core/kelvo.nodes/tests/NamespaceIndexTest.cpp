#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), Token(TokenType::Identifier, name, 1, 1), Token::None(), {}, {}, {},
                                    {}, {});
}

}  // namespace

// A key whose whole text and whose last part both name offers weighs them
// together in the order they were offered, whichever name matched first.
TEST(NamespaceIndexTest, OffersUnderSeveralMatchingNamesKeepOfferOrder) {
    for (const bool dotted_first : {true, false}) {
        NamespaceIndex index;
        const std::size_t root = index.addNamespace({});
        const std::size_t a = index.addNamespace({"a"});
        auto dotted = model("a.b");
        auto nested = model("b");
        auto other = model("c");
        index.addOffer("c", other, root);
        if (dotted_first) {
            index.addOffer("a.b", dotted, root);
            index.addOffer("b", nested, a);
        } else {
            index.addOffer("b", nested, a);
            index.addOffer("a.b", dotted, root);
        }
        const auto found = index.lookup({}, "a.b");
        EXPECT_EQ(found.first, dotted_first ? NodePtr(dotted) : NodePtr(nested));
        EXPECT_EQ(found.closer, nullptr);
        EXPECT_EQ(index.lookup({}, "c").first, other);
        EXPECT_EQ(index.lookup({}, "d").first, nullptr);
    }
}

// Offers under one name are weighed in offer order: the first match is kept,
// and the last from a namespace closer to the target than the key reaches.
TEST(NamespaceIndexTest, OffersUnderOneNameKeepFirstAndCloserLast) {
    NamespaceIndex index;
    index.reserve(3);
    const std::size_t root = index.addNamespace({});
    const std::size_t x = index.addNamespace({"x"});
    auto top = model("m");
    auto first_in_x = model("m");
    auto second_in_x = model("m");
    index.addOffer("m", top, root);
    index.addOffer("m", first_in_x, x);
    index.addOffer("m", second_in_x, x);

    const auto from_root = index.lookup({}, "m");
    EXPECT_EQ(from_root.first, top);
    EXPECT_EQ(from_root.closer, nullptr);
    const auto from_x = index.lookup({"x"}, "m");
    EXPECT_EQ(from_x.first, top);
    EXPECT_EQ(from_x.closer, second_in_x);
}
