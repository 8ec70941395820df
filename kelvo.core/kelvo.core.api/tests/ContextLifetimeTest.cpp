// What the host still holds outlives the context that made it: an analysis
// context keeps its documents and their bindings until it goes itself, and it
// is that destruction (released or not) that unbinds them.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/Import.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/VarAssignment.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;

namespace {

const char* const car_text =
    "Base:\n    b is Real: 1\n"
    "Engine:\n    power is Real: 2\n"
    "Car is Base:\n    engine is Engine\n    speed is Real: b + 1\n";

ModelDeclPtr modelNamed(const DocPtr& document, const std::string& name) {
    NodePtr found = document->findFirstMemberOfType(name, NodeType::ModelDeclaration);
    return found ? found->asModelDeclaration() : nullptr;
}

// Whether Car's analysis bindings are in place: its base, its member's type,
// its document, and the document's namespace lookups.
bool carIsBound(const DocPtr& document) {
    const ModelDeclPtr car = modelNamed(document, "Car");
    const VarAssignPtr engine = car->getMembers().front()->asVarAssignment();
    return car->getExtends() == modelNamed(document, "Base") && car->getOwningDocument() == document &&
           engine->getType() == modelNamed(document, "Engine") && document->nsLookup("Car") == car;
}

bool carIsUnbound(const DocPtr& document) {
    const ModelDeclPtr car = modelNamed(document, "Car");
    const VarAssignPtr engine = car->getMembers().front()->asVarAssignment();
    return !car->getExtends() && !car->getOwningDocument() && !engine->getType() && !document->nsLookup("Car");
}

struct Kept {
    std::shared_ptr<Analysis::AnalysisContext> analysis;
    DocPtr document;
};

// Analyses Car in a context that is gone on return, as a linter's helper
// that hands back the document and its analysis would.
Kept analyseInAContextOfItsOwn(bool release) {
    KelvoContext context(std::vector<std::string>{});
    DocPtr document = parseFromString(car_text, context).first;
    auto analysis = analyze(context, modelNamed(document, "Car"));
    if (release) {
        context.release();
    }
    return {analysis, document};
}

}  // namespace

TEST(ContextLifetime, AnalysisHeldPastTheContextKeepsItsDocumentsBoundUntilItGoes) {
    Kept kept = analyseInAContextOfItsOwn(false);
    ASSERT_TRUE(kept.analysis);
    EXPECT_EQ(kept.analysis->findAllDocuments(), std::vector<DocPtr>{kept.document});
    EXPECT_TRUE(carIsBound(kept.document));
    const ModelDeclPtr car = modelNamed(kept.document, "Car");
    EXPECT_EQ(kept.analysis->findModelDeclaration(*kept.document, {car->getNameToken()}), car);
    EXPECT_TRUE(kept.analysis->getSymbolTree());

    kept.analysis.reset();
    EXPECT_TRUE(carIsUnbound(kept.document));
}

