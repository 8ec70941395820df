// ---- Lists: indexing, slicing and copying as Python's list does them ----
// Included by kelvo_common.i after SWIG's sequence adaptor and before
// <std_vector.i>: replaces the adaptor's item and slice methods of every list
// class.
//
// Every index and slice goes through the shared code below, written once per
// module: an index is read as Python reads one (any size of int; IndexError
// when out of range), a slice is clamped as Python clamps it, and the value
// assigned to a slice is read into a list of its own before the list is
// written (so `v[1:3] = v` and `v[::-1] = v` read v as it was). Reading an
// index, a slice bound or a value may run Python code (`__index__`, `__len__`,
// a generator) that changes the very list: every argument is read first, and
// the list's size and storage only afterwards. Each list class adds only a
// table of small element operations (ListOps); the Python-facing methods take
// and return Python objects, so that SWIG generates no overload dispatch for
// them.

// A list of objects holds None at a place without an object: a list made
// with a size, grown by resize without a value, or filled by a call (an
// object field not set). Every method of the list takes None as an element
// then, on every road that stores one: an item or slice stored, the list
// made from an iterable, append, push_back, insert, assign, resize with a
// value. A list given whole to any other call (a parameter, a member) as a
// Python sequence holds no None: it is refused there with one message.
// Conversions that fail after it keep it rather than saying it their way.
%fragment("KelvoNoneElement", "header") {
namespace kelvo_swig {
template <class T> struct IsSharedPointer : std::false_type {};
template <class T> struct IsSharedPointer<std::shared_ptr<T> > : std::true_type {};
template <class T> struct IsList : std::false_type {};
template <class T, class A> struct IsList<std::vector<T, A> > : std::true_type {};
// Set by a list class just before it reads a Python sequence as its own
// elements (a slice stored, the list made from an iterable), and taken by
// that reading before any Python code runs: None is an element of that one
// list, never of a list that Python code run meanwhile gives another call.
inline thread_local bool listTakesNone = false;
// Gives whether the list read now takes None, and clears it for the rest.
inline bool takeListTakesNone() { return std::exchange(listTakesNone, false); }
struct ListTakesNone {
    explicit ListTakesNone(bool takes = true) : saved(listTakesNone) { listTakesNone = takes; }
    ~ListTakesNone() { listTakesNone = saved; }
    ListTakesNone(const ListTakesNone&) = delete;
    ListTakesNone& operator=(const ListTakesNone&) = delete;
    const bool saved;
};
// Whether the wrapper `symbol`, with a parameter of the type named `type`,
// is the constructor of a list class from another list.
constexpr bool isListCopy(std::string_view symbol, std::string_view type) {
    return symbol.rfind("new_", 0) == 0 && type.rfind("std::vector<", 0) == 0;
}
inline constexpr char noneElementMessage[] = "a list of objects holds no None";
inline void refuseNoneElement() { PyErr_SetString(PyExc_TypeError, noneElementMessage); }
// Whether the pending error is that refusal.
inline bool noneElementRefused() {
    if (!PyErr_Occurred() || !PyErr_ExceptionMatches(PyExc_TypeError)) return false;
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    const bool same = text && PyUnicode_CompareWithASCIIString(text, noneElementMessage) == 0;
    Py_XDECREF(text);
    if (!text) PyErr_Clear();
    PyErr_Restore(type, value, trace);
    return same;
}
}  // namespace kelvo_swig
}
%fragment("KelvoNoneElement");
%{
// An argument that fails once its list refused a None keeps that refusal,
// and one whose own Python code raised (its `__len__`, an item, ...) keeps
// that error. (A global function: SWIG's own code calls it as ::SWIG_Error.)
inline void kelvoSetError(int code, const char* message) {
    if (PyErr_Occurred() && !PyErr_ExceptionMatches(PyExc_TypeError)) return;
    if (!kelvo_swig::noneElementRefused()) SWIG_Python_SetErrorMsg(SWIG_ErrorType(code), message);
}
#undef SWIG_Error
#define SWIG_Error kelvoSetError
%}

