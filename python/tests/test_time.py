"""Durations, loops, seeks and positions. The tune plays three patterns of 32 rows at speed 3 and tempo
125 (882 frames a tick at 44,100 Hz), then jumps back to order 1."""

from __future__ import annotations

import math

import numpy as np
import pytest

import tarnel
from support import song

ROW = 3 * 882
PATTERN = 32 * ROW


@pytest.mark.parametrize("name, settings, frames", [
    ("tune.it", {}, 3 * PATTERN),
    ("tune.it", {"repeats": 2}, 3 * PATTERN + 2 * 2 * PATTERN),
    ("tune.it", {"sample_rate": 22050}, 3 * PATTERN // 2),
    ("subsongs.it", {"subsong": 1}, 2 * PATTERN),
], ids=["one-pass", "three-passes", "half-the-rate", "second-subsong"])
def test_duration_in_frames_and_seconds(name: str, settings: dict, frames: int) -> None:
    with tarnel.open(song(name), **settings) as opened:
        assert opened.duration_frames == frames
        assert opened.duration == frames / opened.sample_rate
        assert len(opened.render()) == frames


@pytest.mark.parametrize("name, settings", [("tune.it", {"repeats": -1}), ("endless.it", {})],
                         ids=["looping-for-ever", "speed-0"])
def test_a_song_that_never_ends_has_no_duration(name: str, settings: dict) -> None:
    with tarnel.open(song(name), **settings) as opened:
        assert opened.duration_frames is None and opened.duration == math.inf
        assert len(opened.render(10_000)) == 10_000


def test_the_length_after_a_mute_mid_song_is_what_renders() -> None:
    with tarnel.open(song("tune.it"), repeats=1) as opened:
        length = opened.duration_frames
        opened.render(PATTERN + 5)
        opened.mute_channel(4)  # the channel of the jump back to order 1, which acts on
        assert opened.duration_frames == length == PATTERN + 5 + len(opened.render())


@pytest.mark.parametrize("asked", [101, 10**8, 10**12, 2**63], ids=["a-frame-more", "10^8", "10^12", "2^63"])
def test_render_allocates_no_more_than_the_song_still_gives(asked: int) -> None:
    with tarnel.open(song("tune.it")) as opened:
        opened.seek_frame(3 * PATTERN - 100)
        piece = opened.render(asked)
        allocated = piece if piece.base is None else piece.base
        assert piece.shape == allocated.shape == (100, 2)
        assert opened.render(asked).shape == (0, 2)


# The first pass (orders 0, 1, 2) is the intro; the second (orders 1, 2) is what every later one repeats.
def test_the_loop_is_the_first_pass_that_the_next_repeats() -> None:
    with tarnel.open(song("tune.it")) as opened:
        assert opened.loop() == tarnel.Loop(start=3 * PATTERN, end=5 * PATTERN)


def test_seeks_give_the_frames_from_there(tarnel_render) -> None:
    expected = tarnel_render(song("tune.it"), "--loops", "3").frames
    with tarnel.open(song("tune.it"), repeats=2) as opened:
        for frame in [200_000, 0, 1, PATTERN - 1, PATTERN, 5 * PATTERN + 17, 3, len(expected) - 1000]:
            opened.seek_frame(frame)
            assert opened.position().frame == frame
            assert np.array_equal(opened.render(1000), expected[frame:frame + 1000]), f"at frame {frame}"


@pytest.mark.parametrize("seconds, frame", [(0, 0), (1, 44100), (2.5, 110250), (1 / 44100 * 0.5, 1),
                                            (1 / 44100 * 0.49, 0)],
                         ids=["start", "one-second", "two-and-a-half", "half-a-frame-up", "just-under-half-down"])
def test_seek_in_seconds_goes_to_the_nearest_frame(seconds: float, frame: int) -> None:
    with tarnel.open(song("tune.it")) as opened:
        opened.seek(seconds)
        assert opened.position().frame == frame


@pytest.mark.parametrize("where", [3 * PATTERN, 3 * PATTERN + 1, 2**64 - 1, 2**70, math.inf],
                         ids=["the-end", "past-the-end", "last-64-bit-frame", "beyond-64-bits", "infinity"])
def test_a_seek_at_or_past_the_end_leaves_the_song_at_its_end(where: float) -> None:
    with tarnel.open(song("tune.it")) as opened:
        if where == math.inf:
            opened.seek(where)
        else:
            opened.seek_frame(int(where))
        assert len(opened.render(10)) == 0
        opened.seek_frame(3 * PATTERN - 1)
        assert len(opened.render(10)) == 1


def test_position_at_the_start() -> None:
    with tarnel.open(song("tune.it")) as opened:
        assert opened.position() == tarnel.Position(frame=0, pass_index=0, order=0, pattern=0, row=0, tick=0,
                                                    speed=3, tempo=125, global_volume=128, voices=1)


def test_seek_to_a_row_and_the_position_there(tarnel_render) -> None:
    expected = tarnel_render(song("tune.it"), "--loops", "2").frames
    with tarnel.open(song("tune.it"), repeats=1) as opened:
        opened.seek_order_row(2, 5)
        at = opened.position()
        where = (at.frame, at.pass_index, at.order, at.pattern, at.row, at.tick)
        assert where == (2 * PATTERN + 5 * ROW, 0, 2, 2, 5, 0)
        assert np.array_equal(opened.render(1000), expected[at.frame:at.frame + 1000])
        assert opened.position().tick == 1 and opened.position().frame == at.frame + 1000
        opened.seek_frame(3 * PATTERN + 10)
        second = opened.position()
        assert (second.pass_index, second.order, second.row) == (1, 1, 0)


def test_a_row_not_played_leaves_the_song_where_it_was() -> None:
    with tarnel.open(song("tune.it")) as opened:
        opened.seek_frame(12345)
        with pytest.raises(tarnel.RowNotPlayedError):
            opened.seek_order_row(3, 0)
        assert opened.position().frame == 12345


def test_subsongs_start_at_their_own_orders() -> None:
    with tarnel.open(song("subsongs.it")) as opened:
        assert opened.subsong_count == 3
    for subsong, first_order in enumerate([0, 2, 6]):
        with tarnel.open(song("subsongs.it"), subsong=subsong) as opened:
            assert opened.position().order == first_order
