// Values of document-level variables where models use them: each means what
// it means where it is written, with its declared type; a number, truth value
// or text, or an array of them, is computed once per evaluation, an object is
// computed once and copied afresh at every use that keeps it, up to the object
// limit; a rejected one has no value anywhere.

#include "EvalTestSupport.h"

#include <kelvo/testing/SmallStack.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ExpressionEvaluator;
using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::Evaluation;
using Kelvo::Testing::runWithSmallStack;

const std::string pair_model =
    "P:\n"                   // 1
    "  x is Real: 0.0\n"     // 2
    "  y is Real: 0.0\n"     // 3
    "v is P: {1.5, 2.0}\n";  // 4

TEST(DocumentValues, AModelTypedValueIsEvaluatedWithItsType) {
    Evaluation e(pair_model +
                 "M:\n"                    // 5
                 "  a is Real: v.x\n"      // 6
                 "  b is Real: v.y * 2\n"  // 7
                 "  p is P: v\n"           // 8
                 "  q is P: v\n");         // 9
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    EXPECT_EQ(e.value("a"), Any(1.5));
    EXPECT_EQ(e.value("b"), Any(4.0));
    // Every use makes an object of its own.
    auto p = e.value("p").asObject();
    auto q = e.value("q").asObject();
    ASSERT_TRUE(p && q);
    EXPECT_NE(p, q);
    EXPECT_EQ(p->getDynamic("x"), Any(1.5));
    EXPECT_EQ(q->getDynamic("y"), Any(2.0));
}

struct RejectedCase {
    const char* name;
    std::string text;
    std::string member;
    std::vector<ErrorAt> errors;
};

class RejectedDocumentValues : public ::testing::TestWithParam<RejectedCase> {};

