#pragma once

#include <kelvo/ModelDeclaration.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <kelvo/TraitImpl.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace Kelvo {

// Whether `nearer`, a line met nearer the member, narrows `further` further:
// its type goes further than that of `further`.
inline bool narrowsFurther(VarAssignPtr const& nearer, VarAssignPtr const& further) {
    TypePtr nearer_type = nearer && nearer->isValid() ? nearer->getType() : nullptr;
    TypePtr further_type = further ? further->getType() : nullptr;
    // One type is no further than itself: its chain of bases is not walked.
    return nearer_type && further_type && nearer_type != further_type && nearer_type->isAssignableTo(further_type) &&
           !further_type->isAssignableTo(nearer_type);
}

// Whether `line` stands before `other` in the text: in an earlier file by
// name, or earlier in the same file.
inline bool writtenBefore(VarAssignment& line, VarAssignment& other) {
    detail::SegmentList const& first = line.compactSegments();
    detail::SegmentList const& second = other.compactSegments();
    if (first.empty() || second.empty()) {
        return false;
    }
    return std::make_tuple(line.getSourceIdOrDefault(), first.front().line, first.front().column) <
           std::make_tuple(other.getSourceIdOrDefault(), second.front().line, second.front().column);
}

// The positions of `traits` in the order their trait models are declared:
// in an earlier file by name, or earlier in the same file. A trait not
// bound comes last. Each trait's place is read once.
inline std::vector<std::size_t> declarationOrderOf(std::vector<TraitImplPtr> const& traits) {
    using Place = std::tuple<bool, std::string, line_t, col_t>;
    std::vector<Place> places;
    places.reserve(traits.size());
    for (TraitImplPtr const& impl : traits) {
        ModelDeclPtr trait = impl ? impl->getTraitModel() : nullptr;
        if (!trait) {
            places.emplace_back(true, std::string(), 0, 0);
            continue;
        }
        Token name = trait->getNameToken();
        places.emplace_back(false, trait->getSourceIdOrDefault(), name.line, name.column);
    }
    std::vector<std::size_t> order(traits.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&places](std::size_t x, std::size_t y) { return places[x] < places[y]; });
    return order;
}

// Calls `visit` on every model in the reach of `trait_model`: its chain of
// bases and, through them, the traits they take on, each model once.
// `pending` and `met` are the caller's, reused from one trait to the next.
template <typename Visit>
void forEachInTraitReach(ModelDeclaration* trait_model, std::vector<ModelDeclaration*>& pending,
                         std::unordered_set<ModelDeclaration const*>& met, Visit&& visit) {
    pending.assign(1, trait_model);
    met.clear();
    while (!pending.empty()) {
        ModelDeclaration* in_reach = pending.back();
        pending.pop_back();
        if (!in_reach || !met.insert(in_reach).second) {
            continue;
        }
        visit(*in_reach);
        pending.push_back(in_reach->getExtends().get());
        for (auto const& taken : in_reach->getTraits()) {
            if (taken) {
                pending.push_back(taken->getTraitModel().get());
            }
        }
    }
}

// Whether `line`, a narrowing, stands in place of `other`, another: its type
// goes further, or the two types are neither of them the other's and `line`
// stands before `other` in the text (in an earlier file by name, or earlier
// in the same file), so that of such lines the earlier is met whatever the
// order in which they are searched. Each type's bases are walked once.
inline bool narrowingTakesOver(VarAssignment& line, VarAssignment& other) {
    TypePtr type = line.getType();
    TypePtr other_type = other.getType();
    if (!type || !other_type || type == other_type) {
        return false;
    }
    const bool within = type->isAssignableTo(other_type);
    const bool holds = other_type->isAssignableTo(type);
    if (within || holds) {
        return within && !holds;
    }
    return writtenBefore(line, other);
}

// Whether `line`, a trait's line of a path, stands in place of `found`, the
// line met so far: a line refused in the model gives way to a kept one; with
// `declarations_first` the narrowest declaration stands, before any
// narrowing, and of narrowings alone the one that goes furthest, so that a
// trait's narrowing meets the narrowest of the others whatever the order of
// the `with` lines; else the narrowing that goes furthest. A line of `model` itself,
// when given, counts as a declaration: it is what the model takes over.
inline bool takesOver(VarAssignPtr const& line, VarAssignPtr const& found, bool declarations_first,
                      ModelDeclaration const* model = nullptr) {
    if (!found || (!found->isValid() && line->isValid())) {
        return true;
    }
    if (!line->isValid()) {
        return false;
    }
    auto narrows = [model](VarAssignment& at) {
        return at.operatorType() == TokenType::Becomes && (!model || at.getOwningModel().get() != model);
    };
    const bool line_narrows = narrows(*line);
    const bool found_narrows = narrows(*found);
    if (declarations_first) {
        if (found_narrows != line_narrows) {
            return found_narrows;
        }
        return line_narrows ? narrowingTakesOver(*line, *found) : narrowsFurther(line, found);
    }
    return line_narrows && narrowsFurther(line, found);
}

}  // namespace Kelvo
