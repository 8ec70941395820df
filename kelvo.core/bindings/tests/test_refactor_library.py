"""Refactoring over the standard library.

For each model (renamed, and moved when it is alone in its document),
attribute, method (those of traits counted as a kind of their own) and folder
(a namespace with the namespaces nested in it) of a deterministic sample, the
operation's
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
STRIDE = {"model": 1, "move": 1, "attribute": 1, "method": 1, "trait": 1, "namespace": 1} if WHOLE else \
    {"model": 13, "move": 11, "attribute": 19, "method": 9, "trait": 1, "namespace": 3}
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
    cases = {"model": [], "move": [], "attribute": [], "method": [], "trait": [], "namespace": []}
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
                cases["trait" if model.isTrait() else "attribute"].append((
                    old, lambda d, o=old, n=new: T.renameAttribute(d, o, written(n)), {},
                    lambda d, o=renamed_path, n=last: T.renameAttribute(d, o, n), {}, None))
            for method in (m.asMethodDeclaration() for m in model.getMembers() if m and m.isMethodDeclaration()):
                old = f"{qualified}.{method.getName()}"
                new = f"{method.getName()} x" if len(cases["method"]) % 3 == 2 else f"{method.getName()}_x"
                cases["trait" if model.isTrait() else "method"].append((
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
    try:
        ops = forward(analysed.documents)
    except RuntimeError as refusal:
        # Nothing depends on a bundle the operation creates, and it depends
        # on nothing: a model another bundle names may not move there, nor
        # one that names a model of another bundle. Having no configuration
        # file, what it holds is not reached from another of its files.
        existing = {d.getNamespace()[0] for d in analysed.documents if len(d.getNamespace()) > 0}
        created = {destination.split("/")[0] for destination in moves.values()} - existing
        written = {f"`{bundle}`" if " " in bundle else bundle for bundle in created}
        if any(f"does not depend on bundle {bundle}" in str(refusal) or f"bundle {bundle} does not depend on"
               in str(refusal) or f"the edits would make bundle {bundle}," in str(refusal) for bundle in written):
            return None
        # A whole bundle is renamed in its configuration file, which no edit reaches.
        if created and "is the whole bundle that" in str(refusal):
            return None
        # A member that implements or overrides another is renamed with it or
        # not at all (a trait method that an attribute implements, say).
        if "would stop implementing or overriding" in str(refusal):
            return None
        raise
    placed = edited_texts(analysed, texts, ops, moves)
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


@pytest.mark.parametrize("kind", ["model", "move", "attribute", "method", "trait", "namespace"])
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
        try:
            ops = forward(analysed.documents)
        except RuntimeError as refusal:
            # Refused (a new bundle others would have to depend on, say): refused whatever is given.
            for document in analysed.documents:
                with pytest.raises(RuntimeError) as alone:
                    forward([document])
                assert str(alone.value) == str(refusal), label
            continue
        for op in ops:
            together.setdefault(op.source_id, []).append(op)
        for document in analysed.documents:
            alone = forward([document])
            assert {o.source_id for o in alone} <= {document.getSourceId()}, label
            assert spans(alone) == spans(together.get(document.getSourceId(), [])), \
                f"{label}: {analysed.relative(document.getSourceId())}"
    if WHOLE:
        with capsys.disabled():
            print(f"\n{kind}: {len(sample)} cases, each document of {len(analysed.documents)} given alone")


# ---------------------------------------------------------------- attempts that must not change the meaning
#
# Clash attempts rename each attribute and method of a model onto every other
# name declared in the models it shares members with (itself, its bases, its
# traits, the models that extend or implement it and theirs): attributes and
# methods share one scope, so each must be refused. Capture attempts rename
# models onto attribute names that start paths in expressions, and attributes
# onto model, const and document-level value names: each must be refused or
# leave the library meaning the same. Bundle moves put a model into another
# bundle: refused, or each bundle loaded on its own (with its dependencies
# only) reports what it reported before.
#
# CI takes every clash attempt (they are refused before anything is written)
# and every ATTEMPT_STRIDE-th capture and bundle attempt, whose accepted ones
# reload the library twice; KELVO_REFACTOR_WHOLE_LIBRARY=1 takes them all.

ATTEMPT_STRIDE = {"clash": 1, "capture": 1, "bundle": 1} if WHOLE else {"clash": 1, "capture": 19, "bundle": 3}
# A path head in a value: a name right before a dot, not itself after a dot.
PATH_HEAD = re.compile(r"(?<![\w.`])([A-Za-z_]\w*)\.[A-Za-z_`]")
# A call made on a name: the name and the method.
CALL_ON = re.compile(r"(?<![\w.`])([a-z_]\w*)\.([A-Za-z_]\w*)\(")


def declared_names(model):
    """What a model declares under a bare name: its top-level `is` lines and its methods."""
    names = []
    for member in model.getMembers():
        if member is None:
            continue
        if member.isVarAssignment():
            line = member.asVarAssignment()
            if line.getOperatorToken().lexeme == "is" and len(line.getSegments()) == 1:
                names.append(("attribute", line.getSegments()[0].lexeme))
        elif member.isMethodDeclaration():
            names.append(("method", member.asMethodDeclaration().getName()))
    return names


def all_models(analysed):
    return {m.getNameWithNamespace("."): m
            for d in analysed.documents for m in (x.asModelDeclaration() for x in d.getMembers() if x is not None)
            if m is not None}


def sharing(models):
    """For each model, the models whose members it has: itself, its bases and
    its traits, and theirs."""
    above = {}
    for qualified, model in models.items():
        found, pending = [], [model]
        while pending:
            current = pending.pop()
            if current is None or current.getNameWithNamespace(".") in found:
                continue
            found.append(current.getNameWithNamespace("."))
            pending.append(current.getExtends())
            pending.extend(t.getTraitModel() for t in current.getTraits() if t is not None)
        above[qualified] = found
    return above


def clash_attempts(analysed):
    models = all_models(analysed)
    above = sharing(models)
    below = {q: [d for d in models if q in above[d]] for q in models}
    attempts = []
    for qualified in sorted(models):
        visible = sorted({name for seer in below[qualified] for shared in above[seer]
                          for _, name in declared_names(models[shared])})
        for kind, name in declared_names(models[qualified]):
            run = T.renameAttribute if kind == "attribute" else T.renameMethod
            for other in visible:
                if other != name:
                    attempts.append((f"{qualified}.{name} -> {other}",
                                     lambda d, r=run, o=f"{qualified}.{name}", n=other: r(d, o, written(n))))
    return attempts


def capture_attempts(analysed, texts):
    models = all_models(analysed)
    heads = {}
    for relative, text in texts.items():
        for line in text.decode().splitlines():
            value = line.partition(":")[2]
            heads.setdefault(relative.split("/")[0], set()).update(PATH_HEAD.findall(value))
    document_values = sorted({m.asVarAssignment().getSegments()[0].lexeme for d in analysed.documents
                              for m in d.getMembers() if m is not None and m.isVarAssignment()})
    const_models = sorted({m.getName() for m in models.values() if m.isConst()})
    # Names a call is made on (`x.m(`), with each model that has a static method m.
    statics = {}
    for q, m in models.items():
        for member in m.getMembers():
            method = member.asMethodDeclaration() if member is not None else None
            if method is not None and method.isStatic():
                statics.setdefault(method.getName(), []).append(q)
    static_calls = {}
    for text in texts.values():
        for qualifier, method in CALL_ON.findall(text.decode()):
            for q in statics.get(method, ()):
                if (q, method) not in static_calls.setdefault(qualifier, []):
                    static_calls[qualifier].append((q, method))
    attempts = []
    for qualified in sorted(models):
        model = models[qualified]
        ns = qualified.rpartition(".")[0]
        prefix = ns + "." if ns else ""
        neighbours = sorted(m.getName() for q, m in models.items() if q.rpartition(".")[0] == ns and q != qualified)
        bundle = qualified.split(".")[0]
        for head in sorted(heads.get(bundle, ()))[:3]:
            attempts.append((f"{qualified} -> {head}", lambda d, q=qualified, n=head: T.renameModel(d, q, n), {},
                             lambda d, q=prefix + head, n=model.getName(): T.renameModel(d, q, n), {},
                             renaming(qualified, prefix + head)))
        # A call's qualifier is tried as a model name first: an attribute that
        # a call is made on, renamed onto a model with a static method of that
        # name, and that model renamed onto the attribute.
        for kind, name in declared_names(model):
            for static_model, method in static_calls.get(name, ()):
                static_ns = static_model.rpartition(".")[0]
                attempts.append((f"{qualified}.{name} -> {models[static_model].getName()} ({method})",
                                 lambda d, o=f"{qualified}.{name}", n=models[static_model].getName():
                                 T.renameAttribute(d, o, n), {},
                                 lambda d, o=f"{qualified}.{models[static_model].getName()}", n=name:
                                 T.renameAttribute(d, o, n), {}, None))
                attempts.append((f"{static_model} -> {name} ({method})",
                                 lambda d, q=static_model, n=name: T.renameModel(d, q, n), {},
                                 lambda d, q=(static_ns + "." if static_ns else "") + name,
                                 n=models[static_model].getName(): T.renameModel(d, q, n), {},
                                 renaming(static_model, (static_ns + "." if static_ns else "") + name)))
        targets = neighbours[:2] + [model.getName()] + const_models[:1] + document_values[:1]
        for kind, name in declared_names(model):
            if kind != "attribute":
                continue
            for other in targets:
                if other == name:
                    continue
                attempts.append((f"{qualified}.{name} -> {other}",
                                 lambda d, o=f"{qualified}.{name}", n=other: T.renameAttribute(d, o, n), {},
                                 lambda d, o=f"{qualified}.{other}", n=name: T.renameAttribute(d, o, n), {}, None))
    return attempts


def bundle_errors(root, moves_back):
    """The errors of each bundle loaded on its own, with its dependencies."""
    found = {}
    for config in sorted(root.glob("*/config.kelvo")):
        files = sorted(p for p in config.parent.rglob("*.kelvo") if p.name != "config.kelvo")
        if not files:
            continue
        context = k.KelvoContext([str(root)])
        k.parseFromFile(str(files[0]), context)
        k.analyze(kelvo_context=context, model=None)
        found[config.parent.name] = sorted(
            (e.getErrorCode(), remap(_relative(root, e.getSourceId()), moves_back), e.getLine(), e.getColumn())
            for e in context.getErrors())
    return found


def _relative(root, source_id):
    try:
        return pathlib.Path(source_id).relative_to(root).as_posix()
    except ValueError:
        return source_id


def bundle_attempts(analysed):
    bundles = sorted({d.getNamespace()[0] for d in analysed.documents if len(d.getNamespace()) > 0})
    attempts = []
    for document in analysed.documents:
        models = [m.asModelDeclaration() for m in document.getMembers() if m is not None and m.isModelDeclaration()]
        if len(models) != 1 or len(document.getNamespace()) == 0:
            continue
        ns, name = list(document.getNamespace()), models[0].getName()
        qualified = models[0].getNameWithNamespace(".")
        relative = analysed.relative(document.getSourceId())
        file_name = relative.rpartition("/")[2]
        others = [b for b in bundles if b != ns[0]]
        for target in others[len(attempts) % len(others)::4][:2]:
            attempts.append((f"{qualified} -> {target}", lambda d, q=qualified, t=target: T.moveModel(d, q, t),
                             {relative: f"{target}/{file_name}"},
                             lambda d, t=target, n=name, o=".".join(ns): T.moveModel(d, f"{t}.{n}", o),
                             {f"{target}/{file_name}": relative}, renaming(qualified, f"{target}.{name}")))
    return attempts


@pytest.fixture(scope="module")
def attempts(library):
    analysed, texts, _ = library
    return {"clash": clash_attempts(analysed), "capture": capture_attempts(analysed, texts),
            "bundle": bundle_attempts(analysed), "alone": bundle_errors(analysed.root, {})}


def test_clash_attempts_are_refused(library, attempts, capsys):
    analysed = library[0]
    sample = attempts["clash"][::ATTEMPT_STRIDE["clash"]]
    assert sample
    accepted = []
    for label, forward in sample:
        try:
            forward(analysed.documents)
        except RuntimeError:
            continue
        accepted.append(label)
    if WHOLE:
        with capsys.disabled():
            print(f"\nclash: {len(sample)} attempts, {len(sample) - len(accepted)} refused")
    assert accepted == []


def run_attempts(library, cases, tmp_path, also=None):
    """(failures, refused) of the cases: each is refused, or its edits, applied,
    keep the meaning (and pass `also(case, scratch)` where given)."""
    failures, refused = [], 0
    for index, case in enumerate(cases):
        try:
            case[1](library[0].documents)
        except RuntimeError:
            refused += 1
            continue
        scratch = tmp_path / str(index)
        failure = check(library, case, scratch)
        if failure is None and also is not None:
            failure = also(case, scratch)
        shutil.rmtree(scratch, ignore_errors=True)
        if failure:
            failures.append(failure)
    return failures, refused


@pytest.mark.parametrize("kind", ["capture", "bundle"])
def test_attempts_are_refused_or_keep_the_meaning(library, attempts, kind, tmp_path, capsys):
    sample = attempts[kind][::ATTEMPT_STRIDE[kind]]
    assert sample

    def alone_the_same(case, scratch):
        alone = bundle_errors(scratch, case[4])
        # A bundle whose only document moved away is loaded no more.
        changed = sorted(b for b in attempts["alone"] if alone.get(b, []) != attempts["alone"][b])
        if changed:
            return f"{case[0]}: bundle {changed[0]} on its own reports {alone.get(changed[0], [])[:3]}"
        return None

    failures, refused = run_attempts(library, sample, tmp_path, alone_the_same if kind == "bundle" else None)
    if WHOLE:
        with capsys.disabled():
            print(f"\n{kind}: {len(sample)} attempts, {refused} refused, {len(sample) - refused - len(failures)} "
                  f"accepted with the same meaning, {len(failures)} fail")
    assert failures == []


# ---------------------------------------------------------------- trait bodies
#
# A trait's own body is part of what the refactorings edit and check, whether
# or not a model implements the trait. For every trait a library model takes
# on, each name its body uses (in values and in the types of its members and
# methods) is renamed where it names a model, taken by a member of the trait
# renamed onto it, and taken by a document-level value moved next to the
# trait: each operation is refused, or leaves the library meaning the same
# (its inverse restoring the text). A value so moved next to a name the body
# reads from the trait's own members changes what the body means, and must be
# refused.

KEYWORDS = {"this", "true", "false", "and", "or", "not", "if", "then", "else", "is", "fn", "static", "with"}
PRIMITIVES = {"Real", "Int", "Bool", "String"}
# A line of a trait body: a member name after optional `static fn`/`fn`, then the rest.
BODY_LINE = re.compile(r"^\s+(?:static\s+)?(?:fn\s+)?(?:`[^`\n]*`|\w+)(.*)$")
NAME_HEAD = re.compile(r"(?<![\w.`])([A-Za-z_]\w*)")


def implemented_traits(models):
    """The traits a model takes on, with the traits they extend."""
    found = {}
    for model in models.values():
        pending = [t.getTraitModel() for t in model.getTraits() if t is not None]
        while pending:
            trait = pending.pop()
            if trait is None or not trait.isTrait() or trait.getNameWithNamespace(".") in found:
                continue
            found[trait.getNameWithNamespace(".")] = trait
            pending.append(trait.getExtends())
    return found


def body_names(trait, text):
    """The names a trait's own body uses, each with whether a value reads it
    from the trait's own members."""
    lines = text.decode("utf-8-sig").splitlines()
    start = trait.getNameToken().line
    own = {name for kind, name in declared_names(trait) if kind == "attribute"}
    names = {}
    for line in lines[start:]:
        if line.strip() and not line[0].isspace():
            break
        match = BODY_LINE.match(line)
        if not match:
            continue
        rest = match.group(1)
        value = rest.partition(":")[2] if " is " in rest or rest.lstrip().startswith(":") else ""
        for name in NAME_HEAD.findall(rest):
            if name not in KEYWORDS and name not in PRIMITIVES and not name[0].isdigit():
                names[name] = names.get(name, False) or (name in own and name in NAME_HEAD.findall(value))
    return names


