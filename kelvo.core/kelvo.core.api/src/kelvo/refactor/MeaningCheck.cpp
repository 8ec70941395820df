#include "kelvo/refactor/MeaningCheck.h"

#include "kelvo/refactor/Declarations.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/AnalysisContext.h>
#include <kelvo/AnalysisPasses.h>
#include <kelvo/Annotation.h>
#include <kelvo/Array.h>
#include <kelvo/ArrayType.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/BundleConfig.h>
#include <kelvo/FindBundle.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Import.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/NamespaceIndex.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Parser.h>
#include <kelvo/Tokenizer.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/Unary.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <tuple>
#include <utility>

namespace Kelvo::Refactor {

namespace {

// Whether the stored text of an entry is model text the parser can read again
// (a model file or a model string; not a document a plugin made).
bool isModelText(const DocumentContext& entry) {
    return entry.path.extension() == ".kelvo" || entry.path == "<no file>";
}

// ---------------------------------------------------------------- the texts

// The text with the operations applied, all positioned on it.
std::string applied(const std::string& text, const std::vector<ReplaceOp>& ops) {
    if (ops.empty()) return text;
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    const auto offset = [&](std::uint64_t line, std::uint64_t column) -> std::size_t {
        if (line == 0 || line > starts.size()) throw std::logic_error("replace operation outside the text");
        return std::min(starts[line - 1] + column - 1, text.size());
    };
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 0; i < ops.size(); ++i) spans.emplace_back(offset(ops[i].from_line, ops[i].from_column), i);
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The replacements chosen from the last to the first, then written from
    // the first on: replacing in place would move the rest of the text each time.
    std::vector<std::tuple<std::size_t, std::size_t, const std::string*>> chosen;
    std::size_t limit = text.size();
    for (const auto& [from, i] : spans) {
        const std::size_t end = offset(ops[i].end_line, ops[i].end_column);
        // Two operations over one span (a document walked twice) edit it once.
        if (end > limit || end < from) continue;
        chosen.emplace_back(from, end, &ops[i].new_content);
        limit = from;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t done = 0;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const auto& [from, end, content] = *it;
        result.append(text, done, from - done);
        result += *content;
        done = end;
    }
    result.append(text, done, std::string::npos);
    return result;
}

// The text with the lines outside [first, last) (or inside, when `inside`)
// emptied: line numbers stay as they are.
std::string keepLines(const std::string& text, std::uint64_t first, std::uint64_t last, bool inside) {
    std::string result;
    std::uint64_t line = 1;
    for (const char c : text) {
        const bool kept = (line >= first && line < last) == inside;
        if (c == '\n') {
            result.push_back(c);
            ++line;
        } else if (kept) {
            result.push_back(c);
        }
    }
    return result;
}

// The first line a document member takes, its annotations included.
std::uint64_t firstLineOf(const NodePtr& member) {
    std::uint64_t line = 0;
    const auto take = [&line](std::uint64_t at) {
        if (at > 0 && (line == 0 || at < line)) line = at;
    };
    if (const ModelDeclPtr model = member->asModelDeclaration()) {
        take(model->getQualifierToken().line);
        take(model->getNameToken().line);
        for (const auto& annotation : model->getAnnotations()) {
            if (annotation) take(annotation->getNameToken().line);
        }
    } else if (const VarAssignPtr assignment = member->asVarAssignment()) {
        const auto& segments = assignment->getSegments();
        if (!segments.empty()) take(segments.front().line);
        for (const auto& annotation : assignment->getAnnotations()) {
            if (annotation) take(annotation->getNameToken().line);
        }
    } else if (const ImportPtr import = member->asImport()) {
        take(import->getPathToken().line);
    } else if (const OpOverloadPtr overload = member->asOperatorOverload()) {
        take(overload->getOperatorToken().line);
    } else if (const MethodDeclPtr method = member->asMethodDeclaration()) {
        take(method->getNameToken().line);
    }
    return line;
}

// ---------------------------------------------------------------- one world

// One analysis of a set of texts, made for the comparison and dropped after.
struct World {
    // One document per piece of text; a document that a moving model leaves
    // has a second one, holding the model alone.
    struct Piece {
        DocPtr document;
        DocPtr leaving;  // the moving model's own document, or null
        std::size_t leaving_index = 0;
    };
    std::shared_ptr<ErrorReporter> reporter = std::make_shared<ErrorReporter>();
    std::shared_ptr<Analysis::AnalysisContext> analysis;
    std::unique_ptr<TraitBodies> trait_bodies;
    std::vector<Piece> pieces;  // by entry; pieces without model text are empty

    // The members of an entry's document in their place, the moving model's too.
    std::vector<NodePtr> membersOf(const Piece& piece) const {
        if (!piece.document) return {};
        std::vector<NodePtr> members = piece.document->getMembers();
        if (piece.leaving) {
            for (const NodePtr& member : piece.leaving->getMembers()) {
                if (member && member->isModelDeclaration()) {
                    members.insert(members.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(piece.leaving_index, members.size())),
                                   member);
                }
            }
        }
        return members;
    }
};

// What to analyse for one entry: its text (or none), and how it is placed.
struct Text {
    std::string text;
    std::vector<std::string> ns;
    // A model that leaves for its own document: its lines, its namespace, its index.
    bool splits = false;
    std::uint64_t first_line = 0;
    std::uint64_t last_line = 0;
    std::vector<std::string> leaving_ns;
    std::size_t leaving_index = 0;
};

std::unique_ptr<World> analyse(const std::vector<std::shared_ptr<DocumentContext>>& entries,
                               const std::vector<std::optional<Text>>& texts) {
    auto world = std::make_unique<World>();
    std::vector<Analysis::BundleLookup> bundles;
    std::map<std::string, std::size_t> bundle_index;
    const auto enter = [&](const DocumentContext& original, const std::string& text,
                           const std::vector<std::string>& ns) {
        const std::string source = original.document ? original.document->getSourceId() : original.path.string();
        DocPtr document = Parser::parse(text, source, *world->reporter);
        for (const std::string& segment : ns) document->appendToNamespace(segment);
        auto entry = std::make_shared<DocumentContext>(text, original.path, original.bundle, document);
        auto [it, added] = bundle_index.emplace(original.bundle.name, bundles.size());
        if (added) bundles.push_back(Analysis::BundleLookup{original.bundle.name, {}});
        bundles[it->second].documents.push_back(entry);
        return document;
    };
    world->pieces.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!texts[i]) continue;
        const Text& text = *texts[i];
        World::Piece& piece = world->pieces[i];
        if (!text.splits) {
            piece.document = enter(*entries[i], text.text, text.ns);
            continue;
        }
        piece.document = enter(*entries[i], keepLines(text.text, text.first_line, text.last_line, false), text.ns);
        piece.leaving = enter(*entries[i], keepLines(text.text, text.first_line, text.last_line, true),
                              text.leaving_ns);
        piece.leaving_index = text.leaving_index;
    }
    world->analysis = std::make_shared<Analysis::AnalysisContext>(std::move(bundles), world->reporter);
    Analysis::runAnalysisPasses(world->analysis, world->analysis->findAllDocuments(), true, nullptr);
    world->trait_bodies = std::make_unique<TraitBodies>(world->analysis);
    return world;
}

// ---------------------------------------------------------------- the references

// A written name and what analysis bound to it.
struct Site {
    std::size_t entry;
    std::uint64_t line;
    std::uint64_t column;
    NodePtr target;
    // Whether the written form decides if the name is bound at all: a model
    // or a document-level value named in an expression is bound when written
    // short and may not be when written qualified.
    bool form_dependent;
    // Whether the reference is written as one name: only such a name, in
    // the document of what it names, reaches a bundle the edits create.
    bool short_name = true;
};

// How the evaluation reads a dotted name in a value: the start the document
// resolves it to (the longest run of first names that names a const model
// or a document-level value) is taken for that declaration, and the rest are
// its members. The references alone miss a start that comes to name another
// declaration while every name keeps its binding (a namespace read through,
// then a const model in it).
struct Reading {
    std::size_t entry;
    std::uint64_t line;
    std::uint64_t column;
    NodePtr target;                  // the declaration the start names, or null
    std::size_t used = 0;            // how many names the start takes
    NodePtr first_bound;             // what analysis bound the first name to
    std::vector<std::string> names;  // the names of the path as written
    const Node* implicit = nullptr;  // the attribute whose value its const-model type gives, or null
};

// A method or attribute a model declares among its own members (not a
// trait's member copied into it): the model, and where its text stands.
struct OwnMember {
    const ModelDeclaration* owner;
    std::size_t entry;
};

// Numbers the declarations of a world in walk order and lists every bound
// reference. Both worlds have the same syntax but for the renamed tokens,
// so a declaration's number names it in either. Expressions are walked with
// a stack of their own: a long chain of operators costs no call depth.
class Sites : public NodeVisitor {
public:
    std::unordered_map<const Node*, std::size_t> numbers;
    std::vector<const Node*> declared;     // by number
    std::vector<std::size_t> declared_in;  // the entry of each, by number
    std::size_t written = 0;               // the declarations written in the texts, numbered first
    std::vector<Site> sites;
    std::vector<Reading> readings;
    const TraitBodies* bodies = nullptr;
    std::unordered_map<const Node*, OwnMember> own_members;
    // The models that take each model on, as their base or as a trait.
    std::unordered_map<const ModelDeclaration*, std::vector<const ModelDeclaration*>> taken_on_by;

    void walk(std::size_t index, const std::vector<NodePtr>& members) {
        entry = index;
        for (const NodePtr& member : members) {
            if (member) member->accept(*this);
        }
    }

    // What a target is, the same in both worlds for the same declaration.
    std::string keyOf(const Node* target) const {
        if (!target) return "-";
        if (const auto it = numbers.find(target); it != numbers.end()) return "#" + std::to_string(it->second);
        Node* node = const_cast<Node*>(target);
        if (const ArrayTypePtr array = node->asArrayType()) return keyOf(array->getElementType().get()) + "[]";
        if (const VarAssignPtr assignment = node->asVarAssignment()) {
            const ModelDeclPtr owner = assignment->getOwningModel();
            return keyOf(owner.get()) + "." + assignment->getFullPathAsString();
        }
        if (const TypePtr type = node->asType()) return "type " + type->toString();
        return "?";
    }

    void visitModelDeclaration(ModelDeclPtr const& node) override {
        declare(*node);
        if (numbering) ownMembers(node);
        if (node->getExtendsSegments().empty()) {
            add(node->getNameToken(), node->getExtends());
        } else {
            addWritten(node->getExtendsSegments(), node->getExtends());
        }
        std::unordered_set<const TraitImpl*> seen;
        for (const TraitImplPtr& trait : node->getTraits()) {
            if (!trait) continue;
            if (!trait->getSegments().empty()) {
                addWritten(trait->getSegments(), trait->getTraitModel());
            }
            // The copies of the trait's members are numbered, for references to
            // them; their names stand in the trait's text, walked there. They
            // are numbered after every written declaration: a trait taken on in
            // one world only must not shift the numbers of what is written.
            for (TraitImplPtr link = trait; link && seen.insert(link.get()).second; link = link->getExtends()) {
                for (const NodePtr& member : link->getMembers()) {
                    if (member && numbering) copies.push_back(member);
                }
            }
        }
        if (!node->isTrait() || !bodies) {
            for (const NodePtr& member : node->getMembers()) {
                if (member) member->accept(*this);
            }
            return;
        }
        // A trait's own members are numbered, and the names its body uses
        // are read from the copies typed in its scope, which are not (its
        // methods, not copied, are walked again for their names).
        const bool was_collecting = std::exchange(collecting, false);
        for (const NodePtr& member : node->getMembers()) {
            if (member) member->accept(*this);
        }
        collecting = was_collecting;
        const bool was_numbering = std::exchange(numbering, false);
        for (const NodePtr& member : bodies->membersOf(node)) {
            if (member) member->accept(*this);
        }
        numbering = was_numbering;
    }

    void visitVarAssignment(VarAssignPtr const& node) override {
        declare(*node);
        const DocPtr enclosing = std::exchange(document, node->getOwningDocument());
        const TokenVector& type = node->getTypeSegments();
        if (!type.empty()) addWritten(type, node->getType());
        const TokenVector& segments = node->getSegments();
        const auto& declarations = node->getLhsDeclarations();
        // A line's own name binds the line itself, in any world where it is valid.
        for (std::size_t i = 0; i < segments.size() && i < declarations.size(); ++i) {
            if (declarations[i] != node) add(segments[i], declarations[i]);
        }
        // A value analysis supplied stands nowhere in the text; the value a
        // const-model type gives is read at the type.
        if (const ExprPtr value = node->getValue()) {
            if (value->getBeginToken().line != 0) {
                expression(value);
            } else if (!type.empty()) {
                read(*value, type.front(), node.get());
            }
        }
        for (const VarAssignPtr& nested : node->getNestedAssignments()) {
            if (nested) nested->accept(*this);
        }
        document = enclosing;
    }

