"""Where a song stands, and where it loops: frames counted from the start of the subsong,
across passes."""

from __future__ import annotations

import math
from dataclasses import dataclass


def nearest_frame(seconds: float, rate: int) -> int:
    """The frame nearest a time of at least 0 (halves rounded up, as tarnel-render rounds); a time beyond
    any frame gives one past every frame a song can have."""
    frames = seconds * rate
    return math.floor(frames + 0.5) if frames < 2**64 else 2**64


@dataclass(frozen=True)
class Position:
    """Where the song stands, as of the next frame to be rendered."""

    frame: int
    pass_index: int  # 0 for the first pass
    order: int  # the entry of the order list
    pattern: int  # the pattern it names
    row: int
    tick: int  # within the row: 0 .. speed - 1
    speed: int  # ticks a row
    tempo: int
    global_volume: int  # 0..128
    voices: int  # voices sounding


@dataclass(frozen=True)
class Loop:
    """The song's loop, a stretch that repeats exactly: the first pass whose course (its rows, and the
    speed, tempo and global volume at its start) the next pass repeats, from frame ``start`` to ``end``.
    The passes before it are the intro; it may lie past the passes that ``repeats`` renders."""

    start: int
    end: int
