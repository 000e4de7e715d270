"""python3 -m tarnel renders as tarnel-render does: the same WAV file to the byte, the same lines, the same
exit statuses, for the options the two share."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

import pytest

from support import RENDER, SONGS, song


def run(program: list[str], arguments: list[str], folder: Path) -> subprocess.CompletedProcess:
    folder.mkdir(exist_ok=True)
    return subprocess.run(program + arguments, cwd=folder, capture_output=True, text=True)


def both(arguments: list[str], tmp_path: Path) -> tuple[subprocess.CompletedProcess, subprocess.CompletedProcess]:
    """The binding's run and tarnel-render's, each in a folder of its own."""
    return (run([sys.executable, "-m", "tarnel"], arguments, tmp_path / "python"),
            run([str(RENDER)], arguments, tmp_path / "tarnel-render"))


RENDERS = {
    "tune": ["tune.it"],
    "three-passes": ["--loops", "3", "tune.it"],
    "mono": ["--mono", "tune.it"],
    "muted": ["--mute", "0", "--mute=3", "tune.it"],
    "from-2.5-seconds": ["--start", "2.5", "tune.it"],
    "at-most-1.5-seconds": ["--seconds=1.5", "tune.it"],
    "subsong": ["--subsong", "2", "subsongs.it"],
    "full-format": ["--full-format", "compressed.it"],
    "tracker-playback": ["--playback", "tracker", "tune.it"],
}


@pytest.mark.parametrize("arguments", RENDERS.values(), ids=RENDERS.keys())
def test_renders_the_wav_of_tarnel_render(arguments: list[str], tmp_path: Path) -> None:
    *options, module = arguments
    python, native = both([*options, "-o", "out.wav", str(song(module))], tmp_path)
    assert (python.returncode, python.stdout, python.stderr) == (native.returncode, native.stdout, native.stderr)
    assert python.returncode == 0
    assert (tmp_path / "python" / "out.wav").read_bytes() == (tmp_path / "tarnel-render" / "out.wav").read_bytes()


def test_the_default_output_is_the_modules_name_in_the_current_folder(tmp_path: Path) -> None:
    python, native = both([str(song("played.it"))], tmp_path)
    assert python.returncode == native.returncode == 0
    assert (tmp_path / "python" / "played.wav").read_bytes() == (tmp_path / "tarnel-render" / "played.wav").read_bytes()


def failing_modules() -> list[object]:
    rows = [line.split(" ", 1) for line in (SONGS / "errors.txt").read_text().splitlines()]
    return [pytest.param(name, id=name) for name, message in rows if message] + [
        pytest.param("no-such-file.it", id="missing-file")]


@pytest.mark.parametrize("name", failing_modules())
def test_a_module_that_fails_gives_tarnel_renders_line(name: str, tmp_path: Path) -> None:
    python, native = both(["-o", "out.wav", str(song(name))], tmp_path)
    assert (python.returncode, python.stdout, python.stderr) == (1, "", native.stderr)
    assert native.returncode == 1
    assert list((tmp_path / "python").iterdir()) == []


REFUSED = {
    "no-module": [],
    "loops-0": ["--loops", "0", "tune.it"],
    "loops-10001": ["--loops", "10001", "tune.it"],
    "mute-64": ["--mute", "64", "tune.it"],
    "seconds-0": ["--seconds", "0", "tune.it"],
    "seconds-not-a-number": ["--seconds", "soon", "tune.it"],
    "start-negative": ["--start=-1", "tune.it"],
    "subsong-256": ["--subsong", "256", "tune.it"],
    "unknown-option": ["--sparkle", "tune.it"],
}


@pytest.mark.parametrize("arguments", REFUSED.values(), ids=REFUSED.keys())
def test_a_refused_command_line_exits_with_2(arguments: list[str], tmp_path: Path) -> None:
    python, native = both([str(song(a)) if a.endswith(".it") else a for a in arguments], tmp_path)
    assert python.returncode == native.returncode == 2
    assert python.stderr and not list((tmp_path / "python").iterdir())


def test_the_module_is_never_the_output(tmp_path: Path) -> None:
    module = tmp_path / "kept.it"
    module.write_bytes(song("tune.it").read_bytes())
    python = run([sys.executable, "-m", "tarnel"], ["-o", str(module), str(module)], tmp_path)
    assert python.returncode == 1 and "is the module itself" in python.stderr
    assert module.read_bytes() == song("tune.it").read_bytes()


def test_a_subsong_the_song_lacks_fails(tmp_path: Path) -> None:
    python, native = both(["--subsong", "3", "-o", "out.wav", str(song("subsongs.it"))], tmp_path)
    assert python.returncode == native.returncode == 1
    assert "no subsong 3" in python.stderr and "no subsong 3" in native.stderr
