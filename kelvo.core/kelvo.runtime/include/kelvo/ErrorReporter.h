#pragma once

#include <kelvo/Error.h>

#include <cstddef>
#include <unordered_set>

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
    void forgetReportedValues() { value_reported.clear(); }

private:
    Errors errors;
    std::unordered_set<const void*> value_reported;
};

}  // namespace Kelvo
