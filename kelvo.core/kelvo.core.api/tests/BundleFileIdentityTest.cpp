// A file is loaded as the file it is: its own bundle's configuration must be
// readable, or the load fails with the reason; and the same file or bundle
// directory, however its path is written, is loaded once per context.
#include "TestSupport.h"

#include <kelvo/Document.h>
#include <kelvo/FindBundle.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
namespace fs = std::filesystem;

namespace {

// Works in `directory` until the end of the scope, so that relative paths are
// written as a user in that directory writes them.
class InDirectory {
public:
    explicit InDirectory(const fs::path& directory) : previous(fs::current_path()) { fs::current_path(directory); }
    ~InDirectory() { fs::current_path(previous); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path previous;
};

const char* const lib_config = "config is BundleConfig:\n    name: \"Lib\"\n";
const char* const app_config = "config is BundleConfig:\n    name: \"App\"\n    dependencies: [\"Lib\"]\n";

// What makes a bundle's configuration unreadable, and the reason given.
struct Unreadable {
    const char* name;
    void (*make)(const fs::path& config);
    std::string reason;
    bool needs_non_root;
};

const std::vector<Unreadable> unreadable_configs = {
    {"Directory", [](const fs::path& config) { fs::create_directories(config / "inside"); }, "Is a directory", false},
    {"DanglingLink", [](const fs::path& config) { fs::create_symlink(config.parent_path() / "gone.kelvo", config); },
     "No such file or directory", false},
    {"NoPermission",
     [](const fs::path& config) {
         std::ofstream(config) << lib_config;
         fs::permissions(config, fs::perms::none);
     },
     "Permission denied", true},
};

}  // namespace

// The bundle of the loaded file is there, but its configuration cannot be
// read: the load fails with FileNotFound naming the configuration and the
// reason, rather than loading the file in no bundle. The nearest configuration
// counts, also when a readable one lies farther up. A search for other bundles
// still skips it with a warning.
TEST(OwnBundleConfiguration, ThatCannotBeReadFailsTheLoadNamingItAndTheReason) {
    for (const Unreadable& kind : unreadable_configs) {
        if (kind.needs_non_root && runsAsRoot()) continue;
        SCOPED_TRACE(kind.name);
        ScratchDir dir;
        const fs::path lib = dir.root / "lib";
        const fs::path config = lib / "Lib" / "config.kelvo";
        const fs::path t = dir.write("lib/Lib/T.kelvo", "T:\n    x is Real: 1.0\n");
        const fs::path u = dir.write("lib/Lib/U.kelvo", "U:\n    s is T\n");
        kind.make(config);
        // A sub-bundle with the same kind of configuration, below a sound one.
        dir.write("lib/Outer/config.kelvo", "config is BundleConfig:\n    name: \"Outer\"\n");
        const fs::path inner_config = lib / "Outer" / "Inner" / "config.kelvo";
        const fs::path v = dir.write("lib/Outer/Inner/V.kelvo", "V:\n    y is Real: 2.0\n");
        kind.make(inner_config);

        struct Load {
            fs::path file;
            fs::path config;
        };
        for (const Load& load : {Load{t, config}, Load{u, config}, Load{v, inner_config}}) {
            SCOPED_TRACE(load.file.string());
            const std::vector<ErrorAt> expected = {{30009, 0, 0, load.config.string()}};
            const std::string text = load.config.string() + " (" + kind.reason + ")";

            KelvoContext loaded({lib.string()});
            std::shared_ptr<Core::Object> root;
            ASSERT_NO_THROW(root = loadModelFromFile(load.file, std::nullopt, loaded));
            EXPECT_FALSE(root);
            ASSERT_EQ(errorsOf(loaded.getErrors()), expected);
            EXPECT_EQ(stringParameterOf(loaded.getErrors().front()), text);
            EXPECT_TRUE(loaded.getDocuments().empty());

            KelvoContext parsed({lib.string()});
            DocPtr document;
            ASSERT_NO_THROW(document = parseFromFile(load.file, parsed).first);
            EXPECT_FALSE(document);
            EXPECT_EQ(errorsOf(parsed.getErrors()), expected);
        }

        CapturedLog log;
        KelvoContext searched({lib.string()});
        std::shared_ptr<Core::Object> root;
        ASSERT_NO_THROW(root = loadModelFromString("M:\n    t is Lib.T\n", std::nullopt, searched));
        EXPECT_EQ(errorsOf(searched.getErrors()), (std::vector<ErrorAt>{{20001, 2, 10, "<no file>"}}));
        const std::string warned = "warning|Skipping " + config.string() + ": " + kind.reason;
        EXPECT_NE(log.str().find(warned), std::string::npos) << warned << "\nin:\n" << log.str();
    }
}

namespace {

// Bundles Lib and App (App depends on Lib) in lib/ below the scratch
// directory; Lib also holds a file with an error, reported once per analysis
// when Lib is loaded once, and in a subdirectory.
class TwoBundles : public testing::Test {
protected:
    void SetUp() override {
        dir.write("lib/Lib/config.kelvo", lib_config);
        dir.write("lib/Lib/T.kelvo", "T:\n    x is Real: 1.0\n");
        dir.write("lib/Lib/Parts/Bad.kelvo", "Bad:\n    y is Nope\n");
        dir.write("lib/App/config.kelvo", app_config);
        dir.write("lib/App/Main.kelvo", "Main:\n    t is Lib.T\n");
        fs::create_directory_symlink(dir.root / "lib", dir.root / "linked");
    }

