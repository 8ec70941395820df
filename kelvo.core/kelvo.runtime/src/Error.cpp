/*
 * Builds the compiler's error values: each one carries an error code, the line and column it
 * points at and the id of its source, and most also carry one text that names what went wrong.
 * Every type has a static create that returns it in a shared pointer; callers use these, not the
 * constructors. Errors found on a path of tokens take their position from the path's first token
 * and their text from its lexemes. accept hands the error to an ErrorVisitor, whose visit overload
 * for the error's own class returns the string.
 */
#include <kelvo/Error.h>

#include <utility>

namespace Kelvo {

namespace {
// A dotted path from its identifier tokens.
std::string joinLexemes(const TokenVector& segments) {
    std::string joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A dot goes before every segment but the first: tokens `a`, `b`, `c` give "a.b.c", and an
        // empty vector gives an empty string. Brackets are joined like any other token.
        if (i != 0) joined += '.';
        joined += segments[i].lexeme;
    }
    return joined;
}

// A type path as it is written: the element type of an array type (`Wheel` of
// `Wheel[]`) is named without its brackets.
std::string typeName(const TokenVector& segments) {
    std::string joined;
    for (const Token& segment : segments) {
        // Everything from the first bracket on is dropped, so `Wheel`, `[`, `]` give "Wheel" and
        // `Car`, `Wheel`, `[`, `]` give "Car.Wheel".
        if (segment.type == TokenType::LeftBracket || segment.type == TokenType::RightBracket) break;
        // Whether a dot is needed depends on the text built so far, not on the index.
        if (!joined.empty()) joined += '.';
        joined += segment.lexeme;
    }
    return joined;
}

// Callers always pass a path; an empty one is positioned at 0:0.
line_t firstLine(const TokenVector& segments) { return segments.empty() ? 0 : segments.front().line; }
col_t firstColumn(const TokenVector& segments) { return segments.empty() ? 0 : segments.front().column; }

// Every type built here needs a constructor taking code, line, column, source id and parameter in
// this order. Some create functions take the parameter before the source id and put them back in
// this order when they call it.
template <class T>
std::shared_ptr<T> make(error_code_t code, line_t line, col_t column, const std::string& source_id,
                        const std::string& parameter) {
    return std::make_shared<T>(code, line, column, source_id, parameter);
}
}  // namespace

// The source id is taken by value and moved in, so a caller passing a temporary pays no copy.
Error::Error(error_code_t error_code, line_t line, col_t column, std::string source_id)
    : error_code(error_code), line(line), column(column), source_id(std::move(source_id)) {}

// Each class repeats this override so that `*this` has its own static type and the matching visit
// overload is chosen.
std::string Error::accept(ErrorVisitor& visitor) { return visitor.visit(*this); }

// A plain error has no parameter text: only its code and position say what went wrong.
std::shared_ptr<Error> Error::create(error_code_t error_code, line_t line, col_t column, const std::string& source_id) {
    return std::make_shared<Error>(error_code, line, column, source_id);
}

// The base is built first; string_parameter holds the one text that the visitor puts into the
// message.
StringParameterError::StringParameterError(error_code_t error_code, line_t line, col_t column, std::string source_id,
                                           std::string string_parameter)
    : Error(error_code, line, column, std::move(source_id)), string_parameter(std::move(string_parameter)) {}

std::string StringParameterError::accept(ErrorVisitor& visitor) { return visitor.visit(*this); }

std::shared_ptr<StringParameterError> StringParameterError::create(error_code_t error_code, line_t line, col_t column,
                                                                   const std::string& source_id,
                                                                   const std::string& string_parameter) {
    return make<StringParameterError>(error_code, line, column, source_id, string_parameter);
}

// The code is fixed to CycleFound, so callers give only the position and the two texts.
CycleFoundError::CycleFoundError(line_t line, col_t column, std::string source_id, std::string model_name,
                                 std::string cyclic_nodes)
    : Error(ErrorCodes::CycleFound, line, column, std::move(source_id)),
      model_name(std::move(model_name)),
      cyclic_nodes(std::move(cyclic_nodes)) {}

std::string CycleFoundError::accept(ErrorVisitor& visitor) { return visitor.visit(*this); }

std::shared_ptr<CycleFoundError> CycleFoundError::create(line_t line, col_t column, const std::string& source_id,
                                                         const std::string& model_name,
                                                         const std::string& cyclic_nodes) {
    // Built with make_shared directly, since make carries only one text and this error has two.
    return std::make_shared<CycleFoundError>(line, column, source_id, model_name, cyclic_nodes);
}

std::shared_ptr<TypeNotFound> TypeNotFound::create(const TokenVector& type_segments, const std::string& source_id) {
    // With an empty note, the text is the type name alone.
    return create(type_segments, source_id, std::string());
}

std::shared_ptr<TypeNotFound> TypeNotFound::create(const TokenVector& type_segments, const std::string& source_id,
                                                   const std::string& note) {
    // The note is appended with no separator, so the caller supplies any spacing. For example,
    // segments `Wheel`, `[`, `]` at 4:9 with note " in Car" give "Wheel in Car" at 4:9.
    return make<TypeNotFound>(ErrorCodes::TypeNotFound, firstLine(type_segments), firstColumn(type_segments), source_id,
                              typeName(type_segments) + note);
}

