"""Which errors each load reports, on every road of loading: a string, a file of a
bundle or outside any, a document parsed first and loaded after, twice, or after
other calls on the context. A load that continues the parse called last on the
context, of the same document, reports what that parse reported once; every
other load reports the faults of every text it reaches, in a fixed order."""
import gc
import json
import pathlib

import pytest

from kelvo import core_native as k

CONFIG = 'config is BundleConfig:\n    name: "{name}"\n    dependencies: [{deps}]\n'

# Car depends on Lib and on a bundle nowhere on the search path; Other is on
# the search path but nothing depends on it. Every text has a parse error; Lib
# also imports a file that is not there.
FILES = {
    "search/Lib/config.kelvo": CONFIG.format(name="Lib", deps=""),
    "search/Lib/lib.kelvo": 'import "no_such_file.kelvo"\nLM:\n    p is Real: 1 1\nLR:\n    m is LM\n',
    "search/Car/config.kelvo": CONFIG.format(name="Car", deps='"Lib", "Gone"'),
    "search/Car/car.kelvo": "R:\n    m is Lib.LM\n    r is Real: )\nQ:\n    z is Real: 1\n",
    "search/Other/config.kelvo": CONFIG.format(name="Other", deps=""),
    "search/Other/other.kelvo": "O:\n    v is Real: )\n",
    "loose.kelvo": "L:\n    v is Real: )\n    m is Lib.LM\n",
}
STRING = "S:\n    s is Real: 1 1\n    m is Lib.LM\n"
OTHER_STRING = "T:\n    t is Real: 2 2\n"

CAR = "search/Car/car.kelvo"
LIB_FILE = "search/Lib/lib.kelvo"
LOOSE = "loose.kelvo"

# The errors of the texts, as a load that reaches them reports them.
DEPENDENCY = (30011, "config.kelvo", 3, 27)
LIB = (10016, "lib.kelvo", 3, 18)
LIB_IMPORT = (10023, "lib.kelvo", 1, 8)
CAR_PARSE = (10016, "car.kelvo", 3, 16)
OTHER = (10016, "other.kelvo", 2, 16)
LOOSE_PARSE = (10016, "loose.kelvo", 2, 16)
STRING_PARSE = (10016, "<no file>", 2, 18)
OTHER_STRING_PARSE = (10016, "<no file>", 2, 18)

# What a load of a file of Car reaches: its unsatisfied dependency, the
# texts of Lib, then its own, then the imports.
CAR_LOAD = [DEPENDENCY, LIB, CAR_PARSE, LIB_IMPORT]
# What a string reaches: itself, then every bundle on the search path in the
# order they are found, then the imports.
BUNDLES = [CAR_PARSE, LIB, OTHER]
STRING_LOAD = [STRING_PARSE, *BUNDLES, LIB_IMPORT]
LOOSE_LOAD = [LOOSE_PARSE, *BUNDLES, LIB_IMPORT]


def run(root, steps):
    """The errors each step adds to one context, as (code, file name, line, column)."""
    context = k.KelvoContext([str(root / "search")])
    documents = []
    listed = []
    added = []
    for step, argument in steps:
        before = len(context.getErrors())
        if step == "take":
            # A document of the texts the latest parse loaded, by file name.
            documents += [d for d in listed if pathlib.Path(d.getSourceId()).name == argument]
        elif step == "load string":
            k.loadModelFromString(argument, None, context)
        elif step == "load file":
            k.loadModelFromFile(str(root / argument), None, context)
        elif step == "parse string":
            document, listed = k.parseFromString(argument, context)
            documents.append(document)
        elif step == "parse file":
            document, listed = k.parseFromFile(str(root / argument), context)
            documents.append(document)
        elif step == "load document":
            k.loadModelFromDocument(documents[argument], None, context)
        elif step == "evaluate document":
            k.analyzeAndEvaluate(context, documents[argument], None)
        elif step == "analyze":
            k.analyze(context, None)
        else:
            raise AssertionError(step)
        added.append([(e.getErrorCode(), pathlib.Path(e.getSourceId()).name if e.getSourceId() != "<no file>"
                       else "<no file>", e.getLine(), e.getColumn()) for e in context.getErrors()[before:]])
    return added


