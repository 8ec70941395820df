/*
 * Loads the model files of one or more bundles into ModelInfo records and resolves them into what
 * a code generator needs: namespaces, header and Python names, bases, traits, fields with their
 * types, and operations. BundleModel::load reads every bundle's .kelvo files first, then the
 * native.txt side table of each own bundle, and only then resolves, so side-table flags such as
 * constructor_defaults are set before fields are read. Resolution handles a model's base before
 * its own members, since the narrowing and redeclaration checks read the base's resolved fields.
 * Problems are reported by throwing GenError, most with a bundle/file:line position.
 */
#include "BundleModel.h"

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parameter.h>
#include <kelvo/Parser.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace Kelvo::BundleGen {

namespace {

// Puts the separator between neighbours only; no parts give an empty string, and one part comes
// back as is.
std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Positions read bundle/file:line, for example Geo/shapes/Circle.kelvo:12 for bundle Geo.
std::string where(const ModelInfo& model, int line) {
    return fmt::format("{}/{}:{}", model.bundle, model.source_file, line);
}

// Strips spaces, tabs, carriage returns and newlines at both ends, and text made only of these
// gives an empty string. Stripping the carriage return lets side-table lines with CRLF endings
// compare cleanly.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Built once on first use and shared by every later call; names in it are refused for models,
// fields, operations and parameters.
const std::set<std::string>& cppKeywords() {
    static const std::set<std::string> words = {
        "alignas",     "alignof",   "and",        "and_eq",    "asm",      "auto",         "bitand",
        "bitor",       "bool",      "break",      "case",      "catch",    "char",         "char8_t",
        "char16_t",    "char32_t",  "class",      "compl",     "concept",  "const",        "consteval",
        "constexpr",   "constinit", "const_cast", "continue",  "co_await", "co_return",    "co_yield",
        "decltype",    "default",   "delete",     "do",        "double",   "dynamic_cast", "else",
        "enum",        "explicit",  "export",     "extern",    "false",    "float",        "for",
        "friend",      "goto",      "if",         "inline",    "int",      "long",         "mutable",
        "namespace",   "new",       "noexcept",   "not",       "not_eq",   "nullptr",      "operator",
        "or",          "or_eq",     "private",    "protected", "public",   "register",     "reinterpret_cast",
        "requires",    "return",    "short",      "signed",    "sizeof",   "static",       "static_assert",
        "static_cast", "struct",    "switch",     "template",  "this",     "thread_local", "throw",
        "true",        "try",       "typedef",    "typeid",    "typename", "union",        "unsigned",
        "using",       "virtual",   "void",       "volatile",  "wchar_t",  "while",        "xor",
        "xor_eq"};
    return words;
}

// The C++ literal of a field's declared default, which must be a literal of the
// field's kind; a field without a default starts at zero.
std::string constructorLiteral(const ModelInfo& model, const FieldInfo& field, const VarAssignPtr& line) {
    // A declaration without a value yields an empty literal.
    const ExprPtr value = line->getValue();
    if (!value) return {};
    const ConstantPtr constant = value->asConstant();
    // Anything but a single constant, such as an expression, gives Token::None and so falls
    // through to the error below.
    const Token token = constant ? constant->getToken() : Token::None();
    switch (field.type.kind) {
        case TypeRef::Kind::Int:
            // Only plain digits pass, so 42 is kept while a sign, point or exponent in the lexeme
            // is refused.
            if (token.type == TokenType::Number && token.lexeme.find_first_not_of("0123456789") == std::string::npos) {
                return token.lexeme;
            }
            break;
        case TypeRef::Kind::Real:
            if (token.type == TokenType::Number) {
                // A Real needs a floating literal in C++: 3 becomes 3.0, while 2.5 and 1e3 already
                // hold a point or exponent and stay as they are.
                return token.lexeme.find_first_of(".eE") == std::string::npos ? token.lexeme + ".0" : token.lexeme;
            }
            break;
        case TypeRef::Kind::Bool:
            if (token.type == TokenType::True) return "true";
            if (token.type == TokenType::False) return "false";
            break;
        case TypeRef::Kind::String:
            if (token.type == TokenType::String) {
                // Quotes and backslashes of the decoded text are escaped; text holding a newline
                // is refused, since the literal is written on one line without escaping it.
                std::string text = Token::extractString(token);
                std::string escaped;
                for (char c : text) {
                    if (c == '"' || c == '\\') escaped += '\\';
                    escaped += c;
                }
                if (escaped.find('\n') == std::string::npos) return "\"" + escaped + "\"";
            }
            break;
        default: break;
    }
    throw GenError(fmt::format("{}: the default of {} must be a literal of its kind for the constructor to store it",
                               where(model, field.line), field.name));
}

}  // namespace