%fragment("KelvoListAccess", "header", fragment="StdTraits", fragment="KelvoNoneElement") {
namespace kelvo_swig {
// The element operations of one list class, on a list seen as void*.
struct ListOps {
    std::size_t (*size)(const void* list);
    // A new reference to the element at `index` (< size), or null with an error.
    PyObject* (*item)(const void* list, std::size_t index);
    // A new list (owned by the caller) of the one element `value`; null with
    // an error when it is no element.
    void* (*readOne)(PyObject* value);
    // A new list (owned by the caller) read from `input`, a copy when `input`
    // is a list proxy; null with an error when it is no list of elements.
    void* (*read)(PyObject* input);
    void (*release)(void* list);
    // A new list proxy of the `count` elements at start, start + step, ...
    PyObject* (*pick)(const void* list, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count);
    // Replaces [start, stop) by the elements of `source` (which it empties).
    void (*splice)(void* list, std::size_t start, std::size_t stop, void* source);
    // Moves the elements of `source` to start, start + step, ... in turn.
    void (*scatter)(void* list, Py_ssize_t start, Py_ssize_t step, void* source);
    // Removes the `count` elements at start, start + step, ... (step > 0).
    void (*remove)(void* list, std::size_t start, std::size_t step, std::size_t count);
};

// The element operations of the list class Seq.
template <class Seq>
struct ListOpsOf {
    static Seq& of(void* list) { return *static_cast<Seq*>(list); }
    static const Seq& of(const void* list) { return *static_cast<const Seq*>(list); }
    static std::size_t size(const void* list) { return of(list).size(); }
    // The element is copied before its proxy is made: making a Python object
    // may run Python code (a collection), which may change the list.
    static PyObject* item(const void* list, std::size_t index) {
        const typename Seq::value_type element = of(list)[index];
        return swig::from(element);
    }
    // None is an element of a list of objects (an empty place).
    static void* readOne(PyObject* value) {
        typename Seq::value_type element{};
        const bool empty = IsSharedPointer<typename Seq::value_type>::value && value == Py_None;
        // An element that is itself a list is read as this list's own.
        const ListTakesNone takesNone(IsList<typename Seq::value_type>::value);
        if (!empty && !SWIG_IsOK(swig::asval(value, &element))) {
            if (!PyErr_Occurred()) {
                PyErr_Format(PyExc_TypeError, "expected an element of type %s, got %.200s",
                             swig::type_name<typename Seq::value_type>(), Py_TYPE(value)->tp_name);
            }
            return nullptr;
        }
        auto one = std::make_unique<Seq>();
        one->push_back(std::move(element));
        return one.release();
    }
    static void* read(PyObject* input) {
        Seq* held = nullptr;
        const ListTakesNone takesNone;
        const int result = swig::asptr(input, &held);
        if (!SWIG_IsOK(result) || !held) {
            if (!PyErr_Occurred()) {
                PyErr_Format(PyExc_TypeError, "expected a list of %s, got %.200s",
                             swig::type_name<typename Seq::value_type>(), Py_TYPE(input)->tp_name);
            }
            return nullptr;
        }
        return SWIG_IsNewObj(result) ? held : new Seq(*held);
    }
    static void release(void* list) { delete static_cast<Seq*>(list); }
    static PyObject* pick(const void* list, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count) {
        auto picked = std::make_unique<Seq>();
        picked->reserve(static_cast<std::size_t>(count));
        for (Py_ssize_t k = 0; k < count; ++k) picked->push_back(of(list)[static_cast<std::size_t>(start + k * step)]);
        return SWIG_NewPointerObj(picked.release(), swig::type_info<Seq>(), SWIG_POINTER_OWN);
    }
    static void splice(void* list, std::size_t start, std::size_t stop, void* source) {
        Seq& target = of(list);
        Seq& from = of(source);
        const auto first = target.erase(target.begin() + static_cast<std::ptrdiff_t>(start),
                                        target.begin() + static_cast<std::ptrdiff_t>(stop));
        target.insert(first, std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    }
    static void scatter(void* list, Py_ssize_t start, Py_ssize_t step, void* source) {
        Seq& target = of(list);
        Seq& from = of(source);
        for (std::size_t k = 0; k < from.size(); ++k) {
            target[static_cast<std::size_t>(start + static_cast<Py_ssize_t>(k) * step)] = std::move(from[k]);
        }
    }
    static void remove(void* list, std::size_t start, std::size_t step, std::size_t count) {
        Seq& target = of(list);
        std::size_t kept = start;
        std::size_t removed = 0;
        std::size_t next = start;
        for (std::size_t at = start; at < target.size(); ++at) {
            if (removed < count && at == next) {
                if (++removed < count) next = at + step;
                continue;
            }
            target[kept++] = std::move(target[at]);
        }
        target.resize(kept);
    }
    static const ListOps* ops() {
        static const ListOps table{size, item, readOne, read, release, pick, splice, scatter, remove};
        return &table;
    }
};

template <class Seq>
const ListOps* listOps(const Seq*) {
    return ListOpsOf<Seq>::ops();
}

// What an index or a slice selects: read from Python first (which may run
// Python code), then placed in the list as it is afterwards.
struct ListSelection {
    bool slice = false;
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 1;
    Py_ssize_t count = 0;
};

// Reads `index` (an integer or a slice) as Python's list does, without
// looking at the list; false with its error otherwise.
inline bool readListIndex(PyObject* index, ListSelection& selection) {
    if (PySlice_Check(index)) {
        selection.slice = true;
        return PySlice_Unpack(index, &selection.start, &selection.stop, &selection.step) == 0;
    }
    if (!PyIndex_Check(index)) {
        PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(index)->tp_name);
        return false;
    }
    selection.start = PyNumber_AsSsize_t(index, PyExc_IndexError);
    return !(selection.start == -1 && PyErr_Occurred());
}

// Places a selection read by readListIndex in a list of `size` elements (read
// after every argument): a slice is clamped, an index out of range raises
// IndexError.
inline bool placeInList(std::size_t size, bool assigning, ListSelection& selection) {
    const auto length = static_cast<Py_ssize_t>(size);
    if (selection.slice) {
        selection.count = PySlice_AdjustIndices(length, &selection.start, &selection.stop, selection.step);
        return true;
    }
    if (selection.start < 0) selection.start += length;
    if (selection.start < 0 || selection.start >= length) {
        PyErr_SetString(PyExc_IndexError, assigning ? "list assignment index out of range" : "list index out of range");
        return false;
    }
    return true;
}

// list[index]: an element, or a new list of the same class for a slice.
inline PyObject* listGetItem(const ListOps* ops, const void* list, PyObject* index) {
    ListSelection selection;
    if (!readListIndex(index, selection) || !placeInList(ops->size(list), false, selection)) return nullptr;
    if (!selection.slice) return ops->item(list, static_cast<std::size_t>(selection.start));
    return ops->pick(list, selection.start, selection.step, selection.count);
}

// The value assigned to a slice, read into a new list: a list class proxy, any
// sequence, or any other iterable (a generator, iter(...)), as Python's list
// takes them; a str is refused. Null with an error when it is none of these.
inline void* readSliceValue(const ListOps* ops, PyObject* value) {
    if (PyUnicode_Check(value) || PySequence_Check(value) || !Py_TYPE(value)->tp_iter) return ops->read(value);
    PyObject* listed = PySequence_List(value);
    if (!listed) return nullptr;
    void* read = ops->read(listed);
    Py_DECREF(listed);
    return read;
}

// list[index] = value, or del list[index] when `value` is null.
inline PyObject* listSetItem(const ListOps* ops, void* list, PyObject* index, PyObject* value) {
    // The index first, as Python's list reads it, then the value, whole: it
    // may be this very list, and reading either may run Python code (an
    // `__index__`, a generator, a pair's `__len__`) that changes the list.
    // A slice is placed in the list as it is before the value is read, as
    // Python's list places it; the places are then held against the list as
    // the reading left it.
    ListSelection selection;
    if (!readListIndex(index, selection)) return nullptr;
    const bool placedFirst = selection.slice && value;
    if (placedFirst) placeInList(ops->size(list), true, selection);
    std::unique_ptr<void, void (*)(void*)> source(nullptr, ops->release);
    if (value) {
        source.reset(selection.slice ? readSliceValue(ops, value) : ops->readOne(value));
        if (!source) return nullptr;
    }
    if (!placedFirst && !placeInList(ops->size(list), true, selection)) return nullptr;
    if (!selection.slice) {
        const auto at = static_cast<std::size_t>(selection.start);
        if (value) {
            ops->scatter(list, selection.start, 1, source.get());
        } else {
            ops->remove(list, at, 1, 1);
        }
        return SWIG_Py_Void();
    }
    Py_ssize_t start = selection.start;
    Py_ssize_t step = selection.step;
    const Py_ssize_t count = selection.count;
    if (!value) {
        if (count == 0) return SWIG_Py_Void();
        if (step < 0) {  // the same elements, from the first
            start += step * (count - 1);
            step = -step;
        }
        ops->remove(list, static_cast<std::size_t>(start), static_cast<std::size_t>(step),
                    static_cast<std::size_t>(count));
        return SWIG_Py_Void();
    }
    const auto length = static_cast<Py_ssize_t>(ops->size(list));
    if (step == 1) {
        // Clamped to the list as it is now, as Python's list clamps them.
        start = std::min(start, length);
        const Py_ssize_t stop = std::min(std::max(selection.stop, start), length);
        ops->splice(list, static_cast<std::size_t>(start), static_cast<std::size_t>(stop), source.get());
        return SWIG_Py_Void();
    }
    const auto given = static_cast<Py_ssize_t>(ops->size(source.get()));
    if (given != count) {
        PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                     count);
        return nullptr;
    }
    // Reading the value shrank the list below the places of the slice.
    if (count > 0 && (step > 0 ? start + step * (count - 1) : start) >= length) {
        PyErr_SetString(PyExc_IndexError, "list assignment index out of range");
        return nullptr;
    }
    ops->scatter(list, start, step, source.get());
    return SWIG_Py_Void();
}

// Appends the elements of `list` to the Python list `target`.
inline bool appendToList(PyObject* target, const ListOps* ops, const void* list) {
    const std::size_t size = ops->size(list);
    for (std::size_t i = 0; i < size; ++i) {
        PyObject* item = ops->item(list, i);
        const int result = item ? PyList_Append(target, item) : -1;
        Py_XDECREF(item);
        if (result != 0) return false;
    }
    return true;
}

// Replaces the items of the Python list `target` by the elements of `list`.
inline bool writeBackList(PyObject* target, const ListOps* ops, const void* list) {
    const std::size_t size = ops->size(list);
    PyObject* items = PyList_New(static_cast<Py_ssize_t>(size));
    if (!items) return false;
    for (std::size_t i = 0; i < size; ++i) {
        PyObject* item = ops->item(list, i);
        if (!item) {
            Py_DECREF(items);
            return false;
        }
        PyList_SET_ITEM(items, static_cast<Py_ssize_t>(i), item);
    }
    const int result = PyList_SetSlice(target, 0, PY_SSIZE_T_MAX, items);
    Py_DECREF(items);
    return result == 0;
}

// The old two-index slice methods: the slice [i:j].
inline PyObject* listSliceOf(PyObject* i, PyObject* j) {
    return PySlice_New(i, j, nullptr);
}
inline PyObject* listGetSlice(const ListOps* ops, const void* list, PyObject* i, PyObject* j) {
    PyObject* slice = listSliceOf(i, j);
    if (!slice) return nullptr;
    PyObject* result = listGetItem(ops, list, slice);
    Py_DECREF(slice);
    return result;
}
inline PyObject* listSetSlice(const ListOps* ops, void* list, PyObject* i, PyObject* j, PyObject* value) {
    PyObject* slice = listSliceOf(i, j);
    if (!slice) return nullptr;
    PyObject* result = listSetItem(ops, list, slice, value);
    Py_DECREF(slice);
    return result;
}
}  // namespace kelvo_swig
}

