#include "EvalTestSupport.h"

#include <kelvo/Expression.h>
#include <kelvo/ExpressionEvaluator.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using Kelvo::Core::Any;
using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::Evaluation;

struct ValueCase {
    const char* declaration;  // one member of model M, named v
    Any expected;
};

class ExpressionValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ExpressionValue, EvaluatesWithoutErrors) {
    const ValueCase& c = GetParam();
    Evaluation e(std::string("M:\n  v is ") + c.declaration + "\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    const Any value = e.value("v");
    EXPECT_EQ(value.getType(), c.expected.getType()) << c.declaration;
    EXPECT_TRUE(value == c.expected) << c.declaration;
}

INSTANTIATE_TEST_SUITE_P(
    Literals, ExpressionValue,
    testing::Values(ValueCase{"Int: 42", Any(std::int64_t{42})}, ValueCase{"Real: 42", Any(std::int64_t{42})},
                    ValueCase{"Real: 1.", Any(1.0)}, ValueCase{"Real: 2.5e3", Any(2500.0)},
                    ValueCase{"String: \"hi\"", Any(std::string("hi"))}, ValueCase{"Bool: true", Any(true)},
                    ValueCase{"Bool: false", Any(false)}, ValueCase{"Real[]: []", Any(Any::Array{})},
                    ValueCase{"Real[]: [1, 2.5]", Any(Any::Array{Any(std::int64_t{1}), Any(2.5)})},
                    ValueCase{"Int: 9223372036854775807", Any(std::numeric_limits<std::int64_t>::max())}));

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpressionValue,
    testing::Values(ValueCase{"Real: 7 / 2", Any(3.5)}, ValueCase{"Int: 2 + 3", Any(std::int64_t{5})},
                    ValueCase{"Real: 2 + 3.5", Any(5.5)}, ValueCase{"Int: 2 - 3", Any(std::int64_t{-1})},
                    ValueCase{"Real: 2.5 * 2", Any(5.0)}, ValueCase{"Int: -5", Any(std::int64_t{-5})},
                    ValueCase{"Real: -2.5", Any(-2.5)},
                    ValueCase{"Int: 9223372036854775807 + 1", Any(std::numeric_limits<std::int64_t>::min())},
                    ValueCase{"Int: (2 + 3) * 4 - 1", Any(std::int64_t{19})}));

struct ErrorCase {
    const char* text;
    ErrorAt error;  // the error that evaluation must report
};

class ExpressionError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionError, ReportsAtTheNodeAndSkipsTheMember) {
    const ErrorCase& c = GetParam();
    Evaluation e(c.text);
    ASSERT_TRUE(e.root) << c.text;
    const auto errors = e.errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end())
        << c.text << "\nexpected " << c.error << " among " << testing::PrintToString(errors);
    EXPECT_TRUE(e.value("v").isUndefined()) << c.text;
    EXPECT_EQ(e.value("w").asInt(), 1) << "other members are still evaluated";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExpressionError,
    testing::Values(
        // An Int literal outside 64 bits, not wholly a number, or divided by zero.
        ErrorCase{"M:\n  v is Int: 12345678901234567890\n  w is Int: 1\n", {30007, 2, 13, "test.kelvo"}},
        ErrorCase{"M:\n  v is Real: .5.3\n  w is Int: 1\n", {10016, 2, 14, "test.kelvo"}},
        ErrorCase{"M:\n  v is Real: 1e999\n  w is Int: 1\n", {30007, 2, 14, "test.kelvo"}},
        ErrorCase{"M:\n  v is Real: 7 / 0\n  w is Int: 1\n", {30001, 2, 18, "test.kelvo"}},
        ErrorCase{"M:\n  v is Real: 7.0 / 0.0\n  w is Int: 1\n", {30001, 2, 20, "test.kelvo"}},
        ErrorCase{"M:\n  v is Real: 7 / (1 - 1)\n  w is Int: 1\n", {30001, 2, 18, "test.kelvo"}},
        // Indexing outside the array, also with a negative index.
        ErrorCase{"M:\n  v is Int: [1, 2][2]\n  w is Int: 1\n", {30005, 2, 20, "test.kelvo"}},
        ErrorCase{"M:\n  v is Int: [1, 2][-1]\n  w is Int: 1\n", {30005, 2, 20, "test.kelvo"}},
        // A member of a value that is no object: the line is refused where
        // it is read, and its member is not reported as missing a value too.
        ErrorCase{"M:\n  v is Real: 2.c[0]\n  w is Int: 1\n", {10016, 2, 16, "test.kelvo"}},
        // Arithmetic on values that are no numbers gives no result.
        ErrorCase{"M:\n  s is String: \"a\"\n  v is String: s + s\n  w is Int: 1\n", {30006, 3, 18, "test.kelvo"}},
        ErrorCase{"M:\n  b is Bool: true\n  v is Real: b / 2\n  w is Int: 1\n", {30006, 3, 16, "test.kelvo"}},
        // Methods and operators without a registered function.
        ErrorCase{"M:\n  static fn make(x: Real) -> Real\n  v is Real: make(2)\n  w is Int: 1\n",
                  {30006, 3, 14, "test.kelvo"}},
        ErrorCase{"M:\n  fn inst(x: Real) -> Real\n  v is Real: inst(2)\n  w is Int: 1\n",
                  {30006, 3, 14, "test.kelvo"}},
        ErrorCase{"V:\n  x is Real: 1\noperator - (a: V) -> V\nM:\n  u is V\n  v is V: -u\n  w is Int: 1\n",
                  {30006, 6, 11, "test.kelvo"}},
        ErrorCase{"V:\n  x is Real: 1\noperator + (a: V, b: V) -> V\nM:\n  u is V\n  v is V: u + u\n"
                  "  w is Int: 1\n",
                  {30006, 6, 13, "test.kelvo"}}));

