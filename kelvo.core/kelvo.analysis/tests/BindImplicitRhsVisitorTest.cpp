/*
 * Checks that analysis gives a member typed by a const model, when it has no written value, a
 * value naming that const model, prefixed by the segments of the document's namespace. The
 * parameterized suite loads the const library and the main text into one namespace, analyzes them,
 * then reads M's value for x back through describeValue, which flattens the expression into dotted
 * text. The other tests check that a line nested in a block is left without a value while a
 * trait's line gets one, and that running the pass or the analysis again keeps the same expression
 * object.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/BindImplicitRhsVisitor.h>
#include <kelvo/Constant.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/TraitImpl.h>

#include <functional>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::SourceText;
using Kelvo::Testing::TestContext;
using Errors = std::vector<ErrorAt>;

const char* const kConstLibrary = "const C:\n    g is Real: 9.81\n";

// The value of attribute `name` of model `model` written back as a dotted path,
// each segment with its position, e.g. "A@0:0.C@1:7".
std::string describeValue(TestContext& context, const std::string& model, const std::string& name) {
    auto attribute = context.model(model)->findFirstMemberWithType(name);
    if (!attribute || !attribute->getValue()) {
        return "<none>";
    }
    std::string text;
    // The object of a member access is walked before its member is appended, so segments come out
    // left to right: namespace A gives a constant A accessed by member C, written "A@0:0.C@1:7".
    // Any other expression kind is written as "?".
    std::function<void(const Kelvo::ExprPtr&)> walk = [&](const Kelvo::ExprPtr& expr) {
        auto token_text = [](const Kelvo::Token& token) {
            return token.lexeme + "@" + std::to_string(token.line) + ":" + std::to_string(token.column);
        };
        if (auto constant = expr->asConstant()) {
            text += token_text(constant->getToken());
        } else if (auto access = expr->asMemberAccess()) {
            walk(access->getObject());
            text += "." + token_text(access->getMemberToken());
        } else {
            text += "?";
        }
    };
    walk(attribute->getValue());
    return text;
}

// name becomes the test's suffix, ns the namespace both documents are loaded into, use the main
// document's text, and expected the describeValue result.
struct ImplicitCase {
    const char* name;
    const char* ns;
    const char* use;
    const char* expected;
};

class ImplicitValue : public ::testing::TestWithParam<ImplicitCase> {};

TEST_P(ImplicitValue, NamesTheConstModelByItsQualifiedName) {
    TestContext context(std::vector<SourceText>{{kConstLibrary, "lib.kelvo", GetParam().ns},
                                                {GetParam().use, "main.kelvo", GetParam().ns}});
    // The value is read only once analysis reports no errors.
    ASSERT_EQ(context.analyze(), Errors{});
    EXPECT_EQ(describeValue(context, "M", "x"), GetParam().expected);
}

// A written value (D) is kept, not replaced; a non-const model, a primitive and an array type all
// get no value.
INSTANTIATE_TEST_SUITE_P(
    BindImplicitRhsVisitor, ImplicitValue,
    ::testing::Values(ImplicitCase{"NoNamespace", "", "M:\n    x is C\n", "C@0:0"},
                      ImplicitCase{"OneSegment", "A", "M:\n    x is C\n", "A@0:0.C@1:7"},
                      ImplicitCase{"TwoSegments", "A.B", "M:\n    x is C\n", "A@0:0.B@0:0.C@1:7"},
                      ImplicitCase{"WrittenValueIsKept", "", "const D is C\nM:\n    x is C: D\n", "D@3:13"},
                      ImplicitCase{"NonConstModelGetsNothing", "", "N:\n    y is Real\nM:\n    x is N\n", "<none>"},
                      ImplicitCase{"PrimitiveGetsNothing", "", "M:\n    x is Real\n", "<none>"},
                      ImplicitCase{"ArrayGetsNothing", "", "M:\n    x is Real[]\n", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BindImplicitRhsVisitor, LeavesNestedLinesAlone) {
    TestContext context(std::string(kConstLibrary) +
                        "N:\n    c is C\nM:\n    with T\n    n is N:\n        c is C\n"
                        "trait T:\n    t is C\n");
    context.analyze();
    auto n = context.model("M")->findFirstMemberWithType("n");
    ASSERT_TRUE(n);
    // The nested line c inside n's block is left without a value.
    EXPECT_FALSE(n->getNestedAssignments().at(0)->getValue());
    // M's first trait implementation; its first member is M's copy of T's line t.
    auto copy = context.model("M")->getTraits().at(0)->getMembers().at(0)->asVarAssignment();
    ASSERT_TRUE(copy);
    // The trait's own line is a member of a model and gets its value, which
    // the copy made later for M carries along.
    EXPECT_EQ(describeValue(context, "T", "t"), "C@0:0");
    ASSERT_TRUE(copy->getValue());
    ASSERT_TRUE(copy->getValue()->asConstant());
    EXPECT_EQ(copy->getValue()->asConstant()->getToken().lexeme, "C");
}

// EXPECT_EQ compares the expression pointers, so a second run, either of the pass alone or of a
// full analysis, must keep the existing object and not build a new one.
TEST(BindImplicitRhsVisitor, RunningAgainChangesNothing) {
    TestContext context(
        std::vector<SourceText>{{kConstLibrary, "lib.kelvo", "A"}, {"M:\n    x is C\n", "main.kelvo", "A"}});
    context.analyze();
    auto value = context.model("M")->findFirstMemberWithType("x")->getValue();
    Kelvo::BindImplicitRhsVisitor pass;
    // Document 1 is main.kelvo, which holds M.
    context.document(1)->accept(pass);
    EXPECT_EQ(context.model("M")->findFirstMemberWithType("x")->getValue(), value);
    context.analyze();
    EXPECT_EQ(context.model("M")->findFirstMemberWithType("x")->getValue(), value);
}

}  // namespace
