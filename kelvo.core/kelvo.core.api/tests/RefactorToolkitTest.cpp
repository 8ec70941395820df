#include "TestSupport.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/RefactorToolkit.h>
#include <kelvo/Type.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <tuple>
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
void PrintTo(const ReplaceOp& op, std::ostream* out) {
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
std::string idOf(const std::string& name) {
    if (name == "scene") return kSceneId;
    if (name == "solid") return (bundleRoot() / "Geo/Shapes/Solid/solid.kelvo").string();
    return (bundleRoot() / ("Geo/Shapes/" + name + ".kelvo")).string();
}

ReplaceOp op(const std::string& document, std::uint64_t line, std::uint64_t from, std::uint64_t end,
             const std::string& text) {
    return ReplaceOp{idOf(document), line, from, line, end, text};
}

// A loaded and analysed fixture; the context keeps the documents' bindings alive.
struct Loaded {
    std::unique_ptr<KelvoContext> context;
    DocPtr scene;
    std::vector<DocPtr> documents;
    std::vector<ErrorAt> errors;
};

Loaded load(const fs::path& root, const std::string& scene) {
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
std::string applyOps(std::string text, const std::string& source_id, const std::vector<ReplaceOp>& ops) {
    std::vector<std::size_t> line_starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    const auto offset = [&](std::uint64_t line, std::uint64_t column) { return line_starts.at(line - 1) + column - 1; };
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

// Each case's edits of the one-document `text` are those expected, and the
// edited text, analysed afresh, reports `errors` and nothing else.
void expectEditsThatKeepTheErrors(const std::string& text,
                                  const std::vector<std::pair<std::vector<ReplaceOp>, std::vector<ReplaceOp>>>& cases,
                                  const std::vector<ErrorAt>& errors) {
    for (const auto& [ops, expected] : cases) {
        EXPECT_EQ(ops, expected);
        const std::string renamed = applyOps(text, kSceneId, ops);
        KelvoContext fresh(std::vector<std::string>{});
        parseFromString(renamed, fresh);
        ASSERT_TRUE(analyze(fresh, nullptr));
        EXPECT_EQ(errorsOf(fresh.getErrors()), errors) << renamed;
    }
}

// Copies the bundle tree at `from` to `to` with the operations applied to
// each file, moving the files whose relative path starts with a move's
// first prefix to its second.
void writeEditedBundle(const fs::path& from, const fs::path& to, const std::vector<ReplaceOp>& ops,
                       const std::vector<std::pair<std::string, std::string>>& moves) {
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

// The reason an operation is refused with; "accepted" when it is not.
std::string refusalOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::invalid_argument& refusal) {
        return refusal.what();
    }
    return "accepted";
}

class RefactorToolkitTest : public testing::Test {
protected:
    void SetUp() override {
        loaded = load(bundleRoot(), kScene);
        ASSERT_EQ(loaded.errors, std::vector<ErrorAt>{});
        ASSERT_EQ(loaded.documents.size(), 4u);
    }
    DocPtr document(const std::string& name) const {
        for (const auto& d : loaded.documents) {
            if (d->getSourceId() == idOf(name)) return d;
        }
        return nullptr;
    }
    Loaded loaded;
};

}  // namespace

TEST_F(RefactorToolkitTest, RenameModelRewritesDeclarationAndEveryWrittenTypeReference) {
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

TEST_F(RefactorToolkitTest, ModelOperationsDeriveNamespaceAndName) {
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
          op("solid", 4, 12, 23, "Geo.Segment"), op("solid", 7, 13, 17, "Geo.Segment"), op("edge", 1, 1, 5, "Segment"),
          op("edge", 3, 25, 29, "Geo.Segment")}},
        // Only the scene, outside every bundle, names Prism: it may leave the
        // bundle, and the names it writes short are written whole there.
        {"MoveAndRenameToNoNamespaceGivesTheBareName",
         [](const auto& docs) { return Toolkit::moveAndRenameModel(docs, "Geo.Shapes.Solid.Prism", "", "Block"); },
         {op("scene", 4, 10, 32, "Block"), op("solid", 1, 1, 6, "Block"), op("solid", 2, 13, 18, "Geo.Shapes.Shape"),
          op("solid", 3, 14, 26, "Geo.Shapes.Shape"), op("solid", 4, 12, 23, "Geo.Shapes.Edge"),
          op("solid", 6, 39, 44, "Geo.Shapes.Shape"), op("solid", 7, 13, 17, "Geo.Shapes.Edge")}},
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
    // No bundle depends on the empty namespace: Prism, in the bundle, may not come to name Edge there.
    EXPECT_EQ(refusalOf([&] { Toolkit::moveAndRenameModel(loaded.documents, "Geo.Shapes.Edge", "", "Segment"); }),
              "Cannot move Geo.Shapes.Edge to Segment: the reference at " + idOf("solid") +
                  ":4:12 would name an array of the model Segment outside every bundle instead of an array of the "
                  "model Geo.Shapes.Edge: no bundle depends on the empty namespace");
}

TEST_F(RefactorToolkitTest, RenameNamespaceKeepsTheWrittenDepthWhereItStillResolves) {
    struct Case {
        const char* new_namespace;
        std::vector<ReplaceOp> expected;
    };
    // The folder moves whole: Geo.Shapes.Solid goes with it. Fully qualified
    // references stay fully qualified, "Geo.Shapes.Solid.Prism" included;
    // "Shapes.Shape" in the moved Solid keeps one segment, which reaches
    // Geo.Forms or Forms from there; the bare "Shape" and "Edge" in Solid
    // still reach their models and are left alone. Static call qualifiers and
    // the const model Unit in values are rewritten like types, after the
    // declared type of their line.
    const std::vector<Case> cases = {
        {"Geo.Forms",
         {op("scene", 2, 10, 20, "Geo.Forms"), op("scene", 4, 10, 26, "Geo.Forms.Solid"),
          op("scene", 6, 13, 23, "Geo.Forms"), op("scene", 6, 31, 41, "Geo.Forms"), op("scene", 8, 16, 26, "Geo.Forms"),
          op("scene", 9, 10, 20, "Geo.Forms"), op("scene", 9, 27, 37, "Geo.Forms"), op("solid", 3, 14, 20, "Forms"),
          op("solid", 4, 12, 18, "Forms"), op("solid", 6, 18, 28, "Geo.Forms")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Toolkit::renameNamespace(loaded.documents, "Geo.Shapes", c.new_namespace), c.expected)
            << c.new_namespace;
    }
    // A first namespace no bundle has: a bundle without a configuration
    // file, where Solid's short name reaches Shape in another file no more.
    EXPECT_EQ(refusalOf([&] { Toolkit::renameNamespace(loaded.documents, "Geo.Shapes", "Forms"); }),
              "Cannot rename the namespace Geo.Shapes to Forms: the reference at " + idOf("solid") +
                  ":2:13 would name the model Forms.Shape of bundle Forms instead of the model Geo.Shapes.Shape: the "
                  "edits would make bundle Forms, which no configuration file names, so only a short name in its own "
                  "document reaches what it holds");
    // No namespace left: Solid becomes a bundle of its own, and no bundle
    // depends on the empty namespace where Shape would stand.
    EXPECT_EQ(refusalOf([&] { Toolkit::renameNamespace(loaded.documents, "Geo.Shapes", ""); }),
              "Cannot rename the namespace Geo.Shapes to the empty namespace: the reference at " + idOf("solid") +
                  ":2:13 would name the model Shape outside every bundle instead of the model Geo.Shapes.Shape: no "
                  "bundle depends on the empty namespace");
    // The whole bundle under a name no bundle has: its configuration file,
    // which no edit reaches, would still name it Geo.
    try {
        Toolkit::renameNamespace(loaded.documents, "Geo", "World");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refusal) {
        EXPECT_NE(std::string(refusal.what())
                      .find("the namespace Geo is the whole bundle that " +
                            (bundleRoot() / "Geo" / "config.kelvo").string() + ":2:11 names"),
                  std::string::npos)
            << refusal.what();
    }
    // Within the bundle, a namespace still moves with every folder in it.
    EXPECT_EQ(Toolkit::renameNamespace(loaded.documents, "Geo.Shapes", "Geo.World.Shapes").size(), 8u);
}

TEST_F(RefactorToolkitTest, RenameAttributeFollowsBindingsThroughTheBaseModel) {
    // Circle's "area:" and the accesses c.area, base.area are bound to Shape's declaration.
    EXPECT_EQ(Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Shape.area", "surface"),
              (std::vector<ReplaceOp>{op("scene", 5, 33, 37, "surface"), op("solid", 5, 26, 30, "surface"),
                                      op("shape", 5, 5, 9, "surface"), op("shape", 11, 5, 9, "surface")}));
    // Only the bound segment of "c.radius" changes; uses in a value come left to right.
    EXPECT_EQ(Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Circle.radius", "r"),
              (std::vector<ReplaceOp>{op("scene", 3, 7, 13, "r"), op("shape", 10, 5, 11, "r"),
                                      op("shape", 11, 11, 17, "r"), op("shape", 11, 20, 26, "r")}));
    // Circle inherits area and only gives it a value: its line declares
    // nothing, and the path is refused naming Shape's declaration.
    EXPECT_EQ(refusalOf([&] { Toolkit::renameAttribute(loaded.documents, "Geo.Shapes.Circle.area", "surface"); }),
              "Cannot rename Geo.Shapes.Circle.area to surface: the path Geo.Shapes.Circle.area names the attribute "
              "Geo.Shapes.Shape.area declared at " +
                  idOf("shape") +
                  ":5:5, which the model Geo.Shapes.Circle takes on from the model Geo.Shapes.Shape, and no "
                  "attribute of a model declared there: a member is renamed by the path of the model that declares "
                  "it");
}

TEST_F(RefactorToolkitTest, RenameMethodRewritesDeclarationAndBoundCalls) {
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Shape.make", "build"),
              (std::vector<ReplaceOp>{op("scene", 6, 48, 52, "build"), op("shape", 6, 15, 19, "build")}));
    // A call through an attribute of a derived model is bound to the base's method.
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Shape.scale", "grow"),
              (std::vector<ReplaceOp>{op("scene", 7, 18, 23, "grow"), op("shape", 7, 8, 13, "grow")}));
    // The derived model's path names the method it takes on: renamed where it is declared.
    EXPECT_EQ(refusalOf([&] { Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Circle.scale", "grow"); }),
              "Cannot rename Geo.Shapes.Circle.scale to grow: the path Geo.Shapes.Circle.scale names the method "
              "Geo.Shapes.Shape.scale declared at " +
                  idOf("shape") +
                  ":7:8, which the model Geo.Shapes.Circle takes on from the model Geo.Shapes.Shape, and no method "
                  "declared there: a member is renamed by the path of the model that declares it");
}

TEST_F(RefactorToolkitTest, DocumentListIsWalkedAsGivenSkippingNulls) {
    const DocPtr shape = document("shape");
    ASSERT_TRUE(shape);
    EXPECT_EQ(Toolkit::renameMethod({}, "Geo.Shapes.Shape.make", "build"), std::vector<ReplaceOp>{});
    EXPECT_EQ(Toolkit::renameMethod({nullptr, nullptr}, "Geo.Shapes.Shape.make", "build"), std::vector<ReplaceOp>{});
    // Nothing is de-duplicated: the same document twice yields its operation twice.
    // A document given twice receives its edits once.
    EXPECT_EQ(Toolkit::renameMethod({shape, nullptr, shape}, "Geo.Shapes.Shape.make", "build"),
              (std::vector<ReplaceOp>{op("shape", 6, 15, 19, "build")}));
}

namespace {

// What renameNamespace logs on the analysed document parsed from `text`
// (with no bundle, its qualified references name nothing); its operations go
// to `ops`.
std::string namespaceRenameLog(const std::string& text, const std::string& old_namespace,
                               const std::string& new_namespace, std::vector<ReplaceOp>& ops) {
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    EXPECT_TRUE(parsed.first);
    EXPECT_TRUE(analyze(context, nullptr));

    std::ostringstream captured;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    sink->set_pattern("%l|%v");
    struct RestoreLogger {
        std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
        ~RestoreLogger() { spdlog::set_default_logger(previous); }
    } restore;
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("refactor_test", sink));
    ops = Toolkit::renameNamespace({parsed.first}, old_namespace, new_namespace);
    return captured.str();
}

}  // namespace

