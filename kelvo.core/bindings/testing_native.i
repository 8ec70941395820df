// Test support for native object graphs: what evaluation sets on the objects
// it builds (owner and default fields), for tests that build such graphs by
// hand. Built with the tests and never installed.
%module(package="kelvo") testing_native

%{
#include <kelvo/Object.h>

#include <stdexcept>
#include <string>
%}

%include "kelvo_common.i"
%import(module="kelvo.core_native") "kelvo_object.i"

%feature("kwargs") set_owner;
%feature("kwargs") add_default_field;

// Inline: the module's own code is in each unit of its split wrapper.
%inline %{
// Makes `owner` (an object or None) the owner of `obj`.
inline void set_owner(const Kelvo::Core::ObjectPtr& obj, const Kelvo::Core::ObjectPtr& owner) {
    if (!obj) throw std::invalid_argument("set_owner needs an object, not None");
    obj->owner = owner;
}

// Adds `field_name` to the default-field set of `obj`.
inline void add_default_field(const Kelvo::Core::ObjectPtr& obj, const std::string& field_name) {
    if (!obj) throw std::invalid_argument("add_default_field needs an object, not None");
    obj->defaultFields.insert(field_name);
}
%}