    std::string lib() const { return (dir.root / "lib").string(); }

    ScratchDir dir;
};

}  // namespace

// The search paths of one context that name one directory, however written,
// load each of its bundles once: every model is defined once and the error in
// Lib is reported once, at the path of the search path that came first, made
// absolute against the working directory when the context was made.
TEST_F(TwoBundles, SearchPathsThatNameOneDirectoryLoadEachBundleOnce) {
    InDirectory in(dir.root);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::string bad;  // the error's source: the first search path's form
    };
    const std::string bad = lib() + "/Lib/Parts/Bad.kelvo";
    const std::vector<Case> cases = {
        {"RelativeAndAbsolute", {"lib", lib()}, bad},
        {"AbsoluteAndRelative", {lib(), "lib"}, bad},
        {"DotSegment", {"lib", "./lib"}, bad},
        {"TrailingDot", {lib(), lib() + "/."}, bad},
        {"TrailingSeparator", {lib(), lib() + "/"}, bad},
        {"DotDotSegments", {"lib", "lib/App/../../lib"}, bad},
        {"DotDotBack", {lib() + "/Lib/..", "lib"}, lib() + "/Lib/../Lib/Parts/Bad.kelvo"},
        {"BundleDirectoryAndItsParent", {"lib/Lib", "lib"}, bad},
        {"ThroughALink", {"lib", "linked"}, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bundle::FindBundle::resolveBundleConfigFromPaths(c.paths).size(), 2u);

        KelvoContext context(c.paths);
        std::shared_ptr<Core::Object> root;
        ASSERT_NO_THROW(root = loadModelFromString("M:\n    t is Lib.T\n    a is App.Main\n", std::nullopt, context));
        ASSERT_TRUE(root);
        EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20001, 2, 10, c.bad}}));
        // The string and the three model files.
        EXPECT_EQ(context.getDocuments().size(), 4u);
    }
}

// A search path with ".." after a link names the folder above where the link
// leads, and one with ".." after a name that is no folder names none, as the
// file system resolves them, written relative or absolute: never the folder
// the text would name with "x/.." struck out.
TEST_F(TwoBundles, SearchPathWithDotDotIsResolvedByTheFileSystem) {
    InDirectory in(dir.root);
    // "hop" leads into lib: "hop/.." is lib; struck out as text it would be
    // the scratch directory, which holds no bundle.
    fs::create_directory_symlink(dir.root / "lib" / "App", dir.root / "hop");
    // "decoy" holds a sound Lib: struck out as text, "gone/../decoy" and
    // "afile/../decoy" would name it.
    dir.write("decoy/Lib/config.kelvo", lib_config);
    dir.write("decoy/Lib/T.kelvo", "T:\n    x is Real: 1.0\n");
    dir.write("afile", "");
    struct Case {
        const char* name;
        std::string path;
        bool loads;  // the Lib of lib, else none
    };
    const std::vector<Case> cases = {
        {"LinkRelative", "hop/..", true},
        {"LinkAbsolute", (dir.root / "hop/..").string(), true},
        {"LinkWithDotSegments", "./hop/./../.", true},
        {"MissingRelative", "gone/../decoy", false},
        {"MissingAbsolute", (dir.root / "gone/../decoy").string(), false},
        {"FileRelative", "afile/../decoy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvoContext context({c.path});
        ASSERT_NO_THROW(loadModelFromString("M:\n    t is Lib.T\n", std::nullopt, context));
        if (c.loads) {
            const std::string bad = (dir.root / "hop/../Lib/Parts/Bad.kelvo").string();
            EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20001, 2, 10, bad}}));
        } else {
            EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20001, 2, 10, "<no file>"}}));
            EXPECT_EQ(context.getDocuments().size(), 1u);
        }
    }
}

