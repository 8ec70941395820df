// Settings every Kelvo module shares: the same exception mapping, the same
// standard-library adaptors and the same most-derived proxies for objects.

// Every function and method carries its signature (parameter names and types,
// result) as its docstring, in the module's function table and on the proxies.
%feature("autodoc", "1");

%include <stdint.i>

// ---- Text: the same bytes both ways --------------------------------------------
// Text leaves as str, decoded from UTF-8 with each byte that is not part of
// UTF-8 as a lone surrogate (U+DC80..U+DCFF). Text comes in as the bytes such
// a str stands for, or as bytes as they are, wherever a string is taken.
%fragment("KelvoText", "header", fragment="<string>") {
namespace kelvo_swig {
inline bool isText(PyObject* input) { return PyUnicode_Check(input) || PyBytes_Check(input); }

// The bytes of a str or bytes; false with a Python error set otherwise (also
// for a str holding another lone surrogate, which stands for no byte).
inline bool textBytes(PyObject* input, std::string& out) {
    if (PyBytes_Check(input)) {
        out.assign(PyBytes_AS_STRING(input), static_cast<std::size_t>(PyBytes_GET_SIZE(input)));
        return true;
    }
    if (!PyUnicode_Check(input)) {
        PyErr_SetString(PyExc_TypeError, "Expected a string");
        return false;
    }
    Py_ssize_t size = 0;
    if (const char* data = PyUnicode_AsUTF8AndSize(input, &size)) {
        out.assign(data, static_cast<std::size_t>(size));
        return true;
    }
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) return false;
    PyErr_Clear();
    PyObject* bytes = PyUnicode_AsEncodedString(input, "utf-8", "surrogateescape");
    if (!bytes) return false;
    out.assign(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return true;
}
}  // namespace kelvo_swig
}
// Every std::string argument, element and director result is read here (this
// conversion is defined before the standard one, which it replaces).
%fragment("SWIG_AsPtr_std_string", "header", fragment="KelvoText") {
SWIGINTERN int SWIG_AsPtr_std_string(PyObject* obj, std::string** val) {
    if (!kelvo_swig::isText(obj)) return SWIG_TypeError;
    if (!val) return SWIG_OK;
    std::string text;
    if (!kelvo_swig::textBytes(obj, text)) {
        PyErr_Clear();
        return SWIG_TypeError;
    }
    *val = new std::string(std::move(text));
    return SWIG_NEWOBJ;
}
}
%include <std_string.i>
// Names taken as C strings (registering native methods) too; None stays the
// null pointer it was.
%typemap(in, noblock=1, fragment="KelvoText") const char* (std::string text) {
    if ($input == Py_None) {
        $1 = nullptr;
    } else {
        if (!kelvo_swig::textBytes($input, text)) {
            PyErr_Clear();
            %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
        }
        $1 = const_cast<char*>(text.c_str());
    }
}
%typemap(typecheck, noblock=1, precedence=SWIG_TYPECHECK_STRING, fragment="KelvoText") const char* {
    $1 = $input == Py_None || kelvo_swig::isText($input);
}
%typemap(freearg) const char* "";
// ---- end of text ---------------------------------------------------------------

// ---- The C++ object behind a proxy: read only where SWIG put it ----------------
// SWIG finds an argument's C++ object through its attribute `this`. Looked up
// as any attribute, `this` may be computed by Python code (a property, or
// __getattr__) that hands over the object of a temporary, freed before the
// pointer is used; and Python code that runs later in the call (reading
// another argument, a callback) may drop or rebind an argument's `this`. So
// `this` is read only from the instance's own dictionary, where SWIG stores it,
// and only as SWIG's pointer object (anything else there, or no dictionary,
// is no proxy); and every pointer object an argument was read from is held
// until the native call returns (each wrapper function opens a CallFrame, as
// the first statement that the wrapper splitter writes into it).
// Besides, a proxy's `this` is neither rebound nor deleted once it has one,
// and its ownership of its object is not taken back from Python.
// The pointer object of a view (an object inside another) keeps what keeps
// that other object alive, in a table of its own that Python code cannot
// reach: the view's proxy, its dictionary and its class may change, the
// pointer object alone may outlive the proxy, and still the object it points
// to stays.
%{
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <initializer_list>
#include <iterator>
#include <structmember.h>
#include <unordered_map>
#include <vector>

#if defined(__GNUC__) && defined(__ELF__)
#define KELVO_CALL_FRAME_TLS __attribute__((tls_model("initial-exec")))
#else
#define KELVO_CALL_FRAME_TLS
#endif

namespace kelvo_swig {
class CallFrame;

// What every Kelvo module of the process shares (each module has its own
// copy of the code below; a view or an iterator made by one may read an
// object that the destructor of another deletes): the table of keepers and
// readers of pointer objects (below), the types of pointer objects that
// record keepers, and where each module lists the frames of the calls under
// way. Made by the first
// module loaded, found by the others in the interpreter's own dictionary
// (out of reach of Python code), and kept for as long as the process runs:
// pointer objects may be freed while it ends. Used with the interpreter's
// lock held.
// A table by pointer object, without an allocation per entry (a view is
// made and let go of at every read of a member or element that lives inside
// another object): open addressing with linear probing over a power-of-two
// number of slots, at most half full; a slot freed is filled again from the
// run after it, so that no lookup passes a grave. Never walked in order. An
// entry holds the keeper of a view and the number of readers of a keeper,
// and goes when both are empty.
struct KeeperEntry {
    PyObject* pointer = nullptr;
    PyObject* keeper = nullptr;  // a reference, for a view
    std::size_t readers = 0;
};
class KeeperTable {
public:
    const KeeperEntry* find(PyObject* pointer) const {
        if (used == 0) return nullptr;
        for (std::size_t i = home(pointer);; i = (i + 1) & mask) {
            if (slots[i].pointer == pointer) return &slots[i];
            if (!slots[i].pointer) return nullptr;
        }
    }
    // Records `keeper` for `pointer`; the keeper it had before, or null.
    PyObject* putKeeper(PyObject* pointer, PyObject* keeper) {
        KeeperEntry& entry = add(pointer);
        PyObject* old = entry.keeper;
        entry.keeper = keeper;
        return old;
    }
    void addReader(PyObject* pointer) { ++add(pointer).readers; }
    void dropReader(PyObject* pointer) {
        const std::size_t i = slotOf(pointer);
        if (i == npos || slots[i].readers == 0) return;
        if (--slots[i].readers == 0 && !slots[i].keeper) remove(i);
    }
    // Removes the entry of `pointer`: its keeper, or null.
    PyObject* take(PyObject* pointer) {
        const std::size_t i = slotOf(pointer);
        if (i == npos) return nullptr;
        PyObject* keeper = slots[i].keeper;
        remove(i);
        return keeper;
    }

private:
    static constexpr std::size_t npos = ~std::size_t{0};
    // Fibonacci hashing: the high bits of the product, which every bit of the address moves.
    std::size_t home(PyObject* pointer) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uint64_t>(pointer) * 0x9E3779B97F4A7C15ull) >> shift);
    }
    std::size_t slotOf(PyObject* pointer) const {
        if (used == 0) return npos;
        for (std::size_t i = home(pointer);; i = (i + 1) & mask) {
            if (slots[i].pointer == pointer) return i;
            if (!slots[i].pointer) return npos;
        }
    }
    // The entry of `pointer`, made empty when there is none (valid until the next change).
    KeeperEntry& add(PyObject* pointer) {
        if (2 * (used + 1) > slots.size()) resize(slots.empty() ? 16 : 2 * slots.size());
        std::size_t i = home(pointer);
        while (slots[i].pointer && slots[i].pointer != pointer) i = (i + 1) & mask;
        if (!slots[i].pointer) {
            ++used;
            slots[i] = {pointer, nullptr, 0};
        }
        return slots[i];
    }
    void remove(std::size_t hole) {
        for (std::size_t i = (hole + 1) & mask; slots[i].pointer; i = (i + 1) & mask) {
            // An entry moves into the hole unless its home lies after the hole.
            if (((i - home(slots[i].pointer)) & mask) >= ((i - hole) & mask)) {
                slots[hole] = slots[i];
                hole = i;
            }
        }
        slots[hole] = {};
        --used;
        if (slots.size() > 16 && 8 * used < slots.size()) resize(slots.size() / 2);
    }
    void resize(std::size_t size) {
        std::vector<KeeperEntry> old(size);
        old.swap(slots);
        mask = size - 1;
        shift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
        used = 0;
        for (const KeeperEntry& entry : old) {
            if (entry.pointer) add(entry.pointer) = entry;
        }
    }

    std::vector<KeeperEntry> slots;
    std::size_t mask = 0;
    unsigned shift = 64;
    std::size_t used = 0;
};

struct SharedState {
    KeeperTable keepers;
    std::vector<PyTypeObject*> typesKeepingOwners;
    std::vector<CallFrame* const*> frameLists;
};
inline SharedState* findSharedState() {
    static const char* const key = "kelvo_swig.SharedState";
    PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
    PyObject* found = dict ? PyDict_GetItemString(dict, key) : nullptr;
    if (found && PyCapsule_IsValid(found, key)) return static_cast<SharedState*>(PyCapsule_GetPointer(found, key));
    auto* state = new SharedState();
    PyObject* capsule = PyCapsule_New(state, key, nullptr);
    if (!dict || !capsule || PyDict_SetItemString(dict, key, capsule) != 0) PyErr_Clear();
    Py_XDECREF(capsule);
    return state;
}
inline SharedState& sharedState() {
    static SharedState* const state = findSharedState();
    return *state;
}

