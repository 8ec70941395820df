#include <kelvo/RefactorToolkit.h>

#include "kelvo/refactor/Declarations.h"
#include "kelvo/refactor/KnownDocuments.h"
#include "kelvo/refactor/MeaningCheck.h"
#include "kelvo/refactor/MoveAndRenameModelVisitor.h"
#include "kelvo/refactor/RefactorNames.h"
#include "kelvo/refactor/RefactorSpans.h"
#include "kelvo/refactor/RenameAttributeVisitor.h"
#include "kelvo/refactor/RenameMethodVisitor.h"
#include "kelvo/refactor/RenameNamespaceVisitor.h"

#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parameter.h>
#include <kelvo/Token.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace Kelvo::Refactor {

namespace {

// The last name of a dotted path.
std::string lastName(const std::string& path) { return Utils::split(path, ".").back(); }

// The namespace of a qualified model name.
std::string namespaceOf(const std::string& qualified) {
    std::vector<std::string> pieces = Utils::split(qualified, ".");
    pieces.pop_back();  // split always gives at least one piece
    return Utils::join(pieces, ".", 0);
}

// The declaration that `named` gives for the longest proper start of a
// dotted path (the first of a name, as the lookups by name find it), with the
// number of names that follow it. Only starts no longer than the longest name
// are looked up, so a long path costs its length once.
template <typename Declaration, typename Named>
std::pair<Declaration, std::size_t> longestStart(const std::vector<DocPtr>& known,
                                                 const std::vector<std::string>& pieces, Named named_by) {
    std::map<std::string, Declaration> declarations;
    std::size_t longest = 0;
    for (const DocPtr& document : known) {
        for (const NodePtr& member : document->getMembers()) {
            std::string name;
            Declaration declaration = member ? named_by(member, name) : nullptr;
            if (!declaration) continue;
            longest = std::max(longest, name.size());
            declarations.emplace(std::move(name), std::move(declaration));
        }
    }
    std::pair<Declaration, std::size_t> found{nullptr, 0};
    std::string start;
    for (std::size_t size = 1; size < pieces.size(); ++size) {
        if (size > 1) start += ".";
        start += pieces[size - 1];
        if (start.size() > longest) break;
        const auto named = declarations.find(start);
        if (named != declarations.end()) found = {named->second, pieces.size() - size};
    }
    return found;
}

// The model named by the longest proper start of a dotted path, with the
// number of names that follow it.
std::pair<ModelDeclPtr, std::size_t> longestModelStart(const std::vector<DocPtr>& known,
                                                       const std::vector<std::string>& pieces) {
    return longestStart<ModelDeclPtr>(known, pieces, [](const NodePtr& member, std::string& name) {
        const ModelDeclPtr model = member->asModelDeclaration();
        if (model) name = qualifiedName(*model);
        return model;
    });
}

// Whether a model of the documents declares a method of that member path.
bool declaresMethod(const std::vector<DocPtr>& known, const std::string& path) {
    for (const DocPtr& document : known) {
        for (const NodePtr& member : document->getMembers()) {
            const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr;
            if (!model) continue;
            for (const NodePtr& inner : model->getMembers()) {
                const MethodDeclPtr method = inner ? inner->asMethodDeclaration() : nullptr;
                if (method && qualifiedName(*model) + "." + method->getName() == path) return true;
            }
        }
    }
    return false;
}

// Walks the given documents for their edits, then every other known
// document: whether an operation can be done does not depend on which
// documents are to receive its edits, so the edits of every known document
// are checked together.
template <typename Visitor>
std::vector<ReplaceOp> walk(const AnalysedWorld& world, const std::vector<Kelvo::DocPtr>& documents,
                            const std::vector<Kelvo::DocPtr>& known, Visitor visitor,
                            const Relocation& relocation = {}) {
    std::vector<ReplaceOp> ops;
    std::vector<DocumentEdits> edits;
    std::unordered_set<const Document*> given;
    for (const auto& document : documents) {
        // A document given more than once receives its edits once.
        if (!document || !given.insert(document.get()).second) continue;
        document->accept(visitor);
        std::vector<ReplaceOp> mine = visitor.takeReplaceOps();
        ops.insert(ops.end(), mine.begin(), mine.end());
        edits.push_back(DocumentEdits{document, std::move(mine)});
    }
    // What the caller did not ask about is not logged about either.
    if constexpr (requires { visitor.stopLogging(); }) visitor.stopLogging();
    for (const auto& document : known) {
        if (given.count(document.get())) continue;
        document->accept(visitor);
        edits.push_back(DocumentEdits{document, visitor.takeReplaceOps()});
    }
    world.refuseChangeOfMeaning(edits, relocation);
    return world.asStored(std::move(ops));
}

// The model of that qualified name among the documents' members.
ModelDeclPtr modelNamed(const std::vector<DocPtr>& known, const std::string& qualified) {
    for (const DocPtr& document : known) {
        for (const NodePtr& member : document->getMembers()) {
            const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr;
            if (model && qualifiedName(*model) == qualified) return model;
        }
    }
    return nullptr;
}

// The document-level value of that qualified name among the documents' members.
VarAssignPtr valueNamed(const std::vector<DocPtr>& known, const std::string& qualified) {
    for (const DocPtr& document : known) {
        for (const NodePtr& member : document->getMembers()) {
            const VarAssignPtr value = member ? member->asVarAssignment() : nullptr;
            if (value && declarationName(value.get()) == qualified) return value;
        }
    }
    return nullptr;
}

// The member of a model that a member path of one name after the model's
// qualified name names, when it is of the other kind than the operation
// works on: an attribute for a method's rename, a method for an attribute's.
NodePtr memberOfOtherKind(const std::vector<DocPtr>& known, const std::string& path, bool wants_method) {
    const ModelDeclPtr model = modelNamed(known, namespaceOf(path));
    if (!model) return nullptr;
    const std::string name = lastName(path);
    NodePtr other;
    for (const NodePtr& member : model->getMembers()) {
        if (!member) continue;
        const MethodDeclPtr method = member->asMethodDeclaration();
        const VarAssignPtr attribute = declaringLine(member);
        if (method && method->getName() == name) {
            if (wants_method) return nullptr;
            other = member;
        } else if (attribute && attribute->getFullPathAsString() == name) {
            if (!wants_method) return nullptr;
            other = member;
        }
    }
    return other;
}

// Whether the model named by all but the last name of the path declares an
// attribute of that last name.
bool declaresAttribute(const std::vector<DocPtr>& known, const std::string& path) {
    const ModelDeclPtr model = modelNamed(known, namespaceOf(path));
    if (!model) return false;
    const std::string name = lastName(path);
    return std::any_of(model->getMembers().begin(), model->getMembers().end(), [&](const NodePtr& member) {
        const VarAssignPtr attribute = declaringLine(member);
        return attribute && attribute->getFullPathAsString() == name;
    });
}

// A path that names a declaration of another kind than the operation works
// on: the operation would change nothing, and that is told rather than
// answered with no edits. A path that names nothing at all has no edits.
void refuseOtherKind(const AnalysedWorld& world, const Node* named, const std::string& path, const char* wanted) {
    if (!named) return;
    throw std::invalid_argument(world.description() + ": the path " + writtenName(path) + " names " +
                                describeDeclaration(named) + " declared at " + declarationPlace(named) + ", and no " +
                                wanted + ": the operation would change nothing");
}

// The kinds of declaration an operation works on.
enum class Wanted { Model, Attribute, Method, Namespace };

const char* wantedText(Wanted wanted) {
    switch (wanted) {
        case Wanted::Model: return "model";
        case Wanted::Attribute: return "attribute of a model";
        case Wanted::Method: return "method";
        case Wanted::Namespace: return "namespace";
    }
    return "";
}

// The model a value of that type holds: the element's model for an array.
ModelDeclPtr modelOfType(TypePtr type) {
    while (type) {
        const ArrayTypePtr array = type->asArrayType();
        if (!array) return type->asModelDeclaration();
        type = array->getElementType();
    }
    return nullptr;
}

// The document-level value of a model type named by the longest proper
// start of a dotted path, with the number of names that follow it.
std::pair<VarAssignPtr, std::size_t> longestValueStart(const std::vector<DocPtr>& known,
                                                       const std::vector<std::string>& pieces) {
    return longestStart<VarAssignPtr>(known, pieces, [](const NodePtr& member, std::string& name) {
        VarAssignPtr value = member->asVarAssignment();
        if (!value || !modelOfType(value->getType())) return VarAssignPtr();
        name = declarationName(value.get());
        return value;
    });
}

// Where a path through members starts: the model named by its longest
// proper start, or the model type of a document-level value so named (the
// value is then what the path goes through first), with the number of
// names that follow.
struct PathStart {
    ModelDeclPtr model;
    VarAssignPtr value;
    std::size_t rest = 0;
};

PathStart pathStart(const std::vector<DocPtr>& known, const std::vector<std::string>& pieces) {
    const auto [model, rest] = longestModelStart(known, pieces);
    const auto [value, after] = longestValueStart(known, pieces);
    // A model and a value of one qualified name are an error the world reports; the model is taken.
    if (value && (!model || after < rest)) return {modelOfType(value->getType()), value, after};
    return {model, nullptr, rest};
}

// A member the model declares, or else one it takes on from a base or trait.
NodePtr memberOrTakenOn(const ModelDeclPtr& model, const std::string& name) {
    if (!model) return nullptr;
    if (NodePtr member = memberNamed(*model, name)) return member;
    return takenOnMember(model, name).first;
}

// The model a path names, or the model type of the attribute it reaches
// through attributes (declared or taken on) from a model.
ModelDeclPtr modelReached(const std::vector<DocPtr>& known, const std::string& path) {
    if (ModelDeclPtr model = modelNamed(known, path)) return model;
    if (const VarAssignPtr value = valueNamed(known, path)) return modelOfType(value->getType());
    const std::vector<std::string> pieces = Utils::split(path, ".");
    const auto [model, value, rest] = pathStart(known, pieces);
    ModelDeclPtr current = rest > 0 ? model : nullptr;
    for (std::size_t i = pieces.size() - rest; current && i < pieces.size(); ++i) {
        const NodePtr member = memberOrTakenOn(current, pieces[i]);
        const VarAssignPtr attribute = member ? member->asVarAssignment() : nullptr;
        current = attribute ? modelOfType(attribute->getType()) : nullptr;
    }
    return current;
}

// The parameter a path of a model's qualified name (or of an attribute
// reached from one), a method's name and the parameter's name names, and the
// method, declared by the model or taken on.
std::pair<ParamPtr, MethodDeclPtr> parameterNamed(const std::vector<DocPtr>& known, const std::string& path) {
    const std::string method_path = namespaceOf(path);
    const ModelDeclPtr model = method_path.empty() ? nullptr : modelReached(known, namespaceOf(method_path));
    if (!model) return {nullptr, nullptr};
    const NodePtr member = memberOrTakenOn(model, lastName(method_path));
    const MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr;
    if (!method) return {nullptr, nullptr};
    for (const ParamPtr& parameter : method->getParameters()) {
        if (parameter && parameter->getName() == lastName(path)) return {parameter, method};
    }
    return {nullptr, nullptr};
}

// The first member of a known document of that namespace or of one nested
// in it; `found` is the first such document, null when none is known.
NodePtr namespaceHolds(const std::vector<DocPtr>& known, const std::string& path, DocPtr& found) {
    const std::vector<std::string> segments = splitNamespace(path);
    found.reset();
    if (segments.empty()) return nullptr;
    for (const DocPtr& document : known) {
        const std::vector<std::string>& ns = document->getNamespace();
        if (ns.size() < segments.size() || !std::equal(segments.begin(), segments.end(), ns.begin())) continue;
        if (!found) found = document;
        for (const NodePtr& member : document->getMembers()) {
            if (member && !declarationPlace(member.get()).empty()) return member;
        }
    }
    return nullptr;
}

// Where the first character of a file that is not blank space stands (after
// a leading byte-order mark, which the stored text leaves out); line 0 when
// the file holds none or cannot be read. Read only to word a refusal.
std::pair<std::uint64_t, std::uint64_t> firstText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            column = 1;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++column;
        } else {
            return {line, column};
        }
    }
    return {0, 0};
}

