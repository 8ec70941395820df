// The factories of the input and output signals, and the typed conversions that
// read the value of an output signal back. Pointer arguments are stored as
// given (possibly empty) and shared with the caller, never copied.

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
#include <kelvo/Physics/Signals/Input.h>
#include <kelvo/Physics/Signals/IntInputSignal.h>
#include <kelvo/Physics/Signals/IntValue.h>
#include <kelvo/Physics/Signals/Output.h>
#include <kelvo/Physics/Signals/Position3DValue.h>
#include <kelvo/Physics/Signals/RPYvalue.h>
#include <kelvo/Physics/Signals/RealInputSignal.h>
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Physics/Signals/Torque1DValue.h>
#include <kelvo/Physics/Signals/Torque3DValue.h>
#include <kelvo/Physics/Signals/Value.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Physics/Signals/Vec3InputSignal.h>
#include <kelvo/Physics/Signals/Vec3Value.h>
#include <kelvo/Physics/Signals/Velocity1DValue.h>
#include <kelvo/Physics/Signals/Velocity3DValue.h>

#include "SignalsDetail.h"

namespace Kelvo::Physics::Signals {

namespace {

// Shared by the four input-signal factories. It default-constructs S and then writes value_ and
// target_ directly, so S needs only those two fields and a default constructor. Neither argument
// is checked.
template <class S, class T>
std::shared_ptr<S> makeInputSignal(T value, const std::shared_ptr<Input>& target) {
    auto signal = std::make_shared<S>();
    signal->value_ = std::move(value);
    signal->target_ = target;
    return signal;
}

}  // namespace

// The input-signal factories differ only in the value type they store: bool, 64-bit integer,
// double or Vec3 pointer.
std::shared_ptr<BoolInputSignal> BoolInputSignal::create(bool value, const std::shared_ptr<Input>& target) {
    return makeInputSignal<BoolInputSignal>(value, target);
}

// The full std::int64_t range is kept; nothing narrows the value.
std::shared_ptr<IntInputSignal> IntInputSignal::create(std::int64_t value, const std::shared_ptr<Input>& target) {
    return makeInputSignal<IntInputSignal>(value, target);
}

std::shared_ptr<RealInputSignal> RealInputSignal::create(double value, const std::shared_ptr<Input>& target) {
    // The double is stored as given, NaN and infinities included.
    return makeInputSignal<RealInputSignal>(value, target);
}

std::shared_ptr<Vec3InputSignal> Vec3InputSignal::create(const std::shared_ptr<Math::Vec3>& value,
                                                         const std::shared_ptr<Input>& target) {
    return makeInputSignal<Vec3InputSignal>(value, target);
}

// This is the base factory that every from_* goes through. Neither v nor source is checked. With
// an empty v, is_real returns false and each as_* throws its "Value is not a ...!" error, because
// a dynamic_pointer_cast of an empty pointer is empty.
std::shared_ptr<ValueOutputSignal> ValueOutputSignal::create(const std::shared_ptr<Value>& v,
                                                             const std::shared_ptr<Output>& source) {
    auto signal = std::make_shared<ValueOutputSignal>();
    signal->value_ = v;
    // source_ is stored as given and may be empty.
    signal->source_ = source;
    return signal;
}

// Each from_* wraps the argument in one value class and passes it to create, and that class is the
// only record of the kind. An as_* succeeds only when the stored object is its named class or
// derives from it. For example, from_angle(1.5, src)->as_angle() returns 1.5.
std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_angle(double v, const std::shared_ptr<Output>& source) {
    return create(AngleValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_angular_velocity_1d(double v,
                                                                               const std::shared_ptr<Output>& source) {
    return create(AngularVelocity1DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_distance(double v, const std::shared_ptr<Output>& source) {
    return create(DistanceValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_force_1d(double v, const std::shared_ptr<Output>& source) {
    return create(Force1DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_velocity_1d(double v,
                                                                       const std::shared_ptr<Output>& source) {
    return create(Velocity1DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_torque_1d(double v, const std::shared_ptr<Output>& source) {
    return create(Torque1DValue::create(v), source);
}

// The 3D factories take the vector pointer without checking it, so an empty pointer is wrapped as
// well.
std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_acceleration_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                           const std::shared_ptr<Output>& source) {
    return create(Acceleration3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_angular_acceleration_3d(
    const std::shared_ptr<Math::Vec3>& v, const std::shared_ptr<Output>& source) {
    return create(AngularAcceleration3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_angular_velocity_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                               const std::shared_ptr<Output>& source) {
    return create(AngularVelocity3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_force_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                    const std::shared_ptr<Output>& source) {
    return create(Force3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_torque_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                     const std::shared_ptr<Output>& source) {
    return create(Torque3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_velocity_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                       const std::shared_ptr<Output>& source) {
    return create(Velocity3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_position_3d(const std::shared_ptr<Math::Vec3>& v,
                                                                       const std::shared_ptr<Output>& source) {
    return create(Position3DValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_rpy(const std::shared_ptr<Math::Vec3>& v,
                                                               const std::shared_ptr<Output>& source) {
    // The vector is stored as given; nothing here reorders or converts its three components.
    return create(RPYvalue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_int(std::int64_t v, const std::shared_ptr<Output>& source) {
    return create(IntValue::create(v), source);
}

std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_bool(bool v, const std::shared_ptr<Output>& source) {
    return create(BoolValue::create(v), source);
}

// The double is stored with no clamp, so any range check is left to the caller.
std::shared_ptr<ValueOutputSignal> ValueOutputSignal::from_fraction(double v, const std::shared_ptr<Output>& source) {
    return create(FractionValue::create(v), source);
}

// True only when value_ is non-empty and its object is a RealValue or derives from one. An empty
// value_ gives false instead of throwing.
bool ValueOutputSignal::is_real() const { return std::dynamic_pointer_cast<RealValue>(value_) != nullptr; }

// Each as_* goes through valueAs, which does a dynamic_pointer_cast to the named class. It returns
// that object's value() on success and otherwise throws std::runtime_error. The string argument
// only builds the message, e.g. "Value is not a Physics::Signals::RealValue!".
double ValueOutputSignal::as_real() const { return Detail::valueAs<RealValue>(value_, "Physics::Signals::RealValue"); }

// The vector readers return whatever value() gives. An empty pointer stored at creation passes
// through valueAs without a check.
std::shared_ptr<Math::Vec3> ValueOutputSignal::as_vec3() const {
    return Detail::valueAs<Vec3Value>(value_, "Physics::Signals::Vec3Value");
}

// The check is on the class, not on the number, so a reader accepts only a value built by its
// matching factory or a subclass of its class.
double ValueOutputSignal::as_angle() const {
    return Detail::valueAs<AngleValue>(value_, "Physics::Signals::AngleValue");
}

double ValueOutputSignal::as_angular_velocity_1d() const {
    return Detail::valueAs<AngularVelocity1DValue>(value_, "Physics::Signals::AngularVelocity1DValue");
}

double ValueOutputSignal::as_distance() const {
    return Detail::valueAs<DistanceValue>(value_, "Physics::Signals::DistanceValue");
}

double ValueOutputSignal::as_force_1d() const {
    return Detail::valueAs<Force1DValue>(value_, "Physics::Signals::Force1DValue");
}

double ValueOutputSignal::as_velocity_1d() const {
    return Detail::valueAs<Velocity1DValue>(value_, "Physics::Signals::Velocity1DValue");
}

double ValueOutputSignal::as_torque_1d() const {
    return Detail::valueAs<Torque1DValue>(value_, "Physics::Signals::Torque1DValue");
}

// The 3D readers differ only in class. A vector stored by from_force_3d is read back by
// as_force_3d, and by another reader only if the value classes derive from one another.
std::shared_ptr<Math::Vec3> ValueOutputSignal::as_acceleration_3d() const {
    return Detail::valueAs<Acceleration3DValue>(value_, "Physics::Signals::Acceleration3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_angular_acceleration_3d() const {
    return Detail::valueAs<AngularAcceleration3DValue>(value_, "Physics::Signals::AngularAcceleration3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_angular_velocity_3d() const {
    return Detail::valueAs<AngularVelocity3DValue>(value_, "Physics::Signals::AngularVelocity3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_force_3d() const {
    return Detail::valueAs<Force3DValue>(value_, "Physics::Signals::Force3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_torque_3d() const {
    return Detail::valueAs<Torque3DValue>(value_, "Physics::Signals::Torque3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_velocity_3d() const {
    return Detail::valueAs<Velocity3DValue>(value_, "Physics::Signals::Velocity3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_position_3d() const {
    return Detail::valueAs<Position3DValue>(value_, "Physics::Signals::Position3DValue");
}

std::shared_ptr<Math::Vec3> ValueOutputSignal::as_rpy() const {
    return Detail::valueAs<RPYvalue>(value_, "Physics::Signals::RPYvalue");
}

std::int64_t ValueOutputSignal::as_int() const {
    return Detail::valueAs<IntValue>(value_, "Physics::Signals::IntValue");
}

bool ValueOutputSignal::as_bool() const { return Detail::valueAs<BoolValue>(value_, "Physics::Signals::BoolValue"); }

// The message string must name the same class as the template argument, or the error will point at
// the wrong class.
double ValueOutputSignal::as_fraction() const {
    return Detail::valueAs<FractionValue>(value_, "Physics::Signals::FractionValue");
}

}  // namespace Kelvo::Physics::Signals
