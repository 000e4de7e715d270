"""python3 -m tarnel is tarnel-render: the same options, read from the same table, the same files to the
byte, the same lines (each program naming itself) and the same exit statuses."""

from __future__ import annotations

import signal
import subprocess
import sys
import time
from pathlib import Path
from typing import Optional

import pytest

from support import RENDER, SONGS, song

PYTHON = [sys.executable, "-m", "tarnel"]


def run(program: list[str], arguments: list[str], folder: Path,
        stdin: Optional[bytes] = None) -> subprocess.CompletedProcess:
    folder.mkdir(exist_ok=True)
    return subprocess.run(program + arguments, cwd=folder, capture_output=True, input=stdin or b"")


def said(run_: subprocess.CompletedProcess, program: str) -> tuple[int, bytes, bytes]:
    """The exit status and what the program printed, naming itself as python3 -m tarnel does. Standard
    output holds a WAV when that is the output; its bytes are kept as they are."""
    def named(text: bytes) -> bytes:
        return text.replace(program.encode(), b"python3 -m tarnel")

    out = run_.stdout if run_.stdout.startswith((b"RIFF", b"RF64")) else named(run_.stdout)
    return run_.returncode, out, named(run_.stderr)


def files(folder: Path) -> dict[str, bytes]:
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir())}


def both(arguments: list[str], tmp_path: Path, stdin: Optional[bytes] = None,
         seed: Optional[dict[str, bytes]] = None) -> tuple[subprocess.CompletedProcess, subprocess.CompletedProcess]:
    """The binding's run and tarnel-render's, each in a folder of its own holding the files of `seed`;
    what they print and the files they leave must be the same."""
    folders = tmp_path / "python", tmp_path / "tarnel-render"
    for folder in folders:
        folder.mkdir(parents=True)
        for name, data in (seed or {}).items():
            (folder / name).write_bytes(data)
    python = run(PYTHON, arguments, folders[0], stdin)
    native = run([str(RENDER)], arguments, folders[1], stdin)
    assert said(python, "python3 -m tarnel") == said(native, "tarnel-render")
    assert files(folders[0]) == files(folders[1])
    return python, native


RENDERS = {
    "tune": ["tune.it"],
    "three-passes": ["--loops", "3", "tune.it"],
    "mono": ["--mono", "tune.it"],
    "muted": ["--mute", "0", "--mute=3", "tune.it"],
    "from-2.5-seconds": ["--start", "2.5", "tune.it"],
    "from-a-time-as-info-writes-it": ["--start", "0:01.5", "--seconds", "0:02", "tune.it"],
    "at-most-1.5-seconds": ["--seconds=1.5", "tune.it"],
    "subsong": ["--subsong", "2", "subsongs.it"],
    "full-format": ["--full-format", "compressed.it"],
    "rate": ["--rate", "22050", "tune.it"],
    "floats": ["--float", "tune.it"],
    "best-sound-in-floats": ["--float", "--sound", "best", "--full-format", "compressed.it"],
    "each-sound-setting": ["--interpolation", "cubic", "--ramp", "32", "--separation", "50", "--sample-bits", "16",
                           "--full-format", "--stereo-samples", "compressed.it"],
    "the-sound-first-wherever-it-stands": ["--ramp", "8", "--sound", "best", "tune.it"],
    "loop-chunk": ["--loop-chunk", "--loops", "2", "tune.it"],
    "loop-chunk-not-held": ["--loop-chunk", "--start", "1", "tune.it"],
    "stems": ["--stems", "tune.it"],
    "stems-of-floats": ["--stems", "--float", "--sound", "best", "--mute", "2", "tune.it"],
    "to-standard-output": ["-o", "-", "--seconds", "1", "tune.it"],
    "info": ["--info", "tune.it"],
    "info-of-subsongs": ["--info", "subsongs.it"],
    "info-of-a-file-the-full-format-loads": ["--info", "compressed.it"],
    "stopped-by-the-length-cap": ["--seconds", "2", "endless.it"],
    "tracker-playback": ["--playback", "tracker", "tune.it"],
}


@pytest.mark.parametrize("arguments", RENDERS.values(), ids=RENDERS.keys())
def test_renders_as_tarnel_render(arguments: list[str], tmp_path: Path) -> None:
    *options, module = arguments
    python, _ = both([*options, str(song(module))], tmp_path)
    assert python.returncode == 0, python.stderr


def failing_modules() -> list[object]:
    rows = [line.split(" ", 1) for line in (SONGS / "errors.txt").read_text().splitlines()]
    return [pytest.param(name, id=name) for name, message in rows if message] + [
        pytest.param("no-such-file.it", id="missing-file")]