void checkCppIdentifier(const std::string& name, const std::string& what, const ModelInfo& model) {
    if (name.empty() || cppKeywords().count(name)) {
        throw GenError(fmt::format("{}: {} \"{}\" of {} cannot be a C++ name", where(model, 0), what, name,
                                   model.qualifiedName()));
    }
}

// The bundle comes first, then the directory groups of the source file.
std::vector<std::string> ModelInfo::namespaceSegments() const {
    std::vector<std::string> segments{bundle};
    segments.insert(segments.end(), groups.begin(), groups.end());
    return segments;
}

// For bundle Geo and groups {shapes} this gives Kelvo::Geo::shapes, and qualifiedName appends
// ::Circle.
std::string ModelInfo::cppNamespace() const { return "Kelvo::" + join(namespaceSegments(), "::"); }

std::string ModelInfo::qualifiedName() const { return cppNamespace() + "::" + name; }

// Uses the same segments as the namespace, but as directories, for example
// kelvo/Geo/shapes/Circle.h.
std::string ModelInfo::headerPath() const { return "kelvo/" + join(namespaceSegments(), "/") + "/" + name + ".h"; }

// Leaves out the bundle: shapes_Circle, or just Circle for a model at the bundle's top.
std::string ModelInfo::pythonName() const {
    if (groups.empty()) return name;
    return join(groups, "_") + "_" + name;
}

// Keeps the bundle: Geo_shapes_Circle_Vector.
std::string ModelInfo::pythonListName() const { return join(namespaceSegments(), "_") + "_" + name + "_Vector"; }

// Returns pointers into all, in its order; they point at the models all owns.
std::vector<const ModelInfo*> BundleModel::ownModels() const {
    std::vector<const ModelInfo*> own;
    for (const auto& model : all) {
        if (model->own) own.push_back(model.get());
    }
    return own;
}

// Every bundle's models are read before any side table, because findOwn must see them. own_bundle
// ends up as the last own bundle listed.
BundleModel BundleModel::load(const std::vector<BundleSource>& bundles) {
    BundleModel result;
    for (const auto& bundle : bundles) {
        if (bundle.own) result.own_bundle = bundle.name;
        result.readModelFiles(bundle);
    }
    for (const auto& bundle : bundles) {
        if (bundle.own && std::filesystem::exists(bundle.dir / "native.txt")) {
            result.readSideTable(bundle.dir / "native.txt");
        }
    }
    // Runs after the side tables so that flags like constructor_defaults are already set when
    // fields are resolved.
    result.resolve();
    return result;
}

