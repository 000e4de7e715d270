"""What a song holds, the sources a song opens from, the versions, and open()'s table of settings."""

from __future__ import annotations

import ctypes
import os
import re

import numpy as np
import pytest

import tarnel
from support import CHECKOUT, song
from tarnel import _capi
from tarnel import settings as settings_table

TUNE_INFO = {
    "name": "tarnel test tune",
    "message": "Tarnel's test tune\nmade by the fixture writer: \u00fc \u00a2 \u00df",
    "order_count": 4,
    "instrument_count": 3,
    "sample_count": 3,
    "pattern_count": 3,
    "channel_count": 5,
    "instrument_names": ("lead", "bass", "hat"),
    "sample_names": ("sine", "saw", "noise"),
    "created_with": 0x0217,
    "compatible_with": 0x0214,
    "sample_rate": 44100,
    "channels": 2,
    "subsong_count": 1,
    "duration": 5.76,
    "duration_frames": 254016,
}


def test_info_holds_what_the_song_holds() -> None:
    with tarnel.open(song("tune.it")) as opened:
        assert opened.info() == TUNE_INFO
        assert {name: getattr(opened, name) for name in TUNE_INFO} == TUNE_INFO


def test_a_song_of_samples_alone_has_no_instrument_names() -> None:
    with tarnel.open(song("played.it")) as opened:
        assert (opened.name, opened.instrument_count, opened.instrument_names, opened.message) == ("played song", 0,
                                                                                                     (), "")


def test_the_rate_and_channels_are_those_opened_with() -> None:
    with tarnel.open(song("tune.it"), sample_rate=22050, channels=1) as opened:
        assert (opened.sample_rate, opened.channels) == (22050, 1)
        assert opened.render(100).shape == (100, 1)


SOURCES = {
    "str": lambda path: str(path),
    "path": lambda path: path,
    "path-like": lambda path: type("PathLike", (os.PathLike,), {"__fspath__": lambda self: str(path)})(),
    "bytes": lambda path: path.read_bytes(),
    "bytearray": lambda path: bytearray(path.read_bytes()),
    "memoryview": lambda path: memoryview(path.read_bytes()),
}


@pytest.mark.parametrize("source", SOURCES.values(), ids=SOURCES.keys())
def test_every_source_gives_the_same_song(source, tarnel_render) -> None:
    expected = tarnel_render(song("tune.it")).frames
    with tarnel.open(source(song("tune.it"))) as opened:
        assert opened.name == TUNE_INFO["name"] and np.array_equal(opened.render(), expected)


def test_versions_are_the_projects() -> None:
    project = re.search(r"project\(tarnel VERSION ([0-9.]+)", (CHECKOUT / "CMakeLists.txt").read_text())
    assert project and tarnel.library_version() == project.group(1) == tarnel.__version__
    assert f'version = "{tarnel.__version__}"' in (CHECKOUT / "python" / "pyproject.toml").read_text()


def stored(settings: ctypes.Array, name: str) -> int:
    """A setting's value as the library reads it from the struct, where its table says it lies."""
    info = next(info for info in _capi.setting_infos() if info.name.decode() == name)
    word = ctypes.c_uint.from_buffer(settings, info.offset).value
    return int(word & info.flag != 0) if info.kind == _capi.SETTING_FLAG else ctypes.c_int(word).value


SOUND_FIELDS = ("interpolation", "ramping", "stereo_separation", "sixteen_bit_samples", "stereo_samples")


@pytest.mark.parametrize("given, expected", [
    ({"ramping": 16, "sound": "best", "stereo_samples": False}, (3, 16, 100, 1, 0)),
    ({"sound": "best"}, (3, 64, 100, 1, 1)),
    ({"interpolation": "cubic", "stereo_separation": 0, "sixteen_bit_samples": True}, (2, 0, 0, 1, 0)),
    ({"interpolation": 1, "sound": "default"}, (1, 0, 100, 0, 0)),
], ids=["best-with-shorter-ramps", "best", "cubic-mono-16-bit", "the-sound-first-whatever-the-order"])
def test_the_sound_keywords_set_their_fields_the_named_sound_first(given: dict, expected: tuple) -> None:
    settings = settings_table.make_settings(given)
    assert tuple(stored(settings, name) for name in SOUND_FIELDS) == expected


def test_the_keywords_are_the_librarys_settings_at_its_defaults() -> None:
    table = tarnel.setting_table()
    assert list(table) == [info.name.decode() for info in _capi.setting_infos()]
    assert {name: row.default for name, row in table.items()} == {
        "sample_rate": 44100, "repeats": 0, "full_format": 0, "channels": 2, "subsong": 0, "interpolation": 0,
        "ramping": 0, "stereo_separation": 100, "sixteen_bit_samples": 0, "stereo_samples": 0, "playback": 0}
    settings = settings_table.make_settings({})
    assert {name: stored(settings, name) for name in table} == {name: row.default for name, row in table.items()}
    settings = settings_table.make_settings({name: not row.default if row.kind == _capi.SETTING_FLAG
                                             else row.maximum for name, row in table.items()})
    assert {name: stored(settings, name) for name in table} == {
        name: 1 - row.default if row.kind == _capi.SETTING_FLAG else row.maximum for name, row in table.items()}