// A reference with a namespace part that names no model logs one error line
// and yields nothing; the walk goes on. (Analysis drops the attributes whose
// type it cannot find, so the references stand in extends clauses.)
TEST(RefactorNamespaceLog, FailedLookupIsLoggedAndTheWalkGoesOn) {
    std::vector<ReplaceOp> ops;
    const std::string log = namespaceRenameLog(
        "M is A.B.Foo:\n    g is Real: 1\nN is Bar:\n    h is Real: 2\nO is B.Foo:\n    i is Real: 3\n", "A.B", "A.X",
        ops);

    EXPECT_EQ(ops, std::vector<ReplaceOp>{});
    EXPECT_EQ(log,
              "error|Namespace lookup failed in replace type migration: A.B.Foo from <no file>\n"
              "error|Namespace lookup failed in replace type migration: B.Foo from <no file>\n");
}

// Applying the operations (and moving the document where a model changes
// namespace) gives a bundle that analyses without errors, in which the new
// name resolves and the old one is gone. A namespace rename moves the
// folder with the namespaces nested in it.
TEST(RefactorRoundTrip, AppliedOperationsAnalyseCleanly) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        Run run;
        // Relative path prefixes of documents the editor moves: from, to.
        std::vector<std::pair<std::string, std::string>> moves;
        std::string new_model;   // must resolve from the model string
        std::string old_model;   // must no longer resolve (empty: not checked)
        std::string new_member;  // must be a member of new_model (empty: not checked)
        std::string old_member;
    };
    const std::vector<Case> cases = {
        {"RenameModel",
         [](const auto& d) { return Toolkit::renameModel(d, "Geo.Shapes.Shape", "Form"); },
         {},
         "Geo.Shapes.Form",
         "Geo.Shapes.Shape",
         "",
         ""},
        {"RenameConstModel",
         [](const auto& d) { return Toolkit::renameModel(d, "Geo.Shapes.Unit", "One"); },
         {},
         "Geo.Shapes.One",
         "Geo.Shapes.Unit",
         "",
         ""},
        {"MoveModel",
         [](const auto& d) { return Toolkit::moveModel(d, "Geo.Shapes.Edge", "Geo"); },
         {{"Geo/Shapes/edge.kelvo", "Geo/edge.kelvo"}},
         "Geo.Edge",
         "Geo.Shapes.Edge",
         "",
         ""},
        {"MoveAndRenameModel",
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Geo.Shapes.Edge", "Geo", "Segment"); },
         {{"Geo/Shapes/edge.kelvo", "Geo/edge.kelvo"}},
         "Geo.Segment",
         "Geo.Shapes.Edge",
         "",
         ""},
        {"RenameInheritedAttribute",
         [](const auto& d) { return Toolkit::renameAttribute(d, "Geo.Shapes.Shape.area", "surface"); },
         {},
         "Geo.Shapes.Shape",
         "",
         "surface",
         "area"},
        {"RenameMethod",
         [](const auto& d) { return Toolkit::renameMethod(d, "Geo.Shapes.Shape.make", "build"); },
         {},
         "Geo.Shapes.Shape",
         "",
         "build",
         "make"},
        {"RenameNamespace",
         [](const auto& d) { return Toolkit::renameNamespace(d, "Geo.Shapes", "Geo.Forms"); },
         {{"Geo/Shapes/", "Geo/Forms/"}},
         "Geo.Forms.Shape",
         "Geo.Shapes.Shape",
         "",
         ""},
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

// A call inside an index or an initializer is found by every visitor that
// renames what it names, and the renamed text analyses cleanly.
TEST(RefactorIndexing, CallsInsideAnIndexOrAnInitializerAreRenamed) {
    const std::string text =
        "Foo:\n"                              // 1
        "    a is Int: 0\n"                   // 2
        "    xs is Real[]: [1, 2]\n"          // 3
        "    static fn m(v: Int) -> Int\n"    // 4
        "Bar:\n"                              // 5
        "    f is Foo\n"                      // 6
        "    y is Real: f.xs[Foo.m(f.a)]\n"   // 7
        "    g is Foo: {Foo.m(1), [0.5]}\n";  // 8
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    auto analysis = analyze(context, nullptr);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
    const std::vector<DocPtr> documents{parsed.first};

    const std::vector<std::pair<std::vector<ReplaceOp>, std::vector<ReplaceOp>>> cases = {
        {Toolkit::renameAttribute(documents, "Foo.a", "c"),
         {{kSceneId, 2, 5, 2, 6, "c"}, {kSceneId, 7, 29, 7, 30, "c"}}},
        {Toolkit::renameMethod(documents, "Foo.m", "n"),
         {{kSceneId, 4, 15, 4, 16, "n"}, {kSceneId, 7, 25, 7, 26, "n"}, {kSceneId, 8, 20, 8, 21, "n"}}},
        // Static call qualifiers are renamed with the declared types.
        {Toolkit::renameModel(documents, "Foo", "Baz"),
         {{kSceneId, 1, 1, 1, 4, "Baz"},
          {kSceneId, 6, 10, 6, 13, "Baz"},
          {kSceneId, 7, 21, 7, 24, "Baz"},
          {kSceneId, 8, 10, 8, 13, "Baz"},
          {kSceneId, 8, 16, 8, 19, "Baz"}}},
    };
    expectEditsThatKeepTheErrors(text, cases, {});
}

// A narrowing refused for disagreeing with one below it leaves the member
// its base's type: the lines through it, dotted or in a block, still name
// the members of that type and are renamed with them.
TEST(RefactorRefusedNarrowing, LinesThroughARefusedNarrowingAreRenamed) {
    const std::string text =
        "L:\n    v is Int: 1\nL2 is L:\n    u is Int: 3\nLs is L:\n    s is Int: 4\n"               // 1-6
        "Q:\n    c is L\nQ2 is Q:\n    c becomes L2\nP:\n    b is Q\nP2 is P:\n    b becomes Q2\n"  // 7-14
        "B:\n    a is P\n    a.b.c becomes Ls\n"                                                    // 15-17
        "D is B:\n    a becomes P2\n    a.b.c.v: 6\n    a:\n        b.c.s: 7\n";                    // 18-22
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    ASSERT_TRUE(analyze(context, nullptr));
    const std::vector<ErrorAt> refused{{20005, 19, 15, kSceneId}};
    ASSERT_EQ(errorsOf(context.getErrors()), refused);
    const std::vector<DocPtr> documents{parsed.first};
    const std::vector<std::pair<std::vector<ReplaceOp>, std::vector<ReplaceOp>>> cases = {
        {Toolkit::renameAttribute(documents, "L.v", "z"),
         {{kSceneId, 2, 5, 2, 6, "z"}, {kSceneId, 20, 11, 20, 12, "z"}}},
        {Toolkit::renameAttribute(documents, "Ls.s", "z"),
         {{kSceneId, 6, 5, 6, 6, "z"}, {kSceneId, 22, 13, 22, 14, "z"}}},
        {Toolkit::renameAttribute(documents, "Q.c", "z"),
         {{kSceneId, 8, 5, 8, 6, "z"},
          {kSceneId, 10, 5, 10, 6, "z"},
          {kSceneId, 17, 9, 17, 10, "z"},
          {kSceneId, 20, 9, 20, 10, "z"},
          {kSceneId, 22, 11, 22, 12, "z"}}},
    };
    expectEditsThatKeepTheErrors(text, cases, refused);
}

// A line refused as declaring a member again leaves the first declaration:
// a holder's read through the member names the members of the first
// declaration's type, and is renamed with them.
TEST(RefactorRefusedDeclaration, ReadsThroughARefusedDeclarationAreRenamed) {
    const std::string text =
        "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\n"  // 1-8
        "Main:\n    h is L\n    s is Int: h.m.q\n";                                        // 9-11
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    ASSERT_TRUE(analyze(context, nullptr));
    const std::vector<ErrorAt> refused{{20006, 8, 5, kSceneId}};
    ASSERT_EQ(errorsOf(context.getErrors()), refused);
    const std::vector<DocPtr> documents{parsed.first};
    const std::vector<std::pair<std::vector<ReplaceOp>, std::vector<ReplaceOp>>> cases = {
        {Toolkit::renameAttribute(documents, "M.q", "z"),
         {{kSceneId, 2, 5, 2, 6, "z"}, {kSceneId, 11, 19, 11, 20, "z"}}},
    };
    expectEditsThatKeepTheErrors(text, cases, refused);
}

// A refused narrowing declares nothing, in a trait or in a model, and a
// refused redeclaration past it neither: a read of the member, in the model
// or through a holder, names the members of the type that stands, and is
// renamed with them.
TEST(RefactorRefusedNarrowing, ReadsPastARefusedNarrowingAreRenamedWithTheTypeThatStands) {
    const std::string text =
        "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nR:\n    r is Real: 6\nS:\n    w is Real: 5\n"  // 1-8
        "trait T:\n    v becomes R\nC0:\n    v is Q1\nC4 is C0:\n    with T\nC5 is C4:\n    v is S\n"     // 9-16
        "C2 is C0:\n    v becomes R\nC3 is C2:\n    e is Real: v.y\n"                                     // 17-20
        "Main:\n    d is C5\n    s is Real: d.v.y\n";                                                     // 21-23
    KelvoContext context(std::vector<std::string>{});
    auto parsed = parseFromString(text, context);
    ASSERT_TRUE(analyze(context, nullptr));
    const std::vector<ErrorAt> refused{{20005, 10, 15, kSceneId}, {20005, 18, 15, kSceneId}, {20006, 16, 5, kSceneId}};
    ASSERT_EQ(errorsOf(context.getErrors()), refused);
    const std::vector<DocPtr> documents{parsed.first};
    const std::vector<std::pair<std::vector<ReplaceOp>, std::vector<ReplaceOp>>> cases = {
        {Toolkit::renameAttribute(documents, "Q1.y", "z"),
         {{kSceneId, 4, 5, 4, 6, "z"}, {kSceneId, 20, 18, 20, 19, "z"}, {kSceneId, 23, 20, 23, 21, "z"}}},
    };
    expectEditsThatKeepTheErrors(text, cases, refused);
}

// A member line whose value could not be read still names the member the
// user wrote: a rename edits it like any other line, by every road to the
// member (its own model's, a base's, a trait's, a dotted path, a block, a
// whole value), and the renamed text reports the syntax error alone.
TEST(RefactorLostValues, NamesOnALineWhoseValueCouldNotBeReadAreRenamed) {
    struct Case {
        const char* text;
        std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)> op;
        std::vector<ReplaceOp> expected;
    };
    const auto rename = [](const char* path, const char* name) {
        return [path, name](const std::vector<DocPtr>& d) { return Toolkit::renameAttribute(d, path, name); };
    };
    const Case cases[] = {
        {"M is P:\n    x: (1\nP:\n    x is Real\n",
         rename("P.x", "xx"),
         {{kSceneId, 2, 5, 2, 6, "xx"}, {kSceneId, 4, 5, 4, 6, "xx"}}},
        {"M is P:\n    x:\nP:\n    x is Real\n",
         rename("P.x", "xx"),
         {{kSceneId, 2, 5, 2, 6, "xx"}, {kSceneId, 4, 5, 4, 6, "xx"}}},
        {"trait T:\n    t is Real\nM:\n    with T\n    t: (1\n",
         rename("T.t", "tt"),
         {{kSceneId, 2, 5, 2, 6, "tt"}, {kSceneId, 5, 5, 5, 6, "tt"}}},
        {"B0:\n    p is P\nM is B0:\n    p.x: (1\nP:\n    x is Real\n",
         rename("B0.p", "pp"),
         {{kSceneId, 2, 5, 2, 6, "pp"}, {kSceneId, 4, 5, 4, 6, "pp"}}},
        {"B0:\n    p is P\nM is B0:\n    p.x: (1\nP:\n    x is Real\n",
         rename("P.x", "xx"),
         {{kSceneId, 4, 7, 4, 8, "xx"}, {kSceneId, 6, 5, 6, 6, "xx"}}},
        {"B0:\n    p is P\nM is B0:\n    p: (1\nP:\n    x is Real\n",
         rename("B0.p", "pp"),
         {{kSceneId, 2, 5, 2, 6, "pp"}, {kSceneId, 4, 5, 4, 6, "pp"}}},
        {"P:\n    x is Real\nQ:\n    p is P\nM:\n    s is Q\n    s.p.x: 1 2\n",
         rename("Q.p", "pp"),
         {{kSceneId, 4, 5, 4, 6, "pp"}, {kSceneId, 7, 7, 7, 8, "pp"}}},
        {"P:\n    x is Real\nM:\n    p is P:\n        x: (1\n",
         rename("P.x", "xx"),
         {{kSceneId, 2, 5, 2, 6, "xx"}, {kSceneId, 5, 9, 5, 10, "xx"}}},
    };
    const auto codesOf = [](KelvoContext& context) {
        std::vector<error_code_t> codes;
        for (const auto& error : context.getErrors()) {
            codes.push_back(error->getErrorCode());
        }
        return codes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KelvoContext context(std::vector<std::string>{});
        auto parsed = parseFromString(c.text, context);
        ASSERT_TRUE(analyze(context, nullptr));
        const std::vector<error_code_t> before = codesOf(context);
        ASSERT_EQ(before.size(), 1u);
        const std::vector<ReplaceOp> ops = c.op({parsed.first});
        EXPECT_EQ(ops, c.expected);
        const std::string renamed = applyOps(c.text, kSceneId, ops);
        KelvoContext fresh(std::vector<std::string>{});
        parseFromString(renamed, fresh);
        ASSERT_TRUE(analyze(fresh, nullptr));
        EXPECT_EQ(codesOf(fresh), before) << renamed;
    }
}

