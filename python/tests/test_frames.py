"""Frames equal to tarnel-render's, bit for bit: int16, and float32 = int16 / 32768 in the default sound;
in the others the float32 frames are the mix itself, of which the int16 ones are the rounded samples."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any

import numpy as np
import pytest

import tarnel
from support import real_modules, song


@dataclass(frozen=True)
class Case:
    module: str
    options: tuple[str, ...] = ()  # tarnel-render's
    settings: dict[str, Any] = field(default_factory=dict)  # open()'s
    muted: tuple[int, ...] = ()
    start: float = 0.0


CASES = {
    "tune": Case("tune.it"),
    "tune-three-passes": Case("tune.it", ("--loops", "3"), {"repeats": 2}),
    "tune-mono": Case("tune.it", ("--mono",), {"channels": 1}),
    "tune-without-lead-and-hat": Case("tune.it", ("--mute", "0", "--mute", "3"), muted=(0, 3)),
    "tune-from-2.5-seconds": Case("tune.it", ("--start", "2.5"), start=2.5),
    "played": Case("played.it"),
    "compressed-in-full-format": Case("compressed.it", ("--full-format",), {"full_format": True}),
    "second-subsong": Case("subsongs.it", ("--subsong", "1"), {"subsong": 1}),
    "third-subsong-twice": Case("subsongs.it", ("--subsong", "2", "--loops", "2"), {"subsong": 2, "repeats": 1}),
}


def rendered(case: Case, dtype: str) -> np.ndarray:
    with tarnel.open(song(case.module), **case.settings) as opened:
        for channel in case.muted:
            opened.mute_channel(channel)
        if case.start:
            opened.seek(case.start)
        return opened.render(dtype=dtype)


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_frames_are_tarnel_renders(case: Case, tarnel_render) -> None:
    expected = tarnel_render(song(case.module), *case.options).frames
    ints = rendered(case, "int16")
    assert ints.dtype == np.int16 and ints.shape == expected.shape
    assert np.array_equal(ints, expected)
    floats = rendered(case, "float32")
    assert floats.dtype == np.float32 and np.array_equal(floats, expected.astype(np.float32) / 32768)


SOUND_CASES = {
    "tune-best": Case("tune.it", ("--sound", "best"), {"sound": "best"}),
    "tune-cubic-ramped-wide": Case("tune.it", ("--interpolation", "cubic", "--ramp", "16", "--separation", "200"),
                                   {"interpolation": "cubic", "ramping": 16, "stereo_separation": 200}),
    "compressed-best-in-full-format": Case("compressed.it", ("--full-format", "--sound", "best"),
                                           {"full_format": True, "sound": "best"}),
    "tune-tracker-playback": Case("tune.it", ("--playback", "tracker"), {"playback": "tracker"}),
}


@pytest.mark.parametrize("case", SOUND_CASES.values(), ids=SOUND_CASES.keys())
def test_sounds_are_tarnel_renders_with_floats_at_full_precision(case: Case, tarnel_render) -> None:
    expected = tarnel_render(song(case.module), *case.options).frames
    ints = rendered(case, "int16")
    assert np.array_equal(ints, expected)
    plain = Case(case.module, settings={"full_format": case.settings.get("full_format", False)})
    assert not np.array_equal(ints, rendered(plain, "int16")), "the sound is heard"
    floats = rendered(case, "float32")
    assert np.array_equal(np.clip(np.rint(floats.astype(np.float64) * 32768), -32768, 32767).astype(np.int16), ints)
    assert not np.array_equal(floats, ints.astype(np.float32) / 32768), "floats keep what the int16 frames round"


@pytest.mark.parametrize("sizes", [(1, 999, 4096), (17,), (100_000, 3)], ids=["small", "seventeen", "large"])
def test_pieces_of_any_size_make_the_same_stream(sizes: tuple[int, ...], tarnel_render) -> None:
    expected = tarnel_render(song("tune.it")).frames
    pieces = []
    with tarnel.open(song("tune.it")) as opened:
        while True:
            piece = opened.render(sizes[len(pieces) % len(sizes)], dtype="int16" if len(pieces) % 2 else "float32")
            if piece.dtype == np.float32:
                piece = (piece * 32768).astype(np.int16)
            pieces.append(piece)
            if len(piece) == 0:
                break
    assert np.array_equal(np.concatenate(pieces), expected)


def test_render_into_fills_the_array_given(tarnel_render) -> None:
    expected = tarnel_render(song("played.it")).frames
    out = np.full((len(expected) + 10, 2), 7, np.int16)
    with tarnel.open(song("played.it")) as opened:
        assert opened.render_into(out) == len(expected)
        assert opened.render_into(out) == 0
    assert np.array_equal(out[: len(expected)], expected)


@pytest.mark.parametrize("module", real_modules())
def test_real_modules_are_tarnel_renders(module, tarnel_render) -> None:
    expected = tarnel_render(module, "--full-format").frames
    with tarnel.open(module, full_format=True) as opened:
        ints = opened.render()
    assert np.array_equal(ints, expected)
    with tarnel.open(module.read_bytes(), full_format=True) as opened:
        floats = opened.render(dtype=np.float32)
    assert np.array_equal(floats, expected.astype(np.float32) / 32768)
