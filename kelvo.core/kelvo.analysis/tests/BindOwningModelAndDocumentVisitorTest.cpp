/*
 * Checks the back-links that the owning-model-and-document pass sets on one parsed document. Every
 * node checked gets the document; members, annotations, traits and methods also get their model; a
 * nested line gets its outer assignment; and an annotation gets the assignment it sits on, if any.
 * The text holds an operator overload, a global variable and a model so that each of these kinds
 * is covered.
 */
#include "AnalysisTestSupport.h"

#include <kelvo/Annotation.h>
#include <kelvo/BindOwningModelAndDocumentVisitor.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

using namespace Kelvo;
using namespace Kelvo::Testing;

TEST(BindOwningModelAndDocumentVisitorTest, LinksPointBackUp) {
    auto doc = parseText(
        "operator + (a: Real, b: Real) -> Real\n"
        "g is Real: 1\n"
        "M:\n"
        "  .doc: \"m\"\n"
        "  with T\n"
        "  a:\n"
        "    .unit: \"m\"\n"
        "    b is Real: 1\n"
        "  fn f(x: Real)\n");
    ASSERT_NE(doc, nullptr);
    BindOwningModelAndDocumentVisitor visitor;
    doc->accept(visitor);

    auto& members = doc->getMembers();
    // Only the overload, the global and the model are top-level members; the annotation, the with
    // line and the method are held by the model.
    ASSERT_EQ(members.size(), 3u);
    auto overload = members[0]->asOperatorOverload();
    EXPECT_EQ(overload->getOwningDocument(), doc);

    auto global = members[1]->asVarAssignment();
    EXPECT_EQ(global->getOwningDocument(), doc);
    // A global variable stands outside any model, so its owning model is null.
    EXPECT_EQ(global->getOwningModel(), nullptr);

    auto model = members[2]->asModelDeclaration();
    EXPECT_EQ(model->getOwningDocument(), doc);
    auto model_annotation = model->getAnnotations().at(0);
    EXPECT_EQ(model_annotation->getOwningDocument(), doc);
    EXPECT_EQ(model_annotation->getOwningModel(), model);
    // An annotation on the model itself sits on no assignment.
    EXPECT_EQ(model_annotation->getOwningAssignment(), nullptr);
    EXPECT_EQ(model->getTraits().at(0)->getOwningModel(), model);

    auto a = model->getMembers().at(0)->asVarAssignment();
    auto b = a->getNestedAssignments().at(0);
    EXPECT_EQ(a->getOwningModel(), model);
    // a is a direct member of the model, so it has no outer assignment.
    EXPECT_EQ(a->getOuterAssignment(), nullptr);
    EXPECT_EQ(b->getOwningDocument(), doc);
    EXPECT_EQ(b->getOwningModel(), model);
    EXPECT_EQ(b->getOuterAssignment(), a);
    auto unit = a->getAnnotations().at(0);
    EXPECT_EQ(unit->getOwningDocument(), doc);
    EXPECT_EQ(unit->getOwningModel(), model);
    EXPECT_EQ(unit->getOwningAssignment(), a);

    // The with line is not counted among the model's members, so the method f is at index 1, after
    // a.
    auto method = model->getMembers().at(1)->asMethodDeclaration();
    EXPECT_EQ(method->getOwningModel(), model);
    doc->unbind();
}
