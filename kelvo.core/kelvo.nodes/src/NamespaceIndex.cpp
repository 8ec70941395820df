#include <kelvo/NamespaceIndex.h>
#include <kelvo/Utils.h>

#include "SegmentText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Kelvo {

namespace {

// How many leading dot-separated parts of the key equal the leading segments of `ns`.
std::size_t leadingPartsShared(std::string_view key, std::vector<std::string> const& ns) {
    std::size_t n = 0;
    std::size_t begin = 0;
    while (n < ns.size()) {
        const auto dot = key.find('.', begin);
        const auto part = key.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
        if (part != ns[n]) break;
        ++n;
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return n;
}

std::size_t dotsIn(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '.'));
}

}  // namespace

std::size_t NamespaceIndex::addNamespace(std::vector<std::string> ns) {
    most_namespace_segments = std::max(most_namespace_segments, ns.size());
    if (places.empty()) places.emplace_back();
    std::size_t place = 0;
    for (auto const& part : ns) {
        const std::size_t part_hash = std::hash<std::string_view>{}(part);
        if (const std::size_t next = stepFrom(place, part, part_hash); next != no_offer) {
            place = next;
            continue;
        }
        most_dots_in_part = std::max(most_dots_in_part, dotsIn(part));
        empty_part = empty_part || part.empty();
        texts.push_back(part);
        steps.emplace(Step{place, texts.back(), part_hash}, places.size());
        place = places.size();
        places.emplace_back();
    }
    const std::size_t number = namespaces.size();
    if (places[place].namespace_number == no_offer) places[place].namespace_number = number;
    namespaces.push_back(std::move(ns));
    place_of_namespace.push_back(place);
    return number;
}

void NamespaceIndex::reserve(std::size_t count) {
    offers.reserve(count);
    names.reserve(count);
    growNameSlots(count);
}

std::size_t NamespaceIndex::findName(std::string_view name, std::size_t hash) const {
    if (name_slots.empty()) return no_offer;
    const std::size_t mask = name_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = name_slots[slot];
        if (held == 0) return no_offer;
        NameRecord const& record = names[held - 1];
        if (record.hash == hash && record.name == name) return held - 1;
    }
}

void NamespaceIndex::slotName(std::size_t name) {
    const std::size_t mask = name_slots.size() - 1;
    std::size_t slot = names[name].hash & mask;
    while (name_slots[slot] != 0) slot = (slot + 1) & mask;
    name_slots[slot] = static_cast<std::uint32_t>(name + 1);
}

void NamespaceIndex::growNameSlots(std::size_t count) {
    std::size_t size = name_slots.empty() ? 16 : name_slots.size();
    while (size < 2 * count) size *= 2;
    if (size == name_slots.size()) return;
    name_slots.assign(size, 0);
    for (std::size_t name = 0; name < names.size(); ++name) slotName(name);
}

NamespaceIndex::Span const* NamespaceIndex::spanAt(std::size_t name, std::size_t place) const {
    NameRecord const& record = names[name];
    if (record.place != no_offer) return record.place == place ? &record.span : nullptr;
    auto span = placed.find(PlacedName{place, name});
    return span == placed.end() ? nullptr : &span->second;
}

void NamespaceIndex::addOffer(std::string name, NodePtr member, std::size_t source_namespace) {
    const std::size_t number = offers.size();
    offers.push_back({std::move(member), source_namespace});
    most_dots_in_name = std::max(most_dots_in_name, dotsIn(name));
    const std::size_t name_hash = std::hash<std::string_view>{}(name);
    const std::size_t place = place_of_namespace[source_namespace];
    const std::size_t found = findName(name, name_hash);
    if (found == no_offer) {
        if (names.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
            throw std::length_error("too many names in a namespace index");
        }
        growNameSlots(names.size() + 1);
        texts.push_back(std::move(name));
        names.push_back({texts.back(), name_hash, place, Span{number, number}});
        slotName(names.size() - 1);
        return;
    }
    NameRecord& record = names[found];
    if (record.place == place) {
        record.span.last = number;
        return;
    }
    if (record.place != no_offer) {
        // A second place offers the name: from now on every place's offers are kept apart.
        placed.emplace(PlacedName{record.place, found}, record.span);
        record.place = no_offer;
    }
    auto [span, added] = placed.try_emplace(PlacedName{place, found}, Span{number, number});
    if (!added) span->second.last = number;
}

std::size_t NamespaceIndex::stepFrom(std::size_t from, std::string_view part, std::size_t part_hash) const {
    auto step = steps.find(Step{from, part, part_hash});
    return step == steps.end() ? no_offer : step->second;
}

