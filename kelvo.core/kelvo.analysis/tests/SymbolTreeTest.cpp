#include "AnalysisTestSupport.h"

#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Expression.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/SymbolTreeNode.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Testing;

namespace {

// The tree node reached from the root of `model` by the dotted names.
SymTreeNodePtr nodeAt(TestContext& test, const std::string& model, std::vector<std::string> names) {
    auto tree = test.last ? test.last->getSymbolTree() : nullptr;
    if (!tree) return nullptr;
    auto node = tree->get_root(test.model(model));
    for (const auto& name : names) {
        if (!node) return nullptr;
        node = node->get_child(name);
    }
    return node;
}

// The lexeme of the constant that gives a node its value.
std::string valueText(const SymTreeNodePtr& node) {
    if (!node || !node->get_max_path()) return "<no max path>";
    auto value = node->get_max_path()->getLastValue();
    auto constant = value ? value->asConstant() : nullptr;
    return constant ? constant->getToken().lexeme : "<not a constant>";
}

struct TreeCase {
    const char* name;
    std::string text;
    std::string model;
    std::vector<ErrorAt> errors;
};

class SymbolTreeErrors : public testing::TestWithParam<TreeCase> {};

TEST_P(SymbolTreeErrors, ReportsExactlyTheseErrors) {
    const auto& c = GetParam();
    TestContext test(c.text);
    ASSERT_TRUE(test.parseErrors().empty()) << "the fixture must parse cleanly";
    EXPECT_EQ(test.analyze(c.model), c.errors);
}

const std::vector<TreeCase> kTreeCases = {
    {"Complete", "N:\n  a is Real: 1\nM:\n  n is N\n  x is Real: n.a\n", "M", {}},
    {"AssignedTwiceInOneBody", "M:\n  x is Real: 1\n  x: 2\n", "M", {{20007, 3, 3}}},
    {"AssignedTwiceThroughNestedBlock",
     "N:\n  a is Real\nM:\n  n is N\n  n:\n    a: 1\n  n.a: 2\n",
     "M",
     {{20007, 7, 5}}},
    {"DerivedAssignmentWins", "B:\n  x is Real: 1\nD is B:\n  x: 2\n", "D", {}},
    {"MissingReal", "M:\n  x is Real\n", "M", {{30003, 2, 3}}},
    {"EmptyModelNeedsNoValue", "E\nM:\n  e is E\n", "M", {}},
    {"MissingBelowMember", "N:\n  a is Real\nM:\n  n is N\n", "M", {{30003, 4, 3}}},
    {"TraitDefaultsAreNotTaken", "trait T:\n  t is Real: 1\nM:\n  p is T\n", "M", {{30003, 4, 3}}},
    {"WrongValueTypeIsNotAlsoMissing", "M:\n  x is Real: \"s\"\n", "M", {{20005, 2, 14}}},
    {"OnlyTheChosenModelIsChecked", "N:\n  a is Real\nM:\n  x is Real: 1\n", "M", {}},
    {"GlobalVariableIsARoot", "g is Real: 1\nM:\n  x is Real: 1\n", "M", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, SymbolTreeErrors, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

}  // namespace

TEST(SymbolTree, FirstAssignmentOfABodyKeepsTheSymbol) {
    TestContext test("M:\n  x is Real: 1\n  x: 2\n");
    test.analyze("M");
    EXPECT_EQ(valueText(nodeAt(test, "M", {"x"})), "1");
}

TEST(SymbolTree, PrecedenceOfValues) {
    TestContext test("N:\n  a is Real: 1\n  b is Real: 2\nB:\n  y is Real: 3\nM is B:\n  n is N\n  n.a: 5\n  y: 4\n");
    EXPECT_TRUE(test.analyze("M").empty());
    EXPECT_EQ(valueText(nodeAt(test, "M", {"n", "a"})), "5");  // outer body shadows the member's type
    EXPECT_EQ(valueText(nodeAt(test, "M", {"n", "b"})), "2");  // default of the type
    EXPECT_EQ(valueText(nodeAt(test, "M", {"y"})), "4");       // derived before base

    auto n = nodeAt(test, "M", {"n"});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->get_child_names(), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(n->get_declaration());
    EXPECT_EQ(n->get_declaration()->getSegments()[0].lexeme, "n");
    EXPECT_EQ(nodeAt(test, "M", {"n", "a"})->get_max_path()->toMemberPathString(), "M.n.a");
}

// Paths changed through the nodes' accessors before the analysis are the
// paths it binds, grows and reports, with the changed tokens' positions.
TEST(SymbolTree, AnalysisReadsPathsChangedThroughTheirAccessors) {
    TestContext test("N:\n  a is Real: 1\n  b is Real: 2\nM:\n  n is N\n  n.a: 5\n  y is Real: 3\n  w: 4\n");
    auto members = test.model("M")->getMembers();
    VarAssignPtr assigned = members.at(1)->asVarAssignment();
    VarAssignPtr declared = members.at(2)->asVarAssignment();
    VarAssignPtr unknown = members.at(3)->asVarAssignment();
    assigned->getSegments().back().lexeme = "b";
    declared->getSegments().front().lexeme = "z";
    declared->getTypeSegments().front().lexeme = "Int";
    unknown->getSegments().front() = Token(TokenType::Identifier, "q", 9, 7);

    EXPECT_EQ(test.analyze("M"), (std::vector<ErrorAt>{{20002, 9, 7}}));
    EXPECT_EQ(valueText(nodeAt(test, "M", {"n", "b"})), "5");
    EXPECT_EQ(valueText(nodeAt(test, "M", {"n", "a"})), "1");
    ASSERT_EQ(assigned->getLhsDeclarations().size(), 2u);
    EXPECT_EQ(assigned->getLhsDeclarations().back()->getSegmentsAsString(), "b");
    EXPECT_EQ(nodeAt(test, "M", {"y"}), nullptr);
    auto z = nodeAt(test, "M", {"z"});
    ASSERT_TRUE(z && z->get_max_path());
    EXPECT_EQ(z->get_max_path()->toMemberPathString(), "M.z");
    EXPECT_EQ(z->get_max_path()->lastElement().getToken().lexeme, "z");
    ASSERT_TRUE(declared->getType());
    EXPECT_EQ(declared->getType()->toString(), "Int");
}

TEST(SymbolTree, RootsAreTheModelConstModelsAndGlobals) {
    TestContext test("const C:\n  a is Real: 1\ng is Real: 2\nN:\n  b is Real\nM:\n  x is Real: 1\n");
    test.analyze("M");
    auto tree = test.last->getSymbolTree();
    ASSERT_TRUE(tree);
    auto roots = tree->get_root_nodes();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], test.model("C"));
    EXPECT_EQ(roots[2], test.model("M"));
    auto global = tree->get_root(roots[1]);
    ASSERT_TRUE(global);
    EXPECT_EQ(global->get_declaration(), roots[1]);
    ASSERT_TRUE(global->get_max_path());
    EXPECT_EQ(global->get_max_path()->getElements().size(), 1u);
}

TEST(SymbolTree, ModelContainingItselfThroughAMemberIsACycle) {
    TestContext test("A:\n  b is B\nB:\n  a is A\n");
    auto errors = test.analyze("A");
    ASSERT_FALSE(errors.empty());
    // At the loaded model's member through which the circle is reached.
    EXPECT_EQ(errors[0], (ErrorAt{30004, 2, 3}));
    auto reported = test.context.getErrorReporter()->getErrors();
    std::shared_ptr<CircularDependency> cycle;
    for (auto& e : reported) {
        if (!cycle) cycle = std::dynamic_pointer_cast<CircularDependency>(e);
    }
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->getCycleAsString().find(", ") != std::string::npos, true) << cycle->getCycleAsString();
    EXPECT_FALSE(test.model("A")->isValid());
    EXPECT_FALSE(test.model("B")->isValid());
}

TEST(SymbolTree, MutuallyExtendingModelsEndInACycleReport) {
    TestContext test("A is B:\n  x is Real: 1\nB is A:\n  y is Real: 2\n");
    auto errors = test.analyze("A");
    bool cycle = false;
    for (auto& e : errors) cycle = cycle || e.code == 30004;
    EXPECT_TRUE(cycle);
}

TEST(SymbolTree, AnnotationsByLevel) {
    TestContext test("E\nM:\n  .doc: \"d\"\n  .unit: \"m\"\n  .unit: \"k\"\n  e is E:\n    .doc: \"x\"\n");
    EXPECT_TRUE(test.analyze("M").empty());
    auto root = nodeAt(test, "M", {});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_annotation_names(), (std::vector<std::string>{"unit"}));
    auto unit = root->get_annotation_path("unit");
    ASSERT_TRUE(unit);
    auto annotation = unit->getElements().back().node->asAnnotation();
    ASSERT_TRUE(annotation);
    EXPECT_EQ(annotation->asString(), "m");
    EXPECT_EQ(nodeAt(test, "M", {"e"})->get_annotation_names(), (std::vector<std::string>{"doc"}));
}

// Nodes handed out keep answering after their tree, its analysis and its
// context are gone: what the nodes of a tree share is held by each node, the
// tree itself only weakly.
TEST(SymbolTree, NodesHeldPastTheirTreeStillAnswer) {
    SymTreeNodePtr root;
    SymTreeNodePtr inner;
    SymTreeNodePtr other_root;
    {
        TestContext test("N:\n  a is Real: 1\nM:\n  .unit: \"m\"\n  n is N\n  x is Real: 2\nK:\n  k is Real: 3\n");
        ASSERT_TRUE(test.analyze("M").empty());
        root = nodeAt(test, "M", {});
        inner = nodeAt(test, "M", {"n"});
        ASSERT_TRUE(test.analyze("K").empty());
        other_root = nodeAt(test, "K", {});
    }
    ASSERT_TRUE(root && inner && other_root);
    EXPECT_EQ(root->get_child_names(), (std::vector<std::string>{"n", "x"}));
    EXPECT_EQ(root->get_annotation_names(), (std::vector<std::string>{"unit"}));
    EXPECT_TRUE(root->get_annotation_path("unit"));
    EXPECT_FALSE(root->get_annotation_path("doc"));
    EXPECT_EQ(inner->get_child_names(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(inner->get_annotation_names().empty());
    EXPECT_EQ(root->get_child("n"), inner);
    EXPECT_EQ(other_root->get_child_names(), (std::vector<std::string>{"k"}));
    root.reset();
    EXPECT_EQ(inner->get_child_count(), 1u);
}

TEST(SymbolTree, QueriesFollowMemberAccessPaths) {
    TestContext test("N:\n  a is Real: 1\n  b is Real: 2\nM:\n  n is N\n  x is Real: this.n.a\n  y is Real: n.q\n");
    test.analyze("M");
    auto tree = test.last->getSymbolTree();
    ASSERT_TRUE(tree);
    auto m = test.model("M");
    auto root_path = TopologicalPath::create(m);
    auto x_value = m->getMembers()[1]->asVarAssignment()->getValue()->asMemberAccess();
    ASSERT_TRUE(x_value);
    auto found = tree->find_access_max_paths(root_path, x_value, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->toMemberPathString(), "M.n.a");
    EXPECT_EQ(tree->find_member_max_paths(root_path, Token::Identifier("n")).size(), 2u);
    EXPECT_TRUE(tree->find_member_max_paths(root_path, Token::Identifier("zz")).empty());
    EXPECT_EQ(tree->find_max_paths_under(root_path).size(), 4u);
    // A path whose first node is not a root yields nothing.
    EXPECT_TRUE(tree->find_max_paths_under(TopologicalPath::create(test.model("N"))).empty());
}

// A node with more children and annotations than a short list holds: every
// name still finds its own entry, the first annotation of a name stays, and
// both keep their entry order.
TEST(SymbolTree, WideNodesFindEveryChildAndAnnotation) {
    std::string text = "M:\n";
    std::vector<std::string> names;
    std::vector<std::string> annotations;
    for (int i = 0; i < 20; ++i) {
        names.push_back("x" + std::to_string(i));
        text += "  " + names.back() + " is Real: " + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 12; ++i) {
        annotations.push_back("a" + std::to_string(i));
        text += "  ." + annotations.back() + ": \"" + std::to_string(i) + "\"\n";
    }
    text += "  .a3: \"again\"\n  .a11: \"again\"\n";
    TestContext test(text);
    EXPECT_TRUE(test.analyze("M").empty());
    auto root = nodeAt(test, "M", {});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_child_names(), names);
    EXPECT_EQ(root->get_annotation_names(), annotations);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(valueText(root->get_child(names[i])), std::to_string(i)) << names[i];
    }
    for (int i = 0; i < 12; ++i) {
        auto path = root->get_annotation_path(annotations[i]);
        ASSERT_TRUE(path) << annotations[i];
        EXPECT_EQ(path->getElements().back().node->asAnnotation()->asString(), std::to_string(i));
    }
    EXPECT_FALSE(root->get_child("x20"));
    EXPECT_FALSE(root->get_annotation_path("a12"));
}