void BundleModel::readModelFiles(const BundleSource& bundle) {
    if (!std::filesystem::is_directory(bundle.dir)) {
        throw GenError(fmt::format("bundle directory {} of {} not found", bundle.dir.string(), bundle.name));
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle.dir)) {
        // Only config.kelvo at the bundle's root is skipped; one in a subdirectory is read as a
        // model file.
        if (!entry.is_regular_file() || entry.path().extension() != ".kelvo") continue;
        if (entry.path() == bundle.dir / "config.kelvo") continue;
        files.push_back(entry.path());
    }
    // Directory order differs between file systems; generated code must not.
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        const std::filesystem::path relative = std::filesystem::relative(file, bundle.dir);
        const std::string relative_text = relative.generic_string();
        // Forward slashes on every platform keep source_file and own_files identical wherever the
        // code is generated.
        if (bundle.own) own_files.push_back(relative_text);

        ErrorReporter reporter;
        DocPtr document = Parser::parse(Utils::readFile(file), file.string(), reporter);
        // Any syntax error stops the whole load, and the message lists every error's code and
        // position.
        if (reporter.getErrorCount() != 0) {
            std::string message = fmt::format("{} has syntax errors:", file.string());
            for (const auto& error : reporter.getErrors()) {
                message += fmt::format(" [{} at {}:{}]", error->getErrorCode(), error->getLine(), error->getColumn());
            }
            throw GenError(message);
        }
        std::vector<std::string> groups;
        // Each directory between the bundle root and the file is a group.
        // shapes/round/Circle.kelvo gives groups shapes and round; a file at the root gives none.
        for (const auto& part : relative.parent_path()) {
            if (!part.empty() && part != ".") groups.push_back(part.string());
        }
        // Only model declarations become models; other members and null entries are skipped. One
        // file may yield several models, in declaration order.
        for (const NodePtr& member : document->getMembers()) {
            ModelDeclPtr decl = member ? member->asModelDeclaration() : nullptr;
            if (!decl) continue;
            auto model = std::make_unique<ModelInfo>();
            model->bundle = bundle.name;
            model->groups = groups;
            model->name = decl->getName();
            model->source_file = relative_text;
            model->is_trait = decl->isTrait();
            model->own = bundle.own;
            model->decl = decl;
            model->document = document;
            // Compares against every model read so far, own or not, so no two bundles can declare
            // the same qualified name.
            for (const auto& existing : all) {
                if (existing->qualifiedName() == model->qualifiedName()) {
                    throw GenError(fmt::format("{}: {} is declared twice (also in {}/{})",
                                               where(*model, decl->getNameToken().line), model->qualifiedName(),
                                               existing->bundle, existing->source_file));
                }
            }
            checkCppIdentifier(model->name, "model name", *model);
            all.push_back(std::move(model));
        }
    }
}

// Matches the bare name only, so when own models in different groups share a name, the first in
// all's order is returned.
ModelInfo* BundleModel::findOwn(const std::string& name) {
    for (const auto& model : all) {
        if (model->own && model->name == name) return model.get();
    }
    return nullptr;
}

// One line per fact the model files cannot state:
//   <Class>: <declaration>            emitted inside the class
//   <Class> namespace: <declaration>  emitted after the class, in its namespace
//   <Class> on_init                   the class has a hand-written initialisation
//   <Class> triggerOnInit             the class defines triggerOnInit by hand
//   <Class> constructor_defaults      the constructor stores the declared defaults
//                                     of the class's own scalar fields (literals)
//   <Trait> no_proxy                  the trait has no proxy class and no list
//                                     class: Python gets the implementing object
// Blank lines and lines starting with '#' are comments.
void BundleModel::readSideTable(const std::filesystem::path& file) {
    // number counts lines from 1 for the messages. A line such as "Circle namespace: int area();"
    // splits at its first colon into class Circle, form namespace and declaration int area();, so
    // any later colons stay in the declaration.
    const auto lines = Utils::split(Utils::readFile(file), "\n");
    int number = 0;
    for (const auto& raw : lines) {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        const std::string head = trim(line.substr(0, colon));
        const auto space = head.find_first_of(" \t");
        const std::string class_name = head.substr(0, space);
        const std::string form = space == std::string::npos ? "" : trim(head.substr(space));
        ModelInfo* model = findOwn(class_name);
        if (!model) {
            throw GenError(fmt::format("{}:{}: no model {} in this bundle", file.string(), number, class_name));
        }
        // Without a colon the form is a flag. Three flags apply only to models and no_proxy only
        // to traits; anything else, including a flag on the wrong kind, is an error.
        if (colon == std::string::npos) {
            if (form == "on_init" && !model->is_trait) {
                model->hand_written_init = true;
            } else if (form == "triggerOnInit" && !model->is_trait) {
                model->hand_written_trigger = true;
            } else if (form == "constructor_defaults" && !model->is_trait) {
                model->constructor_defaults = true;
            } else if (form == "no_proxy" && model->is_trait) {
                model->no_proxy = true;
            } else {
                throw GenError(
                    fmt::format("{}:{}: expected \"{} on_init\", \"{} triggerOnInit\", "
                                "\"{} constructor_defaults\", \"<trait> no_proxy\" or a declaration after ':'",
                                file.string(), number, class_name, class_name, class_name));
            }
            continue;
        }
        const std::string declaration = trim(line.substr(colon + 1));
        if (declaration.empty()) {
            throw GenError(fmt::format("{}:{}: empty declaration", file.string(), number));
        }
        // Declarations keep the order of the file and go inside the class when no form is given.
        if (form.empty()) {
            model->native_class_lines.push_back(declaration);
        } else if (form == "namespace") {
            model->native_namespace_lines.push_back(declaration);
        } else {
            throw GenError(fmt::format("{}:{}: unknown form \"{}\"", file.string(), number, form));
        }
    }
}

