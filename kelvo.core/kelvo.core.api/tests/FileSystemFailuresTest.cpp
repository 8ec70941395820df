// What the file system refuses never leaves a load as an exception: a path in
// the model text that cannot be looked at is that import's error, and a broken
// search path, or a broken entry below one, is skipped with a warning while
// every other bundle loads.
#include "TestSupport.h"

#include <kelvo/Document.h>
#include <kelvo/FindBundle.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
namespace fs = std::filesystem;

namespace {

// Takes every permission from a path until the end of the test, so that the
// scratch directory can still be removed.
class Locked {
public:
    explicit Locked(fs::path path) : path(std::move(path)) { fs::permissions(this->path, fs::perms::none); }
    ~Locked() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
    }

private:
    fs::path path;
};

// A path the file system refuses to look at, and the reason it gives.
struct RefusedPath {
    const char* name;
    std::string path;    // relative to the scratch directory unless absolute
    std::string reason;  // after the path in the error's text or warning
    bool needs_non_root;
};

}  // namespace

TEST(ImportPath, FileSystemFailuresAreTheImportsPositionedError) {
    ScratchDir dir;
    fs::create_symlink(dir.root / "loop_b.kelvo", dir.root / "loop_a.kelvo");
    fs::create_symlink(dir.root / "loop_a.kelvo", dir.root / "loop_b.kelvo");
    dir.write("closed/inside.kelvo", "M\n");
    Locked closed(dir.root / "closed");

    const std::vector<RefusedPath> cases = {
        {"NameTooLong", std::string(300, 'a') + ".kelvo", "File name too long", false},
        {"LinkLoop", (dir.root / "loop_a.kelvo").string(), "Too many levels of symbolic links", false},
        {"NoPermission", (dir.root / "closed" / "inside.kelvo").string(), "Permission denied", true},
        {"NulCharacter", std::string("x\0y.kelvo", 9), "Invalid argument", false},
        {"Missing", (dir.root / "gone.kelvo").string(), "", false},
    };
    for (const RefusedPath& refused : cases) {
        if (refused.needs_non_root && runsAsRoot()) continue;
        SCOPED_TRACE(refused.name);
        KelvoContext context(std::vector<std::string>{});
        const std::string text = "import \"" + refused.path + "\"\nM:\n    x is Real: 1.0\n";
        std::shared_ptr<Kelvo::Core::Object> root;
        EXPECT_NO_THROW(root = loadModelFromString(text, std::nullopt, context));
        EXPECT_TRUE(root);
        ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{10023, 1, 8, "<no file>"}}));
        const std::string expected = refused.reason.empty() ? refused.path : refused.path + " (" + refused.reason + ")";
        EXPECT_EQ(stringParameterOf(context.getErrors().front()), expected);
    }
}

// A search path whose every kind of broken entry sits beside a sound bundle
// "Good", some of them inside it.
class BrokenSearchPath : public testing::Test {
protected:
    void SetUp() override {
        dir.write("Good/config.kelvo", "config is BundleConfig:\n    name: \"Good\"\n");
        dir.write("Good/gear.kelvo", "Gear:\n    teeth is Int: 12\n");
        dir.write("Good/spare.kelvo", "Spare:\n    count is Int: 1\n");
        dir.write("Good/closed/hidden.kelvo", "Hidden:\n    h is Int: 1\n");
        dir.write("DirectoryConfig/m.kelvo", "Lost:\n    l is Int: 1\n");
        fs::create_directories(dir.root / "DirectoryConfig" / "config.kelvo");
        dir.write("DanglingConfig/m.kelvo", "Gone:\n    g is Int: 1\n");
        fs::create_symlink(dir.root / "DanglingConfig" / "nowhere.kelvo", dir.root / "DanglingConfig" / "config.kelvo");
        dir.write("ClosedBundle/config.kelvo", "config is BundleConfig:\n    name: \"Closed\"\n");
        dir.write("UnreadableConfig/config.kelvo", "config is BundleConfig:\n    name: \"Unreadable\"\n");
        for (const fs::path& at : {dir.root, dir.root / "Good"}) {
            fs::create_symlink(at / "loop_b", at / "loop_a");
            fs::create_symlink(at / "loop_a", at / "loop_b");
        }
        fs::create_symlink(dir.root / "nowhere", dir.root / "dangling");
        fs::create_symlink(dir.root / "Good" / "nowhere.kelvo", dir.root / "Good" / "dangling.kelvo");
        ASSERT_EQ(::mkfifo((dir.root / "Good" / "pipe.kelvo").c_str(), 0600), 0);
        for (const char* closed :
             {"Good/closed", "Good/spare.kelvo", "ClosedBundle", "UnreadableConfig/config.kelvo"}) {
            locks.push_back(std::make_unique<Locked>(dir.root / closed));
        }
    }

