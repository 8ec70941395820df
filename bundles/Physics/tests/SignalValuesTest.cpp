// Signal values and signals: the port codes, vector sharing, and the value
// fields that accept only their class.

#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics/Signals/AngleValue.h>
#include <kelvo/Physics/Signals/BoolInputSignal.h>
#include <kelvo/Physics/Signals/BoolValue.h>
#include <kelvo/Physics/Signals/Force3DValue.h>
#include <kelvo/Physics/Signals/InputOutputType.h>
#include <kelvo/Physics/Signals/IntValue.h>
#include <kelvo/Physics/Signals/Output.h>
#include <kelvo/Physics/Signals/RealInputSignal.h>
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Physics/Signals/Torque1DInput.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Physics/Signals/Vec3InputSignal.h>
#include <kelvo/Physics/Signals/Vec3Value.h>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace {

using namespace PhysicsTest;
using namespace Kelvo::Physics::Signals;

// The codes are listed in name order, not by value. For example, Position1D is 1 but comes after
// Percentage.
TEST(InputOutputType, AFreshObjectHoldsTheCodesListedByName) {
    const auto codes = std::make_shared<InputOutputType>();
    const std::vector<std::pair<std::string, std::int64_t>> expected = {{"Acceleration3D", 13},
                                                                        {"Angle", 4},
                                                                        {"AngularAcceleration3D", 14},
                                                                        {"AngularVelocity1D", 7},
                                                                        {"AngularVelocity3D", 8},
                                                                        {"Boolean", 15},
                                                                        {"Composite", 17},
                                                                        {"Force1D", 11},
                                                                        {"Force3D", 12},
                                                                        {"Integer", 18},
                                                                        {"Percentage", 16},
                                                                        {"Position1D", 1},
                                                                        {"Position3D", 2},
                                                                        {"RPY", 3},
                                                                        {"Torque1D", 9},
                                                                        {"Torque3D", 10},
                                                                        {"Velocity1D", 5},
                                                                        {"Velocity3D", 6}};
    Kelvo::Core::EntryVector entries;
    codes->extractEntriesTo(entries);
    // Exactly eighteen entries are expected, so any added or removed code fails here before the
    // per-entry checks run.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].first, expected[i].first);
        // The streamed name tells which code's value differs.
        EXPECT_TRUE(entries[i].second.equal(Any(expected[i].second))) << expected[i].first;
    }
    EXPECT_EQ(codes->Angle(), 4);
    EXPECT_EQ(codes->Integer(), 18);
}

TEST(InputOutputType, CodesAreOrdinaryIntFields) {
    auto codes = std::make_shared<InputOutputType>();
    // RPY takes any Int, here 7, which is also AngularVelocity1D's code. Nothing here keeps the
    // codes distinct.
    codes->setDynamic("RPY", Any(std::int64_t{7}));
    EXPECT_EQ(codes->RPY(), 7);
    EXPECT_EQ(codes->getDynamic("RPY").asInt(), 7);
    // A double is refused even when it is integral, and the earlier 7 is kept.
    EXPECT_EQ(thrownBy([&] { codes->setDynamic("RPY", Any(7.0)); }), "Any does not represent an Int");
    EXPECT_EQ(codes->RPY(), 7);
    // Another object is not affected.
    EXPECT_EQ(std::make_shared<InputOutputType>()->RPY(), 3);
}

TEST(SignalValues, ScalarValuesTakeTheirKindOnly) {
    auto angle = std::make_shared<AngleValue>();
    // An Int is widened when stored in a real field, so 3 reads back as 3.0. The reverse, a double
    // into an Int field, throws.
    angle->setDynamic("value", Any(std::int64_t{3}));
    EXPECT_EQ(angle->value(), 3.0);
    auto flag = std::make_shared<BoolValue>();
    // A Bool field refuses an Int, even a nonzero one.
    EXPECT_EQ(thrownBy([&] { flag->setDynamic("value", Any(std::int64_t{3})); }), "Any does not represent a Bool");
    auto count = std::make_shared<IntValue>();
    EXPECT_EQ(thrownBy([&] { count->setDynamic("value", Any(3.0)); }), "Any does not represent an Int");
    // "Value" is another key.
    auto real = std::make_shared<RealValue>();
    real->setDynamic("Value", Any(1.0));
    // The declared field keeps its default of 0.0, and the new key is listed after it.
    EXPECT_EQ(real->value(), 0.0);
    EXPECT_EQ(entryNames(*real), (std::vector<std::string>{"value", "Value"}));
}