// A name written in backticks is replaced with its backticks, and a new name
// that is no plain identifier is written in backticks: the rename gives text
// that loads cleanly, and renaming back restores it byte for byte.
TEST(RefactorQuotedNames, RenameOfAModelStringRoundTrips) {
    const std::string text =
        "`my model`:\n"           // 1
        "    x is Real: 1\n"      // 2
        "Use:\n"                  // 3
        "    m is `my model`\n";  // 4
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
    EXPECT_EQ(back,
              (std::vector<ReplaceOp>{{kSceneId, 1, 1, 1, 8, "`my model`"}, {kSceneId, 4, 10, 4, 17, "`my model`"}}));
    EXPECT_EQ(applyOps(renamed, kSceneId, back), text);
}

// Each operation on names in backticks, in a bundle and in a model string:
// applied, the bundle reloads without errors; the inverse operation finds
// exactly the rewritten places and restores every file byte for byte.
TEST(RefactorQuotedNames, EveryOperationAndItsInverseRoundTrip) {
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
        {"RenameModel",
         [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.my part", "Part"); },
         {},
         [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.Part", "my part"); },
         {}},
        // To a keyword and back: the keyword is written in backticks too.
        {"RenameModelToAKeyword",
         [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.my part", "is"); },
         {},
         [](const auto& d) { return Toolkit::renameModel(d, "Lot.Parts.is", "my part"); },
         {}},
        {"MoveModel",
         [](const auto& d) { return Toolkit::moveModel(d, "Lot.Parts.my part", "Lot.2nd Lot"); },
         {{"Lot/Parts/", "Lot/2nd Lot/"}},
         [](const auto& d) { return Toolkit::moveModel(d, "Lot.2nd Lot.my part", "Lot.Parts"); },
         {{"Lot/2nd Lot/", "Lot/Parts/"}}},
        {"MoveAndRenameModel",
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Lot.Parts.my part", "Lot.Stock", "Part"); },
         {{"Lot/Parts/", "Lot/Stock/"}},
         [](const auto& d) { return Toolkit::moveAndRenameModel(d, "Lot.Stock.Part", "Lot.Parts", "my part"); },
         {{"Lot/Stock/", "Lot/Parts/"}}},
        {"RenameAttribute",
         [](const auto& d) { return Toolkit::renameAttribute(d, "Lot.Parts.my part.the size", "size"); },
         {},
         [](const auto& d) { return Toolkit::renameAttribute(d, "Lot.Parts.my part.size", "the size"); },
         {}},
        {"RenameMethod",
         [](const auto& d) { return Toolkit::renameMethod(d, "Lot.Parts.my part.do it", "run"); },
         {},
         [](const auto& d) { return Toolkit::renameMethod(d, "Lot.Parts.my part.run", "do it"); },
         {}},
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

namespace {

const std::string kBundleConfig = "config is BundleConfig:\n    name: \"{}\"\n    version: \"1.0\"\n";

std::string configOf(const std::string& bundle) {
    std::string text = kBundleConfig;
    return text.replace(text.find("{}"), 2, bundle);
}

// Bundle A: Other in A, Foo in A.B, Deep and Probe in A.B.C, Probe in A.
// Foo reaches models outside its namespace with short names, and Foo is
// named with every depth from A, A.B.C and a model string.
const std::vector<std::pair<std::string, std::string>> kDepthBundle = {
    {"A/config.kelvo", configOf("A")},
    {"A/other.kelvo", "Other:\n    n is Int: 1\n"},
    {"A/B/foo.kelvo",
     "Foo:\n"                 // 1
     "    size is Real: 1\n"  // 2
     "    o is Other\n"       // 3
     "    d is C.Deep[]\n"},  // 4
    {"A/B/C/deep.kelvo",
     "Deep:\n"             // 1
     "    n is Int: 2\n"   // 2
     "Probe:\n"            // 3
     "    h is Foo\n"      // 4
     "    g is B.Foo\n"},  // 5
    {"A/probe.kelvo",
     "Probe:\n"              // 1
     "    g is B.Foo\n"      // 2
     "    f is A.B.Foo\n"},  // 3
};
const std::string kDepthScene = "Scene:\n    s is A.B.Foo[]\n";

// Bundle Lib: a chain of `becomes` lines, a trait and its implementation.
const std::vector<std::pair<std::string, std::string>> kLibBundle = {
    {"Lib/config.kelvo", configOf("Lib")},
    {"Lib/chain.kelvo",
     "K1:\n"                   // 1
     "    x is Real: 1\n"      // 2
     "K2 is K1:\n"             // 3
     "    y is Real: 2\n"      // 4
     "K3 is K2:\n"             // 5
     "    z is Real: 3\n"      // 6
     "Base:\n"                 // 7
     "    k is K1\n"           // 8
     "Mid is Base:\n"          // 9
     "    k becomes K2\n"      // 10
     "Leaf is Mid:\n"          // 11
     "    k becomes K3\n"      // 12
     "    v is Real: k.z\n"},  // 13
    {"Lib/Look/shiny.kelvo", "trait Shiny\n"},
    {"Lib/Look/lamp.kelvo",
     "Lamp:\n"                    // 1
     "    with Shiny\n"           // 2
     "    on is Bool: false\n"},  // 3
    {"Lib/user.kelvo",
     "User:\n"                 // 1
     "    with Look.Shiny\n"   // 2
     "    l is Look.Lamp\n"},  // 3
};

// Bundle A again, naming models and a document-level assignment in values:
// static calls, a const model, indexing, an array and an initializer, each
// written from A.B itself, from A.B.C, from A and from a model string.
const std::vector<std::pair<std::string, std::string>> kValueBundle = {
    {"A/config.kelvo", configOf("A")},
    {"A/B/lib.kelvo",
     "const Origin:\n"                        // 1
     "    x is Real: 1\n"                     // 2
     "    n is Int: 0\n"                      // 3
     "Tool:\n"                                // 4
     "    size is Real: 2\n"                  // 5
     "    static fn make(v: Real) -> Tool\n"  // 6
     "gain is Real: 3\n"},                    // 7
    {"A/B/holder.kelvo",
     "Holder:\n"                                    // 1
     "    t is Tool: Tool.make(Origin.x * gain)\n"  // 2
     "    o is Real: -Origin.x\n"},                 // 3
    {"A/B/C/deep.kelvo",
     "Deep:\n"                                               // 1
     "    k is Real: Tool.make(gain).size + B.Origin.x\n"},  // 2
    {"A/user.kelvo",
     "User:\n"                                            // 1
     "    t is B.Tool: B.Tool.make(B.Origin.x)\n"         // 2
     "    xs is Real[]: [B.Tool.make(1).size, B.gain]\n"  // 3
     "    y is Real: xs[B.Origin.n]\n"                    // 4
     "    u is B.Tool: {B.Origin.x}\n"},                  // 5
};
const std::string kValueScene = "Scene:\n    s is Real: A.B.Tool.make(A.B.gain).size\n";

// Expected operation on a file of the scratch bundle (or the model string, "scene").
struct At {
    std::string file;
    std::uint64_t line, from, end;
    std::string text;
};

std::vector<ReplaceOp> opsAt(const fs::path& root, const std::vector<At>& expected) {
    std::vector<ReplaceOp> ops;
    for (const auto& at : expected) {
        const std::string id = at.file == "scene" ? kSceneId : (root / at.file).string();
        ops.push_back(ReplaceOp{id, at.line, at.from, at.line, at.end, at.text});
    }
    return ops;
}

// Writes the bundle files below the scratch directory's "source" folder, which it returns.
fs::path writeSource(const ScratchDir& scratch, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [relative, text] : files) scratch.write("source/" + relative, text);
    return scratch.root / "source";
}

}  // namespace

// Each operation gives exactly the expected places, and applied (with the
// editor's move of documents, and a bundle for a new top namespace), the
// bundle reloads with no error: chains of narrowings, trait lists, a model
// moved beside its namespace, namespace renames that change depth, and
// models and namespaces named in values.
TEST(RefactorSoundness, AppliedOperationsLeaveTheBundleValid) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        const std::vector<std::pair<std::string, std::string>>* bundle;
        std::string scene;
        Run run;
        std::vector<std::pair<std::string, std::string>> moves;
        std::vector<At> expected;
        std::vector<std::pair<std::string, std::string>> new_files = {};
    };
    const std::vector<Case> cases = {
        {"NarrowingChain",
         &kLibBundle,
         "",
         [](const auto& d) { return Toolkit::renameAttribute(d, "Lib.Base.k", "kk"); },
         {},
         {{"Lib/chain.kelvo", 8, 5, 6, "kk"},
          {"Lib/chain.kelvo", 10, 5, 6, "kk"},
          {"Lib/chain.kelvo", 12, 5, 6, "kk"},
          {"Lib/chain.kelvo", 13, 16, 17, "kk"}}},
        {"RenameTrait",
         &kLibBundle,
         "",
         [](const auto& d) { return Toolkit::renameModel(d, "Lib.Look.Shiny", "Bright"); },
         {},
         {{"Lib/Look/lamp.kelvo", 2, 10, 15, "Lib.Look.Bright"},
          {"Lib/Look/shiny.kelvo", 1, 7, 12, "Bright"},
          {"Lib/user.kelvo", 2, 10, 20, "Lib.Look.Bright"}}},
        {"MoveTrait",
         &kLibBundle,
         "",
         [](const auto& d) { return Toolkit::moveModel(d, "Lib.Look.Shiny", "Lib"); },
         {{"Lib/Look/shiny.kelvo", "Lib/shiny.kelvo"}},
         {{"Lib/Look/lamp.kelvo", 2, 10, 15, "Lib.Shiny"},
          {"Lib/Look/shiny.kelvo", 1, 7, 12, "Shiny"},
          {"Lib/user.kelvo", 2, 10, 20, "Lib.Shiny"}}},
        // Foo's own "C.Deep" would not reach A.B.C from A.E; "Other" still reaches A.
        {"MoveBeside",
         &kDepthBundle,
         kDepthScene,
         [](const auto& d) { return Toolkit::moveModel(d, "A.B.Foo", "A.E"); },
         {{"A/B/foo.kelvo", "A/E/foo.kelvo"}},
         {{"scene", 2, 10, 17, "A.E.Foo"},
          {"A/B/C/deep.kelvo", 4, 10, 13, "A.E.Foo"},
          {"A/B/C/deep.kelvo", 5, 10, 15, "A.E.Foo"},
          {"A/B/foo.kelvo", 1, 1, 4, "Foo"},
          {"A/B/foo.kelvo", 4, 10, 16, "A.B.C.Deep"},
          {"A/probe.kelvo", 2, 10, 15, "A.E.Foo"},
          {"A/probe.kelvo", 3, 10, 17, "A.E.Foo"}}},
        {"NamespaceWithATrait",
         &kLibBundle,
         "",
         [](const auto& d) { return Toolkit::renameNamespace(d, "Lib.Look", "Lib.Seen"); },
         {{"Lib/Look/", "Lib/Seen/"}},
         {{"Lib/user.kelvo", 2, 10, 14, "Seen"}, {"Lib/user.kelvo", 3, 10, 14, "Seen"}}},
        {"NamespaceDeeper",
         &kDepthBundle,
         kDepthScene,
         [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "A.B.D"); },
         {{"A/B/", "A/B/D/"}},
         {{"scene", 2, 10, 13, "A.B.D"},
          {"A/B/C/deep.kelvo", 5, 10, 11, "D"},
          {"A/probe.kelvo", 2, 10, 11, "A.B.D"},
          {"A/probe.kelvo", 3, 10, 13, "A.B.D"}}},
        // Names in values keep their written depth where it still resolves.
        {"ValuesNamespaceDeeper",
         &kValueBundle,
         kValueScene,
         [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "A.B.D"); },
         {{"A/B/", "A/B/D/"}},
         {{"scene", 2, 16, 19, "A.B.D"},
          {"scene", 2, 30, 33, "A.B.D"},
          {"A/B/C/deep.kelvo", 2, 39, 40, "D"},
          {"A/user.kelvo", 2, 10, 11, "A.B.D"},
          {"A/user.kelvo", 2, 18, 19, "A.B.D"},
          {"A/user.kelvo", 2, 30, 31, "A.B.D"},
          {"A/user.kelvo", 3, 20, 21, "A.B.D"},
          {"A/user.kelvo", 3, 41, 42, "A.B.D"},
          {"A/user.kelvo", 4, 19, 20, "A.B.D"},
          {"A/user.kelvo", 5, 10, 11, "A.B.D"},
          {"A/user.kelvo", 5, 19, 20, "A.B.D"}}},
        {"ValuesRenameModel",
         &kValueBundle,
         kValueScene,
         [](const auto& d) { return Toolkit::renameModel(d, "A.B.Tool", "Gadget"); },
         {},
         {{"scene", 2, 16, 24, "A.B.Gadget"},
          {"A/B/C/deep.kelvo", 2, 16, 20, "A.B.Gadget"},
          {"A/B/holder.kelvo", 2, 10, 14, "A.B.Gadget"},
          {"A/B/holder.kelvo", 2, 16, 20, "A.B.Gadget"},
          {"A/B/lib.kelvo", 4, 1, 5, "Gadget"},
          {"A/B/lib.kelvo", 6, 32, 36, "A.B.Gadget"},
          {"A/user.kelvo", 2, 10, 16, "A.B.Gadget"},
          {"A/user.kelvo", 2, 18, 24, "A.B.Gadget"},
          {"A/user.kelvo", 3, 20, 26, "A.B.Gadget"},
          {"A/user.kelvo", 5, 10, 16, "A.B.Gadget"}}},
        {"ValuesRenameConstModel",
         &kValueBundle,
         kValueScene,
         [](const auto& d) { return Toolkit::renameModel(d, "A.B.Origin", "Zero"); },
         {},
         {{"A/B/C/deep.kelvo", 2, 39, 47, "A.B.Zero"},
          {"A/B/holder.kelvo", 2, 26, 32, "A.B.Zero"},
          {"A/B/holder.kelvo", 3, 17, 23, "A.B.Zero"},
          {"A/B/lib.kelvo", 1, 7, 13, "Zero"},
          {"A/user.kelvo", 2, 30, 38, "A.B.Zero"},
          {"A/user.kelvo", 4, 19, 27, "A.B.Zero"},
          {"A/user.kelvo", 5, 19, 27, "A.B.Zero"}}},
        // The moved model's short names for its neighbours are qualified fully.
        {"ValuesMoveModel",
         &kValueBundle,
         kValueScene,
         [](const auto& d) { return Toolkit::moveModel(d, "A.B.Holder", "A.E"); },
         {{"A/B/holder.kelvo", "A/E/holder.kelvo"}},
         {{"A/B/holder.kelvo", 1, 1, 7, "Holder"},
          {"A/B/holder.kelvo", 2, 10, 14, "A.B.Tool"},
          {"A/B/holder.kelvo", 2, 16, 20, "A.B.Tool"},
          {"A/B/holder.kelvo", 2, 26, 32, "A.B.Origin"},
          {"A/B/holder.kelvo", 2, 37, 41, "A.B.gain"},
          {"A/B/holder.kelvo", 3, 17, 23, "A.B.Origin"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path source = writeSource(scratch, *c.bundle);
        const Loaded original = load(source, c.scene);
        ASSERT_EQ(original.errors, std::vector<ErrorAt>{});

        const auto ops = c.run(original.documents);
        EXPECT_EQ(ops, opsAt(source, c.expected));
        const fs::path edited = scratch.root / "edited";
        writeEditedBundle(source, edited, ops, c.moves);
        for (const auto& [relative, text] : c.new_files) scratch.write("edited/" + relative, text);
        const Loaded reloaded = load(edited, applyOps(c.scene, kSceneId, ops));
        EXPECT_EQ(reloaded.errors, std::vector<ErrorAt>{});
    }
}

// A new name given in backticks is the name inside them, written with
// backticks only where it needs them.
TEST_F(RefactorToolkitTest, NewNamesInBackticksAreNotQuotedAgain) {
    EXPECT_EQ(Toolkit::renameModel(loaded.documents, "Geo.Shapes.Edge", "`Foo Bar`"),
              (std::vector<ReplaceOp>{
                  op("scene", 9, 10, 25, "Geo.Shapes.`Foo Bar`"), op("scene", 9, 27, 42, "Geo.Shapes.`Foo Bar`"),
                  op("solid", 4, 12, 23, "Geo.Shapes.`Foo Bar`"), op("solid", 7, 13, 17, "Geo.Shapes.`Foo Bar`"),
                  op("edge", 1, 1, 5, "`Foo Bar`"), op("edge", 3, 25, 29, "Geo.Shapes.`Foo Bar`")}));
    EXPECT_EQ(Toolkit::moveModel(loaded.documents, "Geo.Shapes.Edge", "Geo.`2nd`"),
              Toolkit::moveModel(loaded.documents, "Geo.Shapes.Edge", "Geo.2nd"));
    EXPECT_EQ(Toolkit::renameMethod(loaded.documents, "Geo.Shapes.Shape.make", "`build`"),
              (std::vector<ReplaceOp>{op("scene", 6, 48, 52, "build"), op("shape", 6, 15, 19, "build")}));
}

// A name that no form of model text expresses is refused, with the reason,
// by every operation that writes it.
TEST_F(RefactorToolkitTest, InexpressibleNewNamesAreRefused) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&, const std::string&)>;
    const std::vector<std::pair<const char*, Run>> name_operations = {
        {"renameModel", [](const auto& d, const auto& n) { return Toolkit::renameModel(d, "Geo.Shapes.Edge", n); }},
        {"moveAndRenameModel",
         [](const auto& d, const auto& n) { return Toolkit::moveAndRenameModel(d, "Geo.Shapes.Edge", "Geo", n); }},
        {"renameAttribute",
         [](const auto& d, const auto& n) { return Toolkit::renameAttribute(d, "Geo.Shapes.Shape.area", n); }},
        {"renameMethod",
         [](const auto& d, const auto& n) { return Toolkit::renameMethod(d, "Geo.Shapes.Shape.make", n); }},
    };
    const std::vector<std::pair<const char*, Run>> namespace_operations = {
        {"moveModel", [](const auto& d, const auto& n) { return Toolkit::moveModel(d, "Geo.Shapes.Edge", n); }},
        {"moveAndRenameModel",
         [](const auto& d, const auto& n) { return Toolkit::moveAndRenameModel(d, "Geo.Shapes.Edge", n, "E"); }},
        {"renameNamespace", [](const auto& d, const auto& n) { return Toolkit::renameNamespace(d, "Geo.Shapes", n); }},
    };
    const std::vector<std::pair<std::string, std::string>> bad_names = {
        {"", "Cannot write the new name \"\": a name cannot be empty"},
        {"``", "Cannot write the new name \"``\": a name cannot be empty"},
        {"a`b", "Cannot write the new name \"a`b\": a name cannot contain a backtick"},
        {"`a`b`", "Cannot write the new name \"`a`b`\": a name cannot contain a backtick"},
        {"`ab", "Cannot write the new name \"`ab\": a backtick is not closed"},
        {"a.b", "Cannot write the new name \"a.b\": a name cannot contain a dot"},
        {"`a.b`", "Cannot write the new name \"`a.b`\": a name cannot contain a dot"},
        {"a\nb", "Cannot write the new name \"a\nb\": a name cannot contain a line break"},
        {" ", "Cannot write the new name \" \": a name cannot be only spaces"},
        {"` \t`", "Cannot write the new name \"` \t`\": a name cannot be only spaces"},
    };
    const std::vector<std::pair<std::string, std::string>> bad_namespaces = {
        {"Geo..X", "Cannot write the new namespace \"Geo..X\": a name cannot be empty"},
        {"Geo.", "Cannot write the new namespace \"Geo.\": a name cannot be empty"},
        {"Geo.`x`y", "Cannot write the new namespace \"Geo.`x`y\": a name cannot contain a backtick"},
        {"Geo.`x.y`", "Cannot write the new namespace \"Geo.`x.y`\": a name cannot contain a dot"},
        {" ", "Cannot write the new namespace \" \": a name cannot be only spaces"},
        {"Geo.  ", "Cannot write the new namespace \"Geo.  \": a name cannot be only spaces"},
    };
    const auto expectRefused = [&](const char* operation, const Run& run, const std::string& name,
                                   const std::string& message) {
        try {
            run(loaded.documents, name);
            ADD_FAILURE() << operation << " accepted \"" << name << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), message) << operation;
        }
    };
    for (const auto& [operation, run] : name_operations) {
        for (const auto& [name, message] : bad_names) expectRefused(operation, run, name, message);
    }
    for (const auto& [operation, run] : namespace_operations) {
        for (const auto& [name, message] : bad_namespaces) expectRefused(operation, run, name, message);
    }
}

