/*
 * Checks Document: its members and source id, namespace joins and comparisons, member searches and
 * removal, and the namespace lookup cache. The cache tests cover which entry wins when several
 * documents offer one key, how the start of a dotted name is found, and the mostDotsInNsKeys bound
 * that limits those lookups. Helpers build identifier paths, models with an optional qualifier
 * keyword, variables with a constant value, imports, and documents whose namespace is appended
 * segment by segment.
 */
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Import.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

TokenVector path(std::initializer_list<const char*> names) {
    TokenVector segments;
    for (const char* name : names) {
        segments.push_back(ident(name));
    }
    return segments;
}

// TokenType::None means no qualifier; any other type becomes a keyword token, such as Const for a
// const model.
ModelDeclPtr model(std::string const& name, TokenType qualifier = TokenType::None) {
    Token qualifier_token = qualifier == TokenType::None ? Token::None() : Token::Keyword(qualifier);
    return ModelDeclaration::create(qualifier_token, ident(name), Token::None(), {}, {}, {}, {}, {});
}

VarAssignPtr variable(TokenVector segments) {
    return VarAssignment::create(segments, Token::None(), {}, {}, {},
                                 Constant::create(Token(TokenType::Number, "1", 1, 1)));
}

// The file name gets quotes around it so the token is a string literal.
ImportPtr import(std::string const& file) {
    return Import::create(Token(TokenType::String, "\"" + file + "\"", 1, 8), {}, {});
}

DocPtr documentIn(std::initializer_list<const char*> ns, std::vector<NodePtr> const& members = {}) {
    auto doc = Document::create("doc.kelvo", members);
    for (const char* segment : ns) {
        doc->appendToNamespace(segment);
    }
    return doc;
}

}  // namespace

// Members are copied at creation, so clearing the vector afterwards leaves the document's list
// intact; a new document has an empty namespace and is valid.
TEST(DocumentTest, CreateAndSourceId) {
    auto m = model("M");
    std::vector<NodePtr> members{m};
    auto doc = Document::create("a.kelvo", members);
    members.clear();
    EXPECT_EQ(doc->getSourceId(), "a.kelvo");
    EXPECT_EQ(doc->getMembers(), (std::vector<NodePtr>{m}));
    EXPECT_TRUE(doc->getNamespace().empty());
    EXPECT_TRUE(doc->isValid());
    EXPECT_TRUE(doc->isDocument());
    EXPECT_EQ(doc->asDocument(), doc);
    doc->setSourceId("b.kelvo");
    EXPECT_EQ(doc->getSourceId(), "b.kelvo");
}

// joinNamespaceWithPrefix puts the default prefix "Kelvo" and the separator before the joined name
// even when the namespace is empty, giving "Kelvo::". joinNamespaceSkipFirst drops the first
// segment, so "A" alone gives "".
TEST(DocumentTest, NamespaceJoins) {
    struct Case {
        std::vector<std::string> ns;
        std::string joined, skip_first, prefixed;
    };
    const Case cases[] = {
        {{}, "", "", "Kelvo::"},
        {{"A"}, "A", "", "Kelvo::A"},
        {{"A", "B", "C"}, "A::B::C", "B::C", "Kelvo::A::B::C"},
    };
    for (auto const& c : cases) {
        auto doc = Document::create("d", {});
        for (auto const& segment : c.ns) {
            doc->appendToNamespace(segment);
        }
        EXPECT_EQ(doc->joinNamespace("::"), c.joined);
        EXPECT_EQ(doc->joinNamespaceSkipFirst("::"), c.skip_first);
        EXPECT_EQ(doc->joinNamespaceWithPrefix("::"), c.prefixed);
    }
    EXPECT_EQ(documentIn({"A"})->joinNamespaceWithPrefix(".", "P"), "P.A");
}

// Namespaces match only when every segment and the length agree, so A.B differs from both A and
// A.C; copying a document's namespace onto itself leaves it unchanged.
TEST(DocumentTest, CopyAndCompareNamespace) {
    auto ab = documentIn({"A", "B"});
    auto a = documentIn({"A"});
    auto empty1 = documentIn({});
    auto empty2 = documentIn({});
    EXPECT_TRUE(empty1->compareNamespace(*empty2));
    EXPECT_FALSE(ab->compareNamespace(*a));
    EXPECT_FALSE(documentIn({"A", "C"})->compareNamespace(*ab));

    a->copyNamespace(*ab);
    EXPECT_TRUE(a->compareNamespace(*ab));
    a->copyNamespace(*a);
    EXPECT_EQ(a->joinNamespace("."), "A.B");
}

