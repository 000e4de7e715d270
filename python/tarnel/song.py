"""A song opened from a file or from bytes, and rendered into NumPy arrays that the library fills in place."""

from __future__ import annotations

import ctypes
import math
import operator
import os
import threading
import weakref
from typing import Any, Union

import numpy as np

from . import _capi
from .errors import Status, c_int, check, error_for, file_error
from .settings import make_settings
from .timeline import Loop, Position, nearest_frame

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]

# The render call for each sample type, and the C type it fills.
_RENDERERS: dict[np.dtype[Any], tuple[str, Any]] = {
    np.dtype(np.int16): ("tarnel_render", ctypes.c_int16),
    np.dtype(np.float32): ("tarnel_render_float", ctypes.c_float),
}
# The library gives its texts as UTF-8, made from the code page 437 of the DOS tracker that wrote them.
_TEXT_ENCODING = "utf-8"
# What info() holds: the song's attributes of these names.
_INFO = ("name", "message", "order_count", "instrument_count", "sample_count", "pattern_count", "channel_count",
         "instrument_names", "sample_names", "created_with", "compatible_with", "sample_rate", "channels",
         "subsong_count", "duration", "duration_frames")


def _frame_count(frames: Any) -> int:
    if isinstance(frames, (bool, np.bool_)) or not hasattr(frames, "__index__"):
        raise TypeError(f"frames takes a whole number, not {frames!r}")
    number = operator.index(frames)
    if number < 0:
        raise ValueError(f"a negative number of frames ({number})")
    return number


def _text(raw: bytes | None) -> str:
    return raw.decode(_TEXT_ENCODING) if raw is not None else ""


