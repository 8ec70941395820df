/*
 * Tests of the model declaration node: qualified names, member lists, assignability along base
 * chains and traits, member and declaration searches with and without a LookupMemo, emptiness,
 * symbol registers, unbinding, chains that run in a circle, and freeing a bound tree. The helper
 * model binds its var assignments and methods to itself and records the model weakly, so the
 * fixture's TearDown can unbind every model still alive and break the links members keep back to
 * it. A memo is never passed to any call: tests create it in scope, and those that compare answers
 * run the same queries first with the optional memo empty and then with it emplaced.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

// One identifier token per name, in the given order: path({"a", "b"}) is the two segments a and b.
TokenVector path(std::initializer_list<const char*> names) {
    TokenVector segments;
    for (const char* name : names) {
        segments.push_back(ident(name));
    }
    return segments;
}

// `name is Type` (or `becomes`), optionally with a value.
VarAssignPtr declare(TokenVector segments, std::string const& type_name, TokenType keyword = TokenType::Is,
                     ExprPtr value = nullptr) {
    // The declared type is always a one-segment path named type_name; its bound type stays empty
    // until a test calls setType.
    return VarAssignment::create(segments, Token::Keyword(keyword), path({type_name.c_str()}), {}, {},
                                 std::move(value));
}

// A line without keyword or type: `segments: value`.
VarAssignPtr assign(TokenVector segments, ExprPtr value, std::vector<VarAssignPtr> const& nested = {}) {
    // No keyword token and an empty type path, so the line has no declared type; the tests expect
    // such lines to be skipped by findFirstMemberWithType, findAttributesInOrder and findMembers.
    return VarAssignment::create(segments, Token::None(), {}, {}, nested, std::move(value));
}

// Every method made here has no qualifier, no parameters and the return type path Real, so two
// methods of one name differ only by identity.
MethodDeclPtr method(std::string const& name) {
    return MethodDeclaration::create(Token::None(), ident(name), {}, path({"Real"}));
}

// Every model made by `model`, so that tests can unbind what they bound:
// methods hold their owning model until unbound.
std::vector<std::weak_ptr<ModelDeclaration>> made_models;

ModelDeclPtr model(std::string const& name, std::vector<NodePtr> const& members = {},
                   TokenType qualifier = TokenType::None) {
    // TokenType::None means an unqualified model; any other type becomes a keyword token, such as
    // Const or Trait.
    Token qualifier_token = qualifier == TokenType::None ? Token::None() : Token::Keyword(qualifier);
    auto m = ModelDeclaration::create(qualifier_token, ident(name), Token::None(), {}, {}, {}, {}, members);
    // Only a weak pointer is kept, so this list never keeps a model alive; the ownership test
    // relies on that to see its models expire.
    made_models.push_back(m);
    // Bind the members the way the owning-model pass does.
    for (auto& member : m->getMembers()) {
        if (member->isVarAssignment()) {
            member->asVarAssignment()->setOwningModel(m);
        } else if (member->isMethodDeclaration()) {
            member->asMethodDeclaration()->setOwningModel(m);
        }
    }
    return m;
}

// Links the implementation both ways, to the trait model and to the implementer, before appending
// it; calling this several times for one implementer appends the traits in call order, which is
// the `with` order the trait searches below depend on.
TraitImplPtr implement(ModelDeclPtr const& implementer, ModelDeclPtr const& trait) {
    auto impl = TraitImpl::create(path({trait->getName().c_str()}));
    impl->setTraitModel(trait);
    impl->setOwningModel(implementer);
    implementer->appendToTraits(impl);
    return impl;
}

// The document gets the members but none of them gets its owning document; tests that need it call
// setOwningDocument themselves.
DocPtr documentIn(std::initializer_list<const char*> ns, std::vector<NodePtr> const& members = {}) {
    auto doc = Document::create("file.kelvo", members);
    for (const char* segment : ns) {
        doc->appendToNamespace(segment);
    }
    return doc;
}

// A number constant from its lexeme, with no type bound until setType.
ExprPtr number(std::string const& lexeme) { return Constant::create(Token(TokenType::Number, lexeme, 1, 1)); }

class ModelDeclarationTest : public ::testing::Test {
protected:
    // Models already freed are skipped because their weak pointer no longer locks; clearing the
    // list afterwards starts the next test with an empty register of models.
    void TearDown() override {
        for (auto& weak : made_models) {
            if (auto m = weak.lock()) {
                m->unbind();
            }
        }
        made_models.clear();
    }
};

}  // namespace

// --- Names ------------------------------------------------------------------

TEST_F(ModelDeclarationTest, NamesWithNamespaceSurviveUnbind) {
    auto body = model("Body");
    auto doc = documentIn({"Physics", "Bodies"}, {body});
    body->setOwningDocument(doc);

    // With the document bound, toString joins namespace and name with dots and toKey with
    // underscores; the skip-first form drops Physics, and the prefixed form defaults its prefix to
    // Kelvo.
    EXPECT_EQ(body->toString(), "Physics.Bodies.Body");
    EXPECT_EQ(body->toKey(), "Physics_Bodies_Body");
    EXPECT_EQ(body->getNameWithNamespaceSkipFirst("."), "Bodies.Body");
    EXPECT_EQ(body->getNameWithNamespaceWithPrefix("::"), "Kelvo::Physics::Bodies::Body");
    EXPECT_EQ(body->getSourceIdOrDefault(), "file.kelvo");

    // The test expects every name form to survive unbind unchanged, while the source id, which
    // comes only from the owning document, falls back to empty.
    body->unbind();
    EXPECT_EQ(body->getOwningDocument(), nullptr);
    EXPECT_EQ(body->toString(), "Physics.Bodies.Body");
    EXPECT_EQ(body->toKey(), "Physics_Bodies_Body");
    EXPECT_EQ(body->getNameWithNamespaceSkipFirst("."), "Bodies.Body");
    // A second argument replaces the default prefix: P, then Physics, Bodies and Body joined by
    // the separator.
    EXPECT_EQ(body->getNameWithNamespaceWithPrefix("::", "P"), "P::Physics::Bodies::Body");
    EXPECT_EQ(body->getSourceIdOrDefault(), "");
}

TEST_F(ModelDeclarationTest, NamesWithoutNamespace) {
    auto m = model("M");
    // With no document at all the plain name is the whole name, and the prefixed form still puts
    // Kelvo in front.
    EXPECT_EQ(m->toString(), "M");
    EXPECT_EQ(m->getNameWithNamespaceSkipFirst("."), "M");
    EXPECT_EQ(m->getNameWithNamespaceWithPrefix("::"), "Kelvo::M");

    auto doc = documentIn({});
    m->setOwningDocument(doc);
    EXPECT_EQ(m->toKey(), "M");
    EXPECT_EQ(m->getNameWithNamespaceWithPrefix("."), "Kelvo.M");

    // With a one-segment namespace, skipping the first segment leaves only M; after unbind the
    // namespace Only still shows in getNameWithNamespace, giving Only.M.
    auto single = documentIn({"Only"});
    m->setOwningDocument(single);
    EXPECT_EQ(m->getNameWithNamespaceSkipFirst("."), "M");
    m->unbind();
    EXPECT_EQ(m->getNameWithNamespaceSkipFirst("."), "M");
    EXPECT_EQ(m->getNameWithNamespace("."), "Only.M");
}

TEST_F(ModelDeclarationTest, QualifiersAndExtendsPath) {
    // Const and Trait are told apart by the qualifier token alone: each model answers true only
    // for its own qualifier.
    auto c = model("C", {}, TokenType::Const);
    auto t = model("T", {}, TokenType::Trait);
    EXPECT_TRUE(c->isConst());
    EXPECT_FALSE(c->isTrait());
    EXPECT_TRUE(t->isTrait());
    EXPECT_FALSE(t->isConst());

    // The third token makes the model external, and the extends path a.b is printed with dots by
    // extendsSegmentsAsString.
    auto ext = ModelDeclaration::create(Token::None(), ident("E"), Token(TokenType::External, "external", 1, 3),
                                        path({"a", "b"}), {}, {}, {}, {});
    EXPECT_TRUE(ext->isExternal());
    EXPECT_EQ(ext->extendsSegmentsAsString(), "a.b");
    // Replacing the segments also drops the external qualifier: the qualifier token becomes
    // Token::None, and x.y.z replaces a.b wholly rather than being appended.
    ext->replaceExternalExtendsSegments(path({"x", "y", "z"}));
    EXPECT_FALSE(ext->isExternal());
    EXPECT_EQ(ext->getExtendsQualifierToken(), Token::None());
    EXPECT_EQ(ext->extendsSegmentsAsString(), "x.y.z");
    EXPECT_EQ(ext->getExtendsSegments().size(), 3u);
}

// --- Lists ------------------------------------------------------------------

TEST_F(ModelDeclarationTest, RemoveMembersKeepsOrder) {
    auto a = declare(path({"a"}), "Real");
    auto b = declare(path({"b"}), "Real");
    auto c = declare(path({"c"}), "Real");
    // b is listed twice, so removal can be seen to take every entry of it, not only the first.
    auto m = model("M", {a, b, c, b});

    m->removeMember(declare(path({"b"}), "Real"));  // an equal node, not a member
    EXPECT_EQ(m->getMembers().size(), 4u);

    // Removal goes by identity and takes both entries of b, keeping a and c in their order.
    m->removeMember(b);
    ASSERT_EQ(m->getMembers().size(), 2u);
    EXPECT_EQ(m->getMembers()[0], a);
    EXPECT_EQ(m->getMembers()[1], c);

    // The argument points into the very vector being shrunk; the test expects exactly a to go and
    // c to remain.
    m->removeMember(m->getMembers()[0]);  // an entry of the list itself
    ASSERT_EQ(m->getMembers().size(), 1u);
    EXPECT_EQ(m->getMembers()[0], c);

    // extendMembers appends at the end, giving c, a, b; with a marked invalid,
    // removeInvalidMembers leaves c, b in that order.
    m->extendMembers({a, b});
    a->setValid(false);
    m->removeInvalidMembers();
    ASSERT_EQ(m->getMembers().size(), 2u);
    EXPECT_EQ(m->getMembers()[0], c);
    EXPECT_EQ(m->getMembers()[1], b);
}

TEST_F(ModelDeclarationTest, TopologicalSortIsCopied) {
    auto m = model("M");
    // Null paths are accepted as entries; only the count is checked.
    std::vector<TopoPathPtr> sort{nullptr, nullptr};
    m->setTopologicalSort(sort);
    // Clearing the caller's vector leaves the model's two entries, so setTopologicalSort keeps its
    // own copy.
    sort.clear();
    EXPECT_EQ(m->getTopologicalSort().size(), 2u);
}

// --- Assignability ----------------------------------------------------------

TEST_F(ModelDeclarationTest, AssignableAlongChainAndTraits) {
    auto grand = model("Grand");
    auto base = model("Base");
    auto derived = model("Derived");
    auto trait = model("T", {}, TokenType::Trait);
    auto base_trait = model("T0", {}, TokenType::Trait);
    // T0 is reached from Derived only through Base's trait T and then T's own base, two steps off
    // the extends chain.
    trait->setExtends(base_trait);
    base->setExtends(grand);
    derived->setExtends(base);
    implement(base, trait);
    // Same name as Derived but a different node: the test expects assignability to go by node
    // identity, not by name.
    auto namesake = model("Derived");

    EXPECT_TRUE(derived->isAssignableTo(derived));
    EXPECT_TRUE(derived->isAssignableTo(grand));
    EXPECT_TRUE(derived->isAssignableTo(trait));
    EXPECT_TRUE(derived->isAssignableTo(base_trait));
    EXPECT_FALSE(base->isAssignableTo(derived));
    EXPECT_FALSE(derived->isAssignableTo(namesake));
    // A primitive type and a null target both answer false; a null target must not be
    // dereferenced.
    EXPECT_FALSE(derived->isAssignableTo(PrimitiveType::create(PrimitiveType::Real)));
    EXPECT_FALSE(derived->isAssignableTo(nullptr));
}

// Under a lookup memo, assignability and method searches keep their answers
// by model and target or name: asked from every level of a chain, in either
// order, and through traits shared twice (a diamond), they answer as the
// searches without a memo do. The chain is long enough for searches from its
// lower levels to be kept and met by later ones.
TEST_F(ModelDeclarationTest, AssignabilityAndMethodsAlongChainsAnswerAlikeWithTheMemo) {
    // Forty levels, each C(i) extending C(i-1); only C0 and C5 declare f, so levels 5 and above
    // find C5's f and lower levels find C0's.
    constexpr int depth = 40;
    auto base_trait = model("T0", {method("t")}, TokenType::Trait);
    auto left = model("L", {}, TokenType::Trait);
    auto right = model("R", {method("r")}, TokenType::Trait);
    left->setExtends(base_trait);
    right->setExtends(base_trait);
    auto other = model("Other", {method("f")});
    std::vector<ModelDeclPtr> chain{model("C0", {method("f")})};
    for (int i = 1; i < depth; ++i) {
        chain.push_back(
            model("C" + std::to_string(i), i == 5 ? std::vector<NodePtr>{method("f")} : std::vector<NodePtr>{}));
        chain.back()->setExtends(chain[i - 1]);
    }
    implement(chain[3], left);
    // L and R both extend T0, so from C3 down T0 is reached twice, a diamond the memo must not
    // count or answer twice.
    implement(chain[3], right);  // T0 reached twice from C3 up
    auto f0 = chain[0]->getMembers()[0];
    auto f5 = chain[5]->getMembers()[0];
    auto r = right->getMembers()[0];
    auto t = base_trait->getMembers()[0];

    for (bool with_memo : {false, true}) {
        SCOPED_TRACE(with_memo ? "with memo" : "without memo");
        // The memo is never handed to a call; its being alive in this scope is all the test
        // changes between the two passes.
        std::optional<ModelDeclaration::LookupMemo> memo;
        if (with_memo) {
            memo.emplace();
        }
        // Downwards starts at C39, the most derived model, and upwards at C0, so kept answers from
        // one level are met by later levels in both orders.
        for (bool downwards : {true, false}) {
            for (int k = 0; k < depth; ++k) {
                const int i = downwards ? depth - 1 - k : k;
                SCOPED_TRACE("level " + std::to_string(i));
                ModelDeclPtr level = chain[i];
                // Level i reaches C5 only when i >= 5, and reaches L, R and T0 only when i >= 3,
                // through C3's traits; C0 reaches no other level, only itself.
                EXPECT_TRUE(level->isAssignableTo(chain[0]));
                EXPECT_EQ(level->isAssignableTo(chain[5]), i >= 5);
                EXPECT_EQ(level->isAssignableTo(base_trait), i >= 3);
                EXPECT_EQ(level->isAssignableTo(right), i >= 3);
                EXPECT_FALSE(level->isAssignableTo(other));
                EXPECT_EQ(chain[0]->isAssignableTo(level), i == 0);
                EXPECT_EQ(level->findFirstMemberOfType("f", NodeType::MethodDeclaration), i >= 5 ? f5 : f0);
                // r lives only in R and t only in T0, so below C3 both searches must give null
                // rather than an answer kept from a higher level.
                EXPECT_EQ(level->findFirstMemberOfType("r", NodeType::MethodDeclaration), i >= 3 ? r : nullptr);
                EXPECT_EQ(level->findFirstMemberOfType("t", NodeType::MethodDeclaration), i >= 3 ? t : nullptr);
                EXPECT_EQ(level->findFirstMemberOfType("none", NodeType::MethodDeclaration), nullptr);
            }
        }
        // Assignability runs only from a trait to its bases: L reaches T0 and finds T0's t, never
        // the other way round.
        EXPECT_FALSE(base_trait->isAssignableTo(left));
        EXPECT_TRUE(left->isAssignableTo(base_trait));
        EXPECT_EQ(left->findFirstMemberOfType("t", NodeType::MethodDeclaration), t);
    }
}

// A trait taken at every level of a chain (and one taken at every other
// level, with a base trait of its own) is met again and again by one search:
// under the memo every level, searched in any order, answers as the plain
// search does, for methods found above, in and below the traits, and for
// missing ones.
TEST_F(ModelDeclarationTest, TraitsTakenAtEveryLevelAnswerAlikeWithTheMemo) {
    constexpr int depth = 40;
    // Every is taken at each level; Other, based on Under, only at odd levels, so Under first
    // becomes reachable at C1.
    auto every = model("Every", {method("e")}, TokenType::Trait);
    auto under = model("Under", {method("u")}, TokenType::Trait);
    auto other = model("Other", {}, TokenType::Trait);
    other->setExtends(under);
    auto unrelated = model("Unrelated");
    std::vector<ModelDeclPtr> chain;
    for (int i = 0; i < depth; ++i) {
        std::vector<NodePtr> members{method("m" + std::to_string(i))};
        // st is declared at C0 and C17, so from level 17 up the nearer C17 entry must shadow C0's.
        if (i == 0 || i == 17) members.push_back(method("st"));
        chain.push_back(model("C" + std::to_string(i), members));
        if (i > 0) chain.back()->setExtends(chain[i - 1]);
        // Each level adds a further implementation of the same trait, so one search from a deep
        // level meets Every once per level below it.
        implement(chain.back(), every);
        if (i % 2 == 1) implement(chain.back(), other);
    }
    auto e = every->getMembers()[0];
    auto u = under->getMembers()[0];
    auto st0 = chain[0]->getMembers()[1];
    auto st17 = chain[17]->getMembers()[1];
    for (bool with_memo : {false, true}) {
        SCOPED_TRACE(with_memo ? "with memo" : "without memo");
        std::optional<ModelDeclaration::LookupMemo> memo;
        if (with_memo) {
            memo.emplace();
        }
        for (bool downwards : {true, false}) {
            for (int k = 0; k < depth; ++k) {
                const int i = downwards ? depth - 1 - k : k;
                SCOPED_TRACE("level " + std::to_string(i));
                ModelDeclPtr level = chain[i];
                EXPECT_EQ(level->findFirstMemberOfType("st", NodeType::MethodDeclaration), i >= 17 ? st17 : st0);
                EXPECT_EQ(level->findFirstMemberOfType("e", NodeType::MethodDeclaration), e);
                // C0 takes no trait Other, so only level 0 misses u; every other level reaches it
                // through Other's base Under.
                EXPECT_EQ(level->findFirstMemberOfType("u", NodeType::MethodDeclaration), i >= 1 ? u : nullptr);
                // m0 exists only at C0, so every level must walk the whole chain down to it even
                // though every level shares the trait Every.
                EXPECT_EQ(level->findFirstMemberOfType("m0", NodeType::MethodDeclaration), chain[0]->getMembers()[0]);
                EXPECT_EQ(level->findFirstMemberOfType("none", NodeType::MethodDeclaration), nullptr);
                EXPECT_TRUE(level->isAssignableTo(every));
                EXPECT_EQ(level->isAssignableTo(under), i >= 1);
                // chain[depth / 2] is C20: only levels 20 and up are assignable to it.
                EXPECT_EQ(level->isAssignableTo(chain[depth / 2]), i >= depth / 2);
                EXPECT_FALSE(level->isAssignableTo(unrelated));
            }
        }
    }
}

// Under a memo, a long chain on which no model takes a trait is searched
// through an index of its levels; a chain with a trait above some level is
// searched as before from there. Every level's answers, for every name and
// every target, are those of the plain search.
TEST_F(ModelDeclarationTest, IndexedChainsAnswerAsThePlainSearch) {
    // Forty-eight levels with a trait taken only at C30: below C30 the chain takes no trait and
    // can be searched through the memo's index, while searches from C30 up also meet the trait.
    constexpr int depth = 48;
    constexpr int trait_level = 30;
    auto trait = model("T", {method("t"), method("every")}, TokenType::Trait);
    auto side_base = model("S0", {method("every")});
    std::vector<ModelDeclPtr> side{side_base};  // another long chain in the same memo
    std::vector<ModelDeclPtr> chain;
    for (int i = 0; i < depth; ++i) {
        std::vector<NodePtr> members{method("every"), method("m" + std::to_string(i))};
        // seventh sits at multiples of 7, so each level finds the nearest one at or below it along
        // the chain: level 13 finds C7's, level 14 its own.
        if (i % 7 == 0) members.push_back(method("seventh"));
        if (i == 12) members.push_back(method("every"));                // a second one of a name: the first answers
        // A var assignment named m3: a method search from C20 up passes over it and still finds
        // C3's method m3.
        if (i == 20) members.push_back(declare(path({"m3"}), "Real"));  // not a method
        chain.push_back(model("C" + std::to_string(i), members));
        if (i > 0) chain.back()->setExtends(chain[i - 1]);
        // S1 to S48 extend S0, and only S0 holds a member, every; this second chain shares the
        // memo to check that indexes of two chains keep apart.
        side.push_back(model("S" + std::to_string(i + 1)));
        side.back()->setExtends(side[i]);
    }
    implement(chain[trait_level], trait);
    // Index 0 is every and index 2 is t; the checks below read plain by those positions.
    std::vector<std::string> names{"every", "seventh", "t", "none", "m0", "m3", "m29", "m30", "m47"};
    std::vector<ModelDeclPtr> targets = chain;
    // Targets are every chain level, the trait, and both ends of the side chain; for a side level
    // only S0 and S48 answer true where reached.
    targets.insert(targets.end(), {trait, side.front(), side.back()});

    // For one model: the method found for each name in names, then assignability to each target,
    // in the order of those two lists.
    auto answers = [&](ModelDeclPtr const& from) {
        std::vector<NodePtr> methods;
        for (auto const& name : names)
            methods.push_back(from->findFirstMemberOfType(name, NodeType::MethodDeclaration));
        std::vector<bool> assignable;
        for (auto const& target : targets) assignable.push_back(from->isAssignableTo(target));
        return std::make_pair(methods, assignable);
    };
    std::vector<ModelDeclPtr> froms = chain;
    froms.insert(froms.end(), {side.front(), side.back()});
    std::vector<std::pair<std::vector<NodePtr>, std::vector<bool>>> plain;
    // These answers are taken before any memo exists, so they are the plain search's answers that
    // each memo run is compared against.
    for (auto const& from : froms) plain.push_back(answers(from));
    // C47 holds its own every, so it is found before any lower level's; t is missing at C29 and
    // found from C30 through the trait.
    EXPECT_EQ(plain[depth - 1].first[0], chain[depth - 1]->getMembers()[0]);
    EXPECT_EQ(plain[trait_level - 1].first[2], nullptr);
    EXPECT_EQ(plain[trait_level].first[2], trait->getMembers()[0]);

    for (bool downwards : {true, false}) {
        SCOPED_TRACE(downwards ? "from the bottom first" : "from the top first");
        // A fresh memo for each order, so the bottom-first run starts empty and so does the
        // top-first run.
        ModelDeclaration::LookupMemo memo;
        for (std::size_t k = 0; k < froms.size(); ++k) {
            const std::size_t i = downwards ? froms.size() - 1 - k : k;
            SCOPED_TRACE("from " + froms[i]->getName());
            EXPECT_EQ(answers(froms[i]), plain[i]);
        }
    }
}

// --- Member searches ----------------------------------------------------------

// A long chain whose every level takes a trait on answers which models it is
// assignable to from its own bases, unless a trait reaches the target: here
// a trait based on a model of the chain, taken low on it, makes the levels
// below that model assignable to it as well, and a trait of a trait is
// reached too. Every level answers as the plain search, in either order.
TEST_F(ModelDeclarationTest, ChainsTakingTraitsAnswerAssignabilityAsThePlainSearch) {
    // Thirty levels, each taking Every, which in turn takes Deeper; Back is a trait based on C24
    // and taken by C10, so C10 to C23 reach levels above their own bases.
    constexpr int depth = 30;
    constexpr int reached = 24;  // the chain model a trait is based on
    constexpr int taker = 10;    // the level taking that trait
    auto every = model("Every", {}, TokenType::Trait);
    auto deeper = model("Deeper", {}, TokenType::Trait);
    implement(every, deeper);
    auto unrelated = model("Unrelated");
    std::vector<ModelDeclPtr> chain;
    for (int i = 0; i < depth; ++i) {
        chain.push_back(model("C" + std::to_string(i)));
        if (i > 0) chain.back()->setExtends(chain[i - 1]);
        implement(chain.back(), every);
    }
    auto back = model("Back", {}, TokenType::Trait);
    back->setExtends(chain[reached]);
    implement(chain[taker], back);
    std::vector<ModelDeclPtr> targets = chain;
    targets.insert(targets.end(), {every, deeper, back, unrelated});

    for (bool downwards : {true, false}) {
        SCOPED_TRACE(downwards ? "from the bottom first" : "from the top first");
        ModelDeclaration::LookupMemo memo;
        for (int k = 0; k < depth; ++k) {
            const int i = downwards ? depth - 1 - k : k;
            for (std::size_t t = 0; t < targets.size(); ++t) {
                SCOPED_TRACE("level " + std::to_string(i) + ", target " + targets[t]->getName());
                // For a chain target t, level i is assignable when t <= i, or when i >= 10 and t
                // <= 24 through Back: level 12 reaches C20 though C20 is not among its bases.
                // Every and Deeper are always reached, Back only from level 10, Unrelated never.
                const bool expected = t < static_cast<std::size_t>(depth)
                                          ? static_cast<int>(t) <= i || (i >= taker && static_cast<int>(t) <= reached)
                                          : targets[t] != unrelated && (targets[t] != back || i >= taker);
                EXPECT_EQ(chain[i]->isAssignableTo(targets[t]), expected);
            }
        }
    }
}

// Under a memo, the narrowest of many traits' lines of a path is kept from
// one lookup to the next, and found again after any change it depends on: a
// line made invalid or valid again, a line's type bound anew, a line its
// trait refuses.
TEST_F(ModelDeclarationTest, NarrowestOfManyTraitsFollowsChangesUnderTheMemo) {
    // Narrow extends Mid, which extends Wide, so a line typed Narrow is the narrowest of the
    // three.
    auto wide = model("Wide");
    auto mid = model("Mid");
    mid->setExtends(wide);
    auto narrow = model("Narrow");
    narrow->setExtends(mid);
    // The base's x is registered with type Wide; M extends B, so this line is on M's chain too.
    auto base_x = declare(path({"x"}), "Wide");
    base_x->setType(wide);
    auto base = model("B", {base_x});
    base->setIsNewSymbol("x", base_x);
    auto m = model("M");
    m->setExtends(base);
    constexpr int narrowest = 3;
    std::vector<VarAssignPtr> lines;
    std::vector<ModelDeclPtr> traits;
    // Ten traits U0 to U9, each writing x becomes Mid, except U3 whose line is Narrow; each trait
    // registers its own line and M takes all ten in order.
    for (int i = 0; i < 10; ++i) {
        lines.push_back(declare(path({"x"}), i == narrowest ? "Narrow" : "Mid", TokenType::Becomes));
        lines.back()->setType(i == narrowest ? narrow : mid);
        traits.push_back(model("U" + std::to_string(i), {lines.back()}, TokenType::Trait));
        traits.back()->setIsNewSymbol("x", lines.back());
        implement(m, traits.back());
    }

    ModelDeclaration::LookupMemo memo;
    const TokenVector x = path({"x"});
    // Segments 0..0 of the path x: the single name x looked up from M through its base and its ten
    // traits.
    auto lookup = [&] { return m->lookupDeclarationFromSegments(x, 0, 0); };
    // U3's Narrow line wins, and the second call must give the same answer while the memo keeps
    // it.
    EXPECT_EQ(lookup(), lines[narrowest]);
    EXPECT_EQ(lookup(), lines[narrowest]);
    // With U3's line invalid every trait line is Mid, and the first in order, U0's, is expected.
    lines[narrowest]->setValid(false);
    EXPECT_EQ(lookup(), lines[0]);
    lines[narrowest]->setValid(true);
    EXPECT_EQ(lookup(), lines[narrowest]);
    // Rebinding U3's line to Mid ties it with the others, so U0's line answers again; then U7's
    // line bound to Narrow becomes the narrowest.
    lines[narrowest]->setType(mid);
    EXPECT_EQ(lookup(), lines[0]);
    lines[7]->setType(narrow);
    EXPECT_EQ(lookup(), lines[7]);
    // Once U7 refuses its own line, only Mid lines are left among the traits and U0's answers; the
    // kept answer must not outlive any of these changes.
    traits[7]->refuseOwnDeclaration(lines[7].get());
    EXPECT_EQ(lookup(), lines[0]);
}

TEST_F(ModelDeclarationTest, FindFirstMemberPrefersOwnMembers) {
    auto base_x = declare(path({"x"}), "Real");
    auto base_y = declare(path({"y"}), "Real");
    auto base = model("Base", {base_x, base_y});
    auto own_x = declare(path({"x"}), "Int");
    auto dotted = assign(path({"a", "b"}), number("1"));
    auto m = model("M", {own_x, dotted});
    m->setExtends(base);

    // M's own x is found before the base's, and y, which M lacks, comes from the base.
    EXPECT_EQ(m->findFirstMember("x"), own_x);
    EXPECT_EQ(m->findFirstMember("y"), base_y);
    // A dotted line a.b matches b, its last segment, and never a, its first.
    EXPECT_EQ(m->findFirstMember("b"), dotted);  // matched by its last segment
    EXPECT_EQ(m->findFirstMember("a"), nullptr);
    EXPECT_EQ(m->findFirstMember("z"), nullptr);
    // Every x on the chain is a var assignment, so excluding that kind gives null though M and
    // Base both hold x.
    EXPECT_EQ(m->findFirstMemberExcludeType("x", NodeType::VarAssignment), nullptr);

    // findFirstMemberWithType needs a declared type: the untyped dotted line is not found by b.
    EXPECT_EQ(m->findFirstMemberWithType("x"), own_x);
    EXPECT_EQ(m->findFirstMemberWithType("y"), base_y);
    EXPECT_EQ(m->findFirstMemberWithType("b"), nullptr);  // no declared type
}

// A model with many members is searched by name through the lookup memo's
// index while one is alive: the answers are those of a search in place, the
// first member under a name, own members before the base's.
TEST_F(ModelDeclarationTest, SearchesOfAModelWithManyMembersAnswerAlikeWithTheMemo) {
    // Forty own and forty base members, enough for searches of a model with many members to go
    // through the memo's index while one is alive.
    std::vector<NodePtr> members;
    std::vector<NodePtr> base_members;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "v" + std::to_string(i);
        members.push_back(declare(path({name.c_str()}), "Real"));
        base_members.push_back(declare(path({("b" + std::to_string(i)).c_str()}), "Real"));
    }
    auto first_x = declare(path({"x"}), "Real");
    auto second_x = declare(path({"x"}), "Int");
    auto untyped = assign(path({"u"}), number("1"));
    auto dotted = declare(path({"p", "q"}), "Real");
    auto first_f = method("f");
    auto second_f = method("f");
    auto base_v0 = declare(path({"v0"}), "Int");
    // The untyped u comes first, so a typed search for u must pass it over; x and f each appear
    // twice, and the first of each must answer.
    for (NodePtr member : std::vector<NodePtr>{untyped, first_x, dotted, first_f, second_x, second_f}) {
        members.push_back(member);
    }
    base_members.push_back(base_v0);
    base_members.push_back(declare(path({"u"}), "Real"));
    auto base = model("Base", base_members);
    auto m = model("M", members);
    m->setExtends(base);

    for (bool with_memo : {false, true}) {
        SCOPED_TRACE(with_memo ? "with memo" : "without memo");
        std::optional<ModelDeclaration::LookupMemo> memo;
        if (with_memo) {
            memo.emplace();
        }
        EXPECT_EQ(m->findFirstMemberWithType("v7"), members[7]);
        // v0 is declared both in M and in the base with another type; own members are searched
        // first.
        EXPECT_EQ(m->findFirstMemberWithType("v0"), members[0]);  // not the base's
        EXPECT_EQ(m->findFirstMemberWithType("b39"), base_members[39]);
        EXPECT_EQ(m->findFirstMemberWithType("x"), first_x);
        EXPECT_EQ(m->findFirstMemberWithType("u"), base_members.back());  // its own has no type
        EXPECT_EQ(m->findFirstMemberWithType("p"), nullptr);              // dotted
        EXPECT_EQ(m->findFirstMemberWithType("q"), nullptr);
        // f is a method, and findFirstMemberWithType finds no method, though each has a return
        // type path.
        EXPECT_EQ(m->findFirstMemberWithType("f"), nullptr);
        EXPECT_EQ(m->findFirstMemberOfType("f", NodeType::MethodDeclaration), first_f);
        EXPECT_EQ(m->findFirstMemberOfType("v1", NodeType::MethodDeclaration), nullptr);
        // x is found as a var assignment by findFirstMemberOfType as well, the first of M's two.
        EXPECT_EQ(m->findFirstMemberOfType("x", NodeType::VarAssignment), first_x);
        // The base searched on its own finds its v0 just as without M; it does not see M's v0.
        EXPECT_EQ(base->findFirstMemberWithType("v0"), base_v0);
    }
}

// The tests expect traits to be searched only by findFirstMemberOfType for methods: the trait's
// attribute mass and, through findFirstMemberExcludeType, its method scale are not found.
TEST_F(ModelDeclarationTest, MethodsAreLookedUpInTraitsOnly) {
    auto trait_method = method("scale");
    auto trait_attr = declare(path({"mass"}), "Real");
    auto trait = model("T", {trait_method, trait_attr}, TokenType::Trait);
    auto m = model("M");
    implement(m, trait);

    EXPECT_EQ(m->findFirstMemberOfType("scale", NodeType::MethodDeclaration), trait_method);
    EXPECT_EQ(m->findFirstMemberOfType("mass", NodeType::VarAssignment), nullptr);
    EXPECT_EQ(m->findFirstMemberExcludeType("scale", NodeType::VarAssignment), nullptr);

    auto own = method("scale");
    m->appendToMembers(own);
    // Once M holds its own scale, both searches find it, and the method search takes it before the
    // trait's.
    EXPECT_EQ(m->findFirstMemberOfType("scale", NodeType::MethodDeclaration), own);
    EXPECT_EQ(m->findFirstMemberExcludeType("scale", NodeType::VarAssignment), own);
}

TEST_F(ModelDeclarationTest, FindMembersOrders) {
    auto base_x = declare(path({"x"}), "Real");
    auto base_f = method("f");
    auto base = model("Base", {base_x, base_f});
    auto own_x = declare(path({"x"}), "Real");
    auto own_plain = assign(path({"x"}), number("2"));  // not a declaration
    auto m = model("M", {own_x, own_plain});
    m->setExtends(base);

    // findMembers lists the base's matches before M's own and skips own_plain, which declares
    // nothing.
    EXPECT_EQ(m->findMembers("x"), (std::vector<NodePtr>{base_x, own_x}));
    EXPECT_EQ(m->findMembers("f"), (std::vector<NodePtr>{base_f}));
    // findMembersOfType lists M's own members before the base's and includes plain assignments.
    EXPECT_EQ(m->findMembersOfType(NodeType::VarAssignment), (std::vector<NodePtr>{own_x, own_plain, base_x}));
    EXPECT_EQ(m->findMembersOfType(NodeType::MethodDeclaration), (std::vector<NodePtr>{base_f}));
}

TEST_F(ModelDeclarationTest, FindAttributesInOrderSkipsNonAttributes) {
    auto a = declare(path({"a"}), "Real");
    auto b = declare(path({"b"}), "Real");
    auto base = model("Base", {a, b});
    auto c = declare(path({"c"}), "Real");
    auto becomes = declare(path({"a"}), "Int", TokenType::Becomes);
    auto untyped = assign(path({"d"}), number("1"));
    auto member_assignment = declare(path({"a", "q"}), "Real");
    auto m = model("M", {c, becomes, untyped, member_assignment, method("f")});
    m->setExtends(base);

    // Attributes come in chain order, the base's a and b before M's c; the becomes line, the
    // untyped line, the dotted line and the method are skipped.
    EXPECT_EQ(m->findAttributesInOrder(), (std::vector<VarAssignPtr>{a, b, c}));
}

TEST_F(ModelDeclarationTest, OuterMembersOnePerNameSorted) {
    auto base_z = declare(path({"z"}), "Real");
    auto base_a = declare(path({"a"}), "Real");
    auto base = model("Base", {base_z, base_a});
    auto trait_m = method("m");
    auto trait_z = declare(path({"z"}), "Int");
    auto trait = model("T", {trait_z, trait_m}, TokenType::Trait);
    auto own_z = declare(path({"z"}), "Bool");
    auto nested_path = assign(path({"q", "r"}), number("1"));
    auto m = model("M", {own_z, nested_path});
    m->setExtends(base);
    implement(m, trait);

    // One member per name, sorted by name: a from the base, m from the trait, and for z M's own
    // line before the base's and the trait's; the dotted q.r is left out.
    EXPECT_EQ(m->getOuterMembers(), (std::vector<NodePtr>{base_a, trait_m, own_z}));
}

TEST_F(ModelDeclarationTest, CollapseMembersTakesTraitsFirst) {
    auto t0_x = declare(path({"x0"}), "Real");
    auto t0 = model("T0", {t0_x}, TokenType::Trait);
    auto t_m = method("f");
    auto t_y = declare(path({"y"}), "Real");
    auto t_becomes = declare(path({"x0"}), "Int", TokenType::Becomes);
    auto t = model("T", {t_m, t_y, t_becomes}, TokenType::Trait);
    t->setExtends(t0);

    auto base_b = declare(path({"b"}), "Real");
    auto base = model("Base", {base_b});
    auto own_a = declare(path({"a"}), "Real");
    auto plain = assign(path({"a"}), number("1"));  // no declaration bound
    auto m = model("M", {own_a, plain, method("g")});
    m->setExtends(base);
    implement(m, t);

    // Expected order: the trait chain first, T0's x0 and then T's f and y, with T's becomes line
    // skipped; then M's own a, skipping the plain assignment; then M's method g; the base's b is
    // not taken.
    auto collapsed = m->collapseMembers();
    ASSERT_EQ(collapsed.size(), 5u);
    EXPECT_EQ(collapsed[0], t0_x);
    EXPECT_EQ(collapsed[1], t_m);
    EXPECT_EQ(collapsed[2], t_y);
    EXPECT_EQ(collapsed[3], own_a);
    EXPECT_TRUE(collapsed[4]->isMethodDeclaration());  // the base's b is not taken
}

TEST_F(ModelDeclarationTest, CountMembersAlongChain) {
    auto base = model("Base", {declare(path({"a"}), "Real"), declare(path({"b"}), "Real"), method("f")});
    auto m = model("M", {declare(path({"c"}), "Real"), method("g")});
    m->setExtends(base);
    // Every member along the chain is counted, methods included: three in the base and two in M
    // give 5.
    EXPECT_EQ(m->countMembers(), 5u);
}

TEST_F(ModelDeclarationTest, FindModelAnnotations) {
    auto doc1 = Annotation::create(ident("doc"), number("1"));
    auto unit = Annotation::create(ident("unit"), number("2"));
    auto doc2 = Annotation::create(ident("doc"), number("3"));
    auto m = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {doc1, unit}, {}, {}, {});
    m->appendToAnnotations(doc2);
    // Annotations match by exact name in list order, those given to create before the appended
    // one; Doc matches nothing, so the match is case-sensitive.
    EXPECT_EQ(m->findModelAnnotations("doc"), (std::vector<AnnotationPtr>{doc1, doc2}));
    EXPECT_TRUE(m->findModelAnnotations("Doc").empty());
}

// --- Emptiness and initialisability ------------------------------------------------

TEST_F(ModelDeclarationTest, IsEmpty) {
    // M's only attribute has a model type with no value, so M is empty for as long as that model
    // Inner is empty.
    auto inner = model("Inner");
    auto x = declare(path({"x"}), "Inner");
    x->setType(inner);
    auto m = model("M", {x});
    EXPECT_TRUE(m->isEmpty());

    x->setValue(number("1"));
    EXPECT_FALSE(m->isEmpty());
    x->setValue(nullptr);

    // Methods do not count: a model holding only methods is empty.
    auto only_methods = model("Methods", {method("f")});
    EXPECT_TRUE(only_methods->isEmpty());

    auto real = declare(path({"r"}), "Real");
    real->setType(PrimitiveType::create(PrimitiveType::Real));
    // An attribute of primitive type makes a model non-empty, and so does one whose type is not
    // bound at all.
    EXPECT_FALSE(model("P", {real})->isEmpty());
    EXPECT_FALSE(model("U", {declare(path({"u"}), "Inner")})->isEmpty());  // no bound type

    // Once Inner holds a Real attribute, M is no longer empty, though M itself did not change.
    inner->appendToMembers(real);
    EXPECT_FALSE(m->isEmpty());  // through the attribute's model type

    auto invalid = model("Invalid");
    // An invalid model is reported non-empty.
    invalid->setValid(false);
    EXPECT_FALSE(invalid->isEmpty());

    // An invalid base is not looked into; a valid non-empty base makes it non-empty.
    auto derived = model("D");
    auto base = model("B", {real});
    derived->setExtends(base);
    // A valid, non-empty base makes D non-empty; once the base is invalid it is not looked into,
    // and D counts as empty again.
    EXPECT_FALSE(derived->isEmpty());
    base->setValid(false);
    EXPECT_TRUE(derived->isEmpty());

    // An invalid trait implementation, or a non-empty trait model.
    auto with_trait = model("W");
    // An implementation of an empty trait leaves W empty; a trait model with a Real attribute
    // makes it non-empty, and so does an invalid implementation, even with no trait model.
    auto impl = implement(with_trait, model("T", {}, TokenType::Trait));
    EXPECT_TRUE(with_trait->isEmpty());
    impl->setTraitModel(model("T2", {real}, TokenType::Trait));
    EXPECT_FALSE(with_trait->isEmpty());
    impl->setTraitModel(nullptr);
    impl->setValid(false);
    EXPECT_FALSE(with_trait->isEmpty());
}

TEST_F(ModelDeclarationTest, IsInitializable) {
    auto base = model("Base", {declare(path({"a"}), "Real")});
    auto m = model("M", {declare(path({"c"}), "Real")});
    m->setExtends(base);
    EXPECT_TRUE(m->isInitializable());

    // The base's dotted line a.b is a member assignment, and the test expects it alone to make M
    // not initializable.
    base->appendToMembers(declare(path({"a", "b"}), "Real"));  // a member assignment in the base
    EXPECT_FALSE(m->isInitializable());
}

// --- Symbol registers -----------------------------------------------------------

TEST_F(ModelDeclarationTest, NewSymbolsKeepFirstRecord) {
    auto first = declare(path({"x"}), "Real");
    auto second = declare(path({"x"}), "Real");
    auto base = model("Base");
    auto m = model("M");
    m->setExtends(base);
    m->setIsNewSymbol("x", first);
    // A second record of x is ignored: lookupDeclaration keeps the first line.
    m->setIsNewSymbol("x", second);
    // Registers are read along the chain: M sees the base's f, but the base does not see M's x.
    base->setIsNewSymbol("f", method("f"));

    EXPECT_EQ(m->lookupDeclaration("x"), first);
    EXPECT_TRUE(m->hasNewSymbol("f"));
    EXPECT_FALSE(base->hasNewSymbol("x"));
    // f is registered with a method, and lookupDeclaration returns only var assignments, so it
    // gives null.
    EXPECT_EQ(m->lookupDeclaration("f"), nullptr);  // a method is not an assignment

    // Extended symbols are matched by their whole dotted key: M sees a.b through its base, but a
    // alone is not recorded.
    base->setIsExtendedSymbol("a.b");
    EXPECT_TRUE(m->isExtendedSymbol("a.b"));
    EXPECT_FALSE(base->isExtendedSymbol("a"));
}

// A model with many symbols keeps them past the point where its register
// changes form; unbinding empties it and lets it be refilled.
TEST_F(ModelDeclarationTest, LargeSymbolRegisterKeepsFirstRecordsUntilUnbound) {
    // Forty symbols and forty extended keys, enough for the register to pass the point where it
    // changes form.
    constexpr int symbol_count = 40;
    auto m = model("M");
    std::vector<VarAssignPtr> firsts;
    for (int i = 0; i < symbol_count; ++i) {
        const std::string name = "s" + std::to_string(i);
        firsts.push_back(declare(path({name.c_str()}), "Real"));
        m->setIsNewSymbol(name, firsts.back());
        m->setIsExtendedSymbol(name + ".e");
    }
    // Every third name is recorded again with another line; the first record must still answer
    // afterwards.
    for (int i = 0; i < symbol_count; i += 3) {
        m->setIsNewSymbol("s" + std::to_string(i), declare(path({"again"}), "Real"));
    }
    for (int i = 0; i < symbol_count; ++i) {
        const std::string name = "s" + std::to_string(i);
        EXPECT_EQ(m->lookupDeclaration(name), firsts[static_cast<std::size_t>(i)]) << name;
        EXPECT_TRUE(m->isExtendedSymbol(name + ".e")) << name;
        EXPECT_FALSE(m->isExtendedSymbol(name)) << name;
    }
    // Names run s0 to s39, so s40 was never recorded.
    EXPECT_FALSE(m->hasNewSymbol("s40"));

    // Unbinding empties both registers; s0 can then be recorded anew with a different line, while
    // s1 stays unknown.
    m->unbind();
    EXPECT_FALSE(m->hasNewSymbol("s0"));
    EXPECT_FALSE(m->isExtendedSymbol("s0.e"));
    m->setIsNewSymbol("s0", firsts.back());
    EXPECT_EQ(m->lookupDeclaration("s0"), firsts.back());
    EXPECT_EQ(m->lookupDeclaration("s1"), nullptr);
}

TEST_F(ModelDeclarationTest, LookupDeclarationFromSegments) {
    auto yz = declare(path({"y", "z"}), "Real");
    auto trait_w = declare(path({"w"}), "Real");
    auto base_v = declare(path({"v"}), "Real");
    auto trait_base = model("T0", {}, TokenType::Trait);
    trait_base->setIsNewSymbol("w", trait_w);
    auto trait = model("T", {}, TokenType::Trait);
    trait->setExtends(trait_base);
    auto base = model("Base");
    base->setIsNewSymbol("v", base_v);
    auto m = model("M");
    m->setExtends(base);
    m->setIsNewSymbol("y.z", yz);
    implement(m, trait);

    auto segments = path({"x", "y", "z"});
    // The segments from first to last are joined with dots: x, y, z with 1..2 gives y.z, found in
    // M's own register.
    EXPECT_EQ(m->lookupDeclarationFromSegments(segments, 1, 2), yz);
    // w is found through the trait T and its base trait T0, and v through M's base.
    EXPECT_EQ(m->lookupDeclarationFromSegments(path({"w"}), 0, 0), trait_w);
    EXPECT_EQ(m->lookupDeclarationFromSegments(path({"v"}), 0, 0), base_v);
    // first past last gives null.
    EXPECT_EQ(m->lookupDeclarationFromSegments(segments, 2, 1), nullptr);
    // Positions beyond the segments are left out of the key.
    EXPECT_EQ(m->lookupDeclarationFromSegments(segments, 1, 7), yz);
    // A first position beyond the three segments leaves no key at all, so null.
    EXPECT_EQ(m->lookupDeclarationFromSegments(segments, 5, 7), nullptr);
}

// A model taking the top of a long chain of traits finds every trait's
// names, single and dotted, the nearest first, alike with and without a
// memo; a trait of the chain that takes a trait of its own does not answer
// for the names of that trait (a trait answers from its own chain only).
TEST_F(ModelDeclarationTest, LookupThroughLongTraitChainsAnswersAlikeWithTheMemo) {
    // Twenty-four traits, each extending the one before, so M, taking T23, reaches all of them;
    // T(i) records t(i) and t(i).d.
    constexpr int depth = 24;
    auto side = model("Side", {}, TokenType::Trait);
    auto side_s = declare(path({"s"}), "Real");
    side->setIsNewSymbol("s", side_s);
    std::vector<ModelDeclPtr> traits;
    std::vector<VarAssignPtr> own;
    std::vector<VarAssignPtr> dotted;
    for (int i = 0; i < depth; ++i) {
        const std::string name = "t" + std::to_string(i);
        traits.push_back(model("T" + std::to_string(i), {}, TokenType::Trait));
        own.push_back(declare(path({name.c_str()}), "Real"));
        dotted.push_back(declare(path({name.c_str(), "d"}), "Real"));
        traits[i]->setIsNewSymbol(name, own[i]);
        traits[i]->setIsNewSymbol(name + ".d", dotted[i]);
        if (i > 0) traits[i]->setExtends(traits[i - 1]);
    }
    // T17 also records t3; searching down from T23, T17 is met before T3, so its line answers for
    // t3.
    auto shadow = declare(path({"t3"}), "Int");  // nearer than T3's own
    traits[17]->setIsNewSymbol("t3", shadow);
    for (bool side_trait : {false, true}) {
        SCOPED_TRACE(side_trait ? "a trait of the chain takes a trait" : "no trait takes a trait");
        // The side trait is taken by T5 only on the second pass and stays taken from then on; M is
        // made anew for each pass.
        if (side_trait) implement(traits[5], side);
        auto m = model("M");
        implement(m, traits[depth - 1]);
        for (bool with_memo : {false, true}) {
            SCOPED_TRACE(with_memo ? "with memo" : "without memo");
            std::optional<ModelDeclaration::LookupMemo> memo;
            if (with_memo) memo.emplace();
            // Each lookup is run twice under one memo, so the second run meets answers kept by the
            // first.
            for (int again = 0; again < 2; ++again) {
                for (int i = 0; i < depth; ++i) {
                    const std::string name = "t" + std::to_string(i);
                    EXPECT_EQ(m->lookupDeclarationFromSegments(path({name.c_str()}), 0, 0), i == 3 ? shadow : own[i]);
                    EXPECT_EQ(m->lookupDeclarationFromSegments(path({"x", name.c_str(), "d"}), 1, 2), dotted[i]);
                }
                // s is recorded only by Side, which T5 takes; a trait answers from its own chain,
                // so M does not find it.
                EXPECT_EQ(m->lookupDeclarationFromSegments(path({"s"}), 0, 0), nullptr);
                EXPECT_EQ(m->lookupDeclarationFromSegments(path({"none"}), 0, 0), nullptr);
                // t1.d.e is longer than any recorded key, so nothing answers it.
                EXPECT_EQ(m->lookupDeclarationFromSegments(path({"t1", "d", "e"}), 0, 2), nullptr);
            }
        }
    }
}

// A model taking many traits on answers each path, under a memo, from the
// first trait in `with` order whose chain records it, as without one: a
// trait recording the name only through a base trait, one writing it only
// below a dotted path, the model's own lines and its base's, and a trait a
// trait takes (which answers nothing from the model) all keep their place.
TEST_F(ModelDeclarationTest, LookupFromAModelTakingManyTraitsAnswersAlikeWithTheMemo) {
    // Twelve traits taken by M in order T0 to T11; a sits on T3 and on T8, and also on the base B.
    constexpr int trait_count = 12;
    std::vector<ModelDeclPtr> traits;
    for (int i = 0; i < trait_count; ++i) {
        traits.push_back(model("T" + std::to_string(i), {}, TokenType::Trait));
    }
    auto first_a = declare(path({"a"}), "Real");
    auto later_a = declare(path({"a"}), "Int");
    traits[3]->setIsNewSymbol("a", first_a);
    traits[8]->setIsNewSymbol("a", later_a);
    auto base_trait = model("TB", {}, TokenType::Trait);
    auto through_base = declare(path({"b", "c"}), "Real");
    base_trait->setIsNewSymbol("b.c", through_base);
    // b.c is recorded only by TB, the base of T10, so T10 answers it only through its base.
    traits[10]->setExtends(base_trait);
    auto dotted = declare(path({"d", "e"}), "Real");
    traits[1]->setIsNewSymbol("d.e", dotted);
    auto side = model("S", {}, TokenType::Trait);
    side->setIsNewSymbol("s", declare(path({"s"}), "Real"));
    // s sits only on S, which T5 takes, so it must not answer from M.
    implement(traits[5], side);
    auto base = model("B");
    auto base_n = declare(path({"n"}), "Real");
    base->setIsNewSymbol("n", base_n);
    base->setIsNewSymbol("a", declare(path({"a"}), "Real"));
    auto m = model("M");
    m->setExtends(base);
    auto own_o = declare(path({"o"}), "Real");
    m->setIsNewSymbol("o", own_o);
    for (auto const& trait : traits) {
        implement(m, trait);
    }
    struct Case {
        TokenVector segments;
        std::size_t first, last;
        VarAssignPtr expected;
    };
    // a is expected from T3, the first trait in order, ahead of T8 and of the base B; d alone
    // matches nothing, since only d.e is recorded.
    const std::vector<Case> cases = {
        {path({"a"}), 0, 0, first_a},
        {path({"x", "b", "c"}), 1, 2, through_base},
        {path({"d", "e"}), 0, 1, dotted},
        {path({"d"}), 0, 0, nullptr},
        {path({"s"}), 0, 0, nullptr},
        {path({"n"}), 0, 0, base_n},
        {path({"o"}), 0, 0, own_o},
        {path({"none"}), 0, 0, nullptr},
        {path({"b", "c", "f"}), 0, 2, nullptr},
    };
    for (bool with_memo : {false, true}) {
        std::optional<ModelDeclaration::LookupMemo> memo;
        if (with_memo) {
            memo.emplace();
        }
        for (int again = 0; again < 2; ++again) {
            for (Case const& c : cases) {
                // The message prints the first looked-up segment and the range, so a failing case
                // can be told apart.
                EXPECT_EQ(m->lookupDeclarationFromSegments(c.segments, c.first, c.last), c.expected)
                    << c.segments[c.first].lexeme << " " << c.first << ".." << c.last
                    << (with_memo ? " with memo" : "");
            }
        }
    }
}

// While a memo lives, a dotted path is looked up only in chains that record
// one with as many dots: those of base models and of traits' base traits
// count, whichever model of the chain is asked first.
TEST_F(ModelDeclarationTest, LookupWithMemoFindsDottedPathsAlongChains) {
    // Base records p.q, and T0, reached through Base's trait T, records r.s.t; Middle and M extend
    // Base, so both dotted paths lie on M's chain at different depths.
    auto base_pq = declare(path({"p", "q"}), "Real");
    auto trait_rst = declare(path({"r", "s", "t"}), "Real");
    auto trait_base = model("T0", {}, TokenType::Trait);
    trait_base->setIsNewSymbol("r.s.t", trait_rst);
    auto trait = model("T", {}, TokenType::Trait);
    trait->setExtends(trait_base);
    auto base = model("Base");
    base->setIsNewSymbol("p.q", base_pq);
    implement(base, trait);
    auto middle = model("Middle");
    middle->setExtends(base);
    auto m = model("M");
    m->setExtends(middle);

    // One path holds both keys: positions 1..2 are p.q and 3..5 are r.s.t.
    auto segments = path({"x", "p", "q", "r", "s", "t"});
    struct Case {
        ModelDeclPtr from;
        std::size_t first, last;
        VarAssignPtr expected;
    };
    // The full path 0..5 and the straddling q.r 2..3 match nothing; T0 alone does not see Base's
    // p.q, since lookups run down chains, never up.
    const std::vector<Case> cases = {
        {base, 1, 2, base_pq},    {m, 1, 2, base_pq}, {middle, 1, 2, base_pq}, {m, 3, 5, trait_rst},
        {trait, 3, 5, trait_rst}, {m, 0, 5, nullptr}, {m, 2, 3, nullptr},      {trait_base, 1, 2, nullptr},
    };
    for (bool with_memo : {false, true}) {
        std::optional<ModelDeclaration::LookupMemo> memo;
        if (with_memo) {
            memo.emplace();
        }
        for (Case const& c : cases) {
            EXPECT_EQ(c.from->lookupDeclarationFromSegments(segments, c.first, c.last), c.expected)
                << c.from->getName() << " " << c.first << ".." << c.last << (with_memo ? " with memo" : "");
        }
    }
}

// --- Node operations -------------------------------------------------------------

TEST_F(ModelDeclarationTest, UnbindReleasesLinksAndUnbindsChildren) {
    // The annotation value, the member x and the extends link each hold a bound type or model, so
    // unbinding can be seen to clear each kind of link.
    auto annotation_value = number("1");
    annotation_value->setType(PrimitiveType::create(PrimitiveType::Int));
    auto annotation = Annotation::create(ident("unit"), annotation_value);
    auto x = declare(path({"x"}), "Real");
    x->setType(PrimitiveType::create(PrimitiveType::Real));
    auto m = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), path({"B"}), {annotation}, {}, {}, {x});
    auto doc = documentIn({"ns"}, {m});
    m->setOwningDocument(doc);
    m->setExtends(model("B"));
    m->setIsNewSymbol("x", x);
    m->setIsExtendedSymbol("x");

    // Unbind clears the owning document, the extends model and the bound types, including the
    // annotation value's type, but keeps members, annotations and extends segments.
    m->unbind();
    EXPECT_EQ(m->getOwningDocument(), nullptr);
    EXPECT_EQ(m->getExtends(), nullptr);
    EXPECT_EQ(x->getType(), nullptr);
    EXPECT_EQ(annotation_value->getType(), nullptr);
    EXPECT_EQ(m->getMembers().size(), 1u);
    EXPECT_EQ(m->getAnnotations().size(), 1u);
    EXPECT_EQ(m->getExtendsSegments().size(), 1u);
    // The symbol registers are rebuilt by the next analysis, so unbinding clears them.
    EXPECT_EQ(m->lookupDeclaration("x"), nullptr);
    EXPECT_FALSE(m->isExtendedSymbol("x"));
}

TEST_F(ModelDeclarationTest, CastsAndVisitor) {
    struct Recorder : NodeVisitor {
        ModelDeclPtr seen;
        void visitModelDeclaration(ModelDeclPtr const& node) override { seen = node; }
    } recorder;
    auto m = model("M");
    m->accept(recorder);
    EXPECT_EQ(recorder.seen, m);
    EXPECT_EQ(m->asModelDeclaration(), m);
    EXPECT_EQ(m->asType(), m);
    EXPECT_TRUE(m->isType());
    EXPECT_EQ(m->asDocument(), nullptr);
}

// --- Chains that run in a circle --------------------------------------------------

// `A is B` and `B is A`, each declaring one attribute, B also implementing a
// trait whose base trait is itself. Every walk along the chain must end.
class CyclicModelTest : public ModelDeclarationTest {
protected:
    // A extends B and B extends A, while T extends and implements itself, so each walk along
    // extends or traits meets a circle.
    void SetUp() override {
        a_x = declare(path({"x"}), "Real");
        b_y = declare(path({"y"}), "Real");
        a = model("A", {a_x});
        b = model("B", {b_y});
        a->setExtends(b);
        b->setExtends(a);
        trait = model("T", {method("f")}, TokenType::Trait);
        trait->setExtends(trait);
        implement(b, trait);
        implement(trait, trait);  // a trait implementing itself (reported by analysis)
        // Only A records x and only B records y as extended, so lookups from the other model must
        // walk round the circle to find them.
        a->setIsNewSymbol("x", a_x);
        b->setIsExtendedSymbol("y");
    }


    VarAssignPtr a_x, b_y;
    ModelDeclPtr a, b, trait;
};

// Each query is run twice under one memo, so the second run meets answers kept during the first
// walk around the circle.
TEST_F(CyclicModelTest, SearchesUnderAMemoEnd) {
    ModelDeclaration::LookupMemo memo;
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(a->findFirstMemberOfType("nothing", NodeType::MethodDeclaration), nullptr);
        EXPECT_NE(a->findFirstMemberOfType("f", NodeType::MethodDeclaration), nullptr);
        EXPECT_NE(trait->findFirstMemberOfType("f", NodeType::MethodDeclaration), nullptr);
        EXPECT_TRUE(a->isAssignableTo(b));
        EXPECT_TRUE(b->isAssignableTo(a));
        EXPECT_TRUE(a->isAssignableTo(trait));
        // Though T extends itself, it never reaches A: only the model side of the circle reaches
        // T.
        EXPECT_FALSE(trait->isAssignableTo(a));
        EXPECT_FALSE(a->isAssignableTo(model("Other")));
    }
}

TEST_F(CyclicModelTest, SearchesEnd) {
    // y lives only in B; A finds it by following its extends link once.
    EXPECT_EQ(a->findFirstMember("y"), b_y);
    EXPECT_EQ(a->findFirstMember("nothing"), nullptr);
    EXPECT_EQ(a->findFirstMemberExcludeType("nothing", NodeType::Import), nullptr);
    EXPECT_EQ(a->findFirstMemberOfType("nothing", NodeType::MethodDeclaration), nullptr);
    EXPECT_NE(a->findFirstMemberOfType("f", NodeType::MethodDeclaration), nullptr);
    EXPECT_EQ(a->findFirstMemberWithType("nothing"), nullptr);
    // Each member appears once, though the circle would reach it again.
    EXPECT_EQ(a->findMembers("x"), (std::vector<NodePtr>{a_x}));
    EXPECT_EQ(a->findMembersOfType(NodeType::VarAssignment), (std::vector<NodePtr>{a_x, b_y}));
    // Attributes in chain order: B's y, as A's base, before A's own x.
    EXPECT_EQ(a->findAttributesInOrder(), (std::vector<VarAssignPtr>{b_y, a_x}));
    EXPECT_EQ(a->countMembers(), 2u);
    // Three outer members, one per name: x, y and T's f.
    EXPECT_EQ(a->getOuterMembers().size(), 3u);
    EXPECT_EQ(a->collapseMembers().size(), 1u);  // A is not a trait: its own x
    EXPECT_EQ(trait->collapseMembers().size(), 1u);
}

TEST_F(CyclicModelTest, RegistersAndTypeRulesEnd) {
    // B reaches A's register through its extends link, so x is found from B.
    EXPECT_TRUE(b->hasNewSymbol("x"));
    EXPECT_FALSE(b->hasNewSymbol("nothing"));
    EXPECT_EQ(b->lookupDeclaration("x"), a_x);
    EXPECT_EQ(b->lookupDeclaration("nothing"), nullptr);
    EXPECT_EQ(b->lookupDeclarationFromSegments(path({"nothing"}), 0, 0), nullptr);
    {
        // A chain in a circle still finds the dotted paths of its models.
        auto b_pq = declare(path({"p", "q"}), "Real");
        b->setIsNewSymbol("p.q", b_pq);
        ModelDeclaration::LookupMemo memo;
        EXPECT_EQ(a->lookupDeclarationFromSegments(path({"p", "q"}), 0, 1), b_pq);
        EXPECT_EQ(b->lookupDeclarationFromSegments(path({"p", "q"}), 0, 1), b_pq);
        EXPECT_EQ(a->lookupDeclarationFromSegments(path({"p", "q", "r"}), 0, 2), nullptr);
    }
    EXPECT_TRUE(a->isExtendedSymbol("y"));
    EXPECT_FALSE(a->isExtendedSymbol("nothing"));
    EXPECT_TRUE(a->isAssignableTo(b));
    EXPECT_TRUE(a->isAssignableTo(trait));
    EXPECT_FALSE(a->isAssignableTo(model("Other")));
    // A is initializable and not empty: neither attribute has a bound type, and the tests above
    // take an unbound type as not empty.
    EXPECT_TRUE(a->isInitializable());
    EXPECT_FALSE(a->isEmpty());
}

TEST_F(ModelDeclarationTest, ModelTypedBySelfIsEmpty) {
    // `A { a is A }`: nothing but models without values; the walk ends.
    auto self = declare(path({"a"}), "A");
    // a's type is A itself, so the emptiness walk meets A again at once; the test expects it to
    // end and call A empty.
    auto a = model("A", {self});
    self->setType(a);
    EXPECT_TRUE(a->isEmpty());
}

// --- Ownership --------------------------------------------------------------------

// A bound tree is full of links back to its model: attribute types, a symbol
// whose line was removed, copies of trait members, the stored sort, the cache.
// Once the document is unbound and dropped, nothing may keep it alive.
TEST(ModelDeclarationOwnershipTest, UnboundTreeIsFreed) {
    // A plain test, not the fixture: the models made here are left in made_models as weak entries,
    // so only the document's unbind releases their links.
    std::weak_ptr<Document> weak_doc;
    std::weak_ptr<ModelDeclaration> weak_model, weak_trait;
    std::weak_ptr<VarAssignment> weak_removed;
    {
        auto x = declare(path({"x"}), "M");
        auto removed = declare(path({"x"}), "M");
        auto trait_attr = declare(path({"t"}), "M");
        auto trait = model("T", {trait_attr}, TokenType::Trait);
        auto m = model("M", {x, removed});
        auto annotation = Annotation::create(ident("unit"), number("1"));
        m->appendToAnnotations(annotation);
        auto doc = documentIn({"ns"}, {m, trait});
        m->setOwningDocument(doc);
        trait->setOwningDocument(doc);
        annotation->setOwningDocument(doc);
        annotation->setOwningModel(m);
        x->setType(m);
        removed->setType(m);
        trait_attr->setType(m);
        // The symbol x records removed, which is then dropped from the members: the register still
        // links to a line no longer in the model.
        m->setIsNewSymbol("x", removed);
        removed->setValid(false);
        m->removeInvalidMembers();
        auto impl = implement(m, trait);
        // The trait attribute's clone is added to the implementation, another node whose type is
        // M.
        auto copy = trait_attr->clone();
        impl->appendToMembers(copy);
        // The document caches a lookup that holds both M and the document itself.
        doc->cacheNsLookup("M", m, doc);
        // Both sort entries hold M, the second through the path extended by x.
        m->setTopologicalSort({TopologicalPath::create(m), TopologicalPath::extend(TopologicalPath::create(m), x)});

        weak_doc = doc;
        weak_model = m;
        weak_trait = trait;
        weak_removed = removed;
        // Unbinding the document is the only release step; once this scope ends, each weak pointer
        // must expire, so no link left after unbind may still hold the document, the models or the
        // removed line.
        doc->unbind();
    }
    EXPECT_TRUE(weak_doc.expired());
    EXPECT_TRUE(weak_model.expired());
    EXPECT_TRUE(weak_trait.expired());
    EXPECT_TRUE(weak_removed.expired());
}
