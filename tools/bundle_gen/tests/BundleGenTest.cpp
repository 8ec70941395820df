// The generator's refusals: model text it cannot turn into native classes
// stops generation with a message naming the problem.

#include "BundleModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Kelvo::BundleGen::BundleModel;
using Kelvo::BundleGen::BundleSource;
using Kelvo::BundleGen::GenError;

// A bundle directory named Sample with the given model files.
std::filesystem::path makeBundle(const std::string& test,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    // Each test name gets its own directory below the temp dir, and remove_all clears files from
    // an earlier run so they cannot leak into this one.
    const auto dir = std::filesystem::temp_directory_path() / ("kelvo_bundle_gen_" + test) / "Sample";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Every bundle gets a config.kelvo; load skips it, so only the files passed in count as
    // models.
    std::ofstream(dir / "config.kelvo") << "config is BundleConfig:\n    name: \"Sample\"\n";
    for (const auto& [name, text] : files) {
        // Names such as Inner/B.kelvo need their subdirectory created before the file can be
        // written.
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    return dir;
}

// Only a GenError is caught, so any other exception escapes and fails the test outright instead of
// passing as a refusal.
std::string failure(const std::string& test, const std::vector<std::pair<std::string, std::string>>& files) {
    try {
        BundleModel::load({BundleSource{"Sample", makeBundle(test, files), true}});
    } catch (const GenError& error) {
        return error.what();
    }
    // This text contains none of the expected messages, so a model that loads without error fails
    // the check below.
    return "(no error)";
}

TEST(BundleGen, RefusesWhatCannotBecomeANativeClass) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Each case puts its text alone in Models.kelvo and expects the error message to contain the
    // given piece, e.g. "type Missing not found".
    const std::vector<Case> cases = {
        {"syntax", "A:\n    x is\n", "has syntax errors"},
        {"unknown_type", "A:\n    x is Missing\n", "type Missing not found"},
        {"becomes_without_base", "A:\n    x becomes A\n", "no base declares it"},
        {"narrowed_scalar", "A:\n    x is Real: 0\nB is A:\n    x becomes Int\n", "can be narrowed (x)"},
        {"narrowed_list_to_one", "A:\n    x is A[]\nB is A:\n    x becomes B\n", "can be narrowed (x)"},
        {"narrowed_one_to_list", "A:\n    x is A\nB is A:\n    x becomes B[]\n", "can be narrowed (x)"},
        {"redeclared", "A:\n    x is Real: 0\nB is A:\n    x is Real: 1\n", "redeclares inherited field x"},
        {"keyword_field", "A:\n    default is Real: 0\n", "cannot be a C++ name"},
        {"cycle", "A is B:\n    x is Real: 0\nB is A:\n    y is Real: 0\n", "extends itself"},
        {"not_a_trait", "A:\n    x is Real: 0\nB:\n    with A\n", "is not a trait"},
        {"method_named_like_field", "A:\n    x is Real: 0\n    fn x() -> Real\n", "has the name of a field"},
        {"twice", "A:\n    x is Real: 0\nA:\n    y is Real: 0\n", "declared twice"},
    };
    for (const auto& c : cases) {
        // The streamed message is built only when the expectation fails, and it loads the bundle
        // again to print the whole message that was actually produced.
        EXPECT_NE(failure(c.name, {{"Models.kelvo", c.text}}).find(c.message), std::string::npos)
            << c.name << ": " << failure(c.name, {{"Models.kelvo", c.text}});
    }
}