TEST(ExpressionEvaluator, IndexZeroGivesTheFirstElement) {
    Evaluation e("M:\n  v is Int[]: [4, 5]\n  w is Int: v[0]\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.value("w").asInt(), 4);
}

// A read that finds no value is an error of its own unless the member it
// reads was reported already: after a member reported missing, a read of it
// adds nothing, while a read of another member without value, in the same
// load, is still reported, named as written.
TEST(ExpressionEvaluator, ReadWithoutValueIsReportedUnlessItsMemberWas) {
    Evaluation e("M:\n  b is Int\n  c is Int: 1\n  a is Int: b\n  d is Int: c\n");
    ASSERT_TRUE(e.root);
    const ErrorAt missing{30003, 2, 3, "test.kelvo"};
    ASSERT_EQ(e.errors(), std::vector<ErrorAt>{missing});
    auto valueOf = [&](const char* name) {
        auto found = e.model->findMembers(name);
        return found.empty() ? nullptr : found.front()->asVarAssignment()->getValue();
    };
    Kelvo::Core::ExpressionEvaluator reader(e.registry, e.context->getErrorReporter());
    reader.setCurrentDocument(e.context->getDocuments().front()->document);
    // An object of M none of whose members has a value.
    reader.this_object = reader.createInstance(e.model, nullptr);
    EXPECT_TRUE(reader.evaluate(valueOf("a"), nullptr).isUndefined());
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{missing});
    EXPECT_TRUE(reader.evaluate(valueOf("d"), nullptr).isUndefined());
    EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{missing, {30002, 5, 13, "test.kelvo"}}));
    auto read = std::dynamic_pointer_cast<Kelvo::StringParameterError>(e.context->getErrors().back());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getStringParameter(), "c");
}

// Elements of array members read through every road a member is reached by:
// a held object, its base, a trait, a const model, a document-level value,
// and a whole array copied into another member. The copies
// are values of their own: setting the source again after evaluation leaves
// them as they were.
TEST(ExpressionEvaluator, ArrayElementsThroughEveryRoad) {
    Evaluation e(
        "const K:\n  a is Real[]: [10, 11, 12]\nA is Real[]: [20, 21, 22]\ntrait T:\n  t is Real[]: [30, 31]\n"
        "B:\n  b is Real[]: [40, 41]\nC is B:\n  a is Real[]: [1, 2, 3]\n"
        "M:\n  with T\n  c is C\n  x is Real[]: c.a\n  r0 is Real: c.a[2]\n  r2 is Real: c.b[1]\n"
        "  r3 is Real: t[1]\n  r4 is Real: K.a[1]\n  r5 is Real: A[2]\n  r6 is Real: x[0]\n"
        "  r7 is Real: c.a[0] + c.a[1]\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    const std::pair<const char*, double> reads[] = {{"r0", 3},  {"r2", 41}, {"r3", 31}, {"r4", 11},
                                                    {"r5", 22}, {"r6", 1},  {"r7", 3}};
    for (const auto& [name, expected] : reads) {
        const Any value = e.value(name);
        ASSERT_FALSE(value.isUndefined()) << name;
        EXPECT_EQ(value.asReal(), expected) << name;
    }
    const Any whole(Any::Array{Any(1), Any(2), Any(3)});
    EXPECT_TRUE(e.value("x") == whole);

    const auto c = e.value("c").asObject();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->getDynamic("a") == whole);
    c->setDynamic("a", Any(Any::Array{Any(0)}));
    EXPECT_TRUE(e.value("x") == whole);
    e.root->setDynamic("x", Any(Any::Array{}));
    EXPECT_TRUE(c->getDynamic("a") == Any(Any::Array{Any(0)}));
}

