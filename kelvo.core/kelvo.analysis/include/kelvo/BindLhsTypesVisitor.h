#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/ReusedLists.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

namespace Analysis {
class AnalysisContext;
}

namespace detail {
class ChainRecords;
class KeptTakings;
class NarrowingIndex;
// Numbers by place, in a tree whose nodes each hold the sorted numbers of
// the places below them: the first place in a range whose number lies
// between two bounds is found in a few steps.
struct PlaceTree {
    std::size_t size = 0;
    std::vector<std::vector<std::size_t>> sorted;
};
}  // namespace detail

// Resolves the left-hand path of every model member assignment to the chain
// of declarations it runs through, and checks `becomes` lines.
class BindLhsTypesVisitor : public NodeVisitor {
public:
    explicit BindLhsTypesVisitor(std::shared_ptr<ErrorReporter> reporter);
    ~BindLhsTypesVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;

    // Binds the left-hand paths of `assignments`, copies of a trait's own
    // assignments, in the trait's own scope, as a model that takes the trait
    // on binds them. Analysis binds a trait's lines only through such models.
    void bindInTraitScope(ModelDeclPtr const& trait, std::vector<VarAssignPtr> const& assignments);
    // The analysis whose members of unknown type are not reported again
    // where a line names them; it outlives the pass.
    void knowMembersOfUnknownType(Analysis::AnalysisContext const* context) { unknown_types = context; }
    // The documents bound: whether the analysis refused a taking of a trait
    // in one of them is asked once a write meets a trait's line; without a
    // refused taking, no write looks past a trait's line for a kept one.
    void knowDocuments(std::vector<DocPtr> const* bound) { documents = bound; }
    // Of the documents bound, models among which is every one taking a trait
    // on: only theirs are asked about. The list outlives the pass.
    void knowModelsTakingTraits(std::vector<ModelDeclaration*> const* models) { taking_models = models; }

private:
    // Where a line's segments sit in enclosing_full: its full path starts at
    // `base`, its own `count` segments `outer` later, at `own_first`.
    struct LhsPlacement {
        std::size_t base;
        std::size_t outer;
        std::size_t own_first;
        std::size_t count;
    };
    static LhsPlacement placementOf(VarAssignment& node, std::pair<std::size_t, std::size_t> full);

