/*
 * Top-level unit of a source, holding its ordered members, its namespace path and a name lookup.
 * The lookup is a per-document cache stacked over layers of shared namespace indexes.
 * cacheNsLookupsFrom pushes an index as a new layer and moves the current cache beneath it;
 * nsLookup checks the top cache, then that layer's index, then everything below. Removed and
 * rejected members are kept aside so that unbind can deal with them too. Caches and layers are
 * shared pointers: copyNsCacheFrom shares them between documents, and the cache is copied before a
 * new entry is written.
 */
#include <kelvo/Document.h>

#include "MemberCycle.h"
#include "NodeAllocation.h"

#include <kelvo/Import.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/Utils.h>

#include "ExpressionStack.h"
#include "RetiredMembers.h"
#include "SegmentText.h"

#include <algorithm>

namespace Kelvo {

namespace {

// A top-level member is named by its full dotted path (assignments) or its
// name (models); other members have no name.
bool isNamed(Node& member, std::string const& name) {
    if (member.isVarAssignment()) {
        return detail::segmentsEqual(static_cast<VarAssignment&>(member).compactSegments(), name);
    }
    if (member.isModelDeclaration()) {
        return member.asModelDeclaration()->getName() == name;
    }
    return false;
}

// Keeps empty parts: "a..b" gives a, "", b, and an empty text gives one empty part.
std::vector<std::string> splitAtDots(std::string const& text) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    while (true) {
        const auto dot = text.find('.', begin);
        if (dot == std::string::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, dot - begin));
        begin = dot + 1;
    }
}

// Returns empty when first is at or past the end, so joinNamespaceSkipFirst on a one-part
// namespace is empty.
std::string joinRange(std::vector<std::string> const& parts, std::size_t first, std::string const& separator) {
    std::string result;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

}  // namespace

// One level of the lookup stack: an index, the non-empty cache that was on top when the layer was
// laid, and the layer beneath. All of these are held as const and shared, so documents that copy
// the chain share it whole.
struct Document::NsLayer {
    std::shared_ptr<const NamespaceIndex> index;
    // The namespace the keys resolve against, as it was when the layer was laid.
    NamespaceIndex::Target target;
    std::shared_ptr<const NsCache> cache_below;
    std::shared_ptr<const NsLayer> layer_below;
};

Document::Document(std::string const& source_id, std::vector<NodePtr> const& members)
    : Node(NodeType::Document), source_id(source_id), members(members) {}

// The members' expression trees die with the document, one after another:
// their releases share one stack instead of making one each. The fields are
// let go in the order the default destruction would take.
Document::~Document() {
    // Lent before any field is released, so every expression release below borrows this one stack.
    detail::ExpressionStackLender expression_stack;
    parse_origin.reset();
    ns_layer.reset();
    ns_cache.reset();
    rejected_members.clear();
    removed_members.clear();
    members.clear();
}

DocPtr Document::create(std::string const& source_id, std::vector<NodePtr> const& members) {
    return detail::makeNode<Document>([&](void* memory) { new (memory) Document(source_id, members); });
}

// restoreRejectedMembers runs before unbindEach, so whatever it puts back into members is unbound
// in the same pass.
void Document::unbind() {
    // The expression walks below share one stack.
    detail::ExpressionStackLender expression_stack;
    clearNsCache();
    restoreRejectedMembers(members, rejected_members);
    unbindEach(members);
    unbindRetiredMembers(removed_members);
    analysed = false;
}

// A document never analysed only has its cache cleared, the rejected-member restore run, and its
// imports and retired members unbound; its other members are not unbound.
void Document::unbindIfAnalysed() {
    if (analysed) {
        unbind();
        return;
    }
    clearNsCache();
    restoreRejectedMembers(members, rejected_members);
    for (auto const& member : members) {
        if (member && member->isImport()) {
            member->unbind();
        }
    }
    unbindRetiredMembers(removed_members);
}

void Document::setQuotedNames(QuotedNames positions) { quoted_names = std::move(positions); }

// binary_search needs quoted_names sorted by line, then column; setQuotedNames stores the
// positions as given.
bool Document::isQuotedName(const Token& token) const {
    return std::binary_search(quoted_names.begin(), quoted_names.end(), std::make_pair(token.line, token.column));
}

