#include "TestSupport.h"

#include <kelvo/Document.h>
#include <kelvo/Import.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>
#include <kelvo/Plugin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
namespace fs = std::filesystem;

namespace {

// A plugin that answers every key with a fixed model and remembers the keys.
class RecordingPlugin : public Kelvo::Plugin {
public:
    RecordingPlugin(std::vector<std::string> exts, bool source_key, std::string model = "Imported")
        : exts(std::move(exts)), source_key(source_key), model(std::move(model)) {}
    DocPtr parse(const std::string& key, ImportPtr import_node, ErrorReporter& reporter) override {
        keys.push_back(key);
        imports.push_back(import_node);
        if (model.empty()) {
            reporter.reportError(Kelvo::Error::create(99999, 7, 8, "plugin"));
            return nullptr;
        }
        return Kelvo::Parser::parse(model + ":\n    y is Real: 4\n", "plugin:" + key, reporter);
    }
    std::vector<std::string> extensions() override { return exts; }
    void setPrecision(int) override {}
    bool keyShouldBeSource() override { return source_key; }

    std::vector<std::string> exts;
    bool source_key;
    std::string model;
    std::vector<std::string> keys;
    std::vector<ImportPtr> imports;
};

std::vector<std::string> sourceIds(const std::vector<DocPtr>& documents) {
    std::vector<std::string> result;
    for (const auto& document : documents) result.push_back(document ? document->getSourceId() : "<empty>");
    return result;
}

std::string searchPath() { return (dataDir() / "search").string(); }
std::string dataFile(const std::string& relative) { return (dataDir() / relative).string(); }

}  // namespace

TEST(KelvoContext, BundlePathsFromTheEnvironment) {
    using Paths = std::vector<std::string>;
    EXPECT_EQ(KelvoContext::deriveBundlePaths("a;;b"), (Paths{"a", "", "b"}));
    EXPECT_EQ(KelvoContext::deriveBundlePaths(""), (Paths{""}));
    ::setenv("KELVO_BUNDLE_PATH", "x;y", 1);
    EXPECT_EQ(KelvoContext::deriveBundlePaths(), (Paths{"x", "y"}));
    ::unsetenv("KELVO_BUNDLE_PATH");
    EXPECT_EQ(KelvoContext::deriveBundlePaths(), Paths{});
    KelvoContext context;
    EXPECT_TRUE(context.getInternal().getBundlePaths().empty());
    EXPECT_FALSE(context.hasErrors());
    EXPECT_TRUE(context.getRegisteredObjects().empty());
    context.release();  // before any analysis: nothing happens
}

TEST(KelvoContext, ParseFromStringListsTheStringThenEveryBundle) {
    KelvoContext context({searchPath()});
    auto [document, all] = parseFromString("S:\n    s is Int: 1\n", context);
    ASSERT_TRUE(document);
    EXPECT_EQ(all.front(), document);
    EXPECT_EQ(sourceIds(all), (std::vector<std::string>{"<no file>", dataFile("search/App/app.kelvo"),
                                                        dataFile("search/Broken/wreck.kelvo"),
                                                        dataFile("search/Core/Signals/Inputs/input.kelvo"),
                                                        dataFile("search/Core/base.kelvo")}));
    EXPECT_TRUE(document->getNamespace().empty());
    EXPECT_EQ(all[1]->getNamespace(), (std::vector<std::string>{"App"}));
    EXPECT_EQ(all[3]->getNamespace(), (std::vector<std::string>{"Core", "Signals", "Inputs"}));
    EXPECT_FALSE(context.hasErrors());
}

TEST(KelvoContext, ParseFromFileLoadsTheBundleWithItsDependencies) {
    KelvoContext context({searchPath()});
    auto [document, all] = parseFromFile(dataFile("search/App/app.kelvo"), context);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getSourceId(), dataFile("search/App/app.kelvo"));
    EXPECT_EQ(sourceIds(all),
              (std::vector<std::string>{dataFile("search/Core/Signals/Inputs/input.kelvo"),
                                        dataFile("search/Core/base.kelvo"), dataFile("search/App/app.kelvo")}));
    // The bundle's root joins the search paths.
    EXPECT_EQ(context.getInternal().getBundlePaths().back(), dataFile("search/App"));
}

