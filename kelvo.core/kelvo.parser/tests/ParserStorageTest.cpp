// The nodes of a parse share one storage with the tokens they keep. A part of
// the tree taken out of its document, a copy of it, and a tree released on
// another thread must keep reading the same tokens.

#include "ParserTestSupport.h"

#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

namespace Kelvo::ParserTests {
namespace {

// What a value reads as: its shape, and its first and last token.
struct ValueText {
    std::string shape;
    std::string begin;
    line_t begin_line;
    col_t begin_column;
    std::string end;
};

ValueText read(const ExprPtr& value) {
    Token begin = value->getBeginToken();
    return {show(value), begin.lexeme, begin.line, begin.column, value->getEndToken().lexeme};
}

// The value of the only line of the only model.
ExprPtr lineValue(const DocPtr& document) {
    auto model = document->getMembers().at(0)->asModelDeclaration();
    return model->getMembers().at(0)->asVarAssignment()->getValue();
}

struct Case {
    std::string value_text;
    ValueText expected;
};

const Case cases[] = {
    {"\"a string longer than any inline buffer\"",
     {"\"a string longer than any inline buffer\"", "\"a string longer than any inline buffer\"", 2, 8,
      "\"a string longer than any inline buffer\""}},
    {"(frame.inner.width + 2) / 3 - .5", {"(- (/ (+ (. (. frame inner) width) 2) 3) .5)", "(", 2, 8, ".5"}},
    {"-Limit(-45, 45)[0]", {"(neg (index (call Limit (neg 45) 45) 0))", "-", 2, 8, "]"}},
    {"[1, {2, 3}]", {"[1 {2 3}]", "[", 2, 8, "]"}},
    {"@\"meshes/part.obj\"", {"\"dir/meshes/part.obj\"", "\"dir/meshes/part.obj\"", 2, 8, "\"dir/meshes/part.obj\""}},
};

void expectReads(const ValueText& actual, const ValueText& expected, const std::string& context) {
    EXPECT_EQ(actual.shape, expected.shape) << context;
    EXPECT_EQ(actual.begin, expected.begin) << context;
    EXPECT_EQ(actual.begin_line, expected.begin_line) << context;
    EXPECT_EQ(actual.begin_column, expected.begin_column) << context;
    EXPECT_EQ(actual.end, expected.end) << context;
}

TEST(ParserStorage, PartsAndCopiesOutliveTheirDocument) {
    for (const Case& c : cases) {
        Parsed parsed = parseText("M:\n    v: " + c.value_text + "\n", "dir/test.kelvo");
        ASSERT_TRUE(parsed.errors.empty()) << c.value_text;
        ExprPtr value = lineValue(parsed.document);
        ASSERT_NE(value, nullptr) << c.value_text;
        ExprPtr copy = value->clone();
        auto model = parsed.document->getMembers().at(0)->asModelDeclaration();
        parsed.document.reset();

        expectReads(read(value), c.expected, "part: " + c.value_text);
        // Nothing else holds the storage once the original part is gone.
        value.reset();
        model.reset();
        ValueText copied = read(copy);
        EXPECT_EQ(copied.shape, c.expected.shape) << c.value_text;
    }
}

TEST(ParserStorage, DeclarationTokensOutliveTheirDocument) {
    Parsed parsed = parseText("const LongModelNameForStorage is base.Body:\n    fn scale(factor: Real) -> Real\n");
    ASSERT_TRUE(parsed.errors.empty());
    auto model = parsed.document->getMembers().at(0)->asModelDeclaration();
    parsed.document.reset();
    EXPECT_EQ(model->getName(), "LongModelNameForStorage");
    EXPECT_TRUE(model->isConst());
    EXPECT_EQ(model->getNameToken().column, 7u);
    EXPECT_EQ(lexemes(model->getExtendsSegments()), "base Body");
}

TEST(ParserStorage, TreesReleaseOnAnotherThread) {
    Parsed parsed = parseText("M:\n    v: f(a.b, [1, 2]) + 3\n");
    ASSERT_TRUE(parsed.errors.empty());
    ExprPtr value = lineValue(parsed.document);
    std::thread release([document = std::move(parsed.document)]() mutable { document.reset(); });
    release.join();
    EXPECT_EQ(show(value), "(+ (call f (. a b) [1 2]) 3)");
    EXPECT_EQ(value->getEndToken().lexeme, "3");
}

// Text of `models` one-line models whose values differ from model to model;
// `seed` changes every lexeme, so that a tree of one seed read where another
// stood shows.
std::string manyModels(std::size_t models, std::size_t seed) {
    std::string text;
    for (std::size_t index = 0; index < models; ++index) {
        const std::string n = std::to_string(index * 7 + seed);
        text += "Model" + n + ":\n    value" + n + ": f" + n + "(" + n + ", \"s" + n + "\") + [" + n + "]\n";
    }
    return text;
}

TEST(ParserStorage, LargeTreesReadTheSameOnMemoryOfATreeReleasedBefore) {
    // Large enough for the storage to take memory in its largest blocks,
    // which a released tree leaves to the next parse.
    constexpr std::size_t models = 20000;
    for (std::size_t seed : {1u, 2u}) {
        Parsed parsed = parseText(manyModels(models, seed));
        ASSERT_TRUE(parsed.errors.empty());
        const auto& members = parsed.document->getMembers();
        ASSERT_EQ(members.size(), models);
        for (std::size_t index = 0; index < models; ++index) {
            const std::string n = std::to_string(index * 7 + seed);
            auto model = members[index]->asModelDeclaration();
            ASSERT_EQ(model->getName(), "Model" + n);
            auto line = model->getMembers().at(0)->asVarAssignment();
            ASSERT_EQ(lexemes(line->getSegments()), "value" + n);
            const ExprPtr value = line->getValue();
            ASSERT_EQ(show(value), "(+ (call f" + n + " " + n + " \"s" + n + "\") [" + n + "])");
            ASSERT_EQ(value->getBeginToken().lexeme, "f" + n);
            ASSERT_EQ(value->getEndToken().line, 2 * index + 2);
        }
    }
}

}  // namespace
}  // namespace Kelvo::ParserTests
