#include "AnalysisTestSupport.h"

#include <kelvo/AnalysisPasses.h>
#include <kelvo/Annotation.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Constant.h>
#include <kelvo/BindTraitsVisitor.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/ValidateTraitsVisitor.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::TestContext;
using Errors = std::vector<ErrorAt>;

struct TraitCase {
    const char* name;
    const char* text;
    Errors expected;
};

class TraitErrors : public ::testing::TestWithParam<TraitCase> {};

TEST_P(TraitErrors, AreReportedAtTheImplementationOrBase) {
    TestContext context(GetParam().text);
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Traits, TraitErrors,
    ::testing::Values(
        TraitCase{"TraitExtendsAModel", "B:\n    x is Real\ntrait T is B:\n    y is Real\n", {{20015, 3, 12}}},
        TraitCase{"TraitExtendsATrait", "trait B:\n    x is Real\ntrait T is B:\n    y is Real\n", {}},
        TraitCase{"TraitImplementsATrait",
                  "trait T0:\n    a is Real\ntrait T:\n    with T0\n    y is Real\n",
                  {{20016, 4, 10}}},
        TraitCase{"ModelImplementsAModel", "B:\n    x is Real\nM:\n    with B\n", {{20015, 4, 10}}},
        TraitCase{"TwoTraitsShareABase",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "M:\n    with T1\n    with T2\n",
                  {{20017, 8, 10}, {20017, 9, 10}}},
        TraitCase{"TraitAndItsBase",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\nM:\n    with T1\n    with T0\n",
                  {{20017, 6, 10}}},
        TraitCase{"BaseModelImplementsTheBaseTrait",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\nB:\n    with T0\n"
                  "D is B:\n    with T1\n",
                  {{20017, 8, 10}}},
        // Both takings get their copies here; the analysis refuses the second,
        // whose members the model's body would declare twice.
        TraitCase{"SameTraitTwice", "trait T:\n    a is Real\nM:\n    with T\n    with T\n", {{20006, 5, 10}}},
        // The copy of a trait member's value stands where the trait writes it.
        TraitCase{
            "ValueOfATraitMemberDoesNotFit", "trait T:\n    a is Real: \"x\"\nM:\n    with T\n", {{20005, 2, 16}}},
        TraitCase{"SameTraitWithABaseTwice",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\nM:\n    with T1\n    with T1\n",
                  {{20017, 6, 10}, {20017, 7, 10}}},
        // T2 reaches T0 through T1, T3 directly: the chains meet part way.
        TraitCase{"ChainsMeetPartWay",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T1:\n    c is Real\n"
                  "trait T3 is T0:\n    d is Real\nM:\n    with T2\n    with T3\n",
                  {{20017, 10, 10}, {20017, 11, 10}}},
        TraitCase{"ChainsThatNeverMeet",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait U0:\n    c is Real\n"
                  "trait U1 is U0:\n    d is Real\nM:\n    with T1\n    with U1\n    with U0\n",
                  {{20017, 11, 10}}},
        // One error at every implementation that shares the base.
        TraitCase{"ThreeTraitsShareABase",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "trait T3 is T0:\n    d is Real\nM:\n    with T1\n    with T2\n    with T3\n",
                  {{20017, 10, 10}, {20017, 11, 10}, {20017, 12, 10}}},
        TraitCase{"ImplementationNamesNothing", "M:\n    with Missing\n", {{20001, 2, 10}}},
        // Along extends chains: a model sees the implementations of every
        // model up its chain, never those of a sibling or of an extender.
        TraitCase{"SiblingModelsKeepTheirTraitsApart",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "B:\n    x is Real\nD1 is B:\n    with T1\nD2 is B:\n    with T2\n",
                  {}},
        TraitCase{"BaseFarUpTheChain",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "B0:\n    with T1\nB1 is B0:\n    x is Real\nB2 is B1:\n    with T2\n",
                  {{20017, 12, 10}}},
        TraitCase{"EveryLevelOfAChain",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "B0:\n    with T1\nB1 is B0:\n    with T2\nB2 is B1:\n    with T2\nB3 is B2:\n    with T2\n",
                  {{20017, 10, 10}, {20017, 12, 10}, {20017, 14, 10}}},
        TraitCase{"ModelsInACircle",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "A is B:\n    with T1\nB is A:\n    with T2\nD is A:\n    with T1\n",
                  {{20017, 8, 10}, {20017, 10, 10}, {20017, 12, 10}}},
        TraitCase{"ModelExtendingItself",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "A is A:\n    with T1\n    with T2\nD is A:\n    with T2\n",
                  {{20017, 8, 10}, {20017, 9, 10}, {20017, 11, 10}}},
        TraitCase{"BranchesIntoACircle",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "A is B:\n    x is Real\nB is A:\n    with T1\nD is A:\n    with T2\nE is D:\n    with T1\n"
                  "F is A:\n    with T0\n",
                  {{20017, 12, 10}, {20017, 14, 10}}},
        TraitCase{"BaseNamesNothing",
                  "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
                  "D is Missing:\n    with T1\n    with T2\n",
                  {{20001, 7, 6}, {20017, 8, 10}, {20017, 9, 10}}},
        TraitCase{"TraitsInACircle",
                  "trait U0 is U1:\n    a is Real\ntrait U1 is U0:\n    b is Real\nM:\n    with U0\n    with U1\n"
                  "N is M:\n    with U1\n",
                  {{20017, 6, 10}, {20017, 7, 10}, {20017, 9, 10}}},
        // Values are typed through the implementation chain, the deepest base first.
        TraitCase{"ChainValuesTypedFromTheDeepestBase",
                  "trait T0:\n    a is Real: true\ntrait T1 is T0:\n    b is Real: \"x\"\n"
                  "trait T2 is T1:\n    c is Bool: 1\nM:\n    with T2\n",
                  {{20005, 2, 16}, {20005, 4, 16}, {20005, 6, 16}}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> memberNames(const Kelvo::TraitImplPtr& impl) {
    std::vector<std::string> names;
    for (auto& member : impl->getMembers()) {
        if (auto assignment = member->asVarAssignment()) {
            names.push_back(assignment->getSegmentsAsString());
        } else if (auto method = member->asMethodDeclaration()) {
            names.push_back(method->getName() + "()");
        }
    }
    return names;
}

TEST(BindTraitsVisitor, ExpandsTheBaseTraitChainWithCopiesOfTheMembers) {
    TestContext context(
        "trait T0:\n    .doc: \"base\"\n    a is Real\n    fn f()\n"
        "trait T1 is T0:\n    b is Real\nM:\n    with T1\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto m = context.model("M");
    auto t0 = context.model("T0");
    auto impl = m->getTraits().at(0);
    EXPECT_EQ(memberNames(impl), (std::vector<std::string>{"b"}));
    auto base_impl = impl->getExtends();
    ASSERT_TRUE(base_impl);
    EXPECT_EQ(base_impl->getTraitModel(), t0);
    EXPECT_EQ(base_impl->getOwningModel(), m);
    ASSERT_EQ(base_impl->getSegments().size(), 1u);
    EXPECT_EQ(base_impl->getSegments()[0].lexeme, "T0");
    EXPECT_FALSE(base_impl->getExtends());
    EXPECT_EQ(memberNames(base_impl), (std::vector<std::string>{"a", "f()"}));
    ASSERT_EQ(base_impl->getAnnotations().size(), 1u);
    EXPECT_NE(base_impl->getAnnotations()[0], t0->getAnnotations()[0]);
    // Assignments are copies, methods are shared.
    EXPECT_NE(base_impl->getMembers()[0], t0->getMembers()[0]);
    EXPECT_EQ(base_impl->getMembers()[1], t0->getMembers()[1]);
    EXPECT_EQ(base_impl->getMembers()[0]->asVarAssignment()->getOwningModel(), t0);
    // The base implementation is reachable only through the chain.
    EXPECT_EQ(m->getTraits().size(), 1u);
}

TEST(BindTraitsVisitor, CycleIsReportedOnceAndTheChainStillExpanded) {
    TestContext context("trait T1 is T2:\n    a is Real\ntrait T2 is T1:\n    b is Real\nM:\n    with T1\n");
    context.analyze();
    std::vector<std::shared_ptr<Kelvo::CircularDependency>> cycles;
    for (auto& error : context.context.getErrorReporter()->getErrors()) {
        if (auto cycle = std::dynamic_pointer_cast<Kelvo::CircularDependency>(error)) {
            cycles.push_back(cycle);
        }
    }
    ASSERT_EQ(cycles.size(), 1u);
    // One fault, one error: the members are not also reported as redefining
    // themselves through the cycle.
    EXPECT_EQ(context.context.getErrorReporter()->getErrorCount(), 1u);
    auto cycle = cycles[0];
    EXPECT_EQ(cycle->getLine(), 1);
    EXPECT_EQ(cycle->getColumn(), 7);
    EXPECT_EQ(cycle->getCycleAsString(), "T1, T2");
    EXPECT_EQ(cycle->getSourceId(), "test.kelvo");
    EXPECT_FALSE(context.model("T1")->isValid());
    EXPECT_FALSE(context.model("T2")->isValid());
    auto impl = context.model("M")->getTraits().at(0);
    EXPECT_EQ(memberNames(impl), (std::vector<std::string>{"a"}));
    ASSERT_TRUE(impl->getExtends());
    EXPECT_EQ(memberNames(impl->getExtends()), (std::vector<std::string>{"b"}));
    // The implementation met again gets nothing.
    ASSERT_TRUE(impl->getExtends()->getExtends());
    EXPECT_TRUE(impl->getExtends()->getExtends()->getMembers().empty());
}

// Takers of one chain, taking it at different traits: each gets its own
// implementations and copies, as a lone taker would, whatever the others
// took before it; a circle is reported at the trait met again on each walk.
struct TakersCase {
    const char* name;
    const char* text;
    // Per taker, the trait and member names of each implementation on its chain.
    std::vector<std::pair<std::string, std::vector<std::string>>> expansions;
    Errors expected;
};

class ChainTakers : public ::testing::TestWithParam<TakersCase> {};

TEST_P(ChainTakers, EachGetsItsOwnExpansion) {
    TestContext context(GetParam().text);
    EXPECT_EQ(context.analyze(), GetParam().expected);
    std::set<Kelvo::Node const*> seen;
    for (auto const& [taker, expected] : GetParam().expansions) {
        SCOPED_TRACE(taker);
        auto model = context.model(taker);
        std::vector<std::string> expansion;
        for (auto impl = model->getTraits().at(0); impl; impl = impl->getExtends()) {
            EXPECT_EQ(impl->getOwningModel(), model);
            EXPECT_TRUE(seen.insert(impl.get()).second);
            std::string entry = impl->getTraitModel()->getName() + ":";
            for (auto const& name : memberNames(impl)) {
                entry += " " + name;
            }
            for (auto const& member : impl->getMembers()) {
                EXPECT_TRUE(seen.insert(member.get()).second);
            }
            expansion.push_back(entry);
        }
        EXPECT_EQ(expansion, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Traits, ChainTakers,
    ::testing::Values(
        TakersCase{"Chain",
                   "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T1:\n    c is Real\n"
                   "M:\n    with T2\nN:\n    with T1\nP:\n    with T2\n",
                   {{"M", {"T2: c", "T1: b", "T0: a"}}, {"N", {"T1: b", "T0: a"}}, {"P", {"T2: c", "T1: b", "T0: a"}}},
                   {}},
        TakersCase{"TailIntoACircle",
                   "trait C0 is C1:\n    a is Real\ntrait C1 is C0:\n    b is Real\ntrait T is C0:\n    t is Real\n"
                   "M:\n    with T\nN:\n    with C1\nP:\n    with T\n",
                   {{"M", {"T: t", "C0: a", "C1: b", "C0:"}},
                    {"N", {"C1: b", "C0: a", "C1:"}},
                    {"P", {"T: t", "C0: a", "C1: b", "C0:"}}},
                   {{30004, 1, 7}, {30004, 3, 7}}},
        TakersCase{"TraitTakingItself",
                   "trait T is T:\n    a is Real\nM:\n    with T\nN:\n    with T\n",
                   {{"M", {"T: a", "T:"}}, {"N", {"T: a", "T:"}}},
                   {{30004, 1, 7}}}),
    [](const ::testing::TestParamInfo<TakersCase>& info) { return std::string(info.param.name); });

TEST(BindTraitsVisitor, ModelCycleWithTraitsDoesNotLoop) {
    TestContext context(
        "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\n"
        "A is B:\n    with T1\nB is A:\n    with T0\n");
    auto errors = context.analyze();
    // Both implementations share T0 through the circular extends chain.
    EXPECT_EQ(errors, (Errors{{20017, 6, 10}}));
}

TEST(BindTraitsVisitor, LongTraitChainIsExpandedWithoutRecursion) {
    std::string text = "trait T0:\n    a0 is Real\n";
    const int depth = 1000;
    for (int i = 1; i < depth; ++i) {
        text += "trait T" + std::to_string(i) + " is T" + std::to_string(i - 1) + ":\n    a" + std::to_string(i) +
                " is Real\n";
    }
    text += "M:\n    with T" + std::to_string(depth - 1) + "\n";
    TestContext context(text);
    ASSERT_EQ(context.analyze(), Errors{});
    int length = 0;
    for (auto impl = context.model("M")->getTraits().at(0); impl; impl = impl->getExtends()) {
        ++length;
    }
    EXPECT_EQ(length, depth);
}

TEST(BindTraitsVisitor, SecondAnalysisExpandsAfresh) {
    TestContext context(
        "trait T0:\n    .doc: \"base\"\n    a is Real\ntrait T1 is T0:\n    b is Real\n"
        "M:\n    with T1\n    x is Real: 1.0\n");
    auto first = context.analyze("M");
    auto impl = context.model("M")->getTraits().at(0);
    auto members = memberNames(impl);
    auto base_members = memberNames(impl->getExtends());
    auto second = context.analyze("M");
    EXPECT_EQ(second, first);
    EXPECT_EQ(memberNames(impl), members);
    ASSERT_TRUE(impl->getExtends());
    EXPECT_EQ(memberNames(impl->getExtends()), base_members);
    EXPECT_EQ(impl->getExtends()->getAnnotations().size(), 1u);
}

// A trait's own body typed in the trait's scope: names bound to the trait's
// members and to document-level values, with nothing reported and the
// trait's own nodes left as analysis left them.
TEST(TypedTraitBody, BindsTheNamesOfItsValuesWithoutReporting) {
    TestContext context(
        "w is Real: 50.0\n"
        "trait T:\n    a is Real: 1.0\n    b is Real: a * 2.0\n    c is Real: w + missing\n"
        "    fn f() -> Real\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto trait = context.model("T");
    auto body = Kelvo::Analysis::typedTraitBody(context.last, trait);
    ASSERT_EQ(body.size(), trait->getMembers().size());
    EXPECT_EQ(body[3], trait->getMembers()[3]);  // the method, as it is
    auto b = body[1]->asVarAssignment();
    ASSERT_TRUE(b && b != trait->getMembers()[1]);
    auto product = b->getValue()->asBinaryOp();
    ASSERT_TRUE(product);
    auto a = product->getLhs()->asConstant();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getDeclaration(), trait->getMembers()[0]);
    EXPECT_EQ(a->getToken().line, 4u);
    auto sum = body[2]->asVarAssignment()->getValue()->asBinaryOp();
    ASSERT_TRUE(sum);
    auto w = sum->getLhs()->asConstant();
    ASSERT_TRUE(w && w->getDeclaration());
    EXPECT_EQ(w->getDeclaration(), context.document(0)->getMembers()[0]);
    EXPECT_FALSE(sum->getRhs()->asConstant()->getDeclaration());
    // The trait's own value stays untyped, and nothing was reported.
    EXPECT_FALSE(trait->getMembers()[1]->asVarAssignment()->getValue()->getType());
    EXPECT_EQ(context.parseErrors(), Errors{});
}

// Left-hand paths of the body bound as in a model: a nested line and a
// dotted line name the member of the type their path runs through, a line
// whose path names nothing is left unbound, and nothing is reported.
TEST(TypedTraitBody, BindsItsLeftHandPathsWithoutReporting) {
    TestContext context(
        "Part:\n    size is Real: 2.0\n"
        "trait T:\n    p is Part:\n        size: 5.0\n    q is Part\n    q.size: 6.0\n    r.size: 7.0\n");
    ASSERT_EQ(context.analyze(), Errors{});
    auto size = context.model("Part")->getMembers()[0]->asVarAssignment();
    auto body = Kelvo::Analysis::typedTraitBody(context.last, context.model("T"));
    ASSERT_EQ(body.size(), 4u);
    auto p = body[0]->asVarAssignment();
    ASSERT_EQ(p->getNestedAssignments().size(), 1u);
    EXPECT_EQ(p->getLhsDeclarations(), std::vector<Kelvo::VarAssignPtr>{p});
    EXPECT_EQ(p->getNestedAssignments()[0]->getLhsDeclarations(), std::vector<Kelvo::VarAssignPtr>{size});
    auto dotted = body[2]->asVarAssignment()->getLhsDeclarations();
    ASSERT_EQ(dotted.size(), 2u);
    EXPECT_EQ(dotted[0], context.model("T")->getMembers()[1]);
    EXPECT_EQ(dotted[1], size);
    EXPECT_TRUE(body[3]->asVarAssignment()->getLhsDeclarations().empty());
    EXPECT_EQ(context.parseErrors(), Errors{});
}

// One typer for the bodies of a long chain of traits, asked in any order,
// binds what a typing of each body alone binds: names read from far down the
// chain, a dotted line through an inherited member, a value given to an
// inherited member and a name that nothing declares.
TEST(TypedTraitBody, OneTyperForManyTraitsBindsWhatEachBodyTypedAloneBinds) {
    constexpr int levels = 20;
    std::string text = "Part:\n    size is Real: 2.0\ntrait T0:\n    p is Part\n    a0 is Real: 1.0\n";
    for (int i = 1; i < levels; ++i) {
        const std::string n = std::to_string(i);
        text += "trait T" + n + " is T" + std::to_string(i - 1) + ":\n    a" + n + " is Real: a" +
                std::to_string(i - 1) + " + a0\n    p.size: a" + n + "\n    a0: " + n + ".0\n    b" + n +
                " is Real: missing" + n + "\n";
    }
    TestContext context(text);
    context.analyze();
    // What one copied line is bound to: where its path's declarations and
    // those of the names its value reads are written, and the value's type.
    auto where = [](const Kelvo::VarAssignPtr& declaration) {
        if (!declaration) return std::string("nothing");
        const auto& token = declaration->getSegments().front();
        return token.lexeme + "@" + std::to_string(token.line) + ":" + std::to_string(token.column);
    };
    auto bindings = [&where](const Kelvo::NodePtr& member) {
        std::vector<std::string> bound;
        auto line = member ? member->asVarAssignment() : nullptr;
        if (!line) return bound;
        for (const auto& declaration : line->getLhsDeclarations()) bound.push_back(where(declaration));
        auto value = line->getValue();
        bound.push_back(value && value->getType() ? value->getType()->toString() : "untyped");
        std::vector<Kelvo::ExprPtr> names;
        if (auto sum = value ? value->asBinaryOp() : nullptr) {
            names = {sum->getLhs(), sum->getRhs()};
        } else if (value) {
            names = {value};
        }
        for (const auto& name : names) {
            auto constant = name ? name->asConstant() : nullptr;
            auto declaration = constant ? constant->getDeclaration() : nullptr;
            bound.push_back(where(declaration ? declaration->asVarAssignment() : nullptr));
        }
        return bound;
    };
    std::vector<std::vector<std::vector<std::string>>> alone;
    for (int i = 0; i < levels; ++i) {
        alone.emplace_back();
        for (const auto& member :
             Kelvo::Analysis::typedTraitBody(context.last, context.model("T" + std::to_string(i)))) {
            alone.back().push_back(bindings(member));
        }
    }
    // a19 reads a18, declared in T18, and a0, declared in T0.
    EXPECT_EQ(alone[levels - 1][0], (std::vector<std::string>{"a19@97:5", "Real", "a18@92:5", "a0@5:5"}));
    Kelvo::Analysis::TraitBodyTyper typer(context.last);
    for (int i : {levels - 1, 0, 7, levels - 2, 1, 12}) {
        std::vector<std::vector<std::string>> together;
        for (const auto& member : typer.typedBody(context.model("T" + std::to_string(i)))) {
            together.push_back(bindings(member));
        }
        EXPECT_EQ(together, alone[i]) << "T" << i;
    }
}

// Chains that cross documents: an extender met before its base, and siblings
// in documents of their own.
TEST(ValidateTraitsVisitor, ConflictsAlongChainsAcrossDocuments) {
    const std::string traits =
        "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n";
    TestContext context(
        std::vector<Kelvo::Testing::SourceText>{{traits + "B0:\n    with T1\nE is D:\n    with T1\n", "first.kelvo"},
                                                {"D is B0:\n    with T2\n", "second.kelvo"},
                                                {"S1 is B0:\n    x is Real\n", "third.kelvo"},
                                                {"S2 is S1:\n    with T0\n", "fourth.kelvo"}});
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), (Errors{{20017, 10, 10}, {20017, 2, 10}}));

    // The check alone, on the bound documents, names every sharing once per
    // other implementation: with the documents given up front, and document
    // by document without them.
    std::vector<Kelvo::DocPtr> documents;
    for (std::size_t i = 0; i < 4; ++i) {
        documents.push_back(context.document(i));
    }
    for (const bool given : {true, false}) {
        auto reporter = std::make_shared<Kelvo::ErrorReporter>();
        Kelvo::ValidateTraitsVisitor check(reporter);
        if (given) {
            check.considerDocuments(documents);
        }
        for (const auto& document : documents) {
            document->accept(check);
        }
        EXPECT_EQ(Kelvo::Testing::errorsOf(*reporter), (Errors{{20017, 10, 10}, {20017, 10, 10}, {20017, 2, 10}}))
            << (given ? "documents given" : "document by document");
    }
}

// A chain whose every level shares a base with all those above: the check
// alone names each sharing once per other implementation, a load once per
// implementation.
TEST(ValidateTraitsVisitor, EachSharingOfALongChainIsNamedOncePerOtherOrOncePerLoad) {
    TestContext context(
        "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\ntrait T2 is T0:\n    c is Real\n"
        "M0:\n    with T1\nM1 is M0:\n    with T2\nM2 is M1:\n    with T1\nM3 is M2:\n    with T2\n");
    ASSERT_EQ(context.parseErrors(), Errors{});
    EXPECT_EQ(context.analyze(), (Errors{{20017, 10, 10}, {20017, 12, 10}, {20017, 14, 10}}));
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::ValidateTraitsVisitor check(reporter);
    context.document(0)->accept(check);
    EXPECT_EQ(
        Kelvo::Testing::errorsOf(*reporter),
        (Errors{{20017, 10, 10}, {20017, 12, 10}, {20017, 12, 10}, {20017, 14, 10}, {20017, 14, 10}, {20017, 14, 10}}));
}

TEST(ValidateTraitsVisitor, SharesBaseTraitLooksAtStrictAncestorsOnly) {
    TestContext context(
        "trait T0:\n    a is Real\ntrait T1 is T0:\n    b is Real\n"
        "M:\n    with T1\n    with T0\n    with T1\n");
    context.analyze();
    auto& traits = context.model("M")->getTraits();
    using V = Kelvo::ValidateTraitsVisitor;
    EXPECT_TRUE(V::sharesBaseTrait(traits[0], traits[1]));
    EXPECT_FALSE(V::sharesBaseTrait(traits[1], traits[0]));
    EXPECT_TRUE(V::sharesBaseTrait(traits[0], traits[2]));
    EXPECT_FALSE(V::sharesBaseTrait(traits[1], traits[1]));
    EXPECT_FALSE(V::sharesBaseTrait(traits[0], nullptr));
}

}  // namespace
