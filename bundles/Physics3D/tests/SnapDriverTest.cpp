// The driver and its place in a system's initialisation: what it solves, what it
// leaves alone, what it reports, and that a second run changes nothing.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Charges/AdaptiveMateConnector.h>
#include <kelvo/Physics3D/Charges/RedirectedMateConnector.h>
#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>

#include <algorithm>
#include <functional>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Charges::AdaptiveMateConnector;
using Kelvo::Physics3D::Charges::RedirectedMateConnector;
using Kelvo::Physics3D::Interactions::Ball;
using Kelvo::Physics3D::Interactions::Cylindrical;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::Lock;
using Kelvo::Physics3D::Interactions::Prismatic;
using Kelvo::Physics3D::Snap::Snap;

// Every number of every placement in the tree, to compare runs bit for bit.
std::vector<double> placements(const std::vector<std::shared_ptr<RigidBody>>& bodies) {
    // Each body adds seven numbers: position x,y,z, then rotation x,y,z,w. Callers compare the
    // vectors with ==, so any change in any bit counts.
    std::vector<double> numbers;
    for (const auto& body : bodies) {
        const auto t = body->kinematics()->local_transform();
        const auto p = t->position();
        const auto q = t->rotation();
        numbers.insert(numbers.end(), {p->x(), p->y(), p->z(), q->x(), q->y(), q->z(), q->w()});
    }
    return numbers;
}

// Both log lines are matched as exact text. The position object's identity must be unchanged, not
// just its value.
TEST(SnapDriver, ASystemWithoutMatesChangesNothing) {
    Graph g;
    auto root = g.system("root");
    auto body = g.body("body", root);
    const auto position = body->kinematics()->local_transform()->position();
    LogCapture log;
    Snap snap;
    snap.snap(root.get());
    EXPECT_TRUE(log.contains("trace|Snapping root 0 0 0"));
    EXPECT_TRUE(log.contains("trace|Collection counts: 0, 2, 0"));
    EXPECT_EQ(body->kinematics()->local_transform()->position().get(), position.get());
}

// Each case gives the mate's second connector no frame the solver can reach. The whole mate must
// then be dropped with exactly one warning naming the frameless object, with no throw and no mates
// collected. The arm stays where it is even though its own connector is valid.
TEST(SnapDriver, ExcludedMatesAreNamedInAWarning) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<MateConnector>(Graph&, const std::shared_ptr<System>&)> make;
        std::string missing;
    };
    const Case cases[] = {
        {"owner without kinematics",
         [](Graph& g, const std::shared_ptr<System>& root) {
             // Made with g.make rather than g.body, this body gets no kinematics, so it has no
             // frame.
             auto ghost = g.make<Kelvo::Physics3D::Bodies::RigidBody>("ghost", root);
             return g.connector("c", ghost, {0, 0, 0});
         },
         "ghost"},
        {"connector without owner",
         [](Graph& g, const std::shared_ptr<System>&) {
             // A connector with no owner has nothing to name, so the warning ends with an empty
             // name.
             return g.connector("c", nullptr, {0, 0, 0});
         },
         ""},
        {"redirected parent without frame",
         [](Graph& g, const std::shared_ptr<System>& root) {
             auto other = g.body("other", root);
             // `nowhere` has no owner, so the redirect leads outside any tree the solver walks.
             auto nowhere = g.make<Kelvo::Physics3D::Bodies::RigidBody>("nowhere", nullptr);
             auto c = g.connector<RedirectedMateConnector>("c", other, {0, 0, 0});
             c->setDynamic("redirected_parent", Any(ObjectPtr(nowhere)));
             return std::static_pointer_cast<MateConnector>(c);
         },
         "nowhere"},
        {"frames in trees that never meet",
         [](Graph& g, const std::shared_ptr<System>& root) {
             auto elsewhere = g.system("elsewhere");
             auto drifter = g.body("drifter", elsewhere);
             // The body is reachable from root only through a dynamic field. Its owner chain leads
             // to another system.
             root->setDynamic("drifter", Any(ObjectPtr(drifter)));  // listed by root, owned elsewhere
             return g.connector("c", drifter, {0, 0, 0});
         },
         "drifter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        auto root = g.system("root");
        auto arm = g.body("arm", root);
        auto mine = g.connector("mine", arm, {0, 0, 0});
        g.mate<Lock>("lock", root, {mine, c.make(g, root)});
        const auto position = arm->kinematics()->local_transform()->position();
        LogCapture log;
        Snap snap;
        EXPECT_NO_THROW(snap.snap(root.get()));
        EXPECT_EQ(log.count("warning|"), 1u);
        EXPECT_TRUE(
            log.contains("warning|Excluding mate lock from SNAP, missing corresponding frame for " + c.missing));
        EXPECT_TRUE(snap.m_mates.empty());
        EXPECT_EQ(arm->kinematics()->local_transform()->position().get(), position.get());
    }
}

