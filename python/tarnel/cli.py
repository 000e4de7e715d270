"""python3 -m tarnel: a song rendered to a WAV file as tarnel-render renders it, from the same table of
options (render_options.txt, which tarnel-render compiles in) and the library's table of settings: the
same options, the same bytes, the same lines (with this program's name) and the same exit statuses."""

from __future__ import annotations

import math
import os
import signal
import stat
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable, Optional, Sequence

import numpy as np

from . import _capi, wav
from . import song as _song
from .command_line import (CommandLine, OptionTable, broken_rule, help_text, read_command_line, read_option_table,
                           usage_line)
from .errors import (CannotOpenError, CannotReadError, CompressedSamplesError, Error, InvalidPatternError,
                     NoSuchSubsongError, StereoSamplesError)

PROGRAM = "python3 -m tarnel"
EXIT_RENDERED, EXIT_FAILED, EXIT_USAGE = 0, 1, 2
# Without --seconds a render stops after an hour, as tarnel-render's does.
DEFAULT_CAP_SECONDS = 60 * 60
BLOCK_FRAMES = 16384
_TABLE = Path(__file__).with_name("render_options.txt")
# The targets of the table that are switches of the options.
_SWITCHES = ("force", "float", "stems", "loop_chunk", "info", "help", "version")
# What the full format loads of a file the player refuses, for the line that says so.
_FULL_FORMAT_LOADS = {CompressedSamplesError: "decoding its compressed samples",
                      StereoSamplesError: "with its stereo samples",
                      InvalidPatternError: "with its patterns of fewer than 32 rows"}


@dataclass
class Options:
    module: str = ""
    output: str = ""  # empty: the module's name with .wav, in the current folder
    to_standard_output: bool = False
    cap: float = 0  # 0: no --seconds given, the default cap applies
    start: float = 0
    mutes: list[int] = field(default_factory=list)
    switches: set[str] = field(default_factory=set)
    sound: Optional[int] = None
    # The library's settings given, by name, the last of each counting; applied over the sound.
    settings: dict[str, int] = field(default_factory=dict)
    defaults: dict[str, int] = field(default_factory=dict)

    def value(self, name: str) -> int:
        return self.settings.get(name, self.defaults[name])

    def keywords(self, **changed: int) -> dict[str, Any]:
        """tarnel.open()'s keywords for the settings given, with those changed."""
        flags = {info.name.decode() for info in _capi.setting_infos() if info.kind == _capi.SETTING_FLAG}
        values = {**self.settings, **changed}
        keywords: dict[str, Any] = {name: bool(v) if name in flags else v for name, v in values.items()}
        if self.sound is not None:
            keywords["sound"] = self.sound
        return keywords


def render_option_table() -> OptionTable:
    return read_option_table(_TABLE.read_text(encoding="utf-8"))


def parse(table: OptionTable, arguments: Sequence[str]) -> tuple[Options, str]:
    """The options of a command line, or the one-line reason it is refused."""
    line: CommandLine = read_command_line(table, arguments)
    options = Options(defaults={info.name.decode(): info.default_value for info in _capi.setting_infos()})
    for given in line.given:
        target = given.spec.target
        if target in _SWITCHES:
            options.switches.add(target)
        elif target == "output":
            options.to_standard_output = given.text == "-"
            options.output = "" if options.to_standard_output else given.text
        elif target == "cap":
            options.cap = given.number
        elif target == "start":
            options.start = given.number
        elif target == "mutes":
            options.mutes.append(int(given.number))
        elif target == "sound":
            options.sound = int(given.number)
        if given.spec.setting >= 0:
            options.settings.pop(target, None)
            options.settings[target] = int(given.number) - given.spec.setting_offset
    if line.error:
        return options, line.error
    if len(line.operands) > 1:
        return options, f"more than one module given ('{line.operands[1]}')"
    if not line.operands and not options.switches & {"help", "version"}:
        return options, "no module given"
    error = broken_rule(table, line.given)
    if line.operands:
        options.module = line.operands[0]
    if not error and "stems" in options.switches and options.to_standard_output:
        error = "--stems does not go with -o -: the stems are files beside the output"
    if (not error and options.module == "-" and not options.output and not options.to_standard_output
            and "info" not in options.switches):
        error = "a module read from standard input has no name to give the output: name it with -o"
    return options, error