namespace {

// Members whose type is a chain of bases: each member's symbols take the
// first value of the chain, derived before base, with the path through every
// base walked to it; outer lines, narrowings, traits, annotations, refused
// and repeated values keep their own precedence and errors. Every case holds
// more than one member of the chain's types, so that what one member's growth
// learns of a chain is seen to give the next member the same symbols.
struct ChainCase {
    const char* name;
    std::string text;
    std::vector<ErrorAt> errors;
    // Dotted names below R, and the path of the value the symbol takes
    // ("-" for none); a last name "@a" stands for the annotation a.
    std::vector<std::pair<std::string, std::string>> paths;
};

class ChainHolders : public testing::TestWithParam<ChainCase> {};

std::vector<std::string> dottedNames(const std::string& dotted) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= dotted.size()) {
        auto dot = dotted.find('.', start);
        if (dot == std::string::npos) dot = dotted.size();
        names.push_back(dotted.substr(start, dot - start));
        start = dot + 1;
    }
    return names;
}

TEST_P(ChainHolders, TakeTheFirstValueOfTheChain) {
    const auto& c = GetParam();
    TestContext test(c.text);
    ASSERT_TRUE(test.parseErrors().empty()) << "the fixture must parse cleanly";
    EXPECT_EQ(test.analyze("R"), c.errors);
    for (const auto& [dotted, expected] : c.paths) {
        auto names = dottedNames(dotted);
        std::string annotation;
        if (names.back().front() == '@') {
            annotation = names.back().substr(1);
            names.pop_back();
        }
        auto node = nodeAt(test, "R", names);
        ASSERT_TRUE(node) << dotted;
        auto path = annotation.empty() ? node->get_max_path() : node->get_annotation_path(annotation);
        EXPECT_EQ(path ? path->toString() : "-", expected) << dotted;
    }
}

const char* const kChain =
    "C0:\n  v is Real: 0\n  w is Real\nC1 is C0:\n  fn f(a: Real) -> Real\nC2 is C1:\n  w: 2\n  u is String: \"u\"\n";

const char* const kObjects =
    "P:\n  v is Real: 1\n  w is Real\nS is P:\n  t is Real: 3\n  w: 4\nC0:\n  p is P\n  u is Real: 0\nC1 is C0:\n"
    "  .note: 1\nC2 is C1:\n  q is P: {2, 6}\n  s is S\n";

const char* const kNarrowed =
    "P:\n  x is Real: 0\n  w is Real\nQ is P:\n  y is Real: 1\nQ2 is Q:\n  x: 2\nS:\n  s is Real: 0\n";

const char* const kNarrowedLevels =
    "P:\n  x is Real: 0\n  w is Real: 0\nQ1 is P:\n  y is Real: 1\nQ2 is Q1:\n  z is Real: "
    "2\nQ3 is Q2:\n  x: 3\n";

// A chain of `levels` models whose every level adds an annotation and a
// member of its own, long enough that a holder written into or carrying an
// annotation of its own walks the chain instead of taking its gathered
// lines; each holder must see the same symbols either way.
ChainCase levelsAddingLines(std::size_t levels) {
    std::string text = "C0:\n  v is Real: 0\n";
    for (std::size_t i = 1; i < levels; ++i) {
        text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n  .a" + std::to_string(i) + ": " +
                std::to_string(i) + "\n  x" + std::to_string(i) + " is Real: " + std::to_string(i) + "\n";
    }
    const std::string top = "C" + std::to_string(levels - 1);
    text += "R:\n  a is " + top + ":\n    .a1: 7\n  b is " + top + "\n  b.v: 3\n  c is " + top + "\n";
    // The path from holder `h` down to the body of level `bottom`.
    auto down = [levels](const std::string& h, std::size_t bottom) {
        std::string path = "R." + h;
        for (std::size_t i = levels; i-- > bottom;) {
            path += ".C" + std::to_string(i);
        }
        return path;
    };
    const std::string last = std::to_string(levels - 1);
    return {"LevelsAddingLinesBeneathWrittenHolders",
            text,
            {},
            {{"a.@a1", "R.a.a1"},
             {"a.@a2", down("a", 2) + ".a2"},
             {"a.@a" + last, down("a", levels - 1) + ".a" + last},
             {"a.v", down("a", 0) + ".v"},
             {"a.x1", down("a", 1) + ".x1"},
             {"b.v", "R.b.v"},
             {"b.@a1", down("b", 1) + ".a1"},
             {"b.x2", down("b", 2) + ".x2"},
             {"b.x" + last, down("b", levels - 1) + ".x" + last},
             {"c.@a1", down("c", 1) + ".a1"},
             {"c.v", down("c", 0) + ".v"},
             {"c.x1", down("c", 1) + ".x1"}}};
}

// A chain of `levels` traits, the first declaring `v` as `base` says and
// each other level writing `line(i)`, taken by the model L of `taker` and
// held by R's `holders`: long enough that every holder takes the taking's
// lines gathered once, with the lines refused in them.
template <typename Line>
std::string traitChain(std::size_t levels, Line line, const std::string& base = "  v is Real: 0\n",
                       const std::string& taker = "L:\n  with T8\n",
                       const std::string& holders = "R:\n  a is L\n  b is L\n") {
    std::string text = "trait T0:\n" + base;
    for (std::size_t i = 1; i < levels; ++i) {
        text += "trait T" + std::to_string(i) + " is T" + std::to_string(i - 1) + ":\n" + line(i);
    }
    return text + taker + holders;
}

std::string declaredAgain(std::size_t i) { return "  v is Int: " + std::to_string(i) + "\n"; }

std::string addingOwn(std::size_t i) { return "  u" + std::to_string(i) + " is Real: " + std::to_string(i) + "\n"; }

const std::vector<ErrorAt> kDeclaredAgainAtEveryTrait = {{20006, 4, 3},  {20006, 6, 3},  {20006, 8, 3},
                                                         {20006, 10, 3}, {20006, 12, 3}, {20006, 14, 3},
                                                         {20006, 16, 3}, {20006, 18, 3}};

