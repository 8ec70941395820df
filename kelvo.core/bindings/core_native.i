// The Python module of the language core.
%module(package="kelvo", directors="1") core_native

%{
#include <kelvo/Any.h>
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Object.h>
#include <kelvo/Token.h>
%}

%include "kelvo_common.i"

// ---- Runtime: values and objects -------------------------------------------
%include "kelvo_object.i"

// ---- Tokens and errors -------------------------------------------------------
%rename(_None) Kelvo::Token::None;
%rename(__eq__) Kelvo::Token::operator==;
%include <kelvo/Position.h>
%include <kelvo/Token.h>
%template(TokenVector) std::vector<Kelvo::Token>;

%shared_ptr(Kelvo::Error)
%kelvo_polymorphic_base(Kelvo::Error)
%shared_ptr(Kelvo::StringParameterError)
%shared_ptr(Kelvo::CycleFoundError)
%shared_ptr(Kelvo::TypeNotFound)
%shared_ptr(Kelvo::VariableNotFound)
%shared_ptr(Kelvo::MethodNotFound)
%shared_ptr(Kelvo::MemberNotFound)
%shared_ptr(Kelvo::SymbolAlreadyDefined)
%shared_ptr(Kelvo::SymbolAlreadyAssigned)
%shared_ptr(Kelvo::ExpectedTrait)
%shared_ptr(Kelvo::ReferencesAreReadOnly)
%shared_ptr(Kelvo::NoPluginForImportedFile)
%shared_ptr(Kelvo::ImportedFileNotFound)
%shared_ptr(Kelvo::MissingAssignmentError)
%shared_ptr(Kelvo::CircularDependency)
%shared_ptr(Kelvo::ModelDeclarationNotFound)
%shared_ptr(Kelvo::FileNotFound)
%shared_ptr(Kelvo::ModelNotInitializable)
%shared_ptr(Kelvo::DependencyNotSatisfied)
%feature("director") Kelvo::ErrorVisitor;
%include <kelvo/Error.h>
%kelvo_vector_elements(Kelvo::Error, fromPolymorphicPtr)
%template(ErrorVector) std::vector<std::shared_ptr<Kelvo::Error>>;
%ignore Kelvo::ErrorReporter::begin;
%ignore Kelvo::ErrorReporter::end;
%include <kelvo/ErrorReporter.h>

// ---- Syntax tree -------------------------------------------------------------
%include "syntax.i"

// ---- Context API ---------------------------------------------------------------
%include "api.i"

// ---- Refactoring toolkit -----------------------------------------------------
%include "refactor.i"
