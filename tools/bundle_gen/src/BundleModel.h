#pragma once

#include <kelvo/Node.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kelvo::BundleGen {

// A failure that stops generation: bad model text, an unknown type, a name
// that cannot become C++. The message names the file and the line.
class GenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelInfo;

// The declared type of a field, a parameter or a result.
struct TypeRef {
    enum class Kind { Real, Int, Bool, String, Model, Trait };
    Kind kind = Kind::Real;
    bool array = false;
    const ModelInfo* model = nullptr;  // Model and Trait only

    bool isObject() const { return kind == Kind::Model || kind == Kind::Trait; }
};

struct FieldInfo {
    std::string name;
    TypeRef type;
    // A `becomes` line: the storage stays in `storage_owner` with `storage_type`,
    // this class reads and writes it through the narrower `type`.
    bool narrowed = false;
    const ModelInfo* storage_owner = nullptr;
    TypeRef storage_type;
    int line = 0;
    // The C++ literal of the declared default, for a scalar field of a class
    // whose constructor stores its defaults; empty otherwise.
    std::string constructor_literal;
};

struct ParamInfo {
    std::string name;
    TypeRef type;
};

struct MethodInfo {
    std::string name;
    bool is_static = false;
    std::vector<ParamInfo> params;
    std::optional<TypeRef> result;
};

struct ModelInfo {
    std::string bundle;               // Math
    std::vector<std::string> groups;  // namespace below the bundle: Bodies
    std::string name;                 // RigidBody
    std::string source_file;          // path relative to the bundle directory
    bool is_trait = false;
    bool own = false;  // declared by the bundle being generated (not a dependency)

    const ModelInfo* base = nullptr;
    std::vector<const ModelInfo*> traits;
    std::vector<FieldInfo> fields;  // in declaration order, narrowed ones included
    std::vector<MethodInfo> methods;

    // From the bundle's side table.
    std::vector<std::string> native_class_lines;
    std::vector<std::string> native_namespace_lines;
    bool hand_written_init = false;
    // The class defines its own triggerOnInit instead of the generated one.
    bool hand_written_trigger = false;
    // The constructor stores the declared defaults of the scalar fields (a
    // class of constants); other classes start their scalars at zero.
    bool constructor_defaults = false;
    // A trait without a proxy class and list class of its own: Python sees the
    // object that implements it.
    bool no_proxy = false;

    // Syntax this model came from.
    ModelDeclPtr decl;
    DocPtr document;

    // Kelvo::Math::Vec3
    std::string qualifiedName() const;
    // Kelvo::Math (the C++ namespace holding the class)
    std::string cppNamespace() const;
    // kelvo/Math/Vec3.h
    std::string headerPath() const;
    // Vec3, Bodies_RigidBody
    std::string pythonName() const;
    // Math_Vec3_Vector, Physics3D_Bodies_RigidBody_Vector
    std::string pythonListName() const;
    // Every segment of the model's namespace, bundle first.
    std::vector<std::string> namespaceSegments() const;
};

struct BundleSource {
    std::string name;
    std::filesystem::path dir;
    bool own = false;
};

// All models of the bundle being generated and of its dependencies, with
// every type path resolved.
class BundleModel {
public:
    // Parses every model file of every bundle (each `config.kelvo` excepted),
    // reads the side table `native.txt` of the own bundle and resolves bases,
    // traits, fields and methods.
    static BundleModel load(const std::vector<BundleSource>& bundles);

    const std::vector<std::unique_ptr<ModelInfo>>& models() const { return all; }
    std::vector<const ModelInfo*> ownModels() const;
    // Own model files (relative paths) in sorted order, also those without models.
    const std::vector<std::string>& ownFiles() const { return own_files; }
    const std::string& ownBundle() const { return own_bundle; }

    // Every field of `model`, inherited ones included, each name once (the
    // most derived declaration wins), sorted by byte order of the names.
    static std::vector<const FieldInfo*> allFieldsSorted(const ModelInfo& model);

private:
    void readModelFiles(const BundleSource& bundle);
    void readSideTable(const std::filesystem::path& file);
    void resolve();
    void resolveModel(ModelInfo& model, std::vector<ModelInfo*>& in_progress);
    // The steps of resolving one model: its base (resolved first), its traits,
    // each field and method it declares, and operation names that no field takes.
    void resolveBase(ModelInfo& model, std::vector<ModelInfo*>& in_progress);
    void resolveTraits(ModelInfo& model) const;
    void resolveField(ModelInfo& model, const VarAssignPtr& line, std::unordered_set<std::string>& field_names) const;
    void resolveMethod(ModelInfo& model, MethodDeclaration& method) const;
    static void checkOperationNames(const ModelInfo& model, const std::unordered_set<std::string>& field_names);
    TypeRef resolveType(const ModelInfo& where, const TokenVector& path, int line) const;
    const ModelInfo* resolveModelPath(const ModelInfo& where, const std::string& dotted) const;
    ModelInfo* findOwn(const std::string& name);

    std::vector<std::unique_ptr<ModelInfo>> all;
    std::vector<std::string> own_files;
    std::string own_bundle;
    std::map<const ModelInfo*, bool> resolved;
};

// Throws GenError when `name` cannot be used as a C++ identifier (a keyword).
void checkCppIdentifier(const std::string& name, const std::string& what, const ModelInfo& model);

}  // namespace Kelvo::BundleGen