// The pointer objects read for the arguments of the native call under way.
// Frames are made and ended with the interpreter's lock held; besides the
// frames of its own thread (innermost first), each is linked with those of
// every thread of its module, a list that every module makes known in the
// shared state, so that a destructor sees what any call under way reads
// (every module compiles this same class).
class CallFrame {
public:
    // `function` names the wrapper function: a destructor's is `_wrap_delete_<Class>`.
    explicit CallFrame(const char* function)
        : outer(current), deletes(std::strncmp(function, "_wrap_delete_", 13) == 0), laterAll(allFrames) {
        current = this;
        if (laterAll) laterAll->earlierAll = this;
        allFrames = this;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
    // Letting go may free an object, whose destructor may call back into Python.
    ~CallFrame() {
        current = outer;
        (earlierAll ? earlierAll->laterAll : allFrames) = laterAll;
        if (laterAll) laterAll->earlierAll = earlierAll;
        for (std::size_t i = 0; i < count && i < std::size(first); ++i) Py_DECREF(first[i]);
        for (PyObject* object : more) Py_DECREF(object);
    }
    // An object being destroyed (its destructor converts it once more) is not
    // held: holding it would bring it back to life. The first few are held
    // without allocating (most calls read an object or two), each once; for
    // the first few arguments, the frame remembers which pointer object was
    // read from which argument (`source`), so that a result keeps the one the
    // call used without reading the argument again.
    static void hold(PyObject* object, PyObject* source) {
        CallFrame* frame = current;
        if (!frame || Py_REFCNT(object) <= 0) return;
        if (frame->reads < std::size(frame->readFrom)) {
            frame->readFrom[frame->reads] = source;
            frame->readThis[frame->reads] = object;
            ++frame->reads;
        }
        const std::size_t inPlace = std::min(frame->count, std::size(frame->first));
        if (std::find(frame->first, frame->first + inPlace, object) != frame->first + inPlace) return;
        Py_INCREF(object);
        if (frame->count < std::size(frame->first)) {
            frame->first[frame->count] = object;
        } else {
            frame->more.push_back(object);
        }
        ++frame->count;
    }

    // Whether the conversion under way reads the object that the destructor
    // of the call under way deletes (its first).
    static bool convertsToDelete() {
        CallFrame* frame = current;
        if (!frame || !frame->deletes) return false;
        frame->deletes = false;
        return true;
    }

    // Whether a call under way in any thread, other than this thread's
    // innermost, holds `object`: it may still read the object.
    static bool heldByAnotherCall(PyObject* object) {
        for (CallFrame* const* frames : sharedState().frameLists) {
            for (const CallFrame* frame = *frames; frame; frame = frame->laterAll) {
                if (frame == current) continue;
                const std::size_t inPlace = std::min(frame->count, std::size(frame->first));
                if (std::find(frame->first, frame->first + inPlace, object) != frame->first + inPlace ||
                    std::find(frame->more.begin(), frame->more.end(), object) != frame->more.end()) {
                    return true;
                }
            }
        }
        return false;
    }

    // Makes the frames of this module known to every module, once.
    static void listFrames() {
        auto& lists = sharedState().frameLists;
        if (std::find(lists.begin(), lists.end(), &allFrames) == lists.end()) lists.push_back(&allFrames);
    }

    // The pointer object read from `source` in the call under way (held by
    // its frame), or null.
    static PyObject* readFor(PyObject* source) {
        const CallFrame* frame = current;
        if (!frame) return nullptr;
        for (std::size_t i = 0; i < frame->reads; ++i) {
            if (frame->readFrom[i] == source) return frame->readThis[i];
        }
        return nullptr;
    }

private:
    // Read and written several times by every call: the initial-exec model
    // reaches it without a call into the dynamic loader.
    static inline thread_local CallFrame* current KELVO_CALL_FRAME_TLS = nullptr;
    static inline CallFrame* allFrames = nullptr;  // of every thread, the innermost first
    CallFrame* outer;
    bool deletes;
    CallFrame* laterAll;
    CallFrame* earlierAll = nullptr;
    PyObject* first[4];
    std::size_t count = 0;
    std::vector<PyObject*> more;
    // Compared only: each source is an argument of the call, alive until it returns.
    PyObject* readFrom[4];
    PyObject* readThis[4];
    std::size_t reads = 0;
};

// SWIG's pointer object, whichever Kelvo module made it: a type of the
// runtime, not a Python class that only bears its name.
// Each part of a wrapper has a type of its own: the last one found is
// remembered (types of the runtime are never freed), so that the name is
// compared only when an argument comes from another part than the last.
inline bool isPointerObject(PyObject* object) {
    static PyTypeObject* lastFound = nullptr;
    PyTypeObject* type = Py_TYPE(object);
    if (type == lastFound || type == SwigPyObject_type()) return true;
    if ((type->tp_flags & Py_TPFLAGS_HEAPTYPE) || type->tp_basicsize != static_cast<Py_ssize_t>(sizeof(SwigPyObject)) ||
        std::strcmp(type->tp_name, "SwigPyObject") != 0) {
        return false;
    }
    lastFound = type;
    return true;
}

// Where SWIG stores `this` of `object`: the slot `this` when its class
// declares one (`__slots__ = ("this",)` in a Python subclass: setting the
// attribute fills the slot), else the instance dictionary.
inline PyMemberDef* thisSlot(PyObject* object) {
    PyObject* descriptor = _PyType_Lookup(Py_TYPE(object), SWIG_This());
    if (!descriptor || Py_TYPE(descriptor) != &PyMemberDescr_Type) return nullptr;
    PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(descriptor)->d_member;
    if (member->type != T_OBJECT_EX || !PyObject_TypeCheck(object, PyDescr_TYPE(descriptor))) return nullptr;
    return member;
}

// The object stored as `this` of `object` (a new reference), or null. Runs no
// Python code that could free it unseen (a dictionary key's __eq__ may run,
// with the dictionary held).
inline PyObject* storedThisItem(PyObject* object) {
    if (PyMemberDef* member = thisSlot(object)) {
        PyObject* found = *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(object) + member->offset);
        Py_XINCREF(found);
        return found;
    }
    PyObject** slot = _PyObject_GetDictPtr(object);
    if (!slot || !*slot) return nullptr;
    PyObject* dict = *slot;
    Py_INCREF(dict);
    // Without an error pending, the lookup need not keep one aside and put it back.
    PyObject* found = nullptr;
    if (PyErr_Occurred()) {
        found = PyDict_GetItem(dict, SWIG_This());
    } else if (!(found = PyDict_GetItemWithError(dict, SWIG_This()))) {
        PyErr_Clear();
    }
    Py_XINCREF(found);
    Py_DECREF(dict);
    return found;
}

// The pointer object stored as `this` of `object`, or null.
inline SwigPyObject* storedThis(PyObject* object) {
    PyObject* found = storedThisItem(object);
    SwigPyObject* result = found && isPointerObject(found) ? reinterpret_cast<SwigPyObject*>(found) : nullptr;
    if (result) CallFrame::hold(found, object);
    Py_XDECREF(found);  // still held by the frame or by `object` when it is a result
    return result;
}

// The pointer object behind `object` (itself, the proxy's, or the proxy's
// that a weak reference proxy stands for), held for the call under way; null
// when there is none.
inline SwigPyObject* realThis(PyObject* object) {
    if (!object) return nullptr;
    if (isPointerObject(object)) {
        CallFrame::hold(object, object);
        return reinterpret_cast<SwigPyObject*>(object);
    }
    if (PyWeakref_CheckProxy(object)) {
        PyObject* source = object;
        object = PyWeakref_GET_OBJECT(object);
        if (object == Py_None) return nullptr;
        if (isPointerObject(object)) {
            CallFrame::hold(object, source);
            return reinterpret_cast<SwigPyObject*>(object);
        }
        SwigPyObject* found = storedThis(object);
        if (found) CallFrame::hold(reinterpret_cast<PyObject*>(found), source);
        return found;
    }
    return storedThis(object);
}

// The pointer object of the chain from `held` that SWIG's conversion to
// `type` reads (the first of that type or of a type that converts to it), or null.
inline SwigPyObject* convertedLink(SwigPyObject* held, swig_type_info* type) {
    for (SwigPyObject* link = held; link; link = reinterpret_cast<SwigPyObject*>(link->next)) {
        if (!type || link->ty == type || (link->ty && SWIG_TypeCheck(link->ty->name, type))) return link;
    }
    return nullptr;
}

// ---- What keeps the object of a view alive ---------------------------------
// By pointer object: the keeper of a pointer object that points into another
// object (a view), and the number of views and iterators that read the
// object a pointer object keeps (its readers). The entry goes when the
// pointer object is freed (the types of pointer objects that record keepers
// let go of it then); readers are counted only for pointer objects of such a
// type.
inline KeeperTable& keeperTable() { return sharedState().keepers; }
inline std::vector<PyTypeObject*>& typesKeepingOwners() { return sharedState().typesKeepingOwners; }
inline bool recordsKeepers(PyObject* object) {
    static PyTypeObject* lastFound = nullptr;  // most objects in a row are of one type
    PyTypeObject* type = Py_TYPE(object);
    if (type == lastFound) return true;
    const auto& types = typesKeepingOwners();
    if (std::find(types.begin(), types.end(), type) == types.end()) return false;
    lastFound = type;
    return true;
}

// The entry of `pointer`, freed: its keeper (a reference to let go of), or null.
inline PyObject* forgetKeeper(PyObject* pointer) { return keeperTable().take(pointer); }

// A view or an iterator starts or stops reading the object that `keeper`
// keeps (which it holds a reference to meanwhile).
inline void addReader(PyObject* keeper) {
    if (keeper && recordsKeepers(keeper)) keeperTable().addReader(keeper);
}
inline void dropReader(PyObject* keeper) {
    if (keeper) keeperTable().dropReader(keeper);
}
inline bool hasReaders(PyObject* keeper) {
    const KeeperEntry* found = keeperTable().find(keeper);
    return found && found->readers > 0;
}

// What keeps the object of `pointer` alive: the pointer object itself when
// it owns its object, the keeper of a view, else the pointer object (whose
// object another owns, unknown here).
inline PyObject* keeperOf(SwigPyObject* pointer) {
    auto* object = reinterpret_cast<PyObject*>(pointer);
    if (pointer->own & SWIG_POINTER_OWN) return object;
    const KeeperEntry* found = keeperTable().find(object);
    return found && found->keeper ? found->keeper : object;
}

// Whether Python code deleting the object of `link` (in the chain from
// `held`) would free what is still read: by a view or an iterator (counted
// with the pointer object that keeps what they read alive, which for a
// chain may be its first), or by a native call under way. As the pointer
// object goes (no reference left), nothing reads it any more.
inline bool stillRead(SwigPyObject* held, SwigPyObject* link) {
    auto* first = reinterpret_cast<PyObject*>(held);
    auto* linked = reinterpret_cast<PyObject*>(link);
    if (Py_REFCNT(first) <= 0) return false;
    return hasReaders(first) || hasReaders(linked) || hasReaders(keeperOf(held)) ||
           CallFrame::heldByAnotherCall(first);
}

// SWIG's conversion, given the pointer object found above (None stays the
// null pointer it is). No Kelvo class converts implicitly. A destructor
// (called by Python code, or as the pointer object goes) deletes only an
// object of its own class that Python owns and that nothing reads any more
// (refused with TypeError otherwise), and its pointer object points to
// nothing after, which no later conversion accepts, and owns nothing.
inline int convertPointer(PyObject* object, void** out, swig_type_info* type, int flags, int* own) {
    const bool deleting = CallFrame::convertsToDelete();
    if (!object || object == Py_None) return (SWIG_Python_ConvertPtrAndOwn)(object, out, type, flags, own);
    SwigPyObject* held = realThis(object);
    if (own) *own = 0;
    SwigPyObject* link = held ? convertedLink(held, type) : nullptr;
    if (!link || !link->ptr) return SWIG_ERROR;
    if (deleting && (!(link->own & SWIG_POINTER_OWN) || stillRead(held, link))) return SWIG_ERROR;
    // A destructor of another class (a base's) would delete a converted copy
    // of what the pointer object holds (for a shared pointer) and leave the
    // object itself behind: refused, and the proxy stays as it was.
    if (deleting && link->ty != type) return SWIG_ERROR;
    if (!deleting && link->ty == type && !(flags & (SWIG_POINTER_DISOWN | SWIG_POINTER_CLEAR))) {
        // What SWIG's conversion gives for a pointer object of the very type, without a second search.
        if (out) *out = link->ptr;
        if (own) *own = link->own;
        return SWIG_OK;
    }
    const int result = (SWIG_Python_ConvertPtrAndOwn)(reinterpret_cast<PyObject*>(held), out, type, flags, own);
    if (deleting && SWIG_IsOK(result)) {
        link->ptr = nullptr;
        link->own = 0;
    }
    return result;
}