    void visitMethodDeclaration(MethodDeclPtr const& node) override {
        declare(*node);
        const TokenVector& type = node->getReturnTypeSegments();
        if (!type.empty()) addWritten(type, node->getReturnType());
        parameters(node->getParameters());
    }

    void visitOperatorOverload(OpOverloadPtr const& node) override {
        declare(*node);
        const TokenVector& type = node->getReturnTypeSegments();
        if (!type.empty()) addWritten(type, node->getReturnType());
        parameters(node->getParameters());
    }

    // A written path binds its names but not the namespace before them,
    // which a refactoring may write with more or fewer segments.
    // A name that analysis could not bind is a reference to nothing, and
    // must stay one.
    void visitConstant(ConstantPtr const& node) override {
        if (!node->isValid() && !node->getType() && node->getToken().type == TokenType::Identifier) {
            addUnbound(node->getToken());
            return;
        }
        addBound(node->getToken(), node->getDeclaration());
    }

    void visitMemberAccess(MemberAccessPtr const& node) override {
        const ExprPtr object = node->getObject();
        if (node->isIdentifierPath() && inner_paths.erase(node.get()) == 0) read(*node, node->getBeginToken(), nullptr);
        if (!node->getDeclaration() && node->getType() && node->isIdentifierPath() && document) {
            // The whole path names a const model or a document-level value;
            // its object part is not typed apart.
            addBound(node->getBeginToken(), document->nsLookupConstOrVar(node->toPathString(false, false)), false);
            return;
        }
        if (!node->isValid() && object && object->isValid()) {
            addUnbound(node->getMemberToken());
        } else {
            addBound(node->getMemberToken(), node->getDeclaration());
        }
        push(object);
    }

    // Numbers the copies of trait members met in the walk, once every
    // written declaration has its number.
    void numberCopies() {
        written = numbers.size();
        const bool was_collecting = std::exchange(collecting, false);
        for (std::size_t i = 0; i < copies.size(); ++i) copies[i]->accept(*this);
        collecting = was_collecting;
        copies.clear();
    }

    void visitCall(CallPtr const& node) override {
        const ExprPtr callee = node->getCallee();
        const MethodDeclPtr method = node->getMethodDeclaration();
        if (callee) {
            const MemberAccessPtr access = callee->asMemberAccess();
            // A static method reached through a dotted qualifier is named by more than one name.
            const bool short_qualifier = !access || !access->getObject() || access->getObject()->asConstant();
            add(access ? access->getMemberToken() : callee->getBeginToken(), method, false, short_qualifier);
            // The qualifier of a static call names the method's model.
            if (access && access->getObject() && method && method->isStatic()) {
                add(access->getObject()->getBeginToken(), method->getOwningModel(), true, short_qualifier);
            }
        }
        const auto& arguments = node->getArguments();
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) push(*it);
        push(callee);
    }

    void visitArray(ArrayPtr const& node) override { pushAll(node->getElements()); }
    void visitUnary(UnaryPtr const& node) override { push(node->getOperand()); }
    void visitBinaryOp(BinaryOpPtr const& node) override {
        push(node->getRhs());
        push(node->getLhs());
    }
    void visitIndexing(IndexingPtr const& node) override {
        push(node->getIndex());
        push(node->getTarget());
    }
    void visitInitializer(InitializerPtr const& node) override { pushAll(node->getElements()); }

private:
    void declare(const Node& node) {
        // A trait's method is shared by the implementations: numbered once.
        if (numbering && numbers.emplace(&node, numbers.size()).second) {
            declared.push_back(&node);
            declared_in.push_back(entry);
        }
    }

    // The model's own methods and attributes, and the models it takes on.
    void ownMembers(const ModelDeclPtr& model) {
        for (const NodePtr& member : model->getMembers()) {
            if (member && (member->isMethodDeclaration() || member->isVarAssignment())) {
                own_members.emplace(member.get(), OwnMember{model.get(), entry});
            }
        }
        if (const ModelDeclPtr base = model->getExtends()) taken_on_by[base.get()].push_back(model.get());
        for (const TraitImplPtr& trait : model->getTraits()) {
            if (const ModelDeclPtr taken = trait ? trait->getTraitModel() : nullptr) {
                taken_on_by[taken.get()].push_back(model.get());
            }
        }
    }

    void add(const Token& at, const NodePtr& target, bool form_dependent = false, bool short_name = true) {
        if (target && collecting) sites.push_back(Site{entry, at.line, at.column, target, form_dependent, short_name});
    }
    // A written type, base or trait: what it names, or nothing when it names nothing.
    void addWritten(const TokenVector& written, const NodePtr& target) {
        const Token& at = written.front();
        if (target) {
            add(at, target, false, written.size() == 1);
        } else {
            addUnbound(at);
        }
    }
    void addUnbound(const Token& at) {
        if (collecting) sites.push_back(Site{entry, at.line, at.column, nullptr, false});
    }
    void addBound(const Token& at, const NodePtr& target, bool short_name = true) {
        const VarAssignPtr value = target ? target->asVarAssignment() : nullptr;
        add(at, target, (target && target->isModelDeclaration()) || (value && !value->getOwningModel()), short_name);
    }

    // Records how the evaluation reads a dotted name (or a name) standing at `at`.
    void read(Expression& value, const Token& at, const Node* implicit) {
        if (!collecting || !document) return;
        std::vector<std::string> names;
        Expression* innermost = &value;
        if (const MemberAccessPtr path = value.asMemberAccess()) {
            if (!path->isIdentifierPath()) return;
            path->getSegmentNames(names);
            for (ExprPtr object = path->getObject(); object;) {
                innermost = object.get();
                const MemberAccessPtr inner = object->asMemberAccess();
                if (!inner) break;
                inner_paths.insert(inner.get());
                object = inner->getObject();
            }
        } else if (const ConstantPtr name = value.asConstant()) {
            names.push_back(std::string(name->getToken().lexeme));
        }
        const ConstantPtr first = innermost->asConstant();
        if (names.empty() || !first) return;
        Reading reading{entry, at.line, at.column, nullptr, 0, first->getDeclaration(), names, implicit};
        Document::PathStart start = document->resolvePathStart(reading.names);
        reading.target = std::move(start.declaration);
        reading.used = start.used;
        readings.push_back(std::move(reading));
    }

    void parameters(const std::vector<ParamPtr>& list) {
        for (const ParamPtr& parameter : list) {
            if (!parameter) continue;
            declare(*parameter);
            const TokenVector& type = parameter->getTypeSegments();
            if (!type.empty()) addWritten(type, parameter->getType());
        }
    }

    void push(const ExprPtr& expression) {
        if (expression) pending.push_back(expression);
    }
    void pushAll(const std::vector<ExprPtr>& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) push(*it);
    }
    void expression(const ExprPtr& root) {
        const std::size_t base = pending.size();
        push(root);
        while (pending.size() > base) {
            const ExprPtr next = std::move(pending.back());
            pending.pop_back();
            next->accept(*this);
        }
    }

    std::size_t entry = 0;
    std::vector<ExprPtr> pending;
    std::vector<NodePtr> copies;                  // of trait members, numbered last
    std::unordered_set<const Node*> inner_paths;  // the shorter paths of a dotted name read whole
    bool collecting = true;
    bool numbering = true;
    DocPtr document;  // of the assignment walked, for the names its value looks up there
};

Sites sitesOf(const World& world) {
    Sites sites;
    sites.bodies = world.trait_bodies.get();
    for (std::size_t i = 0; i < world.pieces.size(); ++i) {
        const World::Piece& piece = world.pieces[i];
        if (piece.document) sites.walk(i, world.membersOf(piece));
    }
    sites.numberCopies();
    return sites;
}

// The name a model's own member takes among the members of every model
// that has it: a method's name, the first name of an attribute line's path.
std::string memberName(const Node* node) {
    Node* member = const_cast<Node*>(node);
    if (!member) return std::string();
    if (const MethodDeclPtr method = member->asMethodDeclaration()) return method->getName();
    if (const VarAssignPtr assignment = member->asVarAssignment()) {
        const TokenVector& segments = assignment->getSegments();
        return segments.empty() ? std::string() : segments.front().lexeme;
    }
    return std::string();
}

// The place of a model's own member's name.
Token nameTokenOf(const Node* node) {
    Node* member = const_cast<Node*>(node);
    if (const MethodDeclPtr method = member->asMethodDeclaration()) return method->getNameToken();
    if (const VarAssignPtr assignment = member->asVarAssignment()) {
        if (!assignment->getSegments().empty()) return assignment->getSegments().front();
    }
    return Token{};
}

// The models that have a model's members (the model and what takes it on,
// at any remove) and every model these have the members of: the models
// whose members share a name with the model's in some model.
std::unordered_set<const ModelDeclaration*> modelsBeside(const Sites& sites, const ModelDeclaration* owner) {
    std::unordered_set<const ModelDeclaration*> having{owner};
    std::vector<const ModelDeclaration*> pending{owner};
    while (!pending.empty()) {
        const ModelDeclaration* next = pending.back();
        pending.pop_back();
        const auto it = sites.taken_on_by.find(next);
        if (it == sites.taken_on_by.end()) continue;
        for (const ModelDeclaration* taker : it->second) {
            if (having.insert(taker).second) pending.push_back(taker);
        }
    }
    std::vector<const ModelDeclaration*> reached(having.begin(), having.end());
    for (std::size_t i = 0; i < reached.size(); ++i) {
        ModelDeclaration* model = const_cast<ModelDeclaration*>(reached[i]);
        std::vector<ModelDeclPtr> taken{model->getExtends()};
        for (const TraitImplPtr& trait : model->getTraits()) taken.push_back(trait ? trait->getTraitModel() : nullptr);
        for (const ModelDeclPtr& link : taken) {
            if (link && having.insert(link.get()).second) reached.push_back(link.get());
        }
    }
    return having;
}

// How each renamed member (by number) is renamed: members renamed alike (the
// same name before, the same after) share a number.
using Renaming = std::map<std::size_t, std::size_t>;
constexpr std::size_t not_renamed = std::numeric_limits<std::size_t>::max();

// The model whose models beside are a model's: a model taken on by one model
// alone has the models beside of that one, as everything below it is below
// that one too; the models a circle of such takers passes share one. Found
// once per model, so that a long chain is walked once.
const ModelDeclaration* besideKeeper(const Sites& sites, const ModelDeclaration* model,
                                     std::unordered_map<const ModelDeclaration*, const ModelDeclaration*>& keepers) {
    std::vector<const ModelDeclaration*> path;
    std::unordered_set<const ModelDeclaration*> on_path;
    const ModelDeclaration* at = model;
    const ModelDeclaration* keeper = nullptr;
    while (!keeper) {
        if (const auto known = keepers.find(at); known != keepers.end()) {
            keeper = known->second;
            break;
        }
        if (!on_path.insert(at).second) {
            keeper = at;
            break;
        }
        path.push_back(at);
        const auto takers = sites.taken_on_by.find(at);
        const bool one_taker = takers != sites.taken_on_by.end() && !takers->second.empty() &&
                               std::all_of(takers->second.begin(), takers->second.end(),
                                           [&takers](const ModelDeclaration* taker) {
                                               return taker == takers->second.front();
                                           });
        if (!one_taker) keeper = at;
        else at = takers->second.front();
    }
    for (const ModelDeclaration* passed : path) keepers[passed] = keeper;
    return keeper;
}