// Built-in types, in arrays or not, are no namespace lookup: nothing is
// logged for them, while a model path the document cannot resolve still is.
TEST(RefactorNamespaceLog, PrimitiveArraysAreNoLookup) {
    std::vector<ReplaceOp> ops;
    const std::string log = namespaceRenameLog(
        "M is A.Foo:\n    r is Real[]\n    i is Int[][]\n    b is Bool[]\n    s is String[]\n", "A", "B", ops);
    EXPECT_EQ(ops, std::vector<ReplaceOp>{});
    EXPECT_EQ(log, "error|Namespace lookup failed in replace type migration: A.Foo from <no file>\n");
}

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The qualified name of the model that attribute `attribute` of the model
// `model` (qualified) is bound to as its type, or "" when there is none.
std::string boundTypeOf(const Loaded& loaded, const std::string& model, const std::string& attribute) {
    for (const auto& document : loaded.documents) {
        for (const auto& member : document->getMembers()) {
            const ModelDeclPtr declaration = member ? member->asModelDeclaration() : nullptr;
            if (!declaration || declaration->getNameWithNamespace(".") != model) continue;
            const VarAssignPtr assignment = declaration->findFirstMemberWithType(attribute);
            const TypePtr type = assignment ? assignment->getType() : nullptr;
            const ModelDeclPtr bound = type ? type->asModelDeclaration() : nullptr;
            return bound ? bound->getNameWithNamespace(".") : std::string();
        }
    }
    return std::string();
}