// How a refusal names a document of a namespace whose documents declare
// nothing: the place of its first text (a comment, say) in a document of the
// namespace itself before one of a namespace nested in it; a document that
// holds no text at all has no such place, and is named as empty.
std::string documentDeclaringNothing(const std::vector<DocPtr>& known, const std::string& path) {
    const std::vector<std::string> segments = splitNamespace(path);
    DocPtr empty;
    for (const bool own : {true, false}) {
        for (const DocPtr& document : known) {
            const std::vector<std::string>& ns = document->getNamespace();
            if ((ns.size() == segments.size()) != own || ns.size() < segments.size() ||
                !std::equal(segments.begin(), segments.end(), ns.begin())) {
                continue;
            }
            const auto [line, column] = firstText(document->getSourceId());
            if (line > 0) return "whose document at " + placeText(document->getSourceId(), line, column);
            if (!empty) empty = document;
        }
    }
    return "whose document " + (empty ? empty->getSourceId() : std::string("<no file>")) + " holds no text and";
}

// What a path that names nothing the operation works on names instead, of
// every other kind: a model, a document-level value, a member a model
// declares, or a member of the model type of an attribute the path goes
// through. Null when it names nothing at all. `through` receives the
// attribute gone through, if any.
NodePtr otherKindNamed(const std::vector<DocPtr>& known, const std::string& path, Wanted wanted, NodePtr& through) {
    through.reset();
    if (wanted != Wanted::Model) {
        if (const ModelDeclPtr model = modelNamed(known, path)) return model;
    }
    if (const VarAssignPtr value = valueNamed(known, path)) return value;
    if (wanted != Wanted::Method && wanted != Wanted::Attribute) {
        if (const ModelDeclPtr owner = modelNamed(known, namespaceOf(path))) {
            if (NodePtr member = memberNamed(*owner, lastName(path))) return member;
        }
    } else if (NodePtr member = memberOfOtherKind(known, path, wanted == Wanted::Method)) {
        return member;
    }
    // A member reached through attributes: each attribute's model type
    // declares the next name or takes it on.
    const std::vector<std::string> pieces = Utils::split(path, ".");
    const auto [model, value, rest] = pathStart(known, pieces);
    // A member of the start model itself is no member reached through an attribute.
    if (!model || rest < (value ? 1 : 2)) return nullptr;
    if (value) through = value;
    ModelDeclPtr current = model;
    for (std::size_t i = pieces.size() - rest; i < pieces.size(); ++i) {
        const NodePtr member = memberOrTakenOn(current, pieces[i]);
        if (!member) return nullptr;
        if (i + 1 == pieces.size()) return member;
        const VarAssignPtr attribute = member->asVarAssignment();
        if (!attribute) return nullptr;
        if (!through) through = attribute;
        current = modelOfType(attribute->getType());
    }
    return nullptr;
}

