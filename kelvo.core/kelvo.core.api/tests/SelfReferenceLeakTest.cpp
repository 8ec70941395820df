// Models that refer to themselves (extends cycles, members typed by their own
// model, expressions naming their own attribute) must not keep their syntax
// trees, analysis state or evaluated objects alive once the contexts that
// loaded them are gone (and the host has let go of what it kept). Each case is checked through weak pointers, so a
// cycle of shared pointers fails here with or without a leak checker.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/Parser.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;

namespace {

struct SelfReferenceCase {
    const char* name;
    std::string text;
};

void PrintTo(const SelfReferenceCase& c, std::ostream* out) { *out << c.name; }

std::string caseName(const testing::TestParamInfo<SelfReferenceCase>& info) { return info.param.name; }

// Weak pointers to a document and to every top-level model in it.
struct Watched {
    std::vector<std::weak_ptr<Document>> documents;
    std::vector<std::weak_ptr<ModelDeclaration>> models;

    void watch(const DocPtr& document) {
        if (!document) return;
        documents.push_back(document);
        for (const auto& member : document->getMembers()) {
            if (auto model = member ? member->asModelDeclaration() : nullptr) models.push_back(model);
        }
    }

    void expectExpired() const {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            EXPECT_TRUE(documents[i].expired()) << "document " << i;
        }
        for (std::size_t i = 0; i < models.size(); ++i) {
            EXPECT_TRUE(models[i].expired()) << "model " << i;
        }
    }
};

ModelDeclPtr lastModel(const DocPtr& document) {
    ModelDeclPtr chosen;
    for (const auto& member : document->getMembers()) {
        if (auto model = member ? member->asModelDeclaration() : nullptr) chosen = model;
    }
    return chosen;
}

class SelfReferenceLeakTest : public testing::TestWithParam<SelfReferenceCase> {};

// Analysis without a model and then for the last model, twice over the same
// documents, as a host that re-analyses would.
TEST_P(SelfReferenceLeakTest, AnalysedDocumentsAreFreedWithTheContext) {
    Watched watched;
    std::weak_ptr<Analysis::AnalysisContext> analysis;
    {
        KelvoContext context(std::vector<std::string>{});
        DocPtr document = Parser::parse(GetParam().text, "leak.kelvo", *context.getErrorReporter());
        ASSERT_TRUE(document);
        auto entry = std::make_shared<DocumentContext>();
        entry->document = document;
        entry->bundle.name = "leak";
        context.getDocuments().push_back(entry);
        const ModelDeclPtr chosen = lastModel(document);
        watched.watch(document);
        document.reset();

        EXPECT_TRUE(analyze(context, nullptr));
        auto last = analyze(context, chosen);
        EXPECT_TRUE(last);
        analysis = last;
    }
    EXPECT_TRUE(analysis.expired());
    watched.expectExpired();
}

// The whole load road, twice on one context; the object the host kept is
// dropped after the context.
TEST_P(SelfReferenceLeakTest, LoadedModelsAndObjectsAreFreedWithTheContext) {
    Watched watched;
    std::weak_ptr<Core::Object> object;
    {
        std::shared_ptr<Core::Object> kept;
        {
            KelvoContext context(std::vector<std::string>{});
            kept = loadModelFromString(GetParam().text, std::nullopt, context);
            for (const auto& entry : context.getDocuments()) {
                if (entry) watched.watch(entry->document);
            }
            auto again = loadModelFromString(GetParam().text, std::nullopt, context);
            for (const auto& entry : context.getDocuments()) {
                if (entry) watched.watch(entry->document);
            }
            object = kept;
        }
        kept.reset();
    }
    EXPECT_TRUE(object.expired());
    watched.expectExpired();
}

// Parsed only, never analysed: what loading links (an import to the document
// that holds it) must not keep the documents alive either.
TEST_P(SelfReferenceLeakTest, ParsedDocumentsAreFreedWithTheContext) {
    Watched watched;
    {
        KelvoContext context(std::vector<std::string>{});
        watched.watch(parseFromString(GetParam().text, context).first);
        watched.watch(parseFromString(GetParam().text, context).first);
    }
    watched.expectExpired();
}

