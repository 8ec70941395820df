// Static factories of the robot signal classes. The objects they make are new,
// unnamed and not initialised; pointer arguments are shared, never copied.
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Robotics/Signals/RobotInputSignal.h>
#include <kelvo/Robotics/Signals/RobotOutputSignal.h>
#include <kelvo/Robotics/Signals/SensorValues.h>

#include <stdexcept>
#include <string>

namespace Kelvo::Robotics::Signals {

namespace {

using Physics::Signals::ValueOutputSignal;

// Reads one joint reading per signal with `convert`; an empty element (None in
// Python) has no value to read and is refused with the argument's name.
template <class Convert>
void appendReadings(std::vector<double>& out, const std::vector<std::shared_ptr<ValueOutputSignal>>& signals,
                    const char* argument, Convert convert) {
    // Readings are appended in signal order. When an empty element throws, the partly filled
    // signal is never returned from create.
    for (const auto& signal : signals) {
        if (!signal) {
            throw std::runtime_error(std::string("RobotOutputSignal::create: argument '") + argument +
                                     "' holds an empty element (None); a Kelvo::Physics::Signals::"
                                     "ValueOutputSignal is required");
        }
        out.push_back(convert(*signal));
    }
}

}  // namespace

// Each double is wrapped in its own new RealValue, in order, so values_ matches `values` one to
// one; control_events is copied whole.
std::shared_ptr<RobotInputSignal> RobotInputSignal::create(const std::vector<double>& values,
                                                           const std::vector<bool>& control_events,
                                                           const std::shared_ptr<Physics::Signals::Input>& target) {
    auto signal = std::make_shared<RobotInputSignal>();
    signal->target_ = target;
    signal->values_.reserve(values.size());
    for (const double v : values) {
        auto value = std::make_shared<Physics::Signals::RealValue>();
        // The number is stored as the dynamic field "value" of the new RealValue.
        value->setDynamic("value", Core::Any(v));
        signal->values_.push_back(std::move(value));
    }
    signal->control_events_ = control_events;
    return signal;
}

// Unlike create, this takes ready-made RealValue objects and shares them. Null elements are kept,
// and RobotInput::process treats any of them as a mismatch and drops every value signal.
std::shared_ptr<RobotInputSignal> RobotInputSignal::from_values(
    const std::vector<std::shared_ptr<Physics::Signals::RealValue>>& values, const std::vector<bool>& control_events,
    const std::shared_ptr<Physics::Signals::Input>& target) {
    auto signal = std::make_shared<RobotInputSignal>();
    signal->target_ = target;
    signal->values_ = values;
    signal->control_events_ = control_events;
    return signal;
}

std::shared_ptr<RobotOutputSignal> RobotOutputSignal::create(
    const std::vector<std::shared_ptr<ValueOutputSignal>>& source_angle_signals,
    const std::vector<std::shared_ptr<ValueOutputSignal>>& source_angular_velocity_signals,
    const std::vector<std::shared_ptr<ValueOutputSignal>>& source_torque_signals,
    const std::vector<std::shared_ptr<Physics::Signals::Value>>& object_values,
    const std::vector<std::shared_ptr<SensorValues>>& sensor_values,
    const std::shared_ptr<Physics::Signals::Output>& source) {
    // Angles, angular velocities and torques are converted in that order, so the first empty
    // element met decides which argument name the exception reports.
    auto signal = std::make_shared<RobotOutputSignal>();
    signal->source_ = source;
    appendReadings(signal->angles_, source_angle_signals, "source_angle_signals",
                   [](const ValueOutputSignal& s) { return s.as_angle(); });
    appendReadings(signal->angular_velocities_, source_angular_velocity_signals, "source_angular_velocity_signals",
                   [](const ValueOutputSignal& s) { return s.as_angular_velocity_1d(); });
    appendReadings(signal->torques_, source_torque_signals, "source_torque_signals",
                   [](const ValueOutputSignal& s) { return s.as_torque_1d(); });
    // Object and sensor values are stored as given, empty elements included, with no conversion.
    signal->object_values_ = object_values;
    signal->sensor_values_ = sensor_values;
    return signal;
}

// The name may be empty, as RobotOutput passes for an empty sensor element; the values vector is
// stored as given.
std::shared_ptr<SensorValues> SensorValues::create(
    const std::string& name, const std::vector<std::shared_ptr<Physics::Signals::Value>>& values) {
    auto result = std::make_shared<SensorValues>();
    result->name_ = name;
    result->values_ = values;
    return result;
}

}  // namespace Kelvo::Robotics::Signals
