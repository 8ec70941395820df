/*
 * Walks the value expression of a topological path and links every path that value reads to it as
 * an earlier path, either straight into the earlier path's dependents or, after recordEdgesInto,
 * as Edge pairs in a caller's vector. findEdgesOf clears the caches of the previous path (owner
 * node, document) and dispatches on the value. The name visitors resolve names through the owning
 * document or the owner's node in the symbol tree and collect max paths into the shared
 * found_paths buffer. The other visitors only recurse into their operands. linkExtensions links a
 * path to every max path below its own tree node.
 */
#include <kelvo/FindEdgesVisitor.h>

#include "MaxPathsAlong.h"

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/SymbolTreeNode.h>
#include <kelvo/TopologicalPath.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo {

FindEdgesVisitor::FindEdgesVisitor(SymTreePtr tree) : tree(std::move(tree)) {}

FindEdgesVisitor::~FindEdgesVisitor() = default;

// A non-null vector makes link append Edge pairs instead of calling addDependent; null restores
// direct linking. The vector must stay alive while edges are found.
void FindEdgesVisitor::recordEdgesInto(std::vector<Edge>* edges) { recorded_edges = edges; }

// The edge runs from earlier to later, so later depends on earlier; a missing earlier path adds
// nothing.
void FindEdgesVisitor::link(TopoPathPtr const& earlier, TopoPathPtr const& later) {
    if (!earlier) {
        return;
    }
    if (recorded_edges) {
        recorded_edges->push_back(Edge{earlier.get(), later.get()});
    } else {
        earlier->addDependent(later);
    }
}

void FindEdgesVisitor::findEdgesOf(TopoPathPtr const& path) { findEdgesOf(path, nullptr); }

// When given, node_after maps an owner length to the tree node already found along the path, so
// ownerNode need not call find_node; it is dropped after the walk and so never outlives this call.
void FindEdgesVisitor::findEdgesOf(TopoPathPtr const& path, std::function<SymbolTreeNode*(std::size_t)> node_after) {
    if (!path || !tree) {
        return;
    }
    ExprPtr const& value = path->lastValueRef();
    if (!value) {
        return;
    }
    // The owner node and document cached for the previous path are reset here; left in place,
    // names would resolve in the wrong scope.
    current_path = path;
    owner_node.reset();
    owner_located = false;
    current_document.reset();
    document_located = false;
    this->node_after = std::move(node_after);
    value->accept(*this);
    this->node_after = nullptr;
}

void FindEdgesVisitor::linkExtensions(TopoPathPtr const& path) {
    if (!path || !tree) {
        return;
    }
    if (path->size() == 0 || !path->elementAt(0).node) {
        return;
    }
    // The node of the path is looked up from the root of its first element, matching from element
    // 0.
    SymTreeNodePtr root = tree->get_root(path->elementAt(0).node);
    SymTreeNodePtr node = root ? root->find_node(path, 0) : nullptr;
    linkExtensionsAt(path, node.get());
}

void FindEdgesVisitor::linkExtensionsAt(TopoPathPtr const& path, SymbolTreeNode* node) {
    if (!path || !node) {
        return;
    }
    // found_paths is a buffer shared by all visitors, so it is emptied before each fill.
    found_paths.clear();
    node->collect_max_paths(found_paths);
    for (auto const& inner : found_paths) {
        // Skipping the path itself keeps it from being linked to itself.
        if (inner && inner != path) {
            link(path, inner);
        }
    }
}

// Computed at most once per findEdgesOf; an empty current path has no owning document.
Document* FindEdgesVisitor::document() {
    if (!document_located) {
        document_located = true;
        current_document = current_path->size() == 0 ? nullptr : current_path->lastElement().getOwningDocument();
    }
    return current_document.get();
}

SymbolTreeNode* FindEdgesVisitor::ownerNode() {
    if (owner_located) {
        return owner_node.get();
    }
    // Set before any early return, so a failed lookup also stays cached as null and is not tried
    // again.
    owner_located = true;
    // The owner path is the leading part of the current path; its node is
    // found along the current path itself.
    const std::size_t length = current_path->getOwnerLength();
    if (length == 0 || current_path->size() == 0 || !current_path->elementAt(0).node) {
        return nullptr;
    }
    SymTreeNodePtr root = tree->get_root(current_path->elementAt(0).node);
    if (!root) {
        return nullptr;
    }
    // A single leading element is the root itself (a model, or a variable
    // whose elements all stand for the root).
    if (length == 1) {
        owner_node = root;
    } else if (node_after) {
        // The node for owner length n is the one after element n - 1; for an owner of 3 elements
        // this asks for the node after element 2.
        SymbolTreeNode* node = node_after(length - 1);
        owner_node = node ? node->shared_from_this() : nullptr;
    } else {
        owner_node = root->find_node(current_path, length - 1);
    }
    return owner_node.get();
}

