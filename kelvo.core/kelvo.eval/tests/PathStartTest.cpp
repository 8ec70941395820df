// A dotted name reads its value through its start: the longest run of its
// first names that names a const model or a document-level value, from the
// reader's namespace outwards; the names after it are members of what it
// names. A shorter run naming another such declaration (one named like a
// namespace the path goes through, or like the bundle) leaves the path
// alone, and what the path reaches is computed before it is read.

#include "EvalTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::Evaluation;
using Kelvo::Testing::Source;

struct StartCase {
    const char* name;
    std::vector<Source> sources;  // the reader first
    std::vector<std::pair<std::string, double>> values;
};

// The reader stands in App.X; its names read `Y.U` in every form a value can.
const std::string reader =
    "L is Real: Y.U.size\n"    // a document-level value
    "M:\n"                     //
    "  a is Real: Y.U.size\n"  // a value
    "  c is Y.U\n"             // the instance a const-model type gives
    "  d is Real: c.size\n"    //
    "  l is Real: L\n";
const Source const_u{"const U:\n  size is Real: 30\n", "u.kelvo", {"App", "Y"}};

class PathStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(PathStarts, ReadWhatTheLongestStartNames) {
    const StartCase& c = GetParam();
    Evaluation e(c.sources, "M");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
    for (const auto& [member, value] : c.values) {
        ASSERT_TRUE(e.value(member).isInt() || e.value(member).isReal()) << member;
        EXPECT_EQ(e.value(member).asReal(), value) << member;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PathStarts, ::testing::Values(
    StartCase{"ConstNamedLikeTheNamespace",
              {{reader, "m.kelvo", {"App", "X"}}, const_u, {"const Y:\n  w is Real: 1\n", "y.kelvo", {"App"}}},
              {{"a", 30}, {"d", 30}, {"l", 30}}},
    StartCase{"ValueNamedLikeTheNamespace",
              {{reader, "m.kelvo", {"App", "X"}}, const_u, {"Y is Real: 4\n", "y.kelvo", {"App"}}},
              {{"a", 30}, {"d", 30}, {"l", 30}}},
    StartCase{"ConstWithThatMemberInTheReadersNamespace",
              {{reader, "m.kelvo", {"App", "X"}}, const_u,
               {"H:\n  size is Real: 55\nconst Y:\n  U is H\n", "y.kelvo", {"App", "X"}}},
              {{"a", 30}, {"d", 30}, {"l", 30}}},
    StartCase{"MemberOfTheOnlyStart",
              {{"M:\n  a is Real: Y.U.size\n", "m.kelvo", {"App", "X"}},
               {"H:\n  size is Real: 55\nconst Y:\n  U is H\n", "y.kelvo", {"App"}}},
              {{"a", 55}}},
    StartCase{"ConstNamedLikeTheRootNamespace",
              {{"M:\n  a is Real: App.B.A.size\n  c is App.B.A\n  d is Real: c.size\n", "m.kelvo", {"App", "X"}},
               {"const App:\n  size is Real: 13\n", "app.kelvo", {"App"}},
               {"const A:\n  size is Real: 15\n", "a.kelvo", {"App", "B"}}},
              {{"a", 15}, {"d", 15}}},
    StartCase{"ValueThroughAValueNamedLikeItsNamespace",
              {{"M:\n  a is Real: Y.Lib + Y\n", "m.kelvo", {"App", "X"}},
               {"Lib is Real: 10\n", "lib.kelvo", {"App", "Y"}},
               {"Y is Real: 52\n", "y.kelvo", {"App", "X"}}},
              {{"a", 62}}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
