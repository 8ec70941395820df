#include "TestSupport.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/RefactorToolkit.h>
#include <kelvo/Utils.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
using Kelvo::Refactor::ReplaceOp;
using Kelvo::Refactor::Toolkit;
namespace fs = std::filesystem;

namespace Kelvo::Refactor {
void PrintTo(const ReplaceOp& op, std::ostream* out)
{
    *out << "{" << op.source_id << ", " << op.from_line << ":" << op.from_column << "-" << op.end_line << ":"
         << op.end_column << ", \"" << op.new_content << "\"}";
}
}  // namespace Kelvo::Refactor

namespace {

// The fixture: bundle "Geo" with the namespaces Geo.Shapes (shape.kelvo,
// edge.kelvo) and Geo.Shapes.Solid (solid.kelvo), and this model string,
// which can only name the bundle's models fully qualified.
const std::string kScene =
    "Scene:\n"                                                  // 1
    "    c is Geo.Shapes.Circle\n"                              // 2
    "    c.radius: 2\n"                                         // 3
    "    p is Geo.Shapes.Solid.Prism\n"                         // 4
    "    total is Real: p.height + c.area\n"                    // 5
    "    made is Geo.Shapes.Shape: Geo.Shapes.Shape.make(1)\n"  // 6
    "    k is Real: c.scale(2)\n"                               // 7
    "    u is Real: Geo.Shapes.Unit.size\n"                     // 8
    "    e is Geo.Shapes.Edge: Geo.Shapes.Edge.unit()\n";       // 9

const std::string kSceneId = "<no file>";

fs::path bundleRoot() { return dataDir() / "refactor"; }

// Source identifier of a fixture document by short name.
std::string idOf(const std::string& name)
{
    if (name == "scene") return kSceneId;
    if (name == "solid") return (bundleRoot() / "Geo/Shapes/Solid/solid.kelvo").string();
    return (bundleRoot() / ("Geo/Shapes/" + name + ".kelvo")).string();
}

ReplaceOp op(const std::string& document, std::uint64_t line, std::uint64_t from, std::uint64_t end,
             const std::string& text)
{
    return ReplaceOp{idOf(document), line, from, line, end, text};
}

// A loaded and analysed fixture; the context keeps the documents' bindings alive.
struct Loaded {
    std::unique_ptr<KelvoContext> context;
    DocPtr scene;
    std::vector<DocPtr> documents;
    std::vector<ErrorAt> errors;
};

Loaded load(const fs::path& root, const std::string& scene)
{
    Loaded loaded;
    loaded.context = std::make_unique<KelvoContext>(std::vector<std::string>{root.string()});
    auto parsed = parseFromString(scene, *loaded.context);
    loaded.scene = parsed.first;
    auto analysis = analyze(*loaded.context, nullptr);
    if (analysis) loaded.documents = analysis->findAllDocuments();
    loaded.errors = errorsOf(loaded.context->getErrors());
    return loaded;
}

// Applies one document's operations from the rightmost span to the leftmost,
// all positioned on the original text (they must not overlap). Walk order is
// not always text order (a method's return type comes before its parameters
// on the same line), so applying the list merely reversed could shift spans.
std::string applyOps(std::string text, const std::string& source_id, const std::vector<ReplaceOp>& ops)
{
    std::vector<std::size_t> line_starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    const auto offset = [&](std::uint64_t line, std::uint64_t column) {
        return line_starts.at(line - 1) + column - 1;
    };
    std::vector<std::pair<std::size_t, const ReplaceOp*>> mine;
    for (const auto& replace : ops) {
        if (replace.source_id == source_id) mine.emplace_back(offset(replace.from_line, replace.from_column), &replace);
    }
    std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::size_t limit = text.size();
    for (const auto& [from, replace] : mine) {
        const std::size_t end = offset(replace->end_line, replace->end_column);
        if (end > limit || end < from) throw std::logic_error("overlapping or inverted replace operation");
        text.replace(from, end - from, replace->new_content);
        limit = from;
    }
    return text;
}

// Copies the bundle tree at `from` to `to` with the operations applied to
// each file, moving the files whose relative path starts with a move's
// first prefix to its second.
void writeEditedBundle(const fs::path& from, const fs::path& to, const std::vector<ReplaceOp>& ops,
                       const std::vector<std::pair<std::string, std::string>>& moves)
{
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = fs::relative(entry.path(), from).generic_string();
        const std::string text = applyOps(Utils::readFile(entry.path()), entry.path().string(), ops);
        for (const auto& [prefix, replacement] : moves) {
            if (relative.rfind(prefix, 0) == 0) relative = replacement + relative.substr(prefix.size());
        }
        fs::create_directories((to / relative).parent_path());
        std::ofstream(to / relative, std::ios::binary) << text;
    }
}

