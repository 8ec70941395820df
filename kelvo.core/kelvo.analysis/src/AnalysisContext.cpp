/*
 * Holds the documents under analysis (live bundles and released ones), one shared instance of each
 * primitive type, the error reporter and the symbol tree, and answers lookups across all
 * documents: models and members by name, operator overloads, member paths through model types,
 * types through each document's namespace cache, and counts of repeated symbol names. Construction
 * marks every document analysed and destruction unbinds every one still held. cacheNsLookups fills
 * the per-document caches from one shared index that findType and findModelDeclaration reach
 * through nsLookup; clearNsLookups empties them again.
 */
#include <kelvo/AnalysisContext.h>

#include "SymbolCounts.h"

#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/SymbolTree.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/Utils.h>

#include "SegmentText.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Kelvo::Analysis {

AnalysisContext::AnalysisContext(std::vector<BundleLookup> bundles,
                                 std::shared_ptr<Kelvo::ErrorReporter> error_reporter)
    : real_type(PrimitiveType::create(PrimitiveType::Real)),
      string_type(PrimitiveType::create(PrimitiveType::String)),
      bool_type(PrimitiveType::create(PrimitiveType::Bool)),
      int_type(PrimitiveType::create(PrimitiveType::Int)),
      bundles(std::move(bundles)),
      error_reporter(std::move(error_reporter)) {
    // Must read this->bundles: the parameter of the same name has been moved from and would be
    // empty here. Null entries and entries without a document are skipped.
    for (auto& bundle : this->bundles) {
        for (auto& entry : bundle.documents) {
            if (entry && entry->document) {
                entry->document->markAnalysed();
            }
        }
    }
}

AnalysisContext::~AnalysisContext() {
    // Both live and released bundles are unbound, so documents handed to release() are still
    // unbound here; after disown() both lists are empty and nothing is unbound.
    for (const auto* list : {&bundles, &released}) {
        for (auto& bundle : *list) {
            for (auto& entry : bundle.documents) {
                if (entry && entry->document) {
                    entry->document->unbind();
                }
            }
        }
    }
    // The tree holds paths into the documents; drop it before the rest.
    symbol_tree.reset();
}

PrimitiveTypePtr AnalysisContext::primitive_type_real() { return real_type; }
PrimitiveTypePtr AnalysisContext::primitive_type_string() { return string_type; }
PrimitiveTypePtr AnalysisContext::primitive_type_int() { return int_type; }
PrimitiveTypePtr AnalysisContext::primitive_type_bool() { return bool_type; }

std::shared_ptr<ErrorReporter> AnalysisContext::getErrorReporter() { return error_reporter; }
// Returns a copy of the list, not a reference to it.
std::vector<BundleLookup> AnalysisContext::getBundles() { return bundles; }
SymTreePtr AnalysisContext::getSymbolTree() { return symbol_tree; }

void AnalysisContext::noteMemberOfUnknownType(ModelDeclaration& model, std::string const& path) {
    // Besides the fault on the model, counts every note made in unknown_type_notes.
    model.noteMemberFault(ModelDeclaration::MemberFault::TypeNotFound, path);
    ++unknown_type_notes;
}

bool AnalysisContext::isMemberOfUnknownType(ModelDeclaration const* model, std::string const& path) const {
    // A null model answers false.
    return model && model->hasMemberFault(ModelDeclaration::MemberFault::TypeNotFound, path);
}

