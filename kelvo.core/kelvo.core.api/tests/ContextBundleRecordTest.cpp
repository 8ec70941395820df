#include "TestSupport.h"

#include <kelvo/DocumentContext.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>

#include <gtest/gtest.h>

using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
namespace fs = std::filesystem;

// Each document context keeps the record that names its bundle and places its
// files, but not the bundle's file list or resolved dependencies: with a copy
// of those per file, a bundle's contexts would grow with the square of its
// size.
TEST(KelvoContext, DocumentContextsKeepTheBundleRecordWithoutFileLists) {
    const fs::path search = dataDir() / "search";
    KelvoContext context({search.string()});
    auto [document, all] = parseFromFile(search / "App" / "app.kelvo", context);
    ASSERT_TRUE(document);

    struct Expected {
        fs::path path;
        std::string name;
        std::string version;
        std::vector<std::string> dependencies;
    };
    const std::vector<Expected> expected = {
        {search / "Core" / "Signals" / "Inputs" / "input.kelvo", "Core", "1.0", {}},
        {search / "Core" / "base.kelvo", "Core", "1.0", {}},
        {search / "App" / "app.kelvo", "App", "2.0", {"\"Core==1.0\""}},
    };
    const auto& entries = context.getDocuments();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path.string());
        const Kelvo::Bundle::BundleConfig& bundle = entries[i]->bundle;
        EXPECT_EQ(entries[i]->path, expected[i].path);
        EXPECT_EQ(bundle.name, expected[i].name);
        EXPECT_EQ(bundle.version, expected[i].version);
        EXPECT_EQ(bundle.config_file_path, search / expected[i].name / "config.kelvo");
        std::vector<std::string> dependencies;
        for (const auto& token : bundle.dependencies) dependencies.push_back(token.lexeme);
        EXPECT_EQ(dependencies, expected[i].dependencies);
        EXPECT_TRUE(bundle.kelvo_files.empty());
        EXPECT_TRUE(bundle.resolved_dependencies.empty());
    }
}
