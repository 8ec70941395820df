// Diagnostics send the user to a place that exists and name what is wrong:
// the file of an error is the file whose text holds its line and column, and
// a "not found" names what was not found.

#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

const char* const car_config =
    "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: []\n";

std::string parameterOf(const std::shared_ptr<Error>& error) {
    auto with_text = std::dynamic_pointer_cast<StringParameterError>(error);
    return with_text ? with_text->getStringParameter() : std::string();
}

// Models whose declaring model lives in another file than the loaded one:
// the error names the loaded model's file with the position of its member.
TEST(DiagnosticPlaces, MissingValueAndCircleAcrossFilesPointAtTheLoadedModelsMember) {
    {
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        const auto car = dir.write("Car/car.kelvo", "Car:\n    p is P\n");
        dir.write("Car/parts.kelvo", "# one\n# two\n# three\nP:\n    x is Real\n    q is Real: 1.0\n");
        KelvoContext context({dir.root.string()});
        loadModelFromFile(car.string(), std::string("Car"), context);
        ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30003, 2, 5, car.string()}}));
        EXPECT_EQ(parameterOf(context.getErrors()[0]), "Car.Car.p.x");
    }
    {
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        const auto car = dir.write("Car/car.kelvo", "Car:\n    x is B\n");
        dir.write("Car/b.kelvo", "\n\nB:\n    a is A\n");
        dir.write("Car/parts.kelvo", "A:\n    b is B\n");
        KelvoContext context({dir.root.string()});
        loadModelFromFile(car.string(), std::string("Car"), context);
        const auto errors = errorsOf(context.getErrors());
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], (ErrorAt{30004, 2, 5, car.string()}));
        // Nothing is reported at a place of one file under the name of another.
        for (const auto& error : errors) {
            EXPECT_EQ(error.source_id, car.string()) << error;
        }
    }
}

// A member line in one file that assigns twice: the second line's own file.
TEST(DiagnosticPlaces, SecondAssignmentIsReportedInItsOwnFile) {
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    const auto car = dir.write("Car/car.kelvo", "\n\nCar:\n    p is P\n    p:\n        x: 1.0\n        x: 2.0\n");
    dir.write("Car/parts.kelvo", "P:\n    x is Real\n");
    KelvoContext context({dir.root.string()});
    loadModelFromFile(car.string(), std::string("Car"), context);
    EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20007, 7, 9, car.string()}}));
}

// An initializer of a model declared in another file: the initializer's file.
TEST(DiagnosticPlaces, InitializerOfAModelThatCannotBeInitialisedIsReportedWhereItIsWritten) {
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    const auto car = dir.write("Car/car.kelvo", "Car:\n    p is P: {{1.0}}\n");
    dir.write("Car/parts.kelvo", "Q:\n    a is Real\n\n\n\nP:\n    q is Q\n    q.z is Real: 2.0\n");
    KelvoContext context({dir.root.string()});
    loadModelFromFile(car.string(), std::string("Car"), context);
    ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30010, 2, 13, car.string()}}));
    EXPECT_EQ(parameterOf(context.getErrors()[0]), "P");
}

// An annotation block belongs to an object: under a number or an array it is
// reported by analysis at the annotation, and the member keeps its value.
TEST(DiagnosticPlaces, AnnotationOnAMemberThatIsNoObject) {
    struct Case {
        const char* text;
        ErrorAt expected;
        const char* message;
    };
    const Case cases[] = {
        {"M:\n    a is Real: 1.0\n    a:\n        .unit: \"m\"\n",
         {20020, 4, 10, "<no file>"},
         "annotations belong to objects, not to a is Real"},
        {"M:\n    xs is Real[]: [1.0]\n    xs:\n        .unit: \"m\"\n",
         {20020, 4, 10, "<no file>"},
         "annotations belong to objects, not to xs is Real[]"},
        // A nested line names the member by its whole path.
        {"P:\n    r is Int: 2\nM:\n    p is P\n    p:\n        r:\n            .unit: \"m\"\n",
         {20020, 7, 14, "<no file>"},
         "annotations belong to objects, not to p.r is Int"},
    };
    for (const Case& c : cases) {
        KelvoContext context(std::vector<std::string>{});
        auto model = loadModelFromString(c.text, std::nullopt, context);
        EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{c.expected})) << c.text;
        ASSERT_FALSE(context.getErrors().empty());
        EXPECT_EQ(parameterOf(context.getErrors()[0]), c.message);
        ASSERT_TRUE(model) << c.text;
    }
    KelvoContext context(std::vector<std::string>{});
    auto model = loadModelFromString("M:\n    a is Real: 1.0\n    a:\n        .unit: \"m\"\n", std::nullopt, context);
    ASSERT_TRUE(model);
    EXPECT_DOUBLE_EQ(model->getDynamic("a").asReal(), 1.0);
    // An object member takes the same block without a word.
    KelvoContext fine(std::vector<std::string>{});
    loadModelFromString("P:\n    r is Int: 2\nM:\n    p is P\n    p:\n        .unit: \"m\"\n", std::nullopt, fine);
    EXPECT_FALSE(fine.hasErrors()) << errorsOf(fine.getErrors()).size();
}

// Every "not found" names what was not found, at document level as in a model.
TEST(DiagnosticPlaces, NotFoundNamesWhatIsMissingAtEveryLevel) {
    struct Case {
        const char* text;
        ErrorAt expected;
        const char* name;
    };
    const Case cases[] = {
        // An unknown function.
        {"v is Real: nosuch()\nM:\n    x is Real: v\n", {20002, 1, 12, "<no file>"}, "nosuch"},
        {"v is Real: 1.0 + nosuch(2.0)\nM:\n    x is Real: v\n", {20002, 1, 18, "<no file>"}, "nosuch"},
        {"M:\n    x is Real: nosuch()\n", {20002, 2, 16, "<no file>"}, "nosuch"},
        // An unknown name, type, static method and member.
        {"v is Real: nope\nM:\n    x is Real: v\n", {20002, 1, 12, "<no file>"}, "nope"},
        {"v is Nope: 1\nM:\n    x is Real: 1.0\n", {20001, 1, 6, "<no file>"}, "Nope"},
        {"P:\n    a is Real: 1.0\nv is Real: P.f()\nM:\n    x is Real: v\n", {20003, 3, 14, "<no file>"}, "P.f"},
        {"P:\n    a is Real: 1.0\np is P: {1.0}\nv is Real: p.nope\nM:\n    x is Real: v\n",
         {20004, 4, 14, "<no file>"},
         "nope"},
        {"P:\n    a is Real: 1.0\np is P: {1.0}\nv is Real: p.f()\nM:\n    x is Real: v\n",
         {20004, 4, 14, "<no file>"},
         "f"},
    };
    for (const Case& c : cases) {
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(c.text, std::nullopt, context);
        ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{c.expected})) << c.text;
        EXPECT_EQ(parameterOf(context.getErrors()[0]), c.name) << c.text;
    }
}

}  // namespace