namespace {
// Whether `asked` holds for `model`, a base model of it or a trait it takes
// on. Only the first models of a long chain are asked: the answer spares an
// error, and a chain is walked once per line that asks.
// A model's trait models that note no member of unknown type answer no: of
// a model taking many traits on, only those `noting` gives are asked.
template <typename Asked, typename Noting>
bool anyModelAsked(ModelDeclaration* model, Asked const& asked, Noting const& noting) {
    // Past 64 steps the walk gives up and answers false: in a chain of 100 models where only the
    // 70th notes the fault, the answer is no.
    constexpr std::size_t models_asked = 64;
    for (std::size_t step = 0; model && step < models_asked; ++step, model = model->getExtends().get()) {
        if (asked(*model)) {
            return true;
        }
        // When `noting` gives a list, only those trait models are asked and the model's own trait
        // list is skipped by the continue; a null list falls back to asking every trait of the
        // model.
        if (std::vector<ModelDeclaration*> const* trait_models = noting(*model)) {
            for (ModelDeclaration* trait_model : *trait_models) {
                if (asked(*trait_model)) {
                    return true;
                }
            }
            continue;
        }
        // Null traits and traits without a trait model are skipped.
        for (auto const& trait : model->getTraits()) {
            ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr;
            if (trait_model && asked(*trait_model)) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

bool AnalysisContext::declaresMemberOfUnknownType(ModelDeclaration* model, std::string const& path) const {
    // Asks for a TypeNotFound fault at this exact path on the model, its bases or its traits.
    return anyModelAsked(
        model, [&](ModelDeclaration const& asked) { return isMemberOfUnknownType(&asked, path); },
        [this](ModelDeclaration& at) { return traitModelsNotingUnknownTypes(at); });
}

bool AnalysisContext::mayDeclareMemberOfUnknownType(ModelDeclaration* model) const {
    // Asks for any TypeNotFound fault at all, whatever the path.
    return anyModelAsked(
        model,
        [](ModelDeclaration const& asked) {
            return asked.hasMemberFaults(ModelDeclaration::MemberFault::TypeNotFound);
        },
        [this](ModelDeclaration& at) { return traitModelsNotingUnknownTypes(at); });
}

void AnalysisContext::noteValueRefusedOnRedeclaration(ModelDeclaration& model, std::string const& path) {
    model.noteMemberFault(ModelDeclaration::MemberFault::ValueRefusedOnRedeclaration, path);
}

bool AnalysisContext::isValueRefusedOnRedeclaration(ModelDeclaration const* model, std::string const& path) const {
    // A null model answers false.
    return model && model->hasMemberFault(ModelDeclaration::MemberFault::ValueRefusedOnRedeclaration, path);
}

std::vector<DocPtr> AnalysisContext::findAllDocuments() {
    // The reserve counts null entries too, so it is an upper bound on the result.
    std::size_t count = 0;
    for (auto& bundle : bundles) {
        count += bundle.documents.size();
    }
    std::vector<DocPtr> result;
    result.reserve(count);
    for (auto& bundle : bundles) {
        for (auto& entry : bundle.documents) {
            if (entry && entry->document) {
                result.push_back(entry->document);
            }
        }
    }
    return result;
}

ModelDeclPtr AnalysisContext::findModelDeclarationByNameIn(const std::string& name, Document& document) {
    // Only the document's own top-level members are searched; the first model with that exact name
    // in member order wins.
    for (auto& member : document.getMembers()) {
        if (!member) continue;
        if (auto model = member->asModelDeclaration(); model && model->getName() == name) {
            return model;
        }
    }
    return nullptr;
}

std::vector<NodePtr> AnalysisContext::findMembersInAllDocuments(const Token& name_token, Document& document) {
    std::vector<NodePtr> result;
    for (auto& candidate : findAllDocuments()) {
        // Only documents whose namespace compares equal to the given one contribute, the given
        // document included when it is among them.
        if (!candidate->compareNamespace(document)) continue;
        for (auto& member : candidate->findMembers(name_token.lexeme)) {
            result.push_back(member);
        }
    }
    return result;
}

namespace {

// Walks a dotted member path through member declarations and their model
// types. Returns the index at which the walk stopped (or the last index when
// it reached the end) and collects the members found on the way.
std::size_t walkMemberPath(const std::vector<Token>& segments, ModelDeclaration& model,
                           std::vector<VarAssignPtr>& found) {
    ModelDeclaration* current = &model;
    // The index returned is where the walk stopped: for a.b.c where b's type is Real, found holds
    // a and b and 1 is returned; where a segment has no model member declaration, its index is
    // returned and it is not added to found.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        VarAssignPtr member = current->findFirstMemberWithType(segments[i].lexeme);
        if (!member || !member->isModelMemberDeclaration()) {
            return i;
        }
        found.push_back(member);
        if (i + 1 == segments.size()) {
            return i;
        }
        TypePtr type = member->getType();
        ModelDeclPtr next = type ? type->asModelDeclaration() : nullptr;
        if (!next) {
            return i;
        }
        current = next.get();
    }
    // Reached only when segments is empty, since every non-empty walk returns inside the loop;
    // then 0.
    return segments.empty() ? 0 : segments.size() - 1;
}

}  // namespace

std::vector<VarAssignPtr> AnalysisContext::findTypeOf(const std::vector<Token>& segments, ModelDeclaration& model) {
    std::vector<VarAssignPtr> found;
    if (segments.empty()) return found;
    walkMemberPath(segments, model, found);
    // All or nothing: in the a.b.c example above found has 2 of 3 members, so nothing is returned.
    if (found.size() != segments.size()) {
        found.clear();
    }
    return found;
}

Token AnalysisContext::findFirstMissingType(const std::vector<Token>& segments, ModelDeclaration& model) {
    if (segments.empty()) return Token();
    std::vector<VarAssignPtr> found;
    // A path that resolves fully yields its last segment, since that is where the walk stops too.
    return segments[walkMemberPath(segments, model, found)];
}

namespace {

bool acceptsArgument(const TypePtr& argument, const ParamPtr& parameter) {
    // A null argument, a null parameter or a parameter without a type accepts nothing.
    if (!argument || !parameter) return false;
    TypePtr parameter_type = parameter->getType();
    return parameter_type && argument->isAssignableTo(parameter_type);
}

}  // namespace

OpOverloadPtr AnalysisContext::findBinaryOperator(TokenType op_type, const TypePtr& lhs, const TypePtr& rhs) {
    // The first overload in document order, then member order, with exactly two parameters, the
    // same operator token and each argument assignable to its parameter is returned; later matches
    // are never considered.
    for (auto& document : findAllDocuments()) {
        for (auto& member : document->getMembers()) {
            OpOverloadPtr overload = member ? member->asOperatorOverload() : nullptr;
            if (!overload) continue;
            auto& parameters = overload->getParameters();
            if (parameters.size() != 2 || overload->getOperatorToken().type != op_type) continue;
            if (acceptsArgument(lhs, parameters[0]) && acceptsArgument(rhs, parameters[1])) {
                return overload;
            }
        }
    }
    return nullptr;
}

OpOverloadPtr AnalysisContext::findUnaryOperator(TokenType op_type, const TypePtr& operand) {
    // Same search as findBinaryOperator, for overloads with exactly one parameter.
    for (auto& document : findAllDocuments()) {
        for (auto& member : document->getMembers()) {
            OpOverloadPtr overload = member ? member->asOperatorOverload() : nullptr;
            if (!overload) continue;
            auto& parameters = overload->getParameters();
            if (parameters.size() != 1 || overload->getOperatorToken().type != op_type) continue;
            if (acceptsArgument(operand, parameters[0])) {
                return overload;
            }
        }
    }
    return nullptr;
}

namespace {

// The name countSymbols counts for a member listed in `document`, equal to
// the member's getNameWithNamespace("."); `joined` is the document's
// namespace joined with dots, taken once for all its members.
std::string countedName(Node& member, Document& document, std::string const& joined) {
    if (member.isModelDeclaration()) {
        auto& model = static_cast<ModelDeclaration&>(member);
        // A model listed here but owned by another document takes its own full name; one owned
        // here is built from `joined`, or is the bare name when the namespace is empty.
        if (model.getOwningDocument().get() != &document) {
            return model.getNameWithNamespace(".");
        }
        return document.getNamespace().empty() ? model.getName() : joined + "." + model.getName();
    }
    if (member.isVarAssignment()) {
        auto& assignment = static_cast<VarAssignment&>(member);
        auto const& segments = assignment.compactSegments();
        // Only single-segment document-level assignments owned by this document are built from
        // `joined`; all others ask the assignment itself.
        if (assignment.getOwningDocument().get() != &document || segments.size() != 1 ||
            !assignment.isDocumentLevel()) {
            return assignment.getNameWithNamespace(".");
        }
        std::string name;
        name.reserve(joined.size() + 1 + segments.front().lexeme.size());
        name += joined;
        name += '.';
        name += segments.front().lexeme;
        return name;
    }
    // Other kinds of members give an empty name, which forEachCountedName drops.
    return std::string();
}

}  // namespace

namespace {

// Hands `take` the counted name of every member of every document, in order.
template <typename Take>
void forEachCountedName(std::vector<DocPtr> const& documents, Take&& take) {
    for (auto& document : documents) {
        // The namespace is joined once per document rather than once per member.
        const std::string joined = document->joinNamespace(".");
        for (auto& member : document->getMembers()) {
            if (!member) continue;
            std::string name = countedName(*member, *document, joined);
            if (!name.empty()) {
                take(std::move(name));
            }
        }
    }
}

std::size_t memberCount(std::vector<DocPtr> const& documents) {
    // Null members are counted too: the count only sizes reservations.
    std::size_t count = 0;
    for (auto& document : documents) {
        count += document->getMembers().size();
    }
    return count;
}

}  // namespace

std::unordered_map<std::string, std::size_t> AnalysisContext::countSymbols() {
    const std::vector<DocPtr> documents = findAllDocuments();
    std::unordered_map<std::string, std::size_t> counts;
    counts.reserve(memberCount(documents));
    // try_emplace starts a new name at 0 and the increment makes it 1, so each count is the number
    // of members carrying that name.
    forEachCountedName(documents, [&](std::string name) { ++counts.try_emplace(std::move(name), 0).first->second; });
    return counts;
}

// The names go into one list, found again through a table of positions probed
// in line: counting them costs no allocation per name, where a map of names
// costs one each and then as many frees.
std::unordered_map<std::string, std::size_t> repeatedSymbols(AnalysisContext& context) {
    const std::vector<DocPtr> documents = context.findAllDocuments();
    // room is a power of two of at least 16 and at least twice the member count, so the table
    // stays at most half full and every probe finds a free slot; with 20 members, 40 is needed and
    // room becomes 64. Masking by room - 1 replaces a modulo only because room is a power of two.
    std::size_t room = 16;
    while (room < memberCount(documents) * 2) {
        room *= 2;
    }
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    names.reserve(memberCount(documents));
    counts.reserve(memberCount(documents));
    std::vector<std::size_t> slots(room, 0);  // a name's place in `names` plus one; 0 when free
    forEachCountedName(documents, [&](std::string name) {
        // Linear probing: move to the next slot, wrapping at the end, until the slot is free or
        // holds the same name.
        std::size_t at = std::hash<std::string_view>()(name) & (room - 1);
        while (slots[at] != 0 && names[slots[at] - 1] != name) {
            at = (at + 1) & (room - 1);
        }
        // A name already listed only counts up; a new one is appended with count 1 and its slot
        // stores its index plus one.
        if (slots[at] != 0) {
            ++counts[slots[at] - 1];
            return;
        }
        names.push_back(std::move(name));
        counts.push_back(1);
        slots[at] = names.size();
    });
    std::unordered_map<std::string, std::size_t> repeated;
    // Only names met more than once are returned, each with its full count.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (counts[i] > 1) {
            repeated.emplace(std::move(names[i]), counts[i]);
        }
    }
    return repeated;
}

namespace {

// Drops every entry whose node came before, keeping first entries in order.
// A node is listed twice only when its document (or the node itself) is:
// sorting finds that without a set that would cost an allocation per entry.
void dropRepeatedNodes(std::vector<NodePtr>& nodes) {
    std::vector<std::pair<const Node*, std::size_t>> order;
    order.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        order.emplace_back(nodes[i].get(), i);
    }
    // Pairs sort by pointer and then by position, so among equal nodes the earliest position comes
    // first and only the later ones are marked.
    std::sort(order.begin(), order.end());
    std::vector<bool> repeat(nodes.size(), false);
    bool any = false;
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (order[k].first == order[k - 1].first) {
            repeat[order[k].second] = true;
            any = true;
        }
    }
    // With no repeats the vector is left untouched.
    if (!any) {
        return;
    }
    std::size_t kept = 0;
    // Stable compaction: kept entries keep their relative order.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!repeat[i]) {
            nodes[kept++] = std::move(nodes[i]);
        }
    }
    nodes.resize(kept);
}

}  // namespace

