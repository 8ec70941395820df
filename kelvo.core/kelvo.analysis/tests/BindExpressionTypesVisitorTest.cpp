/*
 * Tests the step of analysis that types expressions, read back from the parsed documents after
 * analyze. member and valueOf find a model's assignment by its first name segment, and typeText
 * renders an expression's type or a marker for a missing or untyped expression. A table of texts,
 * analyzed without a chosen model, checks exact typing errors. Single tests check literal and
 * operator types, which lines become invalid, the declarations that names, arrays and calls bind
 * to, base models typed through derived ones, and the choice of operator overload across
 * documents.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Expression.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <tuple>

using namespace Kelvo;
using namespace Kelvo::Testing;

namespace {

// The first assignment of `model` whose first segment is `name`.
VarAssignPtr member(TestContext& test, const std::string& model, const std::string& name) {
    // The first top-level model of that name over all documents; a missing model gives null.
    auto decl = test.model(model);
    if (!decl) return nullptr;
    // Members are searched in order and the first match wins. For `y is Real` followed by `y: "a"`
    // this returns the declaring line.
    for (auto& node : decl->getMembers()) {
        auto assignment = node->asVarAssignment();
        // The empty check skips assignments without segments. Only the first segment is compared,
        // so `n.a: 4` matches "n".
        if (assignment && !assignment->getSegments().empty() && assignment->getSegments()[0].lexeme == name) {
            return assignment;
        }
    }
    return nullptr;
}

// Null when no assignment matches; otherwise whatever the assignment holds as its value.
ExprPtr valueOf(TestContext& test, const std::string& model, const std::string& name) {
    auto assignment = member(test, model, name);
    return assignment ? assignment->getValue() : nullptr;
}

// The two markers tell a missing assignment apart from an expression that analysis left untyped,
// so a failing comparison shows which case occurred.
std::string typeText(const ExprPtr& expr) {
    if (!expr) return "<no expression>";
    auto type = expr->getType();
    return type ? type->toString() : "<untyped>";
}

// Unlike the rows in the analyze tests, these choose no model; analyze runs with none.
struct TypingCase {
    const char* name;
    std::string text;
    std::vector<ErrorAt> errors;
};

class ExpressionTypingErrors : public testing::TestWithParam<TypingCase> {};

// Parse errors are ruled out first, and the whole error vector must match in order.
TEST_P(ExpressionTypingErrors, ReportsExactlyTheseErrors) {
    const auto& c = GetParam();
    TestContext test(c.text);
    ASSERT_TRUE(test.parseErrors().empty()) << "the fixture must parse cleanly";
    EXPECT_EQ(test.analyze(), c.errors);
}

const std::vector<TypingCase> kTypingCases = {
    {"IntIntoRealIsFine", "M:\n  x is Real: 1\n", {}},
    {"RealIntoInt", "M:\n  x is Int: 1.5\n", {{20005, 2, 13}}},
    {"StringIntoDeclaredReal", "M:\n  x is Real\n  x: \"a\"\n", {{20005, 3, 6}}},
    {"UnknownIdentifier", "M:\n  x is Real: y\n", {{20002, 2, 14}}},
    {"MemberOfRealValue", "M:\n  r is Real: 1\n  x is Real: r.b\n", {{20004, 3, 16}}},
    {"MemberOfUnknownObjectReportedOnce", "M:\n  x is Real: q.b\n", {{20002, 2, 14}}},
    {"MemberOfModelFound", "N:\n  a is Real: 1\nM:\n  n is N\n  x is Real: n.a\n", {}},
    {"MemberOfModelMissing", "N:\n  a is Real: 1\nM:\n  n is N\n  x is Real: n.zz\n", {{20004, 5, 16}}},
    {"ThisMember", "M:\n  a is Real: 1\n  b is Real: this.a\n", {}},
    {"DocumentVariable", "g is Real: 2\nM:\n  x is Real: g\n", {}},
    {"ConstModelAsValue", "const C:\n  a is Real: 1\nM:\n  c is C: C\n", {}},
    {"NonConstModelIsNotAValue", "N:\n  a is Real: 1\nM:\n  n is N: N\n", {{20002, 4, 11}}},
    {"BoolPlusInt", "M:\n  x is Real: true + 1\n", {{20005, 2, 14}}},
    {"MinusOnBool", "M:\n  x is Bool: -true\n", {{20005, 2, 14}}},
    {"StringsConcatenate", "M:\n  x is String: \"a\" + \"b\"\n", {}},
    {"DivisionOfIntsIsReal", "M:\n  x is Int: 1 / 2\n", {{20005, 2, 13}}},
    {"OverloadFoundAndMissing",
     "V:\n  a is Real: 1\noperator + (l: V, r: V) -> V\nM:\n  p is V\n  q is V\n  s is V: p + q\n"
     "  t is V: p + 1\n",
     {{20005, 8, 11}}},
    {"TooFewArgumentsAfterLastArgument",
     "M:\n  fn f(a: Real, b: Real) -> Real\n  x is Real: f(1)\n  y is Real: f()\n",
     {{20009, 3, 17}, {20009, 4, 16}}},
    {"TooManyArgumentsAtFirstSurplus", "M:\n  fn f(a: Real) -> Real\n  x is Real: f(1, 2, 3)\n", {{20009, 3, 19}}},
    {"WrongArgumentTypeStillTypesTheRest",
     "M:\n  fn f(a: Real, b: Real) -> Real\n  x is Real: f(\"s\", q)\n",
     {{20005, 3, 16}, {20002, 3, 21}}},
    {"StaticAndInstanceCallsThroughModelName",
     "Lib:\n  static fn make() -> Real\n  fn inst() -> Real\nM:\n  x is Real: Lib.make()\n"
     "  y is Real: Lib.inst()\n",
     {{20003, 6, 18}}},
    {"InstanceCallThroughAttribute", "Lib:\n  fn inst() -> Real\nM:\n  l is Lib\n  y is Real: l.inst()\n", {}},
    {"MethodMissingInObjectModel",
     "Lib:\n  fn inst() -> Real\nM:\n  l is Lib\n  y is Real: l.nope()\n",
     {{20004, 5, 16}}},
    // The static call is bound by the first stage; a missing return type
    // must not send the call to the owner lookup as well.
    {"StaticCallWithoutReturnType", "Lib:\n  static fn reset()\nM:\n  x is Real: Lib.reset()\n", {}},
    {"OwnerMethodMissing", "M:\n  x is Real: g()\n", {{20002, 2, 14}}},
    {"MethodOnRealValue", "M:\n  r is Real: 1\n  x is Real: r.f()\n", {{20004, 3, 16}}},
    {"IndexingChecks",
     "M:\n  xs is Real[]: [1.0, 2.0]\n  a is Real: xs[0]\n  b is Real: xs[1.5]\n  c is Real: a[0]\n",
     {{20005, 4, 17}, {20005, 5, 14}}},
    {"IndexingAnArrayLiteral", "M:\n  a is Real: [1.0][0]\n", {{20005, 2, 14}}},
    // A base model is typed again through every model that extends it; an
    // error that leaves its expression valid is met each time, and is one
    // fault, reported once.
    {"BaseIndexErrorReportedOnce",
     "B:\n  xs is Real[]: [1.0]\n  a is Real: xs[1.5]\nD is B:\n  z is Real: 1\nE is B:\n  w is Real: 2\n",
     {{20005, 3, 17}}},
    {"DerivedBeforeItsBaseInDocumentOrder",
     "E is D:\n  w is Real: z\nD is B:\n  z is Real: a\nB:\n  xs is Real[]: [1.0]\n  a is Real: xs[0.5]\n",
     {{20005, 7, 17}}},
    {"CleanChainTypedThroughEveryLevel",
     "A:\n  x is Real: 1\nB is A:\n  y is Real: x\nC is B:\n  z is Real: y + x\nD is C:\n  q is Real: \"s\"\n",
     {{20005, 8, 14}}},
    // Models whose bases run in a circle, each typed once: every line of
    // the circle, and of a model below it, is typed and reported once.
    {"IndexErrorsAroundABaseCircle",
     "C0 is C2:\n  xs is Real[]: [1.0]\n  a is Real: xs[1.5]\nC1 is C0:\n  b is Real: a\nC2 is C1:\n"
     "  xs2 is Real[]: [2.0]\n  c is Real: xs2[0.5]\n",
     {{20005, 3, 17}, {20005, 8, 18}}},
    {"CircleAndAModelBelowIt",
     "D is C0:\n  d is Real: b + 1\n  e is Real: [1.0][2.5]\nC0 is C1:\n  b is Real: c\nC1 is C0:\n"
     "  c is Real: \"s\"\n",
     {{20005, 3, 14}, {20005, 3, 20}, {20005, 7, 14}}},
    {"CircleOfOne", "C is C:\n  xs is Real[]: [1.0]\n  a is Real: xs[0.5]\n", {{20005, 3, 17}}},
};

// The lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionTypingErrors, testing::ValuesIn(kTypingCases),
                         [](const testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

}  // namespace

// The expected types show that the literal 2 stays Int even in a Real attribute, 1e3 is Real, Int
// + Int stays Int, and 1 / 2 is Real.
TEST(BindExpressionTypesVisitor, LiteralAndOperatorTypes) {
    TestContext test(
        "M:\n  a is Real: 2\n  b is Real: 2.0\n  c is Real: 1e3\n  d is Real: 1 + 2.5\n  e is Real: 1 + 2\n"
        "  f is Real: 1 / 2\n  g is String: \"a\" + \"b\"\n  h is Bool: true\n");
    ASSERT_TRUE(test.analyze().empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "Int"}, {"b", "Real"}, {"c", "Real"},   {"d", "Real"},
        {"e", "Int"}, {"f", "Real"}, {"g", "String"}, {"h", "Bool"},
    };
    // Each value is found by its first segment in M and checked against the expected type text.
    for (const auto& [name, type] : expected) {
        EXPECT_EQ(typeText(valueOf(test, "M", name)), type) << name;
    }
}

// x's value 1.5 does not fit Int (2:13), and y's second line assigns a String (4:6).
TEST(BindExpressionTypesVisitor, InvalidValueInvalidatesOnlyUndeclaredAssignments) {
    TestContext test("M:\n  x is Int: 1.5\n  y is Real\n  y: \"a\"\n");
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20005, 2, 13}, {20005, 4, 6}}));
    auto x = member(test, "M", "x");
    ASSERT_TRUE(x);
    // The declaring line of x stays valid even though its value is marked invalid.
    EXPECT_TRUE(x->isValid());
    EXPECT_FALSE(x->getValue()->isValid());
    // The second line of y has no declared type of its own.
    auto decl = test.model("M");
    // back() is needed because member() would return y's first, declaring line.
    auto second = decl->getMembers().back()->asVarAssignment();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isValid());
}

// `-true` keeps the type Bool but is marked invalid; the table row MinusOnBool shows the error it
// adds.
TEST(BindExpressionTypesVisitor, NegatingABoolKeepsItsTypeButIsInvalid) {
    TestContext test("M:\n  x is Bool: -true\n");
    test.analyze();
    auto value = valueOf(test, "M", "x");
    EXPECT_EQ(typeText(value), "Bool");
    EXPECT_FALSE(value->isValid());
}

TEST(BindExpressionTypesVisitor, ArraysAndNamesAreBound) {
    TestContext test(
        "g is Real: 2\nN:\n  a is Real: 1\nM:\n  n is N\n  e is Real[]: []\n  l is Real[]: [1.0, g]\n"
        "  r is Real: g\n  s is Real: n.a\n");
    ASSERT_TRUE(test.analyze().empty());

    // The empty literal `[]` gets an anonymous array type.
    auto empty = valueOf(test, "M", "e")->getType()->asArrayType();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isAnonymous());

    auto literal = valueOf(test, "M", "l");
    auto literal_type = literal->getType()->asArrayType();
    ASSERT_TRUE(literal_type);
    EXPECT_TRUE(literal_type->isAnonymous());  // its element is the literal itself
    auto elements = literal->asArray()->getElements();
    EXPECT_EQ(typeText(elements[1]), "Real");  // elements typed before the literal

    auto name = valueOf(test, "M", "r")->asConstant();
    ASSERT_TRUE(name);
    // Member 0 of the document is `g is Real: 2`, the first line of the text, so the name `g` is
    // bound to that declaration.
    EXPECT_EQ(name->getDeclaration(), test.document(0)->getMembers()[0]);

    auto access = valueOf(test, "M", "s")->asMemberAccess();
    ASSERT_TRUE(access);
    // `n.a` is bound to the assignment `a` in N, reached through the type of attribute n.
    EXPECT_EQ(access->getDeclaration(), member(test, "N", "a"));
}

// A static call through the model name binds `make`, and its callee's type is the method
// declaration itself. An instance call through the attribute `l` binds `inst` and takes its return
// type, Real.
TEST(BindExpressionTypesVisitor, CallsBindTheirMethod) {
    TestContext test(
        "Lib:\n  static fn make() -> Real\n  fn inst() -> Real\nM:\n  l is Lib\n  x is Real: Lib.make()\n"
        "  y is Real: l.inst()\n");
    ASSERT_TRUE(test.analyze().empty());
    auto stat = valueOf(test, "M", "x")->asCall();
    ASSERT_TRUE(stat && stat->getMethodDeclaration());
    EXPECT_EQ(stat->getMethodDeclaration()->getName(), "make");
    EXPECT_EQ(stat->getCallee()->getType(), stat->getMethodDeclaration());
    auto inst = valueOf(test, "M", "y")->asCall();
    ASSERT_TRUE(inst && inst->getMethodDeclaration());
    EXPECT_EQ(inst->getMethodDeclaration()->getName(), "inst");
    EXPECT_EQ(typeText(inst), "Real");
}

TEST(BindExpressionTypesVisitor, BaseModelTypedThroughDerivedReportsOnce) {
    // B is typed on its own and again as the base of D; the invalid value is
    // skipped the second time.
    TestContext test("B:\n  x is Real: y\nD is B:\n  z is Real: 1\n");
    // Without a chosen model, B is typed both on its own and as the base of D, yet the list holds
    // one entry.
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20002, 2, 14}}));
}

// A and B extend each other. Typing A must end, and a non-null result shows the analysis reached
// its end.
TEST(BindExpressionTypesVisitor, MutuallyExtendingModelsDoNotLoop) {
    TestContext test("A is B:\n  x is Real: 1\nB is A:\n  y is Real: x\n");
    test.analyze("A");
    ASSERT_NE(test.last, nullptr);
}

TEST(BindExpressionTypesVisitor, OverloadsChosenByOperatorOperandCountAndTypes) {
    // Overloads in two documents; each expression takes the overload whose
    // operator, operand count and parameter types fit (a derived operand
    // included), also when the same operand types come again.
    TestContext test(std::vector<SourceText>{
        {"V:\n  a is Real: 1\nW is V:\n  b is Real: 1\nU:\n  c is Real: 1\n"
         "operator + (l: V, r: V) -> V\noperator - (l: V, r: V) -> V\noperator - (l: V) -> V\n"
         "M:\n  v is V\n  w is W\n  u is U\n"
         "  vv is V: v + v\n  uu is U: u + u\n  vu is V: v + u\n  ww is V: w + w\n  vv2 is V: v + v\n"
         "  sub is V: v - v\n  neg is V: -v\n  negw is V: -w\n  scaled is V: v * 2.0\n  wrong is U: u - u\n",
         "first.kelvo"},
        {"operator + (l: U, r: U) -> U\noperator * (l: V, r: Real) -> V\noperator + (l: V, r: U) -> V\n",
         "second.kelvo"},
    });
    // The only error is the `wrong` line (23:15, the start of `u - u`). Both `-` overloads take V,
    // so U has no `-` overload.
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20005, 23, 15}}));
    // Member indexes: in first.kelvo, 3 is `+`(V,V), 4 is binary `-`, and 5 is unary `-`. In
    // second.kelvo, 0 is `+`(U,U), 1 is `*`(V,Real), and 2 is `+`(V,U).
    auto overloadAt = [&](std::size_t document, std::size_t index) {
        return test.document(document)->getMembers().at(index)->asOperatorOverload();
    };
    // ww binds `+`(V,V) because W extends V. vu binds `+`(V,U) from the second document, and wrong
    // binds nothing.
    const std::vector<std::tuple<std::string, std::size_t, std::size_t>> expected = {
        {"vv", 0, 3},  {"uu", 1, 0},  {"vu", 1, 2},   {"ww", 0, 3},     {"vv2", 0, 3},
        {"sub", 0, 4}, {"neg", 0, 5}, {"negw", 0, 5}, {"scaled", 1, 1}, {"wrong", 0, 0},
    };
    for (const auto& [name, document, index] : expected) {
        auto value = valueOf(test, "M", name);
        ASSERT_TRUE(value) << name;
        OpOverloadPtr bound;
        // Values are either binary or unary operations; any other expression leaves `bound` null.
        if (auto binary = value->asBinaryOp()) {
            bound = binary->getOverload();
        } else if (auto unary = value->asUnary()) {
            bound = unary->getOverload();
        }
        EXPECT_EQ(bound, name == "wrong" ? nullptr : overloadAt(document, index)) << name;
    }
}
