// Gathering the output signals of a robot's sources into one robot output signal.
#include <kelvo/Physics/Signals/InputOutputType.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Robotics/Signals/RobotOutput.h>
#include <kelvo/Robotics/Signals/RobotOutputSignal.h>
#include <kelvo/Robotics/Signals/Sensor.h>
#include <kelvo/Robotics/Signals/SensorValues.h>

#include <spdlog/spdlog.h>

namespace Kelvo::Robotics::Signals {

namespace {

using Physics::Signals::Output;
using Physics::Signals::OutputSignal;
using Physics::Signals::Value;
using Physics::Signals::ValueOutputSignal;
using SignalList = std::vector<std::shared_ptr<OutputSignal>>;

// Calls `take` with every value signal whose source is named `name`, in signal
// order. Signals without a source match nothing; a matching signal that
// carries no value is logged and skipped.
template <class Take>
void forEachMatching(const SignalList& signals, const std::string& name, Take take) {
    for (const auto& signal : signals) {
        if (!signal) continue;
        const auto source = signal->source();
        if (!source || source->getName() != name) continue;
        const auto value_signal = std::dynamic_pointer_cast<ValueOutputSignal>(signal);
        if (!value_signal) {
            SPDLOG_ERROR("Signal from {} is not a ValueOutputSignal", source->getName());
            continue;
        }
        take(value_signal);
    }
}

// collectSignals keeps whole signals, because RobotOutputSignal::create reads the joint readings
// from them itself. collectValues keeps only each signal's value.
void collectSignals(const SignalList& signals, const std::string& name,
                    std::vector<std::shared_ptr<ValueOutputSignal>>& into) {
    forEachMatching(signals, name, [&](const std::shared_ptr<ValueOutputSignal>& s) { into.push_back(s); });
}

void collectValues(const SignalList& signals, const std::string& name, std::vector<std::shared_ptr<Value>>& into) {
    forEachMatching(signals, name, [&](const std::shared_ptr<ValueOutputSignal>& s) { into.push_back(s->value()); });
}

}  // namespace

// Matches signals to sources by name. Joint sources are sorted by type into angle, angular
// velocity and torque lists. Object sources add their values, and each sensor gathers the values
// of its outputs. The lists then go to RobotOutputSignal::create with `output` as its source.
std::shared_ptr<OutputSignal> RobotOutput::process(const std::shared_ptr<Output>& output,
                                                   const SignalList& signals) const {
    // Supplies the type codes compared against each joint source's type.
    const Physics::Signals::InputOutputType types;
    std::vector<std::shared_ptr<ValueOutputSignal>> angles;
    std::vector<std::shared_ptr<ValueOutputSignal>> angular_velocities;
    std::vector<std::shared_ptr<ValueOutputSignal>> torques;
    std::vector<std::shared_ptr<Value>> object_values;
    std::vector<std::shared_ptr<SensorValues>> sensor_values;

    // Each list grows source by source in joint_sources_ order, and by signal order within one
    // source. For example, sources j1 and j2 give j1's signals first.
    for (const auto& source : joint_sources_) {
        if (!source) continue;
        const std::int64_t type = source->type();
        if (type == types.Angle()) {
            collectSignals(signals, source->getName(), angles);
        } else if (type == types.AngularVelocity1D()) {
            collectSignals(signals, source->getName(), angular_velocities);
        } else if (type == types.Torque1D()) {
            collectSignals(signals, source->getName(), torques);
        } else {
            // A joint source of any other type is logged and adds nothing to any list.
            SPDLOG_ERROR("Unsupported named source {} in RobotOutput {}", source->getName(), getName());
        }
    }
    for (const auto& source : object_sources_) {
        if (source) collectValues(signals, source->getName(), object_values);
    }
    // One result per sensor, also for an empty sensor element, so that results
    // stay aligned with the robot output's sensors.
    for (const auto& sensor : sensors_) {
        std::vector<std::shared_ptr<Value>> values;
        std::string name;
        if (sensor) {
            for (const auto& sensor_output : sensor->outputs_) {
                if (sensor_output) collectValues(signals, sensor_output->getName(), values);
            }
            // The label is reference_id_ when set, otherwise the sensor's name. An empty sensor
            // element gets an empty name and no values.
            name = sensor->reference_id_.empty() ? sensor->getName() : sensor->reference_id_;
        }
        sensor_values.push_back(SensorValues::create(name, values));
    }
    // forEachMatching passes on only non-null signals, so the empty-element check in create never
    // triggers for these lists.
    return RobotOutputSignal::create(angles, angular_velocities, torques, object_values, sensor_values, output);
}

}  // namespace Kelvo::Robotics::Signals
