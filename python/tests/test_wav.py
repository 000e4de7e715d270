"""The WAV header python3 -m tarnel writes first, for lengths no test renders: RF64 once the data passes
what RIFF's 32-bit sizes hold, its ds64 chunk holding the true sizes."""

from __future__ import annotations

import struct

import pytest

from tarnel import wav

MOST_RIFF_FRAMES = (0xFFFFFFFF - 36) // 4  # 16-bit stereo: 36 bytes of chunks before the data

HEADERS = {
    "pcm": (44100, 2, False, 66150, 0, False, 44),
    "floats": (65535, 2, True, 1000, 0, False, 58),
    "the-longest-riff": (44100, 2, False, MOST_RIFF_FRAMES, 0, False, 44),
    "one-frame-more-is-rf64": (44100, 2, False, MOST_RIFF_FRAMES + 1, 0, True, 80),
    "the-chunk-after-the-data-counts": (44100, 2, False, MOST_RIFF_FRAMES, wav.SAMPLER_CHUNK_BYTES, True, 80),
    "six-hours-of-floats": (65535, 2, True, 6 * 3600 * 65535, 0, True, 94),
}


@pytest.mark.parametrize("rate,channels,floats,frames,trailing,rf64,size", HEADERS.values(), ids=HEADERS.keys())
def test_the_header_sizes_the_whole_file(rate: int, channels: int, floats: bool, frames: int, trailing: int,
                                         rf64: bool, size: int) -> None:
    header = wav.header(rate, channels, floats, frames, trailing)
    assert len(header) == size
    data = frames * channels * (4 if floats else 2)
    whole = size + data + trailing
    assert header[:4] == (b"RF64" if rf64 else b"RIFF") and header[8:12] == b"WAVE"
    if rf64:
        assert struct.unpack_from("<I4s4sIQQQ", header, 4) == (0xFFFFFFFF, b"WAVE", b"ds64", 28, whole - 8, data,
                                                               frames)
    else:
        assert struct.unpack_from("<I", header, 4)[0] == whole - 8
    assert header[-8:-4] == b"data"
    assert struct.unpack_from("<I", header, size - 4)[0] == (0xFFFFFFFF if rf64 else data)
