/*
 * Tests the first analysis pass. Each case builds a TestContext from source text, requires clean
 * parsing, then compares the analysis errors (code, line, column) with an expected list. The table
 * pins where each fault is reported. The single tests inspect the analyzed models: that bases,
 * traits and member types point at their declarations, which symbols are recorded, which rejected
 * declarations are removed or kept as invalid, how namespaced paths resolve, and which source id
 * each error carries.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/MethodDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::SourceText;
using Kelvo::Testing::TestContext;
using Errors = std::vector<ErrorAt>;

// One table row. The lambda at the instantiation turns the name into the test's suffix, so gtest
// requires each name to be unique.
struct Pass1Case {
    const char* name;
    const char* text;
    Errors expected;
};

class Pass1Errors : public ::testing::TestWithParam<Pass1Case> {};

TEST_P(Pass1Errors, ReportsAtThePositionOfTheFault) {
    TestContext context(GetParam().text);
    // A parse error would make the case test the parser instead of the pass, so the text must
    // parse cleanly before its analysis errors are compared.
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), GetParam().expected);
}

// Columns are 1-based and point at the faulty token. In "A is Missing", column 6 is the M of
// Missing. In "    fn f(x: Real, x: Real, x: Int)" the repeats sit at columns 19 and 28; the first
// x is never reported. An overload's arity error sits at column 10, the operator sign.
INSTANTIATE_TEST_SUITE_P(
    DeclaredTypes, Pass1Errors,
    ::testing::Values(
        Pass1Case{"BaseModelNotFound", "A is Missing\n", {{20001, 1, 6}}},
        Pass1Case{"AttributeTypeNotFound", "A:\n    x is Missing\n", {{20001, 2, 10}}},
        Pass1Case{"AttributeTypedByItsOwnModel", "A:\n    x is A\n", {{20001, 2, 10}}},
        Pass1Case{"NestedAttributeTypedByEnclosingModel",
                  "B:\n    y is Real\nA:\n    b is B:\n        z is A\n",
                  {{20001, 5, 14}}},
        Pass1Case{"TraitPathNotFound", "A:\n    with Missing\n", {{20001, 2, 10}}},
        Pass1Case{"TraitPathNamesAPrimitive", "A:\n    with Real\n", {{20001, 2, 10}}},
        Pass1Case{"MethodReturnTypeNotFound", "A:\n    fn f() -> Missing\n", {{20001, 2, 15}}},
        Pass1Case{"ParameterTypeNotFound", "A:\n    fn f(a: Missing)\n", {{20001, 2, 13}}},
        Pass1Case{"ParameterNameTwice", "A:\n    fn f(x: Real, x: Real)\n", {{20006, 2, 19}}},
        // Each name again is one error, however many names it repeats.
        Pass1Case{
            "ParameterNameThreeTimes", "A:\n    fn f(x: Real, x: Real, x: Int)\n", {{20006, 2, 19}, {20006, 2, 28}}},
        // A list longer than the short ones counts the same.
        Pass1Case{"LongListNameThreeTimes",
                  "A:\n    fn f(x: Real, a: Real, b: Real, c: Real, d: Real, e: Real, f: Real, g: Real, h: Real, "
                  "i: Real, j: Real, k: Real, l: Real, m: Real, n: Real, o: Real, x: Real, x: Real)\n",
                  {{20006, 2, 154}, {20006, 2, 163}}},
        Pass1Case{"PlusWithOneParameter", "operator + (a: Real) -> Real\n", {{20010, 1, 10}}},
        Pass1Case{"MinusWithThreeParameters", "operator - (a: Real, b: Real, c: Real) -> Real\n", {{20010, 1, 10}}},
        Pass1Case{"MinusWithOneParameterIsUnary", "operator - (a: Real) -> Real\n", {}},
        Pass1Case{"MinusWithoutParameters", "operator - () -> Real\n", {}},
        Pass1Case{"OverloadReturnTypeNotFound", "operator + (a: Real, b: Real) -> Missing\n", {{20001, 1, 34}}},
        Pass1Case{"NonConstExtendsConst", "const C:\n    x is Real: 1.0\nD is C\n", {{20013, 3, 1}}},
        Pass1Case{"ConstExtendsNonConst", "C:\n    x is Real\nconst D is C\n", {}},
        Pass1Case{
            "ValidDeclarations", "B:\n    m is Real\nA is B:\n    b is B\n    fn f(a: Real, c: Int) -> Real\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Afterwards the references in the declarations are the very model objects the context returns,
// compared by pointer.
TEST(Pass1Visitor, BindsTypesAndRecordsNewSymbols) {
    TestContext context(
        "B:\n    m is Real\nA is B:\n    with T\n    b is B:\n        n is Real\n"
        "    fn f(a: Real) -> B\ntrait T:\n    t is Real\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto a = context.model("A");
    auto b = context.model("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getExtends(), b);
    ASSERT_EQ(a->getTraits().size(), 1u);
    EXPECT_EQ(a->getTraits()[0]->getTraitModel(), context.model("T"));

    auto attribute = a->findFirstMemberWithType("b");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->getType().get(), static_cast<Kelvo::Type*>(b.get()));
    auto nested = attribute->getNestedAssignments().at(0);
    EXPECT_EQ(nested->getType(), context.last->primitive_type_real());

    EXPECT_TRUE(a->hasNewSymbol("b"));
    EXPECT_TRUE(a->hasNewSymbol("b.n"));
    EXPECT_TRUE(a->hasNewSymbol("f"));
    EXPECT_TRUE(a->hasNewSymbol("m"));  // through the base model
    // Symbols flow only from base to derived, so B gains nothing from A's members.
    EXPECT_FALSE(b->hasNewSymbol("b"));

    auto method = a->findFirstMemberOfType("f", Kelvo::NodeType::MethodDeclaration)->asMethodDeclaration();
    EXPECT_EQ(method->getReturnType().get(), static_cast<Kelvo::Type*>(b.get()));
    EXPECT_EQ(method->getParameters().at(0)->getType(), context.last->primitive_type_real());
}

// Errors are ignored; only the resulting tree is checked. Members whose types fail are removed
// along with their symbols. A method with a repeated parameter stays valid, with only the repeat
// marked invalid. An unresolved trait stays in the list, marked invalid.
TEST(Pass1Visitor, RemovesRejectedMembersAndKeepsRejectedTraitsAndParameters) {
    TestContext context(
        "A:\n    x is A\n    y is Real\n    fn g() -> Missing\n    fn h(p: Real, p: Real)\n"
        "    with Missing\nM\nM\n");
    context.analyze();
    auto a = context.model("A");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->findFirstMember("x"));
    EXPECT_TRUE(a->findFirstMember("y"));
    EXPECT_FALSE(a->findFirstMember("g"));
    EXPECT_FALSE(a->hasNewSymbol("g"));
    auto h = a->findFirstMember("h");
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->isValid());
    EXPECT_FALSE(h->asMethodDeclaration()->getParameters().at(1)->isValid());
    ASSERT_EQ(a->getTraits().size(), 1u);
    EXPECT_FALSE(a->getTraits()[0]->isValid());

    // The second M was rejected as a local duplicate and is dropped from the document.
    int models_named_m = 0;
    for (auto& member : context.document(0)->getMembers()) {
        auto model = member->asModelDeclaration();
        // The bool adds 0 or 1, so only model declarations named M are counted.
        models_named_m += model && model->getName() == "M";
    }
    EXPECT_EQ(models_named_m, 1);
}

TEST(Pass1Visitor, ResolvesTypesThroughNamespaces) {
    TestContext context(std::vector<SourceText>{{"Body:\n    mass is Real\n", "lib.kelvo", "Lib"},
                                                {"A:\n    b is Lib.Body\n    c is Lib.Missing\n", "main.kelvo", ""}});
    EXPECT_EQ(context.analyze(), (Errors{{20001, 3, 10}}));
    auto attribute = context.model("A")->findFirstMemberWithType("b");
    ASSERT_TRUE(attribute && attribute->getType());
    EXPECT_EQ(attribute->getType().get(), static_cast<Kelvo::Type*>(context.model("Body").get()));
}

// Each error is tagged with its document's second SourceText field, and the reporter keeps
// document order.
TEST(Pass1Visitor, ErrorsCarryTheDocumentSourceId) {
    TestContext context(std::vector<SourceText>{{"A:\n    x is Missing\n", "first.kelvo"},
                                                {"operator + (a: Real) -> Real\n", "second.kelvo"}});
    context.analyze();
    auto errors = context.context.getErrorReporter()->getErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]->getSourceId(), "first.kelvo");
    EXPECT_EQ(errors[1]->getSourceId(), "second.kelvo");
}

}  // namespace
