"""Every failure raises the tarnel.Error of its status, with the system's text."""

from __future__ import annotations

from typing import Callable

import numpy as np
import pytest

import tarnel
from support import SONGS, song
from tarnel.errors import error_for

# Each status, with its text and its exception's class.
STATUSES = [
    (tarnel.Status.NOT_AN_IT_FILE, "Not an IT file", tarnel.NotAnItFileError),
    (tarnel.Status.OLD_IMPULSE_FORMAT, "Old impulse formats are not supported", tarnel.OldImpulseFormatError),
    (tarnel.Status.COMPRESSED_MODULE, "Can't load compressed modules", tarnel.CompressedModuleError),
    (tarnel.Status.OLD_INSTRUMENT_FORMAT,
     "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format",
     tarnel.OldInstrumentFormatError),
    (tarnel.Status.HEADER_TOO_SHORT, "Header too short", tarnel.HeaderTooShortError),
    (tarnel.Status.NOT_AN_INSTRUMENT, "Not an instrument", tarnel.NotAnInstrumentError),
    (tarnel.Status.NOT_A_SAMPLE, "Not a sample", tarnel.NotASampleError),
    (tarnel.Status.STEREO_SAMPLES, "Stereo samples not supportede", tarnel.StereoSamplesError),
    (tarnel.Status.COMPRESSED_SAMPLES, "Bit 3 samples not supported", tarnel.CompressedSamplesError),
    (tarnel.Status.INVALID_PATTERN, "Invalid pattern", tarnel.InvalidPatternError),
    (tarnel.Status.OUT_OF_MEMORY, "Out of memory", tarnel.OutOfMemoryError),
    (tarnel.Status.CANNOT_OPEN, "Can't open the file", tarnel.CannotOpenError),
    (tarnel.Status.CANNOT_READ, "Can't read the file", tarnel.CannotReadError),
    (tarnel.Status.INVALID_SETTINGS, "Invalid settings", tarnel.InvalidSettingsError),
    (tarnel.Status.INVALID_ARGUMENT, "Invalid argument", tarnel.InvalidArgumentError),
    (tarnel.Status.INTERNAL, "Internal error", tarnel.InternalError),
    (tarnel.Status.NO_SUCH_SUBSONG, "No such subsong", tarnel.NoSuchSubsongError),
    (tarnel.Status.ROW_NOT_PLAYED, "The row is not played", tarnel.RowNotPlayedError),
    (tarnel.Status.NO_LOOP, "The song does not loop", tarnel.NoLoopError),
]
CLASS_OF_TEXT = {text: error_class for _, text, error_class in STATUSES}


@pytest.mark.parametrize("status, text, error_class", STATUSES, ids=[status.name for status, _, _ in STATUSES])
def test_every_status_has_its_class_and_text(status: tarnel.Status, text: str, error_class: type) -> None:
    error = error_for(status)
    assert type(error) is error_class and isinstance(error, tarnel.Error)
    assert error.status is status and error.text == text and str(error) == text
    assert isinstance(error, tarnel.LoadError) == (status <= tarnel.Status.INVALID_PATTERN)


def test_every_status_of_the_library_is_listed() -> None:
    assert [status for status, _, _ in STATUSES] == list(tarnel.Status)[1:]


def test_a_status_newer_than_the_binding_is_a_plain_error() -> None:
    error = error_for(999)
    assert type(error) is tarnel.Error and error.status == 999 and str(error) == "Unknown status"


def error_fixtures() -> list[object]:
    rows = [line.split(" ", 1) for line in (SONGS / "errors.txt").read_text().splitlines()]
    return [pytest.param(name, message, id=name) for name, message in rows]


@pytest.mark.parametrize("name, message", error_fixtures())
@pytest.mark.parametrize("source", ["path", "bytes"])
def test_every_load_error_raises_its_class_with_the_systems_text(name: str, message: str, source: str) -> None:
    path = song(name)
    opened = path if source == "path" else path.read_bytes()
    if not message:
        tarnel.open(opened).close()
        return
    with pytest.raises(CLASS_OF_TEXT[message]) as raised:
        tarnel.open(opened)
    assert str(raised.value) == message


def with_song(name: str, action: Callable[[tarnel.Song], object], **settings: object) -> Callable[[], object]:
    def run() -> object:
        with tarnel.open(song(name), **settings) as opened:
            return action(opened)

    return run