// Pairs of own members (by number) that share a name in a model having both:
// one implements or overrides the other, or the two clash. Only pairs with
// a member of `renamed` are listed; the others are the same in both worlds
// as long as every reference to a base or trait names what it named. Two
// members renamed alike share a name in both worlds or in neither: their
// pair tells no change and is left out, so that the members of a long chain
// renamed together are not paired with one another.
std::set<std::pair<std::size_t, std::size_t>> sharedNames(const Sites& sites, const std::vector<std::size_t>& renamed,
                                                          const Renaming& renaming) {
    const auto renamingOf = [&renaming](std::size_t number) {
        const auto it = renaming.find(number);
        return it == renaming.end() ? not_renamed : it->second;
    };
    const auto ownerOf = [&sites](std::size_t number) { return sites.own_members.at(sites.declared[number]).owner; };
    std::set<std::string> names;
    for (const std::size_t number : renamed) names.insert(memberName(sites.declared[number]));
    // Every own member of those names, by name, then by owner.
    std::map<std::string, std::unordered_map<const ModelDeclaration*, std::vector<std::size_t>>> owners_of;
    for (const auto& [member, own] : sites.own_members) {
        const auto number = sites.numbers.find(member);
        if (number == sites.numbers.end()) continue;
        const std::string name = memberName(member);
        if (names.count(name)) owners_of[name][own.owner].push_back(number->second);
    }
    // The models beside a model are the same for every model of a chain it
    // keeps: walked once per keeper and name.
    std::unordered_map<const ModelDeclaration*, const ModelDeclaration*> keepers;
    std::set<std::pair<std::size_t, std::size_t>> pairs;
    for (const auto& named : owners_of) {
        const auto& owners = named.second;
        // The owners of each renaming; two renamings pair when one's owner is
        // beside the other's, which holds both ways (a model takes on both):
        // asked from the renaming with fewer keepers.
        std::map<std::size_t, std::set<const ModelDeclaration*>> by_renaming;
        for (const auto& [owner, numbers] : owners) {
            for (const std::size_t number : numbers) by_renaming[renamingOf(number)].insert(owner);
        }
        // Per keeper, the members of the name in models beside it, by renaming.
        std::unordered_map<const ModelDeclaration*, std::map<std::size_t, std::vector<std::size_t>>> beside;
        const auto besideOf = [&](const ModelDeclaration* owner) -> const auto& {
            const ModelDeclaration* keeper = besideKeeper(sites, owner, keepers);
            auto known = beside.find(keeper);
            if (known != beside.end()) return known->second;
            auto& found = beside[keeper];
            for (const ModelDeclaration* model : modelsBeside(sites, keeper)) {
                const auto members = owners.find(model);
                if (members == owners.end()) continue;
                for (const std::size_t number : members->second) found[renamingOf(number)].push_back(number);
            }
            return found;
        };
        const auto keeperCount = [&](const std::set<const ModelDeclaration*>& group) {
            std::unordered_set<const ModelDeclaration*> distinct;
            for (const ModelDeclaration* owner : group) distinct.insert(besideKeeper(sites, owner, keepers));
            return distinct.size();
        };
        for (auto one = by_renaming.begin(); one != by_renaming.end(); ++one) {
            for (auto other = std::next(one); other != by_renaming.end(); ++other) {
                if (one->first == not_renamed && other->first == not_renamed) continue;
                const bool from_one = keeperCount(one->second) <= keeperCount(other->second);
                const auto& [from, from_owners] = from_one ? *one : *other;
                const std::size_t to = from_one ? other->first : one->first;
                for (const ModelDeclaration* owner : from_owners) {
                    const auto& found = besideOf(owner);
                    const auto partners = found.find(to);
                    if (partners == found.end()) continue;
                    for (const std::size_t mine : owners.at(owner)) {
                        if (renamingOf(mine) != from) continue;
                        for (const std::size_t partner : partners->second) {
                            if (ownerOf(partner) != owner)
                                pairs.emplace(std::min(mine, partner), std::max(mine, partner));
                        }
                    }
                }
            }
        }
    }
    return pairs;
}

// Whether two members some model has (its own and those of every model it
// takes on, at any remove) may share a name in one world and not in the
// other. Each model's grouping of its members by name is built from those of
// the models it takes on, over the names the rename touches alone, so the
// walk is linear in the models: no pair of members is listed. `world` is
// either world's sites; a member without a counterpart, or models that take
// each other on, answer yes, and the pairs are then compared one by one.
bool groupingMayDiffer(const Sites& world, const Sites& old_sites, const Sites& new_sites,
                       const std::set<std::string>& names) {
    // Names before and after, each way: one name may stand for one name only.
    struct Grouping {
        std::map<std::string, std::string> forward, backward;
        bool add(const std::string& was, const std::string& is) {
            const auto one = forward.emplace(was, is).first;
            const auto other = backward.emplace(is, was).first;
            return one->second == is && other->second == was;
        }
    };
    const auto takenOn = [](const ModelDeclaration* model) {
        ModelDeclaration* declaration = const_cast<ModelDeclaration*>(model);
        std::vector<const ModelDeclaration*> taken;
        if (const ModelDeclPtr base = declaration->getExtends()) taken.push_back(base.get());
        for (const TraitImplPtr& trait : declaration->getTraits()) {
            if (const ModelDeclPtr model_taken = trait ? trait->getTraitModel() : nullptr)
                taken.push_back(model_taken.get());
        }
        return taken;
    };
    // Adds a model's own members; false when their names group differently.
    const auto addOwn = [&](const ModelDeclaration* model, Grouping& grouping) {
        for (const NodePtr& member : const_cast<ModelDeclaration*>(model)->getMembers()) {
            if (!member || !world.own_members.count(member.get())) continue;
            const auto number = world.numbers.find(member.get());
            if (number == world.numbers.end()) continue;
            const std::string name = memberName(member.get());
            const std::size_t at = number->second;
            const bool paired = at < old_sites.declared.size() && at < new_sites.declared.size() &&
                                old_sites.own_members.count(old_sites.declared[at]) &&
                                new_sites.own_members.count(new_sites.declared[at]);
            if (!paired) {
                if (names.count(name)) return false;
                continue;
            }
            const std::string was = memberName(old_sites.declared[at]);
            const std::string is = memberName(new_sites.declared[at]);
            if ((names.count(was) || names.count(is)) && !grouping.add(was, is)) return false;
        }
        return true;
    };
    std::vector<const ModelDeclaration*> models;
    for (const auto& [member, own] : world.own_members) models.push_back(own.owner);
    for (const auto& [model, takers] : world.taken_on_by) models.insert(models.end(), takers.begin(), takers.end());
    // Models that take one another on, at any remove (a circle, which
    // analysis reports), each have the members of all of them: they share
    // one grouping. The groups are found by one depth-first walk (Tarjan's),
    // which closes a group after every group it takes on.
    struct Visit {
        std::size_t order = 0, lowest = 0;
        bool open = true;
    };
    std::unordered_map<const ModelDeclaration*, Visit> visits;
    std::unordered_map<const ModelDeclaration*, std::size_t> group_of;
    std::vector<Grouping> groupings;
    std::vector<const ModelDeclaration*> stack;
    struct Frame {
        const ModelDeclaration* model;
        std::vector<const ModelDeclaration*> taken;
        std::size_t next = 0;
    };
    std::vector<Frame> frames;
    const auto enter = [&](const ModelDeclaration* model) {
        const std::size_t order = visits.size();
        visits.emplace(model, Visit{order, order, true});
        stack.push_back(model);
        frames.push_back(Frame{model, takenOn(model)});
    };
    // The grouping of the group `model` closes; false when names group differently.
    const auto close = [&](const ModelDeclaration* model) {
        const auto from = std::find(stack.rbegin(), stack.rend(), model).base() - 1;
        const std::vector<const ModelDeclaration*> group(from, stack.end());
        stack.erase(from, stack.end());
        const std::size_t number = groupings.size();
        for (const ModelDeclaration* member : group) {
            visits.at(member).open = false;
            group_of.emplace(member, number);
        }
        Grouping grouping;
        for (const ModelDeclaration* member : group) {
            for (const ModelDeclaration* taken : takenOn(member)) {
                const std::size_t other = group_of.at(taken);
                if (other == number) continue;
                for (const auto& [was, is] : groupings[other].forward) {
                    if (!grouping.add(was, is)) return false;
                }
            }
        }
        for (const ModelDeclaration* member : group) {
            if (!addOwn(member, grouping)) return false;
        }
        groupings.push_back(std::move(grouping));
        return true;
    };
    for (const ModelDeclaration* start : models) {
        if (visits.count(start)) continue;
        enter(start);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next < frame.taken.size()) {
                const ModelDeclaration* taken = frame.taken[frame.next++];
                const auto known = visits.find(taken);
                if (known == visits.end()) {
                    enter(taken);
                } else if (known->second.open) {
                    Visit& visit = visits.at(frame.model);
                    visit.lowest = std::min(visit.lowest, known->second.order);
                }
                continue;
            }
            const ModelDeclaration* model = frame.model;
            frames.pop_back();
            const Visit& visit = visits.at(model);
            if (visit.lowest == visit.order && !close(model)) return true;
            if (!frames.empty()) {
                Visit& above = visits.at(frames.back().model);
                above.lowest = std::min(above.lowest, visit.lowest);
            }
        }
    }
    return false;
}

// The document whose bundle a reference to `target` reaches into: that of
// a model, of a static method's model or of a document-level value; null
// for a member reached through a value.
DocPtr documentReached(const NodePtr& target) {
    if (!target) return nullptr;
    if (const ModelDeclPtr model = target->asModelDeclaration()) return model->getOwningDocument();
    if (const ArrayTypePtr array = target->asArrayType()) return documentReached(array->getElementType());
    if (const MethodDeclPtr method = target->asMethodDeclaration()) {
        const ModelDeclPtr owner = method->isStatic() ? method->getOwningModel() : nullptr;
        return owner ? owner->getOwningDocument() : nullptr;
    }
    if (const VarAssignPtr value = target->asVarAssignment()) {
        return value->getOwningModel() ? nullptr : value->getOwningDocument();
    }
    return nullptr;
}

// ---------------------------------------------------------------- bundles

// Which bundle may name which: a bundle names its own models and those of
// the bundles it depends on, directly or not. Documents outside every bundle
// see them all. A bundle the refactoring creates has no dependencies written
// yet and nothing depends on it: no other bundle may name what it holds, and
// having no configuration file it is never loaded as a bundle, so only a
// short name within one document reaches what it holds. A configured bundle
// with no model file yet is judged by its configuration like any other.
// Where the loader looks for bundles: its search paths, the folder holding a
// bundle's folder, and that of the files outside every bundle. A folder
// written relative to the working directory is taken from the search paths,
// resolved when the analysis was made, whenever the analysis knows them.
std::vector<std::string> searchedPaths(const std::vector<std::shared_ptr<DocumentContext>>& entries,
                                       const std::vector<std::string>& search_paths) {
    std::set<std::string> searched(search_paths.begin(), search_paths.end());
    const auto add = [&](const std::filesystem::path& folder) {
        if (folder.is_absolute() || search_paths.empty()) searched.insert(folder.empty() ? "." : folder.string());
    };
    for (const auto& entry : entries) {
        if (!entry) continue;
        if (entry->bundle.config_file_path.empty()) {
            if (entry->document && entry->document->getNamespace().empty() && entry->path.extension() == ".kelvo") {
                add(entry->path.parent_path());
            }
            continue;
        }
        add(entry->bundle.config_file_path.parent_path().parent_path());
    }
    return std::vector<std::string>(searched.begin(), searched.end());
}

// The bundle name a configuration file writes (`name: "..."`), read from its
// tokens alone: a file the reader cannot take may still say whose it is.
// Nothing when the file cannot be read or writes no name, or more than one.
std::optional<std::string> writtenBundleName(const std::filesystem::path& file) {
    std::string reason;
    const std::optional<std::string> text = Utils::tryReadFile(file, reason);
    if (!text) return std::nullopt;
    ErrorReporter reporter;
    const TokenVector tokens = Tokenizer::tokenize(text->data(), text->size(), file.string(), reporter);
    std::optional<std::string> name;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i - 2].lexeme != "name" || tokens[i - 1].type != TokenType::Colon) continue;
        const std::string& lexeme = tokens[i].lexeme;
        if (tokens[i].type != TokenType::String || lexeme.size() < 2 || lexeme.front() != '"' || lexeme.back() != '"' ||
            name) {
            return std::nullopt;
        }
        name = lexeme.substr(1, lexeme.size() - 2);
    }
    if (name && name->empty()) return std::nullopt;
    return name;
}

// Where the configuration file writes the bundle's name ("file:line:column");
// the file's start when it cannot be found.
std::string bundleNamePlace(const std::filesystem::path& file) {
    const std::string path = file.string();
    std::ifstream stream(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ErrorReporter reporter;
    const TokenVector tokens = Tokenizer::tokenize(text.data(), text.size(), path, reporter);
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i].type == TokenType::String && tokens[i - 1].type == TokenType::Colon &&
            tokens[i - 2].lexeme == "name") {
            return placeText(path, tokens[i].line, tokens[i].column);
        }
    }
    return placeText(path, 1, 1);
}

