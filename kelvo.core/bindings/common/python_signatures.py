"""Rewrites the signature lines of a SWIG proxy module's docstrings in Python's
words: `loadModelFromFile(kelvo_file: str, modelname: str | None,
kelvo_context: KelvoContext) -> Object | None` in place of the C++ types.

    python python_signatures.py <module.py> [<directory of the other modules>]
                                [--wrapper <the module's wrapper source>]

Class names come from the proxies' "Proxy of C++ <name> class." lines of the
module and of the other modules beside it. Those lines make way for a class
attribute, `_cpp_name = "<name>"`, which tools and tests read (and a second
rewrite reads them from); a list class's docstring says what it holds. A
bundle module's classes are named with their module
(`physics3d_native.Bodies_Body`): bundles may name classes alike. A bundle
class that no module exposes (a trait) is named Object, the class its
objects come back as at least.

The wrapper source tells what no declaration does: a list or pair result
that the wrapper converts by value comes back as a tuple (any other as its
list class or proxy), and which arguments it refuses None for. Object
parameters are written `X | None` only where None is taken: not where the
wrapper refuses it, nor where the call does (NEEDS_OBJECT).
"""
import pathlib
import re
import sys

# The core modules: their classes are named alone. Without the wrapper source,
# their list results are taken as tuples, the bundle modules' as list classes.
CORE_MODULES = ("core_native", "testing_native")
SIGNATURE = re.compile(r"^(\s*)(\w+)\((.*)\)(?: -> (.*))?$")
# The docstring of a data member: `doc=r"""<name> : <type>"""`.
MEMBER_DOC = re.compile(r'(doc=r""")(\w+) : (.*?)(""")')
# The getter of a data member: `property(_core_native.BundleConfig_name_get, ...`.
MEMBER_GETTER = re.compile(r"= property\(_\w+\.(\w+_get)\b")
PROXY_OF = re.compile(r'Proxy of C\+\+ (.+?) class\.')
PROXY_LINE = re.compile(r'^(\s*)r"""Proxy of C\+\+ (.+?) class\."""$')
CPP_NAME = re.compile(r'^\s*_cpp_name = "(.+?)"$')
CLASS_LINE = re.compile(r"^class (\w+)\(")
DEFINITION = re.compile(r"^\s*def \w+\((.*)\):")
# A module constant: `NodeType_Document = _core_native.NodeType_Document`.
CONSTANT = re.compile(r"^(\w+) = _\w+\.\1$", re.M)
# A class constant: `    Real = _core_native.PrimitiveType_Real`; gives the class.
CLASS_CONSTANT = re.compile(r"^    (\w+) = _\w+_native\.(\w+)_\1$")
# Splits at commas outside template brackets (and outside the square brackets
# of a signature rewritten already).
TOP_LEVEL_COMMA = re.compile(r",\s*(?![^<]*>)(?![^\[]*\])")

# Object parameters that refuse None (the call raises), by
# "<module>:<class>.<function>" ("<module>:<function>" for a module
# function): their signatures name the class alone. Every other object
# parameter takes None, and says so (`Vec3 | None`).
NEEDS_OBJECT = {
    "core_native:analyzeAndEvaluate": ("document",),
    "core_native:loadModelFromDocument": ("document",),
    "core_native:registerPlugin": ("plugin",),
    "core_native:EvaluatorContext.registerObject": ("object",),
    "core_native:ErrorReporter.reportError": ("error",),
    "testing_native:add_default_field": ("obj",),
    "testing_native:set_owner": ("obj",),
    "math_native:AffineTransform.from_axes": ("new_Z", "new_X"),
    "math_native:AffineTransform.transform_vec3_point": ("_in",),
    "math_native:AffineTransform.transform_vec3_vector": ("_in",),
    "math_native:Matrix4x4.from_vec3_quat": ("v", "q"),
    "math_native:Quat.angle_axis": ("axis",),
    "math_native:Quat.from_to": ("_from", "to"),
    "math_native:Quat.normal": ("q",),
    "math_native:Quat.rotate": ("v",),
    "math_native:Vec2.dot": ("rhs",),
    "math_native:Vec3.angle_between_vectors": ("vector1", "vector2", "rot_vector"),
    "math_native:Vec3.cross": ("rhs",),
    "math_native:Vec3.dot": ("rhs",),
    "physics3d_native:Bodies_Inertia.symmetric_tensor": ("diag",),
}

