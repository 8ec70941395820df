/*
 * Tests the four load entry points of the core API: from a string, from a file, from a parsed
 * document, and analyzeAndEvaluate called directly. Each test builds its own KelvoContext and
 * checks what stays in it afterwards: the errors, the registered objects and whether objects were
 * initialised. A context keeps its errors across loads, so a later clean load in the same context
 * is still affected by earlier errors. Model files come from the shared test data directory, which
 * is also given as the bundle search path.
 */
#include "TestSupport.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

// Builds a path below the test data directory and returns it as a string, the form
// loadModelFromFile takes.
std::string dataFile(const std::string& relative) { return (dataDir() / relative).string(); }

}  // namespace

TEST(LoadModel, ChoosesTheNamedOrTheLastTopLevelModel) {
    const std::string text = "First:\n    a is Int: 1\nSecond:\n    b is Int: 2\n";
    KelvoContext context(std::vector<std::string>{});
    // No name is given, so the last top-level model, "Second", is chosen; the named load below
    // uses its own context.
    auto last = loadModelFromString(text, std::nullopt, context);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getName(), "Second");
    EXPECT_EQ(last->getDynamic("b").asInt(), 2);
    EXPECT_FALSE(last->getUuid().empty());  // initialised: no errors

    KelvoContext other(std::vector<std::string>{});
    auto first = loadModelFromString(text, std::string("First"), other);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), "First");
    EXPECT_EQ(first->getDynamic("a").asInt(), 1);
}

TEST(LoadModel, ModelNotFoundIsReportedAtTheDocumentStart) {
    KelvoContext context({(dataDir() / "search").string()});
    // Nested declarations and other documents of the bundle are not searched.
    const std::string text = "Outer:\n    Inner:\n        i is Int: 1\n    x is Int: 1\n";
    // "Inner" is declared only inside Outer, so it does not count as a top-level model and is not
    // found.
    EXPECT_FALSE(loadModelFromString(text, std::string("Inner"), context));
    EXPECT_FALSE(loadModelFromString(text, std::string("Car"), context));
    // Text with no top-level model gives nothing to fall back on, and this also reports 30008.
    EXPECT_FALSE(loadModelFromString("x is Int: 1\n", std::nullopt, context));
    // String input has no file, so each error's source is "<no file>" at 1:1; errors follow load
    // order, so index 0 belongs to "Inner".
    EXPECT_EQ(
        errorsOf(context.getErrors()),
        (std::vector<ErrorAt>{{30008, 1, 1, "<no file>"}, {30008, 1, 1, "<no file>"}, {30008, 1, 1, "<no file>"}}));
    auto missing = std::dynamic_pointer_cast<ModelDeclarationNotFound>(context.getErrors()[0]);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getModelName(), "Inner");
}

TEST(LoadModel, FromFileInABundleEvaluatesAndInitialises) {
    KelvoContext context({(dataDir() / "search").string()});
    auto car = loadModelFromFile(dataFile("search/App/app.kelvo"), std::string("Car"), context);
    ASSERT_TRUE(car);
    EXPECT_FALSE(context.hasErrors()) << errorsOf(context.getErrors()).size();
    EXPECT_EQ(car->getName(), "Car");
    EXPECT_DOUBLE_EQ(car->getDynamic("speed").asReal(), 3.0);
    EXPECT_EQ(car->getDynamic("wheels").asInt(), 4);
    EXPECT_TRUE(car->isInitialized());
    auto registered = context.getRegisteredObjects();
    EXPECT_NE(std::find(registered.begin(), registered.end(), car), registered.end());

    // A second load in the same context picks the last model, Truck, and adds to the registered
    // objects instead of replacing them, so Car stays registered.
    auto truck = loadModelFromFile(dataFile("search/App/app.kelvo"), std::nullopt, context);
    ASSERT_TRUE(truck);
    EXPECT_EQ(truck->getName(), "Truck");
    registered = context.getRegisteredObjects();
    EXPECT_NE(std::find(registered.begin(), registered.end(), car), registered.end());
    EXPECT_NE(std::find(registered.begin(), registered.end(), truck), registered.end());
    EXPECT_FALSE(context.hasErrors());
}

