#pragma once

#include <kelvo/SymbolPaths.h>
#include <kelvo/Type.h>
#include <kelvo/VisitedSet.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

// A model, trait or constant model declaration. It is also a type: attributes
// are declared with models as their types.
//
// Every operation that walks the extends chain (or into implemented traits)
// visits each model at most once, so a chain that runs in a circle ends.
class ModelDeclaration : public Type, public std::enable_shared_from_this<ModelDeclaration> {
public:
    ModelDeclaration(Token const& qualifier_token, Token const& name_token, Token const& extends_qualifier_token,
                     TokenVector parent_segments, std::vector<AnnotationPtr> const& annotations,
                     std::vector<TraitImplPtr> const& traits, std::vector<DeletionPtr> const& deletions,
                     std::vector<NodePtr> const& members);
    ~ModelDeclaration() override;

    static ModelDeclPtr create(Token const& qualifier_token, Token const& name_token,
                               Token const& extends_qualifier_token, TokenVector parent_segments,
                               std::vector<AnnotationPtr> const& annotations, std::vector<TraitImplPtr> const& traits,
                               std::vector<DeletionPtr> const& deletions, std::vector<NodePtr> const& members);

    TypePtr asType() override;
    void accept(NodeVisitor& visitor) override;
    void unbind() override;
    // Marks the model invalid for the analysis under way only (it lies on a
    // circle that analysis reported): the next analysis of the same
    // documents finds the circle again and reports it the same way, instead
    // of taking the model for one refused before. unbind() undoes it.
    void invalidateForThisAnalysis();

    std::string toString() override;
    std::string toKey() override;
    bool isAssignableTo(TypePtr const& other) override;

    // Tokens, names and paths
    Token getQualifierToken() const;
    Token getNameToken() const;
    Token getExtendsQualifierToken() const;
    std::string getName() const;
    bool isConst() const;
    bool isTrait() const;
    bool isExternal() const;
    TokenVector& getExtendsSegments();
    std::string extendsSegmentsAsString() const;
    void replaceExternalExtendsSegments(TokenVector const& new_segments);
    std::string getNameWithNamespace(std::string const& separator) const;
    std::string getNameWithNamespaceSkipFirst(std::string const& separator) const;
    std::string getNameWithNamespaceWithPrefix(std::string const& separator, std::string const& prefix = "Kelvo") const;
    std::string getSourceIdOrDefault() const;

    // Links and lists
    ModelDeclPtr getExtends() const;
    void setExtends(ModelDeclPtr extends);
    DocPtr getOwningDocument() const;
    void setOwningDocument(DocPtr owning_document);
    std::vector<TopoPathPtr> getTopologicalSort() const;
    void setTopologicalSort(std::vector<TopoPathPtr> const& topological_sort);
    std::vector<AnnotationPtr>& getAnnotations();
    std::vector<TraitImplPtr>& getTraits();
    std::vector<DeletionPtr>& getDeletions();
    std::vector<NodePtr>& getMembers();
    void appendToAnnotations(AnnotationPtr annotation);
    void appendToTraits(TraitImplPtr trait);
    void appendToDeletions(DeletionPtr deletion);
    void appendToMembers(NodePtr member);
    void extendMembers(std::vector<NodePtr> const& members);
    void removeMember(NodePtr const& member);
    void removeInvalidMembers();

    // Member searches
    NodePtr findFirstMember(std::string const& name);
    NodePtr findFirstMemberOfType(std::string const& name, NodeType type);
    NodePtr findFirstMemberExcludeType(std::string const& name, NodeType type);
    VarAssignPtr findFirstMemberWithType(std::string const& name);
    std::vector<NodePtr> findMembers(std::string const& name);
    std::vector<NodePtr> findMembersOfType(NodeType type);
    std::vector<VarAssignPtr> findAttributesInOrder();
    std::vector<AnnotationPtr> findModelAnnotations(std::string const& name);
    std::size_t countMembers();
    std::vector<NodePtr> getOuterMembers();
    std::vector<NodePtr> collapseMembers();
    bool isEmpty();
    bool isInitializable();

