// What the drive-train classes add to the generic reflection: actuators that
// take only their kind of three-dimensional joint, components that stand as
// the source of Physics signals through their traits, the gear box's ratio
// lists and the torque converter's sample pairs.

#include <kelvo/DriveTrain/Actuator.h>
#include <kelvo/DriveTrain/AutomaticClutch.h>
#include <kelvo/DriveTrain/CombustionEngine.h>
#include <kelvo/DriveTrain/Differential.h>
#include <kelvo/DriveTrain/EmpiricalTorqueConverter.h>
#include <kelvo/DriveTrain/Gear.h>
#include <kelvo/DriveTrain/GearBox.h>
#include <kelvo/DriveTrain/HingeActuator.h>
#include <kelvo/DriveTrain/ManualClutch.h>
#include <kelvo/DriveTrain/PrismaticActuator.h>
#include <kelvo/DriveTrain/Shaft.h>
#include <kelvo/DriveTrain/Signals/TorqueMotorInput.h>
#include <kelvo/DriveTrain/TorqueLimitedSlipDifferential.h>
#include <kelvo/DriveTrain/TorqueMotor.h>
#include <kelvo/DriveTrain/VelocityRatioGeometryFactorPair.h>
#include <kelvo/DriveTrain/VelocityRatioTorqueMultiplicationPair.h>
#include <kelvo/Physics/Signals/BoolInput.h>
#include <kelvo/Physics/Signals/BoolOutput.h>
#include <kelvo/Physics/Signals/FractionInput.h>
#include <kelvo/Physics/Signals/FractionOutput.h>
#include <kelvo/Physics/Signals/IntInput.h>
#include <kelvo/Physics/Signals/IntOutput.h>
#include <kelvo/Physics/Signals/RelativeVelocity1DOutput.h>
#include <kelvo/Physics/Signals/Torque1DInput.h>
#include <kelvo/Physics/Signals/Torque1DOutput.h>
#include <kelvo/Physics1D/Bodies/RotationalBody.h>
#include <kelvo/Physics1D/Bodies/RotationalKinematics.h>
#include <kelvo/Physics1D/Charges/LinearConnector.h>
#include <kelvo/Physics1D/Interactions/RotationalVelocityMotor.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::ObjectPtr;
namespace DT = Kelvo::DriveTrain;
namespace P = Kelvo::Physics;
namespace P1 = Kelvo::Physics1D;
namespace P3 = Kelvo::Physics3D;

// Gives every class the same factory signature, so a case table can list unrelated classes side by
// side, and each call builds a fresh default object so the cases share nothing.
template <class T>
ObjectPtr make() {
    return std::make_shared<T>();
}

using Factory = std::function<ObjectPtr()>;

