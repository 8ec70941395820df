/*
 * Rebuilds, for a planned refactoring, the name lookup that analysis will do once the edits are
 * applied. The constructor offers every named member of the given documents under the name and
 * namespace the `place` callback gives it. It numbers each leading part of those namespaces so
 * that choice() can find the offers a written form reaches from a document one segment at a time.
 * picks() and reaches() decide whether a form will name a given member, and formFor() tries
 * candidate forms in a fixed order, caching each answer found. Construction throws first when a
 * renamed or moved member would take another member's qualified name.
 */
#include "kelvo/refactor/LookupAfterRefactoring.h"

#include "kelvo/refactor/Declarations.h"
#include "kelvo/refactor/ExpressionNames.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Kelvo::Refactor {

namespace {

// The name a document offers a member under, as analysis offers it; empty
// for members that are offered under no name.
std::string offeredName(const NodePtr& member) {
    if (const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr) return model->getName();
    if (const VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr) {
        // An assignment is offered under the first of its compact segments; any other member kind
        // gets an empty name and is skipped by the constructor.
        const auto& segments = assignment->compactSegments();
        if (!segments.empty()) return std::string(segments.front().lexeme);
    }
    return std::string();
}

std::string joined(const std::vector<std::string>& segments) { return Utils::join(segments, ".", 0); }

// Whether a member of namespace `ns` is offered to `from_ns` under `form`:
// the namespace part written must be `ns` less some of the leading segments
// it shares with `from_ns`.
bool offeredUnder(const std::vector<std::string>& ns, const std::vector<std::string>& from_ns,
                  const std::vector<std::string>& form) {
    // A form always ends in the name, so the form must not be empty. Example: ns {a,b,c}, from_ns
    // {a,x}, form {b,c,N}: written 2, left_out 1, one shared leading segment, and {b,c} matches ns
    // from index 1, so true; form {c,N} leaves out 2 > 1, so false.
    const std::size_t written = form.size() - 1;
    if (written > ns.size()) return false;
    const std::size_t left_out = ns.size() - written;
    return left_out <= Utils::commonLeadingCount(ns, from_ns) &&
           std::equal(form.begin(), form.end() - 1, ns.begin() + left_out);
}

}  // namespace

std::vector<std::string> formOf(const LookupAfterRefactoring::Placed& place, std::size_t depth) {
    // `depth` must not exceed the namespace size; depth 0 gives the bare name, e.g. ns {a,b},
    // depth 1 gives {b, name}.
    std::vector<std::string> form(place.ns.end() - static_cast<std::ptrdiff_t>(depth), place.ns.end());
    form.push_back(place.name);
    return form;
}

std::size_t nameIndexOf(const TokenVector& path) {
    std::size_t length = path.size();
    while (length > 2 && path[length - 1].type == TokenType::RightBracket) length -= 2;
    return length == 0 ? 0 : length - 1;
}

std::vector<std::string> formWritten(const TokenVector& path) {
    std::vector<std::string> form;
    if (path.empty()) return form;
    for (std::size_t i = 0; i <= nameIndexOf(path); ++i) form.emplace_back(path[i].lexeme);
    return form;
}

LookupAfterRefactoring::LookupAfterRefactoring(const std::vector<DocPtr>& documents, const PlaceMember& place) {
    std::vector<std::pair<const Node*, std::string>> changed;  // with the qualified name they have now
    for (const DocPtr& document : documents) {
        // A document passed twice is offered once.
        if (!document || !given_documents.insert(document.get()).second) continue;
        for (const NodePtr& member : document->getMembers()) {
            std::string name = offeredName(member);
            if (name.empty()) continue;
            std::optional<Placed> placed = place(member, document, name);
            if (!placed) {
                // The offer points into the document's own namespace vector, so the document must
                // outlive this object.
                offers[name].push_back(Offer{member.get(), &document->getNamespace(), false});
                continue;
            }
            std::vector<std::string> now = document->getNamespace();
            now.push_back(std::move(name));
            changed.emplace_back(member.get(), joined(now));
            changed_names.insert(placed->name);
            // A member that is only renamed keeps its namespace and does not move, so its place in
            // document order stays known.
            const bool moves = placed->ns != document->getNamespace();
            // The offer keeps a pointer into `places`, whose nodes stay put as later members are
            // inserted.
            const Placed& kept = places.insert_or_assign(member.get(), std::move(*placed)).first->second;
            offers[kept.name].push_back(Offer{member.get(), &kept.ns, moves});
        }
    }
    // Offers are indexed by position, not pointer, and only after every offer is in, since each
    // name's vector may grow while members are added.
    for (const auto& [name, list] : offers) {
        auto& by_namespace = offered_from[name];
        for (std::size_t i = 0; i < list.size(); ++i) by_namespace[numberNamespace(*list[i].ns)].push_back(i);
    }
    // Clashes are checked once every offer, changed or not, exists.
    refuseClashes(changed);
}

