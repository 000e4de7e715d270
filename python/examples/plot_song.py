"""Renders a module and saves a picture of it: its waveform over time above its spectrogram, in one PNG.

    python3 plot_song.py song.it song.png [--seconds N]

Needs matplotlib (Debian: python3-matplotlib) beside the tarnel package.
"""

from __future__ import annotations

import argparse
import io

import matplotlib

matplotlib.use("Agg")  # files only: no display needed

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402  (matplotlib's own dependency)

import tarnel  # noqa: E402

# A song that never ends is drawn for this long.
ENDLESS_SECONDS = 60
# The waveform is drawn as the lowest and highest sample of each of this many columns.
WAVE_COLUMNS = 600
# The spectrogram's colours span this many decibels below its loudest.
SPECTRUM_RANGE_DB = 70
# The picture is saved with a palette of this many colours: a third of the file's size, and no change
# to be seen.
PALETTE_COLOURS = 128


def render(module: str, seconds: float | None) -> tuple[np.ndarray, int, str]:
    """The song's frames as floats, its rate and its name."""
    with tarnel.open(module, full_format=True) as song:
        if seconds is None and song.duration_frames is None:
            seconds = ENDLESS_SECONDS
        frames = song.render(None if seconds is None else round(seconds * song.sample_rate), dtype="float32")
        return frames, song.sample_rate, song.name


def draw_waveform(axes: plt.Axes, frames: np.ndarray, rate: int) -> None:
    """Each channel as the band between its lowest and highest sample, column by column."""
    columns = max(1, min(WAVE_COLUMNS, len(frames)))
    per_column = len(frames) // columns
    times = np.arange(columns) * per_column / rate
    for channel, label in zip(range(frames.shape[1]), ("left", "right")):
        samples = frames[: columns * per_column, channel].reshape(columns, per_column)
        axes.fill_between(times, samples.min(axis=1), samples.max(axis=1), linewidth=0, alpha=0.6, label=label)
    loudest = float(np.abs(frames).max(initial=0))
    axes.set(ylabel="amplitude", ylim=(-1.1 * loudest - 1e-3, 1.1 * loudest + 1e-3))
    axes.legend(loc="upper right")


def draw_spectrogram(axes: plt.Axes, frames: np.ndarray, rate: int) -> None:
    power, _, _, image = axes.specgram(frames.mean(axis=1), NFFT=2048, Fs=rate, noverlap=1024, cmap="magma")
    loudest = 10 * np.log10(max(power.max(), 1e-30))
    image.set_clim(loudest - SPECTRUM_RANGE_DB, loudest)
    axes.set(xlabel="seconds", ylabel="Hz", ylim=(0, min(rate / 2, 5000)))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("module")
    parser.add_argument("picture", help="the PNG file to write")
    parser.add_argument("--seconds", type=float, help="draw at most this many seconds (default: the whole song)")
    options = parser.parse_args()
    frames, rate, name = render(options.module, options.seconds)
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(8, 4.5), sharex=True, constrained_layout=True)
    top.set_title(name or options.module)
    draw_waveform(top, frames, rate)
    draw_spectrogram(bottom, frames, rate)
    drawn = io.BytesIO()
    figure.savefig(drawn, format="png", dpi=72)
    Image.open(drawn).convert("RGB").quantize(PALETTE_COLOURS).save(options.picture, optimize=True)


if __name__ == "__main__":
    main()