// Runs one setDynamic and returns the message of the std::runtime_error it throws; when nothing is
// thrown the marker string makes the comparison fail readably. Other exception types pass through
// and fail the test.
std::string thrownBy(const ObjectPtr& object, const std::string& key, Any value) {
    try {
        object->setDynamic(key, std::move(value));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// The base Actuator keeps a Mate, a Prismatic or a Lock; HingeActuator keeps only a Hinge and
// PrismaticActuator only a Prismatic.
TEST(DriveTrainActuators, EachActuatorKeepsOnlyItsKindOfJoint) {
    struct Case {
        const char* actuator_name;
        Factory actuator;
        const char* joint_name;
        Factory joint;
        // Whether the joint should still be stored after the second set; the two names serve only
        // to label failures.
        bool kept;
    };
    const std::vector<Case> cases = {
        {"Actuator", make<DT::Actuator>, "Mate", make<P3::Interactions::Mate>, true},
        {"Actuator", make<DT::Actuator>, "Prismatic", make<P3::Interactions::Prismatic>, true},
        {"Actuator", make<DT::Actuator>, "Lock", make<P3::Interactions::Lock>, true},
        {"HingeActuator", make<DT::HingeActuator>, "Hinge", make<P3::Interactions::Hinge>, true},
        {"HingeActuator", make<DT::HingeActuator>, "Prismatic", make<P3::Interactions::Prismatic>, false},
        {"HingeActuator", make<DT::HingeActuator>, "Lock", make<P3::Interactions::Lock>, false},
        {"HingeActuator", make<DT::HingeActuator>, "Mate", make<P3::Interactions::Mate>, false},
        {"PrismaticActuator", make<DT::PrismaticActuator>, "Prismatic", make<P3::Interactions::Prismatic>, true},
        {"PrismaticActuator", make<DT::PrismaticActuator>, "Hinge", make<P3::Interactions::Hinge>, false},
    };
    for (const auto& c : cases) {
        // Each failure then names its pair, e.g. "HingeActuator given Lock".
        SCOPED_TRACE(std::string(c.actuator_name) + " given " + c.joint_name);
        const ObjectPtr actuator = c.actuator();
        const ObjectPtr joint = c.joint();
        // A refused joint also drops the one stored before.
        actuator->setDynamic("mate_3d", Any(make<P3::Interactions::Mate>()));
        actuator->setDynamic("mate_3d", Any(joint));
        // A refused joint must leave an empty pointer, not the seeded Mate.
        const ObjectPtr expected = c.kept ? joint : nullptr;
        // The typed accessor is reached through the base class, which works for each actuator in
        // the table only because all of them derive from Actuator.
        EXPECT_EQ(std::dynamic_pointer_cast<DT::Actuator>(actuator)->mate_3d(), expected);
        // Reading back through reflection gives an undefined Any for a refused joint rather than
        // an Any holding a null object.
        EXPECT_EQ(actuator->getDynamic("mate_3d").isUndefined(), !c.kept);
        Kelvo::Core::ObjectVector objects;
        actuator->extractObjectFieldsTo(objects);
        // The assertion stops the case before the indexing below if the field count differs; the
        // joint is expected in the second of the two slots.
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0], nullptr);  // connector_1d, never set
        EXPECT_EQ(objects[1], expected);
    }
}

// The subclass accessors return the concrete joint type, so callers need no cast, and they hand
// back the very object that was set.
TEST(DriveTrainActuators, NarrowingAccessorsGiveTheJointTyped) {
    const auto hinge_actuator = std::make_shared<DT::HingeActuator>();
    const auto hinge = std::make_shared<P3::Interactions::Hinge>();
    // Any holds the generic ObjectPtr, so the typed pointer is converted before it is wrapped.
    hinge_actuator->setDynamic("mate_3d", Any(ObjectPtr(hinge)));
    const std::shared_ptr<P3::Interactions::Hinge> typed = hinge_actuator->mate_3d();
    EXPECT_EQ(typed, hinge);

    const auto prismatic_actuator = std::make_shared<DT::PrismaticActuator>();
    const auto prismatic = std::make_shared<P3::Interactions::Prismatic>();
    prismatic_actuator->setDynamic("mate_3d", Any(ObjectPtr(prismatic)));
    const std::shared_ptr<P3::Interactions::Prismatic> typed_prismatic = prismatic_actuator->mate_3d();
    EXPECT_EQ(typed_prismatic, prismatic);
}