// These declarations stand for a whole tree root, so a name that resolves to one reads all max
// paths of that root.
bool FindEdgesVisitor::standsForRoot(Node& node) {
    if (node.isModelDeclaration() || node.isTraitImpl()) {
        return true;
    }
    return node.isVarAssignment() && !static_cast<VarAssignment&>(node).compactSegments().empty();
}

// Each path found is linked as earlier to the current path.
void FindEdgesVisitor::addEdges(std::vector<TopoPathPtr> const& found) {
    for (auto const& path : found) {
        link(path, current_path);
    }
}

void FindEdgesVisitor::visitConstant(ConstantPtr const& node) {
    if (!node) {
        return;
    }
    // The token is built on each request: only a name needs it, once.
    if (node->tokenType() != TokenType::Identifier) {
        return;
    }
    const Token token = node->getToken();
    Document* scope = document();
    NodePtr found = scope ? scope->nsLookupConstOrVar(token.lexeme) : nullptr;
    found_paths.clear();
    // A root declaration reads its whole root, another declaration reads what lies under its own
    // path, and an unresolved name falls back to the owner's child of that name.
    if (found && standsForRoot(*found)) {
        if (SymTreeNodePtr root = tree->get_root(found)) {
            root->collect_max_paths(found_paths);
        }
    } else if (found) {
        found_paths = tree->find_max_paths_under(TopologicalPath::create(found));
    } else if (SymbolTreeNode* owner = ownerNode()) {
        if (SymbolTreeNode* child = owner->childNode(token.lexeme)) {
            child->collect_max_paths(found_paths);
        }
    }
    addEdges(found_paths);
}

void FindEdgesVisitor::visitMemberAccess(MemberAccessPtr const& node) {
    if (!node) {
        return;
    }
    ExprPtr object = node->getObject();
    // Only an identifier path can be resolved as names; otherwise only the object is read.
    if (!node->isIdentifierPath()) {
        if (object) object->accept(*this);
        return;
    }
    std::vector<std::string> names;
    node->getSegmentNames(names);
    NodePtr found;
    std::size_t used = 0;
    if (Document* scope = document()) {
        // The start the evaluation reads: the edges lead where the value comes from.
        Document::PathStart start = scope->resolvePathStart(names);
        found = std::move(start.declaration);
        used = start.used;
    }
    found_paths.clear();
    // A member reached in the tree with no value below or above it depends
    // on nothing: its object's other values are not what it reads.
    bool settled = false;
    if (found && standsForRoot(*found)) {
        if (SymTreeNodePtr root = tree->get_root(found)) {
            settled = detail::collectMaxPathsAlong(*root, names, used, found_paths);
        }
    } else if (found) {
        found_paths = tree->find_access_max_paths(TopologicalPath::create(found), node, used);
    } else if (SymbolTreeNode* owner = ownerNode()) {
        settled = detail::collectMaxPathsAlong(*owner, names, 0, found_paths);
    }
    // The object is read only as a fallback, and not when a member was reached that reads nothing.
    if (!found_paths.empty()) {
        addEdges(found_paths);
    } else if (object && !settled) {
        object->accept(*this);
    }
}

void FindEdgesVisitor::visitCall(CallPtr const& node) {
    if (!node) {
        return;
    }
    if (ExprPtr callee = node->getCallee()) {
        MethodDeclPtr method = node->getMethodDeclaration();
        MemberAccessPtr access = callee->asMemberAccess();
        // A non-static call, or one with no resolved method, made through a member access also
        // reads its receiver; the object of a static call is not read.
        if ((!method || !method->isStatic()) && access) {
            if (ExprPtr object = access->getObject()) {
                object->accept(*this);
            }
        }
    }
    std::vector<ExprPtr> const arguments = node->getArguments();
    for (auto const& argument : arguments) {
        if (argument) argument->accept(*this);
    }
}

void FindEdgesVisitor::visitArray(ArrayPtr const& node) {
    if (!node) {
        return;
    }
    std::vector<ExprPtr> const elements = node->getElements();
    for (auto const& element : elements) {
        if (element) element->accept(*this);
    }
}

void FindEdgesVisitor::visitUnary(UnaryPtr const& node) {
    if (node && node->getOperand()) {
        node->getOperand()->accept(*this);
    }
}

void FindEdgesVisitor::visitBinaryOp(BinaryOpPtr const& node) {
    if (node) {
        BinaryOp::acceptOperands(node, *this);
    }
}

void FindEdgesVisitor::visitIndexing(IndexingPtr const& node) {
    if (!node) {
        return;
    }
    // Both the indexed target and the index expression are read.
    if (node->getTarget()) node->getTarget()->accept(*this);
    if (node->getIndex()) node->getIndex()->accept(*this);
}

// The elements of an initializer are read where the initializer is written,
// as the same expressions would be anywhere else: the value depends on what
// they read.
void FindEdgesVisitor::visitInitializer(InitializerPtr const& node) {
    if (!node) {
        return;
    }
    for (auto const& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

}  // namespace Kelvo