// Parsed only, and the host links each model and top-level line to the
// document (as analysis does): the links do not keep the document alive.
TEST_P(SelfReferenceLeakTest, ParsedDocumentsLinkedByTheHostAreFreedWithTheContext) {
    Watched watched;
    {
        KelvoContext context(std::vector<std::string>{});
        DocPtr document = parseFromString(GetParam().text, context).first;
        ASSERT_TRUE(document);
        watched.watch(document);
        for (const auto& member : document->getMembers()) {
            if (auto model = member ? member->asModelDeclaration() : nullptr) {
                model->setOwningDocument(document);
                EXPECT_EQ(model->getOwningDocument(), document);
            } else if (auto line = member ? member->asVarAssignment() : nullptr) {
                line->setOwningDocument(document);
            }
        }
    }
    watched.expectExpired();
}

// The host keeps the analysis past the context: it still lists its
// documents, and once the host drops it as well everything is freed.
TEST_P(SelfReferenceLeakTest, AnalysisHeldPastTheContextFreesEverythingWhenItGoes) {
    Watched watched;
    std::shared_ptr<Analysis::AnalysisContext> held;
    {
        KelvoContext context(std::vector<std::string>{});
        DocPtr document = parseFromString(GetParam().text, context).first;
        ASSERT_TRUE(document);
        watched.watch(document);
        held = analyze(context, lastModel(document));
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held->findAllDocuments().size(), 1u);
    held.reset();
    watched.expectExpired();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfReferenceLeakTest,
    testing::Values(
        SelfReferenceCase{"ExtendsItself", "Wheel is Wheel\n"},
        SelfReferenceCase{"ExtendsItselfWithMembers", "Wheel is Wheel:\n    x is Real: 1\n    y: x + 2\n"},
        SelfReferenceCase{"ExtendsEachOther", "A is B\nB is A\n"},
        SelfReferenceCase{"ExtendsEachOtherWithMembers", "A is B:\n    x is Real: 1\nB is A:\n    y is Real: x\n"},
        SelfReferenceCase{"TraitExtendsItself", "trait T is T\nM:\n    with T\n"},
        SelfReferenceCase{"DocumentAttributeNamesItself", "x is Real: x + 1\n"},
        SelfReferenceCase{"MemberTypedByItsModel", "Node:\n    next is Node\n    v is Real: 1\n"},
        // Loading links an import to the document that holds it.
        SelfReferenceCase{"ImportOfAMissingFile", "import \"gone.step\"\nM:\n    v is Real: 1\n"},
        SelfReferenceCase{"ArrayLiteralMember", "M:\n    a is Real[]: [1, 2, 3]\n    b is Real: a[0]\n"},
        SelfReferenceCase{"InitializerMember",
                          "P:\n    x is Real: 1\nM:\n    x is Real: 2\n    p is P: {x}\n    q is Real: p.x\n"},
        SelfReferenceCase{"NamedInitializerMember",
                          "P:\n    x is Real: 1\nM:\n    p is P: { x: 2 }\n    q is Real: p.x\n"},
        SelfReferenceCase{
            "FuzzReproducer",
            "M:\r\r.ted, C\xd8\xd8\xd8\xd8mbers\nWheel is Wheel\n:: 1\r\n\ty: x\t+ 2 # tab inde.ted, CRLF\r\n"}),
    caseName);

// Object fields that link evaluated objects into a cycle: a member's field
// assigned the model that holds it (directly, in a nested block, two levels
// down), two members' fields assigned each other, a list field holding its
// model or an owner, or a field a host sets to an object of the same graph,
// alone or in lists. Every object
// the load made is freed once the context and the host have let go of it,
// in either order: when the host lets go last, by the next context that goes.
struct FieldCycleCase {
    const char* name;
    std::string text;
    // A field the host sets after the load, on the object at this key path
    // ("" for the root), to the root; none when null.
    const char* host_link_on = nullptr;
    // How many lists wrap the root in the value the host sets.
    int host_link_lists = 0;
};

void PrintTo(const FieldCycleCase& c, std::ostream* out) { *out << c.name; }

std::string fieldCycleName(const testing::TestParamInfo<FieldCycleCase>& info) { return info.param.name; }

class FieldCycleLeakTest : public testing::TestWithParam<FieldCycleCase> {
protected:
    // Loads the case on a new context; watches every object the load made.
    std::shared_ptr<Core::Object> load(KelvoContext& context, std::vector<std::weak_ptr<Core::Object>>& watched) {
        auto root = loadModelFromString(GetParam().text, std::string("M"), context);
        EXPECT_TRUE(root);
        if (!root) return root;
        if (const char* at = GetParam().host_link_on) {
            auto holder = std::string(at).empty() ? root : root->getObject(at);
            EXPECT_TRUE(holder);
            Core::Any link(root);
            for (int level = 0; level < GetParam().host_link_lists; ++level) {
                link = Core::Any(Core::Any::Array{link, Core::Any(1.0)});
            }
            if (holder) holder->setDynamic("up", link);
        }
        for (const auto& object : context.getRegisteredObjects()) watched.push_back(object);
        EXPECT_GE(watched.size(), 2u);
        return root;
    }

