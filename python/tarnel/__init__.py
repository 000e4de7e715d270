"""Impulse Tracker modules (IT files) rendered into NumPy arrays, over libtarnel's C API.

    import tarnel
    with tarnel.open("song.it") as song:
        print(song.info())
        frames = song.render()          # the whole song: int16, shape (frames, 2)
"""

from __future__ import annotations

from ._capi import library as _library
from ._locate import LibraryError
from .errors import (CannotOpenError, CannotReadError, CompressedModuleError, CompressedSamplesError, Error,
                     HeaderTooShortError, InternalError, InvalidArgumentError, InvalidPatternError,
                     InvalidSettingsError, LoadError, NoLoopError, NoSuchSubsongError, NotAnInstrumentError,
                     NotAnItFileError, NotASampleError, OldImpulseFormatError, OldInstrumentFormatError,
                     OutOfMemoryError, RowNotPlayedError, Status, StereoSamplesError)
from .song import Song, open
from .timeline import Loop, Position

# The binding's version, the project's.
__version__ = "0.5.0"


def library_version() -> str:
    """The version of the libtarnel the binding runs with, "major.minor.patch"."""
    return _library().tarnel_version().decode()


__all__ = [
    "CannotOpenError", "CannotReadError", "CompressedModuleError", "CompressedSamplesError", "Error",
    "HeaderTooShortError", "InternalError", "InvalidArgumentError", "InvalidPatternError", "InvalidSettingsError",
    "LibraryError", "LoadError", "Loop", "NoLoopError", "NoSuchSubsongError", "NotAnInstrumentError",
    "NotAnItFileError", "NotASampleError", "OldImpulseFormatError", "OldInstrumentFormatError", "OutOfMemoryError",
    "Position", "RowNotPlayedError", "Song", "Status", "StereoSamplesError", "__version__", "library_version",
    "open",
]