const std::vector<ChainCase> kChainCases = {
    {"ValuesFromEveryLevel",
     std::string(kChain) + "R:\n  a is C2\n  b is C2\n  c is C0\n  c.w: 5\n",
     {},
     {{"a.v", "R.a.C2.C1.C0.v"},
      {"a.w", "R.a.C2.w"},
      {"a.u", "R.a.C2.u"},
      {"b.v", "R.b.C2.C1.C0.v"},
      {"b.w", "R.b.C2.w"},
      {"c.v", "R.c.C0.v"},
      {"c.w", "R.c.w"}}},
    {"OverriddenAtEveryLevel",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v: 1\nC2 is C1:\n  v: 2\nR:\n  a is C1\n  b is C2\n  c is C2\n",
     {},
     {{"a.v", "R.a.C1.v"}, {"b.v", "R.b.C2.v"}, {"c.v", "R.c.C2.v"}}},
    {"OuterLinesBeforeTheChain",
     std::string(kChain) + "R:\n  a is C2\n  a.v: 7\n  b is C2:\n    w: 8\n  c is C2\n  c.w: 9\n",
     {},
     {{"a.v", "R.a.v"},
      {"a.w", "R.a.C2.w"},
      {"b.v", "R.b.C2.C1.C0.v"},
      {"b.w", "R.b.w"},
      {"c.w", "R.c.w"},
      {"c.u", "R.c.C2.u"}}},
    {"MissingThroughTheChain",
     "C0:\n  v is Real\nC1 is C0:\n  u is Real: 1\nR:\n  a is C1\n  b is C1\n",
     {{30003, 6, 3}, {30003, 7, 3}},
     {{"a.v", "-"}, {"a.u", "R.a.C1.u"}, {"b.v", "-"}}},
    {"RefusedValueInTheChain",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v: \"s\"\nR:\n  a is C1\n  b is C1\n",
     {{20005, 4, 6}},
     {{"a.v", "R.a.C1.C0.v"}, {"b.v", "R.b.C1.C0.v"}}},
    // Lines declaring a base's member again are refused; every holder of
    // the chain sees the base's line, and a refused line's value still
    // counts as the member's reported lack of one.
    {"DeclaredAgainAtEveryLevel",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v is Real: 1\nC2 is C1:\n  v is Real: 2\nR:\n  a is C2\n  b is C2\n  c is "
     "C2\n  c.v: 5\n",
     {{20006, 4, 3}, {20006, 6, 3}},
     {{"a.v", "R.a.C2.C1.C0.v"}, {"b.v", "R.b.C2.C1.C0.v"}, {"c.v", "R.c.v"}}},
    {"DeclaredAgainWithoutAValue",
     "C0:\n  v is Real\nC1 is C0:\n  v is Real\nC2 is C1:\n  v is Real\nR:\n  a is C2\n  b is C2\n",
     {{20006, 4, 3}, {20006, 6, 3}, {30003, 8, 3}, {30003, 9, 3}},
     {{"a.v", "-"}, {"b.v", "-"}}},
    {"DeclaredAgainWithTheOnlyValue",
     "C0:\n  v is Real\nC1 is C0:\n  v is Real: 1\nC2 is C1:\n  u is Real: 3\nR:\n  a is C2\n  b is C2\n",
     {{20006, 4, 3}},
     {{"a.v", "-"}, {"b.v", "-"}, {"a.u", "R.a.C2.u"}}},
    {"DeclaredAgainBelowTheValue",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v is Int: 1\nC2 is C1:\n  v: 2\nR:\n  a is C2\n  b is C2\n",
     {{20006, 4, 3}},
     {{"a.v", "R.a.C2.v"}, {"b.v", "R.b.C2.v"}}},
    // Every level of a containment meets a model of its path again in its
    // own chain (one error per level), each chain taking a trait its base
    // takes: each level keeps the trait's value through its own path.
    {"LevelsMeetingTheirPathTakingATraitAgain",
     "trait T:\n  tv is Real: 1\nL0:\n  with T\n  m0 is L1\nL1 is L0:\n  with T\n  m1 is L2\nL2 is L1:\n  with T\n  m2 "
     "is L3\nL3 is L2:\n  with T\nR:\n  h is L0\n",
     {{30004, 15, 3}, {30004, 15, 3}, {30004, 15, 3}},
     {{"h.tv", "R.h.L0.tv"},
      {"h.m0.tv", "R.h.L0.m0.L1.tv"},
      {"h.m0.m1.tv", "R.h.L0.m0.L1.m1.L2.tv"},
      {"h.m0.m1.m2.tv", "R.h.L0.m0.L1.m1.L2.m2.L3.tv"}}},
    {"AssignedTwiceInABodyOfTheChain",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v: 1\n  v: 2\nR:\n  a is C1\n  b is C1\n",
     {{20007, 5, 3}},
     {{"a.v", "R.a.C1.v"}, {"b.v", "R.b.C1.v"}}},
    {"TraitInTheChain",
     "trait T:\n  t is Real: 3\nC0:\n  v is Real: 0\nC1 is C0:\n  with T\nR:\n  a is C1\n  b is C1\n",
     {},
     {{"a.t", "R.a.C1.t"}, {"a.v", "R.a.C1.C0.v"}, {"b.t", "R.b.C1.t"}}},
    {"TraitLineWithoutAValueDeepInTheChain",
     "trait T:\n  t is Real\n  w is Real: 1\nC0:\n  with T\n  v is Real: 0\nC1 is C0:\n  fn f(a: Real) -> Real\nC2 is "
     "C1:\n  w: 2\nR:\n  a is C2\n  b is C2\n  b.t: 3\n",
     {{30003, 12, 3}},
     {{"a.t", "-"}, {"a.w", "R.a.C2.w"}, {"a.v", "R.a.C2.C1.C0.v"}, {"b.t", "R.b.t"}, {"b.w", "R.b.C2.w"}}},
    {"TraitValueRefusedAboveTheTaker",
     "trait T:\n  t is Real: 1\nC0:\n  with T\n  v is Real: 0\nC1 is C0:\n  t: \"s\"\nC2 is C1:\n  fn f(a: Real) -> "
     "Real\nR:\n  a is C2\n  b is C2\n",
     {{20005, 7, 6}},
     {{"a.t", "R.a.C2.C1.C0.t"}, {"b.t", "R.b.C2.C1.C0.t"}, {"b.v", "R.b.C2.C1.C0.v"}}},
    {"AnnotatedLevelOfTheChain",
     "C0:\n  v is Real: 0\nC1 is C0:\n  .note: 1\n  u is Real: 1\nR:\n  a is C1\n  b is C1\n",
     {},
     {{"a.v", "R.a.C1.C0.v"}, {"b.u", "R.b.C1.u"}, {"a.@note", "R.a.C1.note"}, {"b.@note", "R.b.C1.note"}}},
    {"AnnotationsOfEveryLevel",
     "C0:\n  .a: 0\n  .b: 0\n  v is Real: 0\nC1 is C0:\n  .a: 1\nC2 is C1:\n  .c: 2\n  u is Real: 1\n"
     "R:\n  x is C2\n  y is C2\n  z is C1\n",
     {},
     {{"x.@a", "R.x.C2.C1.a"},
      {"x.@b", "R.x.C2.C1.C0.b"},
      {"x.@c", "R.x.C2.c"},
      {"y.@b", "R.y.C2.C1.C0.b"},
      {"z.@a", "R.z.C1.a"},
      {"z.@b", "R.z.C1.C0.b"},
      {"z.@c", "-"},
      {"x.v", "R.x.C2.C1.C0.v"}}},
    {"NarrowedToADeeperLevel",
     "C0:\n  v is Real: 0\nC1 is C0:\n  v: 1\nC2 is C1:\n  u is Real: 2\nQ:\n  a is C1\nR is Q:\n  a becomes C2\n  b "
     "is C2\n",
     {},
     {{"a.v", "R.a.C2.C1.v"}, {"a.u", "R.a.C2.u"}, {"b.v", "R.b.C2.C1.v"}}},
    {"HeldInsideAChainMember",
     "C0:\n  v is Real: 0\nC1 is C0:\n  u is Real: 1\nH:\n  c is C1\n  d is C1\nR:\n  h is H\n  k is H\n  h.c.v: 4\n",
     {},
     {{"h.c.v", "R.h.c.v"}, {"h.d.v", "R.h.H.d.C1.C0.v"}, {"k.c.v", "R.k.H.c.C1.C0.v"}, {"k.d.u", "R.k.H.d.C1.u"}}},
    // Members whose type is a model: the objects the chain keeps, their
    // members grown from that model through the bases, a kept value, outer
    // lines writing below a kept object, a model of bases of its own, and
    // one that holds objects itself.
    {"ObjectsKeptThroughTheChain",
     std::string(kObjects) + "R:\n  a is C2\n  b is C2\n  c is C1\n  b.p.w: 5\n",
     {{30003, 16, 3}, {30003, 18, 3}},
     {{"a.p", "-"},
      {"a.p.v", "R.a.C2.C1.C0.p.P.v"},
      {"a.p.w", "-"},
      {"a.u", "R.a.C2.C1.C0.u"},
      {"a.q", "R.a.C2.q"},
      {"b.p.v", "R.b.C2.C1.C0.p.P.v"},
      {"b.p.w", "R.b.p.w"},
      {"b.s.v", "R.b.C2.s.S.P.v"},
      {"b.s.t", "R.b.C2.s.S.t"},
      {"c.p.v", "R.c.C1.C0.p.P.v"},
      {"c.p.w", "-"}}},
    {"ObjectHoldingObjectsInTheChain",
     "P:\n  v is Real: 1\nQ:\n  p is P\nC0:\n  q is Q\nC1 is C0:\n  .note: 1\nC2 is C1:\n  u is Real: 2\n"
     "R:\n  a is C2\n  b is C2\n  b.q.p.v: 3\n",
     {},
     {{"a.q.p.v", "R.a.C2.C1.C0.q.Q.p.P.v"}, {"b.q.p.v", "R.b.q.p.v"}, {"b.u", "R.b.C2.u"}}},
    {"ObjectValuedAboveItsDeclaration",
     "P:\n  v is Real: 1\nC0:\n  p is P\nC1 is C0:\n  .note: 1\nC2 is C1:\n  p: {3}\nR:\n  a is C2\n  b is C2\n  c is "
     "C1\n",
     {},
     {{"a.p", "R.a.C2.p"}, {"b.p", "R.b.C2.p"}, {"c.p.v", "R.c.C1.C0.p.P.v"}}},
    // Holders that outer lines write into, each in another way, or that
    // carry annotations of their own: what they write keeps its precedence,
    // and every other symbol still takes the chain's.
    {"HoldersWrittenIntoBesideTheirObjects",
     std::string(kObjects) +
         "R:\n  a is C2\n  a.u: 7\n  b is C2:\n    u: 8\n    p:\n      w: 9\n  c is C2\n  c.p: {5, 6}\n  d is C2\n"
         "  d.q.w: 3\n  d.s.t: 4\n  e is C2:\n    p.v: 2\n    p.w: 1\n",
     {{30003, 16, 3}, {30003, 24, 3}},
     {{"a.u", "R.a.u"},
      {"a.p.v", "R.a.C2.C1.C0.p.P.v"},
      {"a.p.w", "-"},
      {"a.q", "R.a.C2.q"},
      {"b.u", "R.b.u"},
      {"b.p.v", "R.b.C2.C1.C0.p.P.v"},
      {"b.p.w", "R.b.p.w"},
      {"c.p", "R.c.p"},
      {"c.u", "R.c.C2.C1.C0.u"},
      {"d.q", "R.d.C2.q"},
      {"d.s.t", "R.d.s.t"},
      {"d.s.w", "R.d.C2.s.S.w"},
      {"e.p.v", "R.e.p.v"},
      {"e.p.w", "R.e.p.w"},
      {"e.u", "R.e.C2.C1.C0.u"}}},
    {"HoldersWithAnnotationsOfTheirOwn",
     "C0:\n  .a: 0\n  .b: 0\n  v is Real: 0\nC1 is C0:\n  .a: 1\nC2 is C1:\n  u is Real: 1\n"
     "R:\n  x is C2:\n    .a: 5\n  y is C2:\n    .c: 6\n    v: 7\n  z is C2\n",
     {},
     {{"x.@a", "R.x.a"},
      {"x.@b", "R.x.C2.C1.C0.b"},
      {"x.v", "R.x.C2.C1.C0.v"},
      {"y.@a", "R.y.C2.C1.a"},
      {"y.@b", "R.y.C2.C1.C0.b"},
      {"y.@c", "R.y.c"},
      {"y.v", "R.y.v"},
      {"y.u", "R.y.C2.u"},
      {"z.@a", "R.z.C2.C1.a"}}},
    {"HoldersWrittenIntoWithFaults",
     std::string(kChain) + "R:\n  a is C2\n  a.v: \"s\"\n  b is C2:\n    w: 3\n    w: 4\n  c is C2\n  c.v.x: 1\n",
     {{20002, 16, 7}, {20005, 11, 8}, {20007, 14, 5}},
     {{"a.v", "R.a.C2.C1.C0.v"},
      {"a.w", "R.a.C2.w"},
      {"b.w", "R.b.w"},
      {"b.v", "R.b.C2.C1.C0.v"},
      {"c.w", "R.c.C2.w"}}},
    // Members typed by a chain of traits: the trait's lines give the member
    // its symbols but none of their values, whichever member is grown first.
    {"HoldersOfATraitChain",
     "trait C0:\n  v is Real: 0\n  w is Real\ntrait C1 is C0:\n  fn f(a: Real) -> Real\ntrait C2 is C1:\n  w: 2\n"
     "  u is String: \"u\"\nR:\n  a is C2\n  b is C2\n  b.v: 5\n  c is C2:\n    w: 6\n  d is C1\n",
     {{30003, 10, 3},
      {30003, 10, 3},
      {30003, 10, 3},
      {30003, 11, 3},
      {30003, 11, 3},
      {30003, 13, 3},
      {30003, 13, 3},
      {30003, 15, 3},
      {30003, 15, 3}},
     {{"a.v", "-"},
      {"a.w", "-"},
      {"a.u", "-"},
      {"b.v", "R.b.v"},
      {"b.w", "-"},
      {"c.w", "R.c.w"},
      {"c.u", "-"},
      {"d.v", "-"},
      {"d.w", "-"}}},
    {"HoldersOfATraitChainWithObjects",
     "P:\n  v is Real: 1\n  w is Real\ntrait C0:\n  p is P\n  u is Real: 0\ntrait C1 is C0:\n  q is P: {2, 6}\n"
     "trait C2 is C1:\n  u: 3\nR:\n  a is C2\n  b is C2\n  b.p.w: 4\n  c is C2\n",
     {{30003, 12, 3},
      {30003, 12, 3},
      {30003, 12, 3},
      {30003, 13, 3},
      {30003, 13, 3},
      {30003, 15, 3},
      {30003, 15, 3},
      {30003, 15, 3}},
     {{"a.p", "-"}, {"a.q", "-"}, {"a.u", "-"}, {"b.p", "-"}, {"b.p.w", "R.b.p.w"}, {"c.u", "-"}}},
    // Levels narrowing a member of their base's model type: the walk keeps
    // the first narrowing met (the nearest), which is no wider than those
    // below; a refused one changes nothing, and a holder writing to or below
    // the member narrows or fills it as its own lines say.
    {"NarrowedAtEveryLevel",
     std::string(kNarrowed) + "C0:\n  p is P\nC1 is C0:\n  p becomes Q\nC2 is C1:\n  p becomes Q2\n  u is Real: "
                              "3\nR:\n  a is C2\n  b is C2\n  c is C2\n  c.p.w: 5\n  d is C1\n",
     {{30003, 18, 3}, {30003, 19, 3}, {30003, 22, 3}},
     {{"a.p.x", "R.a.C2.p.Q2.x"},
      {"a.p.y", "R.a.C2.p.Q2.Q.y"},
      {"a.p.w", "-"},
      {"b.p.x", "R.b.C2.p.Q2.x"},
      {"c.p.w", "R.c.p.w"},
      {"c.p.x", "R.c.C2.p.Q2.x"},
      {"d.p.x", "R.d.C1.p.Q.P.x"},
      {"d.p.y", "R.d.C1.p.Q.y"},
      {"a.u", "R.a.C2.u"}}},
    {"NarrowedToOneTypeAtEveryLevel",
     std::string(kNarrowed) +
         "C0:\n  p is P\n  p.w: 1\nC1 is C0:\n  p becomes Q\nC2 is C1:\n  p becomes Q\nR:\n  a is C2\n  b is C2\n",
     {},
     {{"a.p.x", "R.a.C2.p.Q.P.x"},
      {"a.p.y", "R.a.C2.p.Q.y"},
      {"a.p.w", "R.a.C2.C1.C0.p.w"},
      {"b.p.y", "R.b.C2.p.Q.y"},
      {"b.p.w", "R.b.C2.C1.C0.p.w"}}},
    {"NarrowedWiderBelow",
     std::string(kNarrowed) +
         "C0:\n  p is P\nC1 is C0:\n  p becomes Q2\nC2 is C1:\n  p becomes Q\nR:\n  a is C2\n  b is C2\n",
     {{20005, 15, 13}, {30003, 17, 3}, {30003, 18, 3}},
     {{"a.p.x", "R.a.C2.C1.p.Q2.x"}, {"a.p.y", "R.a.C2.C1.p.Q2.Q.y"}, {"b.p.x", "R.b.C2.C1.p.Q2.x"}}},
    {"NarrowedToAnUnrelatedType",
     std::string(kNarrowed) +
         "C0:\n  p is P\nC1 is C0:\n  p becomes S\nC2 is C1:\n  p becomes Q\nR:\n  a is C2\n  b is C2\n",
     {{20005, 13, 13}, {30003, 17, 3}, {30003, 18, 3}},
     {{"a.p.x", "R.a.C2.p.Q.P.x"}, {"a.p.y", "R.a.C2.p.Q.y"}, {"b.p.y", "R.b.C2.p.Q.y"}}},
    {"NarrowedHolderWrittenOver",
     std::string(kNarrowed) + "C0:\n  p is P\nC1 is C0:\n  p becomes Q\nC2 is C1:\n  p becomes Q2\nR:\n  a is C2\n  "
                              "a.p: {1, 2}\n  b is C2\n  b.p becomes Q2\n  c is C2:\n    p: {1, 2, 3}\n",
     {{20005, 18, 8}, {30003, 19, 3}},
     {{"a.p", "-"},
      {"a.p.x", "R.a.C2.p.Q2.x"},
      {"b.p.x", "R.b.p.Q2.x"},
      {"b.p.y", "R.b.p.Q2.Q.y"},
      {"c.p", "R.c.p"},
      {"c.p.x", "-"}}},
    {"NarrowedAtEveryLevelValueAtBase",
     std::string(kNarrowed) +
         "C0:\n  p is P: {4, 5}\nC1 is C0:\n  p becomes Q\nC2 is C1:\n  p becomes Q2\nR:\n  a is C2\n  b is C2\n",
     {{20005, 13, 13}},
     {{"a.p", "-"}, {"a.p.x", "R.a.C2.p.Q2.x"}, {"b.p", "-"}}},
    {"NarrowedThroughALongChain",
     std::string(kNarrowed) +
         "C0:\n  p is P\n  p2 is P\nC1 is C0:\n  p becomes Q\nC2 is C1:\n  p becomes Q\n  p2 becomes Q\nC3 is C2:\n  u "
         "is Real: 3\nC4 is C3:\n  p becomes Q2\nC5 is C4:\n  p becomes Q2\n  p2 becomes Q2\nC6 is C5:\n  p becomes "
         "Q2\nR:\n  a is C6\n  b is C6\n  c is C4\n  d is C2\n  e is C6\n  e.p2.w: 1\n",
     {{30003, 28, 3},
      {30003, 28, 3},
      {30003, 29, 3},
      {30003, 29, 3},
      {30003, 30, 3},
      {30003, 30, 3},
      {30003, 31, 3},
      {30003, 31, 3},
      {30003, 32, 3}},
     {{"a.p.x", "R.a.C6.p.Q2.x"},
      {"a.p.y", "R.a.C6.p.Q2.Q.y"},
      {"a.p2.x", "R.a.C6.C5.p2.Q2.x"},
      {"a.p2.y", "R.a.C6.C5.p2.Q2.Q.y"},
      {"b.p.y", "R.b.C6.p.Q2.Q.y"},
      {"c.p.x", "R.c.C4.p.Q2.x"},
      {"c.p2.y", "R.c.C4.C3.C2.p2.Q.y"},
      {"d.p.y", "R.d.C2.p.Q.y"},
      {"d.p2.x", "R.d.C2.p2.Q.P.x"},
      {"e.p2.w", "R.e.p2.w"},
      {"e.p.x", "R.e.C6.p.Q2.x"},
      {"a.u", "R.a.C6.C5.C4.C3.u"}}},
    // A refused narrowing anywhere in the chain, a level writing below the
    // member before any narrows it, or a trait narrowing it: a holder naming
    // the member again or narrowing it keeps the type the walk gives, as
    // does one with nothing of its own.
    {"NarrowedPastARefusedLevelHolderDeclaresAgain",
     std::string(kNarrowedLevels) +
         "C0:\n  v is P\n  v.w: 8\nC1 is C0:\n  v becomes Q3\nC2 is C1:\n  v becomes Q2\nR:\n  "
         "d1 is C2\n  d1.v is Q1\n  d2 is C2\n",
     {{20005, 16, 13}},
     {{"d1.v.z", "R.d1.C2.C1.v.Q3.Q2.z"},
      {"d1.v.x", "R.d1.C2.C1.v.Q3.x"},
      {"d1.v.w", "R.d1.C2.C1.C0.v.w"},
      {"d2.v.y", "R.d2.C2.C1.v.Q3.Q2.Q1.y"}}},
    {"NarrowedWiderPastALevelWritingBelow",
     std::string(kNarrowedLevels) + "C0:\n  v is P\nC1 is C0:\n  v.x: 2\nC2 is C1:\n  v becomes Q3\nC3 is C2:\n  v "
                                    "becomes P\nR:\n  d0 is C3\n  d0.v is Q1\n  d1 is C3\n",
     {{20005, 17, 13}},
     {{"d0.v.x", "R.d0.C3.C2.C1.v.x"},
      {"d0.v.z", "R.d0.C3.C2.v.Q3.Q2.z"},
      {"d0.v.w", "R.d0.C3.C2.v.Q3.Q2.Q1.P.w"},
      {"d1.v.y", "R.d1.C3.C2.v.Q3.Q2.Q1.y"}}},
    {"NarrowedByATraitHolderNarrowsFurther",
     std::string(kNarrowedLevels) + "trait T:\n  v becomes Q1\nC0:\n  v is P\nC1 is C0:\n  with T\nC2 is C1:\n  v "
                                    "becomes Q2\nR:\n  d1 is C2\n  d1:\n    v becomes Q3\n  d2 is C2\n",
     {},
     {{"d1.v.x", "R.d1.v.Q3.x"}, {"d1.v.z", "R.d1.v.Q3.Q2.z"}, {"d2.v.x", "R.d2.C2.v.Q2.Q1.P.x"}}},
    {"NarrowedAboveALevelWritingBelowHolderNarrowsAgain",
     std::string(kNarrowedLevels) + "C0:\n  v is P\n  v.w: 8\nC1 is C0:\n  v.x: 1\nC2 is C1:\n  u2 is Real: 2\nC3 is "
                                    "C2:\n  v becomes Q3\nR:\n  d1 is C3\n  d1:\n    v becomes Q3\n  d2 is C3\n",
     {},
     {{"d1.v.x", "R.d1.C3.C2.C1.v.x"},
      {"d1.v.y", "R.d1.v.Q3.Q2.Q1.y"},
      {"d1.v.w", "R.d1.C3.C2.C1.C0.v.w"},
      {"d2.v.z", "R.d2.C3.v.Q3.Q2.z"}}},
    // Levels narrowing a member and writing below it: a holder with
    // nothing of its own sees each path's first line in the walk, whatever
    // body it stands in, the member's type giving the rest.
    {"NarrowedAndWrittenBelowAtEveryLevel",
     std::string(kNarrowedLevels) + "C0:\n  v is P\nC1 is C0:\n  v becomes Q1\n  v.w: 1\nC2 is C1:\n  v becomes "
                                    "Q2\n  v.w: 2\n  v.x: 2\nC3 is C2:\n  v becomes Q3\n  v.y: 3\nR:\n  d1 is C3\n  d2 "
                                    "is C3\n  d3 is C2\n  d4 is C3\n  d4.v.w: 9\n",
     {},
     {{"d1.v.w", "R.d1.C3.C2.v.w"},
      {"d1.v.x", "R.d1.C3.C2.v.x"},
      {"d1.v.y", "R.d1.C3.v.y"},
      {"d1.v.z", "R.d1.C3.v.Q3.Q2.z"},
      {"d2.v.w", "R.d2.C3.C2.v.w"},
      {"d2.v.y", "R.d2.C3.v.y"},
      {"d3.v.w", "R.d3.C2.v.w"},
      {"d3.v.y", "R.d3.C2.v.Q2.Q1.y"},
      {"d4.v.w", "R.d4.v.w"},
      {"d4.v.x", "R.d4.C3.C2.v.x"}}},
    // The only value of a member, written below it by a level under the
    // nearest narrowing (before that level's own narrowing): no holder
    // misses it.
    {"NarrowedWrittenBelowOnlyUnderTheNearestNarrowing",
     std::string(kNarrowed) + "C0:\n  p is P\nC1 is C0:\n  p.w: 1\n  p becomes Q\nC2 is C1:\n  p becomes Q2\nC3 is "
                              "C2:\n  p becomes Q2\n  p.y: 3\nR:\n  a is C3\n  b is C3\n  c is C1\n",
     {},
     {{"a.p.w", "R.a.C3.C2.C1.p.w"},
      {"a.p.y", "R.a.C3.p.y"},
      {"a.p.x", "R.a.C3.p.Q2.x"},
      {"b.p.w", "R.b.C3.C2.C1.p.w"},
      {"c.p.w", "R.c.C1.p.w"},
      {"c.p.y", "R.c.C1.p.Q.y"}}},
    {"NarrowedWrittenBelowTwiceInALevel",
     std::string(kNarrowedLevels) + "C0:\n  v is P\nC1 is C0:\n  v becomes Q1\nC2 is C1:\n  v becomes Q2\n  v.w: "
                                    "2\n  v.w: 3\nC3 is C2:\n  v becomes Q3\nR:\n  d1 is C3\n  d2 is C3\n",
     {{20007, 17, 5}},
     {{"d1.v.w", "R.d1.C3.C2.v.w"}, {"d2.v.w", "R.d2.C3.C2.v.w"}, {"d2.v.x", "R.d2.C3.v.Q3.x"}}},
    levelsAddingLines(40),
    // A trait's line declaring again the member a trait below it declares
    // is refused: every holder of the taker sees the bottom line's value,
    // a holder's own line overrides it, and a refused line gives a member
    // no valid line gives a value its reported lack of one.
    {"TraitChainDeclaredAgainAtEveryLevel",
     traitChain(9, declaredAgain, "  v is Real: 0\n", "L:\n  with T8\n",
                "R:\n  a is L\n  b is L\n  c is L\n  c.v: 5\n"),
     kDeclaredAgainAtEveryTrait,
     {{"a.v", "R.a.L.v"}, {"b.v", "R.b.L.v"}, {"c.v", "R.c.v"}}},
    {"TraitChainDeclaredAgainWithoutAValue",
     traitChain(
         9, [](std::size_t) { return std::string("  v is Real\n"); }, "  v is Real\n"),
     [] {
         auto errors = kDeclaredAgainAtEveryTrait;
         errors.insert(errors.end(), {{30003, 22, 3}, {30003, 23, 3}});
         return errors;
     }(),
     {{"a.v", "-"}, {"b.v", "-"}}},
    {"TraitChainDeclaredAgainWithTheOnlyValue",
     traitChain(
         9, [](std::size_t i) { return i == 1 ? std::string("  v is Real: 1\n") : addingOwn(i); }, "  v is Real\n"),
     {{20006, 4, 3}},
     {{"a.v", "-"}, {"b.v", "-"}, {"a.u2", "R.a.L.u2"}, {"b.u8", "R.b.L.u8"}}},
    {"TraitChainDeclaredAgainBelowTheValue",
     traitChain(
         9, [](std::size_t i) { return i == 1   ? declaredAgain(i)
                                       : i == 8 ? std::string("  v: 8\n")
                                                : addingOwn(i); }),
     {{20006, 4, 3}},
     {{"a.v", "R.a.L.v"}, {"b.v", "R.b.L.v"}, {"b.u7", "R.b.L.u7"}}},
    {"TraitChainDeclaredAgainTakenByABase",
     traitChain(9, declaredAgain, "  v is Real: 0\n", "L0:\n  with T8\nL is L0:\n  w is Real: v\n"),
     kDeclaredAgainAtEveryTrait,
     {{"a.v", "R.a.L.L0.v"}, {"a.w", "R.a.L.w"}, {"b.v", "R.b.L.L0.v"}, {"b.w", "R.b.L.w"}}},
    // Beside a trait taken first and declaring the member too: the walk
    // grows the traits' branches in the order they are declared.
    {"TraitChainDeclaredAgainBesideAnotherTrait",
     traitChain(9, declaredAgain, "  v is Real: 0\n",
                "trait A:\n  a is Real: 1\n  v is Int: 3\nL:\n  with A\n  with T8\n"),
     [] {
         auto errors = kDeclaredAgainAtEveryTrait;
         errors.push_back({20006, 2, 3});
         return errors;
     }(),
     {{"a.a", "R.a.L.a"}, {"a.v", "R.a.L.v"}, {"b.a", "R.b.L.a"}, {"b.v", "R.b.L.v"}}},
    // A read of the member in the taker finds the trait's own line, whose
    // lack of a value the refused lines reported.
    {"TraitChainDeclaredAgainReadByTheTaker",
     traitChain(
         9, [](std::size_t) { return std::string("  v is Real: 1\n"); }, "  v is Real\n",
         "L:\n  with T8\n  w is Real: v\n"),
     kDeclaredAgainAtEveryTrait,
     {{"a.v", "-"}, {"a.w", "R.a.L.w"}, {"b.v", "-"}, {"b.w", "R.b.L.w"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ChainHolders, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

// The members of a narrowed member come in the order the walk makes them:
// those its declaring level writes below it first, then its type's; a
// holder narrowing it in its block grows the type before the chain's lines
// reach it. Written below at every level, a chain long enough to be
// gathered for each holder with nothing of its own keeps that order.
TEST(SymbolTree, MembersWrittenBelowANarrowedMemberKeepTheWalksOrder) {
    TestContext test(std::string(kNarrowedLevels) +
                     "C0:\n  v is P\nC1 is C0:\n  v becomes Q1\n  v.x: 1\nC2 is C1:\n  v becomes Q2\n  v.y: 2\nC3 is "
                     "C2:\n  v becomes Q3\n  v.z: 3\n  v.w: 3\nR:\n  d1 is C3\n  d2 is C3:\n    v becomes Q3\n  d3 "
                     "is C3\n");
    ASSERT_TRUE(test.parseErrors().empty());
    EXPECT_TRUE(test.analyze("R").empty());
    for (const char* holder : {"d1", "d3"}) {
        auto v = nodeAt(test, "R", {holder, "v"});
        ASSERT_TRUE(v) << holder;
        EXPECT_EQ(v->get_child_names(), (std::vector<std::string>{"z", "w", "x", "y"})) << holder;
        EXPECT_EQ(valueText(v->get_child("x")), "1") << holder;
        EXPECT_EQ(valueText(v->get_child("y")), "2") << holder;
        EXPECT_EQ(valueText(v->get_child("w")), "3") << holder;
    }
    auto narrowed = nodeAt(test, "R", {"d2", "v"});
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->get_child_names(), (std::vector<std::string>{"x", "z", "y", "w"}));
    EXPECT_EQ(valueText(narrowed->get_child("y")), "2");
}

}  // namespace

namespace {

// A circle report: where, and the steps it names.
struct CircleAt {
    line_t line;
    col_t column;
    std::string steps;
    bool operator==(const CircleAt& other) const {
        return line == other.line && column == other.column && steps == other.steps;
    }
};

std::ostream& operator<<(std::ostream& out, const CircleAt& circle) {
    return out << "{" << circle.line << ", " << circle.column << ", \"" << circle.steps << "\"}";
}

std::vector<CircleAt> circlesOf(TestContext& test, const std::string& model) {
    test.analyze(model);
    std::vector<CircleAt> circles;
    for (auto& error : test.context.getErrorReporter()->getErrors()) {
        if (auto circle = std::dynamic_pointer_cast<CircularDependency>(error)) {
            circles.push_back({circle->getLine(), circle->getColumn(), circle->getCycleAsString()});
        }
    }
    return circles;
}

// n const models, each holding the next, the last the first.
std::string constCircle(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += "const K" + std::to_string(i) + ":\n  k is K" + std::to_string((i + 1) % n) + "\n";
    }
    return text + "R:\n  v is Real: 2\n";
}

// n models, each holding the next, the last the first.
std::string longCircle(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += "X" + std::to_string(i) + ":\n  n is X" + std::to_string((i + 1) % n) + "\n";
    }
    return text;
}

struct CircleCase {
    const char* name;
    std::string text;
    std::string model;
    std::vector<CircleAt> circles;
};

class CircleReports : public testing::TestWithParam<CircleCase> {};

TEST_P(CircleReports, NameEachDistinctCircleOnceInBoundedText) {
    const auto& c = GetParam();
    TestContext test(c.text);
    ASSERT_TRUE(test.parseErrors().empty()) << "the fixture must parse cleanly";
    EXPECT_EQ(circlesOf(test, c.model), c.circles);
}

const std::vector<CircleCase> kCircleCases = {
    {"TwoModelsHoldingEachOther",
     "X1:\n  n is X2\nX2:\n  n is X1\nR:\n  a is X1\n",
     "R",
     {{6, 3, "R, R.a.X1, R.a.X1.n.X2"}}},
    {"TwoCirclesClosingOnOneModel",
     "X1:\n  a is X2\n  b is X3\nX2:\n  x is X1\nX3:\n  y is X1\nR:\n  m is X1\n",
     "R",
     {{9, 3, "R, R.m.X1, R.m.X1.a.X2"}, {9, 3, "R, R.m.X1, R.m.X1.b.X3"}}},
    {"OneCircleClosedByTwoLines",
     "X1:\n  a is X2\n  b is X2\nX2:\n  x is X1\n  y is X1\nR:\n  m is X1\n",
     "R",
     {{8, 3, "R, R.m.X1, R.m.X1.a.X2"}}},
    {"ExtendsCircleBehindAContainmentCircle",
     "E1 is E2:\n  v is Real: 1\nE2 is E1:\n  w is Real: 2\nX1:\n  n is X2\n  e is E1\nX2:\n  n is X1\nR:\n  a is X1\n",
     "R",
     {{11, 3, "R, R.a.X1, R.a.X1.n.X2"}, {11, 3, "R, R.a.X1, R.a.X1.e.E1, R.a.X1.e.E1.E2"}}},
    // Every level of a containment chain holds its top: each level closes a
    // circle of its own, reported by the one growth one after the other.
    {"EveryLevelHoldingTheTop",
     "C0:\n  t is C3\nC1:\n  c is C0\n  t is C3\nC2:\n  c is C1\n  t is C3\nC3:\n  c is C2\n  t is C3\n"
     "R:\n  c is C3\n",
     "R",
     {{13, 3, "R, R.c.C3, R.c.C3.c.C2, R.c.C3.c.C2.c.C1, R.c.C3.c.C2.c.C1.c.C0"},
      {13, 3, "R, R.c.C3, R.c.C3.c.C2, R.c.C3.c.C2.c.C1"},
      {13, 3, "R, R.c.C3, R.c.C3.c.C2"}}},
    // Sixteen paths are all named; from seventeen on, those past the eight at
    // each end are told by "...".
    {"SixteenPaths",
     longCircle(15) + "R:\n  a is X0\n",
     "R",
     {{32, 3,
       "R, R.a.X0, R.a.X0.n.X1, R.a.X0.n.X1.n.X2, R.a.X0.n.X1.n.X2.n.X3, R.a.X0.n.X1.n.X2.n.X3.n.X4, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5, R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7, R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11, "
       "R...n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12, "
       "R...n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13, "
       "R...n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14"}}},
    {"SeventeenPaths",
     longCircle(16) + "R:\n  a is X0\n",
     "R",
     {{34, 3,
       "R, R.a.X0, R.a.X0.n.X1, R.a.X0.n.X1.n.X2, R.a.X0.n.X1.n.X2.n.X3, R.a.X0.n.X1.n.X2.n.X3.n.X4, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5, R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6, ..., "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11, "
       "R...n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12, "
       "R...n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13, "
       "R...n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14, "
       "R...n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15"}}},
    // The paths of a long circle are named by their root and their last steps.
    {"LongCircle",
     longCircle(20) + "R:\n  a is X0\n",
     "R",
     {{42, 3,
       "R, R.a.X0, R.a.X0.n.X1, R.a.X0.n.X1.n.X2, R.a.X0.n.X1.n.X2.n.X3, R.a.X0.n.X1.n.X2.n.X3.n.X4, "
       "R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5, R.a.X0.n.X1.n.X2.n.X3.n.X4.n.X5.n.X6, ..., "
       "R...n.X1.n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12, "
       "R...n.X2.n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13, "
       "R...n.X3.n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14, "
       "R...n.X4.n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15, "
       "R...n.X5.n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15.n.X16, "
       "R...n.X6.n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15.n.X16.n.X17, "
       "R...n.X7.n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15.n.X16.n.X17.n.X18, "
       "R...n.X8.n.X9.n.X10.n.X11.n.X12.n.X13.n.X14.n.X15.n.X16.n.X17.n.X18.n.X19"}}},
};

INSTANTIATE_TEST_SUITE_P(Circles, CircleReports, testing::ValuesIn(kCircleCases),
                         [](const testing::TestParamInfo<CircleCase>& info) { return info.param.name; });

TEST(CircleReports, EachPathOfALongCircleIsNamedInBoundedText) {
    // Every root of a long circle of const models and every member of a root
    // reaching one long circle: each report's text stays the same size
    // whatever the circle's length.
    std::string members;
    for (int i = 0; i < 200; ++i) {
        members += "  a" + std::to_string(i) + " is X" + std::to_string(i) + "\n";
    }
    for (auto const& [text, model] : {std::pair{constCircle(200), std::string("R")},
                                      std::pair{longCircle(200) + "R:\n" + members, std::string("R")}}) {
        TestContext test(text);
        auto circles = circlesOf(test, model);
        EXPECT_GE(circles.size(), 1u);
        for (auto const& reported : circles) {
            EXPECT_LT(reported.steps.size(), 2000u) << reported;
            EXPECT_NE(reported.steps.find(", ..., "), std::string::npos) << reported;
        }
    }
}

}  // namespace