// A Physics signal whose `source` is declared with a trait takes a component
// exactly when the component's class implements that trait, and hands it back
// as the whole object.
TEST(DriveTrainTraits, ComponentsStandAsSignalSourcesByTheirTraits) {
    struct Case {
        const char* signal_name;
        Factory signal;
        const char* source_name;
        Factory source;
        bool accepted;
    };
    // Each component is paired with traits it has and with one it lacks; for example
    // CombustionEngine feeds Torque1DOutput and FractionInput but not Torque1DInput. The two
    // differentials appear only as refused sources.
    const std::vector<Case> cases = {
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "CombustionEngine", make<DT::CombustionEngine>, true},
        {"FractionInput", make<P::Signals::FractionInput>, "CombustionEngine", make<DT::CombustionEngine>, true},
        {"Torque1DInput", make<P::Signals::Torque1DInput>, "CombustionEngine", make<DT::CombustionEngine>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "TorqueMotor", make<DT::TorqueMotor>, true},
        {"Torque1DInput", make<P::Signals::Torque1DInput>, "TorqueMotor", make<DT::TorqueMotor>, true},
        {"FractionInput", make<P::Signals::FractionInput>, "TorqueMotor", make<DT::TorqueMotor>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "Gear", make<DT::Gear>, true},
        {"FractionInput", make<P::Signals::FractionInput>, "Gear", make<DT::Gear>, true},
        {"FractionOutput", make<P::Signals::FractionOutput>, "Gear", make<DT::Gear>, true},
        {"IntInput", make<P::Signals::IntInput>, "Gear", make<DT::Gear>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "GearBox", make<DT::GearBox>, true},
        {"IntInput", make<P::Signals::IntInput>, "GearBox", make<DT::GearBox>, true},
        {"IntOutput", make<P::Signals::IntOutput>, "GearBox", make<DT::GearBox>, true},
        {"FractionInput", make<P::Signals::FractionInput>, "GearBox", make<DT::GearBox>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "ManualClutch", make<DT::ManualClutch>, true},
        {"RelativeVelocity1DOutput", make<P::Signals::RelativeVelocity1DOutput>, "ManualClutch", make<DT::ManualClutch>,
         true},
        {"FractionInput", make<P::Signals::FractionInput>, "ManualClutch", make<DT::ManualClutch>, true},
        {"FractionOutput", make<P::Signals::FractionOutput>, "ManualClutch", make<DT::ManualClutch>, true},
        {"BoolInput", make<P::Signals::BoolInput>, "ManualClutch", make<DT::ManualClutch>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "AutomaticClutch", make<DT::AutomaticClutch>, true},
        {"RelativeVelocity1DOutput", make<P::Signals::RelativeVelocity1DOutput>, "AutomaticClutch",
         make<DT::AutomaticClutch>, true},
        {"FractionInput", make<P::Signals::FractionInput>, "AutomaticClutch", make<DT::AutomaticClutch>, true},
        {"FractionOutput", make<P::Signals::FractionOutput>, "AutomaticClutch", make<DT::AutomaticClutch>, true},
        {"BoolInput", make<P::Signals::BoolInput>, "AutomaticClutch", make<DT::AutomaticClutch>, true},
        {"BoolOutput", make<P::Signals::BoolOutput>, "AutomaticClutch", make<DT::AutomaticClutch>, true},
        {"RelativeVelocity1DOutput", make<P::Signals::RelativeVelocity1DOutput>, "EmpiricalTorqueConverter",
         make<DT::EmpiricalTorqueConverter>, true},
        {"BoolInput", make<P::Signals::BoolInput>, "EmpiricalTorqueConverter", make<DT::EmpiricalTorqueConverter>,
         true},
        {"BoolOutput", make<P::Signals::BoolOutput>, "EmpiricalTorqueConverter", make<DT::EmpiricalTorqueConverter>,
         true},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "EmpiricalTorqueConverter",
         make<DT::EmpiricalTorqueConverter>, false},
        {"Torque1DOutput", make<P::Signals::Torque1DOutput>, "Differential", make<DT::Differential>, false},
        {"FractionInput", make<P::Signals::FractionInput>, "TorqueLimitedSlipDifferential",
         make<DT::TorqueLimitedSlipDifferential>, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signal_name) + ".source given " + c.source_name);
        const ObjectPtr signal = c.signal();
        const ObjectPtr source = c.source();
        // A refused source is dropped quietly: a throw here would abort the whole test instead of
        // failing one case.
        signal->setDynamic("source", Any(source));
        const Any read = signal->getDynamic("source");
        if (c.accepted) {
            EXPECT_EQ(read.asObject(), source);
            Kelvo::Core::ObjectVector objects;
            signal->extractObjectFieldsTo(objects);
            // The accepted source must also show up among the signal's object fields; its slot is
            // not fixed, so it is searched for.
            EXPECT_NE(std::find(objects.begin(), objects.end(), source), objects.end());
        } else {
            EXPECT_TRUE(read.isUndefined());
        }
    }
}

