// The context API: a host loads, analyses and evaluates models through a
// KelvoContext and the free functions of Kelvo::Core::Api.

%{
#include <kelvo/AnalysisContext.h>
#include <kelvo/BundleConfig.h>
#include <kelvo/DocumentContext.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoContextInternal.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Plugin.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
%}

%include <std_pair.i>

// ---- Lists of paths as lists of str ----------------------------------------
%typemap(in) const std::vector<std::filesystem::path>& (std::vector<std::filesystem::path> temp) {
    if (kelvo_swig::isText($input)) {
        PyErr_SetString(PyExc_TypeError, PyBytes_Check($input) ? "expected a list of paths, got bytes"
                                                               : "expected a list of paths, got a str");
        SWIG_fail;
    }
    PyObject* items = kelvo_swig::sequenceSnapshot($input, "expected a sequence of paths");
    if (!items) SWIG_fail;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items); ++i) {
        std::filesystem::path path;
        if (!kelvo_swig::toPath(PySequence_Fast_GET_ITEM(items, i), path)) {
            Py_DECREF(items);
            SWIG_fail;
        }
        temp.push_back(std::move(path));
    }
    Py_DECREF(items);
    $1 = &temp;
}
%typemap(out) const std::vector<std::filesystem::path>& {
    $result = PyList_New(0);
    for (const auto& path : *$1) {
        PyObject* item = kelvo_swig::fromPath(path);
        PyList_Append($result, item);
        Py_XDECREF(item);
    }
}

%apply const std::vector<std::filesystem::path>& { std::vector<std::filesystem::path>* };

// ---- std::optional<std::string>: None or text (str or bytes) -----------------
%typemap(in) std::optional<std::string> {
    if ($input == Py_None) {
        $1 = std::nullopt;
    } else if (kelvo_swig::isText($input)) {
        std::string text;
        if (!kelvo_swig::textBytes($input, text)) SWIG_fail;
        $1 = std::move(text);
    } else {
        PyErr_SetString(PyExc_TypeError, "expected a str or None");
        SWIG_fail;
    }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) std::optional<std::string> {
    $1 = $input == Py_None || kelvo_swig::isText($input);
}

// ---- Bundle records and document contexts -----------------------------------
%naturalvar Kelvo::Bundle::BundleConfig;
%ignore Kelvo::Bundle::readBundleConfig;
%ignore Kelvo::Bundle::UnreadableBundleConfig;
%ignore Kelvo::Bundle::traverseBundleDirectory;
// A configuration that could be read, or None.
%typemap(out) std::optional<Kelvo::Bundle::BundleConfig> {
    const std::optional<Kelvo::Bundle::BundleConfig>& config = $1;
    $result = config ? SWIG_NewPointerObj(new Kelvo::Bundle::BundleConfig(*config),
                                          $descriptor(Kelvo::Bundle::BundleConfig *), SWIG_POINTER_OWN)
                     : SWIG_Py_Void();
}
// A bundle's dependencies are set from any sequence of tokens, as the other
// list members are.
%naturalvar Kelvo::Bundle::BundleConfig::dependencies;
%kelvo_list_parameter(Kelvo::Token)
%include <kelvo/BundleConfig.h>
%template(BundleConfigVector) std::vector<Kelvo::Bundle::BundleConfig>;

%shared_ptr(Kelvo::DocumentContext)
%naturalvar Kelvo::DocumentContext;
// The errors a parse left with the document are the loader's, replayed by
// each load into the context's errors, which hosts read.
%ignore Kelvo::DocumentContext::parse_errors;
%ignore Kelvo::DocumentContext::import_errors;
%include <kelvo/DocumentContext.h>
%template(DocumentContextVector) std::vector<std::shared_ptr<Kelvo::DocumentContext>>;

// One bundle's documents as an analysis context groups them.
%{
#include <kelvo/BundleLookup.h>
%}
%naturalvar Kelvo::Analysis::BundleLookup;
%include <kelvo/BundleLookup.h>
%template(BundleLookupVector) std::vector<Kelvo::Analysis::BundleLookup>;

// ---- Plugins ------------------------------------------------------------------
%shared_ptr(Kelvo::Plugin)
%include <kelvo/Plugin.h>
%template(PluginVector) std::vector<std::shared_ptr<Kelvo::Plugin>>;

