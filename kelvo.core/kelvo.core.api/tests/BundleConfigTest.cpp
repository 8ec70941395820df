#include "TestSupport.h"

#include <kelvo/BundleConfig.h>
#include <kelvo/FindBundle.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

using namespace Kelvo::Bundle;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<BundleConfig>& bundles) {
    std::vector<std::string> result;
    for (const auto& bundle : bundles) result.push_back(bundle.name);
    return result;
}

std::vector<std::string> relativeFiles(const BundleConfig& bundle) {
    std::vector<std::string> result;
    for (const auto& file : bundle.kelvo_files) {
        result.push_back(file.lexically_relative(bundle.config_file_path.parent_path()).generic_string());
    }
    return result;
}

std::string readError(const fs::path& config) {
    try {
        readBundleConfig(config);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

}  // namespace

TEST(BundleConfig, ReadsNameVersionDependenciesAndModelFiles) {
    const fs::path config = dataDir() / "search" / "App" / "config.kelvo";
    BundleConfig bundle = readBundleConfig(config);
    EXPECT_EQ(bundle.name, "App");
    EXPECT_EQ(bundle.version, "2.0");
    EXPECT_EQ(bundle.config_file_path, config);
    ASSERT_EQ(bundle.dependencies.size(), 1u);
    EXPECT_EQ(bundle.dependencies[0].lexeme, "\"Core==1.0\"");
    EXPECT_EQ(bundle.dependencies[0].line, 4u);
    EXPECT_EQ(bundle.dependencies[0].column, 20u);
    EXPECT_TRUE(bundle.resolved_dependencies.empty());
    EXPECT_EQ(relativeFiles(bundle), (std::vector<std::string>{"app.kelvo"}));

    BundleConfig core = readBundleConfig(dataDir() / "search" / "Core" / "config.kelvo");
    EXPECT_TRUE(core.dependencies.empty());
    // Nested directories are walked; the text file and the config are not listed.
    EXPECT_EQ(relativeFiles(core), (std::vector<std::string>{"Signals/Inputs/input.kelvo", "base.kelvo"}));
}

TEST(BundleConfig, ModelFilesAreListedByNameAtAnyDepthWithTheNestedConfig) {
    ScratchDir dir;
    dir.write("config.kelvo", "config is BundleConfig:\n    name: \"X\"\n");
    // A name that is the extension alone has none; one with a dot before it has it.
    for (const char* file : {"b.kelvo", "a.kelvo", "A.KELVO", "a.kelvo.bak", ".kelvo", "..kelvo", "kelvo", "akelvo",
                             "sub/z.kelvo", "sub/config.kelvo", "sub/deeper/y.kelvo"}) {
        dir.write(file, "M\n");
    }
    BundleConfig bundle = readBundleConfig(dir.root / "config.kelvo");
    EXPECT_EQ(relativeFiles(bundle), (std::vector<std::string>{"..kelvo", "a.kelvo", "b.kelvo", "sub/config.kelvo",
                                                               "sub/deeper/y.kelvo", "sub/z.kelvo"}));
}

TEST(BundleConfig, DirectoryLinkLoopIsWalkedOnce) {
    ScratchDir dir;
    dir.write("config.kelvo", "config is BundleConfig:\n    name: \"X\"\n");
    dir.write("sub/m.kelvo", "M\n");
    dir.write("other/o.kelvo", "O\n");
    fs::create_directory_symlink(dir.root, dir.root / "sub" / "back");            // leads back up: cut
    fs::create_directory_symlink(dir.root / "other", dir.root / "sub" / "side");  // elsewhere: followed
    BundleConfig bundle = readBundleConfig(dir.root / "config.kelvo");
    EXPECT_EQ(relativeFiles(bundle), (std::vector<std::string>{"other/o.kelvo", "sub/m.kelvo", "sub/side/o.kelvo"}));
}

TEST(BundleConfig, DeepTreeIsListedInNameOrderWithItsLinksCut) {
    // Deeper than the walk keeps handles open: a directory met after a deep
    // sibling is opened again by its path.
    ScratchDir dir;
    dir.write("config.kelvo", "config is BundleConfig:\n    name: \"X\"\n");
    std::string deep;
    std::vector<std::string> expected;
    for (int level = 0; level < 150; ++level) {
        deep += "d/";
        if (level % 50 == 49) {
            dir.write(deep + "z/after.kelvo", "M\n");
            dir.write(deep + "m.kelvo", "M\n");
        }
    }
    dir.write(deep + "bottom.kelvo", "M\n");
    fs::create_directory_symlink(dir.root / "d" / "d", dir.root / deep / "loop");
    // Depth first, by name: "d" before "m.kelvo" before "z" at each marked level.
    expected.push_back(deep + "bottom.kelvo");
    for (int level = 149; level >= 0; --level) {
        if (level % 50 == 49) {
            const std::string at = deep.substr(0, 2 * (level + 1));
            expected.push_back(at + "m.kelvo");
            expected.push_back(at + "z/after.kelvo");
        }
    }
    BundleConfig bundle = readBundleConfig(dir.root / "config.kelvo");
    EXPECT_EQ(relativeFiles(bundle), expected);
}

struct MalformedCase {
    const char* name;
    std::string text;
    std::string message;  // after "<path>:"
};

class MalformedConfig : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedConfig, RaisesWithPosition) {
    ScratchDir dir;
    const fs::path config = dir.write("config.kelvo", GetParam().text);
    EXPECT_EQ(readError(config), config.string() + ":" + GetParam().message);
}

