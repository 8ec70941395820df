#pragma once

#include <kelvo/Node.h>

#include <cstddef>
#include <cstdint>
#include <deque>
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
    // those of the longest namespace (its parts may hold dots themselves).
    std::size_t mostDotsInKeys() const { return most_namespace_segments * (1 + most_dots_in_part) + most_dots_in_name; }

    // A namespace prepared for many lookups from it: where its leading parts
    // stand among the namespaces of the index. Valid while the index is.
    struct Target {
        std::vector<std::string> ns;
        std::vector<std::size_t> along;
    };
    Target prepare(std::vector<std::string> ns) const;
    Found lookupFrom(Target const& target, std::string_view key) const;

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
    // The namespaces form a tree of places, one per leading part of a
    // namespace; each place holds the offers of the documents of exactly that
    // namespace, by name. A lookup reaches the few places its key can name
    // from the target's leading parts, so its cost does not grow with the
    // offers of the same name elsewhere.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <typename Value>
    using ByName = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
    // The first and last offer made under one name at one place.
    struct Span {
        std::size_t first;
        std::size_t last;
    };
    struct Place {
        // A namespace registered at this place, to weigh its shared leading parts.
        std::size_t namespace_number = no_offer;
    };
    // The step from a place to the place of one more part, found by a hash
    // of the part taken once for every place a lookup tries it from.
    struct Step {
        std::size_t from;
        std::string_view part;
        std::size_t part_hash;
        bool operator==(Step const& other) const { return from == other.from && part == other.part; }
    };
    struct StepHash {
        std::size_t operator()(Step const& step) const {
            return step.part_hash ^ (step.from * static_cast<std::size_t>(0x9E3779B97F4A7C15ULL));
        }
    };
    std::size_t stepFrom(std::size_t from, std::string_view part, std::size_t part_hash) const;
    struct Offer {
        NodePtr member;
        std::size_t source_namespace;
    };
    // Adds to `reached` the places under `place` whose parts below it, joined
    // with dots, are `path`; `first_parts` are the hashes of its leading
    // parts of 0, 1, ... dots. `pending` is room for the steps still to take.
    void reach(std::size_t place, std::string_view path, std::vector<std::size_t> const& first_parts,
               std::vector<std::size_t>& reached, std::vector<std::pair<std::size_t, std::size_t>>& pending) const;

    // A name offered anywhere, with its offers while they all come from one
    // place (most names): a lookup then finds all it needs in one record.
    struct NameRecord {
        std::string_view name;
        std::size_t hash;
        // The one place offering the name, or `no_offer` once several do
        // (their spans are then in `placed`).
        std::size_t place;
        Span span;
    };
    // The number of the name's record, or `no_offer`.
    std::size_t findName(std::string_view name, std::size_t hash) const;
    // The offers under the name of record `name` at `place`, or null.
    Span const* spanAt(std::size_t name, std::size_t place) const;
    void slotName(std::size_t name);
    void growNameSlots(std::size_t count);
    struct PlacedName {
        std::size_t place;
        std::size_t name;
        bool operator==(PlacedName const& other) const { return place == other.place && name == other.name; }
    };
    struct PlacedNameHash {
        std::size_t operator()(PlacedName const& key) const {
            return key.name ^ (key.place * static_cast<std::size_t>(0x9E3779B97F4A7C15ULL));
        }
    };

    std::vector<std::vector<std::string>> namespaces;
    std::vector<std::size_t> place_of_namespace;
    std::vector<Place> places;
    // Every namespace part and name, kept where the keys below can point at it.
    std::deque<std::string> texts;
    std::unordered_map<Step, std::size_t, StepHash> steps;
    // The names offered, found by hash through an open table of their
    // numbers plus one (0: a free slot), kept at most half full.
    std::vector<NameRecord> names;
    std::vector<std::uint32_t> name_slots;
    // The offers under a name at each place, for the names offered at several.
    std::unordered_map<PlacedName, Span, PlacedNameHash> placed;
    std::vector<Offer> offers;
    // The most dots a name or a namespace part holds, and whether a part is empty.
    bool empty_part = false;
    std::size_t most_dots_in_name = 0;
    std::size_t most_dots_in_part = 0;
    std::weak_ptr<const void> origin_analysis;
    std::size_t most_namespace_segments = 0;
};

}  // namespace Kelvo
