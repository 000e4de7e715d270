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


def test_the_sound_keywords_set_their_fields_the_named_sound_first() -> None:
    settings = settings_table.make_settings({}, {"ramping": 16, "sound": "best", "stereo_samples": False})
    assert (settings.interpolation, settings.ramping, settings.stereo_separation) == (3, 16, 100)
    assert settings.flags == _capi.SIXTEEN_BIT_SAMPLES
    settings = settings_table.make_settings({}, {"interpolation": "cubic", "stereo_separation": 0,
                                                 "sixteen_bit_samples": True})
    assert (settings.interpolation, settings.ramping, settings.stereo_separation) == (2, 0, 0)
    assert settings.flags == _capi.SIXTEEN_BIT_SAMPLES
    with pytest.raises(tarnel.InvalidSettingsError):
        tarnel.open(song("tune.it"), ramping=4097)


def test_settings_are_the_librarys_defaults_in_a_struct_of_its_own_size() -> None:
    settings = settings_table.make_settings({}, {})
    assert (settings.struct_size, settings.sample_rate, settings.repeats, settings.flags, settings.channels,
            settings.subsong, settings.interpolation, settings.ramping,
            settings.stereo_separation) == (ctypes.sizeof(_capi.Settings), 44100, 0, 0, 2, 0, 0, 0, 100)
    assert settings_table.make_settings({"full_format": True}, {}).flags == _capi.FULL_FORMAT
