/*
 * Exercises TraitImpl nodes: creation from a dotted path of identifier tokens, the empty defaults
 * of every accessor, and the setters for extends, members and annotations. The source id is looked
 * up through the owning model and then that model's document, and the owning-model link does not
 * keep the model alive. Unbinding clears trait-model bindings along the whole extends chain, even
 * when the chain runs in a circle, while syntax and members stay. Visitor dispatch reaches
 * visitTraitImpl.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

ModelDeclPtr model(std::string const& name, TokenType qualifier = TokenType::None) {
    // The default None gives a model with an empty qualifier token, while TokenType::Trait makes
    // the model a trait.
    Token qualifier_token = qualifier == TokenType::None ? Token::None() : Token::Keyword(qualifier);
    return ModelDeclaration::create(qualifier_token, ident(name), Token::None(), {}, {}, {}, {}, {});
}

}  // namespace

TEST(TraitImplTest, CreateAndAccessors) {
    TokenVector segments{ident("lib"), ident("T")};
    auto impl = TraitImpl::create(segments);
    // Clearing the caller's vector after create shows the node keeps its own copy of the segments,
    // so "lib.T" still comes back.
    segments.clear();
    EXPECT_EQ(Node::segmentsAsString(impl->getSegments()), "lib.T");
    EXPECT_EQ(impl->getTraitModel(), nullptr);
    EXPECT_EQ(impl->getExtends(), nullptr);
    EXPECT_EQ(impl->getOwningModel(), nullptr);
    EXPECT_TRUE(impl->getMembers().empty());
    EXPECT_TRUE(impl->getAnnotations().empty());
    EXPECT_EQ(impl->asTraitImpl(), impl);

    auto base = TraitImpl::create({ident("T0")});
    impl->setExtends(base);
    EXPECT_EQ(impl->getExtends(), base);
    auto annotation = Annotation::create(ident("doc"), nullptr);
    impl->appendToAnnotations(annotation);
    // Appending one annotation to both lists shows they are kept apart: each grows by exactly one.
    impl->appendToMembers(annotation);
    EXPECT_EQ(impl->getAnnotations().size(), 1u);
    EXPECT_EQ(impl->getMembers().size(), 1u);
}

TEST(TraitImplTest, SourceIdComesFromOwningModel) {
    auto impl = TraitImpl::create({ident("Missing")});
    EXPECT_EQ(impl->getSourceIdOrDefault(), "");

    auto owner = model("M");
    impl->setOwningModel(owner);
    EXPECT_EQ(impl->getOwningModel(), owner);
    // The owning model alone is not enough, because the id is read from the model's document.
    EXPECT_EQ(impl->getSourceIdOrDefault(), "");  // the model has no document yet

    auto doc = Document::create("m.kelvo", {owner});
    owner->setOwningDocument(doc);
    EXPECT_EQ(impl->getSourceIdOrDefault(), "m.kelvo");
    // Unbinding drops the model's document binding before the locals go out of scope.
    owner->unbind();
}

TEST(TraitImplTest, OwningModelDoesNotKeepModelAlive) {
    auto impl = TraitImpl::create({ident("T")});
    {
        auto owner = model("M");
        owner->appendToTraits(impl);
        impl->setOwningModel(owner);
        EXPECT_EQ(impl->getOwningModel(), owner);
    }
    EXPECT_EQ(impl->getOwningModel(), nullptr);
    EXPECT_EQ(impl->getSourceIdOrDefault(), "");
}

TEST(TraitImplTest, UnbindReleasesTraitModelAndKeepsCopies) {
    auto trait = model("T", TokenType::Trait);
    auto base_trait = model("T0", TokenType::Trait);
    auto impl = TraitImpl::create({ident("T")});
    auto base_impl = TraitImpl::create({ident("T0")});
    impl->setTraitModel(trait);
    base_impl->setTraitModel(base_trait);
    impl->setExtends(base_impl);
    base_impl->setExtends(impl);  // a chain that runs in a circle must not loop

    auto copy = VarAssignment::create({ident("x")}, Token::Keyword(TokenType::Is), {ident("Real")}, {}, {}, nullptr);
    copy->setType(PrimitiveType::create(PrimitiveType::Real));
    copy->setOwningModel(trait);
    auto value = Constant::create(Token(TokenType::Number, "1", 1, 1));
    value->setType(PrimitiveType::create(PrimitiveType::Int));
    auto annotation = Annotation::create(ident("unit"), value);
    impl->appendToMembers(copy);
    impl->appendToAnnotations(annotation);

    impl->unbind();
    EXPECT_EQ(impl->getTraitModel(), nullptr);
    EXPECT_EQ(base_impl->getTraitModel(), nullptr);
    EXPECT_EQ(impl->getExtends(), base_impl);
    ASSERT_EQ(impl->getMembers().size(), 1u);
    EXPECT_EQ(impl->getMembers()[0], copy);
    EXPECT_EQ(impl->getAnnotations().size(), 1u);
    // The copies no longer hold analysis bindings.
    EXPECT_EQ(copy->getType(), nullptr);
    EXPECT_EQ(copy->getOwningModel(), nullptr);
    EXPECT_EQ(value->getType(), nullptr);

    // Cutting the link that closes the circle lets both impls be freed when the test ends.
    base_impl->setExtends(nullptr);
}

TEST(TraitImplTest, AcceptVisitsTraitImpl) {
    struct Recorder : NodeVisitor {
        TraitImplPtr seen;
        // Only this override is given, so a recorded pointer proves that accept dispatched to
        // visitTraitImpl.
        void visitTraitImpl(TraitImplPtr const& node) override { seen = node; }
    } recorder;
    auto impl = TraitImpl::create({ident("T")});
    impl->accept(recorder);
    EXPECT_EQ(recorder.seen, impl);
}