// The Python object types of the methods below, named for their docstrings.
// (In the runtime section: the iterator's methods come before the header code.)
%insert("runtime") %{
typedef PyObject KelvoListIndex;
typedef PyObject KelvoListValue;
typedef PyObject KelvoListRange;
typedef PyObject KelvoIteratorDifference;
%}
typedef PyObject KelvoListIndex;
typedef PyObject KelvoListValue;
typedef PyObject KelvoListRange;

// A parameter that a call writes into (a list taken by non-const reference)
// takes a Python list or a list class proxy: the call works on a list of its
// own (starting empty, or as a copy of the proxy's list), whose elements it
// adds are then appended to the list given. The items the list already held
// are left as they are, whatever they are, and a call whose source is the
// very list given reads it once, as Python's `l.extend(l)` does (the proxy
// may be a view of what the call reads). An empty
// object pointer comes back as None. swap() exchanges the items instead: it
// reads the Python list (elements, and None in a list of objects) and puts
// the list's former elements in their place.
%fragment("KelvoOutputList", "header", fragment="StdTraits", fragment="KelvoNoneElement") {
namespace kelvo_swig {
// Reads the items of the Python list `input` into `out`; false when one is
// no element (with no error set).
template <class Seq>
bool readOutputList(PyObject* input, Seq& out) {
    // A snapshot: reading an item may run Python code that changes the list.
    PyObject* items = PyList_AsTuple(input);
    if (!items) return false;
    bool read = true;
    for (Py_ssize_t i = 0; read && i < PyTuple_GET_SIZE(items); ++i) {
        PyObject* item = PyTuple_GET_ITEM(items, i);
        typename Seq::value_type element{};
        if (IsSharedPointer<typename Seq::value_type>::value && item == Py_None) {
            out.push_back(std::move(element));
        } else if ((read = SWIG_IsOK(swig::asval(item, &element)))) {
            out.push_back(std::move(element));
        }
    }
    Py_DECREF(items);
    if (!read) PyErr_Clear();
    return read;
}
}  // namespace kelvo_swig
}
// The list of a list class proxy given where a list is written.
%define %kelvo_list_proxy_argument
void* held = nullptr;
const int res = SWIG_ConvertPtr($input, &held, $descriptor, 0);
if (!SWIG_IsOK(res)) {
  %argument_fail(res, "$type", $symname, $argnum);
}
if (!held) {
  %argument_nullref("$type", $symname, $argnum);
}
$1 = %reinterpret_cast(held, $ltype);
%enddef
%define %kelvo_list_output_parameter(Sequence...)
  %typemap(in, noblock=1, fragment=SWIG_Traits_frag(Sequence)) Sequence& (Sequence temp, Sequence* target = nullptr, std::size_t kept = 0) {
    if (!PyList_Check($input)) {
      %kelvo_list_proxy_argument
      target = $1;
      temp = *target;
      kept = temp.size();
    }
    $1 = &temp;
  }
  // (A read-only list parameter would otherwise match this one's argout.)
  %typemap(argout) const Sequence& "";
  %typemap(argout, noblock=1, fragment=SWIG_Traits_frag(Sequence)) Sequence& {
    if (target$argnum) {
      target$argnum->insert(target$argnum->end(), std::make_move_iterator(temp$argnum.begin() + kept$argnum),
                            std::make_move_iterator(temp$argnum.end()));
    } else if (!kelvo_swig::appendToList($input, kelvo_swig::listOps($1), $1)) {
      SWIG_fail;
    }
  }
  %typemap(in, noblock=1, fragment=SWIG_Traits_frag(Sequence), fragment="KelvoOutputList") Sequence& v (Sequence temp, bool fromPythonList = false) {
    if (PyList_Check($input)) {
      if (!kelvo_swig::readOutputList($input, temp)) {
        if (PyErr_Occurred()) SWIG_fail;
        %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
      }
      $1 = &temp;
      fromPythonList = true;
    } else {
      %kelvo_list_proxy_argument
    }
  }
  %typemap(argout, noblock=1, fragment=SWIG_Traits_frag(Sequence)) Sequence& v {
    if (fromPythonList$argnum && !kelvo_swig::writeBackList($input, kelvo_swig::listOps($1), $1)) SWIG_fail;
  }
  %typemap(typecheck, noblock=1, precedence=SWIG_TYPECHECK_POINTER, fragment=SWIG_Traits_frag(Sequence)) Sequence& {
    $1 = PyList_Check($input) || SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
  }
