"""The README's examples, taken from README.md and run as a reader runs them, so that they cannot rot: the
shell steps in a home and a checkout of their own (the suite's build standing in for scripts/build's),
the C program built as the README builds programs, the Python example with the Python the README
installs the package into, each in a folder that holds a song, song.it. An example that is not run here
says why; one that no row names, or a row that names no example, fails the test.

    python3 readme_examples.py README BUILD_FOLDER SONG
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

SKIPPED = "ReadmeTest: Skipped"


@dataclass(frozen=True)
class Example:
    how: str  # "sh", "c", "python", "lines-of" (each line, without its comment, in the file `where`), "not run"
    where: str = "."  # the folder of the checkout it runs in ("examples": render_wav.c beside the song), or the file
    says: str = ""  # what its output must hold: "{frames}" stands for the song's length in frames
    why: str = ""  # why it is not run here


# Every fenced example of the README with a language, by the lines it begins with, in the README's order.
EXAMPLES = {
    "scripts/play song.it": Example("not run", why="the project's own commands: scripts/test is this run, and runs "
                                                   "scripts/web; scripts/play plays to a sound device"),
    "#include <stdio.h>": Example("c", where="examples", says="{frames} frames"),
    'scripts/build\ncmake --install build --prefix "$HOME/.local"': Example("sh"),
    'export PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig"': Example("sh", where="examples"),
    "find_package(tarnel REQUIRED)": Example("lines-of", where="examples/CMakeLists.txt"),
    "scripts/build\n/usr/bin/python3 -c 'import numpy'": Example("sh", says="'name': "),
    "cmake --install build --prefix /usr/local": Example("not run", why="it installs into the machine itself; the "
                                                                         "same steps run above into a prefix"),
    "import tarnel": Example("python", says="Position(frame="),
    "scripts/web": Example("not run", why="scripts/web-test runs scripts/web, and its page test serves "
                                          "build-web/dist with python3 -m http.server"),
    "scripts/install-deps windows": Example("not run", why="scripts/windows-test runs these steps"),
}
# The C program, as the README builds programs against the library it installs.
C_BUILD = ('cc -std=c99 -Wall -Wextra -Werror example.c $(pkg-config --cflags --libs tarnel) '
           '-Wl,-rpath,"$(pkg-config --variable=libdir tarnel)" -o example')
# The Python the README installs the package for.
PYTHON = "~/.local/tarnel/bin/python3"


def fenced_examples(readme: str) -> list[tuple[str, str]]:
    """The README's fenced blocks that name a language: (language, text)."""
    return re.findall(r"^```([a-z]+)\n(.*?)^```$", readme, re.MULTILINE | re.DOTALL)


def row_of(text: str) -> str:
    """The row of the example: the longest that it begins with; its first line when none."""
    return max((key for key in EXAMPLES if text.startswith(key)), key=len, default=text.split("\n", 1)[0])


def run(command: str, folder: Path, home: Path) -> str:
    """Runs a shell command as a reader would in folder, with the sandbox's home; its output."""
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith(("TARNEL_", "PYTHON", "PKG_CONFIG"))}
    environment["HOME"] = str(home)
    done = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=folder, env=environment,
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"ReadmeTest: this example failed (exit status {done.returncode}) in {folder.name}:\n"
                         f"{command}\n--- output:\n{done.stdout}{done.stderr}")
    return done.stdout


def song_frames(build: Path, song: Path) -> int:
    said = subprocess.run([str(build / "tools" / "tarnel-render"), "-o", os.devnull, str(song)],
                          capture_output=True, text=True, check=True).stdout
    return int(re.search(r"\(([0-9,]+) frames\)", said).group(1).replace(",", ""))


def lay_out(top: Path, build: Path, song: Path, checkout: Path) -> None:
    """A checkout as the README's steps see it: the package's source, examples/ with render_wav.c, the
    suite's build as build/, a scripts/build that stands for it, and song.it where they are run."""
    shutil.copytree(checkout / "python", top / "python", ignore=shutil.ignore_patterns("__pycache__", "build"))
    (top / "examples").mkdir()
    shutil.copy(checkout / "examples" / "render_wav.c", top / "examples")
    shutil.copy(checkout / "examples" / "CMakeLists.txt", top / "examples")
    (top / "build").symlink_to(build)
    (top / "scripts").mkdir()
    stand_in = top / "scripts" / "build"
    stand_in.write_text("#!/bin/sh\n# The suite has built build/ already.\n")
    stand_in.chmod(0o755)
    for folder in (top, top / "examples"):
        shutil.copy(song, folder / "song.it")


def run_example(example: Example, language: str, text: str, top: Path, home: Path, frames: int) -> str:
    """Runs the example, or holds it against its file; what was done. Fails, saying why, when it fails."""
    if example.how == "not run":
        return f"not run ({example.why})"
    if example.how == "lines-of":
        held = (top / example.where).read_text()
        for line in text.splitlines():
            code = line.split("#", 1)[0].strip()
            if code not in held:
                raise SystemExit(f"ReadmeTest: {example.where} does not hold the README's line: {code}")
        return f"in {example.where}"
    folder = top / example.where
    if example.how == "c":
        (folder / "example.c").write_text(text)
        said = run(f'export PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig"\n{C_BUILD}\n./example', folder, home)
    elif example.how == "python":
        (folder / "example.py").write_text(text)
        said = run(f"{PYTHON} example.py", folder, home)
    else:
        said = run(text, folder, home)
    wanted = example.says.format(frames=frames)
    if wanted not in said:
        raise SystemExit(f"ReadmeTest: the example beginning {text.splitlines()[0]!r} said {said!r}, not {wanted!r}")
    return f"ran ({language})"


def main(readme_path: str, build_folder: str, song_path: str) -> int:
    readme = Path(readme_path).read_text(encoding="utf-8")
    build, song = Path(build_folder).resolve(), Path(song_path).resolve()
    examples = fenced_examples(readme)
    rows = [row_of(text) for _, text in examples]
    unnamed = [row for row in rows if row not in EXAMPLES]
    unused = [row for row in EXAMPLES if row not in rows]
    if unnamed or unused:
        raise SystemExit(f"ReadmeTest: examples that no row names: {unnamed}; rows that name no example: {unused}")
    debian_python = Path("/usr/bin/python3")
    if not debian_python.exists() or subprocess.run([str(debian_python), "-c", "import numpy, venv"],
                                                   capture_output=True).returncode != 0:
        print(f"{SKIPPED}\n/usr/bin/python3 cannot import NumPy and venv, which the README's Python steps need: "
              "scripts/install-deps test installs them")
        return 0
    frames = song_frames(build, song)
    with tempfile.TemporaryDirectory() as sandbox:
        home, top = Path(sandbox) / "home", Path(sandbox) / "checkout"
        home.mkdir()
        top.mkdir()
        lay_out(top, build, song, Path(readme_path).resolve().parent)
        # The shell steps first, in the README's order, then the programs, which need what they install.
        for (language, text), row in sorted(zip(examples, rows), key=lambda example: EXAMPLES[example[1]].how != "sh"):
            print(f"{run_example(EXAMPLES[row], language, text, top, home, frames)}: {row.splitlines()[0]}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
