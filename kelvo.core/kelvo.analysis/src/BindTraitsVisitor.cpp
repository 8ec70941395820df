#include <kelvo/BindTraitsVisitor.h>

#include "NodeArena.h"

#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/Unary.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {

BindTraitsVisitor::BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter) : reporter(std::move(reporter)) {}

BindTraitsVisitor::BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter, std::unordered_set<Document const*> quiet)
    : reporter(std::move(reporter)), quiet_documents(std::move(quiet)) {}

BindTraitsVisitor::~BindTraitsVisitor() = default;

void BindTraitsVisitor::visitDocument(DocPtr const& node) {
    quiet = quiet_documents.count(node.get()) != 0;
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindTraitsVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    if (node->isTrait()) {
        return;
    }
    auto const& traits = node->getTraits();
    for (auto const& impl : traits) {
        if (impl) {
            impl->accept(*this);
        }
    }
}

void BindTraitsVisitor::visitTraitImpl(TraitImplPtr const& node) {
    std::vector<ModelDeclPtr> chain;
    bindTraitImpl(node, chain);
}

namespace {

// Copies the trait's annotations and its assignments and methods into the
// implementation, in the trait's member order.
void copyTraitMembers(TraitImpl& impl, ModelDeclaration& trait_model) {
    for (auto const& annotation : trait_model.getAnnotations()) {
        if (annotation) {
            impl.appendToAnnotations(annotation->clone());
        }
    }
    for (auto const& member : trait_model.getMembers()) {
        if (!member) {
            continue;
        }
        if (member->isVarAssignment()) {
            impl.appendToMembers(member->asVarAssignment()->clone());
        } else if (member->isMethodDeclaration()) {
            impl.appendToMembers(member);
        }
    }
}

// Drops what an earlier expansion left in the implementation, so that every
// analysis expands it afresh.
void resetTraitImpl(TraitImpl& impl) {
    impl.getMembers().clear();
    impl.getAnnotations().clear();
    impl.forgetRefusedLines();
    impl.setExtends(nullptr);
    impl.setHoldsSharedCopies(false);
}

// Fills each implementation of a taking with copies of its trait's members.
// The copies a taking gets live and go together (the next analysis makes
// them afresh), and every taker of a trait has copies of all its chain's
// lines: they are made in one storage, which each of them keeps alive,
// rather than in a heap block per node and token.
// With `shared`, the implementation of an earlier taking of the same trait
// (whose chain is the same), the taking holds the copies made there rather
// than its own.
void fillTakings(std::vector<std::pair<TraitImplPtr, ModelDeclPtr>> const& to_fill, TraitImpl* shared) {
    // The same trait's chain, walked once in the pass: as long as this one.
    std::size_t length = 0;
    for (TraitImpl* at = shared; at && length <= to_fill.size(); at = at->getExtends().get()) {
        ++length;
    }
    if (shared && length == to_fill.size()) {
        for (auto const& entry : to_fill) {
            TraitImpl& filled = *entry.first;
            for (auto const& annotation : shared->getAnnotations()) {
                filled.appendToAnnotations(annotation);
            }
            for (auto const& member : shared->getMembers()) {
                filled.appendToMembers(member);
            }
            filled.setHoldsSharedCopies(true);
            shared = shared->getExtends().get();
        }
        return;
    }
    constexpr std::size_t tokens_per_line = 8;
    std::size_t lines = 0;
    for (auto const& entry : to_fill) {
        lines += entry.second->getMembers().size() + entry.second->getAnnotations().size();
    }
    detail::ActiveNodeArena storage(lines * tokens_per_line);
    for (auto const& [filled, trait_model] : to_fill) {
        copyTraitMembers(*filled, *trait_model);
    }
}

std::string firstName(VarAssignment& line) {
    auto& segments = line.getSegments();
    return segments.empty() ? std::string() : std::string(segments.front().lexeme);
}

// Collects the names an expression reads at its root: names standing alone,
// at the root of a dotted path or called. Walked with a list rather than by
// recursion, so that a long expression cannot exhaust the stack. A kind of
// expression it does not know, or a read of "this", leaves it `open`: what
// the expression reads then depends on more than the names.
class RootNames : public NodeVisitor {
public:
    explicit RootNames(std::unordered_set<std::string>& names) : names(names) {}