// Refuses a path that names a bundle a configuration file configures and no
// document belongs to: nothing there is renamed or moved, and a bundle is
// renamed in its configuration file.
void refuseBundleWithoutDocuments(const AnalysedWorld& world, const std::string& path, Wanted wanted) {
    if (Utils::split(path, ".").size() != 1) return;
    const std::string configuration = world.configurationWithoutDocuments(path);
    if (configuration.empty()) return;
    const std::string holds = " the bundle that " + configuration + " names, which holds no model file";
    if (wanted == Wanted::Namespace) {
        throw std::invalid_argument(world.description() + ": the namespace " + writtenName(path) + " is" + holds +
                                    ": the edits would change nothing, and a bundle is renamed in its "
                                    "configuration file");
    }
    throw std::invalid_argument(world.description() + ": the path " + writtenName(path) + " names" + holds +
                                ", and no " + wantedText(wanted) + ": the operation would change nothing");
}

// Refuses a path that names a member its model takes on from a base or a
// trait, a method's parameter or a namespace: none of them is what the
// operation works on there.
void refuseNamedElsewhere(const AnalysedWorld& world, const std::vector<DocPtr>& known, const std::string& path,
                          Wanted wanted) {
    const std::string refused = world.description() + ": the path " + writtenName(path) + " names ";
    if (const ModelDeclPtr model = modelNamed(known, namespaceOf(path));
        model && !memberNamed(*model, lastName(path))) {
        if (const auto [member, declaring] = takenOnMember(model, lastName(path)); member) {
            throw std::invalid_argument(refused + describeDeclaration(member.get()) + " declared at " +
                                        declarationPlace(member.get()) + ", which " + describeDeclaration(model.get()) +
                                        " takes on from " + describeDeclaration(declaring.get()) + ", and no " +
                                        wantedText(wanted) +
                                        " declared there: a member is renamed by the path of the model that "
                                        "declares it");
        }
    }
    if (const auto [parameter, method] = parameterNamed(known, path); parameter) {
        const ModelDeclPtr owner = method->getOwningModel();
        const DocPtr document = owner ? owner->getOwningDocument() : nullptr;
        const Token at = parameter->getNameToken();
        throw std::invalid_argument(
            refused + "the parameter " + writtenName(parameter->getName()) + " of " +
            describeDeclaration(method.get()) + ", declared at " +
            placeText(document ? document->getSourceId() : std::string("<no file>"), at.line, at.column) + ", and no " +
            wantedText(wanted) + ": the operation would change nothing");
    }
    DocPtr found;
    const NodePtr held = namespaceHolds(known, path, found);
    if (!found) {
        refuseBundleWithoutDocuments(world, path, wanted);
        return;
    }
    throw std::invalid_argument(
        refused + "the namespace " + writtenName(path) +
        (held ? ", which holds " + describeDeclaration(held.get()) + " declared at " + declarationPlace(held.get())
              : ", " + documentDeclaringNothing(known, path) + " declares nothing") +
        ", and no " + wantedText(wanted) + ": the operation would change nothing");
}