TEST(BundleGen, SideTableLinesMustNameAClassAndAForm) {
    const auto dir = makeBundle("side_table", {{"A.kelvo", "A:\n    x is Real: 0\n"}});
    // Comment and blank lines are accepted, but a line for the undeclared class B makes the load
    // fail.
    std::ofstream(dir / "native.txt") << "# comment\n\nB: void f();\n";
    EXPECT_THROW(BundleModel::load({BundleSource{"Sample", dir, true}}), GenError);
    // Each std::ofstream truncates native.txt, so every write replaces the whole side table;
    // "sideways" is not a known form.
    std::ofstream(dir / "native.txt") << "A sideways: void f();\n";
    EXPECT_THROW(BundleModel::load({BundleSource{"Sample", dir, true}}), GenError);
    // Three forms: "A:" adds a line inside the class, "A namespace:" adds one beside it, and "A
    // on_init" marks a hand-written init.
    std::ofstream(dir / "native.txt") << "A: void f();\nA namespace: void g(const A&);\nA on_init\n";
    const auto model = BundleModel::load({BundleSource{"Sample", dir, true}});
    const auto* a = model.ownModels().at(0);
    EXPECT_EQ(a->native_class_lines, std::vector<std::string>{"void f();"});
    EXPECT_EQ(a->native_namespace_lines, std::vector<std::string>{"void g(const A&);"});
    EXPECT_TRUE(a->hand_written_init);
    // on_init sets only hand_written_init; triggerOnInit is a separate form.
    EXPECT_FALSE(a->hand_written_trigger);
    std::ofstream(dir / "native.txt") << "A triggerOnInit\n";
    EXPECT_TRUE(BundleModel::load({BundleSource{"Sample", dir, true}}).ownModels().at(0)->hand_written_trigger);
    // A trait may go without a proxy class; "opaque" handles are no more.
    std::ofstream(dir / "native.txt") << "A no_proxy\n";
    // no_proxy is refused for A because A is not a trait.
    EXPECT_THROW(BundleModel::load({BundleSource{"Sample", dir, true}}), GenError);
    const auto traits = makeBundle("side_table_trait", {{"T.kelvo", "trait T\n"}});
    std::ofstream(traits / "native.txt") << "T no_proxy\n";
    EXPECT_TRUE(BundleModel::load({BundleSource{"Sample", traits, true}}).ownModels().at(0)->no_proxy);
    std::ofstream(traits / "native.txt") << "T opaque\n";
    // The form "opaque" is refused, even on a trait.
    EXPECT_THROW(BundleModel::load({BundleSource{"Sample", traits, true}}), GenError);
}

TEST(BundleGen, TypePathsResolveFromTheWritersNamespace) {
    // Sample.Inner.B names Sample.A as A and as Sample.A; C in Sample names B as Inner.B.
    const auto dir = makeBundle(
        "resolve", {{"A.kelvo", "A:\n    b is Inner.B\n"}, {"Inner/B.kelvo", "B:\n    a is A\n    a2 is Sample.A\n"}});
    // A is in Sample and B is in Sample.Inner, because the Inner/ directory adds the group Inner.
    const auto model = BundleModel::load({BundleSource{"Sample", dir, true}});
    std::map<std::string, const Kelvo::BundleGen::ModelInfo*> by_name;
    for (const auto* m : model.ownModels()) by_name[m->qualifiedName()] = m;
    ASSERT_EQ(by_name.size(), 2u);
    const auto* b = by_name.at("Kelvo::Sample::Inner::B");
    // The Python name joins the groups and the name without the bundle, while the list name also
    // starts with the bundle and ends in _Vector.
    EXPECT_EQ(b->pythonName(), "Inner_B");
    EXPECT_EQ(b->pythonListName(), "Sample_Inner_B_Vector");
    EXPECT_EQ(b->headerPath(), "kelvo/Sample/Inner/B.h");
    // Both the short path A and the full path Sample.A, written inside Sample.Inner, resolve to
    // the same ModelInfo.
    EXPECT_EQ(b->fields.at(0).type.model, by_name.at("Kelvo::Sample::A"));
    EXPECT_EQ(b->fields.at(1).type.model, by_name.at("Kelvo::Sample::A"));
    // From Sample, the path Inner.B reaches B through its group.
    EXPECT_EQ(by_name.at("Kelvo::Sample::A")->fields.at(0).type.model, b);
    // From outside Sample.Inner, B alone is not visible.
    EXPECT_NE(failure("resolve_hidden", {{"A.kelvo", "A:\n    b is B\n"}, {"Inner/B.kelvo", "B:\n    x is Real: 0\n"}})
                  .find("type B not found"),
              std::string::npos);
}

}  // namespace