// A value that analysis rejected is never computed, neither in place nor
// with the names of the model that uses it: the member stays unset.
TEST_P(RejectedDocumentValues, HaveNoValueWhereUsed) {
    const RejectedCase& c = GetParam();
    Evaluation e(c.text);
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), c.errors);
    EXPECT_TRUE(e.value(c.member).isUndefined());
    EXPECT_EQ(e.value("d"), Any(std::int64_t{7}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RejectedDocumentValues, ::testing::Values(
    RejectedCase{"NameOfTheUsingModel",
                 "x is Int: a\nM:\n  a is String: \"s\"\n  c is Int: x\n  d is Int: 7\n",
                 "c", {{20002, 1, 11, "test.kelvo"}}},
    RejectedCase{"InAnOperation",
                 "x is Int: a\nM:\n  a is Real: 2.5\n  c is Int: x * 2\n  d is Int: 7\n",
                 "c", {{20002, 1, 11, "test.kelvo"}}},
    RejectedCase{"InsideTheValue",
                 "x is Int: 1 + a\nM:\n  a is Int: 4\n  c is Int: x\n  d is Int: 7\n",
                 "c", {{20002, 1, 15, "test.kelvo"}}},
    RejectedCase{"ThroughAnotherVariable",
                 "x is Int: a\ny is Int: x + 1\nM:\n  a is Int: 4\n  c is Int: y\n  d is Int: 7\n",
                 "c", {{20002, 1, 11, "test.kelvo"}}}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });
// clang-format on

// Only a real cycle is one; analysis reports it, and its values stay unset.
TEST(DocumentValues, OnlyARealCycleIsReported) {
    Evaluation e("x is Int: y + 1\ny is Int: x + 1\nz is Int: 3\nM:\n  a is Int: x\n  b is Int: z\n");
    ASSERT_TRUE(e.root);
    std::vector<ErrorAt> errors = e.errors();
    ASSERT_FALSE(errors.empty());
    for (const ErrorAt& error : errors) {
        EXPECT_EQ(error.code, 20008) << error;
    }
    EXPECT_TRUE(e.value("a").isUndefined());
    EXPECT_EQ(e.value("b"), Any(std::int64_t{3}));
}

// A value computed once fails once: its error is reported at its own text,
// not again at every use.
TEST(DocumentValues, AFailingValueIsReportedOnce) {
    Evaluation e(
        "z is Real: 1 / 0\nw is Real[]: [2, 3 / 0]\nv is Real[]: [4, 5]\nM:\n  a is Real: z + z\n  b is Real: z\n"
        "  c is Int: 2\n  d is Real: w[0]\n  e is Real: w[0] + w[1]\n  f is Real: v[1] + v[0]\n  g is Real[]: v\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{{30001, 2, 22, "test.kelvo"}, {30001, 1, 16, "test.kelvo"}}));
    for (const char* failed : {"a", "b", "d", "e"}) EXPECT_TRUE(e.value(failed).isUndefined()) << failed;
    EXPECT_EQ(e.value("c"), Any(std::int64_t{2}));
    EXPECT_EQ(e.value("f").asReal(), 9.0);
    EXPECT_EQ(e.value("g"), Any(Any::Array{Any(std::int64_t{4}), Any(std::int64_t{5})}));
}

// A value means what it means in its own document, whichever document uses it.
TEST(DocumentValues, NamesResolveInTheValuesOwnDocument) {
    Evaluation e(
        {{"M:\n  a is Int: Lib.k\n", "main.kelvo"}, {"k is Int: base + 1\nbase is Int: 41\n", "lib.kelvo", {"Lib"}}},
        "M");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    EXPECT_EQ(e.value("a"), Any(std::int64_t{42}));
}

const std::string box_model =
    "P:\n  x is Real: 0\n  y is Real: 0\n"           // 1-3
    "W:\n  p is P\n  x is Real: 0\n"                 // 4-6
    "Box:\n  items is Box[]: []\n  a is Real: 0\n";  // 7-9

// Values that each read the one above twice, as a member, as a whole value
// and a member, or as an object member and a member of it: each is computed
// once, however many read it, so that a long chain evaluates (computed at
// every use, it doubled with every line).
struct ChainCase {
    const char* name;
    std::string first;
    std::string line;   // %p is the name of the value above
    std::string reads;  // the lines of M, %p the last value
    std::vector<std::pair<std::string, double>> values;
};

std::string withPrevious(std::string text, const std::string& previous) {
    for (std::size_t at = text.find("%p"); at != std::string::npos; at = text.find("%p", at)) {
        text.replace(at, 2, previous);
    }
    return text;
}

class DocumentValueChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DocumentValueChains, ReadTheValueAboveTwiceAtEveryLevel) {
    const ChainCase& c = GetParam();
    constexpr std::size_t levels = 300;
    std::string text = box_model + "y0 is " + c.first + "\n";
    for (std::size_t i = 1; i < levels; ++i) {
        text += "y" + std::to_string(i) + " is " + withPrevious(c.line, "y" + std::to_string(i - 1)) + "\n";
    }
    Evaluation e(text + "M:\n" + withPrevious(c.reads, "y" + std::to_string(levels - 1)));
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    for (const auto& [member, value] : c.values) {
        ASSERT_TRUE(e.value(member).isInt() || e.value(member).isReal()) << member;
        EXPECT_EQ(e.value(member).asReal(), value) << member;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, DocumentValueChains, ::testing::Values(
    ChainCase{"TwoMembers", "P: {1, 2}", "P: {%p.x + 1, %p.y}",
              "  a is Real: %p.x\n  b is Real: %p.y\n  p is P: %p\n  c is Real: p.x\n",
              {{"a", 300}, {"b", 2}, {"c", 300}}},
    ChainCase{"WholeValueAndMember", "Box: {[], 1}", "Box: {[%p], %p.a + 1}",
              "  b is Box: %p\n  a is Real: %p.items[0].items[0].a\n  c is Real: b.items[0].a\n",
              {{"a", 298}, {"c", 299}}},
    ChainCase{"ObjectMembers", "W: {{1, 2}, 3}", "W: {%p.p, %p.x + %p.p.x}",
              "  w is W: %p\n  a is Real: %p.x\n  b is Real: w.p.y\n  q is P: %p.p\n  c is Real: q.x\n",
              {{"a", 302}, {"b", 2}, {"c", 1}}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });
// clang-format on

// Every use that keeps a value, whole or a part read from it (a member, an
// element), gets objects of its own, named after where it is kept; the parts
// a const model's instance holds stay that instance's.
TEST(DocumentValues, EveryUseKeepsObjectsOfItsOwn) {
    Evaluation e(box_model +
                 "const G:\n  p is P: {7, 8}\n"  // 10-11
                 "a is P: {1, 2}\n"              // 12
                 "b is W: {a, a.y}\n"            // 13
                 "s is P[]: [a, {3, 4}]\n"       // 14
                 "q is P: G.p\n"                 // 15
                 "M:\n  b1 is W: b\n  b2 is W: b\n  p1 is P: b.p\n  p2 is P: b.p\n"
                 "  e1 is P: s[0]\n  e2 is P: s[0]\n  all is P[]: s\n  g1 is P: q\n  g2 is P: q\n"
                 "  x is Real: b.p.x + s[1].y\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    auto object = [&](const std::string& member) { return e.value(member).asObject(); };
    const auto b1 = object("b1");
    const auto b2 = object("b2");
    ASSERT_TRUE(b1 && b2);
    EXPECT_NE(b1, b2);
    const auto b1p = b1->getDynamic("p").asObject();
    const auto b2p = b2->getDynamic("p").asObject();
    ASSERT_TRUE(b1p && b2p);
    EXPECT_NE(b1p, b2p);
    EXPECT_EQ(b1p->getDynamic("y").asReal(), 2.0);
    EXPECT_EQ(b1->getDynamic("x").asReal(), 2.0);
    EXPECT_EQ(b1->getName(), "M.b1");
    EXPECT_EQ(b1->getOwner(), e.root);
    for (const char* copy : {"p1", "p2", "e1", "e2"}) {
        const auto part = object(copy);
        ASSERT_TRUE(part) << copy;
        EXPECT_NE(part, b1p) << copy;
        EXPECT_EQ(part->getName(), std::string("M.") + copy);
        EXPECT_EQ(part->getOwner(), e.root) << copy;
        EXPECT_EQ(part->getDynamic("x").asReal(), 1.0) << copy;
    }
    EXPECT_NE(object("p1"), object("p2"));
    EXPECT_NE(object("e1"), object("e2"));
    const Any all = e.value("all");
    ASSERT_TRUE(all.isArray());
    ASSERT_EQ(all.asArray().size(), 2u);
    EXPECT_NE(all.asArray()[0].asObject(), object("e1"));
    EXPECT_EQ(all.asArray()[1].asObject()->getDynamic("y").asReal(), 4.0);
    EXPECT_EQ(object("g1"), object("g2"));
    EXPECT_EQ(object("g1")->getName(), "G.p");
    EXPECT_EQ(e.value("x").asReal(), 5.0);
}

// A value whose computation fails fails at each use, whichever use comes
// first, and its fault is reported once.
TEST(DocumentValues, AFailingObjectValueFailsAtEveryUse) {
    Evaluation e(box_model +
                 "y is P: {1 / 0, 2}\nz is W: {y, 3}\nM:\n  a is Real: y.y\n  b is P: y\n  c is Real: z.x\n"
                 "  d is Int: 4\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{{30001, 10, 14, "test.kelvo"}}));
    for (const char* failed : {"a", "b", "c"}) EXPECT_TRUE(e.value(failed).isUndefined()) << failed;
    EXPECT_EQ(e.value("d"), Any(std::int64_t{4}));
}

std::string doublingBoxes(std::size_t levels) {
    std::string text = "Box:\n  items is Box[]: []\nx0 is Box: {[]}\n";
    for (std::size_t i = 1; i <= levels; ++i) {
        const std::string previous = "x" + std::to_string(i - 1);
        text += "x" + std::to_string(i) + " is Box: {[" + previous + ", " + previous + "]}\n";
    }
    return text;
}

// Objects are made afresh at every use, so each line doubles their count:
// within the limit they are all made, past it the evaluation stops and says so.
TEST(DocumentValues, ObjectsBeyondTheLimitStopTheEvaluation) {
    {
        Evaluation e(doublingBoxes(10) + "M:\n  a is Box: x10\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        ASSERT_TRUE(e.value("a").isObject());
        std::size_t leaves = 0;
        std::vector<Kelvo::Core::ObjectPtr> pending{e.value("a").asObject()};
        while (!pending.empty()) {
            auto box = pending.back();
            pending.pop_back();
            ASSERT_TRUE(box);
            const Any items_value = box->getDynamic("items");
            ASSERT_TRUE(items_value.isArray());
            const Any::Array& items = items_value.asArray();
            leaves += items.empty();
            for (const Any& item : items) {
                ASSERT_TRUE(item.isObject());
                pending.push_back(item.asObject());
            }
        }
        EXPECT_EQ(leaves, 1024u);
    }
    {
        // Reads that only go through a value copy nothing of it: made once,
        // it is read down to a leaf, however many objects a copy would take.
        std::string path = "x40";
        for (int level = 0; level < 40; ++level) path += ".items[1]";
        Evaluation e(doublingBoxes(40) + "M:\n  a is Box[]: " + path + ".items\n  b is Int: 1\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("a"), Any(Any::Array{}));
    }
    Evaluation e(doublingBoxes(40) + "M:\n  a is Box: x40\n  b is Int: 1\n");
    EXPECT_FALSE(e.root);
    auto errors = e.context->getErrorReporter()->getErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->getErrorCode(), 30012);
    EXPECT_EQ(errors[0]->getSourceId(), "test.kelvo");
    auto limit = std::dynamic_pointer_cast<Kelvo::StringParameterError>(errors[0]);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->getStringParameter(),
              "object limit " + std::to_string(ExpressionEvaluator::max_objects) + " exceeded");
}

std::string nestedBoxes(std::size_t levels) {
    std::string text = "Box:\n  items is Box[]: []\nx0 is Box: {[]}\n";
    for (std::size_t i = 1; i <= levels; ++i) {
        text.append("x").append(std::to_string(i)).append(" is Box: {[x").append(std::to_string(i - 1)).append("]}\n");
    }
    return text;
}

// Object values made inside one another nest on the stack: up to their limit
// they are made, one level deeper is refused with an error naming the limit.
TEST(DocumentValues, NestedObjectValuesAreBounded) {
    runWithSmallStack([] {
        const std::size_t limit = ExpressionEvaluator::max_document_value_nesting;
        {
            Evaluation e(nestedBoxes(limit - 1) + "M:\n  a is Box: x" + std::to_string(limit - 1) + "\n");
            ASSERT_TRUE(e.root);
            EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
            std::size_t depth = 0;
            for (Any box = e.value("a"); box.isObject(); ++depth) {
                const Any items = box.asObject()->getDynamic("items");
                box = items.isArray() && !items.asArray().empty() ? items.asArray()[0] : Any();
            }
            EXPECT_EQ(depth, limit);
        }
        Evaluation e(nestedBoxes(600) + "M:\n  a is Box: x600\n  b is Int: 3\n");
        ASSERT_TRUE(e.root);
        // x600 down to x89 are being made when x89 asks for x88.
        EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{{10024, 92, 15, "test.kelvo"}}));
        EXPECT_TRUE(e.value("a").isUndefined());
        EXPECT_EQ(e.value("b"), Any(std::int64_t{3}));
    });
}

// A model that extends a trait has the trait's members, typed and valued as
// those of a base model.
TEST(DocumentValues, AModelExtendingATraitGetsItsMembers) {
    for (const std::string literal : {"1", "1.0"}) {
        Evaluation e("trait T:\n  t is Real: " + literal + "\nM is T:\n  a is Real: 1\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("t").asReal(), 1.0) << literal;
        EXPECT_EQ(e.value("a").asReal(), 1.0) << literal;
    }
}

}  // namespace

namespace {

const std::string point_model = "P:\n  x is Real: 0\n  y is Real: 0\n";  // 1-3

// A value read inside an initializer, written before or after what it reads,
// at every scope: the initializer's elements depend on what they read as the
// same expressions anywhere else, so each gets its value; a circle through
// initializers is a circle.
struct InitializerReadCase {
    const char* name;
    std::string text;  // after the model P
    std::vector<ErrorAt> errors;
    std::vector<std::pair<std::string, double>> values;  // a dotted member path of M, and its value
};

class InitializerReads : public ::testing::TestWithParam<InitializerReadCase> {};

TEST_P(InitializerReads, GetTheValueTheyRead) {
    const InitializerReadCase& c = GetParam();
    Evaluation e(point_model + c.text);
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), c.errors);
    for (const auto& [path, expected] : c.values) {
        const std::size_t dot = path.find('.');
        Any value = e.value(path.substr(0, dot));
        for (std::size_t at = dot; at != std::string::npos && value.isObject();) {
            const std::size_t next = path.find('.', at + 1);
            value = value.asObject()->getDynamic(path.substr(at + 1, next == std::string::npos ? next : next - at - 1));
            at = next;
        }
        ASSERT_TRUE(value.isInt() || value.isReal()) << path;
        EXPECT_EQ(value.asReal(), expected) << path;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, InitializerReads, ::testing::Values(
    InitializerReadCase{"SiblingDeclaredFirst", "M:\n  b is Real: 2\n  a is P: {b, 1}\n  c is Real: a.x\n", {},
                        {{"a.x", 2}, {"a.y", 1}, {"c", 2}}},
    InitializerReadCase{"SiblingDeclaredAfter", "M:\n  a is P: {b, 1}\n  b is Real: 2\n", {}, {{"a.x", 2}, {"a.y", 1}}},
    InitializerReadCase{"MemberOfABaseGivenByTheDerived", "B:\n  a is P: {b, 1}\n  b is Real: 1\nM is B:\n  b: 6\n",
                        {}, {{"a.x", 6}}},
    InitializerReadCase{"InANestedBlock",
                        "Q:\n  p is P\n  w is Real: 0\nM:\n  q is Q:\n    p: {k, 2}\n  k is Real: 3\n", {},
                        {{"q.p.x", 3}, {"q.p.y", 2}}},
    InitializerReadCase{"DottedPathOfAnObjectAfter", "M:\n  a is P: {q.y, 1}\n  q is P: {3, 4}\n  c is Real: a.x\n",
                        {}, {{"a.x", 4}, {"c", 4}}},
    InitializerReadCase{"IndexedArrayAfter", "M:\n  a is P: {xs[1], 1}\n  xs is Real[]: [1, 2]\n  c is Real: a.x\n",
                        {}, {{"a.x", 2}, {"c", 2}}},
    InitializerReadCase{"InAConstModel", "const G:\n  p is P: {r, 8}\n  r is Real: 3\nM:\n  g is Real: G.p.x\n", {},
                        {{"g", 3}}},
    InitializerReadCase{"DocumentValueOfAConstModel",
                        "const G:\n  p is P: {7, 8}\n  r is Real: 3\nU is P: {G.p.x, G.r}\nM:\n  u is P: U\n"
                        "  ux is Real: U.y\n",
                        {}, {{"u.x", 7}, {"u.y", 3}, {"ux", 3}}},
    InitializerReadCase{"DocumentValueDeclaredAfter", "U is P: {V.y, 1}\nV is P: {4, 5}\nM:\n  u is Real: U.x\n", {},
                        {{"u", 5}}},
    InitializerReadCase{"NestedInitializers",
                        "W:\n  p is P\n  x is Real: 0\nM:\n  w is W: {{b, b + 1}, b}\n  b is Real: 5\n"
                        "  c is Real: w.p.y\n",
                        {}, {{"w.p.x", 5}, {"w.p.y", 6}, {"w.x", 5}, {"c", 6}}},
    InitializerReadCase{"ArrayOfInitializers", "M:\n  ps is P[]: [{b, 1}, {1, b}]\n  b is Real: 5\n  c is Real: ps[1].y\n",
                        {}, {{"c", 5}}},
    // Circles: the model's line, as a circle of plain values.
    InitializerReadCase{"CircleOfTwoMembers", "M:\n  a is P: {b.x, 1}\n  b is P: {a.x, 2}\n  c is Int: 1\n",
                        {{20008, 4, 1, "test.kelvo"}}, {{"c", 1}}},
    InitializerReadCase{"MemberReadingItself", "M:\n  a is P: {a.y, 1}\n  c is Int: 1\n",
                        {{20008, 4, 1, "test.kelvo"}}, {{"c", 1}}},
    InitializerReadCase{"CircleOfDocumentValues", "U is P: {V.y, 1}\nV is P: {U.x, 5}\nM:\n  u is Real: U.x\n  c is Int: 1\n",
                        {{20008, 4, 1, "test.kelvo"}}, {{"c", 1}}}),
    [](const ::testing::TestParamInfo<InitializerReadCase>& info) { return std::string(info.param.name); });
// clang-format on

// The circle names the members on it.
TEST(InitializerReads, ACircleNamesItsMembers) {
    struct Case {
        std::string text;
        const char* names;
    };
    const Case cases[] = {
        {"M:\n  a is P: {b.x, 1}\n  b is P: {a.x, 2}\n", "M.a, M.b"},
        {"M:\n  a is P: {a.y, 1}\n", "M.a"},
        {"U is P: {V.y, 1}\nV is P: {U.x, 5}\nM:\n  u is Real: U.x\n", "U, V, M.u"},
    };
    for (const Case& c : cases) {
        Evaluation e(point_model + c.text);
        const auto errors = e.context->getErrorReporter()->getErrors();
        ASSERT_EQ(errors.size(), 1u) << c.text;
        auto cycle = std::dynamic_pointer_cast<Kelvo::CycleFoundError>(errors[0]);
        ASSERT_TRUE(cycle) << c.text;
        EXPECT_EQ(cycle->getCyclicNodesAsString(), c.names) << c.text;
    }
}

}  // namespace