// A written reference and the declaration it names, before and after.
struct Meaning {
    std::string model_before, attribute, type_before, model_after, type_after;
};

}  // namespace

// A reference whose kept form would name a same-named declaration that the
// refactoring brings closer (or that the moved model now stands beside) is
// written in a form that still names its own declaration. Among several
// closer declarations analysis takes the one met last in document order,
// where a folder's entries go by name (upper case first), so the file names
// below make each kept form really name the other declaration.
TEST(RefactorCapture, KeptFormsThatWouldNameAnotherDeclarationAreRewritten) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        Files bundle;
        Run run;
        Files moves;
        std::vector<At> expected;
        std::vector<Meaning> meanings;
    };
    const std::vector<Case> cases = {
        // B.Foo becomes A.X.Foo, which "Foo" in A.X would name.
        {"NamespaceBroughtCloser",
         {{"A/config.kelvo", configOf("A")},
          {"A/Foo.kelvo", "Foo:\n    n is Int: 1\n"},
          {"A/X/user.kelvo", "User:\n    f is Foo\n"},
          {"B/config.kelvo", configOf("B")},
          {"B/foo.kelvo", "Foo:\n    m is Int: 2\n"}},
         [](const auto& d) { return Toolkit::renameNamespace(d, "B", "A.X"); },
         {{"B/foo.kelvo", "A/X/foo.kelvo"}},
         {{"A/X/user.kelvo", 2, 10, 13, "A.Foo"}},
         {{"A.X.User", "f", "A.Foo", "A.X.User", "A.Foo"}}},
        // A.Y.Foo moves beside User, whose "Foo" and "Foo.make" meant A.Foo.
        {"ModelMovedBeside",
         {{"A/config.kelvo", configOf("A")},
          {"A/Foo.kelvo", "Foo:\n    static fn make() -> Foo\n"},
          {"A/X/user.kelvo", "User:\n    f is Foo: Foo.make()\n"},
          {"A/Y/foo.kelvo", "Foo:\n    m is Int: 2\n"}},
         [](const auto& d) { return Toolkit::moveModel(d, "A.Y.Foo", "A.X"); },
         {{"A/Y/foo.kelvo", "A/X/yfoo.kelvo"}},
         {{"A/X/user.kelvo", 2, 10, 13, "A.Foo"},
          {"A/X/user.kelvo", 2, 15, 18, "A.Foo"},
          {"A/Y/foo.kelvo", 1, 1, 4, "Foo"}},
         {{"A.X.User", "f", "A.Foo", "A.X.User", "A.Foo"}}},
        // Foo moves to A.Z, where its "Other" would name A.Z.Other.
        {"MovedModelsOwnReference",
         {{"A/config.kelvo", configOf("A")},
          {"A/Other.kelvo", "Other:\n    n is Int: 1\n"},
          {"A/B/foo.kelvo", "Foo:\n    o is Other\n"},
          {"A/Z/other.kelvo", "Other:\n    m is Int: 2\n"}},
         [](const auto& d) { return Toolkit::moveModel(d, "A.B.Foo", "A.Z"); },
         {{"A/B/foo.kelvo", "A/Z/foo.kelvo"}},
         {{"A/B/foo.kelvo", 1, 1, 4, "Foo"}, {"A/B/foo.kelvo", 2, 10, 15, "A.Other"}},
         {{"A.B.Foo", "o", "A.Other", "A.Z.Foo", "A.Other"}}},
        // Foo renamed Bar in A.C takes "Bar" from A.C.D, which meant A.Bar.
        {"RenamedModelTakesAShortForm",
         {{"A/config.kelvo", configOf("A")},
          {"A/Bar.kelvo", "Bar:\n    n is Int: 1\n"},
          {"A/C/foo.kelvo", "Foo:\n    m is Int: 2\n"},
          {"A/C/D/user.kelvo", "User:\n    b is Bar\n    f is Foo\n"}},
         [](const auto& d) { return Toolkit::renameModel(d, "A.C.Foo", "Bar"); },
         {},
         {{"A/C/D/user.kelvo", 2, 10, 13, "A.Bar"},
          {"A/C/D/user.kelvo", 3, 10, 13, "A.C.Bar"},
          {"A/C/foo.kelvo", 1, 1, 4, "Bar"}},
         {{"A.C.D.User", "b", "A.Bar", "A.C.D.User", "A.Bar"},
          {"A.C.D.User", "f", "A.C.Foo", "A.C.D.User", "A.C.Bar"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path source = writeSource(scratch, c.bundle);
        const Loaded original = load(source, "");
        ASSERT_EQ(original.errors, std::vector<ErrorAt>{});
        for (const auto& meaning : c.meanings) {
            EXPECT_EQ(boundTypeOf(original, meaning.model_before, meaning.attribute), meaning.type_before);
        }

        const auto ops = c.run(original.documents);
        EXPECT_EQ(ops, opsAt(source, c.expected));
        const fs::path edited = scratch.root / "edited";
        writeEditedBundle(source, edited, ops, c.moves);
        const Loaded reloaded = load(edited, "");
        EXPECT_EQ(reloaded.errors, std::vector<ErrorAt>{});
        for (const auto& meaning : c.meanings) {
            EXPECT_EQ(boundTypeOf(reloaded, meaning.model_after, meaning.attribute), meaning.type_after)
                << meaning.model_after << "." << meaning.attribute;
        }
    }
}

// Where no written form would name the declaration a reference names, the
// operation is refused, saying which reference, before anything is returned.
TEST(RefactorCapture, ReferencesNoFormReachesRefuseTheOperation) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        Files bundle;
        Run run;
        std::string message;  // {} stands for the scratch bundle directory
    };
    const std::vector<Case> cases = {
        // From X, "A.B.Bar" names X.A.B.Bar, and no shorter form reaches A.B.Bar.
        {"QualifiedFormTaken",
         {{"A/config.kelvo", configOf("A")},
          {"A/B/foo.kelvo", "Foo:\n    n is Int: 1\n"},
          {"X/config.kelvo", configOf("X")},
          {"X/A/B/bar.kelvo", "Bar:\n    m is Int: 2\n"},
          {"X/user.kelvo", "User:\n    f is A.B.Foo\n"}},
         [](const auto& d) { return Toolkit::renameModel(d, "A.B.Foo", "Bar"); },
         "Cannot rewrite the reference at {}/X/user.kelvo:2:10 to the model A.B.Foo, to be A.B.Bar: every form of it "
         "would name another declaration; A.B.Bar would name the model X.A.B.Bar"},
        // Two models would have one qualified name.
        {"RenamedOntoANeighbour",
         {{"A/config.kelvo", configOf("A")},
          {"A/foo.kelvo", "Foo:\n    n is Int: 1\n"},
          {"A/bar.kelvo", "Bar:\n    m is Int: 2\n"},
          {"A/user.kelvo", "User:\n    f is Foo\n    b is Bar\n"}},
         [](const auto& d) { return Toolkit::renameModel(d, "A.Foo", "Bar"); },
         "Cannot give the model A.Foo at {}/A/foo.kelvo:1:1 the name A.Bar: the model A.Bar declared at "
         "{}/A/bar.kelvo:1:1 has it"},
        {"NamespaceMergedOntoANeighbour",
         {{"A/config.kelvo", configOf("A")},
          {"A/B/foo.kelvo", "Foo:\n    n is Int: 1\n"},
          {"A/C/foo.kelvo", "Foo:\n    m is Int: 2\n"}},
         [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "A.C"); },
         "Cannot give the model A.B.Foo at {}/A/B/foo.kelvo:1:1 the name A.C.Foo: the model A.C.Foo declared at "
         "{}/A/C/foo.kelvo:1:1 has it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path source = writeSource(scratch, c.bundle);
        const Loaded original = load(source, "");
        ASSERT_EQ(original.errors, std::vector<ErrorAt>{});
        std::string message = c.message;
        for (auto at = message.find("{}"); at != std::string::npos; at = message.find("{}")) {
            message.replace(at, 2, source.string());
        }
        // Refused alike whichever documents are to receive the edits: the
        // reference that cannot be written need not be among them.
        std::vector<std::vector<DocPtr>> lists{original.documents};
        for (const auto& document : original.documents) lists.push_back({document});
        for (const auto& list : lists) {
            SCOPED_TRACE(list.size() == 1 ? list.front()->getSourceId() : "every document");
            try {
                c.run(list);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& error) {
                EXPECT_EQ(error.what(), message);
            }
        }
    }
}

