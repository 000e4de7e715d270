"""Every failure raises the tarnel.Error of its status, with the system's text."""

from __future__ import annotations

import errno
from pathlib import Path
from typing import Callable

import numpy as np
import pytest

import tarnel
from support import SONGS, song
from tarnel.command_line import read_option_table
from tarnel.errors import error_for
from tarnel.settings import NEEDS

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
    (tarnel.Status.SEEK_TOO_FAR, "The frame is too far to seek", tarnel.SeekTooFarError),
    (tarnel.Status.LOAD_BUDGET, "Load budget exceeded", tarnel.LoadBudgetError),
]
CLASS_OF_TEXT = {text: error_class for _, text, error_class in STATUSES}


@pytest.mark.parametrize("status, text, error_class", STATUSES, ids=[status.name for status, _, _ in STATUSES])
def test_every_status_has_its_class_and_text(status: tarnel.Status, text: str, error_class: type) -> None:
    error = error_for(status)
    assert type(error) is error_class and isinstance(error, tarnel.Error)
    assert error.status is status and error.text == text and str(error) == text
    refusals = (tarnel.Status.LOAD_BUDGET,)
    assert isinstance(error, tarnel.LoadError) == (status <= tarnel.Status.INVALID_PATTERN or status in refusals)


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


def opening(name: str, **settings: object) -> Callable[[], object]:
    return lambda: tarnel.open(song(name), **settings)


# What fails, the class of its error, and what its message says after the system's text: the setting or
# argument, its value and its range.
FAILURES = {
    "rate-below-8000": (opening("tune.it", sample_rate=7999), tarnel.InvalidSettingsError,
                        "sample_rate=7999 is outside 8000..65535"),
    "rate-above-65535": (opening("tune.it", sample_rate=65536), tarnel.InvalidSettingsError,
                         "sample_rate=65536 is outside 8000..65535"),
    "rate-beyond-an-int": (opening("tune.it", sample_rate=2**32 + 44100), tarnel.InvalidSettingsError,
                           f"sample_rate={2**32 + 44100} is outside 8000..65535"),
    "repeats-below-forever": (opening("tune.it", repeats=-2), tarnel.InvalidSettingsError,
                              "repeats=-2 is outside -1..2147483647"),
    "three-channels": (opening("tune.it", channels=3), tarnel.InvalidSettingsError, "channels=3 is outside 1..2"),
    "negative-subsong": (opening("tune.it", subsong=-1), tarnel.InvalidSettingsError, "subsong=-1 is outside 0..255"),
    "negative-ramp": (opening("tune.it", ramping=-1), tarnel.InvalidSettingsError, "ramping=-1 is outside 0..4096"),
    "separation-past-200": (opening("tune.it", stereo_separation=201), tarnel.InvalidSettingsError,
                            "stereo_separation=201 is outside 0..200"),
    "interpolation-of-no-name": (opening("tune.it", interpolation="bicubic"), tarnel.InvalidSettingsError,
                                 "interpolation='bicubic' is not one of none, linear, cubic, sinc"),
    "interpolation-past-sinc": (opening("tune.it", interpolation=4), tarnel.InvalidSettingsError,
                                "interpolation=4 is outside 0..3 (one of none, linear, cubic, sinc)"),
    "sound-of-no-name": (opening("tune.it", sound="loud"), tarnel.InvalidSettingsError,
                         "sound='loud' is not one of default, best"),
    "playback-of-no-name": (opening("tune.it", playback="composer"), tarnel.InvalidSettingsError,
                            "playback='composer' is not one of player, tracker"),
    "stereo-samples-without-the-full-format": (opening("compressed.it", stereo_samples=True),
                                               tarnel.InvalidSettingsError,
                                               "stereo_samples=True goes with full_format=True: stereo samples load "
                                               "only in the full format"),
    "fourth-of-three-subsongs": (opening("subsongs.it", subsong=3), tarnel.NoSuchSubsongError,
                                 "subsong=3 is outside 0..2, the subsongs the song has"),
    "compressed-without-full-format": (opening("compressed.it"), tarnel.StereoSamplesError, ""),
    "mute-channel-64": (with_song("tune.it", lambda s: s.mute_channel(64)), tarnel.InvalidArgumentError,
                        "channel 64 is outside 0..63"),
    "mute-channel-minus-1": (with_song("tune.it", lambda s: s.mute_channel(-1)), tarnel.InvalidArgumentError,
                             "channel -1 is outside 0..63"),
    "mute-channel-beyond-an-int": (with_song("tune.it", lambda s: s.mute_channel(2**31)),
                                   tarnel.InvalidArgumentError, f"channel {2**31} is beyond what a C int holds"),
    "seek-before-the-start": (with_song("tune.it", lambda s: s.seek(-0.5)), tarnel.InvalidArgumentError,
                              "a seek to -0.5 s, which is not a time from 0 on"),
    "seek-to-not-a-number": (with_song("tune.it", lambda s: s.seek(float("nan"))), tarnel.InvalidArgumentError,
                             "a seek to nan s, which is not a time from 0 on"),
    "seek-frame-minus-1": (with_song("tune.it", lambda s: s.seek_frame(-1)), tarnel.InvalidArgumentError,
                           "a seek to frame -1, before the start"),
    "order-256": (with_song("tune.it", lambda s: s.seek_order_row(256, 0)), tarnel.InvalidArgumentError,
                  "order 256, row 0 (orders 0..255, rows from 0)"),
    "negative-row": (with_song("tune.it", lambda s: s.seek_order_row(0, -1)), tarnel.InvalidArgumentError,
                     "order 0, row -1 (orders 0..255, rows from 0)"),
    "end-marker-is-no-row": (with_song("tune.it", lambda s: s.seek_order_row(3, 0)), tarnel.RowNotPlayedError,
                             "order 3, row 0"),
    "row-past-the-pattern": (with_song("tune.it", lambda s: s.seek_order_row(0, 32)), tarnel.RowNotPlayedError,
                             "order 0, row 32"),
    "order-another-subsong-plays": (with_song("subsongs.it", lambda s: s.seek_order_row(2, 0), subsong=2),
                                    tarnel.RowNotPlayedError, "order 2, row 0"),
    "loop-of-a-song-that-never-ends-a-pass": (with_song("endless.it", lambda s: s.loop()), tarnel.NoLoopError, ""),
    "seek-farther-than-a-day-without-a-loop": (with_song("endless.it", lambda s: s.seek_frame(2**40)),
                                               tarnel.SeekTooFarError, "a seek to frame 1099511627776"),
}