std::vector<NodePtr> AnalysisContext::findTopoNodesFor(const ModelDeclPtr& model_decl) {
    std::vector<NodePtr> roots;
    for (auto& document : findAllDocuments()) {
        for (auto& member : document->getMembers()) {
            if (!member) continue;
            bool is_root = false;
            // Roots are the given model, every const model and every document-level assignment of
            // every document; other members, such as operator overloads and non-const models, are
            // left out.
            if (member->isModelDeclaration()) {
                is_root = member.get() == model_decl.get() || static_cast<ModelDeclaration&>(*member).isConst();
            } else {
                is_root = member->isVarAssignment();
            }
            if (is_root) {
                roots.push_back(member);
            }
        }
    }
    // A document listed twice would add its members twice; the repeats are dropped here.
    dropRepeatedNodes(roots);
    return roots;
}

void AnalysisContext::initSymbolTree(const std::vector<NodePtr>& root_nodes) {
    // Replaces any tree built before.
    symbol_tree = SymbolTree::build(root_nodes, error_reporter);
}

void AnalysisContext::initSymbolTree(const std::vector<NodePtr>& root_nodes,
                                     std::unordered_set<Node const*> quiet_roots) {
    // quiet_roots is passed on to SymbolTree::build unchanged.
    symbol_tree = SymbolTree::build(root_nodes, error_reporter, std::move(quiet_roots));
}