// A function pointer comes from a function of a module (SWIG's own way), or
// from a pointer object as any pointer does.
inline int convertFunctionPointer(PyObject* object, void** out, swig_type_info* type) {
    if (!object || !PyCFunction_Check(object)) return convertPointer(object, out, type, 0, nullptr);
    return (SWIG_Python_ConvertFunctionPtr)(object, out, type);
}

// `swiginit` of a proxy: its pointer object, or a second one after it when
// __init__ runs again.
inline PyObject* initShadowInstance(PyObject* args) {
    PyObject* items[2];
    if (!SWIG_Python_UnpackTuple(args, "swiginit", 2, 2, items)) return nullptr;
    if (isPointerObject(items[0]) || PyWeakref_CheckProxy(items[0])) {
        PyErr_SetString(PyExc_TypeError, "swiginit: expected a proxy");
        return nullptr;
    }
    if (!isPointerObject(items[1])) {
        PyErr_SetString(PyExc_TypeError, "swiginit: expected a pointer object");
        return nullptr;
    }
    auto* added = reinterpret_cast<SwigPyObject*>(items[1]);
    if (SwigPyObject* existing = realThis(items[0])) {
        // Chained after the proxy's own, a pointer object gives up the chain
        // it heads: one that heads a chain, or is in the proxy's, would be lost
        // or make a loop.
        bool chained = added->next != nullptr;
        for (SwigPyObject* link = existing; link && !chained; link = reinterpret_cast<SwigPyObject*>(link->next)) {
            chained = link == added;
        }
        if (chained) {
            PyErr_SetString(PyExc_TypeError, "swiginit: the pointer object is chained already");
            return nullptr;
        }
        PyObject* appended = SwigPyObject_append(reinterpret_cast<PyObject*>(existing), items[1]);
        if (!appended) return nullptr;
        Py_DECREF(appended);
    } else if (SWIG_Python_SetSwigThis(items[0], items[1]) != 0) {
        return nullptr;
    }
    return SWIG_Py_Void();
}

// What keeps the C++ object of `proxy` alive (see keeperOf), for the pointer
// object the call under way read from it (read again only outside a call),
// else the proxy itself.
inline PyObject* objectOwner(PyObject* proxy) {
    PyObject* read = CallFrame::readFor(proxy);
    SwigPyObject* held = read ? reinterpret_cast<SwigPyObject*>(read) : realThis(proxy);
    return held ? keeperOf(held) : proxy;
}

// Makes `keeper` keep the object of the view `pointer` alive for as long as
// `pointer` lives; false when its type cannot record it.
inline bool recordKeeper(SwigPyObject* pointer, PyObject* keeper) {
    auto* object = reinterpret_cast<PyObject*>(pointer);
    if (!recordsKeepers(object)) return false;
    if (keeper == object) return true;
    Py_INCREF(keeper);
    addReader(keeper);
    if (PyObject* old = keeperTable().putKeeper(object, keeper)) {
        dropReader(old);
        Py_DECREF(old);
    }
    return true;
}

// ---- Attributes that hold a proxy's object: set once --------------------------
inline const char* guardedAttributeRole(PyObject* name) {
    // Most names stored are neither: told apart by their length alone.
    if (!PyUnicode_Check(name)) return nullptr;
    const Py_ssize_t length = PyUnicode_GET_LENGTH(name);
    if (length != 4 && length != 13) return nullptr;
    if (PyUnicode_CompareWithASCIIString(name, "this") == 0) return "it holds the C++ object";
    if (PyUnicode_CompareWithASCIIString(name, "__kelvo_owner") == 0) return "it keeps the owner of the C++ object alive";
    return nullptr;
}

// Whether the attribute `name` of `self` holds its object already (a `this`
// that is not a pointer object holds nothing).
inline bool holdsAlready(PyObject* self, PyObject* name) {
    if (PyUnicode_CompareWithASCIIString(name, "this") == 0) {
        PyObject* found = storedThisItem(self);
        const bool holds = found && isPointerObject(found);
        Py_XDECREF(found);
        return holds;
    }
    PyObject** slot = _PyObject_GetDictPtr(self);
    if (!slot || !*slot) return false;
    PyObject* dict = *slot;
    Py_INCREF(dict);
    PyObject* found = PyDict_GetItem(dict, name);
    const bool holds = found && (PyUnicode_CompareWithASCIIString(name, "this") != 0 || isPointerObject(found));
    Py_DECREF(dict);
    return holds;
}

inline bool refuseChange(PyObject* self, PyObject* name, const char* change) {
    const char* role = guardedAttributeRole(name);
    if (!role || !holdsAlready(self, name)) return false;
    PyErr_Format(PyExc_AttributeError, "cannot %s '%U' of a %s object: %s", change, name, Py_TYPE(self)->tp_name, role);
    return true;
}

// `this` and the owner kept for a view, as data descriptors of every proxy
// class: set once and never deleted, by every road (an assignment, setattr,
// object.__setattr__), while storing any other attribute stays the
// interpreter's own plain store, which it speeds up where it runs. Their
// values live in the instance's dictionary, where SWIG reads `this`.
inline PyObject* getGuarded(PyObject* self, void* closure) {
    auto* name = static_cast<PyObject*>(closure);
    PyObject** slot = _PyObject_GetDictPtr(self);
    PyObject* dict = slot ? *slot : nullptr;
    Py_XINCREF(dict);
    PyObject* found = dict ? PyDict_GetItemWithError(dict, name) : nullptr;
    Py_XINCREF(found);
    Py_XDECREF(dict);
    if (!found && !PyErr_Occurred()) {
        PyErr_Format(PyExc_AttributeError, "'%.100s' object has no attribute '%U'", Py_TYPE(self)->tp_name, name);
    }
    return found;
}

inline int setGuarded(PyObject* self, PyObject* value, void* closure) {
    auto* name = static_cast<PyObject*>(closure);
    if (refuseChange(self, name, value ? "rebind" : "delete")) return -1;
    PyObject** slot = _PyObject_GetDictPtr(self);
    if (slot && !*slot && value) *slot = PyDict_New();
    if (!slot || !*slot) {
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_AttributeError, "'%.100s' object has no attribute '%U'", Py_TYPE(self)->tp_name, name);
        }
        return -1;
    }
    PyObject* dict = *slot;
    Py_INCREF(dict);
    int result = value ? PyDict_SetItem(dict, name, value) : PyDict_DelItem(dict, name);
    if (result != 0 && !value && PyErr_ExceptionMatches(PyExc_KeyError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_AttributeError, "'%.100s' object has no attribute '%U'", Py_TYPE(self)->tp_name, name);
    }
    Py_DECREF(dict);
    return result;
}

// Called for every attribute stored on an instance of a Python subclass that
// holds `this` or the owner somewhere else than the dictionary (its own slot
// or descriptor, which hides the guards above): its arguments arrive as they
// are (no tuple is made for them).
inline PyObject* guardedSetAttribute(PyObject* self, PyObject* const* args, Py_ssize_t count) {
    if (count != 2) {
        PyErr_Format(PyExc_TypeError, "__setattr__ expected 2 arguments, got %zd", count);
        return nullptr;
    }
    if (refuseChange(self, args[0], "rebind") || PyObject_GenericSetAttr(self, args[0], args[1]) != 0) return nullptr;
    return SWIG_Py_Void();
}

inline PyObject* guardedDeleteAttribute(PyObject* self, PyObject* name) {
    if (refuseChange(self, name, "delete") || PyObject_GenericSetAttr(self, name, nullptr) != 0) return nullptr;
    return SWIG_Py_Void();
}

inline void addMethods(PyObject* klass, std::initializer_list<PyMethodDef*> methods) {
    for (PyMethodDef* method : methods) {
        PyObject* descriptor = (method->ml_flags & METH_CLASS)
                                   ? PyDescr_NewClassMethod(reinterpret_cast<PyTypeObject*>(klass), method)
                                   : PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(klass), method);
        if (!descriptor || PyObject_SetAttrString(klass, method->ml_name, descriptor) != 0) PyErr_Clear();
        Py_XDECREF(descriptor);
    }
}

// Whether the class itself defines any of `names`.
inline bool definesAny(PyObject* klass, std::initializer_list<const char*> names) {
    PyObject* dict = reinterpret_cast<PyTypeObject*>(klass)->tp_dict;
    if (!dict) return true;
    for (const char* name : names) {
        if (PyDict_GetItemString(dict, name)) return true;
    }
    return false;
}

// Whether `found` (an entry of a class) is one of the descriptors above.
inline bool isGuard(PyObject* found) {
    return found && Py_IS_TYPE(found, &PyGetSetDescr_Type) &&
           reinterpret_cast<PyGetSetDescrObject*>(found)->d_getset->get == getGuarded;
}

// Whether the class itself holds `this` or the owner otherwise than by the
// descriptors above (in a slot, or a descriptor of its own).
inline bool holdsGuardedElsewhere(PyObject* klass) {
    PyObject* dict = reinterpret_cast<PyTypeObject*>(klass)->tp_dict;
    for (const char* name : {"this", "__kelvo_owner"}) {
        PyObject* found = dict ? PyDict_GetItemString(dict, name) : nullptr;
        if (found && !isGuard(found)) return true;
    }
    return false;
}

// Stores `this` of a proxy just made, whose class keeps it by the guard
// above: nothing is held yet, and the dictionary is the one the
// interpreter made (made once the object is read anyway).
inline int storeNewThis(PyObject* proxy, PyObject* held) {
    PyObject** slot = _PyObject_GetDictPtr(proxy);
    if (slot && !*slot) *slot = PyDict_New();
    if (!slot || !*slot) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "a proxy without a dictionary");
        return -1;
    }
    return PyDict_SetItem(*slot, SWIG_This(), held);
}

// A Python subclass of a proxy class that holds `this` or the owner in a
// slot or a descriptor of its own gets the guards of __setattr__ and
// __delattr__ (unless it has its own __setattr__); then the classes after
// `defining` (the proxy class) see the subclass made.
inline PyObject* initProxySubclass(PyObject* klass, PyTypeObject* defining, PyObject* const* args, std::size_t count,
                                   PyObject* names) {
    static PyMethodDef set = {"__setattr__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guardedSetAttribute)), METH_FASTCALL,
                              "Sets an attribute; 'this' and the owner kept for a view are set only once."};
    static PyMethodDef remove = {"__delattr__", guardedDeleteAttribute, METH_O,
                                 "Deletes an attribute; 'this' and the owner kept for a view stay."};
    if (PyType_Check(klass) && holdsGuardedElsewhere(klass) && !definesAny(klass, {"__setattr__"})) {
        addMethods(klass, {&set, &remove});
    }
    PyObject* later = PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(&PySuper_Type), defining, klass, nullptr);
    if (!later) return nullptr;
    PyObject* next = PyObject_GetAttrString(later, "__init_subclass__");
    Py_DECREF(later);
    if (!next) return nullptr;
    PyObject* result = PyObject_Vectorcall(next, args, count, names);
    Py_DECREF(next);
    return result;
}

