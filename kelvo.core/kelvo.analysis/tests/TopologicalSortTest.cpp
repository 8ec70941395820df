#include "AnalysisTestSupport.h"

#include <kelvo/Expression.h>
#include <kelvo/FindEdgesVisitor.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TopologicalSort.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace Kelvo;
using namespace Kelvo::Testing;

namespace {

struct Sorted {
    std::vector<std::string> order;
    std::vector<ErrorAt> errors;
    std::vector<TopoPathPtr> paths;
};

// Analyses the text with `model` chosen, sorts its assignments and returns the
// stored order as member path texts, with the errors the sort reported.
Sorted sortModel(TestContext& test, const std::string& model) {
    Sorted result;
    test.analyze(model);
    auto reporter = test.context.getErrorReporter();
    const std::size_t before = reporter->getErrorCount();
    Analysis::topologicalSort(test.model(model), test.last->getSymbolTree(), reporter);
    result.errors = errorsOf(*reporter, before);
    result.paths = test.model(model)->getTopologicalSort();
    for (auto& path : result.paths) result.order.push_back(path->toMemberPathString());
    return result;
}

TopoPathPtr pathNamed(const std::vector<TopoPathPtr>& paths, const std::string& text) {
    for (auto& path : paths)
        if (path->toMemberPathString() == text) return path;
    return nullptr;
}

}  // namespace

TEST(TopologicalSort, ValuesFollowWhatTheyReferTo) {
    TestContext test("M:\n  b is Real: a + 1\n  a is Real: 2\n");
    auto sorted = sortModel(test, "M");
    EXPECT_TRUE(sorted.errors.empty());
    EXPECT_EQ(sorted.order, (std::vector<std::string>{"M.a", "M.b"}));
}

TEST(TopologicalSort, IndependentPathsComeOutInReverseTreeOrder) {
    TestContext test("M:\n  a is Real: 1\n  b is Real: 2\n  c is Real: 3\n");
    EXPECT_EQ(sortModel(test, "M").order, (std::vector<std::string>{"M.c", "M.b", "M.a"}));
}

TEST(TopologicalSort, ChainOfDependencies) {
    TestContext test("N:\n  p is Real: 1\nM:\n  d is Real: c * 2\n  c is Real: n.p\n  n is N\n");
    auto sorted = sortModel(test, "M");
    EXPECT_TRUE(sorted.errors.empty());
    EXPECT_EQ(sorted.order, (std::vector<std::string>{"M.n.p", "M.c", "M.d"}));
}

TEST(TopologicalSort, SelfReferenceIsACycle) {
    TestContext test("M:\n  a is Real: a + 1\n  b is Real: 1\n");
    auto sorted = sortModel(test, "M");
    EXPECT_EQ(sorted.errors, (std::vector<ErrorAt>{{20008, 1, 1}}));
    EXPECT_EQ(sorted.order, (std::vector<std::string>{"M.b", "M.a"}));
    EXPECT_FALSE(pathNamed(sorted.paths, "M.a")->isEvaluable());
    EXPECT_TRUE(pathNamed(sorted.paths, "M.b")->isEvaluable());
}

TEST(TopologicalSort, CycleListsEveryLeftOverPathInTreeOrder) {
    TestContext test("M:\n  a is Real: b\n  b is Real: a\n  c is Real: a\n  d is Real: 1\n");
    test.analyze("M");
    auto reporter = test.context.getErrorReporter();
    const std::size_t before = reporter->getErrorCount();
    Analysis::topologicalSort(test.model("M"), test.last->getSymbolTree(), reporter);
    ASSERT_EQ(reporter->getErrorCount(), before + 1);
    auto error = std::dynamic_pointer_cast<CycleFoundError>(reporter->getErrors().back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getModelName(), "M");
    EXPECT_EQ(error->getCyclicNodesAsString(), "M.a, M.b, M.c");
    std::vector<std::string> order;
    for (auto& path : test.model("M")->getTopologicalSort()) order.push_back(path->toMemberPathString());
    EXPECT_EQ(order, (std::vector<std::string>{"M.d", "M.a", "M.b", "M.c"}));
}