@pytest.mark.parametrize("name", failing_modules())
def test_a_module_that_fails_gives_tarnel_renders_lines(name: str, tmp_path: Path) -> None:
    python, _ = both(["-o", "out.wav", str(song(name))], tmp_path)
    assert python.returncode == 1 and python.stderr


REFUSED = {
    "no-module": [],
    "two-modules": ["tune.it", "other.it"],
    "unknown-option": ["--sparkle", "tune.it"],
    "a-value-for-a-switch": ["--mono=1", "tune.it"],
    "no-value": ["tune.it", "--mute"],
    "an-empty-output": ["-o", "", "tune.it"],
    "loops-0": ["--loops", "0", "tune.it"],
    "loops-10001": ["--loops", "10001", "tune.it"],
    "loops-of-many-digits": ["--loops", "99999999999999999999", "tune.it"],
    "mute-64": ["--mute", "64", "tune.it"],
    "seconds-0": ["--seconds", "0", "tune.it"],
    "seconds-not-a-number": ["--seconds", "soon", "tune.it"],
    "start-negative": ["--start=-1", "tune.it"],
    "start-in-hexadecimal": ["--start", "0x10", "tune.it"],
    "start-of-sixty-seconds": ["--start", "1:60", "tune.it"],
    "subsong-256": ["--subsong", "256", "tune.it"],
    "rate-65536": ["--rate", "65536", "tune.it"],
    "sound-of-no-name": ["--sound", "loud", "tune.it"],
    "interpolation-of-no-name": ["--interpolation", "bicubic", "tune.it"],
    "sample-bits-12": ["--sample-bits", "12", "tune.it"],
    "stereo-samples-alone": ["--stereo-samples", "tune.it"],
    "loop-chunk-of-floats": ["--loop-chunk", "--float", "tune.it"],
    "stems-to-standard-output": ["--stems", "-o", "-", "tune.it"],
    "a-start-past-the-end": ["--start", "1:00", "tune.it"],
}


@pytest.mark.parametrize("arguments", REFUSED.values(), ids=REFUSED.keys())
def test_a_refused_command_line_exits_with_2(arguments: list[str], tmp_path: Path) -> None:
    python, _ = both([str(song(a)) if a == "tune.it" else a for a in arguments], tmp_path)
    assert python.returncode == 2 and python.stderr


def test_help_and_version(tmp_path: Path) -> None:
    for arguments in (["--help"], ["-h", "tune.it"], ["--version"]):
        python, _ = both(arguments, tmp_path / arguments[0])
        assert python.returncode == 0 and python.stdout


def test_the_default_output_is_the_modules_name_kept_unless_forced(tmp_path: Path) -> None:
    module = {"played.it": song("played.it").read_bytes()}
    both(["played.it"], tmp_path / "fresh", seed=module)
    kept, _ = both(["played.it"], tmp_path / "kept", seed={**module, "played.wav": b"old"})
    assert kept.returncode == 1 and b"is there already" in kept.stderr
    forced, _ = both(["-f", "played.it"], tmp_path / "forced", seed={**module, "played.wav": b"old"})
    assert forced.returncode == 0


def test_a_module_from_standard_input(tmp_path: Path) -> None:
    python, _ = both(["-o", "out.wav", "-"], tmp_path / "named", stdin=song("tune.it").read_bytes())
    assert python.returncode == 0
    unnamed, _ = both(["-"], tmp_path / "unnamed", stdin=song("tune.it").read_bytes())
    assert unnamed.returncode == 2


def test_the_module_is_never_the_output(tmp_path: Path) -> None:
    module = {"kept.it": song("tune.it").read_bytes()}
    python, _ = both(["-o", "kept.it", "kept.it"], tmp_path, seed=module)
    assert python.returncode == 1 and b"is the module itself" in python.stderr


@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP], ids=["int", "term", "hup"])
def test_an_interrupted_render_leaves_no_partial_file(number: int, tmp_path: Path) -> None:
    render = subprocess.Popen(PYTHON + ["-o", "long.wav", str(song("endless.it"))], cwd=tmp_path,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not any(p.suffix == ".part" and p.stat().st_size > 0 for p in tmp_path.iterdir()):
        assert render.poll() is None and time.monotonic() < deadline, "no partial file appeared"
        time.sleep(0.02)
    render.send_signal(number)
    assert render.wait(20) == -number
    assert list(tmp_path.iterdir()) == []


def test_standard_output_gets_the_wav_while_it_is_rendered(tmp_path: Path) -> None:
    render = subprocess.Popen(PYTHON + ["-o", "-", str(song("endless.it"))], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    assert render.stdout is not None
    header = render.stdout.read(44)
    assert render.poll() is None
    render.send_signal(signal.SIGTERM)
    render.wait(20)
    assert header[:4] == b"RIFF" and int.from_bytes(header[40:44], "little") == 3600 * 44100 * 4
    render.stdout.close()
