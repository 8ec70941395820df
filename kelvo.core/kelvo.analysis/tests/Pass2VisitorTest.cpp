/*
 * Tests the second pass's check for duplicate operator overloads, which compares overloads across
 * every document of a context. Each case parses one or more sources, requires clean parsing, and
 * compares the analysis errors with expected code, line and column lists. Operands are matched
 * position by position. Int and Real stand in for each other, and so does a model for any model
 * above or below it through bases or traits, even across documents. Siblings, unrelated models and
 * unbound types do not, and return types play no part. A last test checks that rejected overloads
 * stay in the document, marked invalid.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/OperatorOverload.h>

#include <gtest/gtest.h>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::SourceText;
using Kelvo::Testing::TestContext;
using Errors = std::vector<ErrorAt>;

// A vector of sources lets one case spread its overloads over several named documents.
struct OverloadCase {
    const char* name;
    std::vector<SourceText> sources;
    Errors expected;
};

class DuplicateOverloads : public ::testing::TestWithParam<OverloadCase> {};

TEST_P(DuplicateOverloads, AreRejectedEachAtItsOwnOperator) {
    TestContext context(GetParam().sources);
    // Requiring clean parsing keeps every expected error one raised by the analysis.
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), GetParam().expected);
}

// Both overloads of a duplicate pair are reported, each at column 10 of its own line in its own
// document, in document order. In the tree case, (C, Real) pairs with (B, Int), since C lies below
// B and Int matches Real. (Int, B) pairs with (Real, A), and (D, A) with (E, A). (E, Real) and the
// minus (C, A) find no partner because their models sit on other branches, and (F, Real) is in
// another tree.
INSTANTIATE_TEST_SUITE_P(
    Pass2Visitor, DuplicateOverloads,
    ::testing::Values(
        OverloadCase{"SameSignatureInTwoDocuments",
                     {{"operator + (a: Real, b: Real) -> Real\n", "one.kelvo"},
                      {"\n\noperator + (x: Real, y: Real) -> Real\n", "two.kelvo"}},
                     {{20011, 1, 10}, {20011, 3, 10}}},
        OverloadCase{"IntAndRealStandInForEachOther",
                     {{"operator + (a: Real, b: Real) -> Real\noperator + (a: Int, b: Int) -> Int\n"}},
                     {{20011, 1, 10}, {20011, 2, 10}}},
        OverloadCase{"DifferentOperators",
                     {{"operator + (a: Real, b: Real) -> Real\noperator - (a: Real, b: Real) -> Real\n"}},
                     {}},
        OverloadCase{
            "UnaryAndBinaryMinus", {{"operator - (a: Real) -> Real\noperator - (a: Real, b: Real) -> Real\n"}}, {}},
        OverloadCase{"UnrelatedModelOperands",
                     {{"A:\n    x is Real\nB:\n    y is Real\n"
                       "operator * (a: A, b: Real) -> A\noperator * (a: B, b: Real) -> B\n"}},
                     {}},
        OverloadCase{"DerivedModelOperand",
                     {{"A:\n    x is Real\nB is A\n"
                       "operator * (a: A, b: Real) -> A\noperator * (a: B, b: Real) -> B\n"}},
                     {{20011, 4, 10}, {20011, 5, 10}}},
        // Models related only through a trait, or through a chain of bases that
        // spans documents, still stand in for each other; siblings do not.
        OverloadCase{"TraitOperandAndItsImplementation",
                     {{"trait T:\n    x is Real\nA:\n    with T\nB:\n    with T\n"
                       "operator * (a: T, b: Real) -> T\noperator * (a: A, b: Real) -> A\n"
                       "operator + (a: A, b: Real) -> A\noperator + (a: B, b: Real) -> B\n"}},
                     {{20011, 7, 10}, {20011, 8, 10}}},
        OverloadCase{"BaseChainAcrossDocuments",
                     {{"A:\n    x is Real\noperator / (a: A, b: A) -> A\n", "one.kelvo"},
                      {"B is A\n", "two.kelvo"},
                      {"C is B\noperator / (a: C, b: C) -> C\n", "three.kelvo"}},
                     {{20011, 3, 10}, {20011, 2, 10}}},
        // In a tree of bases, an overload on a model duplicates one on any of
        // its bases or derived models however far, never one on a sibling's
        // branch or in another tree; a position of one same model or of
        // primitives stands in everywhere.
        OverloadCase{
            "TreeOfBasesAtOnePosition",
            {{"A:\n    x is Real\nB is A\nC is B\nD is A\nE is D\nF:\n    y is Real\n"
              "operator + (a: C, b: Real) -> C\noperator + (a: E, b: Real) -> E\n"
              "operator + (a: Int, b: B) -> B\noperator + (a: Real, b: A) -> A\n"
              "operator + (a: B, b: Int) -> B\noperator + (a: F, b: Real) -> F\n"
              "operator - (a: D, b: A) -> D\noperator - (a: E, b: A) -> E\n"
              "operator - (a: C, b: A) -> C\n"}},
            {{20011, 9, 10}, {20011, 11, 10}, {20011, 12, 10}, {20011, 13, 10}, {20011, 15, 10}, {20011, 16, 10}}},
        // Through traits: two models taking one trait do not stand in for
        // each other, the trait and a model below either of them does.
        OverloadCase{"TraitsAtOnePosition",
                     {{"trait T:\n    x is Real\nA:\n    with T\nB:\n    with T\nC is A\nP:\n    y is Real\n"
                       "operator + (a: A, b: P) -> A\noperator + (a: B, b: P) -> B\n"
                       "operator * (a: T, b: Real) -> T\noperator * (a: C, b: Int) -> C\n"
                       "operator * (a: B, b: Real) -> B\n"}},
                     {{20011, 12, 10}, {20011, 13, 10}, {20011, 14, 10}}},
        OverloadCase{"ArraysOfRelatedElements",
                     {{"A:\n    x is Real\nB is A\n"
                       "operator * (a: A[], b: Int[]) -> A\noperator * (a: B[], b: Real[]) -> B\n"
                       "operator - (a: A[], b: Int) -> A\noperator - (a: B[], b: Bool) -> B\n"}},
                     {{20011, 4, 10}, {20011, 5, 10}}},
        OverloadCase{"UnboundParameterTypeIsNeverADuplicate",
                     {{"operator + (a: Missing, b: Real) -> Real\noperator + (a: Missing, b: Real) -> Real\n"}},
                     {{20001, 1, 16}, {20001, 2, 16}}},
        OverloadCase{"OverloadsWithoutParametersWhateverTheOperator",
                     {{"operator - () -> Real\noperator - () -> Int\n"}},
                     {{20011, 1, 10}, {20011, 2, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first pass drops rejected members, but this pass leaves duplicate overloads in place. The
// document still holds all three, both overloads of the pair are marked invalid, and the distinct
// * overload stays valid.
TEST(Pass2Visitor, RejectedOverloadsStayInTheDocumentButAreInvalid) {
    TestContext context(
        "operator + (a: Real, b: Real) -> Real\noperator + (a: Real, b: Real) -> Real\n"
        "operator * (a: Real, b: Real) -> Real\n");
    context.analyze();
    auto& members = context.document(0)->getMembers();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_FALSE(members[0]->isValid());
    EXPECT_FALSE(members[1]->isValid());
    EXPECT_TRUE(members[2]->isValid());
}

}  // namespace
