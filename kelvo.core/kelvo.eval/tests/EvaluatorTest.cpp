#include "EvalTestSupport.h"

#include <kelvo/Annotation.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::EvaluatorContext;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::Evaluation;

TEST(Evaluator, ModelWithoutAssignmentsGivesRegisteredRoot) {
    Evaluation e({{"M:\n  fn f() -> Real\n", "m.kelvo", {"A", "B"}}}, "M");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.root->getName(), "M");
    EXPECT_EQ(e.root->owner, nullptr);
    EXPECT_EQ(e.root->getType(), e.model);
    EXPECT_EQ(e.registry->getRegisteredObjects(), (std::vector<ObjectPtr>{e.root}));
}

TEST(Evaluator, CreatesIntermediateObjectsAlongAPath) {
    Evaluation e("A:\n  b is B\nB:\n  c is Real\nM:\n  a is A\n  a.b.c: 3\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    auto a = e.value("a").asObject();
    ASSERT_TRUE(a);
    auto b = a->getDynamic("b").asObject();
    ASSERT_TRUE(b);
    EXPECT_EQ(a->getName(), "M.a");
    EXPECT_EQ(a->owner, e.root);
    EXPECT_EQ(b->getName(), "M.a.b");
    EXPECT_EQ(b->owner, a);
    EXPECT_EQ(b->getDynamic("c").asInt(), 3);
    EXPECT_EQ(e.registry->getRegisteredObjects(), (std::vector<ObjectPtr>{e.root, a, b}));
}

// Holders at every level of a chain of bases (a short one, and one long
// enough to be held in a store of the chain) walk past the bases to objects
// their base declares: each holder makes its own, named after it, and the
// values written below them and at the base reach the right one.
TEST(Evaluator, HoldersAtEveryLevelOfAChainOfBasesReachTheirOwnObjects) {
    for (int levels : {3, 20}) {
        SCOPED_TRACE(levels);
        std::string text = "P:\n  w is Real: 1\n  q is Q\nQ:\n  z is Real: 2\nC0:\n  p is P\n  v is Real: 7\n";
        for (int i = 1; i < levels; ++i) {
            text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n  fn f" + std::to_string(i) +
                    "(a: Real) -> Real\n";
        }
        text += "M:\n";
        for (int i = 0; i < levels; ++i) {
            const std::string holder = "d" + std::to_string(i);
            text += "  " + holder + " is C" + std::to_string(i) + "\n";
            if (i % 2 == 1) text += "  " + holder + ".p.q.z: " + std::to_string(100 + i) + "\n";
        }
        Evaluation e(text, "M");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        for (int i = 0; i < levels; ++i) {
            SCOPED_TRACE(i);
            const std::string holder = "d" + std::to_string(i);
            auto d = e.value(holder).asObject();
            ASSERT_TRUE(d);
            EXPECT_EQ(d->getDynamic("v").asInt(), 7);
            auto p = d->getDynamic("p").asObject();
            ASSERT_TRUE(p);
            EXPECT_EQ(p->getName(), "M." + holder + ".p");
            EXPECT_EQ(p->owner, d);
            EXPECT_EQ(p->getDynamic("w").asInt(), 1);
            auto q = p->getDynamic("q").asObject();
            ASSERT_TRUE(q);
            EXPECT_EQ(q->getName(), "M." + holder + ".p.q");
            EXPECT_EQ(q->getDynamic("z").asInt(), i % 2 == 1 ? 100 + i : 2);
        }
    }
}

TEST(Evaluator, DefaultFieldsAndReferencesKeepTheirOwner) {
    Evaluation e("A:\n  k is Real: 1\nM:\n  a is A\n  b is A: a\n  x is Real: 3\n  a.k: 5\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    auto a = e.value("a").asObject();
    ASSERT_TRUE(a);
    // b refers to the object of a: same object, name and owner unchanged.
    EXPECT_EQ(e.value("b").asObject(), a);
    EXPECT_EQ(a->getName(), "M.a");
    EXPECT_EQ(a->owner, e.root);
    EXPECT_TRUE(e.root->isDefault("x"));
    EXPECT_EQ(a->getDynamic("k").asInt(), 5);
    EXPECT_FALSE(a->isDefault("k"));
}

// The set of default names starts small and grows with each declared field:
// every name stays found across its growth.
TEST(Evaluator, EveryDeclaredFieldIsDefault) {
    std::string text = "M:\n";
    for (int i = 0; i < 14; ++i) text += "  f" + std::to_string(i) + " is Real: " + std::to_string(i) + "\n";
    Evaluation e(text);
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(e.root->isDefault("f" + std::to_string(i))) << i;
    EXPECT_FALSE(e.root->isDefault("f14"));
}

TEST(Evaluator, ValueNeverBecomesOwnerOfItsOwners) {
    Evaluation e("A:\n  up is M\n  k is Real: 1\nM:\n  a is A\n  a.up: this\n");
    ASSERT_TRUE(e.root);
    auto a = e.value("a").asObject();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->owner, e.root);
    EXPECT_EQ(e.root->owner, nullptr);
    // Every owner walk ends.
    for (const auto& object : e.registry->getRegisteredObjects()) {
        int steps = 0;
        for (auto current = object; current && steps < 100; current = current->owner) {
            ++steps;
        }
        EXPECT_LT(steps, 100) << object->getName();
    }
}

TEST(Evaluator, AnnotationsAreAppendedToTheirObjects) {
    Evaluation e("A:\n  k is Real: 1\nM:\n  a is A:\n    .tag: 2\n");
    ASSERT_TRUE(e.root);
    auto a = e.value("a").asObject();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->getAnnotations().size(), 1u);
    EXPECT_EQ(a->getAnnotations().front()->getNameToken().lexeme, "tag");
}