void AnalysisContext::knowBundleConfigs(std::vector<Kelvo::Bundle::BundleConfig> configs) {
    bundle_configs = std::move(configs);
}

void AnalysisContext::release() {
    // findAllDocuments no longer sees these documents, but the destructor still unbinds them from
    // `released`.
    for (auto& bundle : bundles) {
        released.push_back(std::move(bundle));
    }
    bundles.clear();
}

void AnalysisContext::disown() {
    // Nothing is kept, so the destructor unbinds no document afterwards.
    bundles.clear();
    released.clear();
}

// Namespace resolution

std::vector<std::string> AnalysisContext::resolveNsPaths(Document& target, Document& source) {
    const auto& t = target.getNamespace();
    const auto& s = source.getNamespace();
    // Each path joins the source namespace from index i to its end, for i from common down to 0:
    // taking common as 2 with source a.b.c gives "c", "b.c", "a.b.c", from the shortest tail to
    // the whole namespace. When common equals the source's length the first path is empty.
    const std::size_t common = Utils::commonLeadingCount(t, s);
    std::vector<std::string> paths;
    paths.reserve(common + 1);
    for (std::size_t i = common + 1; i-- > 0;) {
        std::string path;
        for (std::size_t j = i; j < s.size(); ++j) {
            if (j > i) path += '.';
            path += s[j];
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

void AnalysisContext::cacheNsLookups() {
    auto documents = findAllDocuments();

    // What every document offers, taken once into one index: its named
    // members in member order, under the number of its namespace.
    auto index = std::make_shared<NamespaceIndex>();
    index->setOrigin(weak_from_this());
    std::size_t member_count = 0;
    for (auto& document : documents) {
        member_count += document->getMembers().size();
    }
    index->reserve(member_count);
    // Keyed by the namespace's segments, so each distinct namespace is added to the index once and
    // its number reused for the rest of its documents.
    std::map<std::vector<std::string>, std::size_t> namespace_numbers;
    for (auto& document : documents) {
        auto [entry, inserted] = namespace_numbers.try_emplace(document->getNamespace(), 0);
        if (inserted) {
            entry->second = index->addNamespace(document->getNamespace());
        }
        for (auto& member : document->getMembers()) {
            if (!member) continue;
            if (member->isModelDeclaration()) {
                index->addOffer(static_cast<ModelDeclaration&>(*member).getName(), member, entry->second);
            } else if (member->isVarAssignment()) {
                auto& segments = static_cast<VarAssignment&>(*member).compactSegments();
                // Assignments without segments offer nothing; others are offered under their first
                // segment.
                if (segments.empty()) continue;
                index->addOffer(std::string(segments.front().lexeme), member, entry->second);
            }
        }
    }

    // What a document sees depends on its namespace alone: the first document
    // of each namespace takes the index, the others share its cache.
    std::shared_ptr<const NamespaceIndex> shared_index = std::move(index);
    // Keyed by the joined text: documents with the same namespace copy the cache of the first one
    // met.
    std::unordered_map<std::string, DocPtr> first_of_namespace;
    for (auto& target : documents) {
        std::string ns = target->joinNamespace(".");
        if (auto it = first_of_namespace.find(ns); it != first_of_namespace.end()) {
            target->copyNsCacheFrom(*it->second);
            continue;
        }
        target->cacheNsLookupsFrom(shared_index);
        first_of_namespace.emplace(std::move(ns), target);
    }
}

void AnalysisContext::clearNsLookups() {
    for (auto& document : findAllDocuments()) {
        document->clearNsCache();
    }
}

TypePtr AnalysisContext::findType(Document& document, const std::vector<Token>& fullname) {
    if (fullname.empty()) return nullptr;
    // A single token is tried as a primitive first, so Real, Bool, String and Int shadow any model
    // of the same name.
    if (fullname.size() == 1) {
        if (TypePtr primitive = primitiveType(fullname.front().lexeme)) return primitive;
    }
    // Strip every trailing bracket pair first and wrap afterwards, so that
    // deeply nested array types cost no recursion.
    std::size_t length = fullname.size();
    std::size_t depth = 0;
    // Each trailing pair of tokens ending in a right bracket is removed: Foo [ ] [ ] goes from
    // length 5 to 3 to 1 with depth 2. Requiring length > 2 leaves at least one element token.
    while (length > 2 && fullname[length - 1].type == TokenType::RightBracket) {
        length -= 2;
        ++depth;
    }
    TypePtr type;
    if (depth == 0) {
        return findModelDeclaration(document, fullname);
    }
    std::vector<Token> element(fullname.begin(), fullname.begin() + static_cast<std::ptrdiff_t>(length));
    // One call with the element tokens, which carry no trailing bracket, so the recursion goes one
    // level only.
    type = findType(document, element);
    // A failed element lookup leaves type null, which stops the wrapping and returns null; for Foo
    // [ ] [ ] the result is an array of arrays of Foo.
    for (std::size_t i = 0; i < depth && type; ++i) {
        type = ArrayType::create(type);
    }
    return type;
}

TypePtr AnalysisContext::findType(Document& document, const detail::SegmentList& fullname) {
    if (fullname.empty()) return nullptr;
    if (fullname.size() == 1) {
        if (TypePtr primitive = primitiveType(fullname.front().lexeme)) return primitive;
    }
    // Only a trailing right bracket sends the segments to the token form; every other name is
    // joined and looked up directly.
    if (fullname.size() > 2 && fullname.back().type == TokenType::RightBracket) {
        // Array types are rare: they take the path of the public form.
        std::vector<Token> tokens;
        tokens.reserve(fullname.size());
        for (detail::TokenView segment : fullname) tokens.push_back(segment.toToken());
        return findType(document, tokens);
    }
    NodePtr node = document.nsLookup(detail::joinSegments(fullname, fullname.size()));
    // A node found that is no model declaration gives null.
    return node ? node->asModelDeclaration() : nullptr;
}

TypePtr AnalysisContext::primitiveType(std::string_view name) const {
    // Exact, case-sensitive names; any other name is no primitive.
    if (name == "Real") return real_type;
    if (name == "Bool") return bool_type;
    if (name == "String") return string_type;
    if (name == "Int") return int_type;
    return nullptr;
}

ModelDeclPtr AnalysisContext::findModelDeclaration(Document& document, const std::vector<Token>& fullname) {
    // No primitive or array handling here: all tokens are joined and looked up as one name.
    NodePtr node = document.nsLookup(detail::joinSegments(fullname, fullname.size()));
    return node ? node->asModelDeclaration() : nullptr;
}

}  // namespace Kelvo::Analysis