// Gives a proxy class (registered by a module) the guards above, inherited by
// its subclasses: where it defines neither `this` nor the owner itself.
inline void guardAttributes(PyObject* klass) {
    static PyObject* const thisName = PyUnicode_InternFromString("this");
    static PyObject* const ownerName = PyUnicode_InternFromString("__kelvo_owner");
    static PyGetSetDef guarded[] = {
        {"this", getGuarded, setGuarded, "The pointer object that holds the C++ object: set only once.", thisName},
        {"__kelvo_owner", getGuarded, setGuarded, "What keeps the owner of the C++ object of a view alive: set only once.",
         ownerName}};
    static PyMethodDef initSubclass = {
        "__init_subclass__",
        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(initProxySubclass)),
        METH_METHOD | METH_FASTCALL | METH_KEYWORDS | METH_CLASS,
        "Guards 'this' and the owner kept for a view of a subclass that holds them in slots of its own."};
    if (!klass || !PyType_Check(klass) || !thisName || !ownerName) return;
    auto* type = reinterpret_cast<PyTypeObject*>(klass);
    for (PyGetSetDef& attribute : guarded) {
        if (definesAny(klass, {attribute.name})) continue;
        PyObject* descriptor = PyDescr_NewGetSet(type, &attribute);
        if (!descriptor || PyObject_SetAttrString(klass, attribute.name, descriptor) != 0) PyErr_Clear();
        Py_XDECREF(descriptor);
    }
    if (!definesAny(klass, {"__init_subclass__"})) addMethods(klass, {&initSubclass});
}

// Whether storing an attribute of a new instance of `klass` only stores it:
// the class's __setattr__ is Python's own or the guard above.
inline bool storesPlainly(PyTypeObject* klass) {
    if (klass->tp_setattro == PyObject_GenericSetAttr) return true;
    static PyObject* const name = PyUnicode_InternFromString("__setattr__");
    PyObject* set = name ? _PyType_Lookup(klass, name) : nullptr;
    return set && Py_IS_TYPE(set, &PyMethodDescr_Type) &&
           reinterpret_cast<PyMethodDescrObject*>(set)->d_method->ml_meth ==
               reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guardedSetAttribute));
}

// SWIG's proxy for a new pointer object, made as SWIG makes it (the class
// called for an instance without arguments, then `this` set), save that the
// class is not marked changed after each (setting an attribute of an instance
// changes nothing of its class, and the mark empties the interpreter's
// attribute cache of the class, at every object handed to Python); and
// `this` of an instance that no Python code made or stores into is stored
// directly.
inline PyObject* newPointerObject(PyObject* self, void* pointer, swig_type_info* type, int flags) {
    auto* data = type ? static_cast<SwigPyClientData*>(type->clientdata) : nullptr;
    if (!pointer || !data || data->pytype || data->newraw || (flags & SWIG_POINTER_NOSHADOW) ||
        !PyType_Check(data->newargs)) {
        return (SWIG_Python_NewPointerObj)(self, pointer, type, flags);
    }
    static PyObject* const noArguments = PyTuple_New(0);
    if (!noArguments) return nullptr;
    PyObject* held = SwigPyObject_New(pointer, type, (flags & SWIG_POINTER_OWN) ? SWIG_POINTER_OWN : 0);
    if (!held) return nullptr;
    auto* klass = reinterpret_cast<PyTypeObject*>(data->newargs);
    PyObject* proxy = klass->tp_new(klass, noArguments, nullptr);
    // A class whose __new__ gives an object of another class would make a
    // proxy of that class hold this pointer.
    if (proxy && !PyObject_TypeCheck(proxy, klass)) {
        PyErr_Format(PyExc_TypeError, "%.200s.__new__ returned an object of another class", klass->tp_name);
        Py_CLEAR(proxy);
    }
    if (proxy) {
        const bool plain = klass->tp_new == PyBaseObject_Type.tp_new && Py_TYPE(proxy) == klass && storesPlainly(klass);
        const int stored = !plain ? PyObject_SetAttr(proxy, SWIG_This(), held)
                           : isGuard(_PyType_Lookup(klass, SWIG_This())) ? storeNewThis(proxy, held)
                                                                         : PyObject_GenericSetAttr(proxy, SWIG_This(), held);
        if (stored != 0) Py_CLEAR(proxy);
    }
    Py_DECREF(held);
    return proxy;
}

// A pointer object owns its C++ object or does not (a view into another
// object): Python may give up the ownership, never take one, which would free
// the object of another (`thisown = True` on a view, `this.acquire()`). Nor
// does Python chain pointer objects (`this.append`).
inline PyObject* ownership(PyObject* self, PyObject* args) {
    PyObject* wanted = nullptr;
    if (!PyArg_UnpackTuple(args, "own", 0, 1, &wanted)) return nullptr;
    auto* held = reinterpret_cast<SwigPyObject*>(self);
    const int owned = held->own;
    if (wanted) {
        const int take = PyObject_IsTrue(wanted);
        if (take < 0) return nullptr;
        if (take && !owned) {
            PyErr_SetString(PyExc_TypeError, "cannot take ownership of a C++ object that Python does not own");
            return nullptr;
        }
        held->own = take ? SWIG_POINTER_OWN : 0;
    }
    return PyBool_FromLong(owned);
}

inline PyObject* acquire(PyObject* self, PyObject*) {
    PyObject* wanted = PyTuple_Pack(1, Py_True);
    if (!wanted) return nullptr;
    PyObject* owned = ownership(self, wanted);
    Py_DECREF(wanted);
    if (!owned) return nullptr;
    Py_DECREF(owned);
    return SWIG_Py_Void();
}

// The wrapper compiles as several units, each with a pointer object type of
// its own (made on first use): each unit guards its type, with code of its own
// (in an unnamed namespace), as the module loads (the interpreter's lock is
// held while it imports the module).
namespace {
destructor freePointerObject = nullptr;

// Frees a pointer object of this unit, then lets go of the keeper of its view.
void freePointerObjectAndKeeper(PyObject* object) {
    PyObject* keeper = forgetKeeper(object);
    freePointerObject(object);
    if (keeper) {
        dropReader(keeper);
        Py_DECREF(keeper);
    }
}

void guardPointerObjects() {
    static PyMethodDef own = {"own", ownership, METH_VARARGS,
                              "returns the ownership of the pointer; gives it up, or keeps it, when given"};
    static PyMethodDef take = {"acquire", acquire, METH_NOARGS, "keeps the ownership of the pointer (never takes one)"};
    CallFrame::listFrames();
    PyTypeObject* type = SwigPyObject_type();
    if (!type || !type->tp_dict) return;
    for (PyMethodDef* method : {&own, &take}) {
        PyObject* descriptor = PyDescr_NewMethod(type, method);
        if (!descriptor || PyDict_SetItemString(type->tp_dict, method->ml_name, descriptor) != 0) PyErr_Clear();
        Py_XDECREF(descriptor);
    }
    if (PyDict_DelItemString(type->tp_dict, "append") != 0) PyErr_Clear();
    if (type->tp_dealloc != freePointerObjectAndKeeper) {
        freePointerObject = type->tp_dealloc;
        type->tp_dealloc = freePointerObjectAndKeeper;
        typesKeepingOwners().push_back(type);
    }
    PyType_Modified(type);
}

const struct PointerObjectGuard {
    PointerObjectGuard() { guardPointerObjects(); }
} pointerObjectGuard;
}  // namespace
}  // namespace kelvo_swig

// Every conversion in the wrappers and in the code below goes through these.
#define SWIG_Python_ConvertPtrAndOwn(obj, pptr, type, flags, own) kelvo_swig::convertPointer(obj, pptr, type, flags, own)
#define SWIG_Python_GetSwigThis(obj) kelvo_swig::realThis(obj)
#define SWIG_Python_ConvertFunctionPtr(obj, pptr, type) kelvo_swig::convertFunctionPointer(obj, pptr, type)
#define SWIG_Python_InitShadowInstance(args) kelvo_swig::initShadowInstance(args)
#define SWIG_Python_NewPointerObj(self, ptr, type, flags) kelvo_swig::newPointerObject(self, ptr, type, flags)
%}

// Every native exception reaches Python as RuntimeError with its message
// (the iterator class below included).
// An exception raised by Python code in a callback (a director method) reaches
// the caller unchanged: the native code in between unwinds as for any
// exception, and the Python error it carried is still set.
%define %kelvo_native_errors_as_runtime_error
    try {
        $action
    } catch (const std::exception& error) {
        if (kelvo_swig::raisedByPython(error)) SWIG_fail;
        kelvo_swig::raiseNativeError(PyExc_RuntimeError, error);
        SWIG_fail;
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "Unknown exception");
        SWIG_fail;
    }
%enddef
%{
#include <cstring>
#include <stdexcept>

namespace kelvo_swig {
// The whole message of `error`: what() ends at the first NUL, but the standard
// exception classes keep their message in a reference-counted string whose
// length stands before its characters, and a message holding a NUL (a key
// given with one) is whole only through it. Used only where what() is that
// string's text and the length found agrees with it.
template <class Base>
inline bool storedMessageSize(const std::exception& error, const char* text, std::size_t& size) {
#if defined(__GLIBCXX__)
    const auto* base = dynamic_cast<const Base*>(&error);
    if (!base || base->Base::what() != text) return false;
    const auto* header = reinterpret_cast<const std::size_t*>(text) - 3;  // length, capacity, count
    if (header[0] < size || header[1] < header[0] || text[header[0]] != '\0') return false;
    size = header[0];
    return true;
#else
    (void)error, (void)text, (void)size;
    return false;
#endif
}

// Raises `type` with the message of `error`, its bytes kept as returned text
// keeps them (bytes that are not UTF-8 as lone surrogates), NULs included.
inline void raiseNativeError(PyObject* type, const std::exception& error) {
    const char* text = error.what();
    std::size_t size = std::strlen(text);
    if (!storedMessageSize<std::runtime_error>(error, text, size)) storedMessageSize<std::logic_error>(error, text, size);
    PyObject* message = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(size), "surrogateescape");
    if (!message) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

inline bool raisedByPython(const std::exception& error) {
#ifdef SWIG_DIRECTORS
    return dynamic_cast<const Swig::DirectorException*>(&error) != nullptr && PyErr_Occurred() != nullptr;
#else
    (void)error;
    return false;
#endif
}
}  // namespace kelvo_swig
%}
%exception {
    %kelvo_native_errors_as_runtime_error
}