const std::vector<MalformedCase> kMalformed = {
    {"Empty", "", "1:1 Missing \"config is BundleConfig:\""},
    {"OnlyComments", "# nothing\n", "1:1 Missing \"config is BundleConfig:\""},
    {"StartsWithImport", "import \"x.step\"\nconfig is BundleConfig:\n    name: \"X\"\n",
     "1:1 \"config is BundleConfig:\" missing. Tip: must be on a line of it's own"},
    {"StartsWithAssignment", "x is Real: 1\nconfig is BundleConfig:\n    name: \"X\"\n",
     "1:1 \"config is BundleConfig:\" missing. Tip: must be on a line of it's own"},
    {"NoName", "config is BundleConfig:\n    version: \"1\"\n", "1:1 BundleConfig must contain a name"},
    {"DependenciesNotArray", "config is BundleConfig:\n    name: \"X\"\n    dependencies: \"Y\"\n",
     "3:19 Dependencies must be array"},
    {"NameNotLiteral", "config is BundleConfig:\n    name: \"X\" + \"Y\"\n",
     "2:11 BundleConfig name must be a string literal"},
    {"VersionNotLiteral", "config is BundleConfig:\n    name: \"X\"\n    version: [\"1\"]\n",
     "3:14 BundleConfig version must be a string literal"},
    {"DependencyNotLiteral", "config is BundleConfig:\n    name: \"X\"\n    dependencies: [\"Y\", Z.W]\n",
     "3:25 Dependencies must be string literals"},
    // Unquoted, a dependency has no text to be found by.
    {"DependencyUnquotedName", "config is BundleConfig:\n    name: \"X\"\n    dependencies: [\"Y\", Lib]\n",
     "3:25 Dependencies must be string literals"},
    {"DependencyNumber", "config is BundleConfig:\n    name: \"X\"\n    dependencies: [3]\n",
     "3:20 Dependencies must be string literals"},
    // A value that cannot be read is no value, at the member's name: the
    // member is not read as absent or empty.
    {"NameWithoutValue", "config is BundleConfig:\n    name:\n    version: \"1\"\n",
     "2:5 BundleConfig name could not be read"},
    {"NameWithTrailingText", "config is BundleConfig:\n    name: \"X\" \"Y\"\n",
     "2:5 BundleConfig name could not be read"},
    {"NameUnclosedString", "config is BundleConfig:\n    name: \"X\n", "2:5 BundleConfig name could not be read"},
    {"NameColonForgotten", "config is BundleConfig:\n    name \"X\"\n", "2:5 BundleConfig name could not be read"},
    {"VersionOfThreeNumbers", "config is BundleConfig:\n    name: \"X\"\n    version: 1.0.0\n",
     "3:5 BundleConfig version could not be read"},
    {"VersionUnclosed", "config is BundleConfig:\n    name: \"X\"\n\tversion: (\"1\"\n",
     "3:2 BundleConfig version could not be read"},
    {"DependenciesWithoutValue", "config is BundleConfig:\n    name: \"X\"\n    dependencies:\n",
     "3:5 BundleConfig dependencies could not be read"},
    {"DependenciesUnclosed", "config is BundleConfig:\n    name: \"X\"\n    dependencies: [\"Y\"\n",
     "3:5 BundleConfig dependencies could not be read"},
    {"DependenciesTrailingComma", "config is BundleConfig:\n    name: \"X\"\n    dependencies: [\"Y\",]\n",
     "3:5 BundleConfig dependencies could not be read"},
    {"DependenciesInABlock", "config is BundleConfig:\n    name: \"X\"\n    dependencies:\n        [\"Y\"]\n",
     "3:5 BundleConfig dependencies could not be read"},
    // The first line of a member counts, also when its value cannot be read.
    {"FirstOfTwoNamesUnreadable", "config is BundleConfig:\n    name: (\n    name: \"X\"\n",
     "2:5 BundleConfig name could not be read"},
    // A dotted line never gives the member its path begins with.
    {"NameWithAMember", "config is BundleConfig:\n    name.x: \"X\"\n", "1:1 BundleConfig must contain a name"},
};