ROADS = [
    # Whole loads, fresh and again.
    ("string", [("load string", STRING)], [STRING_LOAD]),
    ("file of a bundle", [("load file", CAR)], [CAR_LOAD]),
    ("file outside any bundle", [("load file", LOOSE)], [LOOSE_LOAD]),
    ("file twice", [("load file", CAR)] * 2, [CAR_LOAD] * 2),
    # In steps: the load continues the parse and adds nothing it reported.
    ("string in steps", [("parse string", STRING), ("load document", 0)], [STRING_LOAD, []]),
    ("file of a bundle in steps", [("parse file", CAR), ("load document", 0)], [CAR_LOAD, []]),
    ("file outside any bundle in steps", [("parse file", LOOSE), ("load document", 0)], [LOOSE_LOAD, []]),
    ("parsed document evaluated", [("parse string", STRING), ("evaluate document", 0)], [STRING_LOAD, []]),
    ("file in steps after a load of it", [("load file", CAR), ("parse file", CAR), ("load document", 0)],
     [CAR_LOAD, CAR_LOAD, []]),
    ("string in steps after a string load",
     [("load string", OTHER_STRING), ("parse string", STRING), ("load document", 0)],
     [[OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], STRING_LOAD, []]),
    # Every other load reports all it reaches, the document's own errors too.
    ("parsed string loaded twice", [("parse string", STRING), ("load document", 0), ("load document", 0)],
     [STRING_LOAD, [], STRING_LOAD]),
    ("parsed file loaded twice", [("parse file", CAR), ("load document", 0), ("load document", 0)],
     [CAR_LOAD, [], CAR_LOAD]),
    ("parsed file of a bundle without dependencies loaded twice",
     [("parse file", LIB_FILE), ("load document", 0), ("load document", 0)],
     [[LIB, LIB_IMPORT], [], [LIB, LIB_IMPORT]]),
    ("parsed loose file loaded twice", [("parse file", LOOSE), ("load document", 0), ("load document", 0)],
     [LOOSE_LOAD, [], LOOSE_LOAD]),
    ("load after an analysis", [("parse string", STRING), ("analyze", None), ("load document", 0)],
     [STRING_LOAD, [], STRING_LOAD]),
    ("load of an earlier parse's document",
     [("parse string", STRING), ("parse string", OTHER_STRING), ("load document", 0)],
     [STRING_LOAD, [OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], STRING_LOAD]),
    # A file's document taken from a parse's list reaches what a load of the
    # file reaches (its bundle and the bundle's dependencies, not Other),
    # whether or not a parse of that file came before.
    ("document of a string's parse list", [("parse string", STRING), ("take", "car.kelvo"), ("load document", 1)],
     [STRING_LOAD, [], CAR_LOAD]),
    ("document of a string's parse list after a parse of the file",
     [("parse file", CAR), ("parse string", STRING), ("take", "car.kelvo"), ("load document", 2)],
     [CAR_LOAD, STRING_LOAD, [], CAR_LOAD]),
    # A document evaluated without a load of it: the unsatisfied dependency
    # of its bundle is reported unless the parse that gave it was the last
    # call, as a load of the document reports it.
    ("parsed file evaluated", [("parse file", CAR), ("evaluate document", 0)], [CAR_LOAD, []]),
    ("parsed file evaluated after an analysis", [("parse file", CAR), ("analyze", None), ("evaluate document", 0)],
     [CAR_LOAD, [], [DEPENDENCY]]),
    ("document of a string's parse list evaluated",
     [("parse string", STRING), ("take", "car.kelvo"), ("evaluate document", 1), ("evaluate document", 1)],
     [STRING_LOAD, [], [DEPENDENCY], [DEPENDENCY]]),
    ("parsed string evaluated after an analysis",
     [("parse string", STRING), ("analyze", None), ("evaluate document", 0)], [STRING_LOAD, [], []]),
    # A text given again is the document it was: loaded again, as a file is,
    # it reports what its first load reported and redefines nothing.
    ("string twice", [("load string", STRING)] * 2, [STRING_LOAD] * 2),
    ("string twice after another", [("load string", STRING), ("load string", OTHER_STRING), ("load string", STRING)],
     [STRING_LOAD, [OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], STRING_LOAD]),
    ("string parsed again and loaded", [("load string", STRING), ("parse string", STRING), ("load document", 0)],
     [STRING_LOAD, STRING_LOAD, []]),
    ("string loaded after its parse", [("parse string", STRING), ("analyze", None), ("load string", STRING)],
     [STRING_LOAD, [], STRING_LOAD]),
]


@pytest.fixture
def world(tmp_path):
    for name, text in FILES.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return tmp_path


@pytest.mark.parametrize("steps, expected", [row[1:] for row in ROADS], ids=[row[0] for row in ROADS])
def test_each_load_reports_each_error_once(world, steps, expected):
    assert run(world, steps) == expected