    void walk(ExprPtr const& expression) {
        pending.push_back(expression);
        while (!pending.empty()) {
            ExprPtr next = std::move(pending.back());
            pending.pop_back();
            if (!next) {
                continue;
            }
            switch (next->getNodeType()) {
                case NodeType::BinaryOp:
                case NodeType::Unary:
                case NodeType::Call:
                case NodeType::MemberAccess:
                case NodeType::Indexing:
                case NodeType::Array:
                case NodeType::Initializer:
                case NodeType::Constant: next->accept(*this); break;
                default: open = true; break;
            }
        }
    }
    bool isOpen() const { return open; }

    void visitBinaryOp(BinaryOpPtr const& node) override {
        pending.push_back(node->getLhs());
        pending.push_back(node->getRhs());
    }
    void visitUnary(UnaryPtr const& node) override { pending.push_back(node->getOperand()); }
    void visitCall(CallPtr const& node) override {
        pending.push_back(node->getCallee());
        for (auto const& argument : node->getArguments()) {
            pending.push_back(argument);
        }
    }
    void visitMemberAccess(MemberAccessPtr const& node) override { pending.push_back(node->getObject()); }
    void visitIndexing(IndexingPtr const& node) override {
        pending.push_back(node->getTarget());
        pending.push_back(node->getIndex());
    }
    void visitArray(ArrayPtr const& node) override {
        for (auto const& element : node->getElements()) {
            pending.push_back(element);
        }
    }
    void visitInitializer(InitializerPtr const& node) override {
        for (auto const& element : node->getElements()) {
            pending.push_back(element);
        }
    }
    void visitConstant(ConstantPtr const& node) override {
        if (node->tokenType() != TokenType::Identifier) {
            return;
        }
        if (node->lexeme() == "this") {
            open = true;
        }
        names.emplace(node->lexeme());
    }

private:
    std::unordered_set<std::string>& names;
    std::vector<ExprPtr> pending;
    bool open = false;
};

// Adds the names `line` declares or writes and those it reads, with its
// nested lines.
void collectLineNames(VarAssignment& line, RootNames& reads, std::unordered_set<std::string>& names) {
    std::vector<VarAssignment*> lines{&line};
    while (!lines.empty()) {
        VarAssignment* at = lines.back();
        lines.pop_back();
        names.insert(firstName(*at));
        reads.walk(at->getValue());
        for (auto const& annotation : at->getAnnotations()) {
            if (annotation) {
                reads.walk(annotation->getValue());
            }
        }
        for (auto const& nested : at->getNestedAssignments()) {
            if (nested) {
                lines.push_back(nested.get());
            }
        }
    }
}

// The taking of `base` that `taking` extends, made for the same owner.
TraitImplPtr extendTaking(TraitImpl& taking, ModelDeclPtr const& base, ModelDeclPtr const& owner) {
    TraitImplPtr base_impl = TraitImpl::create(TokenVector{base->getNameToken()});
    base_impl->setTraitModel(base);
    base_impl->setOwningModel(owner);
    taking.setExtends(base_impl);
    return base_impl;
}

}  // namespace

void BindTraitsVisitor::bindTraitImpl(TraitImplPtr const& impl, std::vector<ModelDeclPtr>& chain) {
    if (!impl) {
        return;
    }
    resetTraitImpl(*impl);
    ModelDeclPtr owner = impl->getOwningModel();
    if (!owner || !impl->isValid() || !impl->getTraitModel() || !owner->getOwningDocument()) {
        return;
    }
    // The base-trait chain is walked in a loop rather than by recursion, so a
    // very long chain cannot exhaust the stack. Each implementation on it is
    // filled after the walk; the chain's first entries are those of the
    // caller.
    const std::size_t caller_entries = chain.size();
    std::vector<std::pair<TraitImplPtr, ModelDeclPtr>> to_fill;
    if (caller_entries == 0) {
        // Every taker of a trait walks the same chain: it is walked once.
        TraitWalk const& walk = walkFrom(impl->getTraitModel());
        TraitImplPtr current = impl;
        for (ModelDeclPtr const& trait_model : walk.models) {
            to_fill.emplace_back(current, trait_model);
            ModelDeclPtr base = trait_model->getExtends();
            if (!base) {
                break;
            }
            current = extendTaking(*current, base, owner);
        }
        if (walk.repeated && !quiet) {
            if (reporter) {
                const Token name = walk.repeated->getNameToken();
                reporter->reportError(CircularDependency::create(
                    name.line, name.column, walk.repeated->getSourceIdOrDefault(), cyclicNodesAsString(walk.models)));
            } else {
                cyclicNodesAsString(walk.models);
            }
        }
        fillTakings(to_fill, walk.repeated ? nullptr : sharedCopiesFor(*impl, *owner));
        return;
    }
    std::unordered_set<ModelDeclaration const*> on_chain;
    for (auto const& model : chain) {
        on_chain.insert(model.get());
    }
    TraitImplPtr current = impl;
    while (true) {
        ModelDeclPtr trait_model = current->getTraitModel();
        if (on_chain.count(trait_model.get()) != 0) {
            if (quiet) {
                break;
            }
            if (reporter) {
                const Token name = trait_model->getNameToken();
                reporter->reportError(CircularDependency::create(
                    name.line, name.column, trait_model->getSourceIdOrDefault(), cyclicNodesAsString(chain)));
            } else {
                cyclicNodesAsString(chain);
            }
            break;
        }
        to_fill.emplace_back(current, trait_model);
        ModelDeclPtr base = trait_model->getExtends();
        if (!base) {
            break;
        }
        chain.push_back(trait_model);
        on_chain.insert(trait_model.get());
        current = extendTaking(*current, base, owner);
    }
    chain.resize(caller_entries);
    fillTakings(to_fill, nullptr);
}