class BundleDependencies {
public:
    // `configurations` are the configuration files on the searched paths.
    BundleDependencies(const std::vector<std::shared_ptr<DocumentContext>>& entries,
                       const std::vector<std::filesystem::path>& configurations) {
        std::set<std::filesystem::path> analysed;
        for (const auto& entry : entries) {
            if (entry && entry->document) existing.insert(bundleOf(entry->document));
            if (!entry || entry->bundle.config_file_path.empty()) continue;
            analysed.insert(Bundle::pathIdentity(entry->bundle.config_file_path));
            existing.insert(entry->bundle.name);
            // Every document of a bundle carries the bundle's configuration.
            if (!version_of.count(entry->bundle.name)) {
                version_of.emplace(entry->bundle.name, entry->bundle.version);
                dependOn(entry->bundle.name, entry->bundle.dependencies);
            }
        }
        // The configured bundles beside them, with or without model files:
        // a configuration is what says what such a bundle sees.
        // Each is read on its own: one the reader cannot take leaves only
        // its own bundle unknown, whichever that is; one whose name can be
        // read is that bundle's, and leaves the others known.
        for (const std::filesystem::path& file : configurations) {
            // What the documents' own bundles depend on is what they were
            // analysed with.
            if (analysed.count(Bundle::pathIdentity(file))) continue;
            try {
                const std::optional<Bundle::BundleConfig> found = Bundle::readBundleConfigIfReadable(file);
                if (!found || found->name.empty() || direct.count(found->name)) continue;
                existing.insert(found->name);
                version_of.emplace(found->name, found->version);
                dependOn(found->name, found->dependencies);
                configured.emplace(found->name, file);
            } catch (const std::exception& failure) {
                const std::string why = unreadableConfiguration(failure.what());
                // The bundle it names is there but cannot be loaded: what
                // the edits put there is judged as unknown.
                if (const std::optional<std::string> name = writtenBundleName(file)) {
                    unreadable_named.emplace(*name, why);
                } else if (unreadable.empty()) {
                    unreadable = why;
                }
            }
        }
        // A dependency that asks for another version than the bundle of
        // that name has is not satisfied: the loader leaves that bundle out.
        for (const auto& [from, name, version] : wanted) {
            const auto found = version_of.find(name);
            if (found == version_of.end() || Bundle::acceptsVersion(version, found->second)) {
                direct[from].insert(name);
            } else {
                other_version.emplace(std::make_pair(from, name), version);
            }
        }
        if (!other_version.empty()) {
            for (const auto& [from, name, version] : wanted) {
                if (direct[from].count(name)) other_version.erase(std::make_pair(from, name));
            }
        }
    }

    // Why bundle `from` does not see what bundle `to` holds.
    std::string unseen(const std::string& from, const std::string& to) const {
        if (to.empty()) return "no bundle depends on the empty namespace";
        const auto asked = other_version.find(std::make_pair(from, to));
        if (asked == other_version.end()) {
            return "bundle " + writtenName(from) + " does not depend on bundle " + writtenName(to);
        }
        return "bundle " + writtenName(from) + " depends on version " + quoted(asked->second) + " of bundle " +
               writtenName(to) + ", which is of version " + quoted(version_of.at(to));
    }

    // Why the bundle of that name cannot be loaded, when a configuration
    // file names it but cannot be read otherwise; empty when none does.
    std::string unloadable(const std::string& name) const {
        const auto named = unreadable_named.find(name);
        return named == unreadable_named.end() ? std::string() : named->second;
    }

    // The configuration file of a bundle no analysed document belongs to,
    // when one on the searched paths names it; empty when none does.
    std::filesystem::path configurationOnlyOf(const std::string& name) const {
        const auto found = configured.find(name);
        return found == configured.end() ? std::filesystem::path() : found->second;
    }

    // Why the answers about the bundle of that name cannot be given, when a
    // configuration beside the documents' bundles could not be read and
    // neither a document nor a readable configuration tells of that bundle
    // (the unread one may be its own); empty when they can.
    std::string unknown(const std::string& name) const {
        if (name.empty() || direct.count(name)) return std::string();
        if (const auto named = unreadable_named.find(name); named != unreadable_named.end()) return named->second;
        return unreadable;
    }

    static std::string bundleOf(const DocPtr& document) {
        return document && !document->getNamespace().empty() ? document->getNamespace().front() : std::string();
    }

    // Whether the bundle of that name is one the edits would create: a
    // first namespace segment no document has now and no configuration
    // file names (a dependency name alone makes no bundle).
    // A world with no configured bundle makes one just the same.
    bool created(const std::string& name) const { return !name.empty() && !existing.count(name); }

    bool allows(const std::string& from, const std::string& to) const {
        // What stands outside every bundle sees every bundle; no bundle
        // depends on the empty namespace, so none sees what stands there.
        if (from.empty() || from == to) return true;
        if (to.empty()) return false;
        // Without configured bundles nothing else is judged.
        if (direct.empty()) return true;
        // A folder no configuration names is not a bundle: its files see
        // every bundle as those outside every bundle do. What a bundle the
        // edits create holds is judged by what reaches it, not here.
        if (!existing.count(from) || !existing.count(to)) return true;
        if (!direct.count(from)) return true;
        if (!direct.count(to)) return true;
        // A bundle that depends on many names each of them at once.
        const auto& dependencies = direct.at(from);
        if (dependencies.count(to)) return true;
        return dependsOn(from, to);
    }

private:
    // Whether `from` depends on `to` at some remove. Many references cross
    // between the same two bundles, or from one bundle into many, or from
    // many into one: each pair's dependency chain is followed once, and a
    // bundle asked about from a second pair has every bundle it reaches (or,
    // asked about as the one reached, every bundle that reaches it) found in
    // one walk and kept, so that the references of a long chain of bundles
    // do not each follow the chain again.
    bool dependsOn(const std::string& from, const std::string& to) const {
        if (const auto known = reached_from.find(from); known != reached_from.end()) return known->second.count(to) > 0;
        if (const auto known = reaching.find(to); known != reaching.end()) return known->second.count(from) > 0;
        const auto [answer, added] = answers.emplace(std::make_pair(from, to), false);
        if (!added) return answer->second;
        const std::size_t from_asked = ++asked_from[from];
        const std::size_t to_asked = ++asked_to[to];
        if (from_asked > 1) {
            answer->second = reached_from.emplace(from, walked(from, false)).first->second.count(to) > 0;
        } else if (to_asked > 1) {
            answer->second = reaching.emplace(to, walked(to, true)).first->second.count(from) > 0;
        } else {
            answer->second = dependsOnOnce(from, to);
        }
        return answer->second;
    }

    // One pair's dependency chain, followed until `to` is met.
    bool dependsOnOnce(const std::string& from, const std::string& to) const {
        std::set<std::string> seen{from};
        std::vector<std::string> pending{from};
        while (!pending.empty()) {
            const std::string next = std::move(pending.back());
            pending.pop_back();
            for (const std::string& dependency : direct.at(next)) {
                if (dependency == to) return true;
                if (direct.count(dependency) && seen.insert(dependency).second) pending.push_back(dependency);
            }
        }
        return false;
    }

    // The bundles `start` depends on at any remove, or (`backwards`) those
    // that depend on it: a chain goes on only through configured bundles,
    // as `dependsOnOnce` follows it.
    std::set<std::string> walked(const std::string& start, bool backwards) const {
        if (backwards && dependants.empty()) {
            for (const auto& [bundle, dependencies] : direct) {
                for (const std::string& dependency : dependencies) dependants[dependency].push_back(bundle);
            }
        }
        std::set<std::string> found;
        std::vector<std::string> pending{start};
        while (!pending.empty()) {
            const std::string next = std::move(pending.back());
            pending.pop_back();
            if (backwards) {
                const auto links = dependants.find(next);
                if (links == dependants.end()) continue;
                for (const std::string& dependant : links->second) {
                    if (found.insert(dependant).second) pending.push_back(dependant);
                }
                continue;
            }
            for (const std::string& dependency : direct.at(next)) {
                if (found.insert(dependency).second && direct.count(dependency)) pending.push_back(dependency);
            }
        }
        return found;
    }

    // The bundle names a configuration's `dependencies` list, each with the
    // version it asks for (empty for any), read as the loader reads them.
    void dependOn(const std::string& from, const TokenVector& dependencies) {
        direct[from];
        for (const Token& dependency : dependencies) {
            auto [name, version] = Bundle::splitDependency(Bundle::dependencyText(dependency));
            // Judged once every configured bundle's version is known.
            wanted.emplace_back(from, std::move(name), std::move(version));
        }
    }

    static std::string quoted(const std::string& version) { return "\"" + version + "\""; }

    // The reader writes its place first ("file:line:column what"); a
    // failure of another form is told as it is.
    static std::string unreadableConfiguration(const std::string& message) {
        static const std::regex placed(R"(^(.*?\.kelvo):(\d+):(\d+) (.*)$)");
        std::smatch parts;
        if (!std::regex_match(message, parts, placed)) {
            return "a configuration file beside the bundles cannot be read (" + message + ")";
        }
        return "the configuration file " + parts[1].str() + ":" + parts[2].str() + ":" + parts[3].str() +
               " cannot be read (" + parts[4].str() + ")";
    }

    std::map<std::string, std::set<std::string>> direct;
    // The dependencies written (bundle, name, version asked for), the
    // version of each configured bundle, and the dependencies that ask for
    // another version than the bundle has, with the version asked for.
    std::vector<std::tuple<std::string, std::string, std::string>> wanted;
    std::map<std::string, std::string> version_of;
    std::map<std::pair<std::string, std::string>, std::string> other_version;
    std::set<std::string> existing;
    std::map<std::string, std::filesystem::path> configured;
    // Why a configuration cannot be read: by the name it writes, and the
    // first of those that write none.
    std::map<std::string, std::string> unreadable_named;
    std::string unreadable;
    mutable std::map<std::pair<std::string, std::string>, bool> answers;
    // How often each bundle was asked about from a new pair, as the one
    // that depends and as the one depended on; the bundles found for those
    // asked about twice; every bundle's dependants, once one is wanted.
    mutable std::map<std::string, std::size_t> asked_from;
    mutable std::map<std::string, std::size_t> asked_to;
    mutable std::map<std::string, std::set<std::string>> reached_from;
    mutable std::map<std::string, std::set<std::string>> reaching;
    mutable std::map<std::string, std::vector<std::string>> dependants;
};

// ---------------------------------------------------------------- files on disk

