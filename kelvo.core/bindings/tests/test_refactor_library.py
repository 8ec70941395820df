"""Refactoring over the standard library.

For each model (renamed, and moved when it is alone in its document),
attribute, method and folder (a namespace with the namespaces nested in it)
of a deterministic sample, the operation's
replace operations are applied to a copy of the library (moving the documents
of a moved model or a renamed namespace to the new folder, as an editor does;
a new top namespace gets a bundle configuration), the copy
is analysed again and must report exactly the errors of the original, and
every model's base and every declared type must name the same declaration as
before (under its new name where the operation renames or moves it); then the
inverse operation, applied the same way, must give back the original text, or
the original text with some references now written more qualified.

The edits a document receives must not depend on the other documents given:
for a sample of the model and namespace operations, each document's edits
from the whole library equal its edits when it is given alone.

The sample takes every STRIDE-th case of each kind. Set
KELVO_REFACTOR_WHOLE_LIBRARY=1 to take every case; the counts are then printed
(run pytest with -s to see them).
"""
import os
import pathlib
import re
import shutil

import pytest

import kelvo
from kelvo import core_native as k

LIBRARY = pathlib.Path(kelvo.BUNDLES_DIR)
WHOLE = os.environ.get("KELVO_REFACTOR_WHOLE_LIBRARY") == "1"
STRIDE = {"model": 1, "move": 1, "attribute": 1, "method": 1, "namespace": 1} if WHOLE else \
    {"model": 13, "move": 11, "attribute": 19, "method": 9, "namespace": 3}
# The document-list check asks for each document's edits alone, one call per document.
LIST_STRIDE = {"model": 1, "move": 1, "namespace": 1} if WHOLE else {"model": 17, "move": 13, "namespace": 5}
T = k.RefactorToolkit
CONFIG = 'config is BundleConfig:\n    name: "{name}"\n    version: "1.0"\n'


# ---------------------------------------------------------------- the library

class Analysed:
    """A library tree on disk, analysed; the context keeps the documents bound."""

    def __init__(self, root):
        self.root = root
        self.context = k.KelvoContext([str(root)])
        k.parseFromString(kelvo_string="", kelvo_context=self.context)
        analysis = k.analyze(kelvo_context=self.context, model=None)
        self.documents = [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]
        self.errors = sorted((e.getErrorCode(), self.relative(e.getSourceId()), e.getLine(), e.getColumn())
                             for e in self.context.getErrors())

    def relative(self, source_id):
        try:
            return pathlib.Path(source_id).relative_to(self.root).as_posix()
        except ValueError:
            return source_id


def texts_of(root):
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*.kelvo"))}


def apply_ops(text, ops):
    """Applies one file's operations, all positioned on `text`, from the last span to the first."""
    if not ops:
        return text
    starts = [0] + [i + 1 for i, byte in enumerate(text) if byte == 0x0A]
    spans = sorted(((starts[o.from_line - 1] + o.from_column - 1, starts[o.end_line - 1] + o.end_column - 1,
                     o.new_content.encode()) for o in ops), reverse=True)
    limit = len(text)
    for start, end, content in spans:
        assert start <= end <= limit, "overlapping or inverted replace operations"
        text = text[:start] + content + text[end:]
        limit = start
    return text


def edited_texts(analysed, texts, ops, moves):
    """The library's texts with the operations applied, the documents of a folder
    in `moves` moved to its new folder (relative paths), and a bundle configuration
    for a new top namespace: new relative path -> (original relative path or None,
    text, whether the text changed)."""
    by_file = {}
    for op in ops:
        by_file.setdefault(analysed.relative(op.source_id), []).append(op)
    placed = {}
    for relative, text in texts.items():
        ops_here = by_file.get(relative, [])
        placed[remap(relative, moves)] = (relative, apply_ops(text, ops_here), bool(ops_here))
    for destination in set(moves.values()):
        bundle = destination.split("/")[0]
        placed.setdefault(f"{bundle}/config.kelvo", (None, CONFIG.format(name=bundle).encode(), True))
    return placed