TEST(TopologicalSort, WriteThroughAReference) {
    TestContext test("N:\n  x is Real: 1\nM:\n  n is N\n  a is N: n\n  a.x: 3\n");
    auto sorted = sortModel(test, "M");
    EXPECT_EQ(sorted.errors, (std::vector<ErrorAt>{{20019, 6, 3}}));
    auto error = std::dynamic_pointer_cast<ReferencesAreReadOnly>(test.context.getErrorReporter()->getErrors().back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getStringParameter(), "M.a");
}

// Neighbouring paths share what is known of their common leading elements:
// every write through the same reference is still reported, in tree order,
// and a plain object beside it is not.
TEST(TopologicalSort, EveryWriteThroughAReferenceIsReported) {
    TestContext test(
        "N:\n  x is Real: 1\n  y is Real: 2\nM:\n  n is N\n  a is N: n\n  a.x: 3\n  a.y: 4\n"
        "  b is N\n  b.x: 5\n  c is N: b\n  c.y: 6\n");
    auto sorted = sortModel(test, "M");
    EXPECT_EQ(sorted.errors, (std::vector<ErrorAt>{{20019, 7, 3}, {20019, 8, 3}, {20019, 12, 3}}));
    std::vector<std::string> references;
    for (auto& error : test.context.getErrorReporter()->getErrors())
        if (auto read_only = std::dynamic_pointer_cast<ReferencesAreReadOnly>(error))
            references.push_back(read_only->getStringParameter());
    EXPECT_EQ(references, (std::vector<std::string>{"M.a", "M.a", "M.c"}));
}

// A write through a reference stays in the order, reported once at the
// first reference along it and left out of evaluation; the paths beside it
// and the reference's own path are evaluated.
TEST(TopologicalSort, AWriteThroughAReferenceIsLeftOutOfEvaluation) {
    TestContext test(
        "Q:\n  x is Real: 1\nN:\n  q is Q\n  r is Q: q\nM:\n  n is N\n  xs is N[]: [n]\n  a is N: xs[0]\n"
        "  a.r.x: 3\n  a:\n    .tag: 1\n  b is Real: 2\n");
    auto sorted = sortModel(test, "M");
    EXPECT_EQ(sorted.errors, (std::vector<ErrorAt>{{20019, 10, 3}, {20012, 12, 6}}));
    for (const char* refused : {"M.a.r.x", "M.a.tag"}) {
        ASSERT_TRUE(pathNamed(sorted.paths, refused)) << refused;
        EXPECT_FALSE(pathNamed(sorted.paths, refused)->isEvaluable()) << refused;
    }
    for (const char* kept : {"M.a", "M.xs", "M.b"}) {
        ASSERT_TRUE(pathNamed(sorted.paths, kept)) << kept;
        EXPECT_TRUE(pathNamed(sorted.paths, kept)->isEvaluable()) << kept;
    }
}

TEST(TopologicalSort, EmptyModelsFirstAnnotationsLast) {
    TestContext test("E\nM:\n  .unit: \"m\"\n  e is E\n  x is Real: 1\n");
    auto sorted = sortModel(test, "M");
    EXPECT_TRUE(sorted.errors.empty());
    ASSERT_EQ(sorted.order.size(), 3u);
    EXPECT_EQ(sorted.order[0], "M.e");
    EXPECT_EQ(sorted.order[1], "M.x");
    EXPECT_EQ(sorted.order[2], "M.unit");
}

