"""open()'s keywords: the library's settings under the names of its own table (tarnel_setting_info), each
checked against the table's kind and range there, so that a setting the library gains is a keyword with
no change here; and the keyword sound, a named sound applied before them."""

from __future__ import annotations

import ctypes
import functools
import operator
from dataclasses import dataclass
from typing import Any, Mapping

import numpy as np

from . import _capi
from .errors import Status, check, error_for

SOUND = "sound"
# A setting given true that only means something with another set, and why: tarnel-render's rule
# (--stereo-samples needs --full-format), which the tests hold against its table of options.
NEEDS = {"stereo_samples": ("full_format", "stereo samples load only in the full format")}


@dataclass(frozen=True)
class Setting:
    """A row of the library's table: a keyword of open()."""

    index: int
    name: str
    kind: int  # _capi.SETTING_NUMBER, SETTING_CHOICE or SETTING_FLAG
    minimum: int
    maximum: int
    default: int
    value_names: tuple[str, ...]  # a choice's, of minimum..maximum
    help: str

    def range_text(self) -> str:
        if self.kind == _capi.SETTING_FLAG:
            return "True or False"
        if self.kind == _capi.SETTING_CHOICE:
            return "one of " + ", ".join(self.value_names)
        return f"{self.minimum}..{self.maximum}"

    def number(self, value: Any) -> int:
        """The library's number for the keyword's value: a flag takes a bool, a choice one of its names
        (or its number), a number a whole number. A TypeError for a value of another type, an
        InvalidSettingsError for one outside the range; each names the setting, the value and the range."""
        if self.kind == _capi.SETTING_FLAG:
            if not isinstance(value, (bool, np.bool_)):
                raise TypeError(f"{self.name} takes True or False, not {value!r}")
            return int(value)
        if self.kind == _capi.SETTING_CHOICE and isinstance(value, str):
            if value not in self.value_names:
                raise error_for(Status.INVALID_SETTINGS, f"{self.name}={value!r} is not {self.range_text()}")
            return self.minimum + self.value_names.index(value)
        if isinstance(value, (bool, np.bool_)) or not hasattr(value, "__index__"):
            takes = "one of its names, " if self.kind == _capi.SETTING_CHOICE else ""
            raise TypeError(f"{self.name} takes {takes}a whole number, not {value!r}")
        number = operator.index(value)
        if not self.minimum <= number <= self.maximum:
            raise error_for(Status.INVALID_SETTINGS, f"{self.name}={number} is outside {self.minimum}..{self.maximum}"
                            + (f" ({self.range_text()})" if self.kind == _capi.SETTING_CHOICE else ""))
        return number


@functools.lru_cache(maxsize=None)
def table() -> dict[str, Setting]:
    """The library's settings by name."""
    rows = {}
    for index, info in enumerate(_capi.setting_infos()):
        names = tuple(info.value_names[i].decode() for i in range(info.maximum - info.minimum + 1)) \
            if info.kind == _capi.SETTING_CHOICE else ()
        name = info.name.decode()
        rows[name] = Setting(index, name, info.kind, info.minimum, info.maximum, info.default_value, names,
                             info.help.decode())
    return rows


def sound_number(value: Any) -> int:
    """The library's number of the sound named ("default" or "best"), or given as that number."""
    names = ", ".join(_capi.SOUNDS)
    if isinstance(value, str):
        if value not in _capi.SOUNDS:
            raise error_for(Status.INVALID_SETTINGS, f"{SOUND}={value!r} is not one of {names}")
        return _capi.SOUNDS[value]
    if isinstance(value, (bool, np.bool_)) or not hasattr(value, "__index__"):
        raise TypeError(f"{SOUND} takes one of {names}, not {value!r}")
    if operator.index(value) not in _capi.SOUNDS.values():
        raise error_for(Status.INVALID_SETTINGS, f"{SOUND}={value!r} is not one of {names}")
    return operator.index(value)


def make_settings(given: Mapping[str, Any]) -> ctypes.Array[Any]:
    """The library's defaults with the keywords' values in place, the sound first whatever the order. A
    keyword that is no setting is a TypeError, as for any function."""
    settings_table = table()
    unknown = [name for name in given if name != SOUND and name not in settings_table]
    if unknown:
        raise TypeError(f"open() got an unexpected keyword argument {unknown[0]!r} "
                        f"(its settings: {', '.join([SOUND, *settings_table])})")
    numbers = {name: settings_table[name].number(value) for name, value in given.items() if name != SOUND}
    for name, (other, why) in NEEDS.items():
        if numbers.get(name) and not numbers.get(other):
            raise error_for(Status.INVALID_SETTINGS, f"{name}=True goes with {other}=True: {why}")
    settings = _capi.default_settings()
    lib = _capi.library()
    if SOUND in given:
        check(lib.tarnel_settings_sound(settings, sound_number(given[SOUND])))
    for name, number in numbers.items():
        check(lib.tarnel_settings_set(settings, settings_table[name].index, number), name)
    return settings