// The model files on the search paths that the analysis did not read and
// no configuration file's folder holds: the loader reads each of them in the
// empty namespace, beside the files outside every bundle it was given. A
// folder with a configuration file is a bundle's, with all it holds; links
// to folders are not followed, so every folder is listed once. The folders
// looked at are added to `folders`.
std::vector<std::filesystem::path> unconfiguredFiles(const std::vector<std::string>& searched,
                                                     const std::vector<std::shared_ptr<DocumentContext>>& entries,
                                                     std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    std::set<fs::path> analysed;
    for (const auto& entry : entries) {
        if (entry && entry->path.extension() == ".kelvo") analysed.insert(Bundle::pathIdentity(entry->path));
    }
    std::set<fs::path> listed;
    std::vector<fs::path> found;
    for (const std::string& root : searched) {
        std::vector<fs::path> pending{fs::path(root)};
        while (!pending.empty()) {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            std::error_code ec;
            if (!listed.insert(Bundle::pathIdentity(folder)).second) continue;
            folders.push_back(folder);
            if (fs::exists(fs::symlink_status(folder / "config.kelvo", ec))) continue;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path path = it->path();
                std::error_code kind_ec;
                if (fs::is_directory(fs::symlink_status(path, kind_ec))) {
                    pending.push_back(path);
                } else if (path.extension() == ".kelvo" && fs::is_regular_file(fs::status(path, kind_ec)) &&
                           !analysed.count(Bundle::pathIdentity(path))) {
                    found.push_back(path);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// What the file system tells of a file or folder a check reads: its
// modification time and, for a file, its size. A folder's time changes when
// an entry is added to it, removed or renamed, so a check made with the
// stamps of the folders it listed and the files it read holds, without
// listing the folders again, as long as none of them changed.
struct DiskStamp {
    std::filesystem::path path;
    long long time = -1;
    std::uintmax_t size = 0;
    bool operator==(const DiskStamp& other) const = default;
};

DiskStamp stampOf(const std::filesystem::path& path, bool folder) {
    DiskStamp stamp{path};
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (!ec) stamp.time = static_cast<long long>(time.time_since_epoch().count());
    if (!folder) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        stamp.size = ec ? std::numeric_limits<std::uintmax_t>::max() : size;
    }
    return stamp;
}

bool unchanged(const std::vector<DiskStamp>& stamps, std::size_t folders) {
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        if (!(stampOf(stamps[i].path, i < folders) == stamps[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------- errors

std::string errorText(const Error& error) {
    std::string name = std::to_string(error.getErrorCode());
    for (const ErrorCodeInfo& info : ErrorCodes::table) {
        if (info.code == error.getErrorCode()) name = info.name;
    }
    if (const auto* with_name = dynamic_cast<const StringParameterError*>(&error)) {
        // A name of the empty namespace is written without its separator.
        std::string text = with_name->getStringParameter();
        if (text.size() > 1 && text.front() == '.') text.erase(0, 1);
        if (!text.empty()) name += " (" + text + ")";
    }
    return name;
}

// The edits of one text that stay on one line, to map a column of the edited
// text back to the unedited one: each line's edits in column order, with
// where each starts and ends in the edited text, so that a column is looked
// up among the edits of its line alone.
class EditedLines {
public:
    void add(const ReplaceOp& op) {
        if (op.from_line != op.end_line) return;
        ops.push_back(&op);
        edits.clear();
    }

    // The column of the unedited text that an edited column stands for: a
    // column within a replacement stands for where the replaced text started.
    // Whether a column of the edited text lies within a replacement.
    bool replaced(std::uint64_t line, std::uint64_t column) const {
        if (edits.empty() && !ops.empty()) index();
        const auto first = std::lower_bound(edits.begin(), edits.end(), line,
                                            [](const Edit& edit, std::uint64_t at) { return edit.line < at; });
        const std::int64_t at = static_cast<std::int64_t>(column);
        for (auto edit = first; edit != edits.end() && edit->line == line && edit->edited_from <= at; ++edit) {
            if (at < edit->edited_end) return true;
        }
        return false;
    }

    std::uint64_t columnBefore(std::uint64_t line, std::uint64_t column) const {
        if (edits.empty() && !ops.empty()) index();
        const auto first = std::lower_bound(edits.begin(), edits.end(), line,
                                            [](const Edit& edit, std::uint64_t at) { return edit.line < at; });
        const std::int64_t at = static_cast<std::int64_t>(column);
        // The last edit of the line that starts at or before the column.
        auto after = std::upper_bound(
            first, edits.end(), std::make_pair(line, at), [](const auto& key, const Edit& edit) {
                return key.first < edit.line || (key.first == edit.line && key.second < edit.edited_from);
            });
        if (after == first) return column;
        const Edit& edit = *(after - 1);
        if (at < edit.edited_end) return edit.from;
        return static_cast<std::uint64_t>(at - edit.shift_after);
    }

private:
    struct Edit {
        std::uint64_t line;
        std::uint64_t from;
        std::int64_t edited_from;
        std::int64_t edited_end;
        std::int64_t shift_after;  // how far the text after the edit moved, on its line
    };

    void index() const {
        std::vector<const ReplaceOp*> sorted = ops;
        std::stable_sort(sorted.begin(), sorted.end(), [](const ReplaceOp* a, const ReplaceOp* b) {
            return a->from_line != b->from_line ? a->from_line < b->from_line : a->from_column < b->from_column;
        });
        std::int64_t shift = 0;
        std::uint64_t end = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const ReplaceOp& op = *sorted[i];
            if (i == 0 || op.from_line != sorted[i - 1]->from_line) {
                shift = 0;
                end = 0;
            }
            // Two operations over one span (a document walked twice) edit it once.
            if (op.from_column < end) continue;
            const std::int64_t edited_from = static_cast<std::int64_t>(op.from_column) + shift;
            const std::int64_t size = static_cast<std::int64_t>(op.new_content.size());
            shift += size - static_cast<std::int64_t>(op.end_column - op.from_column);
            end = op.end_column;
            edits.push_back(Edit{op.from_line, op.from_column, edited_from, edited_from + size, shift});
        }
    }

    std::vector<const ReplaceOp*> ops;
    mutable std::vector<Edit> edits;
};

}  // namespace

namespace {

// How a member comes to share its name with `other` or stops sharing it.
// A line that declares nothing (one that only gives a taken-on member a
// value, or a `becomes` line that narrows one) is told as that line, at its
// place, with the declaration it stands for; when its models do not show
// that declaration, it is `member`'s.
std::string changeWith(const Node* member, const Node* other, bool comes) {
    const std::string change = comes ? " would come to implement or override "
                                     : " would stop implementing or overriding ";
    const VarAssignPtr line = other ? const_cast<Node*>(other)->asVarAssignment() : nullptr;
    const ModelDeclPtr owner = line ? line->getOwningModel() : nullptr;
    const TokenType keyword = line ? line->getOperatorToken().type : TokenType::Is;
    if (!owner || keyword == TokenType::Is) return change + describeDeclaration(other);
    const VarAssignPtr bound = line->getDeclaration();
    NodePtr taken;
    const Node* given = bound && bound != line ? bound.get() : nullptr;
    if (!given && (taken = takenOnMember(owner, line->getFullPathAsString()).first)) given = taken.get();
    if (!given) given = member;
    const Token at = line->getSegments().empty() ? Token() : line->getSegments().back();
    const DocPtr document = owner->getOwningDocument();
    const std::string by = (keyword == TokenType::Becomes ? "narrowed by " : "given a value by ") +
                           describeDeclaration(owner.get()) + " at " +
                           placeText(document ? document->getSourceId() : std::string(), at.line, at.column);
    if (given == member || describeDeclaration(given) == describeDeclaration(member)) {
        return comes ? " would come to be " + by : " would stop being " + by;
    }
    return change + describeDeclaration(given) + " declared at " + declarationPlace(given) + " (" + by + ")";
}

// Why the members that share a name differ between the worlds; empty when
// they do not. `touched` is the member path the caller renames, if any: a
// change is told at that declaration where it is one of the pair.
std::string changeOfSharedNames(const std::vector<World::Piece>& pieces, const Sites& old_sites, const Sites& new_sites,
                                const std::string& touched) {
    std::vector<std::size_t> renamed;
    const std::size_t count = std::min(old_sites.declared.size(), new_sites.declared.size());
    for (std::size_t number = 0; number < count; ++number) {
        const Node* was = old_sites.declared[number];
        if (!old_sites.own_members.count(was) || !new_sites.own_members.count(new_sites.declared[number])) continue;
        if (memberName(was) != memberName(new_sites.declared[number])) renamed.push_back(number);
    }
    if (renamed.empty()) return std::string();
    std::set<std::string> names;
    for (const std::size_t number : renamed) {
        names.insert(memberName(old_sites.declared[number]));
        names.insert(memberName(new_sites.declared[number]));
    }
    // Most renames group no two members differently: told without listing pairs.
    if (!groupingMayDiffer(old_sites, old_sites, new_sites, names) &&
        !groupingMayDiffer(new_sites, old_sites, new_sites, names))
        return std::string();
    Renaming renaming;
    std::map<std::pair<std::string, std::string>, std::size_t> renamings;
    for (const std::size_t number : renamed) {
        const auto names_of = std::make_pair(memberName(old_sites.declared[number]),
                                             memberName(new_sites.declared[number]));
        renaming[number] = renamings.emplace(names_of, renamings.size()).first->second;
    }
    const auto before = sharedNames(old_sites, renamed, renaming);
    const auto after = sharedNames(new_sites, renamed, renaming);
    const std::set<std::size_t> is_renamed(renamed.begin(), renamed.end());
    // The renamed member of a pair, as the unedited world has it, and the
    // other one, as the world the pair comes from has it; nulls for a number
    // that world does not give.
    const auto split = [&](const Sites& sites, const std::pair<std::size_t, std::size_t>& pair) {
        const bool first = is_renamed.count(pair.first) > 0;
        const std::size_t member = first ? pair.first : pair.second;
        const std::size_t other = first ? pair.second : pair.first;
        if (member >= count || other >= sites.declared.size()) return std::pair<const Node*, const Node*>{};
        return std::pair<const Node*, const Node*>{old_sites.declared[member], sites.declared[other]};
    };
    const auto reason = [&](const Sites& sites, const std::pair<std::size_t, std::size_t>& pair, bool comes) {
        // Told at the renamed member, as it stands in the unedited text.
        const auto [member, other] = split(sites, pair);
        const Token at = nameTokenOf(member);
        const DocPtr& document = pieces[old_sites.own_members.at(member).entry].document;
        return "at " + placeText(sourceIdOf(document), at.line, at.column) + " " + describeDeclaration(member) +
               changeWith(member, other, comes) + ", or the other way round, in the models that have both";
    };
    // The declaration the caller renames, not a line that narrows it.
    const auto isTouched = [&touched](const Node* member) {
        const VarAssignPtr line = const_cast<Node*>(member)->asVarAssignment();
        const VarAssignPtr original = line ? line->getDeclaration() : nullptr;
        return (!original || original.get() == member) && declarationName(member) == touched;
    };
    // The first change, one at the declaration the caller renames first.
    const auto first = [&](const Sites& sites, const auto& changed, const auto& kept) {
        const std::pair<std::size_t, std::size_t>* found = nullptr;
        for (const auto& pair : changed) {
            if (kept.count(pair)) continue;
            const auto [member, other] = split(sites, pair);
            if (!member || !other) continue;
            if (isTouched(member)) return &pair;
            if (!found) found = &pair;
        }
        return found;
    };
    if (const auto* pair = first(new_sites, after, before)) return reason(new_sites, *pair, true);
    if (const auto* pair = first(old_sites, before, after)) return reason(old_sites, *pair, false);
    return std::string();
}

// An error the unedited models report, as a refusal tells it.
std::string alreadyReported(const Error& error) {
    return "the unedited models already report " + errorText(error) + " at " +
           placeText(error.getSourceId(), error.getLine(), error.getColumn());
}

// The first error the unedited models report, as a refusal tells it; empty
// when they report none.
std::string firstError(const World& world) {
    for (const ErrorPtr& error : *world.reporter) return alreadyReported(*error);
    return std::string();
}

// The declarations of a world's documents, by piece, in their order.
std::vector<std::vector<NodePtr>> declarationsOf(const World& world) {
    std::vector<std::vector<NodePtr>> declarations;
    for (const World::Piece& piece : world.pieces) {
        std::vector<NodePtr>& mine = declarations.emplace_back();
        for (const NodePtr& member : world.membersOf(piece)) {
            if (member && (member->isModelDeclaration() || member->asVarAssignment())) mine.push_back(member);
        }
    }
    return declarations;
}

// Another declaration of the edited models with the name of the one they
// declare at the error's place (in the edited text): the one it clashes with,
// told by what it is now and where it stands now, with the name both would
// have. A declaration the edits move has another name after them.
std::string clashingWith(const World& old_world, const World& new_world, const Error& error, const Node* declared) {
    if (error.getErrorCode() != ErrorCodes::SymbolAlreadyDefined) return std::string();
    const std::string at = placeText(error.getSourceId(), error.getLine(), error.getColumn());
    const std::vector<std::vector<NodePtr>> declarations = declarationsOf(new_world);
    const NodePtr* here = nullptr;
    for (const std::vector<NodePtr>& mine : declarations) {
        for (const NodePtr& node : mine) {
            if (!here && declarationPlace(node.get()) == at) here = &node;
        }
    }
    if (!here) return std::string();
    const std::string name = declarationName(here->get());
    const std::vector<std::vector<NodePtr>> before = declarationsOf(old_world);
    for (std::size_t piece = 0; piece < declarations.size(); ++piece) {
        for (std::size_t i = 0; i < declarations[piece].size(); ++i) {
            const NodePtr& other = declarations[piece][i];
            if (other == *here || declarationName(other.get()) != name) continue;
            // The same declaration in the unedited text: the edits rename, they add and drop none.
            const bool same = piece < before.size() && before[piece].size() == declarations[piece].size() &&
                              before[piece][i]->isModelDeclaration() == other->isModelDeclaration();
            const Node* now = same ? before[piece][i].get() : other.get();
            const std::string with_edits = describeDeclaration(other.get());
            const std::string here_with_edits = describeDeclaration(here->get());
            const bool renamed = describeDeclaration(now) != with_edits ||
                                 describeDeclaration(declared) != here_with_edits;
            // Each declaration keeps its own kind: only the name is shared.
            const std::string both = here_with_edits == with_edits
                                         ? "both would be " + with_edits
                                         : "they would be " + here_with_edits + " and " + with_edits;
            return ", which would clash with " + describeDeclaration(now) + " declared at " + declarationPlace(now) +
                   (renamed ? " (with the edits, " + both + ")" : std::string());
        }
    }
    return std::string();
}

// An error the edited models report and the unedited ones do not, with what
// stands at its place now (`column` in the unedited text).
std::string newError(const World& old_world, const World& new_world, const Sites& sites, const Error& error,
                     std::uint64_t column) {
    const std::string at = placeText(error.getSourceId(), error.getLine(), column);
    const std::string reported = "the edited models would report " + errorText(error) + " at " + at;
    for (const Site& site : sites.sites) {
        if (site.target && site.line == error.getLine() && site.column == column &&
            sourceIdOf(old_world.pieces[site.entry].document) == error.getSourceId()) {
            return reported + ", where the reference names " + describeDeclaration(site.target.get()) + " now";
        }
    }
    std::string before = "no error";
    for (const ErrorPtr& old : *old_world.reporter) {
        if (old->getSourceId() == error.getSourceId() && old->getLine() == error.getLine() &&
            old->getColumn() == column) {
            before = errorText(*old);
        }
    }
    for (const Node* declared : sites.declared) {
        if (declarationPlace(declared) == at) {
            return reported + ", where " + describeDeclaration(declared) + " is declared" +
                   clashingWith(old_world, new_world, error, declared) + ", and the unedited models report " + before;
        }
    }
    return reported + ", where the unedited models report " + before;
}

// A reference at `at` that would name `will` instead of `was`. `here` is the
// error the unedited models report at the reference, `reported` the first
// they report anywhere; empty when there is none.
std::string changedReference(const std::string& at, const Node* was, const Node* will, const std::string& here,
                             const std::string& reported) {
    const std::string now = describeDeclaration(was);
    const std::string then = describeDeclaration(will);
    if (now != then) {
        const std::string change = "the reference at " + at + " would name " + then + " instead of " + now;
        if (!here.empty()) return change + ", where the unedited models report " + here;
        return reported.empty() ? change : reported + "; with the edits, " + change;
    }
    // Two declarations told alike (one declared twice, say): where they stand tells them apart.
    const std::string was_place = declarationPlace(was);
    const std::string will_place = declarationPlace(will);
    if (reported.empty() && !was_place.empty() && !will_place.empty() && was_place != will_place) {
        return "the reference at " + at + " would name " + then + " declared at " + will_place + " instead of " + now +
               " declared at " + was_place;
    }
    if (reported.empty()) return "the reference at " + at + " would name " + then + " in another way than it does now";
    return reported + ", so the check cannot tell whether the reference at " + at + " would still name " + now;
}

// A reference at `at` that would name `will` of bundle `to` (instead of
// `was`) from bundle `from`, which does not see it.
std::string unseenBundle(const std::string& at, const Node* was, const Node* will, const std::string& from,
                         const std::string& to, const std::string& why) {
    const std::string now = describeDeclaration(was);
    const std::string then = describeDeclaration(will) +
                             (to.empty() ? " outside every bundle" : " of bundle " + writtenName(to));
    if (now != describeDeclaration(will)) {
        return "the reference at " + at + " would name " + then + " instead of " + now + ": " + why;
    }
    return "the reference at " + at + " would stand in bundle " + writtenName(from) + " and name " + then + ": " + why;
}

// A reference at `at` that would name `will` in bundle `to`, which the edits
// create, from another document or by a qualified name, instead of `was`.
std::string createdBundle(const std::string& at, const Node* was, const Node* will, const std::string& to) {
    const std::string bundle = writtenName(to);
    return "the reference at " + at + " would name " + describeDeclaration(will) + " of bundle " + bundle +
           " instead of " + describeDeclaration(was) + ": the edits would make bundle " + bundle +
           ", which no configuration file names, so only a short name in its own document reaches what it holds";
}

// A reference at `at` that would name `will` of bundle `to` from bundle
// `from` (or from outside every bundle, or from within `to`), where a
// configuration that could not be read (`why`) may be the one that tells
// whether it may.
std::string unknownBundle(const std::string& at, const Node* will, const std::string& from, const std::string& to,
                          const std::string& why) {
    const std::string reader = from.empty() ? "outside every bundle" : "in bundle " + writtenName(from);
    return "the reference at " + at + " would stand " + reader + " and name " + describeDeclaration(will) +
           " of bundle " + writtenName(to) + ", and " + why + ", so the check cannot tell whether " +
           (from.empty() || from == to
                ? "bundle " + writtenName(to) + " is configured"
                : "bundle " + writtenName(from) + " may name what bundle " + writtenName(to) + " holds");
}

using OpsBySource = std::map<std::string, EditedLines>;
using OpsOfEntry = std::map<std::size_t, EditedLines>;

// What the first `count` names of a dotted name stand for as the evaluation
// reads them: the declaration the start of that length names, the namespace
// a longer start begins with, or (one name) what analysis bound it to.
std::string readingOf(const Reading& reading, std::size_t count) {
    if (reading.target && reading.used == count) return describeDeclaration(reading.target.get());
    if (reading.target && reading.used > count) {
        std::vector<std::string> segments = Utils::split(declarationName(reading.target.get()), ".");
        if (segments.size() >= reading.used) {
            segments.resize(segments.size() - reading.used + count);
            return "the namespace " + writtenName(Utils::join(segments, ".", 0));
        }
    }
    return count == 1 ? describeDeclaration(reading.first_bound.get()) : "nothing";
}

// A dotted name whose first name the evaluation would read as another
// declaration than it does now: a const model or a document-level value
// put where a namespace of its name is read through. Empty when none.
std::string changedReading(const World& old_world, const Sites& old_sites, const Sites& new_sites,
                           const OpsOfEntry& ops_of_entry) {
    using Place = std::tuple<std::size_t, std::uint64_t, std::uint64_t>;
    std::map<Place, const Reading*> was_read;
    for (const Reading& reading : old_sites.readings) {
        was_read.emplace(Place{reading.entry, reading.line, reading.column}, &reading);
    }
    for (const Reading& reading : new_sites.readings) {
        std::uint64_t column = reading.column;
        if (const auto ops = ops_of_entry.find(reading.entry); ops != ops_of_entry.end()) {
            column = ops->second.columnBefore(reading.line, reading.column);
        }
        const auto was = was_read.find(Place{reading.entry, reading.line, column});
        if (was == was_read.end() ||
            old_sites.keyOf(was->second->target.get()) == new_sites.keyOf(reading.target.get())) {
            continue;
        }
        const std::string at = placeText(sourceIdOf(old_world.pieces[reading.entry].document), reading.line, column);
        const std::string what = reading.implicit
                                     ? "the value " + describeDeclaration(reading.implicit) +
                                           " takes from the const model its type at " + at + " names, written in full,"
                                     : "the reference at " + at;
        // Told for the shorter start that names a declaration in either world.
        const Reading& before = *was->second;
        std::size_t count = std::max(reading.used, before.used);
        if (reading.used > 0 && before.used > 0) count = std::min(reading.used, before.used);
        count = std::max<std::size_t>(count, 1);
        const std::vector<std::string> start(reading.names.begin(),
                                             reading.names.begin() +
                                                 static_cast<std::ptrdiff_t>(std::min(count, reading.names.size())));
        return what + " would read " + writtenName(Utils::join(start, ".", 0)) + " as " + readingOf(reading, count) +
               " instead of " + readingOf(before, count);
    }
    return std::string();
}

// Where the name of a declaration stands in its text; line 0 for none.
std::pair<std::uint64_t, std::uint64_t> namePlace(const Node* declaration) {
    Node* node = const_cast<Node*>(declaration);
    Token at;
    if (const ModelDeclPtr model = node->asModelDeclaration()) {
        at = model->getNameToken();
    } else if (const VarAssignPtr assignment = node->asVarAssignment()) {
        if (!assignment->getSegments().empty()) at = assignment->getSegments().back();
    } else if (const MethodDeclPtr method = node->asMethodDeclaration()) {
        at = method->getNameToken();
    } else if (const ParamPtr parameter = node->asParameter()) {
        at = parameter->getNameToken();
    } else if (const OpOverloadPtr overload = node->asOperatorOverload()) {
        at = overload->getOperatorToken();
    }
    return {at.line, at.column};
}

// How many written declarations, from the first, stand at the same place in
// both worlds: their numbers pair them.
std::size_t pairedDeclarations(const Sites& old_sites, const Sites& new_sites, const OpsOfEntry& ops_of_entry) {
    const std::size_t count = std::min(old_sites.written, new_sites.written);
    for (std::size_t number = 0; number < count; ++number) {
        const std::size_t entry = old_sites.declared_in[number];
        if (entry != new_sites.declared_in[number]) return number;
        const auto [old_line, old_column] = namePlace(old_sites.declared[number]);
        auto [new_line, new_column] = namePlace(new_sites.declared[number]);
        if (const auto ops = ops_of_entry.find(entry); ops != ops_of_entry.end() && new_line != 0) {
            new_column = ops->second.columnBefore(new_line, new_column);
        }
        if (old_line != new_line || old_column != new_column) return number;
    }
    return old_sites.written == new_sites.written ? static_cast<std::size_t>(-1) : count;
}

// The error the unedited models report in the text of an entry nearest at
// or before a place: the one after which analysis drops or leaves unbound
// what follows (a name declared twice, say); null for none.
const Error* errorBefore(const World& world, std::size_t entry, std::uint64_t line, std::uint64_t column) {
    const std::string source = sourceIdOf(world.pieces[entry].document);
    const Error* nearest = nullptr;
    for (const ErrorPtr& error : *world.reporter) {
        const auto at = std::make_pair(error->getLine(), error->getColumn());
        if (error->getSourceId() == source && at <= std::make_pair(line, column) &&
            (!nearest || at >= std::make_pair(nearest->getLine(), nearest->getColumn()))) {
            nearest = error.get();
        }
    }
    return nearest;
}

// The refusal for a change told through declarations past those paired:
// which is which cannot be told, and the world already says why.
std::string unpairedReason(const World& old_world, const Sites& old_sites, const Sites& new_sites, std::size_t paired) {
    if (paired == static_cast<std::size_t>(-1)) return std::string();
    std::string reported = firstError(old_world);
    // Told from the first declaration that has no counterpart, or after the last one.
    std::string from;
    if (paired < old_sites.written || paired > 0) {
        const bool after = paired >= old_sites.written;
        const Node* declaration = old_sites.declared[after ? paired - 1 : paired];
        const std::string place = declarationPlace(declaration);
        // The error that makes the declarations pair differently stands in
        // the declaration's file, the nearest before it (a name declared twice).
        const auto [line, column] = namePlace(declaration);
        const std::size_t entry = old_sites.declared_in[after ? paired - 1 : paired];
        if (const Error* nearest = errorBefore(old_world, entry, line, column)) reported = alreadyReported(*nearest);
        from = std::string(after ? "after " : "from ") + describeDeclaration(declaration) +
               (place.empty() ? std::string() : " declared at " + place) + (after ? ", " : " on, ");
    }
    return (reported.empty() ? std::string() : reported + ", and ") + from +
           "the analysis keeps other declarations in the edited models than in the unedited ones (" +
           std::to_string(new_sites.written) + " against " + std::to_string(old_sites.written) +
           "), so the check cannot tell which declaration of the one is which of the other";
}

// Whether a declaration's number lies past those the two worlds pair.
bool unpaired(const Sites& sites, const Node* target, std::size_t paired) {
    const auto it = target ? sites.numbers.find(target) : sites.numbers.end();
    return it != sites.numbers.end() && it->second >= paired && paired != static_cast<std::size_t>(-1);
}

// Why the edited texts do not mean what the unedited ones mean; empty when they do.
std::string changeOfMeaning(const std::vector<std::shared_ptr<DocumentContext>>& entries,
                            const std::vector<std::optional<Text>>& before,
                            const std::vector<std::optional<Text>>& after, const OpsBySource& ops_by_source,
                            const OpsOfEntry& ops_of_entry, const std::string& touched,
                            const BundleDependencies& dependencies) {
    const std::unique_ptr<World> old_world = analyse(entries, before);
    const std::unique_ptr<World> new_world = analyse(entries, after);
    const Sites old_sites = sitesOf(*old_world);
    const Sites new_sites = sitesOf(*new_world);

    // Declarations are paired by their number, which holds up to the first
    // one analysis kept in one world only (one an error dropped).
    const std::size_t paired = pairedDeclarations(old_sites, new_sites, ops_of_entry);
    const std::string unpaired_reason = unpairedReason(*old_world, old_sites, new_sites, paired);

    // No member comes to implement, override or clash with a member of a
    // base or trait (at any remove) it did not before, nor stops: within every
    // model that has both, as a load of that model sees them. Told before the
    // errors, which follow from it where the two members do not fit.
    if (std::string reason = changeOfSharedNames(old_world->pieces, old_sites, new_sites, touched); !reason.empty()) {
        return unpaired_reason.empty() ? reason : unpaired_reason;
    }

    // No error the documents do not have now.
    std::multiset<std::tuple<error_code_t, std::string, std::uint64_t, std::uint64_t>> known_errors;
    std::map<std::tuple<std::string, std::uint64_t, std::uint64_t>, std::string> error_places;
    for (const ErrorPtr& error : *old_world->reporter) {
        known_errors.emplace(error->getErrorCode(), error->getSourceId(), error->getLine(), error->getColumn());
        error_places.emplace(std::make_tuple(error->getSourceId(), error->getLine(), error->getColumn()),
                             errorText(*error));
    }
    for (const ErrorPtr& error : *new_world->reporter) {
        const auto ops = ops_by_source.find(error->getSourceId());
        const std::uint64_t column = ops == ops_by_source.end()
                                         ? error->getColumn()
                                         : ops->second.columnBefore(error->getLine(), error->getColumn());
        const auto it = known_errors.find(
            std::make_tuple(error->getErrorCode(), error->getSourceId(), error->getLine(), column));
        if (it != known_errors.end()) {
            known_errors.erase(it);
            continue;
        }
        return newError(*old_world, *new_world, old_sites, *error, column);
    }
    const std::string reported = firstError(*old_world);

    // Every reference names what it names now, within the bundles it may see.
    // References are matched by where they stand in the unedited text: a
    // rewritten reference stands where its replaced text started.
    using Place = std::tuple<std::size_t, std::uint64_t, std::uint64_t>;
    // Both lists by place; of several names at one place, a member's binding
    // speaks first.
    const auto byPlace = [&ops_of_entry](const std::vector<Site>& sites, bool edited) {
        std::vector<std::pair<Place, const Site*>> placed;
        placed.reserve(sites.size());
        for (const Site& site : sites) {
            std::uint64_t column = site.column;
            if (edited) {
                const auto ops = ops_of_entry.find(site.entry);
                if (ops != ops_of_entry.end()) column = ops->second.columnBefore(site.line, site.column);
            }
            placed.emplace_back(Place{site.entry, site.line, column}, &site);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return !a.second->form_dependent && b.second->form_dependent;
        });
        placed.erase(
            std::unique(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            placed.end());
        return placed;
    };
    const auto was_at = byPlace(old_sites.sites, false);
    const auto will_be_at = byPlace(new_sites.sites, true);
    std::string followed;
    // The two lists side by side, place by place.
    auto old_it = was_at.begin();
    auto new_it = will_be_at.begin();
    while (old_it != was_at.end() || new_it != will_be_at.end()) {
        const bool take_old = old_it != was_at.end() && (new_it == will_be_at.end() || old_it->first <= new_it->first);
        const bool take_new = new_it != will_be_at.end() && (old_it == was_at.end() || new_it->first <= old_it->first);
        const Place place = take_old ? old_it->first : new_it->first;
        const Site* was = take_old ? (old_it++)->second : nullptr;
        const Site* will = take_new ? (new_it++)->second : nullptr;
        const std::string at = placeText(sourceIdOf(old_world->pieces[std::get<0>(place)].document), std::get<1>(place),
                                         std::get<2>(place));
        const bool differs = was && will ? old_sites.keyOf(was->target.get()) != new_sites.keyOf(will->target.get())
                                         : !(was ? was : will)->form_dependent;
        if (differs && (unpaired(old_sites, was ? was->target.get() : nullptr, paired) ||
                        unpaired(new_sites, will ? will->target.get() : nullptr, paired))) {
            return unpaired_reason;
        }
        if (differs) {
            const std::string source = sourceIdOf(old_world->pieces[std::get<0>(place)].document);
            const auto here = error_places.find(std::make_tuple(source, std::get<1>(place), std::get<2>(place)));
            // A name bound to nothing that analysis reported nothing at was
            // left unbound after an error elsewhere (a method's parameters
            // after its return type, say, or in a declaration made twice):
            // the reference it followed speaks, or else that error.
            if ((!was || !was->target) && here == error_places.end()) {
                const Error* before = errorBefore(*old_world, std::get<0>(place), std::get<1>(place),
                                                  std::get<2>(place));
                if (followed.empty() && before) {
                    followed = alreadyReported(*before) +
                               ", after which the analysis binds nothing at the reference at " + at +
                               "; with the edits, it would name " +
                               describeDeclaration(will ? will->target.get() : nullptr);
                } else if (followed.empty()) {
                    followed = changedReference(at, nullptr, will ? will->target.get() : nullptr, std::string(),
                                                reported);
                }
                continue;
            }
            return changedReference(at, was ? was->target.get() : nullptr, will ? will->target.get() : nullptr,
                                    here == error_places.end() ? std::string() : here->second, reported);
        }
        const DocPtr new_reached = will ? documentReached(will->target) : nullptr;
        if (!new_reached) continue;
        const DocPtr old_reached = was ? documentReached(was->target) : nullptr;
        const World::Piece& old_piece = old_world->pieces[std::get<0>(place)];
        const World::Piece& new_piece = new_world->pieces[std::get<0>(place)];
        const std::string old_from = BundleDependencies::bundleOf(old_piece.document);
        // A reference inside the moving model stands in the model's new document.
        DocPtr reader = new_piece.document;
        const auto& text = after[std::get<0>(place)];
        if (new_piece.leaving && text && std::get<1>(place) >= text->first_line &&
            std::get<1>(place) < text->last_line) {
            reader = new_piece.leaving;
        }
        const std::string new_from = BundleDependencies::bundleOf(reader);
        const std::string old_to = BundleDependencies::bundleOf(old_reached);
        const std::string new_to = BundleDependencies::bundleOf(new_reached);
        const bool crosses = !new_from.empty() && !new_to.empty() && new_from != new_to;
        const bool moved = !old_reached || old_from != new_from || old_to != new_to;
        if (moved && crosses) {
            std::string why = dependencies.unknown(new_from);
            if (why.empty()) why = dependencies.unknown(new_to);
            if (!why.empty()) return unknownBundle(at, will->target.get(), new_from, new_to, why);
        }
        // A reference that stays between the same two bundles is seen by
        // its bundle or not, as it is now.
        if (moved && !dependencies.allows(new_from, new_to) &&
            (!old_reached || dependencies.allows(old_from, old_to))) {
            return unseenBundle(at, was ? was->target.get() : nullptr, will->target.get(), new_from, new_to,
                                dependencies.unseen(new_from, new_to));
        }
        // What a bundle the edits create holds is reached only by a short
        // name in its own document (a rewritten name is a qualified one;
        // a partial name, namespace first, reaches nothing there).
        // A model text given as a string, in no file, keeps its view.
        if (dependencies.created(new_to) && entries[std::get<0>(place)]->path.extension() == ".kelvo") {
            const auto ops = ops_of_entry.find(std::get<0>(place));
            const bool rewritten = ops != ops_of_entry.end() && ops->second.replaced(will->line, will->column);
            if (new_reached != reader || rewritten || !will->short_name) {
                // Whether a configuration names the bundle is what is not known.
                if (std::string why = dependencies.unknown(new_to); !why.empty()) {
                    return unknownBundle(at, will->target.get(), new_from, new_to, why);
                }
                return createdBundle(at, was ? was->target.get() : nullptr, will->target.get(), new_to);
            }
        }
    }
    if (!followed.empty()) return followed;
    return changedReading(*old_world, old_sites, new_sites, ops_of_entry);
}

// A model file put into a folder that no configuration file names is loaded
// outside every bundle, in the empty namespace, whatever folder holds it.
// The edits are first checked with such files in the namespace the operation
// names, where only what their own text writes reaches them; then, as the
// loader will read them, beside the files outside every bundle.
std::string changeOfMeaningAsLoaded(const std::vector<std::shared_ptr<DocumentContext>>& entries,
                                    const std::vector<std::optional<Text>>& before,
                                    const std::vector<std::optional<Text>>& after, const OpsBySource& ops_by_source,
                                    const OpsOfEntry& ops_of_entry, const std::string& touched,
                                    const BundleDependencies& dependencies) {
    // A bundle whose configuration names it but cannot be read is there,
    // yet what it would load cannot be told.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!after[i] || entries[i]->path.extension() != ".kelvo") continue;
        const Text& text = *after[i];
        const bool moves = text.ns != before[i]->ns && !text.ns.empty();
        const std::vector<std::string>& ns = moves ? text.ns : text.leaving_ns;
        if (!moves && (!text.splits || ns.empty())) continue;
        const std::string why = dependencies.unloadable(ns.front());
        if (why.empty()) continue;
        const std::string source = entries[i]->document ? entries[i]->document->getSourceId()
                                                        : entries[i]->path.string();
        return "the " + std::string(moves ? "file" : "declaration") + " at " +
               placeText(source, moves ? 1 : std::max<std::uint64_t>(text.first_line, 1), 1) +
               " would be loaded in bundle " + writtenName(ns.front()) + ", and " + why +
               ", so the check cannot tell what it would meet there";
    }
    std::vector<std::optional<Text>> loaded = after;
    std::string folder;
    const auto unconfigured = [&](std::vector<std::string>& ns) {
        if (ns.empty() || !dependencies.created(ns.front())) return;
        if (folder.empty()) folder = ns.front();
        ns.clear();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!loaded[i] || entries[i]->path.extension() != ".kelvo") continue;
        Text& text = *loaded[i];
        if (text.ns != before[i]->ns) unconfigured(text.ns);
        if (text.splits) unconfigured(text.leaving_ns);
    }
    if (folder.empty()) return std::string();
    const std::string reason = changeOfMeaning(entries, before, loaded, ops_by_source, ops_of_entry, touched,
                                               dependencies);
    if (reason.empty()) return reason;
    return reason + "; no configuration file names bundle " + writtenName(folder) +
           ", so the files put there are loaded outside every bundle";
}

// The last check made: an editor asks again with the same edits (the same
// operation for each of its documents, say), and the answer stays the same
// as long as the analysis does.
struct Verdict {
    std::weak_ptr<Analysis::AnalysisContext> analysis;
    std::string edits;
    // The folders listed and the files read besides the analysis, as they
    // stood; the first `folders` are folders.
    std::vector<DiskStamp> disk;
    std::size_t folders = 0;
    std::string reason;
};

std::mutex verdict_mutex;
Verdict last_verdict;

}  // namespace

// ---------------------------------------------------------------- the check

AnalysedWorld::AnalysedWorld(const std::vector<DocPtr>& documents, std::string what_) : what(std::move(what_)) {
    const NamespaceIndex* index = nullptr;
    for (const DocPtr& document : documents) {
        if (!document) continue;
        const auto found = document->nsIndex();
        const auto origin = found ? found->origin() : nullptr;
        if (!origin) {
            throw std::invalid_argument(what + ": " + sourceIdOf(document) +
                                        " is not analysed (never analysed, or its context was released)");
        }
        if (index && found.get() != index) {
            throw std::invalid_argument(what +
                                        ": the documents come from different analyses; give the documents "
                                        "of one analysis");
        }
        index = found.get();
        analysis = std::static_pointer_cast<Analysis::AnalysisContext>(std::const_pointer_cast<void>(origin));
    }
    if (!analysis) return;
    for (const auto& bundle : analysis->getBundles()) {
        for (const auto& entry : bundle.documents) {
            if (entry && entry->document) entries.push_back(entry);
        }
    }
    std::unordered_set<const Document*> listed;
    for (const auto& entry : entries) listed.insert(entry->document.get());
    for (const DocPtr& document : documents) {
        if (!document) continue;
        if (!listed.count(document.get())) {
            throw std::invalid_argument(what + ": " + sourceIdOf(document) +
                                        " is not analysed any more (its context was released)");
        }
    }
}

bool AnalysedWorld::hasBundle(const std::string& name) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&name](const auto& entry) { return BundleDependencies::bundleOf(entry->document) == name; });
}