def test_a_parse_in_another_context_is_no_parse_of_this_one(world):
    # The same numbers of calls in two contexts never make a load of one
    # continue a parse of the other: the load reports all it reaches, the
    # document's own parse errors first.
    parsing = k.KelvoContext([str(world / "search")])
    document, _ = k.parseFromString(STRING, parsing)
    loading = k.KelvoContext([str(world / "search")])
    k.parseFromString(OTHER_STRING, loading)
    before = len(loading.getErrors())
    k.loadModelFromDocument(document, None, loading)
    assert [e.getErrorCode() for e in loading.getErrors()[before:]] == [10016, 10016, 10016, 10016, 10023]


def parse_in(context, root, parse):
    """The document and the listed documents of a parse ("parse string",
    text) or ("parse file", file below root) on the context."""
    step, argument = parse
    if step == "parse string":
        return k.parseFromString(argument, context)
    return k.parseFromFile(str(root / argument), context)


# A document parsed in one context and loaded into another reports there what
# a load of its text reports: a string's or a loose file's its parse errors
# first, a bundle file's its bundle's unsatisfied dependency and the texts of
# the bundle and its dependencies, the file standing for itself among them.
@pytest.mark.parametrize("parse, before, expected", [
    (("parse string", STRING), None, [STRING_LOAD]),
    (("parse file", LOOSE), None, [LOOSE_LOAD]),
    (("parse file", CAR), None, [CAR_LOAD]),
    (("parse file", CAR), ("load file", LIB_FILE), [[LIB, LIB_IMPORT], CAR_LOAD]),
    (("parse string", STRING), ("load string", OTHER_STRING),
     [[OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], STRING_LOAD]),
], ids=["string", "loose file", "file of a bundle", "file of a bundle after its dependency", "string after another"])
def test_a_document_of_another_context_loads_as_its_text(world, parse, before, expected):
    parsing = k.KelvoContext([str(world / "search")])
    document, _ = parse_in(parsing, world, parse)
    loading = k.KelvoContext([str(world / "search")])
    reported = []
    for load in ([before] if before else []) + [("document", document)]:
        start = len(loading.getErrors())
        if load[0] == "load file":
            k.loadModelFromFile(str(world / load[1]), None, loading)
        elif load[0] == "load string":
            k.loadModelFromString(load[1], None, loading)
        else:
            k.loadModelFromDocument(load[1], None, loading)
        reported.append([(e.getErrorCode(), pathlib.Path(e.getSourceId()).name if e.getSourceId() != "<no file>"
                          else "<no file>", e.getLine(), e.getColumn()) for e in loading.getErrors()[start:]])
    assert reported == expected
    # Loaded again, it is the document entered there.
    start = len(loading.getErrors())
    k.loadModelFromDocument(document, None, loading)
    assert [e.getErrorCode() for e in loading.getErrors()[start:]] == [code for code, *_ in expected[-1]]


@pytest.mark.parametrize("first", [("load file", CAR), ("load string", OTHER_STRING)])
def test_a_file_document_of_another_context_is_refused_where_that_file_is_loaded(world, first):
    # The file changed between the parse and this context's load of it: the
    # two documents of one file have other texts, and neither stands for the
    # other.
    parsing = k.KelvoContext([str(world / "search")])
    document, _ = k.parseFromFile(str(world / CAR), parsing)
    (world / CAR).write_text(FILES[CAR] + "Q2:\n    z is Real: 2\n")
    loading = k.KelvoContext([str(world / "search")])
    if first[0] == "load file":
        k.loadModelFromFile(str(world / first[1]), None, loading)
    else:
        k.loadModelFromString(first[1], None, loading)
    count = len(loading.getErrors())
    with pytest.raises(RuntimeError, match="car.kelvo was parsed by another context, and this context holds its own"
                                           " document of that file, whose text differs"):
        k.loadModelFromDocument(document, None, loading)
    assert len(loading.getErrors()) == count


def cross(root, parse, steps, parser_ends=False):
    """Parses in one context, then runs the steps in another: each gives the
    errors it adds there, as (code, file name, line, column), and the name of
    the model it returned. A step ("document", file name, model) loads the
    document of that file from the parse's list."""
    parsing = k.KelvoContext([str(root / "search")])
    document, listed = parse_in(parsing, root, parse)
    documents = {pathlib.Path(d.getSourceId()).name: d for d in listed if d.getSourceId() != "<no file>"}
    documents["<no file>"] = document
    del listed
    if parser_ends:
        del parsing
        gc.collect()
    loading = k.KelvoContext([str(root / "search")])
    added = []
    for step, argument, model in steps:
        before = len(loading.getErrors())
        if step == "document":
            result = k.loadModelFromDocument(documents[argument], model, loading)
        elif step == "load file":
            result = k.loadModelFromFile(str(root / argument), model, loading)
        elif step == "parse file":
            result = k.loadModelFromDocument(k.parseFromFile(str(root / argument), loading)[0], model, loading)
        elif step == "evaluate":
            result = k.analyzeAndEvaluate(loading, documents[argument], model)
        else:
            result = k.loadModelFromString(argument, model, loading)
        added.append(([(e.getErrorCode(), pathlib.Path(e.getSourceId()).name if e.getSourceId() != "<no file>"
                        else "<no file>", e.getLine(), e.getColumn()) for e in loading.getErrors()[before:]],
                      result is not None and model))
    return added