class RefactorToolkitTest : public testing::Test {
protected:
    void SetUp() override
    {
        loaded = load(bundleRoot(), kScene);
        ASSERT_EQ(loaded.errors, std::vector<ErrorAt>{});
        ASSERT_EQ(loaded.documents.size(), 4u);
    }
    DocPtr document(const std::string& name) const
    {
        for (const auto& d : loaded.documents) {
            if (d->getSourceId() == idOf(name)) return d;
        }
        return nullptr;
    }
    Loaded loaded;
};

}  // namespace

TEST_F(RefactorToolkitTest, RenameModelRewritesDeclarationAndEveryWrittenTypeReference)
{
    // Declaration gets the bare name, references the qualified one; "[]" stays,
    // a method's return type comes before its parameters.
    const std::vector<ReplaceOp> expected = {
        op("scene", 6, 13, 29, "Geo.Shapes.Form"),  // declared type
        op("scene", 6, 31, 47, "Geo.Shapes.Form"),  // qualifier of a static call
        op("solid", 2, 13, 18, "Geo.Shapes.Form"),  // short name
        op("solid", 3, 14, 26, "Geo.Shapes.Form"),  // "Shapes.Shape[]"
        op("solid", 6, 39, 44, "Geo.Shapes.Form"),  // return type
        op("solid", 6, 18, 34, "Geo.Shapes.Form"),  // parameter type
        op("shape", 4, 1, 6, "Form"),               // the declaration
        op("shape", 6, 32, 37, "Geo.Shapes.Form"),  // return type of its own static method
        op("shape", 9, 11, 16, "Geo.Shapes.Form"),  // extends clause
    };
    EXPECT_EQ(Toolkit::renameModel(loaded.documents, "Geo.Shapes.Shape", "Form"), expected);
}

TEST_F(RefactorToolkitTest, ModelOperationsDeriveNamespaceAndName)
{
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        Run run;
        std::vector<ReplaceOp> expected;
    };
    const std::vector<Case> cases = {
        {"MoveKeepsTheName",
         [](const auto& docs) { return Toolkit::moveModel(docs, "Geo.Shapes.Edge", "Geo"); },
         // "Edge[]" keeps its brackets.
         {op("scene", 9, 10, 25, "Geo.Edge"), op("scene", 9, 27, 42, "Geo.Edge"), op("solid", 4, 12, 23, "Geo.Edge"),
          op("solid", 7, 13, 17, "Geo.Edge"), op("edge", 1, 1, 5, "Edge"), op("edge", 3, 25, 29, "Geo.Edge")}},
        {"MoveAndRename",
         [](const auto& docs) { return Toolkit::moveAndRenameModel(docs, "Geo.Shapes.Edge", "Geo", "Segment"); },
         {op("scene", 9, 10, 25, "Geo.Segment"), op("scene", 9, 27, 42, "Geo.Segment"),
          op("solid", 4, 12, 23, "Geo.Segment"), op("solid", 7, 13, 17, "Geo.Segment"),
          op("edge", 1, 1, 5, "Segment"), op("edge", 3, 25, 29, "Geo.Segment")}},
        {"MoveAndRenameToNoNamespaceGivesTheBareName",
         [](const auto& docs) { return Toolkit::moveAndRenameModel(docs, "Geo.Shapes.Edge", "", "Segment"); },
         {op("scene", 9, 10, 25, "Segment"), op("scene", 9, 27, 42, "Segment"), op("solid", 4, 12, 23, "Segment"),
          op("solid", 7, 13, 17, "Segment"), op("edge", 1, 1, 5, "Segment"), op("edge", 3, 25, 29, "Segment")}},
        // A const model is also rewritten where an expression names it.
        {"ConstModelNamedInExpressions",
         [](const auto& docs) { return Toolkit::renameModel(docs, "Geo.Shapes.Unit", "One"); },
         {op("scene", 8, 16, 31, "Geo.Shapes.One"), op("shape", 1, 7, 11, "One"),
          op("shape", 10, 21, 25, "Geo.Shapes.One")}},
        {"NameWithoutNamespace",
         [](const auto& docs) { return Toolkit::renameModel(docs, "Scene", "Stage"); },
         {op("scene", 1, 1, 6, "Stage")}},
        {"SameNameInAnotherNamespaceDoesNotMatch",
         [](const auto& docs) { return Toolkit::renameModel(docs, "Geo.Shape", "Form"); },
         {}},
        {"UnknownModel", [](const auto& docs) { return Toolkit::moveModel(docs, "Nothing", "Geo"); }, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(loaded.documents), c.expected) << c.name;
    }
}