class Song:
    """An opened song and where its rendering stands. Close it with close(), or use it as a context
    manager; one left open is closed when it is collected, or at the latest when Python exits.

    What it holds is read when it opens: name, message, order_count, instrument_count, sample_count,
    pattern_count, channel_count (the pattern channels in use), instrument_names, sample_names,
    created_with and compatible_with (tracker versions as stored, 0x0214 for 2.14), sample_rate, channels
    (samples a frame) and subsong_count.

    A song may be used from any thread; calls on one song wait for each other, while different songs
    render at the same time."""

    def __init__(self, handle: Any) -> None:
        """Made by tarnel.open()."""
        lib = _capi.library()
        self._lib = lib
        self._handle = handle
        self._lock = threading.Lock()
        self._closer = weakref.finalize(self, lib.tarnel_close, handle)
        self.name: str = _text(lib.tarnel_song_name(handle))
        self.message: str = _text(lib.tarnel_message(handle))
        self.order_count: int = lib.tarnel_order_count(handle)
        self.instrument_count: int = lib.tarnel_instrument_count(handle)
        self.sample_count: int = lib.tarnel_sample_count(handle)
        self.pattern_count: int = lib.tarnel_pattern_count(handle)
        self.channel_count: int = lib.tarnel_channel_count(handle)
        self.instrument_names: tuple[str, ...] = tuple(
            _text(lib.tarnel_instrument_name(handle, i)) for i in range(self.instrument_count))
        self.sample_names: tuple[str, ...] = tuple(
            _text(lib.tarnel_sample_name(handle, i)) for i in range(self.sample_count))
        self.created_with: int = lib.tarnel_created_with(handle)
        self.compatible_with: int = lib.tarnel_compatible_with(handle)
        self.sample_rate: int = lib.tarnel_sample_rate(handle)
        self.channels: int = lib.tarnel_output_channels(handle)
        self.subsong_count: int = lib.tarnel_subsong_count(handle)

    def _call(self, function: str, *arguments: Any) -> Any:
        with self._lock:
            if not self._closer.alive:
                raise ValueError("the song is closed")
            return getattr(self._lib, function)(self._handle, *arguments)

    # Lifetime

    def close(self) -> None:
        """Frees the song; closing it again does nothing."""
        with self._lock:
            self._closer()

    @property
    def closed(self) -> bool:
        return not self._closer.alive

    def __enter__(self) -> Song:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<tarnel.Song {self.name!r}{' (closed)' if self.closed else ''}>"

    # Rendering

    def render(self, frames: int | None = None, dtype: Any = "int16") -> np.ndarray:
        """The next frames, as an array of shape (frames, channels): int16 samples, or float32 ones (each
        the 16-bit sample / 32768 in the default sound only; in any other the mix itself at that scale,
        neither rounded nor clipped). Fewer frames than asked only at the end of the last pass; with frames
        None, all the rest of the song (which must end). The array holds no more than the song still
        gives."""
        dtype = np.dtype(dtype)
        if dtype not in _RENDERERS:
            raise TypeError(f"frames are int16 or float32, not {dtype}")
        left = self._frames_left()
        if frames is None:
            if left is None:
                raise ValueError("the song never ends: name the number of frames to render")
            frames = left
        frames = _frame_count(frames)
        out = np.empty((frames if left is None else min(frames, left), self.channels), dtype)
        return out[: self.render_into(out)]

    def render_into(self, out: np.ndarray) -> int:
        """Fills the rows of a C-contiguous int16 or float32 array of shape (frames, channels) with the
        next frames, and returns how many it filled: fewer than its rows only at the end of the last pass."""
        renderer = _RENDERERS.get(out.dtype)
        if renderer is None:
            raise TypeError(f"frames are int16 or float32, not {out.dtype}")
        if out.ndim != 2 or out.shape[1] != self.channels:
            raise ValueError(f"an array of shape (frames, {self.channels}) is needed, not {out.shape}")
        if not (out.flags.c_contiguous and out.flags.writeable):
            raise ValueError("the array must be C-contiguous and writeable")
        function, sample = renderer
        return self._call(function, out.ctypes.data_as(ctypes.POINTER(sample)), out.shape[0])

    def _frames_left(self) -> int | None:
        """The frames the song still gives; None for a song that never ends."""
        total = self.duration_frames
        return None if total is None else max(total - self.position().frame, 0)

    def mute_channel(self, channel: int, muted: bool = True) -> None:
        """Mutes or unmutes pattern channel 0..63 from the next frame on: its sound leaves the mix while
        its cells act as before, so the song's course and length stay the same."""
        if not isinstance(muted, (bool, np.bool_)):
            raise TypeError(f"muted takes True or False, not {muted!r}")
        check(self._call("tarnel_mute_channel", c_int(channel, Status.INVALID_ARGUMENT, "channel"), int(muted)),
              f"channel {channel} is outside 0..{_capi.PATTERN_CHANNELS - 1}")

    # Time

    @property
    def duration_frames(self) -> int | None:
        """The frames rendering delivers from the start, all passes; None for a song that never ends.
        Asked of the library each time, as nothing the song holds is kept that could change."""
        frames = self._call("tarnel_duration_frames")
        return None if frames == _capi.ENDLESS else frames

    @property
    def duration(self) -> float:
        """The song's length in seconds, all passes; math.inf for a song that never ends."""
        frames = self.duration_frames
        return math.inf if frames is None else frames / self.sample_rate

    def loop(self) -> Loop:
        """The song's loop (NoLoopError when it has none)."""
        start, end = ctypes.c_uint64(), ctypes.c_uint64()
        check(self._call("tarnel_loop_frames", ctypes.byref(start), ctypes.byref(end)))
        return Loop(start.value, end.value)

    def seek(self, seconds: float) -> None:
        """Moves to the frame nearest the time, as seek_frame does."""
        if not seconds >= 0:  # negative, or not a number
            raise error_for(Status.INVALID_ARGUMENT, f"a seek to {seconds} s, which is not a time from 0 on")
        self.seek_frame(min(nearest_frame(seconds, self.sample_rate), _capi.ENDLESS))

    def seek_frame(self, frame: int) -> None:
        """Moves to a frame: from there on the frames are those a render from the start gives, bit for
        bit. A frame at or past the end leaves the song at its end."""
        frame = operator.index(frame)
        if frame < 0:
            raise error_for(Status.INVALID_ARGUMENT, f"a seek to frame {frame}, before the start")
        check(self._call("tarnel_seek_frame", min(frame, _capi.ENDLESS)), f"a seek to frame {frame}")

    def seek_order_row(self, order: int, row: int) -> None:
        """Moves to the first time the song plays the row of the order entry (RowNotPlayedError for a row
        it never plays, and nothing changes)."""
        status = self._call("tarnel_seek_order_row", c_int(order, Status.INVALID_ARGUMENT, "order"),
                            c_int(row, Status.INVALID_ARGUMENT, "row"))
        check(status, f"order {order}, row {row}" + (" (orders 0..255, rows from 0)"
                                                     if status == Status.INVALID_ARGUMENT else ""))

    def position(self) -> Position:
        """Where the song stands, as of the next frame to be rendered."""
        position = _capi.Position(struct_size=ctypes.sizeof(_capi.Position))
        check(self._call("tarnel_get_position", ctypes.byref(position)))
        return Position(frame=position.frame, pass_index=position.pass_, order=position.order,
                        pattern=position.pattern, row=position.row, tick=position.tick, speed=position.speed,
                        tempo=position.tempo, global_volume=position.global_volume, voices=position.voices)

    def info(self) -> dict[str, Any]:
        """What the song holds, and its length, as a dict of the attributes of those names."""
        return {name: getattr(self, name) for name in _INFO}