// Refuses a path that names a declaration of another kind, or (with
// `reached`) one reached through an attribute, which the operation does not
// rename there.
void refuseUnlessWanted(const AnalysedWorld& world, const std::vector<DocPtr>& known, const std::string& path,
                        Wanted wanted, bool reached = true) {
    NodePtr through;
    const NodePtr named = otherKindNamed(known, path, wanted, through);
    if (!named) refuseNamedElsewhere(world, known, path, wanted);
    if (!named || (through && !reached)) return;
    if (!through) refuseOtherKind(world, named.get(), path, wantedText(wanted));
    throw std::invalid_argument(world.description() + ": the path " + writtenName(path) + " names " +
                                describeDeclaration(named.get()) + " declared at " + declarationPlace(named.get()) +
                                ", reached through " + describeDeclaration(through.get()) + " declared at " +
                                declarationPlace(through.get()) + ", and no " + wantedText(wanted) +
                                ": a member is renamed by the path of the model that declares it");
}

// A model declared twice is an error the world already reports; no check
// can tell which of the declarations an operation means.
void refuseModelDeclaredTwice(const AnalysedWorld& world, const std::vector<DocPtr>& known,
                              const std::string& qualified) {
    const ModelDeclPtr first = modelNamed(known, qualified);
    const DocPtr owner = first ? first->getOwningDocument() : nullptr;
    if (!owner) return;
    std::set<std::string> sources;
    for (const DocPtr& document : known) {
        if (document->getNamespace() == owner->getNamespace()) sources.insert(document->getSourceId());
    }
    std::string at = world.reportedAt("SymbolAlreadyDefined (" + first->getName() + ")", sources);
    // Declared in two files, both stay members of their documents: the error stands at each.
    for (const DocPtr& document : known) {
        for (const NodePtr& member : document->getMembers()) {
            const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr;
            if (at.empty() && model && model != first && qualifiedName(*model) == qualified) {
                at = declarationPlace(model.get());
            }
        }
    }
    if (at.empty()) return;
    throw std::invalid_argument(world.description() + ": the unedited models already report SymbolAlreadyDefined (" +
                                first->getName() + ") at " + at + ", so the check cannot tell which declaration of " +
                                describeDeclaration(first.get()) + " is meant");
}

