// Every code of the diagnostics table that some input can produce has a model
// that produces it, in data/codes/<code>/, with the file, line and column a
// user is sent to; codes no input can produce have none. The table and the
// fixtures therefore cannot drift apart.
//
// A fixture directory holds the model files (bundles in subdirectories, with
// the directory itself as the bundle search path) and `expected.txt`:
//
//   load <file> [<model>]            what to load; main.kelvo when left out
//   nested-declarations off          the context refuses dotted and nested member lines
//   error <code> <file>:<line>:<column> [<text>]
//
// The first error reported with that code must be at that place of that file
// (relative to the fixture directory) and, when a text is given, carry it.
// Imports name files relative to the working directory: the load runs in the
// fixture directory.

#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace Kelvo {
// Test names and failures show a code by its number and name.
void PrintTo(const ErrorCodeInfo& info, std::ostream* out) { *out << info.code << " " << info.name; }
}  // namespace Kelvo

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

namespace fs = std::filesystem;

fs::path codesDir() { return dataDir() / "codes"; }

struct Expectation {
    std::string load = "main.kelvo";
    std::optional<std::string> model;
    bool nested_declarations = true;
    error_code_t code = 0;
    std::string file;
    line_t line = 0;
    col_t column = 0;
    std::optional<std::string> text;
};

// Reads expected.txt; an empty code when it does not say what it expects.
Expectation readExpectation(const fs::path& dir) {
    Expectation expectation;
    std::ifstream in(dir / "expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "load") {
            std::string model;
            words >> expectation.load >> model;
            if (!model.empty()) expectation.model = model;
        } else if (keyword == "nested-declarations") {
            std::string setting;
            words >> setting;
            expectation.nested_declarations = setting != "off";
        } else if (keyword == "error") {
            std::string place;
            words >> expectation.code >> place;
            // file:line:column, the file itself without colons
            const auto second = place.rfind(':');
            const auto first = place.rfind(':', second - 1);
            if (second == std::string::npos || first == std::string::npos) continue;
            expectation.file = place.substr(0, first);
            expectation.line = std::stoul(place.substr(first + 1, second - first - 1));
            expectation.column = std::stoul(place.substr(second + 1));
            std::string rest;
            std::getline(words >> std::ws, rest);
            if (!rest.empty()) expectation.text = rest;
        }
    }
    return expectation;
}

// The text an error carries: its name parameter, or "model: nodes" of a cycle.
std::string textOf(Error& error) {
    struct Text : ErrorVisitor {
        std::string visit(const Error&) override { return {}; }
        std::string visit(const CycleFoundError& cycle) override {
            return cycle.getModelName() + ": " + cycle.getCyclicNodesAsString();
        }
        std::string visit(const StringParameterError& error) override { return error.getStringParameter(); }
    } text;
    return error.accept(text);
}

std::string normal(const fs::path& path) { return fs::weakly_canonical(path).string(); }

// Loads what the fixture in `dir` asks for, in the fixture directory.
void load(const fs::path& dir, const Expectation& expected, KelvoContext& context) {
    context.setNestedDeclarationsAllowed(expected.nested_declarations);
    const fs::path working = fs::current_path();
    fs::current_path(dir);
    loadModelFromFile((dir / expected.load).string(), expected.model, context);
    fs::current_path(working);
}

std::string listed(const Errors& errors) {
    std::ostringstream all;
    for (const auto& error : errors) {
        all << " " << ErrorAt{error->getErrorCode(), error->getLine(), error->getColumn(), error->getSourceId()};
    }
    return all.str();
}

TEST(ErrorCodeFixtures, EveryProducibleCodeHasOneAndNoOtherCodeHasAny) {
    std::set<std::string> listed;
    for (const ErrorCodeInfo& info : ErrorCodes::table) {
        const std::string code = std::to_string(info.code);
        listed.insert(code);
        const bool has_fixture = fs::is_directory(codesDir() / code);
        if (info.reach == ErrorReach::Produced) {
            EXPECT_TRUE(has_fixture) << info.code << " " << info.name << " is producible but has no fixture";
        } else {
            EXPECT_FALSE(has_fixture) << info.code << " " << info.name << " is marked never produced";
        }
    }
    for (const auto& entry : fs::directory_iterator(codesDir())) {
        EXPECT_TRUE(listed.count(entry.path().filename().string()))
            << entry.path().filename() << " is no code of the table";
    }
}

class CodeFixture : public testing::TestWithParam<ErrorCodeInfo> {};

TEST_P(CodeFixture, ProducesItsCodeAtThePlaceExpected) {
    const ErrorCodeInfo& info = GetParam();
    const fs::path dir = codesDir() / std::to_string(info.code);
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "no fixture; the table test checks that none is due";
    }
    const Expectation expected = readExpectation(dir);
    ASSERT_EQ(expected.code, info.code) << dir / "expected.txt"
                                        << " names another code or none";

    KelvoContext context(std::vector<std::string>{dir.string()});
    load(dir, expected, context);

    std::shared_ptr<Error> found;
    for (const auto& error : context.getErrors()) {
        if (error->getErrorCode() == info.code) {
            found = error;
            break;
        }
    }
    const std::string all = listed(context.getErrors());
    ASSERT_TRUE(found) << info.name << " not reported; reported:" << all;
    EXPECT_EQ(normal(found->getSourceId()), normal(dir / expected.file)) << info.name;
    EXPECT_EQ(found->getLine(), expected.line) << info.name << "; reported:" << all;
    EXPECT_EQ(found->getColumn(), expected.column) << info.name << "; reported:" << all;
    if (expected.text) {
        EXPECT_EQ(textOf(*found), *expected.text) << info.name;
    }
}