# List parameters that a call fills with objects and None (an unset field
# gives None), by function name: their signatures say so (`list[Object | None]`).
FILLED_WITH_NONE = {
    "extractObjectFieldsTo": ("output",),
}


def with_none_elements(line, names):
    """The signature line with the lists named by names holding None too."""
    for name in names:
        line = re.sub(r"\b(%s: list\[)([\w.]+)\]" % name, r"\1\2 | None]", line)
    return line


SCALARS = [
    (re.compile(r"^(std::)?(string|filesystem::path)$|^char$"), "str"),
    (re.compile(r"^(double|float)$"), "float"),
    (re.compile(r"^bool$"), "bool"),
    (re.compile(r"^((unsigned )?(long|int|short)( long)?|(std::)?u?int\d+_t|(std::)?size_t|ptrdiff_t"
                r"|Kelvo::(line_t|col_t|error_code_t))$"), "int"),
    (re.compile(r"^PySliceObject$"), "slice"),
    (re.compile(r"^PyObject$"), "object"),
    (re.compile(r"^void$"), "None"),
    # A native function (a factory, static method or operator of the
    # evaluator): opaque to Python, which only holds what lookup hands out.
    (re.compile(r"^(Kelvo::Core::)?(FactoryMethod|StaticMethod|BinaryOperatorMethod|UnaryOperatorMethod)$"), "object"),
]
# The node kinds table: each row names a kind (its class) and its pointer alias.
NODE_KINDS = pathlib.Path(__file__).resolve().parents[2] / "kelvo.nodes" / "include" / "kelvo" / "NodeKinds.def"
NODE_KIND_ROW = re.compile(r"\bKIND(?:_WITHOUT_CLASS)?\((\w+), \d+, (\w+)Ptr\)")


def pointer_aliases():
    """Pointer aliases of the syntax tree that do not end in the class name:
    those of the node kinds table, and those of Expression and TopologicalPath,
    which are no kinds."""
    aliases = {"Expr": "Expression", "TopoPath": "TopologicalPath", "SymTree": "SymbolTree",
               "SymTreeNode": "SymbolTreeNode"}
    for name, alias in NODE_KIND_ROW.findall(NODE_KINDS.read_text()):
        if alias != name:
            aliases[alias] = name
    return aliases


POINTER_ALIASES = pointer_aliases()


def class_names(sources):
    """C++ class name -> Python class name, from the proxies' docstrings, and
    C++ class name -> module; sources are (module, text), the documented
    module first."""
    names, modules = {}, {}
    for module, text in sources:
        current = None
        for line in text.splitlines():
            found = CLASS_LINE.match(line)
            if found:
                current = found.group(1)
                continue
            proxy = PROXY_OF.search(line) or CPP_NAME.match(line)
            if proxy and current:
                cpp = re.sub(r"\s+", " ", proxy.group(1))
                names.setdefault(cpp, current)
                modules.setdefault(cpp, module)
                current = None
    return names, modules


def without_allocators(cpp):
    """The type without allocator arguments and without the parentheses SWIG
    puts around template arguments of data members."""
    text = cpp.replace("<(", "<").replace(")>", ">").replace(",(", ",")
    while re.search(r",\s*std::allocator<", text):
        start = re.search(r",\s*std::allocator<", text).start()
        depth, end = 0, text.index("<", start)
        for end in range(end, len(text)):
            depth += {"<": 1, ">": -1}.get(text[end], 0)
            if depth == 0:
                break
        text = text[:start] + text[end + 1:]
    return text.replace("<", "< ").replace(">", " >")