TEST_F(RefactorToolkitTest, RenameNamespaceKeepsTheWrittenNumberOfSegments)
{
    struct Case {
        const char* new_namespace;
        std::vector<ReplaceOp> expected;
    };
    const std::vector<Case> cases = {
        // "Geo.Shapes.Solid.Prism" lives in a nested namespace and is left alone.
        {"Geo.Forms",
         {op("scene", 2, 10, 20, "Geo.Forms"), op("scene", 6, 13, 23, "Geo.Forms"),
          op("scene", 9, 10, 20, "Geo.Forms"), op("solid", 3, 14, 20, "Forms"), op("solid", 4, 12, 18, "Forms"),
          op("solid", 6, 18, 28, "Geo.Forms")}},
        // Too few segments for a two-segment namespace part: only "Shapes." prefixes change.
        {"Forms", {op("solid", 3, 14, 20, "Forms"), op("solid", 4, 12, 18, "Forms")}},
        {"", {op("solid", 3, 14, 20, ""), op("solid", 4, 12, 18, "")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Toolkit::renameNamespace(loaded.documents, "Geo.Shapes", c.new_namespace), c.expected)
            << c.new_namespace;
    }
    EXPECT_EQ(Toolkit::renameNamespace(loaded.documents, "Geo", "World"), std::vector<ReplaceOp>{});
}

TEST_F(RefactorToolkitTest, RenameAttributeFollowsBindingsThroughTheBaseModel)
{
    // Circle's "area:" and the accesses c.area, base.area are bound to Shape's declaration.
    EXPECT_EQ(Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Shape.area", "surface"),
              (std::vector<ReplaceOp>{op("scene", 5, 33, 37, "surface"), op("solid", 5, 26, 30, "surface"),
                                      op("shape", 5, 5, 9, "surface"), op("shape", 11, 5, 9, "surface")}));
    // Only the bound segment of "c.radius" changes; uses in a value come left to right.
    EXPECT_EQ(Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Circle.radius", "r"),
              (std::vector<ReplaceOp>{op("scene", 3, 7, 13, "r"), op("shape", 10, 5, 11, "r"),
                                      op("shape", 11, 11, 17, "r"), op("shape", 11, 20, 26, "r")}));
    // Circle inherits area but does not own it.
    EXPECT_EQ(Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Circle.area", "surface"),
              std::vector<ReplaceOp>{});
}

TEST_F(RefactorToolkitTest, RenameMethodRewritesDeclarationAndBoundCalls)
{
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Shape.make", "build"),
              (std::vector<ReplaceOp>{op("scene", 6, 48, 52, "build"), op("shape", 6, 15, 19, "build")}));
    // A call through an attribute of a derived model is bound to the base's method.
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Shape.scale", "grow"),
              (std::vector<ReplaceOp>{op("scene", 7, 18, 23, "grow"), op("shape", 7, 8, 13, "grow")}));
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Circle.scale", "grow"), std::vector<ReplaceOp>{});
}