def write_tree(placed, source, target):
    """Writes the edited texts; an unchanged file is linked to its source."""
    folders = set()
    for relative, (original, text, changed) in placed.items():
        path = target / relative
        if path.parent not in folders:
            path.parent.mkdir(parents=True, exist_ok=True)
            folders.add(path.parent)
        if changed:
            path.write_bytes(text)
        else:
            os.link(source / original, path)


def remap(relative, moves):
    """Where a document lands: `moves` maps a file to a file, or a folder, with the
    folders nested in it, to a folder. A bundle's configuration stays where it is."""
    if relative in moves:
        return moves[relative]
    folder, name = relative.rpartition("/")[::2]
    if name == "config.kelvo" and folder in moves:
        return relative
    for old, new in moves.items():
        if relative.startswith(old + "/"):
            return new + relative[len(old):]
    return relative


# A written name path: plain or backtick segments joined with dots.
NAME_PATH = re.compile(r"(?:`[^`\n]*`|[A-Za-z_]\w*)(?:\.(?:`[^`\n]*`|[A-Za-z_]\w*))*")


def same_up_to_qualification(original, restored):
    """Equal text, except that a name path may now carry more leading segments."""
    if original == restored:
        return True
    a, b = original.decode(), restored.decode()
    pieces_a, pieces_b = NAME_PATH.split(a), NAME_PATH.split(b)
    names_a, names_b = NAME_PATH.findall(a), NAME_PATH.findall(b)
    if pieces_a != pieces_b or len(names_a) != len(names_b):
        return False
    return all(x == y or y.endswith("." + x) for x, y in zip(names_a, names_b))


def type_name(declared):
    """The qualified name of the model a declared type names, "[]" for each array level."""
    suffix = ""
    while declared is not None and declared.asArrayType() is not None:
        declared, suffix = declared.asArrayType().getElementType(), suffix + "[]"
    model = declared.asModelDeclaration() if declared is not None else None
    return model.getNameWithNamespace(".") + suffix if model is not None else None


def meanings(analysed, rename=lambda qualified: qualified):
    """What each model's base and each declared type of its `is` lines names,
    under the names `rename` gives."""
    def named(qualified):
        return rename(qualified[:-2]) + "[]" if qualified and qualified.endswith("[]") else \
            rename(qualified) if qualified else None

    found = {}
    for document in analysed.documents:
        for model in (m.asModelDeclaration() for m in document.getMembers() if m and m.isModelDeclaration()):
            qualified = rename(model.getNameWithNamespace("."))
            found[(qualified, "")] = named(type_name(model.getExtends()))
            for line in attribute_lines(model):
                found[(qualified, line.getFullPathAsString())] = named(type_name(line.getType()))
    return found


def renaming(old, new):
    """The new qualified name of each model: `old` becomes `new`."""
    return lambda qualified: new if qualified == old else qualified


def namespace_renaming(old, new):
    """The models of namespace `old` and of the namespaces nested in it move under `new`."""
    def rename(qualified):
        return new + qualified[len(old):] if qualified.startswith(old + ".") else qualified
    return rename


# ---------------------------------------------------------------- the cases

def written(name):
    """A new name as a caller gives it: plain, or in backticks when it needs them."""
    return f"`{name}`" if " " in name else name


def attribute_lines(model):
    """Every `is` line of a model, nested ones too, with its member path below the model."""
    pending = [m.asVarAssignment() for m in model.getMembers() if m is not None and m.isVarAssignment()]
    while pending:
        line = pending.pop(0)
        if line.getOperatorToken().lexeme == "is" and line.getOwningModel() is not None:
            yield line
        pending.extend(line.getNestedAssignments())