std::string Document::getSourceId() const { return source_id; }

void Document::setSourceId(std::string const& id) { source_id = id; }

void Document::appendToNamespace(std::string ns_str) { ns.push_back(std::move(ns_str)); }

std::vector<std::string>& Document::getNamespace() { return ns; }

// Reuses the last snapshot while ns is unchanged, so repeat callers get the same pointer; any
// change to ns makes a new vector.
std::shared_ptr<const std::vector<std::string>> Document::sharedNamespace() {
    if (!shared_ns || *shared_ns != ns) {
        shared_ns = std::make_shared<const std::vector<std::string>>(ns);
    }
    return shared_ns;
}

void Document::copyNamespace(Document& other) {
    if (&other != this) {
        ns = other.ns;
    }
}

bool Document::compareNamespace(Document const& other) const { return ns == other.ns; }

std::string Document::joinNamespace(std::string const& separator) const { return joinRange(ns, 0, separator); }

std::string Document::joinNamespaceSkipFirst(std::string const& separator) const { return joinRange(ns, 1, separator); }

// With an empty namespace the result still ends in the separator: prefix "root" with "." gives
// "root.".
std::string Document::joinNamespaceWithPrefix(std::string const& separator, std::string const& prefix) const {
    return prefix + separator + joinNamespace(separator);
}

void Document::appendToMembers(NodePtr member) {
    detail::refuseMemberCycle(*this, member);
    members.push_back(std::move(member));
}

std::vector<NodePtr>& Document::getMembers() { return members; }

void Document::removeMember(NodePtr const& member) {
    // Copy the pointer first: `member` may refer to an entry of the list itself.
    const Node* target = member.get();
    retireMembers(members, removed_members, [target](NodePtr const& m) { return m.get() == target; });
}

void Document::removeInvalidMembers() {
    rejectMembers(members, rejected_members, [](NodePtr const& m) { return m && !m->isValid(); });
}

NodePtr Document::findFirstMember(std::string const& name) {
    for (auto& member : members) {
        if (member && isNamed(*member, name)) {
            return member;
        }
    }
    return nullptr;
}

NodePtr Document::findFirstMemberOfType(std::string const& name, NodeType type) {
    for (auto& member : members) {
        if (member && member->getNodeType() == type && isNamed(*member, name)) {
            return member;
        }
    }
    return nullptr;
}

// Duplicate names are all returned, in member order.
std::vector<NodePtr> Document::findMembers(std::string const& name) {
    std::vector<NodePtr> found;
    for (auto& member : members) {
        if (member && isNamed(*member, name)) {
            found.push_back(member);
        }
    }
    return found;
}

// Scans from the end, so the latest member of that type wins.
NodePtr Document::findLastMemberOfType(NodeType type) {
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (*it && (*it)->getNodeType() == type) {
            return *it;
        }
    }
    return nullptr;
}

std::vector<ImportPtr> Document::findImports() {
    std::vector<ImportPtr> imports;
    for (auto& member : members) {
        if (member && member->isImport()) {
            imports.push_back(member->asImport());
        }
    }
    return imports;
}

// An existing result stays when no source document is given, or when j, taken from the two
// namespaces, does not exceed k, taken from the key's dotted parts and this namespace.
void Document::cacheNsLookup(std::string const& key, NodePtr node, DocPtr const& source_document) {
    if (nsLookup(key)) {
        if (!source_document) {
            // Without the offering document there is nothing to weigh the candidate by.
            return;
        }
        const std::size_t j = Utils::commonLeadingCount(ns, source_document->ns);
        const std::size_t k = Utils::commonLeadingCount(splitAtDots(key), ns);
        if (j <= k) {
            return;
        }
    }
    // Copy on write: the cache may be shared through copyNsCacheFrom or be the common empty cache
    // that clearNsCache installs.
    if (ns_cache.use_count() > 1) {
        ns_cache = std::make_shared<NsCache>(*ns_cache);
    }
    (*ns_cache)[key] = std::move(node);
    // Tracks the most dots in any key, so resolvePathStart never builds a longer key.
    ns_most_dots = std::max<std::size_t>(ns_most_dots, std::count(key.begin(), key.end(), '.'));
}