// A member that takes the qualified name of another would be declared
// twice: no written form could tell them apart.
void LookupAfterRefactoring::refuseClashes(const std::vector<std::pair<const Node*, std::string>>& changed) const {
    for (const auto& [member, old_name] : changed) {
        const Placed& place = places.at(member);
        for (const Offer& offer : offers.at(place.name)) {
            // Any other offer of the same name from the same namespace, whether it changes or not,
            // would share the qualified name.
            if (offer.member == member || *offer.ns != place.ns) continue;
            throw std::invalid_argument(
                "Cannot give " + describeDeclaration(member) + " at " + declarationPlace(member) + " the name " +
                joined(formOf(place, place.ns.size())) + ": " + describeDeclaration(offer.member) + " declared at " +
                declarationPlace(offer.member) + " has it");
        }
    }
}

std::size_t LookupAfterRefactoring::numberNamespace(const std::vector<std::string>& ns) {
    // Part 0 is the empty namespace and new parts are numbered size()+1, so 0 is never reused.
    // Example: {a,b} gives (0,a)→1 and (1,b)→2; then {a,c} finds 1 and adds (1,c)→3.
    std::size_t part = 0;
    for (const std::string& segment : ns) {
        const auto found = namespace_parts.find(StepView{part, segment});
        part = found != namespace_parts.end()
                   ? found->second
                   : namespace_parts.emplace(Step{part, segment}, namespace_parts.size() + 1).first->second;
    }
    return part;
}

std::optional<std::size_t> LookupAfterRefactoring::partAfter(std::size_t part, const std::string& segment) const {
    // Nothing is inserted here: a missing step means no offered namespace begins so, and the
    // caller stops walking that prefix.
    const auto found = namespace_parts.find(StepView{part, segment});
    if (found == namespace_parts.end()) return std::nullopt;
    return found->second;
}

bool LookupAfterRefactoring::isGiven(const NodePtr& member) const {
    const DocPtr document = declaringDocument(member);
    return document && given_documents.count(document.get()) > 0;
}

LookupAfterRefactoring::Placed LookupAfterRefactoring::placeOf(const NodePtr& member) const {
    // A member outside the given documents keeps its current place; one bound to no document gets
    // the empty namespace.
    if (const auto it = places.find(member.get()); it != places.end()) return it->second;
    const DocPtr document = declaringDocument(member);
    return Placed{document ? document->getNamespace() : std::vector<std::string>{}, offeredName(member)};
}

// Analysis takes the last of the members from namespaces that share more
// leading segments with the document than the form itself does, and when
// there is none, the first member the form reaches.
bool LookupAfterRefactoring::picks(const std::vector<std::string>& from_ns, const std::vector<std::string>& form,
                                   const NodePtr& member) const {
    const auto [pool, picked] = choice(from_ns, form);
    // Expecting no member and finding none counts as agreement.
    if (!member || !picked) return !member && !picked;
    if (picked->member != member.get()) return false;
    // When any offer in the pool moves, document order is unknown, so the pick is certain only
    // when the pool holds that one offer.
    return std::none_of(pool.begin(), pool.end(), [](const Offer* offer) { return offer->moves; }) || pool.size() == 1;
}