// The sort takes the max paths and the annotation paths from one walk of the
// tree: each list holds the same paths in the same order as its own walk,
// with annotations on the model, on members at several depths and several
// on one symbol, beside members of empty and of nested models.
TEST(TopologicalSort, OneWalkCollectsBothPathListsInTreeOrder) {
    const char* texts[] = {
        "M:\n  a is Real: 1\n",
        "E\nM:\n  .unit: \"m\"\n  e is E\n  x is Real: 1\n",
        "E\nB:\n  y is Int: 1\n  .doc: \"b\"\nA:\n  b is B\n  z is Real: 2\nM:\n  .unit: \"m\"\n  .tag: 2\n"
        "  a is A:\n    .doc: \"a\"\n    b:\n      .tag: 1\n      .unit: \"s\"\n  e is E:\n    .doc: \"e\"\n"
        "  a.b.y: 3\n  w is Real: a.z\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TestContext test(text);
        test.analyze("M");
        auto tree = test.last->getSymbolTree();
        ASSERT_TRUE(tree);
        std::vector<TopoPathPtr> max_paths;
        std::vector<TopoPathPtr> annotation_paths;
        tree->collect_all_max_and_annotation_paths(max_paths, annotation_paths);
        EXPECT_EQ(max_paths, tree->collect_all_max_paths());
        EXPECT_EQ(annotation_paths, tree->collect_all_annotation_paths());
        EXPECT_FALSE(max_paths.empty());
    }
}

// A member of an empty model declared below another member names each
// member once, whether its line is dotted or stands in a block.
TEST(TopologicalSort, AnEmptyModelsMemberBelowAnotherNamesEachMemberOnce) {
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"E\nA:\n  x is Int: 1\nM:\n  a is A\n  a.e is E\n", "M.a.e"},
        {"E\nB:\n  y is Int: 1\nA:\n  b is B\nM:\n  a is A\n  a.b.e is E\n", "M.a.b.e"},
        {"E\nB:\n  y is Int: 1\nA:\n  b is B\nM:\n  a is A\n  a:\n    b.e is E\n", "M.a.b.e"},
        {"E\nA:\n  x is Int: 1\nM:\n  a is A:\n    e is E\n", "M.a.e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestContext test(c.text);
        auto sorted = sortModel(test, "M");
        EXPECT_TRUE(sorted.errors.empty());
        ASSERT_FALSE(sorted.order.empty());
        EXPECT_EQ(sorted.order.front(), c.path);
    }
}

TEST(TopologicalSort, ModelWithoutAssignments) {
    TestContext test("E\nM:\n  e is E\n");
    EXPECT_EQ(sortModel(test, "M").order, (std::vector<std::string>{"M.e"}));
}

TEST(TopologicalSort, OuterTypesAreSet) {
    TestContext test("N:\n  p is Real: 1\nM:\n  n is N\n");
    auto sorted = sortModel(test, "M");
    auto path = pathNamed(sorted.paths, "M.n.p");
    ASSERT_TRUE(path);
    std::vector<std::string> types;
    for (auto& element : path->getElements())
        if (element.isMember()) types.push_back(element.outer_type ? element.outer_type->toString() : "<none>");
    EXPECT_EQ(types, (std::vector<std::string>{"N", "Real"}));
}

// The sort walks neighbouring paths once for their outer types: every path
// must still get the types the tree gives for it alone.
TEST(TopologicalSort, OuterTypesAreTheTreesOuterTypes) {
    TestContext test(
        "trait Named:\n  name is String: \"n\"\nconst K:\n  k is Real: 1\ng is Real: K.k\n"
        "N2:\n  r is Real: 2\nN:\n  p is Real: 1\n  q is N2\n  .unit: \"u\"\n"
        "B:\n  w is Real: 1\nM is B:\n  with Named\n  .unit: \"m\"\n  n is N\n  n.p: 3\n  n.q.r: 4\n"
        "  o is N\n  m is N: n\n  x is Real: g + n.q.r\n  w: 2\n");
    auto sorted = sortModel(test, "M");
    auto tree = test.last->getSymbolTree();
    ASSERT_TRUE(tree);
    std::size_t checked = 0;
    for (auto& path : sorted.paths) {
        auto expected = tree->get_outer_types(path);
        ASSERT_EQ(expected.size(), path->getMemberCount()) << path->toString();
        std::vector<TypePtr> types;
        for (auto& element : path->getElements())
            if (element.isMember()) types.push_back(element.outer_type);
        EXPECT_EQ(types, expected) << path->toString();
        ++checked;
    }
    EXPECT_GE(checked, 12u);
}

