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

}  // namespace
}  // namespace Kelvo::ParserTests
