#pragma once

// Loads a model from files of a scratch bundle "Car" and checks the errors
// (code, file, place and text) and the values the load leaves, read by
// dotted paths of member names and array positions.

#include "TestSupport.h"

#include <kelvo/Any.h>
#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::Testing::LoadedValues {

inline const char* const car_config =
    "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: []\n";

inline std::string render(const Kelvo::Core::Any& value) {
    switch (value.getType()) {
        case Kelvo::Core::AnyType::Int: return std::to_string(value.asInt());
        case Kelvo::Core::AnyType::Bool: return value.asBool() ? "true" : "false";
        case Kelvo::Core::AnyType::String: return "\"" + value.asString() + "\"";
        case Kelvo::Core::AnyType::Object: return "object";
        case Kelvo::Core::AnyType::Array: {
            std::string text = "[";
            for (const auto& element : value.asArray()) {
                text += (text.size() > 1 ? ", " : "") + render(element);
            }
            return text + "]";
        }
        case Kelvo::Core::AnyType::Undefined: return "undefined";
        default: return "other";
    }
}

// The value at a dotted path of member names and array positions
// ("all.0.gear"), rendered; "@" as the last step gives the number of
// annotations the object carries, "@json" the number of annotation keys in
// its JSON text (those of the objects it holds included).
inline std::string read(const Kelvo::Core::ObjectPtr& root, const std::string& path) {
    Kelvo::Core::Any value = Kelvo::Core::Any(root);
    std::istringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '.')) {
        if (step == "@") {
            return value.isObject() ? std::to_string(value.asObject()->getAnnotations().size()) : "not an object";
        }
        if (step == "@json") {
            if (!value.isObject()) return "not an object";
            const std::string json = value.asObject()->toJson(true);
            std::size_t keys = 0;
            for (std::size_t at = json.find("\"."); at != std::string::npos; at = json.find("\".", at + 1)) {
                ++keys;
            }
            return std::to_string(keys);
        }
        if (value.isArray()) {
            const std::size_t at = std::stoul(step);
            if (at >= value.asArray().size()) return "no element " + step;
            value = value.asArray()[at];
        } else if (value.isObject()) {
            value = value.asObject()->getDynamic(step);
        } else {
            return "nothing at " + step;
        }
    }
    return render(value);
}

struct Reported {
    error_code_t code;
    const char* file;
    line_t line;
    col_t column;
    std::string text;
};

struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* model;
    std::vector<Reported> expected;
    // What the load leaves, read through the holders that were not written.
    std::vector<std::pair<const char*, const char*>> reads;
};

inline void check(const Case& c) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    for (const auto& [file, text] : c.files) {
        dir.write(file, text);
    }
    Kelvo::Core::Api::KelvoContext context({dir.root.string()});
    const auto root = Kelvo::Core::Api::loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string(c.model),
                                                          context);
    std::vector<Kelvo::Testing::ErrorAt> expected;
    for (const Reported& reported : c.expected) {
        expected.push_back({reported.code, reported.line, reported.column, (dir.root / reported.file).string()});
    }
    ASSERT_EQ(errorsOf(context.getErrors()), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto with_text = std::dynamic_pointer_cast<Kelvo::StringParameterError>(context.getErrors()[i]);
        EXPECT_EQ(with_text ? with_text->getStringParameter() : std::string(), c.expected[i].text);
    }
    ASSERT_TRUE(root);
    for (const auto& [path, value] : c.reads) {
        EXPECT_EQ(read(root, path), value) << path;
    }
}

}  // namespace Kelvo::Testing::LoadedValues
