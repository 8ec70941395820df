/*
 * Checks that a Deletion keeps its own copy of the path segments, returns itself from asDeletion,
 * reaches visitDeletion through accept, and keeps its segments through unbind.
 */
#include <kelvo/Deletion.h>

#include <gtest/gtest.h>

using namespace Kelvo;

TEST(DeletionTest, HoldsItsPath) {
    TokenVector segments{Token::Identifier("a"), Token::Identifier("b")};
    auto deletion = Deletion::create(segments);
    // Clearing the caller's vector leaves the deletion's segments intact.
    segments.clear();
    EXPECT_EQ(Node::segmentsAsString(deletion->getSegments()), "a.b");
    EXPECT_EQ(deletion->asDeletion(), deletion);

    struct Recorder : NodeVisitor {
        DeletionPtr seen;
        void visitDeletion(DeletionPtr const& node) override { seen = node; }
    } recorder;
    deletion->accept(recorder);
    EXPECT_EQ(recorder.seen, deletion);

    deletion->unbind();
    EXPECT_EQ(deletion->getSegments().size(), 2u);
}
