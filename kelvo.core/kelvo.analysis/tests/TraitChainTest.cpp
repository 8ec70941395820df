#include "TraitChain.h"

#include <kelvo/Token.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

// Writes down the lines it is taken into, in order.
struct LineRecorder : NodeVisitor {
    std::string seen;
    void visitVarAssignment(VarAssignPtr const& node) override { seen += node->getSegmentsAsString(); }
};

}  // namespace

// A chain of trait implementations is visited from its deepest base up, and
// one that runs in a circle (built by hand: analysis never makes one) is
// followed only until an implementation repeats: a tail into a circle, a
// circle back to the first, an implementation extending itself.
TEST(TraitChain, VisitsEachImplementationOnceDeepestFirst) {
    struct Case {
        const char* what;
        std::size_t count;
        std::vector<int> extends;  // the base of each implementation, -1 for none
        const char* visited;
    };
    const std::vector<Case> cases = {
        {"no base", 1, {-1}, "a"},
        {"a chain", 4, {1, 2, 3, -1}, "dcba"},
        {"a circle back to the first", 3, {1, 2, 0}, "cba"},
        {"a tail into a circle", 6, {1, 2, 3, 4, 5, 2}, "fedcba"},
        {"a tail into a circle of one", 3, {1, 2, 2}, "cba"},
        {"extending itself", 1, {0}, "a"},
        {"a long tail into a long circle", 26, {}, "zyxwvutsrqponmlkjihgfedcba"},
    };
    for (auto const& c : cases) {
        std::vector<TraitImplPtr> impls;
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::string name(1, static_cast<char>('a' + i));
            impls.push_back(TraitImpl::create({Token(TokenType::Identifier, "T", 1, 1)}));
            impls.back()->appendToMembers(
                VarAssignment::create({Token(TokenType::Identifier, name, 1, 1)}, Token::None(), {}, {}, {}, nullptr));
        }
        for (std::size_t i = 0; i < c.count; ++i) {
            // The long case: a tail of 9 into a circle of 17.
            const int base = c.extends.empty() ? static_cast<int>(i + 1 < c.count ? i + 1 : 9) : c.extends[i];
            if (base >= 0) {
                impls[i]->setExtends(impls[static_cast<std::size_t>(base)]);
            }
        }
        LineRecorder recorder;
        detail::visitTraitChainMembers(impls.front(), recorder);
        EXPECT_EQ(recorder.seen, c.visited) << c.what;
        for (auto const& impl : impls) {
            impl->setExtends(nullptr);
        }
    }
}