INSTANTIATE_TEST_SUITE_P(Table, MalformedConfig, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// A line read no further than its name (its colon forgotten, its path or
// type broken, or the rest of it eaten by a token that cannot be read) gives
// no member: the member is read from the next line that gives it, or is
// absent, with a warning at the line. A dotted line is read as the member
// its path ends in only where no line gives that member by its own name.
struct LenientCase {
    const char* name;
    std::string lines;  // after the header and `name: "X"` unless it holds a name
    std::string bundle_name;
    std::string version;
    std::vector<std::string> dependencies;
    std::string warning;  // after "<path>:"
};

class LenientConfig : public testing::TestWithParam<LenientCase> {};

TEST_P(LenientConfig, ReadsWhatTheOtherLinesGiveAndWarns) {
    const LenientCase& c = GetParam();
    ScratchDir dir;
    const bool names = c.lines.find("name") != std::string::npos;
    const fs::path config = dir.write("config.kelvo", "config is BundleConfig:\n" +
                                                          std::string(names ? "" : "    name: \"X\"\n") + c.lines);
    CapturedLog log;
    BundleConfig bundle = readBundleConfig(config);
    EXPECT_EQ(bundle.name, c.bundle_name);
    EXPECT_EQ(bundle.version, c.version);
    std::vector<std::string> dependencies;
    for (const auto& token : bundle.dependencies) {
        dependencies.push_back(token.lexeme);
    }
    EXPECT_EQ(dependencies, c.dependencies);
    const std::string warning = "warning|" + config.string() + ":" + c.warning + "\n";
    EXPECT_NE(log.str().find(warning), std::string::npos) << warning << "in:\n" << log.str();
}

const std::string kDropped = " could not be read and is ignored";
const std::vector<LenientCase> kLenient = {
    {"VersionColonForgotten", "    version \"2.0\"\n", "X", "", {}, "3:5 BundleConfig version" + kDropped},
    {"DependenciesColonForgotten",
     "    dependencies [\"Lib\"]\n",
     "X",
     "",
     {},
     "3:5 BundleConfig dependencies" + kDropped},
    {"VersionAloneAfterAnUnreadableToken",
     "    version@: \"1.0\"\n",
     "X",
     "",
     {},
     "3:5 BundleConfig version" + kDropped},
    {"VersionWithoutType", "    version is: \"1.0\"\n", "X", "", {}, "3:5 BundleConfig version" + kDropped},
    {"VersionWithBrokenType", "    version is A.: \"1.0\"\n", "X", "", {}, "3:5 BundleConfig version" + kDropped},
    {"VersionOfBrokenPath", "    version.: \"1.0\"\n", "X", "", {}, "3:5 BundleConfig version" + kDropped},
    {"VersionColonForgottenThenGiven",
     "    version \"0.1\"\n    version: \"1.0\"\n",
     "X",
     "1.0",
     {},
     "3:5 BundleConfig version" + kDropped},
    {"DependenciesColonForgottenThenGiven",
     "    dependencies [\"A\"]\n    dependencies: [\"B\"]\n",
     "X",
     "",
     {"\"B\""},
     "3:5 BundleConfig dependencies" + kDropped},
    {"NameColonForgottenThenGiven",
     "    name \"Q\"\n    name: \"X\"\n",
     "X",
     "",
     {},
     "2:5 BundleConfig name" + kDropped},
    {"DottedNameOnly", "    meta.name: \"M\"\n", "M", "", {}, "2:5 BundleConfig name is read from a dotted line"},
    {"DottedVersionOnly",
     "    a.version: \"3\"\n",
     "X",
     "3",
     {},
     "3:5 BundleConfig version is read from a dotted line"},
    // A line of the member's own name comes first, wherever it stands.
    {"DottedNameBeforeTheName",
     "    x.name: \"Q\"\n    name: \"X\"\n",
     "X",
     "",
     {},
     "2:5 ignored: a BundleConfig reads name, version and dependencies only"},
    // A line that was read, with a token left out after its value.
    {"DependenciesWithTrailingByte",
     "    dependencies: [\"Lib\"] \xc3\xa4\n",
     "X",
     "",
     {"\"Lib\""},
     "3:28 syntax error 10004 in the BundleConfig"},
};

INSTANTIATE_TEST_SUITE_P(Table, LenientConfig, testing::ValuesIn(kLenient),
                         [](const testing::TestParamInfo<LenientCase>& info) { return info.param.name; });

TEST(BundleConfig, OtherHeadersAndNonStringLiteralsAreAccepted) {
    ScratchDir dir;
    const fs::path config = dir.write("config.kelvo", "settings is Other:\n    name: Physics\n    version: 3\n");
    BundleConfig bundle = readBundleConfig(config);
    EXPECT_EQ(bundle.name, "");
    EXPECT_EQ(bundle.version, "");
    EXPECT_TRUE(bundle.dependencies.empty());
}

// Lines read as the format says but easily written by mistake are read so,
// with a warning at their place: a literal that is no string gives an empty
// text, a second line of a member and a member the record does not have are
// ignored.
TEST(BundleConfig, LinesReadAsEmptyOrIgnoredAreWarnedAbout) {
    ScratchDir dir;
    const fs::path config = dir.write("config.kelvo",
                                      "config is BundleConfig:\n"
                                      "    name: Physics\n"
                                      "    version: 3\n"
                                      "    dependencies: [\"A\"]\n"
                                      "    dependencies: [\"B\"]\n"
                                      "    name: \"Other\"\n"
                                      "    license: \"MIT\"\n"
                                      "    fn describe() -> String\n");
    CapturedLog log;
    BundleConfig bundle = readBundleConfig(config);
    EXPECT_EQ(bundle.name, "");
    EXPECT_EQ(bundle.version, "");
    ASSERT_EQ(bundle.dependencies.size(), 1u);
    EXPECT_EQ(bundle.dependencies[0].lexeme, "\"A\"");
    const std::string at = "warning|" + config.string() + ":";
    for (const std::string& line : {
             at + "2:11 BundleConfig name is not a string literal and is read as empty",
             at + "3:14 BundleConfig version is not a string literal and is read as empty",
             at + "5:5 BundleConfig dependencies is given again and ignored; the line 4 counts",
             at + "6:5 BundleConfig name is given again and ignored; the line 2 counts",
             at + "7:5 ignored: a BundleConfig reads name, version and dependencies only",
             at + "8:8 ignored: a BundleConfig reads name, version and dependencies only",
         }) {
        EXPECT_NE(log.str().find(line + "\n"), std::string::npos) << line << "\nin:\n" << log.str();
    }
    // A file written as the format asks has nothing to warn about.
    CapturedLog quiet;
    readBundleConfig(dataDir() / "search" / "App" / "config.kelvo");
    EXPECT_EQ(quiet.str().find("warning|"), std::string::npos) << quiet.str();
}

// Nothing written in the file goes unnoticed: dotted lines are read as the
// member they end in only where no line names it, trait lines, deletions and
// annotations are ignored, each with a warning at its place, and a line the
// parser cannot read with a warning at its syntax error.
TEST(BundleConfig, DottedAndUnreadableLinesAreWarnedAbout) {
    ScratchDir dir;
    const fs::path config = dir.write("config.kelvo",
                                      "config is BundleConfig:\n"
                                      "    name: \"L\"\n"
                                      "    x.name: \"Q\"\n"
                                      "    a.version: 2\n"
                                      "    x.dependencies: [\"D\"]\n"
                                      "    with T\n"
                                      "    delete x\n"
                                      "    .doc: \"d\"\n"
                                      "    .note: 1 2\n"
                                      "    )\n"
                                      "    fn f( -> Real\n"
                                      "    license \"MIT\"\n");
    CapturedLog log;
    BundleConfig bundle = readBundleConfig(config);
    EXPECT_EQ(bundle.name, "L");
    EXPECT_EQ(bundle.version, "");
    ASSERT_EQ(bundle.dependencies.size(), 1u);
    EXPECT_EQ(bundle.dependencies[0].lexeme, "\"D\"");
    const std::string at = "warning|" + config.string() + ":";
    const std::string ignored = " ignored: a BundleConfig reads name, version and dependencies only";
    const std::string syntax = " in the BundleConfig";
    const std::vector<std::string> expected = {
        at + "9:14 syntax error 10016" + syntax,
        at + "10:5 syntax error 10007" + syntax,
        at + "11:11 syntax error 10005" + syntax,
        at + "12:13 syntax error 10012" + syntax,
        at + "4:16 BundleConfig version is not a string literal and is read as empty",
        at + "3:5" + ignored,
        at + "4:5 BundleConfig version is read from a dotted line",
        at + "5:5 BundleConfig dependencies is read from a dotted line",
        at + "8:6" + ignored,
        at + "6:10" + ignored,
        at + "7:12" + ignored,
    };
    std::vector<std::string> warned;
    std::istringstream lines(log.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("warning|", 0) == 0) warned.push_back(line);
    }
    EXPECT_EQ(warned, expected);
}