    // Binds the left-hand declarations of a model member line and checks a
    // `becomes` line's type; false when the line was rejected and its block
    // is skipped. `full` is the line's full path: enclosing_full[full.first, full.second).
    bool bindLhs(VarAssignPtr const& node, ModelDeclPtr const& model, std::pair<std::size_t, std::size_t> full);
    // The declaration of each segment of the line in turn, into
    // `declarations`; false, after reporting, at the first one not found.
    bool resolveLhsDeclarations(VarAssignPtr const& node, ModelDeclPtr const& model, LhsPlacement const& at,
                                std::vector<VarAssignPtr>& declarations);
    // The declaration of the line's segment `i`, searched in the model, the
    // enclosing lines and the types of the segments before it.
    // `reach`: the most dots in a path that the model types of the earlier
    // segments can find (ModelDeclaration::mostDotsInReach).
    VarAssignPtr findLhsSegment(VarAssignPtr const& node, ModelDeclPtr const& model, LhsPlacement const& at,
                                std::size_t i, std::vector<VarAssignPtr> const& declarations, std::size_t reach);
    // The declaration of enclosing_full[first .. last] inherited by `model`.
    VarAssignPtr findInheritedDeclaration(VarAssignment& node, ModelDeclPtr const& model, std::size_t first,
                                          std::size_t last);
    // The positions, in the model's list, of the traits whose reach records
    // a path starting with the name full[first]; null where every trait is
    // to be searched.
    std::vector<std::size_t> const* traitsWritingName(ModelDeclaration& model, TokenVector const& full,
                                                      std::size_t first, std::size_t last);
    // The declaration enclosing_full[first .. last] keeps when `found`, met
    // in a lookup from `searched`, is a narrowing this pass refused: the one
    // the lines above the refused one give, as though it were not written.
    // With `below_own`, `found` stands for what a narrowing of `searched`'s
    // own takes over: `searched`'s own line is not what it meets.
    VarAssignPtr keptDeclaration(VarAssignPtr found, ModelDeclaration& searched, std::size_t first, std::size_t last,
                                 bool below_own = false);
    // The model in `searched`'s chain of bases that takes `trait` on, itself
    // or through a trait based on it; a model taking on again a trait its
    // base takes leaves it to that base, where its lines are bound.
    ModelDeclPtr takerOf(ModelDeclaration& searched, ModelDeclaration const& trait);
    // By model taking many traits on, the models of the chains of the traits
    // it takes on (those no base takes on), kept while their number stays:
    // the model taking a trait's refused line on is found without walking
    // every other trait again.
    struct TraitsTaken {
        std::size_t trait_count = 0;
        std::unordered_set<ModelDeclaration const*> models;
    };
    std::unordered_map<ModelDeclaration const*, TraitsTaken> traits_taken;
    // Whether `line`, a narrowing of `model`'s own, narrows a member that
    // only a trait based on the node's trait declares.
    bool narrowsOnlyDerivedTraitsLine(VarAssignPtr const& line, VarAssignment& node, ModelDeclPtr const& model,
                                      std::size_t first, std::size_t last);
    // Whether `line`, found for `node`, stands for it: any line but a
    // narrowing of `model`'s own refused against a line other than `node`.
    bool ownNarrowingStands(VarAssignPtr const& line, VarAssignment& node, ModelDeclPtr const& model, std::size_t first,
                            std::size_t last);
    // `found`, the declaration of enclosing_full[first .. last] on the path
    // of `node`, a copy of a trait's narrowing: where another trait of the
    // model narrows it, the declaration the model takes over instead.
    VarAssignPtr besideSiblingTraits(VarAssignment& node, ModelDeclPtr const& model, std::size_t first,
                                     std::size_t last, VarAssignPtr found);
    // Whether `line` was written in the trait current_impl takes on or in a
    // trait of that trait's chain.
    bool writtenInCurrentTrait(VarAssignment const& line);
    // ModelDeclaration::mostDotsInReach of `model`, kept.
    std::size_t reachOf(ModelDeclaration& model);
    void reportNotFound(VarAssignment& node, LhsPlacement const& at, std::size_t i);
    // False when the line's fault was reported already: a trait's line is
    // bound in every model that takes the trait on.
    bool firstReportOf(VarAssignment& node);
    // Marks a rejected line invalid, and with a copy of a trait's narrowing,
    // the trait's own line.
    void refuse(VarAssignment& node);
    // A trait's line as the model whose copies are bound sees it: the copy
    // where that model refused it.
    VarAssignPtr seenHere(VarAssignPtr line) const;
    // A line declaring again, through a dotted path or in a block, a member
    // its holder's model declares with another type is refused once the
    // lines are bound: the lines after it see the holder's declaration.
    static VarAssignPtr unlessRetypedHeldMember(VarAssignPtr line);
    // A model's own line refused as declaring again a member its bases or
    // its traits declare gives its block the member's first declaration.
    static VarAssignPtr unlessRefusedOwnLine(VarAssignPtr line);
    // A `becomes` line may neither name an inherited symbol of its own nor
    // change the inherited type; false when the line is rejected.
    bool checkBecomesType(VarAssignment& node, std::vector<VarAssignPtr> const& declarations);
    // Whether the narrowing, a trait's line copied into `taker`, agrees with
    // the narrowings of the same path by the other traits `taker` takes on;
    // where it is the later of two that disagree, it is reported at `line`
    // and `column`.
    // Whether `line` is a narrowing of `path` by a trait off the chain of
    // the implementation whose copies are bound.
    bool clashesBeside(VarAssignment& line, std::string const& path);
    // The taking model's own `becomes` line of `path`, found by the line's
    // lookup or by the model's, if it has one that stands.
    static VarAssignPtr ownNarrowingOf(ModelDeclaration& taker, std::vector<VarAssignPtr> const& declarations,
                                       std::string const& path);
    // Whether `trait` is on the chain of the implementation whose copies are bound.
    bool inCurrentTraitChain(ModelDeclaration const& trait);
    // For a trait's narrowing whose path `found`, another trait's
    // narrowing, stands for: the member the path leads to in the types of
    // its earlier segments where this line is no narrowing of it,
    // else `found`. That member's type is kept in `declared_beside_traits`.
    VarAssignPtr declarationBesideTraits(VarAssignment& node, VarAssignPtr found, LhsPlacement const& at, std::size_t i,
                                         std::size_t nearest, std::vector<VarAssignPtr> const& declarations);
    // `agreed` is given the narrowest type the traits' lines agree on; a line
    // narrowing to a type that is none of `taken_over` (when given) takes no
    // part, being refused at its own line.
    bool agreesWithOtherTraits(VarAssignment& node, ModelDeclaration& taker, std::string const& path, line_t line,
                               col_t column, TypePtr const& taken_over, TypePtr& agreed);
    // A `becomes` line on a path whose members the base models narrow (and
    // assign nothing else below): true when the line's type agrees with each
    // of those narrowings, its own member of that name being of the narrowed
    // type or a narrower one. A disagreement is reported, naming the member
    // and both types; false when the base models assign below the path.
    // With `beside_traits`, `base` is the model taking on the trait whose
    // line `node` is a copy of: its own lines and those of its other traits
    // are met, and values they give below the path refuse nothing.
    bool narrowingsBelowAgree(VarAssignment& node, ModelDeclaration& base, std::string const& path, bool& reported,
                              bool beside_traits = false);
    // The model of the member that holds the one a `becomes` line narrows,
    // when the line names it through a holder; null otherwise.
    static ModelDeclPtr holderModelOf(VarAssignment& node, std::vector<VarAssignPtr> const& declarations);
    // Whether the line names its member through a reference to a const
    // model: such a line is refused as a write to the reference, its only
    // fault.
    static bool namesThroughReference(VarAssignment& node, std::vector<VarAssignPtr> const& declarations);
    // Annotations belong to objects: a block of them under a member whose
    // type is not a model is reported once, at its first annotation, and
    // left out of evaluation. `full` as for bindLhs.
    void checkAnnotationsHaveObject(VarAssignment& node, std::pair<std::size_t, std::size_t> full);
    // The declaration of full[j + 1 .. k] in the types along the enclosing
    // lines, the full path starting at `base` of enclosing_full. With `node`,
    // the line being bound in `model`, the enclosing lines' members are read
    // as besideSiblingTraits gives them.
    // With `past_refused_holders`, a holder's narrowing that
    // holderNarrowingRefusedBelow tells refused is read past.
    VarAssignPtr findInEnclosingBlocks(std::size_t base, std::size_t k, VarAssignment* node = nullptr,
                                       ModelDeclPtr const& model = nullptr, bool past_refused_holders = false);
    // Whether `holder`, a narrowing by the bound trait chain of a holder on
    // a line's path, is refused by the other traits' lines below it.
    bool holderNarrowingRefusedBelow(VarAssignment& holder);
    // Whether the line's segment `i` names a member declared with a type
    // that was not found, on the roads findLhsSegment searches.
    bool namesMemberOfUnknownType(ModelDeclPtr const& model, LhsPlacement const& at, std::size_t i,
                                  std::vector<VarAssignPtr> const& declarations) const;
    // Places the full path of a line at the end of enclosing_full and returns
    // its range; a line inside the innermost enclosing line extends that
    // line's path instead of collecting its outer lines again.
    std::pair<std::size_t, std::size_t> placeFullPath(VarAssignment& node);

