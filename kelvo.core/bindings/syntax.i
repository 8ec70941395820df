// The syntax tree: every node class with its operations, the visitor base and
// the node lists. Returned nodes become the proxy of their dynamic class.

%{
#include <kelvo/Node.h>
#include <kelvo/Type.h>
#include <kelvo/Expression.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Annotation.h>
#include <kelvo/Deletion.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/ArrayType.h>
#include <kelvo/InitializerType.h>
#include <kelvo/VarAssignment.h>
#include <kelvo/Import.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Unary.h>
#include <kelvo/Constant.h>
#include <kelvo/Initializer.h>
#include <kelvo/Indexing.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/TopologicalPath.h>
%}

#pragma SWIG nowarn=401

// The node kinds table. Node.h builds its kind lists with it too, but the
// wrapper generator does not follow the #include that brings it there.
%include <kelvo/NodeKinds.def>

%define %kelvo_node_class(T)
%shared_ptr(T)
%kelvo_polymorphic_base(T)
%enddef

%kelvo_node_class(Kelvo::Node)
%kelvo_node_class(Kelvo::Type)
%kelvo_node_class(Kelvo::Expression)
// Every class of the table.
#define KELVO_SWIG_NODE_CLASS(name, number, pointer) %kelvo_node_class(Kelvo::name)
#define KELVO_SWIG_NO_NODE_CLASS(name, number, pointer)
KELVO_NODE_KINDS(KELVO_SWIG_NODE_CLASS, KELVO_SWIG_NO_NODE_CLASS)
#undef KELVO_SWIG_NODE_CLASS
#undef KELVO_SWIG_NO_NODE_CLASS
%shared_ptr(Kelvo::TopologicalPath)
// No node is ever a VarDeclaration (its class is declared only, never
// defined): asVarDeclaration gives None, typed as that proxy.
%shared_ptr(Kelvo::VarDeclaration)
%nodefaultctor Kelvo::VarDeclaration;
namespace Kelvo {
class VarDeclaration {};
}
// A path has no Python operations of its own: what would hand out its C++
// sets and element records stays native.
%ignore Kelvo::TopologicalPath::getDependents;
%ignore Kelvo::TopologicalPath::getElements;

// Node lists hand out proxies of each element's dynamic class.
%kelvo_vector_elements(Kelvo::Node, fromPolymorphicPtr)
%kelvo_vector_elements(Kelvo::Expression, fromPolymorphicPtr)
%kelvo_vector_elements(Kelvo::Type, fromPolymorphicPtr)

// Node-list parameters (spelled with the pointer aliases) take any Python
// sequence of nodes, although the list classes come after them.
%kelvo_list_parameter(std::shared_ptr<Kelvo::Node>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Document>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Expression>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Type>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Annotation>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Deletion>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Import>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::Parameter>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::TraitImpl>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::VarAssignment>)
%kelvo_list_parameter(std::shared_ptr<Kelvo::TopologicalPath>)
// A list a call fills (collectFullLhsDeclarations) takes a Python list too.
%kelvo_list_output_parameter(std::vector<std::shared_ptr<Kelvo::VarAssignment>>)

// A set of paths is read from any iterable of paths (a set, a list, ...);
// None and other objects in it are refused.
%typemap(in) const std::unordered_set<std::shared_ptr<Kelvo::TopologicalPath>>&
    (std::unordered_set<std::shared_ptr<Kelvo::TopologicalPath>> temp) {
    PyObject* iterator = PyObject_GetIter($input);
    if (!iterator) SWIG_fail;
    while (PyObject* item = PyIter_Next(iterator)) {
        void* held = nullptr;
        const int res = SWIG_ConvertPtr(item, &held, $descriptor(std::shared_ptr<Kelvo::TopologicalPath>*), 0);
        Py_DECREF(item);
        auto* path = static_cast<std::shared_ptr<Kelvo::TopologicalPath>*>(held);
        if (!SWIG_IsOK(res) || !path || !*path) {
            Py_DECREF(iterator);
            SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum: expected TopologicalPath items");
        }
        temp.insert(*path);
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred()) SWIG_fail;
    $1 = &temp;
}

// A node visitor is native code's: Python can neither make one nor get one
// from a call, and the docstring of every node's accept says so.
%feature("docstring") accept(NodeVisitor& visitor)
"visitor is a NodeVisitor, which only native code makes: Python cannot make
one (calling NodeVisitor raises AttributeError) and no call gives one, so
Python has none to pass. Any Python value is refused with TypeError, None
with ValueError.";

// The bases first, then one header per class of NodeKinds.def.
%include <kelvo/Node.h>
%include <kelvo/Type.h>
%include <kelvo/Expression.h>
%include <kelvo/Document.h>
%include <kelvo/ModelDeclaration.h>
%include <kelvo/TraitImpl.h>
%include <kelvo/Annotation.h>
%include <kelvo/Deletion.h>
%include <kelvo/PrimitiveType.h>
%include <kelvo/ArrayType.h>
%include <kelvo/InitializerType.h>
%include <kelvo/VarAssignment.h>
%include <kelvo/Import.h>
%include <kelvo/MethodDeclaration.h>
%include <kelvo/OperatorOverload.h>
%include <kelvo/Parameter.h>
%include <kelvo/Array.h>
%include <kelvo/BinaryOp.h>
%include <kelvo/Call.h>
%include <kelvo/Unary.h>
%include <kelvo/Constant.h>
%include <kelvo/Initializer.h>
%include <kelvo/Indexing.h>
%include <kelvo/MemberAccess.h>
%include <kelvo/TopologicalPath.h>

%template(NodeVector) std::vector<std::shared_ptr<Kelvo::Node>>;
%template(DocumentVector) std::vector<std::shared_ptr<Kelvo::Document>>;
%template(ExpressionVector) std::vector<std::shared_ptr<Kelvo::Expression>>;
%template(TypeVector) std::vector<std::shared_ptr<Kelvo::Type>>;
%template(AnnotationVector) std::vector<std::shared_ptr<Kelvo::Annotation>>;
%template(DeletionVector) std::vector<std::shared_ptr<Kelvo::Deletion>>;
%template(ImportVector) std::vector<std::shared_ptr<Kelvo::Import>>;
%template(ParameterVector) std::vector<std::shared_ptr<Kelvo::Parameter>>;
%template(TraitImplVector) std::vector<std::shared_ptr<Kelvo::TraitImpl>>;
%template(VarAssignmentVector) std::vector<std::shared_ptr<Kelvo::VarAssignment>>;
%template(TopologicalPathVector) std::vector<std::shared_ptr<Kelvo::TopologicalPath>>;