TEST_F(RefactorToolkitTest, DocumentListIsWalkedAsGivenSkippingNulls)
{
    const DocPtr shape = document("shape");
    ASSERT_TRUE(shape);
    EXPECT_EQ(Toolkit::renameMethod({}, "Geo.Shapes.Shape.make", "build"), std::vector<ReplaceOp>{});
    EXPECT_EQ(Toolkit::renameMethod({nullptr, nullptr}, "Geo.Shapes.Shape.make", "build"), std::vector<ReplaceOp>{});
    // Nothing is de-duplicated: the same document twice yields its operation twice.
    EXPECT_EQ(Toolkit::renameMethod({shape, nullptr, shape}, "Geo.Shapes.Shape.make", "build"),
              (std::vector<ReplaceOp>{op("shape", 6, 15, 19, "build"), op("shape", 6, 15, 19, "build")}));
}

// Without analysis the namespace-lookup cache is empty: every reference with a
// namespace part logs one error line and yields nothing.
TEST(RefactorNamespaceLog, FailedLookupIsLoggedAndTheWalkGoesOn)
{
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString("M:\n    f is A.B.Foo\n    g is Bar\n    h is B.Foo[]\n", context);
    ASSERT_TRUE(parsed.first);

    std::ostringstream captured;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    sink->set_pattern("%l|%v");
    struct RestoreLogger {
        std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
        ~RestoreLogger() { spdlog::set_default_logger(previous); }
    } restore;
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("refactor_test", sink));
    const auto ops = Toolkit::renameNamespace({parsed.first}, "A.B", "A.X");

    EXPECT_EQ(ops, std::vector<ReplaceOp>{});
    EXPECT_EQ(captured.str(),
              "error|Namespace lookup failed in replace type migration: A.B.Foo from <no file>\n"
              "error|Namespace lookup failed in replace type migration: B.Foo from <no file>\n");
}

// Applying the operations (and moving the document where a model changes
// namespace) gives a bundle that analyses without errors, in which the new
// name resolves and the old one is gone. A namespace rename has no round
// trip: it leaves values and nested namespaces to the editor by design.
TEST(RefactorRoundTrip, AppliedOperationsAnalyseCleanly)
{
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        Run run;
        // Relative path prefixes of documents the editor moves: from, to.
        std::vector<std::pair<std::string, std::string>> moves;
        std::string new_model;  // must resolve from the model string
        std::string old_model;  // must no longer resolve (empty: not checked)
        std::string new_member; // must be a member of new_model (empty: not checked)
        std::string old_member;
    };
    const std::vector<Case> cases = {
        {"RenameModel", [](const auto& d) { return Toolkit::renameModel(d, "Geo.Shapes.Shape", "Form"); }, {},
         "Geo.Shapes.Form", "Geo.Shapes.Shape", "", ""},
        {"RenameConstModel", [](const auto& d) { return Toolkit::renameModel(d, "Geo.Shapes.Unit", "One"); }, {},
         "Geo.Shapes.One", "Geo.Shapes.Unit", "", ""},
        {"MoveModel", [](const auto& d) { return Toolkit::moveModel(d, "Geo.Shapes.Edge", "Geo"); },
         {{"Geo/Shapes/edge.kelvo", "Geo/edge.kelvo"}}, "Geo.Edge", "Geo.Shapes.Edge", "", ""},
        {"MoveAndRenameModel",
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Geo.Shapes.Edge", "Geo", "Segment"); },
         {{"Geo/Shapes/edge.kelvo", "Geo/edge.kelvo"}}, "Geo.Segment", "Geo.Shapes.Edge", "", ""},
        {"RenameInheritedAttribute",
         [](const auto& d) { return Toolkit::renameAttribute(d, "Geo.Shapes.Shape.area", "surface"); }, {},
         "Geo.Shapes.Shape", "", "surface", "area"},
        {"RenameMethod", [](const auto& d) { return Toolkit::renameMethod(d, "Geo.Shapes.Shape.make", "build"); },
         {}, "Geo.Shapes.Shape", "", "build", "make"},
    };
    const Loaded original = load(bundleRoot(), kScene);
    ASSERT_EQ(original.errors, std::vector<ErrorAt>{});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ops = c.run(original.documents);
        ASSERT_FALSE(ops.empty());
        ScratchDir scratch;
        const fs::path root = scratch.root / c.name;
        writeEditedBundle(bundleRoot(), root, ops, c.moves);
        const Loaded reloaded = load(root, applyOps(kScene, kSceneId, ops));
        EXPECT_EQ(reloaded.errors, std::vector<ErrorAt>{});
        ASSERT_TRUE(reloaded.scene);
        const NodePtr found = reloaded.scene->nsLookup(c.new_model);
        const ModelDeclPtr model = found ? found->asModelDeclaration() : nullptr;
        ASSERT_TRUE(model) << c.new_model;
        if (!c.old_model.empty()) {
            EXPECT_FALSE(reloaded.scene->nsLookup(c.old_model)) << c.old_model;
        }
        if (!c.new_member.empty()) {
            EXPECT_TRUE(model->findFirstMember(c.new_member));
            EXPECT_FALSE(model->findFirstMember(c.old_member));
        }
    }
}

