/*
 * Tests for the node classes: the dotted segment-joining helpers, each kind's reported NodeType,
 * the validity flag, visitor dispatch, the as-casts and is-tests, and how nodes made outside a
 * shared pointer behave. samples() builds one node of each of eight kinds, paired with the string
 * KindRecorder should log for it and its expected NodeType, so the kind tests share one table.
 * KindRecorder overrides the visit operation for each of those eight kinds and logs which one ran
 * and on what node.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/Constant.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/Initializer.h>
#include <kelvo/InitializerType.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

TokenVector abc() { return {ident("a"), ident("b"), ident("c")}; }

// Records which visit operation was called, and with which node.
struct KindRecorder : NodeVisitor {
    // calls grows once per visit, so comparing it to a one-element vector proves exactly one
    // operation ran; node is overwritten on each call and lets a test check that the visitor
    // received the very pointer that accepted it.
    std::vector<std::string> calls;
    NodePtr node;
    void visitDocument(DocPtr const& n) override { record("Document", n); }
    void visitModelDeclaration(ModelDeclPtr const& n) override { record("ModelDeclaration", n); }
    void visitPrimitiveType(PrimitiveTypePtr const& n) override { record("PrimitiveType", n); }
    void visitArrayType(ArrayTypePtr const& n) override { record("ArrayType", n); }
    void visitAnnotation(AnnotationPtr const& n) override { record("Annotation", n); }
    void visitTraitImpl(TraitImplPtr const& n) override { record("TraitImpl", n); }
    void visitInitializerType(InitializerTypePtr const& n) override { record("InitializerType", n); }
    void visitDeletion(DeletionPtr const& n) override { record("Deletion", n); }

    void record(std::string const& kind, NodePtr const& n) {
        calls.push_back(kind);
        node = n;
    }
};

// kind serves both as the SCOPED_TRACE label and as the string KindRecorder is expected to log;
// type is what getNodeType must return.
struct Sample {
    std::string kind;
    NodePtr node;
    NodeType type;
};

std::vector<Sample> samples() {
    // Built from empty parts and uninitialized tokens only so InitializerType has an initializer
    // to wrap.
    auto initializer = Initializer::create({}, Token::Uninitialized(), Token::Uninitialized());
    return {
        {"Document", Document::create("d", {}), NodeType::Document},
        {"ModelDeclaration", ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {}, {}, {}, {}),
         NodeType::ModelDeclaration},
        {"PrimitiveType", PrimitiveType::create(PrimitiveType::Bool), NodeType::PrimitiveType},
        {"ArrayType", ArrayType::createUntyped(), NodeType::ArrayType},
        {"Annotation", Annotation::create(ident("doc"), nullptr), NodeType::Annotation},
        {"TraitImpl", TraitImpl::create({ident("T")}), NodeType::TraitImpl},
        {"InitializerType", InitializerType::create(initializer), NodeType::InitializerType},
        {"Deletion", Deletion::create({ident("x")}), NodeType::Deletion},
    };
}

}  // namespace

// Each case checks three helpers at once: the full dotted join, the join without the last segment,
// and the join of the first index segments. For abc() with index 1 that is "a.b.c", "a.b" and "a";
// index 9 runs past the end and yields all three segments. An empty first lexeme still gets its
// dot, giving ".x".
TEST(NodeTest, SegmentFunctions) {
    struct Case {
        TokenVector segments;
        std::size_t index;
        std::string all, skip_last, up_to;
    };
    const Case cases[] = {
        {{}, 0, "", "", ""},
        {{ident("a")}, 1, "a", "", "a"},
        {abc(), 0, "a.b.c", "a.b", ""},
        {abc(), 1, "a.b.c", "a.b", "a"},
        {abc(), 3, "a.b.c", "a.b", "a.b.c"},
        {abc(), 9, "a.b.c", "a.b", "a.b.c"},  // beyond the end: stops at the last segment
        {{ident(""), ident("x")}, 2, ".x", "", ".x"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Node::segmentsAsString(c.segments), c.all);
        EXPECT_EQ(Node::segmentsAsStringSkipLast(c.segments), c.skip_last);
        EXPECT_EQ(Node::segmentsUpToAsString(c.segments, c.index), c.up_to);
    }
}

TEST(NodeTest, KindsValidityAndDispatch) {
    for (auto const& sample : samples()) {
        SCOPED_TRACE(sample.kind);
        NodePtr node = sample.node;
        EXPECT_EQ(node->getNodeType(), sample.type);
        EXPECT_TRUE(node->isValid());
        // Clearing the flag must not change the node's kind, which is checked again right after.
        node->setValid(false);
        EXPECT_FALSE(node->isValid());
        EXPECT_EQ(node->getNodeType(), sample.type);

        // None of the sampled kinds is a variable declaration, so both the test and the cast must
        // say no.
        EXPECT_FALSE(node->isVarDeclaration());
        EXPECT_EQ(node->asVarDeclaration(), nullptr);

        KindRecorder recorder;
        node->accept(recorder);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{sample.kind});
        EXPECT_EQ(recorder.node, node);

        // accept must also work with a visitor that overrides no operation, relying on the
        // NodeVisitor defaults.
        struct Silent : NodeVisitor {
        } silent;
        node->accept(silent);  // overrides nothing, does nothing

        node->unbind();  // harmless on an unbound node
    }
}

TEST(NodeTest, CastsMatchOnlyOwnKind) {
    for (auto const& sample : samples()) {
        SCOPED_TRACE(sample.kind);
        NodePtr node = sample.node;
        // Each comparison turns into 0 or 1, so the sum counts how many of the 21 casts return
        // non-null; only the node's own kind may.
        const int matches = (node->asDocument() != nullptr) + (node->asModelDeclaration() != nullptr) +
                            (node->asVarAssignment() != nullptr) + (node->asMethodDeclaration() != nullptr) +
                            (node->asParameter() != nullptr) + (node->asConstant() != nullptr) +
                            (node->asBinaryOp() != nullptr) + (node->asUnary() != nullptr) +
                            (node->asArray() != nullptr) + (node->asArrayType() != nullptr) +
                            (node->asMemberAccess() != nullptr) + (node->asCall() != nullptr) +
                            (node->asPrimitiveType() != nullptr) + (node->asIndexing() != nullptr) +
                            (node->asOperatorOverload() != nullptr) + (node->asAnnotation() != nullptr) +
                            (node->asImport() != nullptr) + (node->asTraitImpl() != nullptr) +
                            (node->asInitializer() != nullptr) + (node->asInitializerType() != nullptr) +
                            (node->asDeletion() != nullptr);
        EXPECT_EQ(matches, 1);
        // The is-tests cover just the eight sampled kinds, and exactly one of them must hold.
        const int kind_tests = node->isDocument() + node->isModelDeclaration() + node->isPrimitiveType() +
                               node->isArrayType() + node->isAnnotation() + node->isTraitImpl() +
                               node->isInitializerType() + node->isDeletion();
        EXPECT_EQ(kind_tests, 1);
    }
}

// asType and isType need not agree: InitializerType casts to Type yet does not report itself as a
// type, while MethodDeclaration and Document are neither.
TEST(NodeTest, TypeCastAndTypeTestDiffer) {
    struct Case {
        std::string kind;
        NodePtr node;
        bool cast, test;
    };
    auto initializer = Initializer::create({}, Token::Uninitialized(), Token::Uninitialized());
    const Case cases[] = {
        {"ModelDeclaration", ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {}, {}, {}, {}),
         true, true},
        {"PrimitiveType", PrimitiveType::create(PrimitiveType::Int), true, true},
        {"ArrayType", ArrayType::createUntyped(), true, true},
        {"InitializerType", InitializerType::create(initializer), true, false},
        {"MethodDeclaration", MethodDeclaration::create(Token::None(), ident("f"), {}, {ident("Real")}), false, false},
        {"Document", Document::create("d", {}), false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.node->asType() != nullptr, c.cast);
        EXPECT_EQ(c.node->isType(), c.test);
        if (c.cast) {
            // A successful cast must point at the same object a plain dynamic_cast to Type finds.
            EXPECT_EQ(c.node->asType().get(), dynamic_cast<Type*>(c.node.get()));
        }
    }
}

TEST(NodeTest, UnownedNodeThrowsOnAcceptAndOwnCast) {
    // Built on the stack rather than through create, so no shared pointer owns it; the
    // bad_weak_ptr expected below is the exception shared_from_this raises on such an object.
    Deletion deletion({ident("x")});
    struct Silent : NodeVisitor {
    } visitor;
    EXPECT_THROW(deletion.accept(visitor), std::bad_weak_ptr);
    EXPECT_THROW(deletion.asDeletion(), std::bad_weak_ptr);
    EXPECT_EQ(deletion.asDocument(), nullptr);  // other casts do not touch ownership

    // A type's cast to Type fails the same way when nothing owns the node.
    PrimitiveType real(PrimitiveType::Real);
    EXPECT_THROW(real.asType(), std::bad_weak_ptr);
}