def trait_body_attempts(analysed, texts):
    models = all_models(analysed)
    attempts = []
    for qualified, trait in sorted(implemented_traits(models).items()):
        relative = analysed.relative(trait.getOwningDocument().getSourceId())
        ns = qualified.rpartition(".")[0]
        for name in sorted(body_names(trait, texts[relative])):
            for other_q, other in sorted(models.items()):
                if other.getName() == name:
                    other_ns = other_q.rpartition(".")[0]
                    renamed = f"{other_ns}.{name}Renamed" if other_ns else f"{name}Renamed"
                    attempts.append((f"{other_q} -> {name}Renamed ({qualified})",
                                     lambda d, q=other_q, n=f"{name}Renamed": T.renameModel(d, q, n), {},
                                     lambda d, q=renamed, n=name: T.renameModel(d, q, n), {},
                                     renaming(other_q, renamed)))
            for kind, member in declared_names(trait):
                if member == name:
                    continue
                run = T.renameAttribute if kind == "attribute" else T.renameMethod
                attempts.append((f"{qualified}.{member} -> {name}",
                                 lambda d, r=run, o=f"{qualified}.{member}", n=name: r(d, o, n), {},
                                 lambda d, r=run, o=f"{qualified}.{name}", n=member: r(d, o, n), {}, None))
    return attempts