class Namer:
    def __init__(self, names, name_list_results=False, enums=(), modules=None, enum_owners=(), home=None):
        self.names = names
        # The module documented: a class of another module is named with its
        # module, so that every name shown can be found from the module.
        self.home = home
        # Classes whose nested types are enumerations.
        self.enum_owners = set(enum_owners)
        # The module of each class: a bundle module's classes are named with
        # their module (`physics3d_native.Bodies_Body`), as several bundles may
        # name a class alike, whichever of them are built yet.
        self.modules = modules or {}
        self.python_modules = {}
        for cpp, python in names.items():
            self.python_modules.setdefault(python, self.modules.get(cpp))
        # Enumerations reach Python as ints (their values are module constants).
        self.enums = set(enums)
        # Results that are lists come as their list class in the bundle
        # modules: their signatures name that class.
        self.name_list_results = name_list_results
        self.python_names = set(names.values())
        # Python class name -> C++ type, for types named by their typedef.
        self.cpp_of = {python: cpp for cpp, python in names.items()}
        # List classes read as lists of their elements.
        self.lists = {python: cpp for cpp, python in names.items() if cpp.startswith("std::vector<")}

    def type_text(self, cpp):
        text = re.sub(r"\s+", " ", re.sub(r"\bconst\b|&", "", without_allocators(cpp))).strip()
        text = re.sub(r"\s*\*$", "", text).strip()
        template = re.fullmatch(r"(std::\w+)<\s*(.*?)\s*>", text)
        if template:
            return self.template_text(template.group(1), template.group(2))
        member = re.fullmatch(r"(std::vector<.*>)::(value_type|size_type|difference_type|(?:reverse_)?iterator"
                              r"|allocator_type)", text)
        if member:
            if member.group(2).endswith("iterator"):
                return "SwigPyIterator"  # the binding's iterator class
            if member.group(2) == "allocator_type":
                return "None"  # get_allocator gives None: an allocator means nothing to Python
            return "int" if member.group(2) != "value_type" else self.element_text(member.group(1))
        for pattern, python in SCALARS:
            if pattern.match(text):
                return python
        return self.class_text(text)

    def template_text(self, template, argument):
        if template == "std::shared_ptr":
            return self.class_text(argument) + " | None"
        if template == "std::optional":
            return self.type_text(argument) + " | None"
        if template == "std::vector":
            return "list[%s]" % self.element_text("std::vector< %s >" % argument)
        if template in ("std::set", "std::unordered_set"):
            return "set[%s]" % self.type_text(argument).replace(" | None", "")
        if template in ("std::map", "std::unordered_map"):
            return "dict[%s]" % ", ".join(self.type_text(part) for part in TOP_LEVEL_COMMA.split(argument))
        if template == "std::pair":
            return "tuple[%s]" % ", ".join(self.type_text(part) for part in TOP_LEVEL_COMMA.split(argument))
        return self.class_text(template + "< " + argument + " >")

    def element_text(self, vector):
        """An element of a list class, as its item methods hand it out: by
        value, so a pair or list in it is a tuple."""
        element = re.fullmatch(r"std::vector<\s*(.*?)\s*>", vector).group(1)
        return self.value_text(element).replace(" | None", "")

    def empty_element(self, owner):
        """The element text of the list class owner when it is a list of
        objects, which holds None at a place without an object; else None."""
        if owner not in self.lists:
            return None
        vector = re.sub(r"\s+", " ", self.lists[owner])
        element = re.fullmatch(r"std::vector<\s*(.*?)\s*>", vector).group(1)
        return self.element_text(vector) if self.value_text(element).endswith(" | None") else None

    def with_empty_places(self, line, owner):
        """A signature line of a method of the list class owner with its
        element written `X | None` when the list holds objects: every method
        of a list of objects gives and takes None as an element."""
        element = self.empty_element(owner)
        if not element:
            return line
        return re.sub(r"(?<![\w.])%s(?![\w.]| \|)" % re.escape(element), element + " | None", line)

    def value_text(self, cpp):
        """A type as the wrapper converts it by value: lists and pairs, also
        those named by a typedef, are tuples."""
        text = re.sub(r"\s+", " ", re.sub(r"\bconst\b|&", "", without_allocators(cpp))).strip()
        text = re.sub(r"\s*\*$", "", text).strip()
        named = self.cpp_of.get(text) or self.cpp_of.get(text.split("::")[-1])
        if named and re.match(r"std::(vector|pair)<", named):
            text = re.sub(r"\s+", " ", without_allocators(named)).strip()
        template = re.fullmatch(r"std::(vector|pair)<\s*(.*?)\s*>", text)
        if not template:
            return self.type_text(text)
        parts = [part.strip() for part in TOP_LEVEL_COMMA.split(template.group(2))]
        if template.group(1) == "vector":
            return "tuple[%s, ...]" % self.value_text(parts[0]).replace(" | None", "")
        return "tuple[%s]" % ", ".join(self.value_text(part) for part in parts)

    def class_text(self, text):
        if text in self.lists:
            return "list[%s]" % self.element_text(re.sub(r"\s+", " ", self.lists[text]))
        if text in self.python_names:
            return self.qualified(text, self.python_modules.get(text))
        if text.split("::")[-1] in self.enums:
            return "int"
        if text in self.names:
            python = self.names[text]
            if python in self.lists:
                return self.class_text(python)
            return self.qualified(python, self.modules.get(text))
        alias = re.fullmatch(r"(?:(.*)::)?(\w+)Ptr", text)
        if alias:
            name = POINTER_ALIASES.get(alias.group(2), alias.group(2))
            return self.class_text((alias.group(1) + "::" if alias.group(1) else "") + name) + " | None"
        parts = text.split("::")
        if len(parts) > 1 and (parts[-1] in self.lists or parts[-1] in self.python_names):
            return self.class_text(parts[-1])  # an alias of a list class, or a class named with its namespace
        if len(parts) > 1 and parts[-2] in self.enum_owners:
            return "int"  # an enumeration nested in a class
        if len(parts) > 3 and parts[0] == "Kelvo":
            # A bundle class: its groups and name. One that no module exposes
            # (a trait) reaches Python as the class of its object: Object at
            # least.
            bundle_name = "_".join(parts[2:])
            return self.class_text(bundle_name) if bundle_name in self.python_names else self.qualified(
                "Object", "core_native")
        return parts[-1]

    def qualified(self, python, module):
        # The iterator class is one class in every module. A core module names
        # its own classes alone and another module's with that module; a bundle
        # module names every class with its module.
        if module is None or python == "SwigPyIterator":
            return python
        if module in CORE_MODULES and module == (self.home or module):
            return python
        return "%s.%s" % (module, python)

    def parameter_text(self, parameter, needs_object=()):
        if ": " in parameter:  # rewritten already
            name, text = parameter.split(": ", 1)
            return "%s: %s" % (name, text.replace(" | None", "", 1)) if name in needs_object else parameter
        if " " not in parameter:  # a name alone
            return parameter
        cpp, name = parameter.rsplit(" ", 1)
        if name == "self":
            return "self"
        name, default = (name.split("=", 1) + [None])[:2]
        text = self.type_text(cpp)
        if name in needs_object and text.endswith(" | None"):
            text = text[:-len(" | None")]
        if default is not None:
            return "%s: %s = %s" % (name, text, default)
        return "%s: %s" % (name, text)

    def list_access_lines(self, indent, name, parameters):
        """The signatures of a list class's item and slice methods (which take
        and return Python objects in C++), one line per form of index; None for
        other methods."""
        owner = parameters[0].split()[0] if parameters and parameters[0].endswith(" self") else None
        if name == "__sub__" and owner == "SwigPyIterator":
            return ["%s__sub__(self, other: SwigPyIterator) -> int" % indent,
                    "%s__sub__(self, other: int) -> SwigPyIterator" % indent]
        if owner not in self.lists or not any("KelvoList" in parameter for parameter in parameters):
            return None
        element = self.element_text(re.sub(r"\s+", " ", self.lists[owner]))
        named = self.qualified(owner, self.python_modules.get(owner))
        forms = {
            "__getitem__": ["(self, index: int) -> %s" % element, "(self, index: slice) -> %s" % named],
            "__setitem__": ["(self, index: int, value: %s) -> None" % element,
                            "(self, index: slice, value: list[%s]) -> None" % element],
            "__delitem__": ["(self, index: int | slice) -> None"],
            "__getslice__": ["(self, i: int, j: int) -> %s" % named],
            "__setslice__": ["(self, i: int, j: int) -> None", "(self, i: int, j: int, value: list[%s]) -> None" % element],
            "__delslice__": ["(self, i: int, j: int) -> None"],
        }
        return [indent + name + form for form in forms.get(name, [])] or None

    def signature_line(self, line, by_value=None, needs_object=(), refused=()):
        """The line in Python's words; by_value tells (from the wrapper)
        whether its result is converted by value, None when not known;
        needs_object names the parameters that refuse None, refused numbers
        them (self is 1)."""
        found = SIGNATURE.match(line)
        if not found or "Proxy of C++" in line:
            return line
        indent, name, parameters, result = found.groups()
        access = self.list_access_lines(indent, name, [p.strip() for p in TOP_LEVEL_COMMA.split(parameters)])
        if access:
            return "\n".join(access)
        parameters = [p.strip() for p in TOP_LEVEL_COMMA.split(parameters) if p.strip()]
        needs_object = set(needs_object) | {re.split(r"[ =:]", p.split(": ")[0])[-1] if ": " in p else
                                            p.rsplit(" ", 1)[-1].split("=")[0]
                                            for number, p in enumerate(parameters, 1) if number in refused}
        text = "%s%s(%s)" % (indent, name, ", ".join(self.parameter_text(p, needs_object) for p in parameters))
        if result and name != "__init__":  # a constructor's result is its own class
            text += " -> " + self.result_text(result, by_value)
        return text

    def result_text(self, cpp, by_value=None):
        if by_value:
            return self.value_text(cpp)
        if by_value is not None or self.name_list_results:
            text = re.sub(r"\s+", " ", re.sub(r"\bconst\b|&", "", without_allocators(cpp))).strip()
            text = re.sub(r"\s*\*$", "", text).strip()
            if text.startswith("std::vector<") and text in self.names:
                return self.qualified(self.names[text], self.modules.get(text))
            if text in self.lists:  # named by its list class already
                return self.qualified(text, self.python_modules.get(text))
        return self.type_text(cpp)