# What fails, and the class of its error.
FAILURES = {
    "missing-file": (lambda: tarnel.open(song("no-such-file.it")), tarnel.CannotOpenError),
    "folder": (lambda: tarnel.open(SONGS), tarnel.CannotOpenError),
    "rate-below-8000": (lambda: tarnel.open(song("tune.it"), sample_rate=7999), tarnel.InvalidSettingsError),
    "rate-above-65535": (lambda: tarnel.open(song("tune.it"), sample_rate=65536), tarnel.InvalidSettingsError),
    "rate-beyond-an-int": (lambda: tarnel.open(song("tune.it"), sample_rate=2**32 + 44100),
                           tarnel.InvalidSettingsError),
    "repeats-below-forever": (lambda: tarnel.open(song("tune.it"), repeats=-2), tarnel.InvalidSettingsError),
    "three-channels": (lambda: tarnel.open(song("tune.it"), channels=3), tarnel.InvalidSettingsError),
    "negative-subsong": (lambda: tarnel.open(song("tune.it"), subsong=-1), tarnel.InvalidSettingsError),
    "fourth-of-three-subsongs": (lambda: tarnel.open(song("subsongs.it"), subsong=3), tarnel.NoSuchSubsongError),
    "compressed-without-full-format": (lambda: tarnel.open(song("compressed.it")), tarnel.StereoSamplesError),
    "mute-channel-64": (with_song("tune.it", lambda s: s.mute_channel(64)), tarnel.InvalidArgumentError),
    "mute-channel-minus-1": (with_song("tune.it", lambda s: s.mute_channel(-1)), tarnel.InvalidArgumentError),
    "mute-channel-beyond-an-int": (with_song("tune.it", lambda s: s.mute_channel(2**31)), tarnel.InvalidArgumentError),
    "seek-before-the-start": (with_song("tune.it", lambda s: s.seek(-0.5)), tarnel.InvalidArgumentError),
    "seek-to-not-a-number": (with_song("tune.it", lambda s: s.seek(float("nan"))), tarnel.InvalidArgumentError),
    "seek-frame-minus-1": (with_song("tune.it", lambda s: s.seek_frame(-1)), tarnel.InvalidArgumentError),
    "order-256": (with_song("tune.it", lambda s: s.seek_order_row(256, 0)), tarnel.InvalidArgumentError),
    "negative-row": (with_song("tune.it", lambda s: s.seek_order_row(0, -1)), tarnel.InvalidArgumentError),
    "end-marker-is-no-row": (with_song("tune.it", lambda s: s.seek_order_row(3, 0)), tarnel.RowNotPlayedError),
    "row-past-the-pattern": (with_song("tune.it", lambda s: s.seek_order_row(0, 32)), tarnel.RowNotPlayedError),
    "order-another-subsong-plays": (with_song("subsongs.it", lambda s: s.seek_order_row(2, 0), subsong=2),
                                    tarnel.RowNotPlayedError),
    "loop-of-a-song-that-never-ends-a-pass": (with_song("endless.it", lambda s: s.loop()), tarnel.NoLoopError),
}


@pytest.mark.parametrize("action, error_class", FAILURES.values(), ids=FAILURES.keys())
def test_failures_raise_the_error_of_their_status(action: Callable[[], object], error_class: type) -> None:
    with pytest.raises(error_class) as raised:
        action()
    assert raised.value.status == error_class.status and str(raised.value) == raised.value.text


def test_arguments_out_of_range_are_value_errors_too() -> None:
    assert issubclass(tarnel.InvalidArgumentError, ValueError) and issubclass(tarnel.InvalidSettingsError, ValueError)


def read_only(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


# Mistakes of the caller that are no status of the library: Python's own exceptions.
MISUSES = {
    "unknown-sound-setting": (lambda: tarnel.open(song("tune.it"), reverb=3), TypeError,
                              "unexpected keyword argument 'reverb'"),
    "interpolation-of-no-name": (lambda: tarnel.open(song("tune.it"), interpolation="bicubic"), ValueError,
                                 "none of none, linear, cubic, sinc"),
    "sound-of-no-name": (lambda: tarnel.open(song("tune.it"), sound="loud"), ValueError, "none of default, best"),
    "playback-of-no-name": (lambda: tarnel.open(song("tune.it"), playback="composer"), ValueError,
                            "none of player, tracker"),
    "path-with-a-null-byte": (lambda: tarnel.open(str(song("tune.it")) + "\0.wav"), ValueError, "null byte"),
    "rate-not-a-whole-number": (lambda: tarnel.open(song("tune.it"), sample_rate=44100.0), TypeError, "integer"),
    "frames-of-a-song-without-end": (with_song("endless.it", lambda s: s.render()), ValueError, "never ends"),
    "negative-frames": (with_song("tune.it", lambda s: s.render(-1)), ValueError, "negative"),
    "float64-samples": (with_song("tune.it", lambda s: s.render(10, dtype="float64")), TypeError, "int16 or float32"),
    "array-of-one-channel-for-two": (with_song("tune.it", lambda s: s.render_into(np.zeros((10, 1), np.int16))),
                                     ValueError, "shape"),
    "array-of-one-dimension": (with_song("tune.it", lambda s: s.render_into(np.zeros(20, np.int16))), ValueError,
                               "shape"),
    "array-not-contiguous": (with_song("tune.it", lambda s: s.render_into(np.zeros((10, 4), np.int16)[:, ::2])),
                             ValueError, "C-contiguous"),
    "array-read-only": (with_song("tune.it", lambda s: s.render_into(read_only(np.zeros((10, 2), np.int16)))),
                        ValueError, "writeable"),
}


@pytest.mark.parametrize("action, error_class, words", MISUSES.values(), ids=MISUSES.keys())
def test_misuses_raise_pythons_own_exceptions(action: Callable[[], object], error_class: type, words: str) -> None:
    with pytest.raises(error_class, match=words) as raised:
        action()
    assert not isinstance(raised.value, tarnel.Error)