def test_trait_body_names_renamed_and_taken(library, tmp_path, capsys):
    analysed, texts, _ = library
    attempts = trait_body_attempts(analysed, texts)
    assert attempts
    failures, refused = run_attempts(library, attempts, tmp_path)
    if WHOLE:
        with capsys.disabled():
            print(f"\ntrait bodies: {len(attempts)} attempts, {refused} refused")
    assert failures == []


def test_document_values_moved_next_to_trait_body_names(library, tmp_path, capsys):
    analysed, texts, _ = library
    traits = implemented_traits(all_models(analysed))
    # One folder of document-level values per trait folder, named as the trait bodies' names.
    probes = {}
    for qualified, trait in traits.items():
        relative = analysed.relative(trait.getOwningDocument().getSourceId())
        folder = relative.rpartition("/")[0]
        probes.setdefault(folder, {}).update(body_names(trait, texts[relative]))
    probes = {folder: names for folder, names in probes.items() if names}
    assert probes
    root = tmp_path / "probed"
    shutil.copytree(analysed.root, root)
    for folder, names in probes.items():
        (root / folder / "Probe").mkdir()
        (root / folder / "Probe" / "probe_values.kelvo").write_text(
            "".join(f"{name} is Real: 50.0\n" for name in sorted(names)))
    probed = Analysed(root)
    probed_texts = texts_of(root)
    failures = []
    for index, (folder, names) in enumerate(sorted(probes.items())):
        ns = folder.replace("/", ".")
        try:
            ops = T.renameNamespace(probed.documents, ns + ".Probe", ns)
        except RuntimeError:
            continue
        if any(names.values()):
            failures.append(f"{ns}.Probe: accepted, though a trait body reads {sorted(names)} from its members")
            continue
        # Accepted: the library reports what it reported, the values beside the traits.
        scratch = tmp_path / str(index)
        write_tree(edited_texts(probed, probed_texts, ops, {f"{folder}/Probe": folder}), root, scratch)
        back = {f"{folder}/probe_values.kelvo": f"{folder}/Probe/probe_values.kelvo"}
        errors = sorted((code, remap(path, back), line, column) for code, path, line, column in Analysed(scratch).errors)
        if errors != probed.errors:
            failures.append(f"{ns}.Probe: errors {errors[:3]} instead of {probed.errors[:3]}")
        shutil.rmtree(scratch, ignore_errors=True)
    assert failures == []