TEST(FindBundle, SplitDependency) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(splitDependency("Math"), (Split{"Math", ""}));
    EXPECT_EQ(splitDependency("Math==1.0"), (Split{"Math", "1.0"}));
    EXPECT_EQ(splitDependency("==1"), (Split{"", "1"}));
    EXPECT_EQ(splitDependency("A===2"), (Split{"A", "=2"}));
    EXPECT_EQ(splitDependency("="), (Split{"=", ""}));
    EXPECT_EQ(splitDependency(""), (Split{"", ""}));
}

TEST(FindBundle, SearchPathsFindBundlesOneLevelDownOnce) {
    const std::string search = (dataDir() / "search").string();
    const std::string app = (dataDir() / "search" / "App").string();
    const std::string deep = (dataDir() / "deep").string();
    EXPECT_EQ(names(FindBundle::resolveBundleConfigFromPaths({search})),
              (std::vector<std::string>{"App", "Broken", "Core"}));
    // A bundle directory itself yields only itself; missing and empty paths are skipped.
    EXPECT_EQ(names(FindBundle::resolveBundleConfigFromPaths({"", app, "/no/such/dir", search, search})),
              (std::vector<std::string>{"App", "Broken", "Core"}));
    EXPECT_TRUE(FindBundle::resolveBundleConfigFromPaths({deep}).empty());

    auto core = FindBundle::findBundle("Core", {deep, search});
    ASSERT_TRUE(core);
    EXPECT_EQ(core->version, "1.0");
    EXPECT_FALSE(FindBundle::findBundle("Inner", {deep}));
    EXPECT_FALSE(FindBundle::findBundle("core", {search}));
}