def enum_names(sources):
    """Every beginning (up to an underscore) of a module constant's name: the
    enumerations among them are named by their values' constants."""
    names = set()
    for text in sources:
        for constant in CONSTANT.findall(text):
            parts = constant.split("_")
            names.update("_".join(parts[:end]) for end in range(1, len(parts)))
    return names


def classes_with_constants(sources):
    """Classes with constants of their own (`Real = _core_native.PrimitiveType_Real`
    in class PrimitiveType): the types nested in them are enumerations."""
    owners = set()
    for text in sources:
        current = None
        for line in text.splitlines():
            found = CLASS_LINE.match(line)
            if found:
                current = found.group(1)
            elif current and CLASS_CONSTANT.match(line) and CLASS_CONSTANT.match(line).group(2) == current:
                owners.add(current)
    return owners


def positional_only(line):
    """The signature line with its parameters marked positional only ("/")."""
    found = SIGNATURE.match(line)
    if not found or "Proxy of C++" in line:
        return line
    indent, name, parameters, result = found.groups()
    if parameters.strip() in ("", "self") or parameters.rstrip().endswith("/"):  # none, or marked already
        return line
    return "%s%s(%s, /)%s" % (indent, name, parameters, " -> " + result if result else "")


WRAPPER_FUNCTION = re.compile(r"^SWIGINTERN PyObject \*_wrap_(\w+)\(")
BY_VALUE_RESULT = "resultobj = swig::from(static_cast< std::"
# An argument that the wrapper refuses when None: `"invalid null reference " "in method '" ... "', argument " "2"`.
NULL_REFUSED = re.compile(r'"invalid null reference " "in method \'" "\w+" "\', argument " "(\d+)"')
# The native function a proxy method or function calls: `_core_native.Document_getMembers(`.
NATIVE_CALL = re.compile(r"\b_\w+_native\.(\w+)\(")