    // The broken entries that the search names in a warning; closed ones are
    // open to root.
    std::vector<fs::path> brokenEntries() const {
        std::vector<fs::path> paths = {dir.root / "loop_a",
                                       dir.root / "loop_b",
                                       dir.root / "dangling",
                                       dir.root / "DirectoryConfig" / "config.kelvo",
                                       dir.root / "DanglingConfig" / "config.kelvo",
                                       dir.root / "Good" / "loop_a",
                                       dir.root / "Good" / "loop_b",
                                       dir.root / "Good" / "dangling.kelvo",
                                       dir.root / "Good" / "pipe.kelvo"};
        if (!runsAsRoot()) {
            for (const char* closed : {"Good/closed", "ClosedBundle/config.kelvo", "UnreadableConfig/config.kelvo"}) {
                paths.push_back(dir.root / closed);
            }
        }
        return paths;
    }

    static void expectWarned(const std::string& log, const std::vector<fs::path>& paths) {
        for (const fs::path& path : paths) {
            const std::string named = "warning|Skipping " + path.string();
            EXPECT_NE(log.find(named), std::string::npos) << named << "\nin:\n" << log;
        }
    }

    ScratchDir dir;
    std::vector<std::unique_ptr<Locked>> locks;
};

TEST_F(BrokenSearchPath, DiscoveryKeepsTheSoundBundlesAndWarnsOfEachBrokenEntry) {
    CapturedLog log;
    const std::vector<Kelvo::Bundle::BundleConfig> bundles = Kelvo::Bundle::FindBundle::resolveBundleConfigFromPaths(
        {dir.root.string()});
    std::vector<std::string> found;
    for (const auto& bundle : bundles) found.push_back(bundle.name);
    // Root reads what is closed to others.
    const std::vector<std::string> expected = runsAsRoot() ? std::vector<std::string>{"Closed", "Good", "Unreadable"}
                                                           : std::vector<std::string>{"Good"};
    EXPECT_EQ(found, expected);
    const auto good = std::find_if(bundles.begin(), bundles.end(), [](const auto& b) { return b.name == "Good"; });
    ASSERT_NE(good, bundles.end());
    std::vector<fs::path> files = {dir.root / "Good" / "gear.kelvo", dir.root / "Good" / "spare.kelvo"};
    if (runsAsRoot()) files.insert(files.begin(), dir.root / "Good" / "closed" / "hidden.kelvo");
    EXPECT_EQ(good->kelvo_files, files);
    EXPECT_TRUE(Kelvo::Bundle::FindBundle::findBundle("Good", {dir.root.string()}));
    expectWarned(log.str(), brokenEntries());
}