// An attribute or a method renamed onto a name that a model on its extends
// chain already uses, or that a use would find at document level first, is
// refused: the uses would silently name the other member.
TEST(RefactorCapture, MemberRenamesOntoATakenNameAreRefused) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        std::string text;  // of A/foo.kelvo
        Run run;
        std::string message;  // {} stands for A/foo.kelvo
    };
    const std::vector<Case> cases = {
        {"AttributeOntoASibling", "Foo:\n    a is Real: 1\n    k is Real: 2\n    s is Real: a\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the attribute A.Foo.a at {}:2:5 would take the name of the attribute A.Foo.k "
         "declared at {}:3:5"},
        {"AttributeOntoADerivedModelsOwn", "Foo:\n    a is Real: 1\nBar is Foo:\n    k is Real: 2\n    s is Real: a\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the attribute A.Foo.a at {}:2:5 would take the name of the attribute A.Bar.k "
         "declared at {}:4:5"},
        {"AttributeOntoABaseModelsOwn", "Base:\n    k is Real: 2\nFoo is Base:\n    a is Real: 1\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the attribute A.Foo.a at {}:4:5 would take the name of the attribute A.Base.k "
         "declared at {}:2:5"},
        // Chains met from their middle first: what a base's chain holds is
        // worked out once and serves the models below it.
        {"AttributeOntoAModelsOwnTwoLinksUp",
         "Mid is Base:\n    x is Real: 0\nBase:\n    k is Real: 2\nFoo is Mid:\n    a is Real: 1\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the attribute A.Foo.a at {}:6:5 would take the name of the attribute A.Base.k "
         "declared at {}:4:5"},
        {"AttributeOntoAModelsOwnTwoLinksDown",
         "Mid is Foo:\n    x is Real: 0\nFoo:\n    a is Real: 1\nBar is Mid:\n    k is Real: 2\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the attribute A.Foo.a at {}:4:5 would take the name of the attribute A.Bar.k "
         "declared at {}:6:5"},
        {"AttributeUseTakenByADocumentLevelName", "k is Real: 5\nFoo:\n    a is Real: 1\n    s is Real: a\n",
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Foo.a", "k"); },
         "Cannot rename A.Foo.a to k: the reference at {}:4:16 would name the document-level value A.k instead of the "
         "attribute A.Foo.a"},
        // A line of the last trait of a long chain adds to the block of an
        // attribute the first trait declares, through every trait between.
        {"AttributeOntoAMemberAddedFarDownATraitChain",
         [] {
             std::string text = "Part:\n    a is Real: 1\ntrait T0:\n    p is Part\n";
             for (int i = 1; i < 12; ++i) {
                 text += "trait T" + std::to_string(i) + " is T" + std::to_string(i - 1) +
                         ":\n    p.a: " + std::to_string(i) + "\n";
             }
             return text + "trait T12 is T11:\n    p.k is Real: 2\n";
         }(),
         [](const auto& d) { return Toolkit::renameAttribute(d, "A.Part.a", "k"); },
         "Cannot rename A.Part.a to k: the attribute A.Part.a at {}:2:5 would take the name of the attribute "
         "A.T12.p.k declared at {}:28:7"},
        {"MethodOntoASibling", "Foo:\n    fn m() -> Real\n    fn n() -> Real\n",
         [](const auto& d) { return Toolkit::renameMethod(d, "A.Foo.m", "n"); },
         "Cannot rename A.Foo.m to n: the method A.Foo.m at {}:2:8 would take the name of the method A.Foo.n "
         "declared at {}:3:8"},
        {"MethodOntoADerivedModelsOwn",
         "Foo:\n    fn m() -> Real\nBar is Foo:\n    fn n() -> Real\n    s is Real: m()\n",
         [](const auto& d) { return Toolkit::renameMethod(d, "A.Foo.m", "n"); },
         "Cannot rename A.Foo.m to n: the method A.Foo.m at {}:2:8 would take the name of the method A.Bar.n "
         "declared at {}:4:8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        scratch.write("source/A/config.kelvo", configOf("A"));
        const fs::path file = scratch.write("source/A/foo.kelvo", c.text);
        const Loaded original = load(scratch.root / "source", "");
        ASSERT_EQ(original.errors, std::vector<ErrorAt>{});
        std::string message = c.message;
        for (auto at = message.find("{}"); at != std::string::npos; at = message.find("{}")) {
            message.replace(at, 2, file.string());
        }
        try {
            c.run(original.documents);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

namespace {

// Bundle A: Foo and the const model K in A.B, and a user of both in A.C.
const Files kListBundle = {
    {"A/config.kelvo", configOf("A")},
    {"A/B/foo.kelvo",
     "const K:\n"                            // 1
     "    v is Real: 2\n"                    // 2
     "Foo:\n"                                // 3
     "    a is Real: 1\n"                    // 4
     "    static fn s(x: Real) -> Real\n"},  // 5
    {"A/C/use.kelvo",
     "Bar is A.B.Foo:\n"                // 1
     "    f is B.Foo\n"                 // 2
     "    g is A.B.Foo[]\n"             // 3
     "    k is Real: A.B.Foo.s(f.a)\n"  // 4
     "    c is Real: B.K.v\n"},         // 5
};

}  // namespace

// The documents given choose which documents receive edits, not what the
// edits are: a document's edits are the same alone, with the others, and in
// any order, and the declaration is renamed or moved where its document is
// not given.
TEST(RefactorDocumentList, EditsOfADocumentDoNotDependOnTheOtherDocumentsGiven) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    const std::vector<std::pair<const char*, Run>> operations = {
        {"renameModel", [](const auto& d) { return Toolkit::renameModel(d, "A.B.Foo", "Baz"); }},
        {"moveModel", [](const auto& d) { return Toolkit::moveModel(d, "A.B.Foo", "A.E"); }},
        {"moveAndRenameModel", [](const auto& d) { return Toolkit::moveAndRenameModel(d, "A.B.Foo", "A.D", "Baz"); }},
        {"renameNamespace", [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "A.X"); }},
        {"renameAttribute", [](const auto& d) { return Toolkit::renameAttribute(d, "A.B.Foo.a", "b"); }},
        {"renameMethod", [](const auto& d) { return Toolkit::renameMethod(d, "A.B.Foo.s", "t"); }},
    };
    ScratchDir scratch;
    const fs::path source = writeSource(scratch, kListBundle);
    const Loaded loaded = load(source, "");
    ASSERT_EQ(loaded.errors, std::vector<ErrorAt>{});
    DocPtr foo;
    DocPtr use;
    for (const auto& document : loaded.documents) {
        if (document->getSourceId() == (source / "A/B/foo.kelvo").string()) foo = document;
        if (document->getSourceId() == (source / "A/C/use.kelvo").string()) use = document;
    }
    ASSERT_TRUE(foo && use);
    const auto joined = [](std::vector<ReplaceOp> first, const std::vector<ReplaceOp>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        const auto of_use = run({use});
        const auto of_foo = run({foo});
        EXPECT_FALSE(of_use.empty());
        EXPECT_EQ(run({use, foo}), joined(of_use, of_foo));
        EXPECT_EQ(run({foo, use}), joined(of_foo, of_use));
        EXPECT_EQ(run({use, use}), of_use);
        EXPECT_EQ(run(loaded.documents).size(), of_use.size() + of_foo.size());
    }
    EXPECT_EQ(Toolkit::renameModel({use}, "A.B.Foo", "Baz"), opsAt(source, {{"A/C/use.kelvo", 1, 8, 15, "A.B.Baz"},
                                                                            {"A/C/use.kelvo", 2, 10, 15, "A.B.Baz"},
                                                                            {"A/C/use.kelvo", 3, 10, 17, "A.B.Baz"},
                                                                            {"A/C/use.kelvo", 4, 16, 23, "A.B.Baz"}}));
    EXPECT_EQ(Toolkit::renameNamespace({use}, "A.B", "A.X"), opsAt(source, {{"A/C/use.kelvo", 1, 8, 11, "A.X"},
                                                                            {"A/C/use.kelvo", 2, 10, 11, "X"},
                                                                            {"A/C/use.kelvo", 3, 10, 13, "A.X"},
                                                                            {"A/C/use.kelvo", 4, 16, 19, "A.X"},
                                                                            {"A/C/use.kelvo", 5, 16, 17, "X"}}));
}

namespace {

// Bundle P: the folder P.Top with P.Top.Sub and P.Top.Sub.Deeper below it.
// The child names its parent's models short and partly qualified, the
// parent names the child's, and P names all of them.
const Files kFolderBundle = {
    {"P/config.kelvo", configOf("P")},
    {"P/Top/base.kelvo",
     "Base:\n"                          // 1
     "    n is Int: 1\n"                // 2
     "    static fn make() -> Base\n"   // 3
     "Holder:\n"                        // 4
     "    kid is Sub.Kid\n"             // 5
     "    kids is P.Top.Sub.Kid[]\n"},  // 6
    {"P/Top/Sub/kid.kelvo",
     "Kid:\n"                              // 1
     "    b is Base\n"                     // 2
     "    t is Top.Base\n"                 // 3
     "    u is Base: Top.Base.make()\n"},  // 4
    {"P/Top/Sub/Deeper/leaf.kelvo",
     "Leaf is Sub.Kid:\n"       // 1
     "    h is Top.Holder\n"},  // 2
    {"P/user.kelvo",
     "User:\n"                             // 1
     "    b is Top.Base\n"                 // 2
     "    k is Top.Sub.Kid\n"              // 3
     "    l is P.Top.Sub.Deeper.Leaf\n"},  // 4
};

// What every declared type and base of the bundle names, by model and attribute ("" for the base).
std::map<std::pair<std::string, std::string>, std::string> meaningsOf(const Loaded& loaded) {
    std::map<std::pair<std::string, std::string>, std::string> found;
    const auto nameOf = [](TypePtr type) {
        std::string suffix;
        while (type && type->asArrayType()) {
            type = type->asArrayType()->getElementType();
            suffix += "[]";
        }
        const ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
        return model ? model->getNameWithNamespace(".") + suffix : std::string();
    };
    for (const auto& document : loaded.documents) {
        for (const auto& member : document->getMembers()) {
            const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr;
            if (!model) continue;
            const std::string name = model->getNameWithNamespace(".");
            found[{name, ""}] = nameOf(model->getExtends());
            for (const auto& line : model->getMembers()) {
                const VarAssignPtr assignment = line ? line->asVarAssignment() : nullptr;
                if (assignment && assignment->getType())
                    found[{name, assignment->getFullPathAsString()}] = nameOf(assignment->getType());
            }
        }
    }
    return found;
}

// The meanings with every qualified name under `from` moved under `to`.
std::map<std::pair<std::string, std::string>, std::string> movedMeanings(
    const std::map<std::pair<std::string, std::string>, std::string>& meanings, const std::string& from,
    const std::string& to) {
    const auto moved = [&](const std::string& name) {
        return name.rfind(from + ".", 0) == 0 ? to + name.substr(from.size()) : name;
    };
    std::map<std::pair<std::string, std::string>, std::string> result;
    for (const auto& [key, type] : meanings) result[{moved(key.first), key.second}] = moved(type);
    return result;
}

std::string readAll(const fs::path& root) {
    std::string all;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename() != "config.kelvo") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) all += fs::relative(file, root).generic_string() + ":\n" + Utils::readFile(file);
    return all;
}