// Holders of models deep in a chain of bases reach the members of its base
// through a run of type steps they share with each other: writes through a
// reference the base holds are reported at each line, whatever level is
// held and however long the run (listed in place or held in a store of the
// chain), and every path takes the outer types the tree gives it alone.
TEST(TopologicalSort, HoldersOfModelsDeepInAChainOfBases) {
    for (int levels : {3, 20}) {
        SCOPED_TRACE(levels);
        std::string text = "N:\n  x is Real: 1\n  y is Real: 2\nC0:\n  n is N\n  a is N: n\n";
        for (int i = 1; i < levels; ++i) {
            text += "C" + std::to_string(i) + " is C" + std::to_string(i - 1) + ":\n  v" + std::to_string(i) +
                    " is Real: " + std::to_string(i) + "\n";
        }
        const std::string top = "C" + std::to_string(levels - 1);
        const std::string middle = "C" + std::to_string(levels / 2);
        text += "M:\n  d0 is " + top + "\n  d0.a.x: 3\n  d1 is " + top + "\n  d1.n.x: 4\n  d2 is " + middle +
                "\n  d2.a.y: 5\n  d3 is " + top + "\n  d3.a:\n    .tag: 1\n";
        TestContext test(text);
        auto sorted = sortModel(test, "M");
        const line_t m = static_cast<line_t>(2 * levels + 5);
        EXPECT_EQ(sorted.errors, (std::vector<ErrorAt>{{20019, m + 2, 6}, {20019, m + 6, 6}, {20012, m + 9, 6}}));
        for (const char* refused : {"M.d0.a.x", "M.d2.a.y"}) {
            ASSERT_TRUE(pathNamed(sorted.paths, refused)) << refused;
            EXPECT_FALSE(pathNamed(sorted.paths, refused)->isEvaluable()) << refused;
        }
        for (const char* kept : {"M.d1.n.x", "M.d0.a", "M.d3.v1"}) {
            ASSERT_TRUE(pathNamed(sorted.paths, kept)) << kept;
            EXPECT_TRUE(pathNamed(sorted.paths, kept)->isEvaluable()) << kept;
        }
        auto tree = test.last->getSymbolTree();
        ASSERT_TRUE(tree);
        for (auto& path : sorted.paths) {
            std::vector<TypePtr> types;
            for (auto& element : path->getElements())
                if (element.isMember()) types.push_back(element.outer_type);
            EXPECT_EQ(types, tree->get_outer_types(path)) << path->toString();
        }
    }
}

TEST(TopologicalSort, EdgesAreDroppedAfterTheSort) {
    TestContext test("M:\n  a is Real: b\n  b is Real: a\n");
    auto sorted = sortModel(test, "M");
    for (auto& path : sorted.paths) EXPECT_TRUE(path->getDependents().empty());
}

// The edges themselves, before any sort.
TEST(FindEdgesVisitor, CallsInitializersAndMemberAccesses) {
    TestContext test(
        "Lib:\n  k is Real: 1\n  static fn make(v: Real) -> Real\n  fn inst(v: Real) -> Real\n"
        "N:\n  a is Real: 1\nM:\n  l is Lib\n  x is Real: 1\n  s is Real: Lib.make(x)\n  i is Real: l.inst(x)\n"
        "  n is N: {x}\n  q is Real: l.k.nothing\n");
    test.analyze("M");
    auto tree = test.last->getSymbolTree();
    ASSERT_TRUE(tree);
    auto paths = tree->collect_all_max_paths();
    FindEdgesVisitor visitor(tree);
    for (auto& path : paths) visitor.findEdgesOf(path);

    auto dependents_of = [&](const std::string& name) {
        std::vector<std::string> out;
        auto path = pathNamed(paths, name);
        if (!path) return std::vector<std::string>{"<missing " + name + ">"};
        for (auto& p : paths)
            if (path->getDependents().count(p)) out.push_back(p->toMemberPathString());
        return out;
    };
    // An initializer's elements read as the same expressions elsewhere.
    EXPECT_EQ(dependents_of("M.x"), (std::vector<std::string>{"M.s", "M.i", "M.n"}));
    EXPECT_EQ(dependents_of("M.l.k"), (std::vector<std::string>{"M.i", "M.q"}));  // static call: no object edge
    for (auto& path : paths) path->getDependents().clear();
}