// A search path that cannot be listed is skipped like any broken entry: the
// paths after it are still searched.
TEST(FindBundle, SearchPathThatIsAFileIsSkippedWithAWarning) {
    const std::string file = (dataDir() / "search" / "Core" / "readme.txt").string();
    const std::string search = (dataDir() / "search").string();
    CapturedLog log;
    std::vector<BundleConfig> found;
    ASSERT_NO_THROW(found = FindBundle::resolveBundleConfigFromPaths({file, search}));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(FindBundle::findBundle("Core", {file, search}));
    EXPECT_NE(log.str().find("warning|Skipping " + file + ": Not a directory"), std::string::npos) << log.str();
}

TEST(FindBundle, FromFileFindsNearestConfig) {
    auto inner = FindBundle::findBundleFrom(dataDir() / "deep" / "Outer" / "Inner" / "hidden.kelvo");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, "Inner");
    auto core = FindBundle::findBundleFrom(dataDir() / "search" / "Core" / "Signals" / "Inputs" / "input.kelvo");
    ASSERT_TRUE(core);
    EXPECT_EQ(core->name, "Core");
    EXPECT_FALSE(FindBundle::findBundleFrom("model.kelvo"));  // bare name: no start

    ScratchDir dir;
    dir.write("config.kelvo", "config is BundleConfig:\n    name: \"Far\"\n");
    dir.write("near/config.kelvo", "config is BundleConfig:\n    name: \"Near\"\n");
    auto near = FindBundle::findBundleFrom(dir.write("near/a/b/m.kelvo", "M\n"));
    ASSERT_TRUE(near);
    EXPECT_EQ(near->name, "Near");
}

