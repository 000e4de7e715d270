"""Songs on threads: two songs render at once, each as it renders alone; two threads sharing one song take
its frames in turn, none lost and none twice."""

from __future__ import annotations

import threading
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

import tarnel
from support import song

PIECES = (333, 4096, 17)


def render_in_pieces(path: Path, start: threading.Barrier | None = None) -> np.ndarray:
    with tarnel.open(path, repeats=2) as opened:
        if start is not None:
            start.wait()
        pieces = []
        while not pieces or len(pieces[-1]):
            pieces.append(opened.render(PIECES[len(pieces) % len(PIECES)]))
        return np.concatenate(pieces)


def test_two_songs_on_two_threads_render_as_alone() -> None:
    paths = [song("tune.it"), song("played.it")]
    start = threading.Barrier(len(paths))
    with ThreadPoolExecutor(len(paths)) as pool:
        together = list(pool.map(render_in_pieces, paths, [start] * len(paths)))
    for path, frames in zip(paths, together):
        alone = render_in_pieces(path)
        assert len(alone) > 0 and np.array_equal(frames, alone), path.name


def test_two_threads_on_one_song_share_its_frames() -> None:
    block = 1000
    with tarnel.open(song("tune.it"), repeats=2) as shared:
        start = threading.Barrier(2)

        def take_blocks() -> list[bytes]:
            start.wait()
            taken = []
            while len(piece := shared.render(block)):
                taken.append(piece.tobytes())
            return taken

        with ThreadPoolExecutor(2) as pool:
            taken = [piece for pieces in pool.map(lambda _: take_blocks(), range(2)) for piece in pieces]
        whole = render_in_pieces(song("tune.it"))
    expected = [whole[at:at + block].tobytes() for at in range(0, len(whole), block)]
    assert Counter(taken) == Counter(expected)
