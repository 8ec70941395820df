// Every load of a context reports what a fresh context reports for the same
// root: an analysis leaves nothing behind (members it refused, validity,
// faults noted on models) that a later analysis of the same documents reads.

#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

using Reported = std::tuple<error_code_t, std::string, line_t, col_t, std::string>;

// What one load gives: its errors (code, file name, line, column, text) in
// order, and the loaded object's values without its uuids. (Whether the
// objects are initialised, and so how they print without references
// followed, depends on every earlier error of the context by design.)
struct Outcome {
    std::vector<Reported> errors;
    std::string json;
    bool operator==(Outcome const& other) const { return errors == other.errors && json == other.json; }
};

std::ostream& operator<<(std::ostream& out, Outcome const& outcome) {
    out << "errors:";
    for (auto const& [code, file, line, column, text] : outcome.errors) {
        out << " (" << code << " " << file << ":" << line << ":" << column << " " << text << ")";
    }
    return out << " json: " << outcome.json;
}

std::string withoutUuids(std::string json) {
    static const std::regex uuid("\"__uuid\":\"[^\"]*\",?");
    return std::regex_replace(json, uuid, "");
}

// A root to load: the file (relative to the search root) and the model.
struct Root {
    std::string file;
    std::string model;
};

Outcome load(KelvoContext& context, std::filesystem::path const& dir, Root const& root) {
    const std::size_t before = context.getErrors().size();
    auto object = loadModelFromFile((dir / root.file).string(), root.model, context);
    Outcome outcome;
    const auto errors = context.getErrors();
    for (std::size_t i = before; i < errors.size(); ++i) {
        outcome.errors.emplace_back(errors[i]->getErrorCode(),
                                    std::filesystem::path(errors[i]->getSourceId()).filename().string(),
                                    errors[i]->getLine(), errors[i]->getColumn(), stringParameterOf(errors[i]));
    }
    if (object) {
        outcome.json = withoutUuids(object->toJson(true));
    }
    return outcome;
}

constexpr const char* car_config = "config is BundleConfig:\n    name: \"Car\"\n    dependencies: [\"Lib\"]\n";
constexpr const char* lib_config = "config is BundleConfig:\n    name: \"Lib\"\n    dependencies: []\n";

constexpr const char* no_text = "<no parameter>";

struct World {
    const char* name;
    // Files below the search root, beside the two configurations.
    std::vector<std::pair<std::string, std::string>> files;
    // The roots, loaded in every order of the table below.
    std::vector<Root> roots;
    // What a fresh load of the first root reports, to pin the world itself.
    std::vector<Reported> first_fresh;
};

}  // namespace