// Equal texts, but that a name path of `restored` may carry more leading
// segments than the one of `original` in its place.
bool sameUpToQualification(const std::string& original, const std::string& restored) {
    static const std::regex name_path(R"([A-Za-z_]\w*(\.[A-Za-z_]\w*)*)");
    // Separators at even places, name paths at odd ones.
    const auto pieces = [](const std::string& text) {
        return std::vector<std::string>(std::sregex_token_iterator(text.begin(), text.end(), name_path, {-1, 0}),
                                        std::sregex_token_iterator());
    };
    const std::vector<std::string> a = pieces(original);
    const std::vector<std::string> b = pieces(restored);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool separator = i % 2 == 0;
        if (a[i] == b[i]) continue;
        if (separator || b[i].size() <= a[i].size() ||
            b[i].compare(b[i].size() - a[i].size(), a[i].size(), a[i]) != 0 ||
            b[i][b[i].size() - a[i].size() - 1] != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

// One call renames a folder with the folders nested in it: applied with the
// editor's move of the folder, the bundle analyses with no error and every
// reference names the declaration it named; the inverse call gives back the
// original text, but for references now written fully qualified.
TEST(RefactorFolderRename, OneCallMovesTheFolderWithItsNestedFolders) {
    struct Case {
        const char* name;
        std::string old_namespace, new_namespace;
        std::vector<At> expected;
        bool restores_exactly;
    };
    const std::vector<Case> cases = {
        {"SameDepth",
         "P.Top",
         "P.Up",
         {{"P/Top/Sub/kid.kelvo", 3, 10, 13, "Up"},
          {"P/Top/Sub/kid.kelvo", 4, 16, 19, "Up"},
          {"P/Top/Sub/Deeper/leaf.kelvo", 2, 10, 13, "Up"},
          {"P/Top/base.kelvo", 6, 13, 22, "P.Up.Sub"},
          {"P/user.kelvo", 2, 10, 13, "Up"},
          {"P/user.kelvo", 3, 10, 17, "Up.Sub"},
          {"P/user.kelvo", 4, 10, 26, "P.Up.Sub.Deeper"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path source = writeSource(scratch, kFolderBundle);
        const Loaded original = load(source, "");
        ASSERT_EQ(original.errors, std::vector<ErrorAt>{});

        const auto ops = Toolkit::renameNamespace(original.documents, c.old_namespace, c.new_namespace);
        std::vector<ReplaceOp> expected = opsAt(source, c.expected);
        // Document order is the analysis's; compare as sets of edits.
        auto sorted = [](std::vector<ReplaceOp> list) {
            std::sort(list.begin(), list.end(), [](const ReplaceOp& a, const ReplaceOp& b) {
                return std::tie(a.source_id, a.from_line, a.from_column) <
                       std::tie(b.source_id, b.from_line, b.from_column);
            });
            return list;
        };
        EXPECT_EQ(sorted(ops), sorted(expected));

        std::string to = c.new_namespace;
        std::replace(to.begin(), to.end(), '.', '/');
        const fs::path edited = scratch.root / "edited";
        writeEditedBundle(source, edited, ops, {{"P/Top/", to + "/"}});
        if (to.find('/') == std::string::npos) scratch.write("edited/" + to + "/config.kelvo", configOf(to));
        const Loaded reloaded = load(edited, "");
        ASSERT_EQ(reloaded.errors, std::vector<ErrorAt>{});
        EXPECT_EQ(meaningsOf(reloaded), movedMeanings(meaningsOf(original), c.old_namespace, c.new_namespace));

        const auto back = Toolkit::renameNamespace(reloaded.documents, c.new_namespace, c.old_namespace);
        const fs::path restored = scratch.root / "restored";
        writeEditedBundle(edited, restored, back, {{to + "/", "P/Top/"}});
        const std::string original_text = readAll(source);
        const std::string restored_text = readAll(restored);
        if (c.restores_exactly) {
            EXPECT_EQ(restored_text, original_text);
        }
        EXPECT_TRUE(sameUpToQualification(original_text, restored_text)) << restored_text;
    }
}

// A bundle an operation creates has no dependants: a reference from another
// bundle may not come to name what the operation puts there; having no
// configuration file, what it holds is reached only by a short name in its
// own document (its files see every bundle, as files outside every bundle
// do). The refusal names the first such reference.
TEST(RefactorBundles, NothingMayComeToNameWhatAnOperationPutsInANewBundle) {
    using Run = std::function<std::vector<ReplaceOp>(const std::vector<DocPtr>&)>;
    struct Case {
        const char* name;
        const std::vector<std::pair<std::string, std::string>>* bundle;
        Run run;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"NamespaceToATopNamespace", &kDepthBundle,
         [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "X"); },
         "A/B/C/deep.kelvo:4:10 would name the model X.Foo of bundle X instead of the model A.B.Foo: the edits would "
         "make bundle X, which no configuration file names"},
        {"ValuesNamespaceToATopNamespace", &kValueBundle,
         [](const auto& d) { return Toolkit::renameNamespace(d, "A.B", "X"); },
         "A/B/C/deep.kelvo:2:16 would name the model X.Tool of bundle X instead of the model A.B.Tool: the edits "
         "would make bundle X"},
        {"FolderToATopNamespace", &kFolderBundle,
         [](const auto& d) { return Toolkit::renameNamespace(d, "P.Top", "Q"); },
         "P/Top/Sub/Deeper/leaf.kelvo:1:9 would name the model Q.Sub.Kid of bundle Q instead of the model "
         "P.Top.Sub.Kid: the edits would make bundle Q"},
        {"ModelToATopNamespace", &kListBundle, [](const auto& d) { return Toolkit::moveModel(d, "A.B.Foo", "C"); },
         "A/C/use.kelvo:1:8 would name the model C.Foo of bundle C instead of the model A.B.Foo: the edits would "
         "make bundle C, which no configuration file names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path source = writeSource(scratch, *c.bundle);
        const Loaded loaded = load(source, "");
        ASSERT_EQ(loaded.errors, std::vector<ErrorAt>{});
        try {
            c.run(loaded.documents);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& refusal) {
            EXPECT_NE(std::string(refusal.what()).find((source / c.reason).string()), std::string::npos)
                << refusal.what();
        }
    }
}