// ---- Lists: the whole sequence adaptor, with iterators that cannot dangle ----
// Every list class has the whole std::vector adaptor, iterators included
// (iterator, begin, end, rbegin, rend, and erase and insert at an iterator).
// A C++ iterator handed to Python would point into freed storage once its
// list grows or shrinks, and one of another list would make erase and insert
// write outside their list. So an iterator here is the list (kept alive by the
// iterator) and a position in it: reading checks the position against the
// list as it is now, and erase and insert take only an iterator of their own
// list at a place within it or at its end.
// An iterator of other lists is refused with ValueError and its message (not
// with a wrapped C++ exception object).
%typemap(throws, noblock=1) std::invalid_argument {
    SWIG_exception_fail(SWIG_ValueError, $1.what());
}
%catches(std::invalid_argument) swig::SwigPyIterator::operator==(const SwigPyIterator& x) const;
%catches(std::invalid_argument) swig::SwigPyIterator::operator!=(const SwigPyIterator& x) const;
// Iterator subtraction is one method of its own (in kelvo_lists.i).
%ignore swig::SwigPyIterator::operator-;
// incr, decr, advance, += and -= move the iterator itself and return it: the
// result is the same Python object, which owns the iterator. A second proxy
// that did not own it would point into freed memory once the first is gone
// (`it = v.begin().incr()`, `it += 1`). Anything else they returned would be
// a new iterator, and so owned by its proxy.
%define %kelvo_iterator_returning_itself(Type, Name)
%typemap(out, noblock=1) Type Name {
    if (static_cast<swig::SwigPyIterator*>(&*$1) == arg1) {
        $result = $self;
        Py_INCREF($result);
    } else {
        $result = SWIG_NewPointerObj(&*$1, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
    }
}
%enddef
%kelvo_iterator_returning_itself(swig::SwigPyIterator*, incr)
%kelvo_iterator_returning_itself(swig::SwigPyIterator*, decr)
%kelvo_iterator_returning_itself(swig::SwigPyIterator*, advance)
%kelvo_iterator_returning_itself(swig::SwigPyIterator&, )
// SWIG's in-place operators hand the object over to their result; here the
// result is the object itself, which keeps it (only the destructor lets go).
%typemap(in, noblock=1) swig::SwigPyIterator* self (void* argp = 0, int res = 0) {
    {
        const std::string_view method("$symname");
        const bool inPlace = method.find("__iadd__") != std::string_view::npos ||
                             method.find("__isub__") != std::string_view::npos;
        res = SWIG_ConvertPtr($input, &argp, $descriptor, inPlace ? 0 : $disown);
        if (!SWIG_IsOK(res)) {
            %argument_fail(res, "$type", $symname, $argnum);
        }
        $1 = reinterpret_cast<$ltype>(argp);
    }
}
%newobject swig::SwigPyIterator::copy;
// One iterator class walks the lists of every module: what it gives is an
// element of the list it walks, said in words as no single type can say it.
%define %kelvo_iterator_docstring(METHOD, WHICH)
%feature("docstring") swig::SwigPyIterator::METHOD
"Gives WHICH: a value of the element type of the list the iterator walks
(a float for a DoubleVector, a str for a StringVector, an object or None
for a list of objects such as NodeVector, a copy for a list of values such
as TokenVector). Raises StopIteration past either end of the list.";
%enddef
%kelvo_iterator_docstring(value, the element at the place of the iterator)
%kelvo_iterator_docstring(next, the element at the place of the iterator and then moves on by one)
%kelvo_iterator_docstring(__next__, the element at the place of the iterator and then moves on by one)
%kelvo_iterator_docstring(previous, the element before the place of the iterator and moves back to it)
%newobject swig::SwigPyIterator::operator+;
// One class stands for the iterators of every module, made by the core's
// first import and kept for the life of the process (a reload of any module,
// the core's included, keeps it). Before this module defines its own class,
// its registration takes the core's as the first class of the type: the
// module's own class is then no class that replaces what stands for the
// iterators (see registerClass), so an import or reload never changes, not
// even for a moment, the class another thread sees or registers.
%pythoncode %{
if __name__.rpartition(".")[2] != "core_native":
    from . import core_native as _kelvo_core_native
    globals()["_" + __name__.rpartition(".")[2]]._kelvo_iterator_class(_kelvo_core_native.SwigPyIterator)
%}
%include <pycontainer.swg>
// The class that stands for the iterators in this module's registration
// (the first it took), taking `base` as it when there is none yet; None when
// there is none and `base` is None. One native call: no Python code runs
// between the look and the taking.
%{
namespace kelvo_swig {
inline PyObject* takeIteratorClass(PyObject* base);
}
static PyObject* kelvoIteratorClass(PyObject* base) { return kelvo_swig::takeIteratorClass(base); }
%}
%rename(_kelvo_iterator_class) kelvoIteratorClass;
%feature("docstring") kelvoIteratorClass
"Gives the class that stands for the iterators in this module, taking base
as it when there is none yet (None when there is none and base is None).";
PyObject* kelvoIteratorClass(PyObject* base);


%fragment("KelvoListIterator", "header", fragment="SwigPyIterator", fragment="StdTraits") {
namespace kelvo_swig {
// What every list iterator is, for the overload checks that cannot know the list.
// It holds `keeper`, what keeps the list alive, and counts as its reader (a
// destructor called from Python refuses the list's object meanwhile).
class ListIteratorBase : public swig::SwigPyIterator {
public:
    ~ListIteratorBase() override { dropReader(keeper); }

protected:
    explicit ListIteratorBase(PyObject* keeper) : swig::SwigPyIterator(keeper), keeper(keeper) { addReader(keeper); }
    ListIteratorBase(const ListIteratorBase& other) : swig::SwigPyIterator(other), keeper(other.keeper) {
        addReader(keeper);
    }
    ListIteratorBase& operator=(const ListIteratorBase&) = delete;

private:
    PyObject* keeper;  // held by the base
};

// How an iterator reads what it runs over: a list here; a module specialises
// it for a class that offers its own iterators.
template <class Seq>
struct ListAccess {
    static std::size_t size(const Seq& list) { return list.size(); }
    static typename Seq::value_type item(const Seq& list, std::size_t index) { return list[index]; }
};

template <class Seq>
class ListIterator : public ListIteratorBase {
public:
    // `owner` is the list's proxy: the iterator keeps the pointer object that
    // holds the list (which Python code cannot take from it), and so the list, alive.
    ListIterator(Seq* list, std::ptrdiff_t position, bool reverse, PyObject* owner)
        : ListIteratorBase(objectOwner(owner)), list(list), position(position), reverse(reverse) {}

    PyObject* value() const override {
        const auto size = static_cast<std::ptrdiff_t>(ListAccess<Seq>::size(*list));
        if (position < 0 || position >= size) throw swig::stop_iteration();
        const auto element = ListAccess<Seq>::item(*list, static_cast<std::size_t>(reverse ? size - 1 - position
                                                                                          : position));
        return swig::from(element);
    }
    swig::SwigPyIterator* incr(std::size_t n = 1) override {
        position = moved(n, false);
        return this;
    }
    swig::SwigPyIterator* decr(std::size_t n = 1) override {
        position = moved(n, true);
        return this;
    }
    std::ptrdiff_t distance(const swig::SwigPyIterator& other) const override {
        return sameList(other).position - position;
    }
    bool equal(const swig::SwigPyIterator& other) const override { return sameList(other).position == position; }
    swig::SwigPyIterator* copy() const override { return new ListIterator(*this); }

    // The place in `target` for erase or insert: false unless this is a forward
    // iterator of `target` within it or at its end.
    template <class Place>
    bool placeIn(Seq* target, Place& place) const {
        if (target != list || reverse || position < 0 || position > static_cast<std::ptrdiff_t>(list->size())) {
            return false;
        }
        place = list->begin() + position;
        return true;
    }

private:
    std::ptrdiff_t moved(std::size_t n, bool back) const {
        std::ptrdiff_t result = 0;
        const bool overflow = n > static_cast<std::size_t>(PTRDIFF_MAX) ||
                              (back ? __builtin_sub_overflow(position, static_cast<std::ptrdiff_t>(n), &result)
                                    : __builtin_add_overflow(position, static_cast<std::ptrdiff_t>(n), &result));
        if (overflow) throw std::overflow_error("iterator step out of range");
        return result;
    }
    const ListIterator& sameList(const swig::SwigPyIterator& other) const {
        const auto* same = dynamic_cast<const ListIterator*>(&other);
        if (!same || same->list != list || same->reverse != reverse) {
            throw std::invalid_argument("the iterators do not run over the same list in the same direction");
        }
        return *same;
    }

    Seq* list;
    std::ptrdiff_t position;
    bool reverse;
};

template <class Seq>
PyObject* newListIterator(Seq* list, std::ptrdiff_t position, bool reverse, PyObject* owner) {
    return SWIG_NewPointerObj(new ListIterator<Seq>(list, position, reverse, owner),
                              swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
}

template <class Seq>
bool placeIterator(swig::SwigPyIterator* iterator, Seq* list, typename Seq::iterator& place) {
    const auto* mine = dynamic_cast<const ListIterator<Seq>*>(iterator);
    return mine && mine->placeIn(list, place);
}
}  // namespace kelvo_swig
}
%fragment("KelvoListIterator");

// A class registered for a type that has one already (the iterator type,
// registered by every module and again for the core's class below) frees the
// data of the class it replaces: only the last is freed at exit otherwise.
// The data is read from the type whenever it is used, so nothing else holds it.
%{
namespace kelvo_swig {
// Also in the equivalent types that registering gave the same data to.
inline void replaceClientData(swig_type_info* type, void* old, void* data) {
    type->clientdata = data;
    for (swig_cast_info* cast = type->cast; cast; cast = cast->next) {
        if (!cast->converter && cast->type->clientdata == old) replaceClientData(cast->type, old, data);
    }
}
// The name of a native function, or null.
inline const char* nativeFunctionName(PyObject* function) {
    return function && PyCFunction_Check(function) ? reinterpret_cast<PyCFunctionObject*>(function)->m_ml->ml_name
                                                   : nullptr;
}

// The proxy class of a type as this module first registered it (a
// reference), and the name of its destructor (empty for none).
struct RegisteredClass {
    PyObject* klass;
    std::string destroy;
};
inline std::unordered_map<const swig_type_info*, RegisteredClass>& registeredClasses() {
    static auto* const classes = new std::unordered_map<const swig_type_info*, RegisteredClass>();
    return *classes;
}

// The value of `key` in `dict` (a reference), or null without an error set.
// Comparing with a key of another type may run Python code, which may change
// the dict: the value is held before anything else runs.
inline PyObject* heldItem(PyObject* dict, PyObject* key) {
    Py_INCREF(dict);
    PyObject* found = PyDict_GetItemWithError(dict, key);
    Py_XINCREF(found);
    Py_DECREF(dict);
    PyErr_Clear();
    return found;
}

// The module that sys.modules holds under `name` (a reference) when it is a
// plain module object, or null.
inline PyObject* loadedModule(const std::string& name) {
    PyObject* key = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    PyObject* found = key ? heldItem(PyImport_GetModuleDict(), key) : nullptr;
    Py_XDECREF(key);
    PyErr_Clear();
    if (found && !PyModule_CheckExact(found)) Py_CLEAR(found);
    return found;
}

// Whether `module`, which sys.modules holds under `name` (`<package>.<last>`
// or `<last>`, `<last>` ending in `_native`), is a proxy module: it holds as
// `_<last>` the extension module that sys.modules holds as
// `<package>._<last>`, one made from a native definition of that name. A
// module or object that Python code made and put there is none.
inline bool isProxyModule(PyObject* module, const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string package = dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
    const std::string last = "_" + name.substr(package.size());
    PyObject* native = loadedModule(package + last);
    const PyModuleDef* definition = native ? PyModule_GetDef(native) : nullptr;
    PyErr_Clear();
    bool proxy = false;
    if (definition && definition->m_name && (last == definition->m_name || package + last == definition->m_name)) {
        PyObject* key = PyUnicode_FromStringAndSize(last.data(), static_cast<Py_ssize_t>(last.size()));
        PyObject* held = key ? heldItem(PyModule_GetDict(module), key) : nullptr;
        proxy = held == native;
        Py_XDECREF(held);
        Py_XDECREF(key);
    }
    Py_XDECREF(native);
    PyErr_Clear();
    return proxy;
}

// Whether klass is a proxy class as a proxy module defines it: the class
// that a proxy module of the package (a module named `*_native` beside its
// extension module) holds under its name. The names are plain strings (a
// subclass of str could tell one name and compare as another); klass and
// what is read from it are held while the lookups run Python code.
inline bool isProxyModuleClass(PyObject* klass) {
    Py_INCREF(klass);
    PyObject* moduleName = PyObject_GetAttrString(klass, "__module__");
    PyObject* className = moduleName ? PyObject_GetAttrString(klass, "__name__") : nullptr;
    bool proxy = false;
    if (moduleName && className && PyUnicode_CheckExact(moduleName) && PyUnicode_CheckExact(className)) {
        Py_ssize_t length = 0;
        const char* text = PyUnicode_AsUTF8AndSize(moduleName, &length);
        const std::string module = text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
        constexpr std::string_view suffix = "_native";
        const bool named = module.size() > suffix.size() && module.compare(module.size() - suffix.size(),
                                                                           suffix.size(), suffix) == 0;
        PyObject* found = named ? loadedModule(module) : nullptr;
        if (found && isProxyModule(found, module)) {
            PyObject* held = heldItem(PyModule_GetDict(found), className);
            proxy = held == klass;
            Py_XDECREF(held);
        }
        Py_XDECREF(found);
    }
    Py_XDECREF(moduleName);
    Py_XDECREF(className);
    Py_DECREF(klass);
    PyErr_Clear();
    return proxy;
}

inline bool isIteratorType(const swig_type_info* type);
inline PyObject* proxyIteratorClass(PyObject* klass);

// Whether the class of `data` may stand for `type`, checked alike in every
// module: a class whose destructor (if any) is a native function; in place
// of the class registered first, a subclass of it with the same destructor
// (so the first can be registered again after it), or the proxy class of
// the same name that a proxy module holds, with a destructor of the same
// name, which then counts as the first (the core's iterator class, which
// every module takes as its own; the class of a module loaded again).
// Anything else would make objects of another class, or lose the
// destructor of the objects.
//
// What needs Python code (which may register again, and so change the
// registered classes and the class's own fields) is found first; the
// registered record is read only after it.
inline bool registrable(const swig_type_info* type, const SwigPyClientData* data) {
    if (!data || !PyType_Check(data->klass) || (data->destroy && !nativeFunctionName(data->destroy))) return false;
    const char* destroyName = nativeFunctionName(data->destroy);
    const std::string destroy = destroyName ? destroyName : "";
    // The first class of the iterators is the one a proxy module made, or a
    // host's subclass of it.
    PyObject* iteratorClass = isIteratorType(type) ? proxyIteratorClass(data->klass) : nullptr;
    const bool madeByIteratorModule = iteratorClass != nullptr;
    Py_XDECREF(iteratorClass);
    const bool proxyModuleClass = isProxyModuleClass(data->klass);
    auto& classes = registeredClasses();
    const auto found = classes.find(type);
    if (found == classes.end()) {
        if (isIteratorType(type) && !madeByIteratorModule) return false;
        Py_INCREF(data->klass);
        classes.emplace(type, RegisteredClass{data->klass, destroy});
        return true;
    }
    RegisteredClass& first = found->second;
    auto* klass = reinterpret_cast<PyTypeObject*>(data->klass);
    auto* firstClass = reinterpret_cast<PyTypeObject*>(first.klass);
    if (destroy != first.destroy) return false;
    if (PyType_IsSubtype(klass, firstClass)) return true;
    if (std::strcmp(klass->tp_name, firstClass->tp_name) != 0 || !proxyModuleClass) return false;
    Py_INCREF(data->klass);
    Py_SETREF(first.klass, data->klass);
    return true;
}

// Whether `type` is the iterator type that every module shares.
inline bool isIteratorType(const swig_type_info* type) {
    return std::strcmp(type->name, "_p_swig__SwigPyIterator") == 0;
}

// Whether `data` holds the iterator class that a module's import (or
// reload) defines, once this module has taken the class that stands for
// the iterators: a proxy module's class of the same name that is neither
// that class nor a subclass of it. Registering it changes nothing.
inline bool isImportedIteratorClass(const swig_type_info* type, const SwigPyClientData* data) {
    if (!isIteratorType(type) || !data || !PyType_Check(data->klass)) return false;
    if (!isProxyModuleClass(data->klass)) return false;
    const auto found = registeredClasses().find(type);
    if (found == registeredClasses().end()) return false;
    auto* klass = reinterpret_cast<PyTypeObject*>(data->klass);
    auto* first = reinterpret_cast<PyTypeObject*>(found->second.klass);
    return klass != first && !PyType_IsSubtype(klass, first) && std::strcmp(klass->tp_name, first->tp_name) == 0;
}

// Records `base` as the first class this module registered for `type`,
// unless reading its destructor (Python code) registered one meanwhile.
inline void takeFirstClass(const swig_type_info* type, PyObject* base) {
    Py_INCREF(base);
    PyObject* destroy = PyObject_GetAttrString(base, "__swig_destroy__");
    const char* destroyName = nativeFunctionName(destroy);
    const std::string name = destroyName ? destroyName : "";
    Py_XDECREF(destroy);
    PyErr_Clear();
    if (!registeredClasses().emplace(type, RegisteredClass{base, name}).second) Py_DECREF(base);
}

// The class a proxy module made for the iterators among the bases of
// `klass` (a host's subclass, or that class itself), as a reference; null
// when it has none. Checking a base runs Python code, which may give klass
// other bases (freeing the order walked) or drop klass: klass, its order and
// the base checked are held meanwhile.
inline PyObject* proxyIteratorClass(PyObject* klass) {
    if (!klass || !PyType_Check(klass)) return nullptr;
    Py_INCREF(klass);
    PyObject* order = reinterpret_cast<PyTypeObject*>(klass)->tp_mro;
    Py_XINCREF(order);
    PyObject* found = nullptr;
    for (Py_ssize_t i = 0; order && PyTuple_Check(order) && i < PyTuple_GET_SIZE(order) && !found; ++i) {
        PyObject* base = PyTuple_GET_ITEM(order, i);
        Py_INCREF(base);
        if (PyType_Check(base) &&
            std::strcmp(reinterpret_cast<PyTypeObject*>(base)->tp_name, "SwigPyIterator") == 0 &&
            isProxyModuleClass(base)) {
            found = base;
        } else {
            Py_DECREF(base);
        }
    }
    Py_XDECREF(order);
    Py_DECREF(klass);
    return found;
}

// The class a proxy module made for the iterators, among the bases of the
// class that stands for them now (a reference); null when none stands for
// them yet.
inline PyObject* standingIteratorClass(const swig_type_info* type) {
    const auto* data = static_cast<const SwigPyClientData*>(type->clientdata);
    return data ? proxyIteratorClass(data->klass) : nullptr;
}

// A module that comes after another one made the iterator class takes that
// class as its first, whether its registration is first used by its import
// or by a host (through the native module alone).
inline void takeStandingIteratorClass(const swig_type_info* type, PyObject* base) {
    if (!isIteratorType(type) || registeredClasses().count(type)) return;
    PyObject* standing = standingIteratorClass(type);
    if (!standing && base) {
        standing = base;
        Py_INCREF(standing);
    }
    if (standing && standing != Py_None && PyType_Check(standing)) takeFirstClass(type, standing);
    Py_XDECREF(standing);
}

inline PyObject* takeIteratorClass(PyObject* base) {
    swig_type_info* type = SWIG_TypeQuery("swig::SwigPyIterator *");
    if (!type) {
        PyErr_SetString(PyExc_RuntimeError, "the iterator type is not known");
        return nullptr;
    }
    PyObject* proxy = base != Py_None ? proxyIteratorClass(base) : nullptr;
    if (base != Py_None && !proxy) {
        PyErr_SetString(PyExc_TypeError, "the iterator class is SwigPyIterator or a subclass of it");
        return nullptr;
    }
    Py_XDECREF(proxy);
    takeStandingIteratorClass(type, base);
    const auto found = registeredClasses().find(type);
    PyObject* klass = found == registeredClasses().end() ? Py_None : found->second.klass;
    Py_INCREF(klass);
    return klass;
}

// False, with TypeError, when the class cannot stand for the type.
inline bool registerClass(swig_type_info* type, void* data) {
    auto* client = static_cast<SwigPyClientData*>(data);
    if (isIteratorType(type)) takeStandingIteratorClass(type, nullptr);
    if (isImportedIteratorClass(type, client)) {
        SwigPyClientData_Del(client);
        return true;
    }
    if (!registrable(type, client)) {
        PyErr_Format(PyExc_TypeError, "swigregister: expected the proxy class of %s", SWIG_TypePrettyName(type));
        if (client) SwigPyClientData_Del(client);
        return false;
    }
    guardAttributes(client->klass);
    // Read only now: the checks above run Python code, which may have
    // registered (and freed) another class's data meanwhile.
    void* old = type->owndata ? type->clientdata : nullptr;
    if (old && old != data) {
        replaceClientData(type, old, data);
        SwigPyClientData_Del(static_cast<SwigPyClientData*>(old));
    } else {
        SWIG_TypeClientData(type, data);
    }
    type->owndata = 1;
    return true;
}

// The client data of a class given to swigregister, as SWIG makes it, except
// that only a native function counts as the destructor whose calling
// convention is read: SWIG reads the flags of whatever the class names, which
// reads outside any other object. Anything else is kept as given, for
// registerClass to refuse.
inline SwigPyClientData* newClientData(PyObject* klass) {
    if (!klass) return nullptr;
    auto* data = static_cast<SwigPyClientData*>(std::malloc(sizeof(SwigPyClientData)));
    if (!data) {
        PyErr_NoMemory();
        return nullptr;
    }
    Py_INCREF(klass);
    data->klass = klass;
    data->newraw = nullptr;
    Py_INCREF(klass);
    data->newargs = klass;
    data->destroy = PyObject_GetAttrString(klass, "__swig_destroy__");
    if (!data->destroy) PyErr_Clear();
    data->delargs = data->destroy && PyCFunction_Check(data->destroy) ? !(PyCFunction_GET_FLAGS(data->destroy) & METH_O)
                                                                      : 0;
    data->implicitconv = 0;
    data->pytype = nullptr;
    return data;
}
}  // namespace kelvo_swig
// Used only as a statement of a class's swigregister.
#define SWIG_TypeNewClientData(type, data) \
    if (!kelvo_swig::registerClass(type, data)) return nullptr
#undef SWIG_NewClientData
#define SWIG_NewClientData(obj) kelvo_swig::newClientData(obj)
%}

// Every module wraps the one iterator type, and one class proxies it: the
// core's, as its first import made it. Every module names that class, so an
// iterator is an instance of SwigPyIterator whichever module made it, and a
// class a host registered stands for the iterators whatever is imported or
// reloaded afterwards.
%pythoncode %{
SwigPyIterator = globals()["_" + __name__.rpartition(".")[2]]._kelvo_iterator_class(None)
if "_SwigNonDynamicMeta" in globals():
    _SwigNonDynamicMeta.__setattr__.__doc__ = (
        "Sets an attribute that the class (or a base) already has and that is no property; raises "
        "AttributeError for any other.")
%}

// Sets $1, an iterator argument, to the place that its iterator stands for.
%define %kelvo_place_iterator
  {
    auto place = arg1->begin();
    if (!kelvo_swig::placeIterator(iter$argnum, arg1, place)) {
      SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum: expected an iterator of this list, within it or at its end");
    }
    $1 = place;
  }
%enddef

// Replaces the iterator part of SWIG's sequence adaptor (expanded into every
// list class below). `$self` is the list's proxy, arg1 the list.
#undef %swig_sequence_iterator
%define %swig_sequence_iterator(Sequence...)
  class iterator;
  class reverse_iterator;

  %typemap(out, noblock=1, fragment="KelvoListIterator") iterator {
    $result = kelvo_swig::newListIterator(arg1, static_cast<const $type&>($1) - arg1->begin(), false, $self);
  }
  %typemap(out, noblock=1, fragment="KelvoListIterator") reverse_iterator {
    $result = kelvo_swig::newListIterator(arg1, static_cast<const $type&>($1) - arg1->rbegin(), true, $self);
  }
  // The place an iterator stands for is taken only once every argument is
  // read (in the check typemaps): reading a value may run Python code that
  // changes the list.
  %typemap(in, noblock=1, fragment="KelvoListIterator") iterator (swig::SwigPyIterator* iter = 0, int res = 0) {
    res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
    if (!SWIG_IsOK(res) || !iter) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
  }
  %typemap(check, noblock=1) iterator {
    %kelvo_place_iterator
  }
  // erase(pos) needs an element at pos; erase(first, last) needs first <= last.
  %typemap(check, noblock=1) iterator pos {
    %kelvo_place_iterator
    if (static_cast<const $type&>($1) == arg1->end() && std::string_view("$symname").find("erase") != std::string_view::npos) {
      SWIG_exception_fail(SWIG_IndexError, "erase at the end of the list");
    }
  }
  %typemap(check, noblock=1) iterator last {
    %kelvo_place_iterator
    if (static_cast<const $type&>($1) < static_cast<const $type&>(arg2)) {
      SWIG_exception_fail(SWIG_ValueError, "erase from a place after its end");
    }
  }
  %typecheck(%checkcode(ITERATOR), noblock=1, fragment="KelvoListIterator") iterator {
    swig::SwigPyIterator* iter = 0;
    const int res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
    $1 = SWIG_IsOK(res) && dynamic_cast<kelvo_swig::ListIteratorBase*>(iter) != 0;
  }
  // An allocator means nothing to Python: get_allocator gives None.
  %typemap(out, noblock=1) allocator_type {
    (void)$1;
    $result = SWIG_Py_Void();
  }

  %newobject iterator(PyObject **PYTHON_SELF);
  %extend {
    swig::SwigPyIterator* iterator(PyObject **PYTHON_SELF) {
      return new kelvo_swig::ListIterator<std::remove_pointer_t<decltype(self)>>(self, 0, false, *PYTHON_SELF);
    }
  %pythoncode %{def __iter__(self):
    r"""__iter__(self) -> SwigPyIterator
    Gives an iterator over the elements of the list, from the first on, as
    iterator() does; the iterator keeps the list alive."""
    return self.iterator()%}
  }
%enddef

// Item, slice and copy methods of the list classes, and iterator subtraction.
%include "kelvo_lists.i"

%include <std_vector.i>
%include <std_shared_ptr.i>
%include <exception.i>

%{
#include <kelvo/Object.h>

#include <cxxabi.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
%}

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
        // A type that a module only imports has no proxy class until the module
        // that declares it is loaded: it is passed over, for a base that has one.
        swig_type_info* type = SWIG_TypeQuery(query.c_str());
        if (type && type->clientdata) {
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
            swig_type_info* exact = SWIG_TypeQuery(query.c_str());
            if (exact && exact->clientdata) type = exact;
        }
        std::free(name);
        found = known.emplace(&dynamic, type).first;
    }
    auto* held = new std::shared_ptr<T>(value);
    return SWIG_NewPointerObj(SWIG_as_voidptr(held), found->second, SWIG_POINTER_OWN);
}

