// Settings every Kelvo module shares: the same exception mapping, the same
// standard-library adaptors and the same most-derived proxies for objects.

%include <stdint.i>
%include <std_string.i>
%include <std_vector.i>
%include <std_shared_ptr.i>
%include <exception.i>

%{
#include <cxxabi.h>
#include <filesystem>
#include <typeinfo>
#include <stdexcept>
#include <string>
#include <unordered_map>
%}

// Every native exception reaches Python as RuntimeError with its message.
%exception {
    try {
        $action
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        SWIG_fail;
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "Unknown exception");
        SWIG_fail;
    }
}

// File paths arrive as Python strings only.
%typemap(in) std::filesystem::path (std::filesystem::path temp) {
    if (!PyUnicode_Check($input)) {
        PyErr_SetString(PyExc_TypeError, "Expected a string");
        SWIG_fail;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize($input, &size);
    if (!text) SWIG_fail;
    $1 = std::filesystem::path(std::string(text, static_cast<std::size_t>(size)));
}
%typemap(in) const std::filesystem::path& (std::filesystem::path temp) {
    if (!PyUnicode_Check($input)) {
        PyErr_SetString(PyExc_TypeError, "Expected a string");
        SWIG_fail;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize($input, &size);
    if (!text) SWIG_fail;
    temp = std::filesystem::path(std::string(text, static_cast<std::size_t>(size)));
    $1 = &temp;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) std::filesystem::path, const std::filesystem::path& {
    $1 = PyUnicode_Check($input) ? 1 : 0;
}
%typemap(out) std::filesystem::path {
    $result = SWIG_From_std_string($1.string());
}

%{
namespace kelvo_swig {

// The proxy type of the most derived class this process knows for `object`:
// the type list is walked from its last name towards Kelvo::Core::Object, and
// each name is looked up in the type table that all Kelvo modules share.
inline swig_type_info* mostDerivedType(const Kelvo::Core::Object& object, swig_type_info* fallback) {
    static std::unordered_map<std::string, swig_type_info*> known;
    const auto& types = object.getTypeList();
    for (auto name = types.rbegin(); name != types.rend(); ++name) {
        const auto found = known.find(*name);
        if (found != known.end()) return found->second;
        // Positive results only: a module imported later may add the type.
        const std::string query = "std::shared_ptr< " + *name + " > *";
        if (swig_type_info* type = SWIG_TypeQuery(query.c_str())) {
            known.emplace(*name, type);
            return type;
        }
    }
    return fallback;
}

// Every model class derives from Object first, so a shared pointer to the
// object has the layout and address that a shared pointer to its class has.
template <class T>
PyObject* fromObjectPtr(const std::shared_ptr<T>& object, swig_type_info* fallback) {
    if (!object) {
        Py_INCREF(Py_None);
        return Py_None;
    }
    auto* held = new std::shared_ptr<Kelvo::Core::Object>(object);
    return SWIG_NewPointerObj(SWIG_as_voidptr(held), mostDerivedType(*object, fallback), SWIG_POINTER_OWN);
}

// The proxy of a polymorphic value by its dynamic C++ class, for hierarchies
// without a type list (errors, syntax-tree nodes).
template <class T>
PyObject* fromPolymorphicPtr(const std::shared_ptr<T>& value, swig_type_info* fallback) {
    if (!value) {
        Py_INCREF(Py_None);
        return Py_None;
    }
    static std::unordered_map<const std::type_info*, swig_type_info*> known;
    const std::type_info& dynamic = typeid(*value);
    auto found = known.find(&dynamic);
    if (found == known.end()) {
        swig_type_info* type = fallback;
        int status = 0;
        char* name = abi::__cxa_demangle(dynamic.name(), nullptr, nullptr, &status);
        if (status == 0 && name) {
            const std::string query = std::string("std::shared_ptr< ") + name + " > *";
            if (swig_type_info* exact = SWIG_TypeQuery(query.c_str())) type = exact;
        }
        std::free(name);
        found = known.emplace(&dynamic, type).first;
    }
    auto* held = new std::shared_ptr<T>(value);
    return SWIG_NewPointerObj(SWIG_as_voidptr(held), found->second, SWIG_POINTER_OWN);
}

}  // namespace kelvo_swig
%}

// Declares T as a shared model class whose returned pointers become the most derived proxy.
%define %kelvo_object_class(T)
%shared_ptr(T)
%typemap(out) std::shared_ptr<T> {
    $result = kelvo_swig::fromObjectPtr<T>($1, $descriptor(std::shared_ptr<T> *));
}
%typemap(out) const std::shared_ptr<T>& {
    $result = kelvo_swig::fromObjectPtr<T>(*$1, $descriptor(std::shared_ptr<T> *));
}
%enddef

// Declares T as the base of a polymorphic hierarchy whose returned pointers
// become the proxy of their dynamic class. Every class of the hierarchy must
// derive from T first (single inheritance), so the pointer layouts agree.
%define %kelvo_polymorphic_base(T)
%typemap(out) std::shared_ptr<T> {
    $result = kelvo_swig::fromPolymorphicPtr<T>($1, $descriptor(std::shared_ptr<T> *));
}
%typemap(out) const std::shared_ptr<T>& {
    $result = kelvo_swig::fromPolymorphicPtr<T>(*$1, $descriptor(std::shared_ptr<T> *));
}
%enddef

// List elements become most-derived proxies too.
%define %kelvo_vector_elements(T, CONVERT)
%{
namespace swig {
template <> struct traits_from<std::shared_ptr<T> > {
    static PyObject* from(const std::shared_ptr<T>& value) {
        return kelvo_swig::CONVERT<T>(value, SWIG_TypeQuery("std::shared_ptr< T > *"));
    }
};
}
%}
%enddef