TEST(FindBundle, ResolveDependenciesReportsEachUnsatisfiedOne) {
    const std::string search = (dataDir() / "search").string();
    BundleConfig broken = readBundleConfig(dataDir() / "search" / "Broken" / "config.kelvo");
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();
    FindBundle::resolveDependencies(broken, {search}, reporter);
    EXPECT_EQ(names(broken.resolved_dependencies), (std::vector<std::string>{"App", "Core"}));
    const std::string source = broken.config_file_path.string();
    EXPECT_EQ(errorsOf(reporter->getErrors()), (std::vector<ErrorAt>{{30011, 3, 20, source}, {30011, 3, 31, source}}));
    auto missing = std::dynamic_pointer_cast<Kelvo::StringParameterError>(reporter->getErrors().at(1));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getStringParameter(), "Core==2.0");
}

TEST(FindBundle, VersionsAreComparedAsText) {
    ScratchDir dir;
    dir.write("Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0.0\"\n");
    dir.write("Any/config.kelvo", "config is BundleConfig:\n    name: \"Any\"\n    dependencies: [\"Lib\"]\n");
    const fs::path exact = dir.write(
        "Exact/config.kelvo",
        "config is BundleConfig:\n    name: \"Exact\"\n    dependencies: [\"Lib==1.0\", \"Lib==1.0.0\"]\n");
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();

    BundleConfig any = readBundleConfig(dir.root / "Any" / "config.kelvo");
    FindBundle::resolveDependencies(any, {dir.root.string()}, reporter);
    EXPECT_EQ(names(any.resolved_dependencies), (std::vector<std::string>{"Lib"}));
    EXPECT_EQ(reporter->getErrorCount(), 0u);

    // 1.0 is not 1.0.0; the wrong version is dropped, so the next one searches again.
    BundleConfig pinned = readBundleConfig(exact);
    FindBundle::resolveDependencies(pinned, {dir.root.string()}, reporter);
    EXPECT_EQ(names(pinned.resolved_dependencies), (std::vector<std::string>{"Lib"}));
    EXPECT_EQ(errorsOf(reporter->getErrors()), (std::vector<ErrorAt>{{30011, 3, 20, exact.string()}}));
}

