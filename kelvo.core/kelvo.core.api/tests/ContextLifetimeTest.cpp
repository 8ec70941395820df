// What the host still holds outlives the context that made it: an analysis
// context keeps its documents and their bindings until it goes itself, and it
// is that destruction (released or not) that unbinds them.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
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
