"""libtarnel's C API as ctypes sees it: the structs it fills, and every function's prototype, declared once."""

from __future__ import annotations

import ctypes
import functools
from ctypes import POINTER, c_char_p, c_float, c_int, c_int16, c_size_t, c_uint, c_uint64, c_void_p

from . import _locate
from ._locate import LibraryError

# The oldest library whose calls the binding makes: 0.5 brought the table of settings (0.4 the sound
# settings and the init that takes the struct's size, 0.3 subsongs, durations, seeks and positions).
OLDEST_VERSION_NUMBER = 500
# tarnel_duration_frames for a song that never ends.
ENDLESS = 2**64 - 1
# The pattern channels tarnel_mute_channel takes: 0 .. PATTERN_CHANNELS - 1.
PATTERN_CHANNELS = 64
# tarnel_sound, by the names open() takes.
SOUNDS = {"default": 0, "best": 1}
# Room for a tarnel_settings of any release to come: the library writes the struct of its own size into
# it, every field of which the table of settings describes (tarnel_setting_info), so the binding needs
# no copy of the layout.
SETTINGS_ROOM = 512


class Position(ctypes.Structure):
    """tarnel_position."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("frame", c_uint64),
        ("pass_", c_int),
        ("order", c_int),
        ("pattern", c_int),
        ("row", c_int),
        ("tick", c_int),
        ("speed", c_int),
        ("tempo", c_int),
        ("global_volume", c_int),
        ("voices", c_int),
    ]


class SettingInfo(ctypes.Structure):
    """struct tarnel_setting_info."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("name", c_char_p),
        ("help", c_char_p),
        ("kind", c_int),
        ("minimum", c_int),
        ("maximum", c_int),
        ("default_value", c_int),
        ("since", c_uint),
        ("offset", c_size_t),
        ("flag", c_uint),
        ("value_names", POINTER(c_char_p)),
    ]


# tarnel_setting_info.kind
SETTING_NUMBER, SETTING_CHOICE, SETTING_FLAG = 0, 1, 2


class _Song(ctypes.Structure):
    """The opaque tarnel_song."""


SongPointer = POINTER(_Song)

# name: (restype, argtypes); tarnel_version_number, which tells whether the others are there, apart.
_PROTOTYPES: dict[str, tuple[object, list[object]]] = {
    "tarnel_version": (c_char_p, []),
    "tarnel_status_text": (c_char_p, [c_int]),
    "tarnel_settings_init_sized": (None, [c_void_p, c_size_t]),
    "tarnel_settings_sound": (c_int, [c_void_p, c_int]),
    "tarnel_setting_count": (c_int, []),
    "tarnel_setting_info": (c_int, [c_int, POINTER(SettingInfo)]),
    "tarnel_settings_set": (c_int, [c_void_p, c_int, c_int]),
    "tarnel_open_memory": (c_int, [c_char_p, c_size_t, c_void_p, POINTER(SongPointer)]),
    "tarnel_open_file": (c_int, [c_char_p, c_void_p, POINTER(SongPointer)]),
    "tarnel_close": (None, [SongPointer]),
    "tarnel_render": (c_size_t, [SongPointer, POINTER(c_int16), c_size_t]),
    "tarnel_render_float": (c_size_t, [SongPointer, POINTER(c_float), c_size_t]),
    "tarnel_mute_channel": (c_int, [SongPointer, c_int, c_int]),
    "tarnel_duration_frames": (c_uint64, [SongPointer]),
    "tarnel_loop_frames": (c_int, [SongPointer, POINTER(c_uint64), POINTER(c_uint64)]),
    "tarnel_seek_frame": (c_int, [SongPointer, c_uint64]),
    "tarnel_seek_order_row": (c_int, [SongPointer, c_int, c_int]),
    "tarnel_get_position": (c_int, [SongPointer, POINTER(Position)]),
    "tarnel_subsong_count": (c_int, [SongPointer]),
    "tarnel_song_name": (c_char_p, [SongPointer]),
    "tarnel_message": (c_char_p, [SongPointer]),
    "tarnel_order_count": (c_int, [SongPointer]),
    "tarnel_instrument_count": (c_int, [SongPointer]),
    "tarnel_sample_count": (c_int, [SongPointer]),
    "tarnel_pattern_count": (c_int, [SongPointer]),
    "tarnel_channel_count": (c_int, [SongPointer]),
    "tarnel_instrument_name": (c_char_p, [SongPointer, c_int]),
    "tarnel_sample_name": (c_char_p, [SongPointer, c_int]),
    "tarnel_created_with": (c_uint, [SongPointer]),
    "tarnel_compatible_with": (c_uint, [SongPointer]),
    "tarnel_sample_rate": (c_int, [SongPointer]),
    "tarnel_output_channels": (c_int, [SongPointer]),
}


def _version_text(number: int) -> str:
    return f"{number // 10000}.{number // 100 % 100}.{number % 100}"


@functools.lru_cache(maxsize=None)
def library() -> ctypes.CDLL:
    """The shared library, loaded on first use with every prototype declared. ctypes releases the GIL
    around each call, so songs render on several threads at once."""
    lib = _locate.load()
    lib.tarnel_version_number.restype, lib.tarnel_version_number.argtypes = c_uint, []
    number = lib.tarnel_version_number()
    if number < OLDEST_VERSION_NUMBER:
        raise LibraryError(f"{lib._name} is libtarnel {_version_text(number)}; the binding needs "
                           f"{_version_text(OLDEST_VERSION_NUMBER)} or later")
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(lib, name)
        function.restype, function.argtypes = restype, argtypes
    return lib


def default_settings() -> ctypes.Array[c_uint64]:
    """A tarnel_settings of the library's own size at its defaults, in room enough for it."""
    settings = (c_uint64 * (SETTINGS_ROOM // ctypes.sizeof(c_uint64)))()
    library().tarnel_settings_init_sized(settings, SETTINGS_ROOM)
    return settings


def setting_infos() -> list[SettingInfo]:
    """The library's table of settings, in its order."""
    lib = library()
    infos = []
    for index in range(lib.tarnel_setting_count()):
        info = SettingInfo(struct_size=ctypes.sizeof(SettingInfo))
        lib.tarnel_setting_info(index, ctypes.byref(info))
        infos.append(info)
    return infos
