"""A song is freed by close(), at the end of a with block, when it is collected, and at the latest when
Python exits. scripts/leak-check runs these tests under Valgrind, which follows the child Python too,
and fails if anything the library allocated is left."""

from __future__ import annotations

import gc
import os
import subprocess
import sys
import textwrap
from typing import Callable

import pytest

import tarnel
from support import song

# Every call that needs the song, each failing the same way once it is closed.
CALLS: dict[str, Callable[[tarnel.Song], object]] = {
    "render": lambda s: s.render(10),
    "render_float": lambda s: s.render(10, dtype="float32"),
    "rest_of_the_song": lambda s: s.render(),
    "loop": lambda s: s.loop(),
    "seek": lambda s: s.seek(1.0),
    "seek_frame": lambda s: s.seek_frame(10),
    "seek_order_row": lambda s: s.seek_order_row(1, 0),
    "position": lambda s: s.position(),
    "mute_channel": lambda s: s.mute_channel(0),
    "duration_frames": lambda s: s.duration_frames,
    "duration": lambda s: s.duration,
    "info": lambda s: s.info(),
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_a_closed_song_refuses_every_call(call: Callable[[tarnel.Song], object]) -> None:
    opened = tarnel.open(song("tune.it"))
    call(opened)
    opened.close()
    assert opened.closed
    with pytest.raises(ValueError, match="closed"):
        call(opened)


def test_close_twice_and_what_stays_readable() -> None:
    opened = tarnel.open(song("tune.it"))
    assert not opened.closed and repr(opened) == "<tarnel.Song 'tarnel test tune'>"
    opened.close()
    opened.close()
    assert opened.name == "tarnel test tune" and repr(opened) == "<tarnel.Song 'tarnel test tune' (closed)>"


def test_a_with_block_closes_the_song_even_on_an_exception() -> None:
    with pytest.raises(RuntimeError):
        with tarnel.open(song("tune.it")) as opened:
            opened.render(100)
            raise RuntimeError("inside the block")
    assert opened.closed


def test_a_song_no_longer_referenced_is_closed_when_collected() -> None:
    opened = tarnel.open(song("tune.it"))
    closer = opened._closer
    opened.cycle = opened  # only the cycle collector can free it
    del opened
    assert closer.alive
    gc.collect()
    assert not closer.alive


def test_songs_left_open_are_closed_when_python_exits() -> None:
    script = textwrap.dedent(f"""
        import tarnel
        kept = tarnel.open({str(song("tune.it"))!r})
        kept.render(5000)
        cycle = tarnel.open({str(song("played.it"))!r}, full_format=True)
        cycle.me = cycle
        print(len(kept.render(1000)))
    """)
    finished = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ)
    assert (finished.returncode, finished.stdout, finished.stderr) == (0, "1000\n", "")