    static void expectExpired(const std::vector<std::weak_ptr<Core::Object>>& watched) {
        for (std::size_t i = 0; i < watched.size(); ++i) {
            EXPECT_TRUE(watched[i].expired()) << "object " << i << " of " << watched.size();
        }
    }
};

TEST_P(FieldCycleLeakTest, ObjectsDroppedBeforeTheContextAreFreedWithIt) {
    std::vector<std::weak_ptr<Core::Object>> watched;
    {
        KelvoContext context(std::vector<std::string>{});
        load(context, watched);
    }
    expectExpired(watched);
}

TEST_P(FieldCycleLeakTest, ObjectsKeptPastTheContextKeepTheirValuesAndAreFreedLater) {
    std::vector<std::weak_ptr<Core::Object>> watched;
    std::shared_ptr<Core::Object> kept;
    std::string json;
    {
        KelvoContext context(std::vector<std::string>{});
        kept = load(context, watched);
        ASSERT_TRUE(kept);
        json = kept->toJson(false);
    }
    EXPECT_EQ(kept->toJson(false), json);
    kept.reset();
    { KelvoContext next(std::vector<std::string>{}); }
    expectExpired(watched);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldCycleLeakTest,
    testing::Values(
        FieldCycleCase{"MemberFieldIsItsHolder",
                       "Other:\n    w is Real: 2\n    back is M\nM:\n    o is Other\n    o.back: this\n"},
        FieldCycleCase{"NestedBlockFieldIsItsHolder",
                       "Other:\n    w is Real: 2\n    back is M\nM:\n    o is Other:\n        back: this\n"},
        FieldCycleCase{"TwoLevelsDownFieldIsTheRoot",
                       "Leaf:\n    up is M\nMid:\n    l is Leaf\nM:\n    m is Mid\n    m.l.up: this\n"},
        FieldCycleCase{"SiblingMembersHoldEachOther",
                       "Other:\n    w is Real: 2\n    peer is Other\nM:\n    a is Other\n    b is "
                       "Other\n    a.peer: b\n    b.peer: a\n"},
        FieldCycleCase{"HostLinksTheRootToItself", "Other:\n    w is Real: 2\nM:\n    o is Other\n", ""},
        FieldCycleCase{"HostLinksAMemberToTheRoot", "Other:\n    w is Real: 2\nM:\n    o is Other\n", "o"},
        FieldCycleCase{"ListFieldHoldsItsModel",
                       "Other:\n    w is Real: 2\nM:\n    o is Other\n    me is M[]: [this, this]\n"},
        FieldCycleCase{"InheritedListFieldHoldsItsModel",
                       "Other:\n    w is Real: 2\nBase:\n    me is Base[]: [this]\nM is Base:\n    o is Other\n"},
        FieldCycleCase{"MemberListHoldsItsHolder",
                       "Other:\n    backs is M[]: []\nM:\n    o is Other\n    o.backs: [this]\n"},
        FieldCycleCase{"NestedBlockListHoldsItsHolder",
                       "Other:\n    xs is M[]: []\nM:\n    o is Other:\n        xs: [this, this, this]\n"},
        FieldCycleCase{"TwoLevelsDownListHoldsTheRoot",
                       "Leaf:\n    ups is M[]: []\nMid:\n    l is Leaf\nM:\n    m is Mid\n    m.l.ups: [this]\n"},
        FieldCycleCase{"ListOfMembersBesideAListBack",
                       "B:\n    ms is M[]: []\nM:\n    b is B\n    b.ms: [this]\n    bs is B[]: [b]\n"},
        FieldCycleCase{"HostLinksAMemberToAListOfTheRoot", "Other:\n    w is Real: 2\nM:\n    o is Other\n", "o", 1},
        FieldCycleCase{"HostLinksTheRootToNestedListsOfItself", "Other:\n    w is Real: 2\nM:\n    o is Other\n", "",
                       3},
        FieldCycleCase{"HostLinksAMemberToNestedListsOfTheRoot", "Other:\n    w is Real: 2\nM:\n    o is Other\n", "o",
                       2}),
    fieldCycleName);

}  // namespace
