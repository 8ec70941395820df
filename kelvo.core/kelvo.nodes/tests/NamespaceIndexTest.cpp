#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), Token(TokenType::Identifier, name, 1, 1), Token::None(), {}, {}, {},
                                    {}, {});
}

std::string joined(std::vector<std::string> const& parts, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) text += '.';
        text += parts[i];
    }
    return text;
}

std::size_t sharedParts(std::vector<std::string> const& a, std::vector<std::string> const& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// The rule written out over every offer: an offer named n from namespace S
// matches a key "p.n" (or "n", p empty) when p is S[i..] joined with dots for
// some i up to the parts S shares with the target.
struct Written {
    std::string name;
    std::vector<std::string> ns;
    NodePtr member;
};

NamespaceIndex::Found byEveryOffer(std::vector<Written> const& offers, std::vector<std::string> const& target,
                                   std::string const& key) {
    std::size_t by_key = 0;
    {
        std::size_t begin = 0;
        while (by_key < target.size()) {
            const auto dot = key.find('.', begin);
            if (key.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin) != target[by_key]) break;
            ++by_key;
            if (dot == std::string::npos) break;
            begin = dot + 1;
        }
    }
    NamespaceIndex::Found found;
    for (auto const& offer : offers) {
        bool named = key == offer.name;
        std::string path;
        if (!named && key.size() > offer.name.size() + 1 && key.ends_with("." + offer.name)) {
            named = true;
            path = key.substr(0, key.size() - offer.name.size() - 1);
        }
        if (!named) continue;
        const std::size_t common = sharedParts(target, offer.ns);
        bool matches = false;
        for (std::size_t i = 0; i <= common; ++i) matches = matches || joined(offer.ns, i) == path;
        if (!matches) continue;
        if (!found.first) found.first = offer.member;
        if (common > by_key) found.closer = offer.member;
    }
    return found;
}

}  // namespace

// Random worlds of few short names, namespace parts that hold dots, names
// that hold dots and the same name offered many times over: every lookup
// finds what weighing every offer by the rule finds.
TEST(NamespaceIndexTest, LookupsAgreeWithWeighingEveryOffer) {
    const std::vector<std::string> parts{"a", "b", "a.b", "c", ""};
    const std::vector<std::string> names{"m", "a", "b.m", "a.b", "m"};
    std::mt19937 random(55);
    auto pick = [&](std::vector<std::string> const& from) { return from[random() % from.size()]; };
    auto someNamespace = [&] {
        std::vector<std::string> ns;
        for (std::size_t depth = random() % 4; depth > 0; --depth) ns.push_back(pick(parts));
        return ns;
    };
    for (int world = 0; world < 200; ++world) {
        NamespaceIndex index;
        std::vector<Written> offers;
        std::vector<std::vector<std::string>> known;
        std::vector<std::size_t> numbers;
        for (int k = 0, count = 1 + static_cast<int>(random() % 4); k < count; ++k) {
            known.push_back(someNamespace());
            numbers.push_back(index.addNamespace(known.back()));
        }
        for (int k = 0, count = static_cast<int>(random() % 12); k < count; ++k) {
            const std::size_t source = random() % known.size();
            auto member = model(pick(names));
            offers.push_back({member->getName(), known[source], member});
            index.addOffer(member->getName(), member, numbers[source]);
        }
        for (int look = 0; look < 40; ++look) {
            const auto target = random() % 2 ? known[random() % known.size()] : someNamespace();
            std::vector<std::string> key_parts = someNamespace();
            key_parts.push_back(pick(names));
            const std::string key = random() % 8 ? joined(key_parts, 0) : "." + joined(key_parts, 0);
            const auto expected = byEveryOffer(offers, target, key);
            const auto found = index.lookup(target, key);
            ASSERT_EQ(found.first, expected.first) << "world " << world << " key " << key;
            ASSERT_EQ(found.closer, expected.closer) << "world " << world << " key " << key;
        }
    }
}

// Many names, some offered at one place and some at several, with and
// without room made beforehand: the index's table of names grows and its
// names collide, and every lookup still finds what weighing every offer finds.
TEST(NamespaceIndexTest, ManyNamesAtOneOrSeveralPlacesAgreeWithWeighingEveryOffer) {
    const std::vector<std::vector<std::string>> spaces{{}, {"a"}, {"a", "b"}, {"c"}, {"a", "c"}};
    std::mt19937 random(56);
    for (const bool reserved : {false, true}) {
        for (const std::size_t count : {std::size_t(20), std::size_t(300)}) {
            NamespaceIndex index;
            std::vector<std::size_t> numbers;
            for (auto const& ns : spaces) numbers.push_back(index.addNamespace(ns));
            if (reserved) index.reserve(count);
            std::vector<Written> offers;
            for (std::size_t k = 0; k < count; ++k) {
                // Every third name is offered again later, from another place or the same.
                const std::size_t source = random() % spaces.size();
                const std::string name = "n" + std::to_string(k % 3 == 0 ? random() % (k + 1) : k);
                auto member = model(name);
                offers.push_back({name, spaces[source], member});
                index.addOffer(name, member, numbers[source]);
            }
            for (std::size_t k = 0; k <= count; ++k) {
                const auto& target = spaces[k % spaces.size()];
                for (const std::string prefix : {"", "a.", "c.", "a.b.", "b."}) {
                    const std::string key = prefix + "n" + std::to_string(k);
                    const auto expected = byEveryOffer(offers, target, key);
                    const auto found = index.lookup(target, key);
                    ASSERT_EQ(found.first, expected.first) << count << " names, key " << key;
                    ASSERT_EQ(found.closer, expected.closer) << count << " names, key " << key;
                }
            }
        }
    }
}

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
