// Mechanisms whose mates form a tree always assemble, whatever the order in
// which their mates are declared, the order of each mate's charges, the
// nesting and placement of the systems their bodies sit in, and whether their
// connectors are plain, adaptive or redirected. Every mate is checked from the
// world placements the run leaves, independently of the solver.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Charges/AdaptiveMateConnector.h>
#include <kelvo/Physics3D/Charges/RedirectedMateConnector.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <unordered_set>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Charges::AdaptiveMateConnector;
using Kelvo::Physics3D::Charges::RedirectedMateConnector;

struct Joint {
    Kind kind;
    std::shared_ptr<MateConnector> first, second;  // in the order of the mate's charges
    std::optional<double> angle, position;         // joint values the model gave
};

// A connector's world pose; a redirected connector's numbers are in its
// redirected parent's frame once the run carried it there.
ConnectorPose worldPoseOf(const std::shared_ptr<MateConnector>& c) {
    if (const auto redirected = std::dynamic_pointer_cast<RedirectedMateConnector>(c)) {
        return worldConnector(c, redirected->redirected_parent());
    }
    return worldConnector(c);
}

// What is wrong with the joint in the world placements; empty when it holds.
std::string jointFault(const Joint& joint, double tolerance) {
    const ConnectorPose a = worldPoseOf(joint.first);
    const ConnectorPose b = worldPoseOf(joint.second);
    const V3 offset = sub(b.origin, a.origin);
    const V3 across = sub(
        offset, {a.axis[0] * dot(offset, a.axis), a.axis[1] * dot(offset, a.axis), a.axis[2] * dot(offset, a.axis)});
    const bool slides = joint.kind == Kind::Prismatic || joint.kind == Kind::Cylindrical;
    std::ostringstream fault;
    if (norm(slides ? across : offset) > tolerance) fault << "origins apart by " << norm(offset) << "; ";
    if (joint.kind != Kind::Ball && norm(sub(a.axis, b.axis)) > tolerance) fault << "axes differ; ";
    if ((joint.kind == Kind::Lock || joint.kind == Kind::Prismatic) && norm(sub(a.normal, b.normal)) > tolerance) {
        fault << "normals differ; ";
    }
    if (joint.angle) {
        const double d = std::remainder(jointAngle(a, b) - *joint.angle, 2 * kPi);
        if (std::abs(d) > tolerance) fault << "angle off by " << d << "; ";
    }
    if (joint.position && std::abs(jointPosition(a, b) - *joint.position) > tolerance) {
        fault << "position off by " << jointPosition(a, b) - *joint.position << "; ";
    }
    return fault.str();
}

