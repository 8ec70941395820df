#pragma once

#include <kelvo/Error.h>
#include <kelvo/ObjectName.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace Kelvo {

// Collects the errors of every phase, in reporting order. Errors are never removed.
class ErrorReporter {
public:
    ErrorReporter() = default;

    // An error of a line that several instances share (a body held by many
    // members, a base of many models) is found once per instance: within the
    // analysis and evaluation of a load it is reported once, as one error
    // with the same code, place and text is one fault. An error with no
    // line of its own says nothing of where it was made: it is kept.
    void reportError(std::shared_ptr<Error> error) {
        if (error && !muted_sources.empty() && muted_sources.count(error->getSourceId()) != 0) {
            return;
        }
        if (error && loads != 0 && error->getLine() > 0 && !reported_places.emplace(placeOf(*error)).second) {
            return;
        }
        errors.push_back(std::move(error));
    }

    // Analysis and evaluation of one load, scoped: starting one forgets what
    // an earlier one reported; scopes may nest.
    class LoadScope {
    public:
        explicit LoadScope(ErrorReporter& reporter) : reporter(reporter) {
            if (reporter.loads++ == 0) {
                reporter.forgetReportedValues();
            }
        }
        ~LoadScope() {
            if (--reporter.loads == 0) {
                reporter.reported_places.clear();
                reporter.muted_sources.clear();
                // The names kept hold the links of the load's objects.
                reporter.object_instances.clear();
            }
        }
        LoadScope(LoadScope const&) = delete;
        LoadScope& operator=(LoadScope const&) = delete;

    private:
        ErrorReporter& reporter;
    };

    // Files whose faults are none of the load under way (those of bundles the
    // loaded model's bundle does not reach, read by an earlier load of the
    // same context): their errors are dropped until the load ends.
    void muteSources(std::unordered_set<std::string> sources) { muted_sources = std::move(sources); }

    Errors::const_iterator begin() const { return errors.begin(); }
    Errors::const_iterator end() const { return errors.end(); }
    std::size_t getErrorCount() const { return errors.size(); }
    Errors getErrors() const { return errors; }

    // Members whose lack of a value is reported already (missing, value
    // refused, or own value failed), by their declaring line: a read that
    // finds no value there is no fault of its own. Kept for one load.
    void markValueReported(const void* member) {
        if (member) {
            value_reported.insert(member);
        }
    }
    bool isValueReported(const void* member) const { return member && value_reported.count(member) != 0; }
    // The same for one instance of the member alone, named by its path from
    // the loaded model: another instance declared by the same line may lack
    // its value for a fault of its own. The paths are kept as a tree of
    // their dotted segments, each instance as the number of its last, so
    // that the instances of a deep path cost no more than its segments.
    using Instance = std::size_t;
    static constexpr Instance no_instance = 0;
    // The instance named by `name` (one segment or a dotted run of them)
    // below `within`, added when it is new.
    Instance instanceBelow(Instance within, std::string_view name) {
        for (std::size_t start = 0;;) {
            const std::size_t end = std::min(name.find('.', start), name.size());
            auto [at, fresh] = instance_segments.try_emplace({within, std::string(name.substr(start, end - start))},
                                                             instance_segments.size() + 1);
            within = at->second;
            if (end == name.size()) {
                return within;
            }
            start = end + 1;
        }
    }
    void markValueReportedIn(const void* member, Instance instance) {
        if (member && instance != no_instance) {
            instance_value_reported.emplace(member, instance);
        }
    }
    void markValueReportedIn(const void* member, std::string const& instance) {
        markValueReportedIn(member, instanceBelow(no_instance, instance));
    }
    bool isValueReportedIn(const void* member, std::string const& instance) const {
        if (!member) {
            return false;
        }
        Instance within = no_instance;
        for (std::size_t start = 0;;) {
            const std::size_t end = std::min(instance.find('.', start), instance.size());
            auto found = instance_segments.find({within, instance.substr(start, end - start)});
            if (found == instance_segments.end()) {
                return false;
            }
            within = found->second;
            if (end == instance.size()) {
                break;
            }
            start = end + 1;
        }
        return instance_value_reported.count({member, within}) != 0;
    }
    // The same for the member `name` of the object named `object`: the
    // instances of the objects' names are kept until the load ends, so that
    // the reads of a deep nest cost no more than its names.
    bool isValueReportedIn(const void* member, Core::ObjectName const& object, std::string_view name) {
        if (!member || instance_value_reported.empty()) {
            return false;
        }
        const Instance within = object.fold(
            no_instance, [this](Instance at, std::string_view segment) { return instanceBelow(at, segment); },
            object_instances);
        return instance_value_reported.count({member, instanceBelow(within, name)}) != 0;
    }
    // Whether some instance of the member is marked, for a read whose
    // instance is not known.
    bool isValueReportedInSome(const void* member) const {
        auto found = instance_value_reported.lower_bound({member, no_instance});
        return member && found != instance_value_reported.end() && found->first == member;
    }
    void forgetReportedValues() {
        value_reported.clear();
        instance_value_reported.clear();
        instance_segments.clear();
        object_instances.clear();
        reported_places.clear();
    }

private:
    using Place = std::tuple<error_code_t, std::string, line_t, col_t, std::string>;
    static Place placeOf(Error const& error) {
        std::string text;
        if (auto const* with_text = dynamic_cast<StringParameterError const*>(&error)) {
            text = with_text->getStringParameter();
        } else if (auto const* cycle = dynamic_cast<CycleFoundError const*>(&error)) {
            text = cycle->getModelName() + ": " + cycle->getCyclicNodesAsString();
        }
        return {error.getErrorCode(), error.getSourceId(), error.getLine(), error.getColumn(), std::move(text)};
    }

    Errors errors;
    std::set<Place> reported_places;
    std::size_t loads = 0;
    std::unordered_set<const void*> value_reported;
    std::set<std::pair<const void*, Instance>> instance_value_reported;
    std::map<std::pair<Instance, std::string>, Instance> instance_segments;
    Core::ObjectName::Made object_instances;
    std::unordered_set<std::string> muted_sources;
};

}  // namespace Kelvo