def song_time(frames: int, rate: int) -> str:
    """Minutes, seconds and tenths, to the nearest tenth: 2:25.0 for 144.987 s."""
    tenths = (frames * 10 + rate // 2) // rate if rate else 0
    return f"{tenths // 600}:{tenths // 10 % 60:02d}.{tenths % 10}"


def count(number: int) -> str:
    return f"{number:,}"


def nearest_frame(seconds: float, rate: int) -> int:
    """As C's llround: halves away from zero."""
    return math.floor(seconds * rate + 0.5)


def print_error(message: str) -> None:
    sys.stdout.flush()
    print(f"{PROGRAM}: {message}", file=sys.stderr, flush=True)


def default_output(module: str) -> str:
    """The module's name with .wav, in the current folder."""
    name = Path(module).name
    return str(Path(name if name not in ("", ".", "..") else "render").with_suffix(".wav"))


def _is_same_file(a: str, b: str) -> bool:
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _is_terminal(stream: Any) -> bool:
    try:
        return os.isatty(stream.fileno())
    except (AttributeError, OSError, ValueError):
        return False


# An interrupt, a termination or a hang-up removes the partial file before the program ends as the signal
# would.
_partial_file: Optional[str] = None
_handlers_installed = False


def _remove_and_end(signal_number: int, _frame: Any) -> None:
    if _partial_file is not None:
        try:
            os.remove(_partial_file)
        except OSError:
            pass
    signal.signal(signal_number, signal.SIG_DFL)
    os.kill(os.getpid(), signal_number)


def _remove_on_interrupt(path: Optional[str]) -> None:
    global _partial_file, _handlers_installed
    _partial_file = path
    if _handlers_installed:
        return
    _handlers_installed = True
    for name in ("SIGINT", "SIGTERM", "SIGHUP"):
        number = getattr(signal, name, None)
        # A signal ignored when the program started (nohup) stays ignored.
        if number is not None and signal.getsignal(number) is not signal.SIG_IGN:
            signal.signal(number, _remove_and_end)


class _Output:
    """Where a WAV goes: a file written beside its name and renamed over it once complete; standard output,
    a device or a pipe written straight into."""

    def __init__(self, path: str) -> None:
        self.path, self.partial, self.file = path, "", None  # path "": standard output

    def open(self) -> str:
        """Opens the stream; the one-line reason when it cannot."""
        if not self.path:
            self.file = sys.stdout.buffer
            return ""
        try:
            mode = os.stat(self.path).st_mode
        except OSError:
            mode = 0
        try:
            if stat.S_ISCHR(mode) or stat.S_ISFIFO(mode):
                self.file = open(self.path, "wb")
                return ""
            partial = f"{self.path}.{os.getpid()}.part"
            descriptor = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_BINARY", 0), 0o666)
        except OSError as error:
            return self.cannot_write(error)
        self.partial = partial
        self.file = os.fdopen(descriptor, "wb")
        _remove_on_interrupt(partial)
        return ""

    def commit(self) -> None:
        """Puts the complete WAV in its place (OSError when it cannot, and nothing is left behind)."""
        try:
            if self.file is sys.stdout.buffer:
                self.file.flush()
            else:
                self.file.close()
            if self.partial:
                os.replace(self.partial, self.path)
                self.partial = ""
                _remove_on_interrupt(None)
        finally:
            self.discard()

    def discard(self) -> None:
        if self.file is not None and self.file is not sys.stdout.buffer:
            self.file.close()
        self.file = None
        if self.partial:
            _remove_on_interrupt(None)
            try:
                os.remove(self.partial)
            except OSError:
                pass
            self.partial = ""

    def describe(self) -> str:
        return self.path or "standard output"

    def cannot_write(self, error: OSError) -> str:
        place = f"'{self.path}'" if self.path else "to standard output"
        reason = os.strerror(error.errno) if error.errno else str(error)
        return f"Cannot write {place}: {reason}"


class _Progress:
    """The time rendered so far, rewritten in place on a terminal, at most every tenth of a second."""

    def __init__(self, rate: int) -> None:
        self.rate, self.enabled, self.shown, self.drawn = rate, _is_terminal(sys.stderr), False, 0.0

    def show(self, frames: int) -> None:
        now = time.monotonic()
        if not self.enabled or (self.shown and now - self.drawn < 0.1):
            return
        self.drawn, self.shown = now, True
        sys.stderr.write(f"\rRendering {song_time(frames, self.rate)}")
        sys.stderr.flush()

    def clear(self) -> None:
        if self.shown:
            sys.stderr.write("\r" + " " * 24 + "\r")
            sys.stderr.flush()
            self.shown = False


@dataclass
class _Plan:
    rate: int
    channels: int
    floats: bool
    first: int = 0
    frames: int = 0
    song_ends: bool = False
    loop_chunk: bytes = b""


class _Source:
    """The module: a file, or standard input ("-") read once."""

    def __init__(self, path: str) -> None:
        self.path = path
        self.data: Optional[bytes] = None

    def read(self) -> bool:
        if self.path != "-":
            return True
        try:
            self.data = sys.stdin.buffer.read()
        except OSError:
            return False
        return True

    def open(self, options: Options, mutes: Sequence[int], **changed: int) -> _song.Song:
        song = _song.open(self.data if self.data is not None else self.path, **options.keywords(**changed))
        for channel in mutes:
            song.mute_channel(channel)
        return song


def _report_load_failure(options: Options, source: _Source, error: Error) -> Optional[_song.Song]:
    """The player's line for a failed load and, for a file the full format loads, one that says so; the
    song as the full format loads it, for --info."""
    if isinstance(error, (CannotOpenError, CannotReadError)):
        print(f"Can't open '{source.path}'", file=sys.stderr)
        return None
    if isinstance(error, NoSuchSubsongError):
        print_error(f"the song has no subsong {options.value('subsong')} (see --info)")
        return None
    print(f"Quovel Error: {error.text}", file=sys.stderr)
    loaded = next((text for kind, text in _FULL_FORMAT_LOADS.items() if isinstance(error, kind)), None)
    if options.value("full_format") or loaded is None:
        return None
    try:
        song = source.open(options, options.mutes, full_format=1)
    except Error:
        return None
    print_error(f"--full-format loads this module, {loaded}")
    return song


def _summary(song: _song.Song) -> str:
    return (f"Songname             : {song.name}\nOrdnum               : {song.order_count}\n"
            f"Insnum               : {song.instrument_count}\nSmpnum               : {song.sample_count}\n")


def _line(label: str, value: str) -> str:
    return f"{label:<21}: {value}\n"


def _tracker_version(stored: int) -> str:
    return f"{(stored >> 8) & 0xFF:x}.{stored & 0xFF:02x}"


def _info(song: _song.Song, open_subsong: Callable[[int], Optional[_song.Song]]) -> str:
    """What --info prints after the summary, as tarnel-render prints it."""
    message = song.message.rstrip("\n ")
    text = ""
    if not message:
        text += _line("Message", "(none)")
    for number, line in enumerate(message.split("\n") if message else []):
        text += _line("Message", line) if number == 0 else " " * 23 + line + "\n"
    text += _line("Tracker", f"{_tracker_version(song.created_with)} (compatible with "
                             f"{_tracker_version(song.compatible_with)})")
    text += _line("Patterns", str(song.pattern_count)) + _line("Channels", str(song.channel_count))
    text += "".join(_line(f"Instrument {i + 1}", name) for i, name in enumerate(song.instrument_names))
    text += "".join(_line(f"Sample {i + 1}", name) for i, name in enumerate(song.sample_names))
    text += _line("Subsongs", str(song.subsong_count))
    for k in range(song.subsong_count):
        subsong = open_subsong(k)
        if subsong is None:
            continue
        with subsong:
            rate = subsong.sample_rate
            frames = subsong.duration_frames
            length = "no end" if frames is None else song_time(frames, rate)
            try:
                loop = subsong.loop()
                length += f", loops from {song_time(loop.start, rate)} to {song_time(loop.end, rate)}"
            except Error:
                length += ", no loop"
        text += _line(f"Subsong {k}", length)
    return text


def _through_the_loop(source: _Source, options: Options, song: _song.Song) -> tuple[_song.Song, int]:
    """With --loop-chunk the song renders through its loop's end, with passes beyond those asked for when
    the loop lies after them (each more pass ends later), so that the chunk lies inside the file: the
    song, and the repeats it renders."""
    repeats = options.value("repeats")
    try:
        loop = song.loop()
    except Error:
        return song, repeats
    while song.duration_frames is not None and song.duration_frames < loop.end:
        song.close()
        repeats += 1
        song = source.open(options, options.mutes, repeats=repeats)
    return song, repeats


def _plan(song: _song.Song, options: Options) -> Optional[_Plan]:
    """What is written, or None after the line that refuses a start at or past the song's end."""
    plan = _Plan(song.sample_rate, song.channels, "float" in options.switches)
    most = nearest_frame(options.cap or DEFAULT_CAP_SECONDS, plan.rate)
    duration = song.duration_frames
    plan.first = nearest_frame(options.start, plan.rate)
    if duration is not None and plan.first >= duration:
        print_error(f"--start {song_time(plan.first, plan.rate)} is at or past the song's end: the song lasts "
                    f"{song_time(duration, plan.rate)} ({count(duration)} frames)")
        return None
    left = math.inf if duration is None else duration - plan.first
    plan.song_ends = left <= most
    plan.frames = int(min(left, most))
    if "loop_chunk" in options.switches:
        plan.loop_chunk = _loop_chunk(song, plan)
    return plan


def _loop_chunk(song: _song.Song, plan: _Plan) -> bytes:
    try:
        loop = song.loop()
    except Error:
        print_error('the song does not loop: no "smpl" chunk written')
        return b""
    if loop.start < plan.first or loop.end > plan.first + plan.frames:
        print_error(f"the frames written do not hold the loop ({song_time(loop.start, plan.rate)} to "
                    f"{song_time(loop.end, plan.rate)}): no \"smpl\" chunk written")
        return b""
    return wav.sampler_chunk(plan.rate, loop.start - plan.first, loop.end - plan.first)


def _render_into(song: _song.Song, plan: _Plan, path: str) -> bool:
    """Renders the plan into the WAV at path ("": standard output); False after the line that says why not."""
    output = _Output(path)
    error = output.open()
    if error:
        print_error(error)
        return False
    if plan.first:
        song.seek_frame(plan.first)
    progress = _Progress(plan.rate)
    sys.stdout.flush()
    block = np.empty((BLOCK_FRAMES, plan.channels), np.float32 if plan.floats else np.int16)
    try:
        assert output.file is not None
        writer = wav.Writer(output.file, plan.rate, plan.channels, plan.floats, plan.frames, plan.loop_chunk)
        while writer.written < plan.frames:
            got = song.render_into(block[: min(BLOCK_FRAMES, plan.frames - writer.written)])
            if got == 0:
                break
            writer.append(block[:got])
            progress.show(writer.written)
        progress.clear()
        writer.finish()
        output.commit()
    except OSError as failure:
        progress.clear()
        output.discard()
        print_error(output.cannot_write(failure))
        return False
    return True


def _stem_path(output: str, channel: int) -> str:
    """NAME.chNN.wav beside the output NAME.wav."""
    return str(Path(output).with_suffix("")) + f".ch{channel:02d}.wav"


def _kept_as_it_is(options: Options, path: str) -> bool:
    """A default output that stands already is kept, unless -f; an output named with -o is replaced."""
    if "force" in options.switches or options.output or not os.path.exists(path):
        return False
    print_error(f"'{path}' is there already; name another file with -o, or give -f to replace it")
    return True


def cap_reached_note(loops: int, passes_ended: int, cap: str) -> str:
    if passes_ended == 0:
        return f"stopped at the length cap of {cap}: the song did not come back to a played row before it"
    return f"stopped at the length cap of {cap} after {count(passes_ended)} of the {count(loops)} passes asked for"


def run(options: Options) -> int:
    """Loads the module, renders it and writes the WAV, reporting on the console; the exit status."""
    if options.to_standard_output and _is_terminal(sys.stdout):
        print_error("standard output is a terminal, not a place for a WAV; redirect it or name a file with -o")
        return EXIT_FAILED
    source = _Source(options.module)
    output = "" if options.to_standard_output else options.output or default_output(options.module)
    if output and options.module != "-" and _is_same_file(output, options.module):
        print_error(f"the output '{output}' is the module itself; name another file with -o")
        return EXIT_FAILED
    if "info" not in options.switches and output and _kept_as_it_is(options, output):
        return EXIT_FAILED
    if not source.read():
        print(f"Can't open '{options.module}'", file=sys.stderr)
        return EXIT_FAILED
    failure: Optional[Error] = None
    song: Optional[_song.Song] = None
    try:
        song = source.open(options, options.mutes)
    except Error as error:
        failure = error
    report = sys.stderr if options.to_standard_output else sys.stdout
    if "info" in options.switches:
        shown = song if song is not None else _report_load_failure(options, source, failure)
        if shown is None:
            return EXIT_FAILED
        full = {"full_format": 1} if failure is not None else {}

        def open_subsong(k: int) -> Optional[_song.Song]:
            try:
                return source.open(options, options.mutes, subsong=k, **full)
            except Error:
                return None

        with shown:
            sys.stdout.write(_summary(shown) + _info(shown, open_subsong))
        return EXIT_RENDERED
    if song is None:
        assert failure is not None
        _report_load_failure(options, source, failure)
        return EXIT_FAILED
    repeats = options.value("repeats")
    if "loop_chunk" in options.switches:
        song, repeats = _through_the_loop(source, options, song)
    with song:
        plan = _plan(song, options)
        if plan is None:
            return EXIT_USAGE
        stems = ([c for c in range(song.channel_count) if c not in options.mutes]
                 if "stems" in options.switches else [])
        if any(_kept_as_it_is(options, _stem_path(output, channel)) for channel in stems):
            return EXIT_FAILED
        report.write(_summary(song))
        if not _render_into(song, plan, output):
            return EXIT_FAILED
        passes_ended = song.position().pass_index
    report.write(f"Rendered {song_time(plan.frames, plan.rate)} ({count(plan.frames)} frames) to "
                 f"{output or 'standard output'}\n")
    for channel in stems:
        path = _stem_path(output, channel)
        with source.open(options, [c for c in range(_capi.PATTERN_CHANNELS) if c != channel],
                         repeats=repeats) as stem:
            if not _render_into(stem, plan, path):
                return EXIT_FAILED
        report.write(f"Rendered {song_time(plan.frames, plan.rate)} ({count(plan.frames)} frames) to {path}\n")
    if not plan.song_ends and not options.cap:
        print_error(cap_reached_note(options.value("repeats") + 1, passes_ended,
                                     song_time(DEFAULT_CAP_SECONDS * plan.rate, plan.rate)))
    return EXIT_RENDERED


def main(arguments: Sequence[str] | None = None) -> int:
    table = render_option_table()
    options, error = parse(table, sys.argv[1:] if arguments is None else list(arguments))
    if table.fault:
        error = f"the table of options: {table.fault}"
    if error:
        print(f"{PROGRAM}: {error}\n{usage_line(table, PROGRAM)}\nTry '{PROGRAM} --help' for more information.",
              file=sys.stderr)
        return EXIT_USAGE
    if "help" in options.switches:
        sys.stdout.write(help_text(table, PROGRAM))
        return EXIT_RENDERED
    if "version" in options.switches:
        from . import __version__, library_version
        print(f"{PROGRAM} {__version__}, libtarnel {library_version()}")
        return EXIT_RENDERED
    return run(options)
