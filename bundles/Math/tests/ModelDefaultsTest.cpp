// The defaults that the bundle's model files give to the fields: every scalar
// field has one, and where zero is not a sensible value (the rotation part of a
// quaternion, the diagonal of a matrix) the default is the identity.

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path bundleDir() { return fs::path(KELVO_TEST_DATA_DIR).parent_path().parent_path(); }

struct Field {
    std::string type;
    bool has_value = false;
    double number = 0.0;
};

// "Model.field" -> declared type and literal default of every field of the bundle.
std::map<std::string, Field> readFields() {
    std::map<std::string, Field> fields;
    for (const auto& entry : fs::directory_iterator(bundleDir())) {
        const fs::path path = entry.path();
        if (path.extension() != ".kelvo" || path.filename() == "config.kelvo") {
            continue;
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        Kelvo::ErrorReporter reporter;
        auto doc = Kelvo::Parser::parse(text.str(), path.string(), reporter);
        EXPECT_EQ(reporter.getErrorCount(), 0u) << path;
        for (const auto& member : doc->getMembers()) {
            auto model = member->asModelDeclaration();
            if (!model) continue;
            for (const auto& line : model->getMembers()) {
                auto assignment = line->asVarAssignment();
                if (!assignment || assignment->getSegments().empty() || assignment->getTypeSegments().empty()) continue;
                Field f;
                f.type = assignment->getTypeSegments().front().lexeme;
                if (auto value = assignment->getValue()) {
                    auto constant = std::dynamic_pointer_cast<Kelvo::Constant>(value);
                    EXPECT_TRUE(constant) << "defaults are literals: " << model->getName();
                    if (constant) {
                        f.has_value = true;
                        f.number = std::stod(constant->getToken().lexeme);
                    }
                }
                fields[model->getName() + "." + assignment->getSegments().front().lexeme] = f;
            }
        }
    }
    return fields;
}

}  // namespace

TEST(ModelDefaultsTest, ScalarsHaveSensibleDefaultsAndObjectsAreMadeFresh) {
    const auto fields = readFields();
    ASSERT_FALSE(fields.empty()) << "no model files found in " << bundleDir();

    std::map<std::string, double> nonZero = {{"Quat.w", 1.0}};
    for (const char* m : {"Matrix3x3", "Matrix4x4"}) {
        for (int i = 0; i < (std::string(m) == "Matrix3x3" ? 3 : 4); ++i) {
            nonZero[std::string(m) + ".e" + std::to_string(i) + std::to_string(i)] = 1.0;
        }
    }
    int reals = 0;
    for (const auto& [name, f] : fields) {
        SCOPED_TRACE(name);
        if (f.type == "Real") {
            ++reals;
            EXPECT_TRUE(f.has_value) << "a Real field needs a default";
            const auto it = nonZero.find(name);
            EXPECT_EQ(f.number, it == nonZero.end() ? 0.0 : it->second);
        } else {
            // An object field without value gets a fresh object of its type,
            // which carries that type's defaults (a unit quaternion, a zero vector).
            EXPECT_TRUE(f.type == "Vec3" || f.type == "Quat") << f.type;
            EXPECT_FALSE(f.has_value);
        }
    }
    EXPECT_EQ(reals, 2 + 3 + 4 + 9 + 16);
    EXPECT_EQ(fields.size(), static_cast<std::size_t>(reals + 4));  // position, rotation, start, end
}