TEST(ContextLifetime, ReleasedAnalysisHeldPastTheContextUnbindsWhenItGoes) {
    Kept kept = analyseInAContextOfItsOwn(true);
    ASSERT_TRUE(kept.analysis);
    EXPECT_TRUE(kept.analysis->findAllDocuments().empty());
    EXPECT_TRUE(carIsBound(kept.document));
    EXPECT_TRUE(kept.analysis->getSymbolTree());

    // Its last holder letting go frees what the context made, released or
    // not: the document is unbound and goes with the host's last pointer.
    std::weak_ptr<Document> watched = kept.document;
    kept.analysis.reset();
    EXPECT_TRUE(carIsUnbound(kept.document));
    kept.document.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(ContextLifetime, NewerAnalysisEmptiesTheOlderOneAndOutlivesTheContext) {
    // The older analysis, released or not, leaves the newer one's bindings alone.
    for (const bool release_older : {false, true}) {
        std::shared_ptr<Analysis::AnalysisContext> older;
        std::shared_ptr<Analysis::AnalysisContext> newer;
        DocPtr document;
        {
            KelvoContext context(std::vector<std::string>{});
            document = parseFromString(car_text, context).first;
            older = analyze(context, modelNamed(document, "Car"));
            if (release_older) {
                context.release();
            }
            newer = analyze(context, modelNamed(document, "Car"));
        }
        ASSERT_TRUE(older && newer);
        EXPECT_TRUE(older->findAllDocuments().empty());
        EXPECT_EQ(newer->findAllDocuments(), std::vector<DocPtr>{document});
        older.reset();
        EXPECT_TRUE(carIsBound(document));
        newer.reset();
        EXPECT_TRUE(carIsUnbound(document));
    }
}

TEST(ContextLifetime, DroppedContextUnbindsThroughItsAnalysis) {
    DocPtr document;
    std::shared_ptr<Core::Object> car;
    {
        KelvoContext context(std::vector<std::string>{});
        document = parseFromString(car_text, context).first;
        car = analyzeAndEvaluate(context, document, "Car");
        EXPECT_TRUE(carIsBound(document));
    }
    ASSERT_TRUE(car);
    EXPECT_EQ(car->getDynamic("speed").asReal(), 2.0);
    EXPECT_TRUE(carIsUnbound(document));
}

TEST(ContextLifetime, ReleasedAnalysisThatNobodyHoldsIsUnboundWithTheContext) {
    // Whichever operations ran before release(): the documents are unbound
    // with the context, so that nothing keeps their nodes alive.
    for (const bool evaluate : {false, true}) {
        DocPtr document;
        std::weak_ptr<Document> watched;
        {
            KelvoContext context(std::vector<std::string>{});
            document = parseFromString(car_text, context).first;
            if (evaluate) {
                EXPECT_TRUE(analyzeAndEvaluate(context, document, "Car"));
            } else {
                EXPECT_TRUE(analyze(context, modelNamed(document, "Car")));
            }
            EXPECT_TRUE(carIsBound(document));
            context.release();
            watched = document;
        }
        EXPECT_TRUE(carIsUnbound(document));
        document.reset();
        EXPECT_TRUE(watched.expired());
    }
}

// Before the first analysis a document holds only what loading linked (its
// imports to it) and the members that edits took out; that analysis releases
// both, as it would unbind a document some analysis had bound.
TEST(ContextLifetime, FirstAnalysisReleasesWhatLoadingAndEditsHeld) {
    KelvoContext context(std::vector<std::string>{});
    DocPtr document =
        parseFromString("import \"gone.step\"\nM:\n    v is Real: 1\nN:\n    w is Real: 2\n", context).first;
    ASSERT_TRUE(document);
    const std::vector<ImportPtr> imports = document->findImports();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0]->getDocument(), document);
    NodePtr removed = modelNamed(document, "N");
    ASSERT_TRUE(removed);
    const std::weak_ptr<Node> retired = removed;
    document->removeMember(removed);
    removed.reset();
    EXPECT_FALSE(retired.expired());

    EXPECT_TRUE(analyze(context, modelNamed(document, "M")));
    EXPECT_FALSE(imports[0]->getDocument());
    EXPECT_TRUE(retired.expired());
}

// A document that an analysis took is unbound in full by the unbinding that
// precedes the next analysis, whichever context holds that analysis.
TEST(ContextLifetime, UnbindingBeforeAnAnalysisUndoesWhatAnAnalysisBound) {
    KelvoContext context(std::vector<std::string>{});
    DocPtr document = parseFromString(car_text, context).first;
    const auto held = analyze(context, modelNamed(document, "Car"));
    ASSERT_TRUE(held);
    ASSERT_TRUE(carIsBound(document));
    document->unbindIfAnalysed();
    EXPECT_TRUE(carIsUnbound(document));
    // Analysed again, it is bound again, and unbound again.
    EXPECT_TRUE(analyze(context, modelNamed(document, "Car")));
    EXPECT_TRUE(carIsBound(document));
    document->unbindIfAnalysed();
    EXPECT_TRUE(carIsUnbound(document));
}

namespace {

// A bundle of three files whose models use each other's across the files, in
// both directions (the first file's uses the last file's), and a root model
// in a fourth file that holds one of each.
std::filesystem::path writeRingBundle(const Kelvo::Testing::ScratchDir& dir) {
    dir.write("config.kelvo", "config is BundleConfig:\n  name: \"Ring\"\n  version: \"1.0\"\n");
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const std::string other = std::to_string((i + 2) % 3);
        dir.write("part" + n + ".kelvo",
                  "Part" + n + ":\n  size is Real: 1.5\nUnit" + n + " is Part" + n + ":\n  inner is Part" + other +
                      "\n  total is Real: size + inner.size + limit" + n + "\nlimit" + n + " is Real: 4\n");
    }
    return dir.write("main.kelvo", "Root:\n  u0 is Unit0\n  u1 is Unit1\n  u2 is Unit2\n");
}

enum class Keep { Nothing, Document, Model, Member, Object };

struct KeepCase {
    const char* name;
    Keep keep;
};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.name; }

class ContextDyingWithItsAnalysis : public testing::TestWithParam<KeepCase> {};

}  // namespace