// ---- Evaluator context ----------------------------------------------------------
%shared_ptr(Kelvo::Core::EvaluatorContext)
%ignore Kelvo::Core::EvaluatorContext::factories;
%ignore Kelvo::Core::EvaluatorContext::static_methods;
%ignore Kelvo::Core::EvaluatorContext::binary_operator_methods;
%ignore Kelvo::Core::EvaluatorContext::unary_operator_methods;
%ignore Kelvo::Core::EvaluatorContext::registered_objects;
%ignore Kelvo::Core::EvaluatorContext::findStaticMethod;
%ignore Kelvo::Core::EvaluatorContext::findBinaryOperator;
%ignore Kelvo::Core::EvaluatorContext::findUnaryOperator;
%ignore Kelvo::Core::EvaluatorContext::lookup;
%ignore Kelvo::Core::EvaluatorContext::getRegisteredObjects;
%ignore Kelvo::Core::EvaluatorContext::initialiseRegisteredObjects;
%rename(lookup) Kelvo::Core::EvaluatorContext::lookupOrNull;
%feature("docstring") Kelvo::Core::EvaluatorContext::lookupOrNull
"Gives the factory registered under className, or None when there is none.
A factory is a native function that native code registers: Python cannot
call it nor make one, only pass it back to registerFactory. A context made
from Python has none, so lookup gives None for every name there.";
%rename(getRegisteredObjects) Kelvo::Core::EvaluatorContext::registeredObjectsCopy;
%extend Kelvo::Core::EvaluatorContext {
    // The factory registered under the key, or None.
    Kelvo::Core::FactoryMethod lookupOrNull(std::string className) const {
        return $self->lookup(className).value_or(nullptr);
    }
    std::vector<std::shared_ptr<Kelvo::Core::Object>> registeredObjectsCopy() const {
        const auto& objects = $self->getRegisteredObjects();
        return std::vector<std::shared_ptr<Kelvo::Core::Object>>(objects.begin(), objects.end());
    }
}
// A registered function is a native function pointer: Python code can make
// none, and the docstrings say so.
%feature("docstring") Kelvo::Core::EvaluatorContext::registerFactory
"createMethod is a native function (a factory) that native code registers.
Python cannot supply one: a Python callable or any other Python value is
refused with TypeError, None with RuntimeError.";
%feature("docstring") Kelvo::Core::EvaluatorContext::registerStaticMethod
"static_method is a native function (a static method) that native code registers.
Python cannot supply one: a Python callable or any other Python value is
refused with TypeError, None with RuntimeError.";
%feature("docstring") Kelvo::Core::EvaluatorContext::registerBinaryOperatorMethod
"bin_op_method is a native function (a binary operator) that native code registers.
Python cannot supply one: a Python callable or any other Python value is
refused with TypeError, None with RuntimeError.";
%feature("docstring") Kelvo::Core::EvaluatorContext::registerUnaryOperatorMethod
"unary_op_method is a native function (a unary operator) that native code registers.
Python cannot supply one: a Python callable or any other Python value is
refused with TypeError, None with RuntimeError.";
%include <kelvo/EvaluatorContext.h>

// ---- Analysis: the analysis context, the symbol tree and its nodes -----------
%{
#include <kelvo/SymbolTree.h>
#include <kelvo/SymbolTreeNode.h>
%}
%shared_ptr(Kelvo::Analysis::AnalysisContext)
%shared_ptr(Kelvo::SymbolTree)
%shared_ptr(Kelvo::SymbolTreeNode)
// How many top-level declarations carry each qualified name, as a dict in
// name order.
%typemap(out, fragment=SWIG_From_frag(std::string)) std::unordered_map<std::string, std::size_t> {
    std::vector<std::pair<std::string, std::size_t>> counts($1.begin(), $1.end());
    std::sort(counts.begin(), counts.end());
    $result = PyDict_New();
    for (const auto& [name, count] : counts) {
        PyObject* key = SWIG_From_std_string(name);
        PyObject* value = PyLong_FromSize_t(count);
        const int failed = !key || !value || PyDict_SetItem($result, key, value) != 0;
        Py_XDECREF(key);
        Py_XDECREF(value);
        if (failed) {
            Py_DECREF($result);
            SWIG_fail;
        }
    }
}
// The symbol tree grows from its roots inside analysis.
%ignore Kelvo::SymbolTree::build;
%ignore Kelvo::SymbolTreeNode::create;
%ignore Kelvo::SymbolTreeNode::grow_branches;
%ignore Kelvo::SymbolTreeNode::grow_max_paths;
%ignore Kelvo::SymbolTreeNode::grow_branches_from_members;
%ignore Kelvo::SymbolTreeNode::grow_branches_from_types;
%ignore Kelvo::SymbolTreeNode::grow_max_paths_from_members;
%ignore Kelvo::SymbolTreeNode::grow_max_paths_from_types;
%ignore Kelvo::SymbolTreeNode::describe_cycle;
%ignore Kelvo::SymbolTreeNode::mark_cycle;
%ignore Kelvo::SymbolTreeNode::collect_max_paths;
%ignore Kelvo::SymbolTreeNode::collect_annotation_paths;
%ignore Kelvo::SymbolTreeNode::collect_empty_model_paths;
%ignore Kelvo::SymbolTreeNode::collect_types_along;
%include <kelvo/SymbolTreeNode.h>
%include <kelvo/SymbolTree.h>
%include <kelvo/AnalysisContext.h>

// ---- Context and entry points -------------------------------------------------
%ignore Kelvo::Core::Api::KelvoContextInternal;
%feature("kwargs") Kelvo::Core::Api::KelvoContext::setNestedDeclarationsAllowed;
%include <kelvo/KelvoContext.h>

%kelvo_pair(DocDocListPair, std::shared_ptr<Kelvo::Document>, std::vector<std::shared_ptr<Kelvo::Document>>)

%feature("kwargs") Kelvo::Core::Api::parseFromFile;
%feature("kwargs") Kelvo::Core::Api::parseFromString;
%feature("kwargs") Kelvo::Core::Api::loadModelFromFile;
%feature("kwargs") Kelvo::Core::Api::loadModelFromString;
%feature("kwargs") Kelvo::Core::Api::loadModelFromDocument;
%feature("kwargs") Kelvo::Core::Api::analyzeAndEvaluate;
%feature("kwargs") Kelvo::Core::Api::analyze;
%feature("kwargs") Kelvo::Core::Api::registerPlugin;
%feature("kwargs") Kelvo::Core::Api::getRegisteredPlugins;
%include <kelvo/KelvoCoreApi.h>