TEST(FindBundle, CycleBackToTheRootResolvesEachBundleOnce) {
    const std::string cycle = (dataDir() / "cycle").string();
    BundleConfig a = readBundleConfig(dataDir() / "cycle" / "A" / "config.kelvo");
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();
    FindBundle::resolveDependencies(a, {cycle}, reporter);
    // The root is not listed again; B's pin on A==9 mismatches the root's empty version.
    EXPECT_EQ(names(a.resolved_dependencies), (std::vector<std::string>{"B"}));
    EXPECT_EQ(errorsOf(reporter->getErrors()),
              (std::vector<ErrorAt>{{30011, 3, 20, (dataDir() / "cycle" / "B" / "config.kelvo").string()}}));
}

namespace {

std::string configText(const std::string& name, const std::string& version, const std::string& dependencies) {
    return "config is BundleConfig:\n    name: \"" + name + "\"\n    version: \"" + version +
           "\"\n    dependencies: [" + dependencies + "]\n";
}

}  // namespace

TEST(FindBundle, ResolutionFindsTheFirstOfEachNameInWalkOrderWithTheSameReports) {
    ScratchDir dir;
    dir.write("one/A/config.kelvo", configText("A", "1", "\"C\", \"D\""));
    dir.write("one/B/config.kelvo", configText("B", "1", "\"E\", \"A==9\""));
    dir.write("one/C1/config.kelvo", configText("C", "1", ""));
    dir.write("two/C/config.kelvo", configText("C", "2", ""));
    dir.write("two/D/config.kelvo", configText("D", "1", "\"F\""));
    dir.write("two/E/config.kelvo", configText("E", "1", ""));
    dir.write("two/F/config.kelvo", configText("F", "1", "\"Missing\", \"C==2\", \"C\""));
    // Met only when a lookup walks past every bundle above.
    const fs::path malformed = dir.write("three/Bad/config.kelvo", "nothing\n");
    const fs::path root_config = dir.write("Root/config.kelvo", configText("Root", "1", "\"A\", \"B\""));
    const std::vector<std::string> search = {(dir.root / "one").string(), (dir.root / "two").string(),
                                             (dir.root / "three").string()};

    // The root's dependencies in order, then depth first from the last one.
    // "Missing" walks every path and meets the malformed configuration.
    BundleConfig root = readBundleConfig(root_config);
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();
    EXPECT_THROW(FindBundle::resolveDependencies(root, search, reporter), std::runtime_error);
    EXPECT_EQ(names(root.resolved_dependencies), (std::vector<std::string>{"A", "B", "E", "C", "D", "F"}));

    // Without it, every dependency resolves or is reported, in order; C is the
    // first bundle of that name, with version 1.
    fs::remove_all(dir.root / "three");
    root = readBundleConfig(root_config);
    reporter = std::make_shared<Kelvo::ErrorReporter>();
    FindBundle::resolveDependencies(root, search, reporter);
    EXPECT_EQ(names(root.resolved_dependencies), (std::vector<std::string>{"A", "B", "E", "C", "D", "F"}));
    EXPECT_EQ(root.resolved_dependencies.at(3).config_file_path, dir.root / "one" / "C1" / "config.kelvo");
    const std::string b = (dir.root / "one" / "B" / "config.kelvo").string();
    const std::string f = (dir.root / "two" / "F" / "config.kelvo").string();
    EXPECT_EQ(errorsOf(reporter->getErrors()),
              (std::vector<ErrorAt>{{30011, 4, 25, b}, {30011, 4, 20, f}, {30011, 4, 31, f}}));
}

TEST(FindBundle, SearchPathThatCannotBeListedIsSkippedByEveryResolution) {
    ScratchDir dir;
    dir.write("lib/Near/config.kelvo", configText("Near", "1", ""));
    const fs::path file = dir.write("plain.txt", "not a directory\n");
    dir.write("far/Far/config.kelvo", configText("Far", "1", ""));
    const std::vector<std::string> search = {(dir.root / "lib").string(), file.string(), (dir.root / "far").string()};
    auto reporter = std::make_shared<Kelvo::ErrorReporter>();

    BundleConfig near = readBundleConfig(dir.write("N/config.kelvo", configText("N", "1", "\"Near\"")));
    EXPECT_NO_THROW(FindBundle::resolveDependencies(near, search, reporter));
    EXPECT_EQ(names(near.resolved_dependencies), (std::vector<std::string>{"Near"}));

    // The entry that cannot be listed is passed over; the lookups behind it go on.
    BundleConfig far = readBundleConfig(dir.write("F/config.kelvo", configText("F", "1", "\"Near\", \"Far\"")));
    EXPECT_NO_THROW(FindBundle::resolveDependencies(far, search, reporter));
    EXPECT_EQ(names(far.resolved_dependencies), (std::vector<std::string>{"Near", "Far"}));
    EXPECT_EQ(reporter->getErrorCount(), 0u);
}