// The context is the analysis's last holder, so the documents die with it;
// whatever the host keeps of them stays readable and unbound, and nothing else
// of the bundle stays alive.
TEST_P(ContextDyingWithItsAnalysis, FreesEveryDocumentButWhatTheHostKeeps) {
    Kelvo::Testing::ScratchDir dir;
    const std::filesystem::path main_file = writeRingBundle(dir);
    std::vector<std::weak_ptr<Document>> documents;
    std::vector<std::weak_ptr<Node>> nodes;
    NodePtr kept_node;
    DocPtr kept_document;
    std::shared_ptr<Core::Object> kept_object;
    {
        KelvoContext context({dir.root.string()});
        auto root = loadModelFromFile(main_file, std::string("Root"), context);
        ASSERT_TRUE(root);
        EXPECT_TRUE(context.getErrors().empty());
        EXPECT_EQ(root->getDynamic("u0").asObject()->getDynamic("total").asReal(), 1.5 + 1.5 + 4);
        for (const auto& entry : context.getDocuments()) {
            ASSERT_TRUE(entry && entry->document);
            documents.push_back(entry->document);
            for (const auto& member : entry->document->getMembers()) {
                nodes.push_back(member);
            }
        }
        DocPtr unit1_document;
        for (const auto& watched : documents) {
            if (modelNamed(watched.lock(), "Unit1")) unit1_document = watched.lock();
        }
        ASSERT_TRUE(unit1_document);
        const ModelDeclPtr unit1 = modelNamed(unit1_document, "Unit1");
        ASSERT_TRUE(unit1->getExtends());
        switch (GetParam().keep) {
            case Keep::Nothing: break;
            case Keep::Document: kept_document = unit1_document; break;
            case Keep::Model: kept_node = unit1; break;
            case Keep::Member: kept_node = unit1->getMembers().front(); break;
            case Keep::Object: kept_object = root; break;
        }
    }
    // What the host kept answers, unbound.
    if (kept_document) {
        EXPECT_FALSE(modelNamed(kept_document, "Unit1")->getExtends());
        EXPECT_FALSE(kept_document->nsLookup("Unit1"));
    }
    if (kept_node) {
        if (auto model = kept_node->asModelDeclaration()) {
            EXPECT_EQ(model->getName(), "Unit1");
            EXPECT_FALSE(model->getExtends());
            EXPECT_FALSE(model->getOwningDocument());
        } else {
            const VarAssignPtr inner = kept_node->asVarAssignment();
            ASSERT_TRUE(inner);
            EXPECT_FALSE(inner->getType());
        }
    }
    if (kept_object) {
        EXPECT_EQ(kept_object->getDynamic("u2").asObject()->getDynamic("total").asReal(), 1.5 + 1.5 + 4);
    }
    // Nothing else is alive but what the host kept itself: the document with
    // its members, or the model. (An object may hold its declarations.)
    if (GetParam().keep != Keep::Object) {
        std::size_t alive = 0;
        for (const auto& watched : nodes) {
            alive += !watched.expired();
        }
        for (const auto& watched : documents) {
            alive += !watched.expired();
        }
        const std::size_t expected = GetParam().keep == Keep::Document ? 1 + kept_document->getMembers().size()
                                     : GetParam().keep == Keep::Model  ? 1
                                                                       : 0;
        EXPECT_EQ(alive, expected);
    }
    kept_node.reset();
    kept_document.reset();
    kept_object.reset();
    for (const auto& watched : nodes) {
        EXPECT_TRUE(watched.expired());
    }
    for (const auto& watched : documents) {
        EXPECT_TRUE(watched.expired());
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, ContextDyingWithItsAnalysis,
                         testing::Values(KeepCase{"Nothing", Keep::Nothing}, KeepCase{"Document", Keep::Document},
                                         KeepCase{"Model", Keep::Model}, KeepCase{"Member", Keep::Member},
                                         KeepCase{"Object", Keep::Object}),
                         [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// A host whose objects of two contexts hold each other (each root holds a
// member of the other context) tears the two contexts down on two threads at
// once: each teardown reads the other's objects while the other cuts their
// owner links. Every object is freed, whichever teardown runs first.
TEST(ContextLifetime, CrossLinkedContextsTornDownOnTwoThreadsFreeEverything) {
    const char* const text = "Other:\n    w is Real: 2\nM:\n    o is Other\n    v is Real: 1\n";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::weak_ptr<Core::Object>> watched;
        auto first = std::make_unique<KelvoContext>(std::vector<std::string>{});
        auto second = std::make_unique<KelvoContext>(std::vector<std::string>{});
        {
            auto a = loadModelFromString(text, std::string("M"), *first);
            auto b = loadModelFromString(text, std::string("M"), *second);
            ASSERT_TRUE(a && b);
            a->setDynamic("peer", Core::Any(b->getObject("o")));
            b->setDynamic("peer", Core::Any(a->getObject("o")));
            for (auto* context : {first.get(), second.get()}) {
                for (const auto& object : context->getRegisteredObjects()) watched.push_back(object);
            }
        }
        std::latch start(2);
        auto tearDown = [&start](std::unique_ptr<KelvoContext>& context) {
            start.arrive_and_wait();
            context.reset();
        };
        std::thread one(tearDown, std::ref(first));
        std::thread two(tearDown, std::ref(second));
        one.join();
        two.join();
        for (std::size_t i = 0; i < watched.size(); ++i) {
            ASSERT_TRUE(watched[i].expired()) << "round " << round << ", object " << i << " of " << watched.size();
        }
    }
}