TEST(SignalValues, VectorValuesShareTheirVectorAndRefuseOtherObjects) {
    const auto vector = std::make_shared<Kelvo::Math::Vec3>();
    auto first = std::make_shared<Vec3Value>();
    auto second = std::make_shared<Force3DValue>();
    // Both value objects hold the same vector, so the x set afterwards shows through each of them.
    first->setDynamic("value", Any(ObjectPtr(vector)));
    second->setDynamic("value", Any(ObjectPtr(vector)));
    vector->setDynamic("x", Any(2.0));
    EXPECT_EQ(first->value()->x(), 2.0);
    EXPECT_EQ(second->value(), vector);

    // An object of the wrong class empties the field instead of throwing, so the vector set before
    // is lost.
    second->setDynamic("value", Any(ObjectPtr(std::make_shared<AngleValue>())));
    EXPECT_EQ(second->value(), nullptr);
    EXPECT_TRUE(second->getDynamic("value").isUndefined());
    // The emptied field is still walked, as a null.
    EXPECT_EQ(objectFields(*second), Kelvo::Core::ObjectVector{nullptr});
}

TEST(Signals, ValueAndPortFieldsAcceptTheirClassesOnly) {
    auto output = std::make_shared<ValueOutputSignal>();
    // A fresh output signal lists both fields and walks both of them as nulls.
    EXPECT_EQ(entryNames(*output), (std::vector<std::string>{"source", "value"}));
    EXPECT_EQ(objectFields(*output), Kelvo::Core::ObjectVector(2));
    const auto angle = std::make_shared<AngleValue>();
    output->setDynamic("value", Any(ObjectPtr(angle)));
    EXPECT_EQ(output->value(), angle);
    // A Vec3 is not a signal value, so the field is emptied.
    output->setDynamic("value", Any(ObjectPtr(std::make_shared<Kelvo::Math::Vec3>())));
    EXPECT_EQ(output->value(), nullptr);

    // Any input port is a target, whatever its value kind; an output port is not.
    auto flag = std::make_shared<BoolInputSignal>();
    const auto torque_port = std::make_shared<Torque1DInput>();
    flag->setDynamic("target", Any(ObjectPtr(torque_port)));
    EXPECT_EQ(flag->target(), torque_port);
    // An output port is refused, and the earlier target is dropped.
    flag->setDynamic("target", Any(ObjectPtr(std::make_shared<Output>())));
    EXPECT_EQ(flag->target(), nullptr);
    // The value field throws on a wrong kind, while the port fields empty without a word.
    EXPECT_EQ(thrownBy([&] { flag->setDynamic("value", Any(std::int64_t{1})); }), "Any does not represent a Bool");

    auto real = std::make_shared<RealInputSignal>();
    // Int 2 is taken as the real 2.0.
    real->setDynamic("value", Any(std::int64_t{2}));
    EXPECT_EQ(real->value(), 2.0);

    // A vector input signal walks its target, then its vector.
    auto vector_signal = std::make_shared<Vec3InputSignal>();
    const auto vector = std::make_shared<Kelvo::Math::Vec3>();
    vector_signal->setDynamic("value", Any(ObjectPtr(vector)));
    // The walk visits the target first, null here, and then the vector.
    EXPECT_EQ(objectFields(*vector_signal), (Kelvo::Core::ObjectVector{nullptr, vector}));
}

}  // namespace