def library_cases(analysed):
    """Each case: kind, label, forward (documents -> ops), moves, inverse, moves back,
    and the new qualified name of each model (None where no model changes name)."""
    cases = {"model": [], "move": [], "attribute": [], "method": [], "namespace": []}
    namespaces = set()
    for document in analysed.documents:
        ns = list(document.getNamespace())
        # A bundle folder that holds only folders is a namespace too.
        namespaces.update(tuple(ns[:depth]) for depth in range(1, len(ns) + 1))
        models = [m.asModelDeclaration() for m in document.getMembers() if m is not None and m.isModelDeclaration()]
        if len(models) == 1:
            cases["move"].extend(move_cases(analysed, document, models[0], len(cases["move"])))
        for model in models:
            qualified = model.getNameWithNamespace(".")
            name = model.getName()
            # Every third new name needs backticks.
            new = f"{name} renamed" if len(cases["model"]) % 3 == 2 else f"{name}Renamed"
            prefix = ".".join(ns + [""])
            cases["model"].append((
                qualified, lambda d, q=qualified, n=new: T.renameModel(d, q, written(n)), {},
                lambda d, q=prefix + new, n=name: T.renameModel(d, q, n), {}, renaming(qualified, prefix + new)))
            for line in attribute_lines(model):
                path = line.getFullPathAsString()
                old = f"{qualified}.{path}"
                last = path.rpartition(".")[2]
                new = f"{last} x" if len(cases["attribute"]) % 3 == 2 else f"{last}_x"
                renamed_path = f"{qualified}.{path[:len(path) - len(last)]}{new}"
                cases["attribute"].append((
                    old, lambda d, o=old, n=new: T.renameAttribute(d, o, written(n)), {},
                    lambda d, o=renamed_path, n=last: T.renameAttribute(d, o, n), {}, None))
            for method in (m.asMethodDeclaration() for m in model.getMembers() if m and m.isMethodDeclaration()):
                old = f"{qualified}.{method.getName()}"
                new = f"{method.getName()} x" if len(cases["method"]) % 3 == 2 else f"{method.getName()}_x"
                cases["method"].append((
                    old, lambda d, o=old, n=new: T.renameMethod(d, o, written(n)), {},
                    lambda d, o=f"{qualified}.{new}", n=method.getName(): T.renameMethod(d, o, n), {}, None))
    for ns in sorted(namespaces):
        if not ns:
            continue
        for new in namespace_targets(list(ns)):
            old, raw = ".".join(ns), ".".join(new)
            given = ".".join(written(s) for s in new)
            cases["namespace"].append((
                f"{old} -> {raw}", lambda d, o=old, n=given: T.renameNamespace(d, o, n), {"/".join(ns): "/".join(new)},
                lambda d, o=raw, n=old: T.renameNamespace(d, o, n), {"/".join(new): "/".join(ns)},
                namespace_renaming(old, raw)))
    return cases


def move_cases(analysed, document, model, count):
    """The editor moves the model's document with it, so only a model alone in
    its document is moved: beside its namespace, and one deeper under a new name."""
    ns, name = list(document.getNamespace()), model.getName()
    relative = analysed.relative(document.getSourceId())
    file_name = relative.rpartition("/")[2]
    qualified = model.getNameWithNamespace(".")
    beside = ns[:-1] + [ns[-1] + "M"]
    deeper, new = ns + ["Moved"], f"{name} moved" if count % 3 == 0 else f"{name}Moved"
    return [
        (f"{qualified} -> {'.'.join(beside)}", lambda d: T.moveModel(d, qualified, ".".join(beside)),
         {relative: "/".join(beside + [file_name])},
         lambda d: T.moveModel(d, ".".join(beside + [name]), ".".join(ns)),
         {"/".join(beside + [file_name]): relative}, renaming(qualified, ".".join(beside + [name]))),
        (f"{qualified} -> {'.'.join(deeper + [new])}",
         lambda d: T.moveAndRenameModel(d, qualified, ".".join(deeper), written(new)),
         {relative: "/".join(deeper + [file_name])},
         lambda d: T.moveAndRenameModel(d, ".".join(deeper + [new]), ".".join(ns), name),
         {"/".join(deeper + [file_name]): relative}, renaming(qualified, ".".join(deeper + [new]))),
    ]


