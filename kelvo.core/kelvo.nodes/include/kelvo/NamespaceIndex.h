#pragma once

#include <kelvo/Node.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

private:
    struct Offer {
        std::string name;
        NodePtr member;
        std::size_t source_namespace;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    bool offersUnder(Offer const& offer, std::size_t common, std::string_view key) const;
    template <typename Numbers>
    Found pick(Numbers const& numbers, std::vector<std::string> const& target, std::string_view key) const;

    std::vector<std::vector<std::string>> namespaces;
    std::vector<Offer> offers;
    // Offer numbers by name, ascending.
    std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> by_name;
};

}  // namespace Kelvo
