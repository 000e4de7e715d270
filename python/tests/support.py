"""What the binding's tests share: the songs the maker wrote (TARNEL_TEST_SONGS), tarnel-render for the
frames to match (TARNEL_RENDER), and the real modules (TARNEL_MODULES, else TARNEL_MODULES_DIR, else
../shared/modules beside the checkout). ctest sets the first two, with TARNEL_LIBRARY:
ctest --test-dir build-test -R PythonTest."""

from __future__ import annotations

import os
import wave
from dataclasses import dataclass
from pathlib import Path

import numpy as np
import pytest

CHECKOUT = Path(__file__).resolve().parents[2]


def _path_from(variable: str) -> Path:
    value = os.environ.get(variable)
    if not value:
        raise pytest.UsageError(f"{variable} is not set: run these tests through ctest "
                                "(ctest --test-dir build-test -R PythonTest), which sets it")
    return Path(value)


SONGS = _path_from("TARNEL_TEST_SONGS")
RENDER = _path_from("TARNEL_RENDER")
MODULES = Path(os.environ.get("TARNEL_MODULES") or os.environ.get("TARNEL_MODULES_DIR")
               or CHECKOUT.parent / "shared" / "modules")


def song(name: str) -> Path:
    """A song the maker wrote."""
    return SONGS / name


def real_modules() -> list[object]:
    """pytest parameters, one for each real module, named after it; a single skipped one when there is
    none to be had."""
    paths = sorted(MODULES.glob("*.it")) if MODULES.is_dir() else []
    if not paths:
        reason = f"real modules not found in {MODULES} (TARNEL_MODULES names another folder); skipped"
        return [pytest.param(None, marks=pytest.mark.skip(reason=reason), id="no-real-modules")]
    return [pytest.param(path, id=path.name) for path in paths]


@dataclass(frozen=True)
class Wav:
    frames: np.ndarray  # int16, shape (frames, channels)
    rate: int
    data: bytes  # the whole file


def read_wav(path: Path) -> Wav:
    with wave.open(str(path), "rb") as wav:
        samples = np.frombuffer(wav.readframes(wav.getnframes()), "<i2").astype(np.int16)
        frames = samples.reshape(-1, wav.getnchannels())
        rate = wav.getframerate()
    return Wav(frames, rate, path.read_bytes())