// Each world is loaded root by root in shared contexts, in orders that load a
// root fresh, after another root, twice in a row, and after a root of the
// bundle it depends on or of the bundle that depends on it; every load must
// equal a load of that root in a context of its own.
TEST(ContextReload, EveryLoadOfAContextEqualsAFreshLoad) {
    const World worlds[] = {
        // A trait declaring again a member its base trait declares: the
        // refused line stays refused, and the base's value stays; the base
        // trait's line below the member meets the base trait's type.
        {"member declared again in a base trait",
         {{"Car/car.kelvo",
           "H0:\n    v is Real: 0\nH0b is H0:\n    x is Real: 9\ntrait T1 is T7:\n    a is H0\ntrait T7:\n"
           "    a is H0b\n    a.x: 56\nM0:\n    with T1\nR:\n    m0 is M0\nQ:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{20006, "car.kelvo", 6, 5, "a"}}},
        // A model's member declared twice, and one set but never declared.
        {"member declared twice in a model",
         {{"Car/car.kelvo",
           "M:\n    p is Real: 1\n    p is Real: 2\n    q is Real: p\nR:\n    m is M\nQ:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{20006, "car.kelvo", 3, 5, "p"}}},
        {"member never declared",
         {{"Car/car.kelvo", "M:\n    p is Real: 1\n    q: a\nR:\n    m is M\nQ:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{20002, "car.kelvo", 3, 5, "q"}}},
        {"dotted line on a member never declared, in a trait",
         {{"Car/car.kelvo",
           "H:\n    w is Real: 1\ntrait T:\n    a.w: 40\nM:\n    with T\n    b is Real: 2\nR:\n    m is M\n"
           "Q:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // A model read through a member that does not hold it, and a value of
        // the wrong type.
        {"member not found and type mismatch",
         {{"Car/car.kelvo",
           "P:\n    v is Real: 1\nM:\n    p is P\n    r is Real: p.w\n    s is Real: \"text\"\nR:\n    m is M\n"
           "Q:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // Two traits of one name: the second is refused, and the first closes
        // no circle with the one refused.
        {"trait declared twice",
         {{"Car/car.kelvo",
           "trait T1 is T2:\n    a is Real: 1\ntrait T2 is T1:\n    b is Real: 2\ntrait T2:\n    c is Real: 3\n"
           "M:\n    with T1\n    r is Real: a\nR:\n    m is M\nQ:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        {"model named like a trait",
         {{"Car/car.kelvo",
           "trait T is T:\n    a is Real: 1\nT:\n    b is Real: 2\nM:\n    with T\nR:\n    m is M\n"
           "Q:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // A document-level value declared twice, read by the models.
        {"document value declared twice",
         {{"Car/car.kelvo",
           "k is Real: 1\nk is Real: 2\nM:\n    r is Real: k\nR:\n    m is M\nQ:\n    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // A trait's own fault is its line's: once per load.
        {"fault in a trait body",
         {{"Car/car.kelvo",
           "trait T:\n    a is Real: nope\nM:\n    with T\nN:\n    with T\nR:\n    m is M\n    n is N\nQ:\n"
           "    z is Real: 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // Faults in the bundle depended on, met through both bundles' roots.
        {"faults in a dependency",
         {{"Lib/lib.kelvo", "LM:\n    p is Real: 1\n    p is Real: 3\n    q: b\nLR:\n    m is LM\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\nQ:\n    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // A trait circle of the bundle depended on, met by a taker in the
        // depending bundle (alone, and beside a taker in the bundle itself):
        // a load of a root of the dependency does not report what the other
        // bundle's taker found, nor see the circle's traits otherwise.
        {"trait circle of a dependency taken by the depending bundle",
         {{"Lib/lib.kelvo",
           "trait C1 is C2:\n    h is Real: 1\ntrait C2 is C1:\n    g is Real: 2\nLM:\n    p is Real: 1\nLR:\n"
           "    m is LM\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\n    with Lib.C2\nQ:\n    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        {"trait circle of a dependency taken by both bundles",
         {{"Lib/lib.kelvo",
           "H:\n    v is Real: 1\ntrait C1 is C2:\n    h is H\ntrait C2 is C1:\n    g is Real: 2\ntrait T0 is C1:\n"
           "    h.v: 3\nLM:\n    with T0\n    r is Real: g + h.v\nLR:\n    m is LM\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\n    with Lib.C2\n    k is Real: g\nQ:\n    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{30004, "lib.kelvo", 3, 7, "Lib.T0, Lib.C1, Lib.C2"}}},
        // The depending bundle's own faults are none of the dependency's loads.
        {"faults of the depending bundle",
         {{"Lib/lib.kelvo", "LM:\n    p is Real: 1\nLR:\n    m is LM\n"},
          {"Car/car.kelvo",
           "R:\n    m is Lib.LM\n    q: a\n    r is Real: nope\n    p is Real: 1\n    p is Real: 2\nQ:\n"
           "    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {}},
        // Parse errors are kept with the parsed text: every load that reaches
        // the text reports them, where a load into an empty context would
        // (before any fault of the analysis), whichever load parsed it.
        {"parse error in the root's file",
         {{"Car/car.kelvo", "R:\n    a is Real: (1 +\n    b is Real: 2\nQ:\n    z is Real: 1 1\n"}},
         {{"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{10016, "car.kelvo", 3, 6, no_text}, {10016, "car.kelvo", 5, 18, no_text}}},
        {"parse errors in a dependency and in the depending bundle",
         {{"Lib/lib.kelvo", "LM:\n    p is Real: 1 1\n    q: b\nLR:\n    m is LM\n"},
          {"Lib/more.kelvo", "LN:\n    p is Real: )\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\n    r is Real: )\nQ:\n    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{10016, "lib.kelvo", 2, 18, no_text},
          {10016, "more.kelvo", 2, 16, no_text},
          {20002, "lib.kelvo", 3, 5, "q"}}},
        // A bundle nothing depends on, with a parse error, met by a load of
        // its own root only.
        {"parse error in a bundle not reached",
         {{"Lib/lib.kelvo", "LM:\n    p is Real: 1\nLR:\n    m is LM\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\nQ:\n    z is Real: 1\n"},
          {"Other/config.kelvo", "config is BundleConfig:\n    name: \"Other\"\n    dependencies: []\n"},
          {"Other/other.kelvo", "O:\n    v is Real: (\n"}},
         {{"Other/other.kelvo", "O"}, {"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}},
         {{10016, "other.kelvo", 3, 1, no_text}}},
        // A file in no bundle is loaded with every bundle of the search
        // paths: it reports its own parse errors, then theirs.
        {"parse error in a file outside any bundle",
         {{"loose.kelvo", "L:\n    v is Real: )\n    m is Lib.LM\n"},
          {"Lib/lib.kelvo", "LM:\n    p is Real: (\nLR:\n    m is LM\n"}},
         {{"loose.kelvo", "L"}, {"Lib/lib.kelvo", "LR"}},
         {{10016, "loose.kelvo", 2, 16, no_text}, {10016, "lib.kelvo", 2, 17, no_text}}},
        // An import that cannot be found is the importing text's fault.
        {"import not found",
         {{"Lib/lib.kelvo", "import \"no_such_file.kelvo\"\nLM:\n    p is Real: 1\nLR:\n    m is LM\n"},
          {"Car/car.kelvo", "R:\n    m is Lib.LM\nQ:\n    z is Real: 1\n"}},
         {{"Lib/lib.kelvo", "LR"}, {"Car/car.kelvo", "R"}, {"Car/car.kelvo", "Q"}},
         {{10023, "lib.kelvo", 1, 8, "no_such_file.kelvo"}}},
    };
    for (World const& world : worlds) {
        SCOPED_TRACE(world.name);
        ScratchDir dir;
        dir.write("Car/config.kelvo", car_config);
        dir.write("Lib/config.kelvo", lib_config);
        for (auto const& [file, text] : world.files) {
            dir.write(file, text);
        }
        std::vector<Outcome> fresh;
        for (Root const& root : world.roots) {
            KelvoContext context({dir.root.string()});
            fresh.push_back(load(context, dir.root, root));
        }
        if (!world.first_fresh.empty()) {
            EXPECT_EQ(fresh.front().errors, world.first_fresh);
        }
        // Orders over the roots by index: each root twice in a row, forward
        // and back, and each after every other.
        std::vector<std::vector<std::size_t>> orders;
        const std::size_t count = world.roots.size();
        for (std::size_t first = 0; first < count; ++first) {
            orders.push_back({first, first, first});
            for (std::size_t second = 0; second < count; ++second) {
                if (second != first) orders.push_back({first, second, first, second});
            }
        }
        for (auto const& order : orders) {
            KelvoContext context({dir.root.string()});
            std::string trace;
            for (std::size_t index : order) {
                trace += world.roots[index].model + " ";
                SCOPED_TRACE(trace);
                EXPECT_EQ(load(context, dir.root, world.roots[index]), fresh[index]);
            }
        }
    }
}