TraitImpl* BindTraitsVisitor::sharedCopiesFor(TraitImpl& impl, ModelDeclaration& owner) {
    // A taking whose lines type alike for every taker: the model takes this
    // one trait and extends no model, so no other line of it or of a base
    // meets the chain's lines, and it names nothing the chain's lines
    // declare, write or read (a name a trait line reads resolves in the
    // taker where the chain does not declare it).
    if (quiet || owner.getTraits().size() != 1 || owner.getExtends()) {
        return nullptr;
    }
    ModelDeclPtr const& trait = impl.getTraitModel();
    SharedCopies& copies = shared_copies[trait.get()];
    if (!copies.first_taking) {
        // The first such taking makes its own copies, and holds them for
        // the later ones if they prove alike: most traits have one taker,
        // and their lines are not read for names.
        copies.first_taking = &impl;
        copies.first_taker = &owner;
        return nullptr;
    }
    if (!copies.checked) {
        copies.checked = true;
        collectChainNames(trait, copies);
        copies.shareable = copies.shareable && namesApart(*copies.first_taker, copies);
    }
    return copies.shareable && namesApart(owner, copies) ? copies.first_taking : nullptr;
}

void BindTraitsVisitor::collectChainNames(ModelDeclPtr const& trait, SharedCopies& copies) {
    RootNames reads(copies.names);
    copies.shareable = true;
    for (ModelDeclPtr const& model : walkFrom(trait).models) {
        for (auto const& annotation : model->getAnnotations()) {
            if (annotation) {
                reads.walk(annotation->getValue());
            }
        }
        for (auto const& member : model->getMembers()) {
            if (!member) {
                continue;
            }
            if (member->isVarAssignment()) {
                collectLineNames(*member->asVarAssignment(), reads, copies.names);
            } else if (member->isMethodDeclaration()) {
                copies.names.insert(member->asMethodDeclaration()->getName());
            } else {
                copies.shareable = false;
            }
        }
    }
    copies.shareable = copies.shareable && !reads.isOpen();
}

bool BindTraitsVisitor::namesApart(ModelDeclaration& owner, SharedCopies const& copies) {
    for (auto const& member : owner.getMembers()) {
        if (!member) {
            continue;
        }
        if (member->isVarAssignment()) {
            if (copies.names.count(firstName(*member->asVarAssignment())) != 0) {
                return false;
            }
        } else if (member->isMethodDeclaration()) {
            if (copies.names.count(member->asMethodDeclaration()->getName()) != 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

BindTraitsVisitor::TraitWalk const& BindTraitsVisitor::walkFrom(ModelDeclPtr const& trait) {
    auto [entry, fresh] = walks.try_emplace(trait.get());
    TraitWalk& walk = entry->second;
    if (!fresh) {
        return walk;
    }
    std::unordered_set<ModelDeclaration const*> on_chain;
    for (ModelDeclPtr model = trait; model; model = model->getExtends()) {
        if (!on_chain.insert(model.get()).second) {
            walk.repeated = model;
            break;
        }
        walk.models.push_back(model);
    }
    return walk;
}

std::string BindTraitsVisitor::cyclicNodesAsString(std::vector<ModelDeclPtr> const& chain) {
    std::string text;
    for (auto const& model : chain) {
        if (!model) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += model->getNameWithNamespace(".");
        // Invalid for this analysis only: the next one finds the circle again.
        model->invalidateForThisAnalysis();
    }
    return text;
}

}  // namespace Kelvo