// The sort keeps the edges in a list: the list must name the same pairs as the
// dependent sets do, once the self edge of a model reference is left out.
TEST(FindEdgesVisitor, RecordedEdgesAreTheEdgesOfTheDependentSets) {
    TestContext test(
        "N:\n  a is Real: 1\n  b is Real: a + 1\nM:\n  x is Real: 1\n  n is N: {x}\n  m is N\n"
        "  y is Real: n.b + m.a + x\n  z is Real: y * y\n  r is N: m\n  s is Real: s + 1\n");
    test.analyze("M");
    auto tree = test.last->getSymbolTree();
    ASSERT_TRUE(tree);
    auto paths = tree->collect_all_max_paths();
    using Pair = std::pair<std::string, std::string>;

    std::set<Pair> from_sets;
    {
        FindEdgesVisitor visitor(tree);
        for (auto& path : paths) {
            visitor.findEdgesOf(path);
            visitor.linkExtensions(path);
        }
        for (auto& path : paths)
            for (auto& dependent : path->getDependents())
                from_sets.emplace(path->toMemberPathString(), dependent->toMemberPathString());
        for (auto& path : paths) path->getDependents().clear();
    }

    std::set<Pair> recorded;
    {
        std::vector<FindEdgesVisitor::Edge> edges;
        FindEdgesVisitor visitor(tree);
        visitor.recordEdgesInto(&edges);
        for (auto& path : paths) {
            visitor.findEdgesOf(path);
            visitor.linkExtensions(path);
        }
        for (auto& edge : edges) {
            auto value = edge.earlier->getLastValue();
            if (edge.earlier == edge.later && value && value->isModelReference()) continue;
            recorded.emplace(edge.earlier->toMemberPathString(), edge.later->toMemberPathString());
        }
        for (auto& path : paths) EXPECT_TRUE(path->getDependents().empty());
    }
    EXPECT_FALSE(from_sets.empty());
    EXPECT_TRUE(from_sets.count({"M.y", "M.z"}));
    EXPECT_TRUE(from_sets.count({"M.s", "M.s"}));
    EXPECT_EQ(recorded, from_sets);
}

// A dependency put on a path before the sort is ordered like a found one.
TEST(TopologicalSort, DependentsRecordedBeforeTheSortCount) {
    TestContext test("M:\n  a is Real: 1\n  b is Real: 2\n");
    test.analyze("M");
    auto paths = test.last->getSymbolTree()->collect_all_max_paths();
    auto a = pathNamed(paths, "M.a");
    auto b = pathNamed(paths, "M.b");
    ASSERT_TRUE(a && b);
    a->addDependent(b);
    auto reporter = test.context.getErrorReporter();
    const std::size_t before = reporter->getErrorCount();
    Analysis::topologicalSort(test.model("M"), test.last->getSymbolTree(), reporter);
    EXPECT_TRUE(errorsOf(*reporter, before).empty());
    std::vector<std::string> order;
    for (auto& path : test.model("M")->getTopologicalSort()) order.push_back(path->toMemberPathString());
    EXPECT_EQ(order, (std::vector<std::string>{"M.a", "M.b"}));
    EXPECT_TRUE(a->getDependents().empty());
}