namespace {

// The traits whose bodies a path passes through, in its order.
std::string traitsAlong(const TopoPathPtr& path) {
    std::string names;
    for (std::size_t i = 0; path && i < path->size(); ++i) {
        const NodePtr& node = path->elementAt(i).node;
        if (node && node->getNodeType() == NodeType::TraitImpl) {
            names += (names.empty() ? "" : ",") + node->asTraitImpl()->getTraitModel()->getName();
        }
    }
    return names;
}

}  // namespace

// Holders of a chain whose models take traits (one with a base of its own,
// one declaring an object): each symbol takes the first line of the walk
// (the model, its traits, each before its base, then the model's base), and
// its path passes through the bodies of the traits that line is in, whether
// the holder is written into or not.
TEST(SymbolTree, HoldersOfAChainTakeTheLinesOfItsTraitsThroughTheirBodies) {
    TestContext test(
        "trait B:\n  b is Real: 1\n  s is Real: 8\n  .tag: 0\n  .base: 0\ntrait T is B:\n  t is Real: 2\n  b: 3\n"
        "  .tag: 1\ntrait U:\n  u is Real: 5\nP:\n  v is Real: 1\ntrait O:\n  o is P\nC0:\n  with T\n  v is Real: 0\n"
        "C1 is C0:\n  with O\n  fn f(a: Real) -> Real\nC2 is C1:\n  with U\n  u: 4\nC3 is C2:\n  .note: 3\nR:\n"
        "  a is C3\n  b is C3\n  b.t: 6\n  c is C3:\n    .tag: 7\n  d is C2\n");
    ASSERT_TRUE(test.analyze("R").empty());
    struct Expected {
        const char* dotted;
        const char* path;
        const char* traits;
    };
    const Expected cases[] = {
        {"a.t", "R.a.C3.C2.C1.C0.t", "T"},
        {"a.b", "R.a.C3.C2.C1.C0.b", "T"},
        {"a.s", "R.a.C3.C2.C1.C0.s", "T,B"},
        {"a.u", "R.a.C3.C2.u", ""},
        {"a.v", "R.a.C3.C2.C1.C0.v", ""},
        {"a.o.v", "R.a.C3.C2.C1.o.P.v", "O"},
        {"a.@tag", "R.a.C3.C2.C1.C0.tag", "T"},
        {"a.@base", "R.a.C3.C2.C1.C0.base", "T,B"},
        {"a.@note", "R.a.C3.note", ""},
        {"b.t", "R.b.t", ""},
        {"b.s", "R.b.C3.C2.C1.C0.s", "T,B"},
        {"b.o.v", "R.b.C3.C2.C1.o.P.v", "O"},
        {"c.@tag", "R.c.tag", ""},
        {"c.@base", "R.c.C3.C2.C1.C0.base", "T,B"},
        {"c.b", "R.c.C3.C2.C1.C0.b", "T"},
        {"d.s", "R.d.C2.C1.C0.s", "T,B"},
        {"d.o.v", "R.d.C2.C1.o.P.v", "O"},
        {"d.@tag", "R.d.C2.C1.C0.tag", "T"},
    };
    for (const Expected& c : cases) {
        auto names = dottedNames(c.dotted);
        std::string annotation;
        if (names.back().front() == '@') {
            annotation = names.back().substr(1);
            names.pop_back();
        }
        auto node = nodeAt(test, "R", names);
        ASSERT_TRUE(node) << c.dotted;
        auto path = annotation.empty() ? node->get_max_path() : node->get_annotation_path(annotation);
        ASSERT_TRUE(path) << c.dotted;
        EXPECT_EQ(path->toString(), c.path) << c.dotted;
        EXPECT_EQ(traitsAlong(path), c.traits) << c.dotted;
    }
    // The trait implementations are one run held by every holder's path,
    // not a copy per holder.
    auto first = nodeAt(test, "R", {"a", "s"})->get_max_path();
    auto second = nodeAt(test, "R", {"b", "s"})->get_max_path();
    ASSERT_EQ(first->size(), second->size());
    for (std::size_t back = 2; back <= 3; ++back) {
        EXPECT_EQ(&first->elementAt(first->size() - back), &second->elementAt(second->size() - back)) << back;
    }
}

