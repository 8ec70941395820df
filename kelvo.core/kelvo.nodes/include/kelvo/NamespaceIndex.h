#pragma once

#include <kelvo/Node.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo {

// The named top-level members of a document set, held once by name for every
// namespace that looks them up. A name written in a document resolves against
// the namespace of that document at lookup time, so the index grows with the
// members alone and not with namespaces times documents.
class NamespaceIndex {
public:
    // Registers a namespace of the offering documents; returns its number.
    std::size_t addNamespace(std::vector<std::string> ns);
    // Makes room for `count` offers, so that the build allocates about once per name.
    void reserve(std::size_t count);
    // Appends a member offered under `name` by a document of namespace number
    // `source_namespace`. Members are offered in document order, then member order.
    void addOffer(std::string name, NodePtr member, std::size_t source_namespace);

    // What a document of namespace `target` finds under the dotted key: the
    // first member whose qualified form matches, unless a match comes from a
    // namespace sharing more leading segments with `target` than the key itself
    // does (then the last such match wins).
    // `closer` is that last match, or empty when no match comes from such a namespace.
    struct Found {
        NodePtr first;
        NodePtr closer;
    };
    Found lookup(std::vector<std::string> const& target, std::string_view key) const;
    // The most dots in a key that a lookup can find: a member's dots with
    // those of the longest namespace.
    std::size_t mostDotsInKeys() const { return most_namespace_segments + most_name_dots; }

    // Hands every offer to `visit` in the order offered: the member and the
    // namespace of the document that offers it.
    void forEachOffer(
        std::function<void(NodePtr const& member, std::vector<std::string> const& ns)> const& visit) const;

    // The analysis that built the index, opaque at this level: a tool that
    // holds an analysed document reaches the rest of its analysis through it.
    // Empty once that analysis is gone.
    void setOrigin(std::weak_ptr<const void> analysis) { origin_analysis = std::move(analysis); }
    std::shared_ptr<const void> origin() const { return origin_analysis.lock(); }

private:
    static constexpr std::size_t no_offer = static_cast<std::size_t>(-1);
    // Offers under one name are chained in the order they were made, so that
    // a name costs one table entry and no list of its own.
    struct Offer {
        NodePtr member;
        std::size_t name_size;
        std::size_t source_namespace;
        std::size_t next_same_name;
    };
    struct Chain {
        std::size_t first;
        std::size_t last;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    bool offersUnder(Offer const& offer, std::size_t common, std::string_view key) const;
    // Weighs offer `number` for a lookup of `key` from `target` into `found`.
    void weigh(std::size_t number, std::vector<std::string> const& target, std::string_view key,
               std::size_t shared_by_key, Found& found) const;

    std::vector<std::vector<std::string>> namespaces;
    std::vector<Offer> offers;
    std::unordered_map<std::string, Chain, NameHash, std::equal_to<>> by_name;
    std::weak_ptr<const void> origin_analysis;
    std::size_t most_namespace_segments = 0;
    std::size_t most_name_dots = 0;
};

}  // namespace Kelvo