def open(source: Source, **settings: Any) -> Song:
    """Opens a song from a file (a path) or from the module's bytes.

    The settings are keywords named as the library's table names them, each of its kind and within its
    range (tarnel.setting_table() lists them, with their defaults and help): sample_rate (output frames per
    second; at 44,100 the frames are exactly tarnel-render's), repeats (passes after the first, -1 for
    ever), channels (2: interleaved stereo, left first; 1: the mixer's own mono), subsong (which song of
    the order list: Song.subsong_count), full_format (True: load compressed and stereo samples and short
    patterns too, refused by default), playback (the rules the song is played by: "player", its own, or
    "tracker", the tracker's that define the format: pattern delays and loops, note delays, surround,
    panbrello, its stereo, ...; in the full format, mixed in floating point), and the sound, the player's
    by default: sound="best" (sinc, 16-bit
    and stereo samples, ramps) or "default", applied first, then any of interpolation ("none", "linear",
    "cubic", "sinc"), ramping (frames), stereo_separation (percent), sixteen_bit_samples and
    stereo_samples (True or False; stereo_samples=True goes with full_format=True).

    A keyword that is no setting, or a value of the wrong type, is a TypeError; a value out of its
    range an InvalidSettingsError that names it and its range; a file that cannot be opened or read an
    OSError with its name (FileNotFoundError for a missing one); any other failure the tarnel.Error of
    its status."""
    settings_struct = make_settings(settings)
    lib = _capi.library()
    handle = _capi.SongPointer()
    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        status = lib.tarnel_open_memory(data, len(data), settings_struct, ctypes.byref(handle))
    else:
        path = os.fsencode(source)
        if b"\0" in path:  # the C string would end there, naming another file
            raise ValueError("embedded null byte in the path")
        status = lib.tarnel_open_file(path, settings_struct, ctypes.byref(handle))
        if status in (Status.CANNOT_OPEN, Status.CANNOT_READ):
            raise file_error(status, os.fsdecode(path))
    check(status, _refusal_detail(status, settings, source))
    return Song(handle)


def _refusal_detail(status: int, settings: dict[str, Any], source: Source) -> str:
    """What the caller asked for that the song refuses."""
    if status != Status.NO_SUCH_SUBSONG:
        return ""
    with open(source, **{**settings, "subsong": 0}) as first:
        return f"subsong={settings['subsong']} is outside 0..{first.subsong_count - 1}, the subsongs the song has"
