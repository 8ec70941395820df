#pragma once

#include <kelvo/ModelDeclaration.h>
#include <kelvo/SymbolPaths.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/VisitedSet.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo::detail {

// A taking the analysis refused (a trait sharing a base trait with another
// taken) declares nothing where the lines the analysis kept declare the
// member: the model's own lines, its kept takings' and its base's. The
// answers are kept by model and trait, and by model and member, for the
// pass asking: a chain is walked once for a member, however many of its
// models are asked.
class KeptTakings {
public:
    // Whether `model` or a model up its chain takes `trait` (or a trait
    // extending it) through an implementation the analysis kept.
    bool takesValidly(ModelDeclaration& model, ModelDeclaration const& trait) {
        // The models walked to an answer share it, so that a chain is walked
        // once for a trait, however many of its models are asked.
        std::vector<ModelDeclaration const*> walked;
        bool takes = false;
        VisitedSet<ModelDeclaration> models;
        for (ModelDeclaration* at = &model; at && !takes && models.insert(at); at = at->getExtends().get()) {
            if (auto known = valid_takings.find(std::make_pair(at, &trait)); known != valid_takings.end()) {
                takes = known->second;
                break;
            }
            walked.push_back(at);
            for (TraitImplPtr const& impl : at->getTraits()) {
                if (!impl || !impl->isValid()) {
                    continue;
                }
                VisitedSet<TraitImpl> chain;
                for (TraitImpl* in = impl.get(); in && !takes && chain.insert(in); in = in->getExtends().get()) {
                    takes = in->getTraitModel().get() == &trait;
                }
            }
        }
        for (ModelDeclaration const* at : walked) {
            valid_takings.emplace(std::make_pair(at, &trait), takes);
        }
        return takes;
    }

    // `declaration`, unless it is a trait's line that `model` (no trait)
    // holds through no taking the analysis kept while a kept line declares
    // `key`: that line then stands for it. Where none does, the line stays:
    // a write through the same line gives the member its value.
    // With `below_own`, the model's own line does not stand: what a
    // narrowing of the model's own meets is what it takes over.
    VarAssignPtr unlessOfRefusedTaking(ModelDeclaration& model, VarAssignPtr declaration, std::string const& key,
                                       bool below_own = false) {
        if (!declaration || model.isTrait()) {
            return declaration;
        }
        ModelDeclPtr from = declaration->getOwningModel();
        if (!from || !from->isTrait() || takesValidly(model, *from)) {
            return declaration;
        }
        VarAssignPtr kept = below_own ? keptBelowOwn(model, key) : firstThroughKeptTakings(model, key);
        return kept ? kept : declaration;
    }

    // What the model takes over of a member: the narrowest of its kept
    // takings' lines and its base's answer, its own line left out.
    VarAssignPtr keptBelowOwn(ModelDeclaration& model, std::string const& key) {
        ModelDeclaration* base = model.getExtends().get();
        VarAssignPtr below = base && base != &model ? firstThroughKeptTakings(*base, key) : nullptr;
        return narrowerOf(withKeptTakings(model, key, nullptr), std::move(below));
    }

    // The line typing a member through the lines the analysis kept: the
    // narrowest of the model's own line, its kept takings' lines and its
    // base's answer.
    VarAssignPtr firstThroughKeptTakings(ModelDeclaration& model, std::string const& key) {
        return alongChain(kept_declarations, model, key, [&key](ModelDeclaration& at, VarAssignPtr below) {
            VarAssignPtr here;
            // A narrowing of the model's own refused narrows nothing.
            if (VarAssignPtr own = declaredIn(at, key); own && !at.isOwnDeclarationRefused(own.get()) &&
                                                        (own->isValid() || own->operatorType() != TokenType::Becomes)) {
                here = std::move(own);
            }
            here = withKeptTakings(at, key, std::move(here));
            return narrowerOf(std::move(here), std::move(below));
        });
    }