IMPORTING = 'import "missing3.kelvo"\nSI:\n    v is Int: 1\n'
IMPORTING_LOAD = [*BUNDLES, (10023, "<no file>", 1, 8), LIB_IMPORT]
LIB_LOAD = [LIB, LIB_IMPORT]
CAR_FILES = {"car.kelvo": "R", "car2.kelvo": "R2"}

# Documents parsed in another context, of bundle files, strings and loose
# files, then loaded with other loads on the receiving context: each load
# reports what a load of its text or file reports there, the imports of the
# document's own text included, whichever came first; documents of files the
# receiving context holds with the same text load as its own, without error.
CROSS = [
    ("lib document, then every road", ("parse file", LIB_FILE),
     [("document", "lib.kelvo", "LM"), ("load file", LIB_FILE, "LM"), ("load string", OTHER_STRING, "T"),
      ("parse file", LIB_FILE, "LM"), ("document", "lib.kelvo", "LM")],
     [LIB_LOAD, LIB_LOAD, [OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], LIB_LOAD, LIB_LOAD]),
    ("lib document of a parse of car, then car's", ("parse file", CAR),
     [("document", "lib.kelvo", "LM"), ("document", "car.kelvo", "R"), ("load file", CAR, "Q")],
     [LIB_LOAD, CAR_LOAD, CAR_LOAD]),
    ("car document, then lib's", ("parse file", CAR),
     [("document", "car.kelvo", "R"), ("document", "lib.kelvo", "LR"), ("load file", LIB_FILE, "LM")],
     [CAR_LOAD, LIB_LOAD, LIB_LOAD]),
    ("two files of one bundle", ("parse file", CAR),
     [("document", "car.kelvo", "R"), ("document", "car2.kelvo", "R2"), ("document", "car.kelvo", "Q")],
     [CAR_LOAD, CAR_LOAD, CAR_LOAD]),
    ("bundle files after a string load", ("parse file", CAR),
     [("load string", OTHER_STRING, "T"), ("document", "car2.kelvo", "R2"), ("document", "lib.kelvo", "LM")],
     [[OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT], CAR_LOAD, LIB_LOAD]),
    ("bundle files after a file load", ("parse string", STRING),
     [("load file", CAR, "R"), ("document", "car2.kelvo", "R2"), ("document", "car.kelvo", "Q")],
     [CAR_LOAD] * 3),
    ("string with an import", ("parse string", IMPORTING),
     [("document", "<no file>", "SI"), ("load file", LIB_FILE, "LM"), ("document", "<no file>", "SI")],
     [IMPORTING_LOAD, LIB_LOAD, IMPORTING_LOAD]),
    # Evaluated, a document of another context is loaded as its text, as a
    # load of the document loads it; evaluated again, it is this context's
    # document, and a bundle file's needs its bundle's dependencies.
    ("car document evaluated", ("parse file", CAR),
     [("evaluate", "car.kelvo", "Q"), ("evaluate", "car.kelvo", "Q"), ("document", "car.kelvo", "Q")],
     [CAR_LOAD, [DEPENDENCY], CAR_LOAD]),
    ("string document evaluated", ("parse string", OTHER_STRING),
     [("evaluate", "<no file>", "T"), ("document", "<no file>", "T")],
     [[OTHER_STRING_PARSE, *BUNDLES, LIB_IMPORT]] * 2),
    ("lib document evaluated after a load of lib", ("parse file", LIB_FILE),
     [("load file", LIB_FILE, "LM"), ("evaluate", "lib.kelvo", "LM")], [LIB_LOAD, LIB_LOAD]),
    ("loose file", ("parse file", LOOSE),
     [("document", "<no file>", "L"), ("load file", LIB_FILE, "LM")], [LOOSE_LOAD, LIB_LOAD]),
    # A string or loose file of the same text as one the context holds is
    # that text's document: loaded or evaluated in either order, it
    # redefines nothing.
    ("string held, then its document", ("parse string", STRING),
     [("load string", STRING, "S"), ("document", "<no file>", "S"), ("evaluate", "<no file>", "S")],
     [STRING_LOAD] * 3),
    ("string document, then its text", ("parse string", STRING),
     [("document", "<no file>", "S"), ("load string", STRING, "S"), ("document", "<no file>", "S")],
     [STRING_LOAD] * 3),
    ("string document evaluated, then its text", ("parse string", STRING),
     [("evaluate", "<no file>", "S"), ("load string", STRING, "S")], [STRING_LOAD] * 2),
    ("loose file held, then its document", ("parse file", LOOSE),
     [("load file", LOOSE, "L"), ("document", "<no file>", "L"), ("evaluate", "<no file>", "L")],
     [LOOSE_LOAD] * 3),
    ("loose document, then the file", ("parse file", LOOSE),
     [("evaluate", "<no file>", "L"), ("load file", LOOSE, "L"), ("document", "<no file>", "L")],
     [LOOSE_LOAD] * 3),
]