TEST(LoadModel, ErrorsBlockInitialisationOfThisAndLaterLoads) {
    KelvoContext context(std::vector<std::string>{});
    auto bad = loadModelFromString("M:\n    x is Int: 1\n    y: 2\n", std::nullopt, context);
    EXPECT_TRUE(context.hasErrors());
    // The third line of the text produces an error; if an object still comes back, its empty uuid
    // shows it was never initialised.
    if (bad) {
        EXPECT_TRUE(bad->getUuid().empty());
    }
    // This text is clean and its values are evaluated (z is 3), but the errors already in the
    // context keep it uninitialised.
    auto good = loadModelFromString("N:\n    z is Int: 3\n", std::nullopt, context);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->getDynamic("z").asInt(), 3);
    EXPECT_FALSE(good->isInitialized());
    EXPECT_TRUE(good->getUuid().empty());
}

TEST(LoadModel, FromDocumentAndAnalyzeAndEvaluate) {
    KelvoContext context(std::vector<std::string>{});
    ErrorReporter reporter;
    DocPtr document = Parser::parse("H:\n    h is Int: 5\n", "host", reporter);
    auto object = loadModelFromDocument(document, std::nullopt, context);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getDynamic("h").asInt(), 5);
    // A null document throws instead of reporting an error, which is why the context stays free of
    // errors.
    EXPECT_THROW(analyzeAndEvaluate(context, nullptr, std::nullopt), std::runtime_error);
    EXPECT_FALSE(context.hasErrors());
}

TEST(LoadModel, CorruptContextYieldsNoObject) {
    KelvoContext context(std::vector<std::string>{});
    auto [document, all] = parseFromString("M:\n    x is Int: 1\n", context);
    // An empty DocumentContext added after parsing makes analysis return no object.
    context.getDocuments().push_back(std::make_shared<DocumentContext>());
    EXPECT_FALSE(analyzeAndEvaluate(context, document, std::nullopt));
}

TEST(LoadModel, NestedDeclarationsSettingAppliesToLaterAnalyses) {
    // Declares member a of N again inside M's member n and also sets it through the dotted line
    // n.a, so the strict context has something to reject.
    const std::string text = "N:\n  a is Real: 1\nM:\n  n is N:\n    a becomes Int: 2\n  n.a: 4\n";
    auto codes = [](KelvoContext& context) {
        std::vector<error_code_t> result;
        for (const auto& error : context.getErrors()) result.push_back(error->getErrorCode());
        return result;
    };
    KelvoContext context(std::vector<std::string>{});
    EXPECT_TRUE(context.isNestedDeclarationsAllowed());
    loadModelFromString(text, std::nullopt, context);
    const auto lax_codes = codes(context);
    EXPECT_EQ(std::count(lax_codes.begin(), lax_codes.end(), 20014), 0);
    KelvoContext strict(std::vector<std::string>{});
    strict.setNestedDeclarationsAllowed(false);
    EXPECT_FALSE(strict.isNestedDeclarationsAllowed());
    loadModelFromString(text, std::nullopt, strict);
    const auto strict_codes = codes(strict);
    // Only the context with nested declarations turned off reports code 20014, exactly once.
    EXPECT_EQ(std::count(strict_codes.begin(), strict_codes.end(), 20014), 1);
}

TEST(LoadModel, ReleaseKeepsDocumentsErrorsAndObjects) {
    KelvoContext context(std::vector<std::string>{});
    auto object = loadModelFromString("M:\n    x is Int: 1\n", std::nullopt, context);
    ASSERT_TRUE(object);
    // After release, the context still holds the one document and the one registered object from
    // the load.
    context.release();
    EXPECT_EQ(context.getDocuments().size(), 1u);
    EXPECT_EQ(context.getRegisteredObjects().size(), 1u);
}
