#include <kelvo/NamespaceIndex.h>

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
    namespaces.push_back(std::move(ns));
    return namespaces.size() - 1;
}

void NamespaceIndex::addOffer(std::string name, NodePtr member, std::size_t source_namespace) {
    auto& numbers = by_name[name];
    numbers.push_back(offers.size());
    offers.push_back({std::move(name), std::move(member), source_namespace});
}

// A source of namespace S offers a member named n under the keys "S[i..].n"
// for every i up to the segments S shares with the target (just "n" where
// that path is empty).
bool NamespaceIndex::offersUnder(Offer const& offer, std::size_t common, std::string_view key) const {
    auto const& source = namespaces[offer.source_namespace];
    std::string_view path;
    if (key.size() != offer.name.size()) {
        // The key ends in ".n": the part before must be a non-empty path.
        path = key.substr(0, key.size() - offer.name.size() - 1);
        if (path.empty()) return false;
    }
    for (std::size_t i = 0; i <= common; ++i) {
        if (isJoinedFrom(source, i, path)) return true;
    }
    return false;
}

template <typename Numbers>
NamespaceIndex::Found NamespaceIndex::pick(Numbers const& numbers, std::vector<std::string> const& target,
                                           std::string_view key) const {
    const std::size_t shared_by_key = leadingPartsShared(key, target);
    Found found;
    for (const std::size_t number : numbers) {
        auto const& offer = offers[number];
        const std::size_t common = detail::commonLeadingCount(target, namespaces[offer.source_namespace]);
        if (!offersUnder(offer, common, key)) continue;
        if (!found.first) found.first = offer.member;
        if (common > shared_by_key) found.closer = offer.member;
    }
    return found;
}

NamespaceIndex::Found NamespaceIndex::lookup(std::vector<std::string> const& target, std::string_view key) const {
    // The member name is the whole key or what follows one of its dots.
    std::vector<std::size_t> const* lists[2] = {nullptr, nullptr};
    std::size_t list_count = 0;
    std::vector<std::size_t> merged;
    for (std::size_t begin = 0;;) {
        if (auto it = by_name.find(key.substr(begin)); it != by_name.end()) {
            if (list_count < 2) lists[list_count] = &it->second;
            if (list_count >= 1) merged.insert(merged.end(), it->second.begin(), it->second.end());
            ++list_count;
        }
        const auto dot = key.find('.', begin);
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    if (list_count == 0) return {};
    if (list_count == 1) return pick(*lists[0], target, key);
    // Several names match: weigh their members in the order they were offered.
    merged.insert(merged.end(), lists[0]->begin(), lists[0]->end());
    std::sort(merged.begin(), merged.end());
    return pick(merged, target, key);
}

}  // namespace Kelvo