@pytest.mark.parametrize("parser_ends", [False, True], ids=["parsing context alive", "parsing context ended"])
@pytest.mark.parametrize("parse, steps, expected", [row[1:] for row in CROSS], ids=[row[0] for row in CROSS])
def test_documents_of_another_context_load_as_their_texts(world, parse, steps, expected, parser_ends):
    (world / "search/Car/car2.kelvo").write_text("R2:\n    m is Lib.LR\n")
    models = [model for _, _, model in steps]
    assert cross(world, parse, steps, parser_ends) == list(zip(expected, models))


@pytest.mark.parametrize("parser_ends", [False, True], ids=["parsing context alive", "parsing context ended"])
@pytest.mark.parametrize("parse", ["file", "string"])
def test_an_import_without_plugin_is_reported_by_each_load_of_a_document_of_another_context(
        tmp_path, parse, parser_ends):
    # The imported file is there, but no plugin reads it.
    (tmp_path / "ext.step").write_text("solid\n")
    text = f'import "{tmp_path / "ext.step"}"\nIM:\n    v is Int: 1\n'
    files = {"search/Imp/config.kelvo": CONFIG.format(name="Imp", deps=""), "search/Imp/imp.kelvo": text}
    for file, content in files.items():
        (tmp_path / file).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / file).write_text(content)
    first = ("parse file", "search/Imp/imp.kelvo") if parse == "file" else ("parse string", text)
    steps = [("document", "<no file>", "IM"), ("load file", "search/Imp/imp.kelvo", "IM"),
             ("document", "<no file>", "IM")]
    imp = (10022, "imp.kelvo", 1, 8)
    # A string reaches every bundle: Imp's file too, after the string.
    document_load = [imp] if parse == "file" else [(10022, "<no file>", 1, 8), imp]
    assert cross(tmp_path, first, steps, parser_ends) == [(document_load, "IM"), ([imp], "IM"), (document_load, "IM")]


@pytest.mark.parametrize("call", ["loadModelFromDocument", "analyzeAndEvaluate"])
@pytest.mark.parametrize("file", [CAR, LOOSE])
def test_a_document_of_another_text_of_a_held_file_is_refused_by_every_load(world, file, call):
    # A loose file is one file as a bundle's is: its document parsed before
    # the file changed stands neither for this context's document nor
    # beside it.
    parsing = k.KelvoContext([str(world / "search")])
    document, _ = k.parseFromFile(str(world / file), parsing)
    (world / file).write_text(FILES[file] + "Q2:\n    z is Real: 2\n")
    loading = k.KelvoContext([str(world / "search")])
    k.loadModelFromFile(str(world / file), None, loading)
    count = len(loading.getErrors())
    with pytest.raises(RuntimeError, match=f"{call}: the document of .*{pathlib.Path(file).name} was parsed by"
                                           " another context.*whose text differs"):
        if call == "loadModelFromDocument":
            k.loadModelFromDocument(document, None, loading)
        else:
            k.analyzeAndEvaluate(loading, document, None)
    assert len(loading.getErrors()) == count


def test_a_refused_document_leaves_the_parse_to_continue(world):
    # The refusal changes nothing: the load that follows still continues the
    # parse called last, and adds nothing that parse reported.
    parsing = k.KelvoContext([str(world / "search")])
    foreign, _ = k.parseFromFile(str(world / CAR), parsing)
    (world / CAR).write_text(FILES[CAR] + "Q2:\n    z is Real: 2\n")
    loading = k.KelvoContext([str(world / "search")])
    document, _ = k.parseFromString(STRING, loading)
    count = len(loading.getErrors())
    with pytest.raises(RuntimeError, match="whose text differs"):
        k.loadModelFromDocument(foreign, None, loading)
    assert k.loadModelFromDocument(document, "S", loading) is not None
    assert len(loading.getErrors()) == count