// Indexing expressions and initializers are looked into by the attribute
// visitor only; the model and method visitors pass them over.
TEST(RefactorUnvisited, IndexingIsSearchedForAttributesOnly)
{
    const std::string text =
        "Foo:\n"                                   // 1
        "    a is Int: 0\n"                        // 2
        "    xs is Real[]: [1, 2]\n"               // 3
        "    static fn m(v: Int) -> Int\n"         // 4
        "Bar:\n"                                   // 5
        "    f is Foo\n"                           // 6
        "    y is Real: f.xs[Foo.m(f.a)]\n";       // 7
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    auto analysis = analyze(context, nullptr);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
    const std::vector<DocPtr> documents{parsed.first};

    EXPECT_EQ(Toolkit::renameAttribute(documents, "Foo.a", "c"),
              (std::vector<ReplaceOp>{{kSceneId, 2, 5, 2, 6, "c"}, {kSceneId, 7, 29, 7, 30, "c"}}));
    EXPECT_EQ(Toolkit::renameMethod(documents, "Foo.m", "n"), (std::vector<ReplaceOp>{{kSceneId, 4, 15, 4, 16, "n"}}));
    // The static call's qualifier inside the index stays; the declared type does not.
    EXPECT_EQ(Toolkit::renameModel(documents, "Foo", "Baz"),
              (std::vector<ReplaceOp>{{kSceneId, 1, 1, 1, 4, "Baz"}, {kSceneId, 6, 10, 6, 13, "Baz"}}));
}

// A name written in backticks is replaced with its backticks, and a new name
// that is no plain identifier is written in backticks: the rename gives text
// that loads cleanly, and renaming back restores it byte for byte.
TEST(RefactorQuotedNames, RenameOfAModelStringRoundTrips)
{
    const std::string text =
        "`my model`:\n"          // 1
        "    x is Real: 1\n"     // 2
        "Use:\n"                 // 3
        "    m is `my model`\n"; // 4
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    ASSERT_TRUE(analyze(context, nullptr));
    ASSERT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
    const auto ops = Toolkit::renameModel({parsed.first}, "my model", "Renamed");
    EXPECT_EQ(ops, (std::vector<ReplaceOp>{{kSceneId, 1, 1, 1, 11, "Renamed"}, {kSceneId, 4, 10, 4, 20, "Renamed"}}));
    const std::string renamed = applyOps(text, kSceneId, ops);
    EXPECT_EQ(renamed, "Renamed:\n    x is Real: 1\nUse:\n    m is Renamed\n");

    KelvoContext fresh(std::vector<std::string>{});
    auto reparsed = parseFromString(renamed, fresh);
    ASSERT_TRUE(analyze(fresh, nullptr));
    ASSERT_EQ(errorsOf(fresh.getErrors()), std::vector<ErrorAt>{});
    const auto back = Toolkit::renameModel({reparsed.first}, "Renamed", "my model");
    EXPECT_EQ(back, (std::vector<ReplaceOp>{{kSceneId, 1, 1, 1, 8, "`my model`"}, {kSceneId, 4, 10, 4, 17, "`my model`"}}));
    EXPECT_EQ(applyOps(renamed, kSceneId, back), text);
}