// A value that native code hands to Python code by reference, as a shared
// pointer Python may keep: the holder of the value when it has one (the
// proxy then keeps the very value alive), else a copy of it.
template <class T>
std::shared_ptr<T> sharedArgument(const T& value) {
    if constexpr (requires { value.weak_from_this(); }) {
        if (auto holder = value.weak_from_this().lock()) {
            return std::shared_ptr<T>(std::move(holder), const_cast<T*>(&value));
        }
    }
    return std::make_shared<T>(value);
}

}  // namespace kelvo_swig
%}


// A method called on None (through its class or the function table) raises
// instead of running on an empty object. Destructors go on: they release the
// proxy's holder whatever it holds.
%typemap(check) SWIGTYPE* self, const SWIGTYPE* self {
    if (!$1 && std::string_view("$symname").rfind("delete_", 0) != 0) {
        PyErr_SetString(PyExc_RuntimeError, "$symname needs an object, got None");
        SWIG_fail;
    }
}

// A list class made from a Python sequence takes None as an element of a
// list of objects, as its other methods do (the copy constructor's parameter;
// a parameter `other` of any other class or call is left as it is).
%typemap(arginit, noblock=1, fragment="KelvoNoneElement") SWIGTYPE const & other {
    const kelvo_swig::ListTakesNone takesNone$argnum(kelvo_swig::isListCopy("$symname", "$1_type"));
}

