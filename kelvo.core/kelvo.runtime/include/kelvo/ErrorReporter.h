#pragma once

#include <kelvo/Error.h>

#include <cstddef>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace Kelvo {

// Collects the errors of every phase, in reporting order. Errors are never removed.
class ErrorReporter {
public:
    ErrorReporter() = default;

    void reportError(std::shared_ptr<Error> error) { errors.push_back(std::move(error)); }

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
    // its value for a fault of its own.
    void markValueReportedIn(const void* member, std::string instance) {
        if (member) {
            instance_value_reported.emplace(member, std::move(instance));
        }
    }
    bool isValueReportedIn(const void* member, std::string const& instance) const {
        return member && instance_value_reported.count({member, instance}) != 0;
    }
    // Whether some instance of the member is marked, for a read whose
    // instance is not known.
    bool isValueReportedInSome(const void* member) const {
        auto found = instance_value_reported.lower_bound({member, std::string()});
        return member && found != instance_value_reported.end() && found->first == member;
    }
    void forgetReportedValues() {
        value_reported.clear();
        instance_value_reported.clear();
    }

private:
    Errors errors;
    std::unordered_set<const void*> value_reported;
    std::set<std::pair<const void*, std::string>> instance_value_reported;
};

}  // namespace Kelvo
