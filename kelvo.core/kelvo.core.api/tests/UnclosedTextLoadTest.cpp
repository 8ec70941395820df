// A triple-quoted text left unclosed is one error on load, and the models
// after the place it is cut are read: sentences of prose that look like
// one-line models stay text, a bracket open around the text closes with it,
// and a model with a name the language does not allow ends no model before it.

#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

TEST(UnclosedTextLoad, OneErrorAndTheModelsAfterTheCutAreRead) {
    using Reported = std::tuple<error_code_t, line_t, col_t>;
    struct Case {
        const char* file;
        const char* model;
        std::vector<Reported> errors;
        const char* values;  // the loaded model's JSON, uuids left out
    } cases[] = {
        // Sentences at the end of a text that is its holder's last line.
        {"sentences_last.kelvo",
         "Pipe",
         {{10017, 5, 16}},
         R"({"__name":"Pipe","__type_list":["Kelvo::Core::Object"],"d":0.1})"},
        // Three sentences in a row, the holder's members below them.
        {"sentences_run.kelvo",
         "Pipe",
         {{10017, 6, 22}},
         R"({"__name":"Pipe","__type_list":["Kelvo::Core::Object"],"d":0.1})"},
        // An array element, then an empty model.
        {"in_array.kelvo",
         "Pipe",
         {{10017, 4, 16}},
         R"({"__name":"Pipe","__type_list":["Kelvo::Core::Object"],"d":0.1})"},
        {"in_array.kelvo", "Marker", {{10017, 4, 16}}, R"({"__name":"Marker","__type_list":["Kelvo::Core::Object"]})"},
        // A call argument.
        {"in_call.kelvo",
         "Pipe",
         {{10017, 3, 6}},
         R"({"__name":"Pipe","__type_list":["Kelvo::Core::Object"],"d":0.1})"},
        // The bytes of the name are the parser's to report; the models around
        // it are read.
        {"foreign_name.kelvo",
         "Pipe",
         {{10017, 4, 22}, {10004, 7, 4}, {10004, 7, 6}},
         R"({"__name":"Pipe","__type_list":["Kelvo::Core::Object"],"d":0.1})"},
        {"foreign_name.kelvo",
         "Valve",
         {{10017, 4, 22}, {10004, 7, 4}, {10004, 7, 6}},
         R"({"__name":"Valve","__type_list":["Kelvo::Core::Object"],"k":1})"},
    };
    static const std::regex uuid("\"__uuid\":\"[^\"]*\",?");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.model);
        KelvoContext context(std::vector<std::string>{});
        auto root = loadModelFromFile((dataDir() / "unclosed" / c.file).string(), std::string(c.model), context);
        std::vector<Reported> errors;
        for (const auto& error : context.getErrors()) {
            errors.emplace_back(error->getErrorCode(), error->getLine(), error->getColumn());
        }
        EXPECT_EQ(errors, c.errors);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(std::regex_replace(root->toJson(true), uuid, ""), c.values);
    }
}
