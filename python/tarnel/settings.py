"""open()'s keywords turned into the library's tarnel_settings: a table of what each keyword sets."""

from __future__ import annotations

import operator
from typing import Any, Callable, Mapping

from . import _capi
from .errors import Status, c_int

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


# The keywords open() names.
SETTINGS: dict[str, Setter] = {
    "sample_rate": field("sample_rate"),
    "repeats": field("repeats"),
    "channels": field("channels"),
    "subsong": field("subsong"),
    "full_format": flag(_capi.FULL_FORMAT),
}

# open()'s **sound keywords, one line each as the library gains sound settings (each needing its field
# in _capi.Settings too). None yet.
SOUND_SETTINGS: dict[str, Setter] = {}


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
    for name, value in sound.items():
        SOUND_SETTINGS[name](settings, value)
    return settings
