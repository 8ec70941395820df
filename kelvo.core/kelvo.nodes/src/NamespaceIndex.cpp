#include <kelvo/NamespaceIndex.h>
#include <kelvo/Utils.h>

#include "SegmentText.h"

#include <algorithm>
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

// Whether `text` is parts[first..] joined with dots.
bool isJoinedFrom(std::vector<std::string> const& parts, std::size_t first, std::string_view text) {
    std::size_t pos = 0;
    for (std::size_t j = first; j < parts.size(); ++j) {
        if (j > first) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        if (text.compare(pos, parts[j].size(), parts[j]) != 0) return false;
        pos += parts[j].size();
    }
    return pos == text.size();
}

}  // namespace

std::size_t NamespaceIndex::addNamespace(std::vector<std::string> ns) {
    most_namespace_segments = std::max(most_namespace_segments, ns.size());
    namespaces.push_back(std::move(ns));
    return namespaces.size() - 1;
}

void NamespaceIndex::reserve(std::size_t count) {
    offers.reserve(count);
    by_name.reserve(count);
}

void NamespaceIndex::addOffer(std::string name, NodePtr member, std::size_t source_namespace) {
    const std::size_t number = offers.size();
    most_name_dots = std::max<std::size_t>(most_name_dots, std::count(name.begin(), name.end(), '.'));
    offers.push_back({std::move(member), name.size(), source_namespace, no_offer});
    auto [chain, inserted] = by_name.try_emplace(std::move(name), Chain{number, number});
    if (!inserted) {
        offers[chain->second.last].next_same_name = number;
        chain->second.last = number;
    }
}

// A source of namespace S offers a member named n under the keys "S[i..].n"
// for every i up to the segments S shares with the target (just "n" where
// that path is empty).
bool NamespaceIndex::offersUnder(Offer const& offer, std::size_t common, std::string_view key) const {
    auto const& source = namespaces[offer.source_namespace];
    std::string_view path;
    if (key.size() != offer.name_size) {
        // The key ends in ".n": the part before must be a non-empty path.
        path = key.substr(0, key.size() - offer.name_size - 1);
        if (path.empty()) return false;
    }
    for (std::size_t i = 0; i <= common; ++i) {
        if (isJoinedFrom(source, i, path)) return true;
    }
    return false;
}

void NamespaceIndex::weigh(std::size_t number, std::vector<std::string> const& target, std::string_view key,
                           std::size_t shared_by_key, Found& found) const {
    auto const& offer = offers[number];
    const std::size_t common = Utils::commonLeadingCount(target, namespaces[offer.source_namespace]);
    if (!offersUnder(offer, common, key)) return;
    if (!found.first) found.first = offer.member;
    if (common > shared_by_key) found.closer = offer.member;
}

NamespaceIndex::Found NamespaceIndex::lookup(std::vector<std::string> const& target, std::string_view key) const {
    // The member name is the whole key or what follows one of its dots.
    Chain const* single = nullptr;
    std::vector<std::size_t> merged;
    for (std::size_t begin = 0;;) {
        if (auto it = by_name.find(key.substr(begin)); it != by_name.end()) {
            if (single || !merged.empty()) {
                // Several names match: weigh their members in the order they were offered.
                for (Chain const* chain : {single, &it->second}) {
                    for (std::size_t n = chain ? chain->first : no_offer; n != no_offer; n = offers[n].next_same_name) {
                        merged.push_back(n);
                    }
                }
                single = nullptr;
            } else {
                single = &it->second;
            }
        }
        const auto dot = key.find('.', begin);
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    Found found;
    if (!single && merged.empty()) return found;
    const std::size_t shared_by_key = leadingPartsShared(key, target);
    if (single) {
        for (std::size_t n = single->first; n != no_offer; n = offers[n].next_same_name) {
            weigh(n, target, key, shared_by_key, found);
        }
        return found;
    }
    std::sort(merged.begin(), merged.end());
    for (const std::size_t n : merged) {
        weigh(n, target, key, shared_by_key, found);
    }
    return found;
}

void NamespaceIndex::forEachOffer(
    std::function<void(NodePtr const& member, std::vector<std::string> const& ns)> const& visit) const {
    for (auto const& offer : offers) {
        visit(offer.member, namespaces[offer.source_namespace]);
    }
}

}  // namespace Kelvo