const ModelInfo* BundleModel::resolveModelPath(const ModelInfo& where_from, const std::string& dotted) const {
    // A path names a model by its name below any namespace prefix that the
    // two namespaces share; the model nearest to the writer wins.
    const auto target = where_from.namespaceSegments();
    const ModelInfo* best = nullptr;
    std::size_t best_shared = 0;
    for (const auto& model : all) {
        const auto source = model->namespaceSegments();
        const std::size_t shared = Utils::commonLeadingCount(target, source);
        bool visible = false;
        // i drops the first i segments of the candidate's namespace, never more than the shared
        // prefix. With shared at 2, model Circle in Geo.shapes.round is found as
        // Geo.shapes.round.Circle, shapes.round.Circle or round.Circle.
        for (std::size_t i = 0; i <= shared && !visible; ++i) {
            std::vector<std::string> key(source.begin() + static_cast<std::ptrdiff_t>(i), source.end());
            key.push_back(model->name);
            visible = join(key, ".") == dotted;
        }
        // A larger shared prefix wins; on a tie, the model earlier in all stays.
        if (visible && (!best || shared > best_shared)) {
            best = model.get();
            best_shared = shared;
        }
    }
    return best;
}

TypeRef BundleModel::resolveType(const ModelInfo& model, const TokenVector& path, int line) const {
    TypeRef type;
    TokenVector segments = path;
    // A trailing bracket pair marks a list: the last two tokens are dropped, and the rest name the
    // element type.
    if (segments.size() >= 2 && segments.back().type == TokenType::RightBracket) {
        type.array = true;
        segments.resize(segments.size() - 2);
    }
    if (segments.empty()) throw GenError(fmt::format("{}: empty type", where(model, line)));
    // A single segment naming Real, Int, Bool or String is taken as the primitive, even where a
    // model has that name.
    if (segments.size() == 1) {
        static const std::map<std::string, TypeRef::Kind> primitives = {{"Real", TypeRef::Kind::Real},
                                                                        {"Int", TypeRef::Kind::Int},
                                                                        {"Bool", TypeRef::Kind::Bool},
                                                                        {"String", TypeRef::Kind::String}};
        const auto found = primitives.find(segments[0].lexeme);
        if (found != primitives.end()) {
            type.kind = found->second;
            return type;
        }
    }
    const std::string dotted = Node::segmentsAsString(segments);
    const ModelInfo* target = resolveModelPath(model, dotted);
    if (!target) {
        throw GenError(fmt::format("{}: type {} not found from {}", where(model, line), dotted, model.qualifiedName()));
    }
    // The list flag set above is kept; kind and model come from the resolved declaration.
    type.kind = target->is_trait ? TypeRef::Kind::Trait : TypeRef::Kind::Model;
    type.model = target;
    return type;
}

void BundleModel::resolve() {
    std::vector<ModelInfo*> in_progress;
    // resolved keeps a model from being done twice when an earlier model already reached it as a
    // base.
    for (auto& model : all) resolveModel(*model, in_progress);
}