// An object member keeps only a value of its declared class; another class, even a drive-train one
// such as a Shaft offered as a Shaft's input, reads back undefined.
TEST(DriveTrainMembers, ObjectMembersTakeOnlyTheirDeclaredClass) {
    struct Case {
        const char* holder_name;
        Factory holder;
        const char* key;
        const char* value_name;
        Factory value;
        bool kept;
    };
    // The numbered pair members are typed too: factor_pair3 takes only a geometry-factor pair and
    // mult_pair7 a torque-multiplication pair.
    const std::vector<Case> cases = {
        {"Shaft", make<DT::Shaft>, "input", "LinearConnector", make<P1::Charges::LinearConnector>, true},
        {"Shaft", make<DT::Shaft>, "input", "Shaft", make<DT::Shaft>, false},
        {"Shaft", make<DT::Shaft>, "kinematics", "RotationalKinematics", make<P1::Bodies::RotationalKinematics>, true},
        {"Differential", make<DT::Differential>, "drive_shaft", "Shaft", make<DT::Shaft>, true},
        {"Differential", make<DT::Differential>, "drive_shaft", "RotationalBody", make<P1::Bodies::RotationalBody>,
         false},
        {"TorqueLimitedSlipDifferential", make<DT::TorqueLimitedSlipDifferential>, "right_axle_shaft", "Shaft",
         make<DT::Shaft>, true},
        {"TorqueMotorInput", make<DT::Signals::TorqueMotorInput>, "motor", "TorqueMotor", make<DT::TorqueMotor>, true},
        {"TorqueMotorInput", make<DT::Signals::TorqueMotorInput>, "motor", "RotationalVelocityMotor",
         make<P1::Interactions::RotationalVelocityMotor>, false},
        {"EmpiricalTorqueConverter", make<DT::EmpiricalTorqueConverter>, "factor_pair3", "GeometryFactorPair",
         make<DT::VelocityRatioGeometryFactorPair>, true},
        {"EmpiricalTorqueConverter", make<DT::EmpiricalTorqueConverter>, "factor_pair3", "TorqueMultiplicationPair",
         make<DT::VelocityRatioTorqueMultiplicationPair>, false},
        {"EmpiricalTorqueConverter", make<DT::EmpiricalTorqueConverter>, "mult_pair7", "TorqueMultiplicationPair",
         make<DT::VelocityRatioTorqueMultiplicationPair>, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.holder_name) + "." + c.key + " given " + c.value_name);
        const ObjectPtr holder = c.holder();
        const ObjectPtr value = c.value();
        holder->setDynamic(c.key, Any(value));
        const Any read = holder->getDynamic(c.key);
        if (c.kept) {
            EXPECT_EQ(read.asObject(), value);
        } else {
            EXPECT_TRUE(read.isUndefined());
        }
    }
}

TEST(DriveTrainGearBox, RatioListsAreReplacedWholeAndTakeIntegers) {
    const auto box = std::make_shared<DT::GearBox>();
    // An integer ratio is accepted and turned into a real, so both the typed list and the
    // reflected read give 2.0.
    box->setDynamic("forward_gears", Any(AnyVector{Any(3.5), Any(std::int64_t{2}), Any(0.8)}));
    EXPECT_EQ(box->forward_gears(), (std::vector<double>{3.5, 2.0, 0.8}));
    // equal compares the lists element by element, and the reflected list holds reals even where
    // an integer was given.
    EXPECT_TRUE(box->getDynamic("forward_gears").equal(Any(AnyVector{Any(3.5), Any(2.0), Any(0.8)})));

    box->setDynamic("reverse_gears", Any(AnyVector{Any(-3.0)}));
    EXPECT_EQ(box->reverse_gears(), (std::vector<double>{-3.0}));
    // The two lists are independent.
    EXPECT_EQ(box->forward_gears().size(), 3u);

    // An empty list is accepted and clears the ratios rather than failing.
    box->setDynamic("forward_gears", Any(AnyVector{}));
    EXPECT_TRUE(box->forward_gears().empty());

    // A bad element leaves the ratios converted before it.
    EXPECT_EQ(thrownBy(box, "forward_gears", Any(AnyVector{Any(1.5), Any(true), Any(0.5)})),
              "Any does not represent a Real");
    // Traced: 1.5 is converted, true is not taken as a Real and throws, and 0.5 is never reached,
    // so one ratio remains.
    EXPECT_EQ(box->forward_gears(), (std::vector<double>{1.5}));

    // The starting gear is strictly an integer.
    box->setDynamic("initial_gear", Any(std::int64_t{2}));
    // A whole-valued real such as 2.0 is still refused, and the failed set leaves the earlier gear
    // 2 in place.
    EXPECT_EQ(thrownBy(box, "initial_gear", Any(2.0)), "Any does not represent an Int");
    EXPECT_EQ(box->initial_gear(), 2);
}