void NamespaceIndex::reach(std::size_t place, std::string_view path, std::vector<std::size_t> const& first_parts,
                           std::vector<std::size_t>& reached,
                           std::vector<std::pair<std::size_t, std::size_t>>& pending) const {
    // A part may hold dots itself, so each step tries every part length up
    // to the most dots a part holds; the pending steps are kept in a list
    // rather than on the stack, as a path may be long.
    pending.assign(1, {place, 0});
    while (!pending.empty()) {
        const auto [from, begin] = pending.back();
        pending.pop_back();
        std::size_t end = begin;
        for (std::size_t dots = 0;; ++dots) {
            end = path.find('.', end);
            const auto part = path.substr(begin, end == std::string_view::npos ? end : end - begin);
            const std::size_t part_hash = begin == 0 ? first_parts[dots] : std::hash<std::string_view>{}(part);
            if (const std::size_t child = stepFrom(from, part, part_hash); child != no_offer) {
                if (end == std::string_view::npos) {
                    reached.push_back(child);
                } else {
                    pending.emplace_back(child, end + 1);
                }
            }
            if (end == std::string_view::npos || dots == most_dots_in_part) break;
            ++end;
        }
    }
}

// A source of namespace S offers a member named n under the keys "S[i..].n"
// for every i up to the segments S shares with the target (just "n" where
// that path is empty): the sources that match a key are those whose
// namespace is a leading part of the target followed by the key's path.
NamespaceIndex::Target NamespaceIndex::prepare(std::vector<std::string> ns) const {
    Target target{std::move(ns), {}};
    if (places.empty()) return target;
    // The places of the target's leading parts, as far as any namespace has them.
    target.along.push_back(0);
    for (auto const& part : target.ns) {
        const std::size_t next = stepFrom(target.along.back(), part, std::hash<std::string_view>{}(part));
        if (next == no_offer) break;
        target.along.push_back(next);
    }
    return target;
}

NamespaceIndex::Found NamespaceIndex::lookup(std::vector<std::string> const& target, std::string_view key) const {
    return lookupFrom(prepare(target), key);
}

NamespaceIndex::Found NamespaceIndex::lookupFrom(Target const& prepared, std::string_view key) const {
    Found found;
    auto const& target = prepared.ns;
    auto const& along = prepared.along;
    std::size_t shared_by_key = no_offer;
    std::size_t first = no_offer;
    std::size_t closer = no_offer;
    // Room for the walks, kept from one lookup to the next of this thread.
    thread_local std::vector<std::size_t> reached;
    thread_local std::vector<std::size_t> first_parts;
    thread_local std::vector<std::pair<std::size_t, std::size_t>> pending;
    // The member name is the whole key or what follows one of its dots
    // (as many dots from the end as a name holds at most).
    std::size_t begin = key.size();
    for (std::size_t dots = 0; dots <= most_dots_in_name; ++dots) {
        begin = begin == 0 ? std::string_view::npos : key.rfind('.', begin - 1);
        const bool whole = begin == std::string_view::npos;
        const auto name = whole ? key : key.substr(begin + 1);
        if (!whole && begin == 0) {
            // The key starts with a dot: no path is empty but the whole key's.
        } else if (const std::size_t name_number = findName(name, std::hash<std::string_view>{}(name));
                   name_number != no_offer) {
            const auto path = whole ? std::string_view() : key.substr(0, begin);
            const bool walk = !whole || empty_part;
            first_parts.clear();
            for (std::size_t end = 0, part_dots = 0; walk && part_dots <= most_dots_in_part; ++part_dots, ++end) {
                end = path.find('.', end);
                first_parts.push_back(std::hash<std::string_view>{}(path.substr(0, end)));
                if (end == std::string_view::npos) break;
            }
            if (shared_by_key == no_offer) shared_by_key = leadingPartsShared(key, target);
            auto weigh = [&](std::size_t place, std::size_t i) {
                Span const* span = spanAt(name_number, place);
                if (span == nullptr) return;
                first = std::min(first, span->first);
                if (closer != no_offer && closer > span->last) return;
                // The source shares at least the i leading parts it was reached through.
                if (i > shared_by_key ||
                    Utils::commonLeadingCount(target, namespaces[places[place].namespace_number]) > shared_by_key) {
                    closer = span->last;
                }
            };
            for (std::size_t i = 0; i < along.size(); ++i) {
                if (whole) weigh(along[i], i);
                if (!walk) continue;
                reached.clear();
                reach(along[i], path, first_parts, reached, pending);
                for (const std::size_t place : reached) weigh(place, i);
            }
        }
        if (whole) break;
    }
    if (first != no_offer) found.first = offers[first].member;
    if (closer != no_offer) found.closer = offers[closer].member;
    return found;
}

void NamespaceIndex::forEachOffer(
    std::function<void(NodePtr const& member, std::vector<std::string> const& ns)> const& visit) const {
    for (auto const& offer : offers) {
        visit(offer.member, namespaces[offer.source_namespace]);
    }
}

}  // namespace Kelvo