    // Binds the lines of the model's traits, taken in `order`.
    void bindTraits(std::vector<TraitImplPtr> const& traits, std::vector<std::size_t> const& order);
    // Reports `error`, or holds it while a model's traits are bound.
    void report(ErrorPtr error);

    std::shared_ptr<ErrorReporter> reporter;
    // The errors of the traits' lines of the model being bound, reported
    // together in the order of the text once all its traits are bound.
    Errors* held_errors = nullptr;
    ModelDeclPtr current_model;
    std::vector<VarAssignPtr> enclosing_assignments;
    // The full paths of the enclosing lines, each a range of enclosing_full.
    std::vector<std::pair<std::size_t, std::size_t>> enclosing_ranges;
    // Whether `node` is a model's own line refused as declaring again a
    // member of its bases or its traits; each line of its block is bound,
    // then reported.
    bool refusedWithItsBlock(VarAssignPtr const& node);
    void bindLineOfRefusedBlock(VarAssignPtr const& line);
    // Each line of the block of a refused narrowing, bound in its place.
    void bindBlockOfRefusedNarrowing(VarAssignPtr const& node, std::pair<std::size_t, std::size_t> full);
    // A model's own narrowing met by a line written before it is checked
    // then, its errors held until its own turn: the earlier line meets the
    // type that stands, not one the narrowing is refused to give.
    void bindNarrowingAhead(VarAssignPtr const& narrowing);
    struct BoundAhead {
        bool bound = false;
        Errors errors;
    };
    std::unordered_map<VarAssignment const*, BoundAhead> bound_ahead;
    // The same, for a model's own line refused before its lines are bound:
    // each line of its block is reported.
    void reportBlockOfRefusedOwnLine(VarAssignment& node);
    TokenVector enclosing_full;
    // The lists bindLhs gathers a line's declarations in: a line allocates none.
    ReusedLists<VarAssignPtr> declaration_lists;
    std::unique_ptr<detail::ChainRecords> chain_records;
    std::unique_ptr<detail::NarrowingIndex> narrowing_index;
    // The declaration each refused narrowing of a model (not a trait's copy)
    // leaves in place, and whether the narrowings above one agree with a
    // type: a chain of refused lines is walked once.
    std::unordered_map<VarAssignment const*, VarAssignPtr> kept_declarations;
    // A refused taking's line declares nothing where a kept line declares
    // the member (own, base's, a kept taking's): that line types the write.
    std::unique_ptr<detail::KeptTakings> kept_takings;
    std::vector<DocPtr> const* documents = nullptr;
    std::vector<ModelDeclaration*> const* taking_models = nullptr;
    std::optional<bool> any_taking_refused;
    bool anyTakingRefused() { return any_taking_refused ? *any_taking_refused : findAnyTakingRefused(); }
    bool findAnyTakingRefused();
    std::unordered_map<VarAssignment const*, VarAssignPtr> own_narrowing_below;
    // What a model's own narrowing narrows, by line: found once.
    std::unordered_map<VarAssignment const*, VarAssignPtr> model_narrowing_narrows;
    std::map<std::pair<VarAssignment const*, Type const*>, bool> agreeing_above;
    // ModelDeclaration::mostDotsInReach by model, and the same for the chain
    // of a trait alone: asked for the type of every dotted line's segments,
    // each chain is walked once.
    std::unordered_map<ModelDeclaration const*, std::size_t> reaches;
    std::unordered_map<ModelDeclaration const*, std::size_t> trait_reaches;
    Analysis::AnalysisContext const* unknown_types = nullptr;
    // The implementation of a trait whose copied lines are being bound.
    TraitImplPtr current_impl;
    // Which of the traits' lines are bound: those narrowing a member (in
    // their blocks too) first, then the others.
    enum class TraitLines { All, Narrowing, Other };
    TraitLines trait_lines = TraitLines::All;
    // The chain of traits of the implementation named, for writtenInCurrentTrait.
    TraitImpl const* chain_of_impl = nullptr;
    std::unordered_set<ModelDeclaration const*> current_chain;
    // The trait lines reported, by trait and the position of their first segment.
    std::set<std::tuple<ModelDeclaration const*, line_t, col_t>> reported_trait_lines;
    // The number of base traits below each trait met, none for a trait whose
    // bases run in a circle.
    std::unordered_map<ModelDeclaration const*, std::optional<std::size_t>> trait_depths;
    // By model taking many traits: the positions of its traits by the first
    // name of the paths their reach records, for findInheritedDeclaration.
    struct TraitsByName {
        std::size_t trait_count = 0;
        std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    };
    std::unordered_map<ModelDeclaration const*, TraitsByName> traits_by_name;
    // By model taking many traits and path: whether the traits' lines of the
    // path are narrowings to a few types written in the order they are
    // searched, with those lines, the places of each type's lines, of each
    // line and of each trait's. A line met there stands until a line that
    // could take its place, one of the trait being bound or the node's own
    // line is met: the lines between are not walked again for each of the
    // many lines of the path.
    struct UniformTraitLines {
        std::size_t trait_count = 0;
        bool uniform = true;
        // The types of the lines, each with the places of its lines.
        std::vector<TypePtr> types;
        std::vector<std::vector<std::size_t>> places;
        // By group, where there are several, the groups of narrower types
        // and those of types neither narrower nor wider: a line of a
        // group's type is taken over only by lines of these.
        std::vector<std::vector<std::size_t>> narrower;
        std::vector<std::vector<std::size_t>> apart;
        std::vector<VarAssignPtr> lines;
        // The group of each type.
        std::unordered_map<Type const*, std::size_t> group_of;
        // Where the types are models along chains of bases that take no
        // trait on, so that one is another's only down its chain: the
        // groups' numbers in a walk of the tree the chains make (a group's
        // first number and that of its last descendant), and the places of
        // the lines by those numbers. The lines that could take a line's
        // place are then found in a few steps, whatever the number of types.
        bool in_tree = false;
        std::vector<std::size_t> tree_first;
        std::vector<std::size_t> tree_last;
        detail::PlaceTree by_first;
        detail::PlaceTree by_last;
        // By place, the next place that may hold a line kept (one not
        // refused): places met holding none are passed by, each once.
        mutable std::vector<std::size_t> maybe_kept;
        std::size_t nextMaybeKept(std::size_t place) const;
        void passBy(std::size_t place) const;
        std::map<std::tuple<ModelDeclaration const*, line_t, col_t>, std::vector<std::size_t>> by_position;
        std::unordered_map<TraitImpl const*, std::vector<std::size_t>> by_impl;
    };
    std::map<std::pair<ModelDeclaration const*, std::string>, UniformTraitLines> uniform_trait_lines;
    // Sets in_tree, with the numbers and trees it tells of, where the
    // types make such a tree.
    void treeOfTypes(UniformTraitLines& kept);
    // Every model reached so far through the traits taken on by the models
    // the trees of types met, with their traits' bases and traits, and the
    // models whose traits are in it (with how many they took): shared by all
    // the paths bound, so a long chain of traits is walked once, not once
    // per narrowed path. A type found in it may be narrower than another
    // through a trait; the tree is then not made (the search without it
    // gives the same answers).
    std::unordered_set<ModelDeclaration const*> reached_through_traits;
    std::unordered_map<ModelDeclaration const*, std::size_t> traits_taken_of;
    UniformTraitLines const* uniformTraitLines(ModelDeclaration& model, TokenVector const& full, std::size_t first,
                                               std::size_t last, std::vector<std::size_t> const& writing);
    // Set once a refused copy of a trait's line has a type other than the
    // line's: the lines kept above are then no longer of one type.
    bool retyped_refusal = false;
    // The type of the member a trait's narrowing of a dotted path leads to
    // through its earlier segments, found while the line being bound is read.
    TypePtr declared_beside_traits;
    // By model taking traits on: the positions of its traits in the order
    // their trait models are declared, kept while their number stays.
    std::unordered_map<ModelDeclaration const*, std::vector<std::size_t>> trait_orders;
    std::vector<std::size_t> const& declarationOrder(ModelDeclaration& model);
    // Whether `line`, a narrowing of `path` by the trait `impl` takes on,
    // is refused beside another trait's narrowing of the path in `taker`.
    bool refusedBesideTraits(VarAssignment& line, TraitImpl const& impl, ModelDeclaration& taker,
                             std::string const& path);
    // The types of the traits' narrowings of a path in a model taking them
    // on, each with its first line in the text and the first line of
    // another trait than that line's.
    struct TypeGroup {
        TypePtr type;
        VarAssignment* first;
        TraitImpl const* first_impl;
        VarAssignment* other_first;
    };
    std::map<std::pair<ModelDeclaration const*, std::string>, std::vector<TypeGroup>> beside_groups;
    // Whether `line`, a narrowing by the trait `impl` takes on, is refused
    // by the lines other traits of `taker` write below it; told once for each.
    bool refusedBelowBesideTraits(VarAssignment& line, TraitImpl const& impl, ModelDeclaration& taker);
    std::map<std::pair<TraitImpl const*, VarAssignment const*>, bool> refused_below;
    bool telling_below = false;
    // By model taking traits on and path: the traits' narrowings of the path
    // that clash with an earlier one, by trait and the position of their
    // first segment, with the type they clash with.
    // With them, the narrowest type the traits' lines agree on.
    struct TraitClashes {
        std::map<std::tuple<ModelDeclaration const*, line_t, col_t>, TypePtr> clashing;
        TypePtr narrowest;
        // The implementation whose line gives the narrowest type.
        TraitImpl const* narrowest_impl = nullptr;
    };
    std::map<std::tuple<ModelDeclaration const*, std::string, Type const*>, TraitClashes> trait_clashes;
    // The traits of the chain of each implementation met.
    std::unordered_map<TraitImpl const*, std::unordered_set<ModelDeclaration const*>> impl_chains;
    std::optional<std::size_t> traitDepth(ModelDeclaration& trait);
    // Whether `line` is written in a trait based on the trait that wrote
    // `node`, both of the chain of the implementation whose copies are bound.
    bool inDerivedTrait(VarAssignment& line, VarAssignment& node, TraitImpl const& impl);
    // Whether one of `lines` before `count` is a narrowing written in a
    // trait based on the trait that wrote `node`.
    VarAssignment* narrowedInDerivedTrait(std::vector<VarAssignPtr> const& lines, std::size_t count,
                                          VarAssignment& node);
    // The first such narrowing on the path of `outer`'s block (a line `node`
    // stands in); told once per implementation and block.
    VarAssignment* blockThroughDerivedTrait(VarAssignment& outer, VarAssignment& node);
    std::map<std::pair<TraitImpl const*, VarAssignment const*>, VarAssignment*> blocks_through_derived;
    // The type the member at `path` has where `derived`, a narrowing of a
    // member on the path, is left out: what the narrowed line gives below.
    TypePtr typeBelowNarrowed(VarAssignment& derived, std::string const& path);
};

}  // namespace Kelvo