TEST(SnapTreeAssembly, ASerialChainAssemblesWhateverTheOrderOfDeclarationAndCharges) {
    // base placed in the outermost system; link at its default inside sub (also
    // at its default); tip at its default in the outermost system. A Lock joins
    // base and link, a Hinge joins tip and link.
    for (const bool hingeFirst : {false, true}) {
        for (const bool tipFirst : {false, true}) {
            SCOPED_TRACE(std::string(hingeFirst ? "hinge first" : "lock first") +
                         (tipFirst ? ", (c_tip, c_link1)" : ", (c_link1, c_tip)"));
            Graph g;
            auto root = g.system("root");
            auto base = g.body("base", root, placement({1, 2, 0}, 0.3, {0, 0, 1}));
            auto sub = g.system("sub", root);
            auto link = g.body("link", sub);
            auto tip = g.body("tip", root);
            auto c_base = g.connector("c_base", base, {0, 0, 1});
            auto c_link0 = g.connector("c_link0", link, {0, 0, -1});
            auto c_link1 = g.connector("c_link1", link, {2, 0, 0}, {0, 1, 0}, {1, 0, 0});
            auto c_tip = g.connector("c_tip", tip, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
            std::vector<Joint> joints{{Kind::Lock, c_base, c_link0, {}, {}},
                                      {Kind::Hinge, tipFirst ? c_tip : c_link1, tipFirst ? c_link1 : c_tip, {}, {}}};
            if (hingeFirst) std::swap(joints[0], joints[1]);
            for (const auto& joint : joints) {
                declareMate(g, joint.kind, joint.kind == Kind::Lock ? "lock" : "hinge", root,
                            {joint.first, joint.second});
            }
            LogCapture log;
            root->triggerOnInit();
            EXPECT_EQ(log.count("warning|"), 0u);
            for (const auto& joint : joints) EXPECT_EQ(jointFault(joint, 1e-9), "") << kKindNames[int(joint.kind)];
        }
    }
}

// A random tree mechanism: bodies in randomly nested, placed or unplaced
// systems, joined by a random forest of mates of every kind, at most one
// placed, fixed or kinematically controlled body per connected part. Now and
// then a mate's connector is adaptive, or, on the side of a body that stays,
// declared by another body or system and redirected into it; and now and then
// a mate is spoilt by a number that is not finite (`flavour` draws these
// choices).
struct RandomTree {
    RandomTree(Graph& g, std::mt19937_64& random, std::mt19937_64& flavour) {
        auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        auto chance = [&](double p) { return uniform(0, 1) < p; };
        auto unitVector = [&] {
            while (true) {
                const V3 v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
                if (norm(v) > 0.2 && norm(v) <= 1) return unitOf(v);
            }
        };
        auto somePlacement = [&] {
            return placement({uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)}, uniform(-3, 3), unitVector());
        };

        root = g.system("root");
        std::vector<std::shared_ptr<System>> systems{root};
        // Frames that stay where they are from the start: the root, placed
        // systems and the bodies that stay.
        std::unordered_set<const Kelvo::Core::Object*> settled{root.get()};
        const std::size_t subsystems = below(7);
        for (std::size_t i = 0; i < subsystems; ++i) {
            const auto& parent = systems[below(systems.size())];
            const bool placed = chance(0.5);
            systems.push_back(g.system("s" + std::to_string(i), parent, placed ? somePlacement() : defaultPlacement()));
            if (placed) settled.insert(systems.back().get());
        }
        const std::size_t count = 2 + below(11);
        std::vector<std::shared_ptr<System>> home(count);
        for (auto& h : home) h = systems[below(systems.size())];

        // A random forest over the bodies: body i joins an earlier one.
        std::vector<std::size_t> part(count);
        std::iota(part.begin(), part.end(), 0);
        std::vector<std::pair<std::size_t, std::size_t>> edges;
        for (std::size_t i = 1; i < count; ++i) {
            if (chance(0.1)) continue;
            const std::size_t j = below(i);
            edges.emplace_back(i, j);
            part[i] = part[j];
        }
        // Each part gets at most one body that stays where it is.
        enum class Anchor { None, Placed, Fixed, Controlled };
        std::vector<Anchor> anchor(count, Anchor::None);
        for (std::size_t p = 0; p < count; ++p) {
            std::vector<std::size_t> members;
            for (std::size_t i = 0; i < count; ++i) {
                if (part[i] == p) members.push_back(i);
            }
            if (members.empty() || chance(0.2)) continue;
            const double r = uniform(0, 1);
            anchor[members[below(members.size())]] = r < 0.7    ? Anchor::Placed
                                                     : r < 0.85 ? Anchor::Fixed
                                                                : Anchor::Controlled;
        }
        Kelvo::Core::AnyVector controlled;
        for (std::size_t i = 0; i < count; ++i) {
            auto transform = anchor[i] == Anchor::Placed ? somePlacement() : defaultPlacement();
            bodies.push_back(g.body("b" + std::to_string(i), home[i], transform, anchor[i] != Anchor::Fixed));
            if (anchor[i] == Anchor::Controlled) controlled.emplace_back(ObjectPtr(bodies.back()));
            if (anchor[i] != Anchor::None) {
                kept.push_back({bodies.back(), placementNumbers(bodies.back())});
                settled.insert(bodies.back().get());
            }
        }
        if (!controlled.empty())
            systems[below(systems.size())]->setDynamic("kinematically_controlled", Any(controlled));

        // The objects that may declare a connector redirected into `body`:
        // those whose frames up to where they meet the body's, and the body's
        // own, all stay where they are, so that the redirect is carried at
        // once. The body's own system always may.
        auto redirectOwners = [&](const ObjectPtr& body) {
            auto chain = [](ObjectPtr o) {
                std::vector<const Kelvo::Core::Object*> frames;
                for (; o; o = o->getOwner()) frames.push_back(o.get());
                return frames;
            };
            const auto to_body = chain(body);
            std::vector<ObjectPtr> owners;
            std::vector<ObjectPtr> candidates(systems.begin(), systems.end());
            candidates.insert(candidates.end(), bodies.begin(), bodies.end());
            for (const auto& owner : candidates) {
                if (owner == body) continue;
                bool valid = true;
                const auto from_owner = chain(owner);
                auto meet = std::find_first_of(from_owner.begin(), from_owner.end(), to_body.begin(), to_body.end());
                for (auto it = from_owner.begin(); valid && it != meet; ++it) valid = settled.count(*it) != 0;
                const auto stop = meet == from_owner.end() ? to_body.end()
                                                           : std::find(to_body.begin(), to_body.end(), *meet);
                for (auto it = to_body.begin(); valid && it != stop; ++it) valid = settled.count(*it) != 0;
                if (valid) owners.push_back(owner);
            }
            return owners;
        };
        auto draw = [&flavour](double p) { return std::uniform_real_distribution<double>(0, 1)(flavour) < p; };

        // Mates in random order of declaration, with random charge orders.
        std::shuffle(edges.begin(), edges.end(), random);
        std::vector<std::size_t> names(edges.size());
        std::iota(names.begin(), names.end(), 0);
        std::shuffle(names.begin(), names.end(), random);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            auto [i, j] = edges[e];
            if (chance(0.5)) std::swap(i, j);
            Joint joint;
            joint.kind = static_cast<Kind>(below(5));
            const int adaptive_side = draw(0.15) ? static_cast<int>(flavour() % 2) : -1;
            auto connector = [&](std::size_t body, const std::string& side) {
                const V3 axis = unitVector();
                const V3 normal = unitOf(cross(axis, unitVector()));
                const V3 position{uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
                const std::string name = "m" + std::to_string(names[e]) + side;
                if (adaptive_side == (side == "a" ? 0 : 1)) {
                    ++adaptives;
                    return std::shared_ptr<MateConnector>(
                        g.connector<AdaptiveMateConnector>(name, bodies[body], position, axis, normal));
                }
                if (settled.count(bodies[body].get()) && draw(0.4)) {
                    const auto owners = redirectOwners(bodies[body]);
                    const auto& owner = owners[flavour() % owners.size()];
                    auto c = g.connector<RedirectedMateConnector>(name, owner, position, axis, normal);
                    c->setDynamic("redirected_parent", Any(ObjectPtr(bodies[body])));
                    ++redirects;
                    return std::shared_ptr<MateConnector>(c);
                }
                return g.connector(name, bodies[body], position, axis, normal);
            };
            joint.first = connector(i, "a");
            joint.second = connector(j, "b");
            auto mate = declareMate(g, joint.kind, "m" + std::to_string(names[e]), systems[below(systems.size())],
                                    {joint.first, joint.second});
            mateNames.push_back(nameOf(mate));
            // An adaptive connector takes the other's pose: the joint keeps no value.
            if ((joint.kind == Kind::Hinge || joint.kind == Kind::Cylindrical) && chance(0.4)) {
                const double angle = uniform(-3, 3);
                if (adaptive_side < 0) {
                    joint.angle = angle;
                    assign(mate, "initial_angle", angle);
                }
            }
            if ((joint.kind == Kind::Prismatic || joint.kind == Kind::Cylindrical) && chance(0.4)) {
                const double position = uniform(-2, 2);
                if (adaptive_side < 0) {
                    joint.position = position;
                    assign(mate, "initial_position", position);
                }
            }
            if (draw(0.08)) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                const double inf = std::numeric_limits<double>::infinity();
                switch (flavour() % 4) {
                    case 0: joint.first->setDynamic("position", Any(ObjectPtr(vec(nan, 0, 0)))); break;
                    case 1: joint.second->setDynamic("main_axis", Any(ObjectPtr(vec(0, inf, 0)))); break;
                    case 2: joint.first->setDynamic("normal", Any(ObjectPtr(vec(0, 0, -nan)))); break;
                    default: joint.second->setDynamic("position", Any(ObjectPtr(vec(0, -inf, 1)))); break;
                }
                spoilt.insert(nameOf(mate));
            }
            joints.push_back(joint);
        }
    }

    static std::string nameOf(const ObjectPtr& object) { return object->getName(); }

    static std::vector<double> placementNumbers(const std::shared_ptr<RigidBody>& body) {
        const auto t = body->kinematics()->local_transform();
        const auto p = t->position();
        const auto q = t->rotation();
        return {p->x(), p->y(), p->z(), q->x(), q->y(), q->z(), q->w()};
    }

    std::shared_ptr<System> root;
    std::vector<std::shared_ptr<RigidBody>> bodies;
    std::vector<Joint> joints;
    std::vector<std::pair<std::shared_ptr<RigidBody>, std::vector<double>>> kept;  // bodies that stay
    // The connectors of each flavour, and the names of the mates: all, and the spoilt ones.
    int adaptives = 0, redirects = 0;
    std::vector<std::string> mateNames;
    std::set<std::string> spoilt;
};

