// The signal factories and the typed conversions of output signals: each
// conversion reads exactly its value class (and its kinds), every other value
// raises the conversion's message, and pointers are shared, never copied.

#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics/Signals/Acceleration3DValue.h>
#include <kelvo/Physics/Signals/AngleValue.h>
#include <kelvo/Physics/Signals/AngularAcceleration3DValue.h>
#include <kelvo/Physics/Signals/AngularVelocity1DValue.h>
#include <kelvo/Physics/Signals/AngularVelocity3DValue.h>
#include <kelvo/Physics/Signals/BoolInputSignal.h>
#include <kelvo/Physics/Signals/BoolValue.h>
#include <kelvo/Physics/Signals/DistanceValue.h>
#include <kelvo/Physics/Signals/Force1DValue.h>
#include <kelvo/Physics/Signals/Force3DValue.h>
#include <kelvo/Physics/Signals/FractionValue.h>
#include <kelvo/Physics/Signals/IntInputSignal.h>
#include <kelvo/Physics/Signals/IntValue.h>
#include <kelvo/Physics/Signals/Output.h>
#include <kelvo/Physics/Signals/Position3DValue.h>
#include <kelvo/Physics/Signals/RPYvalue.h>
#include <kelvo/Physics/Signals/RealInputSignal.h>
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Physics/Signals/Torque1DInput.h>
#include <kelvo/Physics/Signals/Torque1DValue.h>
#include <kelvo/Physics/Signals/Torque3DValue.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Physics/Signals/Vec3InputSignal.h>
#include <kelvo/Physics/Signals/Vec3Value.h>
#include <kelvo/Physics/Signals/Velocity1DValue.h>
#include <kelvo/Physics/Signals/Velocity3DValue.h>

#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestSupport.h"

