#pragma once

#include <kelvo/TopologicalPath.h>

#include <cstddef>
#include <memory>

namespace Kelvo {

class ModelDeclaration;

// The type steps of the bases a model's body passes through, for every model
// of a load, held in common along each chain of bases: the run below a model
// is one step more than the run below its base, and both are views of the
// same elements. Each model of a chain adds its one step, so that the runs of
// an n-deep chain cost n elements, not n times n. A model whose chain joins
// another one below its top takes a run of its own.
class BaseRuns {
public:
    BaseRuns();
    ~BaseRuns();
    BaseRuns(BaseRuns const&) = delete;
    BaseRuns& operator=(BaseRuns const&) = delete;

    // The type steps of the first `count` bases of `model`, its own base
    // first; null when `count` is 0. The model must have that many bases.
    TopologicalPath::StepsPtr below(ModelDeclaration const& model, std::size_t count);

private:
    struct Runs;
    std::unique_ptr<Runs> runs;
};

}  // namespace Kelvo