// An object keeps its model's annotations as given when it was made, once,
// however many members name it as their value and by whatever road. The JSON
// is compared without the keys every object has the same.
struct NamedObjectCase {
    const char* name;
    std::vector<Kelvo::Testing::Source> sources;
    const char* json;
};

std::string withoutCommonKeys(std::string json) {
    for (const std::string key : {R"("__uuid":"",)", R"("__type_list":["Kelvo::Core::Object"],)"}) {
        for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
            json.erase(at, key.size());
        }
    }
    return json;
}

class AnnotationsOfANamedObject : public testing::TestWithParam<NamedObjectCase> {};

TEST_P(AnnotationsOfANamedObject, AreCarriedOnce) {
    const NamedObjectCase& c = GetParam();
    Evaluation e(c.sources, "R");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    EXPECT_EQ(withoutCommonKeys(e.root->toJson(true)), c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AnnotationsOfANamedObject,
    testing::Values(
        NamedObjectCase{"TwoMembersNameIt",
                        {{"C0:\n    .note: 0\nR:\n    b is C0\n    c is C0: b\n    d is C0: b\n"}},
                        R"({"__name":"R","b":{"__name":"R.b",".note":0},"c":{"__name":"R.b",".note":0},)"
                        R"("d":{"__name":"R.b",".note":0}})"},
        NamedObjectCase{"AnnotationsOfTwoLevels",
                        {{"C0:\n    .note: 0\nC1 is C0:\n    .note: 1\nR:\n    b is C1\n    c is C1: b\n"
                          "    d is C0: b\n"}},
                        R"({"__name":"R","b":{"__name":"R.b",".note":1,".note":0},)"
                        R"("c":{"__name":"R.b",".note":1,".note":0},"d":{"__name":"R.b",".note":1,".note":0}})"},
        NamedObjectCase{"ModelWithMembers",
                        {{"C0:\n    v is Real: 1\n    .note: 0\nR:\n    b is C0\n    c is C0: b\n"
                          "    d is Real: b.v\n"}},
                        R"({"__name":"R","b":{"__name":"R.b","v":1,".note":0},"d":1,)"
                        R"("c":{"__name":"R.b","v":1,".note":0}})"},
        NamedObjectCase{"MemberObjectOfAHolder",
                        {{"C0:\n    .note: 0\nH:\n    h is C0\nR:\n    x is H\n    y is C0: x.h\n    z is C0: x.h\n"}},
                        R"({"__name":"R","x":{"__name":"R.x","h":{"__name":"R.x.h",".note":0}},)"
                        R"("y":{"__name":"R.x.h",".note":0},"z":{"__name":"R.x.h",".note":0}})"},
        NamedObjectCase{"HeldByAnArray",
                        {{"C0:\n    .note: 0\nR:\n    b is C0\n    a is C0[]: [b, b]\n"}},
                        R"({"__name":"R","b":{"__name":"R.b",".note":0},)"
                        R"("a":[{"__name":"R.b",".note":0},{"__name":"R.b",".note":0}]})"},
        NamedObjectCase{"DocumentLevelValue",
                        {{"C0:\n    v is Real: 1\n    .note: 0\nX is C0: {2}\nR:\n    p is C0: X\n    q is C0: X\n"}},
                        R"({"__name":"R","q":{"__name":"R.q","v":2,".note":0},"p":{"__name":"R.p","v":2,".note":0}})"},
        NamedObjectCase{"ConstModel",
                        {{"const S0:\n    g is Int: 1\n    .tag: 1\nR:\n    k is S0\n    j is S0: k\n"}},
                        R"({"__name":"R","k":{"__name":"S0","g":1,".tag":1},"j":{"__name":"S0","g":1,".tag":1}})"},
        NamedObjectCase{"ModelInAnotherFile",
                        {{"R:\n    b is C0\n    c is C0: b\n"}, {"C0:\n    .note: 0\n", "other.kelvo"}},
                        R"({"__name":"R","b":{"__name":"R.b",".note":0},"c":{"__name":"R.b",".note":0}})"}),
    [](const testing::TestParamInfo<NamedObjectCase>& info) { return std::string(info.param.name); });

TEST(Evaluator, MissingValueIsNeverSilent) {
    Evaluation e("M:\n  r is Real\n  s is Int: 2\n");
    ASSERT_TRUE(e.root);
    EXPECT_TRUE(e.value("r").isUndefined());
    EXPECT_EQ(e.value("s").asInt(), 2);
    EXPECT_FALSE(e.errors().empty());
}

// A member path that runs through a value that is not an object: reported at
// the token of the member that holds the value, the path is skipped and the
// other members are still evaluated.
struct NonObjectCase {
    const char* text;
    ErrorAt error;
};

class MemberPathThroughValue : public testing::TestWithParam<NonObjectCase> {};

TEST_P(MemberPathThroughValue, IsReportedAtThatMemberAndSkipped) {
    const NonObjectCase& c = GetParam();
    Evaluation e(c.text, "Calc");
    ASSERT_TRUE(e.root) << c.text;
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{c.error}) << c.text;
    EXPECT_FALSE(e.value("a").isUndefined()) << c.text;
    EXPECT_EQ(e.value("w").asInt(), 7) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Values, MemberPathThroughValue,
    testing::Values(
        // A member declared through a value: analysis lets it pass.
        NonObjectCase{"Calc:\n    a is Real: 1\n    a.b is Real: 0.0\n    w is Int: 7\n", {30002, 3, 5, "test.kelvo"}},
        NonObjectCase{"Calc:\n    w is Int: 7\n    a.b is Int: 2\n    a is Int: 1\n", {30002, 3, 5, "test.kelvo"}},
        NonObjectCase{"Calc:\n    a is String: \"s\"\n    a.b is String: \"t\"\n    w is Int: 7\n",
                      {30002, 3, 5, "test.kelvo"}},
        NonObjectCase{"Calc:\n    a is Real[]: [1]\n    a.b is Real: 1\n    w is Int: 7\n",
                      {30002, 3, 5, "test.kelvo"}},
        // Annotations under a number: analysis reports them, at the
        // annotation, and they are not evaluated.
        NonObjectCase{"Calc:\n    a is Real: 1\n    a.b is Real:\n        .unit: \"m\"\n    w is Int: 7\n",
                      {20020, 4, 10, "test.kelvo"}},
        // Through a member of a member: the error names the inner one.
        NonObjectCase{"P:\n    k is Real: 1\nCalc:\n    a is P\n    a.k.z is Real: 3\n    w is Int: 7\n",
                      {30002, 5, 7, "test.kelvo"}},
        // A member that is only assigned is unknown to analysis, which
        // reports it; evaluation adds nothing.
        NonObjectCase{"Calc:\n    a is Int: 1\n    w is Int: 7\n    a.b.c: 2\n", {20002, 4, 7, "test.kelvo"}}));