// The three model operations differ only in the inputs they give the visitor.
std::vector<ReplaceOp> moveAndRename(const std::vector<DocPtr>& documents, std::string old_name_with_namespace,
                                     std::string new_namespace, std::string new_name, std::string what) {
    old_name_with_namespace = plainName(old_name_with_namespace);
    const AnalysedWorld world(documents, std::move(what));
    // Put where it is under the name it has: nothing to do, whichever
    // declaration of a name declared twice is meant.
    const std::vector<DocPtr> known = knownDocuments(documents);
    if (new_namespace == namespaceOf(old_name_with_namespace) && new_name == lastName(old_name_with_namespace)) {
        // A bundle with no model file is not a model put where it is.
        if (!modelNamed(known, old_name_with_namespace)) {
            refuseBundleWithoutDocuments(world, old_name_with_namespace, Wanted::Model);
        }
        return {};
    }
    if (!modelNamed(known, old_name_with_namespace))
        refuseUnlessWanted(world, known, old_name_with_namespace, Wanted::Model);
    refuseModelDeclaredTwice(world, known, old_name_with_namespace);
    Relocation relocation;
    relocation.leaving_model = modelNamed(known, old_name_with_namespace);
    const DocPtr owner = relocation.leaving_model ? relocation.leaving_model->getOwningDocument() : nullptr;
    relocation.leaving_namespace = splitNamespace(new_namespace);
    if (!owner || owner->getNamespace() == relocation.leaving_namespace) relocation.leaving_model.reset();
    return walk(world, documents, known,
                MoveAndRenameModelVisitor(known, std::move(old_name_with_namespace), std::move(new_namespace),
                                          std::move(new_name)),
                relocation);
}

