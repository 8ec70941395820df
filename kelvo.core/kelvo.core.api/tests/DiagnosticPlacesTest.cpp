// Diagnostics send the user to a place that exists and name what is wrong:
// the file of an error is the file whose text holds its line and column, and
// a "not found" names what was not found.

#include "LoadedValues.h"
#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

const char* const car_config =
    "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: []\n";

// The text of an error, or the names of a circle.
std::string parameterOf(const std::shared_ptr<Error>& error) {
    if (auto cycle = std::dynamic_pointer_cast<CycleFoundError>(error)) {
        return cycle->getCyclicNodesAsString();
    }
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

// Number values at document level that depend on each other: reported for
// the loaded model, whether it uses them or not, at the first value of the
// circle, in the file that holds it.
TEST(DiagnosticPlaces, CircleOfDocumentValuesIsReportedOnTheCircle) {
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    const auto car = dir.write("Car/car.kelvo", "Car:\n    y is Real: 1.0\n");
    const auto values = dir.write("Car/values.kelvo",
                                  "# tuning values\n\nva is Real: vb + 1.0\nvb is Real: va * 2.0\n");
    KelvoContext context({dir.root.string()});
    loadModelFromFile(car.string(), std::string("Car"), context);
    ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20008, 3, 1, values.string()}}));
    auto cycle = std::dynamic_pointer_cast<CycleFoundError>(context.getErrors()[0]);
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->getModelName(), "Car");
    EXPECT_EQ(cycle->getCyclicNodesAsString(), "va, vb");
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
        // A method or member asked of a number or an array is not found, at its own name.
        {"M:\n    a is Real: 1.0\n    x is Real: a.nosuch()\n", {20004, 3, 18, "<no file>"}, "nosuch"},
        {"M:\n    xs is Real[]: [1.0]\n    x is Real: xs.nosuch(1)\n", {20004, 3, 19, "<no file>"}, "nosuch"},
        {"M:\n    a is Real: 1.0\n    x is Real: a.nosuch\n", {20004, 3, 18, "<no file>"}, "nosuch"},
        {"a is Real: 1.0\nv is Real: a.nosuch()\nM:\n    x is Real: v\n", {20004, 2, 14, "<no file>"}, "nosuch"},
        // An unknown first name of a dotted name: the whole name, at its first name.
        {"M:\n    x is Real: nope.a.b\n", {20002, 2, 16, "<no file>"}, "nope.a.b"},
        {"M:\n    x is Real: nope.f(1.0)\n", {20002, 2, 16, "<no file>"}, "nope.f"},
        {"v is Real: nope.a\nM:\n    x is Real: v\n", {20002, 1, 12, "<no file>"}, "nope.a"},
        // An empty backtick name is named as written, beside its syntax error.
        {"M:\n    x is Real: ``\n", {20002, 2, 16, "<no file>"}, "``"},
        // A model that would contain itself.
        {"Car:\n    y is Real: 1.0\n    me is Car\n",
         {20001, 3, 11, "<no file>"},
         "Car (a model cannot contain itself)"},
        {"P:\n    z is Real: 1.0\nCar:\n    p is P:\n        back is Car\n",
         {20001, 5, 17, "<no file>"},
         "Car (a model cannot contain itself)"},
    };
    for (const Case& c : cases) {
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(c.text, std::nullopt, context);
        auto errors = errorsOf(context.getErrors());
        // An empty backtick name is a syntax error too; only the analysis' error is compared.
        std::erase_if(errors, [](const ErrorAt& error) { return error.code == 10021; });
        ASSERT_EQ(errors, (std::vector<ErrorAt>{c.expected})) << c.text;
        const auto all = context.getErrors();
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const auto& error) { return error->getErrorCode() == c.expected.code; });
        ASSERT_NE(found, all.end()) << c.text;
        EXPECT_EQ(parameterOf(*found), c.name) << c.text;
    }
}

// A dotted name in a value whose first name is unknown, in a bundle that
// depends on another: the text is the whole dotted name, at its first name.
TEST(DiagnosticPlaces, DottedNameThatIsNotFoundIsNamedWhole) {
    struct Case {
        const char* value;
        const char* name;
    };
    const Case cases[] = {
        {"Lib.nosuch", "Lib.nosuch"},          // a bundle that has no such value
        {"Nolib.v", "Nolib.v"},                // no such bundle
        {"App.nosuch", "App.nosuch"},          // the own bundle
        {"Lib.f(1.0)", "Lib.f"},               // a call through a bundle
        {"Lib.Sub.nosuch", "Lib.Sub.nosuch"},  // a namespace of a bundle
        {"P.y", "P.y"},                        // a model that is not const
        {"T.nosuch", "T.nosuch"},              // a trait
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n    dependencies: []\n");
        dir.write("Lib/v.kelvo", "v is Real: 1.0\n");
        dir.write("Lib/Sub/w.kelvo", "w is Real: 2.0\n");
        dir.write("App/config.kelvo", "config is BundleConfig:\n    name: \"App\"\n    dependencies: [\"Lib\"]\n");
        const auto app = dir.write("App/m.kelvo", std::string("P:\n    y is Real: 1.0\ntrait T:\n    t is Real: 1.0\n"
                                                              "M:\n    a is Real: ") +
                                                      c.value + "\n");
        KelvoContext context({dir.root.string()});
        loadModelFromFile(app.string(), std::string("M"), context);
        ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20002, 6, 16, app.string()}})) << c.value;
        EXPECT_EQ(parameterOf(context.getErrors()[0]), c.name) << c.value;
    }
    // Names that exist are read as before.
    ScratchDir dir;
    dir.write("Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n    dependencies: []\n");
    dir.write("Lib/v.kelvo", "v is Real: 1.0\n");
    dir.write("Lib/Sub/w.kelvo", "w is Real: 2.0\n");
    dir.write("App/config.kelvo", "config is BundleConfig:\n    name: \"App\"\n    dependencies: [\"Lib\"]\n");
    const auto app = dir.write("App/m.kelvo", "M:\n    a is Real: Lib.v + Lib.Sub.w\n");
    KelvoContext context({dir.root.string()});
    auto model = loadModelFromFile(app.string(), std::string("M"), context);
    EXPECT_FALSE(context.hasErrors()) << errorsOf(context.getErrors()).size();
    ASSERT_TRUE(model);
    EXPECT_DOUBLE_EQ(model->getDynamic("a").asReal(), 3.0);
}

// One fault, one error, and its text names each member once.
TEST(DiagnosticPlaces, OneFaultIsOneErrorThatNamesEachStepOnce) {
    struct Case {
        const char* model;
        std::string text;
        std::vector<ErrorAt> expected;
        const char* first_text;
    };
    // Holders of a member that holds a reference or an object of its own.
    const char* const holder =
        "C:\n    x is Int: 1\nH:\n    c is C\n    r is C: c\n    r.z is Int\n    q is Int: r.z\nM:\n";
    const Case cases[] = {
        // A dotted line, and a dotted line in a block, name each member once.
        {"M",
         "Q:\n    a is Real: 1.0\nP:\n    q is Q\nM:\n    p is P\n    p.q.z is Real\n",
         {{30003, 6, 5, "<no file>"}},
         "M.p.q.z"},
        {"M",
         "Q:\n    a is Real: 1.0\nP:\n    q is Q\nM:\n    p is P\n    p:\n        q.z is Real\n",
         {{30003, 6, 5, "<no file>"}},
         "M.p.q.z"},
        // Models that contain each other: the circle alone, no missing value below it.
        {"Car", "Car:\n    x is B\nB:\n    a is A\nA:\n    b is B\n", {{30004, 2, 5, "<no file>"}}, nullptr},
        // A circle through a trait names no empty step.
        {"M",
         "trait T:\n    p is P\nP:\n    q is Q\nQ:\n    p is P\nM:\n    with T\n",
         {{30004, 8, 10, "<no file>"}},
         "M, M.p.P, M.p.P.q.Q"},
        // Object values at document level made of each other: a circle as
        // of any other values, at its first value, with every value on it
        // and the member it holds up.
        {"M",
         "P:\n    r is Real\np is P: {q.r}\nq is P: {p.r}\nM:\n    x is Real: p.r\n",
         {{20008, 3, 1, "<no file>"}},
         "p, q, M.x"},
        // A line that declares a member again is refused with the value it
        // gives: the member is not missing that value as well, in a model,
        // in the type of a member held twice, in a trait and in a nested
        // block. A member that no line gives a value is missing it.
        {"M", "M:\n    x is Real\n    x becomes Int: 2\n    q is Real: x\n", {{20006, 3, 5, "<no file>"}}, "x"},
        {"M", "P:\n    y is Real\n    y is Int: 2\nM:\n    p is P\n    r is P\n", {{20006, 3, 5, "<no file>"}}, "y"},
        {"M", "trait T:\n    y is Real\n    y becomes Int: 2\nM:\n    with T\n", {{20006, 3, 5, "<no file>"}}, "y"},
        {"M",
         "P:\n    y is Int: 0\nM:\n    q is P:\n        z is Real\n        z is Real: 1.0\n",
         {{20006, 6, 9, "<no file>"}},
         "q.z"},
        {"M", "M:\n    x is Real\n    x becomes Int\n", {{20006, 3, 5, "<no file>"}, {30003, 2, 5, "<no file>"}}, "x"},
        // A document-level object value that fails is reported once, however
        // many members, elements and other values use it.
        {"M",
         "P:\n    x is Real: 0\n    y is Real: 0\nW is P: {1/0, 1}\nM:\n    a is P: W\n    b is P: W\n    c is Real: "
         "W.x\n    xs is P[]: [W, W]\n",
         {{30001, 4, 12, "<no file>"}},
         nullptr},
        {"M",
         "P:\n    x is Real: 0\n    y is Real: 0\nV1 is P: {V1.y, 1}\nws is P[]: [V1]\nM:\n    a is P: V1\n    b is P: "
         "ws[0]\n    c is Real: V1.x\n",
         {{20008, 4, 1, "<no file>"}},
         "V1, ws, M.a, M.b, M.c"},
        // An element whose fault is reported leaves the initializer or array unchecked.
        {"M", "P:\n    r is Real\nM:\n    p is P: {nosuch()}\n", {{20002, 4, 14, "<no file>"}}, "nosuch"},
        {"M", "P:\n    r is Real\nM:\n    p is P: {1.0 + nosuch}\n", {{20002, 4, 20, "<no file>"}}, "nosuch"},
        {"M", "M:\n    xs is Real[]: [1.0, nosuch]\n", {{20002, 2, 25, "<no file>"}}, "nosuch"},
        {"M",
         "P:\n    r is Real\np is P: {nosuch()}\nM:\n    x is Real: p.r\n",
         {{20002, 3, 10, "<no file>"}},
         "nosuch"},
        // A line below a reference is refused in the holders that hold one
        // (once, at the line): their reads of it add nothing. A holder whose
        // member is an object of its own reads a member without value, its
        // own fault, whichever holders come before or after it; two such
        // holders read it at the same place, one error.
        {"M", std::string(holder) + "    a is H\n", {{20019, 6, 5, "<no file>"}}, "M.a.r"},
        {"M", std::string(holder) + "    b is H:\n        r: {2}\n", {{30002, 7, 17, "<no file>"}}, "r.z"},
        {"M",
         std::string(holder) + "    a is H\n    b is H:\n        r: {2}\n",
         {{20019, 6, 5, "<no file>"}, {30002, 7, 17, "<no file>"}},
         "M.a.r"},
        {"M",
         std::string(holder) + "    b is H:\n        r: {2}\n    a is H\n",
         {{20019, 6, 5, "<no file>"}, {30002, 7, 17, "<no file>"}},
         "M.a.r"},
        {"M",
         std::string(holder) + "    a is H\n    b is H:\n        r: {2}\n    d is H:\n        r: {3}\n",
         {{20019, 6, 5, "<no file>"}, {30002, 7, 17, "<no file>"}},
         "M.a.r"},
        {"M",
         std::string(holder) + "    b is H:\n        r: {2}\n    a is H\n    d is H\n",
         {{20019, 6, 5, "<no file>"}, {30002, 7, 17, "<no file>"}},
         "M.a.r"},
        {"M",
         std::string(holder) + "    d is H\n    b is H:\n        r: {2}\n    a is H\n",
         {{20019, 6, 5, "<no file>"}, {30002, 7, 17, "<no file>"}},
         "M.d.r"},
        // A fault of a body that several members hold, directly, through a
        // base or in a nested block, is one error at its line, whatever the
        // stage that finds it in each instance.
        {"Car",
         "C:\n    x is Int: 1\nH:\n    r is C\n    r.x: 5\n    r.x: 6\nCar:\n    a is H\n    b is H\n    c is H\n",
         {{20007, 6, 7, "<no file>"}},
         "x"},
        {"Car",
         "H:\n    n is Int\n    n: 5\n    n: 6\nCar:\n    a is H\n    b is H\n",
         {{20007, 4, 5, "<no file>"}},
         "n"},
        {"Car",
         "C:\n    x is Int: 1\nH:\n    r is C\n    r:\n        x: 5\n    r:\n        x: 6\nH2 is H:\n    k is Int: "
         "1\nCar:\n    a is H2\n    b is H2\n",
         {{20007, 8, 9, "<no file>"}},
         "x"},
        {"Car",
         "H:\n    x is Real: 1.0 / 0.0\nCar:\n    a is H\n    b is H\n    c is H:\n        k is Int: 1\n",
         {{30001, 2, 22, "<no file>"}},
         nullptr},
        {"Car",
         "H:\n    xs is Int[]: [1]\n    y is Int: xs[3]\nCar:\n    a is H\n    b is H\n",
         {{30005, 3, 18, "<no file>"}},
         nullptr},
        {"Car",
         "H:\n    x is Real: 1e309\nB:\n    h is H\nCar:\n    a is B\n    b is B\n",
         {{30007, 2, 16, "<no file>"}},
         nullptr},
        {"Car",
         "H:\n    static fn f() -> Int\n    x is Int: f()\nCar:\n    a is H\n    b is H\n",
         {{30006, 3, 15, "<no file>"}},
         nullptr},
        {"Car",
         "const S:\n    g is Int: 1\nH:\n    k is S:\n        .colour: \"red\"\nCar:\n    a is H\n    b is H\n",
         {{20012, 5, 10, "<no file>"}},
         nullptr},
        {"Car",
         "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\nB:\n    a is A: {3}\nD is B:\n    a becomes A2\nCar:\n    d1 "
         "is D\n    d2 is D\n",
         {{20005, 8, 15, "<no file>"}},
         nullptr},
        // A bad line of a trait that two models take on is reported once.
        {"M",
         "trait T:\n    x is Real: nosuch\nA:\n    with T\nC:\n    with T\nM:\n    a is A\n    c is C\n",
         {{20002, 2, 16, "<no file>"}},
         "nosuch"},
        // Members without a value at every depth of two branches of held
        // models, read through each branch: each is missing once, at the
        // root's member it is reached by, and the reads add nothing.
        {"M",
         "A:\n    x is Real\nB:\n    a is A\n    v is Real\nC:\n    b is B\n    u is Real\nM:\n    c is C\n    d is "
         "C\n    r is Real: d.b.a.x + c.u + d.b.v\n",
         {{30003, 10, 5, "<no file>"},
          {30003, 10, 5, "<no file>"},
          {30003, 10, 5, "<no file>"},
          {30003, 11, 5, "<no file>"},
          {30003, 11, 5, "<no file>"},
          {30003, 11, 5, "<no file>"}},
         "M.c.b.a.x"},
    };
    for (const Case& c : cases) {
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(c.text, std::string(c.model), context);
        ASSERT_EQ(errorsOf(context.getErrors()), c.expected) << c.text;
        if (c.first_text) {
            EXPECT_EQ(parameterOf(context.getErrors()[0]), c.first_text) << c.text;
        }
    }
}

// Models that hold themselves through other models, or extend themselves: one
// error at each member of the root through which a circle is met, there where
// the user breaks it, naming the first circle met through it; however many
// lines close a circle behind that member.
TEST(DiagnosticPlaces, ACircleIsOneErrorAtEachRootMemberThatMeetsIt) {
    struct Case {
        std::string text;
        std::vector<ErrorAt> expected;
        const char* circle_text;
        // When set, the texts of every circle error, in order.
        std::vector<std::string> all_texts = {};
    };
    const Case cases[] = {
        // Every level of an extends chain holds the chain's top.
        {"C0:\n    v is Real: 1\nC1 is C0:\n    c1 is C3\nC2 is C1:\n    c2 is C3\nC3 is C2:\n    c3 is C3\n"
         "R:\n    c is C3\n",
         {{20001, 8, 11, "<no file>"}, {30004, 10, 5, "<no file>"}},
         "R, R.c.C3, R.c.C3.C2"},
        // Two members of each model hold the next one, the last the first:
        // twice as many circles with every model.
        {"C0:\n    c is C1\n    e is C1\nC1:\n    c is C2\n    e is C2\nC2:\n    c is C0\n    e is C0\n"
         "R:\n    c is C0\n",
         {{30004, 11, 5, "<no file>"}},
         "R, R.c.C0, R.c.C0.c.C1, R.c.C0.c.C1.c.C2"},
        // The chain's top held by a level and by a trait a level takes: two
        // circles, one through the level held, one through the top's own
        // base alone.
        {"trait T:\n    t is C2\nC0:\n    v is Real: 1\nC1 is C0:\n    with T\nC2 is C1:\n    c2 is C1\n"
         "R:\n    c is C2\n",
         {{30004, 10, 5, "<no file>"}, {30004, 10, 5, "<no file>"}},
         "R, R.c.C2, R.c.C2.c2.C1",
         {"R, R.c.C2, R.c.C2.c2.C1", "R, R.c.C2, R.c.C2.C1"}},
        // Two dotted lines below one member close the circle.
        {"P:\n    q is Real: 1\nC0:\n    p is P\n    p.x is C1\n    p.y is C1\nC1:\n    p is P\n    p.x is C0\n"
         "R:\n    c is C0\n",
         {{30004, 11, 5, "<no file>"}},
         "R, R.c.C0, R.c.C0.p.x.C1"},
        // A circle of bases with a model extending it, held by the root.
        {"C0 is C2:\n    v0 is Real: 0\nC1 is C0:\n    v1 is Real: 1\nC2 is C1:\n    v2 is Real: 2\n"
         "D is C0:\n    d is Real: 3\nR:\n    c is D\n",
         {{30004, 10, 5, "<no file>"}},
         "R, R.c.D, R.c.D.C0, R.c.D.C0.C2, R.c.D.C0.C2.C1"},
        // Two members of the root meet the circle: one error each.
        {"A:\n    b is B\n    b2 is B\nB:\n    a is A\nR:\n    a1 is A\n    a2 is A\n",
         {{30004, 7, 5, "<no file>"}, {30004, 8, 5, "<no file>"}},
         "R, R.a1.A, R.a1.A.b.B"},
        // A circle of bases behind a containment circle: two circles behind
        // one member, each reported there.
        {"E1 is E2:\n    v is Real: 1\nE2 is E1:\n    w is Real: 2\nX1:\n    n is X2\n    e is E1\nX2:\n    n is X1\n"
         "R:\n    a is X1\n",
         {{30004, 11, 5, "<no file>"}, {30004, 11, 5, "<no file>"}},
         "R, R.a.X1, R.a.X1.n.X2",
         {"R, R.a.X1, R.a.X1.n.X2", "R, R.a.X1, R.a.X1.e.E1, R.a.X1.e.E1.E2"}},
        // Two containment circles of different models behind one member.
        {"X1:\n    n is X2\nX2:\n    n is X1\nY1:\n    n is Y2\nY2:\n    n is Y1\nA:\n    x is X1\n    y is Y1\n"
         "R:\n    a is A\n",
         {{30004, 13, 5, "<no file>"}, {30004, 13, 5, "<no file>"}},
         "R, R.a.A, R.a.A.x.X1, R.a.A.x.X1.n.X2",
         {"R, R.a.A, R.a.A.x.X1, R.a.A.x.X1.n.X2", "R, R.a.A, R.a.A.y.Y1, R.a.A.y.Y1.n.Y2"}},
        // Circles met only after a body was entered and left, on the same
        // model through other models, one met again through another member:
        // each distinct circle once.
        {"P:\n    q is Real: 1\nC0:\n    p is P\n    c1 is C1\n    c2 is C2\n    c3 is C1\nC1:\n    b is C0\n"
         "C2:\n    b is C0\nR:\n    c is C0\n",
         {{30004, 13, 5, "<no file>"}, {30004, 13, 5, "<no file>"}},
         "R, R.c.C0, R.c.C0.c1.C1",
         {"R, R.c.C0, R.c.C0.c1.C1", "R, R.c.C0, R.c.C0.c2.C2"}},
    };
    for (const Case& c : cases) {
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(c.text, std::string("R"), context);
        ASSERT_EQ(errorsOf(context.getErrors()), c.expected) << c.text;
        for (auto const& error : context.getErrors()) {
            if (error->getErrorCode() == 30004) {
                EXPECT_EQ(parameterOf(error), c.circle_text) << c.text;
                break;
            }
        }
        if (!c.all_texts.empty()) {
            std::vector<std::string> texts;
            for (auto const& error : context.getErrors()) {
                if (error->getErrorCode() == 30004) {
                    texts.push_back(parameterOf(error));
                }
            }
            EXPECT_EQ(texts, c.all_texts) << c.text;
        }
    }
    // A circle of 20 bases: its text names the bodies at the two ends, each
    // path in full, and "..." for those between.
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += "C" + std::to_string(i) + " is C" + std::to_string((i + 19) % 20) + ":\n    v" + std::to_string(i) +
                " is Real: 1\n";
    }
    text += "R:\n    c is C19\n";
    std::vector<std::string> paths{"R", "R.c.C19"};
    for (int i = 18; i >= 0; --i) {
        paths.push_back(paths.back() + ".C" + std::to_string(i));
    }
    ASSERT_EQ(paths.size(), 21u);
    std::string named;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i >= 8 && i + 8 < paths.size() && i != 8) continue;
        named += (named.empty() ? "" : ", ") + (i >= 8 && i + 8 < paths.size() ? std::string("...") : paths[i]);
    }
    KelvoContext context(std::vector<std::string>{});
    loadModelFromString(text, std::string("R"), context);
    ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30004, 42, 5, "<no file>"}}));
    EXPECT_EQ(parameterOf(context.getErrors()[0]), named);
}

// A fault in a model spread over files and bundles: exactly one error, at the
// line the user fixes in the loaded bundle, with a text that names the fault
// as it is written. Each fault comes in two roads.
TEST(DiagnosticPlaces, EachFaultIsReportedOnceAtTheRootsLineWithItsName) {
    using Kelvo::Testing::LoadedValues::Reported;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        const char* load;
        const char* model;
        std::vector<Reported> expected;
    };
    const char* const app_config =
        "config is BundleConfig:\n    name: \"App\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
    const char* const lib_config =
        "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";
    const char* const settings = "const Settings:\n    gear is Int: 1\n";
    const char* const narrowed =
        "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\nB0:\n    a is A: {3}\n"
        "B1 is B0:\n    a: {4}\nB2 is B1:\n    a: {5}\n";
    const std::string narrowed_in_one_file = std::string(narrowed) + "D is B2:\n    a becomes A2\n";
    // M2 narrows b as far as a base narrows a.b, M3 further, Mw not at all.
    const char* const layered =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L1:\n    v is Int: 2\nM:\n    b is L0\n"
        "M2 is M:\n    b becomes L1\nM3 is M:\n    b becomes L2\nMw is M:\n    n is Int: 3\n";
    // B narrows a member below its own member a; S1 agrees with it, S2 and
    // M2 give that member another type.
    const char* const narrowed_in_holder =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L0:\n    u is Int: 2\nM:\n    b is L0\n"
        "const S1 is M:\n    b becomes L1\nconst S2 is M:\n    b becomes L2\nM2 is M:\n    b becomes L2\n"
        "B:\n    a is M\n    a.b becomes L1\n";
    // D narrows a member below a whole value that B keeps.
    const char* const kept_below =
        "Bx:\n    x is Int: 1\nB2 is Bx:\n    x: 7\nA:\n    b is Bx\nB:\n    s is A\n    a is A: s\n"
        "# the narrowing\n\nD is B:\n    a.b becomes B2\n";
    const char* const three_levels =
        "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\nA3 is A2:\n    z is Int: 3\nB:\n    a is A: {3}\n";
    const std::string refused_twice = std::string(three_levels) +
                                      "C is B:\n    a becomes A2\nD is C:\n    a becomes A3\n";

    const char* const parts = "P:\n    x is Real\n    q is Real: 1.0\n";
    const std::string held_parts = std::string(parts) + "H:\n    p is P\n    k is Int: 1\n";
    const std::string based_parts = std::string(parts) + "B:\n    p is P\n";
    const std::string narrowed_parts = std::string(parts) + "P3 is P:\n    w is Real\n";
    const std::string parts_with_open_text = std::string(parts) +
                                             "Q:\n    p is P:\n        x: \"\"\"abc\nR is P:\n    x: 2.0\n";
    // D narrows the member to which B gives a whole value.
    const char* const overridden =
        "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\ns is A: {7}\nB:\n    a is A: {3}\nD is B:\n    a becomes A2\n";
    // L1 narrows L0 with a member of its own that has no value.
    const char* const narrowable = "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int\nA:\n    b is L0\n";

    const Case cases[] = {
        // Lines below a member holding a const model, in each spelling:
        // refused, never dropped.
        {"BlockUnderTheDeclaration",
         {{"Car/config.kelvo", car_config},
          {"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings:\n        gear: 5\n"}},
         "Car/car.kelvo",
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.k"}}},
        {"BlockUnderTheDeclarationInANestedBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "P:\n    y is Int: 1\nCar:\n    p is P:\n        k is Settings:\n            gear: 5\n"}},
         "Car/car.kelvo",
         "Car",
         {{20019, "Car/car.kelvo", 5, 9, "Car.Car.p.k"}}},
        {"SeparateBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings\n    k:\n        gear: 5\n"}},
         "Car/car.kelvo",
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}}},
        {"DottedLine",
         {{"Car/config.kelvo", car_config},
          {"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings\n    k.gear: 5\n"}},
         "Car/car.kelvo",
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}}},
        // A member inherited without value: at the base type or "with" line
        // of the root, not in the dependency's file.
        {"MissingThroughABaseOfADependency",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "Car is Lib.Wheel:\n    y is Int: 1\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "Wheel:\n    r is Real\n"}},
         "App/app.kelvo",
         "Car",
         {{30003, "App/app.kelvo", 1, 8, "App.Car.r"}}},
        // A line of the dependency below a member to which the root's
        // bundle gives a reference: at the root's line that gives it, once
        // for every such line. Within the root's bundle, at the line itself.
        {"LineOfADependencyBelowAReferenceOfTheRootsModel",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "D is Lib.B:\n    r: c\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo",
           "C:\n    x is Int: 1\n    y is Int: 2\nB:\n    c is C\n    r is C\n    r.x: 5\n    r.y: 6\n"}},
         "App/app.kelvo",
         "D",
         {{20019, "App/app.kelvo", 2, 5, "App.D.r"}}},
        {"LineOfADependencyBelowAReferenceOfTheRootsBlock",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "M:\n    c is Lib.C\n    h is Lib.H:\n        r: c\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "C:\n    x is Int: 1\nH:\n    r is C\n    r:\n        x: 5\n"}},
         "App/app.kelvo",
         "M",
         {{20019, "App/app.kelvo", 4, 9, "App.M.h.r"}}},
        {"LineOfTheRootsBundleBelowAReferenceOfADependency",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "D is Lib.B:\n    r.x: 7\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "C:\n    x is Int: 1\nB:\n    c is C\n    r is C: c\n"}},
         "App/app.kelvo",
         "D",
         {{20019, "App/app.kelvo", 2, 5, "App.D.r"}}},
        {"MissingThroughATraitInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/round.kelvo", "trait Round:\n    rad is Real\n"},
          {"Car/car.kelvo", "Disc:\n    y is Int: 1\n    with Round\n"}},
         "Car/car.kelvo",
         "Disc",
         {{30003, "Car/car.kelvo", 3, 10, "Car.Disc.rad"}}},
        // A member missing its value, or whose value failed, is not reported
        // again where it is read.
        {"MissingValueRead",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    b is Int\n    a is Int: b\n"}},
         "Car/car.kelvo",
         "M",
         {{30003, "Car/car.kelvo", 2, 5, "Car.M.b"}}},
        {"MissingValueOfABaseInAnotherFileRead",
         {{"Car/config.kelvo", car_config},
          {"Car/base.kelvo", "Base:\n    b is Int\n"},
          {"Car/car.kelvo", "M is Base:\n    a is Int: b\n    c is Int: a\n"}},
         "Car/car.kelvo",
         "M",
         {{30003, "Car/car.kelvo", 1, 6, "Car.M.b"}}},
        {"FailedValueRead",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    x is Real: 1.0 / 0.0\n    y is Real: x\n    z is Real: y\n"}},
         "Car/car.kelvo",
         "M",
         {{30001, "Car/car.kelvo", 2, 22, ""}}},
        {"MissingValueReadThroughAMemberInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "P:\n    r is Real\n"},
          {"Car/car.kelvo", "M:\n    p is P\n    y is Real: p.r\n    z is Real: y\n"}},
         "Car/car.kelvo",
         "M",
         {{30003, "Car/car.kelvo", 2, 5, "Car.M.p.r"}}},
        // Two faults, each reported once: the reads of what each left out
        // add nothing, and neither hides the other.
        {"TwoIndependentFaultsWithTheirReads",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    b is Int\n    a is Int: b\n    x is Real: 1.0 / 0.0\n    y is Real: x\n"}},
         "Car/car.kelvo",
         "M",
         {{30003, "Car/car.kelvo", 2, 5, "Car.M.b"}, {30001, "Car/car.kelvo", 4, 22, ""}}},
        {"TwoIndependentFaultsThroughATraitAndANestedBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/round.kelvo", "trait Round:\n    rad is Real\n"},
          {"Car/parts.kelvo", "P:\n    k is Real: 1.0\n    q is Real: k\n"},
          {"Car/car.kelvo",
           "Disc:\n    with Round\n    d is Real: rad * 2.0\n    p is P:\n        k: 1.0 / 0.0\n"
           "    e is Real: p.q\n"}},
         "Car/car.kelvo",
         "Disc",
         {{30003, "Car/car.kelvo", 2, 10, "Car.Disc.rad"}, {30001, "Car/car.kelvo", 5, 18, ""}}},
        // A value the parser could not read is its syntax error alone.
        {"ValueWithASyntaxError",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    x is Int: 1 +\n    y is Int: x\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 2, 18, ""}}},
        {"ValueWithASyntaxErrorInABaseInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/base.kelvo", "Base:\n    b is Int: (2\n"},
          {"Car/car.kelvo", "M is Base:\n    a is Int: b\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/base.kelvo", 2, 17, ""}}},
        // A member's value that the parser could not read is that error
        // alone, wherever the line stands: the member is not also missing a
        // value, nor is a read of it an error. Another instance of the same
        // model still misses its own value.
        {"ValueWithASyntaxErrorOnADottedLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x: (1.0\n    z is Real: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 14, ""}}},
        {"ValueWithASyntaxErrorInASeparateBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p:\n        x: 2.0 *\n    z is Real: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 17, ""}}},
        {"ValueWithASyntaxErrorInABlockUnderTheDeclaration",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P:\n        x: [1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 16, ""}}},
        {"ValueWithASyntaxErrorOnADottedLineOfABaseInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/base.kelvo", "B:\n    p is P\n    p.x: 1.0 1.0\n"},
          {"Car/car.kelvo", "M is B:\n    z is Real: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/base.kelvo", 3, 14, ""}}},
        {"DottedLineWithoutItsValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x:\n    z is Real: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{10011, "Car/car.kelvo", 3, 10, ""}}},
        {"ValueWithASyntaxErrorForATraitsMember",
         {{"Car/config.kelvo", car_config},
          {"Car/round.kelvo", "trait Round:\n    rad is Real\n"},
          {"Car/car.kelvo", "Disc:\n    with Round\n    rad: (2.0\n"}},
         "Car/car.kelvo",
         "Disc",
         {{10016, "Car/car.kelvo", 3, 14, ""}}},
        {"ValueWithASyntaxErrorForAMemberOfADependencysModel",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "Car is Lib.Wheel:\n    r: 1.0 +\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "Wheel:\n    r is Real\n"}},
         "App/app.kelvo",
         "Car",
         {{10016, "App/app.kelvo", 2, 13, ""}}},
        {"ValueWithASyntaxErrorBelowANarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowable},
          {"Car/car.kelvo", "D:\n    a is A\n    a.b becomes L1\n    a.b.w: (1\n"}},
         "Car/car.kelvo",
         "D",
         {{10016, "Car/car.kelvo", 4, 14, ""}}},
        {"ValueWithASyntaxErrorLeavesAnotherInstanceMissingItsOwn",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    s is P\n    p.x: (1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 14, ""}, {30003, "Car/car.kelvo", 3, 5, "Car.M.s.x"}}},
        // A whole value of an object member that could not be read, or was
        // refused, was the value of each member below it too: none of them
        // is also missing one, on every road to the member's value.
        {"LostWholeValueOnItsOwnLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 10, ""}}},
        {"WholeValueMissingAfterTheColon",
         {{"Car/config.kelvo", car_config}, {"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M:\n    p is P\n    p:\n"}},
         "Car/car.kelvo",
         "M",
         {{10011, "Car/car.kelvo", 3, 8, ""}}},
        {"LostWholeValueOnTheDeclaration",
         {{"Car/config.kelvo", car_config}, {"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M:\n    p is P: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 2, 15, ""}}},
        {"LostWholeValueInANestedBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Q:\n    p is P\nM:\n    s is Q\n    s:\n        p: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 6, 14, ""}}},
        // A line whose colon is forgotten gave its member a value: the syntax
        // error alone, in a body, dotted, in a block, through a base.
        {"ColonForgottenInTheBodyOfADerivedModel",
         {{"Car/config.kelvo", car_config}, {"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M is P:\n    x 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 2, 7, ""}}},
        {"ColonAndValueForgotten",
         {{"Car/config.kelvo", car_config}, {"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M is P:\n    x\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 2, 7, ""}}},
        {"ColonForgottenOnADottedLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 3, 9, ""}}},
        {"ColonForgottenInABlockWithAnOpenBracket",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P:\n        x (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 3, 11, ""}}},
        {"ColonForgottenInABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P:\n        x 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 3, 11, ""}}},
        {"ColonForgottenBeforeAValueOverTwoLines",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M is P:\n    x (1 +\n    2)\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 2, 7, ""}}},
        {"ColonForgottenOnATypedLineBeforeAValueOverTwoLines",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    x is Real (1 +\n    2)\n    y is Real: x\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 2, 15, ""}}},
        {"ColonForgottenOnTheLastDottedLineWithoutALineFeed",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p.x"}},
         "Car/car.kelvo",
         "M",
         {{10014, "Car/car.kelvo", 4, 8, ""}}},
        {"ColonForgottenOnTheLastDottedLineOfABlockWithoutALineFeed",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Q:\n    p is P\nM:\n    s is Q:\n        p.x"}},
         "Car/car.kelvo",
         "M",
         {{10014, "Car/car.kelvo", 5, 12, ""}}},
        {"ColonForgottenOnATopLevelValue",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "x is Real 1.0\nM:\n    y is Real: x\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 1, 11, ""}}},
        {"ColonForgottenOnATopLevelValueInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/values.kelvo", "# values\nx is Real (1 +\n  2)\n"},
          {"Car/car.kelvo", "M:\n    y is Real: 2.0 * x\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/values.kelvo", 2, 11, ""}}},
        // A bracket left open after a forgotten colon drops its own line
        // only: the members below it are read and used from another file.
        {"ColonForgottenBeforeABracketLeftOpenInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/wheel.kelvo", "Wheel:\n    spokes f(\n    r is Real: 0.3\n"},
          {"Car/car.kelvo", "M:\n    wh is Wheel\n    d is Real: wh.r * 2.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/wheel.kelvo", 2, 12, ""}}},
        {"ColonForgottenOnATopLevelValueBeforeABracketLeftOpen",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "x is Real f(\nB\nM:\n    b is B\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 1, 11, ""}}},
        // A model line with a stray token after its base is still the model
        // its users in another file extend.
        {"StrayTraitOnAModelLineInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/base.kelvo", "trait T:\n    z is Int: 1\nC:\n    q is Int: 0\nB is C with T:\n    y is Int: 1\n"},
          {"Car/car.kelvo", "D is B:\n    w is Int: q\n"}},
         "Car/car.kelvo",
         "D",
         {{10006, "Car/base.kelvo", 5, 8, ""}, {10007, "Car/base.kelvo", 5, 8, ""}}},
        // A value written below its colon is one fault, whatever its lines.
        {"ValueWrittenBelowItsColon",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    y is Int: 2\n    x is Int[]:\n        [1,\n        y]\n"}},
         "Car/car.kelvo",
         "M",
         {{10011, "Car/car.kelvo", 3, 17, ""}}},
        {"ColonForgottenForAWholeValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p\n        x: 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 3, 7, ""}}},
        {"StrayTokenAsTheOnlyLineOfABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p:\n        )\n"}},
         "Car/car.kelvo",
         "M",
         {{10011, "Car/car.kelvo", 3, 8, ""}}},
        // A stray first line of a block goes alone: the lines after it are read.
        {"StrayTokenOnTheFirstLineOfABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p:\n        )\n        x: 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 5, 9, ""}}},
        {"StrayTokenOnTheFirstLineOfABlockUnderADeclaration",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P:\n        2 3\n        x: 1.0\n        q: \"s\"\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 3, 9, ""}, {20005, "Car/car.kelvo", 5, 12, ""}}},
        // A token the tokenizer could not read is the one error of its line,
        // and the line keeps its member from being missing.
        {"UnclosedStringAsAValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x: \"abc\n"}},
         "Car/car.kelvo",
         "M",
         {{10017, "Car/car.kelvo", 3, 14, ""}}},
        {"ByteThatStartsNoTokenAsAValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x: \xc3\xa4\n"}},
         "Car/car.kelvo",
         "M",
         {{10004, "Car/car.kelvo", 3, 11, ""}}},
        {"UnclosedTripleStringAtTheEnd",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x: \"\"\"abc\n"}},
         "Car/car.kelvo",
         "M",
         {{10017, "Car/car.kelvo", 4, 1, ""}}},
        // Not closed before the next model: it ends, and is reported, at the
        // line feed before that model, and the models after it are read.
        {"UnclosedTripleStringBeforeTheNextModel",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p.x: \"\"\"abc\n    more\nN is P:\n    x: 1.0\n"}},
         "Car/car.kelvo",
         "N",
         {{10017, "Car/car.kelvo", 4, 9, ""}}},
        {"UnclosedTripleStringInATopLevelValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "s is String: \"\"\"abc\nM is P:\n    x: 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10017, "Car/car.kelvo", 1, 20, ""}}},
        {"UnclosedTripleStringInANestedBlockOfAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts_with_open_text.c_str()},
          {"Car/car.kelvo", "M:\n    r is R\n"}},
         "Car/car.kelvo",
         "M",
         {{10017, "Car/parts.kelvo", 6, 18, ""}}},
        // Models after it with a faulty line of their own are read, and
        // users in other files find them; each fault is its own error.
        {"UnclosedTripleStringBeforeAModelWithAMisspeltMember",
         {{"Car/config.kelvo", car_config},
          {"Car/pipes.kelvo",
           "Pump:\n    .doc: \"\"\"Pumps fluid.\nNote.\n    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\nValve:\n"
           "    k is Real: 1.0\n    kk: 2.0\n"},
          {"Car/car.kelvo", "Car:\n    p is Pipe\n    v is Valve\n    s is Int: 1\n"},
          {"Car/garage.kelvo", "Garage:\n    c is Car\n    n is Int: 2\n"}},
         "Car/garage.kelvo",
         "Garage",
         {{10017, "Car/pipes.kelvo", 4, 22, ""}, {20002, "Car/pipes.kelvo", 9, 5, "kk"}}},
        {"UnclosedTripleStringBeforeAValueWithAStrayToken",
         {{"Car/config.kelvo", car_config},
          {"Car/pipes.kelvo",
           "Pump:\n    .doc: \"\"\"Pumps fluid.\nNote.\n    flow is Real: 1.0\nPipe:\n    d is Real: 0.1 0.2\n"
           "    e is Real: 1.0\nValve:\n    k is Real: 1.0\n"},
          {"Car/car.kelvo", "Car:\n    p is Pipe\n    v is Valve\n    s is Int: 1\n"},
          {"Car/garage.kelvo", "Garage:\n    c is Car\n    n is Int: 2\n"}},
         "Car/garage.kelvo",
         "Garage",
         {{10017, "Car/pipes.kelvo", 4, 22, ""}, {10016, "Car/pipes.kelvo", 6, 20, ""}}},
        // The place just past a literal that runs over lines.
        {"OpenBracketAfterAMultiLineString",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    xs is String[]: [\"\"\"first\nsecond line\"\"\"\nK:\n    y is Int: 1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 15, ""}}},
        // A bracket left open does not take in the next model.
        {"OpenBracketBeforeTheNextModel",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    p is P\n    p:\n        x: [1,\nP:\n    x is Real[]\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 15, ""}}},
        // A line whose type or path cannot be read still gave its member a
        // value; a member the block never names is still missing.
        {"TypeMissingOnTheOnlyLineOfABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p:\n        q is: 2.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10013, "Car/car.kelvo", 5, 14, ""}, {30003, "Car/car.kelvo", 3, 6, "Car.M.p.x"}}},
        {"PathBrokenOnTheOnlyLineOfABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p:\n        q.: 2.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10005, "Car/car.kelvo", 5, 11, ""}, {30003, "Car/car.kelvo", 3, 6, "Car.M.p.x"}}},
        {"TypeMissingForTheOneMemberWithoutValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p:\n        x is: 2.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10013, "Car/car.kelvo", 5, 14, ""}}},
        {"TypeMissingInTheBody",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    x is Real\n    p is P\nM is B:\n    x is: 1.0\n    p: {1.0, 2.0}\n"}},
         "Car/car.kelvo",
         "M",
         {{10013, "Car/car.kelvo", 5, 10, ""}}},
        {"TypeMissingOnADottedNarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    x is Real\n    p is P\nM is B:\n    x: 1\n    p.x becomes: 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10013, "Car/car.kelvo", 6, 17, ""}}},
        {"DottedPathBrokenAfterItsFirstName",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    x is Real\n    p is P\nM is B:\n    x: 1\n    p.: 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10005, "Car/car.kelvo", 6, 7, ""}}},
        // Words written without a comment mark read as a typed line whose
        // colon is missing: one error, not also a type not found.
        {"ProseWithoutACommentMark",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    This is a comment\n    p is P: {1.0, 2.0}\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 2, 15, ""}}},
        {"ColonForgottenOnATypedLineThatIsUsed",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    x is Real 1.0\n    y is Real: x\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 2, 15, ""}}},
        {"RefusedWholeValueOnItsOwnLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P\n    p: {\"a\", 2}\n"}},
         "Car/car.kelvo",
         "M",
         {{20005, "Car/car.kelvo", 3, 8, "Car.P.x is Real but is given a value of type String"}}},
        {"RefusedWholeValueForAnInheritedMember",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    p is P\nM is B:\n    p: {\"a\", 2}\n"}},
         "Car/car.kelvo",
         "M",
         {{20005, "Car/car.kelvo", 4, 8, "Car.P.x is Real but is given a value of type String"}}},
        // A narrowing whose value could not be read: that error alone, not
        // the members of the narrower type, nor the base value it overrides.
        {"LostValueOnANarrowingLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_parts.c_str()},
          {"Car/car.kelvo", "B0:\n    p is P: {1.0, 1.0}\nM is B0:\n    p becomes P3: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 21, ""}}},
        {"LostValueOnADottedNarrowingLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_parts.c_str()},
          {"Car/car.kelvo", "Q:\n    p is P\nB0:\n    s is Q\nM is B0:\n    s.p becomes P3: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 6, 23, ""}}},
        // A block that gives only values that could not be read, to a member
        // whose type is not found: the two errors, the member not unknown.
        {"LostValueInABlockOfAMemberWhoseTypeIsNotFound",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    p is Nope\n    p:\n        x: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 14, ""}, {20001, "Car/car.kelvo", 2, 10, "Nope"}}},
        {"LostValueTwoBlocksBelowAMemberWhoseTypeIsNotFound",
         {{"Car/config.kelvo", car_config},
          {"Car/car.kelvo", "M:\n    p is Nope\n    p:\n        q:\n            x: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 5, 18, ""}, {20001, "Car/car.kelvo", 2, 10, "Nope"}}},
        // A sibling of the same object reading a member that has no value
        // is no circle: the missing or lost value alone, by a block or a
        // dotted line.
        {"LostValueReadByASiblingInItsBlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "P:\n    x is Real\n    y is Real\n"},
          {"Car/car.kelvo", "M:\n    p is P:\n        x: (1\n        y: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 14, ""}}},
        {"LostValueReadByASiblingOnADottedLine",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "P:\n    x is Real\n    y is Real\n"},
          {"Car/car.kelvo", "M:\n    p is P\n    p.y: 2.0 * p.x\n    p.x: (1\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 4, 12, ""}}},
        {"MissingValueReadByASibling",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "P:\n    x is Real\n    y is Real\n"},
          {"Car/car.kelvo", "M:\n    p is P\n    p.y: p.x\n"}},
         "Car/car.kelvo",
         "M",
         {{30003, "Car/car.kelvo", 2, 5, "Car.M.p.x"}}},
        // A typed value whose syntax error is found on a later line.
        {"TypedValueWhoseSyntaxErrorIsOnTheNextLine",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    x is Real: [1,\n    z is Real: x * 2.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 6, ""}}},
        {"TypedValueInBracketsWhoseSyntaxErrorIsOnTheNextLine",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    x is Real: (1 +\n        2 3)\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 10, ""}}},
        // Refused or unknown values through a trait, a dependency's model
        // and a narrowing: the value's error alone, and its reads add none.
        {"RefusedValueForATraitsMemberInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/round.kelvo", "trait Round:\n    rad is Real\n"},
          {"Car/car.kelvo", "Disc:\n    with Round\n    rad: \"big\"\n    d is Real: rad\n"}},
         "Car/car.kelvo",
         "Disc",
         {{20005, "Car/car.kelvo", 3, 10, ""}}},
        {"UnknownValueForAMemberOfADependencysModel",
         {{"App/config.kelvo", app_config},
          {"App/app.kelvo", "Car is Lib.Wheel:\n    r: nope\n    d is Real: r\n"},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "Wheel:\n    r is Real\n"}},
         "App/app.kelvo",
         "Car",
         {{20002, "App/app.kelvo", 2, 8, "nope"}}},
        {"RefusedValueBelowADottedNarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowable},
          {"Car/car.kelvo", "D:\n    a is A\n    a.b becomes L1\n    a.b.w: \"s\"\n"}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 4, 12, ""}}},
        {"UnknownValueBelowANarrowingInABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowable},
          {"Car/car.kelvo", "D:\n    a is A:\n        b becomes L1\n        b:\n            w: nope\n"}},
         "Car/car.kelvo",
         "D",
         {{20002, "Car/car.kelvo", 5, 16, "nope"}}},
        // A value refused below a member is its own error alone: the member
        // is not also missing a value, by a dotted line, a block or a base.
        {"RefusedValueBelowAMember",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "P:\n    x is Real\nM:\n    p is P\n    p.x: \"s\"\n"}},
         "Car/car.kelvo",
         "M",
         {{20005, "Car/car.kelvo", 5, 10, ""}}},
        {"UnknownValueInABlockBelowAMember",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "P:\n    x is Real\nM:\n    p is P:\n        x: nope\n"}},
         "Car/car.kelvo",
         "M",
         {{20002, "Car/car.kelvo", 5, 12, "nope"}}},
        {"RefusedValueForAnInheritedMember",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "B:\n    x is Real\nM is B:\n    x: \"s\"\n"}},
         "Car/car.kelvo",
         "M",
         {{20005, "Car/car.kelvo", 4, 8, ""}}},
        // A value that overrides a narrowed member's whole value and is
        // refused is its own error alone: the narrowing is not blamed for
        // the value it overrides, in a derived model or a dotted line.
        {"RefusedOverridingValueInAModelDerivedFromANarrowing",
         {{"Car/config.kelvo", car_config}, {"Car/parts.kelvo", overridden}, {"Car/car.kelvo", "E is D:\n    a: s\n"}},
         "Car/car.kelvo",
         "E",
         {{20005, "Car/car.kelvo", 2, 8, "a is Car.A2 but is given a value of type Car.A"}}},
        {"RefusedOverridingValueOnADottedLineBelowANarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", overridden},
          {"Car/car.kelvo", "E:\n    d is D\n    d.a: s\n"}},
         "Car/car.kelvo",
         "E",
         {{20005, "Car/car.kelvo", 3, 10, "d.a is Car.A2 but is given a value of type Car.A"}}},
        // A narrowing to a model that holds the narrowing model again is
        // the circle alone, once.
        {"CircleThroughANarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "A:\n    q is Int: 1\nA2 is A:\n    d is D\n"},
          {"Car/car.kelvo", "B:\n    a is A\nD is B:\n    a becomes A2\n"}},
         "Car/car.kelvo",
         "D",
         {{30004, "Car/car.kelvo", 4, 5, "Car.D, Car.D.a.Car.A2"}}},
        {"CircleThroughANarrowingOfATraitsMember",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "A:\n    q is Int: 1\nA2 is A:\n    d is D\ntrait T:\n    a is A\n"},
          {"Car/car.kelvo", "D:\n    with T\n    a becomes A2\n"}},
         "Car/car.kelvo",
         "D",
         {{30004, "Car/car.kelvo", 3, 5, "Car.D, Car.D.a.Car.A2"}}},
        // A narrowing refuses the one whole value that would reach the
        // member, named by the type it was built for.
        {"NarrowingRefusesTheMostDerivedValue",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", narrowed_in_one_file.c_str()}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 12, 15, "a becomes Car.A2 but is given a value of type Car.A"}}},
        {"NarrowingInAnotherFileRefusesTheMostDerivedValue",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed},
          {"Car/car.kelvo", "D is B2:\n    a becomes A2\nE is D:\n    k is Int: 0\n"}},
         "Car/car.kelvo",
         "E",
         {{20005, "Car/car.kelvo", 2, 15, "a becomes Car.A2 but is given a value of type Car.A"}}},
        // An outer narrowing over a path whose member a base narrowed holds
        // when its type narrows that member alike, or further; else it is
        // one error that names the member and both types.
        {"OuterNarrowingAgreesWithADottedOneInABase",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", layered},
          {"Car/car.kelvo", "B:\n    a is M\n    a.b becomes L1\nD is B:\n    a becomes M2\n"}},
         "Car/car.kelvo",
         "D",
         {}},
        {"OuterNarrowingAgreesWithANestedOneInABaseInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", layered},
          {"Car/base.kelvo", "B:\n    a is M:\n        b becomes L1\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes M3\n"}},
         "Car/car.kelvo",
         "D",
         {}},
        {"OuterNarrowingDisagreesWithADottedOneInABase",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", layered},
          {"Car/car.kelvo", "B:\n    a is M\n    a.b becomes L1\nD is B:\n    a becomes Mw\n"}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 5, 15, "a.b becomes Car.L1 but Car.Mw gives it type Car.L0"}}},
        {"OuterNarrowingDisagreesWithANestedOneInABaseInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", layered},
          {"Car/base.kelvo", "B:\n    a is M:\n        b becomes L1\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes Mw\n"}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mw gives it type Car.L0"}}},
        // Narrowed through a holder, on a dotted line or in its block, the
        // member meets the narrowings the holder's model gives below it as
        // in a derived model; each refused line is its own error.
        {"HolderNarrowingAgreesWithOneInTheHoldersModel",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes S1\n    y is Int: bb.a.b.z\n"}},
         "Car/car.kelvo",
         "X",
         {}},
        {"HolderNarrowingInABlockAgreesWithOneInTheHoldersModel",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes S1\n    y is Int: bb.a.b.z\n"}},
         "Car/car.kelvo",
         "X",
         {}},
        {"DottedHolderNarrowingToAConstModelDisagrees",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes S2\n"}},
         "Car/car.kelvo",
         "X",
         {{20005, "Car/car.kelvo", 3, 18, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"}}},
        {"HolderNarrowingInABlockToAConstModelDisagrees",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes S2\n"}},
         "Car/car.kelvo",
         "X",
         {{20005, "Car/car.kelvo", 3, 19, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"}}},
        {"DottedHolderNarrowingToAModelDisagrees",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes M2\n"}},
         "Car/car.kelvo",
         "X",
         {{20005, "Car/car.kelvo", 3, 18, "a.b becomes Car.L1 but Car.M2 gives it type Car.L2"}}},
        {"HolderNarrowingInABlockToAModelDisagrees",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes M2\n"}},
         "Car/car.kelvo",
         "X",
         {{20005, "Car/car.kelvo", 3, 19, "a.b becomes Car.L1 but Car.M2 gives it type Car.L2"}}},
        {"HolderNarrowingTwoLevelsDownDisagrees",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/car.kelvo", "G:\n    h is B\nX:\n    g is G\n    g.h.a becomes S2\n"}},
         "Car/car.kelvo",
         "X",
         {{20005, "Car/car.kelvo", 5, 19, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"}}},
        {"TwoHoldersNarrowedAlikeAreTwoFaultsInTwoFiles",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", narrowed_in_holder},
          {"Car/x.kelvo", "X:\n    bb is B\n    bb.a becomes S2\n    cc is B\n    cc.a becomes S2\n"},
          {"Car/car.kelvo", "Y:\n    x is X\n    dd is B\n    dd.a becomes S2\n"}},
         "Car/car.kelvo",
         "Y",
         {{20005, "Car/car.kelvo", 4, 18, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"},
          {20005, "Car/x.kelvo", 3, 18, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"},
          {20005, "Car/x.kelvo", 5, 18, "a.b becomes Car.L1 but Car.S2 gives it type Car.L2"}}},
        // A whole value refused by a narrowing written in the member's type
        // is the container's line to fix: reported at the value.
        {"WholeValueRefusedByANarrowingOfTheMembersType",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", kept_below},
          {"Car/car.kelvo", "Outer:\n    d is D\n    s is A\n    d.a: s\n"}},
         "Car/car.kelvo",
         "Outer",
         {{20005, "Car/car.kelvo", 4, 10, "a.b becomes Car.B2 but keeps a value of type Car.Bx"}}},
        {"WholeValueRefusedByANarrowingOfTheMembersTypeInABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", kept_below},
          {"Car/car.kelvo", "Outer:\n    s is A\n    d is D:\n        a: s\n"}},
         "Car/car.kelvo",
         "Outer",
         {{20005, "Car/car.kelvo", 4, 12, "a.b becomes Car.B2 but keeps a value of type Car.Bx"}}},
        // Of two narrowings that refuse one value, the first written: the
        // later one refuses it only because that one does.
        {"FirstOfTwoRefusingNarrowings",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", refused_twice.c_str()}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 10, 15, "a becomes Car.A2 but is given a value of type Car.A"}}},
        {"OnlyTheLaterOfTwoNarrowingsRefusesInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", three_levels},
          {"Car/mid.kelvo", "s is A2: {1, 2}\nB1:\n    a is A: s\nC is B1:\n    a becomes A2\n"},
          {"Car/car.kelvo", "D is C:\n    a becomes A3\n"}},
         "Car/car.kelvo",
         "D",
         {{20005, "Car/car.kelvo", 2, 15, "a becomes Car.A3 but is given a value of type Car.A2"}}},
        // The value above both narrowings names another member's object:
        // the root's narrowing below it is refused as a write through the
        // reference, once, in the root's file.
        {"FirstOfTwoNarrowingsBelowAWholeValueInAnotherFile",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", kept_below},
          {"Car/car.kelvo", "B3 is B2:\n    w is Int: 1\nD2 is D:\n    a.b becomes B3\n"}},
         "Car/car.kelvo",
         "D2",
         {{20019, "Car/car.kelvo", 4, 5, "Car.D2.a"}}},
        // A whole value lost to a syntax error is that error alone, on
        // every road to the member: reads of the member, of a member below
        // it, or of a copy of the object left, add nothing.
        {"LostWholeValueOfABaseMemberRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/base.kelvo", "B:\n    p is P\n"},
          {"Car/car.kelvo", "M is B:\n    p {4}\n    y is Real: p.x + 1.0\n    z is Real: p.q\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 2, 7, ""}}},
        {"LostWholeValueOnTheDeclarationRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "M:\n    p is P {4}\n    y is Real: p.x + 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 2, 12, ""}}},
        {"LostWholeValueOfADependencysMemberRead",
         {{"App/config.kelvo", app_config},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", based_parts.c_str()},
          {"App/app.kelvo", "M is Lib.B:\n    p: {4\n    y is Real: p.x + 1.0\n"}},
         "App/app.kelvo",
         "M",
         {{10016, "App/app.kelvo", 2, 10, ""}}},
        {"LostWholeValueOfATraitsMemberRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", parts},
          {"Car/round.kelvo", "trait T:\n    p is P\n"},
          {"Car/car.kelvo", "M:\n    with T\n    p {4}\n    y is Real: p.x + 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 3, 7, ""}}},
        {"LostWholeValueInANestedBlockRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", held_parts.c_str()},
          {"Car/car.kelvo", "M:\n    h is H:\n        p: (1\n    y is Real: h.p.x + 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10016, "Car/car.kelvo", 3, 14, ""}}},
        {"LostWholeValueOnADottedLineRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", held_parts.c_str()},
          {"Car/car.kelvo", "M:\n    h is H\n    h.p {4}\n    y is Real: h.p.x + 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10007, "Car/car.kelvo", 3, 9, ""}}},
        {"LostWholeValueInASeparateBlockRead",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", held_parts.c_str()},
          {"Car/car.kelvo", "M:\n    h is H\n    h:\n        p {4}\n    y is Real: h.p.x + 1.0\n"}},
         "Car/car.kelvo",
         "M",
         {{10012, "Car/car.kelvo", 4, 11, ""}}},
        {"LostWholeValueCopiedAndReadInAnotherModel",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", based_parts.c_str()},
          {"Car/car.kelvo",
           "M is B:\n    p: [1\n    s is P: p\n    t is Real: s.x\nN:\n    m is M\n    y is Real: m.p.x\n"}},
         "Car/car.kelvo",
         "N",
         {{10016, "Car/car.kelvo", 2, 10, ""}}},
        // Names as written: an array's element type, a member path once per segment.
        {"ArrayElementTypeNotFound",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    xs is Wheel[]: []\n"}},
         "Car/car.kelvo",
         "M",
         {{20001, "Car/car.kelvo", 2, 11, "Wheel"}}},
        {"ReturnArrayElementTypeNotFound",
         {{"Car/config.kelvo", car_config}, {"Car/car.kelvo", "M:\n    x is Int: 1\n    fn f() -> Nope[]\n"}},
         "Car/car.kelvo",
         "M",
         {{20001, "Car/car.kelvo", 3, 15, "Nope"}}},
        {"MissingBelowADottedNarrowing",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "L0:\n    z is Int\nL1 is L0:\n    w is Int: 1\nA:\n    b is L0\n"},
          {"Car/car.kelvo", "Dt:\n    a is A\n    a.b becomes L1\n"}},
         "Car/car.kelvo",
         "Dt",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Dt.a.b.z"}}},
        {"MissingBelowANarrowingInABlock",
         {{"Car/config.kelvo", car_config},
          {"Car/parts.kelvo", "L0:\n    z is Int\nL1 is L0:\n    w is Int: 1\nA:\n    b is L0\n"},
          {"Car/car.kelvo", "Dn:\n    a is A:\n        b becomes L1\n"}},
         "Car/car.kelvo",
         "Dn",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Dn.a.b.z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (const auto& [file, text] : c.files) {
            dir.write(file, text);
        }
        KelvoContext context({dir.root.string()});
        loadModelFromFile((dir.root / c.load).string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        for (const Reported& reported : c.expected) {
            expected.push_back({reported.code, reported.line, reported.column, (dir.root / reported.file).string()});
        }
        ASSERT_EQ(errorsOf(context.getErrors()), expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parameterOf(context.getErrors()[i]), c.expected[i].text);
        }
    }
}

// A member narrowed on a dotted line of a base (or in its block, or by a
// trait) and narrowed again, further, through the member that holds it
// (`a becomes M3`, whose `b` is narrower still): the narrowings agree, and
// reads and lines below the member see the narrowest type, on every road.
TEST(DiagnosticPlaces, AgreeingNarrowingThatGoesFurtherGivesItsTypeToWhatLiesBelow) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        const char* model;
        // Dotted paths from the loaded object and the value each holds.
        std::vector<std::pair<const char*, const char*>> values;
        // The errors expected, each with the file it is in.
        std::vector<std::tuple<error_code_t, line_t, col_t, const char*>> errors;
    };
    const char* const layered =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L1:\n    v is Int: 2\nM:\n    b is L0\n"
        "M2 is M:\n    b becomes L1\nM3 is M:\n    b becomes L2\n"
        // Holders two and three levels above the L models; Lx is an L0 beside L1.
        "N:\n    c is L0\nN1 is N:\n    c becomes L1\nN2 is N:\n    c becomes L2\nP:\n    b is N\n"
        "P1 is P:\n    b becomes N1\nP2 is P:\n    b becomes N2\nQ:\n    a is P\nQ2 is Q:\n    a becomes P2\n"
        "Lx is L0:\n    u is Int: 3\nMx is M:\n    b becomes Lx\n";
    const char* const dotted_base = "B:\n    a is M\n    a.b becomes L1\n";
    const char* const deep_base = "B:\n    a is P\n    a.b.c becomes L1\n";
    const char* const trait_base = "trait T:\n    a is M\n    a.b becomes L1\nB:\n    with T\n";
    // G<j> holds G<j+1> as `s` and narrows the path down to G<depth>'s `v`;
    // H<j> is G<j> narrowing `s` and `s.s` to the H models below.
    const int depth = 40;
    std::string deep_narrowings;
    auto dots = [](int n) {
        std::string path;
        for (int i = 0; i < n; ++i) path += i ? ".s" : "s";
        return path;
    };
    for (int j = 0; j <= depth; ++j) {
        deep_narrowings += "G" + std::to_string(j) + ":\n";
        deep_narrowings += j < depth
                               ? "    s is G" + std::to_string(j + 1) + "\n    " + dots(depth - j) + ".v becomes Int\n"
                               : std::string("    v is Int: 1\n");
    }
    for (int j = 0; j <= depth; ++j) {
        deep_narrowings += "H" + std::to_string(j) + " is G" + std::to_string(j) + ":\n";
        for (int e = 1; e <= std::min(2, depth - j); ++e) {
            deep_narrowings += "    " + dots(e) + " becomes H" + std::to_string(j + e) + "\n";
        }
        if (j == depth) deep_narrowings += "    w is Int: 0\n";
    }
    deep_narrowings += "X:\n    h is H0\n    q is Int: h." + dots(depth) + ".v\n";
    const Case cases[] = {
        {"ReadInTheNarrowingModel",
         {{"Car/base.kelvo", dotted_base}, {"Car/car.kelvo", "D is B:\n    a becomes M3\n    q is Int: a.b.v\n"}},
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"ValueBelowInTheNarrowingModel",
         {{"Car/base.kelvo", dotted_base}, {"Car/car.kelvo", "D is B:\n    a becomes M3\n    a.b.v: 9\n"}},
         "D",
         {{"a.b.v", "9"}},
         {}},
        // Blocks that split the path below the narrowed member.
        {"ValueBelowInBlocksOfEachMember",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a:\n        b:\n            c:\n                v: 9\n"}},
         "D",
         {{"a.b.c.v", "9"}, {"a.b.c.w", "1"}},
         {}},
        {"ValueBelowInABlockOfTwoMembers",
         {{"Car/base.kelvo", deep_base}, {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a.b:\n        c.v: 9\n"}},
         "D",
         {{"a.b.c.v", "9"}},
         {}},
        {"ValueBelowInBlocksThroughAHolder",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo",
           "H:\n    x is B\n    x.a becomes P2\n    x:\n        a:\n            b:\n                c:\n"
           "                    v: 9\n"}},
         "H",
         {{"x.a.b.c.v", "9"}},
         {}},
        {"MemberTheNarrowerTypeLacksInBlocks",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a:\n        b:\n            c.u: 9\n"}},
         "D",
         {{"a.b.c.v", "2"}},
         {{20002, 5, 15, "Car/car.kelvo"}}},
        {"ReadInADerivedModelOfANestedNarrowing",
         {{"Car/base.kelvo", "B:\n    a is M:\n        b becomes L1\nD is B:\n    a becomes M3\n"},
          {"Car/car.kelvo", "E is D:\n    q is Int: a.b.v\n"}},
         "E",
         {{"q", "2"}},
         {}},
        {"ReadThroughAHolderNarrowedOnADottedLine",
         {{"Car/base.kelvo", dotted_base},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes M3\n    y is Int: bb.a.b.v\n"}},
         "X",
         {{"y", "2"}},
         {}},
        {"ReadThroughAHolderNarrowedInItsBlock",
         {{"Car/base.kelvo", dotted_base},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes M3\n    y is Int: bb.a.b.v\n"}},
         "X",
         {{"y", "2"}},
         {}},
        {"ReadBelowANarrowingOfATraitOfTheBase",
         {{"Car/trait.kelvo", "trait T:\n    a is M\n    a.b becomes L1\nB:\n    with T\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes M3\n    q is Int: a.b.v\n"}},
         "D",
         {{"q", "2"}, {"a.b.v", "2"}},
         {}},
        {"NarrowingAsFarAsTheBase",
         {{"Car/base.kelvo", dotted_base}, {"Car/car.kelvo", "D is B:\n    a becomes M2\n    q is Int: a.b.w\n"}},
         "D",
         {{"q", "1"}},
         {}},
        {"ValueBelowAHoldersNarrowingOnADottedLine",
         {{"Car/base.kelvo", dotted_base},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes M3\n    bb.a.b.v: 6\n    y is Int: bb.a.b.v\n"}},
         "X",
         {{"y", "6"}, {"bb.a.b.v", "6"}},
         {}},
        {"ValueBelowAHoldersNarrowingInItsBlock",
         {{"Car/base.kelvo", dotted_base},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes M3\n        a.b.v: 6\n"}},
         "X",
         {{"bb.a.b.v", "6"}},
         {}},
        {"ValueInTheBlockOfAHoldersNarrowing",
         {{"Car/base.kelvo", dotted_base},
          {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes M3:\n            b.v: 6\n"}},
         "X",
         {{"bb.a.b.v", "6"}},
         {}},
        // A trait's own line that widens a member is an error wherever the
        // narrower type comes from: its own lines, the taker's base, another
        // trait.
        {"TraitWideningItsOwnMember",
         {{"Car/trait.kelvo", "trait T:\n    a is M3\n    a.b becomes L1\n"}, {"Car/car.kelvo", "D:\n    with T\n"}},
         "D",
         {},
         {{20005, 3, 17, "Car/trait.kelvo"}}},
        {"TraitWideningAMemberOfTheBase",
         {{"Car/trait.kelvo", "trait T:\n    x becomes L1\n"},
          {"Car/car.kelvo", "B:\n    x is L2\nD is B:\n    with T\n    q is Int: x.v\n"}},
         "D",
         {{"q", "2"}},
         {{20005, 2, 15, "Car/trait.kelvo"}}},
        {"TraitWideningADottedNarrowingOfTheBase",
         {{"Car/trait.kelvo", "trait T:\n    a.b becomes L1\n"},
          {"Car/car.kelvo", "B:\n    a is M\n    a.b becomes L2\nD is B:\n    with T\n    q is Int: a.b.v\n"}},
         "D",
         {{"q", "2"}},
         {{20005, 2, 17, "Car/trait.kelvo"}}},
        {"TraitWideningAnotherTraitsMember",
         {{"Car/trait.kelvo", "trait T0:\n    a is M3\ntrait T1:\n    a.b becomes L1\n"},
          {"Car/car.kelvo", "D:\n    with T0\n    with T1\n"}},
         "D",
         {},
         {{20005, 4, 17, "Car/trait.kelvo"}}},
        // A taker's narrowing that does not agree with the trait's is one error.
        {"TraitsNarrowingUnderADisagreeingNarrowing",
         {{"Car/sibling.kelvo", "Ls is L0:\n    u is Int: 3\nMs is M:\n    b becomes Ls\n"},
          {"Car/trait.kelvo", "trait T:\n    a is M\n    a.b becomes L1\n"},
          {"Car/car.kelvo", "D:\n    with T\n    a becomes Ms\n"}},
         "D",
         {},
         {{20005, 3, 17, "Car/trait.kelvo"}}},
        // Values written below a trait's nested narrowing keep their values
        // when the taker narrows the holder further.
        {"ValuesBelowATraitsNestedNarrowingUnderAFurtherNarrowing",
         {{"Car/trait.kelvo", "trait T:\n    a is M:\n        b becomes L1:\n            w: 5\n            z: 7\n"},
          {"Car/car.kelvo", "D:\n    with T\n    a becomes M3\n    q is Int: a.b.w\n"}},
         "D",
         {{"q", "5"}, {"a.b.w", "5"}, {"a.b.z", "7"}},
         {}},
        // A trait's dotted narrowing that widens the member the taker's
        // narrowing of the holder gives stays an error; the line of its
        // block writes nothing and is reported.
        {"TraitsDottedNarrowingWithValuesUnderAFurtherNarrowing",
         {{"Car/trait.kelvo", "trait T:\n    a is M\n    a.b becomes L1:\n        w: 5\n"},
          {"Car/car.kelvo", "D:\n    with T\n    a becomes M3\n"}},
         "D",
         {{"a.b.w", "1"}},
         {{20005, 3, 17, "Car/trait.kelvo"}, {20002, 4, 9, "Car/trait.kelvo"}}},
        // The taker's own narrowing of the same path to a narrower type
        // holds above the trait's: the trait's line agrees with it, and the
        // values below it stand.
        {"TraitsNestedNarrowingWithValuesUnderADottedFurtherNarrowing",
         {{"Car/trait.kelvo", "trait T:\n    a is M:\n        b becomes L1:\n            w: 5\n"},
          {"Car/car.kelvo", "D:\n    with T\n    a.b becomes L2\n    q is Int: a.b.v\n"}},
         "D",
         {{"a.b.w", "5"}, {"q", "2"}},
         {}},
        // A deep path whose every level has a base with a dotted line over
        // the rest of the path and a derived type narrowing the next two
        // levels: each level's lookup meets the narrowings below it again.
        {"ReadBelowDeeplyNestedNarrowings", {{"Car/car.kelvo", deep_narrowings.c_str()}}, "X", {{"q", "1"}}, {}},
        // A holder narrowed over a base's narrowing two levels further down
        // gives the narrower type there: a value line finds what a read finds.
        {"ValueTwoLevelsBelowANarrowedHolder",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a.b.c.v: 6\n    r is Int: a.b.c.v\n"}},
         "D",
         {{"a.b.c.v", "6"}, {"r", "6"}},
         {}},
        {"ValueThreeLevelsBelowANarrowedHolder",
         {{"Car/base.kelvo", "C:\n    q is Q\n    q.a.b.c becomes L1\n"},
          {"Car/car.kelvo", "D is C:\n    q becomes Q2\n    q.a.b.c.v: 6\n    r is Int: q.a.b.c.v\n"}},
         "D",
         {{"q.a.b.c.v", "6"}, {"r", "6"}},
         {}},
        {"ValueInTheBlockOfANarrowingThreeLevelsAbove",
         {{"Car/base.kelvo", "C:\n    q is Q\n    q.a.b.c becomes L1\n"},
          {"Car/car.kelvo", "D is C:\n    q becomes Q2:\n        a.b.c.v: 6\n"}},
         "D",
         {{"q.a.b.c.v", "6"}},
         {}},
        {"ValueTwoLevelsBelowInADerivedModel",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes L1\nD is B:\n    a becomes P2\n"},
          {"Car/car.kelvo", "E is D:\n    a.b.c.v: 6\n"}},
         "E",
         {{"a.b.c.v", "6"}},
         {}},
        {"ValueTwoLevelsBelowATraitsNarrowingOfTheBase",
         {{"Car/trait.kelvo", "trait T:\n    a is P\n    a.b.c becomes L1\nB:\n    with T\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a.b.c.v: 6\n"}},
         "D",
         {{"a.b.c.v", "6"}},
         {}},
        {"ValueTwoLevelsBelowAHolderNarrowedOnADottedLine",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes P2\n    bb.a.b.c.v: 6\n"}},
         "X",
         {{"bb.a.b.c.v", "6"}},
         {}},
        {"ValueTwoLevelsBelowInAConstModelHeldInAnArray",
         {{"Car/base.kelvo", deep_base},
          {"Car/car.kelvo",
           "const E is B:\n    a becomes P2\n    a.b.c.v: 6\nX:\n    es is B[]: [E, E]\n    r is Int: E.a.b.c.v\n"}},
         "X",
         {{"r", "6"}, {"es.1.a.b.c.v", "6"}},
         {}},
        {"NarrowingTheSameTypeTwoLevelsBelow",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes L2\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n    a.b.c.v: 6\n"}},
         "D",
         {{"a.b.c.v", "6"}},
         {}},
        // A narrowing whose type disagrees with a narrowing further below it,
        // however deep, written by a base, its trait or the holder's type, is
        // one error at the narrowing written later; the member keeps its type.
        {"DisagreementTwoLevelsBelow",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes Lx\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes P2\n"}},
         "D",
         {},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"WiderTypeTwoLevelsBelow",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes L2\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes P1\n    q is Int: a.b.c.v\n"}},
         "D",
         {{"q", "2"}},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"DisagreementTwoLevelsBelowInAConstModelHeldInAnArray",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes Lx\n"},
          {"Car/car.kelvo", "const E is B:\n    a becomes P2\nX:\n    es is B[]: [E, E]\n"}},
         "X",
         {},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"DisagreementWithATraitOfTheBase",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "D is B:\n    a becomes Mx\n"}},
         "D",
         {},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"DisagreementWithATraitsNestedNarrowingOfTheBase",
         {{"Car/trait.kelvo", "trait T:\n    a is M:\n        b becomes L1\nB:\n    with T\n"},
          {"Car/car.kelvo", "D is B:\n    a becomes Mx\n"}},
         "D",
         {},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"DisagreementOfAConstModelHeldByAnother",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "const D is B:\n    a becomes Mx\nX:\n    d is D\n"}},
         "X",
         {},
         {{20005, 2, 15, "Car/car.kelvo"}}},
        {"HolderNarrowingDisagreeingWithATrait",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes Mx\n"}},
         "X",
         {},
         {{20005, 3, 18, "Car/car.kelvo"}}},
        {"HolderBlockNarrowingDisagreeingWithATrait",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "X:\n    bb is B:\n        a becomes Mx\n"}},
         "X",
         {},
         {{20005, 3, 19, "Car/car.kelvo"}}},
        // A trait a base takes on and the derived model takes on again is
        // the same trait: its narrowing stands once, under the derived
        // model's narrower type, and disagreeing with it is one error.
        {"TraitTakenByTheBaseAndAgain",
         {{"Car/trait.kelvo", trait_base},
          {"Car/car.kelvo", "D is B:\n    with T\n    a becomes M3\n    q is Int: a.b.v\n"}},
         "D",
         {{"q", "2"}, {"a.b.v", "2"}, {"a.b.w", "1"}},
         {}},
        {"TraitTakenAgainBelowANarrowingOfAnIntermediateBase",
         {{"Car/trait.kelvo", trait_base},
          {"Car/car.kelvo", "B2 is B:\n    a becomes M3\nD is B2:\n    with T\n    q is Int: a.b.v\n"}},
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"TraitTakenAgainWithoutANarrowing",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "D is B:\n    with T\n    a.b.w: 4\n"}},
         "D",
         {{"a.b.w", "4"}, {"a.b.z", "0"}},
         {}},
        // Taken again, the trait still comes before the base's own body
        // when a method is looked up from the derived model: the call takes
        // the trait's method, not the base's of another signature.
        {"TraitTakenAgainComesBeforeTheBasesOwnMethod",
         {{"Car/car.kelvo",
           "trait T0:\n    fn f0() -> Real\n    tv0 is Real: 0\nL5:\n    with T0\n    fn f0(x: Real) -> Real\n"
           "L8 is L5:\n    with T0\nMain:\n    h is L8\n    r is Real: h.f0()\n"}},
         "Main",
         {{"h.tv0", "0"}},
         {{30006, 11, 18, "Car/car.kelvo"}}},
        // On a circle of bases no model comes first: a trait taken there
        // keeps its members in every holder, beside the circle's error.
        {"TraitTakenOnACircleOfBases",
         {{"Car/car.kelvo",
           "trait Tc:\n    tc is Real: 0\nCa is Cb:\n    with Tc\nCb is Ca:\n    cv is Real: 1\nMain:\n"
           "    h is Cb\n    g is Ca\n"}},
         "Main",
         {{"g.tc", "0"}, {"g.cv", "1"}},
         {{30004, 8, 5, "Car/car.kelvo"}, {30004, 9, 5, "Car/car.kelvo"}}},
        {"TraitTakenAgainWithADisagreeingNarrowing",
         {{"Car/trait.kelvo", trait_base}, {"Car/car.kelvo", "D is B:\n    with T\n    a becomes Mx\n"}},
         "D",
         {},
         {{20005, 3, 15, "Car/car.kelvo"}}},
        // A trait taken by a derived model narrows that model's member: it
        // meets the narrowings of the model's bases, the error at its line.
        {"DerivedModelsTraitDisagreeingWithATraitOfTheBase",
         {{"Car/trait.kelvo", trait_base},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"},
          {"Car/car.kelvo", "D is B:\n    with U\n"}},
         "D",
         {},
         {{20005, 2, 15, "Car/u.kelvo"}}},
        {"DerivedModelsTraitDisagreeingTwoLevelsBelow",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes Lx\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes P2\n"},
          {"Car/car.kelvo", "D is B:\n    with U\n"}},
         "D",
         {},
         {{20005, 2, 15, "Car/u.kelvo"}}},
        {"DerivedModelsTraitAgreeingTwoLevelsBelow",
         {{"Car/base.kelvo", deep_base},
          {"Car/u.kelvo", "trait U:\n    a becomes P2\n"},
          {"Car/car.kelvo", "D is B:\n    with U\n    a.b.c.v: 6\n    q is Int: a.b.c.w\n"}},
         "D",
         {{"a.b.c.v", "6"}, {"q", "1"}},
         {}},
        {"HolderNarrowingDisagreeingTwoLevelsBelow",
         {{"Car/base.kelvo", "B:\n    a is P\n    a.b.c becomes Lx\n"},
          {"Car/car.kelvo", "X:\n    bb is B\n    bb.a becomes P2\n"}},
         "X",
         {},
         {{20005, 3, 18, "Car/car.kelvo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Car/layered.kelvo", layered);
        for (const auto& [file, text] : c.files) {
            dir.write(file, text);
        }
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        for (const auto& [code, line, column, file] : c.errors) {
            expected.push_back({code, line, column, (dir.root / file).string()});
        }
        EXPECT_EQ(errorsOf(context.getErrors()), expected);
        ASSERT_TRUE(root);
        for (const auto& [path, value] : c.values) {
            EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
        }
    }
}

// A narrowing that disagrees with one written below it, however deep and by
// whichever base or trait, names the path below, the type written there and
// the type the narrower model gives it, at the narrowing the user fixes.
TEST(DiagnosticPlaces, DisagreeingNarrowingNamesThePathBelowAndBothTypes) {
    const char* const models =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L1:\n    v is Int: 2\nLx is L0:\n    u is Int: 3\n"
        "M:\n    b is L0\nMx is M:\n    b becomes Lx\nN:\n    c is L0\nN1 is N:\n    c becomes L1\n"
        "N2 is N:\n    c becomes L2\nP:\n    b is N\nP1 is P:\n    b becomes N1\nP2 is P:\n    b becomes N2\n";
    const char* const trait = "trait T:\n    a is M\n    a.b becomes L1\nB:\n    with T\n";
    struct Case {
        const char* base;
        const char* car;
        const char* model;
        line_t line;
        col_t column;
        const char* text;
    };
    const Case cases[] = {
        {"B:\n    a is P\n    a.b.c becomes Lx\n", "D is B:\n    a becomes P2\n", "D", 2, 15,
         "a.b.c becomes Car.Lx but Car.P2 gives it type Car.L2"},
        {"B:\n    a is P\n    a.b.c becomes L2\n", "D is B:\n    a becomes P1\n", "D", 2, 15,
         "a.b.c becomes Car.L2 but Car.P1 gives it type Car.L1"},
        {trait, "D is B:\n    a becomes Mx\n", "D", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"},
        {trait, "D is B:\n    with T\n    a becomes Mx\n", "D", 3, 15,
         "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"},
        {trait, "const D is B:\n    a becomes Mx\nX:\n    d is D\n", "X", 2, 15,
         "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"},
        {trait, "X:\n    bb is B\n    bb.a becomes Mx\n", "X", 3, 18,
         "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.car);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Car/models.kelvo", models);
        dir.write("Car/base.kelvo", c.base);
        const auto car = dir.write("Car/car.kelvo", c.car);
        KelvoContext context({dir.root.string()});
        loadModelFromFile(car.string(), std::string(c.model), context);
        ASSERT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20005, c.line, c.column, car.string()}}));
        EXPECT_EQ(parameterOf(context.getErrors()[0]), c.text);
    }
}

// Narrowings a model takes on from several traits, or from its own lines and
// a trait, stand together whatever the order of its `with` lines: the
// narrowest agreeing type is what reads and value lines below find, and a
// holder's narrowing that does not agree with a narrowing below it is one
// error at that holder's narrowing, the same in every order.
TEST(DiagnosticPlaces, NarrowingsOfSeveralTraitsDoNotDependOnTheOrderOfTheirWithLines) {
    const char* const layered =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L1:\n    v is Int: 2\nLx is L0:\n    u is Int: 3\n"
        "M:\n    b is L0\nM2 is M:\n    b becomes L1\nM3 is M:\n    b becomes L2\nMx is M:\n    b becomes Lx\n"
        "A:\n    bs is L0[]: []\nA3 is A:\n    bs becomes L2[]\nAx is A:\n    bs becomes Lx[]\n";
    const char* const lib_config =
        "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";
    const char* const car_on_lib =
        "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
    // T narrows below the member, U the member itself; V declares it.
    const char* const dotted = "trait T:\n    a is M\n    a.b becomes L1\n";
    const char* const in_block = "trait T:\n    a is M:\n        b becomes L1\n";
    const char* const below_only = "trait T:\n    a.b becomes L1\n";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        // The `with` lines of the model, taken in every order, and its text
        // with `{}` where they stand.
        std::vector<const char*> withs;
        const char* car;
        const char* model;
        std::vector<std::pair<const char*, const char*>> values;
        // The error, if any: code, file, line, column and text.
        std::vector<std::tuple<error_code_t, const char*, line_t, col_t, const char*>> errors;
    };
    const Case cases[] = {
        {"ReadBelow",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}, {"a.b.v", "2"}, {"a.b.w", "1"}},
         {}},
        {"ValueBelow",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n{}    a.b.v: 6\n    q is Int: a.b.v\n",
         "D",
         {{"q", "6"}, {"a.b.v", "6"}, {"a.b.z", "0"}},
         {}},
        {"NarrowingInTheTraitsBlock",
         {{"Car/t.kelvo", in_block}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}},
         {}},
        {"MemberDeclaredInTheModel",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"MemberDeclaredInABase",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"MemberDeclaredInABaseNarrowedInATraitsBlock",
         {{"Car/t.kelvo", "trait T:\n    a:\n        b becomes L1\n"}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}X:\n    h is D\n    q is Int: h.a.b.v\n",
         "X",
         {{"q", "2"}, {"h.a.b.w", "1"}},
         {}},
        {"NarrowingBelowInTheModel",
         {{"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"U"},
         "D:\n    a is M\n{}    a.b becomes L1\n    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}},
         {}},
        {"ThreeTraits",
         {{"Car/t.kelvo", below_only},
          {"Car/u.kelvo", "trait U:\n    a becomes M3\n"},
          {"Car/v.kelvo", "trait V:\n    a is M\n"}},
         {"T", "U", "V"},
         "D:\n{}    a.b.v: 6\n",
         "D",
         {{"a.b.v", "6"}, {"a.b.w", "1"}},
         {}},
        {"ReadThroughAHolder",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n{}X:\n    h is D\n    q is Int: h.a.b.v\n",
         "X",
         {{"q", "2"}, {"h.a.b.v", "2"}},
         {}},
        {"ValueBelowReadThroughAHolder",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"T", "U"},
         "D:\n{}    a.b.v: 6\nX:\n    h is D\n    q is Int: h.a.b.v\n",
         "X",
         {{"q", "6"}, {"h.a.b.v", "6"}},
         {}},
        {"BaseTakingOneTraitAndTheDerivedModelTheOther",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes M3\n"}},
         {"U"},
         "B:\n    with T\nD is B:\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"TraitOfADependency",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/layered.kelvo", layered},
          {"Lib/t.kelvo", "trait T:\n    a is M\n    a.b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Lib.M3\n"}},
         {"Lib.T", "U"},
         "D:\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}},
         {}},
        {"Arrays",
         {{"Car/t.kelvo", "trait T:\n    a is A\n    a.bs becomes L1[]\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes A3\n"}},
         {"T", "U"},
         "D:\n{}    q is L2[]: a.bs\n",
         "D",
         {},
         {}},
        {"Disagreement",
         {{"Car/t.kelvo", dotted}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementInTheTraitsBlock",
         {{"Car/t.kelvo", in_block}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInTheModel",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithANarrowingInTheModel",
         {{"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"U"},
         "D:\n    a is M\n{}    a.b becomes L1\n",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInABase",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}    a.b.w: 9\n",
         "D",
         {{"a.b.w", "9"}, {"a.b.z", "0"}},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInABaseThroughAHolder",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}X:\n    h is D\n    h.a.b.w: 5\n",
         "X",
         {{"h.a.b.w", "5"}, {"h.a.b.z", "0"}},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInABaseInTraitChains",
         {{"Car/t.kelvo", "trait T:\n    a:\n        b becomes L1\ntrait T3 is T:\n    k is Int: 1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\ntrait U3 is U:\n    n is Int: 2\n"}},
         {"T3", "U3"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.w", "1"}, {"k", "1"}, {"n", "2"}},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInABaseOfADependency",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/layered.kelvo", layered},
          {"Lib/b.kelvo", "B:\n    a is M\n"},
          {"Car/t.kelvo", "trait T:\n    a.b becomes Lib.L1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Lib.Mx\n"}},
         {"T", "U"},
         "D is Lib.B:\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Lib.L1 but Lib.Mx gives it type Lib.Lx"}}},
        // Within one trait, a narrowing below one the trait makes of its
        // holder is read with that holder's type, as within a model's own
        // lines, and refused there alone, where the member is declared.
        {"NarrowingBelowTheTraitsOwnNarrowingWithTheMemberInTheModel",
         {{"Car/t.kelvo", "trait T:\n    a becomes Mx\n    a.b becomes L1\n"}},
         {"T"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.u", "3"}},
         {{20005, "Car/t.kelvo", 3, 17, "a.b becomes Car.L1, which is no Car.Lx"}}},
        {"NarrowingBelowTheTraitsOwnNarrowingBesideAnotherTrait",
         {{"Car/t.kelvo", "trait T:\n    a becomes Mx\n    a:\n        b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.u", "3"}},
         {{20005, "Car/t.kelvo", 4, 19, "a.b becomes Car.L1, which is no Car.Lx"}}},
        {"NarrowingBelowTheTraitsOwnNarrowingBesideAnotherTraitWithTheMemberInATrait",
         {{"Car/t.kelvo", "trait T:\n    a becomes Mx\n    a.b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"},
          {"Car/v.kelvo", "trait V:\n    a is M\n"}},
         {"T", "U", "V"},
         "D:\n{}",
         "D",
         {{"a.b.u", "3"}},
         {{20005, "Car/t.kelvo", 3, 17, "a.b becomes Car.L1, which is no Car.Lx"}}},
        {"DisagreementWithTheMembersDeclarationInABaseTakenOnAgain",
         {{"Car/t.kelvo", below_only}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}E is D:\n    with U\n    with T\n    a.b.w: 4\n",
         "E",
         {{"a.b.w", "4"}, {"a.b.z", "0"}},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"ValueOfAnotherTraitBelowARefusedNarrowing",
         {{"Car/t.kelvo", "trait T:\n    a becomes Mx\n    a.b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a.b.u: 7\n"},
          {"Car/v.kelvo", "trait V:\n    a:\n        b:\n            z: 5\n"}},
         {"T", "U", "V"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.u", "7"}, {"a.b.z", "5"}},
         {{20005, "Car/t.kelvo", 3, 17, "a.b becomes Car.L1, which is no Car.Lx"}}},
        // A holder's block through a narrowing refused in another file or
        // bundle finds the member the narrowing leaves.
        {"HoldersBlockThroughARefusedNarrowingOfAnotherFile",
         {{"Car/d.kelvo", "B:\n    a is M\n    a.b becomes L1\nD is B:\n    a becomes Mx\n"}},
         {},
         "H:\n    d is D:\n        a:\n            b.w: 3\n{}",
         "H",
         {{"d.a.b.w", "3"}},
         {{20005, "Car/d.kelvo", 5, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"HoldersBlockThroughARefusedNarrowingOfADependency",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/layered.kelvo", layered},
          {"Lib/d.kelvo", "B:\n    a is M\n    a.b becomes L1\nD is B:\n    a becomes Mx\n"}},
         {},
         "H:\n    d is Lib.D\n    d:\n        a:\n            b:\n                w: 3\n{}",
         "H",
         {{"d.a.b.w", "3"}},
         {{20005, "Lib/d.kelvo", 5, 15, "a.b becomes Lib.L1 but Lib.Mx gives it type Lib.Lx"}}},
        {"HolderNarrowingWiderThanTheNarrowingBelow",
         {{"Car/t.kelvo", "trait T:\n    a is M\n    a.b becomes L2\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes M2\n"}},
         {"T", "U"},
         "D:\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L2 but Car.M2 gives it type Car.L1"}}},
        {"DisagreementOfThreeTraits",
         {{"Car/t.kelvo", below_only},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"},
          {"Car/v.kelvo", "trait V:\n    a is M\n"}},
         {"T", "U", "V"},
         "D:\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.b becomes Car.L1 but Car.Mx gives it type Car.Lx"}}},
        {"DisagreementOfArrays",
         {{"Car/t.kelvo", "trait T:\n    a is A\n    a.bs becomes L1[]\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Ax\n"}},
         {"T", "U"},
         "D:\n{}",
         "D",
         {},
         {{20005, "Car/u.kelvo", 2, 15, "a.bs becomes Car.L1[] but Car.Ax gives it type Car.Lx[]"}}},
        // Two traits narrowing the member itself: along one line the narrower
        // stands; apart, the later line is the one fault, whichever trait
        // comes first, however each reaches the member.
        {"TwoNarrowingsOfTheMemberAlongOneLine",
         {{"Car/t.kelvo", "M4 is M2:\n    b becomes L2\ntrait T:\n    a becomes M4\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes M2\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}    q is Int: a.b.v\n",
         "D",
         {{"q", "2"}, {"a.b.w", "1"}},
         {}},
        {"TwoNarrowingsOfTheMemberApart",
         {{"Car/t.kelvo", "trait T:\n    a becomes M2\n"}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 15, "a becomes Car.Mx, which is no Car.M2"}}},
        {"TwoNarrowingsOfTheMemberApartInOneFile",
         {{"Car/t.kelvo", "trait U:\n    a becomes Mx\ntrait T:\n    a becomes M2\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.u", "3"}},
         {{20005, "Car/t.kelvo", 4, 15, "a becomes Car.M2, which is no Car.Mx"}}},
        {"TwoNarrowingsOfTheMemberApartThroughAHolder",
         {{"Car/t.kelvo", "trait T:\n    a becomes M2\n"}, {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}X:\n    h is D\n    h.a.b.w: 5\n",
         "X",
         {{"h.a.b.w", "5"}},
         {{20005, "Car/u.kelvo", 2, 15, "a becomes Car.Mx, which is no Car.M2"}}},
        {"TwoNarrowingsOfTheMemberApartOneFromADependency",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/layered.kelvo", layered},
          {"Lib/u.kelvo", "trait U:\n    a becomes Mx\n"},
          {"Car/t.kelvo", "trait T:\n    a becomes Lib.M2\n"}},
         {"T", "Lib.U"},
         "D:\n    a is Lib.M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Lib/u.kelvo", 2, 15, "a becomes Lib.Mx, which is no Lib.M2"}}},
        {"TwoNarrowingsOfTheMemberApartOneInABaseTrait",
         {{"Car/t.kelvo", "trait T0:\n    a becomes M2\ntrait T is T0:\n    k is Int: 1\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}, {"k", "1"}},
         {{20005, "Car/u.kelvo", 2, 15, "a becomes Car.Mx, which is no Car.M2"}}},
        {"TwoNarrowingsBelowTheMemberApartDottedLater",
         {{"Car/t.kelvo", "trait T:\n    a:\n        b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes Lx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 17, "a.b becomes Car.Lx, which is no Car.L1"}}},
        {"TwoNarrowingsBelowTheMemberApartNestedLater",
         {{"Car/t.kelvo", "trait T:\n    a.b becomes L1\n"},
          {"Car/u.kelvo", "trait U:\n    a:\n        b becomes Lx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 3, 19, "a.b becomes Car.Lx, which is no Car.L1"}}},
        // Three traits: a trait's line meets the narrowest of the others'
        // lines of the path, and the faults are listed in the order of the
        // text, whatever the order of the `with` lines.
        {"TwoWiderNarrowingsBesideANarrowerOne",
         {{"Car/t.kelvo", "trait T:\n    a.b becomes L0\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes L0\n"},
          {"Car/v.kelvo", "trait V:\n    a.b becomes L1\n"}},
         {"T", "U", "V"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.w", "1"}},
         {}},
        {"TwoWiderNarrowingsBesideANarrowerOneInTheModel",
         {{"Car/t.kelvo", "trait T:\n    a.b becomes L0\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes L0\n"},
          {"Car/v.kelvo", "trait V:\n    a.b becomes L1\n"}},
         {"T", "U", "V"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {}},
        {"WiderNarrowingBesideTwoNarrowerOnesApart",
         {{"Car/t.kelvo", "trait T:\n    a.b becomes L0\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes L2\n"},
          {"Car/v.kelvo", "trait V:\n    a.b becomes Lx\n"}},
         {"T", "U", "V"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.v", "2"}},
         {{20005, "Car/v.kelvo", 2, 17, "a.b becomes Car.Lx, which is no Car.L2"}}},
        {"TwoWiderNarrowingsBesideANarrowerOneWithTheMemberInATrait",
         {{"Car/t.kelvo", "trait T:\n    a.b becomes L0\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes L0\n"},
          {"Car/v.kelvo", "trait V:\n    a.b becomes L1\n"},
          {"Car/w.kelvo", "trait W:\n    a is M\n"}},
         {"T", "U", "V", "W"},
         "D:\n{}X:\n    h is D\n    h.a.b.w: 5\n",
         "X",
         {{"h.a.b.w", "5"}},
         {}},
        {"ThreeNarrowingsOfTheMemberApart",
         {{"Car/t.kelvo", "trait T:\n    a becomes M2\n"},
          {"Car/u.kelvo", "trait U:\n    a becomes Mx\n"},
          {"Car/v.kelvo", "trait V:\n    a becomes M3\n"}},
         {"T", "U", "V"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 15, "a becomes Car.Mx, which is no Car.M2"},
          {20005, "Car/v.kelvo", 2, 15, "a becomes Car.M3, which is no Car.M2"}}},
        {"ThreeNarrowingsOfTheMemberApartInOneFile",
         {{"Car/t.kelvo", "trait V:\n    a becomes M3\ntrait U:\n    a becomes Mx\ntrait T:\n    a becomes M2\n"}},
         {"T", "U", "V"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.v", "2"}},
         {{20005, "Car/t.kelvo", 4, 15, "a becomes Car.Mx, which is no Car.M3"},
          {20005, "Car/t.kelvo", 6, 15, "a becomes Car.M2, which is no Car.M3"}}},
        {"NarrowingOfTheHolderBesideTwoNarrowingsBelowIt",
         {{"Car/t.kelvo", "trait T:\n    a becomes Mx\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes L2\n"},
          {"Car/v.kelvo", "trait V:\n    a.b becomes L1\n"}},
         {"T", "U", "V"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.v", "2"}},
         {{20005, "Car/t.kelvo", 2, 15, "a.b becomes Car.L2 but Car.Mx gives it type Car.Lx"}}},
        // A line below the member refused beside a third trait's line of its
        // path takes no part in the check of another trait's narrowing of
        // the member, whichever is bound first.
        {"NarrowingOfTheHolderBesideARefusedNarrowingBelowIt",
         {{"Car/t.kelvo", "trait T:\n    a becomes M2\n    a.b becomes L2\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes Lx\n"}},
         {"T", "U"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.v", "2"}, {"a.b.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 17, "a.b becomes Car.Lx, which is no Car.L2"}}},
        {"NarrowingOfTheHolderBesideARefusedNarrowingBelowItInTheModel",
         {{"Car/t.kelvo", "trait T:\n    a becomes M2\n    a.b becomes L2\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes Lx\n"}},
         {"T", "U"},
         "D:\n    a is M\n{}X:\n    h is D\n",
         "X",
         {{"h.a.b.v", "2"}},
         {{20005, "Car/u.kelvo", 2, 17, "a.b becomes Car.Lx, which is no Car.L2"}}},
        // A line below the member that lines further below refuse takes no
        // part in the check of another trait's narrowing of the member.
        {"NarrowingOfTheHolderBesideANarrowingBelowItRefusedFurtherBelow",
         {{"Car/k.kelvo", "N:\n    c is L0\nN2 is N:\n    c becomes L2\nK:\n    b is N\nKx is K:\n    k is Int: 4\n"},
          {"Car/t.kelvo", "trait T:\n    a.b.c becomes Lx\n    a becomes Kx\n"},
          {"Car/u.kelvo", "trait U:\n    a.b becomes N2\n"}},
         {"T", "U"},
         "B:\n    a is K\nD is B:\n{}",
         "D",
         {{"a.k", "4"}, {"a.b.c.u", "3"}},
         {{20005, "Car/u.kelvo", 2, 17, "a.b.c becomes Car.Lx but Car.N2 gives it type Car.L2"}}},
        // A narrowing of the model's own that narrows nothing it takes over
        // is its one fault: a trait's valid narrowing of the member stands,
        // with the member declared by another trait of the model or of its
        // base, or held by a member, narrowed on a dotted line or in a block.
        {"RefusedNarrowingOfTheModelsOwnBesideATraitsNarrowing",
         {{"Car/t.kelvo", "trait T0:\n    a becomes M2\n"}, {"Car/u.kelvo", "trait T1:\n    a is M\n"}},
         {"T0", "T1"},
         "D:\n{}    a becomes L1\n",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/car.kelvo", 4, 15, "a becomes Car.L1, which is no Car.M"}}},
        {"RefusedNarrowingOfTheModelsOwnOfAHoldersMember",
         {{"Car/h.kelvo", "H:\n    a is M\n"},
          {"Car/t.kelvo", "trait T0:\n    h.a becomes M2\n"},
          {"Car/u.kelvo", "trait T1:\n    h is H\n"}},
         {"T0", "T1"},
         "D:\n{}    h.a becomes L1\nX:\n    k is D\n",
         "X",
         {{"k.h.a.b.w", "1"}},
         {{20005, "Car/car.kelvo", 4, 17, "h.a becomes Car.L1, which is no Car.M2"}}},
        {"RefusedNarrowingOfTheModelsOwnInABlock",
         {{"Car/h.kelvo", "H:\n    a is M\n"},
          {"Car/t.kelvo", "trait T0:\n    h:\n        a becomes M2\n"},
          {"Car/u.kelvo", "trait T1:\n    h is H\n"}},
         {"T0", "T1"},
         "D:\n{}    h:\n        a becomes L1\n",
         "D",
         {{"h.a.b.w", "1"}},
         {{20005, "Car/car.kelvo", 5, 19, "h.a becomes Car.L1, which is no Car.M2"}}},
        {"RefusedNarrowingOfTheModelsOwnWithTheMemberInATraitOfTheBase",
         {{"Car/t.kelvo", "trait T0:\n    a becomes M2\n"}, {"Car/u.kelvo", "trait T1:\n    a is M\n"}},
         {"T0"},
         "B:\n    with T1\nD is B:\n{}    a becomes L1\nX:\n    k is D\n",
         "X",
         {{"k.a.b.w", "1"}},
         {{20005, "Car/car.kelvo", 5, 15, "a becomes Car.L1, which is no Car.M"}}},
        // A trait's narrowing in a block refused as declared twice in the
        // trait's body is that one fault and gives the member no type, in a
        // holder, a deeper block, beside another trait in either order.
        {"NarrowingInATraitsBlockDeclaredTwiceThere",
         {{"Car/u.kelvo", "trait U:\n    a.b becomes L1\n    a:\n        b becomes Lx\n"}},
         {"U"},
         "B:\n    a is M\nD is B:\n{}X:\n    k is D\n",
         "X",
         {{"k.a.b.w", "1"}, {"k.a.b.z", "0"}},
         {{20006, "Car/u.kelvo", 4, 9, "a.b"}}},
        {"NarrowingInATraitsBlockDeclaredTwiceThereBesideAnotherTrait",
         {{"Car/u.kelvo", "trait U:\n    a.b becomes L1\n    a:\n        b becomes Lx\n"},
          {"Car/t.kelvo", "trait T:\n    a.b becomes L2\n"}},
         {"U", "T"},
         "B:\n    a is M\nD is B:\n{}",
         "D",
         {{"a.b.v", "2"}, {"a.b.w", "1"}},
         {{20006, "Car/u.kelvo", 4, 9, "a.b"}}},
        {"NarrowingInATraitsDeeperBlockDeclaredTwiceThere",
         {{"Car/u.kelvo", "trait U:\n    h.a.b becomes L1\n    h:\n        a:\n            b becomes Lx\n"},
          {"Car/h.kelvo", "H:\n    a is M\n"}},
         {"U"},
         "D:\n    h is H\n{}",
         "D",
         {{"h.a.b.w", "1"}},
         {{20006, "Car/u.kelvo", 5, 13, "h.a.b"}}},
        // A trait narrowing what its base trait narrows: the derived trait's
        // line is the later one, checked against the base trait's.
        {"BaseTraitAndDerivedTraitAlongOneLine",
         {{"Car/t.kelvo",
           "M4 is M2:\n    b becomes L2\ntrait T0:\n    a becomes M2\ntrait T is T0:\n    a becomes M4\n"}},
         {"T"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.v", "2"}},
         {}},
        {"BaseTraitAndDerivedTraitApart",
         {{"Car/t.kelvo", "trait T0:\n    a becomes M2\ntrait T is T0:\n    a becomes Mx\n"}},
         {"T"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.w", "1"}},
         {{20005, "Car/t.kelvo", 4, 15, "a becomes Car.Mx, which is no Car.M2"}}},
        {"BaseTraitAndDerivedTraitApartInTwoFiles",
         {{"Car/s.kelvo", "trait T0:\n    a becomes M2\n"}, {"Car/t.kelvo", "trait T is T0:\n    a becomes Mx\n"}},
         {"T"},
         "D:\n    a is M\n{}X:\n    h is D\n",
         "X",
         {{"h.a.b.w", "1"}},
         {{20005, "Car/t.kelvo", 2, 15, "a becomes Car.Mx, which is no Car.M2"}}},
        {"BaseTraitAndDerivedTraitApartAcrossAChain",
         {{"Car/t.kelvo",
           "M4 is M2:\n    b becomes L2\ntrait T0:\n    a becomes M2\ntrait T1 is T0:\n    a becomes M4\n"
           "trait T2 is T1:\n    k is Int: 1\ntrait T is T2:\n    a becomes Mx\n"}},
         {"T"},
         "D:\n    a is M\n{}",
         "D",
         {{"a.b.v", "2"}},
         {{20005, "Car/t.kelvo", 10, 15, "a becomes Car.Mx, which is no Car.M4"}}},
        // Traits narrowing a holder's path agree as on a member of the
        // model: the narrowest type holds, a wider line (or two identical
        // ones) beside it is no fault, and only a line neither wider nor
        // narrower is refused, at its own place (dotted, in a block, one
        // holder deeper).
        // A narrower and a wider trait line of one path: the narrower type
        // holds with no error, on a member of the model as on a holder's
        // member (one or two holders deep, the holder through a base); a
        // type apart is still refused at its line.
        {"NarrowerAndWiderLineOfTheModelsMember",
         {{"Car/t.kelvo", "trait TD:\n    x becomes L2\n"}, {"Car/u.kelvo", "trait TC:\n    x becomes L1\n"}},
         {"TD", "TC"},
         "D:\n{}    x is L0\n",
         "D",
         {{"x.v", "2"}},
         {}},
        {"NarrowerAndWiderLineOfAHoldersMember",
         {{"Car/t.kelvo", "trait TD:\n    h.x becomes L2\n"},
          {"Car/u.kelvo", "trait TC:\n    h.x becomes L1\n"},
          {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"TD", "TC"},
         "D:\n{}    h is H\n    r is Int: h.x.v + h.x.w\n",
         "D",
         {{"h.x.v", "2"}, {"r", "3"}},
         {}},
        {"NarrowerAndWiderLineOfAHoldersMemberInABlock",
         {{"Car/t.kelvo", "trait TD:\n    h:\n        x becomes L2\n"},
          {"Car/u.kelvo", "trait TC:\n    h.x becomes L1\n"},
          {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"TD", "TC"},
         "D:\n{}    h is H\n",
         "D",
         {{"h.x.v", "2"}},
         {}},
        {"NarrowerAndWiderLineTwoHoldersDeepThroughABase",
         {{"Car/t.kelvo", "trait TD:\n    k.h.x becomes L2\n"},
          {"Car/u.kelvo", "trait TC:\n    k.h.x becomes L1\n"},
          {"Car/h.kelvo", "H:\n    x is L0\nG:\n    h is H\n"}},
         {"TD", "TC"},
         "B:\n    k is G\nD is B:\n{}",
         "D",
         {{"k.h.x.v", "2"}},
         {}},
        {"NarrowerWiderAndApartLinesThreeHoldersDeep",
         {{"Car/t.kelvo", "trait TD:\n    m.r.g.x becomes L2\n"},
          {"Car/u.kelvo", "trait TC:\n    m.r.g.x becomes L1\n"},
          {"Car/v.kelvo", "trait TX:\n    m.r.g.x becomes Lx\n"},
          {"Car/h.kelvo", "H:\n    x is L0\nG:\n    g is H\nR:\n    r is G\n"}},
         {"TD", "TC", "TX"},
         "D:\n{}    m is R\n",
         "D",
         {{"m.r.g.x.v", "2"}},
         {{20005, "Car/v.kelvo", 2, 21, "m.r.g.x becomes Car.Lx, which is no Car.L2"}}},
        {"HoldersMemberNarrowedByTypesApart",
         {{"Car/t.kelvo", "trait TD:\n    h.x becomes L1\n"},
          {"Car/u.kelvo", "trait TC:\n    h.x becomes Lx\n"},
          {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"TD", "TC"},
         "D:\n{}    h is H\n",
         "D",
         {{"h.x.w", "1"}},
         {{20005, "Car/u.kelvo", 2, 17, "h.x becomes Car.Lx, which is no Car.L1"}}},
        // The taking model's own narrowing of a holder's path agrees with
        // the traits' lines as on a member of the model: narrower or wider
        // than a trait's line, the narrower type holds and the model's
        // values below it stand.
        {"ModelsOwnNarrowerLineOfAHoldersMember",
         {{"Car/t.kelvo", "trait TC:\n    h.x becomes L1\n"}, {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"TC"},
         "D:\n{}    h is H\n    h.x becomes L2\n",
         "D",
         {{"h.x.v", "2"}},
         {}},
        {"ModelsOwnWiderLineOfAHoldersMember",
         {{"Car/t.kelvo", "trait TD:\n    h.x becomes L2\n"}, {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"TD"},
         "D:\n{}    h is H\n    h.x becomes L1:\n        w: 5\n    r is Int: h.x.w\n",
         "D",
         {{"h.x.v", "2"}, {"h.x.w", "5"}, {"r", "5"}},
         {}},
        // The model's own line to a type apart from the traits' chain holds:
        // the traits' lines that are no narrowing of it are refused against
        // it, a wider one stands, and the model's values stay.
        {"ModelsOwnLineApartFromTheTraitsChainOfAHoldersMember",
         {{"Car/t.kelvo", "trait T0:\n    h.x becomes L2\n"},
          {"Car/u.kelvo", "trait T1:\n    h.x becomes L1\n"},
          {"Car/v.kelvo", "trait T2:\n    h.x becomes L0\n"},
          {"Car/h.kelvo", "H:\n    x is L0\n"}},
         {"T0", "T1", "T2"},
         "D:\n{}    h is H\n    h.x becomes Lx:\n        z: 34\n    r is Int: h.x.u\n",
         "D",
         {{"h.x.z", "34"}, {"r", "3"}},
         {{20005, "Car/t.kelvo", 2, 17, "h.x becomes Car.L2, which is no Car.Lx"},
          {20005, "Car/u.kelvo", 2, 17, "h.x becomes Car.L1, which is no Car.Lx"}}},
        {"ModelsOwnLineApartFromTheTraitsChainTwoHoldersDeepThroughABase",
         {{"Car/t.kelvo", "trait T0:\n    k.h.x becomes L2\n"},
          {"Car/u.kelvo", "trait T1:\n    k.h.x becomes L1\n"},
          {"Car/v.kelvo", "trait T2:\n    k.h.x becomes L0\n"},
          {"Car/h.kelvo", "H:\n    x is L0\nG:\n    h is H\n"}},
         {"T0", "T1", "T2"},
         "B:\n    k is G\nD is B:\n{}    k.h.x becomes Lx:\n        z: 34\n",
         "D",
         {{"k.h.x.z", "34"}, {"k.h.x.u", "3"}},
         {{20005, "Car/t.kelvo", 2, 19, "k.h.x becomes Car.L2, which is no Car.Lx"},
          {20005, "Car/u.kelvo", 2, 19, "k.h.x becomes Car.L1, which is no Car.Lx"}}},
        // A trait's line of a member the holder does not have, wider than
        // the model's line of it: the trait's line is refused against the
        // model's, and the model's line names no member (dotted, two
        // holders deep, in a block of a holder from a base).
        {"TraitsAndModelsLinesOfAMemberTheHolderLacks",
         {{"Car/t.kelvo", "trait TC:\n    h.x becomes L1\n"}, {"Car/h.kelvo", "H:\n    y is L0\n"}},
         {"TC"},
         "D:\n{}    h is H\n    h.x becomes L2\n",
         "D",
         {{"h.y.z", "0"}, {"h.x", "undefined"}},
         {{20005, "Car/t.kelvo", 2, 17, "h.x becomes Car.L1, which is no Car.L2"},
          {20002, "Car/car.kelvo", 4, 7, "h.x"}}},
        {"TraitsAndModelsLinesOfAMemberTheHolderLacksTwoHoldersDeep",
         {{"Car/t.kelvo", "trait TC:\n    k.h.x becomes L1\n"}, {"Car/h.kelvo", "H:\n    y is L0\nG:\n    h is H\n"}},
         {"TC"},
         "D:\n{}    k is G\n    k.h.x becomes L2\n",
         "D",
         {{"k.h.y.z", "0"}, {"k.h.x", "undefined"}},
         {{20005, "Car/t.kelvo", 2, 19, "k.h.x becomes Car.L1, which is no Car.L2"},
          {20002, "Car/car.kelvo", 4, 9, "k.h.x"}}},
        {"TraitsAndModelsLinesOfAMemberTheHolderLacksInABlockFromABase",
         {{"Car/t.kelvo", "trait TC:\n    h.x becomes L0\n"}, {"Car/h.kelvo", "H:\n    y is L0\n"}},
         {"TC"},
         "B:\n    h is H\nD is B:\n{}    h:\n        x becomes L2:\n            v: 7\n",
         "D",
         {{"h.y.z", "0"}, {"h.x", "undefined"}},
         {{20005, "Car/t.kelvo", 2, 17, "h.x becomes Car.L0, which is no Car.L2"},
          {20002, "Car/car.kelvo", 6, 9, "x"}}},
        {"HolderPathTwoIdenticalWiderLinesAClashAndANarrowest",
         {{"Car/t.kelvo",
           "H:\n    x is L0\ntrait T0:\n    h.x becomes L1\ntrait T1:\n    h.x becomes L1\ntrait T2:\n"
           "    h.x becomes Lx\ntrait T3:\n    h.x becomes L2\n"}},
         {"T0", "T1", "T2", "T3"},
         "Base:\n    h is H\nD is Base:\n{}",
         "D",
         {{"h.x.v", "2"}},
         {{20005, "Car/t.kelvo", 8, 17, "h.x becomes Car.Lx, which is no Car.L1"}}},
        // The same with ten more traits taken on: the model's many traits
        // are indexed, and the verdicts stay those of four.
        {"HolderPathAmongManyTraits",
         {{"Car/t.kelvo",
           "H:\n    x is L0\ntrait T0:\n    h.x becomes L1\ntrait T1:\n    h.x becomes L1\ntrait T2:\n"
           "    h.x becomes Lx\ntrait T3:\n    h.x becomes L2\n"},
          {"Car/p.kelvo",
           "trait P0:\n    p0 is Int: 0\ntrait P1:\n    p1 is Int: 1\ntrait P2:\n    p2 is Int: 2\ntrait P3:\n    p3 "
           "is Int: 3\ntrait P4:\n    p4 is Int: 4\ntrait P5:\n    p5 is Int: 5\ntrait P6:\n    p6 is Int: 6\ntrait "
           "P7:\n    p7 is Int: 7\ntrait P8:\n    p8 is Int: 8\ntrait P9:\n    p9 is Int: 9\n"}},
         {"T0", "T1", "T2", "T3"},
         "Base:\n    h is H\nD is Base:\n    with P0\n    with P1\n    with P2\n    with P3\n    with P4\n    with "
         "P5\n    with P6\n    with P7\n    with P8\n    with P9\n{}",
         "D",
         {{"h.x.v", "2"}},
         {{20005, "Car/t.kelvo", 8, 17, "h.x becomes Car.Lx, which is no Car.L1"}}},
        // A line to a type that is none of the member's is refused against
        // the member's declaration, as a narrowing of a one-name member is.
        {"HolderPathInABlockWiderIdenticalAndRefusedLines",
         {{"Car/t.kelvo",
           "H:\n    x is L0\ntrait T0:\n    h:\n        x becomes L0\ntrait T1:\n    h:\n        x becomes L1\n"
           "trait T2:\n    h:\n        x becomes M\ntrait T3:\n    h:\n        x becomes L1\n"}},
         {"T0", "T1", "T2", "T3"},
         "Base:\n    h is H\nD is Base:\n{}",
         "D",
         {{"h.x.w", "1"}},
         {{20005, "Car/t.kelvo", 11, 19, "h.x becomes Car.M, which is no Car.L0"}}},
        {"DeeperHolderPathFiveTraits",
         {{"Car/t.kelvo",
           "H:\n    y is L0\nG:\n    g is H\ntrait T0:\n    h.g.y becomes L1\ntrait T1:\n    h.g.y becomes L1\n"
           "trait T2:\n    h.g.y becomes M\ntrait T3:\n    h.g.y becomes L1\ntrait T4:\n    h.g.y becomes L2\n"}},
         {"T0", "T1", "T2", "T3", "T4"},
         "Base:\n    h is G\nD is Base:\n{}",
         "D",
         {{"h.g.y.v", "2"}},
         {{20005, "Car/t.kelvo", 10, 19, "h.g.y becomes Car.M, which is no Car.L0"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order(c.withs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::string withs;
            for (std::size_t i : order) withs += std::string("    with ") + c.withs[i] + "\n";
            std::string car = c.car;
            car.replace(car.find("{}"), 2, withs);
            SCOPED_TRACE(std::string(c.name) + ":\n" + car);
            ScratchDir dir;
            dir.write("Car/config.kelvo", car_config);
            dir.write("Car/layered.kelvo", layered);
            for (const auto& [file, text] : c.files) {
                dir.write(file, text);
            }
            dir.write("Car/car.kelvo", car);
            KelvoContext context({dir.root.string()});
            auto root = loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string(c.model), context);
            std::vector<ErrorAt> expected;
            for (const auto& [code, file, line, column, text] : c.errors) {
                expected.push_back({code, line, column, (dir.root / file).string()});
            }
            ASSERT_EQ(errorsOf(context.getErrors()), expected);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(parameterOf(context.getErrors()[i]), std::get<4>(c.errors[i]));
            }
            ASSERT_TRUE(root);
            for (const auto& [path, value] : c.values) {
                EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Two traits declaring one member with two types clash at the later
// taking's line; with narrowings of traits clashing beside them, the errors
// of the model are listed by their places, whatever the order of the `with`
// lines.
TEST(DiagnosticPlaces, ErrorsOfTraitsClashingAreListedByPlaceInEveryOrder) {
    const std::string text =
        "A:\n    v is Int: 1\nB is A:\n    w is Int: 2\nC is B:\n    u is Int: 3\nD is A:\n    t is Int: 4\n"
        "H:\n    x is A\n    y is A\n"
        "trait T0:\n    h.x becomes C\n    q is Int: 1\n"
        "trait T1:\n    h.x becomes D\n    q is Real: 2.0\n"
        "trait T2:\n    h.y becomes B\n    p is Int: 1\n"
        "trait T3:\n    h.y becomes D\n    p is String: \"a\"\n";
    // The line of each trait's `is` line.
    const std::map<std::string, line_t> is_line{{"T0", 14}, {"T1", 17}, {"T2", 20}, {"T3", 23}};
    std::vector<std::string> order{"T0", "T1", "T2", "T3"};
    do {
        std::string withs;
        for (const std::string& name : order) withs += "    with " + name + "\n";
        SCOPED_TRACE(withs);
        auto taken_later = [&order](const std::string& one, const std::string& other) {
            return std::find(order.begin(), order.end(), one) > std::find(order.begin(), order.end(), other) ? one
                                                                                                             : other;
        };
        line_t q_line = is_line.at(taken_later("T0", "T1"));
        line_t p_line = is_line.at(taken_later("T2", "T3"));
        const std::vector<ErrorAt> expected{{20005, 16, 17, "<no file>"},
                                            {20005, 22, 17, "<no file>"},
                                            {20006, std::min(q_line, p_line), 5, "<no file>"},
                                            {20006, std::max(q_line, p_line), 5, "<no file>"}};
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(text + "Main:\n" + withs + "    h is H\n", std::string("Main"), context);
        EXPECT_EQ(errorsOf(context.getErrors()), expected);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Many traits narrowing one path stand together as two or three do: each
// line meets the narrowest of the others' lines, a wider or a clashing line
// is one error at its own place, listed in the order of the text, and the
// member gets the narrowest agreeing type, whatever the order of the `with`
// lines, in the model, its base or a holder's path.
TEST(DiagnosticPlaces, ManyTraitsNarrowingOnePathStandTogetherInAnyOrder) {
    const char* const layered =
        "L0:\n    z is Int: 0\nL1 is L0:\n    w is Int: 1\nL2 is L1:\n    v is Int: 2\nLx is L0:\n    u is Int: 3\n"
        "M:\n    b is L0\nM2 is M:\n    b becomes L1\nLy is L0:\n    y is Int: 4\n"
        "N1 is L0:\n    n1 is Int: 1\nN2 is N1:\n    n2 is Int: 2\nN3 is N2:\n    n3 is Int: 3\n"
        "N4 is N3:\n    n4 is Int: 4\nN5 is N4:\n    n5 is Int: 5\nN6 is N5:\n    n6 is Int: 6\n"
        "N7 is N6:\n    n7 is Int: 7\nN8 is N7:\n    n8 is Int: 8\nN9 is N8:\n    n9 is Int: 9\n"
        "N10 is N9:\n    n10 is Int: 10\n";
    struct Case {
        const char* name;
        // The path the traits narrow and the type each narrows it to, trait
        // Ti writing its line on line 2i+2 of its file.
        const char* path;
        std::vector<const char*> types;
        // The model's text with `{}` where its `with` lines stand.
        const char* car;
        std::vector<std::pair<const char*, const char*>> values;
        // The lines of the traits' file refused, each with its text, all at
        // the column of the type.
        std::vector<std::pair<line_t, std::string>> refused;
    };
    const std::vector<const char*> ten_l1(10, "L1");
    std::vector<const char*> one_narrower = ten_l1;
    one_narrower[4] = "L2";
    // Ten types of a chain in a mixed order, and eight of it beside two
    // types apart: more types than a handful, each trait's line met once.
    const std::vector<const char*> ten_types{"N1", "N8", "N5", "N2", "N9", "N6", "N3", "N10", "N7", "N4"};
    const std::vector<const char*> ten_types_apart{"N1", "Lx", "N2", "N3", "Ly", "N4", "N5", "N6", "N7", "N8"};
    // A line of a type apart is refused against the narrowest line met
    // before it, in the order of the text; the wider lines of the chain stand.
    const std::vector<std::pair<line_t, std::string>> ten_types_apart_refused{
        {4, "a.b becomes Car.Lx, which is no Car.N1"}, {10, "a.b becomes Car.Ly, which is no Car.N3"}};
    const Case cases[] = {
        {"OneType", "a.b", ten_l1, "D:\n    a is M\n{}", {{"a.b.w", "1"}}, {}},
        {"OneTypeOfTheMember", "a", std::vector<const char*>(10, "M2"), "D:\n    a is M\n{}", {{"a.b.w", "1"}}, {}},
        {"OneTypeInABase", "a.b", ten_l1, "B:\n    a is M\nD is B:\n{}", {{"a.b.w", "1"}}, {}},
        {"OneTypeTakenInABase", "a.b", ten_l1, "B:\n    a is M\n{}D is B:\n    a.b.w: 5\n", {{"a.b.w", "5"}}, {}},
        {"OneTypeOfAHoldersPath", "h.a.b", ten_l1, "E:\n    a is M\nD:\n    h is E\n{}", {{"h.a.b.w", "1"}}, {}},
        {"TwoTypesApart",
         "a.b",
         {"L1", "Lx", "L1", "Lx", "L1", "Lx", "L1", "Lx", "L1", "Lx"},
         "D:\n    a is M\n{}",
         {{"a.b.w", "1"}},
         {{4, "a.b becomes Car.Lx, which is no Car.L1"},
          {8, "a.b becomes Car.Lx, which is no Car.L1"},
          {12, "a.b becomes Car.Lx, which is no Car.L1"},
          {16, "a.b becomes Car.Lx, which is no Car.L1"},
          {20, "a.b becomes Car.Lx, which is no Car.L1"}}},
        {"OneNarrowerThanTheOthers", "a.b", one_narrower, "D:\n    a is M\n{}", {{"a.b.v", "2"}}, {}},
        {"TheModelNarrowerThanAll", "a.b", ten_l1, "D:\n    a is M\n    a.b becomes L2\n{}", {{"a.b.v", "2"}}, {}},
        {"ThreeTypesApart",
         "a.b",
         {"L1", "Lx", "Ly", "L1", "Lx", "Ly", "L1", "Lx", "Ly", "L1"},
         "D:\n    a is M\n{}",
         {{"a.b.w", "1"}},
         {{4, "a.b becomes Car.Lx, which is no Car.L1"},
          {6, "a.b becomes Car.Ly, which is no Car.L1"},
          {10, "a.b becomes Car.Lx, which is no Car.L1"},
          {12, "a.b becomes Car.Ly, which is no Car.L1"},
          {16, "a.b becomes Car.Lx, which is no Car.L1"},
          {18, "a.b becomes Car.Ly, which is no Car.L1"}}},
        {"OneNarrowerAfterTheOthers",
         "a.b",
         {"L1", "L1", "L1", "L1", "L1", "L1", "L1", "L1", "L1", "L2"},
         "D:\n    a is M\n{}",
         {{"a.b.v", "2"}},
         {}},
        {"NarrowerInSteps",
         "a.b",
         {"L0", "L1", "L2", "L0", "L1", "L2", "L0", "L1", "L2", "L0"},
         "D:\n    a is M\n{}",
         {{"a.b.v", "2"}},
         {}},
        // The lines read after the `with` lines meet the narrowest line,
        // whichever trait's line their lookup meets first.
        {"TenTypes",
         "a.b",
         ten_types,
         "D:\n    a is M\n{}    r is Int: a.b.n10 + a.b.n4\n",
         {{"a.b.n10", "10"}, {"r", "14"}},
         {}},
        {"TenTypesInABase",
         "a.b",
         ten_types,
         "B:\n    a is M\nD is B:\n{}    r is Int: a.b.n10 + a.b.n4\n",
         {{"a.b.n10", "10"}, {"r", "14"}},
         {}},
        {"TenTypesTwoApart",
         "a.b",
         ten_types_apart,
         "D:\n    a is M\n{}    r is Int: a.b.n8 + a.b.z\n",
         {{"a.b.n8", "8"}, {"r", "8"}},
         ten_types_apart_refused},
    };
    for (const Case& c : cases) {
        std::string traits;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            traits += "trait T" + std::to_string(i) + ":\n    " + c.path + " becomes " + c.types[i] + "\n";
        }
        std::vector<std::size_t> in_order(c.types.size());
        for (std::size_t i = 0; i < in_order.size(); ++i) in_order[i] = i;
        const std::vector<std::size_t> reversed(in_order.rbegin(), in_order.rend());
        const std::vector<std::size_t> shuffled{3, 7, 0, 9, 1, 5, 2, 8, 4, 6};
        for (const std::vector<std::size_t>* order : {&std::as_const(in_order), &reversed, &shuffled}) {
            std::string withs;
            for (std::size_t i : *order) withs += "    with T" + std::to_string(i) + "\n";
            std::string car = c.car;
            car.replace(car.find("{}"), 2, withs);
            SCOPED_TRACE(std::string(c.name) + ":\n" + car);
            ScratchDir dir;
            dir.write("Car/config.kelvo", car_config);
            dir.write("Car/layered.kelvo", layered);
            dir.write("Car/t.kelvo", traits);
            dir.write("Car/car.kelvo", car);
            KelvoContext context({dir.root.string()});
            auto root = loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string("D"), context);
            std::vector<ErrorAt> expected;
            for (const auto& refused : c.refused) {
                expected.push_back({20005, refused.first, 17, (dir.root / "Car/t.kelvo").string()});
            }
            ASSERT_EQ(errorsOf(context.getErrors()), expected);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(parameterOf(context.getErrors()[i]), c.refused[i].second);
            }
            ASSERT_TRUE(root);
            for (const auto& [path, value] : c.values) {
                EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
            }
        }
    }
}

// Many traits narrowing one path to more types than a few dozen stand
// together as to a few: of types apart the line first in the text stands,
// and every line apart from it is refused at its place against it; of a
// chain of types the narrowest stands beside the wider lines, whatever the
// order of the `with` lines.
TEST(DiagnosticPlaces, ManyTraitsNarrowingOnePathToManyTypesStandAsToAFew) {
    const std::size_t type_count = 70;
    const std::size_t trait_count = 2 * type_count;
    struct Case {
        const char* name;
        std::string types;
        // The type each trait narrows `h.x` to, trait Ti writing its line
        // on the line after its header.
        std::vector<std::string> narrowed_to;
        // The type that stands and the member of it read.
        std::string standing;
        std::pair<std::string, std::string> value;
        // The first letter of the types apart from the standing one, whose
        // lines are refused (none where it is a letter of no type).
        char apart;
    };
    std::string apart = "L0:\n    z is Int: 0\n";
    std::string chain = "L0:\n    z is Int: 0\nN1 is L0:\n    n1 is Int: 1\n";
    // The same types each taking a trait on: the trait reaches none of them,
    // and they stand to one another as without it.
    std::string apart_taking = "trait W:\n    q is Int: 9\nL0:\n    z is Int: 0\n";
    std::string chain_taking =
        "trait W:\n    q is Int: 9\nL0:\n    z is Int: 0\nN1 is L0:\n    with W\n    n1 is Int: 1\n";
    for (std::size_t k = 1; k <= type_count; ++k) {
        const std::string number = std::to_string(k);
        apart += "S" + number + " is L0:\n    s" + number + " is Int: " + number + "\n";
        apart_taking += "S" + number + " is L0:\n    with W\n    s" + number + " is Int: " + number + "\n";
        if (k > 1) {
            chain += "N" + number + " is N" + std::to_string(k - 1) + ":\n    n" + number + " is Int: " + number + "\n";
            chain_taking += "N" + number + " is N" + std::to_string(k - 1) + ":\n" +
                            (k % 3 == 0 ? "    with W\n" : "") + "    n" + number + " is Int: " + number + "\n";
        }
    }
    std::vector<std::string> to_apart;
    std::vector<std::string> to_chain;
    for (std::size_t i = 0; i < trait_count; ++i) {
        to_apart.push_back("S" + std::to_string(1 + i % type_count));
        to_chain.push_back("N" + std::to_string(1 + (37 * i) % type_count));
    }
    std::vector<std::string> apart_first = to_chain;
    apart_first[0] = "S1";
    const Case cases[] = {
        {"TypesApart", apart, to_apart, "S1", {"h.x.s1", "1"}, 'S'},
        {"ChainInAMixedOrder", chain, to_chain, "N70", {"h.x.n70", "70"}, '-'},
        {"ChainAfterATypeApart", chain + "S1 is L0:\n    s1 is Int: 1\n", apart_first, "S1", {"h.x.s1", "1"}, 'N'},
        {"TypesApartTakingATrait", apart_taking, to_apart, "S1", {"h.x.s1", "1"}, 'S'},
        {"ChainTakingATraitInAMixedOrder", chain_taking, to_chain, "N70", {"h.x.n70", "70"}, '-'},
        {"ChainTakingATraitAfterATypeApart",
         chain_taking + "S1 is L0:\n    with W\n    s1 is Int: 1\n",
         apart_first,
         "S1",
         {"h.x.s1", "1"},
         'N'},
    };
    for (const Case& c : cases) {
        const line_t first_trait_line = static_cast<line_t>(std::count(c.types.begin(), c.types.end(), '\n')) + 1;
        std::string traits;
        std::vector<ErrorAt> expected;
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < trait_count; ++i) {
            traits += "trait T" + std::to_string(i) + ":\n    h.x becomes " + c.narrowed_to[i] + "\n";
            if (c.narrowed_to[i] != c.standing && c.narrowed_to[i].front() == c.apart) {
                expected.push_back({20005, first_trait_line + static_cast<line_t>(2 * i + 1), 17, "<no file>"});
                texts.push_back("h.x becomes " + c.narrowed_to[i] + ", which is no " + c.standing);
            }
        }
        std::vector<std::size_t> in_order(trait_count);
        for (std::size_t i = 0; i < trait_count; ++i) in_order[i] = i;
        const std::vector<std::size_t> reversed(in_order.rbegin(), in_order.rend());
        std::vector<std::size_t> mixed(trait_count);
        for (std::size_t i = 0; i < trait_count; ++i) mixed[i] = (53 * i) % trait_count;
        for (const std::vector<std::size_t>* order : {&std::as_const(in_order), &reversed, &std::as_const(mixed)}) {
            std::string text = c.types + traits + "E:\n    x is L0\nM:\n    h is E\n";
            for (std::size_t i : *order) text += "    with T" + std::to_string(i) + "\n";
            text += "    r is Int: h.x.z\n";
            SCOPED_TRACE(std::string(c.name) + (order == &reversed ? " reversed" : order == &mixed ? " mixed" : ""));
            KelvoContext context(std::vector<std::string>{});
            auto root = loadModelFromString(text, std::string("M"), context);
            ASSERT_EQ(errorsOf(context.getErrors()), expected);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(parameterOf(context.getErrors()[i]), texts[i]);
            }
            ASSERT_TRUE(root);
            EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, c.value.first), c.value.second);
            EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "r"), "0");
        }
    }
}

// Traits narrowing one path to types taking traits on, and to those traits
// themselves: a type is narrower than the traits it takes on (and than
// their base traits), so the narrowest line is S2, which takes on V, based
// on W; the lines of V and W agree with it, the others (types apart from
// it) are refused against it (or against V, met first), whatever the order
// of the `with` lines.
TEST(DiagnosticPlaces, TraitsNarrowingOnePathToTypesTakingTraitsOnMeetThemAsNarrower) {
    const std::string types =
        "trait W:\n    q is Int: 9\ntrait V is W:\n    p is Int: 8\nS1:\n    with W\n    s1 is Int: 1\nS2:\n    with "
        "V\n    s2 is Int: 2\nS3 is S1:\n    s3 is Int: 3\n";
    const std::vector<std::string> narrowed_to{"V", "S1", "W", "S2", "S3", "V", "S1"};
    std::string traits;
    for (std::size_t i = 0; i < narrowed_to.size(); ++i) {
        traits += "trait T" + std::to_string(i) + ":\n    h.x becomes " + narrowed_to[i] + "\n";
    }
    const std::vector<ErrorAt> expected{
        {20005, 16, 17, "<no file>"}, {20005, 22, 17, "<no file>"}, {20005, 26, 17, "<no file>"}};
    const std::vector<std::string> texts{"h.x becomes S1, which is no V", "h.x becomes S3, which is no S2",
                                         "h.x becomes S1, which is no S2"};
    const std::vector<std::vector<std::size_t>> orders{
        {3, 0, 6, 2, 5, 1, 4}, {0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}};
    for (std::vector<std::size_t> const& order : orders) {
        std::string text = types + traits + "E:\n    x is W\nM:\n    h is E\n";
        for (std::size_t i : order) text += "    with T" + std::to_string(i) + "\n";
        text += "    r is Int: h.x.q\n";
        SCOPED_TRACE(std::to_string(order.front()));
        KelvoContext context(std::vector<std::string>{});
        auto root = loadModelFromString(text, std::string("M"), context);
        ASSERT_EQ(errorsOf(context.getErrors()), expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parameterOf(context.getErrors()[i]), texts[i]);
        }
        ASSERT_TRUE(root);
        EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "h.x.s2"), "2");
        EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "h.x.p"), "8");
        EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "r"), "9");
    }
}

// A trait narrowing a path to the trait W, which a type among the others
// (Lw) takes on: W is no type apart from Lw, but Lw's line is of a refused
// taking; the taking model's own narrowing to Ls stands above its traits'
// lines, and those that are no narrowing of Ls (W, L2, L1) are refused
// against it.
TEST(DiagnosticPlaces, ANarrowingToATraitTakenOnByAnotherNarrowingsTypeIsNoTypeApart) {
    const std::string text =
        "L:\n"
        "    v is Int: 1\n"
        "L1 is L:\n"
        "    w is Int: 2\n"
        "L2 is L1:\n"
        "    u is Int: 3\n"
        "Ls is L:\n"
        "    s is Int: 4\n"
        "Q:\n"
        "    c is L\n"
        "P:\n"
        "    b is Q\n"
        "P2 is P:\n"
        "    b.c becomes L2\n"
        "E:\n"
        "    a is P\n"
        "trait W:\n"
        "    q is Int: 7\n"
        "L3 is L2:\n"
        "    with W\n"
        "    t is Int: 5\n"
        "Lw is L1:\n"
        "    with W\n"
        "    y is Int: 6\n"
        "L4 is L3:\n"
        "    z is Int: 9\n"
        "trait U0:\n"
        "    a.b.c becomes W\n"
        "trait U14:\n"
        "    a.b.c becomes L2\n"
        "trait U15:\n"
        "    a.b.c becomes Ls\n"
        "trait U16:\n"
        "    a.b.c becomes L1\n"
        "    a.b.c becomes L\n"
        "    a.b.c becomes L4\n"
        "trait U17 is U14:\n"
        "    a.b.c becomes Lw\n"
        "trait U18:\n"
        "    a.b.c becomes Ls\n"
        "trait U19:\n"
        "    a.b.c becomes W\n"
        "trait U20:\n"
        "    a.b.c becomes Ls\n"
        "trait U21:\n"
        "    a.b.c becomes W\n"
        "B:\n"
        "    a is P\n"
        "    h is E\n"
        "Main is B:\n"
        "    with U17\n"
        "    with U15\n"
        "    with U19\n"
        "    with U18\n"
        "    with U20\n"
        "    with U0\n"
        "    with U16\n"
        "    with U21\n"
        "    with U14\n"
        "    a.b.c becomes Ls\n"
        "    a.b.c.u: 1\n"
        "    q2 is Int: a.b.c.v\n";
    KelvoContext context(std::vector<std::string>{});
    auto root = loadModelFromString(text, std::string("Main"), context);
    const std::vector<ErrorAt> expected{
        {20006, 35, 9, "<no file>"},  {20006, 36, 9, "<no file>"},  {20017, 51, 10, "<no file>"},
        {20005, 28, 19, "<no file>"}, {20005, 30, 19, "<no file>"}, {20005, 34, 19, "<no file>"},
        {20005, 42, 19, "<no file>"}, {20005, 46, 19, "<no file>"}, {20002, 61, 11, "<no file>"}};
    ASSERT_EQ(errorsOf(context.getErrors()), expected);
    const std::vector<std::string> texts{"a.b.c becomes W, which is no Ls", "a.b.c becomes L2, which is no Ls",
                                         "a.b.c becomes L1, which is no Ls", "a.b.c becomes W, which is no Ls",
                                         "a.b.c becomes W, which is no Ls"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(parameterOf(context.getErrors()[3 + i]), texts[i]);
    }
    ASSERT_TRUE(root);
    EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "a.b.c.s"), "4");
    EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, "q2"), "1");
}

// A narrowing refused for disagreeing with one below it is its one fault:
// the member keeps the type its bases give, for every line through it
// (before or after it, dotted or in blocks, in derived models and holders),
// and a narrowing refused already takes no part in the checks of others.
TEST(DiagnosticPlaces, ARefusedNarrowingIsItsOneFaultAndLeavesTheMemberAsItWas) {
    struct Case {
        const char* name;
        std::string text;
        const char* model;
        // Dotted paths from the loaded object and the value each holds.
        std::vector<std::pair<const char*, const char*>> values;
        // The errors expected in the file, the first with its text.
        std::vector<std::tuple<error_code_t, line_t, col_t>> errors;
        const char* first_text;
    };
    const char* const layered =
        "L:\n    v is Int: 1\nL1 is L:\n    w is Int: 2\nL2 is L1:\n    u is Int: 3\nLs is L:\n    s is Int: 4\n"
        "Q:\n    c is L\nQ2 is Q:\n    c becomes L2\nP:\n    b is Q\nP2 is P:\n    b becomes Q2\n";
    // Three lines; the car's own lines follow from line 4.
    const std::string below_ls = "B:\n    a is P\n    a.b.c becomes Ls\n";
    const char* const disagree = "a.b.c becomes Car.Ls but Car.P2 gives it type Car.L2";
    // Q3 narrows Q2's `c` to a type that is no L2: that line is refused, and
    // P3 gives `b.c` the type L2, which is an L1. Seven lines.
    const std::string refused_below =
        "Q3 is Q2:\n    c becomes Ls\nP3 is P:\n    b becomes Q3\nB:\n    a is P\n    a.b.c becomes L1\n";
    const char* const refused = "c becomes Car.Ls, which is no Car.L2";
    // A trait narrowing what its base trait narrows below: one fault, reported once.
    const std::string trait_chain =
        "trait T0:\n    a is P\n    a.b.c becomes Ls\ntrait T1 is T0:\n    a becomes P2\nB:\n    with T1\n";
    const char* const base_trait_refused = "a.b.c becomes Car.Ls, which is no Car.L2";
    const std::string const_below = "const C:\n    a is P\n    a.b.c becomes Ls\n";
    const Case cases[] = {
        {"ValueLineAfter",
         below_ls + "D is B:\n    a becomes P2\n    a.b.c.v: 6\n",
         "D",
         {{"a.b.c.v", "6"}, {"a.b.c.s", "4"}},
         {{20005, 5, 15}},
         disagree},
        {"ValueLineBefore",
         below_ls + "D is B:\n    a.b.c.v: 6\n    a becomes P2\n",
         "D",
         {{"a.b.c.v", "6"}},
         {{20005, 6, 15}},
         disagree},
        {"MemberOfTheTypeBelow",
         below_ls + "D is B:\n    a becomes P2\n    a.b.c.s: 6\n",
         "D",
         {{"a.b.c.s", "6"}},
         {{20005, 5, 15}},
         disagree},
        {"SplitBlocks",
         below_ls + "D is B:\n    a becomes P2\n    a:\n        b.c.v: 6\n",
         "D",
         {{"a.b.c.v", "6"}},
         {{20005, 5, 15}},
         disagree},
        {"DerivedModel",
         below_ls + "D is B:\n    a becomes P2\nE is D:\n    a.b.c.v: 3\n",
         "E",
         {{"a.b.c.v", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"NarrowedAgainInADerivedModel",
         below_ls + "D is B:\n    a becomes P2\nE is D:\n    a becomes P2\n",
         "E",
         {{"a.b.c.s", "4"}},
         {{20005, 5, 15}, {20005, 7, 15}},
         disagree},
        {"Holder",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D\n    d.a.b.c.v: 3\n",
         "H",
         {{"d.a.b.c.v", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"TraitThroughAHolder",
         below_ls + "trait U:\n    a becomes P2\nD is B:\n    with U\nH:\n    d is D\n    d.a.b.c.v: 3\n",
         "H",
         {{"d.a.b.c.v", "3"}},
         {{20005, 5, 15}},
         disagree},
        // The block of a holder's line: every form of the path below it.
        {"HoldersBlock",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D:\n        a:\n            b.c.s: 3\n",
         "H",
         {{"d.a.b.c.s", "3"}, {"d.a.b.c.v", "1"}},
         {{20005, 5, 15}},
         disagree},
        {"DottedLineInAHoldersBlock",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D:\n        a.b.c.s: 3\n",
         "H",
         {{"d.a.b.c.s", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"NestedBlocksInAHoldersBlock",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D:\n        a:\n            b:\n                c:\n"
                    "                    s: 3\n",
         "H",
         {{"d.a.b.c.s", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"HoldersSplitBlock",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D\n    d:\n        a:\n            b.c.s: 3\n",
         "H",
         {{"d.a.b.c.s", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"BlocksOfAHolderOfAHolder",
         below_ls + "D is B:\n    a becomes P2\nH:\n    d is D\nG:\n    h is H\n    h:\n        d:\n"
                    "            a.b.c.v: 4\n",
         "G",
         {{"h.d.a.b.c.v", "4"}, {"h.d.a.b.c.s", "4"}},
         {{20005, 5, 15}},
         disagree},
        {"HoldersBlockInATrait",
         below_ls + "D is B:\n    a becomes P2\ntrait V:\n    d is D:\n        a:\n            b.c.s: 3\nH:\n"
                    "    with V\n",
         "H",
         {{"d.a.b.c.s", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"HoldersBlockRefusedInATrait",
         below_ls + "trait U:\n    a becomes P2\nD is B:\n    with U\nH:\n    d is D:\n        a:\n"
                    "            b.c.s: 3\n",
         "H",
         {{"d.a.b.c.s", "3"}},
         {{20005, 5, 15}},
         disagree},
        {"RefusedInTheType",
         refused_below + "D is B:\n    a becomes P3\n",
         "D",
         {{"a.b.c.u", "3"}},
         {{20005, 2, 15}},
         refused},
        {"RefusedInTheTypeThroughAHolder",
         refused_below + "H:\n    x is B\n    x.a becomes P3\n",
         "H",
         {{"x.a.b.c.u", "3"}},
         {{20005, 2, 15}},
         refused},
        {"RefusedInTheTypeThroughATrait",
         refused_below + "trait U:\n    a becomes P3\nD is B:\n    with U\n",
         "D",
         {{"a.b.c.u", "3"}},
         {{20005, 2, 15}},
         refused},
        {"RefusedInABaseTrait",
         "trait T:\n    a is P\n    a.b.c becomes Int\nB:\n    with T\nD is B:\n    a becomes P2\n",
         "D",
         {{"a.b.c.u", "3"}},
         {{20005, 3, 19}},
         "a.b.c becomes Int, which is no Car.L"},
        {"TraitAndItsBaseTrait", trait_chain, "B", {{"a.b.c.u", "3"}}, {{20005, 3, 19}}, base_trait_refused},
        {"TraitAndItsBaseTraitThroughAHolder",
         trait_chain + "H:\n    x is B\n    x.a.b.c.v: 2\n",
         "H",
         {{"x.a.b.c.v", "2"}, {"x.a.b.c.u", "3"}},
         {{20005, 3, 19}},
         base_trait_refused},
        {"ThreeTraits",
         "trait T0:\n    a is P\n    a.b.c becomes Ls\ntrait T1 is T0:\n    k is Int: 1\ntrait T2 is T1:\n"
         "    a becomes P2\nB:\n    with T2\n",
         "B",
         {{"a.b.c.u", "3"}, {"k", "1"}},
         {{20005, 3, 19}},
         base_trait_refused},
        // A member the taking model declares (itself or in a base): a base
        // trait's narrowing below it stands, and the derived trait's
        // narrowing of the member is refused, at its own line, as a derived
        // model's would be; dotted or in a block, across a trait between.
        {"DerivedTraitOverTheTakersMember",
         "trait T0:\n    a.b.c becomes Ls\ntrait T1 is T0:\n    a becomes P2\nB:\n    a is P\n    with T1\n",
         "B",
         {{"a.b.c.s", "4"}},
         {{20005, 4, 15}},
         disagree},
        {"DerivedTraitOverTheMemberOfTheTakersBase",
         "trait T0:\n    a.b.c becomes Ls\ntrait T1 is T0:\n    a becomes P2\nA:\n    a is P\nB is A:\n    with T1\n",
         "B",
         {{"a.b.c.s", "4"}},
         {{20005, 4, 15}},
         disagree},
        {"DerivedTraitOverABlockOfTheBaseTrait",
         "trait T0:\n    a:\n        b.c becomes Ls\ntrait T1 is T0:\n    a becomes P2\nB:\n    a is P\n    with T1\n",
         "B",
         {{"a.b.c.s", "4"}},
         {{20005, 5, 15}},
         disagree},
        {"DerivedTraitOverTheTakersMemberAcrossATrait",
         "trait T0:\n    a.b.c becomes Ls\ntrait T1 is T0:\n    k is Int: 1\ntrait T2 is T1:\n    a becomes P2\n"
         "B:\n    a is P\n    with T2\n",
         "B",
         {{"a.b.c.s", "4"}, {"k", "1"}},
         {{20005, 6, 15}},
         disagree},
        // The base trait's line is still checked against the member as the
        // taking model declares it.
        {"BaseTraitsLineNoNarrowingOfTheTakersMember",
         "trait T0:\n    a.b.c becomes Q\ntrait T1 is T0:\n    a becomes P2\nB:\n    a is P\n    with T1\n",
         "B",
         {{"a.b.c.u", "3"}},
         {{20005, 2, 19}},
         "a.b.c becomes Car.Q, which is no Car.L"},
        // Through a reference to a const model, the line is refused as a write.
        {"ThroughAConstReference",
         const_below + "H:\n    x is C\n    x.a becomes P2\n",
         "H",
         {{"x.a.b.c.s", "4"}},
         {{20019, 6, 5}},
         "Car.H.x"},
        {"InTheBlockOfAConstReference",
         const_below + "H:\n    x is C:\n        a becomes P2\n",
         "H",
         {{"x.a.b.c.s", "4"}},
         {{20019, 5, 5}},
         "Car.H.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Car/layered.kelvo", layered);
        const auto car = dir.write("Car/car.kelvo", c.text);
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile(car.string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        for (const auto& [code, line, column] : c.errors) {
            expected.push_back({code, line, column, car.string()});
        }
        ASSERT_EQ(errorsOf(context.getErrors()), expected);
        EXPECT_EQ(parameterOf(context.getErrors()[0]), c.first_text);
        ASSERT_TRUE(root);
        for (const auto& [path, value] : c.values) {
            EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
        }
    }
}

// After an unclosed triple-quoted text, a model that sets a member it never
// declared (plainly, through a nested block or a dotted line, in a model or
// a const, first after the text or later) is read like the others: the text
// is one error, the misspelt member its own, whichever model is loaded.
TEST(DiagnosticPlaces, MisspeltMemberAfterAnUnclosedTextIsItsOwnError) {
    const std::string head = "Pump:\n    .doc: \"\"\"Pumps fluid.\nNote.\n    flow is Real: 1.0\n";
    const std::string valve = "Valve:\n    k is Real: 1.0\n";
    struct Case {
        std::string tail;
        line_t misspelt;
    };
    const Case cases[] = {
        {"Pipe:\n    d is Real: 0.1\n    dd: 0.2\n" + valve, 7},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    kk: 2.0\n", 9},
        {"Pipe:\n    d is Real: 0.1\n    q:\n        z: 1\n" + valve, 7},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    q:\n        z: 1\n", 9},
        {"Pipe:\n    d is Real: 0.1\n    p.x: 2\n" + valve, 7},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    p.x: 2\n", 9},
        {"const Pipe:\n    d is Real: 1.0\n    dd: 2\n" + valve, 7},
        {"Pipe:\n    d is Real: 0.1\nconst Valve:\n    k is Real: 1.0\n    kk: 2\n", 9},
    };
    for (const Case& c : cases) {
        for (const char* model : {"Pipe", "Valve"}) {
            SCOPED_TRACE(c.tail + model);
            KelvoContext context(std::vector<std::string>{});
            auto loaded = loadModelFromString(head + c.tail, std::string(model), context);
            EXPECT_NE(loaded, nullptr);
            EXPECT_EQ(errorsOf(context.getErrors()),
                      (std::vector<ErrorAt>{{10017, 4, 22, "<no file>"}, {20002, c.misspelt, 5, "<no file>"}}));
        }
    }
}

// A line whose value could not be read stays in the parsed document: every
// load of a context, whichever model was loaded before, reports the same
// errors: the parser's error of the line, kept with the parsed document, then
// those of the models.
TEST(DiagnosticPlaces, ALostValueGivesTheSameErrorsOnEveryLoadOfAContext) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
        std::vector<std::tuple<error_code_t, line_t, col_t, std::string>> second_errors;
    };
    const char* const dotted = "M:\n    p is P\n    p.x: (1\n    b is P\nN is M:\n    p.x: 2.0\n";
    const Case cases[] = {
        {dotted, "M", "M", {{10016, 3, 12, ""}, {30003, 4, 5, "Car.M.b.x"}}},
        {dotted, "N", "M", {{10016, 3, 12, ""}, {30003, 4, 5, "Car.M.b.x"}}},
        {dotted, "M", "N", {{10016, 3, 12, ""}, {30003, 5, 6, "Car.N.b.x"}}},
        {"M:\n    p is P\n    p: (1\n    b is P\n", "M", "M", {{10016, 3, 10, ""}, {30003, 4, 5, "Car.M.b.x"}}},
        {"M:\n    p is P:\n        x: (1\n    b is P\n", "M", "M", {{10016, 3, 14, ""}, {30003, 4, 5, "Car.M.b.x"}}},
        {"M:\n    p is P\n    p.x:\n    b is P\n", "M", "M", {{10011, 3, 10, ""}, {30003, 4, 5, "Car.M.b.x"}}},
        {"M:\n    x is Real: [1,\n    z is Real: 2.0\n    b is P\n",
         "M",
         "M",
         {{10016, 3, 6, ""}, {30003, 4, 5, "Car.M.b.x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDir dir;
        dir.write("Car/config.kelvo", "config is BundleConfig:\n    name: \"Car\"\n    dependencies: []\n");
        dir.write("Car/parts.kelvo", "P:\n    x is Real\n");
        const auto car = dir.write("Car/car.kelvo", c.text);
        KelvoContext context({dir.root.string()});
        loadModelFromFile(car.string(), std::string(c.first), context);
        const std::size_t before = context.getErrors().size();
        ASSERT_GE(before, 1u);
        EXPECT_LT(context.getErrors()[0]->getErrorCode(), 20000);
        loadModelFromFile(car.string(), std::string(c.second), context);
        const auto errors = context.getErrors();
        std::vector<std::tuple<error_code_t, line_t, col_t, std::string>> added;
        for (std::size_t i = before; i < errors.size(); ++i) {
            added.emplace_back(errors[i]->getErrorCode(), errors[i]->getLine(), errors[i]->getColumn(),
                               parameterOf(errors[i]));
        }
        EXPECT_EQ(added, c.second_errors);
    }
}

// A circle found by one load leaves its models as they were for the next:
// every load of a context, of the same root or another one reaching the
// circle, reports it at its own root member, as a fresh context does.
TEST(DiagnosticPlaces, ACircleGivesTheSameErrorsOnEveryLoadOfAContext) {
    using Reported = std::tuple<error_code_t, line_t, col_t, std::string>;
    const char* const held = "X1:\n    n is X2\nX2:\n    n is X1\nR:\n    a is X1\nQ:\n    b is X1\n";
    const char* const based =
        "X1 is X2:\n    v is Real: 1\nX2 is X1:\n    w is Real: 2\nR:\n    a is X1\nQ:\n"
        "    b is X2\n";
    const char* const constant =
        "const K:\n    k is L\nconst L:\n    k is K\nR:\n    v is Real: 1\nQ:\n"
        "    v is Real: 2\n";
    // Trait circles are found while a taker's traits are bound, whichever
    // root is loaded.
    const char* const traits =
        "trait T1 is T2:\n    a is Real: 1\ntrait T2 is T1:\n    b is Real: 2\nM:\n    with T1\nR:\n"
        "    m is M\nQ:\n    z is Real: 1\n";
    const char* const trait_itself =
        "trait T is T:\n    a is Real: 1\nM:\n    with T\nR:\n    m is M\nQ:\n    z is Real: 1\n";
    // A trait leading into a circle writes below a member the circle
    // declares; the taker reads both.
    const char* const trait_into_circle =
        "H:\n    v is Real: 1\ntrait C1 is C2:\n    h is H\ntrait C2 is C1:\n    g is Real: 2\n"
        "trait T0 is C1:\n    h.v: 3\nM:\n    with T0\n    r is Real: g + h.v\nR:\n    m is M\nQ:\n"
        "    n is N\nN:\n    with C2\n";
    struct Case {
        const char* name;
        const char* text;
        std::vector<Reported> r;
        std::vector<Reported> q;
    } cases[] = {
        {"containment",
         held,
         {{30004, 6, 5, "Car.R, Car.R.a.Car.X1, Car.R.a.Car.X1.n.Car.X2"}},
         {{30004, 8, 5, "Car.Q, Car.Q.b.Car.X1, Car.Q.b.Car.X1.n.Car.X2"}}},
        {"bases",
         based,
         {{30004, 6, 5, "Car.R, Car.R.a.Car.X1, Car.R.a.Car.X1.Car.X2"}},
         {{30004, 8, 5, "Car.Q, Car.Q.b.Car.X2, Car.Q.b.Car.X2.Car.X1"}}},
        {"const models",
         constant,
         {{30004, 2, 5, "Car.K, Car.K.k.Car.L"},
          {30004, 4, 5, "Car.L, Car.L.k.Car.K"},
          {20008, 5, 1, "Car.K.k, Car.L.k"}},
         {{30004, 2, 5, "Car.K, Car.K.k.Car.L"},
          {30004, 4, 5, "Car.L, Car.L.k.Car.K"},
          {20008, 7, 1, "Car.K.k, Car.L.k"}}},
        {"traits", traits, {{30004, 1, 7, "Car.T1, Car.T2"}}, {{30004, 1, 7, "Car.T1, Car.T2"}}},
        {"trait taking itself", trait_itself, {{30004, 1, 7, "Car.T"}}, {{30004, 1, 7, "Car.T"}}},
        {"trait into a circle",
         trait_into_circle,
         {{30004, 3, 7, "Car.T0, Car.C1, Car.C2"}, {30004, 5, 7, "Car.C2, Car.C1"}},
         {{30004, 3, 7, "Car.T0, Car.C1, Car.C2"}, {30004, 5, 7, "Car.C2, Car.C1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", "config is BundleConfig:\n    name: \"Car\"\n    dependencies: []\n");
        const auto car = dir.write("Car/car.kelvo", c.text);
        // Each order of loads in a context of its own.
        for (const std::string order : {"RQR", "RRRQ", "QQRQR"}) {
            SCOPED_TRACE(order);
            KelvoContext context({dir.root.string()});
            std::size_t before = 0;
            for (std::size_t load = 0; load < order.size(); ++load) {
                SCOPED_TRACE(load);
                const std::string root(1, order[load]);
                EXPECT_NE(loadModelFromFile(car.string(), root, context), nullptr);
                const auto errors = context.getErrors();
                std::vector<Reported> added;
                for (std::size_t i = before; i < errors.size(); ++i) {
                    added.emplace_back(errors[i]->getErrorCode(), errors[i]->getLine(), errors[i]->getColumn(),
                                       parameterOf(errors[i]));
                }
                EXPECT_EQ(added, root == "R" ? c.r : c.q);
                before = errors.size();
            }
        }
    }
}

// The const models of a bundle that a load's bundle does not depend on are
// in the context only because an earlier load read them: a load reports
// their circles and missing values no more than a load in a context of its
// own does, in every order of loads, and the circles of the const models
// it reaches on every load, also through a bundle with no model file.
TEST(DiagnosticPlaces, ALoadReportsTheFaultsOfConstModelsItsBundleReachesAlone) {
    using Added = std::vector<std::tuple<error_code_t, std::string, line_t, col_t, std::string>>;
    const Added a_faults{{30004, "A/m.kelvo", 4, 5, "A.KA, A.KA.k.A.KA2"},
                         {30004, "A/m.kelvo", 6, 5, "A.KA2, A.KA2.k.A.KA"}};
    Added b_r = a_faults;
    b_r.insert(b_r.end(), {{30004, "B/m.kelvo", 2, 5, "B.KB, B.KB.k.B.KC"},
                           {30004, "B/m.kelvo", 4, 5, "B.KC, B.KC.k.B.KB"},
                           {30003, "B/m.kelvo", 6, 5, "B.KM.x"},
                           {20008, "B/m.kelvo", 7, 1, "A.KA.k, A.KA2.k, B.KB.k, B.KC.k"}});
    Added a_m0 = a_faults;
    a_m0.push_back({20008, "A/m.kelvo", 1, 1, "A.KA.k, A.KA2.k"});
    struct Load {
        const char* file;
        const char* model;
        const Added* errors;
    };
    const Added none;
    const Load r{"B/m.kelvo", "R", &b_r};
    const Load m0{"A/m.kelvo", "M0", &a_m0};
    const Load q{"C/m.kelvo", "Q", &none};
    const std::vector<std::vector<Load>> orders{{r, m0, q, r, m0}, {q, m0, r, q, m0}, {m0, r, m0, q, r}};
    // B depends on A directly, or only through G, a bundle of a configuration
    // alone that depends on A.
    for (const bool through_config_only : {false, true}) {
        for (const auto& order : orders) {
            SCOPED_TRACE(through_config_only ? "B depends on G, G on A" : "B depends on A");
            ScratchDir dir;
            dir.write("A/config.kelvo", "config is BundleConfig:\n    name: \"A\"\n    version: \"1.0\"\n");
            dir.write("A/m.kelvo", "M0:\n    v0 is Real: 1\nconst KA:\n    k is KA2\nconst KA2:\n    k is KA\n");
            if (through_config_only) {
                dir.write(
                    "G/config.kelvo",
                    "config is BundleConfig:\n    name: \"G\"\n    version: \"1.0\"\n    dependencies: [\"A==1.0\"]\n");
            }
            dir.write("B/config.kelvo",
                      std::string("config is BundleConfig:\n    name: \"B\"\n    version: \"1.0\"\n") +
                          "    dependencies: [\"" + (through_config_only ? "G" : "A==1.0") + "\"]\n");
            dir.write("B/m.kelvo",
                      "const KB:\n    k is KC\nconst KC:\n    k is KB\nconst KM:\n    x is Real\nR:\n    a0 is A.M0\n");
            dir.write("C/config.kelvo", "config is BundleConfig:\n    name: \"C\"\n    version: \"1.0\"\n");
            dir.write("C/m.kelvo", "Q:\n    v is Real: 1\n");
            KelvoContext context({dir.root.string()});
            std::size_t before = 0;
            for (std::size_t i = 0; i < order.size(); ++i) {
                SCOPED_TRACE(std::string(order[0].model) + " first, load " + std::to_string(i) + " of " +
                             order[i].model);
                EXPECT_NE(loadModelFromFile((dir.root / order[i].file).string(), std::string(order[i].model), context),
                          nullptr);
                const auto errors = context.getErrors();
                Added added;
                for (std::size_t e = before; e < errors.size(); ++e) {
                    const std::string file =
                        std::filesystem::path(errors[e]->getSourceId()).lexically_relative(dir.root).generic_string();
                    added.emplace_back(errors[e]->getErrorCode(), file, errors[e]->getLine(), errors[e]->getColumn(),
                                       parameterOf(errors[e]));
                }
                before = errors.size();
                EXPECT_EQ(added, *order[i].errors);
            }
        }
    }
}

// A member declared with a type that is not found, or declared again with a
// value, is reported by every load that analyses its file, as by a load in a
// context of its own; every load of the context, whichever model was loaded
// before, spares the errors that follow from it: a line or read through the
// member names nothing else, and the refused value is not missing.
TEST(DiagnosticPlaces, AFaultOfAMemberSparesTheSameErrorsOnEveryLoadOfAContext) {
    using Added = std::vector<std::tuple<error_code_t, std::string, line_t, col_t, std::string>>;
    struct Load {
        const char* file;  // empty: the model text below, loaded from a string
        const char* model;
    };
    // A model text loaded from a string is a document of its own: each is
    // loaded once, under its own name.
    const Load base{"b.kelvo", "B"};
    const Load user{"m.kelvo", "M"};
    const Load derived{"", "N"};
    const Load other{"", "O"};
    const char* const derived_text = "{} is Car.B:\n    p.x: 1\n    q is Real: p.x\n    r is Real: w\n";
    const Added faults{{20006, "b.kelvo", 4, 5, "w"}, {20001, "b.kelvo", 2, 10, "Nope"}};
    const std::vector<std::vector<Load>> orders{
        {base, user, derived, base, user, other},
        {user, base, derived, user, base, other},
        {derived, user, base, other, user, base},
    };
    for (const auto& order : orders) {
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Car/b.kelvo", "B:\n    p is Nope\n    w is Real\n    w becomes Int: 2\n    z is Int: 1\n");
        dir.write("Car/m.kelvo", "M:\n    b is B\n    b.p.x: 1\n    q is Real: b.p.x\n    v is Real: b.w\n");
        KelvoContext context({dir.root.string()});
        std::size_t before = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(std::string(order[0].model) + " first, load " + std::to_string(i) + " of " + order[i].model);
            if (*order[i].file) {
                loadModelFromFile((dir.root / "Car" / order[i].file).string(), std::string(order[i].model), context);
            } else {
                loadModelFromString(fmt::format(fmt::runtime(derived_text), order[i].model),
                                    std::string(order[i].model), context);
            }
            const auto errors = context.getErrors();
            Added added;
            for (std::size_t e = before; e < errors.size(); ++e) {
                const std::string file = std::filesystem::path(errors[e]->getSourceId()).filename().string();
                added.emplace_back(errors[e]->getErrorCode(), file, errors[e]->getLine(), errors[e]->getColumn(),
                                   parameterOf(errors[e]));
            }
            before = errors.size();
            EXPECT_EQ(added, faults);
        }
    }
}

// A value refused for its type on a dotted line is that error alone, on the
// first load of a context and again on every later one, of the same model or
// of another that holds the same body: the member is not missing a value.
TEST(DiagnosticPlaces, ARefusedValueIsOneErrorOnEveryLoadOfAContext) {
    using Added = std::vector<std::tuple<error_code_t, line_t, col_t, std::string>>;
    struct Case {
        const char* name;
        const char* text;
        Added first;
    };
    const Case cases[] = {
        {"InAHeldBody",
         "W:\n    f0 is Int\nH:\n    w is W\n    w.f0: 2.5\nM:\n    h1 is H\nN:\n    h2 is H\n",
         {{20005, 5, 11, ""}}},
        {"InTheLoadedModel",
         "W:\n    f0 is Int\nM:\n    w is W\n    w.f0: 2.5\nN:\n    m is M\n",
         {{20005, 5, 11, ""}}},
        {"InABaseModel",
         "W:\n    f0 is Int\nB0:\n    w is W\n    w.f0: 2.5\nM is B0:\n    k is Int: 1\nN:\n    m is M\n",
         {{20005, 5, 11, ""}}},
        {"WholeValueThroughAHolderRead",
         "W:\n    r is Int\nH:\n    w is W\nM:\n    h is H\n    h.w: {1, 2, 3, 4}\n    y is Int: h.w.r\n"
         "N:\n    m is M\n",
         {{20005, 7, 10, "Car.W has 1 members but is given 4 values"}}},
    };
    const std::vector<std::vector<const char*>> orders{{"M", "M", "N", "M"}, {"N", "M", "N"}};
    for (const Case& c : cases) {
        for (const auto& order : orders) {
            ScratchDir dir;
            dir.write("Car/config.kelvo", car_config);
            dir.write("Car/a.kelvo", c.text);
            KelvoContext context({dir.root.string()});
            std::size_t before = 0;
            for (std::size_t i = 0; i < order.size(); ++i) {
                SCOPED_TRACE(std::string(c.name) + ", " + order[0] + " first, load " + std::to_string(i) + " of " +
                             order[i]);
                loadModelFromFile((dir.root / "Car/a.kelvo").string(), std::string(order[i]), context);
                const auto errors = context.getErrors();
                Added added;
                for (std::size_t e = before; e < errors.size(); ++e) {
                    EXPECT_EQ(errors[e]->getSourceId(), (dir.root / "Car/a.kelvo").string());
                    added.emplace_back(errors[e]->getErrorCode(), errors[e]->getLine(), errors[e]->getColumn(),
                                       parameterOf(errors[e]));
                }
                before = errors.size();
                EXPECT_EQ(added, c.first);
            }
        }
    }
}

// A configuration outside the format is a format error of that
// configuration at its place, whether the loaded bundle's or a
// dependency's: a dependency written unquoted has no text to be found by,
// and a member whose value cannot be read is not read as absent or empty.
TEST(DiagnosticPlaces, ConfigurationFormatErrorNamesItsOwnFileAndPlace) {
    const char* const config = "config is BundleConfig:\n    name: \"{}\"\n    version: {}\n    dependencies: [{}]\n";
    struct Side {
        const char* version;
        const char* dependencies;
    };
    struct Case {
        Side app;
        Side lib;
        const char* failing;
        const char* message;  // after "<file>:"
    };
    const Case cases[] = {
        {{"\"1.0\"", "Lib"}, {"\"1.0\"", ""}, "App", "4:20 Dependencies must be string literals"},
        {{"\"1.0\"", "\"Lib\""}, {"\"1.0\"", "Other"}, "Lib", "4:20 Dependencies must be string literals"},
        {{"1.0.0", "\"Lib\""}, {"\"1.0\"", ""}, "App", "3:5 BundleConfig version could not be read"},
        {{"\"1.0\"", "\"Lib\""}, {"\"1.0\" \"2.0\"", ""}, "Lib", "3:5 BundleConfig version could not be read"},
        // A text not closed takes in no more than its own member.
        {{"\"\"\"1.0", "\"Lib\""}, {"\"1.0\"", ""}, "App", "3:5 BundleConfig version could not be read"},
        {{"\"1.0\"", "\"Lib\""}, {"\"\"\"1.0", ""}, "Lib", "3:5 BundleConfig version could not be read"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("App/config.kelvo", fmt::format(fmt::runtime(config), "App", c.app.version, c.app.dependencies));
        dir.write("Lib/config.kelvo", fmt::format(fmt::runtime(config), "Lib", c.lib.version, c.lib.dependencies));
        const auto app = dir.write("App/app.kelvo", "M:\n    x is Int: 1\n");
        KelvoContext context({dir.root.string()});
        const std::string failing = (dir.root / c.failing / "config.kelvo").string();
        try {
            loadModelFromFile(app.string(), std::string("M"), context);
            ADD_FAILURE() << "no format error for " << failing;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), failing + ":" + c.message);
        }
    }
}

// A const model's object is held by reference: the narrowings written below
// its members are read in its own type, never expanded again. Narrowings
// that agree there (a line below a member and a narrower type given to the
// member by a derived model, a nested block, a trait) load clean and keep
// their values, read through holders; a disagreement is the one error of
// its narrowing, at its line.
TEST(DiagnosticPlaces, NarrowingsBelowTheMembersOfAConstModelAreReadInItsOwnType) {
    const char* const layered =
        "L:\n    v is Int: 1\nL1 is L:\n    w is Int: 2\nL2 is L1:\n    u is Int: 3\nLs is L:\n    s is Int: 4\n"
        "Q:\n    c is L\nQ2 is Q:\n    c becomes L2\nP:\n    b is Q\nP2 is P:\n    b becomes Q2\n";
    // Three lines each; the holders follow.
    const std::string below_l1 = "const C:\n    a is P\n    a.b.c becomes L1\n";
    const std::string nested_l1 = "const C:\n    a is P:\n        b.c becomes L1\n";
    const std::string below_ls = "const C:\n    a is P\n    a.b.c becomes Ls\n";
    const char* const holder = "H:\n    x is D\n    q is Int: x.a.b.c.u\n";
    struct Case {
        const char* name;
        std::string text;
        const char* model;
        std::vector<std::pair<const char*, const char*>> values;
        std::vector<std::tuple<error_code_t, line_t, col_t, const char*>> errors;
    };
    const Case cases[] = {
        {"MemberNarrowedInADerivedModel",
         below_l1 + "const D is C:\n    a becomes P2\n" + holder,
         "H",
         {{"q", "3"}, {"x.a.b.c.w", "2"}},
         {}},
        {"PathNarrowedInADerivedModel",
         below_l1 + "const D is C:\n    a.b becomes Q2\n" + holder,
         "H",
         {{"q", "3"}},
         {}},
        {"NestedBlock", nested_l1 + "const D is C:\n    a becomes P2\n" + holder, "H", {{"q", "3"}}, {}},
        {"NestedBlockOfItsOwn", nested_l1 + "H:\n    x is C\n    q is Int: x.a.b.c.w\n", "H", {{"q", "2"}}, {}},
        {"TwoHolders",
         below_l1 + "const D is C:\n    a becomes P2\n" + holder + "K:\n    h is H\n    r is Int: h.x.a.b.c.u\n",
         "K",
         {{"r", "3"}, {"h.q", "3"}},
         {}},
        {"BaseNotConst",
         "C:\n    a is P\n    a.b.c becomes L1\nconst D is C:\n    a becomes P2\n" + std::string(holder),
         "H",
         {{"q", "3"}},
         {}},
        {"MemberNarrowedByATrait",
         below_l1 + "trait U:\n    a becomes P2\nconst D is C:\n    with U\nH:\n    x is D\n",
         "H",
         {{"x.a.b.c.u", "3"}},
         {}},
        {"DisagreementInATrait",
         below_ls + "trait U:\n    a becomes P2\nconst D is C:\n    with U\nH:\n    x is D\n",
         "H",
         {{"x.a.b.c.s", "4"}},
         {{20005, 5, 15, "a.b.c becomes Car.Ls but Car.P2 gives it type Car.L2"}}},
        {"DisagreementInADerivedModel",
         below_ls + "const D is C:\n    a becomes P2\nH:\n    x is D\n",
         "H",
         {{"x.a.b.c.s", "4"}},
         {{20005, 5, 15, "a.b.c becomes Car.Ls but Car.P2 gives it type Car.L2"}}},
        {"DisagreementInANestedBlock",
         "const C:\n    a is P:\n        b.c becomes Ls\nconst D is C:\n    a becomes P2\nH:\n    x is D\n",
         "H",
         {{"x.a.b.c.s", "4"}},
         {{20005, 5, 15, "a.b.c becomes Car.Ls but Car.P2 gives it type Car.L2"}}},
        {"DisagreementInTheModel",
         "const C:\n    a is P2\n    a.b.c becomes Ls\nH:\n    x is C\n",
         "H",
         {{"x.a.b.c.u", "3"}},
         {{20005, 3, 19, "a.b.c becomes Car.Ls, which is no Car.L2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Car/layered.kelvo", layered);
        const auto car = dir.write("Car/car.kelvo", c.text);
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile(car.string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        for (const auto& [code, line, column, text] : c.errors) {
            expected.push_back({code, line, column, car.string()});
        }
        ASSERT_EQ(errorsOf(context.getErrors()), expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parameterOf(context.getErrors()[i]), std::get<3>(c.errors[i]));
        }
        ASSERT_TRUE(root);
        for (const auto& [path, value] : c.values) {
            EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
        }
    }
}

// A short chain of bases, and a model taking few trait models on, are read in
// place; longer ones through indexes built for them. Each shape, at lengths
// on both sides of that, gives the same errors (their lines moving with the
// text) and the same values: a trait a base takes on again, a member declared
// again along the chain, a narrowing refused by a line below it in a base, a
// circle of bases, and two traits of one model writing a path beside many
// other traits or below a long chain of traits.
TEST(DiagnosticPlaces, ChainsAndTraitSetsOfEveryLengthGiveTheSameAnswers) {
    auto each = [](int count, auto line) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line(i);
        return text;
    };
    // L0, then L1 .. Ld each extending the one before: `top` is the body of
    // Ld, `middle` that of the others (`{}` standing for the level).
    auto chain = [&](int d, std::string bottom, std::string middle, std::string top) {
        return bottom + each(d, [&](int i) {
                   return fmt::format("L{} is L{}:\n", i + 1, i) +
                          (i + 1 < d ? fmt::format(fmt::runtime(middle), i + 1) : top);
               });
    };
    auto fillers = [&](int d) {
        return each(d, [](int i) { return fmt::format("trait F{0}:\n    f{0} is Real: {0}\n", i); });
    };
    auto taking_fillers = [&](int d) { return each(d, [](int i) { return fmt::format("    with F{}\n", i); }); };
    const std::string q_and_r = "Q:\n    a is Real: 1\nR is Q:\n    b is Real: 2\n";
    struct Case {
        const char* name;
        std::function<std::string(int)> text;
        std::vector<std::pair<const char*, const char*>> values;
        std::function<std::vector<ErrorAt>(line_t)> errors;
    };
    const Case cases[] = {
        {"TraitTakenAgainAtTheTop",
         [&](int d) {
             return chain(d,
                          "trait T0:\n    fn f0() -> Real\n    tv0 is Real: 0\nL0:\n    with T0\n    fn f0(x: Real) -> "
                          "Real\n",
                          "    w{} is Real: 1\n", "    with T0\n") +
                    fmt::format("Main:\n    h is L{}\n    r is Real: h.f0()\n", d);
         },
         {{"h.tv0", "0"}},
         [](line_t d) {
             return std::vector<ErrorAt>{{30006, 2 * d + 9, 18, "<no file>"}};
         }},
        {"TraitTakenAgainBelowANarrowingOfABase",
         [&](int d) {
             return "P0:\n    z is Int: 0\nP1 is P0:\n    w is Int: 1\nP2 is P1:\n    v is Int: 2\nM:\n    b is P0\n"
                    "M3 is M:\n    b becomes P2\ntrait T:\n    a is M\n    a.b becomes P1\n" +
                    chain(d, "B:\n    with T\nL0 is B:\n    a becomes M3\n", "    w{} is Int: 1\n",
                          "    with T\n    q is Int: a.b.v\n") +
                    fmt::format("Main:\n    h is L{}\n", d);
         },
         {{"h.q", "2"}, {"h.a.b.w", "1"}},
         [](line_t) { return std::vector<ErrorAt>{}; }},
        {"MemberDeclaredAgainAtTheTop",
         [&](int d) {
             return chain(d, "L0:\n    v is Real: 0\n    o is O\nO:\n    x is Real: 1\n", "    w{} is Real: 1\n",
                          "    v is Real: 1\n    o.x: 3\n    o.y: 4\n") +
                    fmt::format("Main:\n    h is L{}\n", d);
         },
         {{"h.v", "0"}, {"h.o.x", "3"}},
         [](line_t d) {
             return std::vector<ErrorAt>{{20002, 2 * d + 7, 7, "<no file>"}, {20006, 2 * d + 5, 5, "<no file>"}};
         }},
        {"NarrowingRefusedBelowInTheBottomBase",
         [&](int d) {
             return "Q:\n    a is Real: 1\nS:\n    z is Real: 2\n" +
                    chain(d, "L0:\n    q is Q\n    q.a: 5\n", "    w{} is Real: 1\n", "    q becomes S\n") +
                    fmt::format("Main:\n    h is L{}\n", d);
         },
         {{"h.q.a", "5"}},
         [](line_t d) {
             return std::vector<ErrorAt>{{20005, 2 * d + 7, 15, "<no file>"}};
         }},
        {"CircleOfBasesTakingATrait",
         [&](int d) {
             return "trait Tc:\n    tc is Real: 0\n" +
                    each(d,
                         [d](int i) {
                             return fmt::format("C{0} is C{1}:\n    with Tc\n    c{0} is Real: {0}\n", i, (i + 1) % d);
                         }) +
                    "Main:\n    h is C0\n";
         },
         {{"h.tc", "0"}, {"h.c0", "0"}},
         [](line_t d) {
             return std::vector<ErrorAt>{{30004, 3 * d + 4, 5, "<no file>"}};
         }},
        {"TwoTraitsWritingAPathBesideOthers",
         [&](int d) {
             return q_and_r + fillers(d) + "trait T1:\n    q is Q\ntrait T2:\n    q becomes R\nM:\n" +
                    taking_fillers(d) +
                    "    with T1\n    with T2\n    q.b: 3\nMain:\n    m is M\n    y is Real: m.q.b\n    z is Real: "
                    "m.q.a\n";
         },
         {{"y", "3"}, {"z", "1"}},
         [](line_t) { return std::vector<ErrorAt>{}; }},
        {"TwoTraitsWritingAPathAroundOthers",
         [&](int d) {
             return q_and_r + fillers(d) + "trait T1:\n    q is Q\ntrait T2:\n    q becomes R\nM:\n    with T2\n" +
                    taking_fillers(d) + "    with T1\n    q.b: 3\nMain:\n    m is M\n    y is Real: m.q.b\n";
         },
         {{"y", "3"}},
         [](line_t) { return std::vector<ErrorAt>{}; }},
        {"TwoTraitsWritingAPathOneBelowAChainOfTraits",
         [&](int d) {
             return q_and_r + "trait U0:\n    u0 is Real: 0\n" +
                    each(d,
                         [](int i) { return fmt::format("trait U{0} is U{1}:\n    u{0} is Real: {0}\n", i + 1, i); }) +
                    fmt::format("trait T1 is U{}:\n    q is Q\n", d) +
                    "trait T2:\n    q becomes R\nM:\n    with T1\n    with T2\n    q.b: 3\nMain:\n    m is M\n"
                    "    y is Real: m.q.b\n    u is Real: m.u0\n";
         },
         {{"y", "3"}, {"u", "0"}},
         [](line_t) { return std::vector<ErrorAt>{}; }},
        {"TraitsNarrowingDisagreeBesideOthers",
         [&](int d) {
             return q_and_r + "S:\n    s is Real: 2\n" + fillers(d) +
                    "trait T1:\n    q is Q\ntrait T2:\n    q becomes S\nM:\n" + taking_fillers(d) +
                    "    with T1\n    with T2\nMain:\n    m is M\n";
         },
         {},
         [](line_t d) {
             return std::vector<ErrorAt>{{20005, 2 * d + 10, 15, "<no file>"}};
         }},
    };
    for (const Case& c : cases) {
        for (int d : {1, 2, 6, 7, 8, 9, 10, 20}) {
            const std::string text = c.text(d);
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(d) + ":\n" + text);
            KelvoContext context(std::vector<std::string>{});
            auto root = loadModelFromString(text, std::string("Main"), context);
            EXPECT_EQ(errorsOf(context.getErrors()), c.errors(static_cast<line_t>(d)));
            ASSERT_TRUE(root);
            for (const auto& [path, value] : c.values) {
                EXPECT_EQ(Kelvo::Testing::LoadedValues::read(root, path), value) << path;
            }
        }
    }
}

}  // namespace

// A trait a base takes on and a derived model takes on again stands at the
// derived model's level: the holder's members come in the order of the
// levels that give them, and a holder reached through a circle keeps them.
TEST(DiagnosticPlaces, TraitTakenAgainKeepsItsPlaceInTheHoldersMembers) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        const char* model;
        std::vector<std::tuple<error_code_t, line_t, col_t, const char*>> errors;
        const char* json;  // the loaded model's JSON, uuids left out
    };
    const char* const app_config =
        "config is BundleConfig:\n    name: \"App\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
    const char* const lib_config =
        "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";
    const Case cases[] = {
        {"AdjacentLevels",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\nL0:\n    with T0\n    v0 is Real: 0\nL1 is L0:\n    with T0\nMain:\n    h "
           "is L1\n    g is L0\n    r is Real: h.tv0 + g.tv0\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"g":{"__name":"Main.g","__type_list":["Kelvo::Core::Object"],"tv0":0,"v0":0},"h":{"__name":"Main.h","__type_list":["Kelvo::Core::Object"],"v0":0,"tv0":0},"r":0})"},
        {"CircleOfContainment",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\nL1:\n    with T0\n    c is L2\nL2 is L1:\n    with T0\nMain:\n    h1 is "
           "L1\n"}},
         "Main",
         {{30004, 9, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"tv0":0,"c":{"__name":"Main.h1.c","__type_list":["Kelvo::Core::Object"],"tv0":0}}})"},
        {"ThreeLevelsAndACircleOfContainment",
         {{"Car/car.kelvo",
           "trait T2:\n    tv2 is Real: 2\nL0:\n    with T2\nL1 is L0:\n    with T2\n    c is L3\nL2 is L1:\n    v2 is "
           "Real: 2\nL3 is L2:\n    with T2\nMain:\n    h is L1\n"}},
         "Main",
         {{30004, 13, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h":{"__name":"Main.h","__type_list":["Kelvo::Core::Object"],"tv2":2,"c":{"__name":"Main.h.c","__type_list":["Kelvo::Core::Object"],"v2":2,"tv2":2}}})"},
        {"ChainOfTraitsFromAnotherFile",
         {{"Car/trait.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tw is Real: tv0 + 1\ntrait T1 is T0:\n    t1 is Real: 1\n"},
          {"Car/car.kelvo",
           "L0:\n    with T1\n    v0 is Real: 0\n    tw: 7\nL1 is L0:\n    v1 is Real: 1\nL2 is L1:\n    with T1\n    "
           "v2 is Real: 2\nMain:\n    h2 is L2\n    h1 is L1\n    h0 is L0\n"}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tv0":0,"t1":1,"tw":7,"v0":0},"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"tv0":0,"t1":1,"tw":7,"v0":0,"v1":1},"h2":{"__name":"Main.h2","__type_list":["Kelvo::Core::Object"],"tv0":0,"t1":1,"tw":7,"v0":0,"v1":1,"v2":2}})"},
        {"CircleOfBases",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\nCa is Cb:\n    with T0\n    ca is Real: 1\nCb is Ca:\n    with T0\n    cb "
           "is Real: 2\nMain:\n    h is Cb\n"}},
         "Main",
         {{30004, 10, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h":{"__name":"Main.h","__type_list":["Kelvo::Core::Object"],"ca":1,"tv0":0,"cb":2}})"},
        {"ValueWrittenByTheBase",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 0\n"},
          {"Car/car.kelvo",
           "L0:\n    with T0\n    v0 is Real: 1\n    tv0: 5\nL1 is L0:\n    with T0\n    v1 is Real: 2\nMain:\n    h "
           "is L1\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h":{"__name":"Main.h","__type_list":["Kelvo::Core::Object"],"tv0":5,"v0":1,"v1":2}})"},
        {"TraitAndBaseFromADependency",
         {{"App/config.kelvo", app_config},
          {"Lib/config.kelvo", lib_config},
          {"Lib/lib.kelvo", "trait T0:\n    tv0 is Real: 0\nL0:\n    with T0\n    v0 is Real: 0\n"},
          {"App/app.kelvo",
           "L1 is Lib.L0:\n    with Lib.T0\n    v1 is Real: 1\nMain:\n    h is L1\n    g is Lib.L0\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"g":{"__name":"Main.g","__type_list":["Kelvo::Core::Object"],"tv0":0,"v0":0},"h":{"__name":"Main.h","__type_list":["Kelvo::Core::Object"],"v0":0,"tv0":0,"v1":1}})"},
        // Holders of every level of a chain whose base and a middle level
        // write into objects: the levels between are taken as gathered, and
        // each trait taken again stands where a walk of every body puts it.
        {"HoldersOfEveryLevelOverBasesWritingIntoObjects",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\ntrait T1:\n    tv1 is Real: 2\ntrait T2:\n    tw is Real: 3\n    m is "
           "Real: tw * 2\nP:\n    p is Real: 0\n    q is Real: 5\nC0:\n    o0 is P:\n        p: 1\n    v0 is Real: "
           "0\nC1 is C0:\n    with T0\n    with T2\nC2 is C1:\n    with T0\n    with T2\n    o0.q: 12\nC3 is C2:\n  "
           "  o3 is P:\n        p: 4\n    with T0\nC4 is C3:\n    with T1\n    with T2\n    v4 is Real: 4\nMain:\n "
           "   h1 is C1\n    h2 is C2\n    h3 is C3\n    h4 is C4\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h4":{"__name":"Main.h4","__type_list":["Kelvo::Core::Object"],"v0":0,"o0":{"__name":"Main.h4.o0","__type_list":["Kelvo::Core::Object"],"p":1,"q":12},"tv0":1,"o3":{"__name":"Main.h4.o3","__type_list":["Kelvo::Core::Object"],"q":5,"p":4},"tw":3,"m":6,"tv1":2,"v4":4},"h3":{"__name":"Main.h3","__type_list":["Kelvo::Core::Object"],"v0":0,"tw":3,"m":6,"o0":{"__name":"Main.h3.o0","__type_list":["Kelvo::Core::Object"],"p":1,"q":12},"tv0":1,"o3":{"__name":"Main.h3.o3","__type_list":["Kelvo::Core::Object"],"q":5,"p":4}},"h2":{"__name":"Main.h2","__type_list":["Kelvo::Core::Object"],"v0":0,"tw":3,"m":6,"tv0":1,"o0":{"__name":"Main.h2.o0","__type_list":["Kelvo::Core::Object"],"p":1,"q":12}},"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"v0":0,"o0":{"__name":"Main.h1.o0","__type_list":["Kelvo::Core::Object"],"q":5,"p":1},"tw":3,"m":6,"tv0":1}})"},
        // The same over a longer chain, where a walk from a level writing
        // into the object reaches a run of gathered bases below it.
        {"LongChainOverBasesWritingIntoObjects",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\n    .note: 1\ntrait T1:\n    tv1 is Real: 2\nP:\n    p is Real: 0\n"
           "C0:\n    o is P:\n        p: 1\n    v0 is Real: 0\nC1 is C0:\n    with T0\n    v1 is Real: 1\n"
           "C2 is C1:\n    v2 is Real: 2\nC3 is C2:\n    with T1\n    v3 is Real: 3\nC4 is C3:\n    with T0\n"
           "    v4 is Real: 4\nC5 is C4:\n    tv0: 5\n    v5 is Real: 5\nC6 is C5:\n    o:\n        p: 6\n"
           "    v6 is Real: 6\nC7 is C6:\n    with T0\n    v7 is Real: 7\nC8 is C7:\n    with T1\n"
           "    v8 is Real: 8\nC9 is C8:\n    with T0\n    v9 is Real: 9\nC10 is C9:\n    v10 is Real: 10\n"
           "Main:\n    h10 is C10\n    h8 is C8\n    h6 is C6\n    h5 is C5\n    h3 is C3\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h3":{"__name":"Main.h3","__type_list":["Kelvo::Core::Object"],"v0":0,"o":{"__name":"Main.h3.o","__type_list":["Kelvo::Core::Object"],"p":1},"tv0":1,"v1":1,"v2":2,"tv1":2,"v3":3,".note":1},"h5":{"__name":"Main.h5","__type_list":["Kelvo::Core::Object"],"v0":0,"o":{"__name":"Main.h5.o","__type_list":["Kelvo::Core::Object"],"p":1},"v1":1,"v2":2,"tv1":2,"v3":3,"v4":4,"v5":5,"tv0":5,".note":1},"h6":{"__name":"Main.h6","__type_list":["Kelvo::Core::Object"],"v0":0,"v1":1,"v2":2,"tv1":2,"v3":3,"v4":4,"v5":5,"tv0":5,"v6":6,"o":{"__name":"Main.h6.o","__type_list":["Kelvo::Core::Object"],"p":6},".note":1},"h8":{"__name":"Main.h8","__type_list":["Kelvo::Core::Object"],"v0":0,"v1":1,"v2":2,"v3":3,"v4":4,"v5":5,"tv0":5,"v6":6,"o":{"__name":"Main.h8.o","__type_list":["Kelvo::Core::Object"],"p":6},"v7":7,"tv1":2,"v8":8,".note":1},"h10":{"__name":"Main.h10","__type_list":["Kelvo::Core::Object"],"v0":0,"v1":1,"v2":2,"v3":3,"v4":4,"v5":5,"tv0":5,"v6":6,"o":{"__name":"Main.h10.o","__type_list":["Kelvo::Core::Object"],"p":6},"v7":7,"tv1":2,"v8":8,"v9":9,"v10":10,".note":1}})"},
    };
    static const std::regex uuid("\"__uuid\":\"[^\"]*\",?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        std::string loaded = "Car/car.kelvo";
        for (const auto& [file, text] : c.files) {
            dir.write(file, text);
            if (std::string(file) == "App/app.kelvo") loaded = file;
        }
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile((dir.root / loaded).string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        for (const auto& [code, line, column, file] : c.errors) {
            expected.push_back({code, line, column, (dir.root / file).string()});
        }
        EXPECT_EQ(errorsOf(context.getErrors()), expected);
        ASSERT_TRUE(root);
        EXPECT_EQ(std::regex_replace(root->toJson(true), uuid, ""), c.json);
    }
}

namespace {

// A bundle "Car" of a case's files (one may be "App/app.kelvo", loaded in
// place of "Car/car.kelvo"), the model loaded, its errors and its JSON.
struct TraitCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* model;
    std::vector<std::tuple<error_code_t, line_t, col_t, const char*>> errors;
    const char* json;  // the loaded model's JSON, uuids left out
};

void expectLoaded(const TraitCase& c) {
    static const std::regex uuid("\"__uuid\":\"[^\"]*\",?");
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    std::string loaded = "Car/car.kelvo";
    for (const auto& [file, text] : c.files) {
        dir.write(file, text);
        if (std::string(file) == "App/app.kelvo") loaded = file;
    }
    KelvoContext context({dir.root.string()});
    auto root = loadModelFromFile((dir.root / loaded).string(), std::string(c.model), context);
    std::vector<ErrorAt> expected;
    for (const auto& [code, line, column, file] : c.errors) {
        expected.push_back({code, line, column, (dir.root / file).string()});
    }
    EXPECT_EQ(errorsOf(context.getErrors()), expected);
    ASSERT_TRUE(root);
    EXPECT_EQ(std::regex_replace(root->toJson(true), uuid, ""), c.json);
}

}  // namespace

// A base writing only below an object member of a trait taken again (dotted,
// in a block, from a level between or another file) leaves the member its
// place: the trait's line declaring it stands where the derived model takes
// the trait, the base's line below it. Held through a circle that ends the
// walk above the base writing the members, the holder keeps the members the
// trait gives, and a line reading one finds it.
TEST(DiagnosticPlaces, TraitTakenAgainKeepsItsPlaceWhereBasesWriteItsMembers) {
    const TraitCase cases[] = {
        {"ObjectMemberWrittenBelowByTheBase",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    v0 is "
           "Real: 0\n    tm0.q: 4\nL1 is L0:\n    with T0\n    v1 is Real: 1\nMain:\n    h1 is L1\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"v0":0,"tm0":{"__name":"Main.h1.tm0","__type_list":["Kelvo::Core::Object"],"q":4},"tv0":0,"v1":1}})"},
        {"ObjectMemberWrittenBelowInABlock",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    v0 is "
           "Real: 0\n    tm0:\n        q: 4\nL1 is L0:\n    with T0\n    v1 is Real: 1\nMain:\n    h1 is "
           "L1\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"v0":0,"tm0":{"__name":"Main.h1.tm0","__type_list":["Kelvo::Core::Object"],"q":4},"tv0":0,"v1":1}})"},
        {"ObjectMemberWrittenBelowTheTraitsOwnLineFromAnotherFile",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 0\n    tm0 is M\n    tm0.q: 7\nM:\n    q is Int: 1\n"},
          {"Car/car.kelvo",
           "L0:\n    with T0\n    v0 is Real: 0\nL1 is L0:\n    tm0.q: 4\n    v1 is Real: 1\nL2 is L1:\n   "
           " with T0\n    v2 is Real: 2\nMain:\n    h2 is L2\n"}},
         "Main",
         {},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h2":{"__name":"Main.h2","__type_list":["Kelvo::Core::Object"],"v0":0,"v1":1,"tm0":{"__name":"Main.h2.tm0","__type_list":["Kelvo::Core::Object"],"q":4},"tv0":0,"v2":2}})"},
        {"CircleOfContainmentWrittenByTheBase",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL1:\n    with T0\n    tv0: "
           "3\n    tm0.q: 5\n    c is L2\nL2 is L1:\n    with T0\n    w2 is Real: tv0\nMain:\n    h1 is "
           "L1\n"}},
         "Main",
         {{30004, 15, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h1":{"__name":"Main.h1","__type_list":["Kelvo::Core::Object"],"c":{"__name":"Main.h1.c","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h1.c.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"w2":0},"tm0":{"__name":"Main.h1.tm0","__type_list":["Kelvo::Core::Object"],"q":5},"tv0":3}})"},
        {"CircleOfContainmentWrittenInABlockByTheBase",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    tv0: "
           "82\n    tm0:\n        q: 3\n    c0 is L1\nL1 is L0:\n    with T0\n    w1 is Real: tv0\nMain:\n "
           "   h0 is L0\n"}},
         "Main",
         {{30004, 16, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"w1":0},"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":3},"tv0":82}})"},
    };
    for (const TraitCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectLoaded(c);
    }
}

// A circle of containment ending the walk at the base taking a trait taken
// again, below levels between that write the trait's members (plainly,
// dotted, in a block, two levels up, from another file, beside another
// trait): those writes stand, for holders' lines and for readers alike; only
// the lines of the bases the circle cuts are left out.
TEST(DiagnosticPlaces, TraitTakenAgainInACircleKeepsTheWritesOfTheLevelsBetween) {
    const TraitCase cases[] = {
        {"CircleOfContainmentCuttingBelowTheWritingBase",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    c0 is "
           "L2\nL1 is L0:\n    v1 is Real: 1\n    tv0: 7\n    tm0.q: 9\nL2 is L1:\n    with T0\nMain:\n    "
           "h0 is "
           "L0\n"}},
         "Main",
         {{30004, 16, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"v1":1,"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":9},"tv0":7}}})"},
        {"CircleOfContainmentCuttingBelowAWritingBaseInAnotherFile",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\n"},
          {"Car/base.kelvo", "L1 is L0:\n    v1 is Real: 1\n    tv0: 7\n    tm0:\n        q: 9\n"},
          {"Car/car.kelvo", "L0:\n    with T0\n    c0 is L2\nL2 is L1:\n    with T0\nMain:\n    h0 is L0\n"}},
         "Main",
         {{30004, 7, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"v1":1,"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":9},"tv0":7}}})"},
        {"CircleOfContainmentCuttingTwoLevelsBelowABlockWrite",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    c0 is "
           "L3\nL1 is L0:\n    tv0: 7\n    tm0:\n        q: 4\nL2 is L1:\n    v2 is Real: 2\nL3 is L2:\n   "
           " with T0\nMain:\n    h0 is L0\n"}},
         "Main",
         {{30004, 18, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"v2":2,"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":4},"tv0":7}}})"},
        {"CircleOfContainmentCuttingBelowAWritingBaseTakingAnotherTrait",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\ntrait W:\n    w is Real: "
           "1\nL0:\n    with T0\n    c0 is L2\nL1 is L0:\n    with W\n    tv0: 7\nL2 is L1:\n    with T0\n "
           "   with W\nMain:\n    h0 is L0\n"}},
         "Main",
         {{30004, 18, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"w":1,"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":7}}})"},
        {"CircleOfContainmentCuttingBelowTheWritingBaseWithAHoldersDottedLine",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    c0 is "
           "L2\nL1 is L0:\n    tv0: 7\nL2 is L1:\n    with T0\nMain:\n    h0 is L0\n    h0.c0.tm0.q: 6\n"}},
         "Main",
         {{30004, 14, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"tv0":7,"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":6}}}})"},
        {"CircleOfContainmentCuttingBelowTheWritingBaseReadByTheDerived",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 0\n    tm0 is M\nM:\n    q is Int: 1\nL0:\n    with T0\n    c0 is "
           "L2\nL1 is L0:\n    tv0: 7\nL2 is L1:\n    with T0\n    w2 is Real: tv0 * 2\nMain:\n    h0 is "
           "L0\n"}},
         "Main",
         {{30004, 15, 5, "Car/car.kelvo"}},
         R"({"__name":"Main","__type_list":["Kelvo::Core::Object"],"h0":{"__name":"Main.h0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":0,"c0":{"__name":"Main.h0.c0","__type_list":["Kelvo::Core::Object"],"tm0":{"__name":"Main.h0.c0.tm0","__type_list":["Kelvo::Core::Object"],"q":1},"tv0":7,"w2":14}}})"},
    };
    for (const TraitCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectLoaded(c);
    }
}

// Loads each case's files (a bundle "Car", or "App" depending on "Lib") and
// compares the errors, their texts and the loaded model's JSON.
namespace {
struct LoadCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* model;
    std::vector<std::tuple<error_code_t, line_t, col_t, const char*, const char*>> errors;
    const char* json;  // the loaded model's JSON, uuids and type lists left out
};
const char* const app_on_lib_config =
    "config is BundleConfig:\n    name: \"App\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
const char* const lib_alone_config =
    "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";

void expectLoads(std::vector<LoadCase> const& cases) {
    static const std::regex bookkeeping("\"__(uuid|type_list)\":(\"[^\"]*\"|\\[[^\\]]*\\]),?");
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        std::string loaded = "Car/car.kelvo";
        for (const auto& [file, text] : c.files) {
            dir.write(file, text);
            if (std::string(file) == "App/app.kelvo") loaded = file;
        }
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile((dir.root / loaded).string(), std::string(c.model), context);
        std::vector<ErrorAt> expected;
        std::vector<std::string> texts;
        for (const auto& [code, line, column, file, text] : c.errors) {
            expected.push_back({code, line, column, (dir.root / file).string()});
            texts.emplace_back(text);
        }
        ASSERT_EQ(errorsOf(context.getErrors()), expected);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(parameterOf(context.getErrors()[i]), texts[i]);
        }
        ASSERT_TRUE(root);
        EXPECT_EQ(std::regex_replace(root->toJson(true), bookkeeping, ""), c.json);
    }
}
}  // namespace

// A model's body declares each symbol once, the members of the traits it
// takes included: a trait taken twice by one model is one error at the
// second `with` line, naming the trait, and a line of the model declaring a
// trait's member with another type is one error at that line, naming the
// member, also where a base model takes the trait. The other members keep
// their values, in every holder. A line
// giving a trait's member its own type gives it its value.
TEST(DiagnosticPlaces, TraitSymbolDeclaredTwiceInOneBodyIsOneErrorAndKeepsTheOtherMembers) {
    expectLoads({
        {"TakenTwice",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\n    with T0\n    v is Real: 2\nMain:\n    h is L0\n"}},
         "Main",
         {{20006, 5, 10, "Car/car.kelvo", "T0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"v":2}})"},
        {"TakenTwiceFromAnotherFileAfterAnother",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 1\ntrait T1 is T0:\n    t1 is Real: 2\n"},
          {"Car/car.kelvo",
           "trait T2:\n    t2 is Real: 3\nL0:\n    with T1\n    with T2\n    with T2\n    v is Real: 2\nMain:\n    h "
           "is L0\n    r is Real: h.tv0 + h.t1 + h.t2\n"}},
         "Main",
         {{20006, 6, 10, "Car/car.kelvo", "T2"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"t1":2,"t2":3,"v":2},"r":6})"},
        {"BaseTakesItTwiceHeldByAHolder",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\n    with T0\n    v0 is Real: 0\nL1 is L0:\n    v1 is "
           "Real: 1\nG:\n    h is L1\nMain:\n    g is G\n    r is Real: g.h.tv0\n"}},
         "Main",
         {{20006, 5, 10, "Car/car.kelvo", "T0"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tv0":1,"v0":0,"v1":1}},"r":1})"},
        {"TakenTwiceFromADependency",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo", "trait T0:\n    tv0 is Real: 0\n"},
          {"App/app.kelvo", "L1:\n    with Lib.T0\n    with Lib.T0\n    v1 is Real: 1\nMain:\n    h is L1\n"}},
         "Main",
         {{20006, 3, 10, "App/app.kelvo", "Lib.T0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":0,"v1":1}})"},
        {"RedeclaredWithAnotherType",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\n    tv0 is Int: 3\n    v is Real: 2\nMain:\n    h is "
           "L0\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"v":2}})"},
        {"BaseTraitsMemberRedeclaredInANestedHolder",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 1\ntrait T1 is T0:\n    t1 is Real: 2\n"},
          {"Car/car.kelvo",
           "L0:\n    with T1\n    tv0 is Bool: true\n    v is Real: 2\nMain:\n    g is G\nG:\n    h is L0\n"}},
         "Main",
         {{20006, 3, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tv0":1,"t1":2,"v":2}}})"},
        {"RedeclaredByTheBaseModel",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\n    tv0 is String: \"x\"\nL1 is L0:\n    v1 is Real: "
           "1\nMain:\n    h is L1\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"v1":1}})"},
        {"RedeclaredBelowTheTakingModel",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\nL1 is L0:\n    tv0 is Int: 3\n    v is Real: 2\nMain:\n   "
           " h is L1\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"v":2}})"},
        {"BaseTraitsMemberRedeclaredTwoLevelsBelow",
         {{"Car/trait.kelvo", "trait T0:\n    tv0 is Real: 1\ntrait T1 is T0:\n    t1 is Real: 2\n"},
          {"Car/car.kelvo",
           "L0:\n    with T1\nL1 is L0:\n    v is Real: 2\nL2 is L1:\n    tv0 is Bool: true\nMain:\n    h is L2\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"t1":2,"v":2}})"},
        {"ObjectMemberRedeclaredWithAnotherModel",
         {{"Car/car.kelvo",
           "trait T0:\n    p is P\nP:\n    x is Real: 1\nR:\n    y is Real: 2\nL0:\n    with T0\n    p is R\n    v is "
           "Real: 2\nMain:\n    h is L0\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "p"}},
         R"({"__name":"Main","h":{"__name":"Main.h","p":{"__name":"Main.h.p","x":1},"v":2}})"},
        {"RedeclaredWithTheSameTypeGivesTheValue",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\n    tv0 is Real: 3\nMain:\n    h is L0\n"}},
         "Main",
         {},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":3}})"},
    });
}

// A trait based on another narrows a member the base trait narrows too: a
// derived narrowing that is no narrowing of the base trait's is the one
// fault, at the derived trait's line, and the member keeps the base trait's
// type, wherever the member is declared (the taking model, a base of it at
// any depth, a trait of either), across a trait between the two, from
// another file and from a dependency; a further narrowing stands.
TEST(DiagnosticPlaces, DerivedTraitsNarrowingMeetsItsBaseTraitsWhereverTheMemberIsDeclared) {
    const std::string types =
        "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: 13\n";
    // Lines 9 to 12: the derived trait's narrowing stands at 12:15.
    const std::string chain = "trait V1:\n    a becomes X1\ntrait V2 is V1:\n    a becomes X2\n";
    const std::string model = types + chain + "D:\n    a is P\n    with V2\n";
    const std::string base = types + chain + "B:\n    a is P\nD is B:\n    with V2\n";
    const std::string base_of_base = types + chain +
                                     "B0:\n    a is P\nB is B0:\n    k is Int: 1\nD is B:\n    with V2\n";
    const std::string trait = types + chain + "trait T:\n    a is P\nD:\n    with V2\n    with T\n";
    const std::string trait_of_base = types + chain + "trait T:\n    a is P\nB:\n    with T\nD is B:\n    with V2\n";
    const std::string three = types +
                              "trait V1:\n    a becomes X1\ntrait V2 is V1:\n    y is Int: 1\ntrait V3 is V2:\n    a "
                              "becomes X2\nB:\n    a is P\nD is B:\n    with V3\n";
    const std::string other_file = types + "B:\n    a is P\nD is B:\n    with V2\n";
    const std::string lib = types + chain + "B:\n    a is P\n";
    const std::string further =
        types +
        "trait V1:\n    a becomes X1\ntrait V2 is V1:\n    a becomes X3\nB:\n    a is P\nD is B:\n    with V2\n";
    const char* const clash = "a becomes Car.X2, which is no Car.X1";
    expectLoads({
        {"DeclaredInTheModel",
         {{"Car/car.kelvo", model.c_str()}},
         "D",
         {{20005, 12, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","x1":11,"p":1}})"},
        {"DeclaredInABaseModel",
         {{"Car/car.kelvo", base.c_str()}},
         "D",
         {{20005, 12, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11}})"},
        {"DeclaredInABaseOfABase",
         {{"Car/car.kelvo", base_of_base.c_str()}},
         "D",
         {{20005, 12, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","k":1,"a":{"__name":"D.a","p":1,"x1":11}})"},
        {"DeclaredByAnotherTrait",
         {{"Car/car.kelvo", trait.c_str()}},
         "D",
         {{20005, 12, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11}})"},
        {"DeclaredByATraitOfTheBase",
         {{"Car/car.kelvo", trait_of_base.c_str()}},
         "D",
         {{20005, 12, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11}})"},
        {"ATraitBetween",
         {{"Car/car.kelvo", three.c_str()}},
         "D",
         {{20005, 14, 15, "Car/car.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11},"y":1})"},
        {"TraitsInAnotherFile",
         {{"Car/trait.kelvo", chain.c_str()}, {"Car/car.kelvo", other_file.c_str()}},
         "D",
         {{20005, 4, 15, "Car/trait.kelvo", clash}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11}})"},
        {"FromADependency",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo", lib.c_str()},
          {"App/app.kelvo", "D is Lib.B:\n    with Lib.V2\n"}},
         "D",
         {{20005, 12, 15, "Lib/lib.kelvo", "a becomes Lib.X2, which is no Lib.X1"}},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11}})"},
        {"AFurtherNarrowingStands",
         {{"Car/car.kelvo", further.c_str()}},
         "D",
         {},
         R"({"__name":"D","a":{"__name":"D.a","p":1,"x1":11,"x3":13}})"},
    });
}

// The same for a dotted path through a holder (`h.a`, `g.h.a`): a derived
// trait's narrowing that is no narrowing of the base trait's is the one
// fault, at the derived trait's line, and the member keeps the base trait's
// type, wherever the holder is declared, with either line in a block, across
// a trait between the two and from another file; a further narrowing stands.
TEST(DiagnosticPlaces, DerivedTraitsNarrowingOfADottedPathMeetsItsBaseTraits) {
    expectLoads({
        {"HolderInTheModel",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\nD:\n    h is H\n   "
           " with V2\n"}},
         "D",
         {{20005, 14, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"HolderInABase",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\nB:\n    h is H\nD "
           "is B:\n    with V2\n"}},
         "D",
         {{20005, 14, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"HolderInABaseOfABase",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\nB0:\n    h is H\nB "
           "is B0:\n    k is Int: 1\nD is B:\n    with V2\n"}},
         "D",
         {{20005, 14, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","k":1,"h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"HolderDeclaredByAnotherTrait",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\ntrait T:\n    h is "
           "H\nD:\n    with V2\n    with T\n"}},
         "D",
         {{20005, 14, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"HolderDeclaredByATraitOfTheBase",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\ntrait T:\n    h is "
           "H\nB:\n    with T\nD is B:\n    with V2\n"}},
         "D",
         {{20005, 14, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"BaseTraitsLineInABlock",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h:\n        a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\nB:\n    "
           "h is H\nD is B:\n    with V2\n"}},
         "D",
         {{20005, 15, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"DerivedTraitsLineInABlock",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h:\n        a becomes X2\nB:\n    "
           "h is H\nD is B:\n    with V2\n"}},
         "D",
         {{20005, 15, 19, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"ATraitBetween",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    y is Int: 1\ntrait V3 is V2:\n    "
           "h.a becomes X2\nB:\n    h is H\nD is B:\n    with V3\n"}},
         "D",
         {{20005, 16, 17, "Car/car.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","y":1,"h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
        {"DeeperPath",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\nG:\n    h is H\ntrait V1:\n    g.h.a becomes X1\ntrait V2 is V1:\n    g.h.a becomes "
           "X2\nD:\n    g is G\n    with V2\n"}},
         "D",
         {{20005, 16, 19, "Car/car.kelvo", "g.h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","g":{"__name":"D.g","h":{"__name":"D.g.h","a":{"__name":"D.g.h.a","p":1,"x1":11}}}})"},
        {"AFurtherNarrowingStands",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X3\nB:\n    h is H\nD "
           "is B:\n    with V2\n"}},
         "D",
         {},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11,"x3":13}}})"},
        {"AFurtherNarrowingOfADeeperPathStands",
         {{"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\nG:\n    h is H\ntrait V1:\n    g.h.a becomes X1\ntrait V2 is V1:\n    g.h.a becomes "
           "X3\nD:\n    g is G\n    with V2\n"}},
         "D",
         {},
         R"({"__name":"D","g":{"__name":"D.g","h":{"__name":"D.g.h","a":{"__name":"D.g.h.a","p":1,"x1":11,"x3":13}}}})"},
        {"TraitsInAnotherFile",
         {{"Car/trait.kelvo", "trait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\n"},
          {"Car/car.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\nB:\n    h is H\nD is B:\n    with V2\n"}},
         "D",
         {{20005, 4, 17, "Car/trait.kelvo", "h.a becomes Car.X2, which is no Car.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},

        {"FromADependency",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo",
           "P:\n    p is Int: 1\nX1 is P:\n    x1 is Int: 11\nX2 is P:\n    x2 is Int: 12\nX3 is X1:\n    x3 is Int: "
           "13\nH:\n    a is P\ntrait V1:\n    h.a becomes X1\ntrait V2 is V1:\n    h.a becomes X2\nB:\n    h is H\n"},
          {"App/app.kelvo", "D is Lib.B:\n    with Lib.V2\n"}},
         "D",
         {{20005, 14, 17, "Lib/lib.kelvo", "h.a becomes Lib.X2, which is no Lib.X1"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","p":1,"x1":11}}})"},
    });
}

// A member declared again with another type is one error at that line,
// naming the member's path, and the member keeps its first type and value:
// in a holder's block or a bare block, on a dotted line, for a member of the
// held model, its base or its trait, in a base model's or a trait's lines,
// from another file; and a trait's member that another trait of the model,
// a base model or a trait of the base declares with another type (the later
// line is the fault). The same type, or a new member, stands.
TEST(DiagnosticPlaces, MemberDeclaredAgainWithAnotherTypeIsOneErrorOnEveryRoad) {
    const std::string l0 = "L0:\n    tv0 is Real: 1\n";
    const std::string block = l0 + "Main:\n    h is L0:\n        tv0 is Int: 3\n";
    const std::string bare_block = l0 + "Main:\n    h is L0\n    h:\n        tv0 is Int: 3\n";
    const std::string dotted = l0 + "Main:\n    h is L0\n    h.tv0 is Int: 3\n";
    const std::string trait_member =
        "trait T0:\n    tv0 is Real: 1\nL0:\n    with T0\nMain:\n    h is L0:\n        tv0 is Int: 3\n";
    const std::string base_member =
        "L00:\n    tv0 is Real: 1\nL0 is L00:\n    k is Int: 1\nMain:\n    h is L0\n    h.tv0 is Bool: true\n";
    const std::string in_trait =
        l0 + "trait T:\n    h is L0\n    h.tv0 is Int: 3\nM2:\n    with T\nMain:\n    with T\n    m is M2\n";
    const std::string in_base = l0 + "B0:\n    h is L0:\n        tv0 is Int: 3\nMain is B0:\n    k is Int: 1\n";
    const std::string two_traits =
        "trait A:\n    x is Real: 1\ntrait B:\n    x is Int: 2\nMain:\n    with A\n    with B\n";
    const std::string two_traits_swapped =
        "trait A:\n    x is Real: 1\ntrait B:\n    x is Int: 2\nMain:\n    with B\n    with A\n";
    const std::string trait_over_base = "B0:\n    x is Real: 1\ntrait T:\n    x is Int: 2\nMain is B0:\n    with T\n";
    const std::string trait_over_base_trait =
        "trait A:\n    x is Real: 1\ntrait T:\n    x is Int: 2\nB0:\n    with A\nMain is B0:\n    with T\n";
    const std::string same_type = l0 +
                                  "Main:\n    h is L0:\n        tv0 is Real: 3\n    g is L0\n    g.tv0 is Real: 4\n";
    const std::string new_member = l0 + "Main:\n    h is L0:\n        tw is Int: 3\n";
    // A trait's narrowing of a member no line declares is refused and
    // declares nothing: a line of a derived model, another trait or a holder
    // declaring that member stands.
    const std::string refused_narrowing =
        "P:\n    p is Int: 1\nP2 is P:\n    q is Int: 2\ntrait T0:\n    b becomes P2\nL0:\n    with T0\n    v is "
        "Int: 0\nL1 is L0:\n    b is Int: 2\ntrait T1:\n    b is Int: 5\nL2 is L0:\n    with T1\nMain:\n    h is "
        "L1\n    k is L2\n    g is L0\n    g.b is Int: 4\n";
    const std::string same_in_traits =
        "trait A:\n    x is Real: 1\ntrait B:\n    x is Real: 2\nMain:\n    with A\n    with B\n";
    expectLoads({
        {"InAHoldersBlock",
         {{"Car/car.kelvo", block.c_str()}},
         "Main",
         {{20006, 5, 9, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1}})"},
        {"InABareBlock",
         {{"Car/car.kelvo", bare_block.c_str()}},
         "Main",
         {{20006, 6, 9, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1}})"},
        {"OnADottedLine",
         {{"Car/car.kelvo", dotted.c_str()}},
         "Main",
         {{20006, 5, 7, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1}})"},
        {"TraitsMemberInAHoldersBlock",
         {{"Car/car.kelvo", trait_member.c_str()}},
         "Main",
         {{20006, 7, 9, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1}})"},
        {"BaseModelsMemberOnADottedLine",
         {{"Car/car.kelvo", base_member.c_str()}},
         "Main",
         {{20006, 7, 7, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"k":1}})"},
        {"InATraitTakenTwice",
         {{"Car/car.kelvo", in_trait.c_str()}},
         "Main",
         {{20006, 5, 7, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1},"m":{"__name":"Main.m","h":{"__name":"Main.m.h","tv0":1}}})"},
        {"InABaseModelsBlock",
         {{"Car/car.kelvo", in_base.c_str()}},
         "Main",
         {{20006, 5, 9, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1},"k":1})"},
        {"HeldModelInAnotherFile",
         {{"Car/held.kelvo", l0.c_str()}, {"Car/car.kelvo", "Main:\n    h is L0\n    h.tv0 is Int: 3\n"}},
         "Main",
         {{20006, 3, 7, "Car/car.kelvo", "h.tv0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1}})"},
        {"TwoTraits",
         {{"Car/car.kelvo", two_traits.c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","x":1})"},
        {"TwoTraitsTheOtherWay",
         {{"Car/car.kelvo", two_traits_swapped.c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","x":2})"},
        {"TraitOverABaseModel",
         {{"Car/car.kelvo", trait_over_base.c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","x":1})"},
        {"TraitOverATraitOfTheBase",
         {{"Car/car.kelvo", trait_over_base_trait.c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","x":1})"},
        {"TheSameTypeGivesTheValue",
         {{"Car/car.kelvo", same_type.c_str()}},
         "Main",
         {},
         R"({"__name":"Main","g":{"__name":"Main.g","tv0":4},"h":{"__name":"Main.h","tv0":3}})"},
        {"ANewMemberStands",
         {{"Car/car.kelvo", new_member.c_str()}},
         "Main",
         {},
         R"({"__name":"Main","h":{"__name":"Main.h","tv0":1,"tw":3}})"},
        {"ARefusedTraitNarrowingDeclaresNothing",
         {{"Car/car.kelvo", refused_narrowing.c_str()}},
         "Main",
         {{20002, 6, 5, "Car/car.kelvo", "b"}},
         R"({"__name":"Main","g":{"__name":"Main.g","v":0,"b":4},"k":{"__name":"Main.k","v":0,"b":5},"h":{"__name":"Main.h","v":0,"b":2}})"},
        {"TwoTraitsOfTheSameType",
         {{"Car/car.kelvo", same_in_traits.c_str()}},
         "Main",
         {},
         R"({"__name":"Main","x":1})"},
    });
}

// A refused declaration stands for nothing: every later line (a holder's
// dotted line or block, a derived model's assignment, an expression reading
// the member) meets the member's first declaration, its type and its value,
// whatever the road of the refused line (a trait over a base model's member,
// over a trait of the base, over a base of the base, a model's own line over
// its base's or its trait's, a trait's line over its base trait's, a trait
// whose taking was refused) and the order of the lines.
TEST(DiagnosticPlaces, RefusedDeclarationLeavesTheFirstDeclarationForEveryLaterLine) {
    // Lines 1 to 8; T1's line 2 is refused against L0's Bool.
    const std::string over_base =
        "trait T1:\n    tv1 is Real: 2.5\nL0:\n    tv1 is Bool: true\nL2 is L0:\n    with T1\nMain:\n    h2 is L2\n";
    const std::string over_base_trait =
        "trait T:\n    x is Int: 1\ntrait U:\n    x is Real: 1.5\nB0:\n    with T\nL is B0:\n    with U\nMain:\n    h "
        "is "
        "L\n";
    const std::string over_base_of_base =
        "trait T0:\n    tv1 is Bool: true\ntrait T1:\n    tv1 is Real: 2.5\nB:\n    with T0\nL2 is B:\n    with T1\nL3 "
        "is "
        "L2:\n    k is Int: 1\nMain:\n    h is L3\n    h.tv1 is Bool: false\n";
    const std::string holder_first =
        "Main:\n    h2 is L2\n    h2.tv1: 3.5\nL2 is L0:\n    with T1\ntrait T1:\n    tv1 is Real: 2.5\nL0:\n    tv1 "
        "is "
        "Bool: true\n";
    const std::string own_over_base =
        "B:\n    x is Int: 1\nL is B:\n    x is Real: 2\nMain:\n    h is L\n    h.x is Real: 5.5\n";
    const std::string refused_taking =
        "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with "
        "T1\nMain:\n    h3 "
        "is L3\n";
    // The base's own line refused against its trait, then a trait of the
    // derived model over the member: both refused, the first Int kept.
    const std::string refused_in_base =
        "trait T0:\n    tv2 is Int: 2\ntrait T2:\n    tv2 is Real: 2.5\nL0:\n    with T0\n    tv2 is Real: 1.5\nL3 is "
        "L0:\n    with T2\nMain:\n    h3 is L3\n";
    const std::string refused_in_base_first =
        "L3 is L0:\n    with T2\nMain:\n    h3 is L3\ntrait T0:\n    tv2 is Int: 2\ntrait T2:\n    tv2 is Bool: "
        "false\nL0:\n "
        "   with T0\n    tv2 is Real: 1.5\n";
    // Lines 1 to 6: X's member m holds an M, which has no n.
    const std::string held_m = "M:\n    q is Int: 1\nN:\n    n is Int: 2\nX:\n    m is M\n";
    const char* const held_bool = R"({"__name":"Main","h2":{"__name":"Main.h2","tv1":true}})";
    const char* const held_false = R"({"__name":"Main","h2":{"__name":"Main.h2","tv1":false}})";
    expectLoads({
        {"HoldersDottedLineOfTheFirstType",
         {{"Car/car.kelvo", (over_base + "    h2.tv1 is Bool: false\n").c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}},
         held_false},
        {"HoldersBlockOfTheFirstType",
         {{"Car/car.kelvo", (over_base + "    h2:\n        tv1 is Bool: false\n").c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}},
         held_false},
        {"HoldersDottedLineOfTheRefusedType",
         {{"Car/car.kelvo", (over_base + "    h2.tv1 is Real: 3.5\n").c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}, {20006, 9, 8, "Car/car.kelvo", "h2.tv1"}},
         held_bool},
        {"HoldersBlockOfTheRefusedType",
         {{"Car/car.kelvo", (over_base + "    h2:\n        tv1 is Real: 3.5\n").c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}, {20006, 10, 9, "Car/car.kelvo", "h2.tv1"}},
         held_bool},
        {"HoldersAssignmentOfTheRefusedType",
         {{"Car/car.kelvo", (over_base + "    h2.tv1: 3.5\n").c_str()}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}, {20005, 9, 13, "Car/car.kelvo", ""}},
         held_bool},
        {"DerivedModelsAssignment",
         {{"Car/car.kelvo",
           "trait T1:\n    tv1 is Real: 2.5\nL0:\n    tv1 is Bool: true\nL2 is L0:\n    with T1\nMain is L2:\n    tv1: "
           "false\n"}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}},
         R"({"__name":"Main","tv1":false})"},
        {"AnExpressionReadingIt",
         {{"Car/car.kelvo",
           "trait T1:\n    tv1 is Real: 2.5\nL0:\n    tv1 is Bool: true\nMain is L0:\n    with T1\n    r is Real: tv1 "
           "* "
           "2\n"}},
         "Main",
         {{20006, 2, 5, "Car/car.kelvo", "tv1"}, {20005, 7, 16, "Car/car.kelvo", ""}},
         R"({"__name":"Main","tv1":true})"},
        {"OverATraitOfTheBase",
         {{"Car/car.kelvo", (over_base_trait + "    h.x is Int: 5\n").c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":5}})"},
        {"OverATraitOfTheBaseAssigned",
         {{"Car/car.kelvo", (over_base_trait + "    h.x: 5.5\n").c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20005, 11, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1}})"},
        {"OverABaseOfTheBase",
         {{"Car/car.kelvo", over_base_of_base.c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "tv1"}},
         R"({"__name":"Main","h":{"__name":"Main.h","k":1,"tv1":false}})"},
        {"TheHolderWrittenFirst",
         {{"Car/car.kelvo", holder_first.c_str()}},
         "Main",
         {{20006, 7, 5, "Car/car.kelvo", "tv1"}, {20005, 3, 13, "Car/car.kelvo", ""}},
         held_bool},
        {"TheTraitInAnotherFile",
         {{"Car/held.kelvo", "trait T1:\n    tv1 is Real: 2.5\nL0:\n    tv1 is Bool: true\n"},
          {"Car/car.kelvo", "L2 is L0:\n    with T1\nMain:\n    h2 is L2\n    h2.tv1 is Bool: false\n"}},
         "Main",
         {{20006, 2, 5, "Car/held.kelvo", "tv1"}},
         held_false},
        {"AModelsOwnLineOverItsBase",
         {{"Car/car.kelvo", own_over_base.c_str()}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20006, 7, 7, "Car/car.kelvo", "h.x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1}})"},
        {"ATraitWhoseTakingIsRefusedDeclaresNothing",
         {{"Car/car.kelvo", (refused_taking + "    h3.x is Real: 2.5\n").c_str()}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":2.5}})"},
        {"ATraitWhoseTakingIsRefusedDeclaresNothingInABlock",
         {{"Car/car.kelvo", (refused_taking + "    h3:\n        x is Real: 2.5\n").c_str()}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":2.5}})"},
        {"OverABaseWithARefusedLineOfItsOwn",
         {{"Car/car.kelvo", refused_in_base.c_str()}},
         "Main",
         {{20006, 7, 5, "Car/car.kelvo", "tv2"}, {20006, 4, 5, "Car/car.kelvo", "tv2"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","tv2":2}})"},
        {"AModelsOwnLineOverItsTraitReadAndAssigned",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Int: 7\nL4:\n    with T0\n    tv0 is Bool: true\n    w is Real: tv0\nMain:\n    h4 "
           "is "
           "L4\n    h4.tv0: 3\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "tv0"}},
         R"({"__name":"Main","h4":{"__name":"Main.h4","tv0":3,"w":3}})"},
        {"AModelsOwnLineOverItsTraitInAHoldersBlock",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Int: 7\nL4:\n    with T0\n    tv0 is Bool: true\nMain:\n    h4 is L4\n    h4:\n      "
           "  "
           "tv0 is Bool: false\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "tv0"}, {20006, 9, 9, "Car/car.kelvo", "h4.tv0"}},
         R"({"__name":"Main","h4":{"__name":"Main.h4","tv0":7}})"},
        {"ATraitsLineRefusedAgainstItsBaseTraitDeclaresNothing",
         {{"Car/car.kelvo",
           "trait T0:\n    tv0 is Int: 1\n    tv1 is Bool: true\ntrait T1 is T0:\n    tv1 is Real: 6.5\nL1 is L0:\n    "
           "with T0\nL0:\n    with T1\nMain:\n    h1 is L1\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "tv1"}},
         R"({"__name":"Main","h1":{"__name":"Main.h1","tv1":true,"tv0":1}})"},
        {"OverABaseWithARefusedLineOfItsOwnWrittenLater",
         {{"Car/car.kelvo", refused_in_base_first.c_str()}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "tv2"}, {20006, 11, 5, "Car/car.kelvo", "tv2"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","tv2":2}})"},
        // A holder's own line declaring its held member again with another
        // type is refused: the later writes are typed by the held model's
        // declaration, through a dotted line, a block, a deeper holder or a
        // member its trait declares, and for every value kind.
        {"HoldersRetypedMemberDotted",
         {{"Car/car.kelvo", (held_m + "Main:\n    h is X\n    h.m is N\n    h.m.n: 5\n    h.m.q: 6\n").c_str()}},
         "Main",
         {{20002, 10, 9, "Car/car.kelvo", "h.m.n"}, {20006, 9, 7, "Car/car.kelvo", "h.m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":6}}})"},
        {"HoldersRetypedMemberInABlock",
         {{"Car/car.kelvo",
           (held_m + "Main:\n    h is X:\n        m is N:\n            n: 5\n        m.q: 6\n").c_str()}},
         "Main",
         {{20002, 10, 13, "Car/car.kelvo", "n"}, {20006, 9, 9, "Car/car.kelvo", "h.m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":6}}})"},
        {"HoldersRetypedMemberDeeper",
         {{"Car/car.kelvo",
           (held_m + "G:\n    h is X\nMain:\n    g is G\n    g.h.m is N\n    g.h.m.n: 5\n    g.h.m.q: 6\n").c_str()}},
         "Main",
         {{20002, 12, 11, "Car/car.kelvo", "g.h.m.n"}, {20006, 11, 9, "Car/car.kelvo", "g.h.m"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","m":{"__name":"Main.g.h.m","q":6}}}})"},
        {"HoldersRetypedMemberFromAnotherBundle",
         {{"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo", "M:\n    q is Int: 1\nN:\n    n is Int: 2\nX:\n    m is M\n    x is Int: 1\n"},
          {"App/config.kelvo", app_on_lib_config},
          {"App/app.kelvo",
           "Main:\n    h is Lib.X\n    h.m is Lib.N\n    h.m.n: 5\n    h.m.q: 6\n    h.x is Real: 1.5\n    h.x: "
           "3.5\n"}},
         "Main",
         {{20002, 4, 9, "App/app.kelvo", "h.m.n"},
          {20006, 3, 7, "App/app.kelvo", "h.m"},
          {20006, 6, 7, "App/app.kelvo", "h.x"},
          {20005, 7, 10, "App/app.kelvo", ""}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1,"m":{"__name":"Main.h.m","q":6}}})"},
        {"HoldersRetypedTraitMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 2\ntrait T:\n    m is M\nX:\n    with T\nMain:\n    h is X\n    h.m "
           "is N\n    h.m.n: 5\n    h.m.q: 6\n"}},
         "Main",
         {{20002, 12, 9, "Car/car.kelvo", "h.m.n"}, {20006, 11, 7, "Car/car.kelvo", "h.m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":6}}})"},
        // The held model's trait taking refused, its member types nothing:
        // the holder's own line stands, and so is assigned twice.
        {"HoldersLineOverARefusedTaking",
         {{"Car/car.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T2 is T0:\n    x is Bool: false\nL1:\n    with T2\n    with T2\nMain:\n  "
           "  "
           "h is L1\n    h.x is Int: 3\n    h.x: 4\n"}},
         "Main",
         {{20017, 6, 10, "Car/car.kelvo", ""},
          {20017, 7, 10, "Car/car.kelvo", ""},
          {20007, 11, 7, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":3}})"},
        {"HoldersRetypedIntMember",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain:\n    hx is X\n    hx.x is Real: 1.5\n    hx.x: 3.5\n"}},
         "Main",
         {{20006, 5, 8, "Car/car.kelvo", "hx.x"}, {20005, 6, 11, "Car/car.kelvo", ""}},
         R"({"__name":"Main","hx":{"__name":"Main.hx","x":1}})"},
        {"HoldersRetypedIntMemberInABlock",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain:\n    hx is X:\n        x is Real: 1.5\n        x: 3.5\n"}},
         "Main",
         {{20006, 5, 9, "Car/car.kelvo", "hx.x"}, {20005, 6, 12, "Car/car.kelvo", ""}},
         R"({"__name":"Main","hx":{"__name":"Main.hx","x":1}})"},
        {"HoldersRetypedRealMember",
         {{"Car/car.kelvo", "X:\n    x is Real: 1.5\nMain:\n    hx is X\n    hx.x is Bool: true\n    hx.x: false\n"}},
         "Main",
         {{20006, 5, 8, "Car/car.kelvo", "hx.x"}, {20005, 6, 11, "Car/car.kelvo", ""}},
         R"({"__name":"Main","hx":{"__name":"Main.hx","x":1.5}})"},
        {"HoldersRetypedBoolMember",
         {{"Car/car.kelvo", "X:\n    x is Bool: true\nMain:\n    hx is X\n    hx.x is Int: 2\n    hx.x: 3\n"}},
         "Main",
         {{20006, 5, 8, "Car/car.kelvo", "hx.x"}, {20005, 6, 11, "Car/car.kelvo", ""}},
         R"({"__name":"Main","hx":{"__name":"Main.hx","x":true}})"},
        // A trait's line declaring its base trait's member again, refused,
        // declares nothing: the base trait's line is met by the trait lines'
        // check, by the model's own and derived lines, and types the writes.
        {"BaseTraitsLineAgainstABaseModel",
         {{"Car/car.kelvo",
           "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Real: 2.5\nB:\n    x is Real: 5\nL is B:\n    with "
           "T1\nMain:\n    h is L\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20006, 2, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":5}})"},
        {"BaseTraitsLineAgainstAnotherTrait",
         {{"Car/car.kelvo",
           "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Real: 2.5\ntrait U:\n    x is Real: 7.5\nL:\n    "
           "with T1\n    with U\nMain:\n    h is L\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20006, 6, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1}})"},
        {"BaseTraitsLineAgainstTheModelsOwnLine",
         {{"Car/car.kelvo",
           "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Real: 2.5\nL:\n    with T1\n    x is Real: "
           "7.5\nMain:\n    h is L\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20006, 7, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1}})"},
        {"BaseTraitsLineAgainstADerivedModelsLine",
         {{"Car/car.kelvo",
           "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Real: 2.5\nL:\n    with T1\nL2 is L:\n    x is Real: "
           "7.5\nMain:\n    h is L2\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20006, 8, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":1}})"},
        {"BaseTraitsLineTypesAHoldersWrites",
         {{"Car/car.kelvo",
           "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Real: 2.5\nB:\n    with T1\nMain:\n    h is B\n    "
           "h.x: 3.5\n    g is B:\n        x: 4.5\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"},
          {20005, 9, 10, "Car/car.kelvo", ""},
          {20005, 11, 12, "Car/car.kelvo", ""}},
         R"({"__name":"Main","g":{"__name":"Main.g","x":1},"h":{"__name":"Main.h","x":1}})"},
        {"BaseTraitsLineTypesADerivedModelsWriteAndRead",
         {{"Car/held.kelvo", "trait T0:\n    x is Int: 1\ntrait T1 is T0:\n    x is Bool: true\n"},
          {"Car/car.kelvo", "B:\n    with T1\nMain is B:\n    x: false\n    r is Int: x * 2\n"}},
         "Main",
         {{20006, 4, 5, "Car/held.kelvo", "x"}, {20005, 4, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":1,"r":2})"},
        {"BaseTraitsLineOfAModelType",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 2\ntrait T0:\n    m is M\ntrait T1 is T0:\n    m is N\nB:\n    with "
           "T1\nMain:\n    h is B\n    h.m.q: 7\n    h.m.n: 8\n"}},
         "Main",
         {{20002, 14, 9, "Car/car.kelvo", "h.m.n"}, {20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":7}}})"},
        // A model's own line declaring its base's member again, refused,
        // declares nothing: every later line meets the base's line.
        {"OwnLineOverTheBaseAssigned",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain is X:\n    x is Real: 1.5\n    x: 3.5\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20005, 5, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":1})"},
        {"OwnLineOverTheBaseAssignedFirst",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain is X:\n    x: 3.5\n    x is Real: 1.5\n"}},
         "Main",
         {{20006, 5, 5, "Car/car.kelvo", "x"}, {20005, 4, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":1})"},
        {"OwnLineOverTheBaseRead",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain is X:\n    x is Real: 1.5\n    r is Int: x + 1\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","x":1,"r":2})"},
        {"OwnLineOverABoolBase",
         {{"Car/car.kelvo", "X:\n    x is Bool: true\nMain is X:\n    x is Int: 1\n    x: 2\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20005, 5, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":true})"},
        {"OwnLineOverARealBase",
         {{"Car/car.kelvo", "X:\n    x is Real: 0.5\nMain is X:\n    x is Bool: true\n    x: false\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20005, 5, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":0.5})"},
        {"OwnLineOverTheBaseOfTheBase",
         {{"Car/car.kelvo",
           "X:\n    x is Int: 1\nY is X:\n    y is Int: 2\nMain is Y:\n    x is Real: 1.5\n    x: 3.5\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "x"}, {20005, 7, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":1,"y":2})"},
        {"OwnLineOverTheBaseInADerivedModel",
         {{"Car/car.kelvo", "X:\n    x is Int: 1\nMain0 is X:\n    x is Real: 1.5\nMain is Main0:\n    x: 3.5\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"}, {20005, 6, 8, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":1})"},
        {"OwnLineOverTheBaseInAHolder",
         {{"Car/car.kelvo",
           "X:\n    x is Int: 1\nL is X:\n    x is Real: 1.5\nMain:\n    h is L\n    h.x: 3.5\n    g is L:\n        x: "
           "4.5\n"}},
         "Main",
         {{20006, 4, 5, "Car/car.kelvo", "x"},
          {20005, 7, 10, "Car/car.kelvo", ""},
          {20005, 9, 12, "Car/car.kelvo", ""}},
         R"({"__name":"Main","g":{"__name":"Main.g","x":1},"h":{"__name":"Main.h","x":1}})"},
        {"OwnLineOverTheBasesModelMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 2\nX:\n    m is M\nMain is X:\n    m is N\n    m.q: 7\n    m.n: "
           "8\n"}},
         "Main",
         {{20002, 10, 7, "Car/car.kelvo", "m.n"}, {20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":7}})"},
        {"OwnLineOverTheBasesModelMemberInAHolder",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 2\nX:\n    m is M\nL is X:\n    m is N\nMain:\n    h is L\n    "
           "h.m.q: 7\n    h.m.n: 8\n"}},
         "Main",
         {{20002, 12, 9, "Car/car.kelvo", "h.m.n"}, {20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":7}}})"},
        {"OwnLineOverABaseFromAnotherBundle",
         {{"Lib/config.kelvo", lib_alone_config},
          {"App/config.kelvo", app_on_lib_config},
          {"Lib/lib.kelvo", "X:\n    x is Int: 1\n"},
          {"App/app.kelvo", "Main is Lib.X:\n    x is Real: 1.5\n    x: 3.5\n"}},
         "Main",
         {{20006, 2, 5, "App/app.kelvo", "x"}, {20005, 3, 8, "App/app.kelvo", ""}},
         R"({"__name":"Main","x":1})"},
        // A member that a refused taking declares and a kept taking declares
        // as well is the kept taking's, for a read through a holder or in
        // the model.
        {"ReadOfAMemberAKeptTakingDeclaresToo",
         {{"Car/car.kelvo",
           "trait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is Int: 5\ntrait U:\n    x is Bool: true\nL0:\n    with "
           "T1\n    with U\nL3 is L0:\n    with T2\nMain:\n    h3 is L3\n    r is Bool: h3.x\n    s is Int: h3.x\n"}},
         "Main",
         {{20017, 11, 10, "Car/car.kelvo", ""}, {20005, 15, 15, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","x":true,"a":1},"r":true})"},
        {"ReadOfAMemberAKeptTakingDeclaresTooInADerivedModel",
         {{"Car/car.kelvo",
           "trait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is Int: 5\ntrait U:\n    x is Bool: true\nL0:\n    with "
           "T1\n    with U\nL3 is L0:\n    with T2\nMain is L3:\n    r is Bool: x\n"}},
         "Main",
         {{20017, 11, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","x":true,"r":true,"a":1})"},
    });
}

// Among traits narrowing one path, a taking refused as sharing a base trait
// narrows nothing: the reads meet the narrowest of the lines kept (the
// model's own, its base's, the kept takings'), whatever the order of the
// `with` lines, in the model, its derived models and the kept trait itself;
// a line refused as narrowing against another types no read.
TEST(DiagnosticPlaces, ReadsBesideARefusedTakingMeetTheNarrowestKeptLine) {
    expectLoads({
        {"AKeptTakingNarrowsThePathBesideARefusedOneOrderA",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\ntrait U9 is U5:\n    a becomes T3\nM:\n    a is T0\n    with U9\n    with "
           "U5\n    r1 is Int: a.z1\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0},"r1":1}})"},
        {"AKeptTakingNarrowsThePathBesideARefusedOneOrderB",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\ntrait U9 is U5:\n    a becomes T3\nM:\n    a is T0\n    with U5\n    with "
           "U9\n    r1 is Int: a.z1\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0},"r1":1}})"},
        {"AKeptTakingOfTheBaseNarrowsThePathBesideADerivedRefusedOne",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\ntrait U9 is U5:\n    a becomes T3\nB:\n    a is T0\n    with U5\nM is B:\n "
           "   with U9\n    r1 is Int: a.z1\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 17, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0},"r1":1}})"},
        {"AReadInTheKeptTraitMeetsItsNarrowing",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\n    r is Int: a.z1\ntrait U9 is U5:\n    a becomes T3\nM:\n    a is T0\n   "
           " with U9\n    with U5\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0},"r":1}})"},
        {"AMemberOnlyTheRefusedTakingsTypeHasIsNotFound",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\ntrait U9 is U5:\n    a becomes T3\nM:\n    a is T0\n    with U9\n    with "
           "U5\n    r3 is Int: a.z3\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}, {20004, 17, 18, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0}}})"},
        {"AModelMemberReadBesideARefusedTaking",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait U5:\n    a becomes T1\ntrait U9 is U5:\n    a becomes T3\nM:\n    a is T0\n    with U9\n    with "
           "U5\n    b is T1: a\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z1":1,"z0":0},"b":{"__name":"Main.m.a","z1":1,"z0":0}}})"},
        {"NarrowingsBesideARefusedTakingOrder1",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U23\n    with U21\n    with U20\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 25, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
        {"NarrowingsBesideARefusedTakingOrder2",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U23\n    with U20\n    with U21\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 26, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
        {"NarrowingsBesideARefusedTakingOrder3",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U21\n    with U23\n    with U20\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 24, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
        {"NarrowingsBesideARefusedTakingOrder4",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U21\n    with U20\n    with U23\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 24, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
        {"NarrowingsBesideARefusedTakingOrder5",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U20\n    with U23\n    with U21\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 26, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
        {"NarrowingsBesideARefusedTakingOrder6",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nT4 is T1:\n    z4 is Int: 4\nT5 is T0:\n    z5 is Int: 5\nT6 is T4:\n    z6 is Int: 6\ntrait U20:\n    "
           "a becomes T3\ntrait U21 is U20:\n    a becomes T5\ntrait U23:\n    a becomes T6\nB:\n    a is T0\nM is "
           "B:\n    with U20\n    with U21\n    with U23\n    r6 is Int: a.z6\n    r3 is Int: a.z3\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 25, 10, "Car/car.kelvo", ""},
          {20005, 20, 15, "Car/car.kelvo", "a becomes Car.T6, which is no Car.T3"},
          {20004, 27, 18, "Car/car.kelvo", "z6"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":{"__name":"Main.m.a","z0":0,"z1":1,"z2":2,"z3":3},"r3":3}})"},
    });
}

// A read through a holder meets what stands: a line refused as declaring
// its member again passes for the first declaration (a base's, a trait's),
// and a taking refused as sharing a base trait for the narrowest kept
// line, whatever the order of the `with` lines; a member only the refused
// line's type has is not found at analysis.
TEST(DiagnosticPlaces, HolderReadsMeetWhatStandsBesideARefusedLine) {
    expectLoads({
        // A narrowing refused on the way to the first declaration narrows
        // nothing: the read meets the declaration below it, on every road.
        {"AReadPastARefusedNarrowingBelowTheRefusedLine",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ2 is P:\n    z is Real: 2\nS:\n    s is Real: 5\nC0:\n    v is P\nC1 is C0:\n    v "
           "becomes S\nC2 is C1:\n    v is Q2\nMain:\n    d1 is C2\n    e1 is Real: d1.v.x\n"}},
         "Main",
         {{20005, 10, 15, "Car/car.kelvo", "v becomes Car.S, which is no Car.P"}, {20006, 12, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0}},"e1":0})"},
        {"AReadOfTheRefusedNarrowingsMemberIsNotFound",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ2 is P:\n    z is Real: 2\nS:\n    s is Real: 5\nC0:\n    v is P\nC1 is C0:\n    v "
           "becomes S\nC2 is C1:\n    v is Q2\nMain:\n    d1 is C2\n    e1 is Real: d1.v.s\n"}},
         "Main",
         {{20005, 10, 15, "Car/car.kelvo", "v becomes Car.S, which is no Car.P"},
          {20006, 12, 5, "Car/car.kelvo", "v"},
          {20004, 15, 22, "Car/car.kelvo", "s"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0}}})"},
        {"AReadPastATraitsRefusedNarrowing",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ2 is P:\n    z is Real: 2\nS:\n    s is Real: 5\nC0:\n    v is P\ntrait TB:\n    v "
           "becomes S\nC1 is C0:\n    with TB\nC2 is C1:\n    v is Q2\nK:\n    d is C2\nMain:\n    "
           "k is K\n    e1 is Real: k.d.v.x\n"}},
         "Main",
         {{20005, 10, 15, "Car/car.kelvo", "v becomes Car.S, which is no Car.P"}, {20006, 14, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","k":{"__name":"Main.k","d":{"__name":"Main.k.d","v":{"__name":"Main.k.d.v","x":0}}},"e1":0})"},
        // Past a trait's refused narrowing, the lines of its chain stand
        // as its taking says: the read is not sent past its base trait's.
        {"AReadPastATraitsRefusedNarrowingOverItsBaseTraitsNarrowing",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nQ3 is Q2:\n    x: 3\nC0:\n  "
           "  v "
           "is P\nC1 is C0:\n    v is Q2\ntrait TA:\n    v becomes Q3\ntrait TB is TA:\n    v becomes Q2\nC2 is C1:\n  "
           "  "
           "with TB\nMain:\n    d is C2\n    e is Real: d.v.y\n"}},
         "Main",
         {{20005, 16, 15, "Car/car.kelvo", "v becomes Car.Q2, which is no Car.Q3"},
          {20006, 12, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","y":1,"z":2,"x":3}},"e":1})"},
        {"AReadOfTheFirstDeclarationsMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nMain:\n    h is L\n    s is "
           "Int: h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}},"s":1})"},
        {"AReadOfTheRefusedTypesMemberIsNotFound",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nMain:\n    h is L\n    s is "
           "Int: h.m.n\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}, {20004, 11, 19, "Car/car.kelvo", "n"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}}})"},
        {"AReadAfterTheHoldersBlockWrites",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nMain:\n    h is L:\n        "
           "m:\n            q: 9\n    s is Int: h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":9}},"s":9})"},
        {"AReadAfterTheHoldersDottedWrite",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nMain:\n    h is L\n    "
           "h.m.q: 4\n    s is Int: h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":4}},"s":4})"},
        {"AReadThroughTwoHolders",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nK:\n    h is L\nMain:\n    "
           "k is K\n    s is Int: k.h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","k":{"__name":"Main.k","h":{"__name":"Main.k.h","m":{"__name":"Main.k.h.m","q":1}}},"s":1})"},
        {"AReadInAModelOverTheHoldersBase",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\nMain is X:\n    h is L\n    "
           "m.q: 4\n    s is Int: m.q + h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":4},"h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}},"s":5})"},
        {"AReadFromAnotherFile",
         {{"Car/held.kelvo", "M:\n    q is Int: 1\nN:\n    n is Int: 3\nX:\n    m is M\nL is X:\n    m is N\n"},
          {"Car/car.kelvo", "Main:\n    h is L\n    s is Int: h.m.q\n"}},
         "Main",
         {{20006, 8, 5, "Car/held.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}},"s":1})"},
        {"AReadOfATraitsMemberOverARefusedOwnLine",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\ntrait T0:\n    y is Int: 1\nL0:\n    with T0\n    y is M\nMain:\n    g is L0\n    s "
           "is Int: g.y\n"}},
         "Main",
         {{20006, 7, 5, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","g":{"__name":"Main.g","y":1},"s":1})"},
        {"AReadOfAnIndexedArrayMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nX:\n    m is Int[]: [1, 2]\nL is X:\n    m is M\nMain:\n    h is L\n    s is Int: "
           "h.m[1]\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":[1,2]},"s":2})"},
        {"AnArrayMemberHasNoMembers",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nX:\n    m is Int[]: [1, 2]\nL is X:\n    m is M\nMain:\n    h is L\n    s is Int: "
           "h.m.q\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "m"}, {20004, 9, 19, "Car/car.kelvo", "q"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":[1,2]}})"},
        {"AReadOfARealMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nX:\n    m is Real: 1.5\nL is X:\n    m is M\nMain:\n    h is L\n    s is Real: "
           "h.m\n"}},
         "Main",
         {{20006, 6, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":1.5},"s":1.5})"},
        {"AHolderReadsTheKeptNarrowingTCTC2TD",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait TC:\n    x becomes T1\ntrait TC2 is TC:\n    x becomes T3\ntrait TD:\n    x becomes T2\nM:\n    x "
           "is T0\n    with TC\n    with TC2\n    with TD\nMain:\n    m is M\n    r is Int: m.x.z2\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z2":2,"z1":1,"z0":0}},"r":2})"},
        {"AHolderReadsTheKeptNarrowingTDTC2TC",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait TC:\n    x becomes T1\ntrait TC2 is TC:\n    x becomes T3\ntrait TD:\n    x becomes T2\nM:\n    x "
           "is T0\n    with TD\n    with TC2\n    with TC\nMain:\n    m is M\n    r is Int: m.x.z2\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z2":2,"z1":1,"z0":0}},"r":2})"},
        {"AHolderReadsTheKeptNarrowingTC2TDTC",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait TC:\n    x becomes T1\ntrait TC2 is TC:\n    x becomes T3\ntrait TD:\n    x becomes T2\nM:\n    x "
           "is T0\n    with TC2\n    with TD\n    with TC\nMain:\n    m is M\n    r is Int: m.x.z2\n"}},
         "Main",
         {{20017, 17, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z2":2,"z1":1,"z0":0}},"r":2})"},
        {"AHolderReadsTheKeptNarrowingOverTheBase",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait TC:\n    x becomes T1\ntrait TC2 is TC:\n    x becomes T3\ntrait TD:\n    x becomes T2\nP:\n    x "
           "is T0\nM is P:\n    with TD\n    with TC\n    with TC2\nMain:\n    m is M\n    r is Int: m.x.z2\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z2":2,"z0":0,"z1":1}},"r":2})"},
        {"AHolderReadOfTheRefusedTakingsTypeIsNotFound",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\ntrait TC:\n    x becomes T1\ntrait TC2 is TC:\n    x becomes T3\ntrait TD:\n    x becomes T2\nM:\n    x "
           "is T0\n    with TC2\n    with TD\n    with TC\nMain:\n    m is M\n    r is Int: m.x.z3\n"}},
         "Main",
         {{20017, 17, 10, "Car/car.kelvo", ""}, {20004, 22, 19, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z2":2,"z1":1,"z0":0}}})"},
    });
}

// A refused line declares nothing: a read of its member, on any road, meets
// the declaration or narrowing that stands, and a member only the refused
// line's type has is not found where the read is written.
TEST(DiagnosticPlaces, ReadsPastARefusedNarrowingMeetTheLineThatStands) {
    // Members x; y; z; r; w. Ten lines.
    const std::string types =
        "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nR:\n    r is Real: 6\nS:\n    "
        "w is Real: 5\n";
    // T's narrowing is refused in C4, C5's redeclaration too. Eighteen lines.
    const std::string trait_refused =
        types + "trait T:\n    v becomes R\nC0:\n    v is Q1\nC4 is C0:\n    with T\nC5 is C4:\n    v is S\n";
    // T's narrowing is refused; its base trait B's stands. Twenty lines.
    const std::string trait_refused_base_trait = types +
                                                 "trait B:\n    v becomes Q2\ntrait T is B:\n    v becomes R\nC0:\n    "
                                                 "v is Q1\nC4 is C0:\n    with T\nC5 is C4:\n    v is S\n";
    // C2's narrowing is refused. Fourteen lines.
    const std::string refused_below = types + "C1:\n    v is Q1\nC2 is C1:\n    v becomes R\n";
    // T's narrowing is refused in C2. Sixteen lines.
    const std::string trait_refused_below = types +
                                            "trait T:\n    v becomes R\nC1:\n    v is Q1\nC2 is C1:\n    with T\n";
    expectLoads({
        // Past a refused redeclaration and a trait's refused narrowing below it,
        // the read meets the first declaration: the refused lines declare nothing.
        {"AHolderReadPastATraitsRefusedNarrowingAndARefusedRedeclaration",
         {{"Car/car.kelvo", (trait_refused + "Main:\n    d is C5\n    e is Real: d.v.y\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}},"e":1})"},
        {"AHolderReadOfTheRefusedRedeclarationsMemberIsNotFound",
         {{"Car/car.kelvo", (trait_refused + "Main:\n    d is C5\n    e is Real: d.v.w\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"},
          {20004, 21, 20, "Car/car.kelvo", "w"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}}})"},
        {"ANarrowerRefusedRedeclarationsMemberIsNotFound",
         {{"Car/car.kelvo", (types + "trait T:\n    v becomes R\nC0:\n    v is Q1\nC4 is C0:\n    with T\nC5 is C4:\n  "
                                     "  v is Q2\nMain:\n    d is C5\n    e is Real: d.v.z\n")
                                .c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"},
          {20004, 21, 20, "Car/car.kelvo", "z"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}}})"},
        {"AReadThroughTwoHoldersPastATraitsRefusedNarrowing",
         {{"Car/car.kelvo", (trait_refused + "K:\n    h is C5\nMain:\n    k is K\n    e is Real: k.h.v.y\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","k":{"__name":"Main.k","h":{"__name":"Main.k.h","v":{"__name":"Main.k.h.v","x":0,"y":1}}},"e":1})"},
        {"AReadInTheModelPastATraitsRefusedNarrowingAndARefusedRedeclaration",
         {{"Car/car.kelvo", (trait_refused + "Main is C5:\n    e is Real: v.y\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        {"AReadThroughThisPastATraitsRefusedNarrowing",
         {{"Car/car.kelvo", (trait_refused + "Main is C5:\n    e is Real: this.v.y\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        {"AWholeValueReadPastATraitsRefusedNarrowing",
         {{"Car/car.kelvo", (trait_refused + "Main is C5:\n    q is Q1: v\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"q":{"__name":"Main.v","x":0,"y":1}})"},
        {"AHolderReadFromAnotherFilePastATraitsRefusedNarrowing",
         {{"Car/held.kelvo", trait_refused.c_str()}, {"Car/car.kelvo", "Main:\n    d is C5\n    e is Real: d.v.y\n"}},
         "Main",
         {{20005, 12, 15, "Car/held.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20006, 18, 5, "Car/held.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}},"e":1})"},
        // A trait's kept narrowing stands past a refused redeclaration; past a
        // trait's refused narrowing, its base trait's narrowing stands.
        {"AKeptTraitNarrowingStandsPastARefusedRedeclaration",
         {{"Car/car.kelvo", (types + "trait T:\n    v becomes Q2\nC0:\n    v is Q1\nC4 is C0:\n    with T\nC5 is C4:\n "
                                     "   v is S\nMain:\n    d is C5\n    e is Real: d.v.z\n")
                                .c_str()}},
         "Main",
         {{20006, 18, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1,"z":2}},"e":2})"},
        {"AHolderReadKeepsTheBaseTraitsNarrowingPastTheTraitsRefusedOne",
         {{"Car/car.kelvo", (trait_refused_base_trait + "Main:\n    d is C5\n    e is Real: d.v.z\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q2"},
          {20006, 20, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1,"z":2}},"e":2})"},
        {"AReadInTheModelKeepsTheBaseTraitsNarrowingPastTheTraitsRefusedOne",
         {{"Car/car.kelvo", (trait_refused_base_trait + "Main is C5:\n    e is Real: v.z\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q2"},
          {20006, 20, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2},"e":2})"},
        // A model's refused narrowing, or a trait's refused in its taking, narrows
        // nothing for the reads below it, in the model, its derived models, the
        // traits they take and their holders.
        {"AReadInAModelBelowARefusedNarrowing",
         {{"Car/car.kelvo", (refused_below + "C3 is C2:\n    e is Real: v.y\nMain is C3:\n    k is Int: 1\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1,"k":1})"},
        {"AReadInAModelBelowATraitsRefusedNarrowing",
         {{"Car/car.kelvo",
           (trait_refused_below + "C3 is C2:\n    e is Real: v.y\nMain is C3:\n    k is Int: 1\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1,"k":1})"},
        {"AReadInTheModelOverABaseWithARefusedNarrowing",
         {{"Car/car.kelvo", (refused_below + "Main is C2:\n    e is Real: v.y\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        {"AReadInATraitBodyPastItsTakersRefusedNarrowing",
         {{"Car/car.kelvo", (refused_below + "trait U:\n    e is Real: v.y\nMain is C2:\n    with U\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        {"AReadOfTheRefusedNarrowingsMemberIsNotFound",
         {{"Car/car.kelvo", (refused_below + "C3 is C2:\n    e is Real: v.r\nMain is C3:\n    k is Int: 1\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"},
          {20004, 16, 18, "Car/car.kelvo", "r"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"k":1})"},
        {"AHolderReadPastTheModelsRefusedNarrowing",
         {{"Car/car.kelvo", (refused_below + "Main:\n    d is C2\n    e is Real: d.v.y\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}},"e":1})"},
        {"AHolderReadOfAModelBelowARefusedNarrowing",
         {{"Car/car.kelvo",
           (refused_below + "C3 is C2:\n    k is Int: 1\nMain:\n    d is C3\n    e is Real: d.v.y\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1},"k":1},"e":1})"},
        {"AHolderReadOfAModelBelowATraitsRefusedNarrowing",
         {{"Car/car.kelvo",
           (trait_refused_below + "C3 is C2:\n    k is Int: 1\nMain:\n    d is C3\n    e is Real: d.v.y\n").c_str()}},
         "Main",
         {{20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1},"k":1},"e":1})"},
        {"AReadThroughTwoHoldersPastARefusedNarrowing",
         {{"Car/car.kelvo", (refused_below + "K:\n    h is C2\nMain:\n    k is K\n    e is Real: k.h.v.y\n").c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","k":{"__name":"Main.k","h":{"__name":"Main.k.h","v":{"__name":"Main.k.h.v","x":0,"y":1}}},"e":1})"},
        // A read placed before the refused narrowing in the same body meets what
        // stands as well.
        {"AReadBeforeARefusedNarrowingInTheSameBody",
         {{"Car/car.kelvo", (types + "C1:\n    v is Q1\nMain is C1:\n    e is Real: v.y\n    v becomes R\n").c_str()}},
         "Main",
         {{20005, 15, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        {"AReadBeforeARefusedNarrowingAndAHoldersReadOfIt",
         {{"Car/car.kelvo", (types + "C1:\n    v is Q1\nC2 is C1:\n    e is Real: v.y\n    v becomes R\nMain:\n    d "
                                     "is C2\n    s is Real: d.e + d.v.y\n")
                                .c_str()}},
         "Main",
         {{20005, 15, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1},"e":1},"s":2})"},
        {"AReadInATraitBeforeItsOwnRefusedNarrowing",
         {{"Car/car.kelvo",
           (types + "trait T:\n    e is Real: v.y\n    v becomes R\nC1:\n    v is Q1\nMain is C1:\n    with T\n")
               .c_str()}},
         "Main",
         {{20005, 13, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1},"e":1})"},
        // A trait's line refused in its kept taking is not brought back by a
        // taking refused beside it (a trait sharing the base trait).
        {"AReadInATraitTakenBesideARefusedTakingOfItsDerivedTrait",
         {{"Car/car.kelvo",
           (types + "trait T0:\n    v becomes R\n    e0 is Real: v.z\ntrait T1 is T0:\n    g is Real: 1\nC0:\n    v is "
                    "Q2\nC1 is C0:\n    with T0\nMain is C1:\n    with T1\n    with T0\n")
               .c_str()}},
         "Main",
         {{20017, 21, 10, "Car/car.kelvo", ""},
          {20005, 12, 15, "Car/car.kelvo", "v becomes Car.R, which is no Car.Q2"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2},"e0":2})"},
        {"AReadAfterAHoldersRefusedDottedNarrowing",
         {{"Car/car.kelvo",
           (types + "C1:\n    v is Q1\nMain:\n    d is C1\n    d.v becomes R\n    e is Real: d.v.y\n").c_str()}},
         "Main",
         {{20005, 15, 17, "Car/car.kelvo", "d.v becomes Car.R, which is no Car.Q1"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1}},"e":1})"},
        {"AnIndexedReadPastARefusedNarrowingOfAnArray",
         {{"Car/car.kelvo",
           (types + "C1:\n    v is Real[]: [1, 2]\nC2 is C1:\n    v becomes R\nMain is C2:\n    e is Real: v[1]\n")
               .c_str()}},
         "Main",
         {{20005, 14, 15, "Car/car.kelvo", "v becomes Car.R, which is no Real[]"}},
         R"({"__name":"Main","v":[1,2],"e":2})"},
    });
}

// A taking refused as sharing a base trait declares nothing where a kept
// line declares the member: a write, dotted, in a block, in a derived model
// or from another file, meets the kept line's type in any order of the
// `with` lines; a member only the refused taking declares is not written.
TEST(DiagnosticPlaces, WritesBesideARefusedTakingMeetTheKeptLine) {
    expectLoads({
        {"AHoldersDottedWrite",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\n    with U\nL3 is L0:\n    with T2\nMain:\n    h3 is L3\n    h3.x: "
           "7\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":7}})"},
        {"AHoldersBlockWrite",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\n    with U\nL3 is L0:\n    with T2\nMain:\n    h3 is L3:\n        "
           "x: 7\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":7}})"},
        {"ADerivedModelsWrite",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\n    with U\nL3 is L0:\n    with T2\nMain is L3:\n    x: 7\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","a":1,"x":7})"},
        {"AWriteWithTheWithLinesSwapped",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with U\n    with T1\nL3 is L0:\n    with T2\nMain:\n    h3 is L3\n    h3.x: "
           "7\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":7}})"},
        {"AWriteBelowAModelMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is Int: "
           "2\ntrait U:\n    x is N\nL0:\n    with T1\n    with U\nL3 is L0:\n    with T2\nMain:\n    h3 is L3\n    "
           "h3.x.n: 4\n    r is Int: h3.x.n\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":{"__name":"Main.h3.x","n":4}},"r":4})"},
        {"AWriteFromAnotherFile",
         {{"Car/held.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\n    with U\nL3 is L0:\n    with T2\n"},
          {"Car/car.kelvo", "Main:\n    h3 is L3\n    h3.x: 7\n"}},
         "Main",
         {{20017, 15, 10, "Car/held.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":7}})"},
        // The write goes nowhere: its one error at the write; the read of the
        // member is a fault of its own.
        {"AMemberOnlyTheRefusedTakingDeclaresIsNotWritten",
         {{"Car/car.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with "
           "T1\nMain:\n    h3 is L3\n    r is Int: h3.x\n    h3.x: 6\n"}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""},
          {20002, 12, 8, "Car/car.kelvo", "h3.x"},
          {30002, 11, 18, "Car/car.kelvo", "h3.x"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1}})"},
    });
}

// A held member's path that only a taking refused as sharing a base trait
// narrows is not narrowed: a read through it, from a holder, the model or
// two holders up, in any order of the `with` lines, meets the holder's type
// of the member, and a member only the refused type has is not found at
// analysis.
TEST(DiagnosticPlaces, ReadsThroughAPathOnlyARefusedTakingNarrowsMeetTheHoldersType) {
    expectLoads({
        {"AMemberOnlyTheRefusedTakingNarrowsIsNotFoundTATC2",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nH:\n    x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    "
           "with TA\n    with TC2\nMain:\n    m is M\n    r is Int: m.h.x.z3\n    s is Int: m.h.x.z0\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}, {20004, 21, 21, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}},"s":0})"},
        {"AMemberOnlyTheRefusedTakingNarrowsIsNotFoundTC2TA",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nH:\n    x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    "
           "with TC2\n    with TA\nMain:\n    m is M\n    r is Int: m.h.x.z3\n    s is Int: m.h.x.z0\n"}},
         "Main",
         {{20017, 17, 10, "Car/car.kelvo", ""}, {20004, 21, 21, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}},"s":0})"},
        {"AMemberOnlyTheRefusedTakingNarrowsIsNotFoundInTheModel",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nH:\n    x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    "
           "with TA\n    with TC2\n    r is Int: h.x.z3\n    s is Int: h.x.z0\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}, {20004, 19, 19, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}},"s":0}})"},
        {"AMemberOnlyTheRefusedTakingNarrowsThroughTwoHolders",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT2 is T1:\n    z2 is Int: 2\nT3 is T2:\n    z3 is Int: "
           "3\nH:\n    x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    "
           "with TA\n    with TC2\nK:\n    m is M\nMain:\n    k is K\n    r is Int: k.m.h.x.z3\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}, {20004, 23, 23, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","k":{"__name":"Main.k","m":{"__name":"Main.k.m","a":1,"h":{"__name":"Main.k.m.h","x":{"__name":"Main.k.m.h.x","z0":0}}}}})"},
    });
}

// A taking refused as sharing a base trait declares nothing for the models
// above it either: a kept taking further up declares the member, which
// holders read and derived models write, also from another file.
TEST(DiagnosticPlaces, AKeptTakingAboveARefusedOneDeclaresTheMember) {
    expectLoads({
        {"AKeptTakingAboveARefusedOneDeclaresTheMember",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\nLx is L0:\n    with T2\nL3 is Lx:\n    with U\nMain:\n    h3 is "
           "L3\n    r is Int: h3.x\n"}},
         "Main",
         {{20017, 14, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":5},"r":5})"},
        {"AKeptTakingAboveARefusedOneDeclaresTheMemberForAWrite",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\nLx is L0:\n    with T2\nL3 is Lx:\n    with U\nMain is L3:\n    x: "
           "8\n"}},
         "Main",
         {{20017, 14, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","a":1,"x":8})"},
        {"AKeptTakingAboveARefusedOneFromAnotherFile",
         {{"Car/lib.kelvo",
           "M:\n    q is Int: 1\nN:\n    n is Int: 3\ntrait T1:\n    a is Int: 1\ntrait T2 is T1:\n    x is N\ntrait "
           "U:\n    x is Int: 5\nL0:\n    with T1\nLx is L0:\n    with T2\n"},
          {"Car/car.kelvo", "L3 is Lx:\n    with U\nMain:\n    h3 is L3\n"}},
         "Main",
         {{20017, 14, 10, "Car/lib.kelvo", ""}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1,"x":5}})"},
    });
}

// A kept trait's narrowing of a held path beside a line of a taking refused
// as sharing a base trait is judged against what stands, not against the
// refused line's type, in any order of the `with` lines and from another
// file; a narrowing to a type that is none of the member's is still refused
// against the member's declaration.
TEST(DiagnosticPlaces, AKeptNarrowingBesideARefusedTakingsLineMeetsWhatStands) {
    expectLoads({
        {"AKeptTraitsNarrowingBesideARefusedTakingsLine",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x becomes T1\nM:\n    h is "
           "H\n    with TA\n    with TC2\n    with TK\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1}}}})"},
        {"WithTheWithLinesSwapped",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x becomes T1\nM:\n    h is "
           "H\n    with TK\n    with TC2\n    with TA\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1}}}})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x becomes T1\nM:\n    h is "
           "H\n    with TA\n    with TC2\n    with TK\n"},
          {"Car/car.kelvo", "Main:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/lib.kelvo", ""}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1}}}})"},
        {"ANarrowingToATypeThatIsNoneOfTheMembersIsRefusedAgainstTheDeclaration",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 4\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x becomes "
           "Q\nM:\n    h is H\n    with TA\n    with TC2\n    with TK\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""},
          {20005, 16, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
    });
}

// A write placed before a narrowing of the same body that is refused meets
// the member's type as it stands, dotted, in a block or through a holder, in
// a model's or a trait's body (a derived trait's, before or after the
// narrowing), and gives the member its value: the narrowing's one error is
// the only one, reported at its own line.
TEST(DiagnosticPlaces, AWriteBeforeARefusedNarrowingMeetsWhatStands) {
    expectLoads({
        {"ADottedWrite",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nB:\n    x is T0\nMain is B:\n    "
           "x.z0: 5\n    x becomes Q\n"}},
         "Main",
         {{20005, 11, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","x":{"__name":"Main.x","z0":5}})"},
        {"AWriteInABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nB:\n    x is T0\nMain is B:\n    x:\n        z0: 5\n    x "
           "becomes Q\n"}},
         "Main",
         {{20005, 10, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","x":{"__name":"Main.x","z0":5}})"},
        {"AWriteThroughAHolder",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\nB:\n    h is H\nMain is B:\n    h.x.z0: 5\n   "
           " h.x becomes Q\n    r is Int: h.x.z0\n"}},
         "Main",
         {{20005, 11, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":5}},"r":5})"},
        {"AWriteBeforeAndAWriteAfter",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nB:\n    x is T0\nMain is B:\n    "
           "x.z0: 5\n    x becomes Q\n    x.z0: 6\n"}},
         "Main",
         {{20005, 11, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"},
          {20007, 12, 7, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","x":{"__name":"Main.x","z0":5}})"},
        {"AWriteInADerivedTraitsBody",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\ntrait TA:\n    x is T0\ntrait TB is TA:\n    x.z0: 5\n    x "
           "becomes Q\nM:\n    with TB\nMain:\n    m is M\n"}},
         "Main",
         {{20005, 9, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z0":5}}})"},
        {"AWriteAfterTheNarrowingInADerivedTraitsBody",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\ntrait TA:\n    x is T0\ntrait TB is TA:\n    x becomes Q\n    "
           "x.z0: 5\nM:\n    with TB\nMain:\n    m is M\n"}},
         "Main",
         {{20005, 8, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z0":5}}})"},
        {"AWriteInATraitsBodyOverItsTakersBase",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nB:\n    x is T0\ntrait TB:\n    x.z0: 5\n    x becomes Q\nM is "
           "B:\n    with TB\nMain:\n    m is M\n"}},
         "Main",
         {{20005, 9, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","x":{"__name":"Main.m.x","z0":5}}})"},
    });
}

// A write through a held member's path that only a taking refused as
// sharing a base trait narrows meets the holder's type of the member: a
// member only the refused type has is not found, one error at the write, as
// a read of it is; from a holder, the model itself, two holders in blocks or
// another file.
TEST(DiagnosticPlaces, AWriteThroughAPathOnlyARefusedTakingNarrowsIsRefused) {
    expectLoads({
        {"AHoldersDottedWrite",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with TA\n    with "
           "TC2\nMain:\n    m is M\n    m.h.x.z3: 9\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""}, {20002, 19, 11, "Car/car.kelvo", "m.h.x.z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
        {"TheModelsOwnWrite",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with TA\n    with TC2\n    "
           "h.x.z3: 9\n    h.x.z0: 8\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""}, {20002, 17, 9, "Car/car.kelvo", "h.x.z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":8}}}})"},
        {"BlocksThroughTwoHolders",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with TC2\n    with "
           "TA\nK:\n    m is M\nMain:\n    k is K\n    k:\n        m.h.x:\n            z3: 9\n            z0: 8\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""}, {20002, 23, 13, "Car/car.kelvo", "z3"}},
         R"({"__name":"Main","k":{"__name":"Main.k","m":{"__name":"Main.k.m","a":1,"h":{"__name":"Main.k.m.h","x":{"__name":"Main.k.m.h.x","z0":8}}}}})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH:\n    x is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with TA\n    with TC2\n"},
          {"Car/car.kelvo", "Main:\n    m is M\n    m.h.x.z3: 9\n    m.h.x.z0: 8\n"}},
         "Main",
         {{20017, 16, 10, "Car/lib.kelvo", ""}, {20002, 3, 11, "Car/car.kelvo", "m.h.x.z3"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":8}}}})"},
    });
}

// A refused taking declares nothing: a write to a member only it declares,
// or below that member, is one error at the write at analysis, not a value
// missing at run time; dotted, in a holder's block, in a derived model or
// from another file. The other members keep their values.
TEST(DiagnosticPlaces, AWriteToAMemberOnlyARefusedTakingDeclaresIsRefused) {
    expectLoads({
        {"AHoldersDottedWrite",
         {{"Car/car.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with "
           "T1\nMain:\n    h3 is L3\n    h3.x: 6\n"}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""}, {20002, 11, 8, "Car/car.kelvo", "h3.x"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1}})"},
        {"AWriteBelowTheMember",
         {{"Car/car.kelvo",
           "N:\n    n is Int: 3\ntrait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is N\nL0:\n    with T0\nL3 is "
           "L0:\n    with T1\nMain:\n    h3 is L3\n    h3.x.n: 6\n"}},
         "Main",
         {{20017, 10, 10, "Car/car.kelvo", ""}, {20002, 13, 8, "Car/car.kelvo", "h3.x"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1}})"},
        {"ADerivedModelsWrite",
         {{"Car/car.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with "
           "T1\nMain is L3:\n    x: 6\n    a: 2\n"}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""}, {20002, 10, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","a":2})"},
        {"AHoldersBlock",
         {{"Car/car.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with "
           "T1\nMain:\n    h3 is L3:\n        x: 6\n        a: 2\n"}},
         "Main",
         {{20017, 8, 10, "Car/car.kelvo", ""}, {20002, 11, 9, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":2}})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "trait T0:\n    a is Int: 1\ntrait T1 is T0:\n    x is Int: 5\nL0:\n    with T0\nL3 is L0:\n    with T1\n"},
          {"Car/car.kelvo", "Main:\n    h3 is L3\n    h3.x: 6\n"}},
         "Main",
         {{20017, 8, 10, "Car/lib.kelvo", ""}, {20002, 3, 8, "Car/car.kelvo", "h3.x"}},
         R"({"__name":"Main","h3":{"__name":"Main.h3","a":1}})"},
    });
}

// The lines of the block of a narrowing refused as naming a type that is
// none of the member's write nothing: each is reported at its place, for the
// model's member, a holder's path and a trait's line, whether or not the
// refused type has the member.
TEST(DiagnosticPlaces, TheBlockOfANarrowingRefusedAsNoneOfTheMembersTypesIsReported) {
    expectLoads({
        {"TheModelsMember",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nB:\n    x is T0\nMain is B:\n    x becomes Q:\n        q: 4\n  "
           "      z0: 3\n"}},
         "Main",
         {{20005, 8, 15, "Car/car.kelvo", "x becomes Car.Q, which is no Car.T0"},
          {20002, 9, 9, "Car/car.kelvo", "q"},
          {20002, 10, 9, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","x":{"__name":"Main.x","z0":0}})"},
        {"AHoldersPath",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\nMain:\n    h is H\n    h.x becomes Q:\n       "
           " q: 4\n        z0: 3\n"}},
         "Main",
         {{20005, 9, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20002, 10, 9, "Car/car.kelvo", "q"},
          {20002, 11, 9, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0}}})"},
        {"ATraitsLine",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TK:\n    h.x becomes Q:\n        q: "
           "4\nM:\n    h is H\n    with TK\nMain:\n    m is M\n"}},
         "Main",
         {{20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20002, 9, 9, "Car/car.kelvo", "q"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
    });
}
// The lines of the block of a line refused as declaring its member again
// write nothing: each is reported at its place, on the roads of a model's
// own line over its base's or its trait's and of a holder's block or dotted
// line, of a model's or a trait's second line in one body, of a trait's
// line over its taker's base or beside another trait (from another file or
// bundle, or through a base trait), whether or not the first declaration's
// type has the member; a line of the block refused for a fault of its own is
// not reported again, and a dotted line after the refused one writes the
// first declaration's member.
TEST(DiagnosticPlaces, LinesInTheBlockOfARefusedDeclarationAreReported) {
    expectLoads({
        // A line the parser reported keeps its one error.
        {"ALineThatDidNotParseInTheBlockIsNotReportedAgain",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nMain:\n    v is P\n    v is "
           "Q2:\n        def f() is Real: 1\n        y 4\n        z: 8\n"}},
         "Main",
         {{10012, 10, 13, "Car/car.kelvo", ""},
          {10012, 11, 11, "Car/car.kelvo", ""},
          {20006, 9, 5, "Car/car.kelvo", "v"},
          {20002, 12, 9, "Car/car.kelvo", "z"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"AWriteInTheBlockOfARefusedOwnLineIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain is X:\n    m is N:\n  "
           "      q: 4\n"}},
         "Main",
         {{20002, 11, 9, "Car/car.kelvo", "q"}, {20006, 10, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":1}})"},
        {"AWriteOfNoMemberOfTheFirstTypeIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain is X:\n    m is N:\n  "
           "      n: 4\n"}},
         "Main",
         {{20002, 11, 9, "Car/car.kelvo", "n"}, {20006, 10, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":1}})"},
        {"AWriteInTheBlockOfARefusedLineOverABaseOfTheBaseIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nY is X:\n    k is Int: "
           "0\nMain is Y:\n    m is N:\n        q: 4\n        n: 5\n"}},
         "Main",
         {{20002, 13, 9, "Car/car.kelvo", "q"},
          {20002, 14, 9, "Car/car.kelvo", "n"},
          {20006, 12, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":1},"k":0})"},
        {"AWriteInTheBlockOfALineRedeclaringWithTheSameTypeIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain is X:\n    m is M:\n  "
           "      q: 4\n"}},
         "Main",
         {{20002, 11, 9, "Car/car.kelvo", "q"}, {20006, 10, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":1}})"},
        {"AWriteInTheBlockOfAnOwnLineRefusedOverATraitIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\ntrait X:\n    m is M\nMain:\n    with X\n  "
           "  m is N:\n        q: 4\n"}},
         "Main",
         {{20002, 12, 9, "Car/car.kelvo", "q"}, {20006, 11, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":1}})"},
        {"AWriteInAHoldersRefusedBlockIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain:\n    h is X:\n       "
           " m is N:\n            q: 6\n"}},
         "Main",
         {{20006, 11, 9, "Car/car.kelvo", "h.m"}, {20002, 12, 13, "Car/car.kelvo", "q"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}}})"},
        {"AWriteOfNoMemberInAHoldersRefusedBlockIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain:\n    h is X:\n       "
           " m is N:\n            n: 6\n"}},
         "Main",
         {{20002, 12, 13, "Car/car.kelvo", "n"}, {20006, 11, 9, "Car/car.kelvo", "h.m"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}}})"},
        {"AWriteInTheBlockOfAHoldersRefusedDottedLineIsReported",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain:\n    h is X\n    h.m "
           "is N:\n        q: 6\n"}},
         "Main",
         {{20006, 11, 7, "Car/car.kelvo", "h.m"}, {20002, 12, 9, "Car/car.kelvo", "q"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","q":1}}})"},
        {"ADottedWriteAfterARefusedOwnLineMeetsTheFirstType",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2:\n    q is Int: 2\nN:\n    n is Int: 3\nX:\n    m is M\nMain is X:\n    m is N\n   "
           " m.q: 4\n"}},
         "Main",
         {{20006, 10, 5, "Car/car.kelvo", "m"}},
         R"({"__name":"Main","m":{"__name":"Main.m","q":4}})"},
        {"AWriteInTheBlockOfAModelsOwnSecondLineIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nMain:\n    v is P\n    v is "
           "Q2:\n        z: 7\n        x: 8\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"},
          {20002, 10, 9, "Car/car.kelvo", "z"},
          {20002, 11, 9, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"AWriteInTheBlockOfATraitsSecondLineIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v is P\n    v is "
           "Q2:\n        z: 7\nMain:\n    with T\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}, {20002, 10, 9, "Car/car.kelvo", "z"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"AWriteInTheBlockOfATraitsLineOverTheTakersBaseIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v becomes Q2\n   "
           " v is Q2:\n        y: 7\nB:\n    v is P\nMain is B:\n    with T\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}, {20002, 10, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2}})"},
        {"AWriteInTheBlockOfATraitsPlainLineOverTheTakersBaseIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v is Q2:\n       "
           " y: 7\nB:\n    v is P\nMain is B:\n    with T\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "v"}, {20002, 9, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"AWriteInTheBlockOfATraitsLineBesideAnotherTraitIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v becomes Q2\n   "
           " v is Q2:\n        y: 7\ntrait S:\n    v is P\nMain:\n    with S\n    with T\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}, {20002, 10, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2}})"},
        {"AWriteInTheBlockOfATraitsPlainLineBesideAnotherTraitIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v is Q2:\n       "
           " y: 7\ntrait S:\n    v is P\nMain:\n    with S\n    with T\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "v"}, {20002, 9, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"TheFirstTraitsBlockWritesBesideALaterTraitsRefusedLine",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v becomes Q2\n   "
           " v is Q2:\n        y: 7\ntrait S:\n    v is P\nMain:\n    with T\n    with S\n"}},
         "Main",
         {{20006, 12, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"z":2,"y":7}})"},
        {"AWriteInTheBlockOfABaseTraitsLineOverTheTakersBaseIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v becomes Q2\n   "
           " v is Q2:\n        y: 7\ntrait T2 is T:\n    k is Int: 3\nB:\n    v is P\nMain is B:\n    with T2\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}, {20002, 10, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2},"k":3})"},
        {"AWriteInTheBlockOfATraitOfAnotherFileOverTheTakersBaseIsReported",
         {{"Car/t.kelvo", "trait T:\n    v becomes Q2\n    v is Q2:\n        y: 7\n"},
          {"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nB:\n    v is P\nMain is B:\n   "
           " with T\n"}},
         "Main",
         {{20006, 3, 5, "Car/t.kelvo", "v"}, {20002, 4, 9, "Car/t.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":2}})"},
        {"AWriteInTheBlockOfATraitOfADependencyBesideAnotherTraitIsReported",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v becomes Q2\n   "
           " v is Q2:\n        y: 7\n"},
          {"App/app.kelvo", "trait S:\n    v is Lib.P\nMain:\n    with S\n    with Lib.T\n"}},
         "Main",
         {{20006, 9, 5, "Lib/lib.kelvo", "v"}, {20002, 10, 9, "Lib/lib.kelvo", "y"}},
         R"({"__name":"Main","v":{"__name":"Main.v","y":1,"z":2,"x":0}})"},
        {"AWriteInTheBlockOfAModelsOwnSecondLineOfAnotherBundleIsReported",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo", "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\n"},
          {"App/app.kelvo", "Main:\n    v is Lib.P\n    v is Lib.Q2:\n        z: 7\n"}},
         "Main",
         {{20006, 3, 5, "App/app.kelvo", "v"}, {20002, 4, 9, "App/app.kelvo", "z"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0}})"},
        {"AWriteInAHoldersBlockDeclaringItsMemberTwiceIsReported",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nL:\n    m is P\nMain:\n    h "
           "is L:\n        m is P\n        m is Q2:\n            x: 6\n"}},
         "Main",
         {{20006, 12, 9, "Car/car.kelvo", "h.m"}, {20002, 13, 13, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","h":{"__name":"Main.h","m":{"__name":"Main.h.m","x":0}}})"},
        {"ABlockTwoDeepOfAModelsOwnSecondLineIsReportedAtItsFirstLines",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nH:\n    w is P\nMain:\n    v "
           "is H\n    v is H:\n        w is Q2:\n            z: 7\n        w:\n            x: 5\n"}},
         "Main",
         {{20006, 11, 5, "Car/car.kelvo", "v"},
          {20002, 12, 9, "Car/car.kelvo", "w"},
          {20002, 14, 9, "Car/car.kelvo", "w"}},
         R"({"__name":"Main","v":{"__name":"Main.v","w":{"__name":"Main.v.w","x":0}}})"},
        {"ALineDeclaredTwiceInARefusedBlockIsReportedOnce",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nH:\n    w is P\nMain:\n    v "
           "is H\n    v is H:\n        w is P\n        w is P:\n            x: 5\n"}},
         "Main",
         {{20006, 11, 5, "Car/car.kelvo", "v"},
          {20006, 13, 9, "Car/car.kelvo", "v.w"},
          {20002, 14, 13, "Car/car.kelvo", "x"},
          {20002, 12, 9, "Car/car.kelvo", "w"}},
         R"({"__name":"Main","v":{"__name":"Main.v","w":{"__name":"Main.v.w","x":0}}})"},
        {"ADottedWriteAfterAModelsOwnSecondLineMeetsTheFirst",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nMain:\n    v is P\n    v is "
           "Q2\n    v.x: 7\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":7}})"},
        {"ADottedWriteAfterATraitsRefusedLineMeetsTheFirst",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v is Q2\n    "
           "v.y: 7\nB:\n    v is Q1\nMain is B:\n    with T\n"}},
         "Main",
         {{20006, 8, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":7}})"},
        {"TheModelsOwnFirstLineWritesItsBlock",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\nMain:\n    v is Q2:\n        "
           "z: 7\n"}},
         "Main",
         {},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"y":1,"z":7}})"},
        {"ATraitsLineOverTheTakersBaseOfTheSameTypeWritesItsBlock",
         {{"Car/car.kelvo",
           "P:\n    x is Int: 0\nQ1 is P:\n    y is Int: 1\nQ2 is Q1:\n    z is Int: 2\ntrait T:\n    v is Q2:\n       "
           " y: 7\nB:\n    v is Q2\nMain is B:\n    with T\n"}},
         "Main",
         {},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"z":2,"y":7}})"},

    });
}

// A read through a holder sees the type a trait of the held model (or of
// its base, or a base trait) narrows the model's member to, as the model's
// own reads do, at any depth of holders and from another file or bundle;
// the narrowing of a taking the analysis refused is not seen.
TEST(DiagnosticPlaces, ReadThroughAHolderSeesTheNarrowingATraitGivesTheModelsMember) {
    expectLoads({
        {"ReadThroughAHolder",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U:\n    "
           "a becomes P2\nM:\n    with U\n    a is P\nH:\n    h is M\n    q is Int: h.a.b.w2\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w2":2,"w":1}}},"q":2})"},
        {"ReadInsideTheModelAndThroughItsHolder",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U:\n    "
           "a becomes P2\nM:\n    with U\n    a is P\n    r is Int: a.b.w2\nH:\n    h is M\n    q is Int: h.r + "
           "h.a.b.w2\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w2":2,"w":1}},"r":2},"q":4})"},
        {"ReadThroughAHolderOfAHolder",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U:\n    "
           "a becomes P2\nM:\n    with U\n    a is P\nH:\n    h is M\nH2:\n    g is H\n    q is Int: g.h.a.b.w2\n"}},
         "H2",
         {},
         R"({"__name":"H2","g":{"__name":"H2.g","h":{"__name":"H2.g.h","a":{"__name":"H2.g.h.a","b":{"__name":"H2.g.h.a.b","w2":2,"w":1}}}},"q":2})"},
        {"NarrowedByTheBaseModelsTraitFromAnotherFile",
         {{"Car/trait.kelvo", "trait U:\n    a becomes P2\n"},
          {"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\nM0:\n    with "
           "U\n    a is P\nM is M0:\n    m is Int: 0\nH:\n    h is M\n    q is Int: h.a.b.w2\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w2":2,"w":1}},"m":0},"q":2})"},
        {"DottedNarrowingInTheTrait",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U:\n    "
           "a.b becomes Q2\nM:\n    with U\n    a is P\nH:\n    h is M\n    q is Int: h.a.b.w2\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w":1,"w2":2}}},"q":2})"},
        {"NarrowedByABaseTrait",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U0:\n   "
           " a becomes P2\ntrait U is U0:\n    u is Int: 0\nM:\n    with U\n    a is P\nH:\n    h is M:\n        "
           "a.b.w: 5\n    q is Int: h.a.b.w2 + h.a.b.w\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","u":0,"a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w2":2,"w":5}}},"q":7})"},
        {"NarrowingOfARefusedTakingIsNotSeen",
         {{"Car/car.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait T0:\n   "
           " t0 is Real: 0\ntrait T1 is T0:\n    a becomes P2\nM:\n    with T1\n    with T0\n    a is P\nH:\n    h is "
           "M\n    q is Int: h.a.b.w2\n    r is Int: h.a.b.w\n"}},
         "H",
         {{20017, 14, 10, "Car/car.kelvo", ""}, {20004, 19, 21, "Car/car.kelvo", "w2"}},
         R"({"__name":"H","h":{"__name":"H.h","t0":0,"a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w":1}}},"r":1})"},
        {"NarrowedInADependency",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/lib.kelvo",
           "P:\n    b is Q\nQ:\n    w is Int: 1\nQ2 is Q:\n    w2 is Int: 2\nP2 is P:\n    b becomes Q2\ntrait U:\n    "
           "a becomes P2\nM:\n    with U\n    a is P\n"},
          {"App/app.kelvo", "H:\n    h is Lib.M\n    q is Int: h.a.b.w2\n"}},
         "H",
         {},
         R"({"__name":"H","h":{"__name":"H.h","a":{"__name":"H.h.a","b":{"__name":"H.h.a.b","w2":2,"w":1}}},"q":2})"},
    });
}

// Trait chains taken beside other traits give one answer whatever the order
// of the `with` lines: a base trait's narrowing meets the other traits' as
// its derived trait's does, so that a refused line's type is never the
// member's; the errors of the traits' lines are listed in the order of the
// text; and the loaded model's JSON, member order included, is the same.
TEST(DiagnosticPlaces, TraitChainsBesideOtherTraitsGiveOneAnswerInEveryOrder) {
    const char* const types =
        "L:\n    v is Int: 1\nL1 is L:\n    w is Int: 2\nL2 is L1:\n    u is Int: 3\nLs is L:\n    s is Int: 4\n"
        "Q:\n    c is L\nQ2 is Q:\n    c becomes L2\nP:\n    b is Q\nP2 is P:\n    b.c becomes L2\n"
        "X1 is P:\n    x1 is Int: 11\nL3 is Ls:\n    t is Int: 5\nQ3 is Q:\n    c becomes Ls\nQ4 is Q:\n    e is Int: "
        "6\n";
    // Lines 1 to 6: a chain whose base trait's narrowing clashes with
    // another trait's earlier narrowing.
    const std::string clash_below_chain =
        "trait V2:\n    a.b becomes Q3\ntrait U0:\n    a.b becomes Q2\ntrait U2 is V2:\n    a.b becomes Q3\n";
    struct Case {
        const char* name;
        // The text of Car/car.kelvo with `{}` where the `with` lines stand.
        std::string text;
        const char* model;
        // The `with` lines, taken in every order.
        std::vector<const char*> withs;
        // The errors: code, file, line, column and text.
        std::vector<std::tuple<error_code_t, const char*, line_t, col_t, const char*>> errors;
        const char* json;  // uuids and type lists left out
        // Further files of the bundle.
        std::vector<std::pair<const char*, const char*>> files = {};
    };
    const char* const q3_q2 = "a.b becomes Car.Q3, which is no Car.Q2";
    const char* const l3_l1 = "a.b.c becomes Car.L3, which is no Car.L1";
    const char* const l1_q3 = "a.b.c becomes Car.L1 but Car.Q3 gives it type Car.Ls";
    const char* const l1_members =
        R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","v":1,"w":2}}}})";
    const char* const q2_members =
        R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","v":1,"w":2,"u":3}}}})";
    // Lines 1 to 15: trait chains whose lines are met trait by trait in
    // another order than that of the text.
    const char* const base_traits =
        "trait V0:\n    a.b becomes Q\ntrait V1:\n    a.b becomes Q2\ntrait V2:\n    a.b becomes Q3\ntrait V3:\n    "
        "a.b becomes Q\n";
    const char* const derived_traits =
        "trait U0 is V0:\n    a.b.c becomes L3\n    a.b.c.v: 25\ntrait U1:\n    a becomes X1\ntrait U2 is V2:\n    "
        "a.b.c becomes L1\n";
    const std::string chains_out_of_text_order = std::string(base_traits) + derived_traits;
    const char* const chains_json =
        R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","s":4,"t":5,"v":25}}}})";
    const std::vector<std::tuple<error_code_t, const char*, line_t, col_t, const char*>> chains_errors{
        {20005, "Car/car.kelvo", 6, 17, "a.b.c becomes Car.L3 but Car.Q3 gives it type Car.Ls"},
        {20005, "Car/car.kelvo", 13, 15, "a.b.c becomes Car.L3 but Car.X1 gives it type Car.L"},
        {20005, "Car/car.kelvo", 15, 19, "a.b.c becomes Car.L1, which is no Car.L3"}};
    // Lines 1 to 8: a holder, two traits narrowing its member to one type,
    // and a trait based on one of them narrowing it to a type apart.
    const std::string r1_traits =
        "H:\n    x is L\ntrait TD:\n    h.x becomes L1\ntrait TC:\n    h.x becomes L1\ntrait TC2 is TC:\n    h.x "
        "becomes Ls\n";
    const char* const ls_l1 = "h.x becomes Car.Ls, which is no Car.L1";
    const char* const r1_json = R"({"__name":"D","h":{"__name":"D.h","x":{"__name":"D.h.x","v":1,"w":2}}})";
    const Case cases[] = {
        {"BaseTraitsLineClashesWithAnotherTraitsLine",
         clash_below_chain + "D:\n    a is P\n{}",
         "D",
         {"U0", "U2"},
         {{20005, "Car/car.kelvo", 2, 17, q3_q2}, {20005, "Car/car.kelvo", 6, 17, q3_q2}},
         q2_members},
        {"MemberDeclaredInABase",
         clash_below_chain + "B:\n    a is P\nD is B:\n{}",
         "D",
         {"U0", "U2"},
         {{20005, "Car/car.kelvo", 2, 17, q3_q2}, {20005, "Car/car.kelvo", 6, 17, q3_q2}},
         q2_members},
        {"BaseTraitsLineInABlock",
         "trait V2:\n    a:\n        b becomes Q3\ntrait U0:\n    a.b becomes Q2\ntrait U2 is V2:\n    a.b becomes "
         "Q3\nD:\n    a is P\n{}",
         "D",
         {"U0", "U2"},
         {{20005, "Car/car.kelvo", 3, 19, q3_q2}, {20005, "Car/car.kelvo", 7, 17, q3_q2}},
         q2_members},
        {"HoldersPath",
         "H:\n    a is P\ntrait V2:\n    h.a.b becomes Q3\ntrait U0:\n    h.a.b becomes Q2\ntrait U2 is V2:\n    h.a.b "
         "becomes Q3\nD:\n    h is H\n{}",
         "D",
         {"U0", "U2"},
         {{20005, "Car/car.kelvo", 4, 19, "h.a.b becomes Car.Q3, which is no Car.Q2"},
          {20005, "Car/car.kelvo", 8, 19, "h.a.b becomes Car.Q3, which is no Car.Q2"}},
         R"({"__name":"D","h":{"__name":"D.h","a":{"__name":"D.h.a","b":{"__name":"D.h.a.b","c":{"__name":"D.h.a.b.c","v":1,"w":2,"u":3}}}}})"},
        // Without the derived trait's own line the base trait's earlier
        // line stands and the other trait's is the fault.
        {"BaseTraitsLineAlone",
         "trait V2:\n    a.b becomes Q3\ntrait U0:\n    a.b becomes Q2\ntrait U2 is V2:\n    z is Int: 1\nD:\n    a is "
         "P\n{}",
         "D",
         {"U0", "U2"},
         {{20005, "Car/car.kelvo", 4, 17, "a.b becomes Car.Q2, which is no Car.Q3"}},
         R"({"__name":"D","z":1,"a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","v":1,"s":4}}}})"},
        {"TwoChainsAndAWiderTrait",
         "trait V0:\n    a.b becomes Q\ntrait V2:\n    a.b becomes Q3\ntrait U0 is V0:\n    a.b becomes Q2\ntrait "
         "U1:\n    a.b becomes Q\ntrait U2 is V2:\n    a.b becomes Q3\nD:\n    a is P\n{}",
         "D",
         {"U0", "U1", "U2"},
         {{20005, "Car/car.kelvo", 4, 17, q3_q2}, {20005, "Car/car.kelvo", 10, 17, q3_q2}},
         q2_members},
        // A derived trait's line that is no narrowing of its base trait's
        // is the chain's fault: the base trait's line stands for the chain
        // beside the other traits' lines, in the order of the text.
        {"DerivedTraitsLineClashesWithItsBaseTraitsBesideAnotherTrait",
         "trait V2:\n    a.b becomes Q3\ntrait U2 is V2:\n    a.b becomes Q2\ntrait U3:\n    a.b becomes Q2\nD:\n    a "
         "is P\n{}",
         "D",
         {"U2", "U3"},
         {{20005, "Car/car.kelvo", 4, 17, "a.b becomes Car.Q2, which is no Car.Q3"},
          {20005, "Car/car.kelvo", 6, 17, "a.b becomes Car.Q2, which is no Car.Q3"}},
         R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","v":1,"s":4}}}})"},
        {"BaseTraitsLineRefusedLeavesItsDerivedTraitsLine",
         "trait U3:\n    a.b becomes Q2\ntrait V2:\n    a.b becomes Q3\ntrait U2 is V2:\n    a.b becomes Q2\nD:\n    a "
         "is P\n{}",
         "D",
         {"U2", "U3"},
         {{20005, "Car/car.kelvo", 4, 17, q3_q2}},
         q2_members},
        {"ErrorsOfChainsInTextOrder",
         chains_out_of_text_order + "D:\n    a is P\n{}",
         "D",
         {"U0", "U1", "U2"},
         chains_errors,
         chains_json},
        {"ErrorsOfChainsInTextOrderMemberDeclaredInABase",
         chains_out_of_text_order + "B:\n    a is P\nD is B:\n{}",
         "D",
         {"U0", "U1", "U2"},
         chains_errors,
         chains_json},
        // The base traits in a file before the derived traits' by name, then
        // after it: the errors of each file come together.
        {"ErrorsOfChainsInTwoFiles",
         "D:\n    a is P\n{}",
         "D",
         {"U0", "U1", "U2"},
         {{20005, "Car/a.kelvo", 6, 17, "a.b.c becomes Car.L3 but Car.Q3 gives it type Car.Ls"},
          {20005, "Car/t.kelvo", 5, 15, "a.b.c becomes Car.L3 but Car.X1 gives it type Car.L"},
          {20005, "Car/t.kelvo", 7, 19, "a.b.c becomes Car.L1, which is no Car.L3"}},
         chains_json,
         {{"Car/a.kelvo", base_traits}, {"Car/t.kelvo", derived_traits}}},
        {"ErrorsOfChainsInTwoFilesTheOtherWayRound",
         "D:\n    a is P\n{}",
         "D",
         {"U0", "U1", "U2"},
         {{20005, "Car/t.kelvo", 5, 15, "a.b.c becomes Car.L3 but Car.X1 gives it type Car.L"},
          {20005, "Car/t.kelvo", 7, 19, "a.b.c becomes Car.L1, which is no Car.L3"},
          {20005, "Car/z.kelvo", 6, 17, "a.b.c becomes Car.L3 but Car.Q3 gives it type Car.Ls"}},
         chains_json,
         {{"Car/z.kelvo", base_traits}, {"Car/t.kelvo", derived_traits}}},
        // The members a trait's narrowing adds stand in the JSON in one
        // order, whichever trait is taken first: the branches the traits'
        // bodies grow follow the order the traits are declared in.
        {"NarrowingsOfTwoTraitsAtTwoDepths",
         "trait TA:\n    a.b.c becomes L1\ntrait TB:\n    a becomes P2\nD:\n    a is P\n{}",
         "D",
         {"TA", "TB"},
         {},
         R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","u":3,"v":1,"w":2}}}})"},
        {"NarrowingsOfTwoTraitsAtTwoDepthsDeclaredTheOtherWayRound",
         "trait TB:\n    a becomes P2\ntrait TA:\n    a.b.c becomes L1\nD:\n    a is P\n{}",
         "D",
         {"TA", "TB"},
         {},
         R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","c":{"__name":"D.a.b.c","v":1,"w":2,"u":3}}}})"},
        {"ValueBelowAMemberAnotherTraitNarrows",
         "trait TA:\n    a.b.c.v: 5\ntrait TB:\n    a.b becomes Q4\nD:\n    a is P\n{}",
         "D",
         {"TA", "TB"},
         {},
         R"({"__name":"D","a":{"__name":"D.a","b":{"__name":"D.a.b","e":6,"c":{"__name":"D.a.b.c","v":5}}}})"},
        {"MembersOfTraitsAndOfABaseTrait",
         "trait T1:\n    y is Int: 5\ntrait T2:\n    z is Int: 6\ntrait T3 is T1:\n    k is Int: 7\nD:\n    x is "
         "Int: 1\n{}",
         "D",
         {"T2", "T3"},
         {},
         R"({"__name":"D","y":5,"k":7,"z":6,"x":1})"},
        // A derived trait's line that is no narrowing of its base trait's is
        // refused against it when another trait's line agrees with the base
        // trait's: the member keeps their type (own member, a base's, in a
        // block, a path three names long, another file, a chain of three
        // traits, a holder model, a one-name path).
        {"DerivedTraitsLineNoNarrowingOfItsBaseTraitsBesideAnAgreeingTrait",
         r1_traits + "D:\n    h is H\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 8, 17, ls_l1}},
         r1_json},
        {"DerivedTraitsLineNoNarrowingMemberDeclaredInABase",
         r1_traits + "B:\n    h is H\nD is B:\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 8, 17, ls_l1}},
         r1_json},
        {"DerivedTraitsLineNoNarrowingInABlock",
         "H:\n    x is L\ntrait TD:\n    h.x becomes L1\ntrait TC:\n    h.x becomes L1\ntrait TC2 is TC:\n    h:\n"
         "        x becomes Ls\nD:\n    h is H\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 9, 19, ls_l1}},
         r1_json},
        {"DerivedTraitsLineNoNarrowingThreeNamePath",
         "H:\n    x is L\nG:\n    h is H\ntrait TD:\n    g.h.x becomes L1\ntrait TC:\n    g.h.x becomes L1\ntrait TC2 "
         "is TC:\n    g.h.x becomes Ls\nD:\n    g is G\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 10, 19, "g.h.x becomes Car.Ls, which is no Car.L1"}},
         R"({"__name":"D","g":{"__name":"D.g","h":{"__name":"D.g.h","x":{"__name":"D.g.h.x","v":1,"w":2}}}})"},
        {"DerivedTraitsLineNoNarrowingInAnotherFile",
         "H:\n    x is L\nD:\n    h is H\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/t.kelvo", 6, 17, ls_l1}},
         r1_json,
         {{"Car/t.kelvo",
           "trait TD:\n    h.x becomes L1\ntrait TC:\n    h.x becomes L1\ntrait TC2 is TC:\n    h.x becomes Ls\n"}}},
        {"DerivedTraitsLineNoNarrowingInAnotherBundle",
         "D:\n    h is Lib.H\n{}",
         "D",
         {"Lib.TC2", "Lib.TD"},
         {{20005, "Lib/t.kelvo", 14, 17, "h.x becomes Lib.Ls, which is no Lib.L1"}},
         r1_json,
         {{"Car/config.kelvo",
           "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n"},
          {"Lib/config.kelvo",
           "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n"},
          {"Lib/t.kelvo",
           "L:\n    v is Int: 1\nL1 is L:\n    w is Int: 2\nLs is L:\n    s is Int: 4\nH:\n    x is L\ntrait TD:\n    "
           "h.x "
           "becomes L1\ntrait TC:\n    h.x becomes L1\ntrait TC2 is TC:\n    h.x becomes Ls\n"}}},
        {"DerivedTraitsLineNoNarrowingChainOfThree",
         "H:\n    x is L\ntrait TD:\n    h.x becomes L1\ntrait TC0:\n    h.x becomes L1\ntrait TC is TC0:\n    k is "
         "Int: 1\ntrait TC2 is TC:\n    h.x becomes Ls\nD:\n    h is H\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 10, 17, ls_l1}},
         R"({"__name":"D","k":1,"h":{"__name":"D.h","x":{"__name":"D.h.x","v":1,"w":2}}})"},
        {"DerivedTraitsLineNoNarrowingHolderModel",
         r1_traits + "D0:\n    h is H\n{}D:\n    d is D0\n",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 8, 17, ls_l1}},
         R"({"__name":"D","d":{"__name":"D.d","h":{"__name":"D.d.h","x":{"__name":"D.d.h.x","v":1,"w":2}}}})"},
        {"DerivedTraitsLineNoNarrowingOneNamePath",
         "trait TD:\n    x becomes L1\ntrait TC:\n    x becomes L1\ntrait TC2 is TC:\n    x becomes Ls\nD:\n    x is "
         "L\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 6, 15, "x becomes Car.Ls, which is no Car.L1"}},
         R"({"__name":"D","x":{"__name":"D.x","w":2,"v":1}})"},
        // The base trait's line refused against another trait's stands for
        // nothing: its derived trait's narrower line stands beside the other.
        {"BaseTraitsLineRefusedItsDerivedTraitsNarrowerLineStands",
         "trait TD:\n    x becomes L1\ntrait TC:\n    x becomes Ls\ntrait TC2 is TC:\n    x becomes L2\nB:\n    x is "
         "L\nD is B:\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 4, 15, "x becomes Car.Ls, which is no Car.L1"}},
         R"({"__name":"D","x":{"__name":"D.x","u":3,"v":1,"w":2}})"},
        {"BaseTraitsLineRefusedItsDerivedTraitsNarrowerLineStandsHoldersPath",
         "H:\n    x is L\ntrait TD:\n    h.x becomes L1\ntrait TC:\n    h.x becomes Ls\ntrait TC2 is TC:\n    h.x "
         "becomes L2\nD:\n    h is H\n{}",
         "D",
         {"TC2", "TD"},
         {{20005, "Car/car.kelvo", 6, 17, "h.x becomes Car.Ls, which is no Car.L1"}},
         R"({"__name":"D","h":{"__name":"D.h","x":{"__name":"D.h.x","v":1,"w":2,"u":3}}})"},
        // A trait narrowing a holder's path and, after it, the holder itself
        // to a type that the other trait's narrowing of the path refuses:
        // the path's narrowings clash in the order of the text, the holder's
        // narrowing is refused, whichever trait is bound first; dotted, in a
        // block, with a third trait, in a holder, with the traits in another file.
        {"HolderPathNarrowingsClashBesideAHolderNarrowingRefusedBelow",
         "trait U0:\n    a.b.c becomes L1\ntrait U1:\n    a.b.c becomes L3\n    a.b becomes Q3\nD:\n    a is P\n{}",
         "D",
         {"U0", "U1"},
         {{20005, "Car/car.kelvo", 4, 19, l3_l1}, {20005, "Car/car.kelvo", 5, 17, l1_q3}},
         l1_members},
        {"HolderPathNarrowingsClashBesideAHolderNarrowingRefusedBelowInABlock",
         "trait U0:\n    a.b.c becomes L1\ntrait U1:\n    a.b:\n        c becomes L3\n    a.b becomes Q3\nD:\n    a "
         "is P\n{}",
         "D",
         {"U0", "U1"},
         {{20005, "Car/car.kelvo", 5, 19, l3_l1}, {20005, "Car/car.kelvo", 6, 17, l1_q3}},
         l1_members},
        {"HolderPathNarrowingsClashBesideAHolderNarrowingRefusedBelowThreeTraits",
         "trait U0:\n    a:\n        b.c becomes L1\ntrait U1:\n    a.b.c becomes L3\n    a.b becomes Q3\ntrait "
         "U2:\n    a.b becomes Q3\nD:\n    a is P\n{}",
         "D",
         {"U0", "U1", "U2"},
         {{20005, "Car/car.kelvo", 5, 19, l3_l1},
          {20005, "Car/car.kelvo", 6, 17, l1_q3},
          {20005, "Car/car.kelvo", 8, 17, l1_q3}},
         l1_members},
        {"HolderPathNarrowingsClashBesideAHolderNarrowingRefusedBelowInAHolder",
         "trait U0:\n    a.b.c becomes L1\ntrait U1:\n    a.b.c becomes L3\n    a.b becomes Q3\nK:\n    a is "
         "P\n{}D:\n    k is K\n",
         "D",
         {"U0", "U1"},
         {{20005, "Car/car.kelvo", 4, 19, l3_l1}, {20005, "Car/car.kelvo", 5, 17, l1_q3}},
         R"({"__name":"D","k":{"__name":"D.k","a":{"__name":"D.k.a","b":{"__name":"D.k.a.b","c":{"__name":"D.k.a.b.c","v":1,"w":2}}}}})"},
        {"HolderPathNarrowingsClashBesideAHolderNarrowingRefusedBelowTraitsInAnotherFile",
         "D:\n    a is P\n{}",
         "D",
         {"U0", "U1"},
         {{20005, "Car/traits.kelvo", 4, 19, l3_l1}, {20005, "Car/traits.kelvo", 5, 17, l1_q3}},
         l1_members,
         {{"Car/traits.kelvo",
           "trait U0:\n    a.b.c becomes L1\ntrait U1:\n    a.b.c becomes L3\n    a.b becomes Q3\n"}}},
    };
    static const std::regex bookkeeping("\"__(uuid|type_list)\":(\"[^\"]*\"|\\[[^\\]]*\\]),?");
    for (const Case& c : cases) {
        std::vector<std::size_t> order(c.withs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::string withs;
            for (std::size_t i : order) withs += std::string("    with ") + c.withs[i] + "\n";
            std::string text = c.text;
            text.replace(text.find("{}"), 2, withs);
            SCOPED_TRACE(std::string(c.name) + ":\n" + text);
            ScratchDir dir;
            dir.write("Car/config.kelvo", car_config);
            dir.write("Car/types.kelvo", types);
            for (const auto& [file, file_text] : c.files) {
                dir.write(file, file_text);
            }
            dir.write("Car/car.kelvo", text);
            KelvoContext context({dir.root.string()});
            auto root = loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string(c.model), context);
            std::vector<ErrorAt> expected;
            for (const auto& [code, file, line, column, message] : c.errors) {
                expected.push_back({code, line, column, (dir.root / file).string()});
            }
            ASSERT_EQ(errorsOf(context.getErrors()), expected);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(parameterOf(context.getErrors()[i]), std::get<4>(c.errors[i]));
            }
            ASSERT_TRUE(root);
            EXPECT_EQ(std::regex_replace(root->toJson(true), bookkeeping, ""), c.json);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// A narrowing that is refused stands for nothing. One that narrows nothing
// (nothing declared the member before it) is its one error, and the `is`
// line after it declares the member: in one model, one trait, a base trait
// and the trait based on it, a base model and the model based on it, with
// the lines in two files, for an object or a value; a line declaring the
// member before the narrowing, or past a base that declares it, is still
// refused. A trait's narrowing to a type that is none of the member's is
// refused against the member's declaration and the other traits' narrowings
// meet the declaration, for a member and for a holder's path, in any order
// of the `with` lines, with the traits in another file: the member takes the
// narrowest type and a read through it finds it. A model's own refused
// narrowing of a holder's path three names long leaves a trait's valid
// narrowing of it standing, dotted or in blocks, before or after the `with`.
TEST(DiagnosticPlaces, ARefusedNarrowingStandsForNothingOnEveryRoad) {
    expectLoads({
        // A valid narrowing followed by a refused declaration of the member
        // keeps narrowing it, for the model's own lines and its holders.
        {"ValidNarrowingThenRefusedDeclarationHolderWrites",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nQ3 is Q2:\n    w is Real: "
           "3\n"
           "N is Q1:\n    o is Real: 9\nC0:\n    v is P\n"
           "C2 is C0:\n    v becomes Q2\n    v is Q2\nMain:\n    d1 is C2\n    d1.v.y: 6\n"}},
         "Main",
         {{20006, 15, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0,"z":2,"y":6}}})"},
        {"ValidNarrowingThenRefusedDeclarationOwnLines",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nQ3 is Q2:\n    w is Real: "
           "3\n"
           "N is Q1:\n    o is Real: 9\nC0:\n    v is P\n"
           "Main is C0:\n    v becomes Q2\n    v.y: 4\n    v is Q2\n    e is Real: v.y\n"}},
         "Main",
         {{20006, 16, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","x":0,"z":2,"y":4},"e":4})"},
        {"ValidNarrowingThenRefusedWiderDeclarationHolderNarrows",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nQ3 is Q2:\n    w is Real: "
           "3\n"
           "N is Q1:\n    o is Real: 9\nC0:\n    v is P\n"
           "C1 is C0:\n    v becomes Q3\n    v is Q1\nMain:\n    d is C1\n    d.v becomes N\n"}},
         "Main",
         {{20005, 18, 17, "Car/car.kelvo", "d.v becomes Car.N, which is no Car.Q3"},
          {20006, 15, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1,"z":2,"w":3}}})"},
        // A trait narrowing a member and declaring it after: where the model
        // taking it on declares the member (its own line, a base's, another
        // trait's), the narrowing narrows it and the trait's `is` line is the
        // one declaring it again, for each taking apart.
        {"TraitNarrowsThenDeclaresTheTakersMember",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2\n"
           "C2:\n    v is P\n    with T\nMain:\n    d1 is C2\n    d1.v.y: 6\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","z":2,"x":0,"y":6}}})"},
        {"TraitNarrowsThenDeclaresTheTakersMemberReadAndWritten",
         {{"Car/trait.kelvo", "trait T:\n    v becomes Q2\n    v is Q2\n"},
          {"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "Main:\n    with T\n    v is P\n    v.y: 6\n    e is Real: v.z\n"}},
         "Main",
         {{20006, 3, 5, "Car/trait.kelvo", "v"}},
         R"({"__name":"Main","v":{"__name":"Main.v","z":2,"x":0,"y":6},"e":2})"},
        {"TraitNarrowsThenDeclaresTheBasesMember",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2\n"
           "C1:\n    v is P\nC2 is C1:\n    with T\nMain:\n    d1 is C2:\n        v.y: 6\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0,"z":2,"y":6}}})"},
        {"TraitNarrowsThenDeclaresAnotherTraitsMember",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2\n"
           "trait S:\n    v is P\nC2:\n    with S\n    with T\nMain:\n    d1 is C2\n    d1.v.y: 6\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0,"z":2,"y":6}}})"},
        // Each taking apart: a model that does not declare the member has the
        // narrowing narrow nothing and the `is` line declare it.
        {"TraitNarrowsThenDeclaresOneTakerDeclaringOneNot",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2\n"
           "C2:\n    v is P\n    with T\nC3:\n    with T\nMain:\n    d1 is C2\n    d1.v.y: 6\n    d3 is C3\n"
           "    d3.v.y: 7\n"}},
         "Main",
         {{20002, 8, 5, "Car/car.kelvo", "v"}, {20006, 9, 5, "Car/car.kelvo", "v"}},
         R"({"__name":"Main","d3":{"__name":"Main.d3","v":{"__name":"Main.d3.v","x":0,"z":2,"y":7}},"d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","z":2,"x":0,"y":6}}})"},
        // The lines of the refused declaration's block write nothing.
        {"TraitNarrowsThenDeclaresWithABlock",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2:\n        y: 4\nC2:\n    v is P\n    with T\nMain:\n    d1 is "
           "C2\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "v"}, {20002, 10, 9, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","y":1,"z":2,"x":0}}})"},
        // Of the same type, the trait's line declares nothing new.
        {"TraitNarrowsThenDeclaresTheTakersMemberAlike",
         {{"Car/car.kelvo",
           "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\n"
           "trait T:\n    v becomes Q2\n    v is Q2\n"
           "C2:\n    v is Q2\n    with T\nMain:\n    d1 is C2\n    d1.v.y: 6\n"}},
         "Main",
         {},
         R"({"__name":"Main","d1":{"__name":"Main.d1","v":{"__name":"Main.d1.v","x":0,"z":2,"y":6}}})"},
        // A base trait's narrowing of a member that only the trait based on
        // it declares narrows nothing, also where the model taking them on
        // narrows the member itself: the derived trait's line declares it,
        // and the model's narrowing narrows that line, before or after the
        // `with`, in the model or a holder, across three traits, with a block,
        // with the traits in another file.
        {"BaseTraitsNarrowingOfADerivedTraitsMemberTakerNarrows",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\n"
           "trait T0:\n    tm becomes M2\ntrait T2 is T0:\n    tm is M:\n        q: 5\n"
           "L1:\n    with T2\n    tm becomes M2\nMain:\n    h is L1\n"}},
         "Main",
         {{20002, 6, 5, "Car/car.kelvo", "tm"}},
         R"({"__name":"Main","h":{"__name":"Main.h","tm":{"__name":"Main.h.tm","q":5,"r":2}}})"},
        {"BaseTraitsNarrowingOfADerivedTraitsMemberTakerNarrowsFirst",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\n"
           "trait T0:\n    tm becomes M2\ntrait T2 is T0:\n    tm is M:\n        q: 5\n"
           "Main:\n    tm becomes M2\n    with T2\n    e is Int: tm.r\n"}},
         "Main",
         {{20002, 6, 5, "Car/car.kelvo", "tm"}},
         R"({"__name":"Main","tm":{"__name":"Main.tm","q":5,"r":2},"e":2})"},
        {"BaseTraitsNarrowingOfADerivedTraitsMemberTakerNarrowsThreeTraits",
         {{"Car/trait.kelvo",
           "trait T0:\n    tm becomes M2\ntrait T1 is T0:\n    z is Int: 0\ntrait T2 is T1:\n    tm is M:\n        q: "
           "5\n"},
          {"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\n"
           "L1:\n    with T2\n    tm becomes M2:\n        r: 7\nMain:\n    h is L1\n"}},
         "Main",
         {{20002, 2, 5, "Car/trait.kelvo", "tm"}},
         R"({"__name":"Main","h":{"__name":"Main.h","z":0,"tm":{"__name":"Main.h.tm","q":5,"r":7}}})"},
        {"ModelNarrowsThenDeclares",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\nL0:\n"
           "    tm2 becomes M2\n    tm2 is M\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20002, 8, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"OneTraitNarrowsThenDeclares",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait T2:\n    tm2 becomes M2\n    tm2 is M\nL0:\n    with T2\nMain:\n"
           "    h0 is L0\n"}},
         "Main",
         {{20002, 8, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"BaseTraitNarrowsDerivedTraitDeclares",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait T0:\n    tm2 becomes M2\ntrait T2 is T0:\n    tm2 is M\nL0:\n"
           "    with T2\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20002, 8, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"BaseTraitInAnotherFile",
         {{"Car/t.kelvo", "trait T0:\n    tm2 becomes M2\n"},
          {"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait T2 is T0:\n    tm2 is M\nL0:\n    with T2\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20002, 2, 5, "Car/t.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"ValueMember",
         {{"Car/car.kelvo",
           "trait T0:\n    x becomes Int\ntrait T2 is T0:\n    x is Int: 3\nL0:\n"
           "    with T2\nMain:\n    h0 is L0\n    y is Int: 1\n"}},
         "Main",
         {{20002, 2, 5, "Car/car.kelvo", "x"}},
         R"({"__name":"Main","y":1,"h0":{"__name":"Main.h0","x":3}})"},
        {"BaseModelNarrowsDerivedModelDeclares",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\nB:\n"
           "    tm2 becomes M2\nL0 is B:\n    tm2 is M\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20002, 8, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"DeclaredThenNarrowedInOneModel",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\nL0:\n"
           "    tm2 is M\n    tm2 becomes M2\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20006, 9, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"NarrowedAgainstABaseThenDeclared",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\nB:\n"
           "    tm2 is M\nL0 is B:\n    tm2 becomes M2\n    tm2 is M\nMain:\n"
           "    h0 is L0\n"}},
         "Main",
         {{20006, 11, 5, "Car/car.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1,"r":2}}})"},
        {"RefusedNarrowingT7T2T17T13",
         {{"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\ntrait T2:\n    x becomes E\ntrait T13:\n"
           "    x becomes D\ntrait T17:\n    x becomes D\ntrait T7:\n"
           "    n7 is Real: x.v\nBase:\n    x is A\nM is Base:\n    with T7\n"
           "    with T2\n    with T17\n    with T13\n"}},
         "M",
         {{20005, 10, 15, "Car/car.kelvo", "x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","x":{"__name":"M.x","v":1,"w":2,"d":4},"n7":1})"},
        {"RefusedNarrowingOfAHoldersPathT7T2T17T13",
         {{"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\nH:\n    x is A\ntrait T2:\n    h.x becomes E\n"
           "trait T13:\n    h.x becomes D\ntrait T17:\n    h.x becomes D\ntrait T7:\n"
           "    n7 is Real: h.x.v\nBase:\n    h is H\nM is Base:\n    with T7\n"
           "    with T2\n    with T17\n    with T13\n"}},
         "M",
         {{20005, 12, 17, "Car/car.kelvo", "h.x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","h":{"__name":"M.h","x":{"__name":"M.h.x","v":1,"w":2,"d":4}},"n7":1})"},
        {"RefusedNarrowingInAnotherFileT7T2T17T13",
         {{"Car/t.kelvo",
           "trait T2:\n    x becomes E\ntrait T13:\n    x becomes D\ntrait T17:\n"
           "    x becomes D\ntrait T7:\n    n7 is Real: x.v\n"},
          {"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\nBase:\n    x is A\nM is Base:\n    with T7\n"
           "    with T2\n    with T17\n    with T13\n"}},
         "M",
         {{20005, 2, 15, "Car/t.kelvo", "x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","x":{"__name":"M.x","v":1,"w":2,"d":4},"n7":1})"},
        {"RefusedNarrowingT13T7T2T17",
         {{"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\ntrait T2:\n    x becomes E\ntrait T13:\n"
           "    x becomes D\ntrait T17:\n    x becomes D\ntrait T7:\n"
           "    n7 is Real: x.v\nBase:\n    x is A\nM is Base:\n    with T13\n"
           "    with T7\n    with T2\n    with T17\n"}},
         "M",
         {{20005, 10, 15, "Car/car.kelvo", "x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","x":{"__name":"M.x","v":1,"w":2,"d":4},"n7":1})"},
        {"RefusedNarrowingOfAHoldersPathT13T7T2T17",
         {{"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\nH:\n    x is A\ntrait T2:\n    h.x becomes E\n"
           "trait T13:\n    h.x becomes D\ntrait T17:\n    h.x becomes D\ntrait T7:\n"
           "    n7 is Real: h.x.v\nBase:\n    h is H\nM is Base:\n    with T13\n"
           "    with T7\n    with T2\n    with T17\n"}},
         "M",
         {{20005, 12, 17, "Car/car.kelvo", "h.x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","h":{"__name":"M.h","x":{"__name":"M.h.x","v":1,"w":2,"d":4}},"n7":1})"},
        {"RefusedNarrowingInAnotherFileT13T7T2T17",
         {{"Car/t.kelvo",
           "trait T2:\n    x becomes E\ntrait T13:\n    x becomes D\ntrait T17:\n"
           "    x becomes D\ntrait T7:\n    n7 is Real: x.v\n"},
          {"Car/car.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\n"
           "E:\n    e is Real: 5\nBase:\n    x is A\nM is Base:\n    with T13\n"
           "    with T7\n    with T2\n    with T17\n"}},
         "M",
         {{20005, 2, 15, "Car/t.kelvo", "x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","x":{"__name":"M.x","v":1,"w":2,"d":4},"n7":1})"},
        {"DeeperHolderPathOwnRefusedAfter",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait U0:\n    g.h.tm1 becomes M2\nH:\n    tm1 is M\nG:\n    h is H\nMain:\n"
           "    g is G\n    with U0\n    g.h.tm1 becomes N\n"}},
         "Main",
         {{20005, 16, 21, "Car/car.kelvo", "g.h.tm1 becomes Car.N, which is no Car.M2"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tm1":{"__name":"Main.g.h.tm1","q":1,"r":2}}}})"},
        {"DeeperHolderPathOwnRefusedBefore",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait U0:\n    g.h.tm1 becomes M2\nH:\n    tm1 is M\nG:\n    h is H\nMain:\n"
           "    g is G\n    g.h.tm1 becomes N\n    with U0\n"}},
         "Main",
         {{20005, 15, 21, "Car/car.kelvo", "g.h.tm1 becomes Car.N, which is no Car.M2"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tm1":{"__name":"Main.g.h.tm1","q":1,"r":2}}}})"},
        {"DeeperHolderPathInABlock",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait U0:\n    g.h.tm1 becomes M2\nH:\n    tm1 is M\nG:\n    h is H\nMain:\n"
           "    g is G\n    with U0\n    g:\n        h.tm1 becomes N\n"}},
         "Main",
         {{20005, 17, 23, "Car/car.kelvo", "g.h.tm1 becomes Car.N, which is no Car.M2"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tm1":{"__name":"Main.g.h.tm1","q":1,"r":2}}}})"},
        {"DeeperHolderPathTraitInABlock",
         {{"Car/car.kelvo",
           "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\nN:\n    q is Int: 3\n"
           "trait U0:\n    g:\n        h.tm1 becomes M2\nH:\n    tm1 is M\nG:\n"
           "    h is H\nMain:\n    g is G\n    with U0\n    g.h.tm1 becomes N\n"}},
         "Main",
         {{20005, 17, 21, "Car/car.kelvo", "g.h.tm1 becomes Car.N, which is no Car.M2"}},
         R"({"__name":"Main","g":{"__name":"Main.g","h":{"__name":"Main.g.h","tm1":{"__name":"Main.g.h.tm1","q":1,"r":2}}}})"},
        // Two traits' identical narrowings of a holder's path to a type that
        // is none of the member's: each is refused, in a line or a block.
        {"IdenticalRefusedNarrowingsOfAHoldersPath",
         {{"Car/car.kelvo",
           "A:\n    v is Real: 1\nE:\n    e is Real: 5\nH:\n    x is A\ntrait T4:\n    h.x becomes E\n"
           "trait T5:\n    h:\n        x becomes E\nBase:\n    h is H\nM is Base:\n    with T5\n    with T4\n"
           "    h.x.v: 7\n"}},
         "M",
         {{20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.E, which is no Car.A"},
          {20005, 11, 19, "Car/car.kelvo", "h.x becomes Car.E, which is no Car.A"}},
         R"({"__name":"M","h":{"__name":"M.h","x":{"__name":"M.h.x","v":7}}})"},
        // The narrowings in a bundle the loaded one depends on.
        {"BaseTraitInAnotherBundle",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/t.kelvo", "M:\n    q is Int: 1\nM2 is M:\n    r is Int: 2\ntrait T0:\n    tm2 becomes M2\n"},
          {"App/app.kelvo", "trait T2 is Lib.T0:\n    tm2 is Lib.M\nL0:\n    with T2\nMain:\n    h0 is L0\n"}},
         "Main",
         {{20002, 6, 5, "Lib/t.kelvo", "tm2"}},
         R"({"__name":"Main","h0":{"__name":"Main.h0","tm2":{"__name":"Main.h0.tm2","q":1}}})"},
        {"RefusedNarrowingInAnotherBundle",
         {{"App/config.kelvo", app_on_lib_config},
          {"Lib/config.kelvo", lib_alone_config},
          {"Lib/t.kelvo",
           "A:\n    v is Real: 1\nB is A:\n    w is Real: 2\nD is B:\n    d is Real: 4\nE:\n    e is Real: 5\n"
           "trait T2:\n    x becomes E\ntrait T13:\n    x becomes D\n"},
          {"App/app.kelvo",
           "Base:\n    x is Lib.A\nM is Base:\n    with Lib.T13\n    with Lib.T2\n    n7 is Real: x.d\n"}},
         "M",
         {{20005, 10, 15, "Lib/t.kelvo", "x becomes Lib.E, which is no Lib.A"}},
         R"({"__name":"M","x":{"__name":"M.x","v":1,"w":2,"d":4},"n7":4})"},
    });
}

// A model's own narrowing of a path a taking refused as sharing a base trait
// also narrows is held against what stands: the member's declaration and the
// kept takings' lines, never the refused line's type; in a block, down a
// longer chain or from another file. One to a type that is none of the
// member's is refused and the member keeps its type.
TEST(DiagnosticPlaces, AModelsNarrowingBesideARefusedTakingsLineMeetsWhatStands) {
    expectLoads({
        {"ADerivedModelsNarrowing",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with "
           "TA\n    with TC2\nMain is M:\n    h.x becomes Q\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 20, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0}}})"},
        {"InABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with "
           "TA\n    with TC2\nMain is M:\n    h:\n        x becomes Q\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 21, 19, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0}}})"},
        {"DownALongerChain",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with "
           "TA\n    with TC2\nM2 is M:\n    b is Int: 1\nMain is M2:\n    h.x becomes Q\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 22, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0}},"b":1})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with "
           "TA\n    with TC2\n"},
          {"Car/car.kelvo", "Main is M:\n    h.x becomes Q\n"}},
         "Main",
         {{20017, 18, 10, "Car/lib.kelvo", ""},
          {20005, 2, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0}}})"},
        {"AKeptTraitsLineStands",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TK:\n    h.x becomes T1\ntrait TC2 is TA:\n    h.x becomes "
           "T3\nM:\n    h is H\n    with TA\n    with TC2\n    with TK\nMain is M:\n    h.x becomes Q\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""},
          {20005, 23, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T1"}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0,"z1":1}}})"},
        {"ANarrowingWithinWhatStandsIsKept",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\nM:\n    h is H\n    with "
           "TA\n    with TC2\nMain is M:\n    h.x becomes T1\n    r is Int: h.x.z1\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","a":1,"h":{"__name":"Main.h","x":{"__name":"Main.h.x","z0":0,"z1":1}},"r":1})"},
    });
}

// A narrowing of the model's own refused narrows nothing: a write or a read
// after it, beside a taking refused as sharing a base trait that narrows the
// same path, meets the member's type as it stands and gives the member its
// value; a member only the refused type has is not found at the write.
TEST(DiagnosticPlaces, WritesAfterARefusedNarrowingBesideARefusedTakingMeetWhatStands) {
    expectLoads({
        {"AWriteAfterTheRefusedNarrowing",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    a "
           "is Int: 1\ntrait TC2 is TA:\n    h.x becomes T1\nM:\n    h is H\n    with TA\n    h.x becomes Q\n    with "
           "TC2\n    h.x.z0: 98\n    r is Int: h.x.z0\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 17, 10, "Car/car.kelvo", ""},
          {20005, 16, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":98}},"r":98}})"},
        {"AWriteOfAMemberOnlyTheRefusedTypeHas",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    a "
           "is Int: 1\ntrait TC2 is TA:\n    h.x becomes T1\nM:\n    h is H\n    with TA\n    with TC2\n    h.x "
           "becomes Q\n    h.x.q: 33\n    h.x.z0: 98\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""},
          {20005, 17, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20002, 18, 9, "Car/car.kelvo", "h.x.q"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":98}}}})"},
        {"TheRefusedNarrowingInTheDerivedModel",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    a "
           "is Int: 1\ntrait TC2 is TA:\n    h.x becomes T1\nMB:\n    h is H\n    with TA\nM is MB:\n    h.x becomes "
           "Q\n    with TC2\n    h.x.z0: 98\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 17, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":98}}}})"},
        {"AWriteInABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    a "
           "is Int: 1\ntrait TC2 is TA:\n    h.x becomes T1\nM:\n    h is H\n    with TA\n    with TC2\n    h.x "
           "becomes Q\n    h:\n        x.z0: 98\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 16, 10, "Car/car.kelvo", ""},
          {20005, 17, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":98}}}})"},
    });
}

// A kept trait's write through a path a taking refused as sharing a base
// trait narrows, in a model whose own narrowing of the holder is refused,
// meets the holder's declared type: the write gives the member its value,
// or is one error at the write for a member only the refused type has;
// the refused taking's line takes no part in the holder's narrowing.
TEST(DiagnosticPlaces, AKeptTraitsWriteBesideRefusedLinesMeetsWhatStands) {
    expectLoads({
        {"AKeptTraitsWrite",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x.z0: "
           "70\nMB:\n    h is H\n    with TA\n    with TC2\nM is MB:\n    with TK\n    h becomes Q\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""}, {20005, 23, 15, "Car/car.kelvo", "h becomes Car.Q, which is no Car.H"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":70}}}})"},
        {"AKeptTraitsWriteOfAMemberOnlyTheRefusedTypeHas",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x.q: "
           "70\nMB:\n    h is H\n    with TA\n    with TC2\nM is MB:\n    with TK\n    h becomes Q\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""},
          {20002, 16, 9, "Car/car.kelvo", "h.x.q"},
          {20005, 23, 15, "Car/car.kelvo", "h becomes Car.Q, which is no Car.H"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
        {"WithTheNarrowingBeforeTheWithLine",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h.x.z0: "
           "70\nMB:\n    h is H\n    with TA\n    with TC2\nM is MB:\n    h becomes Q\n    with TK\nMain:\n    m is "
           "M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""}, {20005, 22, 15, "Car/car.kelvo", "h becomes Car.Q, which is no Car.H"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":70}}}})"},
        {"AKeptTraitsWriteInABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK:\n    h:\n        "
           "x.z0: 70\nMB:\n    h is H\n    with TA\n    with TC2\nM is MB:\n    with TK\n    h becomes Q\nMain:\n    m "
           "is M\n"}},
         "Main",
         {{20017, 21, 10, "Car/car.kelvo", ""}, {20005, 24, 15, "Car/car.kelvo", "h becomes Car.Q, which is no Car.H"}},
         R"({"__name":"Main","m":{"__name":"Main.m","a":1,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":70}}}})"},
    });
}

// A kept trait with a base trait narrowing a member the holder lacks, beside
// a taking refused as sharing a base trait that narrows the same path, finds
// no member: one error at the narrowing and no member made, in any order of
// the `with` lines and from another file.
TEST(DiagnosticPlaces, AKeptNarrowingOfAMemberOnlyARefusedTakingNarrowsFindsNothing) {
    expectLoads({
        {"AKeptTraitWithABaseTrait",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH9:\n    v is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK0:\n    b is Int: 2\ntrait TK is "
           "TK0:\n    h.x becomes T1\nM:\n    h is H9\n    with TA\n    with TC2\n    with TK\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""}, {20002, 16, 7, "Car/car.kelvo", "h.x"}},
         R"({"__name":"Main","m":{"__name":"Main.m","b":2,"a":1,"h":{"__name":"Main.m.h","v":{"__name":"Main.m.h.v","z0":0}}}})"},
        {"WithTheWithLinesSwapped",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH9:\n    v is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK0:\n    b is Int: 2\ntrait TK is "
           "TK0:\n    h.x becomes T1\nM:\n    h is H9\n    with TK\n    with TC2\n    with TA\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 20, 10, "Car/car.kelvo", ""}, {20002, 16, 7, "Car/car.kelvo", "h.x"}},
         R"({"__name":"Main","m":{"__name":"Main.m","b":2,"a":1,"h":{"__name":"Main.m.h","v":{"__name":"Main.m.h.v","z0":0}}}})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nH9:\n    v is T0\ntrait "
           "TA:\n    a is Int: 1\ntrait TC2 is TA:\n    h.x becomes T3\ntrait TK0:\n    b is Int: 2\ntrait TK is "
           "TK0:\n    h.x becomes T1\n"},
          {"Car/car.kelvo", "M:\n    h is H9\n    with TA\n    with TC2\n    with TK\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 4, 10, "Car/car.kelvo", ""}, {20002, 16, 7, "Car/lib.kelvo", "h.x"}},
         R"({"__name":"Main","m":{"__name":"Main.m","b":2,"a":1,"h":{"__name":"Main.m.h","v":{"__name":"Main.m.h.v","z0":0}}}})"},
    });
}

// A path only a refused taking narrows, where the kept taking of that
// taking's base trait refuses its own narrowing of the path, meets the
// holder's declared type: a narrowing or a write through it is judged
// against that type, not against either trait's line; in a block and from
// another file.
TEST(DiagnosticPlaces, APathOnlyARefusedTakingNarrowsMeetsTheHoldersType) {
    expectLoads({
        {"ANarrowingThroughAHolder",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    h.x becomes Q\ntrait TC is "
           "TA:\n    h.x becomes T0\nMB:\n    h is H\n    with TA\nM is MB:\n    with TC\nMain:\n    m is M\n    m.h.x "
           "becomes T0\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""},
          {20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
        {"AWriteAndARead",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    h.x becomes Q\ntrait TC is "
           "TA:\n    h.x becomes T0\nMB:\n    h is H\n    with TA\nM is MB:\n    with TC\nMain:\n    m is M\n    "
           "m.h.x.z0: 5\n    r is Int: m.h.x.z0\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""},
          {20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":5}}},"r":5})"},
        {"AWriteOfAMemberOnlyTheRefusedTypeHas",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    h.x becomes Q\ntrait TC is "
           "TA:\n    h.x becomes T0\nMB:\n    h is H\n    with TA\nM is MB:\n    with TC\nMain:\n    m is M\n    "
           "m.h.x.q: 5\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""},
          {20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20002, 18, 11, "Car/car.kelvo", "m.h.x.q"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0}}}})"},
        {"InABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    h.x becomes Q\ntrait TC is "
           "TA:\n    h.x becomes T0\nMB:\n    h is H\n    with TA\nM is MB:\n    with TC\nMain:\n    m is M\n    m:\n  "
           "      h.x.z0: 5\n"}},
         "Main",
         {{20017, 15, 10, "Car/car.kelvo", ""},
          {20005, 8, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":5}}}})"},
        {"FromAnotherFile",
         {{"Car/lib.kelvo",
           "T0:\n    z0 is Int: 0\nQ:\n    q is Int: 2\nH:\n    x is T0\ntrait TA:\n    h.x becomes Q\ntrait TC is "
           "TA:\n    h.x becomes T0\nMB:\n    h is H\n    with TA\nM is MB:\n    with TC\n"},
          {"Car/car.kelvo", "Main:\n    m is M\n    m.h.x.z0: 5\n"}},
         "Main",
         {{20017, 15, 10, "Car/lib.kelvo", ""},
          {20005, 8, 17, "Car/lib.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":5}}}})"},
    });
}

// A derived trait's narrowing refused against its base trait's line or a
// line beside it writes nothing from its block: each line of the block is
// one error at its place, whether the base trait's line is refused itself,
// narrower, or the narrowing names a type that is none of the member's.
TEST(DiagnosticPlaces, TheBlockOfADerivedTraitsRefusedNarrowingIsReported) {
    expectLoads({
        {"UnderABaseTraitsRefusedLine",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TB0:\n    h.x becomes Q\ntrait TB1 is TB0:\n    h.x becomes T1:\n        z0: 77\ntrait "
           "TC:\n    h.x becomes T3\nMB:\n    h is H\n    with TB1\n    with TC\nMain:\n    m is MB\n"}},
         "Main",
         {{20005, 12, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20005, 14, 17, "Car/car.kelvo", "h.x becomes Car.T1, which is no Car.T3"},
          {20002, 15, 9, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1,"z3":3}}}})"},
        {"UnderABaseTraitsNarrowerLine",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TB0:\n    h.x becomes T3\ntrait TB1 is TB0:\n    h.x becomes T1:\n        z0: 77\nMB:\n  "
           "  h is H\n    with TB1\nMain:\n    m is MB\n"}},
         "Main",
         {{20005, 14, 17, "Car/car.kelvo", "h.x becomes Car.T1, which is no Car.T3"},
          {20002, 15, 9, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1,"z3":3}}}})"},
        {"ToATypeThatIsNoneOfTheMembers",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TB0:\n    h.x becomes T3\ntrait TB1 is TB0:\n    h.x becomes Q:\n        q: 77\n        "
           "z0: 78\nMB:\n    h is H\n    with TB1\nMain:\n    m is MB\n"}},
         "Main",
         {{20005, 14, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T3"},
          {20002, 15, 9, "Car/car.kelvo", "q"},
          {20002, 16, 9, "Car/car.kelvo", "z0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1,"z3":3}}}})"},
    });
}

// A base trait's narrowing that its kept taking refuses, met again through
// a taking of a derived trait refused as sharing that base trait, narrows
// nothing: a write meets the member's declared type, and a narrowing within
// that type stands.
TEST(DiagnosticPlaces, ABaseTraitsRefusedNarrowingMetThroughARefusedTakingNarrowsNothing) {
    expectLoads({
        {"AWriteInABlock",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TB0:\n    b is Int: 2\n    h.x becomes Q\ntrait TB1 is TB0:\n    c is Int: 3\nMB:\n    h "
           "is H\n    with TB1\n    with TB0\nM is MB:\n    h.x:\n        q: 19\n        z0: 5\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 13, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"},
          {20002, 22, 9, "Car/car.kelvo", "q"}},
         R"({"__name":"Main","m":{"__name":"Main.m","b":2,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":5}}}})"},
        {"ANarrowingWithinTheDeclaredType",
         {{"Car/car.kelvo",
           "T0:\n    z0 is Int: 0\nT1 is T0:\n    z1 is Int: 1\nT3 is T1:\n    z3 is Int: 3\nQ:\n    q is Int: 2\nH:\n "
           "   x is T0\ntrait TB0:\n    b is Int: 2\n    h.x becomes Q\ntrait TB1 is TB0:\n    c is Int: 3\nMB:\n    h "
           "is H\n    with TB1\n    with TB0\nM is MB:\n    h.x becomes T3\n    h.x.z3: 7\nMain:\n    m is M\n"}},
         "Main",
         {{20017, 18, 10, "Car/car.kelvo", ""},
          {20005, 13, 17, "Car/car.kelvo", "h.x becomes Car.Q, which is no Car.T0"}},
         R"({"__name":"Main","m":{"__name":"Main.m","b":2,"h":{"__name":"Main.m.h","x":{"__name":"Main.m.h.x","z0":0,"z1":1,"z3":7}}}})"},
    });
}

// Where a model's own narrowing is refused, a read meets the line evaluation
// leaves the member with: its takings applied in order over its base's line,
// a later taking over an earlier, and a taking a base made already again.
TEST(DiagnosticPlaces, ReadsPastAModelsRefusedNarrowingMeetTheLastTakingsLine) {
    // Members x; y; z; r; t. Ten lines.
    const std::string types =
        "P:\n    x is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nR:\n    r is Real: 6\nQ3 is "
        "Q2:\n"
        "    t is Real: 8\n";
    // B narrows v to Q3 in C1; U to R. Nineteen lines, C3 taking on line 20.
    const std::string takings =
        types +
        "trait B:\n    v becomes Q3\ntrait U:\n    v becomes R\nC0:\n    v is Q2\nC1 is C0:\n    with B\nC3 is C1:\n";
    const std::string reads = "    v becomes Q1\nMain:\n    d is C3\n    e4 is Real: d.v.r\n    e5 is Real: d.v.y\n";
    expectLoads({
        {"BMadeAgainAfterULeavesTheQ3",
         {{"Car/car.kelvo", (takings + "    with U\n    with B\n" + reads).c_str()}},
         "Main",
         {{20005, 22, 15, "Car/car.kelvo", "v becomes Car.Q1, which is no Car.Q3"},
          {20004, 25, 21, "Car/car.kelvo", "r"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","x":0,"y":1,"z":2,"t":8}},"e5":1})"},
        {"UAfterBLeavesTheR",
         {{"Car/car.kelvo", (takings + "    with B\n    with U\n" + reads).c_str()}},
         "Main",
         {{20005, 22, 15, "Car/car.kelvo", "v becomes Car.Q1, which is no Car.Q3"},
          {20004, 26, 21, "Car/car.kelvo", "y"}},
         R"({"__name":"Main","d":{"__name":"Main.d","v":{"__name":"Main.d.v","r":6}},"e4":6})"},
        // B's line, kept in C0, stands past T's refused taking and the
        // takings above it, for every read.
        {"ABaseTraitsLineKeptBelowARefusedTakingStandsForEveryRead",
         {{"Car/car.kelvo",
           (types +
            "trait B:\n    v becomes Q2\ntrait T is B:\n    g is Real: 1\ntrait X0:\n    m0 is Real: 1\ntrait X1:\n    "
            "m1 is "
            "Real: 1\nC0:\n    v is Q1\n    with B\nC1 is C0:\n    with T\nC2 is C1:\n    with X0\nC3 is C2:\n    with "
            "X1\nMain is C3:\n    e0 is Real: v.z\n    e1 is Real: v.z\n")
               .c_str()}},
         "Main",
         {{20017, 23, 10, "Car/car.kelvo", ""}},
         R"({"__name":"Main","v":{"__name":"Main.v","z":2,"x":0,"y":1},"e1":2,"e0":2,"m0":1,"m1":1})"},
    });
}