    // The line a member is left with where a refused line stood, as
    // evaluation builds it: the model's own kept line, else the line of the
    // last taking of the model that keeps one (a later taking is applied over
    // an earlier, a taking a base made again included; past a trait's refused
    // line, its base trait's), else its base's answer.
    VarAssignPtr lastThroughKeptTakings(ModelDeclaration& model, std::string const& key) {
        return alongChain(last_declarations, model, key,
                          [&key](ModelDeclaration& at, VarAssignPtr below) { return keptIn(at, key, below); });
    }

    // Whether `line`, a line of the trait `from`, is refused by every taking
    // of a trait of `from`'s chain that `model` or a model up its chain keeps,
    // there being one. Each model's answer is kept on the way back up, so a
    // chain is walked once for a line, however many reads ask.
    bool refusedByEveryKeptTaking(ModelDeclaration& model, ModelDeclaration const& from, VarAssignment& line) {
        VarAssignment const* key = &line;
        auto step = [&from, &line](ModelDeclaration& at, Taken answer) {
            for (TraitImplPtr const& impl : at.getTraits()) {
                if (answer == Taken::Kept) {
                    break;
                }
                if (!impl || !impl->isValid() || impl->isTakenByABase()) {
                    continue;
                }
                VisitedSet<ModelDeclaration> chain;
                for (ModelDeclaration* in = impl->getTraitModel().get(); in && chain.insert(in);
                     in = in->getExtends().get()) {
                    if (in != &from) {
                        continue;
                    }
                    answer = Taken::Refused;
                    if (!impl->isDeclarationRefused(&line)) {
                        VarAssignPtr seen = impl->asSeenHere(line.shared_from_this());
                        if (seen && seen->isValid()) {
                            answer = Taken::Kept;
                        }
                    }
                    break;
                }
            }
            return answer;
        };
        return alongChain(line_takings, model, key, step) == Taken::Refused;
    }

private:
    // The answer of `model` in `memo`, each model's answer made by `step`
    // from its base's: the chain is walked down to a known answer once, and
    // each model's answer is kept on the way back up, so a chain is walked
    // once for a key however many ask.
    template <typename Memo, typename Key, typename Step>
    static typename Memo::mapped_type alongChain(Memo& memo, ModelDeclaration& model, Key const& key, Step&& step) {
        std::vector<ModelDeclaration*> walked;
        typename Memo::mapped_type answer{};
        VisitedSet<ModelDeclaration> models;
        for (ModelDeclaration* at = &model; at && models.insert(at); at = at->getExtends().get()) {
            if (auto known = memo.find(std::make_pair(at, key)); known != memo.end()) {
                answer = known->second;
                break;
            }
            walked.push_back(at);
        }
        for (auto level = walked.rbegin(); level != walked.rend(); ++level) {
            answer = step(**level, std::move(answer));
            memo.emplace(std::make_pair(*level, key), answer);
        }
        return answer;
    }
    // `here` met by the lines the model's kept takings give the member, in
    // the order of its `with` lines.
    static VarAssignPtr withKeptTakings(ModelDeclaration& at, std::string const& key, VarAssignPtr here) {
        for (TraitImplPtr const& impl : at.getTraits()) {
            if (!impl || !impl->isValid() || impl->isTakenByABase()) {
                continue;
            }
            VarAssignPtr line_of_taking;
            VisitedSet<ModelDeclaration> chain;
            for (ModelDeclaration* in = impl->getTraitModel().get(); in && chain.insert(in);
                 in = in->getExtends().get()) {
                VarAssignPtr line = declaredIn(*in, key);
                if (line && !impl->isDeclarationRefused(line.get()) && !in->isOwnDeclarationRefused(line.get())) {
                    line = impl->asSeenHere(std::move(line));
                    // A narrowing the taking refuses narrows nothing.
                    if (!line || (!line->isValid() && line->operatorType() == TokenType::Becomes)) {
                        continue;
                    }
                    line_of_taking = narrowerOf(std::move(line_of_taking), std::move(line));
                    if (line_of_taking->isValid()) {
                        break;
                    }
                }
            }
            here = narrowerOf(std::move(here), std::move(line_of_taking));
        }
        return here;
    }

