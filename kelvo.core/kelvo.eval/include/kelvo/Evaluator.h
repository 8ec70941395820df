#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/ExpressionEvaluator.h>
#include <kelvo/Node.h>
#include <kelvo/Object.h>
#include <kelvo/TopologicalPath.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvo::Core {

// Turns one analysed model declaration into a graph of runtime objects,
// following the model's sorted assignment paths.
class Evaluator {
public:
    Evaluator(std::shared_ptr<EvaluatorContext> evaluator_context,
              std::shared_ptr<Kelvo::ErrorReporter> error_reporter);
    virtual ~Evaluator();

    // The root object, or an empty pointer when a target is out of reach.
    ObjectPtr evalModel(const Kelvo::ModelDeclPtr& model);

    // The object that `path` designates when its last `skip_count` elements
    // are left out, creating missing member objects on the way; empty when a
    // member on the way has no model type or holds a value that is no object
    // (reported as an error at that member's token).
    ObjectPtr getOrCreateTargetInstance(const ObjectPtr& root, const TopoPathPtr& path, std::size_t skip_count);

    std::shared_ptr<EvaluatorContext> evaluator_context;
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    std::shared_ptr<ExpressionEvaluator> expression_evaluator;

private:
    enum class TargetWalk {
        Reached,
        // A member on the way holds a value that is no object: reported, the
        // path is skipped and evaluation goes on.
        Blocked,
        // A member on the way has no model type: evaluation cannot go on.
        Unreachable,
    };
    // Walks the first `end` elements of `path`.
    TargetWalk walkToTarget(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t end, ObjectPtr& target);
    // Goes on with a walk of the first `end` elements of `path` from
    // `current`, the object that its first `begin` elements reached.
    TargetWalk walkFrom(const ObjectPtr& root, Kelvo::TopologicalPath& path, std::size_t begin, std::size_t end,
                        ObjectPtr current, ObjectPtr& target);
    // The elements of the path being walked; the list is kept for its room.
    std::vector<const Kelvo::TopologicalPath::Element*> walk_elements;
};

}  // namespace Kelvo::Core