// Names match the full dotted name, so "a.b" finds the variable but "b" finds nothing. The first
// of two models named M wins, findMembers returns both in order, and findLastMemberOfType returns
// the last match.
TEST(DocumentTest, FindMembersByNameAndKind) {
    auto first = model("M");
    auto dotted = variable(path({"a", "b"}));
    auto imp = import("x.kelvo");
    auto second = model("M");
    auto third = model("N");
    auto doc = documentIn({}, {imp, first, dotted, second, third});

    EXPECT_EQ(doc->findFirstMember("M"), first);
    EXPECT_EQ(doc->findFirstMember("a.b"), dotted);
    EXPECT_EQ(doc->findFirstMember("b"), nullptr);
    EXPECT_EQ(doc->findFirstMember("m"), nullptr);  // case-sensitive
    EXPECT_EQ(doc->findFirstMemberOfType("a.b", NodeType::VarAssignment), dotted);
    EXPECT_EQ(doc->findFirstMemberOfType("a.b", NodeType::ModelDeclaration), nullptr);
    EXPECT_EQ(doc->findFirstMemberOfType("x.kelvo", NodeType::Import), nullptr);  // imports have no name
    EXPECT_EQ(doc->findMembers("M"), (std::vector<NodePtr>{first, second}));
    EXPECT_EQ(doc->findLastMemberOfType(NodeType::ModelDeclaration), third);
    EXPECT_EQ(doc->findLastMemberOfType(NodeType::OperatorOverload), nullptr);
    EXPECT_EQ(doc->findImports(), (std::vector<ImportPtr>{imp}));
}

// Removal compares by node identity: a separate model also named B removes nothing, while removing
// b drops both of its entries. removeInvalidMembers then drops each member marked invalid,
// including one appended later.
TEST(DocumentTest, RemoveMembers) {
    auto a = model("A");
    auto b = model("B");
    auto c = model("C");

    auto empty = documentIn({});
    empty->removeMember(a);
    EXPECT_TRUE(empty->getMembers().empty());

    auto doc = documentIn({}, {a, b, c, b});
    doc->removeMember(model("B"));
    EXPECT_EQ(doc->getMembers().size(), 4u);
    doc->removeMember(b);
    EXPECT_EQ(doc->getMembers(), (std::vector<NodePtr>{a, c}));

    doc->appendToMembers(b);
    a->setValid(false);
    b->setValid(false);
    doc->removeInvalidMembers();
    EXPECT_EQ(doc->getMembers(), (std::vector<NodePtr>{c}));
}

// nsLookup returns plain models too, but nsLookupConstOrVar returns only a const-qualified model
// or a variable; a plain model, an import and a missing key give null.
TEST(DocumentTest, NsLookupConstOrVar) {
    auto plain = model("Plain");
    auto constant = model("C", TokenType::Const);
    auto var = variable(path({"g"}));
    auto imp = import("i.kelvo");
    auto doc = documentIn({});
    doc->cacheNsLookup("Plain", plain, doc);
    doc->cacheNsLookup("C", constant, doc);
    doc->cacheNsLookup("g", var, doc);
    doc->cacheNsLookup("i", imp, doc);

    EXPECT_EQ(doc->nsLookup("Plain"), plain);
    EXPECT_EQ(doc->nsLookupConstOrVar("Plain"), nullptr);
    EXPECT_EQ(doc->nsLookupConstOrVar("C"), constant);
    EXPECT_EQ(doc->nsLookupConstOrVar("g"), var);
    EXPECT_EQ(doc->nsLookupConstOrVar("i"), nullptr);
    EXPECT_EQ(doc->nsLookup("missing"), nullptr);
    EXPECT_EQ(doc->nsLookupConstOrVar("missing"), nullptr);
}