TEST(SnapDriver, MatesThatAreNotSnappedOrCannotBeSatisfied) {
    {
        // enable_snap false: the mate is left alone, silently.
        Graph g;
        auto root = g.system("root");
        auto base = g.body("base", root, placement({1, 0, 0}));
        auto arm = g.body("arm", root);
        // The trailing false turns snapping off for this mate, so neither a move nor a warning is
        // expected.
        g.mate<Hinge>("hinge", root, {g.connector("b", base, {0, 0, 0}), g.connector("a", arm, {0, 0, 0})}, false);
        const auto position = arm->kinematics()->local_transform()->position();
        LogCapture log;
        Snap snap;
        snap.snap(root.get());
        EXPECT_EQ(arm->kinematics()->local_transform()->position().get(), position.get());
        EXPECT_EQ(log.count("warning|"), 0u);
    }
    {
        // Two placed bodies whose connectors do not meet, and nothing free to turn.
        Graph g;
        auto root = g.system("root");
        auto base = g.body("base", root, placement({1, 0, 0}));
        auto arm = g.body("arm", root, placement({5, 0, 0}));
        g.mate<Ball>("ball", root, {g.connector("b", base, {0, 0, 0}), g.connector("a", arm, {0, 0, 0})});
        LogCapture log;
        Snap snap;
        EXPECT_NO_THROW(snap.snap(root.get()));
        EXPECT_TRUE(log.contains("warning|SNAP could not satisfy mate: ball"));
        // The tolerance is 0.0: the arm must not be moved at all, not even part of the way.
        EXPECT_V3_NEAR(arr(arm->kinematics()->local_transform()->position()), (V3{5, 0, 0}), 0.0);
    }
}