// A trait a base takes on and a derived model takes on again stands at the
// derived model's level for the paths of its lines, while a line a body
// between the two writes keeps its value, through the base.
TEST(SymbolTree, ATraitTakenAgainStandsWhereTheDerivedModelTakesIt) {
    const std::string trait = "trait T0:\n  tv0 is Real: 0\n  .tag: 1\ntrait T1 is T0:\n  t1 is Real: 1\n";
    // L0 .. L<depth>, each based on the one before; `lines` adds a model's body.
    auto chain = [](int depth, std::vector<std::pair<int, std::string>> const& lines) {
        std::string text;
        for (int i = 0; i <= depth; ++i) {
            text += "L" + std::to_string(i) + (i ? " is L" + std::to_string(i - 1) : "") + ":\n  v" +
                    std::to_string(i) + " is Real: 0\n";
            for (auto const& [at, line] : lines) {
                if (at == i) text += "  " + line + "\n";
            }
        }
        return text;
    };
    // The path of holder h<from> through the bases down to L<to>.
    auto bases = [](int from, int to) {
        std::string path = "Main." + std::string(from == 30 ? "k" : "h");
        for (int i = from; i >= to; --i) path += ".L" + std::to_string(i);
        return path;
    };
    struct Case {
        const char* name;
        std::string text;
        // Dotted names below Main, the path expected and the traits on it,
        // and the value given (none for an annotation).
        std::vector<std::tuple<const char*, std::string, const char*, const char*>> expected;
        std::vector<ErrorAt> errors;
    };
    const Case cases[] = {
        {"AdjacentLevels",
         chain(1, {{0, "with T0"}, {1, "with T0"}}) + "Main:\n  h is L1\n  g is L0\n",
         {{"h.tv0", "Main.h.L1.tv0", "T0", "0"},
          {"h.v0", "Main.h.L1.L0.v0", "", "0"},
          {"h.@tag", "Main.h.L1.tag", "T0", ""},
          {"g.tv0", "Main.g.L0.tv0", "T0", "0"}},
         {}},
        {"LevelsApartAndHoldersOfEach",
         chain(3, {{0, "with T0"}, {2, "with T0"}, {3, "with T0"}}) + "Main:\n  h3 is L3\n  h2 is L2\n  h1 is L1\n",
         {{"h3.tv0", "Main.h3.L3.tv0", "T0", "0"},
          {"h2.tv0", "Main.h2.L2.tv0", "T0", "0"},
          {"h1.tv0", "Main.h1.L1.L0.tv0", "T0", "0"}},
         {}},
        {"ValueWrittenByTheBaseTakingIt",
         chain(1, {{0, "with T0"}, {0, "tv0: 5"}, {0, ".tag: 6"}, {1, "with T0"}}) + "Main:\n  h is L1\n",
         {{"h.tv0", "Main.h.L1.L0.tv0", "", "5"}, {"h.@tag", "Main.h.L1.L0.tag", "", ""}},
         {}},
        {"ValueWrittenByALevelBetween",
         chain(2, {{0, "with T0"}, {1, "tv0: 4"}, {2, "with T0"}}) + "Main:\n  h is L2\n",
         {{"h.tv0", "Main.h.L2.L1.tv0", "", "4"}, {"h.@tag", "Main.h.L2.tag", "T0", ""}},
         {}},
        // A chain of traits taken again shares its base trait with the
        // base's taking: refused, the base's taking stands.
        {"ThroughATraitChain",
         chain(1, {{0, "with T1"}, {1, "with T1"}}) + "Main:\n  h is L1\n",
         {{"h.t1", "Main.h.L1.L0.t1", "T1", "1"}, {"h.tv0", "Main.h.L1.L0.tv0", "T1,T0", "0"}},
         {{20017, 11, 8}}},
        // Holders of a long chain take its lines gathered once.
        {"LongChain",
         chain(6, {{0, "with T0"}, {6, "with T0"}}) + "Main:\n  h is L6\n  k is L6\n",
         {{"h.tv0", "Main.h.L6.tv0", "T0", "0"}, {"k.v0", "Main.k.L6.L5.L4.L3.L2.L1.L0.v0", "", "0"}},
         {}},
        {"LongChainWithTheValueWrittenAtTheBase",
         chain(6, {{0, "with T0"}, {0, "tv0: 5"}, {6, "with T0"}}) + "Main:\n  h is L6\n  k is L6\n",
         {{"h.tv0", "Main.h.L6.L5.L4.L3.L2.L1.L0.tv0", "", "5"}, {"k.@tag", "Main.k.L6.tag", "T0", ""}},
         {}},
        // Takings further apart than a short walk: a level between writes
        // the member, another the annotation.
        {"FarApart",
         chain(40, {{0, "with T0"}, {20, "tv0: 4"}, {30, "with T0"}, {40, "with T0"}, {10, ".tag: 9"}}) +
             "Main:\n  h is L40\n  k is L30\n",
         {{"h.tv0", bases(40, 20) + ".tv0", "", "4"},
          {"h.@tag", bases(40, 10) + ".tag", "", ""},
          {"k.tv0", bases(30, 20) + ".tv0", "", "4"}},
         {}},
        {"FarApartWithNothingBetween",
         chain(40, {{0, "with T0"}, {40, "with T0"}}) + "Main:\n  h is L40\n",
         {{"h.tv0", "Main.h.L40.tv0", "T0", "0"}, {"h.@tag", "Main.h.L40.tag", "T0", ""}},
         {}},
        // Held by its own base, the derived model's taking is the one the
        // walk meets before the circle.
        {"CircleOfContainment",
         "L1:\n  with T0\n  c is L2\nL2 is L1:\n  with T0\nMain:\n  h is L1\n",
         {{"h.tv0", "Main.h.L1.tv0", "T0", "0"}, {"h.c.tv0", "Main.h.L1.c.L2.tv0", "T0", "0"}},
         {{30004, 12, 3}}},
        // The circle ends the holder's walk above the base that writes the
        // member (before or after the holder's line, or a level between):
        // the derived model's taking gives the trait's lines, as none stand
        // below, and a line reading the member finds it.
        {"CircleOfContainmentWrittenByTheBase",
         "L1:\n  with T0\n  tv0: 3\n  .tag: 4\n  c is L2\nL2 is L1:\n  with T0\n  w2 is Real: tv0\nMain:\n  h is L1\n",
         {{"h.tv0", "Main.h.L1.tv0", "", "3"},
          {"h.c.tv0", "Main.h.L1.c.L2.tv0", "T0", "0"},
          {"h.c.@tag", "Main.h.L1.c.L2.tag", "T0", ""}},
         {{30004, 15, 3}}},
        {"CircleOfContainmentWrittenAfterTheHolder",
         "L1:\n  with T0\n  c is L2\n  tv0: 3\nL2 is L1:\n  with T0\nMain:\n  h is L1\n",
         {{"h.tv0", "Main.h.L1.tv0", "", "3"}, {"h.c.tv0", "Main.h.L1.c.L2.tv0", "T0", "0"}},
         {{30004, 13, 3}}},
        {"CircleOfContainmentThroughALevelBetween",
         "L0:\n  with T0\n  tv0: 3\nL1 is L0:\n  c is L2\nL2 is L1:\n  with T0\nMain:\n  h is L1\n",
         {{"h.tv0", "Main.h.L1.L0.tv0", "", "3"}, {"h.c.tv0", "Main.h.L1.c.L2.tv0", "T0", "0"}},
         {{30004, 14, 3}}},
        // The base taking the trait far below the derived model's taking,
        // further than the models the walk holds.
        {"CircleOfContainmentFarBelow",
         chain(20, {{0, "with T0"}, {0, "tv0: 3"}, {0, "c is L20"}, {20, "with T0"}}) + "Main:\n  h is L0\n",
         {{"h.tv0", "Main.h.L0.tv0", "", "3"}, {"h.c.tv0", "Main.h.L0.c.L20.tv0", "T0", "0"}},
         {{30004, 53, 3}}},
        // A level between writing only below a member leaves the trait's
        // line declaring it where the derived model takes the trait; the
        // trait's line writing below it stands under the level's.
        {"MemberWrittenOnlyBelowByTheBase",
         "M:\n  q is Int: 1\ntrait T2:\n  tm is M\n  tm.q: 7\nL0:\n  with T2\n  tm.q: 4\nL1 is L0:\n  with T2\nMain:\n "
         " h is "
         "L1\n",
         {{"h.tm.q", "Main.h.L1.L0.tm.q", "", "4"}},
         {}},
        // The circle ends the walk at the base taking the trait, below a
        // level between writing its members: the level's lines still write
        // them (the cut base's do not), and a holder's lines over them.
        {"CircleOfContainmentCuttingBelowTheWritingBase",
         "L0:\n  with T0\n  .tag: 4\n  c is L2\nL1 is L0:\n  tv0: 7\nL2 is L1:\n  with T0\nMain:\n  h is L0\n",
         {{"h.tv0", "Main.h.L0.tv0", "T0", "0"},
          {"h.c.tv0", "Main.h.L0.c.L2.L1.tv0", "", "7"},
          {"h.c.@tag", "Main.h.L0.c.L2.tag", "T0", ""}},
         {{30004, 15, 3}}},
        {"CircleOfContainmentCuttingTwoLevelsBelowTheWriters",
         "L0:\n  with T0\n  c is L3\nL1 is L0:\n  tv0: 7\nL2 is L1:\n  .tag: 5\nL3 is L2:\n  with "
         "T0\nMain:\n  h is L0\n  h.c.tv0: 9\n",
         {{"h.c.tv0", "Main.h.c.tv0", "", "9"}, {"h.c.@tag", "Main.h.L0.c.L3.L2.tag", "", ""}},
         {{30004, 16, 3}}},
        {"CircleOfContainmentCuttingBelowAHolderBlock",
         "L0:\n  with T0\n  c is L2\nL1 is L0:\n  tv0: 7\nL2 is L1:\n  with T0\nMain:\n  h is L0\n  h:\n    c:\n      "
         "tv0: 9\n",
         {{"h.c.tv0", "Main.h.c.tv0", "", "9"}},
         {{30004, 14, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext test(trait + c.text);
        ASSERT_TRUE(test.parseErrors().empty());
        EXPECT_EQ(test.analyze("Main"), c.errors);
        for (auto const& [dotted, expected_path, traits, value] : c.expected) {
            auto names = dottedNames(dotted);
            std::string annotation;
            if (names.back().front() == '@') {
                annotation = names.back().substr(1);
                names.pop_back();
            }
            auto node = nodeAt(test, "Main", names);
            ASSERT_TRUE(node) << dotted;
            auto path = annotation.empty() ? node->get_max_path() : node->get_annotation_path(annotation);
            ASSERT_TRUE(path) << dotted;
            EXPECT_EQ(path->toString(), expected_path) << dotted;
            EXPECT_EQ(traitsAlong(path), traits) << dotted;
            if (annotation.empty()) {
                auto last = path->getLastValue();
                auto constant = last ? last->asConstant() : nullptr;
                EXPECT_EQ(constant ? constant->getToken().lexeme : "<none>", value) << dotted;
            }
        }
    }
}

namespace {

// ".C<from>.C<from - 1>...C<to>": the bases a path passes through, top first.
std::string basesText(int from, int to) {
    std::string text;
    for (int i = from; i >= to; --i) {
        text += ".C" + std::to_string(i);
    }
    return text;
}

// An extends chain C0 .. C<depth - 1> whose base gives `v` and `w`; every
// level above writes an annotation, and C10 gives `w` again.
std::string annotatedChain(int depth) {
    std::string text = "C0:\n  v is Real: 7\n  w is Real: 1\n";
    for (int i = 1; i < depth; ++i) {
        text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n  .note: " + std::to_string(i) + "\n";
        if (i == 10) text += "  w: 2\n";
    }
    return text;
}

}  // namespace

TEST(SymbolTree, HoldersOfEveryLevelOfALongChainTakeTheirPathsThroughEveryBase) {
    // One holder per level, found from the deepest level up and from the top
    // down: each level's run of bases is one step more than the run of the
    // level below it.
    const int depth = 40;
    for (bool top_first : {false, true}) {
        SCOPED_TRACE(top_first ? "top first" : "base first");
        std::string text = annotatedChain(depth) + "M:\n";
        for (int k = 0; k < depth; ++k) {
            const std::string j = std::to_string(top_first ? depth - 1 - k : k);
            text += "  d" + j + " is C" + j + "\n";
        }
        TestContext test(text);
        ASSERT_TRUE(test.analyze("M").empty());
        for (int j = 0; j < depth; ++j) {
            const std::string holder = "d" + std::to_string(j);
            auto v = nodeAt(test, "M", {holder, "v"});
            auto w = nodeAt(test, "M", {holder, "w"});
            ASSERT_TRUE(v && w && v->get_max_path() && w->get_max_path()) << holder;
            EXPECT_EQ(valueText(v), "7") << holder;
            EXPECT_EQ(valueText(w), j >= 10 ? "2" : "1") << holder;
            EXPECT_EQ(v->get_max_path()->toString(), "M." + holder + basesText(j, 0) + ".v");
            EXPECT_EQ(w->get_max_path()->toString(), "M." + holder + basesText(j, j >= 10 ? 10 : 0) + ".w");
            EXPECT_EQ(v->get_max_path()->getOwnerPath()->toString(), "M." + holder);
        }
    }
}

namespace {

// A level of a long chain whose lines cannot be shared by the holders of the
// levels above it, and what a holder of such a level reads.
struct UnsharedLevel {
    const char* name;
    std::string lines;
    std::string v;
    std::string p;
    std::vector<error_code_t> errors;
};

}  // namespace

TEST(SymbolTree, HoldersOfEveryLevelAboveALevelThatIsNotSharedTakeItsLines) {
    // Levels above C10 take its lines through it: a nested line, an object
    // declared again, a value given twice or refused, a `becomes`. Levels
    // alternate a trait and an annotation; one holder per level, top first
    // and base first, each finds the same values and the same errors.
    const std::vector<UnsharedLevel> levels = {
        {"NestedLine", "  ob:\n    p: 3\n", "7", "3", {}},   {"DottedLine", "  ob.p: 4\n", "7", "4", {}},
        {"ObjectAgain", "  ob is P\n", "7", "1", {20006}},   {"ValueTwice", "  v: 8\n  v: 9\n", "8", "1", {20007}},
        {"RefusedValue", "  v: \"s\"\n", "7", "1", {20005}}, {"Becomes", "  v becomes Real: 6\n", "6", "1", {}},
    };
    const int depth = 30;
    const int unshared = 10;
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        std::string text = "P:\n  p is Real: 1\ntrait T:\n  t is Real: 5\nC0:\n  v is Real: 7\n  ob is P\n";
        for (int i = 1; i < depth; ++i) {
            text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n";
            text += i % 2 ? "  with T\n" : "  .note: " + std::to_string(i) + "\n";
            if (i == unshared) text += level.lines;
        }
        std::vector<std::vector<error_code_t>> codes;
        for (bool top_first : {true, false}) {
            SCOPED_TRACE(top_first ? "top first" : "base first");
            std::string holders = "M:\n";
            for (int k = 0; k < depth; ++k) {
                const std::string j = std::to_string(top_first ? depth - 1 - k : k);
                holders += "  d" + j + " is C" + j + "\n";
            }
            TestContext test(text + holders);
            ASSERT_TRUE(test.parseErrors().empty());
            codes.emplace_back();
            for (const auto& error : test.analyze("M")) codes.back().push_back(error.code);
            std::sort(codes.back().begin(), codes.back().end());
            for (int j = 0; j < depth; ++j) {
                const std::string holder = "d" + std::to_string(j);
                const bool above = j >= unshared;
                auto v = nodeAt(test, "M", {holder, "v"});
                ASSERT_TRUE(v && v->get_max_path()) << holder;
                EXPECT_EQ(valueText(v), above ? level.v : "7") << holder;
                EXPECT_EQ(v->get_max_path()->getOwnerPath()->toString(), "M." + holder);
                EXPECT_EQ(valueText(nodeAt(test, "M", {holder, "ob", "p"})), above ? level.p : "1") << holder;
                auto t = nodeAt(test, "M", {holder, "t"});
                EXPECT_EQ(t ? valueText(t) : "<none>", j >= 1 ? "5" : "<none>") << holder;
            }
        }
        // A fault of the level is told once, however many holders reach it.
        EXPECT_EQ(codes[0], level.errors);
        EXPECT_EQ(codes[1], level.errors);
    }
}

namespace {

// The lines of each level of a long chain whose base and middle levels
// write into an object (nested lines, which no holder shares), and what the
// holder of a level `j` reads of the chain's value `v` and the body that
// gives it.
struct LevelOverNestedLines {
    const char* name;
    std::string lines;  // "%" stands for the level's number
    bool own_value;     // each level above the base gives `v` its number
    bool trait;         // each level above the base takes the trait T
};

std::string levelLines(std::string lines, int level) {
    for (std::size_t at = lines.find('%'); at != std::string::npos; at = lines.find('%')) {
        lines.replace(at, 1, std::to_string(level));
    }
    return lines;
}

}  // namespace

TEST(SymbolTree, HoldersOfEveryLevelOverLevelsWithNestedLinesTakeThePathsOfTheWalk) {
    // The base and the levels `nested` write into the object `o` with
    // nested lines; holders of the levels above them take the lines of
    // the levels between as gathered and walk on from each nested level.
    // One holder per level, top first and base first: each finds the
    // value of the nearest level that gives one, through every base down
    // to it, as a walk of every body would.
    const std::vector<LevelOverNestedLines> levels = {
        {"Method", "  fn f%(a: Real) -> Real\n", false, false},
        {"Value", "  v: %\n", true, false},
        {"Trait", "  with T\n", false, true},
        {"TraitAndValue", "  with T\n  v: %\n", true, true},
        {"Narrowing", "  o becomes Q\n", false, false},
        {"OwnMember", "  w% is Real: %\n", false, false},
    };
    const int depth = 24;
    const std::vector<std::vector<int>> nested_levels = {{}, {12}, {8, 16}};
    for (const auto& level : levels) {
        for (const auto& nested : nested_levels) {
            SCOPED_TRACE(std::string(level.name) + ", " + std::to_string(nested.size()) +
                         " nested levels above the base");
            std::string text = "P:\n  p is Real: 1\nQ is P:\n  q is Real: 4\ntrait T:\n  t is Real: 5\n";
            text += "C0:\n  v is Real: 0\n  o is P:\n    p: 2\n";
            for (int i = 1; i < depth; ++i) {
                text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n" + levelLines(level.lines, i);
                if (std::find(nested.begin(), nested.end(), i) != nested.end()) {
                    text += "  o:\n    p: " + std::to_string(100 + i) + "\n";
                }
            }
            for (bool top_first : {true, false}) {
                SCOPED_TRACE(top_first ? "top first" : "base first");
                std::string holders = "M:\n";
                for (int k = 0; k < depth; ++k) {
                    const std::string j = std::to_string(top_first ? depth - 1 - k : k);
                    holders += "  d" + j + " is C" + j + "\n";
                }
                TestContext test(text + holders);
                ASSERT_TRUE(test.parseErrors().empty());
                EXPECT_TRUE(test.analyze("M").empty());
                for (int j = 0; j < depth; ++j) {
                    const std::string holder = "d" + std::to_string(j);
                    // The levels the walk passes, from the holder's down to `to`.
                    auto through = [&](int to) {
                        std::string path = "M." + holder;
                        for (int i = j; i >= to; --i) path += ".C" + std::to_string(i);
                        return path;
                    };
                    const int v_level = level.own_value ? j : 0;
                    auto v = nodeAt(test, "M", {holder, "v"});
                    ASSERT_TRUE(v && v->get_max_path()) << holder;
                    EXPECT_EQ(valueText(v), std::to_string(v_level)) << holder;
                    EXPECT_EQ(v->get_max_path()->toString(), through(v_level) + ".v") << holder;
                    int p_level = 0;
                    for (int i : nested) p_level = i <= j ? std::max(p_level, i) : p_level;
                    auto p = nodeAt(test, "M", {holder, "o", "p"});
                    ASSERT_TRUE(p && p->get_max_path()) << holder;
                    EXPECT_EQ(valueText(p), std::to_string(p_level == 0 ? 2 : 100 + p_level)) << holder;
                    EXPECT_EQ(p->get_max_path()->toString(), through(p_level) + ".o.p") << holder;
                    auto t = nodeAt(test, "M", {holder, "t"});
                    EXPECT_EQ(t ? valueText(t) : "<none>", level.trait && j >= 1 ? "5" : "<none>") << holder;
                    auto q = nodeAt(test, "M", {holder, "o", "q"});
                    const bool narrowed = std::string(level.name) == "Narrowing" && j >= 1;
                    EXPECT_EQ(q ? valueText(q) : "<none>", narrowed ? "4" : "<none>") << holder;
                    EXPECT_EQ(nodeAt(test, "M", {holder})->get_child_count(),
                              std::string(level.name) == "OwnMember" ? 2u + j : 2u + (level.trait && j >= 1))
                        << holder;
                }
            }
        }
    }
}

TEST(SymbolTree, HoldersOfLevelsOverABaseThatReachesACircleNameEveryBodyOnTheWay) {
    // The base writes into an object and holds a member of the top level
    // (its chain met again) or of a model in a circle of its own: each
    // holder's walk meets a model again, and the circle names every body
    // entered, those of the levels above the base too.
    const int depth = 5;
    for (bool own_chain : {true, false}) {
        SCOPED_TRACE(own_chain ? "the top level again" : "a circle of other models");
        std::string text = "P:\n  p is Real: 1\nR:\n  s is S\nS:\n  r is R\nC0:\n  o is P:\n    p: 2\n";
        text += own_chain ? "  back is C" + std::to_string(depth - 1) + "\n" : "  r is R\n";
        for (int i = 1; i < depth; ++i) {
            const std::string level = std::to_string(i);
            text += "C" + level + " is C" + std::to_string(i - 1) + ":\n  fn f" + level + "(a: Real) -> Real\n";
        }
        text += "M:\n";
        std::vector<CircleAt> expected;
        for (int j = depth - 1; j >= 0; --j) {
            text += "  d" + std::to_string(j) + " is C" + std::to_string(j) + "\n";
            std::string steps = "M";
            std::string path = "M.d" + std::to_string(j);
            for (int i = j; i >= 0; --i) steps += ", " + (path += ".C" + std::to_string(i));
            if (own_chain) {
                path += ".back";
                for (int i = depth - 1; i > j; --i) steps += ", " + (path += ".C" + std::to_string(i));
            } else {
                steps += ", " + (path += ".r.R");
                steps += ", " + (path += ".s.S");
            }
            expected.push_back({static_cast<line_t>(11 + 2 * (depth - 1) + (depth - j)), 3, steps});
        }
        TestContext test(text);
        ASSERT_TRUE(test.parseErrors().empty());
        EXPECT_EQ(circlesOf(test, "M"), expected);
    }
}

TEST(SymbolTree, RunsOfBasesKeepTheirModelsWhereLongChainsBranchAndJoin) {
    // Holders of models above a 30-deep chain whose runs of bases start,
    // end and join it at different levels, each in both orders.
    const std::string chain = annotatedChain(30);
    // D gives `v` itself and reaches down to C10 only; E, above the same
    // top, reaches down to the base; G joins the chain halfway down through
    // a model of its own; S and T are siblings on the top.
    const std::vector<std::string> models = {"D is C29:\n  v: 5\n", "E is C29:\n  .note: 0\n",
                                             "G0 is C20:\n  .note: 0\nG is G0:\n  .note: 0\n",
                                             "S is C29:\n  .note: 0\n", "T is C29:\n  .note: 0\n"};
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
        {"d", "5", "M.d.D.v", "M.d.D" + basesText(29, 10) + ".w"},
        {"e", "7", "M.e.E" + basesText(29, 0) + ".v", "M.e.E" + basesText(29, 10) + ".w"},
        {"g", "7", "M.g.G.G0" + basesText(20, 0) + ".v", "M.g.G.G0" + basesText(20, 10) + ".w"},
        {"s", "7", "M.s.S" + basesText(29, 0) + ".v", "M.s.S" + basesText(29, 10) + ".w"},
        {"t", "7", "M.t.T" + basesText(29, 0) + ".v", "M.t.T" + basesText(29, 10) + ".w"}};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "holders last first" : "holders in order");
        std::string holders = "M:\n";
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const std::string& name = std::get<0>(expected[reversed ? expected.size() - 1 - k : k]);
            std::string type = name == "g" ? "G" : std::string(1, static_cast<char>(name[0] - 'a' + 'A'));
            holders += "  " + name + " is " + type + "\n";
        }
        std::string text = chain;
        for (const auto& model : models) text += model;
        TestContext test(text + holders);
        ASSERT_TRUE(test.analyze("M").empty());
        for (const auto& [holder, v_value, v_path, w_path] : expected) {
            auto v = nodeAt(test, "M", {holder, "v"});
            auto w = nodeAt(test, "M", {holder, "w"});
            ASSERT_TRUE(v && w && v->get_max_path() && w->get_max_path()) << holder;
            EXPECT_EQ(valueText(v), v_value) << holder;
            EXPECT_EQ(valueText(w), "2") << holder;
            EXPECT_EQ(v->get_max_path()->toString(), v_path);
            EXPECT_EQ(w->get_max_path()->toString(), w_path);
        }
    }
}

