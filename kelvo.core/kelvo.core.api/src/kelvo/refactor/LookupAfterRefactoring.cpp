#include "kelvo/refactor/LookupAfterRefactoring.h"

#include "kelvo/refactor/ExpressionNames.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace Kelvo::Refactor {

namespace {

// The name a document offers a member under, as analysis offers it; empty
// for members that are offered under no name.
std::string offeredName(const NodePtr& member) {
    if (const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr) return model->getName();
    if (const VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr) {
        const auto& segments = assignment->compactSegments();
        if (!segments.empty()) return std::string(segments.front().lexeme);
    }
    return std::string();
}

std::string joined(const std::vector<std::string>& segments) { return Utils::join(segments, ".", 0); }

}  // namespace

std::vector<std::string> formOf(const LookupAfterRefactoring::Placed& place, std::size_t depth) {
    std::vector<std::string> form(place.ns.end() - static_cast<std::ptrdiff_t>(depth), place.ns.end());
    form.push_back(place.name);
    return form;
}

LookupAfterRefactoring::LookupAfterRefactoring(const std::vector<DocPtr>& documents, const PlaceMember& place) {
    // Offers go in document order, then member order, as analysis makes them:
    // which of two equal offers wins depends on it.
    std::map<std::vector<std::string>, std::size_t> namespace_numbers;
    for (const DocPtr& document : documents) {
        if (!document || !given_documents.insert(document.get()).second) continue;
        for (const NodePtr& member : document->getMembers()) {
            std::string name = offeredName(member);
            if (name.empty()) continue;
            Placed placed = place(member, document, std::move(name));
            auto [entry, inserted] = namespace_numbers.try_emplace(placed.ns, 0);
            if (inserted) entry->second = index.addNamespace(placed.ns);
            index.addOffer(placed.name, member, entry->second);
            places.emplace(member.get(), std::move(placed));
        }
    }
}

bool LookupAfterRefactoring::isGiven(const NodePtr& member) const {
    const DocPtr document = declaringDocument(member);
    return document && given_documents.count(document.get()) > 0;
}

LookupAfterRefactoring::Placed LookupAfterRefactoring::placeOf(const NodePtr& member) const {
    if (const auto it = places.find(member.get()); it != places.end()) return it->second;
    const DocPtr document = declaringDocument(member);
    return Placed{document ? document->getNamespace() : std::vector<std::string>{}, offeredName(member)};
}

bool LookupAfterRefactoring::reaches(const DocPtr& document, const std::vector<std::string>& from_ns,
                                     const std::string& key, const NodePtr& member) const {
    const NamespaceIndex::Found found = index.lookup(from_ns, key);
    const NodePtr named = found.closer ? found.closer : found.first;
    bool reached = named == member;
    if (!isGiven(member)) {
        // Nothing of the given documents may take the form, and the form
        // must be one analysis offers the member under.
        const Placed place = placeOf(member);
        const std::size_t depth = static_cast<std::size_t>(std::count(key.begin(), key.end(), '.'));
        reached = !named && depth <= place.ns.size() && joined(formOf(place, depth)) == key &&
                  reachesModel(depth, place.ns, from_ns);
    }
    if (!reached || !document) return reached;
    const NodePtr now = document->nsLookup(key);
    return !now || now == member || isGiven(now);
}

std::vector<std::string> LookupAfterRefactoring::formFor(const DocPtr& document,
                                                         const std::vector<std::string>& from_ns,
                                                         const NodePtr& member, std::size_t preferred,
                                                         const Token& at) const {
    const Placed place = placeOf(member);
    const std::size_t full = place.ns.size();
    std::vector<std::size_t> depths{std::min(preferred, full), full};
    for (std::size_t depth = full; depth-- > 0;) depths.push_back(depth);
    for (const std::size_t depth : depths) {
        std::vector<std::string> form = formOf(place, depth);
        if (reaches(document, from_ns, joined(form), member)) return form;
    }
    throw std::invalid_argument("Cannot rewrite the reference to " + joined(formOf(place, full)) + " at " +
                                sourceIdOf(document) + ":" + std::to_string(at.line) + ":" +
                                std::to_string(at.column) + ": every form of it would name another declaration");
}

}  // namespace Kelvo::Refactor