# Two bundles that depend on each other, with document-level values naming
# each other in a circle: the files are listed in another order by each
# bundle's load, and by a string's load.
CIRCLE = {
    "A/config.kelvo": CONFIG.format(name="A", deps='"B"'),
    "A/a.kelvo": "x is Real: B.y\nMA:\n    v is Real: x\n",
    "B/config.kelvo": CONFIG.format(name="B", deps='"A"'),
    "B/b.kelvo": "y is Real: A.x\nMB:\n    w is Real: y\n",
}


@pytest.mark.parametrize("first", [None, "A/a.kelvo", "B/b.kelvo", "string"])
def test_a_circle_is_reported_alike_after_any_earlier_load(tmp_path, first):
    for name, text in CIRCLE.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    context = k.KelvoContext([str(tmp_path)])
    if first == "string":
        k.loadModelFromString("S:\n    s is Real: 1\n", None, context)
    elif first:
        k.loadModelFromFile(str(tmp_path / first), None, context)
    reported = {}
    for file, model in (("A/a.kelvo", "MA"), ("B/b.kelvo", "MB")):
        before = len(context.getErrors())
        k.loadModelFromFile(str(tmp_path / file), model, context)
        reported[model] = [(e.getErrorCode(), pathlib.Path(e.getSourceId()).name, e.getLine(), e.getColumn(),
                            e.getCyclicNodesAsString()) for e in context.getErrors()[before:]]
    # The circle is named from the first file by name, wherever it was met.
    assert reported == {"MA": [(20008, "a.kelvo", 1, 1, "x, A.MA.v, y")],
                        "MB": [(20008, "a.kelvo", 1, 1, "x, y, B.MB.w")]}


# Bundles with unsatisfied dependencies: Lib lacks "Gone2" and Car, which
# needs Lib, lacks "Gone"; out/Car is a second bundle named Car, off the
# search path, lacking "Gone", while search/Car lacks nothing.
CHAIN = {
    "search/Lib/config.kelvo": CONFIG.format(name="Lib", deps='"Gone2"'),
    "search/Lib/lib.kelvo": "LM:\n    p is Real: 1\n",
    "search/Car/config.kelvo": CONFIG.format(name="Car", deps='"Lib", "Gone"'),
    "search/Car/car.kelvo": "R:\n    m is Lib.LM\n",
}
TWINS = {
    "search/Car/config.kelvo": CONFIG.format(name="Car", deps=""),
    "search/Car/car.kelvo": "R:\n    r is Real: 1\n",
    "out/Car/config.kelvo": CONFIG.format(name="Car", deps='"Gone"'),
    "out/Car/twin.kelvo": "R2:\n    r is Real: 1\n",
}
LIB_MISSING = (30011, "search/Lib/config.kelvo", 3, 20)
CAR_MISSING = (30011, "search/Car/config.kelvo", 3, 27)
TWIN_MISSING = (30011, "out/Car/config.kelvo", 3, 20)


@pytest.mark.parametrize("files, steps, expected", [
    (CHAIN, [("load file", "search/Lib/lib.kelvo")], [LIB_MISSING]),
    (CHAIN, [("load file", "search/Car/car.kelvo")], [CAR_MISSING, LIB_MISSING]),
    # Lib's document, loaded after a parse of Car or of Lib, reports what a
    # load of Lib's file reports.
    (CHAIN, [("parse file", "search/Car/car.kelvo"), ("take", "lib.kelvo"), ("analyze", None),
             ("load document", 1)], [LIB_MISSING]),
    (CHAIN, [("parse file", "search/Lib/lib.kelvo"), ("analyze", None), ("load document", 0)], [LIB_MISSING]),
    # The same, evaluated without a load of it.
    (CHAIN, [("parse file", "search/Car/car.kelvo"), ("take", "lib.kelvo"), ("analyze", None),
             ("evaluate document", 1)], [LIB_MISSING]),
    (CHAIN, [("parse file", "search/Car/car.kelvo"), ("analyze", None), ("evaluate document", 0)],
     [CAR_MISSING, LIB_MISSING]),
    # Right after the parse of Car that listed it, Lib's document has had
    # them reported by that parse; the next evaluation reports them.
    (CHAIN, [("parse file", "search/Car/car.kelvo"), ("take", "lib.kelvo"), ("evaluate document", 1)], []),
    (CHAIN, [("parse file", "search/Car/car.kelvo"), ("take", "lib.kelvo"), ("evaluate document", 1),
             ("evaluate document", 1)], [LIB_MISSING]),
    # Each of two bundles of one name reports its own dependencies alone.
    (TWINS, [("parse file", "search/Car/car.kelvo"), ("parse file", "out/Car/twin.kelvo"), ("analyze", None),
             ("load document", 0)], []),
    (TWINS, [("parse file", "out/Car/twin.kelvo"), ("parse file", "search/Car/car.kelvo"), ("analyze", None),
             ("load document", 0)], [TWIN_MISSING]),
    (TWINS, [("parse file", "out/Car/twin.kelvo"), ("analyze", None), ("load document", 0)], [TWIN_MISSING]),
], ids=["lib", "car", "lib document after car", "lib document after lib", "lib document evaluated",
        "car document evaluated", "lib document evaluated after the parse of car",
        "lib document evaluated twice after the parse of car", "twin not blamed",
        "twin after the other", "twin alone"])