%enddef

// The item, slice and copy methods of every list class. `self` is the list.
%define %kelvo_list_access_methods(Sequence...)
  %fragment("KelvoListAccess");
  %kelvo_list_output_parameter(%arg(Sequence))
  %typemap(ret) KelvoListValue* "";
  %feature("compactdefaultargs") __setslice__;
  %extend {
    KelvoListValue* __getitem__(KelvoListIndex* index) const {
      return kelvo_swig::listGetItem(kelvo_swig::listOps(self), self, index);
    }
    KelvoListValue* __setitem__(KelvoListIndex* index, KelvoListValue* value) {
      return kelvo_swig::listSetItem(kelvo_swig::listOps(self), self, index, value);
    }
    KelvoListValue* __delitem__(KelvoListIndex* index) {
      return kelvo_swig::listSetItem(kelvo_swig::listOps(self), self, index, nullptr);
    }
    KelvoListValue* __getslice__(KelvoListRange* i, KelvoListRange* j) const {
      return kelvo_swig::listGetSlice(kelvo_swig::listOps(self), self, i, j);
    }
    KelvoListValue* __setslice__(KelvoListRange* i, KelvoListRange* j, KelvoListValue* value = nullptr) {
      return kelvo_swig::listSetSlice(kelvo_swig::listOps(self), self, i, j, value);
    }
    KelvoListValue* __delslice__(KelvoListRange* i, KelvoListRange* j) {
      return kelvo_swig::listSetSlice(kelvo_swig::listOps(self), self, i, j, nullptr);
    }
  %pythoncode %{
def __copy__(self):
    r"""__copy__(self)
    Gives a new list of this class with the elements of this one, as
    copy.copy does for Python's list: objects are shared, values copied."""
    return self[:]

def __deepcopy__(self, memo):
    r"""__deepcopy__(self, memo: dict)
    Gives a new list of this class with the elements of this one, as
    __copy__ does: the objects it holds are shared, not copied."""
    return self[:]
%}
  }
