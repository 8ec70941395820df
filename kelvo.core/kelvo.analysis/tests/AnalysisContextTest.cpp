/*
 * Tests of the analysis context's namespace handling and queries, built on the shared test
 * support. `path` and `arrayPath` turn dotted text into identifier tokens, and `CachedContext`
 * builds a context whose namespace lookups are cached but whose other analysis steps have not run.
 * Sources are given as text, a name, a namespace and, where it matters, a bundle name. Some tests
 * run the full analysis through `TestContext::analyze` and others only create the context. Those
 * that need it change the document list before creating the context, or change members after the
 * analysis.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/ArrayType.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kelvo;
using namespace Kelvo::Testing;
using Kelvo::Analysis::AnalysisContext;
using Kelvo::Analysis::BundleLookup;

namespace {

std::vector<Token> path(const std::string& dotted) {
    std::vector<Token> tokens;
    std::size_t start = 0;
    for (;;) {
        auto dot = dotted.find('.', start);
        auto part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        tokens.emplace_back(TokenType::Identifier, part, 1, static_cast<col_t>(start + 1));
        // Breaking only after the push keeps the part after the last dot, or the whole text when
        // there is no dot.
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return tokens;
}

// Appends `depth` bracket pairs after the name at fixed columns 20 and 21, so ("Real", 2) gives
// Real [ ] [ ], an array of arrays of Real.
std::vector<Token> arrayPath(const std::string& dotted, int depth) {
    auto tokens = path(dotted);
    for (int i = 0; i < depth; ++i) {
        tokens.emplace_back(TokenType::LeftBracket, "[", 1, 20);
        tokens.emplace_back(TokenType::RightBracket, "]", 1, 21);
    }
    return tokens;
}

// An analysis context over the given texts after namespace caching and owning
// links, without the rest of the analysis.
struct CachedContext {
    // `test` is declared before `context`, so it is built first. The context is then created and
    // its namespace lookups cached, and nothing else runs.
    explicit CachedContext(const std::vector<SourceText>& sources) : test(sources) {
        test.context.createAnalysisContext();
        context = test.context.getAnalysisContext();
        context->cacheNsLookups();
    }
    TestContext test;
    std::shared_ptr<AnalysisContext> context;
};

}  // namespace

// Each case lists the prefixes under which the target namespace sees the source's members. Same
// namespace A.B gives "", "B" and "A.B". Sibling A.C gives "C" and "A.C". Parent A gives "" and
// "A". The root source gives "" alone. A root or unrelated target gives only the full path.
TEST(AnalysisContextTest, ResolveNsPathsTable) {
    struct Case {
        std::string target, source;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"A.B", "A.C", {"C", "A.C"}}, {"A.B", "A.B", {"", "B", "A.B"}}, {"A.B", "A", {"", "A"}}, {"A.B", "", {""}},
        {"", "A.B", {"A.B"}},         {"A.B", "X.Y", {"X.Y"}},
    };
    // An empty bundle list is enough, since both documents are passed to `resolveNsPaths`
    // directly.
    AnalysisContext context({}, std::make_shared<ErrorReporter>());
    for (const auto& c : cases) {
        auto target = parseText("M", "t", c.target);
        auto source = parseText("M", "s", c.source);
        EXPECT_EQ(context.resolveNsPaths(*target, *source), c.paths) << c.target << " <- " << c.source;
    }
}

TEST(AnalysisContextTest, NamespaceLookupsByRelativeAndQualifiedPaths) {
    CachedContext cached({{"Wheel", "ab", "A.B"}, {"Gear", "ac", "A.C"}, {"Top", "a", "A"}, {"Free", "e", ""}});
    auto ab = cached.test.document(0);
    auto root = cached.test.document(3);
    auto& context = *cached.context;
    struct Case {
        DocPtr doc;
        std::string key;
        std::string model;  // empty: not found
    };
    // From A.B, the sibling A.C's Gear needs C or A.C in front, while the parent's Top and the
    // root's Free are found bare. From the root document, only the fully qualified path reaches
    // Wheel.
    const std::vector<Case> cases = {
        {ab, "Wheel", "Wheel"},       {ab, "B.Wheel", "Wheel"}, {ab, "A.B.Wheel", "Wheel"}, {ab, "C.Gear", "Gear"},
        {ab, "A.C.Gear", "Gear"},     {ab, "Gear", ""},         {ab, "Top", "Top"},         {ab, "A.Top", "Top"},
        {root, "A.B.Wheel", "Wheel"}, {root, "Wheel", ""},      {root, "B.Wheel", ""},      {ab, "Free", "Free"},
    };
    for (const auto& c : cases) {
        auto found = context.findModelDeclaration(*c.doc, path(c.key));
        if (c.model.empty()) {
            EXPECT_EQ(found, nullptr) << c.key;
        } else {
            ASSERT_NE(found, nullptr) << c.key;
            EXPECT_EQ(found->getName(), c.model) << c.key;
        }
    }
}

// Both document orders are tried to show the result does not depend on which clashing Body is
// listed first.
TEST(AnalysisContextTest, ClashingNamesPreferTheCloserNamespace) {
    for (bool x_first : {true, false}) {
        std::vector<SourceText> sources = {{"Body:\n  a is Real: 1\n", "x", "X"},
                                           {"Body:\n  b is Real: 1\n", "a", "A"}};
        if (!x_first) std::swap(sources[0], sources[1]);
        sources.push_back({"M", "ab", "A.B"});
        sources.push_back({"N", "cd", "C.D"});
        CachedContext cached(sources);
        auto ab = cached.test.document(2);
        auto cd = cached.test.document(3);
        // From A.B, a bare Body must be A's, the one with member b, because A is on the way up
        // from A.B and X is not.
        auto body = cached.context->findModelDeclaration(*ab, path("Body"));
        ASSERT_NE(body, nullptr);
        // The lookup succeeds before owning links exist, because `CachedContext` runs only the
        // caching.
        EXPECT_EQ(body->getOwningDocument(), nullptr);  // owning links are not set yet
        EXPECT_EQ(body->getNameToken().line, 1);
        EXPECT_NE(body->findFirstMemberWithType("b"), nullptr) << "x_first=" << x_first;
        // From C.D, neither A nor X is an enclosing namespace, so a bare Body is not found and
        // each Body needs its qualifier.
        EXPECT_EQ(cached.context->findModelDeclaration(*cd, path("Body")), nullptr);
        EXPECT_NE(cached.context->findModelDeclaration(*cd, path("X.Body"))->findFirstMemberWithType("a"), nullptr);
        EXPECT_NE(cached.context->findModelDeclaration(*cd, path("A.Body"))->findFirstMemberWithType("b"), nullptr);
    }
}

// Two documents in A.B each reach both their own and the other's members, bare and fully
// qualified.
TEST(AnalysisContextTest, SameNamespaceDocumentsShareTheirCache) {
    CachedContext cached({{"P", "1", "A.B"}, {"Q", "2", "A.B"}});
    for (std::size_t i = 0; i < 2; ++i) {
        auto doc = cached.test.document(i);
        EXPECT_NE(cached.context->findModelDeclaration(*doc, path("P")), nullptr);
        EXPECT_NE(cached.context->findModelDeclaration(*doc, path("Q")), nullptr);
        EXPECT_NE(cached.context->findModelDeclaration(*doc, path("A.B.Q")), nullptr);
    }
}

TEST(AnalysisContextTest, FindTypeGivesPrimitivesArraysAndModels) {
    CachedContext cached({{"Real:\n  x is Int: 1\nv is Real: 2\n", "d", ""}});
    auto doc = cached.test.document(0);
    auto& context = *cached.context;
    // The primitives are compared by pointer, so `findType` must return the context's own
    // instances.
    EXPECT_EQ(context.findType(*doc, path("Real")), context.primitive_type_real());
    EXPECT_EQ(context.findType(*doc, path("Int")), context.primitive_type_int());
    EXPECT_EQ(context.findType(*doc, path("Bool")), context.primitive_type_bool());
    EXPECT_EQ(context.findType(*doc, path("String")), context.primitive_type_string());
    auto array = context.findType(*doc, arrayPath("Real", 1));
    ASSERT_NE(array, nullptr);
    ASSERT_TRUE(array->isArrayType());
    auto nested = context.findType(*doc, arrayPath("Real", 2));
    ASSERT_NE(nested, nullptr);
    // The depth-2 array is checked by its text against an array wrapped around the depth-1 result.
    EXPECT_EQ(nested->toString(), ArrayType::create(array)->toString());
    EXPECT_EQ(context.findType(*doc, arrayPath("Nope", 1)), nullptr);
    // A variable names no type.
    EXPECT_EQ(context.findType(*doc, path("v")), nullptr);
    // `v` is a variable, so neither `findType` nor `findModelDeclaration` resolves it.
    EXPECT_EQ(context.findModelDeclaration(*doc, path("v")), nullptr);
    // Deep array nesting must not exhaust the stack.
    EXPECT_NE(context.findType(*doc, arrayPath("Int", 100000)), nullptr);
}

// Both documents are in namespace A but in bundles "one" and "two". Wheel, declared in each,
// counts 2 under "A.Wheel", and M's member n has no top-level entry.
TEST(AnalysisContextTest, CountsAndRootsOverAllBundles) {
    TestContext test({{"Wheel\nc is Real: 1\n", "1", "A", "one"},
                      {"Wheel\nconst K:\n  x is Real: 1\nM:\n  n is Real: 1\nOther\nd is Real: 2\n", "2", "A", "two"}});
    test.analyze();
    auto context = test.last;
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->getBundles().size(), 2u);
    EXPECT_EQ(context->getBundles()[1].bundle_name, "two");
    auto counts = context->countSymbols();
    EXPECT_EQ(counts["A.Wheel"], 2u);
    EXPECT_EQ(counts["A.M"], 1u);
    EXPECT_EQ(counts.count("A.n"), 0u);
    auto roots = context->findTopoNodesFor(test.model("M"));
    std::vector<std::string> names;
    for (auto& root : roots) {
        if (auto model = root->asModelDeclaration()) names.push_back(model->getName());
        else names.push_back(root->asVarAssignment()->getSegmentsAsString());
    }
    // The roots follow document order: c from the first document, then K, M and d from the second.
    // Wheel and Other are absent from the expected list.
    EXPECT_EQ(names, (std::vector<std::string>{"c", "K", "M", "d"}));
    auto k_roots = context->findTopoNodesFor(test.model("K"));
    // The model asked about appears exactly once among its own roots.
    EXPECT_EQ(std::count(k_roots.begin(), k_roots.end(), test.model("K")), 1);
}

// A document listed again (here before and after another) gives its roots
// once, where it is first listed.
TEST(AnalysisContextTest, RootsOfADocumentListedTwiceComeOnceInFirstOrder) {
    TestContext test({{"a is Real: 1\nconst K:\n  x is Real: 1\nb is Real: 2\n", "one.kelvo"},
                      {"c is Real: 3\nM:\n  y is Real: 1\n", "two.kelvo"}});
    auto& documents = test.context.getDocuments();
    // After the two pushes the list reads one, two, one, two: `documents[1]` is still the second
    // document when it is pushed.
    documents.push_back(documents.front());
    documents.push_back(documents[1]);
    // The context is created after the pushes, so it sees all four entries. The expected roots
    // still list each document's members once, in first-listed order.
    test.context.createAnalysisContext();
    std::vector<std::string> names;
    for (auto& root : test.context.getAnalysisContext()->findTopoNodesFor(test.model("M"))) {
        if (auto model = root->asModelDeclaration()) names.push_back(model->getName());
        else names.push_back(root->asVarAssignment()->getSegmentsAsString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "K", "b", "c", "M"}));
}

// Names are counted with the namespace of the document that owns the member,
// wherever it is listed: a model listed again in another document counts
// under its own namespace. A variable of a document without a namespace
// counts with a leading dot, a model without one.
TEST(AnalysisContextTest, SymbolsCountUnderTheirOwningNamespace) {
    TestContext test({{"g is Real: 1\nM\n", "one.kelvo"}, {"h is Real: 2\nN\n", "two.kelvo", "A.B"}});
    test.analyze();
    // Pushing N into the root document after the analysis makes it listed twice. Both listings
    // count under A.B, its owning namespace, giving "A.B.N" a count of 2.
    test.document(0)->getMembers().push_back(test.model("N"));
    auto counts = test.last->countSymbols();
    EXPECT_EQ(counts, (std::unordered_map<std::string, std::size_t>{{".g", 1}, {"M", 1}, {"A.B.h", 1}, {"A.B.N", 2}}));
}

TEST(AnalysisContextTest, MemberPathWalk) {
    TestContext test("Inner:\n  r is Real: 1\nOuter:\n  a is Inner\n  x is Real: 2\n");
    test.analyze();
    auto& context = *test.last;
    auto outer = test.model("Outer");
    // The two-segment path a.r resolves to two results.
    EXPECT_EQ(context.findTypeOf(path("a.r"), *outer).size(), 2u);
    EXPECT_TRUE(context.findTypeOf(path("x.b"), *outer).empty());
    // For x.b the reported token is x, for a.q it is q, and for the fully resolvable a.r it is the
    // last segment, r.
    EXPECT_EQ(AnalysisContext::findFirstMissingType(path("x.b"), *outer).lexeme, "x");
    EXPECT_EQ(AnalysisContext::findFirstMissingType(path("a.q"), *outer).lexeme, "q");
    EXPECT_EQ(AnalysisContext::findFirstMissingType(path("a.r"), *outer).lexeme, "r");
}

// With Int operands, the Real,Real overload is returned rather than the exact Int,Int one because
// it comes first among the overloads that accept.
TEST(AnalysisContextTest, OperatorSearchTakesTheFirstAcceptingOverload) {
    TestContext test(
        "operator + (a: Real, b: Real, c: Real) -> Real\n"
        "operator + (a: Real, b: Real) -> Real\n"
        "operator + (a: Int, b: Int) -> Int\n"
        "operator - (a: Int) -> Int\n");
    test.analyze();
    auto& context = *test.last;
    // The three-parameter overload is rejected and removed by the analysis.
    auto members = test.document(0)->getMembers();
    // Three members remain because the analysis removes the three-parameter overload. That leaves
    // Real,Real at index 0, Int,Int at 1 and unary minus at 2.
    ASSERT_EQ(members.size(), 3u);
    auto found = context.findBinaryOperator(TokenType::Plus, context.primitive_type_int(),
                                            context.primitive_type_int());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getParameters().size(), 2u);
    EXPECT_EQ(found, members[0]);
    EXPECT_EQ(context.findBinaryOperator(TokenType::Star, context.primitive_type_int(), context.primitive_type_int()),
              nullptr);
    EXPECT_EQ(context.findUnaryOperator(TokenType::Minus, context.primitive_type_int()), members[2]);
    EXPECT_EQ(context.findUnaryOperator(TokenType::Plus, context.primitive_type_int()), nullptr);
}

// Documents 0 and 1 share namespace A across different bundles, so x is found twice from document
// 0. Document 2, in A.B, finds only its own x.
TEST(AnalysisContextTest, MembersInAllDocumentsOfTheSameNamespace) {
    TestContext test({{"x is Real: 1\n", "1", "A", "one"},
                      {"x is Real: 2\n", "2", "A", "two"},
                      {"x is Real: 3\n", "3", "A.B", "one"}});
    test.context.createAnalysisContext();
    auto context = test.context.getAnalysisContext();
    Token x(TokenType::Identifier, "x", 1, 1);
    EXPECT_EQ(context->findMembersInAllDocuments(x, *test.document(0)).size(), 2u);
    EXPECT_EQ(context->findMembersInAllDocuments(x, *test.document(2)).size(), 1u);
}

// `release` empties what the context reports, yet each model's owning-document link outlives both
// the context and the test context.
TEST(AnalysisContextTest, ReleaseLeavesBindingsInPlace) {
    TestContext test("M:\n  x is Real: 1\n");
    test.analyze();
    auto model = test.model("M");
    ASSERT_NE(model->getOwningDocument(), nullptr);
    auto context = test.context.getAnalysisContext();
    context->release();
    EXPECT_TRUE(context->findAllDocuments().empty());
    EXPECT_TRUE(context->countSymbols().empty());
    test.last.reset();
    context.reset();
    test.context.release();
    EXPECT_NE(model->getOwningDocument(), nullptr);
}

// The context is built straight from one bundle holding one document entry. The document's cached
// lookup is checked while the context lives and again after it has been destroyed at the end of
// the block.
TEST(AnalysisContextTest, DestructionUnbindsItsDocuments) {
    auto doc = parseText("M:\n  x is Real: 1\n");
    auto entry = std::make_shared<DocumentContext>();
    entry->document = doc;
    {
        auto context = std::make_shared<AnalysisContext>(std::vector<BundleLookup>{{"b", {entry}}},
                                                         std::make_shared<ErrorReporter>());
        context->cacheNsLookups();
        EXPECT_NE(doc->nsLookup("M"), nullptr);
    }
    EXPECT_EQ(doc->nsLookup("M"), nullptr);
}

// The shared lookup must agree with filling a document's cache key by key:
// each source offers its named members under every path the target resolves
// to it, in document then member order; clashes and duplicates included.
TEST(AnalysisContextTest, LookupsAgreeWithCachingEveryKeyInOrder) {
    // A reference document is filled key by key in document, then member, then prefix order. The
    // shared cache must return the same pointer for every key, including the misses in the fixed
    // list, the two Dup models in A.B and the g variables in several namespaces.
    const std::string body = "Body:\n  a is Real: 1\n";
    CachedContext cached({{body + "Dup:\n  d is Real: 1\n", "ab1", "A.B"},
                          {"Dup:\n  e is Real: 2\ng is Real: 1\n", "ab2", "A.B"},
                          {body + "g is Real: 2\n", "a", "A"},
                          {body + "C:\n  c is Real: 1\n", "ac", "A.C"},
                          {body + "B:\n  b is Real: 1\n", "xb", "X.B"},
                          {"g is Real: 3\nFree:\n  f is Real: 1\n", "root", ""}});
    auto& context = *cached.context;
    const auto documents = context.findAllDocuments();
    for (auto& target : documents) {
        auto reference = Document::create("reference", {});
        // The reference takes the target's namespace, so its keys mean the same as the target's.
        reference->copyNamespace(*target);
        std::vector<std::string> keys = {"Missing", "A.Missing", "B", "A", "A.B", "X", ""};
        for (auto& source : documents) {
            for (auto& member : source->getMembers()) {
                std::string name;
                if (auto model = member->asModelDeclaration()) name = model->getName();
                // A variable is keyed by the first segment of its path.
                if (auto assignment = member->asVarAssignment()) name = assignment->getSegments().front().lexeme;
                for (auto& prefix : context.resolveNsPaths(*target, *source)) {
                    keys.push_back(prefix.empty() ? name : prefix + "." + name);
                    reference->cacheNsLookup(keys.back(), member, source);
                }
            }
        }
        for (auto& key : keys) {
            EXPECT_EQ(target->nsLookup(key), reference->nsLookup(key))
                << target->joinNamespace(".") << " looks up " << key;
        }
    }
}

// An entry cached by hand under a key the analysis never makes survives a second `cacheNsLookups`,
// and `clearNsLookups` removes it along with the rest.
TEST(AnalysisContextTest, CachingAgainKeepsEntriesCachedBefore) {
    CachedContext cached({{"M:\n  x is Real: 1\n", "m", "A.B"}});
    auto doc = cached.test.document(0);
    auto extra = doc->nsLookup("M");
    ASSERT_NE(extra, nullptr);
    doc->cacheNsLookup("Extra", extra, nullptr);
    cached.context->cacheNsLookups();
    EXPECT_EQ(doc->nsLookup("Extra"), extra);
    EXPECT_EQ(doc->nsLookup("A.B.M"), extra);
    cached.context->clearNsLookups();
    EXPECT_EQ(doc->nsLookup("Extra"), nullptr);
}
