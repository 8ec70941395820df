// What is particular to the Physics3D classes beyond the generic reflection
// test: narrowed fields, trait acceptance, lists with empty slots and the
// inertia tensor.

#include "Physics3DTestSupport.h"

#include <kelvo/Math/Matrix3x3.h>
#include <kelvo/Physics/Bodies/Inertia.h>
#include <kelvo/Physics/Bodies/Kinematics.h>
#include <kelvo/Physics/Interactions/Dissipation/DefaultDissipation.h>
#include <kelvo/Physics/Interactions/Dissipation/MechanicalDamping.h>
#include <kelvo/Physics/Signals/Position1DOutputTrait.h>
#include <kelvo/Physics/Signals/Torque1DInputTrait.h>
#include <kelvo/Physics/Signals/Torque1DOutputTrait.h>
#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/Inertia.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/Charges/Box.h>
#include <kelvo/Physics3D/Charges/ConvexMesh.h>
#include <kelvo/Physics3D/Charges/MateConnector.h>
#include <kelvo/Physics3D/Charges/TriMesh.h>
#include <kelvo/Physics3D/Charges/World.h>
#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Clearance/ConstantBallClearance.h>
#include <kelvo/Physics3D/Interactions/Dissipation/BallMechanicalDamping.h>
#include <kelvo/Physics3D/Interactions/Dissipation/DefaultBallDissipation.h>
#include <kelvo/Physics3D/Interactions/Dissipation/DefaultMateDissipation.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Mate.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>
#include <kelvo/Physics3D/Interactions/TorqueMotor.h>
#include <kelvo/Physics3D/Signals/AngularVelocity3DInput.h>
#include <kelvo/Physics3D/Signals/AngularVelocity3DOutput.h>
#include <kelvo/Physics3D/Signals/LinearVelocity3DInput.h>
#include <kelvo/Physics3D/Signals/LinearVelocity3DOutput.h>
#include <kelvo/Physics3D/Signals/MateConnector/AngularVelocity3DOutput.h>
#include <kelvo/Physics3D/Signals/MateConnector/LinearVelocity3DOutput.h>
#include <kelvo/Physics3D/Signals/MateConnector/MateConnectorOutputTrait.h>
#include <kelvo/Physics3D/System.h>

#include <functional>
#include <stdexcept>

using namespace Physics3DTest;
namespace P3 = Kelvo::Physics3D;
namespace Physics = Kelvo::Physics;