    // Symbol registers
    void setIsNewSymbol(std::string const& symbol_path, NodePtr symbol);
#ifndef SWIG
    // `line`, recorded as declaring its path in place of a `becomes` line
    // before it, was refused: the narrowing is the record again.
    void declarationRefused(VarAssignment const* line);
    // Whether `line` is an `is` line recorded as declaring its path in place
    // of a `becomes` line of this model before it.
    bool declaresAfterNarrowing(VarAssignment const* line) const {
        return narrowings_before_declarations && narrowings_before_declarations->count(line) != 0;
    }
    // The `becomes` line `line` took the place of, if any.
    VarAssignPtr narrowingBefore(VarAssignment const* line) const;
#endif
    bool hasNewSymbol(std::string const& symbol_path);
    VarAssignPtr lookupDeclaration(std::string const& symbol_path);
    VarAssignPtr lookupDeclarationFromSegments(TokenVector const& segments, std::size_t first_ix, std::size_t last_ix);
    void setIsExtendedSymbol(std::string const& symbol_path);
    bool isExtendedSymbol(std::string const& symbol_path);
#ifndef SWIG
    // While one is alive on a thread, lookupDeclarationFromSegments keeps
    // what it found by model and path, for every model on the chain it
    // walked: a run of lookups of one name from the models of a deep chain
    // walks each model once. Only for passes that change no recorded paths,
    // base models or traits while it lives.
    class LookupMemo {
    public:
        LookupMemo();
        // A memo kept beyond one scope, in use only while a Use of it lives:
        // for a run of separate passes over one unchanged world.
        struct Kept {};
        explicit LookupMemo(Kept);
        // A memo for a pass that changes no line's type or validity and no
        // trait taking's refusals while it lives (the typing of values): it
        // also keeps the narrowest of a model's traits' lines of each path,
        // which each read of the path would otherwise search again.
        struct LinesSettled {};
        explicit LookupMemo(LinesSettled);
        ~LookupMemo();
        LookupMemo(LookupMemo const&) = delete;
        LookupMemo& operator=(LookupMemo const&) = delete;

        // Puts a kept memo in use on this thread for its own lifetime.
        class Use {
        public:
            explicit Use(LookupMemo& memo);
            ~Use();
            Use(Use const&) = delete;
            Use& operator=(Use const&) = delete;

        private:
            LookupMemo* outer;
        };

    private:
        friend class ModelDeclaration;
        struct KeyHash {
            std::size_t operator()(std::pair<ModelDeclaration const*, std::string> const& key) const {
                return std::hash<ModelDeclaration const*>()(key.first) * 31 + std::hash<std::string>()(key.second);
            }
        };
        std::unordered_map<std::pair<ModelDeclaration const*, std::string>, VarAssignPtr, KeyHash> found;
        // mostDotsInReach by model: a key with more dots is never built.
        std::unordered_map<ModelDeclaration const*, std::size_t> reach;
        // By model, how many of its own lines and the traits it takes on
        // write each path: where one alone writes it, no trait's line
        // narrows it further.
        struct Writers {
            std::size_t count = 0;
            // The traits writing the path, by the implementation taking
            // each on, nearest first along each trait's chain.
            std::vector<std::pair<TraitImpl const*, ModelDeclaration*>> traits;
        };
        std::unordered_map<ModelDeclaration const*, std::unordered_map<std::string, Writers>> trait_writers;
        // The own members of a model with many, by name: the first member
        // declared with a type under each single name, and the first method.
        struct OwnMembers {
            std::unordered_map<std::string, VarAssignPtr> typed;
            std::unordered_map<std::string, NodePtr> methods;
        };
        std::unordered_map<ModelDeclaration const*, OwnMembers> own_members;
        // findFirstMemberOfType of a method by model and name, and
        // isAssignableTo by model and target model, kept only for the model a
        // long search started from: a later search that meets that model
        // stops there. At most one answer per search, so memory never grows
        // faster than the searches made.
        std::unordered_map<ModelDeclaration const*, std::unordered_map<std::string, NodePtr>> methods;
        std::unordered_map<ModelDeclaration const*, std::unordered_map<ModelDeclaration const*, bool>> assignable;
        // narrowestOfTraits of a model taking many traits on, by model,
        // path, the trait that found the line and that line (kept alive, so
        // that no other line takes its address): the answer, the line it was
        // asked of, and the count of changes it was found at (a memo whose
        // lines are settled sees none).
        struct NarrowestKey {
            ModelDeclaration const* model;
            TraitImpl const* found_by;
            VarAssignment const* found;
            bool widest;
            std::string key;
            bool operator==(NarrowestKey const& other) const {
                return model == other.model && found_by == other.found_by && found == other.found &&
                       widest == other.widest && key == other.key;
            }
        };
        struct NarrowestKeyHash {
            std::size_t operator()(NarrowestKey const& at) const {
                std::size_t hash = std::hash<std::string>()(at.key);
                hash = hash * 31 + std::hash<ModelDeclaration const*>()(at.model);
                hash = hash * 31 + std::hash<TraitImpl const*>()(at.found_by);
                hash = hash * 31 + std::hash<VarAssignment const*>()(at.found);
                return hash * 2 + (at.widest ? 1 : 0);
            }
        };
        struct Narrowest {
            VarAssignPtr found;
            VarAssignPtr answer;
            std::uint64_t generation = 0;
        };
        std::unordered_map<NarrowestKey, Narrowest, NarrowestKeyHash> narrowest;
        LookupMemo* outer = nullptr;
        bool in_use_from_birth = true;
        bool lines_settled = false;
    };
    // While one lives on a thread, lookupDeclarationFromSegments answers with
    // the line it meets first, never with the narrower type a model met
    // before gives the rest of the path: for checking a line against what it
    // takes over, not for reading.
    class FirstLineOnly {
    public:
        FirstLineOnly();
        ~FirstLineOnly();
        FirstLineOnly(FirstLineOnly const&) = delete;
        FirstLineOnly& operator=(FirstLineOnly const&) = delete;

