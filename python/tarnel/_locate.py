"""Where libtarnel's shared library is looked for, in this order:

1. TARNEL_LIBRARY, the path of the library file, when it is set (and then nowhere else);
2. the prefix the package is installed under, for a libtarnel installed there too (``cmake --install``
   into the prefix that pip installs into: a virtual environment, or /usr/local as root);
3. the build tree of the checkout the package is imported from: build/, which scripts/build makes;
4. the system's own search: LD_LIBRARY_PATH and the folders ldconfig knows (/usr/local/lib once
   ldconfig has run after an install there).
"""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
from pathlib import Path

# The library's ABI number, which its file name carries: the binding is written against this ABI.
ABI = 1
_FILE_NAMES = {"darwin": f"libtarnel.{ABI}.dylib", "win32": "libtarnel.dll"}
FILE_NAME = _FILE_NAMES.get(sys.platform, f"libtarnel.so.{ABI}")


class LibraryError(OSError):
    """libtarnel cannot be found, cannot be loaded, or is older than the binding needs."""


def _install_prefix_folders(package: Path) -> list[Path]:
    """The library folders of the prefix above PREFIX/lib/pythonX.Y/site-packages/tarnel, if the package
    lies so."""
    version_folder = package.parent.parent
    if not version_folder.name.startswith("python"):
        return []
    prefix = version_folder.parent.parent
    folders = [prefix / "lib", prefix / "lib64"]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        folders.append(prefix / "lib" / multiarch)
    return folders


def _build_tree_folders(package: Path) -> list[Path]:
    """The checkout's build folder, if the package is python/tarnel in a checkout."""
    checkout = package.parent.parent
    return [checkout / "build"] if (checkout / "python" / "pyproject.toml").is_file() else []


def candidate_paths() -> list[Path]:
    """The library files of steps 2 and 3 that exist."""
    package = Path(__file__).resolve().parent
    folders = _install_prefix_folders(package) + _build_tree_folders(package)
    return [folder / FILE_NAME for folder in folders if (folder / FILE_NAME).is_file()]


def _load_file(path: str, reason: str) -> ctypes.CDLL:
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        raise LibraryError(f"libtarnel {reason} cannot be loaded: {error}") from error


def load() -> ctypes.CDLL:
    """The library, from the first place that has it."""
    named = os.environ.get("TARNEL_LIBRARY")
    if named:
        return _load_file(named, f"named by TARNEL_LIBRARY ({named})")
    found = candidate_paths()
    if found:
        return _load_file(str(found[0]), f"at {found[0]}")
    try:
        return ctypes.CDLL(FILE_NAME)
    except OSError as error:
        raise LibraryError(
            f"{FILE_NAME} was not found: not under the package's prefix, not in a checkout's build/, and not "
            f"where the system looks ({error}); set TARNEL_LIBRARY to the library's path") from error