namespace {

// Returns the message of the runtime_error that setDynamic throws, or a marker text when nothing
// is thrown, so a comparison with the expected message fails visibly. Exceptions of other types
// are not caught here.
std::string thrownBy(const ObjectPtr& object, const std::string& key, Any value) {
    try {
        object->setDynamic(key, std::move(value));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// Checks each body class against each kind of kinematics and inertia. A Body takes Physics3D
// kinematics but not Physics kinematics, and takes Physics inertia. A RigidBody narrows further:
// inertia must be Physics3D inertia and kinematics must be RigidBodyKinematics.
TEST(Physics3DNarrowing, BodiesKeepOnlyTheirOwnKindsOfKinematicsAndInertia) {
    struct Case {
        const char* what;
        std::function<ObjectPtr()> body;
        const char* key;
        std::function<ObjectPtr()> value;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"body, Physics3D kinematics", [] { return make<P3::Bodies::Body>(); }, "kinematics",
         [] { return make<P3::Bodies::Kinematics>(); }, true},
        {"body, Physics kinematics", [] { return make<P3::Bodies::Body>(); }, "kinematics",
         [] { return make<Physics::Bodies::Kinematics>(); }, false},
        {"body, Physics inertia", [] { return make<P3::Bodies::Body>(); }, "inertia",
         [] { return make<Physics::Bodies::Inertia>(); }, true},
        {"rigid body, Physics inertia", [] { return make<P3::Bodies::RigidBody>(); }, "inertia",
         [] { return make<Physics::Bodies::Inertia>(); }, false},
        {"rigid body, Physics3D inertia", [] { return make<P3::Bodies::RigidBody>(); }, "inertia",
         [] { return make<P3::Bodies::Inertia>(); }, true},
        {"rigid body, plain Physics3D kinematics", [] { return make<P3::Bodies::RigidBody>(); }, "kinematics",
         [] { return make<P3::Bodies::Kinematics>(); }, false},
        {"rigid body, rigid-body kinematics", [] { return make<P3::Bodies::RigidBody>(); }, "kinematics",
         [] { return make<P3::Bodies::RigidBodyKinematics>(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh body and a fresh value per case, so nothing stored by an earlier case can
        // satisfy a later check.
        const ObjectPtr body = c.body();
        const ObjectPtr value = c.value();
        set(body, c.key, value);
        // A refused value reads back as undefined, not as the value or an empty object.
        const Any read = body->getDynamic(c.key);
        if (c.kept) {
            EXPECT_EQ(read.asObject(), value);
        } else {
            EXPECT_TRUE(read.isUndefined());
        }
        // The storage is the Physics body's: its accessor sees the same.
        auto as_physics = std::dynamic_pointer_cast<Physics::Bodies::Body>(body);
        // The field is read again through the Physics body's own accessor; it returns the kept
        // value or an empty pointer when the value was refused.
        const ObjectPtr stored = std::string(c.key) == "inertia" ? ObjectPtr(as_physics->inertia())
                                                                 : ObjectPtr(as_physics->kinematics());
        EXPECT_EQ(stored, c.kept ? value : nullptr);
    }

    // A rigid body's kinematics read through the Body-level accessor.
    auto rigid = make<P3::Bodies::RigidBody>();
    auto kinematics = make<P3::Bodies::RigidBodyKinematics>();
    set(rigid, "kinematics", kinematics);
    // The Body-qualified accessor and the RigidBody accessor return the same object, so the
    // narrowed accessor and the base one read one storage.
    EXPECT_EQ(rigid->P3::Bodies::Body::kinematics(), kinematics);
    EXPECT_EQ(rigid->kinematics(), kinematics);
}

// A Hinge keeps only the charges that pass its narrowing: the MateConnector and the World. The Box
// and the RigidBody become empty slots. A LinearRange keeps every charge and empties only the slot
// holding the RigidBody.
TEST(Physics3DNarrowing, MatesKeepOnlyMateConnectorsWhereRangesKeepAnyCharge) {
    auto first = make<P3::Charges::MateConnector>();
    auto box = make<P3::Charges::Box>();
    auto world = make<P3::Charges::World>();
    auto body = make<P3::Bodies::RigidBody>();
    const Any charges = list({first, box, world, body});

    auto hinge = make<P3::Interactions::Hinge>();
    hinge->setDynamic("charges", charges);
    const auto connectors = hinge->charges();
    // Refused elements keep their slot, so the list still has four entries and positions line up
    // with the input.
    ASSERT_EQ(connectors.size(), 4u);
    EXPECT_EQ(connectors[0], first);
    EXPECT_EQ(connectors[1], nullptr);
    EXPECT_EQ(connectors[2], world);
    EXPECT_EQ(connectors[3], nullptr);
    // The dynamic read reports the stored list, with empty slots where elements were refused.
    EXPECT_TRUE(hinge->getDynamic("charges").equal(list({first, nullptr, world, nullptr})));
    // The base Interaction accessor sees the same four-slot list.
    EXPECT_EQ(hinge->Physics::Interactions::Interaction::charges().size(), 4u);

    auto range = make<P3::Interactions::LinearRange>();
    range->setDynamic("charges", charges);
    EXPECT_TRUE(range->getDynamic("charges").equal(list({first, box, world, nullptr})));

    // "enable_snap" is the mate's own, "enabled" the interaction's.
    hinge->setDynamic("enable_snap", Any(false));
    // The two boolean flags are separate fields: setting one does not change the other.
    hinge->setDynamic("enabled", Any(true));
    EXPECT_FALSE(hinge->enable_snap());
    EXPECT_TRUE(hinge->getDynamic("enabled").asBool());
}

// A Ball refuses DefaultMateDissipation and keeps BallMechanicalDamping. Both the Ball accessor
// and the Mate-level accessor show the same result.
TEST(Physics3DNarrowing, JointModelsFollowTheJointKind) {
    auto ball = make<P3::Interactions::Ball>();
    set(ball, "dissipation", make<P3::Interactions::Dissipation::DefaultMateDissipation>());
    EXPECT_EQ(ball->dissipation(), nullptr);
    EXPECT_EQ(ball->P3::Interactions::Mate::dissipation(), nullptr);
    auto damping = make<P3::Interactions::Dissipation::BallMechanicalDamping>();
    set(ball, "dissipation", damping);
    EXPECT_EQ(ball->dissipation(), damping);
    EXPECT_EQ(ball->P3::Interactions::Mate::dissipation(), damping);

    // Clearance is not matched to the joint kind; dissipation is.
    auto hinge = make<P3::Interactions::Hinge>();
    auto ball_clearance = make<P3::Interactions::Clearance::ConstantBallClearance>();
    set(hinge, "clearance", ball_clearance);
    set(hinge, "dissipation", make<P3::Interactions::Dissipation::DefaultBallDissipation>());
    // A ball clearance is kept on a Hinge, while ball dissipation is refused on it.
    EXPECT_EQ(hinge->clearance(), ball_clearance);
    EXPECT_TRUE(hinge->getDynamic("dissipation").isUndefined());

    // A specialisation holds only the narrowed Physics model in each direction.
    auto plain = make<Physics::Interactions::Dissipation::DefaultDissipation>();
    auto mechanical = make<Physics::Interactions::Dissipation::MechanicalDamping>();
    auto general = make<P3::Interactions::Dissipation::DefaultBallDissipation>();
    set(general, "along_main", plain);
    set(damping, "along_main", plain);
    EXPECT_EQ(general->along_main(), plain);
    // BallMechanicalDamping narrows along_main to MechanicalDamping, so the plain
    // DefaultDissipation accepted by its base class is refused here.
    EXPECT_EQ(damping->along_main(), nullptr);
    set(damping, "along_main", mechanical);
    EXPECT_EQ(damping->along_main(), mechanical);
    // The DefaultBallDissipation-qualified accessor reads the same stored value as the narrowed
    // one.
    EXPECT_EQ(damping->P3::Interactions::Dissipation::DefaultBallDissipation::along_main(), mechanical);

    // A direction the joint kind lacks is a dynamic field, listed after the members.
    damping->setDynamic("around_main", Any(plain));
    Kelvo::Core::EntryVector entries;
    // The declared fields come first, in the order listed below, and the dynamic field is appended
    // after them.
    damping->extractEntriesTo(entries);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"along_cross", "along_main", "along_normal", "default_damping",
                                               "around_main"}));
}

// For each signal class, every source is set on a new signal and checked for acceptance. A plain
// Body is refused everywhere. A MateConnector is accepted by the outputs but not the inputs. The
// MateConnector-specific outputs refuse a rigid body.
TEST(Physics3DTraits, SignalsAcceptTheSourcesTheirTraitsAllow) {
    const ObjectPtr rigid = make<P3::Bodies::RigidBody>();
    const ObjectPtr plain_body = make<P3::Bodies::Body>();
    const ObjectPtr connector = make<P3::Charges::MateConnector>();
    const ObjectPtr world = make<P3::Charges::World>();
    const ObjectPtr box = make<P3::Charges::Box>();
    struct Case {
        const char* signal;
        std::function<ObjectPtr()> make_signal;
        std::vector<std::pair<ObjectPtr, bool>> sources;
    };
    const std::vector<Case> cases = {
        {"LinearVelocity3DInput",
         [] { return make<P3::Signals::LinearVelocity3DInput>(); },
         {{rigid, true}, {connector, false}, {plain_body, false}}},
        {"AngularVelocity3DInput",
         [] { return make<P3::Signals::AngularVelocity3DInput>(); },
         {{rigid, true}, {connector, false}}},
        {"LinearVelocity3DOutput",
         [] { return make<P3::Signals::LinearVelocity3DOutput>(); },
         {{rigid, true}, {connector, true}, {world, true}, {box, false}, {plain_body, false}}},
        {"AngularVelocity3DOutput",
         [] { return make<P3::Signals::AngularVelocity3DOutput>(); },
         {{rigid, true}, {connector, true}, {box, false}}},
        {"MateConnector::LinearVelocity3DOutput",
         [] { return make<P3::Signals::MateConnector::LinearVelocity3DOutput>(); },
         {{rigid, false}, {connector, true}, {world, true}}},
        {"MateConnector::AngularVelocity3DOutput",
         [] { return make<P3::Signals::MateConnector::AngularVelocity3DOutput>(); },
         {{rigid, false}, {connector, true}}},
    };
    for (const auto& c : cases) {
        for (const auto& [source, accepted] : c.sources) {
            // Labels each pair with the signal name and the last name in the source's type list.
            SCOPED_TRACE(std::string(c.signal) + " <- " + source->getTypeList().back());
            const ObjectPtr signal = c.make_signal();
            set(signal, "source", source);
            const Any read = signal->getDynamic("source");
            if (accepted) {
                EXPECT_EQ(read.asObject(), source);
            } else {
                EXPECT_TRUE(read.isUndefined());
            }
            Kelvo::Core::ObjectVector fields;
            signal->extractObjectFieldsTo(fields);
            // An accepted source appears among the object fields, and a refused one leaves an
            // empty pointer there.
            EXPECT_NE(std::find(fields.begin(), fields.end(), accepted ? source : nullptr), fields.end());
        }
    }
    // The one-dimensional traits of joints and motors.
    EXPECT_TRUE(std::dynamic_pointer_cast<Physics::Signals::Position1DOutputTrait>(
        ObjectPtr(make<P3::Interactions::Prismatic>())));
    // RotationalRange exposes the torque output trait, while LinearRange below does not.
    EXPECT_TRUE(std::dynamic_pointer_cast<Physics::Signals::Torque1DOutputTrait>(
        ObjectPtr(make<P3::Interactions::RotationalRange>())));
    EXPECT_FALSE(std::dynamic_pointer_cast<Physics::Signals::Torque1DOutputTrait>(
        ObjectPtr(make<P3::Interactions::LinearRange>())));
    // TorqueMotor is a torque input, and Hinge, unlike Prismatic, is no position output.
    EXPECT_TRUE(std::dynamic_pointer_cast<Physics::Signals::Torque1DInputTrait>(
        ObjectPtr(make<P3::Interactions::TorqueMotor>())));
    EXPECT_FALSE(
        std::dynamic_pointer_cast<Physics::Signals::Position1DOutputTrait>(ObjectPtr(make<P3::Interactions::Hinge>())));
}

// relative_to read through the MateConnectorOutputTrait pointer is empty until set, then returns
// the connector that was set, the same one the dynamic read returns.
TEST(Physics3DTraits, RelativeToIsAnsweredThroughTheTrait) {
    auto output = make<P3::Signals::MateConnector::AngularVelocity3DOutput>();
    std::shared_ptr<P3::Signals::MateConnector::MateConnectorOutputTrait> trait = output;
    EXPECT_EQ(trait->relative_to(), nullptr);
    auto connector = make<P3::Charges::MateConnector>();
    set(output, "relative_to", connector);
    EXPECT_EQ(trait->relative_to(), connector);
    EXPECT_EQ(output->getDynamic("relative_to").asObject(), connector);
    // Destroyed through the trait, the whole object goes.
    std::weak_ptr<Object> watch = output;
    output.reset();
    trait.reset();
    // The trait pointer shares ownership with the object pointer, so releasing both leaves the
    // weak pointer expired.
    EXPECT_TRUE(watch.expired());
}

// List elements of the wrong class become empty slots in place. For example, a Quat among vertices
// and a plain Body among rigid bodies each become an empty slot. A repeated rigid body is kept at
// both positions.
TEST(Physics3DLists, ElementsOfAnotherClassKeepTheirSlotEmpty) {
    auto mesh = make<P3::Charges::ConvexMesh>();
    auto a = Kelvo::Math::Vec3::from_xyz(1, 0, 0);
    auto b = Kelvo::Math::Vec3::from_xyz(0, 1, 0);
    mesh->setDynamic("vertices", list({a, Kelvo::Math::Quat::from_xyzw(0, 0, 0, 1), b}));
    EXPECT_EQ(mesh->vertices(), (std::vector<std::shared_ptr<Kelvo::Math::Vec3>>{a, nullptr, b}));
    EXPECT_TRUE(mesh->getDynamic("vertices").equal(list({a, nullptr, b})));

    auto system = make<P3::System>();
    auto rigid = make<P3::Bodies::RigidBody>();
    system->setDynamic("kinematically_controlled", list({rigid, make<P3::Bodies::Body>(), rigid}));
    EXPECT_EQ(system->kinematically_controlled(),
              (std::vector<std::shared_ptr<P3::Bodies::RigidBody>>{rigid, nullptr, rigid}));

    auto tri = make<P3::Charges::TriMesh>();
    tri->setDynamic("indices", Any(AnyVector{Any(std::int64_t{0}), Any(std::int64_t{1})}));
    // Index 2 holds a double where an Int is required, so setDynamic throws a runtime_error with
    // the exact message checked here.
    EXPECT_EQ(thrownBy(tri, "indices", Any(AnyVector{Any(std::int64_t{4}), Any(std::int64_t{5}), Any(2.0)})),
              "Any does not represent an Int");
    EXPECT_EQ(tri->indices(), (std::vector<std::int64_t>{4, 5}));  // emptied, then filled up to the bad element
    // A non-array value for a list field throws, and the field is left empty afterwards.
    EXPECT_EQ(thrownBy(tri, "vertices", Any(1.0)), "Any does not represent an Array");
    EXPECT_TRUE(tri->vertices().empty());
}

TEST(Physics3DInertia, SymmetricTensorMirrorsTheOffDiagonalPairs) {
    // The diagonal takes (1, 2, 3). The three scalars fill the mirrored pairs: 4 at (0,1) and
    // (1,0), 5 at (0,2) and (2,0), 6 at (1,2) and (2,1).
    const auto m = P3::Bodies::Inertia::symmetric_tensor(Kelvo::Math::Vec3::from_xyz(1, 2, 3), 4, 5, 6);
    const std::vector<double> rows = {m->e00(), m->e01(), m->e02(), m->e10(), m->e11(),
                                      m->e12(), m->e20(), m->e21(), m->e22()};
    EXPECT_EQ(rows, (std::vector<double>{1, 4, 5, 4, 2, 6, 5, 6, 3}));
    // An empty diag must throw a runtime_error naming the argument. If no exception is thrown,
    // ADD_FAILURE records the miss.
    try {
        P3::Bodies::Inertia::symmetric_tensor(nullptr, 0, 0, 0);
        ADD_FAILURE() << "an empty diag must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("'diag' is empty"), std::string::npos) << error.what();
    }
}

}  // namespace