def test_a_load_reports_the_unsatisfied_dependencies_of_its_bundle(tmp_path, files, steps, expected):
    for name, text in files.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    context = k.KelvoContext([str(tmp_path / "search")])
    documents, listed = [], []
    for step, argument in steps:
        before = len(context.getErrors())
        if step == "load file":
            k.loadModelFromFile(str(tmp_path / argument), None, context)
        elif step == "parse file":
            document, listed = k.parseFromFile(str(tmp_path / argument), context)
            documents.append(document)
        elif step == "take":
            documents += [d for d in listed if pathlib.Path(d.getSourceId()).name == argument]
        elif step == "analyze":
            k.analyze(context, None)
        elif step == "evaluate document":
            k.analyzeAndEvaluate(context, documents[argument], None)
        else:
            k.loadModelFromDocument(documents[argument], None, context)
    assert [(e.getErrorCode(), pathlib.Path(e.getSourceId()).relative_to(tmp_path).as_posix(), e.getLine(),
             e.getColumn()) for e in context.getErrors()[before:] if e.getErrorCode() == 30011] == expected


@pytest.mark.parametrize("order", [(0, 1), (1, 0)])
def test_circles_of_two_strings_are_named_apart_in_any_order(order):
    # Strings share one file name: the circles of each stay together, and
    # come in the same order whichever string was loaded first.
    texts = ["a is Real: b\nb is Real: a\nS1:\n    v is Real: 1\n",
             "c is Real: d\nd is Real: c\nS2:\n    v is Real: 1\n"]
    context = k.KelvoContext([])
    for i in order:
        k.loadModelFromString(texts[i], None, context)
    assert [e.getCyclicNodesAsString() for e in context.getErrors()][-1] == "a, b, c, d"


def test_a_text_given_again_is_the_same_document():
    # Parsed again, a text adds no document to the context; another text does.
    context = k.KelvoContext([])
    sizes = [len(k.parseFromString(text, context)[1]) for text in (STRING, STRING, STRING + "\n", STRING)]
    assert sizes == [1, 1, 2, 2]


# Models whose bases run in a circle, with narrowings on the circle: the
# circle is the one fault, reported once where the load's model names its
# base; no narrowing is held against another line of the circle. A chain of
# bases without a circle still holds each narrowing against its base's.
BASES = "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\nM2 is A2:\n    z is Int: 3\n"
CIRCLES = [
    ("two models", "B is D:\n    a becomes M2\nD is B:\n    a becomes A2\n",
     {"B": [(30004, 7, 6, "B, B.D")], "D": [(30004, 9, 6, "D, D.B")]}),
    ("two members", "B is D:\n    a becomes M2\n    b becomes M2\nD is B:\n    a becomes A2\n    b becomes A2\n",
     {"B": [(30004, 7, 6, "B, B.D")], "D": [(30004, 10, 6, "D, D.B")]}),
    ("three models", "B is D:\n    a becomes M2\nD is E:\n    a becomes A2\nE is B:\n    a becomes A\n",
     {"B": [(30004, 7, 6, "B, B.D, B.D.E")], "D": [(30004, 9, 6, "D, D.E, D.E.B")]}),
    ("declared on the circle", "B is D:\n    a is A2\nD is B:\n    a becomes M2\n    a.y: 4\n",
     {"B": [(30004, 7, 6, "B, B.D")], "D": [(30004, 9, 6, "D, D.B")]}),
    ("a model leading into the circle",
     "B is D:\n    a becomes M2\nD is B:\n    a becomes A2\nE is B:\n    a becomes A\n",
     {"E": [(30004, 11, 6, "E, E.B, E.B.D")], "B": [(30004, 7, 6, "B, B.D")]}),
    ("no circle", "C:\n    a is A\nB is C:\n    a becomes M2\nD is B:\n    a becomes A2\n",
     {model: [(20005, 12, 15, "a becomes A2, which is no M2")] for model in ("D", "B")}),
]


