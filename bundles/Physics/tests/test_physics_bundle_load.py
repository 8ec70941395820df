"""A user's model that declares a member of every Physics type loads from the
installed bundles, and each member lists the fields of its type with their
defaults."""
import json

import kelvo
from kelvo import core_native as k
from kelvo import physics_native


def physics_types():
    """(Python name, model path, declared fields) of every Physics model class."""
    found = []
    for name, cls in sorted(vars(physics_native).items()):
        if isinstance(cls, type) and issubclass(cls, k.Object) and cls is not k.Object:
            qualified = cls().getTypeList()[-1]
            fields = list(json.loads(cls().toJson(False)).keys())[3:]
            found.append((name, qualified.replace("Kelvo::", "").replace("::", "."), fields))
    return found


def test_every_physics_type_loads_with_its_declared_fields_and_defaults(tmp_path):
    types = physics_types()
    assert len(types) == 81
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Physics"]\n')
    model = "Everything:\n" + "".join("    m_%s is %s\n" % (name, path) for name, path, _ in types)
    (bundle / "everything.kelvo").write_text(model)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "everything.kelvo"), "Everything", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for name, _, fields in types:
        text = json.loads(root.getObject("m_" + name).toJson(True))
        assert sorted(key for key in text if not key.startswith("__")) == sorted(fields), name

    # Defaults of the model files.
    assert root.getNumber("m_Signals_InputOutputType.Integer") == 18
    assert root.getNumber("m_Signals_InputOutputType.Position1D") == 1
    assert root.getNumber("m_Signals_Torque1DInput.type") == 9
    assert root.getNumber("m_Interactions_Interaction1DOF.max_effort") == 0.0
    assert root.getBool("m_Interactions_Interaction.enabled") is True
    assert root.getString("m_Signals_Input.reference_id") == ""
