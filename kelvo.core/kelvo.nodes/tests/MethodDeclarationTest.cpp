/*
 * Tests of a method declaration node: its static qualifier, its names and key, its refusal to act
 * as a type, how binding it to a model in a namespaced document changes its key and source id, how
 * unbind drops those links but keeps the parameters, and how accept reaches the visitor. The
 * helpers build identifier tokens and parameters whose type path is the single segment Real.
 */
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& name) { return Token(TokenType::Identifier, name, 1, 1); }

// The parameter's declared type is only a path; getType stays empty until setType binds one.
ParamPtr param(std::string const& name) { return Parameter::create(ident(name), {ident("Real")}); }

}  // namespace

// An unbound method has no namespace or model to add to its key, so toKey is the bare name and the
// source id defaults to empty.
TEST(MethodDeclarationTest, QualifierNameAndTypeOperations) {
    auto plain = MethodDeclaration::create(Token::None(), ident("scale"), {param("f")}, {ident("Real")});
    auto fixed = MethodDeclaration::create(Token(TokenType::Static, "static", 2, 5), ident("origin"), {}, {});
    EXPECT_FALSE(plain->isStatic());
    EXPECT_TRUE(fixed->isStatic());
    EXPECT_EQ(plain->toString(), "scale");
    EXPECT_EQ(plain->getName(), "scale");
    EXPECT_EQ(plain->toKey(), "scale");
    EXPECT_EQ(plain->getSourceIdOrDefault(), "");

    // A method is never a type: it is assignable to nothing, not even itself, and asType gives
    // null.
    EXPECT_FALSE(plain->isAssignableTo(plain));
    EXPECT_FALSE(plain->isAssignableTo(fixed));
    EXPECT_FALSE(plain->isAssignableTo(PrimitiveType::create(PrimitiveType::Real)));
    EXPECT_FALSE(plain->asType());
    EXPECT_FALSE(plain->isType());
    EXPECT_EQ(plain->asMethodDeclaration(), plain);
}

TEST(MethodDeclarationTest, KeyAndUnbind) {
    auto document = Document::create("shapes.kv", {});
    document->appendToNamespace("Geo");
    auto model = ModelDeclaration::create(Token::None(), ident("Circle"), Token::None(), {}, {}, {}, {}, {});
    model->setOwningDocument(document);
    auto f = param("f");
    auto method = MethodDeclaration::create(Token::None(), ident("scale"), {f}, {ident("Real")});
    method->setOwningModel(model);
    method->setReturnType(PrimitiveType::create(PrimitiveType::Real));
    f->setType(PrimitiveType::create(PrimitiveType::Real));
    // The key joins namespace, owning model and name with underscores, Geo + Circle + scale giving
    // Geo_Circle_scale; the source id is the owning model's document name.
    EXPECT_EQ(method->toKey(), "Geo_Circle_scale");
    EXPECT_EQ(method->getSourceIdOrDefault(), "shapes.kv");

    // Unbinding clears the owning model, the return type and each parameter's type, so the key
    // falls back to the bare name; the parameter list itself stays.
    method->unbind();
    EXPECT_EQ(method->toKey(), "scale");
    EXPECT_FALSE(method->getOwningModel());
    EXPECT_FALSE(method->getReturnType());
    EXPECT_FALSE(f->getType());
    EXPECT_EQ(method->getParameters().size(), 1u);
    model->unbind();
}

// accept calls only the visitor method for the node's own kind, so the string records one entry
// per accept call, in call order.
TEST(MethodDeclarationTest, AcceptVisitsTheNodeOfItsKind) {
    struct Recorder : NodeVisitor {
        std::string seen;
        void visitMethodDeclaration(MethodDeclPtr const&) override { seen += "method;"; }
        void visitParameter(ParamPtr const&) override { seen += "parameter;"; }
    } recorder;
    auto f = param("f");
    auto method = MethodDeclaration::create(Token::None(), ident("m"), {f}, {});
    method->accept(recorder);  // children are not visited
    f->accept(recorder);
    EXPECT_EQ(recorder.seen, "method;parameter;");
}