namespace {

using namespace PhysicsTest;
using namespace Kelvo::Physics::Signals;
using Kelvo::Math::Vec3;
using SignalPtr = std::shared_ptr<ValueOutputSignal>;
using OutputPtr = std::shared_ptr<Output>;

// The one vector used by every vector factory and as their expected quantity, so the value each
// factory stores and the expected Any refer to the same object.
const std::shared_ptr<Vec3> kVector = std::make_shared<Vec3>();

// These overloads wrap each conversion's result type in an Any, so every conversion fits one
// std::function returning Any. The Vec3 pointer is upcast to ObjectPtr.
Any anyOf(double v) { return Any(v); }
Any anyOf(bool v) { return Any(v); }
Any anyOf(std::int64_t v) { return Any(v); }
Any anyOf(const std::shared_ptr<Vec3>& v) { return Any(ObjectPtr(v)); }

// The factories named from a value kind: the value class they make, its type
// name, and the quantity they are given.
struct Factory {
    // The factory's name, used only as the trace label.
    const char* name;
    // The short class name. The test prefixes it with the namespace and compares it with the made
    // value's type.
    const char* value_class;
    // Builds the signal around the given port. The value argument is fixed inside each lambda.
    std::function<SignalPtr(const OutputPtr&)> make;
    // The argument wrapped as the matching conversion's result would be, e.g. Any(0.5) for
    // from_angle(0.5).
    Any quantity;
};

// The table is built once, on the first call, as a function-local static, so kVector is already
// set when the lambdas and quantities capture it.
const std::vector<Factory>& factories() {
    static const std::vector<Factory> all = {
        {"from_angle", "AngleValue", [](auto s) { return ValueOutputSignal::from_angle(0.5, s); }, Any(0.5)},
        {"from_angular_velocity_1d", "AngularVelocity1DValue",
         [](auto s) { return ValueOutputSignal::from_angular_velocity_1d(1.5, s); }, Any(1.5)},
        {"from_distance", "DistanceValue", [](auto s) { return ValueOutputSignal::from_distance(2.5, s); }, Any(2.5)},
        {"from_force_1d", "Force1DValue", [](auto s) { return ValueOutputSignal::from_force_1d(3.5, s); }, Any(3.5)},
        {"from_velocity_1d", "Velocity1DValue", [](auto s) { return ValueOutputSignal::from_velocity_1d(4.5, s); },
         Any(4.5)},
        {"from_torque_1d", "Torque1DValue", [](auto s) { return ValueOutputSignal::from_torque_1d(5.5, s); }, Any(5.5)},
        {"from_fraction", "FractionValue", [](auto s) { return ValueOutputSignal::from_fraction(0.25, s); }, Any(0.25)},
        {"from_acceleration_3d", "Acceleration3DValue",
         [](auto s) { return ValueOutputSignal::from_acceleration_3d(kVector, s); }, anyOf(kVector)},
        {"from_angular_acceleration_3d", "AngularAcceleration3DValue",
         [](auto s) { return ValueOutputSignal::from_angular_acceleration_3d(kVector, s); }, anyOf(kVector)},
        {"from_angular_velocity_3d", "AngularVelocity3DValue",
         [](auto s) { return ValueOutputSignal::from_angular_velocity_3d(kVector, s); }, anyOf(kVector)},
        {"from_force_3d", "Force3DValue", [](auto s) { return ValueOutputSignal::from_force_3d(kVector, s); },
         anyOf(kVector)},
        {"from_torque_3d", "Torque3DValue", [](auto s) { return ValueOutputSignal::from_torque_3d(kVector, s); },
         anyOf(kVector)},
        {"from_velocity_3d", "Velocity3DValue", [](auto s) { return ValueOutputSignal::from_velocity_3d(kVector, s); },
         anyOf(kVector)},
        {"from_position_3d", "Position3DValue", [](auto s) { return ValueOutputSignal::from_position_3d(kVector, s); },
         anyOf(kVector)},
        {"from_rpy", "RPYvalue", [](auto s) { return ValueOutputSignal::from_rpy(kVector, s); }, anyOf(kVector)},
        {"from_int", "IntValue", [](auto s) { return ValueOutputSignal::from_int(3, s); }, Any(std::int64_t{3})},
        {"from_bool", "BoolValue", [](auto s) { return ValueOutputSignal::from_bool(true, s); }, Any(true)},
    };
    return all;
}

// The conversions: the value class each tests against and a call giving its result as an Any.
struct Conversion {
    // The short class name the conversion accepts. It also forms the expected error message.
    const char* value_class;
    std::function<Any(const ValueOutputSignal&)> read;
};

// Order matters here: the empty-value test takes index 2 as the AngleValue conversion.
const std::vector<Conversion>& conversions() {
    static const std::vector<Conversion> all = {
        {"RealValue", [](const auto& s) { return anyOf(s.as_real()); }},
        {"Vec3Value", [](const auto& s) { return anyOf(s.as_vec3()); }},
        {"AngleValue", [](const auto& s) { return anyOf(s.as_angle()); }},
        {"AngularVelocity1DValue", [](const auto& s) { return anyOf(s.as_angular_velocity_1d()); }},
        {"DistanceValue", [](const auto& s) { return anyOf(s.as_distance()); }},
        {"Force1DValue", [](const auto& s) { return anyOf(s.as_force_1d()); }},
        {"Velocity1DValue", [](const auto& s) { return anyOf(s.as_velocity_1d()); }},
        {"Torque1DValue", [](const auto& s) { return anyOf(s.as_torque_1d()); }},
        {"Acceleration3DValue", [](const auto& s) { return anyOf(s.as_acceleration_3d()); }},
        {"AngularAcceleration3DValue", [](const auto& s) { return anyOf(s.as_angular_acceleration_3d()); }},
        {"AngularVelocity3DValue", [](const auto& s) { return anyOf(s.as_angular_velocity_3d()); }},
        {"Force3DValue", [](const auto& s) { return anyOf(s.as_force_3d()); }},
        {"Torque3DValue", [](const auto& s) { return anyOf(s.as_torque_3d()); }},
        {"Velocity3DValue", [](const auto& s) { return anyOf(s.as_velocity_3d()); }},
        {"Position3DValue", [](const auto& s) { return anyOf(s.as_position_3d()); }},
        {"RPYvalue", [](const auto& s) { return anyOf(s.as_rpy()); }},
        {"IntValue", [](const auto& s) { return anyOf(s.as_int()); }},
        {"BoolValue", [](const auto& s) { return anyOf(s.as_bool()); }},
        {"FractionValue", [](const auto& s) { return anyOf(s.as_fraction()); }},
    };
    return all;
}

// Runs the read and returns either the runtime_error message or "read". A conversion that succeeds
// where it should raise then shows up as "read" in the failure output.
std::string conversionOutcome(const Conversion& conversion, const ValueOutputSignal& signal) {
    try {
        conversion.read(signal);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "read";
}

// For every factory, the test checks the made signal and then tries all conversions against it.
TEST(ValueOutputSignalFactories, EachConversionReadsItsKindAndItsBaseOnly) {
    const auto port = std::make_shared<Output>();
    for (const auto& factory : factories()) {
        SCOPED_TRACE(factory.name);
        const SignalPtr signal = factory.make(port);
        ASSERT_NE(signal, nullptr);
        EXPECT_EQ(signal->source(), port);
        ASSERT_NE(signal->value(), nullptr);
        // getTypeList ends with the most derived class, so its last entry names the value class
        // the factory actually made.
        const std::string made = signal->value()->getTypeList().back();
        EXPECT_EQ(made, std::string("Kelvo::Physics::Signals::") + factory.value_class);
        // Whether the made value derives from RealValue or Vec3Value decides which base conversion
        // must also read it. The signal's is_real must agree with the RealValue cast.
        const bool real = std::dynamic_pointer_cast<RealValue>(signal->value()) != nullptr;
        const bool vector = std::dynamic_pointer_cast<Vec3Value>(signal->value()) != nullptr;
        EXPECT_EQ(signal->is_real(), real);
        // A freshly made signal has no name and is not initialized.
        EXPECT_EQ(signal->getName(), "");
        EXPECT_FALSE(signal->isInitialized());

        for (const auto& conversion : conversions()) {
            const std::string tested = conversion.value_class;
            // A conversion must read when it names the made class or one of its bases. For
            // example, from_force_3d makes a Vec3Value subclass, so both the Force3DValue and
            // Vec3Value conversions must read it and all others must raise.
            const bool passes = tested == factory.value_class || (real && tested == "RealValue") ||
                                (vector && tested == "Vec3Value");
            SCOPED_TRACE(tested);
            if (passes) {
                // The read result is compared with the factory's quantity. For vector factories
                // that quantity is the shared kVector.
                EXPECT_TRUE(conversion.read(*signal).equal(factory.quantity));
            } else {
                // Every refusal uses one message built from the tested class name, e.g. "Value is
                // not a Physics::Signals::DistanceValue!".
                EXPECT_EQ(conversionOutcome(conversion, *signal), "Value is not a Physics::Signals::" + tested + "!");
            }
        }
    }
}

TEST(ValueOutputSignalFactories, EmptyValueOrSourceIsKeptAndEveryConversionRaises) {
    // create takes the value and the source as given, nulls included, with no kind check.
    const SignalPtr signal = ValueOutputSignal::create(nullptr, nullptr);
    EXPECT_EQ(signal->value(), nullptr);
    EXPECT_EQ(signal->source(), nullptr);
    EXPECT_FALSE(signal->is_real());
    // With no value every conversion raises, the base ones included.
    for (const auto& conversion : conversions()) {
        EXPECT_EQ(conversionOutcome(conversion, *signal),
                  std::string("Value is not a Physics::Signals::") + conversion.value_class + "!");
    }
    // A plain RealValue reaches a signal through create only; the kind-neutral conversion reads it.
    auto plain = std::make_shared<RealValue>();
    plain->setDynamic("value", Any(7.0));
    const SignalPtr holding = ValueOutputSignal::create(plain, nullptr);
    EXPECT_EQ(holding->as_real(), 7.0);
    EXPECT_TRUE(holding->is_real());
    // Index 2 is the AngleValue conversion. A plain RealValue passes the base check but fails
    // every kind check.
    EXPECT_EQ(conversionOutcome(conversions()[2], *holding), "Value is not a Physics::Signals::AngleValue!");
}

TEST(ValueOutputSignalFactories, VectorsAreSharedAndMayBeEmpty) {
    const auto v = std::make_shared<Vec3>();
    const SignalPtr position = ValueOutputSignal::from_position_3d(v, nullptr);
    EXPECT_EQ(position->as_position_3d(), v);
    EXPECT_EQ(position->as_vec3(), v);
    // A change made through v shows through the signal, so the signal holds the same vector and
    // not a copy of it.
    v->setDynamic("z", Any(4.0));
    EXPECT_EQ(position->as_vec3()->z(), 4.0);

    // A null vector is accepted. Both the kind conversion and as_vec3 return null here instead of
    // raising.
    const SignalPtr empty = ValueOutputSignal::from_velocity_3d(nullptr, nullptr);
    EXPECT_EQ(empty->as_velocity_3d(), nullptr);
    EXPECT_EQ(empty->as_vec3(), nullptr);
    // is_real stays false because the value is a vector value, even though its vector is empty.
    EXPECT_FALSE(empty->is_real());
}

TEST(ValueFactories, EachValueClassHoldsItsArgument) {
    const auto v = std::make_shared<Vec3>();
    EXPECT_EQ(AngleValue::create(0.5)->value(), 0.5);
    EXPECT_EQ(AngularVelocity1DValue::create(1.5)->value(), 1.5);
    EXPECT_EQ(DistanceValue::create(2.5)->value(), 2.5);
    EXPECT_EQ(Force1DValue::create(3.5)->value(), 3.5);
    EXPECT_EQ(FractionValue::create(0.25)->value(), 0.25);
    EXPECT_EQ(Torque1DValue::create(-1.0)->value(), -1.0);
    EXPECT_EQ(Velocity1DValue::create(9.0)->value(), 9.0);
    EXPECT_TRUE(BoolValue::create(true)->value());
    EXPECT_EQ(IntValue::create(-7)->value(), -7);
    // Each vector class is held through its Vec3Value base and must return the same pointer v. The
    // streamed type name identifies a failing class.
    for (const auto& value : std::vector<std::shared_ptr<Vec3Value>>{
             Acceleration3DValue::create(v), AngularAcceleration3DValue::create(v), AngularVelocity3DValue::create(v),
             Force3DValue::create(v), Position3DValue::create(v), RPYvalue::create(v), Torque3DValue::create(v),
             Velocity3DValue::create(v)}) {
        EXPECT_EQ(value->value(), v) << value->getTypeList().back();
    }
    // A null vector is kept as null.
    EXPECT_EQ(Force3DValue::create(nullptr)->value(), nullptr);
}

TEST(InputSignalFactories, SignalsHoldTheirValueAndShareTheirTarget) {
    const auto port = std::make_shared<Torque1DInput>();
    const auto real = RealInputSignal::create(1.5, port);
    EXPECT_EQ(real->value(), 1.5);
    // The target is the same port object, whether read through the typed getter or through
    // getDynamic.
    EXPECT_EQ(real->target(), port);
    EXPECT_EQ(real->getDynamic("target").asObject(), port);
    EXPECT_TRUE(BoolInputSignal::create(true, port)->value());
    EXPECT_EQ(IntInputSignal::create(-3, nullptr)->value(), -3);
    // A null target is accepted and read back as null.
    EXPECT_EQ(IntInputSignal::create(-3, nullptr)->target(), nullptr);
    const auto v = std::make_shared<Vec3>();
    const auto vector = Vec3InputSignal::create(v, port);
    EXPECT_EQ(vector->value(), v);
    EXPECT_EQ(Vec3InputSignal::create(nullptr, port)->value(), nullptr);
    // Signals made by the factories carry an empty uuid.
    EXPECT_TRUE(real->getUuid().empty());
}

}  // namespace
