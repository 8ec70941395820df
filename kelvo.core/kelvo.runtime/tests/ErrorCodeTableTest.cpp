// The table of diagnostic codes is the one place a reader looks a code up, so
// it must be unambiguous and must know every code the tests expect users to see.

#include <kelvo/Error.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace Kelvo;

namespace {

namespace fs = std::filesystem;

ErrorStage stageOfFamily(error_code_t code) {
    switch (code / 10000) {
        case 1: return ErrorStage::Syntax;
        case 2: return ErrorStage::Analysis;
        default: return ErrorStage::Evaluation;
    }
}

TEST(ErrorCodeTable, CodesAndNamesAreUniqueAndFiledUnderTheirFamily) {
    std::set<error_code_t> codes;
    std::set<std::string> names;
    for (const auto& entry : ErrorCodes::table) {
        EXPECT_TRUE(codes.insert(entry.code).second) << "code " << entry.code << " listed twice";
        EXPECT_TRUE(names.insert(entry.name).second) << "name " << entry.name << " listed twice";
        const auto family = entry.code / 10000;
        EXPECT_TRUE(family >= 1 && family <= 3) << entry.code;
        EXPECT_EQ(entry.stage, stageOfFamily(entry.code)) << entry.name;
        EXPECT_NE(std::string(entry.meaning), "") << entry.name;
        EXPECT_NE(std::string(entry.carrier), "") << entry.name;
    }
}

// The source tree holds this test's data directory four levels down.
fs::path sourceRoot() { return fs::path(KELVO_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path(); }

bool isTestSource(const fs::path& relative) {
    const auto extension = relative.extension().string();
    if (extension != ".cpp" && extension != ".h" && extension != ".py") return false;
    for (const auto& part : relative.parent_path()) {
        if (part == "tests") return true;
    }
    return false;
}

// Codes as tests write them: an expected-error record ({20001, 4, 9} or
// (30009, 0, 0, "f")), the last argument of a comparison (hasCode(e, 30004)),
// an equality (== 20008), a rendered "code 20008", or a "// 10002:" heading of
// a group of cases. Round thousands are counts, never codes.
std::map<error_code_t, std::string> codesExpectedByTests(const fs::path& root) {
    static const std::regex expected_code(
        R"([{(]\s*([123]0\d{3})\s*,|,\s*([123]0\d{3})\s*\)|==\s*([123]0\d{3})\b|code ([123]0\d{3})\b|// ([123]0\d{3}):)");
    std::map<error_code_t, std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto name = it->path().filename().string();
        if (it->is_directory() && (name.front() == '.' || fs::exists(it->path() / "CMakeCache.txt"))) {
            it.disable_recursion_pending();
            continue;
        }
        const auto relative = fs::relative(it->path(), root);
        if (!it->is_regular_file() || !isTestSource(relative)) continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        for (std::sregex_iterator m(content.begin(), content.end(), expected_code), end; m != end; ++m) {
            for (std::size_t group = 1; group < m->size(); ++group) {
                if (!(*m)[group].matched) continue;
                const error_code_t code = std::stoll((*m)[group].str());
                if (code % 1000 != 0) found.emplace(code, relative.string());
            }
        }
    }
    return found;
}

TEST(ErrorCodeTable, EveryCodeTheTestsExpectIsListed) {
    std::set<error_code_t> listed;
    for (const auto& entry : ErrorCodes::table) listed.insert(entry.code);

    const auto expected = codesExpectedByTests(sourceRoot());
    // The scan must have reached the tests: the parser's alone expect dozens of codes.
    ASSERT_GT(expected.size(), 20u) << "no test sources found under " << sourceRoot();
    for (const auto& [code, file] : expected) {
        EXPECT_TRUE(listed.count(code)) << "code " << code << " expected in " << file << " is not in the table";
    }
}

}  // namespace
