#include "AnalysisTestSupport.h"

#include <kelvo/BindExtendedSymbolsVisitor.h>
#include <kelvo/BindOwningModelAndDocumentVisitor.h>

#include <gtest/gtest.h>

namespace {

using Kelvo::Testing::TestContext;

// Binds the owning links and runs the pass alone, so that the records can be
// read without the later passes.
Kelvo::ModelDeclPtr recordsOf(TestContext& context, const std::string& model) {
    auto document = context.document(0);
    Kelvo::BindOwningModelAndDocumentVisitor owning;
    document->accept(owning);
    Kelvo::BindExtendedSymbolsVisitor pass;
    document->accept(pass);
    return context.model(model);
}

TEST(BindExtendedSymbolsVisitor, RecordsThePathThatAMemberDeclarationWritesInto) {
    TestContext context(
        "M:\n    a.b.c is Real\n    x is Real\n    p:\n        q:\n            r is Real\n"
        "    s is Real:\n        t: 1\n    u:\n        v is Real\n    w.y: 2\n");
    auto m = recordsOf(context, "M");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isExtendedSymbol("a.b"));
    EXPECT_FALSE(m->isExtendedSymbol("a"));
    EXPECT_FALSE(m->isExtendedSymbol(""));  // single-segment lines record nothing
    EXPECT_FALSE(m->isExtendedSymbol("x"));
    EXPECT_TRUE(m->isExtendedSymbol("p.q"));  // r inside q inside p
    EXPECT_FALSE(m->isExtendedSymbol("p"));   // q itself only gives values
    EXPECT_TRUE(m->isExtendedSymbol("u"));
    // Lines that neither declare nor state a type are not extensions.
    EXPECT_FALSE(m->isExtendedSymbol("s"));
    EXPECT_FALSE(m->isExtendedSymbol("w"));
}

TEST(BindExtendedSymbolsVisitor, DerivedModelsSeeTheRecordsOfTheirBase) {
    TestContext context("A:\n    b is B\nB:\n    m is Real\nP:\n    a is A\n    a.b.m becomes Real\nQ is P\n");
    context.analyze();
    auto q = context.model("Q");
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->isExtendedSymbol("a.b"));
    EXPECT_FALSE(q->isExtendedSymbol("a"));
}

}  // namespace