def by_value_results(wrapper):
    """Wrapper functions (overloads as `<name>__SWIG_<n>`) whose result is a
    list or pair converted by value (a tuple in Python); all wrapper
    functions, each with the argument numbers (self is 1) it refuses None
    for."""
    converted, functions, current = set(), {}, None
    with open(wrapper, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            found = WRAPPER_FUNCTION.match(line)
            if found:
                current = found.group(1)
                functions[current] = set()
            elif current and line.lstrip().startswith(BY_VALUE_RESULT) and \
                    re.match(r"(vector|pair)<", line.lstrip()[len(BY_VALUE_RESULT):]):
                converted.add(current)
            elif current and NULL_REFUSED.search(line):
                functions[current].add(int(NULL_REFUSED.search(line).group(1)))
    return converted, functions


def native_calls(lines):
    """For each `def` line's index, the native function its body calls."""
    calls, pending = {}, None
    for index, line in enumerate(lines):
        if DEFINITION.match(line):
            pending = index
            continue
        found = NATIVE_CALL.search(line)
        if found and pending is not None and line.lstrip().startswith("return "):
            calls[pending] = found.group(1)
            pending = None
    return calls


def rewrite(module_path, others, wrapper=None):
    source = module_path.read_text()
    sources = [(module_path.stem, source)] + [(path.stem, path.read_text()) for path in others]
    names, modules = class_names(sources)
    namer = Namer(names, name_list_results=module_path.stem not in CORE_MODULES,
                  enums=enum_names(text for _, text in sources), modules=modules,
                  enum_owners=classes_with_constants(text for _, text in sources), home=module_path.stem)
    converted, functions = by_value_results(wrapper) if wrapper else (set(), {})
    in_docstring = False
    # Whether the function documented next takes its arguments as *args (an
    # overloaded one): its parameters are positional only.
    positional = False
    source_lines = source.splitlines(keepends=True)
    calls = native_calls(source_lines)
    # The native function documented, and the overload its next signature line documents.
    native, overload = None, 0
    owner, needs_object, function, kind = None, (), None, "value"
    lines = []
    for index, line in enumerate(source_lines):
        body = line.rstrip("\n")
        proxy = PROXY_LINE.match(body)
        if proxy:
            cpp = re.sub(r"\s+", " ", proxy.group(2))
            kind = "list" if cpp.startswith("std::vector<") else "value"
            if cpp.startswith("std::vector<"):
                lines.append('%sr"""%s"""\n' % (proxy.group(1), list_words(namer, owner, cpp)))
            lines.append('%s_cpp_name = "%s"\n' % (proxy.group(1), cpp))
            continue
        found_class = CLASS_LINE.match(body)
        if found_class:
            owner, kind = found_class.group(1), "value"
        elif body.startswith("def "):
            owner = None
        cpp_name = CPP_NAME_LINE.match(body)
        if cpp_name:
            kind = "list" if cpp_name.group(1).startswith("std::vector<") else "value"
        unworded = UNWORDED.match(body)
        if unworded and owner:
            # A method of SWIG's own without words: its words, by kind.
            lines.append(unworded_method(unworded, kind))
            continue
        if SELF_DEFINITION.match(body) and index + 1 < len(source_lines) and \
                '"""' not in source_lines[index + 1] and owner:
            lines.append(line)
            indent, name = SELF_DEFINITION.match(body).groups()
            if name in PLAIN_METHOD_WORDS:
                lines.append('%s    r"""%s"""\n' % (indent, PLAIN_METHOD_WORDS[name].replace("\n", "\n" + indent + "    ")))
            continue
        definition = DEFINITION.match(body)
        if definition:
            positional = "*args" in definition.group(1)
            native, overload = calls.get(index), 0
            function = re.match(r"\s*def (\w+)", body).group(1)
            needs_object = NEEDS_OBJECT.get("%s:%s%s" % (module_path.stem, owner + "." if owner else "", function), ())
        quotes = body.count('"""')
        prefix = ""
        if not in_docstring and quotes and body.lstrip().startswith('r"""'):
            prefix, body = body.split('r"""', 1)[0] + 'r"""', body.split('r"""', 1)[1]
        if in_docstring or prefix:
            suffix = ""
            if body.endswith('"""'):
                body, suffix = body[:-3], '"""'
            by_value, refused = None, set()
            if native and functions and SIGNATURE.match(body):
                name = "%s__SWIG_%d" % (native, overload) if "%s__SWIG_0" % native in functions else native
                by_value = name in converted
                refused = functions.get(name, set())
                overload += 1
            body = namer.signature_line(body, by_value, needs_object, refused)
            if owner:
                body = namer.with_empty_places(body, owner)
            body = with_none_elements(body, FILLED_WITH_NONE.get(function, ()))
            if positional:
                body = "\n".join(positional_only(part) for part in body.split("\n"))
            line = prefix + body + suffix + "\n"
        # A data member's type is what its getter gives: a list by value (a
        # tuple) or a view of the member (its list class).
        getter = MEMBER_GETTER.search(line)
        member_by_value = (getter.group(1) in converted) if getter and functions else None
        line = MEMBER_DOC.sub(lambda m: "%s%s: %s%s" % (m.group(1), m.group(2),
                                                         namer.result_text(m.group(3), member_by_value),
                                                         m.group(4)), line)
        if quotes % 2 == 1:
            in_docstring = not in_docstring
        lines.append(line)
    module_path.write_text("".join(with_constructor_words(lines, module_path.stem)))


def list_words(namer, owner, cpp):
    """The docstring of a list class: what it holds."""
    element = namer.element_text(cpp)
    if not namer.value_text(re.fullmatch(r"std::vector<\s*(.*?)\s*>", cpp).group(1)).endswith(" | None"):
        return "A list of %s." % element
    return ("A list of %s | None: None at a place without an object (a list made with a\n"
            "    size, or grown by resize without a value, holds None there); every method\n"
            "    of the list takes None as an element." % element)


# `_cpp_name = "..."`, which a rewrite puts where SWIG says what a class proxies.
CPP_NAME_LINE = re.compile(r'^\s*_cpp_name = "(.+)"$')
# SWIG's representation of a proxy, named in its class without words.
UNWORDED = re.compile(r"^(\s*)__repr__ = _swig_repr$")
# A method of SWIG's own written in its class (`def __repr__(self):`), and
# the words of those that come without any.
SELF_DEFINITION = re.compile(r"^(\s*)def (__\w+__)\(self\):$")
PLAIN_METHOD_WORDS = {
    "__repr__": "__repr__(self) -> str\nGives the pair as a tuple would show it: (first, second).",
    "__disown__": ("__disown__(self) -> weakref.ProxyType\nHands the native object over to the native side, "
                   "which then owns it, and\ngives a weak proxy of this object."),
}
# What the representation of a proxy shows, by kind of class.
REPR_WORDS = {
    "list": ("Gives <module.Class; proxy of ...>: the list class and the type and address\n"
             "of the native list behind the proxy, not its elements (list(self) gives them)."),
    "value": ("Gives <module.Class; proxy of ...>: the class and the type and address of\n"
              "the native object behind the proxy (for an object, of what holds it), not\n"
              "its fields."),
}


def unworded_method(found, kind):
    """A __repr__ of SWIG's own, written as a method with its words."""
    indent = found.group(1)
    words = ("__repr__(self) -> str\n" + REPR_WORDS[kind]).replace("\n", "\n" + indent + "    ")
    return '%sdef __repr__(self):\n%s    r"""%s"""\n%s    return _swig_repr(self)\n' % (indent, indent, words, indent)


# The body SWIG gives the constructor of a class it has none for.
NO_CONSTRUCTOR = re.compile(r'^(\s*)raise AttributeError\("No constructor defined')
RESULT_OF = re.compile(r"^(\w+)\(.*\) -> (.+)$")
# Calls named as the sources of a class that Python cannot make, at most.
SOURCES_NAMED = 4


def class_sources(lines, module):
    """For each class name, the calls of the module (`Class.method`, or the
    function) whose documented result holds an object of it: the calls of
    list classes last, their `iterator` first."""
    sources, owner, lists = {}, None, set()
    for index, line in enumerate(lines):
        found_class = CLASS_LINE.match(line)
        if found_class:
            owner = found_class.group(1)
            if index + 1 < len(lines) and lines[index + 1].strip().startswith('r"""A list of'):
                lists.add(owner)
        elif line.startswith("def "):
            owner = None
        text = line.strip()
        text = text[4:] if text.startswith('r"""') else text
        result = RESULT_OF.match(text[:-3] if text.endswith('"""') else text)
        if not result or result.group(1) == "__init__":
            continue
        call = (owner, result.group(1))
        for name in re.findall(r"(?:%s\.)?([A-Za-z_]\w*)" % module, result.group(2)):
            if call not in sources.setdefault(name, []):
                sources[name].append(call)
    return {name: ["%s.%s" % call if call[0] else call[1] for call in
                   sorted(calls, key=lambda call: (call[0] in lists, call[1] != "iterator"))]
            for name, calls in sources.items()}


def with_constructor_words(lines, module):
    """Gives the constructor of each class Python cannot make words saying so
    and where an object of the class comes from."""
    sources = class_sources(lines, module)
    bases, owner, unmade, at_constructor = {}, None, set(), []
    for index, line in enumerate(lines):
        found_class = re.match(r"^class (\w+)\((.*)\):", line)
        if found_class:
            owner = found_class.group(1)
            bases[owner] = [base.strip() for base in found_class.group(2).split(",")]
        if NO_CONSTRUCTOR.match(line) and owner:
            unmade.add(owner)
            if not lines[index - 1].strip().startswith('r"""'):
                at_constructor.append((index, owner))
    words = {index: NO_CONSTRUCTOR.match(lines[index]).group(1) + 'r"""' +
             constructor_words(owner, bases, sources, unmade) + '"""\n' for index, owner in at_constructor}
    done = []
    for index, line in enumerate(lines):
        if index in words:
            done.append(words[index])
        done.append(line)
    return done


def constructor_words(cls, bases, sources, unmade):
    words = "Python cannot make an object of class %s: calling the class raises AttributeError." % cls
    given = sorted(sources.get(cls, []), key=lambda call: call.startswith(cls + "."))
    if given:  # a method of the class itself needs one already: named last
        return words + " The module's calls give one: %s." % named(given)
    # An object of a class derived from it is one.
    derived = sorted(name for name, of in bases.items() if cls in of)
    made = [name for name in derived if name not in unmade]
    if made:
        return words + " An object of a class derived from it is one, and calling %s makes one." % named(
            made, " or ")
    given = [call for name in derived for call in sources.get(name, [])]
    if given:
        return words + " The module's calls give one where they give a class derived from it: %s." % named(given)
    at, seen = cls, {cls}
    at = next((base for base in bases.get(at, []) if base in bases), None)
    while at and at not in seen:
        seen.add(at)
        given = sources.get(at, [])
        if given:
            return words + (" The module's calls give one where they give a %s (%s): an object comes back as "
                            "its own class." % (at, named(given)))
        at = next((base for base in bases.get(at, []) if base in bases), None)
    return words + " No call of the module gives one either, so Python has none to pass where one is asked for."


def named(calls, last=" and "):
    """Calls or classes named in a text, at most SOURCES_NAMED of them."""
    if len(calls) > SOURCES_NAMED:
        return ", ".join(calls[:SOURCES_NAMED]) + " and others"
    return calls[0] if len(calls) == 1 else ", ".join(calls[:-1]) + last + calls[-1]


if __name__ == "__main__":
    arguments = sys.argv[1:]
    wrapper = None
    if "--wrapper" in arguments:
        at = arguments.index("--wrapper")
        wrapper = arguments[at + 1]
        del arguments[at:at + 2]
    module = pathlib.Path(arguments[0])
    directory = pathlib.Path(arguments[1]) if len(arguments) > 1 else module.parent
    rewrite(module, sorted(path for path in directory.glob("*_native.py") if path != module), wrapper)
