#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelvo;
using namespace Kelvo::Testing;

namespace {

// Twenty unrelated models declare x; D's chain reaches one of them, F's none.
std::string manyRecorders() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += "R" + std::to_string(i) + ":\n  x is Real: 1\n";
    }
    text += "Q:\n  y is Real: 1\nD is R7:\n  x is Int: 2\nF is Q:\n  x is Int: 2\n";
    return text;
}

}  // namespace

// The duplicate-symbol passes through whole analyses: which lines are rejected
// and which are accepted.
TEST(InvalidateDuplicateSymbolsVisitorTest, AcceptedAndRejectedDeclarations) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<ErrorAt> errors;
    };
    const std::vector<Case> cases = {
        {"on_init may be declared again", "B:\n  fn on_init()\nD is B:\n  fn on_init()\n", {}},
        {"other methods may not", "B:\n  fn go()\nD is B:\n  fn go()\n", {{20006, 4, 6}}},
        {"redeclared further up the chain", "A:\n  x is Real: 1\nB is A\nD is B:\n  x is Int: 2\n", {{20006, 5, 3}}},
        {"plain lines assigned twice are not duplicates here", "B:\n  x is Real\nM is B:\n  x: 1\n  x: 2\n", {}},
        {"nested declared lines count by full path",
         "N:\n  a is Real: 1\nM:\n  n is N:\n    b is Real: 1\n  n.b is Real: 2\n",
         {{20006, 6, 5}}},
        {"model name and global variable share a scope", "M\nM is Real: 1\n", {{20006, 2, 1}}},
        {"global variables twice", "g is Real: 1\ng is Real: 2\n", {{20006, 2, 1}}},
        {"duplicate parameter", "M:\n  fn f(a: Real, a: Int)\n", {{20006, 2, 17}}},
        {"a name recorded off the chain is no duplicate",
         "A:\n  x is Real: 1\nS:\n  x is Real: 1\nB is A\nD is B:\n  y is Int: 2\nE is S:\n  x is Int: 2\n",
         {{20006, 9, 3}}},
        {"many models record the name, one of them on the chain", manyRecorders(), {{20006, 44, 3}}},
    };
    for (const auto& c : cases) {
        TestContext test(c.text);
        ASSERT_TRUE(test.parseErrors().empty()) << c.what;
        EXPECT_EQ(test.analyze(), c.errors) << c.what;
    }
}

// Scopes wider than a handful of names: a repeat is found wherever it stands,
// and the next scope starts empty (W's names are free again in V).
TEST(InvalidateDuplicateSymbolsVisitorTest, WideScopesFindEveryRepeat) {
    std::string text = "W:\n";
    for (int i = 0; i < 40; ++i) {
        text += "  a" + std::to_string(i) + " is Real: 1\n";
    }
    text += "  a2 is Real: 2\n  a39 is Real: 2\n  fn a20()\n";
    text += "V:\n  a2 is Real: 1\n  a39 is Real: 1\n  a39 is Real: 2\n";
    TestContext test(text);
    ASSERT_TRUE(test.parseErrors().empty());
    EXPECT_EQ(test.analyze(), (std::vector<ErrorAt>{{20006, 42, 3}, {20006, 43, 3}, {20006, 44, 6}, {20006, 48, 3}}));
}
