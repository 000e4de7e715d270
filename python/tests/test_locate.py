"""Where the package finds libtarnel: TARNEL_LIBRARY, the package's own prefix, a checkout's build/, the
system's search; a clear LibraryError when it finds none. Each case lays a copy of the package and of the
library out in a folder of its own and imports it in a Python of its own."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Callable

import pytest

import tarnel

PACKAGE = Path(tarnel.__file__).resolve().parent
LIBRARY = Path(os.environ["TARNEL_LIBRARY"])
FILE_NAME = "libtarnel.so.1"
SITE = f"python{sys.version_info.major}.{sys.version_info.minor}/site-packages"


def lay_out(root: Path, package: str, library: str | None = None) -> Path:
    """The package copied to root/package/tarnel and the library to root/library; the package's folder."""
    shutil.copytree(PACKAGE, root / package / "tarnel", ignore=shutil.ignore_patterns("__pycache__"))
    if library is not None:
        (root / library).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(LIBRARY, root / library)
    return root / package


def in_a_checkout(root: Path) -> Path:
    (root / "python").mkdir()
    (root / "python" / "pyproject.toml").write_text("")
    return lay_out(root, "python", f"build/{FILE_NAME}")


def load(package: Path, **environment: str) -> subprocess.CompletedProcess:
    """A Python that imports the package from its folder and says which library it loaded."""
    env = {key: value for key, value in os.environ.items() if key not in ("TARNEL_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(PYTHONPATH=str(package), **environment)
    return subprocess.run([sys.executable, "-c", "import tarnel; print(tarnel._capi.library()._name)"], env=env,
                          capture_output=True, text=True, cwd=package)


LAYOUTS: dict[str, tuple[Callable[[Path], Path], str]] = {
    "prefix": (lambda root: lay_out(root, f"lib/{SITE}", f"lib/{FILE_NAME}"), f"lib/{FILE_NAME}"),
    "prefix-lib64": (lambda root: lay_out(root, f"lib/{SITE}", f"lib64/{FILE_NAME}"), f"lib64/{FILE_NAME}"),
    "checkout-build": (in_a_checkout, f"build/{FILE_NAME}"),
}


@pytest.mark.parametrize("layout, expected", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_the_library_is_found_beside_the_package(layout: Callable[[Path], Path], expected: str,
                                                  tmp_path: Path) -> None:
    loaded = load(layout(tmp_path))
    assert (loaded.returncode, loaded.stderr) == (0, "")
    assert Path(loaded.stdout.strip()) == tmp_path / expected


def test_tarnel_library_names_the_file_and_nothing_else_is_tried(tmp_path: Path) -> None:
    package = in_a_checkout(tmp_path)
    assert load(package, TARNEL_LIBRARY=str(LIBRARY)).stdout.strip() == str(LIBRARY)
    missing = load(package, TARNEL_LIBRARY=str(tmp_path / "missing.so"))
    assert missing.returncode == 1
    assert f"LibraryError: libtarnel named by TARNEL_LIBRARY ({tmp_path / 'missing.so'}) cannot be loaded" in \
        missing.stderr


def test_the_systems_search_comes_last(tmp_path: Path) -> None:
    package = lay_out(tmp_path, "elsewhere", f"system/{FILE_NAME}")
    loaded = load(package, LD_LIBRARY_PATH=str(tmp_path / "system"))
    assert (loaded.returncode, loaded.stdout.strip()) == (0, FILE_NAME)


def test_no_library_anywhere_says_where_it_looked(tmp_path: Path) -> None:
    missing = load(lay_out(tmp_path, "elsewhere"))
    if missing.returncode == 0:
        pytest.skip(f"{FILE_NAME} is installed where the system looks ({missing.stdout.strip()}): none to miss")
    assert missing.returncode == 1
    assert (f"LibraryError: {FILE_NAME} was not found: not under the package's prefix, not in a checkout's build/, "
            "and not where the system looks") in missing.stderr
    assert "set TARNEL_LIBRARY" in missing.stderr