std::pair<std::vector<const LookupAfterRefactoring::Offer*>, const LookupAfterRefactoring::Offer*>
LookupAfterRefactoring::choice(const std::vector<std::string>& from_ns, const std::vector<std::string>& form) const {
    std::vector<const Offer*> reached;
    std::vector<const Offer*> closer;
    if (const auto it = offers.find(form.back()); it != offers.end()) {
        // Offers whose namespace shares more leading segments with `from_ns` than this count are
        // the closer ones.
        const std::size_t shared_by_form = Utils::commonLeadingCount(form, from_ns);
        // A form reaches the members of the namespaces made of some leading
        // segments of `from_ns` and the namespace part written.
        const auto& by_namespace = offered_from.at(form.back());
        // Each offer found, with the number of leading segments its
        // namespace shares with `from_ns`: the `kept` ones, then those the
        // written part shares with what follows them.
        std::vector<std::pair<std::size_t, std::size_t>> found;
        // `leading` numbers the first `kept` segments of `from_ns`; once a prefix is no offered
        // part, no longer prefix can be, so the loop ends.
        std::optional<std::size_t> leading = 0;
        for (std::size_t kept = 0; kept <= from_ns.size() && leading; ++kept) {
            if (kept > 0) leading = partAfter(*leading, from_ns[kept - 1]);
            std::optional<std::size_t> reached_part = leading;
            for (auto segment = form.begin(); reached_part && segment + 1 != form.end(); ++segment) {
                reached_part = partAfter(*reached_part, *segment);
            }
            const auto group = reached_part ? by_namespace.find(*reached_part) : by_namespace.end();
            if (group == by_namespace.end()) continue;
            // Counts the kept prefix plus the written segments that go on matching `from_ns`.
            // Example: from_ns {a,b}, form {b,N}, kept 1: form[0] == from_ns[1], so shared is 2,
            // above the form's own 0, and the offer is a closer one.
            std::size_t shared = kept;
            while (shared < from_ns.size() && shared - kept + 1 < form.size() &&
                   form[shared - kept] == from_ns[shared]) {
                ++shared;
            }
            for (const std::size_t i : group->second) found.emplace_back(i, shared);
        }
        // Each `kept` reaches a namespace of a different length, so no offer is found twice;
        // sorting by index restores document order, then member order.
        std::sort(found.begin(), found.end());
        for (const auto& [i, shared] : found) {
            const Offer& offer = it->second[i];
            reached.push_back(&offer);
            if (shared > shared_by_form) closer.push_back(&offer);
        }
    }
    const bool from_closer = !closer.empty();
    std::vector<const Offer*> pool = from_closer ? std::move(closer) : std::move(reached);
    const Offer* picked = pool.empty() ? nullptr : from_closer ? pool.back() : pool.front();
    return {std::move(pool), picked};
}

bool LookupAfterRefactoring::reaches(const DocPtr& document, const std::vector<std::string>& from_ns,
                                     const std::vector<std::string>& form, const NodePtr& member,
                                     bool named_now) const {
    // An empty form names nothing.
    if (form.empty()) return false;
    bool reached = false;
    if (isGiven(member)) {
        reached = picks(from_ns, form, member);
    } else {
        // Nothing of the given documents may take the form, and the form
        // must be one analysis offers the member under.
        const Placed place = placeOf(member);
        // A member outside the given documents is reached only when no given member takes the
        // form, and the form spells its current name and a namespace part analysis offers it
        // under.
        reached = picks(from_ns, form, nullptr) && form.back() == place.name && offeredUnder(place.ns, from_ns, form);
    }
    if (!reached || !document || named_now) return reached;
    const NodePtr now = document->nsLookup(joined(form));
    // The current lookup catches members of documents left out that already take the form; a given
    // member found there is not counted, since its new place was judged through the offers.
    return !now || now == member || isGiven(now);
}

std::vector<std::string> LookupAfterRefactoring::formFor(const DocPtr& document,
                                                         const std::vector<std::string>& from_ns, const NodePtr& member,
                                                         std::size_t preferred, const Token& at) const {
    // References of one kind come many times from documents of one namespace.
    const std::string memo = std::to_string(reinterpret_cast<std::uintptr_t>(member.get())) + "\n" +
                             (document ? joined(document->getNamespace()) : std::string()) + "\n" + joined(from_ns) +
                             "\n" + std::to_string(preferred);
    if (const auto it = forms.find(memo); it != forms.end()) return it->second;
    const Placed place = placeOf(member);
    const std::size_t full = place.ns.size();
    // Depths tried, e.g. full 3 and preferred 1: 1, 3, 2, 1, 0; the repeated depth gives the same
    // answer again. Failures are not cached, so each such call throws again.
    std::vector<std::size_t> depths{std::min(preferred, full), full};
    for (std::size_t depth = full; depth-- > 0;) depths.push_back(depth);
    for (const std::size_t depth : depths) {
        std::vector<std::string> form = formOf(place, depth);
        if (reaches(document, from_ns, form, member)) return forms.emplace(memo, std::move(form)).first->second;
    }
    // What the fully qualified form would name instead.
    const std::vector<std::string> qualified = formOf(place, full);
    // For the message only: what the qualified form would name, from the given documents first,
    // else from the current lookup.
    const Offer* taken = choice(from_ns, qualified).second;
    const NodePtr now = taken || !document ? nullptr : document->nsLookup(joined(qualified));
    const Node* other = taken ? taken->member : now.get();
    throw std::invalid_argument("Cannot rewrite the reference at " +
                                placeText(sourceIdOf(document), at.line, at.column) + " to " +
                                describeDeclaration(member.get()) + ", to be " + joined(qualified) +
                                ": every form of it would name another declaration; " + joined(qualified) +
                                " would name " + describeDeclaration(other));
}

}  // namespace Kelvo::Refactor