// A mate that a host built without a name is named by what it joins: each
// connector's name, or its owner's where the connector has none either.
TEST(SnapDriver, AWarningNamesAnUnnamedMateByWhatItJoins) {
    // Traced cases: a named mate keeps its name. An unnamed one becomes "(b, a)" from its
    // connectors. An empty connector name falls back to its owner, giving "(base, a)", and with
    // both names empty it becomes "(base, arm)".
    struct Case {
        const char* mate;
        const char* onBase;
        const char* onArm;
        std::string expected;
    };
    const Case cases[] = {
        {"ball", "b", "a", "ball"},
        {"", "b", "a", "(b, a)"},
        {"", "", "a", "(base, a)"},
        {"", "", "", "(base, arm)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Graph g;
        auto root = g.system("root");
        auto base = g.body("base", root, placement({1, 0, 0}));
        auto arm = g.body("arm", root, placement({5, 0, 0}));
        auto onBase = g.connector("onBase", base, {0, 0, 0});
        auto onArm = g.connector("onArm", arm, {0, 0, 0});
        auto mate = g.mate<Ball>("mate", root, {onBase, onArm});
        // Fields keep their names; the objects lose theirs, as a host's may.
        onBase->setName(c.onBase);
        onArm->setName(c.onArm);
        mate->setName(c.mate);
        LogCapture log;
        Snap snap;
        snap.snap(root.get());
        EXPECT_EQ(log.count("warning|"), 1u);
        EXPECT_TRUE(log.contains("warning|SNAP could not satisfy mate: " + c.expected));
    }
}

// base ─hinge─ a ─prismatic─ b ─cylindrical─ c ─ball─ d, each connector posed
// differently, with given joint values on some joints.
struct Chain {
    // The base is placed and turned, and four free bodies follow it. Each joint's connectors scale
    // with s = i+1, so no two joints share a pose. Joints are queued as lambdas so their
    // declaration can be reversed, while `connectors` always stays in chain order.
    explicit Chain(Graph& g, bool reverseDeclaration = false) {
        root = g.system("root");
        base = g.body("base", root, placement({0.5, -1, 2}, 0.7, {1, 2, 3}));
        bodies = {g.body("a", root), g.body("b", root), g.body("c", root), g.body("d", root)};
        struct Joint {
            std::function<std::shared_ptr<Kelvo::Physics3D::Interactions::Mate>(const std::string&, const ObjectPtr&,
                                                                                const std::vector<ObjectPtr>&)>
                make;
        };
        std::vector<std::function<void()>> declare;
        std::vector<std::shared_ptr<RigidBody>> chain{base, bodies[0], bodies[1], bodies[2], bodies[3]};
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const double s = static_cast<double>(i) + 1.0;
            auto from = g.connector("out" + std::to_string(i), chain[i], {s, 0.5, -s}, {0, s, 1}, {1, 0, 0});
            auto to = g.connector("in" + std::to_string(i), chain[i + 1], {-0.3, s, 0}, {1, 0, s}, {0, 1, 0});
            connectors.push_back({from, to});
            // Each lambda holds its own pair of connectors by value, so reversing the queue
            // changes only the order in which mates are declared, not which connectors they join.
            declare.push_back([&g, this, i, from, to] {
                const std::string name = "joint" + std::to_string(i);
                std::shared_ptr<Kelvo::Physics3D::Interactions::Mate> m;
                switch (i) {
                    case 0:
                        m = g.mate<Hinge>(name, root, {from, to});
                        assign(m, "initial_angle", 0.4);
                        break;
                    case 1:
                        m = g.mate<Prismatic>(name, root, {from, to});
                        assign(m, "initial_position", -0.6);
                        break;
                    // The cylindrical mate lists the downstream connector first, so the solver
                    // must also handle a chain joint whose order is reversed.
                    case 2: m = g.mate<Cylindrical>(name, root, {to, from}); break;
                    default: m = g.mate<Ball>(name, root, {from, to});
                }
                mates.push_back(m);
            });
        }
        if (reverseDeclaration) std::reverse(declare.begin(), declare.end());
        for (auto& d : declare) d();
    }
    std::shared_ptr<System> root;
    std::shared_ptr<RigidBody> base;
    std::vector<std::shared_ptr<RigidBody>> bodies;
    std::vector<std::pair<std::shared_ptr<MateConnector>, std::shared_ptr<MateConnector>>> connectors;
    std::vector<std::shared_ptr<Kelvo::Physics3D::Interactions::Mate>> mates;
};

