/*
 * Tests MemberAccess as a dotted identifier path. It covers reading the path as tokens, names and
 * text, with an optional leading "this" skipped, and rejecting accesses whose root is not a plain
 * name. It also covers model references decided by the bound type, cloning and unbinding, looking
 * up a declaration through the models bound along the path, and paths 200,000 members long. The
 * lookup tests share a fixture: for a.b.c, the root a is typed A and a.b is typed B. Models
 * register dotted names with setIsNewSymbol, and lookupDeclarationFromSegments is called with the
 * path's segments and an offset.
 */
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& name) { return Token(TokenType::Identifier, name, 1, 1); }

// Builds the identifier path root.m1.m2...; returns the outermost access.
MemberAccessPtr pathOf(std::initializer_list<const char*> names) {
    auto it = names.begin();
    ExprPtr e = Constant::create(ident(*it++));
    MemberAccessPtr access;
    for (; it != names.end(); ++it) {
        access = MemberAccess::create(e, ident(*it));
        e = access;
    }
    return access;
}

// Tokens are compared by text only, so positions do not matter.
std::vector<std::string> lexemes(TokenVector const& tokens) {
    std::vector<std::string> out;
    for (auto const& t : tokens) out.push_back(t.lexeme);
    return out;
}

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), ident(name), Token::None(), {}, {}, {}, {}, {});
}

// A Real attribute with no owning model, used only as a distinct object that a lookup should
// return.
VarAssignPtr declaration(std::string const& name) {
    return VarAssignment::create({ident(name)}, Token::Keyword(TokenType::Is), {ident("Real")}, {}, {}, nullptr);
}

using Names = std::vector<std::string>;

}  // namespace

// Skipping drops only a leading "this", so "a.this" keeps it. The object-only text drops the last
// segment. getSegmentNames ignores skipping altogether.
TEST(MemberAccessTest, PathsReadAsSegmentsAndText) {
    struct Case {
        const char* name;
        MemberAccessPtr access;
        bool skip_this;
        Names segments;
        Names segment_names;
        std::string text;         // object_only false
        std::string object_text;  // object_only true
    } cases[] = {
        {"a.b.c", pathOf({"a", "b", "c"}), false, {"a", "b", "c"}, {"a", "b", "c"}, "a.b.c", "a.b"},
        {"a.b.c skipping this", pathOf({"a", "b", "c"}), true, {"a", "b", "c"}, {"a", "b", "c"}, "a.b.c", "a.b"},
        {"this.x", pathOf({"this", "x"}), false, {"this", "x"}, {"this", "x"}, "this.x", "this"},
        {"this.x skipping this", pathOf({"this", "x"}), true, {"x"}, {"this", "x"}, "x", ""},
        {"this.a.b skipping this", pathOf({"this", "a", "b"}), true, {"a", "b"}, {"this", "a", "b"}, "a.b", "a"},
        {"a.this skipping this", pathOf({"a", "this"}), true, {"a", "this"}, {"a", "this"}, "a.this", "a"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.access->isIdentifierPath());
        TokenVector segments;
        // Segments are appended to the vector passed in.
        c.access->getSegments(segments, c.skip_this);
        EXPECT_EQ(lexemes(segments), c.segments);
        Names names;
        c.access->getSegmentNames(names);
        EXPECT_EQ(names, c.segment_names);
        EXPECT_EQ(c.access->toPathString(false, c.skip_this), c.text);
        EXPECT_EQ(c.access->toPathString(true, c.skip_this), c.object_text);
    }
}

// The roots here are a call, a number constant and a missing object; none of them makes an
// identifier path.
TEST(MemberAccessTest, AccessesThatAreNoIdentifierPathYieldNothing) {
    auto model_type = model("M");
    std::vector<MemberAccessPtr> accesses{
        MemberAccess::create(Call::create(Constant::create(ident("f")), {}), ident("c")),
        MemberAccess::create(MemberAccess::create(Constant::create(Token(TokenType::Number, "1", 1, 1)), ident("b")),
                             ident("c")),
        MemberAccess::create(nullptr, ident("c")),
    };
    for (auto const& access : accesses) {
        // A model type is set to show that a model reference also needs an identifier path.
        access->setType(model_type);
        EXPECT_FALSE(access->isIdentifierPath());
        EXPECT_FALSE(access->isModelReference());
        // The vector is pre-filled, so a size of 1 shows that nothing was appended.
        TokenVector segments{ident("keep")};
        access->getSegments(segments, false);
        EXPECT_EQ(segments.size(), 1u);
        Names names;
        access->getSegmentNames(names);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(access->toPathString(false, false), "");
        EXPECT_EQ(access->toPathString(true, true), "");
    }
}

// A model reference needs both an identifier path and a bound model type: untyped and Real-typed
// accesses fail.
TEST(MemberAccessTest, ModelReferenceNeedsAModelType) {
    auto access = pathOf({"a", "b"});
    EXPECT_FALSE(access->isModelReference());
    access->setType(PrimitiveType::create(PrimitiveType::Real));
    EXPECT_FALSE(access->isModelReference());
    access->setType(model("M"));
    EXPECT_TRUE(access->isModelReference());
}