TEST(KelvoContext, ParseFromFileOutsideABundleLoadsAllBundles) {
    KelvoContext context({searchPath()});
    auto [document, all] = parseFromFile(dataFile("loose/model.kelvo"), context);
    ASSERT_TRUE(document);
    EXPECT_EQ(sourceIds(all).front(), dataFile("loose/model.kelvo"));
    EXPECT_EQ(all.size(), 5u);
    EXPECT_TRUE(document->getNamespace().empty());
}

TEST(KelvoContext, MissingFileReportsFileNotFound) {
    KelvoContext context({searchPath()});
    const std::string missing = fs::absolute("no_such_model.kelvo").string();
    auto [document, all] = parseFromFile("no_such_model.kelvo", context);
    EXPECT_FALSE(document);
    EXPECT_TRUE(all.empty());
    EXPECT_FALSE(loadModelFromFile("no_such_model.kelvo", std::nullopt, context));
    EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30009, 0, 0, missing}, {30009, 0, 0, missing}}));
}

TEST(KelvoContext, FilesThatAreNotModelFilesOfTheirBundleRaise) {
    // A directory of the bundle is no model file either, whether a model file
    // or only a directory lies below it.
    for (const char* file :
         {"search/Core/readme.txt", "search/Core/config.kelvo", "search/Core/Signals", "search/Core/Signals/Inputs"}) {
        for (const bool load : {false, true}) {
            SCOPED_TRACE(std::string(file) + (load ? " loaded" : " parsed"));
            KelvoContext context({searchPath()});
            try {
                if (load) {
                    loadModelFromFile(dataFile(file), std::nullopt, context);
                } else {
                    parseFromFile(dataFile(file), context);
                }
                ADD_FAILURE() << file << " did not raise";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Unexpected error - could not find file " + dataFile(file) + " in parsed bundle");
            }
        }
    }
}

TEST(KelvoContext, UnsatisfiedDependenciesAreReportedOnLoad) {
    KelvoContext context({searchPath()});
    auto [document, all] = parseFromFile(dataFile("search/Broken/wreck.kelvo"), context);
    ASSERT_TRUE(document);
    const std::string source = dataFile("search/Broken/config.kelvo");
    EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30011, 3, 20, source}, {30011, 3, 31, source}}));
}

TEST(KelvoContext, DependencyCycleLoadsTheRootOnce) {
    KelvoContext context({(dataDir() / "cycle").string()});
    auto [document, all] = parseFromFile(dataFile("cycle/A/a.kelvo"), context);
    EXPECT_EQ(sourceIds(all), (std::vector<std::string>{dataFile("cycle/B/b.kelvo"), dataFile("cycle/A/a.kelvo")}));
}

TEST(KelvoContext, ReusedContextLoadsEachFileOnceAndReturnsThisCallsDocument) {
    KelvoContext context({searchPath()});
    auto first = parseFromFile(dataFile("search/App/app.kelvo"), context);
    auto second = parseFromFile(dataFile("search/App/app.kelvo"), context);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(second.second.size(), 3u);

    auto one = parseFromString("One:\n    a is Int: 1\n", context);
    auto two = parseFromString("Two:\n    b is Int: 2\n", context);
    ASSERT_TRUE(one.first && two.first);
    EXPECT_NE(one.first, two.first);
    EXPECT_TRUE(two.first->findFirstMemberOfType("Two", NodeType::ModelDeclaration));
    // Earlier documents keep their parse: the first string still holds One.
    EXPECT_TRUE(one.first->findFirstMemberOfType("One", NodeType::ModelDeclaration));
    // App, Core (2 files), the two strings, and the Broken bundle's file once.
    EXPECT_EQ(two.second.size(), 6u);
}

