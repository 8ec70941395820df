/*
 * Exercises TopologicalPath, the chain of elements that leads from a root model or a
 * document-level variable through members, model type steps, traits and annotations. Paths are
 * built with create and extend, cut with prefixOf and fromElements, and may hold leading elements
 * in common through shared chunks or through step runs from makeSteps. The tests check that
 * element counts, member counts, owner paths, text forms, outer types, member listings and
 * dependents read the same however those chunks are laid out, and that a change to one path never
 * shows in another. The fixture binds a two-document model graph in SetUp and unbinds both models
 * in TearDown.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& name, col_t column = 1) { return Token(TokenType::Identifier, name, 3, column); }

// Turns names into identifier tokens, which form the dotted left side of an assignment.
TokenVector path(std::initializer_list<const char*> names) {
    TokenVector segments;
    for (const char* name : names) segments.push_back(ident(name));
    return segments;
}

// A qualifier token such as Trait or Const is added only when one is asked for; the other
// constructor arguments are left empty.
ModelDeclPtr model(std::string const& name, TokenType qualifier = TokenType::None) {
    Token q = qualifier == TokenType::None ? Token::None() : Token::Keyword(qualifier);
    return ModelDeclaration::create(q, ident(name), Token::None(), {}, {}, {}, {}, {});
}

// Builds a declaration line with the is keyword, the written type T and an optional value; tests
// set a real type with setType where they need one.
VarAssignPtr isLine(TokenVector segments, ExprPtr value = nullptr) {
    return VarAssignment::create(segments, Token::Keyword(TokenType::Is), path({"T"}), {}, {}, std::move(value));
}

// An assignment with no is keyword and no type segment, only a left side and a value.
VarAssignPtr valueLine(TokenVector segments, ExprPtr value) {
    return VarAssignment::create(segments, Token::None(), {}, {}, {}, std::move(value));
}

// Names of the elements in order; model and trait elements have empty names, as the renamed path
// near the end expects.
std::vector<std::string> names(TopoPathPtr const& p) {
    std::vector<std::string> out;
    for (auto const& e : p->getElements()) out.push_back(e.name);
    return out;
}

// Raw node pointers, so that paths are compared by node identity.
std::vector<Node*> nodes(TopoPathPtr const& p) {
    std::vector<Node*> out;
    for (auto const& e : p->getElements()) out.push_back(e.node.get());
    return out;
}

// Model M in namespace ns with member a typed by model T in namespace lib,
// whose member b is typed Real; a document-level variable g.
class TopologicalPathTest : public ::testing::Test {
protected:
    // Puts M and g in namespace ns and T in namespace lib, types a as T and b as Real, so a path
    // M.a.T.b crosses both namespaces.
    void SetUp() override {
        ns_doc->appendToNamespace("ns");
        lib_doc->appendToNamespace("lib");
        M->setOwningDocument(ns_doc);
        T->setOwningDocument(lib_doc);
        a->setOwningDocument(ns_doc);
        a->setOwningModel(M);
        a->setType(T);
        b->setOwningDocument(lib_doc);
        b->setOwningModel(T);
        b->setType(real);
        g->setOwningDocument(ns_doc);
    }
    // Unbinds the two models that SetUp bound members to.
    void TearDown() override {
        M->unbind();
        T->unbind();
    }

    // Starts the path from the first step and extends it by each later one; the list must not be
    // empty, because the first entry is read without a check.
    TopoPathPtr route(std::initializer_list<NodePtr> steps) {
        auto it = steps.begin();
        TopoPathPtr p = TopologicalPath::create(*it++);
        for (; it != steps.end(); ++it) p = TopologicalPath::extend(p, *it);
        return p;
    }

    DocPtr ns_doc = Document::create("ns.kv", {});
    DocPtr lib_doc = Document::create("lib.kv", {});
    ModelDeclPtr M = model("M");
    ModelDeclPtr T = model("T");
    PrimitiveTypePtr real = PrimitiveType::create(PrimitiveType::Real);
    VarAssignPtr a = isLine(path({"a"}));
    // Only b has a value, the constant 1, which the value query and the self-dependency test rely
    // on.
    VarAssignPtr b = isLine(path({"b"}), Constant::create(Token(TokenType::Number, "1", 3, 9)));
    VarAssignPtr g = isLine(path({"g"}));
};

}  // namespace

TEST_F(TopologicalPathTest, ExpandingNodesOfEveryKind) {
    // One line with three segments expands into three member elements, indexed 0, 1 and 2 within
    // that line.
    auto abc = valueLine(path({"a", "b", "c"}), nullptr);
    auto p = TopologicalPath::create(abc);
    EXPECT_EQ(names(p), (std::vector<std::string>{"a", "b", "c"}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p->getElements()[i].index, i);
    EXPECT_EQ(p->getMemberCount(), 3u);

    auto trait = TraitImpl::create(path({"Tr"}));
    auto annotation = Annotation::create(ident("unit"), nullptr);
    // For each node kind, the number of elements extend adds and how many of them are members: a
    // model or a trait adds one non-member, an annotation adds one member, and an expression, a
    // method or null adds nothing.
    struct Case {
        const char* name;
        NodePtr node;
        std::size_t elements;
        std::size_t members;
    } cases[] = {
        {"model", M, 1, 0},
        {"trait", trait, 1, 0},
        {"annotation", annotation, 1, 1},
        {"expression", Constant::create(ident("x")), 0, 0},
        {"method", MethodDeclaration::create(Token::None(), ident("m"), {}, {}), 0, 0},
        {"nothing", nullptr, 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto extended = TopologicalPath::extend(p, c.node);
        EXPECT_EQ(extended->getElements().size(), 3 + c.elements);
        EXPECT_EQ(extended->getMemberCount(), 3 + c.members);
        EXPECT_EQ(p->getElements().size(), 3u);  // the source path is untouched
        // create from the same node gives the same count, so the starting path contributes nothing
        // to the extension.
        EXPECT_EQ(TopologicalPath::create(c.node)->getElements().size(), c.elements);
    }
    auto with_annotation = TopologicalPath::extend(p, annotation);
    EXPECT_EQ(with_annotation->getElements().back().name, "unit");
    // The annotation element takes its token's name and has index 1.
    EXPECT_EQ(with_annotation->getElements().back().index, 1u);
}

TEST_F(TopologicalPathTest, PrefixesAndTrimming) {
    auto p = route({M, a, T, b});
    // A prefix length of 0 copies the whole path into a new object with the same nodes and the
    // same two members, a and b.
    auto whole = TopologicalPath::prefixOf(p, 0);
    EXPECT_NE(whole, p);
    EXPECT_EQ(nodes(whole), nodes(p));
    EXPECT_EQ(whole->getMemberCount(), 2u);
    // A length of 2 keeps M and a, and only a is a member.
    auto two = TopologicalPath::prefixOf(p, 2);
    EXPECT_EQ(nodes(two), (std::vector<Node*>{M.get(), a.get()}));
    EXPECT_EQ(two->getMemberCount(), 1u);
    // fromElements with 0 gives an empty path, whereas prefixOf with 0 gives the whole path;
    // fromElements(p, 3) keeps M, a and T, which hold one member.
    EXPECT_TRUE(TopologicalPath::fromElements(p, 0)->getElements().empty());
    EXPECT_EQ(TopologicalPath::fromElements(p, 3)->getMemberCount(), 1u);
    // A length past the end is clamped to the whole path of 4 elements.
    EXPECT_EQ(TopologicalPath::prefixOf(p, 99)->getElements().size(), 4u);

    auto abc = valueLine(path({"x", "y", "z"}), nullptr);
    auto grown = TopologicalPath::prefixOf(p, 0);
    // Appending a three-segment line adds three members to the copy: 2 + 3 = 5.
    grown->append(abc);
    EXPECT_EQ(grown->getMemberCount(), 5u);
    EXPECT_TRUE(grown->hasLoop());  // x, y and z come from one assignment
    // One trim removes all three trailing elements of that one line, which returns the copy to p's
    // nodes and member count.
    grown->trimTrailingRepeats();
    EXPECT_EQ(nodes(grown), nodes(p));
    EXPECT_EQ(grown->getMemberCount(), 2u);
    EXPECT_FALSE(grown->hasLoop());

    // An empty path gives empty answers to every query instead of failing.
    auto empty = TopologicalPath::fromElements(p, 0);
    empty->trimTrailingRepeats();
    EXPECT_TRUE(empty->getElements().empty());
    EXPECT_FALSE(empty->hasLoop());
    EXPECT_FALSE(empty->getLastType());
    EXPECT_FALSE(empty->getLastValue());
    EXPECT_FALSE(empty->lastHasDeclaredType());
}

TEST_F(TopologicalPathTest, OwnerPaths) {
    auto ab = valueLine(path({"a", "b"}), nullptr);
    auto gx = valueLine(path({"g", "x"}), nullptr);
    auto trait = TraitImpl::create(path({"Tr"}));
    auto U = model("U");
    auto V = model("V");
    auto c = isLine(path({"c"}));
    // Paths held in one long chunk (more elements than a chunk walks back
    // over, so read from its index), and in long chains of short ones.
    TokenVector twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(ident("x" + std::to_string(i)));
    auto dotted = valueLine(twenty, nullptr);
    // Expected owner of M.dotted.T.b: M followed by all twenty elements of the dotted line.
    std::vector<Node*> through_dotted{M.get()};
    through_dotted.insert(through_dotted.end(), 20, dotted.get());
    auto steps = route({M, a});
    // Twenty alternating U and T type steps after M.a, added by one extend each.
    for (int i = 0; i < 20; ++i) steps = TopologicalPath::extend(steps, i % 2 ? T : U);
    steps->getElements();  // owned whole: the next path shares them as one chunk
    auto steps_then_b = TopologicalPath::extend(steps, b);
    auto steps_then_bc = TopologicalPath::extend(steps_then_b, c);
    // The same steps as in steps, but the path is never read whole, so its elements stay in chunks
    // of one.
    auto chained = route({M, a});
    for (int i = 0; i < 20; ++i) chained = TopologicalPath::extend(chained, i % 2 ? T : U);
    chained = TopologicalPath::extend(TopologicalPath::extend(chained, b), c);
    // Each case gives the nodes its owner path must hold. For example, M.a.T.b has the owner M.a,
    // while a type step right after the root stays, so M.T.b has the owner M.T.
    struct Case {
        const char* name;
        TopoPathPtr path;
        std::vector<Node*> expected;
    } cases[] = {
        {"member of a member's model", route({M, a, T, b}), {M.get(), a.get()}},
        {"a run of type steps between members", route({M, a, T, U, V, b}), {M.get(), a.get()}},
        {"members after the last type step", route({M, a, T, U, b, c}), {M.get(), a.get()}},
        {"held in one shared chunk", TopologicalPath::prefixOf(route({M, a, T, U, b}), 0), {M.get(), a.get()}},
        {"the shared part of a longer path",
         TopologicalPath::prefixOf(route({M, a, T, b, U, c}), 4),
         {M.get(), a.get()}},
        {"two segments of one line", route({M, ab}), {M.get()}},
        {"type step right after the root", route({M, T, b}), {M.get(), T.get()}},
        {"trait step", route({M, a, trait, b}), {M.get(), a.get()}},
        {"document-level variable", route({g}), {}},
        {"root model alone", route({M}), {M.get()}},
        {"only type steps", route({M, T}), {M.get(), T.get()}},
        {"two segments of a variable line", route({gx}), {gx.get()}},
        {"type step after a variable", route({g, T, b}), {g.get(), T.get()}},
        {"a long dotted line, then a member of its model", route({M, dotted, T, b}), through_dotted},
        {"members after a long run of type steps in one chunk", steps_then_bc, {M.get(), a.get()}},
        {"a member after a long run of type steps in one chunk", steps_then_b, {M.get(), a.get()}},
        {"cut short inside a long chunk", TopologicalPath::prefixOf(steps_then_bc, 12), {M.get()}},
        {"a member after a cut inside a long chunk",
         TopologicalPath::extend(TopologicalPath::prefixOf(steps_then_bc, 12), b),
         {M.get(), a.get()}},
        {"a long run of type steps in chunks of one", chained, {M.get(), a.get()}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = c.path->getOwnerPath();
        // In every case the owner is a different path object.
        EXPECT_NE(owner, c.path);
        EXPECT_EQ(nodes(owner), c.expected);
    }
    // An empty path has an empty owner.
    EXPECT_TRUE(TopologicalPath::fromElements(route({M}), 0)->getOwnerPath()->getElements().empty());
}

TEST_F(TopologicalPathTest, TextForms) {
    // toString writes every step and qualifies each model with its namespace (ns.M, lib.T);
    // toMemberPathString keeps the qualified root and the members only.
    EXPECT_EQ(route({M, a, T, b})->toString(), "ns.M.a.lib.T.b");
    EXPECT_EQ(route({M, a, T, b})->toMemberPathString(), "ns.M.a.b");
    auto x = isLine(path({"x"}));
    // A document-level variable is written without its document's namespace, even though g's
    // document has one.
    EXPECT_EQ(route({g, x})->toString(), "g.x");
    EXPECT_EQ(route({g, x})->toMemberPathString(), "g.x");
    auto trait = TraitImpl::create(path({"Tr"}));
    // Trait steps are left out of both text forms.
    EXPECT_EQ(route({M, trait, b})->toString(), "ns.M.b");
    EXPECT_EQ(route({M, trait, b})->toMemberPathString(), "ns.M.b");
}

TEST_F(TopologicalPathTest, ElementQueries) {
    // A trait-qualified model attached to the implementation, so that the trait element can report
    // a token and a type.
    auto trait_model = model("Tr", TokenType::Trait);
    auto trait = TraitImpl::create(path({"Tr"}));
    trait->setTraitModel(trait_model);
    trait->setOwningModel(M);
    auto annotation_value = Constant::create(Token(TokenType::String, "\"m\"", 3, 12));
    annotation_value->setType(PrimitiveType::create(PrimitiveType::String));
    auto annotation = Annotation::create(ident("unit"), annotation_value);
    annotation->setOwningDocument(lib_doc);
    auto p = route({M, a, trait, b, annotation});
    auto& e = p->getElements();

    EXPECT_EQ(e[0].getToken(), M->getNameToken());
    EXPECT_EQ(e[1].getToken(), a->getSegments()[0]);
    // A trait element's token is its trait model's name, not the path written in the
    // implementation.
    EXPECT_EQ(e[2].getToken(), trait_model->getNameToken());
    EXPECT_EQ(e[4].getToken(), annotation->getNameToken());

    EXPECT_EQ(e[0].getSourceId(), "ns.kv");
    EXPECT_EQ(e[1].getSourceId(), "ns.kv");
    EXPECT_EQ(e[2].getSourceId(), "ns.kv");  // the implementing model's document
    EXPECT_EQ(e[3].getSourceId(), "lib.kv");
    EXPECT_EQ(e[4].getSourceId(), "lib.kv");

    EXPECT_EQ(e[0].getType(), M);
    EXPECT_EQ(e[1].getType(), T);
    EXPECT_EQ(e[2].getType(), trait_model);
    EXPECT_EQ(e[3].getType(), real);
    // The annotation element's type is the type of the annotation's value.
    EXPECT_EQ(e[4].getType(), annotation_value->getType());
    EXPECT_EQ(p->getLastType(), annotation_value->getType());

    EXPECT_EQ(e[3].getValue(), b->getValue());
    // The annotation element reports no value, even though its annotation has one.
    EXPECT_FALSE(e[0].getValue());
    EXPECT_FALSE(e[4].getValue());

    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        // Elements 0 and 2 are M and the trait; every other element is a member.
        const bool type_step = i == 0 || i == 2;
        EXPECT_EQ(e[i].isModelOrTrait(), type_step);
        EXPECT_EQ(e[i].isMember(), !type_step);
        EXPECT_FALSE(e[i].isConstModel());
    }
    // A model declared with the const qualifier reports isConstModel, which none of the elements
    // above do.
    EXPECT_TRUE(TopologicalPath::create(model("C", TokenType::Const))->getElements()[0].isConstModel());

    // A model element and a trait element match (both names are empty); two
    // models match only when they are the same node.
    EXPECT_TRUE(e[0].matches(e[2]));
    auto other = TopologicalPath::create(T)->getElements()[0];
    EXPECT_FALSE(e[0].matches(other));
    EXPECT_TRUE(e[0].matches(TopologicalPath::create(M)->getElements()[0]));

    auto unbound = TopologicalPath::create(isLine(path({"q"})));
    // An element whose node has no owning document reports the placeholder text as its source id.
    EXPECT_EQ(unbound->getElements()[0].getSourceId(), "<null>");
    // A default-made Element has no node and gives a token of type None.
    EXPECT_EQ(TopologicalPath::Element{}.getToken().type, TokenType::None);
}

TEST_F(TopologicalPathTest, AssignmentElementTypeFallsBackToItsLeftHandDeclaration) {
    auto ab = valueLine(path({"a", "b"}), nullptr);
    // A segment with no type of its own takes the type of the declaration at the same position: a
    // gives T and b gives Real.
    ab->setLhsDeclarations({a, b});
    auto p = route({M, ab});
    EXPECT_EQ(p->getElements()[1].getType(), T);
    EXPECT_EQ(p->getElements()[2].getType(), real);
    // A type found this way does not count as declared, whereas a declaration element such as a in
    // M.a does.
    EXPECT_FALSE(p->lastHasDeclaredType());
    ab->setLhsDeclarations({a});
    // With one declaration for two segments, the last segment has nothing to fall back to. p was
    // built before this change and still sees it, so the type is looked up each time it is read.
    EXPECT_FALSE(p->getLastType());
    EXPECT_TRUE(route({M, a})->lastHasDeclaredType());
}

TEST_F(TopologicalPathTest, CommonPrefix) {
    auto c = isLine(path({"c"}));
    auto p1 = route({M, a, T, b});
    auto p2 = route({M, a, T, c});
    auto prefix = TopologicalPath::commonPrefix({p1, p2});
    // M.a.T.b and M.a.T.c share M, a and T, and the shared part holds one member, a.
    EXPECT_EQ(nodes(prefix), (std::vector<Node*>{M.get(), a.get(), T.get()}));
    EXPECT_EQ(prefix->getMemberCount(), 1u);
    // A single path is its own common prefix, and an empty set gives an empty path.
    EXPECT_EQ(nodes(TopologicalPath::commonPrefix({p1})), nodes(p1));
    EXPECT_TRUE(TopologicalPath::commonPrefix({})->getElements().empty());
    auto shorter = route({M, a});
    // When one path is a prefix of the other, the result is the shorter path.
    EXPECT_EQ(nodes(TopologicalPath::commonPrefix({p1, shorter})), nodes(shorter));
}

// Two assignments of `a` match by name; whichever order the set lists the paths
// in, the prefix is the one whose assignment comes first in the text, so a
// position reported from it is always the same.
TEST_F(TopologicalPathTest, CommonPrefixOfSameNamedMembersIsTheEarliest) {
    // Both lines name a on the same line and differ only by column, 5 against 9.
    auto early = isLine({ident("a", 5)});
    auto late = isLine({ident("a", 9)});
    // Fresh paths in each round give new pointer values, so the set's order, which hashes those
    // pointers, has chances to vary.
    for (int round = 0; round < 8; ++round) {
        auto p_late = route({M, late});
        auto p_early = route({M, early});
        for (auto const& paths :
             {std::unordered_set<TopoPathPtr>{p_late, p_early}, std::unordered_set<TopoPathPtr>{p_early, p_late}}) {
            auto prefix = TopologicalPath::commonPrefix(paths);
            EXPECT_EQ(nodes(prefix), (std::vector<Node*>{M.get(), early.get()}));
            EXPECT_EQ(prefix->lastElement().getToken().column, 5u);
        }
    }
}

TEST_F(TopologicalPathTest, OuterTypesGoToMemberElements) {
    // Log messages are captured in a ring buffer of up to 8 entries by swapping the default
    // logger; the previous logger is put back at the end.
    auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", ring));

    auto ab = valueLine(path({"x", "y"}), nullptr);
    auto p = route({M, a, T, ab});  // three member elements
    // Two types for three members is a length mismatch: nothing is set, and one message is logged
    // with both counts and the path text.
    p->setOuterTypes({T, real});
    for (auto const& e : p->getElements()) EXPECT_FALSE(e.outer_type);
    auto logged = ring->last_formatted();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Mismatching length in TopologicalPath::setOuterTypes (2 != 3) for ns.M.a.lib.T.x.y"),
              std::string::npos);

    auto integer = PrimitiveType::create(PrimitiveType::Int);
    // Three types go to the three members in order, which are a, x and y at elements 1, 3 and 4;
    // the model steps at elements 0 and 2 stay unset.
    p->setOuterTypes({T, real, integer});
    auto& e = p->getElements();
    EXPECT_FALSE(e[0].outer_type);
    EXPECT_EQ(e[1].outer_type, T);
    EXPECT_FALSE(e[2].outer_type);
    EXPECT_EQ(e[3].outer_type, real);
    EXPECT_EQ(e[4].outer_type, integer);
    // Copies carry the outer types along.
    EXPECT_EQ(TopologicalPath::prefixOf(p, 2)->getElements()[1].outer_type, T);
    spdlog::set_default_logger(previous);
}

TEST_F(TopologicalPathTest, DependentsAndSelfReferences) {
    // x is M: m, where m names a model-typed symbol: no self dependency.
    auto reference = Constant::create(ident("m"));
    reference->setType(T);
    auto by_reference = route({M, isLine(path({"x"}), reference)});
    by_reference->addDependent(by_reference);
    EXPECT_TRUE(by_reference->getDependents().empty());

    auto numeric = route({M, a, T, b});
    // b's value is the constant 1, so this self dependency is recorded.
    numeric->addDependent(numeric);
    EXPECT_EQ(numeric->getDependents().size(), 1u);

    auto no_value = route({M, a});
    // A path whose last member has no value keeps its self edge. The repeated numeric is stored
    // once and nullptr is not added, which leaves two dependents.
    no_value->addDependent(no_value);
    no_value->addDependent(numeric);
    no_value->addDependent(numeric);
    no_value->addDependent(nullptr);
    EXPECT_EQ(no_value->getDependents().size(), 2u);
    by_reference->addDependent(numeric);
    EXPECT_EQ(by_reference->getDependents().count(numeric), 1u);

    EXPECT_EQ(numeric->getInDegree(), 0);
    // The in-degree is a plain signed counter: 0 + 2 - 1 = 1.
    numeric->addToInDegree(2);
    numeric->addToInDegree(-1);
    EXPECT_EQ(numeric->getInDegree(), 1);
    // A new path is evaluable until it is told otherwise.
    EXPECT_TRUE(numeric->isEvaluable());
    numeric->setEvaluable(false);
    EXPECT_FALSE(numeric->isEvaluable());

    // Self dependencies keep paths alive; drop the edges so the test does not leak.
    numeric->getDependents().clear();
    no_value->getDependents().clear();
}

// The dependents are listed in the order they were recorded, whatever the
// pointer values; changes made through getDependents() show in the list.
TEST_F(TopologicalPathTest, DependentsAreListedInRecordedOrder) {
    auto earlier = route({M, a});
    // There is no list until the first dependent is recorded.
    EXPECT_EQ(earlier->recordedDependents(), nullptr);
    std::vector<TopoPathPtr> later;
    for (int i = 0; i < 40; ++i) later.push_back(route({M, a, T, b}));
    std::vector<TopoPathPtr> recorded;
    // 17 and 40 share no factor, so (i * 17) % 40 visits every index once in a scrambled order (0,
    // 17, 34, 11, ...). The list must follow this order, not the order of the pointer values.
    for (std::size_t i = 0; i < later.size(); ++i) recorded.push_back(later[(i * 17) % later.size()]);
    for (auto const& path : recorded) earlier->addDependent(path);
    earlier->addDependent(recorded.front());  // a repeat keeps its first place

    // Reads the recorded list through the pointer that recordedDependents returns.
    auto listed = [&] {
        std::vector<TopoPathPtr> out;
        for (auto const& path : *earlier->recordedDependents()) out.push_back(path);
        return out;
    };
    EXPECT_EQ(listed(), recorded);

    // Taken out through the set: gone from the list; put back: listed last.
    earlier->getDependents().erase(recorded[3]);
    recorded.erase(recorded.begin() + 3);
    EXPECT_EQ(listed(), recorded);
    auto extra = route({g});
    earlier->getDependents().insert(extra);
    recorded.push_back(extra);
    EXPECT_EQ(listed(), recorded);

    // Clearing the list also empties the set, so the two views stay in step in both directions.
    earlier->recordedDependents()->clear();
    EXPECT_TRUE(earlier->getDependents().empty());
    EXPECT_TRUE(listed().empty());
}

// Paths made from one another may hold their leading elements in common.
// Whatever changes one of them, through its own operations or through the
// vector it hands out, before or after the others were made from it, leaves
// every other path as it was.
TEST_F(TopologicalPathTest, ChangesThroughOnePathNeverShowInAnother) {
    auto integer = PrimitiveType::create(PrimitiveType::Int);
    auto annotation = Annotation::create(ident("unit"), nullptr);
    // Every element of a path as text, read from a copy so that reading
    // leaves the path as it is.
    auto describe = [](TopoPathPtr const& p) {
        std::vector<std::string> out;
        const TopoPathPtr copy = TopologicalPath::prefixOf(p, 0);
        for (auto const& e : copy->getElements()) {
            // The node and the outer type are written as addresses, so identity is compared, not
            // only names.
            out.push_back(e.name + "#" + std::to_string(e.index) + "@" +
                          std::to_string(reinterpret_cast<std::uintptr_t>(e.node.get())) + ":" +
                          std::to_string(reinterpret_cast<std::uintptr_t>(e.outer_type.get())));
        }
        return out;
    };
    // A source path and paths made from it and from one another.
    auto family = [&] {
        auto source = route({M, a, T});
        auto with_b = TopologicalPath::extend(source, b);
        auto with_unit = TopologicalPath::extend(with_b, annotation);
        // Seven paths made from the same elements: the source, two extensions, two prefixes, a
        // common prefix and an owner path.
        return std::vector<TopoPathPtr>{source,
                                        with_b,
                                        with_unit,
                                        TopologicalPath::prefixOf(source, 2),
                                        TopologicalPath::prefixOf(with_b, 0),
                                        TopologicalPath::commonPrefix({with_b, with_unit}),
                                        with_unit->getOwnerPath()};
    };
    struct Change {
        const char* name;
        std::function<void(TopoPathPtr const&)> apply;
    };
    // Four kinds of change: overwriting every element through the handed-out vector, clearing that
    // vector, setting outer types, and appending then trimming.
    const std::vector<Change> changes = {
        {"fields through the vector",
         [&](TopoPathPtr const& p) {
             for (auto& e : p->getElements()) {
                 e = TopologicalPath::Element{g, integer, "changed", 7};
             }
         }},
        {"vector emptied", [](TopoPathPtr const& p) { p->getElements().clear(); }},
        {"outer types",
         [&](TopoPathPtr const& p) {
             // The braces pick the count-and-value constructor: one copy of integer for each
             // member.
             p->setOuterTypes({p->getMemberCount(), integer});
         }},
        {"grown and trimmed into the common part",
         [&](TopoPathPtr const& p) {
             p->append(g);
             // After g is appended, repeated trims can reach back into the elements the path holds
             // in common with others.
             for (int i = 0; i < 3; ++i) p->trimTrailingRepeats();
         }},
    };
    for (auto const& change : changes) {
        // Each change is applied to each path of a fresh family in turn, and every other path must
        // read exactly as it did before.
        for (std::size_t changed = 0; changed < family().size(); ++changed) {
            SCOPED_TRACE(std::string(change.name) + " on path " + std::to_string(changed));
            auto paths = family();
            // Outer types set before the others are read: they belong to the source alone.
            paths[1]->setOuterTypes({paths[1]->getMemberCount(), real});
            std::vector<std::vector<std::string>> before;
            for (auto const& p : paths) before.push_back(describe(p));
            change.apply(paths[changed]);
            for (std::size_t other = 0; other < paths.size(); ++other) {
                if (other != changed) {
                    EXPECT_EQ(describe(paths[other]), before[other]) << "path " << other;
                }
            }
        }
    }

    // Outer types set on a path that holds elements in common go along with
    // the paths made from it afterwards.
    auto typed = family()[1];
    typed->setOuterTypes({typed->getMemberCount(), real});
    // The real set on member a at element 1 reaches a prefix and an extension made afterwards, and
    // the source keeps it on member b at element 3.
    EXPECT_EQ(TopologicalPath::prefixOf(typed, 2)->getElements()[1].outer_type, real);
    EXPECT_EQ(TopologicalPath::extend(typed, annotation)->getElements()[3].outer_type, real);
    EXPECT_EQ(typed->getElements()[3].outer_type, real);

    // Paths that hold elements in common and are given other types for them
    // each keep theirs, whichever was typed first or last.
    auto source = route({M, a, T});
    auto first = TopologicalPath::extend(source, b);
    auto second = TopologicalPath::extend(source, isLine(path({"c"})));
    auto third = TopologicalPath::extend(source, isLine(path({"d"})));
    // {2, real} means two copies of real, one for each member of the extended path; third gets
    // real for a and integer for its own last member.
    first->setOuterTypes({2, real});
    second->setOuterTypes({2, integer});
    third->setOuterTypes({real, integer});
    // Setting first's types again after the others were typed leaves their types as checked below.
    first->setOuterTypes({2, real});
    auto outerTypes = [](TopoPathPtr const& p) {
        std::vector<TypePtr> out;
        for (auto const& e : p->getElements()) out.push_back(e.outer_type);
        return out;
    };
    EXPECT_EQ(outerTypes(first), (std::vector<TypePtr>{nullptr, real, nullptr, real}));
    EXPECT_EQ(outerTypes(second), (std::vector<TypePtr>{nullptr, integer, nullptr, integer}));
    EXPECT_EQ(outerTypes(third), (std::vector<TypePtr>{nullptr, real, nullptr, integer}));
    // The shared source keeps no outer types at all.
    EXPECT_EQ(outerTypes(source), (std::vector<TypePtr>{nullptr, nullptr, nullptr}));

    // The vector handed out stays the path's own after paths are made from it.
    auto p = route({M, a, T});
    auto& handed = p->getElements();
    auto q = TopologicalPath::extend(p, b);
    // Writing through the reference after q was made changes p only; q keeps the name a.
    handed[1].name = "renamed";
    EXPECT_EQ(&p->getElements(), &handed);
    EXPECT_EQ(p->getElements()[1].name, "renamed");
    EXPECT_EQ(q->getElements()[1].name, "a");
    // A path extended from p after the rename picks up the new name.
    EXPECT_EQ(names(TopologicalPath::extend(p, b)), (std::vector<std::string>{"", "renamed", "", "b"}));
}

TEST_F(TopologicalPathTest, StepsHeldByManyPathsAreOneRun) {
    auto U = model("U");
    auto V = model("V");
    auto c = isLine(path({"c"}));
    // A long run (read from its index) and a short one (walked back over).
    std::vector<NodePtr> long_run;
    for (int i = 0; i < 20; ++i) long_run.push_back(i % 2 ? U : V);
    // makeSteps packs a list of nodes into one run that many paths can share; an empty list gives
    // no run.
    auto run = TopologicalPath::makeSteps(long_run);
    auto short_run = TopologicalPath::makeSteps({V, U});
    EXPECT_FALSE(TopologicalPath::makeSteps({}));
    // added is the number of elements each run puts between T and b; no run adds none.
    struct Case {
        const char* name;
        TopologicalPath::StepsPtr steps;
        std::size_t added;
    } cases[] = {{"long run", run, 20}, {"short run", short_run, 2}, {"no run", nullptr, 0}};
    for (auto const& k : cases) {
        SCOPED_TRACE(k.name);
        auto first = TopologicalPath::extendBySteps(route({M, a, T}), k.steps);
        auto second = TopologicalPath::extendBySteps(route({M, c, T}), k.steps);
        auto first_b = TopologicalPath::extend(first, b);
        auto second_b = TopologicalPath::extend(second, b);
        // M, a, T and b make four elements, and the run adds its own.
        ASSERT_EQ(first_b->size(), 4 + k.added);
        // The same elements, not copies of them, after different beginnings.
        for (std::size_t i = 3; i < 3 + k.added; ++i) {
            EXPECT_EQ(&first_b->elementAt(i), &second_b->elementAt(i)) << i;
        }
        // The leading parts differ (a against c), so their elements are separate objects.
        EXPECT_NE(&first_b->elementAt(1), &second_b->elementAt(1));
        // Read as a path made by extension one node at a time.
        auto made = route({M, a, T});
        for (std::size_t i = 0; i < k.added; ++i) made = TopologicalPath::extend(made, i % 2 ? U : V);
        made = TopologicalPath::extend(made, b);
        EXPECT_EQ(first_b->toString(), made->toString());
        EXPECT_EQ(nodes(first_b->getOwnerPath()), nodes(made->getOwnerPath()));
        // The members are a and b; the run holds only models and adds none.
        EXPECT_EQ(first_b->getMemberCount(), 2u);
        // Types set on the paths stay each path's own; the run is not changed.
        auto integer = PrimitiveType::create(PrimitiveType::Int);
        first_b->setOuterTypes({T, real});
        second_b->setOuterTypes({integer, real});
        EXPECT_EQ(first_b->outerTypeAt(1), T);
        EXPECT_EQ(second_b->outerTypeAt(1), integer);
        // The run holds only models, so none of its elements takes a type from either path.
        for (std::size_t i = 3; i < 3 + k.added; ++i) {
            EXPECT_FALSE(first_b->outerTypeAt(i)) << i;
        }
        EXPECT_EQ(first_b->outerTypeAt(3 + k.added), real);
        // Taking the whole vector from second_b keeps the types set on it, and first_b still reads
        // its own T afterwards.
        auto& owned = second_b->getElements();
        EXPECT_EQ(owned[1].outer_type, integer);
        EXPECT_EQ(owned.back().outer_type, real);
        EXPECT_EQ(first_b->outerTypeAt(1), T);
    }
}

TEST_F(TopologicalPathTest, ElementsReadInPlaceWhereverTheChunksSplit) {
    // The root and its member are read without a walk: they must be the
    // path's own first two elements however its chunks were laid down.
    auto joined = TopologicalPath::create(M);
    joined->append(a);
    auto two_long = route({M, a, T, b});
    auto one_long = route({M, a, T});
    struct Case {
        const char* name;
        TopoPathPtr path;
        Node* second;
    } cases[] = {
        {"a chunk per element", route({M, a, T, b}), a.get()},
        {"root and member in one chunk", TopologicalPath::extend(TopologicalPath::extend(joined, T), b), a.get()},
        {"run right after the root",
         TopologicalPath::extend(TopologicalPath::extendBySteps(route({M}), TopologicalPath::makeSteps({T, M})), b),
         T.get()},
        {"run after the member",
         TopologicalPath::extend(TopologicalPath::extendBySteps(route({M, a}), TopologicalPath::makeSteps({T, M})), b),
         a.get()},
        {"prefix of two, extended", TopologicalPath::extend(TopologicalPath::prefixOf(two_long, 2), T), a.get()},
        {"prefix of one, extended",
         TopologicalPath::extend(TopologicalPath::extend(TopologicalPath::prefixOf(one_long, 1), g), T), g.get()},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<TopologicalPath::Element const*> all;
        // elementsInto lists a pointer to every element in order, and elementAt must return the
        // very same element at each position.
        k.path->elementsInto(all);
        ASSERT_GE(all.size(), 3u);
        ASSERT_EQ(all.size(), k.path->size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(&k.path->elementAt(i), all[i]) << i;
        }
        // The second element is the root's member, or T when a run follows the root directly, or g
        // after a one-element prefix.
        EXPECT_EQ(k.path->elementAt(1).node.get(), k.second);
        EXPECT_EQ(nodes(k.path)[1], k.second);
    }
}

// A prefix counts its member elements from what its chunks keep: every
// prefix of paths whose chunks split anywhere, with long and short runs
// mixing members and type steps, counts as its elements do.
TEST_F(TopologicalPathTest, EveryPrefixCountsItsMembers) {
    auto c = isLine(path({"c", "d"}));
    std::vector<NodePtr> mixed;
    // The 40 steps cycle through b, T and c, so members and type steps mix within one run.
    for (int i = 0; i < 40; ++i) mixed.push_back(i % 3 == 0 ? NodePtr(b) : i % 3 == 1 ? NodePtr(T) : NodePtr(c));
    auto long_run = TopologicalPath::makeSteps(mixed);
    auto short_run = TopologicalPath::makeSteps({c, T, b});
    // Thirty copies of T: a run with no members.
    auto models_only = TopologicalPath::makeSteps(std::vector<NodePtr>(30, T));
    auto two_long = route({M, a, T, b});
    struct Case {
        const char* name;
        TopoPathPtr path;
    } cases[] = {
        {"a chunk per element", route({M, a, T, c, T, b})},
        {"long run after the member",
         TopologicalPath::extend(TopologicalPath::extendBySteps(route({M, a}), long_run), c)},
        {"short run, extended", TopologicalPath::extend(TopologicalPath::extendBySteps(route({M, a}), short_run), b)},
        {"run of models, then runs",
         TopologicalPath::extendBySteps(TopologicalPath::extendBySteps(route({M, a}), models_only), long_run)},
        {"prefix of a run, extended",
         TopologicalPath::extend(
             TopologicalPath::fromElements(TopologicalPath::extendBySteps(route({M, a}), long_run), 23), c)},
        {"prefix of two, extended", TopologicalPath::extend(TopologicalPath::prefixOf(two_long, 2), c)},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<TopologicalPath::Element const*> all;
        k.path->elementsInto(all);
        std::size_t members = 0;
        // members is the running count of member elements among the first count elements, and the
        // prefix of that length must report it.
        for (std::size_t count = 1; count <= all.size(); ++count) {
            members += all[count - 1]->isMember() ? 1 : 0;
            auto prefix = TopologicalPath::fromElements(k.path, count);
            ASSERT_EQ(prefix->size(), count);
            EXPECT_EQ(prefix->getMemberCount(), members) << count;
            // A prefix of the prefix counts alike.
            if (count > 1) {
                // A prefix one element shorter must drop the last element from the count only if
                // that element is a member.
                EXPECT_EQ(TopologicalPath::fromElements(prefix, count - 1)->getMemberCount(),
                          members - (all[count - 1]->isMember() ? 1 : 0))
                    << count;
            }
        }
        EXPECT_EQ(k.path->getMemberCount(), members);
    }
}

// The member elements of a path are listed after any other path, whatever
// chunks the two hold in common: the list is the path's members, by
// position, and the count of leading elements held in common is the one the
// full listing gives.
TEST_F(TopologicalPathTest, MembersAreListedAfterAnyPath) {
    auto c = isLine(path({"c", "d"}));
    std::vector<NodePtr> mixed;
    for (int i = 0; i < 40; ++i) mixed.push_back(i % 3 == 0 ? NodePtr(b) : i % 3 == 1 ? NodePtr(T) : NodePtr(c));
    auto long_run = TopologicalPath::makeSteps(mixed);
    auto models_only = TopologicalPath::makeSteps(std::vector<NodePtr>(30, T));
    auto short_models = TopologicalPath::makeSteps({T, M});
    auto through_models = TopologicalPath::extendBySteps(route({M, a}), models_only);
    auto through_mixed = TopologicalPath::extendBySteps(route({M, a}), long_run);
    std::vector<TopoPathPtr> paths{
        route({M, a, T, c, T, b}),
        TopologicalPath::extend(through_models, b),
        TopologicalPath::extend(through_models, c),
        TopologicalPath::extend(TopologicalPath::extendBySteps(route({M, c}), models_only), b),
        TopologicalPath::extend(through_mixed, c),
        TopologicalPath::extend(TopologicalPath::fromElements(through_mixed, 23), b),
        TopologicalPath::extendBySteps(through_models, long_run),
        TopologicalPath::extend(TopologicalPath::extendBySteps(route({M}), short_models), b),
        TopologicalPath::extend(TopologicalPath::prefixOf(route({M, a, T, b}), 2), c),
        route({M}),
    };
    // Every path after every other one, and after none.
    for (std::size_t first = 0; first <= paths.size(); ++first) {
        for (std::size_t second = 0; second < paths.size(); ++second) {
            SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
            // first equal to paths.size() stands for no path before.
            TopologicalPath const* before = first < paths.size() ? paths[first].get() : nullptr;
            std::vector<TopologicalPath::MemberAt> members;
            std::vector<TopologicalPath::Element const*> elements;
            if (before) {
                // Lists the earlier path's members and elements from scratch, as the state the
                // next listing continues from.
                before->membersFollowing(nullptr, members);
                before->elementsInto(elements);
            }
            TopologicalPath const& now = *paths[second];
            std::size_t kept = 0;
            // membersFollowing returns how many leading elements now shares with before, and sets
            // kept to the number of listed members that lie inside that shared part.
            const std::size_t common = now.membersFollowing(before, members, &kept);
            EXPECT_EQ(common, now.elementsFollowing(before, elements));
            // Counts the earlier members whose position lies inside the common part; these are the
            // ones that should be kept.
            std::size_t before_common = 0;
            while (before_common < members.size() && members[before_common].position < common) ++before_common;
            EXPECT_EQ(kept, before_common);
            std::vector<std::pair<std::size_t, TopologicalPath::Element const*>> expected, listed;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (elements[i]->isMember()) expected.emplace_back(i, elements[i]);
            }
            for (auto const& member : members) listed.emplace_back(member.position, member.element);
            // After the call the list must be exactly now's members with their positions, as its
            // full element listing shows.
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(listed.size(), now.getMemberCount());
        }
    }
}

// Paths through prefixes of one run of bases, each typed after the one
// before with what both hold in common: a path that uses more of the run
// than the one before takes the types it is given wherever the run holds
// members, and its own elsewhere, in whichever order the paths come.
TEST_F(TopologicalPathTest, PathsThroughPrefixesOfARunTypeAfterOneAnother) {
    auto U = model("U");
    auto c = isLine(path({"c"}));
    auto integer = PrimitiveType::create(PrimitiveType::Int);
    // Thirty bases, or the same run with the member c at position 20.
    std::vector<NodePtr> models_only(30, U);
    std::vector<NodePtr> with_members(30, U);
    with_members[20] = c;
    struct Case {
        const char* name;
        std::vector<NodePtr> run;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"bases growing", models_only, {3, 10, 29, 30}},
        {"bases shrinking", models_only, {30, 12, 4, 1}},
        {"bases up and down", models_only, {7, 25, 2, 30, 18}},
        {"a member past the path before", with_members, {5, 22, 10, 30, 21}},
        {"a short run", {U, U, U}, {1, 3, 2}},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(k.name);
        auto through = TopologicalPath::extendBySteps(route({M, a}), TopologicalPath::makeSteps(k.run));
        TopoPathPtr previous;
        std::size_t previous_cut = 0;
        for (std::size_t n = 0; n < k.cuts.size(); ++n) {
            const std::size_t cut = k.cuts[n];
            SCOPED_TRACE("cut " + std::to_string(cut));
            // Keeps M, a and the first cut steps of the run, then adds b.
            auto p = TopologicalPath::extend(TopologicalPath::fromElements(through, 2 + cut), b);
            // The member of the root is typed alike on every path, the run's
            // member by its place, the last member by the path.
            std::vector<TypePtr> types{T};
            for (std::size_t i = 0; i < cut; ++i) {
                // A member inside the run is typed integer on every path, so paths sharing it
                // agree, while b alternates between integer and real from one path to the next.
                if (k.run[i]->isVarAssignment()) types.push_back(integer);
            }
            types.push_back(n % 2 ? TypePtr(real) : TypePtr(integer));
            ASSERT_EQ(p->getMemberCount(), types.size());
            if (previous) {
                // Types the path after the previous one, passing the length both hold in common:
                // M, a and the shorter of the two cuts. Cuts of 10 and then 3, for example, give
                // 5.
                p->setOuterTypes(types, previous.get(), 2 + std::min(cut, previous_cut));
            } else {
                p->setOuterTypes(types);
            }
            std::vector<TopologicalPath::Element const*> all;
            p->elementsInto(all);
            std::size_t next = 0;
            for (std::size_t i = 0; i < all.size(); ++i) {
                // Each member takes the next type in order, and every other element takes none.
                EXPECT_EQ(p->outerTypeAt(i), all[i]->isMember() ? types[next++] : nullptr) << i;
            }
            previous = p;
            previous_cut = cut;
        }
        // The run itself is left as it was made.
        for (std::size_t i = 2; i < 2 + k.run.size(); ++i) {
            EXPECT_FALSE(through->outerTypeAt(i)) << i;
        }
    }
}

TEST_F(TopologicalPathTest, TextEndingKeepsTheRootAndTheLastNamedSteps) {
    auto trait = TraitImpl::create(path({"Tr"}));
    auto c = isLine(path({"c"}));
    auto deep = route({M, a, T, c, T, c, T, b});
    // named is how many named steps after the root are kept at the end; left-out steps show as
    // three dots. For example, deep with 3 keeps c, lib.T and b.
    struct Case {
        const char* name;
        TopoPathPtr path;
        std::size_t named;
        std::string expected;
    } cases[] = {
        {"short enough", route({M, a, T, b}), 8, "ns.M.a.lib.T.b"},
        {"only the root left out", route({M, a, T, b}), 3, "ns.M.a.lib.T.b"},
        {"cut", deep, 3, "ns.M...c.lib.T.b"},
        {"cut after one", deep, 1, "ns.M...b"},
        {"trait steps are not counted", route({M, a, trait, T, trait, b}), 2, "ns.M...lib.T.b"},
        {"document-level variable", route({g, T, c, T, b}), 2, "g...lib.T.b"},
    };
    // The names kept from one text serve the next ones unchanged.
    TopologicalPath::NameMemo names;
    for (auto const& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.path->toStringEnding(k.named), k.expected);
        // The overload that uses the name memo must give the same text as the plain one.
        EXPECT_EQ(k.path->toStringEnding(k.named, names), k.expected);
    }
}
