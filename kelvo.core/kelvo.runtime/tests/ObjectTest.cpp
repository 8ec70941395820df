#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace Kelvo::Core;
using Kelvo::Annotation;
using Kelvo::Constant;
using Kelvo::Token;
using Kelvo::TokenType;

namespace {

Kelvo::AnnotationPtr annotation(const std::string& name, TokenType type, const std::string& lexeme) {
    return Annotation::create(Token(TokenType::Identifier, name, 1, 1), Constant::create(Token(type, lexeme, 1, 1)));
}

TEST(Object, FreshObject) {
    Object a("a");
    EXPECT_EQ(a.getName(), "a");
    EXPECT_EQ(a.getTypeList(), std::vector<std::string>{"Kelvo::Core::Object"});
    EXPECT_EQ(a.getUuid(), "");
    EXPECT_EQ(a.getOwner(), nullptr);
    EXPECT_EQ(a.getType(), nullptr);
    EXPECT_FALSE(a.isInitialized());
    EXPECT_EQ(Object().getName(), "");
}

// A name made from another shares its links: each reads as its own whole
// text, whatever happens to the names it was made from or from it.
TEST(Object, ChainedNamesReadAsTheirWholeText) {
    Object holder("M");
    Object member;
    member.setNameChain(ObjectName(holder.getNameChain(), "c"));
    Object deeper;
    deeper.setNameChain(ObjectName(member.getNameChain(), "v"));
    Object sibling;
    sibling.setNameChain(ObjectName(member.getNameChain(), "w"));
    holder.setName("Renamed");
    member.setName("plain");
    EXPECT_EQ(holder.getName(), "Renamed");
    EXPECT_EQ(member.getName(), "plain");
    EXPECT_EQ(deeper.getName(), "M.c.v");
    EXPECT_EQ(sibling.getName(), "M.c.w");
    EXPECT_EQ(deeper.getNameChain().size(), 5u);

    // A member of an unnamed holder, and an empty member name, keep their dots.
    EXPECT_EQ(ObjectName(ObjectName(), "c").str(), ".c");
    EXPECT_EQ(ObjectName(ObjectName(ObjectName("M"), ""), "c").str(), "M..c");
    EXPECT_TRUE(ObjectName(std::string()).empty());
    Object unnamed;
    unnamed.setName("");
    EXPECT_TRUE(unnamed.getNameChain().empty());
    EXPECT_EQ(unnamed.getName(), "");
}

// Folding a name steps through its segments first to last; the names of a
// nest, folded with one store of values, step once per link they hold in
// all, and each folds to what its text alone folds to.
TEST(Object, NamesOfANestFoldEachLinkOnce) {
    const auto step = [](std::size_t value, std::string_view segment) {
        return value * 31 + std::hash<std::string_view>()(segment) + 1;
    };
    const auto folded = [&](const std::string& text) {
        std::size_t value = 7;
        for (std::size_t start = 0;;) {
            const std::size_t end = std::min(text.find('.', start), text.size());
            value = step(value, std::string_view(text).substr(start, end - start));
            if (end == text.size()) return value;
            start = end + 1;
        }
    };
    std::size_t steps = 0;
    const ObjectName::Step counted = [&](std::size_t value, std::string_view segment) {
        ++steps;
        return step(value, segment);
    };

    const std::size_t depth = 2000;
    std::vector<ObjectName> names{ObjectName("M")};
    for (std::size_t i = 1; i < depth; ++i) names.emplace_back(names.back(), i % 2 ? "c" : "");
    ObjectName::Made made;
    // Deepest first: the others then are all made already.
    EXPECT_EQ(names.back().fold(7, counted, made), folded(names.back().str()));
    EXPECT_EQ(steps, depth);
    for (const ObjectName& name : names) EXPECT_EQ(name.fold(7, counted, made), folded(name.str()));
    EXPECT_EQ(steps, depth);
    // A sibling steps its own link only; a name given whole is one step of
    // its whole text, and so is the empty name.
    EXPECT_EQ(ObjectName(names[depth / 2], "w").fold(7, counted, made), folded(names[depth / 2].str() + ".w"));
    EXPECT_EQ(steps, depth + 1);
    EXPECT_EQ(ObjectName(ObjectName("M.c..d"), "e").fold(7, counted, made), step(step(7, "M.c..d"), "e"));
    EXPECT_EQ(steps, depth + 3);
    EXPECT_EQ(ObjectName().fold(7, counted, made), folded(""));
}

TEST(Object, DynamicFields) {
    Object o("o");
    EXPECT_TRUE(o.getDynamic("missing").isUndefined());
    o.setDynamic("", Any(1));
    EXPECT_EQ(o.getDynamic("").asInt(), 1);
    o.setDynamic("x", Any(1));
    o.setDynamic("x", Any("last"));
    EntryVector entries;
    o.extractEntriesTo(entries);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(o.getDynamic("x").asString(), "last");
}

// Initialisation and assembly visit dynamic fields in this order: it must be
// the order of first setting, never the order of a hash table.
TEST(Object, DynamicFieldsKeepTheOrderOfFirstSetting) {
    const std::vector<std::string> names = {"zeta", "alpha", "m", "beta", "omega", "a1", "a0", "k", "b", "yy"};
    auto o = std::make_shared<Object>("o");
    std::vector<ObjectPtr> children;
    for (const auto& name : names) {
        children.push_back(std::make_shared<Object>(name));
        o->setDynamic(name, Any(children.back()));
    }
    o->setDynamic("m", Any(children[0]));  // a new value keeps the name's place
    EntryVector entries;
    o->extractEntriesTo(entries);
    ObjectVector fields;
    o->extractObjectFieldsTo(fields);
    ASSERT_EQ(entries.size(), names.size());
    ASSERT_EQ(fields.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(entries[i].first, names[i]);
        EXPECT_EQ(fields[i], names[i] == "m" ? children[0] : children[i]);
    }
    EXPECT_EQ(o->getDynamic("m").asObject(), children[0]);
}

// Small objects look names up by scanning, large ones through an index built
// on the way; the entries move to larger room as they grow: lookups,
// replacements and order must hold across each of these steps.
TEST(Object, DynamicFieldsOfManyNamesStayFindableAndOrdered) {
    for (const std::size_t count : {1u, 3u, 4u, 5u, 8u, 9u, 11u, 12u, 13u, 17u, 200u}) {
        SCOPED_TRACE(count);
        Object o("o");
        for (std::size_t i = 0; i < count; ++i) {
            o.setDynamic("f" + std::to_string(i), Any(static_cast<std::int64_t>(i)));
            o.setDynamic("f0", Any(static_cast<std::int64_t>(-1)));  // replaced in place on every step
        }
        EXPECT_TRUE(o.getDynamic("f" + std::to_string(count)).isUndefined());
        EntryVector entries;
        o.extractEntriesTo(entries);
        ASSERT_EQ(entries.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i);
            const std::int64_t expected = i == 0 ? -1 : static_cast<std::int64_t>(i);
            EXPECT_EQ(entries[i].first, name);
            EXPECT_EQ(o.getDynamic(name).asInt(), expected);
        }
    }
}

