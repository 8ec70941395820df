#pragma once

#include <kelvo/Node.h>
#include <kelvo/SymbolTreeNode.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {
class SymbolTree;
}

using SymTreePtr = std::shared_ptr<Kelvo::SymbolTree>;

namespace Kelvo {

class ErrorReporter;
namespace Analysis {
class AnalysisContext;
}

// The tree of every symbol of the chosen model, of every const model and of
// every document-level variable, each root reached from its node. Roots keep
// the order in which they were given.
class SymbolTree : public std::enable_shared_from_this<SymbolTree> {
public:
    static SymTreePtr build(std::vector<NodePtr> const& root_nodes, std::shared_ptr<ErrorReporter> reporter);
#ifndef SWIG
    // The same, with roots whose faults are not reported: const models and
    // document-level values of bundles the chosen model's bundle does not
    // depend on. They are grown as the others (what reaches them reads their
    // values), into a reporter of their own.
    static SymTreePtr build(std::vector<NodePtr> const& root_nodes, std::shared_ptr<ErrorReporter> reporter,
                            std::unordered_set<Node const*> quiet_roots);
    // Whether the faults of paths from this root are not reported.
    bool is_quiet_root(Node const* root) const { return quiet_roots.count(root) != 0; }
#endif

    SymbolTree(const SymbolTree&) = delete;
    SymbolTree& operator=(const SymbolTree&) = delete;
    ~SymbolTree();

    // Reports every declared symbol that ends without a value.
    void check_missing_assignments();

    // Queries used by the dependency sort; a path whose first element is not
    // a root of this tree yields the empty result.
    std::vector<TopoPathPtr> collect_all_max_paths() const;
    std::vector<TopoPathPtr> collect_all_empty_model_paths() const;
    std::vector<TopoPathPtr> collect_all_annotation_paths() const;
#ifndef SWIG
    // Both lists above in one walk of the tree, each in the same order.
    void collect_all_max_and_annotation_paths(std::vector<TopoPathPtr>& max_paths,
                                              std::vector<TopoPathPtr>& annotation_paths) const;
#endif
    bool is_reference_at(TopoPathPtr const& path) const;
    std::vector<TopoPathPtr> find_max_paths_under(TopoPathPtr const& path) const;
    std::vector<TopoPathPtr> find_member_max_paths(TopoPathPtr const& owner_path, Token const& token) const;
    std::vector<TopoPathPtr> find_access_max_paths(TopoPathPtr const& start_path, MemberAccessPtr const& member_access,
                                                   std::size_t first_segment) const;
    std::vector<TypePtr> get_outer_types(TopoPathPtr const& path) const;
    TypePtr get_path_type(TopoPathPtr const& path) const;

    // The tree node of a root node, empty when it is not a root.
    SymTreeNodePtr get_root(NodePtr const& root_node) const;
    // The root nodes in the order in which they were entered.
    std::vector<NodePtr> get_root_nodes() const;
    std::shared_ptr<ErrorReporter> get_reporter() const;
    // True the first time a write through a reference is reported at this
    // place: each place is reported once, whichever check finds it.
    bool first_reference_write_at(std::string const& source_id, Token const& token);
#ifndef SWIG
    // The name of the member at a tree node, as a reference written through
    // is named, made by `make` the first time only: the paths that reach the
    // member run through every base model on the way, as long as the chain.
    template <class Make>
    std::string reference_name(SymbolTreeNode const* node, Make&& make) {
        if (!node) {
            return make();
        }
        auto [at, fresh] = reference_names.try_emplace(node);
        if (fresh) {
            at->second = make();
        }
        return at->second;
    }
    // The analysis that built the tree, asked which members a refused line
    // gave a value; it outlives the checks.
    void knowAnalysis(Analysis::AnalysisContext const* context) { analysis = context; }
#endif

private:
    SymbolTree() = default;

    // The tree node of the root entry of a path (its first element's node).
    SymTreeNodePtr rootOf(TopoPathPtr const& path) const;
    // The tree node that the whole path reaches from its root.
    SymTreeNodePtr locate(TopoPathPtr const& path) const;

    friend class SymbolTreeNode;

    std::vector<std::pair<NodePtr, SymTreeNodePtr>> roots;
    std::unordered_map<Node*, std::size_t> root_index;
    std::unordered_set<Node const*> quiet_roots;
    std::shared_ptr<ErrorReporter> reporter;
    Analysis::AnalysisContext const* analysis = nullptr;
    // The values refused because a symbol became a narrower type, each as
    // (narrowing line, value line), and the lines holding a reference with
    // lines below them, as (line, null): each reported once.
    std::set<std::pair<Node const*, Node const*>> reported_narrowings;
    std::set<std::tuple<std::string, line_t, col_t>> reference_writes;
    std::unordered_map<SymbolTreeNode const*, std::string> reference_names;
};

}  // namespace Kelvo