// A pair list keeps a refused entry as an empty slot in its place, and it holds the pair objects
// themselves, so a pair can also sit in a numbered member.
TEST(DriveTrainTorqueConverter, PairListsKeepEmptyEntriesAndShareTheirPairs) {
    const auto converter = std::make_shared<DT::EmpiricalTorqueConverter>();
    const ObjectPtr factor_a = make<DT::VelocityRatioGeometryFactorPair>();
    const ObjectPtr factor_b = make<DT::VelocityRatioGeometryFactorPair>();
    const ObjectPtr multiplier = make<DT::VelocityRatioTorqueMultiplicationPair>();

    // The multiplication pair in the middle has the wrong class for a geometry-factor list.
    converter->setDynamic("velocity_ratio_geometry_factor_list",
                          Any(AnyVector{Any(factor_a), Any(multiplier), Any(factor_b)}));
    converter->setDynamic("velocity_ratio_torque_multiplier_list", Any(AnyVector{Any(multiplier)}));
    converter->setDynamic("factor_pair1", Any(factor_a));

    const auto factors = converter->velocity_ratio_geometry_factor_list();
    // Three entries, not two: the refused pair becomes a null in the middle instead of being
    // removed, so later entries keep their positions.
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_EQ(factors[0], factor_a);
    EXPECT_EQ(factors[1], nullptr);
    EXPECT_EQ(factors[2], factor_b);
    // The empty slot reads back as an undefined Any.
    EXPECT_TRUE(converter->getDynamic("velocity_ratio_geometry_factor_list")
                    .equal(Any(AnyVector{Any(factor_a), Any(), Any(factor_b)})));
    ASSERT_EQ(converter->velocity_ratio_torque_multiplier_list().size(), 1u);
    EXPECT_EQ(converter->velocity_ratio_torque_multiplier_list()[0], multiplier);
    // One pair in a list and in a numbered member is one object.
    EXPECT_EQ(converter->factor_pair1(), factors[0]);

    // Pairs reached only through a list are not object fields.
    Kelvo::Core::ObjectVector objects;
    converter->extractObjectFieldsTo(objects);
    // Fifteen object fields, of which only factor_pair1 is set and it comes first; factor_b, held
    // only by the list, is not among them.
    ASSERT_EQ(objects.size(), 15u);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), nullptr), 14);
    EXPECT_EQ(objects[0], factor_a);

    // A value that is not a list empties the list first.
    EXPECT_EQ(thrownBy(converter, "velocity_ratio_geometry_factor_list", Any(1.0)), "Any does not represent an Array");
    EXPECT_TRUE(converter->velocity_ratio_geometry_factor_list().empty());
    EXPECT_EQ(converter->velocity_ratio_torque_multiplier_list().size(), 1u);
}

TEST(DriveTrainClutches, AutomaticClutchReachesTheManualClutchMembers) {
    const auto clutch = std::make_shared<DT::AutomaticClutch>();
    // An integer is accepted for the real torque capacity: 250 reads back as 250.0.
    clutch->setDynamic("torque_capacity", Any(std::int64_t{250}));
    EXPECT_EQ(clutch->torque_capacity(), 250.0);
    clutch->setDynamic("initially_engaged", Any(true));
    // An integer 1 is not taken as a Bool; the failed set keeps the earlier true.
    EXPECT_EQ(thrownBy(clutch, "initially_engaged", Any(std::int64_t{1})), "Any does not represent a Bool");
    EXPECT_TRUE(clutch->initially_engaged());

    // The charges of the one-dimensional mate are reachable through the whole chain.
    const ObjectPtr connector = make<P1::Charges::LinearConnector>();
    // The Shaft in the charges list is refused and reads back as an undefined entry in its place,
    // just as in the pair lists.
    clutch->setDynamic("charges", Any(AnyVector{Any(connector), Any(make<DT::Shaft>())}));
    EXPECT_TRUE(clutch->getDynamic("charges").equal(Any(AnyVector{Any(connector), Any()})));
}

}  // namespace
