#include <kelvo/TopologicalSort.h>

#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/FindEdgesVisitor.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TopologicalPath.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Kelvo::Analysis {

namespace {

void report(std::shared_ptr<Kelvo::ErrorReporter> const& reporter, std::shared_ptr<Kelvo::Error> error) {
    if (reporter) {
        reporter->reportError(std::move(error));
    }
}

// The number of leading elements on which two paths agree.
std::size_t sharedLength(std::vector<Kelvo::TopologicalPath::Element> const& a,
                         std::vector<Kelvo::TopologicalPath::Element> const& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i].node == b[i].node && a[i].index == b[i].index) {
        ++i;
    }
    return i;
}

// Writes through a reference, or through a const or trait model.
void checkReferences(std::vector<TopoPathPtr> const& paths, SymbolTree const& tree,
                     std::shared_ptr<Kelvo::ErrorReporter> const& reporter) {
    // Paths come in tree order, so neighbours share their leading elements:
    // whether a prefix is a reference is asked of the tree once per prefix.
    enum : signed char { Unknown = -1, No = 0, Yes = 1 };
    std::vector<signed char> reference_at;  // by prefix length - 1
    Kelvo::TopologicalPath* previous = nullptr;
    for (auto const& path : paths) {
        auto const& elements = path->getElements();
        const std::size_t n = elements.size();
        const std::size_t shared = previous ? sharedLength(previous->getElements(), elements) : 0;
        reference_at.resize(std::min(shared, reference_at.size()));
        reference_at.resize(n, Unknown);
        previous = path.get();
        if (n < 3) {
            continue;
        }
        // Named only when an error is reported: most paths report none.
        auto sourceId = [&] { return elements.back().getSourceId(); };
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
                TopoPathPtr reference;
                if (reference_at[i] == Unknown) {
                    reference = Kelvo::TopologicalPath::fromElements(path, i + 1);
                    reference_at[i] = tree.is_reference_at(reference) ? Yes : No;
                }
                if (reference_at[i] == Yes) {
                    if (!reference) {
                        reference = Kelvo::TopologicalPath::fromElements(path, i + 1);
                    }
                    Kelvo::Token token = element.getToken();
                    report(reporter, Kelvo::ReferencesAreReadOnly::create(token.line, token.column,
                                                                          reference->toMemberPathString(), sourceId()));
                }
            } else if (model->isConst() || model->isTrait()) {
                Kelvo::Token token = elements.back().getToken();
                const auto code =
                    model->isTrait() ? ErrorCodes::AnnotationThroughTrait : ErrorCodes::AnnotationThroughConst;
                report(reporter, Kelvo::Error::create(code, token.line, token.column, sourceId()));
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
    // A path listed twice keeps its first position.
    std::vector<std::pair<Kelvo::TopologicalPath const*, std::size_t>> position;
    position.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        position.emplace_back(paths[i].get(), i);
    }
    std::sort(position.begin(), position.end());
    auto positionOf = [&](Kelvo::TopologicalPath const* path) {
        auto found = std::lower_bound(position.begin(), position.end(), std::make_pair(path, std::size_t{0}));
        return found == position.end() || found->first != path ? paths.size() : found->second;
    };
    std::vector<std::pair<std::size_t, Kelvo::TopologicalPath*>> dependents;
    auto ordered_dependents = [&](TopoPathPtr const& path) -> auto const& {
        dependents.clear();
        for (auto const& dependent : path->getDependents()) {
            dependents.emplace_back(positionOf(dependent.get()), dependent.get());
        }
        // Paths outside the list keep their set order among themselves, as before.
        std::stable_sort(dependents.begin(), dependents.end(),
                         [](auto const& a, auto const& b) { return a.first < b.first; });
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
    sorted.reserve(paths.size());
    std::vector<bool> emitted(paths.size(), false);
    while (!stack.empty()) {
        TopoPathPtr next = stack.back();
        stack.pop_back();
        for (auto const& [at, dependent] : ordered_dependents(next)) {
            if (dependent->getInDegree() != 0) {
                dependent->addToInDegree(-1);
                if (dependent->getInDegree() == 0) {
                    stack.push_back(dependent->shared_from_this());
                }
            }
        }
        if (const std::size_t at = positionOf(next.get()); at < paths.size()) {
            emitted[at] = true;
        }
        sorted.push_back(std::move(next));
    }

    if (sorted.size() < paths.size()) {
        std::string cyclic;
        for (auto const& path : paths) {
            if (emitted[positionOf(path.get())]) {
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
