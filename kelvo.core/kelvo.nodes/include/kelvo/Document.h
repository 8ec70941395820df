#pragma once

#include <kelvo/Node.h>
#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo {

// Root of the syntax tree of one model file or model string.
class NamespaceIndex;

class Document : public Node, public std::enable_shared_from_this<Document> {
public:
    Document(std::string const& source_id, std::vector<NodePtr> const& members);
    ~Document() override;

    static DocPtr create(std::string const& source_id, std::vector<NodePtr> const& members);

    void accept(NodeVisitor& visitor) override;
    // Empties the namespace-lookup cache and unbinds every member, including
    // the members removed since the last unbinding.
    void unbind() override;

    std::string getSourceId() const;
    void setSourceId(std::string const& source_id);

    // Namespace
    void appendToNamespace(std::string ns_str);
    std::vector<std::string>& getNamespace();
    void copyNamespace(Document& other);
#ifndef SWIG
    // The namespace as one shared unchanging copy: the models of a document
    // keep it once unbound, and share the copy while the namespace stays the
    // same.
    std::shared_ptr<const std::vector<std::string>> sharedNamespace();
#endif
    bool compareNamespace(Document const& other) const;
    std::string joinNamespace(std::string const& separator) const;
    std::string joinNamespaceSkipFirst(std::string const& separator) const;
    std::string joinNamespaceWithPrefix(std::string const& separator, std::string const& prefix = "Kelvo") const;

    // Members
    void appendToMembers(NodePtr member);
    std::vector<NodePtr>& getMembers();
    void removeMember(NodePtr const& member);
    void removeInvalidMembers();
    NodePtr findFirstMember(std::string const& name);
    NodePtr findFirstMemberOfType(std::string const& name, NodeType type);
    std::vector<NodePtr> findMembers(std::string const& name);
    NodePtr findLastMemberOfType(NodeType type);
    std::vector<ImportPtr> findImports();

#ifndef SWIG
    // Where the text writes a name between backticks: the line and column of
    // each such identifier token (its opening backtick), in text order. A
    // token holds the name alone; edits of the text need its written extent.
    using QuotedNames = std::vector<std::pair<line_t, col_t>>;
    void setQuotedNames(QuotedNames positions);
    bool isQuotedName(const Token& token) const;

    // Recorded by an analysis that takes the document: until the next
    // unbind(), its nodes may hold that analysis's bindings.
    void markAnalysed() { analysed = true; }
    // unbind(), without walking the tree when no analysis has taken the
    // document since it was made or last unbound: only the links of loading
    // (its imports to it), the lookup cache and the members that edits
    // retired then have anything to release.
    void unbindIfAnalysed();
#endif

    // Namespace-lookup cache
    void cacheNsLookup(std::string const& key, NodePtr node, DocPtr const& source_document);
    NodePtr nsLookup(std::string const& key) const;
    NodePtr nsLookupConstOrVar(std::string const& key) const;
    void copyNsCacheFrom(Document& other);
    void clearNsCache();
#ifndef SWIG
    // Adds every member of the index to the cache, as cacheNsLookup would add
    // each key this document's namespace sees, weighed in the order offered.
    // The keys are resolved when looked up, so the index can be shared.
    void cacheNsLookupsFrom(std::shared_ptr<const NamespaceIndex> const& index);
    // The index of the analysis that last filled the cache: what every
    // document of that analysis offers. Null when the document is not analysed.
    std::shared_ptr<const NamespaceIndex> nsIndex() const;
    // The most dots in a key that the namespace lookups can find: a longer
    // dotted name finds nothing, and need not be written out to be looked up.
    std::size_t mostDotsInNsKeys() const { return ns_most_dots; }

    // What the start of a dotted name read from this document stands for:
    // the longest run of its first names that the namespace lookups find as
    // a const model or a document-level value, and how many names that run
    // takes. The rest of the names are members of what it finds. Nothing
    // (no declaration, no names) when no run is one; the names are then read
    // from the enclosing scope. Evaluation, the dependency edges and the
    // refactoring checks all read a dotted name's start through this.
    struct PathStart {
        NodePtr declaration;
        std::size_t used = 0;
    };
    PathStart resolvePathStart(std::vector<std::string> const& names) const;

    // The loader's record of the context that parsed the document: it lives
    // and dies with the document. Its content is the loader's own.
    struct ParseOrigin;
    std::shared_ptr<ParseOrigin>& parseOrigin() { return parse_origin; }
#endif

private:
    std::string source_id;
    std::vector<std::string> ns;
    std::shared_ptr<const std::vector<std::string>> shared_ns;
    std::vector<NodePtr> members;
    std::vector<std::pair<line_t, col_t>> quoted_names;
    // Members taken out of the list while bound. Their bindings may still form
    // cycles (a model extending itself), which only unbinding breaks, so they
    // are kept until the next unbind.
    std::vector<NodePtr> removed_members;
    // Members an analysis refused, each with the member it followed: put
    // back by the next unbind, as the text still holds them.
    std::vector<std::pair<NodePtr, NodePtr>> rejected_members;
    using NsCache = std::unordered_map<std::string, NodePtr>;
    // Documents of one namespace share one cache; a write to a shared cache
    // copies it first, so a copy costs nothing until it diverges. Single
    // entries sit in the map, which takes precedence; members added from an
    // index sit in layers below it, each over the cache that was there before.
    struct NsLayer;
    std::shared_ptr<NsCache> ns_cache = std::make_shared<NsCache>();
    std::shared_ptr<const NsLayer> ns_layer;
    std::size_t ns_most_dots = 0;
    bool analysed = false;
    std::shared_ptr<ParseOrigin> parse_origin;
    static NodePtr nsLookupIn(NsCache const& cache, NsLayer const* layer, std::string const& key);
};

}  // namespace Kelvo