    private:
        bool outer;
    };
    // Whether more than one of this model's own lines and the traits it
    // takes on write `key` (a dotted path); true where that is not known.
    bool writtenMoreThanOnceHere(std::string const& key);
    // While one lives on a thread, a path that several traits of one model
    // write is found as the widest of their lines, not the narrowest: for
    // checking a trait's line against what the model takes over, beside
    // another trait's further narrowing.
    class WidestOfTraits {
    public:
        WidestOfTraits();
        ~WidestOfTraits();
        WidestOfTraits(WidestOfTraits const&) = delete;
        WidestOfTraits& operator=(WidestOfTraits const&) = delete;

    private:
        bool outer;
    };
    // The paths recorded in this model alone, for passes that index them.
    detail::SymbolPaths<NodePtr> const& ownNewSymbols() const { return new_symbols; }
    detail::SymbolPaths<bool> const& ownExtendedSymbols() const { return extended_symbols; }
    // Faults of this model's own lines, by member path, that spare errors
    // elsewhere: kept with the model, so that every analysis of the context
    // spares them, not only the one that reported the fault.
    enum class MemberFault { TypeNotFound, ValueRefusedOnRedeclaration };
    void noteMemberFault(MemberFault fault, std::string const& path);
    bool hasMemberFault(MemberFault fault, std::string const& path) const;
    bool hasMemberFaults(MemberFault fault) const;
    // The model's own lines whose value was refused: left out of its
    // members once invalid, they still give their members no value and no
    // second error, on every analysis of the context.
    void noteValueRefusedLine(VarAssignPtr line) { value_refused_lines.push_back(std::move(line)); }
    // An own line declaring a member that a trait the model takes declares
    // with another type, or that a base model (a base trait, for a trait)
    // declares already: refused, it declares nothing, and lookups, through
    // this model or through a taking of it as a trait, pass it by to the
    // member's first declaration.
    void refuseOwnDeclaration(VarAssignment const* line) {
        refused_own_declarations.insert(line);
        detail::traitLinesChanged();
        declarationRefused(line);
    }
    bool isOwnDeclarationRefused(VarAssignment const* line) const {
        return !refused_own_declarations.empty() && refused_own_declarations.count(line) != 0;
    }
    bool refusesOwnDeclarations() const { return !refused_own_declarations.empty(); }
    std::vector<VarAssignPtr> const& valueRefusedLines() const { return value_refused_lines; }
#endif

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    using Visited = VisitedSet<ModelDeclaration>;
    // A model as the parser reads it; its lists are filled afterwards.
    ModelDeclaration(detail::TokenRef qualifier_token, detail::TokenRef name_token,
                     detail::TokenRef extends_qualifier_token, detail::SegmentList parent_segments);