// The fixtures whose one fault is reported more than once, each with why.
const std::map<error_code_t, std::string> more_than_one_error = {
    {ErrorCodes::EmptyQuotedIdentifier, "analysis then finds no member of the empty name (20002)"},
    {ErrorCodes::DuplicateOperatorOverload, "every overload of the clash is reported, at its own operator"},
    {ErrorCodes::SharedBaseTrait, "every trait implementation of the clash is reported, at its own line"},
};

// One fault, one error: each fixture holds a single fault, and the load
// reports it once, with no error that follows from it elsewhere.
TEST_P(CodeFixture, OneFaultGivesOneError) {
    const ErrorCodeInfo& info = GetParam();
    const fs::path dir = codesDir() / std::to_string(info.code);
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "no fixture";
    }
    KelvoContext context(std::vector<std::string>{dir.string()});
    load(dir, readExpectation(dir), context);
    const auto exception = more_than_one_error.find(info.code);
    if (exception != more_than_one_error.end()) {
        EXPECT_GT(context.getErrors().size(), 1u) << "no longer an exception: " << exception->second;
        return;
    }
    EXPECT_EQ(context.getErrors().size(), 1u) << info.name << "; reported:" << listed(context.getErrors());
}

// Whether errors of the code carry a text: those whose class is not the plain one.
bool carriesText(error_code_t code) {
    for (const ErrorCodeInfo& info : ErrorCodes::table) {
        if (info.code == code) {
            return std::string(info.carrier) != "Error";
        }
    }
    return false;
}

// Every error sends the user to a line of a file, with the text its class
// carries, and no two errors are one fault at one place.
void expectPlacedAndNamedOnce(const Errors& errors, const std::string& what) {
    std::set<std::tuple<error_code_t, std::string, line_t, col_t, std::string>> seen;
    for (const auto& error : errors) {
        const std::string text = textOf(*error);
        const std::string where = what + ":" + listed({error});
        EXPECT_GE(error->getLine(), 1u) << where;
        EXPECT_GE(error->getColumn(), 1u) << where;
        if (carriesText(error->getErrorCode())) {
            EXPECT_FALSE(text.empty()) << where << " has no text";
        }
        EXPECT_TRUE(
            seen.emplace(error->getErrorCode(), error->getSourceId(), error->getLine(), error->getColumn(), text)
                .second)
            << where << " is reported twice";
    }
}

TEST_P(CodeFixture, EveryErrorIsPlacedAndNamedOnce) {
    const ErrorCodeInfo& info = GetParam();
    const fs::path dir = codesDir() / std::to_string(info.code);
    if (!fs::is_directory(dir) || info.code == ErrorCodes::FileNotFound) {
        GTEST_SKIP() << "no fixture, or no file whose line could be named";
    }
    KelvoContext context(std::vector<std::string>{dir.string()});
    load(dir, readExpectation(dir), context);
    expectPlacedAndNamedOnce(context.getErrors(), info.name);
}

// Whether the text declares the model, not constant, at a line's start.
bool declares(const std::string& text, const std::string& model) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(model + ":", 0) == 0 || line.rfind(model + " is ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The fixture's model held by several members, directly and through a
// model derived from a holder: its faults are found in every instance, and
// each is still reported once at its place.
TEST_P(CodeFixture, AFaultOfAModelHeldManyTimesIsReportedOncePerPlace) {
    const ErrorCodeInfo& info = GetParam();
    const fs::path dir = codesDir() / std::to_string(info.code);
    const Expectation expected = fs::is_directory(dir) ? readExpectation(dir) : Expectation{};
    const std::string model = expected.model.value_or("M");
    std::ifstream in(dir / expected.load);
    std::stringstream text;
    text << in.rdbuf();
    if (!fs::is_directory(dir) || !in || !declares(text.str(), model)) {
        GTEST_SKIP() << "no fixture whose model is declared in the loaded file";
    }
    ScratchDir scratch;
    fs::copy(dir, scratch.root, fs::copy_options::recursive);
    {
        std::ofstream out(scratch.root / expected.load, std::ios::app);
        out << "\nHolder:\n    h1 is " << model << "\n    h2 is " << model << "\nHeld is Holder:\n    h3 is " << model
            << "\nHolders:\n    a is Held\n    b is Held\n";
    }
    Expectation holders = expected;
    holders.model = "Holders";
    KelvoContext context(std::vector<std::string>{scratch.root.string()});
    load(scratch.root, holders, context);
    expectPlacedAndNamedOnce(context.getErrors(), info.name);
}

INSTANTIATE_TEST_SUITE_P(EveryCode, CodeFixture, testing::ValuesIn(ErrorCodes::table),
                         [](const testing::TestParamInfo<ErrorCodeInfo>& info) {
                             return std::to_string(info.param.code) + "_" + info.param.name;
                         });

}  // namespace