// The names to write come without backticks: the visitors quote what needs it.
std::string newName(const std::string& text) { return bareName(text, "the new name"); }

std::string newNamespace(const std::string& text) {
    return Utils::join(namespaceSegments(text, "the new namespace"), ".", 0);
}

// A namespace as a refusal names it.
std::string namespaceText(const std::string& ns) { return ns.empty() ? "the empty namespace" : writtenName(ns); }

}  // namespace

std::vector<ReplaceOp> Toolkit::renameModel(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_namespace,
                                            std::string new_name) {
    new_name = newName(new_name);
    old_name_with_namespace = plainName(old_name_with_namespace);
    std::vector<std::string> pieces = Utils::split(old_name_with_namespace, ".");
    pieces.pop_back();  // split always gives at least one piece
    std::string new_namespace = Utils::join(pieces, ".", 0);
    std::string what = "Cannot rename " + writtenName(old_name_with_namespace) + " to " + writtenName(new_name);
    return moveAndRename(documents, std::move(old_name_with_namespace), std::move(new_namespace), std::move(new_name),
                         std::move(what));
}

std::vector<ReplaceOp> Toolkit::moveModel(std::vector<Kelvo::DocPtr> documents, std::string model_name_with_namespace,
                                          std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    model_name_with_namespace = plainName(model_name_with_namespace);
    std::string new_name = Utils::split(model_name_with_namespace, ".").back();
    std::string what = "Cannot move " + writtenName(model_name_with_namespace) + " to " + namespaceText(new_namespace);
    return moveAndRename(documents, std::move(model_name_with_namespace), std::move(new_namespace), std::move(new_name),
                         std::move(what));
}