TEST(SnapDriver, AChainOfEveryJointKindAssembles) {
    Graph g;
    Chain chain(g);
    LogCapture log;
    // triggerOnInit runs the solver. The checks use 1e-9 because errors add up along the chain.
    chain.root->triggerOnInit();
    EXPECT_EQ(log.count("warning|"), 0u);
    const auto joint = [&](std::size_t i) {
        return std::make_pair(worldConnector(chain.connectors[i].first), worldConnector(chain.connectors[i].second));
    };
    auto [h0, h1] = joint(0);
    EXPECT_V3_NEAR(h0.origin, h1.origin, 1e-9);
    EXPECT_V3_NEAR(h0.axis, h1.axis, 1e-9);
    EXPECT_NEAR(jointAngle(h0, h1), 0.4, 1e-9);
    auto [p0, p1] = joint(1);
    EXPECT_NEAR(jointPosition(p0, p1), -0.6, 1e-9);
    EXPECT_V3_NEAR(p0.normal, p1.normal, 1e-9);
    // The prismatic value is signed (-0.6), while the distance between the origins is its
    // magnitude.
    EXPECT_NEAR(norm(sub(p1.origin, p0.origin)), 0.6, 1e-9);
    auto [c0, c1] = joint(2);
    EXPECT_V3_NEAR(c0.origin, c1.origin, 1e-9);
    EXPECT_V3_NEAR(c0.axis, c1.axis, 1e-9);
    auto [b0, b1] = joint(3);
    EXPECT_V3_NEAR(b0.origin, b1.origin, 1e-9);
}

// The two chains are built in separate graphs with opposite declaration order and must give
// bit-identical placements. A second on_init on an already solved chain must also change nothing.
TEST(SnapDriver, ResultsDoNotDependOnTheOrderOfDeclarationAndASecondRunChangesNothing) {
    Graph g1, g2;
    Chain forward(g1), backward(g2, /*reverseDeclaration=*/true);
    forward.root->on_init();
    backward.root->on_init();
    const auto first = placements(forward.bodies);
    EXPECT_EQ(first, placements(backward.bodies));
    forward.root->on_init();
    EXPECT_EQ(first, placements(forward.bodies));
}

TEST(SnapDriver, ABodyAddedAfterTheFirstRunIsPlacedByTheNext) {
    Graph g;
    Chain chain(g);
    // The first run places the chain. The snapshot below then holds the solved placements.
    chain.root->on_init();
    const auto before = placements(chain.bodies);
    auto extra = g.body("extra", chain.root);
    auto onD = g.connector("onD", chain.bodies[3], {0, 0, 1});
    auto onExtra = g.connector("onExtra", extra, {0, 0, 0});
    g.mate<Lock>("late", chain.root, {onD, onExtra});
    // The chain bodies are already placed, so only the new lock's free body may move. The old
    // placements must come back bit for bit.
    chain.root->on_init();
    EXPECT_EQ(before, placements(chain.bodies));
    EXPECT_V3_NEAR(worldConnector(onExtra).origin, worldConnector(onD).origin, 1e-9);
}

// A connector on `holder` redirected into the frame of `carrier`: the first run
// rewrites it into the carrier's coordinates, later runs leave it.
TEST(SnapDriver, ARedirectedConnectorIsRewrittenOnce) {
    Graph g;
    auto root = g.system("root");
    auto holder = g.body("holder", root, placement({1, 0, 0}));
    // The carrier sits at (0,2,0) turned π/2 about z. This turn produces the rewritten coordinates
    // checked below.
    auto carrier = g.body("carrier", root, placement({0, 2, 0}, kPi / 2, {0, 0, 1}));
    auto arm = g.body("arm", root);
    auto redirected = g.connector<RedirectedMateConnector>("redirected", holder, {0, 0, 0});
    redirected->setDynamic("redirected_parent", Any(ObjectPtr(carrier)));
    auto onArm = g.connector("onArm", arm, {0, 0, 0});
    g.mate<Lock>("lock", root, {redirected, onArm});

    root->on_init();
    // (0, 0, 0) in holder is (1, 0, 0) in root, which is (-2, -1, 0) in carrier.
    EXPECT_V3_NEAR(arr(redirected->position()), (V3{-2, -1, 0}), 1e-12);
    EXPECT_V3_NEAR(worldConnector(onArm).origin, (V3{1, 0, 0}), 1e-12);
    const auto arm1 = placements({arm});
    // A second run finds the connector already rewritten and must leave it, and the arm, exactly
    // as they were.
    root->on_init();
    EXPECT_V3_NEAR(arr(redirected->position()), (V3{-2, -1, 0}), 1e-12);
    EXPECT_EQ(arm1, placements({arm}));
}

