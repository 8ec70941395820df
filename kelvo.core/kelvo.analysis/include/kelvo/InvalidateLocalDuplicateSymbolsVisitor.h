#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/ScopeNames.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

// Rejects a name declared a second time within one document or one model; the
// first declaration survives.
class InvalidateLocalDuplicateSymbolsVisitor : public NodeVisitor {
public:
    explicit InvalidateLocalDuplicateSymbolsVisitor(std::shared_ptr<ErrorReporter> error_reporter);
    ~InvalidateLocalDuplicateSymbolsVisitor() override = default;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;

    // The members of models declared again by a line that gave a value, by
    // model and path, in the order met: that value is refused with the line.
    std::vector<std::pair<ModelDeclaration*, std::string>> const& valuesRefused() const { return values_refused; }

private:
    // Notes a path a `becomes` line names first in the scope.
    void noteNarrowedOnly(std::string const& path);
    // Whether `assignment`, naming `path` again, is the `is` line declaring
    // a member only narrowed before; it then stands.
    bool declaresAfterNarrowing(VarAssignment const& assignment, std::string const& path);

    std::shared_ptr<ErrorReporter> error_reporter;
    detail::ScopeNames names;
    // The paths of the scope that only `becomes` lines name so far: such a
    // line declares nothing, and an `is` line after it declares the member.
    std::unordered_set<std::string> narrowed_only;
    std::vector<std::pair<ModelDeclaration*, std::string>> values_refused;
};

}  // namespace Kelvo
