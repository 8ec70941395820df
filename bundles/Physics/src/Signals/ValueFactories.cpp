// The static factories of the value classes: a new value object holding the
// given number, flag or vector. A vector is shared with the caller, never copied.

#include <kelvo/Physics/Signals/Acceleration3DValue.h>
#include <kelvo/Physics/Signals/AngleValue.h>
#include <kelvo/Physics/Signals/AngularAcceleration3DValue.h>
#include <kelvo/Physics/Signals/AngularVelocity1DValue.h>
#include <kelvo/Physics/Signals/AngularVelocity3DValue.h>
#include <kelvo/Physics/Signals/BoolValue.h>
#include <kelvo/Physics/Signals/DistanceValue.h>
#include <kelvo/Physics/Signals/Force1DValue.h>
#include <kelvo/Physics/Signals/Force3DValue.h>
#include <kelvo/Physics/Signals/FractionValue.h>
#include <kelvo/Physics/Signals/IntValue.h>
#include <kelvo/Physics/Signals/Position3DValue.h>
#include <kelvo/Physics/Signals/RPYvalue.h>
#include <kelvo/Physics/Signals/Torque1DValue.h>
#include <kelvo/Physics/Signals/Torque3DValue.h>
#include <kelvo/Physics/Signals/Velocity1DValue.h>
#include <kelvo/Physics/Signals/Velocity3DValue.h>

#include "SignalsDetail.h"

namespace Kelvo::Physics::Signals {

// Every create here forwards to Detail::makeValue, which default-constructs the class and assigns
// value_ with no check, clamp or wrap. AngleValue::create(7.0) therefore holds 7.0.
std::shared_ptr<AngleValue> AngleValue::create(double value) { return Detail::makeValue<AngleValue>(value); }

// NaN and infinite doubles also pass through unchanged, since makeValue only assigns.
std::shared_ptr<AngularVelocity1DValue> AngularVelocity1DValue::create(double value) {
    return Detail::makeValue<AngularVelocity1DValue>(value);
}

std::shared_ptr<DistanceValue> DistanceValue::create(double value) { return Detail::makeValue<DistanceValue>(value); }

std::shared_ptr<Force1DValue> Force1DValue::create(double value) { return Detail::makeValue<Force1DValue>(value); }

// Also stored as given, so values such as 1.5 or −0.2 are kept unchanged.
std::shared_ptr<FractionValue> FractionValue::create(double value) { return Detail::makeValue<FractionValue>(value); }

std::shared_ptr<Torque1DValue> Torque1DValue::create(double value) { return Detail::makeValue<Torque1DValue>(value); }

std::shared_ptr<Velocity1DValue> Velocity1DValue::create(double value) {
    return Detail::makeValue<Velocity1DValue>(value);
}

// The flag and the integer are stored unchanged, and the integer keeps the full std::int64_t
// range.
std::shared_ptr<BoolValue> BoolValue::create(bool value) { return Detail::makeValue<BoolValue>(value); }

std::shared_ptr<IntValue> IntValue::create(std::int64_t value) { return Detail::makeValue<IntValue>(value); }

// The 3D factories accept an empty pointer without complaint, and the value then holds that empty
// pointer.
std::shared_ptr<Acceleration3DValue> Acceleration3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<Acceleration3DValue>(value);
}

std::shared_ptr<AngularAcceleration3DValue> AngularAcceleration3DValue::create(
    const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<AngularAcceleration3DValue>(value);
}

std::shared_ptr<AngularVelocity3DValue> AngularVelocity3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<AngularVelocity3DValue>(value);
}

std::shared_ptr<Force3DValue> Force3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<Force3DValue>(value);
}

std::shared_ptr<Position3DValue> Position3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<Position3DValue>(value);
}

// The three components are not reordered or converted; the stored vector is whatever the caller
// passed.
std::shared_ptr<RPYvalue> RPYvalue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<RPYvalue>(value);
}

std::shared_ptr<Torque3DValue> Torque3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<Torque3DValue>(value);
}

std::shared_ptr<Velocity3DValue> Velocity3DValue::create(const std::shared_ptr<Math::Vec3>& value) {
    return Detail::makeValue<Velocity3DValue>(value);
}

}  // namespace Kelvo::Physics::Signals