@pytest.mark.parametrize("action, error_class, detail", FAILURES.values(), ids=FAILURES.keys())
def test_failures_raise_the_error_of_their_status_saying_what_was_refused(action: Callable[[], object],
                                                                           error_class: type, detail: str) -> None:
    with pytest.raises(error_class) as raised:
        action()
    error = raised.value
    assert error.status == error_class.status and error.detail == detail
    assert str(error) == (f"{error.text}: {detail}" if detail else error.text)


def test_arguments_out_of_range_are_value_errors_too() -> None:
    assert issubclass(tarnel.InvalidArgumentError, ValueError) and issubclass(tarnel.InvalidSettingsError, ValueError)


def test_each_rule_of_tarnel_renders_between_settings_is_the_bindings(tmp_path: Path) -> None:
    """What tarnel-render refuses between its settings' options, open() refuses between the settings."""
    table = read_option_table((Path(tarnel.__file__).parent / "render_options.txt").read_text())
    target = {name: spec.target for spec in table.options if spec.setting >= 0 for name in spec.names}
    rules = {target[rule.option]: target[rule.other] for rule in table.rules
             if rule.needs and rule.option in target and rule.other in target}
    assert rules and rules == {name: other for name, (other, _) in NEEDS.items()}
    for name, other in rules.items():
        with pytest.raises(tarnel.InvalidSettingsError, match=f"{name}=True goes with {other}=True"):
            tarnel.open(song("tune.it"), **{name: True})
        tarnel.open(song("tune.it"), **{name: True, other: True}).close()
        tarnel.open(song("tune.it"), **{name: False}).close()


# The file refused, what the OSError it raises is too, and its errno.
FILE_FAILURES = {
    "missing": (lambda folder: folder / "no-such-file.it", FileNotFoundError, errno.ENOENT,
                "(No such file or directory)"),
    "a-folder": (lambda folder: folder, IsADirectoryError, errno.EISDIR, "(Is a directory)"),
}


@pytest.mark.parametrize("path_in, os_class, code, reason", FILE_FAILURES.values(), ids=FILE_FAILURES.keys())
def test_a_file_that_cannot_be_opened_is_an_os_error_that_names_it(path_in: Callable[[Path], Path], os_class: type,
                                                                   code: int, reason: str, tmp_path: Path) -> None:
    path = path_in(tmp_path)
    with pytest.raises(os_class) as raised:
        tarnel.open(path)
    error = raised.value
    assert isinstance(error, tarnel.CannotOpenError) and isinstance(error, OSError)
    assert (error.errno, error.filename, error.status) == (code, str(path), tarnel.Status.CANNOT_OPEN)
    assert str(error) == f"Can't open the file: {str(path)!r} {reason}"


def read_only(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


# Mistakes of the caller that are no status of the library: Python's own exceptions.
MISUSES = {
    "unknown-sound-setting": (lambda: tarnel.open(song("tune.it"), reverb=3), TypeError,
                              "unexpected keyword argument 'reverb'"),
    "setting-of-no-name": (lambda: tarnel.open(song("tune.it"), rampin=5), TypeError,
                           "unexpected keyword argument 'rampin'"),
    "flag-of-a-text": (lambda: tarnel.open(song("tune.it"), full_format="no"), TypeError,
                       "full_format takes True or False, not 'no'"),
    "flag-of-a-number": (lambda: tarnel.open(song("tune.it"), sixteen_bit_samples=1), TypeError,
                         "sixteen_bit_samples takes True or False, not 1"),
    "number-of-a-text": (lambda: tarnel.open(song("tune.it"), sample_rate="44100"), TypeError,
                         "sample_rate takes a whole number, not '44100'"),
    "number-of-a-bool": (lambda: tarnel.open(song("tune.it"), ramping=True), TypeError,
                         "ramping takes a whole number, not True"),
    "choice-of-a-float": (lambda: tarnel.open(song("tune.it"), interpolation=1.0), TypeError,
                          "interpolation takes one of its names, a whole number, not 1.0"),
    "sound-of-a-bool": (lambda: tarnel.open(song("tune.it"), sound=True), TypeError,
                        "sound takes one of default, best, not True"),
    "muted-of-a-text": (with_song("tune.it", lambda s: s.mute_channel(3, "no")), TypeError,
                        "muted takes True or False, not 'no'"),
    "path-with-a-null-byte": (lambda: tarnel.open(str(song("tune.it")) + "\0.wav"), ValueError, "null byte"),
    "rate-not-a-whole-number": (lambda: tarnel.open(song("tune.it"), sample_rate=44100.0), TypeError,
                                "sample_rate takes a whole number, not 44100.0"),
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
