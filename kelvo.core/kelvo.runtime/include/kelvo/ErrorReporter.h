#pragma once

#include <kelvo/Error.h>

#include <cstddef>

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

private:
    Errors errors;
};

}  // namespace Kelvo