TEST(SnapTreeAssembly, RandomTreeMechanismsAssemble) {
    std::mt19937_64 random(20261214);
    std::mt19937_64 flavour(58);
    int failures = 0;
    int adaptives = 0, redirects = 0;
    std::size_t spoilt = 0;
    for (int n = 0; n < 2000 && failures < 5; ++n) {
        Graph g;
        RandomTree tree(g, random, flavour);
        adaptives += tree.adaptives;
        redirects += tree.redirects;
        spoilt += tree.spoilt.size();
        const auto finite_before = finiteness(g);
        LogCapture log;
        tree.root->triggerOnInit();
        std::ostringstream faults;
        for (std::size_t k = 0; k < tree.joints.size(); ++k) {
            if (tree.spoilt.count(tree.mateNames[k])) continue;
            const std::string fault = jointFault(tree.joints[k], 1e-7);
            if (!fault.empty()) faults << kKindNames[int(tree.joints[k].kind)] << " " << k << ": " << fault << "\n";
        }
        for (const auto& [body, numbers] : tree.kept) {
            if (RandomTree::placementNumbers(body) != numbers) faults << body->getName() << " moved\n";
        }
        if (!staysFinite(finite_before, finiteness(g))) faults << "a number became non-finite\n";
        // Exactly the spoilt mates are warned, each once.
        std::multiset<std::string> warned;
        const std::string prefix = "warning|SNAP could not satisfy mate: ";
        for (const auto& line : log.lines()) {
            if (line.rfind(prefix, 0) == 0) warned.insert(line.substr(prefix.size()));
        }
        if (log.count("warning|") != warned.size() ||
            warned != std::multiset<std::string>(tree.spoilt.begin(), tree.spoilt.end())) {
            faults << log.count("warning|") << " warnings for " << tree.spoilt.size() << " spoilt mates\n";
        }
        if (!faults.str().empty()) {
            ++failures;
            ADD_FAILURE() << "mechanism " << n << ":\n" << faults.str();
        }
    }
    // Every flavour is well represented.
    EXPECT_GT(adaptives, 200);
    EXPECT_GT(redirects, 200);
    EXPECT_GT(spoilt, 200u);
}