std::string AnalysedWorld::configurationOf(const std::string& name) const {
    for (const auto& entry : entries) {
        if (entry->bundle.name != name || entry->bundle.config_file_path.empty()) continue;
        return bundleNamePlace(entry->bundle.config_file_path);
    }
    return std::string();
}

std::string AnalysedWorld::configurationWithoutDocuments(const std::string& name) const {
    // No analysis (no documents given): no bundle is known, none is searched.
    if (name.empty() || !analysis || hasBundle(name)) return std::string();
    const std::vector<std::string> searched = searchedPaths(entries, analysis->searchPaths());
    const BundleDependencies dependencies(entries, Bundle::FindBundle::bundleConfigFiles(searched));
    const std::filesystem::path file = dependencies.configurationOnlyOf(name);
    return file.empty() ? std::string() : bundleNamePlace(file);
}

bool AnalysedWorld::writesMethodInBlock(const ModelDeclPtr& model, const std::string& name) const {
    const DocPtr document = model->getOwningDocument();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&document](const auto& known) { return known->document == document; });
    if (!document || entry == entries.end()) return false;
    // The model's lines: from its own to the next member's first.
    const std::uint64_t first = firstLineOf(model);
    std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
    const auto& members = document->getMembers();
    const auto it = std::find(members.begin(), members.end(), model);
    for (auto next = it == members.end() ? it : it + 1; next != members.end(); ++next) {
        if (*next && firstLineOf(*next) > first) {
            end = firstLineOf(*next);
            break;
        }
    }
    std::set<std::pair<std::uint64_t, std::uint64_t>> own;
    for (const NodePtr& member : model->getMembers()) {
        const MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr;
        if (method) own.emplace(method->getNameToken().line, method->getNameToken().column);
    }
    ErrorReporter reporter;
    const std::string& text = (*entry)->source;
    const TokenVector tokens = Tokenizer::tokenize(text.data(), text.size(), sourceIdOf(document), reporter);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.line < first || token.line >= end) continue;
        if (tokens[i - 1].lexeme == "fn" && token.lexeme == name && !own.count({token.line, token.column})) {
            return true;
        }
    }
    return false;
}