// A file loaded again on one context, under the same path or another path of
// the same file, or a file of a bundle that an earlier load listed under
// another path (a string's load lists every bundle on the search paths, which
// a file's load extends by its bundle's directory), is the document listed
// already: nothing is defined twice, and every load reports the error in Lib
// once, at the path under which Lib was listed first.
TEST_F(TwoBundles, ReusedContextLoadsAFileOnceHoweverItsPathIsWritten) {
    InDirectory in(dir.root);
    dir.write("loose/M.kelvo", "M:\n    a is App.Main\n");
    const std::string string_load = "<string>";
    struct Case {
        const char* name;
        std::vector<std::string> loads;  // files, or a string that uses App
        std::string bad;
        std::size_t documents;
    };
    // The search path "lib" is made absolute when the context is made.
    const std::string by_search = lib() + "/Lib/Parts/Bad.kelvo";
    const std::string by_file = by_search;
    const std::vector<Case> cases = {
        {"SamePathTwice", {"lib/App/Main.kelvo", "lib/App/Main.kelvo"}, by_search, 3},
        {"RelativeThenAbsolute", {"lib/App/Main.kelvo", lib() + "/App/Main.kelvo"}, by_search, 3},
        {"DotAndDotDotSegments", {"lib/App/Main.kelvo", "lib/Lib/../App/./Main.kelvo"}, by_search, 3},
        {"DependencyAfterItsUser", {"lib/App/Main.kelvo", "lib/Lib/T.kelvo", lib() + "/Lib/T.kelvo"}, by_search, 3},
        {"DependencyBeforeItsUser", {"lib/Lib/T.kelvo", "lib/App/Main.kelvo"}, by_file, 3},
        {"ThroughALink", {"lib/App/Main.kelvo", "linked/App/Main.kelvo", "linked/Lib/T.kelvo"}, by_search, 3},
        {"FileThenString", {"lib/App/Main.kelvo", string_load}, by_search, 4},
        {"StringThenFile", {string_load, "lib/App/Main.kelvo", "lib/Lib/T.kelvo"}, by_search, 4},
        {"LooseFileTwoWays", {"loose/M.kelvo", "./loose/../loose/M.kelvo", "lib/App/Main.kelvo"}, by_search, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvoContext context(std::vector<std::string>{"lib"});
        std::map<std::string, DocPtr> document_of;  // by file name
        for (const std::string& load : c.loads) {
            SCOPED_TRACE(load);
            std::shared_ptr<Core::Object> root;
            const std::size_t before = context.getErrors().size();
            const auto addedErrors = [&] {
                const auto all = errorsOf(context.getErrors());
                return std::vector<ErrorAt>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            };
            if (load == string_load) {
                ASSERT_NO_THROW(root = loadModelFromString("S:\n    a is App.Main\n", std::nullopt, context));
                EXPECT_TRUE(root);
                EXPECT_EQ(addedErrors(), (std::vector<ErrorAt>{{20001, 2, 10, c.bad}}));
                continue;
            }
            ASSERT_NO_THROW(root = loadModelFromFile(load, std::nullopt, context));
            EXPECT_TRUE(root);
            EXPECT_EQ(addedErrors(), (std::vector<ErrorAt>{{20001, 2, 10, c.bad}}));
            DocPtr document = parseFromFile(load, context).first;
            ASSERT_TRUE(document);
            auto [known, inserted] = document_of.emplace(fs::path(load).filename().string(), document);
            EXPECT_EQ(known->second, document);
        }
        EXPECT_EQ(context.getDocuments().size(), c.documents);
    }
}

// A file's own bundle is the one of the directories it really is in: written
// as "link/../lib/X.kelvo" with the link to other/sub, the file is
// other/lib/X.kelvo, and other/sub's configuration, sound or not, is not its
// bundle's. Every spelling of the file loads it in the same bundle, once.
TEST(OwnBundleConfiguration, IsFoundFromTheDirectoryTheFileIsIn) {
    struct Case {
        const char* name;
        bool lib_is_bundle;
        void (*make_sub_config)(const fs::path& config);
    };
    const std::vector<Case> cases = {
        {"NoBundleSoundConfigAtTheLink", false,
         [](const fs::path& config) { std::ofstream(config) << "config is BundleConfig:\n    name: \"Sub\"\n"; }},
        {"NoBundleUnreadableConfigAtTheLink", false, unreadable_configs[0].make},
        {"BundleSoundConfigAtTheLink", true,
         [](const fs::path& config) { std::ofstream(config) << "config is BundleConfig:\n    name: \"Sub\"\n"; }},
        {"BundleUnreadableConfigAtTheLink", true, unreadable_configs[1].make},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        InDirectory in(dir.root);
        dir.write("other/lib/X.kelvo", "X:\n    w is Real: 5.0\n");
        if (c.lib_is_bundle) dir.write("other/lib/config.kelvo", lib_config);
        fs::create_directories(dir.root / "other" / "sub");
        c.make_sub_config(dir.root / "other" / "sub" / "config.kelvo");
        fs::create_directory_symlink(dir.root / "other" / "sub", dir.root / "linkdir");

        KelvoContext context(std::vector<std::string>{});
        DocPtr first;
        for (const std::string load : {"linkdir/../lib/X.kelvo", "other/lib/X.kelvo"}) {
            SCOPED_TRACE(load);
            std::shared_ptr<Core::Object> root;
            ASSERT_NO_THROW(root = loadModelFromFile(load, std::nullopt, context));
            EXPECT_TRUE(root);
            EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
            DocPtr document = parseFromFile(load, context).first;
            ASSERT_TRUE(document);
            if (!first) first = document;
            EXPECT_EQ(document, first);
        }
        EXPECT_EQ(context.getDocuments().size(), 1u);
    }
}

// A loaded model file that cannot be read, or whose bundle directory (or a
// directory between it and the file) cannot be listed, fails the load with
// FileNotFound naming that path and the reason, in a bundle or outside any.
TEST(LoadedModelFile, ThatCannotBeReadFailsTheLoadNamingItAndTheReason) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);  // the file, in Dir/Sub/
        const char* reason;
        bool needs_non_root;
        const char* unlisted;  // the directory named instead of the file, if any
    };
    const std::vector<Case> cases = {
        {"Pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "not a regular file", false,
         nullptr},
        {"LinkToADevice", [](const fs::path& file) { fs::create_symlink("/dev/null", file); }, "not a regular file",
         false, nullptr},
        {"NoPermission",
         [](const fs::path& file) {
             std::ofstream(file) << "Z:\n    z is Real: 1.0\n";
             fs::permissions(file, fs::perms::none);
         },
         "Permission denied", true, nullptr},
        {"UnlistableBundleDirectory",
         [](const fs::path& file) {
             std::ofstream(file) << "Z:\n    z is Real: 1.0\n";
             fs::permissions(file.parent_path().parent_path(), fs::perms::owner_write | fs::perms::owner_exec);
         },
         "Permission denied", true, "Dir"},
        {"UnlistableSubdirectory",
         [](const fs::path& file) {
             std::ofstream(file) << "Z:\n    z is Real: 1.0\n";
             fs::permissions(file.parent_path(), fs::perms::owner_write | fs::perms::owner_exec);
         },
         "Permission denied", true, "Dir/Sub"},
    };
    for (const Case& c : cases) {
        if (c.needs_non_root && runsAsRoot()) continue;
        for (const bool in_bundle : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (in_bundle ? " in a bundle" : " in no bundle"));
            if (c.unlisted && !in_bundle) continue;  // only a bundle's walk lists directories
            ScratchDir dir;
            if (in_bundle) dir.write("lib/Dir/config.kelvo", lib_config);
            const fs::path file = dir.root / "lib" / "Dir" / "Sub" / "Z.kelvo";
            fs::create_directories(file.parent_path());
            c.make(file);
            const fs::path named = c.unlisted ? dir.root / "lib" / c.unlisted : file;
            // The scratch directory must be removable whatever the test meets.
            struct Reopen {
                fs::path directory;
                ~Reopen() {
                    std::error_code ec;
                    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ec);
                }
            } reopen{named};

            KelvoContext context({(dir.root / "lib").string()});
            std::shared_ptr<Core::Object> root;
            ASSERT_NO_THROW(root = loadModelFromFile(file, std::nullopt, context));
            EXPECT_FALSE(root);
            ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30009, 0, 0, named.string()}}));
            EXPECT_EQ(stringParameterOf(context.getErrors().front()), named.string() + " (" + c.reason + ")");

            KelvoContext parsed({(dir.root / "lib").string()});
            ASSERT_NO_THROW(EXPECT_FALSE(parseFromFile(file, parsed).first));
            EXPECT_EQ(errorsOf(parsed.getErrors()), (std::vector<ErrorAt>{{30009, 0, 0, named.string()}}));
        }
    }
}