// The start of a dotted name is its longest run of first names that names
// a const model or a document-level value: a shorter one named alike, a
// plain model or nothing on the way leaves it; no run with more dots than
// any key is looked up, however long the name.
TEST(DocumentTest, PathStartIsTheLongestRunNamingAConstOrValue) {
    // Worked cases: Y.U.size stops at Y.U with two names used, and Y.W.size has no Y.W entry, so
    // it falls back to Y with one. P alone is a plain model, yet P.v names a variable, so P.v.w
    // uses two; P.k, Z.U and an empty list find nothing.
    auto doc = documentIn({"App", "X"});
    auto y = model("Y", TokenType::Const);
    auto u = model("U", TokenType::Const);
    auto v = variable(path({"v"}));
    doc->cacheNsLookup("Y", y, doc);
    doc->cacheNsLookup("Y.U", u, doc);
    doc->cacheNsLookup("P", model("P"), doc);
    doc->cacheNsLookup("P.v", v, doc);
    struct Case {
        std::vector<std::string> names;
        NodePtr declaration;
        std::size_t used;
    };
    const std::vector<Case> cases = {
        {{"Y", "U", "size"}, u, 2}, {{"Y", "U"}, u, 2},       {{"Y", "W", "size"}, y, 1}, {{"Y"}, y, 1},
        {{"P", "v", "w"}, v, 2},    {{"P", "k"}, nullptr, 0}, {{"Z", "U"}, nullptr, 0},   {{}, nullptr, 0},
    };
    for (const Case& c : cases) {
        const Document::PathStart start = doc->resolvePathStart(c.names);
        EXPECT_EQ(start.declaration, c.declaration) << ::testing::PrintToString(c.names);
        EXPECT_EQ(start.used, c.used) << ::testing::PrintToString(c.names);
    }
    // With a hundred thousand names the result is still Y.U after two names, since the longest
    // cached key has one dot.
    std::vector<std::string> long_name(100000, "U");
    long_name.front() = "Y";
    const Document::PathStart start = doc->resolvePathStart(long_name);
    EXPECT_EQ(start.declaration, u);
    EXPECT_EQ(start.used, 2u);
}

// j counts the leading namespace segments a candidate's source document shares with a.b (x gives
// 0, a.c gives 1, a.b gives 2). k counts the leading key segments shared with a.b. A later
// candidate replaces the cached one only when j > k, and the first candidate for a key is cached.
TEST(DocumentTest, CacheReplacesOnlyForCloserDocuments) {
    auto doc = documentIn({"a", "b"});
    auto from_x = documentIn({"x"});
    auto from_ac = documentIn({"a", "c"});
    auto first = model("X");
    auto second = model("X");
    auto third = model("X");

    // Key X shares no segment with a.b (k = 0).
    doc->cacheNsLookup("X", first, from_x);
    doc->cacheNsLookup("X", second, from_x);  // j = 0: kept
    EXPECT_EQ(doc->nsLookup("X"), first);
    doc->cacheNsLookup("X", third, from_ac);  // j = 1 > 0: replaced
    EXPECT_EQ(doc->nsLookup("X"), third);

    // Key a.X shares one segment (k = 1); a candidate from a.c ties and stays out.
    doc->cacheNsLookup("a.X", first, from_x);
    doc->cacheNsLookup("a.X", second, from_ac);
    EXPECT_EQ(doc->nsLookup("a.X"), first);
    doc->cacheNsLookup("a.X", third, doc);  // j = 2 > 1
    EXPECT_EQ(doc->nsLookup("a.X"), third);

    // Same source document twice: replaced exactly when j > k.
    doc->cacheNsLookup("a.b.Y", first, doc);
    doc->cacheNsLookup("a.b.Y", second, doc);  // j = 2, k = 2
    EXPECT_EQ(doc->nsLookup("a.b.Y"), first);
    doc->cacheNsLookup("Y", first, doc);
    doc->cacheNsLookup("Y", second, doc);  // j = 2, k = 0
    EXPECT_EQ(doc->nsLookup("Y"), second);
}

// Copying a cache from its own document keeps its entries, copying into another document replaces
// that document's entries rather than merging them, and clearing affects only the cleared
// document.
TEST(DocumentTest, CopyAndClearCache) {
    auto m = model("M");
    auto doc = documentIn({});
    doc->cacheNsLookup("M", m, doc);
    doc->copyNsCacheFrom(*doc);
    EXPECT_EQ(doc->nsLookup("M"), m);

    auto other = documentIn({});
    other->cacheNsLookup("Z", model("Z"), other);
    other->copyNsCacheFrom(*doc);
    EXPECT_EQ(other->nsLookup("M"), m);
    EXPECT_EQ(other->nsLookup("Z"), nullptr);

    other->clearNsCache();
    EXPECT_EQ(other->nsLookup("M"), nullptr);
    EXPECT_EQ(doc->nsLookup("M"), m);
}