// The names of the fields that hold their declared value: a flat list while
// few, a hash set past a dozen. Membership, repeated insertion, removal and
// copies must hold on either side of that step and across it.
TEST(Object, DefaultFieldNamesHoldAcrossTheirGrowth) {
    for (const std::size_t count : {0u, 1u, 4u, 5u, 11u, 12u, 13u, 40u}) {
        SCOPED_TRACE(count);
        Object o("o");
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(o.defaultFields.insert("f" + std::to_string(i)));
            EXPECT_FALSE(o.defaultFields.insert("f0"));  // never twice
        }
        EXPECT_EQ(o.defaultFields.size(), count);
        EXPECT_EQ(o.defaultFields.empty(), count == 0);
        EXPECT_FALSE(o.isDefault("f" + std::to_string(count)));
        for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(o.isDefault("f" + std::to_string(i)));
        FieldNames copy = o.defaultFields;
        if (count > 0) {
            EXPECT_EQ(o.defaultFields.erase("f0"), 1u);
            EXPECT_EQ(o.defaultFields.erase("f0"), 0u);
            EXPECT_FALSE(o.isDefault("f0"));
            for (std::size_t i = 1; i < count; ++i) EXPECT_TRUE(o.isDefault("f" + std::to_string(i)));
            EXPECT_EQ(copy.count("f0"), 1u);  // the copy is its own
        }
        EXPECT_EQ(copy.size(), count);
        o.defaultFields = copy;
        EXPECT_EQ(o.defaultFields.size(), count);
    }
    FieldNames listed{"x", "y", "x"};
    EXPECT_EQ(listed.size(), 2u);
    listed.insert({"z", "y"});
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_TRUE(listed.contains("z"));
}

