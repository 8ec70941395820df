"""Kelvo: the toolchain of a declarative modelling language for physical systems.

The language core lives in ``kelvo.core_native``; each standard bundle has its
own module. The standard bundle directories are installed beside the modules.
"""

import os as _os

#: Directory holding the standard bundles shipped with this package.
BUNDLES_DIR = _os.path.join(_os.path.dirname(__file__), "bundles")
