/*
 * Tests of Kelvo::Core::Api::analyze, driven through TestContext from the support header. Each
 * test builds its own context, parses its texts into that context's document list, calls analyze
 * (sometimes naming a model) and compares only the errors that this call added. A table gives one
 * small text per reported fault and checks code, line and column exactly. The single tests then
 * cover the order of errors across documents and passes, repeated analysis, releasing and dropping
 * analysis contexts, lifetimes, cyclic base chains and a fixture split over two namespaces.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/MethodDeclaration.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace Kelvo;
using namespace Kelvo::Testing;

namespace {

// One table row. `name` becomes the test's suffix through caseName, so each name must be unique
// and use only letters, digits and underscores.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string model;  // chosen model, empty for none
    std::vector<ErrorAt> errors;
};

// gtest calls this to name each instantiated test after its row, so a failure shows the row's name
// instead of an index.
std::string caseName(const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

class AnalyzeErrorTest : public testing::TestWithParam<ErrorCase> {};

// Parse errors are checked first, so a typo in a fixture cannot pass for an analysis error.
// Comparing whole vectors makes a missing error, an extra error and a wrong order all fail. A
// non-null `last` shows the analysis ran to its end, because the test at 210 shows a stopped
// analysis returns null.
TEST_P(AnalyzeErrorTest, ReportsExactlyTheseErrors) {
    const auto& c = GetParam();
    TestContext test(c.text);
    ASSERT_TRUE(test.parseErrors().empty()) << "the fixture must parse cleanly";
    EXPECT_EQ(test.analyze(c.model), c.errors);
    EXPECT_NE(test.last, nullptr);
}

// One small model text per error that analysis reports, with the position the
// error must carry.
const std::vector<ErrorCase> kErrorCases = {
    {"Valid", "B:\n  x is Real: 1\nM is B:\n  y is Real: x + 1\n  fn on_init()\n", "M", {}},
    {"BaseModelNotFound", "M is Nope:\n  x is Real: 1\n", "", {{20001, 1, 6}}},
    {"AttributeTypeNotFound", "M:\n  x is Nope: 1\n", "", {{20001, 2, 8}}},
    {"AttributeTypedByItsOwnModel", "M:\n  me is M\n", "", {{20001, 2, 9}}},
    {"UnknownVariable", "M:\n  x is Real: y\n", "", {{20002, 2, 14}}},
    {"MethodNotStatic", "M:\n  fn f() -> Real\n  x is Real: M.f()\n", "", {{20003, 3, 16}}},
    {"MemberNotFound", "N:\n  a is Real: 1\nM:\n  n is N\n  x is Real: n.b\n", "", {{20004, 5, 16}}},
    {"ValueOfWrongType", "M:\n  x is Real: \"s\"\n", "", {{20005, 2, 14}}},
    {"DuplicateModelInDocument", "M:\n  x is Real: 1\nM:\n  y is Real: 2\n", "", {{20006, 3, 1}}},
    {"MethodAndAttributeShareAName", "M:\n  f is Real: 1\n  fn f()\n", "", {{20006, 3, 6}}},
    {"DuplicateDeclaredAttribute", "M:\n  x is Real: 1\n  x is Int: 2\n", "", {{20006, 3, 3}}},
    {"MethodRedeclaresInherited", "B:\n  fn f()\nD is B:\n  fn f()\n", "", {{20006, 4, 6}}},
    {"IsLineRedeclaresInherited", "B:\n  x is Real: 1\nD is B:\n  x is Real: 2\n", "", {{20006, 4, 3}}},
    {"DoubleAssignment", "M:\n  x is Real: 1\n  x: 2\n", "M", {{20007, 3, 3}}},
    {"TooManyArguments", "M:\n  fn f(a: Real) -> Real\n  x is Real: f(1, 2)\n", "", {{20009, 3, 19}}},
    {"OperatorWithOneParameter", "operator + (a: Real) -> Real\n", "", {{20010, 1, 10}}},
    {"ExtendsConstModel", "const C:\n  x is Real: 1\nM is C:\n  y is Real: 1\n", "", {{20013, 3, 1}}},
    {"ImplementsNonTrait", "N:\n  x is Real: 1\nM:\n  with N\n  y is Real: 1\n", "", {{20015, 4, 8}}},
    {"TraitWithTraitImplementation",
     "trait T:\n  x is Real: 1\ntrait U:\n  with T\n  y is Real: 1\n",
     "",
     {{20016, 4, 8}}},
    {"MissingAssignment", "M:\n  x is Real\n", "M", {{30003, 2, 3}}},
    {"CalleeNotCallable", "M:\n  x is Real: 3(1)\n", "", {{10016, 2, 14}}},
};

// Each row becomes Table/AnalyzeErrorTest.ReportsExactlyTheseErrors/<name>.
INSTANTIATE_TEST_SUITE_P(Table, AnalyzeErrorTest, testing::ValuesIn(kErrorCases), caseName);

// Used where only the presence of a code matters, not its position or how often it appears.
bool hasCode(const std::vector<ErrorAt>& errors, error_code_t code) {
    return std::any_of(errors.begin(), errors.end(), [code](const ErrorAt& e) { return e.code == code; });
}

}  // namespace

// With no documents, analyze still returns a context. That context has no symbol tree because no
// model was chosen, and the KelvoContext stores the same pointer that was returned.
TEST(AnalyzeTest, EmptyContextRunsEveryStep) {
    TestContext test(std::vector<SourceText>{});
    EXPECT_TRUE(test.analyze().empty());
    ASSERT_NE(test.last, nullptr);
    EXPECT_EQ(test.last->getSymbolTree(), nullptr);
    EXPECT_EQ(test.last, test.context.getAnalysisContext());
}

// The same context is analyzed twice. Without a model there is no symbol tree; naming "M" on the
// second call builds one.
TEST(AnalyzeTest, SymbolTreeOnlyForAChosenModel) {
    TestContext test("M:\n  x is Real: 1\n");
    test.analyze();
    EXPECT_EQ(test.last->getSymbolTree(), nullptr);
    test.analyze("M");
    EXPECT_NE(test.last->getSymbolTree(), nullptr);
}

// The extra entry has a null document. It makes analyze return null without adding errors, yet the
// earlier entry was already bound to its document and the context still holds an analysis context.
TEST(AnalyzeTest, DocumentEntryWithoutDocumentStopsTheAnalysis) {
    TestContext test("M:\n  x is Real: 1\n");
    test.context.getDocuments().push_back(std::make_shared<DocumentContext>());
    auto errors = test.analyze("M");
    EXPECT_EQ(test.last, nullptr);
    EXPECT_TRUE(errors.empty());
    // The documents before the broken entry went through the owning binding.
    EXPECT_NE(test.model("M")->getOwningDocument(), nullptr);
    EXPECT_NE(test.context.getAnalysisContext(), nullptr);
}

TEST(AnalyzeTest, NestedDeclarationsRejectedOnlyWhenDisallowed) {
    const std::string text =
        "N:\n  a is Real: 1\n"
        "M:\n  n is N:\n    a becomes Int: 2\n  n.c is Real: 3\n  n.a: 4\n";
    {
        TestContext test(text);
        EXPECT_FALSE(hasCode(test.analyze(), 20014));
    }
    TestContext test(text);
    test.context.setNestedDeclarationsAllowed(false);
    EXPECT_FALSE(test.context.isNestedDeclarationsAllowed());
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20014, 5, 5}, {20014, 6, 3}}));
}

// The passes that run document by document still report pass by pass: all
// nested declarations of every document, then all local duplicates, then all
// unknown types.
TEST(AnalyzeTest, ErrorsComePassByPassOverAllDocuments) {
    // Each copy has one fault per pass: a nested declaration at 5:3, a duplicate `x` at 7:3 and
    // the unknown type Nope at 8:8.
    const std::string text =
        "N:\n  a is Real: 1\n"
        "M:\n  n is N\n  n.c is Real: 3\n  x is Real: 1\n  x is Int: 2\n  t is Nope: 1\n";
    // The copies sit in namespaces A and B, so their models M and N do not clash globally and no
    // global duplicate is added.
    TestContext test({{text, "one.kelvo", "A"}, {text, "two.kelvo", "B"}});
    test.context.setNestedDeclarationsAllowed(false);
    auto reporter = test.context.getErrorReporter();
    EXPECT_EQ(test.analyze(),
              (std::vector<ErrorAt>{
                  {20014, 5, 3}, {20014, 5, 3}, {20006, 7, 3}, {20006, 7, 3}, {20001, 8, 8}, {20001, 8, 8}}));
    // The source ids alternate one/two within each pass, which proves the order is pass by pass
    // and not document by document.
    std::vector<std::string> sources;
    for (auto const& error : reporter->getErrors()) {
        sources.push_back(error->getSourceId());
    }
    EXPECT_EQ(sources,
              (std::vector<std::string>{"one.kelvo", "two.kelvo", "one.kelvo", "two.kelvo", "one.kelvo", "two.kelvo"}));
}

// Likewise the left-hand binding reports over all documents before the global
// duplicate check does.
TEST(AnalyzeTest, LeftHandErrorsComeBeforeGlobalDuplicates) {
    // Both copies are in namespace A. `nope.y` has an unknown first segment (3:3), and M is
    // declared twice over the documents, so each M is refused at 1:1.
    const std::string text = "M:\n  x is Real: 1\n  nope.y: 2\n";
    TestContext test({{text, "one.kelvo", "A"}, {text, "two.kelvo", "A"}});
    auto reporter = test.context.getErrorReporter();
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20002, 3, 3}, {20002, 3, 3}, {20006, 1, 1}, {20006, 1, 1}}));
    std::vector<std::string> sources;
    for (auto const& error : reporter->getErrors()) {
        sources.push_back(error->getSourceId());
    }
    EXPECT_EQ(sources, (std::vector<std::string>{"one.kelvo", "two.kelvo", "one.kelvo", "two.kelvo"}));
}

// A document listed twice sees each pass over both of its listings before the
// next pass: its duplicate model is still a member when the second listing is
// checked for duplicates. Each fault is reported once, at its place.
TEST(AnalyzeTest, DocumentListedTwiceIsCheckedPassByPass) {
    TestContext test("M:\n  x is Real: 1\nM:\n  y is Nope: 2\n");
    // The same DocumentContext pointer is pushed again, so one document is listed twice.
    test.context.getDocuments().push_back(test.context.getDocuments().front());
    // Three errors, not six. The local duplicate (3:1) and the unknown type (4:8) appear once, and
    // the global check then refuses the first M at 1:1 against its own second listing.
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20006, 3, 1}, {20001, 4, 8}, {20006, 1, 1}}));
}

TEST(AnalyzeTest, GlobalDuplicatesAcrossDocumentsAreAllRejected) {
    // one.kelvo and two.kelvo share namespace A, while three.kelvo is in B, so only the two A
    // models are refused. The second text starts with a blank line, which puts its M at 2:1.
    TestContext test({{"M:\n  x is Real: 1\n", "one.kelvo", "A"},
                      {"\nM:\n  y is Real: 1\n", "two.kelvo", "A"},
                      {"M:\n  z is Real: 1\n", "three.kelvo", "B"}});
    auto reporter = test.context.getErrorReporter();
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20006, 1, 1}, {20006, 2, 1}}));
    auto errors = reporter->getErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]->getSourceId(), "one.kelvo");
    EXPECT_EQ(errors[1]->getSourceId(), "two.kelvo");
    // model("M") finds the first M, which is the one in one.kelvo, and the refusal leaves it
    // invalid.
    EXPECT_FALSE(test.model("M")->isValid());
}

TEST(AnalyzeTest, ErrorsCarryTheSourceOfTheirDocument) {
    // Both texts use the default namespace and bundle, but A and M differ, so the only error is
    // the unknown type, and it carries m.kelvo.
    TestContext test({{"A:\n  x is Real: 1\n", "a.kelvo"}, {"M:\n  x is Nope: 1\n", "m.kelvo"}});
    test.analyze();
    auto errors = test.context.getErrorReporter()->getErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->getSourceId(), "m.kelvo");
}

TEST(AnalyzeTest, SecondAnalysisGivesTheSameResult) {
    // The text covers a trait, a base model, a call, and an assignment `x: 2` in D to the
    // inherited x.
    const std::string text =
        "trait Named:\n  name is String: \"n\"\n"
        "B:\n  x is Real: 1\n  fn f() -> Real\n"
        "D is B:\n  with Named\n  y is Real: x + f()\n  x: 2\n";
    // Analyzing the same context again must give the same empty list and build the symbol tree
    // again, so the first run must leave nothing behind that trips the second.
    TestContext test(text);
    auto first = test.analyze("D");
    EXPECT_TRUE(first.empty());
    auto second = test.analyze("D");
    EXPECT_EQ(second, first);
    EXPECT_NE(test.last->getSymbolTree(), nullptr);
}

TEST(AnalyzeTest, SecondAnalysisReportsTheSameErrors) {
    TestContext test("M is Nope:\n  x is Real: 1\nK:\n  a is Real: 1\nK:\n  b is Real: 1\n");
    // The duplicate K at 5:1 comes before the missing base at 1:6, the same order of passes seen
    // at 245.
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20006, 5, 1}, {20001, 1, 6}}));
    // The duplicate refused by the first analysis is still in the text: the
    // second refuses it again, and the missing base is reported again.
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20006, 5, 1}, {20001, 1, 6}}));
}

// The first analysis context stays alive across the second. Dropping it afterwards must not clear
// the owning document or the namespace entry that the second analysis set.
TEST(AnalyzeTest, StaleAnalysisContextDoesNotUnbindTheNewOne) {
    TestContext test("M:\n  x is Real: 1\n");
    test.analyze("M");
    auto stale = test.last;
    test.analyze("M");
    auto model = test.model("M");
    ASSERT_NE(model->getOwningDocument(), nullptr);
    stale.reset();
    EXPECT_NE(model->getOwningDocument(), nullptr);
    EXPECT_NE(test.document(0)->nsLookup("M"), nullptr);
}

TEST(AnalyzeTest, ReleasedContextLeavesBindingsWhenDropped) {
    TestContext test("M:\n  x is Real: 1\n");
    test.analyze();
    // release() is followed by dropping the test's own copy, so the next analyze drops the
    // released context without undoing the model's binding.
    test.context.release();
    test.last.reset();
    test.analyze();  // drops the released context
    EXPECT_NE(test.model("M")->getOwningDocument(), nullptr);
    // This text is only "M". Release before any analysis leaves the context without an analysis
    // context.
    TestContext fresh("M");
    fresh.context.release();  // before any analysis: nothing to do
    EXPECT_EQ(fresh.context.getAnalysisContext(), nullptr);
}

TEST(AnalyzeTest, CyclicExtendsChainsDoNotOverflow) {
    // A and B extend each other, C extends itself, and fn_user holds an A attribute.
    const std::string text =
        "A is B:\n  x is Real: 1\n"
        "B is A:\n  y is Real: 1\n"
        "C is C:\n  z is Real: 1\n"
        "fn_user:\n  a is A\n";
    // For each choice of model the analysis runs twice and must end. The cycle code is required
    // only when A or C is chosen, and no further result is checked for "" and fn_user.
    for (const char* model : {"", "A", "C", "fn_user"}) {
        TestContext test(text);
        auto errors = test.analyze(model);
        if (std::string(model) == "A" || std::string(model) == "C") {
            EXPECT_TRUE(hasCode(errors, 30004)) << model;
        }
        test.analyze(model);
    }
}

TEST(AnalyzeTest, TraitCyclesAreReported) {
    // Traits T and U extend each other and M uses T. The cycle must be reported, and a second run
    // must also end.
    TestContext test("trait T is U:\n  x is Real: 1\ntrait U is T:\n  y is Real: 1\nM:\n  with T\n");
    EXPECT_TRUE(hasCode(test.analyze("M"), 30004));
    test.analyze("M");
}

TEST(AnalyzeTest, DocumentsAreFreedWithTheirLastHolder) {
    // Weak pointers watch the document, a model and the analysis context without keeping them
    // alive.
    std::weak_ptr<Document> doc;
    std::weak_ptr<ModelDeclaration> model;
    std::weak_ptr<Analysis::AnalysisContext> analysis;
    {
        // The text uses a trait, a base, a call, an attribute of model type, a const model, a
        // document variable and an operator overload, so each kind of binding exists when the
        // scope closes.
        TestContext test(
            std::vector<SourceText>{{"trait Named:\n  name is String: \"n\"\n"
                                     "B:\n  x is Real: 1\n  fn f() -> Real\n"
                                     "D is B:\n  with Named\n  y is Real: x + f()\n  x: 2\n  b is B\n"
                                     "const K:\n  k is Real: 1\n"
                                     "g is Real: K.k\n"
                                     "operator + (a: B, b: B) -> B\n"}});
        test.analyze("D");
        doc = test.document(0);
        model = test.model("D");
        analysis = test.last;
        test.last.reset();
    }
    // All three expire once the TestContext is gone. A reference cycle made by analysis would keep
    // one of them alive and fail here.
    EXPECT_TRUE(doc.expired());
    EXPECT_TRUE(model.expired());
    EXPECT_TRUE(analysis.expired());
}

TEST(AnalyzeTest, FixtureWithSeveralNamespaces) {
    std::ifstream in(std::string(KELVO_TEST_DATA_DIR) + "/vehicle.kelvo");
    std::stringstream vehicle;
    vehicle << in.rdbuf();
    std::ifstream in2(std::string(KELVO_TEST_DATA_DIR) + "/parts.kelvo");
    std::stringstream parts;
    parts << in2.rdbuf();
    // vehicle.kelvo goes into namespace Shop.Cars with bundle "cars", and parts.kelvo into Shop
    // with bundle "parts". Analyzing Car must report exactly one unknown variable, at 10:19.
    TestContext test(
        {{vehicle.str(), "vehicle.kelvo", "Shop.Cars", "cars"}, {parts.str(), "parts.kelvo", "Shop", "parts"}});
    ASSERT_TRUE(test.parseErrors().empty());
    EXPECT_EQ(test.analyze("Car"), (std::vector<ErrorAt>{{20002, 10, 19}}));
}