@pytest.mark.parametrize("road", ["string", "file"])
@pytest.mark.parametrize("text, expected", [row[1:] for row in CIRCLES], ids=[row[0] for row in CIRCLES])
def test_a_circle_of_bases_with_narrowings_is_one_error(tmp_path, road, text, expected):
    for model, errors in expected.items():
        context = k.KelvoContext([])
        if road == "string":
            k.loadModelFromString(BASES + text, model, context)
            source = "<no file>"
        else:
            source = str(tmp_path / "circle.kelvo")
            pathlib.Path(source).write_text(BASES + text)
            k.loadModelFromFile(source, model, context)
        assert [(e.getErrorCode(), e.getSourceId(), e.getLine(), e.getColumn(),
                 e.getCycleAsString() if e.getErrorCode() == 30004 else str(e).split("TypeMismatch: ")[-1])
                for e in context.getErrors()] == [(code, source, line, column, text)
                                                  for code, line, column, text in errors]


NARROWED = "P:\n    x is Real: 0\n    w is Real: 0\nQ1 is P:\n    y is Real: 1\nQ2 is Q1:\n    z is Real: 2\nQ3 is Q2:\n    x: 3\n"


# Holders of a chain whose levels narrow a member: one with nothing of its own
# (its chain's lines taken at once), one written below the member, one narrowing
# it again, one of a shorter chain. Each member's values come in the order of
# the walk of the levels, whichever way the holder is grown.
@pytest.mark.parametrize("levels, holders, expected", [
    ("C1 is C0:\n    v becomes Q1\nC2 is C1:\n    v becomes Q2\nC3 is C2:\n    v becomes Q3\n",
     "    a is C3\n    b is C3\n    b.v.y: 5\n    c is C3\n    c:\n        v becomes Q3\n    d is C2\n",
     {"a": [("w", 0), ("y", 1), ("z", 2), ("x", 3)], "b": [("w", 0), ("z", 2), ("x", 3), ("y", 5)],
      "c": [("w", 0), ("y", 1), ("z", 2), ("x", 3)], "d": [("w", 0), ("x", 0), ("y", 1), ("z", 2)]}),
    ("C1 is C0:\n    v becomes Q2\nC2 is C1:\n    v becomes Q2\nC3 is C2:\n    u is Real: 1\n",
     "    a is C3\n    b is C3\n    b.v.x: 4\n",
     {"a": [("w", 0), ("x", 0), ("y", 1), ("z", 2)], "b": [("w", 0), ("y", 1), ("z", 2), ("x", 4)]}),
], ids=["every level", "one type"])
def test_the_members_of_a_narrowed_chains_holders_keep_the_order_of_the_walk(levels, holders, expected):
    context = k.KelvoContext([])
    loaded = k.loadModelFromString(NARROWED + "C0:\n    v is P\n" + levels + "M:\n" + holders, "M", context)
    assert list(context.getErrors()) == []
    values = json.loads(loaded.toJson(True))
    for holder, members in expected.items():
        assert [(name, value) for name, value in values[holder]["v"].items() if not name.startswith("__")] == members


# Holders of a model taking a chain of eight traits, the first declaring the
# member: one with nothing of its own, one narrowing the member in a block, one
# on a dotted line. Each keeps the order of the walk of the traits, whichever
# way it is grown.
def test_the_holders_of_a_long_chain_of_traits_keep_the_order_of_the_walk():
    traits = "trait T0:\n    v is P\n" + "".join("trait T%d is T%d:\n    k%d is Real: %d\n" % (i, i - 1, i, i)
                                                  for i in range(1, 8))
    holders = "    a is C1\n    c is C1\n    c:\n        v becomes Q3\n    d is C1\n    d.v becomes Q3\n"
    context = k.KelvoContext([])
    loaded = k.loadModelFromString(NARROWED + traits + "C1:\n    with T7\nM:\n" + holders, "M", context)
    assert list(context.getErrors()) == []
    values = json.loads(loaded.toJson(True))
    kept = [("w", 0), ("y", 1), ("z", 2), ("x", 3)]
    for holder, members, names in [("a", [("w", 0), ("x", 0)], ["v"] + ["k%d" % i for i in range(1, 8)]),
                                   ("c", kept, ["k%d" % i for i in range(1, 8)] + ["v"]),
                                   ("d", kept, ["k%d" % i for i in range(1, 8)] + ["v"])]:
        assert [(name, value) for name, value in values[holder]["v"].items() if not name.startswith("__")] == members
        assert [name for name in values[holder] if not name.startswith("__")] == names
