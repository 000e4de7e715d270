"""open()'s keywords turned into the library's tarnel_settings: a table of what each keyword sets."""

from __future__ import annotations

import ctypes
import operator
from typing import Any, Callable, Mapping

from . import _capi
from ._locate import LibraryError
from .errors import Status, c_int, check

Setter = Callable[[_capi.Settings, Any], None]


def field(name: str, convert: Callable[[Any], int] = operator.index) -> Setter:
    """A keyword that sets an int field of the settings to its value, converted."""

    def set_field(settings: _capi.Settings, value: Any) -> None:
        setattr(settings, name, c_int(convert(value), Status.INVALID_SETTINGS))

    return set_field


def flag(bit: int) -> Setter:
    """A keyword that sets a bit of the settings' flags when true."""

    def set_flag(settings: _capi.Settings, value: Any) -> None:
        settings.flags = settings.flags | bit if value else settings.flags & ~bit

    return set_flag


def named(names: Mapping[str, int]) -> Callable[[Any], int]:
    """A value given by its name among names, or as the library's number."""

    def number(value: Any) -> int:
        if isinstance(value, str):
            if value not in names:
                raise ValueError(f"{value!r} is none of {', '.join(names)}")
            return names[value]
        return operator.index(value)

    return number


def playback(settings: _capi.Settings, value: Any) -> None:
    """The rules the song is played by ("player" or "tracker"); a library older than the setting would
    pass it over, so the tracker's rules need one that has it."""
    number = named(_capi.PLAYBACKS)(value)
    lib = _capi.library()
    if number != _capi.PLAYBACKS["player"] and lib.tarnel_version_number() < _capi.PLAYBACK_VERSION_NUMBER:
        raise LibraryError(f"{lib._name} has no playback setting; playback={value!r} needs libtarnel 0.5 or later")
    settings.playback = c_int(number, Status.INVALID_SETTINGS)


# The keywords open() names.
SETTINGS: dict[str, Setter] = {
    "sample_rate": field("sample_rate"),
    "repeats": field("repeats"),
    "channels": field("channels"),
    "subsong": field("subsong"),
    "full_format": flag(_capi.FULL_FORMAT),
    "playback": playback,
}


def preset(settings: _capi.Settings, value: Any) -> None:
    """The sound named ("default" or "best"), over which the other sound keywords apply."""
    check(_capi.library().tarnel_settings_sound(ctypes.byref(settings), named(_capi.SOUNDS)(value)))


# open()'s **sound keywords, one line each (each needing its field in _capi.Settings too). "sound" is
# applied first, whatever the order they are given in.
SOUND_SETTINGS: dict[str, Setter] = {
    "sound": preset,
    "interpolation": field("interpolation", named(_capi.INTERPOLATIONS)),
    "ramping": field("ramping"),
    "stereo_separation": field("stereo_separation"),
    "sixteen_bit_samples": flag(_capi.SIXTEEN_BIT_SAMPLES),
    "stereo_samples": flag(_capi.STEREO_SAMPLES),
}


def make_settings(given: Mapping[str, Any], sound: Mapping[str, Any]) -> _capi.Settings:
    """The library's defaults, with the keywords' values in place. An unknown sound keyword is a
    TypeError, as for any function."""
    unknown = [name for name in sound if name not in SOUND_SETTINGS]
    if unknown:
        known = ", ".join(sorted(SOUND_SETTINGS)) or "none"
        raise TypeError(f"open() got an unexpected keyword argument {unknown[0]!r} "
                        f"(the sound settings it knows: {known})")
    settings = _capi.default_settings()
    for name, value in given.items():
        SETTINGS[name](settings, value)
    for name in sorted(sound, key=lambda name: name != "sound"):
        SOUND_SETTINGS[name](settings, sound[name])
    return settings