TEST(Object, ObjectFieldsSkipArraysAndScalars) {
    auto a = std::make_shared<Object>("a");
    auto o = std::make_shared<Object>("o");
    o->setDynamic("x", Any(a));
    o->setDynamic("y", Any(3));
    o->setDynamic("list", Any(Any::Array{Any(a)}));
    ObjectVector fields{nullptr};
    o->extractObjectFieldsTo(fields);  // appends, never clears
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1], a);
}

TEST(Object, CallDynamicReturnsUndefined) {
    Object o("o");
    EXPECT_TRUE(o.callDynamic("f", {Any(1)}).isUndefined());
}

TEST(Object, InitialisationSetsTheUuidOnce) {
    Object o("o");
    o.triggerOnInit();
    const std::string first = o.getUuid();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    EXPECT_TRUE(o.isInitialized());
    o.triggerOnInit();
    EXPECT_EQ(o.getUuid(), first);
    o.on_init();
    EXPECT_NE(o.getUuid(), first);
}

TEST(Object, NestedObjectFieldsEndOnCycles) {
    auto a = std::make_shared<Object>("A"), b = std::make_shared<Object>("B"), c = std::make_shared<Object>("C");
    a->setDynamic("x", Any(b));
    b->setDynamic("y", Any(c));
    c->setDynamic("z", Any(a));
    ObjectVector reached;
    std::unordered_set<const Object*> seen;
    a->extractNestedObjectFieldsTo(reached, seen);
    EXPECT_EQ(reached, (ObjectVector{b, c, a}));
    c->setDynamic("z", Any());  // break the cycle so the test frees its objects

    auto d = std::make_shared<Object>("D");
    d->setDynamic("x", Any(b));
    d->setDynamic("y", Any(b));
    ObjectVector once;
    std::unordered_set<const Object*> entered;
    d->extractNestedObjectFieldsTo(once, entered);
    EXPECT_EQ(once, (ObjectVector{b, c}));
    // What the walk has reached already is neither added nor entered again.
    a->extractNestedObjectFieldsTo(once, entered);
    EXPECT_EQ(once, (ObjectVector{b, c}));
}

// Depth first, children in field order, each object where the walk first
// reaches it: the order never depends on where the objects were allocated.
TEST(Object, NestedObjectFieldsInWalkOrder) {
    std::vector<std::shared_ptr<Object>> made;
    for (int i = 0; i < 7; ++i) made.push_back(std::make_shared<Object>("o" + std::to_string(i)));
    auto root = std::make_shared<Object>("root");
    root->setDynamic("z", Any(made[0]));
    root->setDynamic("a", Any(made[3]));
    made[0]->setDynamic("b", Any(made[1]));
    made[0]->setDynamic("a", Any(made[2]));
    made[3]->setDynamic("x", Any(made[1]));
    made[3]->setDynamic("y", Any(made[4]));
    made[4]->setDynamic("k", Any(made[6]));
    made[4]->setDynamic("j", Any(made[5]));
    ObjectVector reached;
    std::unordered_set<const Object*> seen;
    root->extractNestedObjectFieldsTo(reached, seen);
    EXPECT_EQ(reached, (ObjectVector{made[0], made[1], made[2], made[3], made[4], made[6], made[5]}));
}

