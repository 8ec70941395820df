"""The Python surface of kelvo.urdf_native: one class, its list, and on_init."""
import json

import pytest

from kelvo import core_native, urdf_native
from kelvo import _urdf_native


def test_the_module_exposes_the_package_path_and_its_list_only():
    classes = {name for name, value in vars(urdf_native).items() if isinstance(value, type)}
    assert {"PackagePath", "Urdf_PackagePath_Vector"} <= classes
    assert not {name for name in classes if name.startswith(("Tracks_", "Bodies_", "Charges_", "Math_"))}
    functions = {name for name in vars(_urdf_native) if name.startswith("PackagePath_")}
    assert {"PackagePath_name", "PackagePath_path", "PackagePath_on_init"} <= functions


def test_fields_and_reflection():
    package = urdf_native.PackagePath()
    assert (package.name(), package.path()) == ("", "")
    assert package.getTypeList() == ("Kelvo::Core::Object", "Kelvo::Urdf::PackagePath")
    package.setDynamic("name", core_native.Any("arm"))
    package.setDynamic("Name", core_native.Any("other"))
    assert package.name() == "arm"
    # The JSON text lists the entries in their order, after its three header keys.
    assert list(json.loads(package.toJson(False)))[3:] == ["name", "path", "Name"]
    with pytest.raises(RuntimeError, match="Any does not represent a String"):
        package.setDynamic("path", core_native.Any(1.0))
    assert package.path() == ""


def test_on_init_without_owner_changes_nothing():
    package = urdf_native.PackagePath()
    package.on_init()
    assert package.getUuid() == ""
    package.triggerOnInit()
    assert package.getUuid() != ""