// A native class that a host would register for a model type.
class Widget : public Object {
public:
    Widget() : Object() { typeList.push_back("Test::Widget"); }
};

ObjectPtr makeWidget() { return std::make_shared<Widget>(); }
Any makeValue(std::vector<Any> args) { return Any(args.at(0).asReal() * 10); }
Any negateV([[maybe_unused]] Any operand) { return Any(ObjectPtr(std::make_shared<Object>())); }
Any addV(Any lhs, [[maybe_unused]] Any rhs) { return lhs; }

TEST(Evaluator, RegisteredFunctionsUseTheDeclarationKeys) {
    auto registry = std::make_shared<EvaluatorContext>();
    registry->registerFactory("Lib::Base", makeWidget);
    registry->registerStaticMethod("Lib::Derived::make", makeValue);
    registry->registerUnaryOperatorMethod("Lib::operator_-::Lib.V", negateV);
    registry->registerBinaryOperatorMethod("Lib::operator_+::Lib.V::Lib.V", addV);
    Evaluation e({{"Base:\n  k is Real: 1\nDerived is Base:\n  static fn make(x: Real) -> Real\n"
                   "V:\n  x is Real: 1\noperator - (a: V) -> V\noperator + (a: V, b: V) -> V\n"
                   "M:\n  d is Derived\n  s is Real: Derived.make(2)\n  u is V\n  n is V: -u\n  p is V: u + u\n",
                   "lib.kelvo",
                   {"Lib"}}},
                 "M", registry);
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    // The base model's factory serves the derived model, which keeps its own type.
    auto d = e.value("d").asObject();
    ASSERT_TRUE(std::dynamic_pointer_cast<Widget>(d));
    EXPECT_EQ(d->getType()->getName(), "Derived");
    EXPECT_EQ(e.value("s").asReal(), 20.0);
    // A fresh plain object from an operator learns the overload's return type and a place.
    auto n = e.value("n").asObject();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->getType()->getName(), "V");
    EXPECT_EQ(n->getName(), "M.n");
    EXPECT_EQ(n->owner, e.root);
    EXPECT_EQ(e.value("p").asObject(), e.value("u").asObject());
}

}  // namespace
