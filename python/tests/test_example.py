"""The example draws a song's picture: one PNG of its waveform above its spectrogram."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

import pytest

from support import song

EXAMPLE = Path(__file__).resolve().parents[1] / "examples" / "plot_song.py"


@pytest.mark.parametrize("arguments", [["tune.it"], ["endless.it", "--seconds", "0.5"]], ids=["tune", "endless"])
def test_the_example_saves_a_picture(arguments: list[str], tmp_path: Path) -> None:
    pytest.importorskip("matplotlib", reason="matplotlib is not installed (Debian: python3-matplotlib)")
    from PIL import Image

    picture = tmp_path / "song.png"
    module, *options = arguments
    subprocess.run([sys.executable, str(EXAMPLE), str(song(module)), str(picture), *options], check=True)
    with Image.open(picture) as image:
        assert (image.format, image.size, image.mode) == ("PNG", (576, 324), "P")
        assert len(image.getcolors()) > 16  # drawn, not blank
