#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), Token(TokenType::Identifier, name, 1, 1), Token::None(), {}, {}, {},
                                    {}, {});
}

// document > outer model > inner model, and a trait implementation of the inner model.
struct Tree {
    DocPtr document = Document::create("tree", {});
    ModelDeclPtr outer = model("Outer");
    ModelDeclPtr inner = model("Inner");
    TraitImplPtr impl = TraitImpl::create({Token(TokenType::Identifier, "T", 1, 1)});

    Tree() {
        document->appendToMembers(outer);
        outer->appendToMembers(inner);
        inner->appendToTraits(impl);
    }
};

}  // namespace

// A node among its own members or below them makes the tree a cycle: every
// walk over it and its release would never end. Appending such a node throws
// and leaves the members as they were.
TEST(MemberCycleTest, AppendingANodeAboveTheOwnerIsRefused) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> append;
        std::function<std::vector<NodePtr>&(Tree&)> members;
    };
    const std::vector<Case> cases = {
        {"document to itself", [](Tree& t) { t.document->appendToMembers(t.document); },
         [](Tree& t) -> std::vector<NodePtr>& { return t.document->getMembers(); }},
        {"model to itself", [](Tree& t) { t.outer->appendToMembers(t.outer); },
         [](Tree& t) -> std::vector<NodePtr>& { return t.outer->getMembers(); }},
        {"document to its inner model", [](Tree& t) { t.inner->appendToMembers(t.document); },
         [](Tree& t) -> std::vector<NodePtr>& { return t.inner->getMembers(); }},
        {"outer model through extend",
         [](Tree& t) {
             t.inner->extendMembers({model("Fresh"), t.outer});
         },
         [](Tree& t) -> std::vector<NodePtr>& { return t.inner->getMembers(); }},
        {"model to a trait implementation below it", [](Tree& t) { t.impl->appendToMembers(t.outer); },
         [](Tree& t) -> std::vector<NodePtr>& { return t.impl->getMembers(); }},
        {"trait implementation to itself", [](Tree& t) { t.impl->appendToMembers(t.impl); },
         [](Tree& t) -> std::vector<NodePtr>& { return t.impl->getMembers(); }},
    };
    for (const auto& c : cases) {
        Tree tree;
        const auto before = c.members(tree);
        EXPECT_THROW(c.append(tree), std::invalid_argument) << c.what;
        EXPECT_EQ(c.members(tree), before) << c.what;
    }
}

// Trait implementations are walked like members: one that holds the model it
// is appended to closes the same cycle.
TEST(MemberCycleTest, AppendingATraitImplementationThatHoldsTheModelIsRefused) {
    Tree tree;
    auto impl = TraitImpl::create({Token(TokenType::Identifier, "U", 1, 1)});
    impl->appendToMembers(tree.outer);
    EXPECT_THROW(tree.inner->appendToTraits(impl), std::invalid_argument);
    EXPECT_EQ(tree.inner->getTraits().size(), 1u);
    tree.outer->appendToTraits(TraitImpl::create({Token(TokenType::Identifier, "V", 1, 1)}));
    EXPECT_EQ(tree.outer->getTraits().size(), 1u);
}

TEST(MemberCycleTest, NodesElsewhereInTheTreeAreAccepted) {
    Tree tree;
    tree.outer->appendToMembers(tree.inner);  // twice below the same owner: no cycle
    tree.impl->appendToMembers(model("Other"));
    tree.document->appendToMembers(tree.inner);
    auto sibling = model("Sibling");
    tree.document->appendToMembers(sibling);
    sibling->extendMembers({tree.outer});
    EXPECT_EQ(tree.outer->getMembers().size(), 2u);
    EXPECT_EQ(sibling->getMembers().size(), 1u);
    EXPECT_EQ(tree.document->getMembers().size(), 3u);
}
