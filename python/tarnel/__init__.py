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
                     FileError, FolderError, HeaderTooShortError, InternalError, InvalidArgumentError,
                     InvalidPatternError, InvalidSettingsError, LoadBudgetError, LoadError, MissingFileError,
                     NoLoopError, NoPermissionError, NoSuchSubsongError, NotAnInstrumentError, NotAnItFileError,
                     NotASampleError, OldImpulseFormatError, OldInstrumentFormatError, OutOfMemoryError,
                     RowNotPlayedError, SeekTooFarError, Status, StereoSamplesError)
from .settings import Setting
from .settings import table as _setting_table
from .song import Song, open
from .timeline import Loop, Position

# The binding's version, the project's.
__version__ = "0.5.0"


def library_version() -> str:
    """The version of the libtarnel the binding runs with, "major.minor.patch"."""
    return _library().tarnel_version().decode()


def setting_table() -> dict[str, Setting]:
    """The settings open() takes as keywords besides sound, by name, as the library's table describes them:
    kind, range, default and a line of help."""
    return dict(_setting_table())


__all__ = [
    "CannotOpenError", "CannotReadError", "CompressedModuleError", "CompressedSamplesError", "Error", "FileError",
    "FolderError", "HeaderTooShortError", "InternalError", "InvalidArgumentError", "InvalidPatternError",
    "InvalidSettingsError", "LibraryError", "LoadBudgetError", "LoadError", "Loop", "MissingFileError",
    "NoLoopError", "NoPermissionError", "NoSuchSubsongError", "NotAnInstrumentError", "NotAnItFileError",
    "NotASampleError", "OldImpulseFormatError", "OldInstrumentFormatError", "OutOfMemoryError", "Position",
    "RowNotPlayedError", "SeekTooFarError", "Setting", "Song", "Status", "StereoSamplesError", "__version__",
    "library_version", "open", "setting_table",
]
