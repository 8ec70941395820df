"""Text crosses the binding both ways as the same bytes: a String is a byte
string with no encoding assumed. Bytes that are not UTF-8 come out as lone
surrogates (U+DC80..U+DCFF), and such a str goes back in as those bytes;
bytes are taken wherever text or a file path is."""
import os

import pytest

from kelvo import core_native as k

# A model written in Latin-1: a quoted name and a string value that are not UTF-8.
LATIN1_MODEL = b'M:\n    `k\xe9y` is Real: 1.0\n    s is String: "caf\xe9"\n'
NAME, VALUE = "k\udce9y", "caf\udce9"


def entries_of(obj):
    entries = k.EntryVector()
    obj.extractEntriesTo(entries)
    return {entry[0]: entry[1] for entry in entries}


@pytest.fixture
def latin1_file(tmp_path):
    path = tmp_path / "latin1.kelvo"
    path.write_bytes(LATIN1_MODEL)
    return path


def check_latin1_object(obj, context):
    assert not context.hasErrors(), [str(error) for error in context.getErrors()]
    assert set(entries_of(obj)) == {NAME, "s"}
    assert obj.getString("s") == VALUE
    # What came out goes back in, as str and as bytes.
    for name in (NAME, NAME.encode("utf-8", "surrogateescape")):
        assert obj.getDynamic(name).asReal() == 1.0
        assert obj.getNumber(name) == 1.0
    assert obj.getString(b"s") == VALUE


def test_a_latin1_model_file_reads_back_through_what_it_gave(latin1_file):
    context = k.KelvoContext([])
    check_latin1_object(k.loadModelFromFile(str(latin1_file), "M", context), context)


@pytest.mark.parametrize("text", [LATIN1_MODEL, LATIN1_MODEL.decode("utf-8", "surrogateescape")],
                         ids=["bytes", "str"])
def test_a_latin1_model_text_loads_from_a_string(text):
    context = k.KelvoContext([])
    check_latin1_object(k.loadModelFromString(text, "M", context), context)


@pytest.mark.parametrize("value", [VALUE, b"caf\xe9"], ids=["str", "bytes"])
def test_any_and_set_dynamic_keep_the_bytes(value):
    assert k.Any(value).asString() == VALUE
    obj = k.loadModelFromString("M:\n    s is String: \"x\"\n", "M", k.KelvoContext([]))
    obj.setDynamic(NAME, k.Any(value))
    assert obj.getDynamic(NAME.encode("utf-8", "surrogateescape")).asString() == VALUE
    assert k.StringVector([value, "plain"])[0] == VALUE


def test_utf8_text_is_unchanged():
    assert k.Any("Größe ✓").asString() == "Größe ✓"
    assert k.Any("Größe ✓".encode()).asString() == "Größe ✓"


def test_text_that_stands_for_no_bytes_is_refused():
    # A lone surrogate outside U+DC80..U+DCFF is no escaped byte.
    with pytest.raises(TypeError):
        k.Any("\ud800").asString()


def test_file_paths_take_bytes_and_escaped_names(tmp_path, latin1_file):
    # A file whose name is not UTF-8, named by bytes and by the str Python gives for them.
    raw = os.path.join(os.fsencode(tmp_path), b"mod\xe8le.kelvo")
    with open(raw, "wb") as file:
        file.write(LATIN1_MODEL)
    for path in (raw, os.fsdecode(raw), bytes(latin1_file)):
        context = k.KelvoContext([])
        check_latin1_object(k.loadModelFromFile(path, "M", context), context)
    document, _ = k.parseFromFile(os.fsdecode(raw), k.KelvoContext([]))
    assert document is not None


def test_search_paths_and_names_take_bytes(tmp_path):
    escaped = os.path.join(os.fsencode(tmp_path), b"lib\xe9")
    os.mkdir(escaped)
    context = k.KelvoContext([os.fsencode(tmp_path), escaped, os.fsdecode(escaped)])
    assert not context.hasErrors()
    with pytest.raises(RuntimeError, match="must not be null"):
        k.EvaluatorContext().registerFactory(b"caf\xe9", None)


@pytest.mark.parametrize("path", [3, 1.5, None, ["a.kelvo"], bytearray(b"a.kelvo")])
def test_other_file_path_arguments_raise_expected_a_string(path):
    with pytest.raises(TypeError, match="^Expected a string$"):
        k.loadModelFromFile(path, "M", k.KelvoContext([]))


def test_a_visitor_answers_with_escaped_text_or_bytes():
    class Answer(k.ErrorVisitor):
        def __init__(self, text):
            super().__init__()
            self.text = text

        def visit(self, error):
            return self.text

    error = k.Error.create(1, 1, 1, NAME)
    assert error.getSourceId() == NAME
    for text in (VALUE, VALUE.encode("utf-8", "surrogateescape")):
        assert error.accept(Answer(text)) == VALUE


def nameless_latin1_config(tmp_path):
    path = os.path.join(os.fsencode(tmp_path), b"caf\xe9.kelvo")
    with open(path, "wb") as file:
        file.write(b"config is BundleConfig:\n    version: \"1\"\n")
    return path


# Native errors whose message holds the text they were given: the message comes
# back whole, its bytes as returned text keeps them.
@pytest.mark.parametrize("call, expected", [
    (lambda m, tmp: m.getBool(NAME), "Object::getBool - k\udce9y does not represent a bool in M"),
    (lambda m, tmp: m.getString(b"x\xff"), "Object::getString - x\udcff does not represent a string in M"),
    (lambda m, tmp: m.getNumber("a\x00b"), "Object::getNumber - a\x00b does not represent a numeric in M"),
    (lambda m, tmp: k.RefactorToolkit.renameModel([k.parseFromString("A:\n", k.KelvoContext([]))[0]], "A",
                                                  b"B\xe9"), "^Cannot rename A to `B\udce9`: "),
    (lambda m, tmp: k.readBundleConfigIfReadable(nameless_latin1_config(tmp)),
     "caf\udce9.kelvo:1:1 BundleConfig must contain a name"),
], ids=["escaped key", "bytes key", "key with a NUL", "new name", "config path"])
def test_native_error_messages_keep_the_bytes_they_were_given(tmp_path, call, expected):
    model = k.loadModelFromString(LATIN1_MODEL, "M", k.KelvoContext([]))
    with pytest.raises(RuntimeError) as raised:
        call(model, tmp_path)
    assert type(raised.value) is RuntimeError
    message = str(raised.value)
    if expected.startswith("^"):
        assert message.startswith(expected[1:]), message
    elif expected.startswith("Object::"):
        assert message == expected
    else:
        assert expected in message, message