// A bundle whose configuration has a line read no further than its name is
// read all the same, so that a lookup walking past it still finds the
// bundles after it.
TEST(FindBundle, BundleWithALineStoppedBeforeItsColonDoesNotHideTheNextOnes) {
    const std::vector<std::string> junk_lines = {
        "    name: \"Junk\"\n    version \"2.0\"\n",
        "    name: \"Junk\"\n    dependencies [\"Lib\"]\n",
        "    meta.name: \"Junk\"\n",
        "    version@: \"1.0\"\n    name: \"Junk\"\n",
        "    name \"Q\"\n    name: \"Junk\"\n",
    };
    for (const std::string& lines : junk_lines) {
        ScratchDir dir;
        dir.write("paths/AAJunk/config.kelvo", "config is BundleConfig:\n" + lines);
        dir.write("paths/Lib/config.kelvo", configText("Lib", "1", ""));
        const fs::path app = dir.write("App/config.kelvo", configText("App", "1", "\"Lib\", \"Junk\""));
        BundleConfig root = readBundleConfig(app);
        auto reporter = std::make_shared<Kelvo::ErrorReporter>();
        FindBundle::resolveDependencies(root, {(dir.root / "paths").string()}, reporter);
        EXPECT_EQ(names(root.resolved_dependencies), (std::vector<std::string>{"Lib", "Junk"})) << lines;
        EXPECT_TRUE(reporter->getErrors().empty()) << lines;
    }
}

// A syntax fault in a configuration file is not an error of any load: the
// reader works on the tree the parser gives, and the bundle and its
// dependencies still load whole, from a file and from a text.
TEST(BundleConfig, SyntaxFaultsOfAConfigurationAreNotLoadErrors) {
    struct Case {
        const char* name;
        std::string app_lines;  // after the header and the name
        std::string lib_lines;
    };
    const std::vector<Case> cases = {
        {"VersionColonForgotten", "    version \"1.0\"\n    dependencies: [\"Lib\"]\n", ""},
        {"TrailingUnclosedText", "    dependencies: [\"Lib\"]\n    description: \"\"\"some text\n", ""},
        {"TrailingUnclosedTextWithLineFeeds",
         "    dependencies: [\"Lib\"]\r\n    description: \"\"\"some\r\nNote: text\r\n", ""},
        {"TokenAfterAMultiLineText", "    dependencies: [\"Lib\"]\n    description: \"\"\"a\nb\"\"\" c\n", ""},
        {"InTheDependency", "    dependencies: [\"Lib\"]\n", "    version \"2\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("paths/Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n" + c.lib_lines);
        dir.write("paths/Lib/lib.kelvo", "Wheel:\n    r is Real: 1.0\n");
        dir.write("paths/App/config.kelvo", "config is BundleConfig:\n    name: \"App\"\n" + c.app_lines);
        const fs::path app_model = dir.write("paths/App/app.kelvo", "Car:\n    w is Lib.Wheel\n");

        KelvoContext context({(dir.root / "paths").string()});
        std::shared_ptr<Kelvo::Core::Object> root;
        ASSERT_NO_THROW(root = loadModelFromFile(app_model, std::string("Car"), context));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getNumber("w.r"), 1.0);
        EXPECT_TRUE(context.getErrors().empty());

        KelvoContext by_string({(dir.root / "paths").string()});
        ASSERT_NO_THROW(root = loadModelFromString("M:\n    w is Lib.Wheel\n", std::string("M"), by_string));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getNumber("w.r"), 1.0);
        EXPECT_TRUE(by_string.getErrors().empty());
    }
}