std::vector<ReplaceOp> Toolkit::moveAndRenameModel(std::vector<Kelvo::DocPtr> documents,
                                                   std::string model_name_with_namespace, std::string new_namespace,
                                                   std::string new_name) {
    new_namespace = newNamespace(new_namespace);
    new_name = newName(new_name);
    std::string what = "Cannot move " + writtenName(plainName(model_name_with_namespace)) + " to " +
                       writtenName(new_namespace.empty() ? new_name : new_namespace + "." + new_name);
    return moveAndRename(documents, std::move(model_name_with_namespace), std::move(new_namespace), std::move(new_name),
                         std::move(what));
}

std::vector<ReplaceOp> Toolkit::renameNamespace(std::vector<Kelvo::DocPtr> documents, std::string old_namespace,
                                                std::string new_namespace) {
    new_namespace = newNamespace(new_namespace);
    old_namespace = plainName(old_namespace);
    const AnalysedWorld world(
        documents, "Cannot rename " +
                       (old_namespace.empty() ? "the empty namespace" : "the namespace " + writtenName(old_namespace)) +
                       " to " + namespaceText(new_namespace));
    if (old_namespace == new_namespace) return {};
    const std::vector<DocPtr> known = knownDocuments(documents);
    // A path that names no namespace any document has, but a declaration.
    DocPtr found;
    if (!old_namespace.empty()) namespaceHolds(known, old_namespace, found);
    if (!old_namespace.empty() && !found) refuseUnlessWanted(world, known, old_namespace, Wanted::Namespace);
    // The documents of the namespace and of the namespaces nested in it move with their folder.
    Relocation relocation;
    relocation.document_namespace = [old = splitNamespace(old_namespace), renamed = splitNamespace(new_namespace)](
                                        const DocPtr& document) -> std::optional<std::vector<std::string>> {
        const std::vector<std::string>& ns = document->getNamespace();
        // The empty namespace is the folder of the files outside every
        // bundle: those move, and no bundle's folder with them.
        if (old.empty()) return ns.empty() ? std::optional(renamed) : std::nullopt;
        if (ns.size() < old.size() || !std::equal(old.begin(), old.end(), ns.begin())) return std::nullopt;
        std::vector<std::string> moved = renamed;
        moved.insert(moved.end(), ns.begin() + static_cast<std::ptrdiff_t>(old.size()), ns.end());
        return moved;
    };
    // A whole bundle moved into a bundle that does not exist yet would be
    // named by its configuration file under the old name: the edits go to
    // the documents given, never to that file, so the bundle is renamed there.
    const std::vector<std::string> old_segments = splitNamespace(old_namespace);
    const std::vector<std::string> new_segments = splitNamespace(new_namespace);
    if (old_segments.size() == 1 && !new_segments.empty() && new_segments.front() != old_segments.front() &&
        !world.hasBundle(new_segments.front())) {
        const std::string configuration = world.configurationOf(old_segments.front());
        if (!configuration.empty()) {
            throw std::invalid_argument(world.description() + ": the namespace " + writtenName(old_namespace) +
                                        " is the whole bundle that " + configuration +
                                        " names; a bundle is renamed in its configuration file, and the namespace " +
                                        writtenName(new_namespace) + " would belong to no bundle");
        }
    }
    return walk(world, documents, known,
                RenameNamespaceVisitor(known, std::move(old_namespace), std::move(new_namespace)), relocation);
}