TEST(SnapTreeAssembly, MatesAcrossDeepNestingAssemble) {
    // 2,000 systems nested at their default placements. A lock joins a placed
    // body of the root to a free body of the innermost system; a hinge joins a
    // placed body of level 1,000 to a free body of level 1,500, so that the two
    // ways share 500 levels and have different common ancestors.
    Graph g;
    auto root = g.system("root", nullptr, placement());
    std::vector<std::shared_ptr<System>> levels{root};
    for (int i = 1; i <= 2000; ++i) levels.push_back(g.system("s" + std::to_string(i), levels.back()));
    auto top = g.body("top", root, placement({1, 2, 3}, 0.3, {1, 0, 0}));
    auto bottom = g.body("bottom", levels[2000]);
    auto held = g.body("held", levels[1000], placement({0, 1, 0}, 0.5, {0, 0, 1}));
    auto hung = g.body("hung", levels[1500]);
    const Joint lock{Kind::Lock, g.connector("on_top", top, {0.5, 0, 0}), g.connector("on_bottom", bottom, {0, 0, 1}),
                     std::nullopt, std::nullopt};
    const Joint hinge{Kind::Hinge, g.connector("on_held", held, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
                      g.connector("on_hung", hung, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}), 0.4, std::nullopt};
    declareMate(g, Kind::Lock, "lock", root, {lock.first, lock.second});
    assign(declareMate(g, Kind::Hinge, "hinge", levels[1000], {hinge.first, hinge.second}), "initial_angle", 0.4);
    LogCapture log;
    root->triggerOnInit();
    EXPECT_EQ(log.count("warning|"), 0u);
    EXPECT_EQ(jointFault(lock, 1e-9), "");
    EXPECT_EQ(jointFault(hinge, 1e-9), "");
}

}  // namespace