TEST_F(BrokenSearchPath, LoadsAModelThatUsesTheSoundBundle) {
    CapturedLog log;
    KelvoContext context({dir.root.string()});
    std::shared_ptr<Kelvo::Core::Object> root;
    ASSERT_NO_THROW(root = loadModelFromString("Car:\n    gear is Good.Gear\n", std::nullopt, context));
    ASSERT_TRUE(root);
    EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
    if (!runsAsRoot()) expectWarned(log.str(), {dir.root / "Good" / "spare.kelvo"});

    // A model file of a bundle with a directory for a configuration file is
    // not loaded in another bundle: its load fails, naming the configuration.
    KelvoContext by_file({dir.root.string()});
    DocPtr lost;
    ASSERT_NO_THROW(lost = parseFromFile(dir.root / "DirectoryConfig" / "m.kelvo", by_file).first);
    EXPECT_FALSE(lost);
    EXPECT_EQ(errorsOf(by_file.getErrors()),
              (std::vector<ErrorAt>{{30009, 0, 0, (dir.root / "DirectoryConfig" / "config.kelvo").string()}}));
}

// A search path itself that cannot be looked at or listed, given before a
// sound one: skipped with a warning naming it, whichever entry point walks the
// search paths, and the bundles of the sound search path load.
TEST(BrokenSearchPathEntry, IsSkippedWithAWarningAndTheOtherBundlesLoad) {
    ScratchDir dir;
    dir.write("bundles/Good/config.kelvo", "config is BundleConfig:\n    name: \"Good\"\n");
    dir.write("bundles/Good/gear.kelvo", "Gear:\n    teeth is Int: 12\n");
    dir.write("App/config.kelvo", "config is BundleConfig:\n    name: \"App\"\n    dependencies: [\"Good\"]\n");
    const fs::path app_model = dir.write("App/car.kelvo", "Car:\n    gear is Good.Gear\n");
    fs::create_symlink(dir.root / "loop", dir.root / "loop");
    dir.write("plain.txt", "not a directory");
    dir.write("closed/Inner/config.kelvo", "config is BundleConfig:\n    name: \"Inner\"\n");
    Locked closed(dir.root / "closed");

    const std::vector<RefusedPath> entries = {
        {"LinkLoop", (dir.root / "loop").string(), "Too many levels of symbolic links", false},
        {"NameTooLong", (dir.root / std::string(300, 'a')).string(), "File name too long", false},
        {"OrdinaryFile", (dir.root / "plain.txt").string(), "Not a directory", false},
        {"Unlistable", (dir.root / "closed").string(), "Permission denied", true},
        {"InsideUnlistable", (dir.root / "closed" / "Inner").string(), "Permission denied", true},
    };
    const std::string good = (dir.root / "bundles").string();
    const std::string model = "M:\n    gear is Good.Gear\n";
    for (const RefusedPath& entry : entries) {
        if (entry.needs_non_root && runsAsRoot()) continue;
        SCOPED_TRACE(entry.name);
        CapturedLog log;
        const std::vector<std::string> paths = {entry.path, good};

        KelvoContext by_string(paths);
        std::shared_ptr<Kelvo::Core::Object> root;
        ASSERT_NO_THROW(root = loadModelFromString(model, std::nullopt, by_string));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getNumber("gear.teeth"), 12.0);
        EXPECT_EQ(errorsOf(by_string.getErrors()), std::vector<ErrorAt>{});

        KelvoContext parsed(paths);
        std::vector<DocPtr> documents;
        ASSERT_NO_THROW(documents = parseFromString(model, parsed).second);
        EXPECT_EQ(documents.size(), 2u);

        // The dependency of a file's bundle is looked up on the same paths.
        KelvoContext by_file(paths);
        ASSERT_NO_THROW(root = loadModelFromFile(app_model, std::nullopt, by_file));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getNumber("gear.teeth"), 12.0);
        EXPECT_EQ(errorsOf(by_file.getErrors()), std::vector<ErrorAt>{});

        const std::string warned = "warning|Skipping " + entry.path + ": " + entry.reason;
        EXPECT_NE(log.str().find(warned), std::string::npos) << warned << "\nin:\n" << log.str();
    }
}
