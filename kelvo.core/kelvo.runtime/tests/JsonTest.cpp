/*
 * Tests for Object::toJson. Each object is written with __name, __uuid and __type_list first, then
 * its fields. Reals use six significant digits, non-finite numbers and Undefined become null, and
 * strings and keys are escaped. Other tests cover initialised objects written as references, loops
 * cut to {}, annotations as dot-prefixed keys, and arrays and object chains tens of thousands
 * deep.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Object.h>
#include <kelvo/Unary.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace Kelvo::Core;
using Kelvo::Annotation;
using Kelvo::Constant;
using Kelvo::Token;
using Kelvo::TokenType;

namespace {

Kelvo::AnnotationPtr annotation(const std::string& name, Kelvo::ExprPtr value) {
    return Annotation::create(Token(TokenType::Identifier, name, 1, 1), std::move(value));
}
Kelvo::ExprPtr literal(TokenType type, const std::string& lexeme) {
    return Constant::create(Token(type, lexeme, 1, 1));
}

TEST(Json, FreshObject) {
    Object a("a");
    EXPECT_EQ(a.toJson(), R"({"__name":"a","__uuid":"","__type_list":["Kelvo::Core::Object"]})");
}

TEST(Json, Values) {
    struct Case {
        Any value;
        std::string text;
    };
    const Case cases[] = {
        {Any(0.1), "0.1"},
        {Any(2.0), "2"},
        {Any(3.14159265), "3.14159"},
        {Any(1234567.0), "1.23457e+06"},
        {Any(0.00001), "1e-05"},
        {Any(-0.0), "-0"},
        {Any(std::numeric_limits<double>::infinity()), "null"},
        {Any(std::nan("")), "null"},
        {Any(-3), "-3"},
        {Any(false), "false"},
        {Any(), "null"},
        {Any(Any::Array{}), "[]"},
        {Any(Any::Array{Any(1), Any("s"), Any()}), R"([1,"s",null])"},
        {Any(Any::Array{Any(Any::Array{Any(1), Any(Any::Array{})}), Any(Any::Array{Any(2)}), Any(3)}),
         "[[1,[]],[2],3]"},
        {Any("\t\"\\"), R"("\t\"\\")"},
        {Any(std::string("a\x01\x1f\r\n\xc3\xa9", 7)), R"("a\u0001\u001f\r\n)"
                                                       "\xc3\xa9\""},
    };
    for (const Case& c : cases) {
        Object o("o");
        o.setDynamic("v", c.value);
        EXPECT_EQ(o.toJson(), R"({"__name":"o","__uuid":"","__type_list":["Kelvo::Core::Object"],"v":)" + c.text + "}");
    }
}

// The object name and the field key go through the same escaping as string values.
TEST(Json, NamesAndKeysAreEscaped) {
    Object o("say \"hi\"\\");
    o.setDynamic("k\"", Any(1));
    EXPECT_EQ(o.toJson(), R"({"__name":"say \"hi\"\\","__uuid":"","__type_list":["Kelvo::Core::Object"],"k\"":1})");
}

// After triggerOnInit, a field holding b is written as b's header alone, with its uuid and without
// x; passing true writes x as well.
TEST(Json, InitialisedObjectsAreReferencesUnlessFollowed) {
    auto a = std::make_shared<Object>("A");
    auto b = std::make_shared<Object>("B");
    b->setDynamic("x", Any(1));
    b->triggerOnInit();
    a->setDynamic("b", Any(b));
    const std::string ref = R"("b":{"__name":"B","__uuid":")" + b->getUuid() +
                            R"(","__type_list":["Kelvo::Core::Object"]})";
    EXPECT_NE(a->toJson().find(ref), std::string::npos) << a->toJson();
    EXPECT_NE(a->toJson(true).find(R"(["Kelvo::Core::Object"],"x":1})"), std::string::npos);
}

// An object met again while it is still being written becomes {}.
TEST(Json, LoopsAreCut) {
    auto a = std::make_shared<Object>("A");
    a->setDynamic("self", Any(a));
    EXPECT_EQ(a->toJson(), R"({"__name":"A","__uuid":"","__type_list":["Kelvo::Core::Object"],"self":{}})");
    // Clears the field so that a no longer refers to itself when the test ends.
    a->setDynamic("self", Any());
}

// Only a cycle is cut: b, which appears twice in one array but never inside itself, is written in
// full both times.
TEST(Json, SharedObjectsWithoutCycleAreWrittenEachTime) {
    auto a = std::make_shared<Object>("A");
    auto b = std::make_shared<Object>("B");
    a->setDynamic("list", Any(Any::Array{Any(b), Any(b)}));
    const std::string full = R"({"__name":"B","__uuid":"","__type_list":["Kelvo::Core::Object"]})";
    EXPECT_EQ(a->toJson(),
              R"({"__name":"A","__uuid":"","__type_list":["Kelvo::Core::Object"],"list":[)" + full + "," + full + "]}");
}

// Annotations become keys prefixed with a dot. Numbers, a negated number, booleans and strings are
// evaluated into values: the string loses its quotes and its backslash is escaped again. An
// identifier, and a number too large for a double, become null.
TEST(Json, Annotations) {
    Object a("A");
    a.appendToAnnotations(annotation("unit", literal(TokenType::Number, "2.5")));
    a.appendToAnnotations(
        annotation("neg", Kelvo::Unary::create(Token(TokenType::Minus, "-", 1, 1), literal(TokenType::Number, "2"))));
    a.appendToAnnotations(annotation("on", literal(TokenType::True, "true")));
    a.appendToAnnotations(annotation("off", literal(TokenType::False, "false")));
    a.appendToAnnotations(annotation("path", literal(TokenType::String, "\"C:\\dir\"")));
    a.appendToAnnotations(annotation("id", literal(TokenType::Identifier, "x")));
    a.appendToAnnotations(annotation("huge", literal(TokenType::Number, "1e999")));
    EXPECT_EQ(a.toJson(), R"({"__name":"A","__uuid":"","__type_list":["Kelvo::Core::Object"],)"
                          R"(".unit":2.5,".neg":-2,".on":true,".off":false,".path":"C:\\dir",)"
                          R"(".id":null,".huge":null})");
}

// An array nested as deep as a host may build it is written whole, each
// level once: the elements of the levels below are not copied per level.
TEST(Json, DeeplyNestedArraysAreWrittenWhole) {
    constexpr std::size_t depth = 20000;
    Any value(0.5);
    // Each level holds the level below it and its own index i. The text therefore opens with depth
    // brackets and then closes them outwards as ",0]", ",1]" and so on.
    for (std::size_t i = 0; i < depth; ++i) {
        Any::Array level;
        level.push_back(std::move(value));
        level.push_back(Any(static_cast<std::int64_t>(i)));
        value = Any(std::move(level));
    }
    Object holder("h");
    holder.setDynamic("a", value);
    std::string expected = std::string(depth, '[') + "0.5";
    for (std::size_t i = 0; i < depth; ++i) expected += "," + std::to_string(i) + "]";
    const std::string text = holder.toJson();
    const std::string start = R"({"__name":"h","__uuid":"","__type_list":["Kelvo::Core::Object"],"a":)";
    ASSERT_EQ(text.substr(0, start.size()), start);
    EXPECT_TRUE(text.compare(start.size(), std::string::npos, expected + "}") == 0);
}

// A chain of 100000 objects linked through next is written nested, so the text ends in closing
// braces.
TEST(Json, DeepChainsDoNotExhaustTheStack) {
    auto root = std::make_shared<Object>("root");
    auto current = root;
    for (int i = 0; i < 100000; ++i) {
        auto next = std::make_shared<Object>("n");
        current->setDynamic("next", Any(next));
        current = next;
    }
    const std::string text = root->toJson();
    EXPECT_EQ(text.substr(text.size() - 3), "}}}");
    // Unlink iteratively so that destruction is not recursive either.
    current = root;
    while (current) {
        // The next object is taken before the field is cleared, so it stays held while its link is
        // cut.
        Any next = current->getDynamic("next");
        current->setDynamic("next", Any());
        current = next.isObject() ? next.asObject() : nullptr;
    }
}

}  // namespace