    // The models of the extends chain, this one first, each once.
    std::vector<ModelDeclaration*> extendsChain();
    VarAssignPtr ownNewSymbolDeclaration(std::string const& symbol_path) const;
    // `found`, the declaration of a dotted path met in `found_in` (in one of
    // its traits when `in_trait`), or the nearer declaration of the rest of
    // the path in the new type of a shorter path that a model met before
    // narrows again, when that one is narrower still.
    VarAssignPtr narrowedFurtherBelow(TokenVector const& segments, std::size_t first_ix, std::size_t last_ix,
                                      ModelDeclaration const* found_in, bool in_trait, VarAssignPtr found);
    // `found`, or the narrowest line of `key` (a path with `dots` dots) that
    // a trait this model takes on, other than `found_by`, writes when it
    // narrows `found` further: the lines a model takes on from its traits
    // stand together, whatever the order of its `with` lines.
    VarAssignPtr narrowestOfTraits(std::string const& key, std::size_t dots, TraitImpl const* found_by,
                                   VarAssignPtr found) const;
#ifndef SWIG
    // A trait taken on and the first model of its chain recording a path.
    using TraitWriter = std::pair<TraitImpl const*, ModelDeclaration*>;
    // Where the chains of the traits this model takes on (those no base
    // takes on) hold at most `bound` models between them: the traits whose
    // chains record `key`, each with the first model recording it, written
    // to `writers` (room for `bound`, used while searching), and how many;
    // else nothing.
    std::optional<std::size_t> traitWritersWithin(std::string const& key, std::size_t bound,
                                                  TraitWriter* writers) const;
    // How many of the model's own lines and the traits it takes on write
    // each path, counted once for each memo.
    static std::unordered_map<std::string, LookupMemo::Writers> const& writersHere(LookupMemo& memo,
                                                                                   ModelDeclaration const& model);
    // lookupDeclarationFromSegments along the chain, with the memo's answers.
    VarAssignPtr lookupDeclarationMemoized(LookupMemo& memo, std::string key);
    // This model's own declaration of `key`, else the first of its traits'
    // chains (as the trait shows it here): what one step of a lookup along
    // the chain reads.
    VarAssignPtr ownOrTraitDeclaration(std::string const& key);
    // lookupDeclaration of a trait model, with the memo's answers.
    VarAssignPtr lookupTraitChainMemoized(LookupMemo& memo, std::string const& key);
    // The most dots in a path that lookupDeclarationFromSegments can find from
    // this model (its chain of base models and their traits' chains): a key
    // of more segments finds nothing. Kept in the memo for every model walked.
    std::size_t mostDotsInReach(LookupMemo& memo);
    // The live memo's index of this model's own members; null when no memo
    // is alive or the model has few members, which are searched in place.
    LookupMemo::OwnMembers const* indexedOwnMembers();
    // The first of this model's own methods called `name`, through that index.
    NodePtr ownMethod(std::string const& name);
#endif
    NodePtr findFirstMemberOfTypeIn(std::string const& name, NodeType type, Visited& visited);
    bool isAssignableToIn(ModelDeclaration const* other, Visited& visited);
#ifndef SWIG
    // The same two searches with the memo's answers; `cyclic` is set when
    // the search met a model twice, and then nothing is kept. `walked`
    // counts the models the search and its inner searches walked.
    NodePtr findMethodMemoized(LookupMemo& memo, std::string const& name, Visited& visited, bool& cyclic,
                               std::size_t& walked);
    bool isAssignableToMemoized(LookupMemo& memo, ModelDeclaration const* other, Visited& visited, bool& cyclic,
                                std::size_t& walked);
#endif
    void collectOuterMembers(std::map<std::string, NodePtr>& found, Visited& visited);
    void collapseMembersIn(std::vector<NodePtr>& out, Visited& on_path);

    detail::TokenRef qualifier_token;
    detail::TokenRef name_token;
    detail::TokenRef extends_qualifier_token;
    detail::SegmentList parent_segments;
    ModelDeclPtr extends;
    std::vector<AnnotationPtr> annotations;
    std::vector<TraitImplPtr> traits;
    std::vector<DeletionPtr> deletions;
    std::vector<NodePtr> members;
    // Members taken out of the list while bound, kept until the next unbind
    // so that the links they hold can be released.
    std::vector<NodePtr> removed_members;
    // Members an analysis refused (a name declared twice), each with the
    // member it followed: the next unbind puts them back, since the text
    // still holds them and the next analysis must refuse them again.
    std::vector<std::pair<NodePtr, NodePtr>> rejected_members;
    // The document holds the model among its members: a strong link back
    // would keep the two alive together, whoever set it.
    std::weak_ptr<Document> owning_document;
    std::vector<TopoPathPtr> topological_sort;
    // The owning document's namespace, kept when unbinding from it (shared
    // with the document's other models); null while bound or never unbound.
    std::shared_ptr<const std::vector<std::string>> unbound_namespace;
    detail::SymbolPaths<NodePtr> new_symbols;
    // The `becomes` lines that an `is` line after them replaced in
    // new_symbols, by that `is` line, with their path; made on the first.
    std::unique_ptr<std::unordered_map<VarAssignment const*, std::pair<std::string, NodePtr>>>
        narrowings_before_declarations;
    detail::SymbolPaths<bool> extended_symbols;
    std::unordered_set<std::string> members_of_unknown_type;
    std::unordered_set<std::string> values_refused_on_redeclaration;
    std::vector<VarAssignPtr> value_refused_lines;
    std::unordered_set<VarAssignment const*> refused_own_declarations;
    bool invalid_for_this_analysis = false;
};

}  // namespace Kelvo