// Each operation on names in backticks, in a bundle and in a model string:
// applied, the bundle reloads without errors; the inverse operation finds
// exactly the rewritten places and restores every file byte for byte.
TEST(RefactorQuotedNames, EveryOperationAndItsInverseRoundTrip)
{
    const fs::path source = dataDir() / "refactor_quoted";
    const std::string scene =
        "Scene:\n"
        "    p is Lot.Parts.`my part`\n"
        "    s is Real: p.`the size` * 2\n"
        "    k is Real: Lot.Parts.`my part`.`do it`(1)\n";
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    using Moves = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Run forward;
        Moves moves;
        Run inverse;
        Moves moves_back;
    };
    const std::vector<Case> cases = {
        {"RenameModel", [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.my part", "Part"); }, {},
         [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.Part", "my part"); }, {}},
        // To a keyword and back: the keyword is written in backticks too.
        {"RenameModelToAKeyword", [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.my part", "is"); },
         {}, [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.is", "my part"); }, {}},
        {"MoveModel", [](const auto& d) { return Toolkit::moveModel(d, "Lot.Parts.my part", "Lot.2nd Lot"); },
         {{"Lot/Parts/", "Lot/2nd Lot/"}},
         [](const auto& d) { return Toolkit::moveModel(d, "Lot.2nd Lot.my part", "Lot.Parts"); },
         {{"Lot/2nd Lot/", "Lot/Parts/"}}},
        {"MoveAndRenameModel",
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Lot.Parts.my part", "Lot.Stock", "Part"); },
         {{"Lot/Parts/", "Lot/Stock/"}},
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Lot.Stock.Part", "Lot.Parts", "my part"); },
         {{"Lot/Stock/", "Lot/Parts/"}}},
        {"RenameAttribute",
         [](const auto& d) { return Toolkit::renameAttribute(d, "Lot.Parts.my part.the size", "size"); }, {},
         [](const auto& d) { return Toolkit::renameAttribute(d, "Lot.Parts.my part.size", "the size"); }, {}},
        {"RenameMethod", [](const auto& d) { return Toolkit::renameMethod(d, "Lot.Parts.my part.do it", "run"); },
         {}, [](const auto& d) { return Toolkit::renameMethod(d, "Lot.Parts.my part.run", "do it"); }, {}},
    };
    const Loaded original = load(source, scene);
    ASSERT_EQ(original.errors, std::vector<ErrorAt>{});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ops = c.forward(original.documents);
        ASSERT_FALSE(ops.empty());
        ScratchDir scratch;
        const fs::path edited = scratch.root / "edited";
        writeEditedBundle(source, edited, ops, c.moves);
        const std::string edited_scene = applyOps(scene, kSceneId, ops);
        const Loaded reloaded = load(edited, edited_scene);
        EXPECT_EQ(reloaded.errors, std::vector<ErrorAt>{}) << edited_scene;

        const auto back = c.inverse(reloaded.documents);
        EXPECT_EQ(back.size(), ops.size());
        const fs::path restored = scratch.root / "restored";
        writeEditedBundle(edited, restored, back, c.moves_back);
        EXPECT_EQ(applyOps(edited_scene, kSceneId, back), scene);
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            if (!entry.is_regular_file()) continue;
            const fs::path copy = restored / fs::relative(entry.path(), source);
            ASSERT_TRUE(fs::exists(copy)) << copy;
            EXPECT_EQ(Utils::readFile(copy), Utils::readFile(entry.path())) << copy;
        }
    }
}