std::shared_ptr<VariableNotFound> VariableNotFound::create(line_t line, col_t column, const std::string& source_id,
                                                           const std::string& name) {
    // An empty backtick name is named as it is written, so the text never
    // leaves out what was not found.
    return make<VariableNotFound>(ErrorCodes::VariableNotFound, line, column, source_id, name.empty() ? "``" : name);
}

std::shared_ptr<MethodNotFound> MethodNotFound::create(const Token& name_token, const std::string& method_path,
                                                       const std::string& source_id) {
    // The position comes from the name token, but the text is method_path, which the caller builds
    // and which can name more than the token's lexeme.
    return make<MethodNotFound>(ErrorCodes::MethodNotFound, name_token.line, name_token.column, source_id, method_path);
}

std::shared_ptr<MemberNotFound> MemberNotFound::create(const Token& member_token, const std::string& source_id) {
    // Position and text both come from the one token, so the message names the member exactly as
    // it was written.
    return make<MemberNotFound>(ErrorCodes::MemberNotFound, member_token.line, member_token.column, source_id,
                                member_token.lexeme);
}

std::shared_ptr<SymbolAlreadyDefined> SymbolAlreadyDefined::create(line_t line, col_t column,
                                                                   const std::string& source_id,
                                                                   const std::string& name) {
    return make<SymbolAlreadyDefined>(ErrorCodes::SymbolAlreadyDefined, line, column, source_id, name);
}

std::shared_ptr<SymbolAlreadyAssigned> SymbolAlreadyAssigned::create(const Token& identifier,
                                                                     const std::string& source_id) {
    return make<SymbolAlreadyAssigned>(ErrorCodes::SymbolAlreadyAssigned, identifier.line, identifier.column, source_id,
                                       identifier.lexeme);
}

std::shared_ptr<ExpectedTrait> ExpectedTrait::create(const TokenVector& segments, const std::string& source_id) {
    // Unlike TypeNotFound, every segment is joined, brackets included.
    return make<ExpectedTrait>(ErrorCodes::ExpectedTrait, firstLine(segments), firstColumn(segments), source_id,
                               joinLexemes(segments));
}

std::shared_ptr<ReferencesAreReadOnly> ReferencesAreReadOnly::create(line_t line, col_t column,
                                                                     const std::string& reference,
                                                                     const std::string& source_id) {
    // The reference comes before the source id here; make puts them back in constructor order.
    return make<ReferencesAreReadOnly>(ErrorCodes::ReferencesAreReadOnly, line, column, source_id, reference);
}

std::shared_ptr<NoPluginForImportedFile> NoPluginForImportedFile::create(line_t line, col_t column,
                                                                         const std::string& source_id,
                                                                         const std::string& name) {
    return make<NoPluginForImportedFile>(ErrorCodes::NoPluginForImportedFile, line, column, source_id, name);
}

std::shared_ptr<ImportedFileNotFound> ImportedFileNotFound::create(line_t line, col_t column,
                                                                   const std::string& source_id,
                                                                   const std::string& name) {
    return make<ImportedFileNotFound>(ErrorCodes::ImportedFileNotFound, line, column, source_id, name);
}

std::shared_ptr<MissingAssignmentError> MissingAssignmentError::create(line_t line, col_t column,
                                                                       const std::string& source_id,
                                                                       const std::string& var_decl_path) {
    return make<MissingAssignmentError>(ErrorCodes::MissingAssignment, line, column, source_id, var_decl_path);
}

std::shared_ptr<CircularDependency> CircularDependency::create(line_t line, col_t column, const std::string& source_id,
                                                               const std::string& cyclic_nodes) {
    // Carries the cycle text alone, without the model name that CycleFoundError adds.
    return make<CircularDependency>(ErrorCodes::CircularDependency, line, column, source_id, cyclic_nodes);
}

std::shared_ptr<ModelDeclarationNotFound> ModelDeclarationNotFound::create(line_t line, col_t column,
                                                                           const std::string& source_id,
                                                                           const std::string& model_name) {
    return make<ModelDeclarationNotFound>(ErrorCodes::ModelDeclarationNotFound, line, column, source_id, model_name);
}

std::shared_ptr<FileNotFound> FileNotFound::create(line_t line, col_t column, const std::string& source_id,
                                                   const std::string& name) {
    return make<FileNotFound>(ErrorCodes::FileNotFound, line, column, source_id, name);
}

std::shared_ptr<ModelNotInitializable> ModelNotInitializable::create(line_t line, col_t column,
                                                                     const std::string& model_name,
                                                                     const std::string& source_id) {
    // The model name comes before the source id here, as in ReferencesAreReadOnly.
    return make<ModelNotInitializable>(ErrorCodes::ModelNotInitializable, line, column, source_id, model_name);
}

std::shared_ptr<DependencyNotSatisfied> DependencyNotSatisfied::create(line_t line, col_t column,
                                                                       const std::string& dependency,
                                                                       const std::string& source_id) {
    // The dependency text comes before the source id, so a call that swaps the two strings still
    // compiles.
    return make<DependencyNotSatisfied>(ErrorCodes::DependencyNotSatisfied, line, column, source_id, dependency);
}

}  // namespace Kelvo
