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
%kelvo_object_class(Kelvo::Core::Object)

%template(StringVector) std::vector<std::string>;
%template(BoolVector) std::vector<bool>;
%template(IntVector) std::vector<int64_t>;
%template(UIntVector) std::vector<uint64_t>;
%template(DoubleVector) std::vector<double>;

%ignore Kelvo::Core::Any::operator!=;
%ignore Kelvo::Core::Any::asArray;
%rename(asArray) Kelvo::Core::Any::asArrayCopy;
%extend Kelvo::Core::Any {
    std::vector<Kelvo::Core::Any> asArrayCopy() const { return $self->asArray(); }
    bool __ne__(const Kelvo::Core::Any& rhs) const { return !$self->equal(rhs); }
}
%include <kelvo/Any.h>
%template(AnyVector) std::vector<Kelvo::Core::Any>;
%kelvo_vector_elements(Kelvo::Core::Object, fromObjectPtr)
%template(ObjectVector) std::vector<std::shared_ptr<Kelvo::Core::Object>>;

%ignore Kelvo::Core::Object::type;
%ignore Kelvo::Core::Object::owner;
%ignore Kelvo::Core::Object::defaultFields;
%ignore Kelvo::Core::Object::setName;
%ignore Kelvo::Core::Object::extractEntriesTo;
%ignore Kelvo::Core::Object::extractNestedObjectFieldsTo;
%extend Kelvo::Core::Object {
    std::string __str__() { return $self->toJson(false); }
}
%include <kelvo/Object.h>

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
