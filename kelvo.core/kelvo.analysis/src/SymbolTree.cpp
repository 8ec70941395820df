/*
 * Builds and queries the symbol tree of a set of root nodes. Each distinct root gets a tree node
 * grown in two phases: first its branches and declarations, then its max paths (values), with the
 * visited list emptied between the phases. All nodes of a tree share one record of the tree and a
 * reporter, made by create and passed on by sibling. Queries find a path's root through
 * root_index, keyed by the path's first element node, and then walk down that root's node.
 * Collectors append the results of every root in the order the roots were given.
 */
#include <kelvo/SymbolTree.h>

#include <kelvo/ErrorReporter.h>
#include <kelvo/Expression.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/VarAssignment.h>

namespace Kelvo {

SymTreePtr SymbolTree::build(std::vector<NodePtr> const& root_nodes, std::shared_ptr<ErrorReporter> reporter) {
    // With an empty quiet set, every root reports to `reporter`.
    return build(root_nodes, std::move(reporter), {});
}

SymTreePtr SymbolTree::build(std::vector<NodePtr> const& root_nodes, std::shared_ptr<ErrorReporter> reporter,
                             std::unordered_set<Node const*> quiet_roots) {
    SymTreePtr tree(new SymbolTree());
    tree->quiet_roots = std::move(quiet_roots);
    tree->reporter = reporter;
    tree->roots.reserve(root_nodes.size());
    tree->root_index.reserve(root_nodes.size());
    // Every node of the tree shares one record of the tree and its reporter.
    SymTreeNodePtr first;
    SymTreeNodePtr first_quiet;
    // The first node of each kind is created with the tree; later ones are siblings of it. All
    // quiet roots therefore share one fresh reporter, so their errors never reach `reporter`.
    auto const made = [&](bool quiet) {
        SymTreeNodePtr& shared = quiet ? first_quiet : first;
        if (!shared) {
            shared = SymbolTreeNode::create(tree, quiet ? std::make_shared<ErrorReporter>() : reporter);
            return shared;
        }
        return shared->sibling();
    };
    for (auto const& root : root_nodes) {
        // Null roots and roots given twice are skipped. root_index maps each root node to its
        // position in `roots`, so the first occurrence is the one kept.
        if (!root || tree->root_index.count(root.get()) != 0) {
            continue;
        }
        const bool quiet = tree->is_quiet_root(root.get());
        SymTreeNodePtr node = made(quiet);
        tree->root_index.emplace(root.get(), tree->roots.size());
        tree->roots.emplace_back(root, node);
        SymbolTreeVisited visited;
        // grow_branches answers false once the object limit is passed; the second phase is then
        // skipped for this root.
        if (!node->grow_branches(TopologicalPath::create(root), nullptr, visited)) {
            // Past the object limit nothing of the root is kept: a partial
            // tree would only add errors for every symbol left without a value.
            tree->roots.back().second = made(quiet);
            continue;
        }
        // The second phase starts from an empty visited list, as the first did.
        visited.clear();
        node->grow_max_paths(TopologicalPath::create(root), nullptr, visited);
    }
    return tree;
}

SymbolTree::~SymbolTree() = default;

void SymbolTree::check_missing_assignments() {
    for (auto const& root : roots) {
        root.second->check_missing_assignments(TopologicalPath::create(root.first));
    }
}

SymTreeNodePtr SymbolTree::rootOf(TopoPathPtr const& path) const {
    // A path with no elements, or a null first node, has no root.
    if (!path || path->size() == 0 || !path->elementAt(0).node) {
        return nullptr;
    }
    auto it = root_index.find(path->elementAt(0).node.get());
    return it == root_index.end() ? nullptr : roots[it->second].second;
}

SymTreeNodePtr SymbolTree::locate(TopoPathPtr const& path) const {
    SymTreeNodePtr root = rootOf(path);
    // A limit of 0 makes find_node follow every element of the path.
    return root ? root->find_node(path, 0) : nullptr;
}

std::vector<TopoPathPtr> SymbolTree::collect_all_max_paths() const {
    std::vector<TopoPathPtr> out;
    for (auto const& root : roots) {
        root.second->collect_max_paths(out);
    }
    return out;
}

std::vector<TopoPathPtr> SymbolTree::collect_all_empty_model_paths() const {
    std::vector<TopoPathPtr> out;
    for (auto const& root : roots) {
        root.second->collect_empty_model_paths(out, TopologicalPath::create(root.first));
    }
    return out;
}

std::vector<TopoPathPtr> SymbolTree::collect_all_annotation_paths() const {
    std::vector<TopoPathPtr> out;
    for (auto const& root : roots) {
        root.second->collect_annotation_paths(out);
    }
    return out;
}

// Both vectors are appended to, not cleared, with one walk per root filling both.
void SymbolTree::collect_all_max_and_annotation_paths(std::vector<TopoPathPtr>& max_paths,
                                                      std::vector<TopoPathPtr>& annotation_paths) const {
    for (auto const& root : roots) {
        root.second->collect_max_and_annotation_paths(max_paths, annotation_paths);
    }
}

bool SymbolTree::first_reference_write_at(std::string const& source_id, Token const& token) {
    // True only the first time a (file, line, column) is seen, so a write through a reference is
    // reported once per place, however often it is met.
    return reference_writes.emplace(source_id, token.line, token.column).second;
}

bool SymbolTree::is_reference_at(TopoPathPtr const& path) const {
    SymTreeNodePtr node = locate(path);
    if (!node || !node->get_max_path()) {
        return false;
    }
    ExprPtr value = node->get_max_path()->getLastValue();
    // Only a node whose max path ends in a model reference counts; a node without a value is no
    // reference.
    return value && value->isModelReference();
}

std::vector<TopoPathPtr> SymbolTree::find_max_paths_under(TopoPathPtr const& path) const {
    std::vector<TopoPathPtr> out;
    if (SymTreeNodePtr node = locate(path)) {
        node->collect_max_paths(out);
    }
    return out;
}

std::vector<TopoPathPtr> SymbolTree::find_member_max_paths(TopoPathPtr const& owner_path, Token const& token) const {
    std::vector<TopoPathPtr> out;
    if (SymTreeNodePtr node = locate(owner_path)) {
        // Only the member named by the token's lexeme is searched, and every max path below it is
        // collected.
        if (SymbolTreeNode* child = node->childNode(token.lexeme)) {
            child->collect_max_paths(out);
        }
    }
    return out;
}

std::vector<TopoPathPtr> SymbolTree::find_access_max_paths(TopoPathPtr const& start_path,
                                                           MemberAccessPtr const& member_access,
                                                           std::size_t first_segment) const {
    std::vector<TopoPathPtr> out;
    if (SymTreeNodePtr node = locate(start_path)) {
        node->find_max_paths_for_member_access(member_access, out, first_segment);
    }
    return out;
}

std::vector<TypePtr> SymbolTree::get_outer_types(TopoPathPtr const& path) const {
    std::vector<TypePtr> out;
    SymTreeNodePtr root = rootOf(path);
    if (!root) {
        return out;
    }
    // A one-element path is the root itself, whose type the path holds; the tree has no
    // declaration for it.
    if (path->size() == 1) {
        out.push_back(path->getLastType());
        return out;
    }
    // A limit of 0 collects a type for every member element of the path.
    root->collect_types_along(out, path, 0);
    return out;
}

TypePtr SymbolTree::get_path_type(TopoPathPtr const& path) const {
    SymTreeNodePtr root = rootOf(path);
    if (!root) {
        return nullptr;
    }
    if (path->size() == 1) {
        return path->getLastType();
    }
    // For a longer path, the type is the one declared by the line the tree node holds; null when
    // the node is missing or has no declaration.
    SymTreeNodePtr node = root->find_node(path, 0);
    VarAssignPtr declaration = node ? node->get_declaration() : nullptr;
    return declaration ? declaration->getType() : nullptr;
}

SymTreeNodePtr SymbolTree::get_root(NodePtr const& root_node) const {
    if (!root_node) {
        return nullptr;
    }
    auto it = root_index.find(root_node.get());
    return it == root_index.end() ? nullptr : roots[it->second].second;
}

std::vector<NodePtr> SymbolTree::get_root_nodes() const {
    std::vector<NodePtr> out;
    for (auto const& root : roots) {
        out.push_back(root.first);
    }
    return out;
}

std::shared_ptr<ErrorReporter> SymbolTree::get_reporter() const { return reporter; }

}  // namespace Kelvo
