"""The library's statuses, and the exception raised for each failure, carrying the system's own text."""

from __future__ import annotations

import enum
import operator
from typing import Any

from . import _capi


class Status(enum.IntEnum):
    """tarnel_status: values are never renumbered, new ones only ever added at the end."""

    OK = 0
    NOT_AN_IT_FILE = 1
    OLD_IMPULSE_FORMAT = 2
    COMPRESSED_MODULE = 3
    OLD_INSTRUMENT_FORMAT = 4
    HEADER_TOO_SHORT = 5
    NOT_AN_INSTRUMENT = 6
    NOT_A_SAMPLE = 7
    STEREO_SAMPLES = 8
    COMPRESSED_SAMPLES = 9
    INVALID_PATTERN = 10
    OUT_OF_MEMORY = 11
    CANNOT_OPEN = 12
    CANNOT_READ = 13
    INVALID_SETTINGS = 14
    INVALID_ARGUMENT = 15
    INTERNAL = 16
    NO_SUCH_SUBSONG = 17
    ROW_NOT_PLAYED = 18
    NO_LOOP = 19
    SEEK_TOO_FAR = 20
    LOAD_BUDGET = 21


class Error(Exception):
    """A failure the library reports: ``str(error)`` is the system's text for it, ``error.status`` the
    status (a Status, or the number of one newer than the binding)."""

    def __init__(self, status: int) -> None:
        self.text: str = _capi.library().tarnel_status_text(status).decode()
        self.status: Status | int
        try:
            self.status = Status(status)
        except ValueError:
            self.status = status
        super().__init__(self.text)


class LoadError(Error):
    """The file is refused: it is not an IT file the system plays."""


class NotAnItFileError(LoadError):
    status = Status.NOT_AN_IT_FILE


class OldImpulseFormatError(LoadError):
    status = Status.OLD_IMPULSE_FORMAT


class CompressedModuleError(LoadError):
    status = Status.COMPRESSED_MODULE


class OldInstrumentFormatError(LoadError):
    status = Status.OLD_INSTRUMENT_FORMAT


class HeaderTooShortError(LoadError):
    status = Status.HEADER_TOO_SHORT


class NotAnInstrumentError(LoadError):
    status = Status.NOT_AN_INSTRUMENT


class NotASampleError(LoadError):
    status = Status.NOT_A_SAMPLE


class StereoSamplesError(LoadError):
    """Refused without full_format=True."""

    status = Status.STEREO_SAMPLES


class CompressedSamplesError(LoadError):
    """Refused without full_format=True."""

    status = Status.COMPRESSED_SAMPLES


class InvalidPatternError(LoadError):
    status = Status.INVALID_PATTERN


class OutOfMemoryError(Error, MemoryError):
    status = Status.OUT_OF_MEMORY


class CannotOpenError(Error):
    """The file is missing, unreadable, or a folder."""

    status = Status.CANNOT_OPEN


class CannotReadError(Error):
    status = Status.CANNOT_READ


class InvalidSettingsError(Error, ValueError):
    """A setting of open() out of its range."""

    status = Status.INVALID_SETTINGS


class InvalidArgumentError(Error, ValueError):
    """An argument out of its range, such as a channel outside 0..63."""

    status = Status.INVALID_ARGUMENT


class InternalError(Error):
    """A fault of the library; please report it."""

    status = Status.INTERNAL


class NoSuchSubsongError(Error):
    status = Status.NO_SUCH_SUBSONG


class RowNotPlayedError(Error):
    """The song never plays the row sought."""

    status = Status.ROW_NOT_PLAYED


class NoLoopError(Error):
    """The song never ends a pass, or its passes never settle into one that repeats."""

    status = Status.NO_LOOP


class LoadBudgetError(LoadError):
    """The file's records would cost more to load than its size allows."""

    status = Status.LOAD_BUDGET


class SeekTooFarError(Error):
    """The frame sought lies farther than a seek may move on."""

    status = Status.SEEK_TOO_FAR


def _classes_by_status(base: type[Error]) -> dict[int, type[Error]]:
    found: dict[int, type[Error]] = {}
    for subclass in base.__subclasses__():
        if "status" in vars(subclass):
            found[subclass.status] = subclass
        found.update(_classes_by_status(subclass))
    return found


_CLASSES = _classes_by_status(Error)


def error_for(status: int) -> Error:
    """The exception for a status other than OK: of its own class, or Error for one the binding does not know."""
    return _CLASSES.get(status, Error)(status)


_C_INT = range(-(2**31), 2**31)


def c_int(value: Any, status: Status) -> int:
    """A whole number (a TypeError for anything else) as a C int; one that no C int holds raises the
    error of the status, as the library refuses a value out of its range."""
    number = operator.index(value)
    if number not in _C_INT:
        raise error_for(status)
    return number


def check(status: int) -> None:
    """Raises the status's exception unless it is OK."""
    if status != Status.OK:
        raise error_for(status)