TEST(SymbolTree, HoldersOfAChainShareTheBasesOnTheirValuePaths) {
    // The value is given at the base only; every level above writes a line
    // that does not give it (a method, an annotation).
    for (std::string line : {"  fn f", "  .note: "}) {
        SCOPED_TRACE(line);
        std::string text = "C0:\n  v is Real: 7\n";
        for (int i = 1; i < 6; ++i) {
            const std::string level = std::to_string(i);
            text += "C" + level + " is C" + std::to_string(i - 1) + ":\n" + line + level +
                    (line == "  fn f" ? "(a: Real) -> Real\n" : "\n");
        }
        TestContext test(text + "M:\n  d0 is C5\n  d1 is C5\n");
        ASSERT_TRUE(test.analyze("M").empty());
        auto first = nodeAt(test, "M", {"d0", "v"});
        auto second = nodeAt(test, "M", {"d1", "v"});
        ASSERT_TRUE(first && second);
        EXPECT_EQ(valueText(first), "7");
        EXPECT_EQ(valueText(second), "7");
        auto path = first->get_max_path();
        auto other = second->get_max_path();
        EXPECT_EQ(path->toString(), "M.d0.C5.C4.C3.C2.C1.C0.v");
        EXPECT_EQ(other->toString(), "M.d1.C5.C4.C3.C2.C1.C0.v");
        EXPECT_EQ(path->getOwnerPath()->toString(), "M.d0");
        // The bases are one run held by both paths, not a copy per holder.
        for (std::size_t i = 3; i + 1 < path->size(); ++i) {
            EXPECT_EQ(&path->elementAt(i), &other->elementAt(i)) << i;
        }
    }
}