TEST(KelvoContext, ImportsGoThroughPluginsByExactExtension) {
    ScratchDir dir;
    const fs::path part = dir.write("part.step", "solid");
    const fs::path upper = dir.write("part.STEP", "solid");
    const fs::path plain = dir.write("part.obj", "mesh");
    const std::string missing = (dir.root / "gone.step").string();
    const std::string text = "import \"" + part.string() + "\" as A.B.C\n" +  //
                             "import \"" + upper.string() + "\"\n" +          //
                             "import \"" + missing + "\"\n" +                 //
                             "import \"" + plain.string() + "\" as Mesh\n" +  //
                             "M:\n    x is Int: 1\n";
    KelvoContext context(std::vector<std::string>{});
    auto step = std::make_shared<RecordingPlugin>(std::vector<std::string>{".step"}, true);
    auto obj = std::make_shared<RecordingPlugin>(std::vector<std::string>{".obj"}, false, "");
    registerPlugin(step, context);
    registerPlugin(obj, context);

    auto [document, all] = parseFromString(text, context);
    ASSERT_TRUE(document);
    // Source as key for .step, the path as written for .obj (which reports and returns nothing).
    EXPECT_EQ(step->keys, (std::vector<std::string>{"solid"}));
    EXPECT_EQ(obj->keys, (std::vector<std::string>{plain.string()}));
    ASSERT_EQ(step->imports.size(), 1u);
    EXPECT_EQ(step->imports[0]->getDocument(), document);
    const auto& errors = context.getErrors();
    EXPECT_EQ(errorsOf(errors),
              (std::vector<ErrorAt>{{10022, 2, 8, "<no file>"}, {10023, 3, 8, "<no file>"}, {99999, 7, 8, "plugin"}}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->getSourceId(), "plugin:solid");
    EXPECT_EQ(all[1]->getNamespace(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(context.getDocuments()[1]->source, "solid");
    EXPECT_EQ(context.getDocuments()[1]->path, part);
}

// A plugin that reads the file it is given cannot get the text of a directory:
// the import reports the file as not found, with the reason, and loading goes on.
TEST(KelvoContext, ImportThatCannotBeReadForItsPluginIsNotFound) {
    ScratchDir dir;
    fs::create_directories(dir.root / "folder.step");
    const std::string folder = (dir.root / "folder.step").string();
    KelvoContext context(std::vector<std::string>{});
    auto step = std::make_shared<RecordingPlugin>(std::vector<std::string>{".step"}, true);
    registerPlugin(step, context);

    std::shared_ptr<Kelvo::Core::Object> root;
    ASSERT_NO_THROW(
        root = loadModelFromString("import \"" + folder + "\"\nM:\n    x is Int: 1\n", std::nullopt, context));
    EXPECT_TRUE(root);
    EXPECT_TRUE(step->keys.empty());
    ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{10023, 1, 8, "<no file>"}}));
    auto error = std::dynamic_pointer_cast<Kelvo::StringParameterError>(context.getErrors().front());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getStringParameter(), folder + " (Is a directory)");
}

TEST(KelvoContext, PluginRegistryKeepsTheFirstPluginPerExtension) {
    KelvoContext context(std::vector<std::string>{});
    EXPECT_TRUE(getRegisteredPlugins(context).empty());
    auto a = std::make_shared<RecordingPlugin>(std::vector<std::string>{".x"}, false);
    auto b = std::make_shared<RecordingPlugin>(std::vector<std::string>{".x", ".y", ".y"}, false);
    auto none = std::make_shared<RecordingPlugin>(std::vector<std::string>{}, false);
    registerPlugin(a, context);
    registerPlugin(b, context);
    registerPlugin(none, context);
    EXPECT_EQ(getRegisteredPlugins(context), (Kelvo::PluginVector{a, b}));
    EXPECT_THROW(registerPlugin(nullptr, context), std::runtime_error);
    EXPECT_EQ(getRegisteredPlugins(context).size(), 2u);
}