// Names read from the bottom of extends chains longer than a lookup walks
// in place: two branches of one base each declare x and y, a trait chain
// taken on half-way gives t and u, and a value set below a declaration is the
// one read.
TEST(ExpressionEvaluator, NamesFromTheBottomOfDeepChains) {
    std::string text = "trait T0:\n  t is Real: 100\ntrait T1 is T0:\n  u is Real: 200\nBase:\n  w is Real: 1\n";
    for (const char* branch : {"A", "B"}) {
        for (int i = 0; i < 12; ++i) {
            text += std::string(branch) + std::to_string(i) + " is " +
                    (i ? std::string(branch) + std::to_string(i - 1) : std::string("Base")) + ":\n  " + branch +
                    std::to_string(i) + "v is Real: " + std::to_string(i) + "\n";
            if (i == 5)
                text += std::string(branch == std::string("A") ? "  with T1\n  x is Real: 5\n" : "  x is Real: 7\n");
            if (i == 8 && branch == std::string("A")) text += "  w: 3\n";
            if (i == 1) text += std::string(branch == std::string("A") ? "  y is Real: 11\n" : "  y is Real: 21\n");
        }
    }
    text +=
        "M is A11:\n  rw is Real: w\n  ra is Real: A0v + A11v\n  rx is Real: x\n  rt is Real: t\n  ru is Real: u\n"
        "  h is B11\n  hx is Real: h.x\n  hw is Real: h.w\n  hb is Real: h.B3v\n  ry is Real: y\n  hy is Real: h.y\n";
    Evaluation e(text);
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    const std::pair<const char*, double> reads[] = {{"rw", 3},   {"ra", 11}, {"rx", 5}, {"rt", 100},
                                                    {"ru", 200}, {"hx", 7},  {"hw", 1}, {"hb", 3}};
    for (const auto& [name, expected] : reads) {
        const Any value = e.value(name);
        ASSERT_FALSE(value.isUndefined()) << name;
        EXPECT_EQ(value.asReal(), expected) << name;
    }
}

TEST(ExpressionEvaluator, DocumentValuesAndConstantModels) {
    Evaluation e(
        "const C:\n  k is Real: 2\nk2 is Real: C.k * 3\nM:\n  a is Real: C.k\n  c is C: C\n"
        "  d is Real: k2\n  e is C: C\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    EXPECT_EQ(e.value("a").asReal(), 2.0);
    EXPECT_EQ(e.value("d").asReal(), 6.0);
    auto c = e.value("c").asObject();
    ASSERT_TRUE(c);
    // One instance per constant model, named after it, without owner.
    EXPECT_EQ(c, e.value("e").asObject());
    EXPECT_EQ(c->getName(), "C");
    EXPECT_EQ(c->owner, nullptr);
    const auto& registered = e.registry->getRegisteredObjects();
    EXPECT_EQ(std::count(registered.begin(), registered.end(), c), 1);
}

TEST(ExpressionEvaluator, ConstantModelNameCarriesTheNamespace) {
    Evaluation e(
        std::vector<Kelvo::Testing::Source>{
            {"const Settings:\n  k is Real: 2\nM:\n  c is Settings: Settings\n", "lib.kelvo", {"A", "B"}}},
        "M");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.root->getName(), "M");
    auto c = e.value("c").asObject();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getName(), "A.B.Settings");
}

TEST(ExpressionEvaluator, InitializerSetsAttributesInOrder) {
    Evaluation e("N:\n  x is Real\n  y is Real\nM:\n  n is N: {1, 2}\n  k is N: {1}\n");
    ASSERT_TRUE(e.root);
    auto n = e.value("n").asObject();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->getDynamic("x").asInt(), 1);
    EXPECT_EQ(n->getDynamic("y").asInt(), 2);
    EXPECT_EQ(n->getName(), "M.n");
    EXPECT_EQ(n->owner, e.root);
    EXPECT_EQ(n->getType()->getName(), "N");
    // Too few values: no member, and the load is not silent about it.
    EXPECT_TRUE(e.value("k").isUndefined());
    EXPECT_FALSE(e.errors().empty());
}

TEST(ExpressionEvaluator, DocumentValuesThatReferToEachOtherEnd) {
    Evaluation e("x is Real: y\ny is Real: x\nM:\n  a is Real: x\n  b is Int: 1\n");
    ASSERT_TRUE(e.root);
    EXPECT_FALSE(e.errors().empty());
    EXPECT_TRUE(e.value("a").isUndefined());
    EXPECT_EQ(e.value("b").asInt(), 1);
}

TEST(ExpressionEvaluator, LongChainOfDocumentValuesEnds) {
    std::string text;
    const int length = 5000;
    for (int i = 0; i < length; ++i) {
        text += "x" + std::to_string(i) + " is Real: x" + std::to_string(i + 1) + "\n";
    }
    text += "x" + std::to_string(length) + " is Real: 1\nM:\n  a is Real: x0\n";
    Evaluation e(text);
    ASSERT_TRUE(e.root);
    // Either computed or refused with an error; never silent, never a crash.
    EXPECT_TRUE(!e.value("a").isUndefined() || !e.errors().empty());
}

}  // namespace