%enddef

// SWIG's item and slice methods give way to the ones above.
#undef %swig_sequence_methods_common
%define %swig_sequence_methods_common(Sequence...)
  %swig_sequence_iterator(%arg(Sequence))
  %swig_container_methods(%arg(Sequence))
  %fragment("SwigPySequence_Base");
  %kelvo_list_access_methods(%arg(Sequence))
%enddef
#undef %swig_sequence_methods_non_resizable
%define %swig_sequence_methods_non_resizable(Sequence...)
  %swig_sequence_methods_common(%arg(Sequence))
%enddef
#undef %swig_sequence_methods_non_resizable_val
%define %swig_sequence_methods_non_resizable_val(Sequence...)
  %swig_sequence_methods_common(%arg(Sequence))
%enddef

// iterator - n (a new iterator n places back) and iterator - iterator (their
// distance) in one method: SWIG's overload dispatch of the two would return
// NotImplemented with an error still set (SystemError) for wrong arguments.
%typemap(ret) KelvoIteratorDifference* "";
typedef PyObject KelvoIteratorDifference;
%extend swig::SwigPyIterator {
    KelvoIteratorDifference* __sub__(PyObject* other) const {
        swig::SwigPyIterator* iterator = nullptr;
        if (SWIG_IsOK(SWIG_ConvertPtr(other, (void**)&iterator, swig::SwigPyIterator::descriptor(), 0)) && iterator) {
            try {
                return PyLong_FromSsize_t(iterator->distance(*self));
            } catch (const std::invalid_argument& error) {
                PyErr_SetString(PyExc_ValueError, error.what());
                return nullptr;
            }
        }
        if (!PyLong_Check(other)) {
            Py_INCREF(Py_NotImplemented);
            return Py_NotImplemented;
        }
        const Py_ssize_t n = PyLong_AsSsize_t(other);
        if (n == -1 && PyErr_Occurred()) return nullptr;
        std::unique_ptr<swig::SwigPyIterator> moved(self->copy());
        if (n >= 0) {
            moved->decr(static_cast<std::size_t>(n));
        } else {
            moved->incr(static_cast<std::size_t>(-(n + 1)) + 1);
        }
        return SWIG_NewPointerObj(moved.release(), swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
    }
%pythoncode %{
def __iter__(self):
    r"""__iter__(self) -> SwigPyIterator
    Gives the iterator itself, as Python's iterators do."""
    return self
%}
}