// One entry per extension, in the order the extensions were taken, whatever
// their hashes.
TEST(KelvoContext, PluginsAreListedInRegistrationOrder) {
    KelvoContext context(std::vector<std::string>{});
    Kelvo::PluginVector expected;
    for (int i = 40; i > 0; --i) {
        auto plugin = std::make_shared<RecordingPlugin>(std::vector<std::string>{".e" + std::to_string(i)}, false);
        registerPlugin(plugin, context);
        expected.push_back(plugin);
    }
    EXPECT_EQ(getRegisteredPlugins(context), expected);
}

TEST(KelvoContext, AddDocumentDoesNotLoadItsImports) {
    ScratchDir dir;
    const fs::path part = dir.write("part.step", "solid");
    KelvoContext context(std::vector<std::string>{searchPath()});
    auto step = std::make_shared<RecordingPlugin>(std::vector<std::string>{".step"}, true);
    registerPlugin(step, context);
    ErrorReporter reporter;
    DocPtr document = Parser::parse("import \"" + part.string() + "\"\nM:\n    x is Int: 1\n", "host", reporter);
    context.getInternal().addDocument(document);
    context.getInternal().addDocument(document);  // entered once
    EXPECT_TRUE(step->keys.empty());
    const auto& documents = context.getDocuments();
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_EQ(documents.back()->document, document);
    EXPECT_EQ(documents.back()->path, fs::path("<document>"));
    EXPECT_EQ(documents.back()->source, "<no file>");
    EXPECT_THROW(loadModelFromDocument(nullptr, std::nullopt, context), std::runtime_error);
    EXPECT_EQ(context.getDocuments().size(), 5u);
}

// A file parsed and then loaded from its document is loaded in two calls: the
// load reaches what a load of the file reaches (its bundle and the bundle's
// dependencies, not a bundle nothing of it depends on) and reports nothing
// the parse reported. A later load of the document reports all it reaches
// again, as a load of the file does.
TEST(KelvoContext, LoadInStepsReportsEachErrorOnce) {
    ScratchDir dir;
    dir.write("Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n    dependencies: []\n");
    const std::string lib =
        dir.write("Lib/lib.kelvo", "import \"no_such_file.kelvo\"\nLM:\n    p is Real: 1 1\n").string();
    const std::string config =
        dir.write("Car/config.kelvo",
                  "config is BundleConfig:\n    name: \"Car\"\n    dependencies: [\"Lib\", \"Gone\"]\n")
            .string();
    const std::string car = dir.write("Car/car.kelvo", "R:\n    m is Lib.LM\n    r is Real: )\n").string();
    dir.write("Other/config.kelvo", "config is BundleConfig:\n    name: \"Other\"\n    dependencies: []\n");
    dir.write("Other/other.kelvo", "O:\n    v is Real: )\n");

    const std::vector<ErrorAt> whole{
        {30011, 3, 27, config}, {10016, 3, 18, lib}, {10016, 3, 16, car}, {10023, 1, 8, lib}};
    {
        KelvoContext context({dir.root.string()});
        loadModelFromFile(car, "R", context);
        EXPECT_EQ(errorsOf(context.getErrors()), whole);
    }
    KelvoContext context({dir.root.string()});
    auto [document, all] = parseFromFile(car, context);
    ASSERT_TRUE(document);
    EXPECT_EQ(errorsOf(context.getErrors()), whole);
    loadModelFromDocument(document, "R", context);
    std::vector<ErrorAt> expected = whole;
    EXPECT_EQ(errorsOf(context.getErrors()), expected);
    loadModelFromDocument(document, "R", context);
    expected.insert(expected.end(), whole.begin(), whole.end());
    EXPECT_EQ(errorsOf(context.getErrors()), expected);
    // Evaluated after another call, the document reports its bundle's
    // unsatisfied dependency, which its evaluation lacks.
    analyze(context, nullptr);
    analyzeAndEvaluate(context, document, "R");
    expected.push_back({30011, 3, 27, config});
    EXPECT_EQ(errorsOf(context.getErrors()), expected);
}