std::string AnalysedWorld::reportedAt(const std::string& text, const std::set<std::string>& sources) const {
    const std::shared_ptr<ErrorReporter> reporter = analysis ? analysis->getErrorReporter() : nullptr;
    if (!reporter) return std::string();
    for (const ErrorPtr& error : *reporter) {
        if (error && sources.count(error->getSourceId()) && errorText(*error) == text) {
            return placeText(error->getSourceId(), error->getLine(), error->getColumn());
        }
    }
    return std::string();
}

std::shared_ptr<const TraitBodies> AnalysedWorld::traitBodies() const {
    return std::make_shared<const TraitBodies>(analysis);
}

namespace {

// Refuses edits for a file that no longer holds the text they stand on,
// naming where it first differs.
void refuseChangedOnDisk(const std::string& what, const std::string& path, bool read, const std::string& now,
                         const std::string& analysed) {
    if (read && now == analysed) return;
    if (!read) {
        throw std::invalid_argument(what + ": " + path +
                                    " cannot be read any more, and the edits stand on the text it was analysed with");
    }
    std::size_t at = std::size_t(std::mismatch(now.begin(), now.end(), analysed.begin(), analysed.end()).first -
                                 now.begin());
    // A character of many bytes differs from its first byte on: the place
    // named is where the character starts, the bytes before it being alike
    // in both texts.
    const auto continues = [&](std::size_t i) {
        return (i < now.size() && (static_cast<unsigned char>(now[i]) & 0xC0) == 0x80) ||
               (i < analysed.size() && (static_cast<unsigned char>(analysed[i]) & 0xC0) == 0x80);
    };
    if (continues(at)) {
        std::size_t start = at;
        while (start > 0 && at - start < 2 && (static_cast<unsigned char>(now[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0 && (static_cast<unsigned char>(now[start - 1]) & 0xC0) == 0xC0) at = start - 1;
    }
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    for (auto c = now.begin(); c != now.begin() + std::ptrdiff_t(at); ++c) {
        if (*c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw std::invalid_argument(what + ": " + placeText(path, line, column) +
                                " differs from the text the file was analysed with, on which the edits stand: "
                                "the file changed on disk since the analysis; analyse it again in a new context");
}

}  // namespace

std::vector<ReplaceOp> AnalysedWorld::asStored(std::vector<ReplaceOp> ops) const {
    // The edits stand on the analysed texts: a file that holds another text
    // now, changed on disk since the analysis, would take them in the wrong
    // places, so it is refused where it first differs.
    std::map<std::string, const DocumentContext*> edited;
    // A document's edits come together: each file is looked up once.
    const std::string* last = nullptr;
    for (const ReplaceOp& op : ops) {
        if (!last || *last != op.source_id) edited.emplace(op.source_id, nullptr);
        last = &op.source_id;
    }
    for (const auto& entry : entries) {
        const auto found = edited.find(entry->path.native());
        if (found != edited.end() && entry->path.extension() == ".kelvo" && !found->second) {
            found->second = entry.get();
        }
    }
    for (const auto& [path, entry] : edited) {
        if (!entry) continue;
        std::string reason;
        const std::optional<std::string> text = Utils::tryReadFile(path, reason);
        refuseChangedOnDisk(what, path, text.has_value(), text ? *text : std::string(), entry->source);
    }
    // The stored text leaves a leading byte-order mark out; the file has it.
    std::map<std::string, bool> marked;
    for (ReplaceOp& op : ops) {
        if (op.from_line != 1) continue;
        auto [it, added] = marked.emplace(op.source_id, false);
        if (added) {
            std::ifstream file(op.source_id, std::ios::binary);
            char head[3] = {};
            it->second = file.read(head, 3) && head[0] == '\xEF' && head[1] == '\xBB' && head[2] == '\xBF';
        }
        if (!it->second) continue;
        op.from_column += 3;
        if (op.end_line == 1) op.end_column += 3;
    }
    return ops;
}

void AnalysedWorld::refuseChangeOfMeaning(const std::vector<DocumentEdits>& edits, const Relocation& relocation) const {
    std::unordered_map<const Document*, const std::vector<ReplaceOp>*> ops_of;
    bool changes = false;
    for (const DocumentEdits& edit : edits) {
        if (!edit.document || edit.ops.empty()) continue;
        ops_of.emplace(edit.document.get(), &edit.ops);
        changes = true;
    }
    if (!analysis) return;

    std::vector<std::optional<Text>> before(entries.size());
    std::vector<std::optional<Text>> after(entries.size());
    OpsBySource ops_by_source;
    OpsOfEntry ops_of_entry;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DocumentContext& entry = *entries[i];
        const DocPtr& document = entry.document;
        const auto found = ops_of.find(document.get());
        if (!isModelText(entry)) {
            if (found != ops_of.end()) {
                const ReplaceOp& first = found->second->front();
                throw std::invalid_argument(what + ": the edit at " +
                                            placeText(first.source_id, first.from_line, first.from_column) +
                                            ", which would write " + first.new_content +
                                            ", cannot be checked: the document was not read from model text");
            }
            continue;
        }
        Text edited;
        edited.text = entry.source;
        edited.ns = document->getNamespace();
        before[i] = edited;
        if (found != ops_of.end()) {
            edited.text = applied(entry.source, *found->second);
            for (const ReplaceOp& op : *found->second) {
                ops_by_source[op.source_id].add(op);
                ops_of_entry[i].add(op);
            }
        }
        if (relocation.leaving_model && relocation.leaving_model->getOwningDocument() == document) {
            const auto& members = document->getMembers();
            const auto at = std::find(members.begin(), members.end(), NodePtr(relocation.leaving_model));
            const bool alone = std::none_of(members.begin(), members.end(), [&](const NodePtr& member) {
                return member && member != NodePtr(relocation.leaving_model) && !member->isImport();
            });
            if (alone || at == members.end()) {
                edited.ns = relocation.leaving_namespace;
            } else {
                edited.splits = true;
                edited.leaving_ns = relocation.leaving_namespace;
                edited.leaving_index = static_cast<std::size_t>(at - members.begin());
                edited.first_line = firstLineOf(*at);
                edited.last_line = static_cast<std::uint64_t>(-1);
                for (auto next = at + 1; next != members.end(); ++next) {
                    const std::uint64_t line = *next ? firstLineOf(*next) : 0;
                    if (line > edited.first_line) {
                        edited.last_line = line;
                        break;
                    }
                }
            }
        } else if (relocation.document_namespace) {
            if (auto ns = relocation.document_namespace(document)) edited.ns = std::move(*ns);
        }
        // Documents that move change what they see and who sees them, edits or not.
        changes = changes || edited.splits || edited.ns != document->getNamespace();
        after[i] = std::move(edited);
    }
    if (!changes) return;

    // The same edits of the same analysis get the same answer.
    std::string edits_key = touched + '\n';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!after[i] || (after[i]->text == before[i]->text && after[i]->ns == before[i]->ns && !after[i]->splits)) {
            continue;
        }
        const Text& text = *after[i];
        edits_key += std::to_string(i) + '\n' + Utils::join(text.ns, ".", 0) + '\n' + text.text + '\n';
        if (text.splits) {
            edits_key += std::to_string(text.first_line) + ' ' + std::to_string(text.last_line) + ' ' +
                         std::to_string(text.leaving_index) + ' ' + Utils::join(text.leaving_ns, ".", 0) + '\n';
        }
    }
    std::string reason;
    {
        const std::lock_guard<std::mutex> lock(verdict_mutex);
        // The stamps are checked without listing a folder again: the
        // answer holds while no file read changed and no folder listed
        // gained or lost an entry.
        if (last_verdict.analysis.lock() == analysis && last_verdict.edits == edits_key &&
            unchanged(last_verdict.disk, last_verdict.folders)) {
            reason = last_verdict.reason;
            edits_key.clear();
        }
    }
    if (!edits_key.empty()) {
        // The files read from disk: the configurations on the searched paths
        // and the model files of the folders on the search paths that no
        // configuration names, which the loader reads in the empty namespace
        // and whose references any edit may change.
        const std::vector<std::string> searched = searchedPaths(entries, analysis->searchPaths());
        const std::vector<std::filesystem::path> configurations = Bundle::FindBundle::bundleConfigFiles(searched);
        std::vector<std::filesystem::path> folders(searched.begin(), searched.end());
        for (const std::filesystem::path& file : configurations) folders.push_back(file.parent_path());
        const std::vector<std::filesystem::path> outside = unconfiguredFiles(analysis->searchPaths(), entries, folders);
        std::vector<DiskStamp> disk;
        disk.reserve(folders.size() + configurations.size() + outside.size() + entries.size());
        for (const std::filesystem::path& folder : folders) disk.push_back(stampOf(folder, true));
        for (const std::filesystem::path& file : configurations) disk.push_back(stampOf(file, false));
        for (const std::filesystem::path& file : outside) disk.push_back(stampOf(file, false));
        for (const auto& entry : entries) {
            if (entry->path.extension() == ".kelvo") disk.push_back(stampOf(entry->path, false));
        }
        const BundleDependencies dependencies(entries, configurations);
        // The model files outside every bundle that the analysis did not
        // read stand in both worlds as they are.
        std::vector<std::shared_ptr<DocumentContext>> judged = entries;
        Bundle::BundleConfig outside_bundle;
        outside_bundle.name = "<outside>";
        for (const auto& entry : entries) {
            if (entry->bundle.config_file_path.empty() && entry->document && entry->document->getNamespace().empty()) {
                outside_bundle = entry->bundle;
                break;
            }
        }
        for (const std::filesystem::path& file : outside) {
            std::string why;
            std::optional<std::string> text = Utils::tryReadFile(file, why);
            if (!text) continue;
            if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
            Text unedited;
            unedited.text = *text;
            before.push_back(unedited);
            after.push_back(unedited);
            judged.push_back(std::make_shared<DocumentContext>(std::move(*text), file, outside_bundle));
        }
        reason = changeOfMeaning(judged, before, after, ops_by_source, ops_of_entry, touched, dependencies);
        if (reason.empty()) {
            reason = changeOfMeaningAsLoaded(judged, before, after, ops_by_source, ops_of_entry, touched, dependencies);
        }
        const std::lock_guard<std::mutex> lock(verdict_mutex);
        last_verdict = Verdict{analysis, std::move(edits_key), std::move(disk), folders.size(), reason};
    }
    if (!reason.empty()) throw std::invalid_argument(what + ": " + reason);
}

}  // namespace Kelvo::Refactor