// Dereferences ns_cache, so it must be set. An empty cache is not kept below the layer, and the
// fresh empty cache on top takes later cacheNsLookup entries.
void Document::cacheNsLookupsFrom(std::shared_ptr<const NamespaceIndex> const& index) {
    auto layer = std::make_shared<NsLayer>();
    layer->index = index;
    layer->target = index->prepare(ns);
    if (!ns_cache->empty()) {
        layer->cache_below = std::move(ns_cache);
    }
    layer->layer_below = std::move(ns_layer);
    ns_cache = std::make_shared<NsCache>();
    ns_layer = std::move(layer);
    ns_most_dots = std::max(ns_most_dots, index->mostDotsInKeys());
}

// Checks this cache, then the layer's index. A closer hit wins at once; otherwise anything found
// below is preferred, and the index's first hit is the fallback.
NodePtr Document::nsLookupIn(NsCache const& cache, NsLayer const* layer, std::string const& key) {
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    if (!layer) {
        return nullptr;
    }
    auto found = layer->index->lookupFrom(layer->target, key);
    if (found.closer) {
        return found.closer;
    }
    static const NsCache no_entries;
    NodePtr below = nsLookupIn(layer->cache_below ? *layer->cache_below : no_entries, layer->layer_below.get(), key);
    return below ? below : found.first;
}

std::shared_ptr<const NamespaceIndex> Document::nsIndex() const { return ns_layer ? ns_layer->index : nullptr; }

NodePtr Document::nsLookup(std::string const& key) const { return nsLookupIn(*ns_cache, ns_layer.get(), key); }

// Only assignments and const models count; any other node found, such as a non-const model, gives
// null.
NodePtr Document::nsLookupConstOrVar(std::string const& key) const {
    NodePtr node = nsLookup(key);
    if (!node) {
        return nullptr;
    }
    if (node->isVarAssignment()) {
        return node;
    }
    if (node->isModelDeclaration() && node->asModelDeclaration()->isConst()) {
        return node;
    }
    return nullptr;
}

// Tries the longest run first. For names [a,b,c,d] with ns_most_dots 1, most is 2 and the key is
// "a.b"; on a miss it is cut to "a" and retried. The result carries the node and the number of
// names used.
Document::PathStart Document::resolvePathStart(std::vector<std::string> const& names) const {
    // A run with more dots than any key is not looked up: the cost stays
    // with the depth of the namespaces, however long the name.
    const std::size_t most = std::min(names.size(), ns_most_dots + 1);
    // most is zero only for empty names, since ns_most_dots + 1 is at least one.
    if (most == 0) {
        return {};
    }
    // The key of the longest run is built once; each shorter one drops the
    // last name and its dot from it.
    std::size_t length = most - 1;
    for (std::size_t i = 0; i < most; ++i) length += names[i].size();
    std::string key;
    key.reserve(length);
    for (std::size_t i = 0; i < most; ++i) {
        if (i > 0) key += '.';
        key += names[i];
    }
    for (std::size_t used = most; used > 0; --used) {
        if (NodePtr found = nsLookupConstOrVar(key)) {
            return {std::move(found), used};
        }
        if (used > 1) key.resize(key.size() - names[used - 1].size() - 1);
    }
    return {};
}

// Shares the cache and layer chain rather than copying them; the next cacheNsLookup on either
// document copies the cache first, since its use_count is then above one.
void Document::copyNsCacheFrom(Document& other) {
    if (&other != this) {
        ns_cache = other.ns_cache;
        ns_layer = other.ns_layer;
        ns_most_dots = other.ns_most_dots;
    }
}

void Document::clearNsCache() {
    // Another document may share the cache: drop this document's hold only.
    // Unbound documents share one empty cache; the first entry cached copies it.
    static const std::shared_ptr<NsCache> no_entries = std::make_shared<NsCache>();
    ns_cache = no_entries;
    ns_layer.reset();
    ns_most_dots = 0;
}

}  // namespace Kelvo