void BundleModel::resolveModel(ModelInfo& model, std::vector<ModelInfo*>& in_progress) {
    if (resolved[&model]) return;
    // A model already on the in_progress stack has been reached again through its own base chain,
    // as in A extends B extends A.
    if (std::find(in_progress.begin(), in_progress.end(), &model) != in_progress.end()) {
        throw GenError(
            fmt::format("{}: {} extends itself", where(model, model.decl->getNameToken().line), model.qualifiedName()));
    }
    in_progress.push_back(&model);
    // The base comes first: findInheritedField reads the base's fields, which are filled in only
    // once the base has been resolved.
    resolveBase(model, in_progress);
    resolveTraits(model);
    // Holds the names declared in this model only, for the duplicate check and the operation-name
    // check; inherited names are checked through findInheritedField.
    std::unordered_set<std::string> field_names;
    for (const NodePtr& member : model.decl->getMembers()) {
        if (!member) continue;
        if (VarAssignPtr line = member->asVarAssignment()) {
            resolveField(model, line, field_names);
        } else if (MethodDeclPtr method = member->asMethodDeclaration()) {
            resolveMethod(model, *method);
        }
    }
    checkOperationNames(model, field_names);
    in_progress.pop_back();
    // Marked only after all members are done, so a throw leaves the model unmarked.
    resolved[&model] = true;
}

namespace {

int declarationLine(const ModelInfo& model) { return static_cast<int>(model.decl->getNameToken().line); }

// The nearest base's field called `name`, and that base; empty when no base
// declares one.
const FieldInfo* findInheritedField(const ModelInfo& model, const std::string& name,
                                    const ModelInfo** inherited_owner) {
    // Nearest base first, so a field narrowed in a middle base is found before its first
    // declaration.
    for (const ModelInfo* base = model.base; base; base = base->base) {
        for (const auto& candidate : base->fields) {
            if (candidate.name == name) {
                *inherited_owner = base;
                return &candidate;
            }
        }
    }
    return nullptr;
}

// A `becomes` line: the field keeps the storage of the inherited field it
// narrows.
void narrowInheritedField(const ModelInfo& model, FieldInfo& field, const VarAssignPtr& line) {
    const ModelInfo* inherited_owner = nullptr;
    const FieldInfo* inherited = findInheritedField(model, field.name, &inherited_owner);
    if (!inherited) {
        throw GenError(fmt::format("{}: {} becomes {} but no base declares it", where(model, field.line), field.name,
                                   Node::segmentsAsString(line->getTypeSegments())));
    }
    // An object field narrows to a narrower class, a list of objects to a
    // list of a narrower class; nothing else can be narrowed.
    if (!field.type.isObject() || !inherited->type.isObject() || field.type.array != inherited->type.array) {
        throw GenError(fmt::format("{}: only an object field, or a list of objects, can be narrowed ({})",
                                   where(model, field.line), field.name));
    }
    field.narrowed = true;
    // Storage follows back to the field's first declaration. If A has part of type Thing, B
    // narrows it to Wheel and C narrows it to FrontWheel, then C's field keeps A as storage_owner
    // and Thing as storage_type.
    field.storage_owner = inherited->narrowed ? inherited->storage_owner : inherited_owner;
    field.storage_type = inherited->narrowed ? inherited->storage_type : inherited->type;
}

}  // namespace

void BundleModel::resolveBase(ModelInfo& model, std::vector<ModelInfo*>& in_progress) {
    // A model without extends leaves its base field untouched.
    if (model.decl->getExtendsSegments().empty()) return;
    const int decl_line = declarationLine(model);
    if (model.decl->isExternal()) {
        throw GenError(fmt::format("{}: an external base cannot have a native class", where(model, decl_line)));
    }
    TypeRef base = resolveType(model, model.decl->getExtendsSegments(), decl_line);
    if (base.array) throw GenError(fmt::format("{}: a model cannot extend an array", where(model, decl_line)));
    // Resolving the base here also catches cycles through in_progress.
    auto* base_model = const_cast<ModelInfo*>(base.model);
    resolveModel(*base_model, in_progress);
    // Traits may extend only traits, and models only models.
    if (base_model->is_trait != model.is_trait) {
        throw GenError(fmt::format("{}: {} cannot extend {}", where(model, decl_line), model.qualifiedName(),
                                   base_model->qualifiedName()));
    }
    model.base = base_model;
}

