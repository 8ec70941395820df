// Long generated models through the whole load and through the refactoring
// walks, on a 1 MiB stack: nothing walks a flat chain recursively.

#include "TestSupport.h"

#include <kelvo/testing/SmallStack.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>
#include <kelvo/RefactorToolkit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kelvo::Core::Api;
using Kelvo::Refactor::ReplaceOp;
using Kelvo::Refactor::Toolkit;
using Kelvo::Testing::errorsOf;
using Kelvo::Testing::runWithSmallStack;

// Joins `uses` copies of `name` with " + " between them, so sumOf("a", 3) is "a + a + a". Because
// the loop starts at 1, a count of 0 or 1 still gives the name once.
std::string sumOf(const std::string& name, std::size_t uses) {
    std::string text = name;
    for (std::size_t i = 1; i < uses; ++i) {
        text += " + " + name;
    }
    return text;
}

// Loads model Foo from the text in a fresh context that has no search paths. It expects no errors
// and returns member total as an integer, or -1 when the load gives no root.
std::int64_t totalOf(const std::string& text) {
    KelvoContext context(std::vector<std::string>{});
    auto root = loadModelFromString(text, std::string("Foo"), context);
    EXPECT_EQ(errorsOf(context.getErrors()), std::vector<Kelvo::Testing::ErrorAt>{});
    return root ? root->getDynamic("total").asInt() : -1;
}

TEST(LongChainsApi, RenameOfAnAttributeUsedInALongChain) {
    constexpr std::size_t uses = 20000;
    const std::string head = "Foo:\n    a is Int: 2\n    total is Int: ";
    const std::string text = head + sumOf("a", uses) + "\n";
    runWithSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        auto parsed = parseFromString(text, context);
        ASSERT_TRUE(analyze(context, nullptr));
        ASSERT_TRUE(context.getErrors().empty());
        const std::vector<ReplaceOp> ops = Toolkit::renameAttribute({parsed.first}, "Foo.a", "b");
        // One edit for the declaration of a, plus one for each of the 20000 uses.
        ASSERT_EQ(ops.size(), uses + 1);
        EXPECT_EQ(ops[0], (ReplaceOp{"<no file>", 2, 5, 2, 6, "b"}));
        for (std::size_t i = 0; i < uses; ++i) {
            const std::uint64_t column = 19 + 4 * i;
            ASSERT_EQ(ops[i + 1], (ReplaceOp{"<no file>", 3, column, 3, column + 1, "b"})) << i;
        }
        // The renamed model means the same.
        const std::string renamed = "Foo:\n    b is Int: 2\n    total is Int: " + sumOf("b", uses) + "\n";
        // a is 2 and total adds it 20000 times, so both texts must give 40000. Because totalOf is
        // called inside the lambda, these loads also run on the small stack.
        EXPECT_EQ(totalOf(text), 2 * static_cast<std::int64_t>(uses));
        EXPECT_EQ(totalOf(renamed), 2 * static_cast<std::int64_t>(uses));
    });
}

}  // namespace