// front, back and pop_back of an empty list raise IndexError instead of reading
// outside the list; every other list method checks its indices itself.
%define %kelvo_nonempty_list_method(METHOD)
%exception std::vector::METHOD {
    if (arg1->empty()) {
        PyErr_SetString(PyExc_IndexError, "METHOD of an empty list");
        SWIG_fail;
    }
    %kelvo_native_errors_as_runtime_error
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
// Elements that are model objects (or traits that model objects implement)
// become the proxy of their most derived class, whichever module declared
// the list: a list of another module's class is converted here too.
%fragment("KelvoSharedPtrTraits", "header", fragment="StdTraits") {
namespace kelvo_swig {
template <class T> inline bool isEmptySharedPtr(const T&) { return false; }
template <class T> inline bool isEmptySharedPtr(const std::shared_ptr<T>& pointer) { return !pointer; }
}  // namespace kelvo_swig
namespace swig {
template <class T> struct traits_from<std::shared_ptr<T> > {
    static PyObject* from(const std::shared_ptr<T>& value) {
        if (!value) return SWIG_Py_Void();
        if constexpr (std::is_base_of_v<Kelvo::Core::Object, T>) {
            return kelvo_swig::fromObjectPtr<T>(value, swig::type_info<std::shared_ptr<T> >());
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (auto object = std::dynamic_pointer_cast<Kelvo::Core::Object>(value)) {
                return kelvo_swig::fromObjectPtr<Kelvo::Core::Object>(object, swig::type_info<std::shared_ptr<T> >());
            }
        }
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

// Lists of plain values (numbers, strings, pairs) are read from any Python
// sequence through one pass over a snapshot of it: an element that cannot be
// read, a sequence whose length or items raise, and a proxy without a C++
// object behind it all end in an exception rather than in reading past what
// Python handed over. Only checking (while choosing an overload) leaves no
// Python error behind.
%fragment("KelvoSequenceReading", "header", fragment="StdTraits", fragment="KelvoNoneElement") {
namespace kelvo_swig {
// A proxy made without its C++ object (by __new__ alone, or after a failed
// constructor): reading it as a sequence would call back into this reading.
inline bool isEmptyProxy(PyObject* input) {
    static PyObject* const marker = PyUnicode_InternFromString("thisown");
    return !SWIG_Python_GetSwigThis(input) && PyObject_HasAttr(reinterpret_cast<PyObject*>(Py_TYPE(input)), marker);
}

// Whether `input` can be read as a sequence; sets TypeError when it cannot
// and `report` asks for it. A str is a sequence of one-letter strs to Python,
// but where a list or a pair belongs it is always a mistake (one path given
// for a list of paths), so it is refused.
inline bool isReadableSequence(PyObject* input, bool report) {
    if (isEmptyProxy(input)) {
        if (report) PyErr_SetString(PyExc_TypeError, "the proxy has no C++ object behind it");
        return false;
    }
    if (PyUnicode_Check(input)) {
        if (report) PyErr_SetString(PyExc_TypeError, "expected a list, got a str");
        return false;
    }
    return PySequence_Check(input);
}

// Whether the error left by checking an argument (which may run its Python
// code: `__len__`, `__getitem__`, `__iter__`) is its own, not the reading's
// TypeError; clears it. The check then passes the argument, so that reading
// it raises that error again rather than a call saying that no overload
// takes the argument.
inline bool raisedByArgument() {
    if (!PyErr_Occurred()) return false;
    const bool own = !PyErr_ExceptionMatches(PyExc_TypeError);
    PyErr_Clear();
    return own;
}

// The items of a sequence as a tuple or a list of their own (new reference),
// or null with TypeError `message`. A list is copied: converting an item may
// run Python code that changes the list given.
inline PyObject* sequenceSnapshot(PyObject* input, const char* message) {
    PyObject* items = PySequence_Fast(input, message);
    if (items && items == input && PyList_Check(items)) {
        Py_DECREF(items);
        items = PyList_AsTuple(input);
    }
    return items;
}

// The value of a list class proxy, a new list read from a sequence, or an error.
template <class Seq>
int readSequence(PyObject* input, Seq** out) {
    using Value = typename Seq::value_type;
    // Taken first: the Python code that reading runs (an item, a length)
    // may give other calls lists of its own.
    const bool takesNone = takeListTakesNone();
    const ListTakesNone refusesNone(false);
    if (input == Py_None || SWIG_Python_GetSwigThis(input)) {
        Seq* held = nullptr;
        swig_type_info* descriptor = swig::type_info<Seq>();
        if (!descriptor || !SWIG_IsOK(SWIG_ConvertPtr(input, (void**)&held, descriptor, 0))) return SWIG_ERROR;
        if (out) *out = held;
        return SWIG_OLDOBJ;
    }
    // A str still passes the check that picks an overload, so that reading it
    // says what is wrong rather than that no overload fits.
    if (!out && PyUnicode_Check(input)) return SWIG_OK;
    if (!isReadableSequence(input, out != nullptr)) return SWIG_ERROR;
    PyObject* items = sequenceSnapshot(input, "Expected a sequence");
    if (!items) return !out && raisedByArgument() ? SWIG_OK : SWIG_ERROR;
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(items);
    std::unique_ptr<Seq> read(out ? new Seq() : nullptr);
    int result = SWIG_OK;
    for (Py_ssize_t i = 0; i < size && SWIG_IsOK(result); ++i) {
        Value value{};
        PyObject* item = PySequence_Fast_GET_ITEM(items, i);
        if (read && IsSharedPointer<Value>::value && item == Py_None) {
            if (takesNone) {
                read->insert(read->end(), Value());
                continue;
            }
            refuseNoneElement();
            result = SWIG_ERROR;
            break;
        }
        {
            const ListTakesNone takesInner(takesNone && IsList<Value>::value);
            result = swig::asval(item, read ? &value : static_cast<Value*>(nullptr));
        }
        if (read && SWIG_IsOK(result)) read->insert(read->end(), std::move(value));
    }
    Py_DECREF(items);
    if (!SWIG_IsOK(result)) {
        if (!out) {
            return raisedByArgument() ? SWIG_OK : SWIG_ERROR;
        } else if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_TypeError, "Expected a list of %s", swig::type_name<Value>());
        }
        return SWIG_ERROR;
    }
    if (!out) return SWIG_OK;
    *out = read.release();
    return SWIG_NEWOBJ;
}

// A pair proxy's value, or a new pair read from a sequence of two.
template <class Pair>
int readPair(PyObject* input, Pair** out) {
    if (input == Py_None || SWIG_Python_GetSwigThis(input)) {
        Pair* held = nullptr;
        swig_type_info* descriptor = swig::type_info<Pair>();
        if (!descriptor || !SWIG_IsOK(SWIG_ConvertPtr(input, (void**)&held, descriptor, 0))) return SWIG_ERROR;
        if (out) *out = held;
        return SWIG_OLDOBJ;
    }
    if (!isReadableSequence(input, out != nullptr)) return SWIG_ERROR;
    PyObject* items = sequenceSnapshot(input, "Expected a pair");
    if (!items) return !out && raisedByArgument() ? SWIG_OK : SWIG_ERROR;
    std::unique_ptr<Pair> read(out ? new Pair() : nullptr);
    int result = PySequence_Fast_GET_SIZE(items) == 2 ? SWIG_OK : SWIG_ERROR;
    if (SWIG_IsOK(result)) {
        result = swig::asval(PySequence_Fast_GET_ITEM(items, 0), read ? &read->first : static_cast<typename Pair::first_type*>(nullptr));
    }
    if (SWIG_IsOK(result)) {
        result = swig::asval(PySequence_Fast_GET_ITEM(items, 1), read ? &read->second : static_cast<typename Pair::second_type*>(nullptr));
    }
    Py_DECREF(items);
    if (!SWIG_IsOK(result)) return !out && raisedByArgument() ? SWIG_OK : SWIG_ERROR;
    if (!out) return SWIG_OK;
    *out = read.release();
    return SWIG_NEWOBJ;
}
}  // namespace kelvo_swig
}
%fragment("KelvoSequenceReading");

// Every list (of values, of value classes, of objects) given as a Python
// sequence is read through readSequence: SWIG's own reading keeps the list
// it has read so far when an item fails part-way (a None in a list of
// objects, an item that changes between the check and the read).
%fragment("KelvoListReading", "header", fragment="StdSequenceTraits", fragment="KelvoSequenceReading") {
namespace swig {
template <class T>
struct traits_asptr_stdseq<std::vector<T>, T> {
    static int asptr(PyObject* input, std::vector<T>** out) { return kelvo_swig::readSequence(input, out); }
};
}  // namespace swig
}
%fragment("KelvoListReading");

// Makes pairs of A and B read through readPair; indices other than 0, 1, -1
// and -2 raise IndexError, indices that are not integers TypeError.
%define %kelvo_pair(NAME, A, B...)
%{
namespace swig {
template <> struct traits_asptr<std::pair< A, B > > {
    template <class Pair = std::pair< A, B > >
    static int asptr(PyObject* input, Pair** out) { return kelvo_swig::readPair(input, out); }
};
}  // namespace swig
%}
%extend std::pair< A, B > {
%pythoncode %{
def __len__(self):
    r"""Gives 2: a pair reads as the 2-tuple (first, second)."""
    return 2

def __getitem__(self, index):
    r"""Gives first for index 0 or -2, second for 1 or -1, as the tuple
    (first, second) does; raises IndexError for any other index and
    TypeError for an index that is not an integer (a slice too)."""
    # An integer is what has __index__ (bool too, as for a tuple); a slice
    # has none, so it is refused rather than read as a tuple.
    if not hasattr(type(index), "__index__"):
        raise TypeError("a pair's index is an integer, not %s" % type(index).__name__)
    position = type(index).__index__(index)
    if not -2 <= position <= 1:
        raise IndexError("a pair's index is 0, 1, -1 or -2")
    return (self.first, self.second)[position]

def __setitem__(self, index, value):
    r"""Sets first for index 0 or -2, second for 1 or -1, to value (of the type
    of first or second); raises IndexError for any other index and
    TypeError for an index that is not an integer (a slice too)."""
    if not hasattr(type(index), "__index__"):
        raise TypeError("a pair's index is an integer, not %s" % type(index).__name__)
    position = type(index).__index__(index)
    if not -2 <= position <= 1:
        raise IndexError("a pair's index is 0, 1, -1 or -2")
    if position % 2:
        self.second = value
    else:
        self.first = value
%}
}
%template(NAME) std::pair< A, B >;
%enddef

// Parameters that take a list of T take any Python sequence, also where they
// are declared before the list class (which would leave them taking only the
// list class). Only arguments are set here: results keep their form.
%define %kelvo_list_parameter(T...)
%typemap(in, noblock=1) const std::vector< T >& (int res = SWIG_OLDOBJ) {
    {
        std::vector< T >* ptr = nullptr;
        res = swig::asptr($input, &ptr);
        if (!SWIG_IsOK(res)) {
            %argument_fail(res, "$type", $symname, $argnum);
        }
        if (!ptr) {  // None where a list belongs
            %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
        }
        $1 = ptr;
    }
}
%typemap(freearg, noblock=1) const std::vector< T >& {
    if (SWIG_IsNewObj(res$argnum)) delete $1;
}
%typemap(in, noblock=1) std::vector< T > {
    {
        std::vector< T >* ptr = nullptr;
        const int res = swig::asptr($input, &ptr);
        if (!SWIG_IsOK(res) || !ptr) {
            %argument_fail(SWIG_IsOK(res) ? SWIG_TypeError : res, "$type", $symname, $argnum);
        }
        $1 = *ptr;
        if (SWIG_IsNewObj(res)) delete ptr;
    }
}
%typemap(typecheck, noblock=1, precedence=SWIG_TYPECHECK_VECTOR) const std::vector< T >&, std::vector< T > {
    $1 = SWIG_IsOK(swig::asptr($input, (std::vector< T >**)0)) ? 1 : 0;
}
%enddef


// A by-value member set to None raises instead of copying from nothing.
// (Members of class type arrive as a pointer, the others as a value.)
%{
namespace kelvo_swig {
template <class T> inline bool isNullInput(T* input) { return !input; }
template <class T> inline bool isNullInput(const T&) { return false; }
template <class T> inline const T& inputValue(T* input) { return *input; }
template <class T> inline const T& inputValue(const T& input) { return input; }
}  // namespace kelvo_swig
%}
%typemap(memberin) SWIGTYPE {
    if (kelvo_swig::isNullInput($input)) {
        PyErr_SetString(PyExc_TypeError, "$symname: expected a value, got None");
        SWIG_fail;
    }
    $1 = kelvo_swig::inputValue($input);
}

// A result that points into another object (a reference or pointer result, a
// member read as an attribute) keeps that object alive while Python holds it
// or its pointer object: the view's pointer object keeps what keeps the owner
// (the method's self, else its first argument) alive. Results that own their
// value need no owner.
%{
namespace kelvo_swig {
// The view is the call's result, made by it: its pointer object is read
// without holding it for the call (the view holds it).
inline void keepOwnerAlive(PyObject* view, PyObject* owner) {
    if (!view || !owner || view == Py_None || view == owner) return;
    PyObject* found = isPointerObject(view) ? (Py_INCREF(view), view) : storedThisItem(view);
    if (!found) return;
    auto* held = reinterpret_cast<SwigPyObject*>(found);
    if (isPointerObject(found) && !(held->own & SWIG_POINTER_OWN)) {
        PyObject* keeper = objectOwner(owner);
        static PyObject* const attribute = PyUnicode_InternFromString("__kelvo_owner");
        if (!recordKeeper(held, keeper) && PyObject_SetAttr(view, attribute, keeper) != 0) PyErr_Clear();
    }
    Py_DECREF(found);
}
}  // namespace kelvo_swig
// Wrappers of functions without arguments declare no argument array; theirs is empty.
static PyObject* const swig_obj[1] = {nullptr};
%}
%typemap(ret, noblock=1) SWIGTYPE &, const SWIGTYPE &, SWIGTYPE *, SWIGTYPE *const& {
    kelvo_swig::keepOwnerAlive($result, $self);
}

// File paths arrive as Python text (str or bytes, as other text does) and
// leave as str.
%fragment("KelvoText");
%{
namespace kelvo_swig {
// Text as a path; false with TypeError "Expected a string" for anything else.
inline bool toPath(PyObject* input, std::filesystem::path& out) {
    std::string text;
    if (!textBytes(input, text)) return false;
    out = std::filesystem::path(std::move(text));
    return true;
}
inline PyObject* fromPath(const std::filesystem::path& path) {
    const std::string text = path.string();
    return PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}
}  // namespace kelvo_swig
%}
%typemap(in) std::filesystem::path {
    if (!kelvo_swig::toPath($input, $1)) SWIG_fail;
}
%typemap(in) const std::filesystem::path& (std::filesystem::path temp) {
    if (!kelvo_swig::toPath($input, temp)) SWIG_fail;
    $1 = &temp;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) std::filesystem::path, const std::filesystem::path& {
    $1 = kelvo_swig::isText($input) ? 1 : 0;
}
%typemap(out) std::filesystem::path { $result = kelvo_swig::fromPath($1); }
%typemap(out) const std::filesystem::path& { $result = kelvo_swig::fromPath(*$1); }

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

// Every owned proxy holds the capsule of the shared type table, so that the
// table (and with it each class's destructor) outlives the last proxy, also at
// interpreter exit. SWIG keeps that capsule only in the module that made the
// table; every other module takes a reference to it here, or the values it
// made would find no destructor once the table goes, and leak with a message.
%init %{
    if (!Swig_Capsule_global) {
        PyObject* runtime = PyImport_AddModule("swig_runtime_data" SWIG_RUNTIME_VERSION);
        PyObject* capsule = runtime ? PyObject_GetAttrString(runtime, SWIGPY_CAPSULE_ATTR_NAME) : nullptr;
        if (capsule) {
            Swig_Capsule_global = capsule;
        } else {
            PyErr_Clear();
        }
    }
%}

// The module destructor of the module that made the type table releases the
// table of global variables (making one first when there is none), whose
// type never frees its memory: a block lost at every interpreter exit. The
// table is made here and kept, in reach, for the life of the process.
%{
namespace kelvo_swig {
// Not static, so that the pointer is stored (and the table in reach); inline,
// as every unit of a wrapper compiled in parts holds this text.
inline PyObject* kept_globals = nullptr;
}  // namespace kelvo_swig
%}
%init %{
    if (!kelvo_swig::kept_globals) {
        kelvo_swig::kept_globals = SWIG_globals();
        Py_XINCREF(kelvo_swig::kept_globals);
    }
%}