std::vector<ReplaceOp> Toolkit::renameAttribute(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                                std::string new_name) {
    new_name = newName(new_name);
    old_name_with_path = plainName(old_name_with_path);
    AnalysedWorld world(documents, "Cannot rename " + writtenName(old_name_with_path) + " to " + writtenName(new_name));
    if (new_name == lastName(old_name_with_path)) return {};
    const std::vector<DocPtr> known = knownDocuments(documents);
    // A path that names an attribute a model declares is taken as that,
    // whatever document-level value shares its qualified name.
    const bool declared = declaresAttribute(known, old_name_with_path);
    if (!declared) refuseUnlessWanted(world, known, old_name_with_path, Wanted::Attribute, false);
    world.renamesMember(old_name_with_path);
    std::vector<ReplaceOp> ops = walk(
        world, documents, known, RenameAttributeVisitor(old_name_with_path, std::move(new_name), world.traitBodies()));
    // A path through an attribute that no line writes (no dotted line, no
    // block) names the member of the attribute's type, renamed by its own path.
    if (ops.empty() && !declared) refuseUnlessWanted(world, known, old_name_with_path, Wanted::Attribute);
    return ops;
}

std::vector<ReplaceOp> Toolkit::renameMethod(std::vector<Kelvo::DocPtr> documents, std::string old_name_with_path,
                                             std::string new_name) {
    new_name = newName(new_name);
    old_name_with_path = plainName(old_name_with_path);
    AnalysedWorld world(documents, "Cannot rename " + writtenName(old_name_with_path) + " to " + writtenName(new_name));
    const std::vector<DocPtr> known = knownDocuments(documents);
    // A path through an attribute of a model names no method a model
    // declares (one written in a block the parser reports and drops): it
    // cannot be renamed, and that is told rather than answered with no edits.
    // A path that names nothing at all has no edits.
    if (!declaresMethod(known, old_name_with_path)) {
        refuseOtherKind(world, memberOfOtherKind(known, old_name_with_path, true).get(), old_name_with_path, "method");
        refuseOtherKind(world, modelNamed(known, old_name_with_path).get(), old_name_with_path, "method");
        refuseOtherKind(world, valueNamed(known, old_name_with_path).get(), old_name_with_path, "method");
        const std::vector<std::string> pieces = Utils::split(old_name_with_path, ".");
        const auto [model, rest] = longestModelStart(known, pieces);
        if (model && rest >= 2) {
            const std::string refused = world.description() + ": no model declares the method " +
                                        writtenName(old_name_with_path) + ": ";
            const std::string model_text = describeDeclaration(model.get()) + " declared at " +
                                           declarationPlace(model.get());
            if (world.writesMethodInBlock(model, pieces.back())) {
                throw std::invalid_argument(refused + "it would stand in a block of " + model_text +
                                            ", where a method is not kept");
            }
            const std::string through = pieces[pieces.size() - rest];
            for (const NodePtr& member : model->getMembers()) {
                const VarAssignPtr attribute = declaringLine(member);
                if (attribute && attribute->getFullPathAsString() == through) {
                    throw std::invalid_argument(refused + "the path goes through " +
                                                describeDeclaration(attribute.get()) + " declared at " +
                                                declarationPlace(attribute.get()) +
                                                ", and a method is renamed by "
                                                "the path of the model that declares it");
                }
            }
        }
        // A member taken on from a base or trait, a parameter, a namespace,
        // or a member reached through an attribute.
        refuseUnlessWanted(world, known, old_name_with_path, Wanted::Method);
    }
    if (new_name == lastName(old_name_with_path)) return {};
    world.renamesMember(old_name_with_path);
    return walk(world, documents, known,
                RenameMethodVisitor(std::move(old_name_with_path), std::move(new_name), world.traitBodies()));
}

}  // namespace Kelvo::Refactor
