/*
 * Defines language errors as values handed around through shared pointers, not exceptions. A host
 * renders them with an ErrorVisitor: each class's accept chooses the visit overload that matches
 * it. StringParameterError and CycleFoundError add text to the position and code kept in Error.
 * The named classes below all derive from StringParameterError, and their one string means
 * something different in each. ErrorCodes.def is expanded twice, once into a named constant per
 * code and once into a table that describes every code.
 */
#pragma once

#include <kelvo/Position.h>
#include <kelvo/Token.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// These forward declarations let ErrorVisitor name the concrete classes in its overloads before
// they are defined.
class Error;
class CycleFoundError;
class StringParameterError;

// Hosts render or sort errors with their own visitor; the system ships none.
class ErrorVisitor {
public:
    // The named classes declare no accept of their own, so visiting any of them runs
    // StringParameterError's override and reaches the StringParameterError overload, not one per
    // class.
    virtual std::string visit(const Error& error) = 0;
    virtual std::string visit(const CycleFoundError& error) = 0;
    virtual std::string visit(const StringParameterError& error) = 0;
    virtual ~ErrorVisitor() = default;
};

// A language error: a value reported into an ErrorReporter, never thrown.
// An error knows the shared pointer that holds it, so that what a visitor is
// handed (a reference) can be kept as long as the one who keeps it wants.
class Error : public std::enable_shared_from_this<Error> {
public:
    // shared_from_this only works on an object that a shared_ptr already owns, so build errors
    // through create rather than constructing them directly.
    Error(error_code_t error_code, line_t line, col_t column, std::string source_id);
    virtual std::string accept(ErrorVisitor& visitor);
    virtual ~Error() = default;

    static std::shared_ptr<Error> create(error_code_t error_code, line_t line, col_t column,
                                         const std::string& source_id);

    error_code_t getErrorCode() const { return error_code; }
    line_t getLine() const { return line; }
    col_t getColumn() const { return column; }
    std::string getSourceId() const { return source_id; }

protected:
    // These are protected so that subclasses can build their getters and payloads on them. Each
    // getter returns a copy.
    error_code_t error_code;
    line_t line;
    col_t column;
    std::string source_id;
};

// The single string parameter holds what the subclass names: a type path, a variable declaration
// path, a cycle, a model name and so on. Its getters only rename access to it.
class StringParameterError : public Error {
public:
    StringParameterError(error_code_t error_code, line_t line, col_t column, std::string source_id,
                         std::string string_parameter);
    std::string accept(ErrorVisitor& visitor) override;

    static std::shared_ptr<StringParameterError> create(error_code_t error_code, line_t line, col_t column,
                                                        const std::string& source_id,
                                                        const std::string& string_parameter);

    std::string getStringParameter() const { return string_parameter; }

protected:
    std::string string_parameter;
};

// Unlike its siblings, this takes no error code from the caller. It keeps the model name and the
// cycle in two fields of its own, not in a string parameter.
class CycleFoundError : public Error {
public:
    // The cycle's nodes arrive as one string that is already formatted; the class keeps it as it
    // is and does not split it.
    CycleFoundError(line_t line, col_t column, std::string source_id, std::string model_name, std::string cyclic_nodes);
    std::string accept(ErrorVisitor& visitor) override;

    static std::shared_ptr<CycleFoundError> create(line_t line, col_t column, const std::string& source_id,
                                                   const std::string& model_name, const std::string& cyclic_nodes);

    std::string getModelName() const { return model_name; }
    std::string getCyclicNodesAsString() const { return cyclic_nodes; }

protected:
    std::string model_name;
    std::string cyclic_nodes;
};

// Every diagnostic code of the language, from the one table in ErrorCodes.def:
// ErrorCodes::<name> is the number, ErrorCodes::table describes each code.
#ifndef SWIG
enum class ErrorStage { Syntax, Analysis, Evaluation };
// Whether some input makes the code (ErrorCodes.def says why not when not).
enum class ErrorReach { Produced, NeverProduced };

// Each row of ErrorCodes::table describes one entry of ErrorCodes.def, in the order of that file.
struct ErrorCodeInfo {
    error_code_t code;
    const char* name;
    ErrorStage stage;
    const char* carrier;  // the error class that carries the code
    ErrorReach reach;
    const char* meaning;
};

