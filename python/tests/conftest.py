"""The tests' fixtures."""

from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

from support import RENDER, Wav, read_wav


@pytest.fixture
def tarnel_render(tmp_path: Path):
    """Runs tarnel-render on a module with options, and gives its WAV."""
    def run(module: Path, *options: str) -> Wav:
        output = tmp_path / "tarnel-render.wav"
        subprocess.run([str(RENDER), *options, "-o", str(output), str(module)], check=True, capture_output=True)
        return read_wav(output)

    return run