void BundleModel::resolveTraits(ModelInfo& model) const {
    const int decl_line = declarationLine(model);
    for (const TraitImplPtr& trait : model.decl->getTraits()) {
        TypeRef type = resolveType(model, trait->getSegments(), decl_line);
        if (type.kind != TypeRef::Kind::Trait || type.array) {
            throw GenError(fmt::format("{}: {} is not a trait", where(model, decl_line),
                                       Node::segmentsAsString(trait->getSegments())));
        }
        // A trait listed twice is kept once, in the order of first mention.
        if (std::find(model.traits.begin(), model.traits.end(), type.model) == model.traits.end()) {
            model.traits.push_back(type.model);
        }
    }
}

void BundleModel::resolveField(ModelInfo& model, const VarAssignPtr& line,
                               std::unordered_set<std::string>& field_names) const {
    const Token op = line->getOperatorToken();
    if (op.type != TokenType::Is && op.type != TokenType::Becomes) return;  // a value for a field
    if (line->getSegments().size() != 1) return;                            // a value deeper in a member
    const int at = static_cast<int>(op.line);
    FieldInfo field;
    field.name = line->getSegments()[0].lexeme;
    field.line = at;
    field.type = resolveType(model, line->getTypeSegments(), at);
    checkCppIdentifier(field.name, "field", model);
    // A second is or becomes of the same name in this model is an error.
    if (!field_names.insert(field.name).second) {
        throw GenError(fmt::format("{}: field {} declared twice", where(model, at), field.name));
    }
    if (op.type == TokenType::Becomes) {
        narrowInheritedField(model, field, line);
    } else if (const ModelInfo* inherited_owner = nullptr; findInheritedField(model, field.name, &inherited_owner)) {
        throw GenError(fmt::format("{}: {} redeclares inherited field {}; use becomes", where(model, at),
                                   model.qualifiedName(), field.name));
    }
    // Literals are made only where the side table asked for them and the field is a scalar
    // declared here; object, list and narrowed fields are skipped.
    if (model.constructor_defaults && !field.narrowed && !field.type.isObject() && !field.type.array) {
        field.constructor_literal = constructorLiteral(model, field, line);
    }
    model.fields.push_back(std::move(field));
}

void BundleModel::resolveMethod(ModelInfo& model, MethodDeclaration& method) const {
    MethodInfo info;
    info.name = method.getName();
    info.is_static = method.isStatic();
    const int at = static_cast<int>(method.getNameToken().line);
    checkCppIdentifier(info.name, "operation", model);
    // Each parameter type is resolved with the method's name line as its position.
    for (const ParamPtr& param : method.getParameters()) {
        ParamInfo param_info;
        param_info.name = param->getName();
        checkCppIdentifier(param_info.name, "parameter", model);
        param_info.type = resolveType(model, param->getTypeSegments(), at);
        info.params.push_back(std::move(param_info));
    }
    // Without a return type, result keeps its default value.
    if (!method.getReturnTypeSegments().empty()) {
        info.result = resolveType(model, method.getReturnTypeSegments(), at);
    }
    model.methods.push_back(std::move(info));
}

void BundleModel::checkOperationNames(const ModelInfo& model, const std::unordered_set<std::string>& field_names) {
    for (const auto& method : model.methods) {
        // Only this model's own field names are checked, not inherited ones.
        if (field_names.count(method.name)) {
            throw GenError(fmt::format("{}: operation {} has the name of a field", where(model, declarationLine(model)),
                                       method.name));
        }
    }
}

std::vector<const FieldInfo*> BundleModel::allFieldsSorted(const ModelInfo& model) {
    std::map<std::string, const FieldInfo*> by_name;
    for (const ModelInfo* current = &model; current; current = current->base) {
        // emplace leaves an existing key alone, so walking from the model down to its bases lets a
        // derived or narrowing field hide the base's field of the same name.
        for (const auto& field : current->fields) by_name.emplace(field.name, &field);  // derived first wins
    }
    std::vector<const FieldInfo*> sorted;
    // std::map yields name order: base fields b and a with derived fields c and a give a from the
    // derived model, b from the base, then c.
    for (const auto& [name, field] : by_name) sorted.push_back(field);
    return sorted;
}

}  // namespace Kelvo::BundleGen
