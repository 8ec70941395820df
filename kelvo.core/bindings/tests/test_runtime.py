"""The runtime as a Python host sees it: values, objects, errors, tokens."""
import json
import re

import pytest

from kelvo import core_native as k


@pytest.mark.parametrize(
    "value, kind",
    [(True, k.AnyType_Bool), (False, k.AnyType_Bool), (1, k.AnyType_Int), (-(2**63), k.AnyType_Int),
     (1.5, k.AnyType_Real), ("x", k.AnyType_String)],
)
def test_python_values_keep_their_kind(value, kind):
    assert k.Any(value).getType() == kind


def test_any_accessors_and_messages():
    assert k.Any(3).asReal() == 3.0
    assert k.Any().isUndefined()
    with pytest.raises(RuntimeError, match="^Any does not represent an Int$"):
        k.Any(3.0).asInt()
    with pytest.raises(RuntimeError, match="^Any does not represent an Object$"):
        k.Any().asObject()
    with pytest.raises(RuntimeError, match="^typeToString called with unknown value 7$"):
        k.Any.typeToString(7)
    assert k.Any.typeToString(k.AnyType_Bool) == "Bool"


def test_any_equality_and_arrays():
    nested = k.Any(k.AnyVector([k.Any(1), k.Any(k.AnyVector([k.Any(2), k.Any("x")]))]))
    same = k.Any(k.AnyVector([k.Any(1), k.Any(k.AnyVector([k.Any(2), k.Any("x")]))]))
    assert nested == same
    assert not (nested != same)
    assert k.Any(1) != k.Any(True)
    assert [a.asInt() for a in k.Any(k.AnyVector([k.Any(5), k.Any(6)])).asArray()] == [5, 6]


def test_objects_fields_types_and_owner():
    o = k.Object("a")
    assert o.getName() == "a"
    assert list(o.getTypeList()) == ["Kelvo::Core::Object"]
    assert o.getOwner() is None
    assert o.getUuid() == ""
    o.setDynamic("x", k.Any(2.5))
    child = k.Object("c")
    o.setDynamic("child", k.Any(child))
    assert o.getDynamic("x").asReal() == 2.5
    assert o.getDynamic("missing").isUndefined()
    assert o.getObject("child").getName() == "c"
    assert o.getNumber("x") == 2.5
    with pytest.raises(RuntimeError, match="^Object::getNumber - child does not represent a numeric in a$"):
        o.getNumber("child")
    assert isinstance(o.getDynamic("child").asObject(), k.Object)
    assert o.callDynamic("f", k.AnyVector()).isUndefined()


def test_initialise_once_and_uuid_format():
    o = k.Object("o")
    o.triggerOnInit()
    first = o.getUuid()
    assert re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", first)
    o.triggerOnInit()
    assert o.getUuid() == first


def test_json_text_is_valid_json():
    o = k.Object('na"me\\')
    o.setDynamic("text", k.Any("tab\there\x01"))
    o.setDynamic("list", k.Any(k.AnyVector([k.Any(1), k.Any(), k.Any(float("inf"))])))
    parsed = json.loads(str(o))
    assert parsed["__name"] == 'na"me\\'
    assert parsed["text"] == "tab\there\x01"
    assert parsed["list"] == [1, None, None]
    assert str(o) == o.toJson()


def test_errors_carry_codes_and_positions():
    reporter = k.ErrorReporter()
    reporter.reportError(k.FileNotFound.create(0, 0, "x.kelvo", "x.kelvo"))
    reporter.reportError(k.TypeNotFound.create(k.TokenVector([k.Token(k.TokenType_Identifier, "a", 4, 9)]), "f"))
    errors = reporter.getErrors()
    assert reporter.getErrorCount() == 2
    assert [(e.getErrorCode(), e.getLine(), e.getColumn(), e.getSourceId()) for e in errors] == [
        (30009, 0, 0, "x.kelvo"), (20001, 4, 9, "f")]
    assert errors[1].getTypeSegments() == "a"


def test_error_visitor_implemented_in_python():
    class Renderer(k.ErrorVisitor):
        def visit(self, error):
            return "code %d" % error.getErrorCode()

    cycle = k.CycleFoundError.create(3, 5, "f", "M", "a -> b -> a")
    assert cycle.accept(Renderer()) == "code 20008"


def test_tokens():
    assert k.Token() == k.Token.Uninitialized()
    assert not (k.Token._None() == k.Token())
    assert k.Token.Keyword(k.TokenType_With).lexeme == "with"
    assert k.Token.Real(0.1).lexeme == "0.100000"
    assert k.Token.extractString(k.Token(k.TokenType_String, '"abc"', 1, 1)) == "abc"
