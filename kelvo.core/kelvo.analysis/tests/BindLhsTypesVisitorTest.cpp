#include "AnalysisTestSupport.h"

#include <kelvo/BindLhsTypesVisitor.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::TestContext;
using Errors = std::vector<ErrorAt>;

const std::string kBody = "Body:\n    mass is Real\n";                        // lines 1-2
const std::string kBases = "A:\n    v is Real\nB is A\nC:\n    w is Real\n";  // lines 1-5

// A chain of models Q0 .. Q11 below `bottom` (lines 6 on, two each), held
// by M as h (the two lines after the chain).
std::string heldChain(const std::string& bottom) {
    std::string text = kBases + bottom;
    for (int i = 1; i < 12; ++i)
        text += "Q" + std::to_string(i) + " is Q" + std::to_string(i - 1) + ":\n    pad" + std::to_string(i) +
                " is Real\n";
    return text + "M:\n    h is Q11\n";
}

// Q0 .. Q11 whose bases run in a circle (Q0 is Q11), Q0 declaring `a` and
// `a.extra` (lines 6-9, two more each): the dotted lines after it are written
// in Q6, on the circle, and in M, a model below it.
std::string baseCircle(const std::string& on_circle, const std::string& below) {
    std::string text = kBases + "Q0 is Q11:\n    a is A\n    a.extra is Real\n    pad0 is Real\n";
    for (int i = 1; i < 12; ++i)
        text += "Q" + std::to_string(i) + " is Q" + std::to_string(i - 1) + ":\n    pad" + std::to_string(i) +
                " is Real\n" + (i == 6 ? on_circle : "");
    return text + "M is Q3:\n" + below;
}

// Traits T0 .. T15 whose bases run in a circle (T15 is T0), T2 declaring `a`
// and `a.extra`, T14 declaring `b`, the lines `on_circle` written in T13
// (line 36 on); L0 .. L9 lead into the circle at T12, with the
// lines `lead` in L5 and `far_lead` in L1; M takes T4 and writes `below`,
// N takes L9, P takes T0. From T4 or L9 a walk meets T14 before T2; from T0,
// T2 before T14.
std::string traitCircle(const std::string& on_circle, const std::string& lead, const std::string& below,
                        const std::string& far_lead = "") {
    std::string text = kBases;
    for (int i = 0; i < 16; ++i) {
        text += "trait T" + std::to_string(i) + " is T" + std::to_string((i + 1) % 16) + ":\n    pad" +
                std::to_string(i) + " is Real\n";
        text += i == 2 ? "    a is A\n    a.extra is Real\n" : i == 14 ? "    b is C\n" : i == 13 ? on_circle : "";
    }
    for (int j = 0; j < 10; ++j) {
        text += "trait L" + std::to_string(j) + " is " + (j ? "L" + std::to_string(j - 1) : std::string("T12")) +
                ":\n    lead" + std::to_string(j) + " is Real\n" +
                (j == 5   ? lead
                 : j == 1 ? far_lead
                          : "");
    }
    return text + "M:\n    with T4\n" + below + "N:\n    with L9\nP:\n    with T0\n";
}

// Models Q0 .. Q11 whose bases run in a circle (Q0 is Q11), Q2 declaring
// `a` as an A and Q5 as a C (lines 6-7 a trait V declaring `c`, two more
// lines a model); L0 .. L9 lead into the circle at Q8, L1 taking V. The
// lines `on_circle` are written in Q1 (line 12 on, past the first eight
// models of a walk from there), `near` in Q3 and `lead` in L9: from Q1 or L9
// a walk meets Q5 before Q2, and from L9 it meets V past its first eight.
std::string modelCircleAndLeadIn(const std::string& on_circle, const std::string& near, const std::string& lead) {
    std::string text = kBases + "trait V:\n    c is A\n";
    for (int i = 0; i < 12; ++i) {
        text += "Q" + std::to_string(i) + " is Q" + std::to_string((i + 11) % 12) + ":\n    pad" + std::to_string(i) +
                " is Real\n";
        text += i == 2 ? "    a is A\n" : i == 5 ? "    a is C\n" : i == 1 ? on_circle : i == 3 ? near : "";
    }
    for (int j = 0; j < 10; ++j) {
        text += "L" + std::to_string(j) + " is " + (j ? "L" + std::to_string(j - 1) : std::string("Q8")) +
                ":\n    lead" + std::to_string(j) + " is Real\n" +
                (j == 1   ? "    with V\n"
                 : j == 9 ? lead
                          : "");
    }
    return text;
}

