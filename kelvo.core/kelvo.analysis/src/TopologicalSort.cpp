#include <kelvo/TopologicalSort.h>

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/FindEdgesVisitor.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TopologicalPath.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo::Analysis {

namespace {

void report(std::shared_ptr<Kelvo::ErrorReporter> const& reporter, std::shared_ptr<Kelvo::Error> error) {
    if (reporter) {
        reporter->reportError(std::move(error));
    }
}

// Writes through a reference, or through a const or trait model.
void checkReferences(std::vector<TopoPathPtr> const& paths, SymbolTree const& tree,
                     std::shared_ptr<Kelvo::ErrorReporter> const& reporter) {
    for (auto const& path : paths) {
        auto const& elements = path->getElements();
        const std::size_t n = elements.size();
        if (n < 3) {
            continue;
        }
        const std::string source_id = elements.back().getSourceId();
        for (std::size_t i = 1; i + 1 < n; ++i) {
            auto const& element = elements[i];
            if (!element.isMember()) {
                continue;
            }
            Kelvo::TypePtr type = element.getType();
            Kelvo::ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
            if (!model) {
                continue;
            }
            if (element.node && element.node->isVarAssignment()) {
                TopoPathPtr reference = Kelvo::TopologicalPath::fromElements(path, i + 1);
                if (tree.is_reference_at(reference)) {
                    Kelvo::Token token = element.getToken();
                    report(reporter, Kelvo::ReferencesAreReadOnly::create(token.line, token.column,
                                                                          reference->toMemberPathString(), source_id));
                }
            } else if (model->isConst() || model->isTrait()) {
                Kelvo::Token token = elements.back().getToken();
                const auto code =
                    model->isTrait() ? ErrorCodes::AnnotationThroughTrait : ErrorCodes::AnnotationThroughConst;
                report(reporter, Kelvo::Error::create(code, token.line, token.column, source_id));
            }
        }
    }
}

}  // namespace

void topologicalSort(Kelvo::ModelDeclPtr model, SymTreePtr tree, std::shared_ptr<Kelvo::ErrorReporter> reporter) {
    if (!model || !tree) {
        return;
    }
    const std::vector<TopoPathPtr> paths = tree->collect_all_max_paths();
    checkReferences(paths, *tree, reporter);

    std::vector<TopoPathPtr> result = tree->collect_all_empty_model_paths();

    {
        Kelvo::FindEdgesVisitor visitor(tree);
        for (auto const& path : paths) {
            visitor.findEdgesOf(path);
            visitor.linkExtensions(path);
        }
    }

    // Position of each path in tree order: the dependents of one path are
    // taken in that order, so the result does not rest on pointer values.
    std::unordered_map<Kelvo::TopologicalPath const*, std::size_t> position;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        position.emplace(paths[i].get(), i);
    }
    auto ordered_dependents = [&](TopoPathPtr const& path) {
        std::vector<TopoPathPtr> dependents(path->getDependents().begin(), path->getDependents().end());
        std::sort(dependents.begin(), dependents.end(), [&](TopoPathPtr const& a, TopoPathPtr const& b) {
            auto pa = position.find(a.get());
            auto pb = position.find(b.get());
            const std::size_t ia = pa == position.end() ? paths.size() : pa->second;
            const std::size_t ib = pb == position.end() ? paths.size() : pb->second;
            return ia < ib;
        });
        return dependents;
    };

    for (auto const& path : paths) {
        for (auto const& dependent : path->getDependents()) {
            dependent->addToInDegree(1);
        }
    }

    std::vector<TopoPathPtr> stack;
    for (auto const& path : paths) {
        if (path->getInDegree() == 0) {
            stack.push_back(path);
        }
    }
    std::vector<TopoPathPtr> sorted;
    std::unordered_set<Kelvo::TopologicalPath const*> emitted;
    while (!stack.empty()) {
        TopoPathPtr next = stack.back();
        stack.pop_back();
        for (auto const& dependent : ordered_dependents(next)) {
            if (dependent->getInDegree() != 0) {
                dependent->addToInDegree(-1);
                if (dependent->getInDegree() == 0) {
                    stack.push_back(dependent);
                }
            }
        }
        emitted.insert(next.get());
        sorted.push_back(next);
    }

    if (sorted.size() < paths.size()) {
        std::string cyclic;
        for (auto const& path : paths) {
            if (emitted.count(path.get()) != 0) {
                continue;
            }
            if (!cyclic.empty()) {
                cyclic += ", ";
            }
            cyclic += path->toMemberPathString();
            path->setEvaluable(false);
            sorted.push_back(path);
        }
        Kelvo::Token name = model->getNameToken();
        report(reporter, Kelvo::CycleFoundError::create(name.line, name.column, model->getSourceIdOrDefault(),
                                                        model->getName(), cyclic));
    }

    result.insert(result.end(), sorted.begin(), sorted.end());
    const std::vector<TopoPathPtr> annotations = tree->collect_all_annotation_paths();
    result.insert(result.end(), annotations.begin(), annotations.end());

    for (auto const& path : result) {
        path->setOuterTypes(tree->get_outer_types(path));
    }

    // The order is fixed now; the edges are no longer needed, and paths on a
    // cycle would otherwise keep each other alive.
    for (auto const& path : paths) {
        path->getDependents().clear();
    }

    model->setTopologicalSort(result);
}

}  // namespace Kelvo::Analysis
