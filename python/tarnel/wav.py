"""WAV files written in one pass, their length known before the first frame, byte for byte as
tarnel-render writes them: 16-bit PCM or 32-bit floats (with the "fact" chunk), RF64 once the data passes
what RIFF's 32-bit sizes hold, and a "smpl" chunk of one loop."""

from __future__ import annotations

import math
import struct
from typing import BinaryIO

import numpy as np

_MOST_32 = 0xFFFFFFFF
_FORMAT_PCM, _FORMAT_FLOAT = 1, 3
_DS64_BYTES = 28
_UNITY_NOTE = 60  # the note the frames sound as they are: C-5
SAMPLER_CHUNK_BYTES = 68
_SILENCE_FRAMES = 4096


def header(rate: int, channels: int, floats: bool, frames: int, trailing_bytes: int = 0) -> bytes:
    """The header of a WAV of `frames` frames followed by chunks of trailing_bytes."""
    block_align = channels * (4 if floats else 2)
    data_bytes = frames * block_align
    fmt_bytes = 18 if floats else 16
    fact_chunk = 12 if floats else 0
    riff_bytes = 4 + (8 + fmt_bytes) + fact_chunk + 8 + data_bytes + trailing_bytes
    rf64 = riff_bytes > _MOST_32
    out = [b"RF64" if rf64 else b"RIFF", struct.pack("<I", _MOST_32 if rf64 else riff_bytes), b"WAVE"]
    if rf64:
        out.append(b"ds64" + struct.pack("<IQQQI", _DS64_BYTES, riff_bytes + 8 + _DS64_BYTES, data_bytes, frames, 0))
    out.append(b"fmt " + struct.pack("<IHHIIHH", fmt_bytes, _FORMAT_FLOAT if floats else _FORMAT_PCM, channels, rate,
                                     rate * block_align, block_align, 32 if floats else 16))
    if floats:
        out.append(struct.pack("<H", 0) + b"fact" + struct.pack("<II", 4, min(frames, _MOST_32)))
    out.append(b"data" + struct.pack("<I", _MOST_32 if rf64 else data_bytes))
    return b"".join(out)


def sampler_chunk(rate: int, loop_begin: int, loop_end: int) -> bytes:
    """The "smpl" chunk of a sampler: the data's frames loop_begin .. loop_end (exclusive) loop for ever."""
    period = math.floor(1e9 / rate + 0.5) if rate else 0  # nanoseconds a frame, halves up as C rounds them
    return b"smpl" + struct.pack("<16I", SAMPLER_CHUNK_BYTES - 8, 0, 0, period, _UNITY_NOTE, 0, 0, 0, 1, 0, 0, 0,
                                 loop_begin, loop_end - 1, 0, 0)


class Writer:
    """Writes the header with every size, the frames as they come (none past those announced), silence for
    those announced and not given, then the chunks after the data."""

    def __init__(self, out: BinaryIO, rate: int, channels: int, floats: bool, frames: int,
                 trailing: bytes = b"") -> None:
        self.out, self.channels, self.frames, self.trailing = out, channels, frames, trailing
        self.dtype = np.dtype("<f4" if floats else "<i2")
        self.written = 0
        out.write(header(rate, channels, floats, frames, len(trailing)))

    def append(self, block: np.ndarray) -> None:
        block = block[: self.frames - self.written]
        self.out.write(block.astype(self.dtype, copy=False).tobytes())
        self.written += len(block)

    def finish(self) -> None:
        while self.written < self.frames:
            self.append(np.zeros((min(self.frames - self.written, _SILENCE_FRAMES), self.channels), self.dtype))
        self.out.write(self.trailing)
        self.out.flush()