// Ten traits U0 .. U9 declaring u0 .. u9 (lines 6-25), then `traits`, then
// Q taking U0 .. U9 and the traits named in `with` (after them, or before
// them where `first`), with `body`.
std::string manyTraits(const std::string& traits, const std::string& with, const std::string& body,
                       bool first = false) {
    std::string text = kBases;
    std::string withs;
    for (int i = 0; i < 10; ++i) {
        text += "trait U" + std::to_string(i) + ":\n    u" + std::to_string(i) + " is Real\n";
        withs += "    with U" + std::to_string(i) + "\n";
    }
    const std::string named = "    with " + with + "\n";
    return text + traits + "Q:\n" + (first ? named + withs : withs + named) + body;
}

struct LhsCase {
    const char* name;
    std::string text;
    Errors expected;
};

class LhsErrors : public ::testing::TestWithParam<LhsCase> {};

TEST_P(LhsErrors, AreReportedAtTheFailingSegment) {
    TestContext context(GetParam().text);
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BindLhsTypesVisitor, LhsErrors,
    ::testing::Values(
        LhsCase{"DottedPathIntoAMember", kBody + "M:\n    body is Body\n    body.mass: 2.0\n", {}},
        LhsCase{"NestedBlock", kBody + "M:\n    body is Body\n    body:\n        mass: 2.0\n", {}},
        LhsCase{"SegmentAfterAPrimitive", kBody + "M:\n    body is Body\n    body.mass.x: 1\n", {{20002, 5, 15}}},
        LhsCase{"UnknownFirstSegment", kBody + "M:\n    nobody.mass: 1.0\n", {{20002, 4, 5}}},
        LhsCase{"UnknownMemberOfAMember", kBody + "M:\n    body is Body\n    body.volume: 1.0\n", {{20002, 5, 10}}},
        LhsCase{"UnknownLineInANestedBlock",
                kBody + "M:\n    body is Body\n    body:\n        volume: 1.0\n",
                {{20002, 6, 9}}},
        LhsCase{"SegmentAfterAPrimitiveInANestedBlock",
                kBody + "M:\n    body is Body\n    body:\n        mass.x: 1\n",
                {{20002, 6, 14}}},
        LhsCase{"BecomesASubtype", kBases + "P:\n    x is A\nQ is P:\n    x becomes B\n", {}},
        LhsCase{"BecomesAnUnrelatedType", kBases + "P:\n    x is A\nQ is P:\n    x becomes C\n", {{20005, 9, 15}}},
        LhsCase{"BecomesWithoutInheritedDeclaration", kBases + "Q:\n    x becomes A\n", {{20002, 7, 5}}},
        LhsCase{"BecomesOnAPathTheBaseAssigns",
                kBases + "P:\n    x is A\n    x.v is Real\nQ is P:\n    x becomes B\n",
                {{20005, 10, 15}}},
        LhsCase{"BecomesAnAttributeOfATrait", kBases + "trait T:\n    x is A\nQ:\n    with T\n    x becomes B\n", {}},
        // A path with a dot declared at the bottom of a long chain, or of the
        // chain of a trait that the bottom takes, found through a member of
        // the chain's top type.
        // A model taking many traits: a line finds what one of them, or a
        // trait below one, declares, wherever it stands among them.
        LhsCase{"BecomesAnUnrelatedTypeOnAMemberOfOneOfManyTraits",
                manyTraits("trait W:\n    x is A\n", "W", "    x becomes C\n    u3 becomes A\n"),
                {{20005, 40, 15}, {20005, 41, 16}}},
        LhsCase{"BecomesOnAMemberOfABaseOfOneOfManyTraits",
                manyTraits("trait W0:\n    x is A\n    x.v: 1\ntrait W is W0\n", "W",
                           "    x becomes B\n    x.v: 2\n    x.w: 3\n", true),
                {{20002, 44, 7}}},
        LhsCase{"ManyTraitsNarrowingMembersOfTheModel",
                manyTraits("trait N:\n    a becomes B\n    b becomes C\n", "N", "    a is A\n    b is A\n"),
                {{20005, 28, 15}}},
        LhsCase{"DottedPathDeclaredByOneOfManyTraits",
                manyTraits("trait W:\n    a is A\n    a.extra is Real\n", "W",
                           "    a.extra: 5\n    a.other: 6\n    u9.x: 7\n", true),
                {{20002, 42, 7}, {20002, 43, 8}}},
        LhsCase{"DottedPathDeclaredFarDownTheChainOfAType",
                heldChain("Q0:\n    a is A\n    a.extra is Real\n") + "    h.a.extra: 5\n",
                {}},
        LhsCase{"DottedPathDeclaredFarDownATraitChain",
                heldChain("trait U0:\n    a is A\n    a.extra is Real\ntrait U1 is U0\ntrait U2 is U1\nQ0:\n"
                          "    with U2\n") +
                    "    h.a.extra: 5\n",
                {}},
        LhsCase{"DottedPathNoModelOfTheChainDeclares",
                heldChain("Q0:\n    a is A\n    a.extra is Real\n") + "    h.a.other: 5\n",
                {{20002, 33, 9}}},
        // The same on a circle of base models, from a model of the circle
        // and from one below it: the circle is reported where it is met,
        // and the lines find what the circle declares.
        LhsCase{"DottedPathDeclaredOnABaseCircle", baseCircle("    a.extra: 1\n", "    a.extra: 2\n    a.v: 3\n"), {}},
        LhsCase{"DottedPathNoModelOfABaseCircleDeclares",
                baseCircle("    a.other: 1\n", "    a.extra.x: 2\n    a.none: 3\n"),
                {{20002, 22, 7}, {20002, 34, 13}, {20002, 35, 7}}},
        // A circle of models, and models leading into it taking a trait:
        // each line and read finds what a walk from its model meets first,
        // a nearer base's declaration before a further one's, and a name no
        // model declares is missed around the whole circle.
        LhsCase{"DottedPathOnAModelCircleAndItsLeadIn",
                modelCircleAndLeadIn("    a.w: 1\n", "    a.v: 2\n", "    a.w: 3\n    c.v: 4\n"),
                {}},
        LhsCase{"DottedPathNoModelOfAModelCircleOrItsLeadInDeclares",
                modelCircleAndLeadIn("    a.v: 1\n    none.v: 2\n    r is Real: nowhere + 1\n", "    a.w: 2\n",
                                     "    a.v: 3\n    c.w: 4\n    none.v: 5\n    r9 is Real: nowhere9 + lead0\n"),
                {{20002, 12, 7},
                 {20002, 13, 5},
                 {20002, 20, 7},
                 {20002, 59, 7},
                 {20002, 60, 7},
                 {20002, 61, 5},
                 {20002, 14, 16},
                 {20002, 62, 17}}},
        // The same on a circle of traits and on traits leading into it: each
        // line finds the declaration a walk from the taken trait meets first.
        LhsCase{"DottedPathDeclaredOnATraitCircle",
                traitCircle("    a.extra: 1\n    b.w: 2\n", "    a.v: 3\n    b.w: 4\n", "    a.extra: 5\n"),
                {{30004, 16, 7}, {30004, 32, 7}, {30004, 6, 7}}},
        // A trait leading into the circle past the first eight of the walk
        // takes a trait (refused) that declares `a` and `b` with other types:
        // a trait's lines find its own chain's declarations, not its traits'.
        LhsCase{"DottedPathThroughALeadTraitTakingATrait",
                traitCircle("    a.extra: 1\n    b.w: 2\n", "    a.v: 3\n    b.w: 4\n", "    a.extra: 5\n",
                            "    with W\n") +
                    "trait W:\n    a is C\n    b is A\n",
                {{20016, 47, 10}, {30004, 16, 7}, {30004, 32, 7}, {30004, 6, 7}}},
        LhsCase{"DottedPathOnlyATakenTraitOfALeadTraitDeclares",
                traitCircle("    a.extra: 1\n    b.w: 2\n", "    a.w: 3\n    b.v: 4\n", "    a.extra: 5\n",
                            "    with W\n") +
                    "trait W:\n    a is C\n    b is A\n",
                {{20016, 47, 10}, {30004, 16, 7}, {30004, 32, 7}, {30004, 6, 7}, {20002, 56, 7}, {20002, 57, 7}}},
        LhsCase{"DottedPathNoTraitOfACircleDeclares",
                traitCircle("    a.other: 1\n", "    b.v: 3\n    a.extra.x: 4\n", "    b.none: 5\n"),
                {{30004, 16, 7},
                 {30004, 32, 7},
                 {30004, 6, 7},
                 {20002, 36, 7},
                 {20002, 66, 7},
                 {20002, 54, 7},
                 {20002, 55, 13}}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<Kelvo::VarAssignPtr> declarationsOf(const Kelvo::ModelDeclPtr& model, std::size_t index) {
    return model->getMembers().at(index)->asVarAssignment()->getLhsDeclarations();
}

TEST(BindLhsTypesVisitor, BindsTheDeclarationOfEverySegment) {
    TestContext context(kBody + "M:\n    body is Body\n    body.mass: 2.0\n    body:\n        mass: 3.0\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto m = context.model("M");
    auto body = m->getMembers().at(0)->asVarAssignment();
    auto mass = context.model("Body")->getMembers().at(0)->asVarAssignment();
    EXPECT_EQ(declarationsOf(m, 0), (std::vector<Kelvo::VarAssignPtr>{body}));
    EXPECT_EQ(declarationsOf(m, 1), (std::vector<Kelvo::VarAssignPtr>{body, mass}));
    EXPECT_EQ(m->getMembers().at(1)->asVarAssignment()->getResolvedType(),
              static_cast<Kelvo::TypePtr>(context.last->primitive_type_real()));
    auto block = m->getMembers().at(2)->asVarAssignment();
    EXPECT_EQ(block->getLhsDeclarations(), (std::vector<Kelvo::VarAssignPtr>{body}));
    EXPECT_EQ(block->getNestedAssignments().at(0)->getLhsDeclarations(), (std::vector<Kelvo::VarAssignPtr>{mass}));
}

TEST(BindLhsTypesVisitor, BecomesBindsTheInheritedDeclaration) {
    TestContext context(kBases + "P:\n    x is A\nQ is P:\n    x becomes B\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto inherited = context.model("P")->getMembers().at(0)->asVarAssignment();
    EXPECT_EQ(declarationsOf(context.model("Q"), 0), (std::vector<Kelvo::VarAssignPtr>{inherited}));
}

// Names inherited along a chain of base models, some through a trait of a
// model on the way, asked from several models of the chain: each line binds
// what the lookup of its model (of the base, for a `becomes` line) finds,
// whichever model asked first.
TEST(BindLhsTypesVisitor, InheritedNamesBindWhatTheModelsOwnLookupFinds) {
    TestContext context(
        "trait T:\n    u is Real\nM0:\n    v is Real\n    w is Real\nM1 is M0:\n    with T\n    w: 1.0\n"
        "M2 is M1:\n    u: 2.0\n    v becomes Real\nM3 is M2:\n    u: 3.0\n    w: 4.0\n    v becomes Real\n");
    ASSERT_EQ(context.analyze(), Errors{});
    for (const char* name : {"M1", "M2", "M3"}) {
        auto model = context.model(name);
        for (const auto& member : model->getMembers()) {
            auto line = member->asVarAssignment();
            ASSERT_TRUE(line);
            auto searched = line->getOperatorToken().type == Kelvo::TokenType::Becomes ? model->getExtends() : model;
            auto expected = searched->lookupDeclarationFromSegments(line->getSegments(), 0, 0);
            ASSERT_TRUE(expected) << name << "." << line->getSegmentsAsString();
            EXPECT_EQ(line->getLhsDeclarations(), (std::vector<Kelvo::VarAssignPtr>{expected}))
                << name << "." << line->getSegmentsAsString();
        }
    }
    EXPECT_EQ(declarationsOf(context.model("M2"), 0).front()->getOwningModel(), context.model("T"));
    EXPECT_EQ(declarationsOf(context.model("M3"), 2).front(), context.model("M2")->getMembers().at(1));
}

// The same on a chain longer than a lookup walks in place: the top model
// (and a `becomes` line's base) finds each level's own name and a trait's
// member, in dotted lines and a nested block; a name that no level declares
// and a member that its type lacks are reported where they are written.
TEST(BindLhsTypesVisitor, NamesInheritedFromFarDownALongChainBindTheNearestDeclaration) {
    constexpr int levels = 24;
    std::string text = kBody + "Heavy is Body\ntrait T:\n    u is Body\n";  // lines 1-5
    for (int i = 0; i < levels; ++i) {
        text += "M" + std::to_string(i) + (i ? " is M" + std::to_string(i - 1) : "") + ":\n";
        if (i == 10) text += "    with T\n";
        text += "    a" + std::to_string(i) + " is Body\n";
    }
    text += "Top is M" + std::to_string(levels - 1) + ":\n";
    const std::size_t top_line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    for (int i = 0; i < levels; ++i) text += "    a" + std::to_string(i) + ".mass: " + std::to_string(i) + "\n";
    text += "    u.mass: 1\n    a1:\n        mass: 2\n    a2 becomes Heavy\n    a0 becomes Heavy\n";
    text += "    a99.mass: 1\n    a5.volume: 1\n";
    TestContext context(text);
    ASSERT_EQ(context.parseErrors(), Errors{});
    const std::size_t members = levels + 4;  // the block's nested line is one line more
    EXPECT_EQ(context.analyze(), (Errors{{20002, top_line + members + 2, 5}, {20002, top_line + members + 3, 8}}));

    auto top = context.model("Top");
    auto mass = context.model("Body")->getMembers().at(0)->asVarAssignment();
    for (std::size_t ix = 0; ix < members; ++ix) {
        auto line = top->getMembers().at(ix)->asVarAssignment();
        ASSERT_TRUE(line);
        const bool becomes = line->getOperatorToken().type == Kelvo::TokenType::Becomes;
        auto searched = becomes ? top->getExtends() : top;
        // Asked outside any pass: the whole chain is walked in place.
        auto expected = searched->lookupDeclarationFromSegments(line->getSegments(), 0, 0);
        ASSERT_TRUE(expected) << line->getSegmentsAsString();
        auto declarations = line->getLhsDeclarations();
        ASSERT_FALSE(declarations.empty()) << line->getSegmentsAsString();
        EXPECT_EQ(declarations.front(), expected) << line->getSegmentsAsString();
        auto last = line->getNestedAssignments().empty() ? line : line->getNestedAssignments().at(0);
        if (!becomes) {
            EXPECT_EQ(last->getLhsDeclarations().back(), mass) << line->getSegmentsAsString();
        }
    }
    // a1 is the second level's (line 9), u the trait's (line 5); a0 is
    // narrowed by the top itself, and its lines name that narrowing.
    EXPECT_EQ(declarationsOf(top, 1).front()->getSegments().front().line, 9u);
    EXPECT_EQ(declarationsOf(top, 0).front()->getSegments().front().line, top_line + members + 1);
    EXPECT_EQ(declarationsOf(top, levels).front()->getSegments().front().line, 5u);
}

TEST(BindLhsTypesVisitor, TraitMembersAreBoundThroughTheImplementation) {
    TestContext context(kBody + "trait T:\n    body is Body\n    body.mass: 1.0\nM:\n    with T\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto trait_line = context.model("T")->getMembers().at(1)->asVarAssignment();
    EXPECT_TRUE(trait_line->getLhsDeclarations().empty());
    auto impl = context.model("M")->getTraits().at(0);
    auto copy = impl->getMembers().at(1)->asVarAssignment();
    ASSERT_EQ(copy->getLhsDeclarations().size(), 2u);
    EXPECT_EQ(copy->getLhsDeclarations()[1], context.model("Body")->getMembers().at(0));
}

TEST(BindLhsTypesVisitor, RejectedLineKeepsNoDeclarationsAndItsBlockIsSkipped) {
    TestContext context(kBody + "M:\n    body is Body\n    nobody:\n        mass: 1.0\n");
    EXPECT_EQ(context.analyze(), (Errors{{20002, 5, 5}}));
    auto line = context.model("M")->getMembers();
    // The rejected line stays in the model, invalid, until a later analysis drops it.
    ASSERT_EQ(line.size(), 2u);
    auto rejected = line[1]->asVarAssignment();
    EXPECT_FALSE(rejected->isValid());
    EXPECT_TRUE(rejected->getLhsDeclarations().empty());
    EXPECT_TRUE(rejected->getNestedAssignments().at(0)->getLhsDeclarations().empty());
}

TEST(BindLhsTypesVisitor, ReportsTheNameUpToTheFailingSegment) {
    TestContext context(kBody + "M:\n    body is Body\n    body:\n        mass.x.y: 1\n");
    context.analyze();
    auto errors = context.context.getErrorReporter()->getErrors();
    ASSERT_EQ(errors.size(), 1u);
    auto error = std::dynamic_pointer_cast<Kelvo::VariableNotFound>(errors[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getStringParameter(), "mass.x");
}

TEST(BindLhsTypesVisitor, SecondAnalysisGivesTheSameResult) {
    TestContext context(kBases +
                        "P:\n    x is A\n    y is Real\nQ is P:\n    x becomes B:\n        v: 2.0\n"
                        "    y: 1.0\n");
    auto first = context.analyze("Q");
    EXPECT_EQ(first, Errors{});
    auto second = context.analyze("Q");
    EXPECT_EQ(second, first);
    EXPECT_EQ(declarationsOf(context.model("Q"), 0).size(), 1u);
}

}  // namespace