TEST(Object, FindAnnotationsByExactName) {
    Object o("o");
    const auto first = annotation("doc", TokenType::String, "\"a\"");
    const auto third = annotation("doc", TokenType::String, "\"c\"");
    o.appendToAnnotations(first);
    o.appendToAnnotations(annotation("unit", TokenType::String, "\"b\""));
    o.appendToAnnotations(third);
    EXPECT_EQ(o.findAnnotations("doc"), (AnnotationVector{first, third}));
    EXPECT_TRUE(o.findAnnotations("Doc").empty());
}

// ---- key paths ---------------------------------------------------------------

class KeyPath : public ::testing::Test {
protected:
    std::shared_ptr<Object> root = std::make_shared<Object>("Root");
    std::shared_ptr<Object> body = std::make_shared<Object>("body");
    void SetUp() override {
        root->setDynamic("i", Any(3));
        root->setDynamic("r", Any(2.5));
        root->setDynamic("flag", Any(true));
        root->setDynamic("s", Any("text"));
        root->setDynamic("body", Any(body));
        body->setDynamic("mass", Any(7));
        body->appendToAnnotations(annotation("mass", TokenType::Number, "1.5"));
        body->setDynamic("", Any("empty-named"));
    }
    template <class F>
    static std::string message(F read) {
        try {
            read();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no exception>";
    }
};

TEST_F(KeyPath, ReadsScalarsAlongThePath) {
    EXPECT_EQ(root->getNumber("i"), 3.0);
    EXPECT_EQ(root->getNumber("r"), 2.5);
    EXPECT_TRUE(root->getBool("flag"));
    EXPECT_EQ(root->getString("s"), "text");
    EXPECT_EQ(root->getNumber("body.mass"), 7.0);
    EXPECT_EQ(root->getNumber("body..mass"), 1.5);
    EXPECT_EQ(root->getString("body."), "empty-named");
}

TEST_F(KeyPath, FailureMessagesNameTheReaderAndTheStartingObject) {
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    const Case cases[] = {
        {[&] { root->getNumber("flag"); }, "Object::getNumber - flag does not represent a numeric in Root"},
        {[&] { root->getBool("i.b"); }, "Object::getBool - i.b was not found in Root"},
        {[&] { root->getBool("body.b"); }, "Object::getBool - body.b does not represent a bool in Root"},
        {[&] { root->getString("body.mass"); }, "Object::getString - body.mass does not represent a string in Root"},
        {[&] { root->getString(""); }, "Object::getString - Empty key is not valid"},
        {[&] { root->getBool(""); }, "Object::getBool - Empty key is not valid"},
        {[&] { root->getNumber(""); }, "Object::getNumber - Empty key is not valid"},
        {[&] { root->getBool("body..mass"); }, "Object::getBool - body..mass does not represent a bool in Root"},
        {[&] { root->getBool(".nothing"); }, "Object::getBool - .nothing was not found in Root"},
    };
    for (const Case& c : cases) EXPECT_EQ(message(c.read), c.message);
}

TEST_F(KeyPath, AnnotationsOfTheObjectItself) {
    root->appendToAnnotations(annotation("flag", TokenType::Number, "2"));
    root->appendToAnnotations(annotation("flag", TokenType::True, "true"));
    root->appendToAnnotations(annotation("flag", TokenType::False, "false"));
    EXPECT_TRUE(root->getBool(".flag"));
    EXPECT_EQ(root->getNumber(".flag"), 2.0);
    EXPECT_EQ(message([&] { root->getString(".flag"); }),
              "Object::getString - .flag does not represent a string in Root");
}

TEST_F(KeyPath, GetObjectNeverThrows) {
    auto c = std::make_shared<Object>("c");
    body->setDynamic("c", Any(c));
    EXPECT_EQ(root->getObject("body.c"), c);
    EXPECT_EQ(root->getObject("body"), body);
    EXPECT_EQ(root->getObject(""), nullptr);
    EXPECT_EQ(root->getObject("i"), nullptr);
    EXPECT_EQ(root->getObject("body.c.d"), nullptr);
    EXPECT_EQ(root->getObject("body..c"), nullptr);
}

}  // namespace