TEST(MemberAccessTest, CloneCopiesTheChainWithoutBindings) {
    auto access = pathOf({"a", "b"});
    access->setDeclaration(declaration("b"));
    access->setType(model("M"));
    // MemberAccess gets no begin position at creation, so one is set to check that it is copied.
    access->setBeginToken(ident("a"));
    auto copy = access->clone()->asMemberAccess();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, access);
    EXPECT_NE(copy->getObject(), access->getObject());
    EXPECT_EQ(copy->getMemberToken(), access->getMemberToken());
    EXPECT_FALSE(copy->getDeclaration());
    EXPECT_FALSE(copy->getType());
    // The copy keeps the place of the written text.
    EXPECT_EQ(copy->getBeginToken(), ident("a"));
    EXPECT_EQ(copy->getEndToken(), access->getEndToken());
    EXPECT_EQ(copy->getObject()->getBeginToken(), ident("a"));
    EXPECT_EQ(copy->toPathString(false, false), "a.b");
}

TEST(MemberAccessTest, UnbindClearsDeclarationTypeAndObject) {
    auto access = pathOf({"a", "b"});
    // The root of a.b is the Constant a, bound separately below.
    auto root = access->getObject()->asConstant();
    access->setDeclaration(declaration("b"));
    access->setType(model("M"));
    root->setDeclaration(declaration("a"));
    root->setType(model("A"));
    access->unbind();
    EXPECT_FALSE(access->getDeclaration());
    EXPECT_FALSE(access->getType());
    EXPECT_FALSE(root->getDeclaration());
    EXPECT_FALSE(root->getType());
}

// For a.b.c: a is typed A, a.b is typed B.
class MemberAccessLookupTest : public ::testing::Test {
protected:
    // segments ends up holding a, b and c. The types go on the root a and the inner access a.b;
    // the outer access is left untyped.
    void SetUp() override {
        outer = pathOf({"a", "b", "c"});
        inner = outer->getObject()->asMemberAccess();
        inner->getObject()->setType(A);
        inner->setType(B);
        outer->getSegments(segments, false);
    }

    ModelDeclPtr A = model("A");
    ModelDeclPtr B = model("B");
    MemberAccessPtr outer;
    MemberAccessPtr inner;
    TokenVector segments;
};

TEST_F(MemberAccessLookupTest, TheObjectsModelIsAskedBeforeTheAccesssOwnModel) {
    auto in_a = declaration("c");
    auto in_b = declaration("c");
    A->setIsNewSymbol("b.c", in_a);
    B->setIsNewSymbol("c", in_b);
    // Offset 2 on a.b leaves c for B, while A is asked for b.c, the path after its root. A's
    // answer wins.
    EXPECT_EQ(inner->lookupDeclarationFromSegments(segments, 2), in_a);
}

TEST_F(MemberAccessLookupTest, TheAccesssOwnModelAnswersForTheRestOfThePath) {
    auto in_b = declaration("c");
    B->setIsNewSymbol("c", in_b);
    EXPECT_EQ(inner->lookupDeclarationFromSegments(segments, 2), in_b);
    // Asked from the outermost access, the inner access answers first.
    EXPECT_EQ(outer->lookupDeclarationFromSegments(segments, 3), in_b);
}

TEST_F(MemberAccessLookupTest, NothingFoundIsEmpty) {
    A->setIsNewSymbol("x", declaration("x"));
    EXPECT_FALSE(inner->lookupDeclarationFromSegments(segments, 2));
    // With no segments there is no name to look up, even at offset 3.
    EXPECT_FALSE(outer->lookupDeclarationFromSegments({}, 3));
}

TEST_F(MemberAccessLookupTest, OffsetZeroOnANestedAccessIsEmpty) {
    B->setIsNewSymbol("c", declaration("c"));
    // A ring buffer of up to four messages replaces the default logger so the error can be read
    // back.
    auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", ring));
    // The outer access spans a member access: offset 0 is a caller's error.
    EXPECT_FALSE(outer->lookupDeclarationFromSegments(segments, 0));
    // The previous logger is restored before the assertion below, which would otherwise return
    // early and leave the capture logger installed.
    spdlog::set_default_logger(previous);
    auto logged = ring->last_formatted();
    // Exactly one message must be logged, and it must name the invalid offset.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Invalid offset"), std::string::npos);
}

TEST_F(MemberAccessLookupTest, OffsetZeroOnAnAccessOfARootAsksItsOwnModelForTheWholePath) {
    auto whole = declaration("c");
    A->setIsNewSymbol("a.b.c", declaration("c"));  // step 2 is skipped at offset 0
    B->setIsNewSymbol("a.b.c", whole);
    // At offset 0, B is asked for the whole path a.b.c.
    EXPECT_EQ(inner->lookupDeclarationFromSegments(segments, 0), whole);
}

TEST(MemberAccessTest, VeryLongPathsAreReadWithoutRecursion) {
    constexpr int length = 200'000;
    // The path is "this" followed by 200,000 "m" members.
    ExprPtr e = Constant::create(ident("this"));
    for (int i = 0; i < length; ++i) {
        e = MemberAccess::create(e, ident("m"));
    }
    auto access = e->asMemberAccess();
    EXPECT_TRUE(access->isIdentifierPath());
    TokenVector segments;
    // Skipping the leading "this" leaves exactly length segments.
    access->getSegments(segments, true);
    EXPECT_EQ(segments.size(), static_cast<std::size_t>(length));
    // length copies of "m" joined by dots: for length 3, "m.m.m" has 5 characters, which is 2 × 3
    // − 1.
    EXPECT_EQ(access->toPathString(false, true).size(), 2u * length - 1);
    auto leaf = model("Leaf");
    auto found = declaration("m");
    leaf->setIsNewSymbol("m", found);
    // Only the outermost access is typed, with a model that registers "m".
    access->setType(leaf);
    // Offset length − 1 leaves just the last segment, "m", for Leaf to resolve.
    EXPECT_EQ(access->lookupDeclarationFromSegments(segments, length - 1), found);
}
