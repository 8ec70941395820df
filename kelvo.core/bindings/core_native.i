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

%{
namespace kelvo_swig {
// What a compiler prints for the error: "car.kelvo:4:9: error 20001 TypeNotFound: a.b.c",
// the code named after the diagnostics table, its text last when it has one.
inline std::string errorText(Kelvo::Error& error) {
    struct ParameterText : Kelvo::ErrorVisitor {
        std::string visit(const Kelvo::Error&) override { return {}; }
        std::string visit(const Kelvo::CycleFoundError& cycle) override {
            return cycle.getModelName() + ": " + cycle.getCyclicNodesAsString();
        }
        std::string visit(const Kelvo::StringParameterError& error) override { return error.getStringParameter(); }
    } parameter;
    std::string text = error.getSourceId() + ":" + std::to_string(error.getLine()) + ":" +
                       std::to_string(error.getColumn()) + ": error " + std::to_string(error.getErrorCode());
    for (const auto& code : Kelvo::ErrorCodes::table) {
        if (code.code == error.getErrorCode()) {
            text += std::string(" ") + code.name;
            break;
        }
    }
    const std::string detail = error.accept(parameter);
    return detail.empty() ? text : text + ": " + detail;
}
}  // namespace kelvo_swig
%}

// Every error class prints (str and repr alike) as a compiler's diagnostic.
%define %kelvo_error_class(T)
%shared_ptr(T)
%extend T {
    std::string __str__() { return kelvo_swig::errorText(*$self); }
    std::string __repr__() { return kelvo_swig::errorText(*$self); }
}
%enddef

%kelvo_error_class(Kelvo::Error)
%kelvo_polymorphic_base(Kelvo::Error)
%kelvo_error_class(Kelvo::StringParameterError)
%kelvo_error_class(Kelvo::CycleFoundError)
%kelvo_error_class(Kelvo::TypeNotFound)
%kelvo_error_class(Kelvo::VariableNotFound)
%kelvo_error_class(Kelvo::MethodNotFound)
%kelvo_error_class(Kelvo::MemberNotFound)
%kelvo_error_class(Kelvo::SymbolAlreadyDefined)
%kelvo_error_class(Kelvo::SymbolAlreadyAssigned)
%kelvo_error_class(Kelvo::ExpectedTrait)
%kelvo_error_class(Kelvo::ReferencesAreReadOnly)
%kelvo_error_class(Kelvo::NoPluginForImportedFile)
%kelvo_error_class(Kelvo::ImportedFileNotFound)
%kelvo_error_class(Kelvo::MissingAssignmentError)
%kelvo_error_class(Kelvo::CircularDependency)
%kelvo_error_class(Kelvo::ModelDeclarationNotFound)
%kelvo_error_class(Kelvo::FileNotFound)
%kelvo_error_class(Kelvo::ModelNotInitializable)
%kelvo_error_class(Kelvo::DependencyNotSatisfied)
// ---- Callbacks: what a Python visitor is handed ------------------------------
// A visitor written in Python gets each error as an owning proxy of its
// dynamic class, as a result would be: the proxy shares the error's holder,
// so a visitor may keep it after everything else has let the error go.
%define %kelvo_owned_director_argument(T)
%typemap(directorin, noblock=1) const T& {
    $input = kelvo_swig::fromPolymorphicPtr<T>(kelvo_swig::sharedArgument($1), $descriptor(std::shared_ptr<T> *));
}
%enddef
%kelvo_owned_director_argument(Kelvo::Error)
%kelvo_owned_director_argument(Kelvo::StringParameterError)
%kelvo_owned_director_argument(Kelvo::CycleFoundError)
%feature("director") Kelvo::ErrorVisitor;
// ---- end of callbacks ----------------------------------------------------------
%include <kelvo/Error.h>
%kelvo_vector_elements(Kelvo::Error, fromPolymorphicPtr)
%template(ErrorVector) std::vector<std::shared_ptr<Kelvo::Error>>;
// The reporter is shared (a context, its analysis and the symbol tree hold it):
// its proxy holds a shared pointer too.
%shared_ptr(Kelvo::ErrorReporter)
// begin and end give the binding's iterator over the reported errors, in
// reporting order; like a list's, it reads the reporter as it is when used.
%fragment("KelvoReporterIterator", "header", fragment="KelvoListIterator") {
namespace kelvo_swig {
template <>
struct ListAccess<const Kelvo::ErrorReporter> {
    static std::size_t size(const Kelvo::ErrorReporter& reporter) { return reporter.getErrorCount(); }
    static std::shared_ptr<Kelvo::Error> item(const Kelvo::ErrorReporter& reporter, std::size_t index) {
        return reporter.begin()[static_cast<std::ptrdiff_t>(index)];
    }
};
}  // namespace kelvo_swig
}
%fragment("KelvoReporterIterator");
%ignore Kelvo::ErrorReporter::begin;
%ignore Kelvo::ErrorReporter::end;
// Set by the analysis of a load for the files beyond its reach, and cleared
// when the load ends: no host's to call.
%ignore Kelvo::ErrorReporter::muteSources;
// The load's own bookkeeping of where values were reported missing, by the
// instances of object names: no host's to call.
%ignore Kelvo::ErrorReporter::instanceBelow;
%ignore Kelvo::ErrorReporter::isValueReportedIn(const void*, Core::ObjectName const&, std::string_view);
%rename(begin) Kelvo::ErrorReporter::errorsBegin;
%rename(end) Kelvo::ErrorReporter::errorsEnd;
%newobject Kelvo::ErrorReporter::errorsBegin;
%newobject Kelvo::ErrorReporter::errorsEnd;
%extend Kelvo::ErrorReporter {
    swig::SwigPyIterator* errorsBegin(PyObject** PYTHON_SELF) const {
        return new kelvo_swig::ListIterator<const Kelvo::ErrorReporter>($self, 0, false, *PYTHON_SELF);
    }
    swig::SwigPyIterator* errorsEnd(PyObject** PYTHON_SELF) const {
        return new kelvo_swig::ListIterator<const Kelvo::ErrorReporter>(
            $self, static_cast<std::ptrdiff_t>($self->getErrorCount()), false, *PYTHON_SELF);
    }
}
// A reporter holds errors, never None: None is refused as other None
// arguments where an object belongs are.
%typemap(check, noblock=1) std::shared_ptr<Kelvo::Error> error {
    if (!$1) {
        PyErr_SetString(PyExc_RuntimeError, "reportError: the error must not be None");
        SWIG_fail;
    }
}
%include <kelvo/ErrorReporter.h>
%typemap(check) std::shared_ptr<Kelvo::Error> error;

// ---- Syntax tree -------------------------------------------------------------
%include "syntax.i"

// ---- Context API ---------------------------------------------------------------
%include "api.i"

// ---- Refactoring toolkit -----------------------------------------------------
%include "refactor.i"
