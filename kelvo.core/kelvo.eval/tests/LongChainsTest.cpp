// Flat input of any length: chains of binary operations and chains of
// document-level variables are parsed, analysed, evaluated and released with
// a stack that does not grow with them, and in time that grows with the text.
// The long cases run on a 1 MiB stack, where a walk that recursed along the
// chain would fail.

#include "EvalTestSupport.h"

#include <kelvo/testing/SmallStack.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kelvo::Testing::ErrorAt;
using Kelvo::Testing::Evaluation;
using Kelvo::Testing::runWithSmallStack;

constexpr std::size_t terms = 100000;

// `first`, then `link` for every further term.
std::string chain(const std::string& first, const std::string& link, std::size_t count) {
    std::string text = first;
    text.reserve(first.size() + link.size() * count);
    for (std::size_t i = 1; i < count; ++i) {
        text += link;
    }
    return text;
}

TEST(LongChains, OperatorChainsOfAnyLengthEvaluateLeftToRight) {
    std::uint64_t product = 1;  // Int arithmetic wraps
    for (std::size_t i = 0; i < terms; ++i) {
        product *= 3;
    }
    runWithSmallStack([&] {
        Evaluation e(
            "M:\n"
            "  sum is Int: " +
            chain("1", " + 1", terms) +
            "\n"
            "  difference is Int: " +
            chain("100000", " - 1", terms) +
            "\n"
            "  product is Int: " +
            chain("3", " * 3", terms) +
            "\n"
            "  quotient is Real: " +
            chain("1048576", " / 2", 21) +
            "\n"
            "  mixed is Real: " +
            chain("0.5 * 2", " + 2 * 0.5 - 1", terms) + "\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("sum").asInt(), 100000);
        EXPECT_EQ(e.value("difference").asInt(), 1);
        EXPECT_EQ(e.value("product").asInt(), static_cast<std::int64_t>(product));
        EXPECT_EQ(e.value("quotient").asReal(), 1.0);
        EXPECT_EQ(e.value("mixed").asReal(), 1.0);
    });
}

// A native difference of two V objects: a new V whose x is the difference.
Kelvo::Core::Any subtractV(Kelvo::Core::Any lhs, Kelvo::Core::Any rhs) {
    auto result = std::make_shared<Kelvo::Core::Object>();
    result->setDynamic(
        "x", Kelvo::Core::Any(lhs.asObject()->getDynamic("x").asReal() - rhs.asObject()->getDynamic("x").asReal()));
    return Kelvo::Core::Any(Kelvo::Core::ObjectPtr(result));
}

// Operations that resolve to an operator overload take the same loop.
TEST(LongChains, OverloadedOperatorChainsEvaluateLeftToRight) {
    auto registry = std::make_shared<Kelvo::Core::EvaluatorContext>();
    registry->registerBinaryOperatorMethod("Lib::operator_-::Lib.V::Lib.V", subtractV);
    runWithSmallStack([&] {
        Evaluation e({{"V:\n  x is Real: 0.0\noperator - (a: V, b: V) -> V\n"
                       "M:\n  big is V: {100000.0}\n  one is V: {1.0}\n  r is V: " +
                           chain("big", " - one", terms) + "\n",
                       "lib.kelvo",
                       {"Lib"}}},
                     "M", registry);
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        ASSERT_TRUE(e.value("r").isObject());
        EXPECT_EQ(e.value("r").asObject()->getDynamic("x").asReal(), 1.0);
    });
}

// A trait's members are copied into each model that takes it on, and a base
// trait's typed through each model that extends it: a long chain in them is
// copied, typed and released in loops too.
TEST(LongChains, ChainsInTraitsAreCopiedAndTyped) {
    runWithSmallStack([&] {
        Evaluation e("trait T:\n  t is Int: " + chain("1", " + 1", terms) +
                     "\nM:\n  with T\n  n is N\nN is T:\n  a is Int: 2\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("t").asInt(), 100000);
        ASSERT_TRUE(e.value("n").isObject());
        EXPECT_EQ(e.value("n").asObject()->getDynamic("t").asInt(), 100000);
    });
}

TEST(LongChains, ShortChainsKeepTheirMeaning) {
    Evaluation e(
        "M:\n"
        "  a is Int: 2 - 3 - 4\n"
        "  b is Int: 2 - 3 * 4 - 5\n"
        "  c is Real: 8 / 4 / 2\n"
        "  d is Int: 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 - 2 * 3\n"
        "  e is Real: 1 - 2 / 0 + 3\n");
    ASSERT_TRUE(e.root);
    EXPECT_EQ(e.value("a").asInt(), -5);
    EXPECT_EQ(e.value("b").asInt(), -15);
    EXPECT_EQ(e.value("c").asReal(), 1.0);
    EXPECT_EQ(e.value("d").asInt(), 11);
    // A failing operation anywhere on the chain leaves the value unset.
    EXPECT_TRUE(e.value("e").isUndefined());
    EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{{30001, 6, 22, "test.kelvo"}}));
}

// A chain whose operand is rejected has no value; the rest of the model does.
TEST(LongChains, ARejectedOperandAnywhereOnTheChainIsReportedOnce) {
    runWithSmallStack([&] {
        const std::string value = chain("1", " + 1", terms / 2) + " + \"s\"" + chain("", " + 1", terms / 2);
        Evaluation e("M:\n  a is Int: " + value + "\n  b is Int: 2\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), (std::vector<ErrorAt>{{20005, 2, 13, "test.kelvo"}}));
        EXPECT_TRUE(e.value("a").isUndefined());
        EXPECT_EQ(e.value("b").asInt(), 2);
    });
}

std::string variableChain(std::size_t count, const std::string& step) {
    std::string text = "x0 is Int: 1\n";
    for (std::size_t i = 1; i < count; ++i) {
        const std::string previous = "x" + std::to_string(i - 1);
        std::string line = step;
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + previous.size())) {
            line.replace(at, 1, previous);
        }
        text += "x" + std::to_string(i) + " is Int: " + line + "\n";
    }
    return text;
}

TEST(LongChains, DocumentVariableChainsOfAnyLengthEvaluate) {
    runWithSmallStack([&] {
        Evaluation e(variableChain(terms, "@ + 1") + "M:\n  a is Int: x99999\n  b is Int: x99999 - x0\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("a").asInt(), 100000);
        EXPECT_EQ(e.value("b").asInt(), 99999);
    });
}

// Each line uses the one above twice: computed at every use, the last value
// would take 2^60 steps.
TEST(LongChains, DocumentValuesAreComputedOncePerEvaluation) {
    runWithSmallStack([&] {
        Evaluation e(variableChain(61, "@ + @") + "M:\n  a is Int: x60\n  b is Real: x60 / x59\n");
        ASSERT_TRUE(e.root);
        EXPECT_EQ(e.errors(), std::vector<ErrorAt>{});
        EXPECT_EQ(e.value("a").asInt(), std::int64_t{1} << 60);
        EXPECT_EQ(e.value("b").asReal(), 2.0);
    });
}

}  // namespace
