// The refactoring toolkit: replace operations that rename or move models and
// rename namespaces, attributes and methods over analysed documents.

%{
#include <kelvo/RefactorReplaceOp.h>
#include <kelvo/RefactorToolkit.h>
%}

%rename(RefactorReplaceOp) Kelvo::Refactor::ReplaceOp;
%rename(__eq__) Kelvo::Refactor::ReplaceOp::operator==;
%rename(RefactorToolkit) Kelvo::Refactor::Toolkit;

%feature("kwargs") Kelvo::Refactor::Toolkit::renameModel;
%feature("kwargs") Kelvo::Refactor::Toolkit::moveModel;
%feature("kwargs") Kelvo::Refactor::Toolkit::moveAndRenameModel;
%feature("kwargs") Kelvo::Refactor::Toolkit::renameNamespace;
%feature("kwargs") Kelvo::Refactor::Toolkit::renameAttribute;
%feature("kwargs") Kelvo::Refactor::Toolkit::renameMethod;

%include <kelvo/RefactorReplaceOp.h>
%template(ReplaceOpVector) std::vector<Kelvo::Refactor::ReplaceOp>;

%{
namespace kelvo_swig {
// A DocumentVector (as it is), or any other sequence of documents, which
// holds no None; false with TypeError otherwise.
inline bool toDocuments(PyObject* input, std::vector<Kelvo::DocPtr>& out, swig_type_info* vector_type,
                        swig_type_info* document_type) {
    void* pointer = nullptr;
    if (SWIG_IsOK(SWIG_ConvertPtr(input, &pointer, vector_type, 0)) && pointer) {
        out = *static_cast<std::vector<Kelvo::DocPtr>*>(pointer);
        return true;
    }
    PyObject* sequence = PySequence_Check(input) && !PyUnicode_Check(input)
                             ? sequenceSnapshot(input, "Expected a list of documents")
                             : nullptr;
    if (!sequence) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "Expected a list of documents");
        return false;
    }
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence);
    out.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = PySequence_Fast_GET_ITEM(sequence, i);
        if (item == Py_None) {
            Py_DECREF(sequence);
            refuseNoneElement();
            return false;
        }
        void* document = nullptr;
        if (!SWIG_IsOK(SWIG_ConvertPtr(item, &document, document_type, 0))) {
            Py_DECREF(sequence);
            PyErr_SetString(PyExc_TypeError, "Expected a list of documents");
            return false;
        }
        out.push_back(document ? *static_cast<Kelvo::DocPtr*>(document) : Kelvo::DocPtr());
    }
    Py_DECREF(sequence);
    return true;
}
}  // namespace kelvo_swig
%}

// Documents come in as any sequence (the empty places of a DocumentVector
// are skipped by the toolkit); the results go out as a ReplaceOpVector.
%typemap(in) std::vector<Kelvo::DocPtr> {
    std::vector<Kelvo::DocPtr> documents;
    if (!kelvo_swig::toDocuments($input, documents, $descriptor(std::vector<std::shared_ptr<Kelvo::Document> > *),
                                 $descriptor(std::shared_ptr<Kelvo::Document> *))) {
        SWIG_fail;
    }
    $1 = documents;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) std::vector<Kelvo::DocPtr> {
    $1 = PySequence_Check($input) ? 1 : 0;
}
%typemap(out) std::vector<Kelvo::Refactor::ReplaceOp> {
    $result = SWIG_NewPointerObj(new std::vector<Kelvo::Refactor::ReplaceOp>($1),
                                 $descriptor(std::vector<Kelvo::Refactor::ReplaceOp> *), SWIG_POINTER_OWN);
}

%include <kelvo/RefactorToolkit.h>