def namespace_targets(ns):
    """New names for a namespace: the same depth, one deeper, one shallower (a new
    top namespace for a namespace of two), and a segment that needs backticks."""
    last = ns[-1]
    targets = [ns[:-1] + [last + "R"], ns + ["Deep"], ns[:-1] + [last + " ns"]]
    if len(ns) >= 2:
        targets.append(ns[:-2] + [last + "Up"])
    return targets


# ---------------------------------------------------------------- the test

@pytest.fixture(scope="module")
def library(tmp_path_factory):
    root = tmp_path_factory.mktemp("library") / "bundles"
    shutil.copytree(LIBRARY, root, ignore=lambda folder, names: [
        n for n in names if not n.endswith(".kelvo") and not (pathlib.Path(folder) / n).is_dir()])
    analysed = Analysed(root)
    return analysed, texts_of(root), library_cases(analysed)


def check(library, case, scratch):
    analysed, texts, _ = library
    label, forward, moves, inverse, moves_back, rename = case
    placed = edited_texts(analysed, texts, forward(analysed.documents), moves)
    write_tree(placed, analysed.root, scratch)
    edited = Analysed(scratch)
    mapped = sorted((code, remap(path, moves_back), line, column) for code, path, line, column in edited.errors)
    if mapped != analysed.errors:
        return f"{label}: errors {mapped[:3]} instead of {analysed.errors[:3]}"
    if rename is not None:
        before, after = meanings(analysed, rename), meanings(edited)
        changed = sorted(key for key in before if before[key] != after.get(key))
        if changed:
            return f"{label}: {changed[0]} names {after.get(changed[0])} instead of {before[changed[0]]}"
    edited_text = {relative: text for relative, (_, text, _) in placed.items()}
    restored = edited_texts(edited, edited_text, inverse(edited.documents), moves_back)
    for relative, text in texts.items():
        back = restored.get(relative, (None, b"", False))[1]
        if not same_up_to_qualification(text, back):
            return f"{label}: {relative} not restored"
    return None


@pytest.mark.parametrize("kind", ["model", "move", "attribute", "method", "namespace"])
def test_operation_keeps_the_library_valid_and_its_inverse_restores_it(library, kind, tmp_path, capsys):
    cases = library[2][kind][::STRIDE[kind]]
    assert cases, kind
    failures = []
    for index, case in enumerate(cases):
        scratch = tmp_path / str(index)
        failure = check(library, case, scratch)
        shutil.rmtree(scratch, ignore_errors=True)
        if failure:
            failures.append(failure)
    if WHOLE:
        with capsys.disabled():
            print(f"\n{kind}: {len(cases)} cases, {len(cases) - len(failures)} pass, {len(failures)} fail")
    assert failures == []


@pytest.mark.parametrize("kind", ["model", "move", "namespace"])
def test_edits_of_a_document_are_the_same_when_it_is_given_alone(library, kind, capsys):
    analysed, _, cases = library
    spans = lambda ops: [(o.from_line, o.from_column, o.end_line, o.end_column, o.new_content) for o in ops]
    sample = cases[kind][::LIST_STRIDE[kind]]
    assert sample, kind
    for label, forward, *_ in sample:
        together = {}
        for op in forward(analysed.documents):
            together.setdefault(op.source_id, []).append(op)
        for document in analysed.documents:
            alone = forward([document])
            assert {o.source_id for o in alone} <= {document.getSourceId()}, label
            assert spans(alone) == spans(together.get(document.getSourceId(), [])), \
                f"{label}: {analysed.relative(document.getSourceId())}"
    if WHOLE:
        with capsys.disabled():
            print(f"\n{kind}: {len(sample)} cases, each document of {len(analysed.documents)} given alone")