// The most dots of a key the lookups can find bounds every key found: keys
// cached one by one, the members of an index under the longest namespace's
// path, what a copied cache holds; nothing once the cache is cleared.
TEST(DocumentTest, MostDotsInNsKeysBoundsEveryKeyFound) {
    // An empty cache gives 0 and "p.q.X" raises the bound to 2; a later key with no dots leaves it
    // there.
    auto doc = documentIn({"a"});
    EXPECT_EQ(doc->mostDotsInNsKeys(), 0u);
    auto x = model("X");
    doc->cacheNsLookup("p.q.X", x, doc);
    EXPECT_EQ(doc->mostDotsInNsKeys(), 2u);
    doc->cacheNsLookup("Y", model("Y"), doc);
    EXPECT_EQ(doc->mostDotsInNsKeys(), 2u);

    auto index = std::make_shared<NamespaceIndex>();
    auto deep = model("Deep");
    index->addOffer("Deep", deep, index->addNamespace({"a", "b", "c", "d"}));
    index->addOffer("v.w", variable(path({"v", "w"})), index->addNamespace({"a"}));
    // The expected 5 is above the 4 dots of a.b.c.d.Deep, so this value bounds the keys rather
    // than counting the dots of any one key.
    EXPECT_EQ(index->mostDotsInKeys(), 5u);
    // Merging the index adds its keys under their namespace path and raises the bound, while keys
    // cached earlier, such as p.q.X, stay.
    doc->cacheNsLookupsFrom(index);
    EXPECT_EQ(doc->mostDotsInNsKeys(), 5u);
    EXPECT_EQ(doc->nsLookup("a.b.c.d.Deep"), deep);
    EXPECT_EQ(doc->nsLookup("p.q.X"), x);

    // A copied cache brings its bound along, and clearing resets only the copy's bound to 0.
    auto other = documentIn({"a"});
    other->copyNsCacheFrom(*doc);
    EXPECT_EQ(other->mostDotsInNsKeys(), 5u);
    other->clearNsCache();
    EXPECT_EQ(other->mostDotsInNsKeys(), 0u);
    EXPECT_EQ(doc->mostDotsInNsKeys(), 5u);
}

// unbind empties the lookup cache and clears each member's owning document and the variable's
// type, but keeps the member list, the namespace and the source id.
TEST(DocumentTest, UnbindEmptiesCacheAndUnbindsMembers) {
    auto m = model("M");
    auto var = variable(path({"g"}));
    auto doc = documentIn({"ns"}, {m, var});
    m->setOwningDocument(doc);
    var->setOwningDocument(doc);
    var->setType(PrimitiveType::create(PrimitiveType::Int));
    doc->cacheNsLookup("M", m, doc);
    doc->cacheNsLookup("g", var, doc);

    doc->unbind();
    EXPECT_EQ(doc->nsLookup("M"), nullptr);
    EXPECT_EQ(doc->nsLookup("g"), nullptr);
    EXPECT_EQ(m->getOwningDocument(), nullptr);
    EXPECT_EQ(var->getOwningDocument(), nullptr);
    EXPECT_EQ(var->getType(), nullptr);
    EXPECT_EQ(doc->getMembers(), (std::vector<NodePtr>{m, var}));
    EXPECT_EQ(doc->joinNamespace("."), "ns");
    EXPECT_EQ(doc->getSourceId(), "doc.kelvo");
}

// accept calls visitDocument on the document alone and does not descend into its members, so the
// model visitor never runs.
TEST(DocumentTest, AcceptCallsVisitDocumentOnly) {
    struct Recorder : NodeVisitor {
        DocPtr doc;
        int models = 0;
        void visitDocument(DocPtr const& node) override { doc = node; }
        void visitModelDeclaration(ModelDeclPtr const&) override { ++models; }
    } recorder;
    auto doc = documentIn({}, {model("M")});
    doc->accept(recorder);
    EXPECT_EQ(recorder.doc, doc);
    EXPECT_EQ(recorder.models, 0);
}