TEST(SnapDriver, AnAdaptiveConnectorTakesTheOtherConnectorsPose) {
    Graph g;
    auto root = g.system("root");
    auto base = g.body("base", root, placement({1, 0, 0}));
    // The arm has a placement that is not flagged as default, so the solver may not move it. Only
    // the adaptive connector can change.
    auto arm = g.body("arm", root, placement({0, 3, 0}, kPi / 2, {1, 0, 0}));
    auto fixedEnd = g.connector("fixedEnd", base, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
    auto adaptive = g.connector<AdaptiveMateConnector>("adaptive", arm, {0, 0, 0});
    g.mate<Lock>("lock", root, {fixedEnd, adaptive});
    const auto armPosition = arm->kinematics()->local_transform()->position();
    Snap snap;
    snap.snap(root.get());
    EXPECT_EQ(arm->kinematics()->local_transform()->position().get(), armPosition.get()) << "no frame moves";
    const auto a = worldConnector(fixedEnd);
    const auto b = worldConnector(adaptive);
    EXPECT_V3_NEAR(a.origin, b.origin, 1e-12);
    EXPECT_V3_NEAR(a.axis, b.axis, 1e-12);
    EXPECT_V3_NEAR(a.normal, b.normal, 1e-12);
}

// The inner system is placed and flagged as at its default, and has a root as owner. Initialising
// it alone must not start the solver, yet it must still end up initialised.
TEST(SnapDriver, OnlyAnOwnerlessSystemRunsTheSolverAfterItsNestedSystems) {
    Graph g;
    auto root = g.system("root");
    auto inner = g.system("inner", root, placement({0, 0, 0}, 0.0, {0, 0, 1}, true));
    auto base = g.body("base", inner, placement({1, 0, 0}));
    auto arm = g.body("arm", inner);
    auto b = g.connector("b", base, {0, 0, 0});
    auto a = g.connector("a", arm, {0, 0, 0});
    g.mate<Hinge>("hinge", inner, {b, a});
    {
        LogCapture log;
        inner->triggerOnInit();
        EXPECT_EQ(log.count("trace|Snapping"), 0u);
        EXPECT_TRUE(inner->isInitialized());
    }
    // This system is added after `inner` was initialised, to check that the root's run also
    // initialises nested systems it has not seen before.
    auto fresh = g.system("fresh", root);
    {
        LogCapture log;
        root->triggerOnInit();
        // Exactly one solver run happens, started by the ownerless root, and it also satisfies the
        // hinge that lives inside `inner`.
        EXPECT_EQ(log.count("trace|Snapping"), 1u);
        EXPECT_TRUE(log.contains("trace|Snapping root 0 0 0"));
        EXPECT_TRUE(fresh->isInitialized());
    }
    EXPECT_V3_NEAR(worldConnector(a).origin, worldConnector(b).origin, 1e-12);
}

// Weak pointers are taken inside the scope. Once the graph and chain are gone, each must have
// expired, which shows that nothing left by on_init still holds a strong reference to them.
TEST(SnapDriver, NothingOfTheSolverOutlivesTheRun) {
    std::weak_ptr<Kelvo::Core::Object> mate, connector, transform;
    {
        Graph g;
        Chain chain(g);
        chain.root->on_init();
        mate = chain.mates[0];
        connector = chain.connectors[0].second;
        transform = chain.bodies[0]->kinematics()->local_transform();
    }
    EXPECT_TRUE(mate.expired());
    EXPECT_TRUE(connector.expired());
    EXPECT_TRUE(transform.expired());
}

}  // namespace
