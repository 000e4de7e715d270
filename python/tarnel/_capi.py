"""libtarnel's C API as ctypes sees it: its two structs, and every function's prototype, declared once."""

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
# tarnel_settings.flags
FULL_FORMAT = 1
SIXTEEN_BIT_SAMPLES = 2
STEREO_SAMPLES = 4
# tarnel_interpolation, tarnel_sound and tarnel_playback, by the names open() takes.
INTERPOLATIONS = {"none": 0, "linear": 1, "cubic": 2, "sinc": 3}
SOUNDS = {"default": 0, "best": 1}
PLAYBACKS = {"player": 0, "tracker": 1}
# The library that brought tarnel_settings.playback.
PLAYBACK_VERSION_NUMBER = 500


class Settings(ctypes.Structure):
    """tarnel_settings. Fields are only ever added at the end, each here as the library gains it."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("sample_rate", c_int),
        ("repeats", c_int),
        ("flags", c_uint),
        ("channels", c_int),
        ("subsong", c_int),
        ("interpolation", c_int),
        ("ramping", c_int),
        ("stereo_separation", c_int),
        ("playback", c_int),
    ]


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
    "tarnel_open_memory": (c_int, [c_char_p, c_size_t, POINTER(Settings), POINTER(SongPointer)]),
    "tarnel_open_file": (c_int, [c_char_p, POINTER(Settings), POINTER(SongPointer)]),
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


def default_settings() -> Settings:
    """The library's defaults for the fields the binding knows, its struct_size the binding's: the
    library writes no more than the size it is given."""
    settings = Settings()
    library().tarnel_settings_init_sized(ctypes.byref(settings), ctypes.sizeof(Settings))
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