namespace ErrorCodes {
// First expansion: each entry becomes a constexpr constant named after the entry, holding its
// code. The other columns are dropped here.
#define KELVO_ERROR_CODE(name, code, stage, carrier, reach, meaning) inline constexpr error_code_t name = code;
#include <kelvo/ErrorCodes.def>

// Second expansion: name and carrier are stringized, while stage and reach are pasted after
// ErrorStage:: and ErrorReach::. Each entry must therefore use an enumerator name of those enums,
// or the table fails to compile.
inline constexpr ErrorCodeInfo table[] = {
#define KELVO_ERROR_CODE(name, code, stage, carrier, reach, meaning) \
    {code, #name, ErrorStage::stage, #carrier, ErrorReach::reach, meaning},
#include <kelvo/ErrorCodes.def>
};
}  // namespace ErrorCodes
#endif

// The named error classes: each fixes its code (ErrorCodes) in its create.
class TypeNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    // This overload takes no line or column. Any position the error reports can only come from the
    // tokens in type_segments.
    static std::shared_ptr<TypeNotFound> create(const TokenVector& type_segments, const std::string& source_id);
    // `note` follows the path in the text, when the path names a type that
    // cannot stand there.
    static std::shared_ptr<TypeNotFound> create(const TokenVector& type_segments, const std::string& source_id,
                                                const std::string& note);
    // The segments come back as the single stored string, not as tokens.
    std::string getTypeSegments() const { return string_parameter; }
};

class VariableNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<VariableNotFound> create(line_t line, col_t column, const std::string& source_id,
                                                    const std::string& name);
};

class MethodNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    // method_path is passed separately from the token, so the text reported can differ from the
    // token's own spelling.
    static std::shared_ptr<MethodNotFound> create(const Token& name_token, const std::string& method_path,
                                                  const std::string& source_id);
};

class MemberNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<MemberNotFound> create(const Token& member_token, const std::string& source_id);
};

class SymbolAlreadyDefined : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<SymbolAlreadyDefined> create(line_t line, col_t column, const std::string& source_id,
                                                        const std::string& name);
};

class SymbolAlreadyAssigned : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<SymbolAlreadyAssigned> create(const Token& identifier, const std::string& source_id);
};

class ExpectedTrait : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<ExpectedTrait> create(const TokenVector& segments, const std::string& source_id);
};

class ReferencesAreReadOnly : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    // source_id comes after the reference here, unlike most siblings where it comes before the
    // name. Both are std::string, so swapping them still compiles.
    static std::shared_ptr<ReferencesAreReadOnly> create(line_t line, col_t column, const std::string& reference,
                                                         const std::string& source_id);
};

class NoPluginForImportedFile : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<NoPluginForImportedFile> create(line_t line, col_t column, const std::string& source_id,
                                                           const std::string& name);
};

class ImportedFileNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<ImportedFileNotFound> create(line_t line, col_t column, const std::string& source_id,
                                                        const std::string& name);
};

class MissingAssignmentError : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<MissingAssignmentError> create(line_t line, col_t column, const std::string& source_id,
                                                          const std::string& var_decl_path);
    // This returns the stored string parameter, the var_decl_path given to create.
    std::string getVarDeclarationPath() const { return string_parameter; }
};

class CircularDependency : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<CircularDependency> create(line_t line, col_t column, const std::string& source_id,
                                                      const std::string& cyclic_nodes);
    // This class keeps the cycle in the string parameter, while CycleFoundError keeps its own
    // field. Code that handles both must read each through its own getter.
    std::string getCycleAsString() const { return string_parameter; }
};

class ModelDeclarationNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<ModelDeclarationNotFound> create(line_t line, col_t column, const std::string& source_id,
                                                            const std::string& model_name);
    // This returns the string parameter, unlike CycleFoundError::getModelName, which reads a field
    // of its own.
    std::string getModelName() const { return string_parameter; }
};

class FileNotFound : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    static std::shared_ptr<FileNotFound> create(line_t line, col_t column, const std::string& source_id,
                                                const std::string& name);
};

class ModelNotInitializable : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    // The model name comes before source_id here, the reverse of ModelDeclarationNotFound::create.
    // Both are strings, so the compiler will not catch a swap.
    static std::shared_ptr<ModelNotInitializable> create(line_t line, col_t column, const std::string& model_name,
                                                         const std::string& source_id);
};

class DependencyNotSatisfied : public StringParameterError {
public:
    using StringParameterError::StringParameterError;
    // As in ReferencesAreReadOnly, the dependency text comes before source_id.
    static std::shared_ptr<DependencyNotSatisfied> create(line_t line, col_t column, const std::string& dependency,
                                                          const std::string& source_id);
};

using ErrorPtr = std::shared_ptr<Error>;
using Errors = std::vector<ErrorPtr>;

}  // namespace Kelvo
