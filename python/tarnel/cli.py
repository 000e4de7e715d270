"""python3 -m tarnel: a song rendered to a WAV file through the standard wave module, as tarnel-render
renders it (the same frames, options, lines and exit statuses, for the options it shares)."""

from __future__ import annotations

import argparse
import os
import sys
import wave
from pathlib import Path
from typing import Callable, Sequence

import numpy as np

from . import song as _song
from .errors import CannotOpenError, CannotReadError, Error, NoSuchSubsongError
from .timeline import nearest_frame

EXIT_RENDERED, EXIT_FAILED = 0, 1
# Without --seconds a render stops after an hour, as tarnel-render's does.
DEFAULT_CAP_SECONDS = 60 * 60
MOST_SECONDS = 21600
BLOCK_FRAMES = 16384


def _number(kind: Callable[[str], float], low: float, high: float, low_included: bool,
            text: str) -> Callable[[str], float]:
    """An option's value: a number of the kind within its range, or a refused command line saying so."""

    def parse(value: str) -> float:
        try:
            number = kind(value)
        except ValueError:
            number = None
        if number is None or not (low <= number <= high) or (number == low and not low_included):
            raise argparse.ArgumentTypeError(f"{text} ('{value}')")
        return number

    return parse


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m tarnel",
        description="Renders an Impulse Tracker module to a WAV file (44,100 Hz, 16-bit stereo), frame for "
                    "frame as tarnel-render does.")
    parser.add_argument("module", help="the IT file")
    parser.add_argument("-o", "--output", help="the WAV file (default: the module's name with .wav, in the "
                                               "current folder), never the module itself")
    parser.add_argument("--seconds", type=_number(float, 0, MOST_SECONDS, False, "a number of seconds above 0 "
                                                  "and at most 21600"),
                        help="render at most this many seconds (without it, at most 60 minutes)")
    parser.add_argument("--loops", type=_number(int, 1, 10000, True, "a whole number from 1 to 10000"), default=1,
                        help="passes through the song (default 1)")
    parser.add_argument("--full-format", action="store_true", help="also load compressed and stereo samples")
    parser.add_argument("--mono", action="store_true", help="one channel: the mixer's own mono output")
    parser.add_argument("--playback", choices=("player", "tracker"), default="player",
                        help="the rules the song is played by: the player's own (default) or the tracker's")
    parser.add_argument("--mute", type=_number(int, 0, 63, True, "a pattern channel from 0 to 63"), action="append",
                        default=[], metavar="N", help="leave out pattern channel N; may be given again")
    parser.add_argument("--subsong", type=_number(int, 0, 255, True, "a subsong from 0 to 255"), default=0,
                        help="render this subsong of the order list (default 0)")
    parser.add_argument("--start", type=_number(float, 0, MOST_SECONDS, True, "a number of seconds from 0 to 21600"),
                        default=0.0, help="render from this many seconds on")
    return parser


def song_time(frames: int, rate: int) -> str:
    """Minutes, seconds and tenths, as tarnel-render writes a length: 1:05.3."""
    tenths = (frames * 10 + rate // 2) // rate
    return f"{tenths // 600}:{tenths // 10 % 60:02d}.{tenths % 10}"


def _open(options: argparse.Namespace) -> _song.Song | None:
    """The song, or None after the line tarnel-render prints for the failure."""
    try:
        song = _song.open(options.module, repeats=options.loops - 1, channels=1 if options.mono else 2,
                          subsong=options.subsong, full_format=options.full_format, playback=options.playback)
    except (CannotOpenError, CannotReadError):
        print(f"Can't open '{options.module}'", file=sys.stderr)
        return None
    except NoSuchSubsongError:
        print(f"tarnel: the song has no subsong {options.subsong}", file=sys.stderr)
        return None
    except Error as error:
        print(f"Quovel Error: {error}", file=sys.stderr)
        return None
    for channel in options.mute:
        song.mute_channel(channel)
    return song


def _write_wav(song: _song.Song, path: str, most: int) -> tuple[int, bool]:
    """Renders up to `most` frames into the WAV file; the frames written, and whether the song ended."""
    block = np.empty((BLOCK_FRAMES, song.channels), np.int16)
    written, ended = 0, False
    with wave.open(path, "wb") as wav:
        wav.setnchannels(song.channels)
        wav.setsampwidth(2)
        wav.setframerate(song.sample_rate)
        while written < most and not ended:
            wanted = min(BLOCK_FRAMES, most - written)
            got = song.render_into(block[:wanted])
            wav.writeframes(block[:got].data)
            written += got
            ended = got < wanted
    return written, ended


def default_output(module: str) -> str:
    """The module's name with .wav, in the current folder."""
    name = Path(module).name
    return str(Path(name if name not in ("", "..") else "render").with_suffix(".wav"))


def _is_same_file(a: str, b: str) -> bool:
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def main(arguments: Sequence[str] | None = None) -> int:
    options = _parser().parse_args(arguments)
    output = options.output or default_output(options.module)
    if _is_same_file(output, options.module):
        print(f"tarnel: the output '{output}' is the module itself; name another file with -o", file=sys.stderr)
        return EXIT_FAILED
    song = _open(options)
    if song is None:
        return EXIT_FAILED
    with song:
        print(f"Songname             : {song.name}\nOrdnum               : {song.order_count}\n"
              f"Insnum               : {song.instrument_count}\nSmpnum               : {song.sample_count}")
        rate = song.sample_rate
        most = nearest_frame(options.seconds or DEFAULT_CAP_SECONDS, rate)
        song.seek(options.start)
        # Written beside the output and renamed over it once whole: a failed render leaves nothing behind.
        partial = f"{output}.{os.getpid()}.part"
        try:
            written, ended = _write_wav(song, partial, most)
            os.replace(partial, output)
        except OSError as error:
            print(f"tarnel: cannot write '{output}': {error.strerror or error}", file=sys.stderr)
            return EXIT_FAILED
        finally:
            if os.path.exists(partial):
                os.remove(partial)
    print(f"Rendered {song_time(written, rate)} ({written:,} frames) to {output}")
    if not ended and not options.seconds:
        print(f"tarnel: stopped at the length cap of {song_time(most, rate)}", file=sys.stderr)
    return EXIT_RENDERED