    // The line `model` leaves `key` with, its base leaving it with `below`,
    // applied as evaluation applies them: its own kept declaration, then its
    // takings' kept lines in order, then its own kept narrowing. A taking a
    // base made already is applied again only where it leaves the member as
    // the base did.
    static VarAssignPtr keptIn(ModelDeclaration& model, std::string const& key, VarAssignPtr const& below) {
        VarAssignPtr own = declaredIn(model, key);
        if (own && (!own->isValid() || model.isOwnDeclarationRefused(own.get()))) {
            own = nullptr;
        }
        const bool narrows = own && own->operatorType() == TokenType::Becomes;
        VarAssignPtr answer = own && !narrows ? own : below;
        for (TraitImplPtr const& impl : model.getTraits()) {
            if (!impl || !impl->isValid()) {
                continue;
            }
            VisitedSet<ModelDeclaration> chain;
            for (ModelDeclaration* in = impl->getTraitModel().get(); in && chain.insert(in);
                 in = in->getExtends().get()) {
                VarAssignPtr line = declaredIn(*in, key);
                if (!line || !line->isValid() || impl->isDeclarationRefused(line.get()) ||
                    in->isOwnDeclarationRefused(line.get())) {
                    continue;
                }
                VarAssignPtr seen = impl->asSeenHere(std::move(line));
                if (!seen || !seen->isValid()) {
                    continue;
                }
                if (!impl->isTakenByABase() || (below && below->getType() == seen->getType())) {
                    answer = appliedOver(std::move(answer), std::move(seen));
                }
                break;
            }
        }
        return narrows ? appliedOver(std::move(answer), std::move(own)) : answer;
    }

    // The line a member is left with when `next` is applied over `current`:
    // `next`, unless it would widen the member, which then keeps `current`.
    static VarAssignPtr appliedOver(VarAssignPtr current, VarAssignPtr next) {
        if (!current || !next) {
            return current ? current : next;
        }
        return strictlyNarrower(*current, *next) ? current : next;
    }

    // Whether `line`'s type is narrower than `other`'s and not the same.
    static bool strictlyNarrower(VarAssignment const& line, VarAssignment const& other) {
        TypePtr type = line.getType();
        TypePtr other_type = other.getType();
        return type && other_type && type != other_type && type->isAssignableTo(other_type) &&
               !other_type->isAssignableTo(type);
    }

    static VarAssignPtr declaredIn(ModelDeclaration const& model, std::string const& key) {
        NodePtr const* symbol = model.ownNewSymbols().find(key);
        return symbol && *symbol ? (*symbol)->asVarAssignment() : nullptr;
    }

    // Of two kept lines of one member, the one evaluation leaves the member
    // with: the narrower type; on a tie or types that do not meet, the first
    // (a line refused as narrowing against another is no longer valid).
    static VarAssignPtr narrowerOf(VarAssignPtr first, VarAssignPtr second) {
        if (!first || !second) {
            return first ? first : second;
        }
        if (first->isValid() != second->isValid()) {
            return first->isValid() ? first : second;
        }
        return strictlyNarrower(*second, *first) ? second : first;
    }

    std::map<std::pair<ModelDeclaration const*, ModelDeclaration const*>, bool> valid_takings;
    std::map<std::pair<ModelDeclaration const*, std::string>, VarAssignPtr> kept_declarations;
    std::map<std::pair<ModelDeclaration const*, std::string>, VarAssignPtr> last_declarations;
    // Of a trait's line asked from a model: whether a kept taking along the
    // model's chain holds it (Kept), only takings refusing it do (Refused),
    // or none does.
    enum class Taken { None, Refused, Kept };
    std::map<std::pair<ModelDeclaration const*, VarAssignment const*>, Taken> line_takings;
};

}  // namespace Kelvo::detail
