// Settings every Kelvo module shares: the same exception mapping, the same
// standard-library adaptors and the same most-derived proxies for objects.

// Every function and method carries its signature (parameter names and types,
// result) as its docstring, in the module's function table and on the proxies.
%feature("autodoc", "1");

// Lists offer the Python sequence protocol only: C++ iterators handed to Python
// (begin, end, erase and insert at an iterator) can outlive or point past their
// list, so they are not exported. Iteration uses indexing, which is checked.
#define SWIG_NO_EXPORT_ITERATOR_METHODS
%ignore swig::SwigPyIterator;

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
#include <string_view>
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

// A method called on None (through its class or the function table) raises
// instead of running on an empty object. Destructors go on: they release the
// proxy's holder whatever it holds.
%typemap(check) SWIGTYPE* self, const SWIGTYPE* self {
    if (!$1 && std::string_view("$symname").rfind("delete_", 0) != 0) {
        PyErr_SetString(PyExc_RuntimeError, "$symname needs an object, got None");
        SWIG_fail;
    }
}

// front, back and pop_back of an empty list raise IndexError instead of reading
// outside the list; every other list method checks its indices itself.
%define %kelvo_nonempty_list_method(METHOD)
%exception std::vector::METHOD {
    if (arg1->empty()) {
        PyErr_SetString(PyExc_IndexError, "METHOD of an empty list");
        SWIG_fail;
    }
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
%enddef
%kelvo_nonempty_list_method(front)
%kelvo_nonempty_list_method(back)
%kelvo_nonempty_list_method(pop_back)

// Elements of lists of values reach Python as copies: a view into the list's
// storage would point at freed memory once the list grows, shrinks or clears.
%typemap(out, noblock=1) const SWIGTYPE & __getitem__, const SWIGTYPE & front, const SWIGTYPE & back {
    %set_output(SWIG_NewPointerObj(%as_voidptr(new $*1_ltype(*$1)), $descriptor, SWIG_POINTER_OWN | %newpointer_flags));
}

// An empty shared pointer reaches Python as None, whatever carries it. The
// shared classes' own typemaps do so for direct results; these cover the
// rest: elements of lists, pairs and tuples (the conversion traits), and
// results of pointer classes that a module does not declare as shared.
%fragment("KelvoSharedPtrTraits", "header", fragment="StdTraits") {
namespace kelvo_swig {
template <class T> inline bool isEmptySharedPtr(const T&) { return false; }
template <class T> inline bool isEmptySharedPtr(const std::shared_ptr<T>& pointer) { return !pointer; }
}  // namespace kelvo_swig
namespace swig {
template <class T> struct traits_from<std::shared_ptr<T> > {
    static PyObject* from(const std::shared_ptr<T>& value) {
        if (!value) return SWIG_Py_Void();
        return traits_from_ptr<std::shared_ptr<T> >::from(new std::shared_ptr<T>(value), 1);
    }
};
}  // namespace swig
}
%fragment("KelvoSharedPtrTraits");

%typemap(out, noblock=1, fragment="KelvoSharedPtrTraits") SWIGTYPE {
    if (kelvo_swig::isEmptySharedPtr($1)) {
        $result = SWIG_Py_Void();
    } else {
        %set_output(SWIG_NewPointerObj((new $1_ltype($1)), $&descriptor, SWIG_POINTER_OWN | %newpointer_flags));
    }
}
%typemap(out, noblock=1, fragment="KelvoSharedPtrTraits") const SWIGTYPE & {
    if (kelvo_swig::isEmptySharedPtr(*$1)) {
        $result = SWIG_Py_Void();
    } else {
        %set_output(SWIG_NewPointerObj(%as_voidptr($1), $descriptor, $owner | %newpointer_flags));
    }
}

// A result that points into another object (a reference or pointer result, a
// member read as an attribute) keeps that object alive while Python holds it:
// the view gets the owner (the method's self, else its first argument) as an
// attribute. Results that own their value need no owner.
%{
namespace kelvo_swig {
inline void keepOwnerAlive(PyObject* view, PyObject* owner) {
    if (!view || !owner || view == Py_None || view == owner) return;
    SwigPyObject* held = SWIG_Python_GetSwigThis(view);
    if (!held || (held->own & SWIG_POINTER_OWN)) return;
    static PyObject* const attribute = PyUnicode_InternFromString("__kelvo_owner");
    if (PyObject_SetAttr(view, attribute, owner) != 0) PyErr_Clear();
}
}  // namespace kelvo_swig
// Wrappers of functions without arguments declare no argument array; theirs is empty.
static PyObject* const swig_obj[1] = {nullptr};
%}
%typemap(ret, noblock=1) SWIGTYPE &, const SWIGTYPE &, SWIGTYPE *, SWIGTYPE *const& {
    kelvo_swig::keepOwnerAlive($result, $self);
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
