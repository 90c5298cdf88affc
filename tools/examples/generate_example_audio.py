#!/usr/bin/env python3
"""Writes the README's example input: one bar of drums at 120 BPM, synthesised (kick, snare and
closed hats), mono 16-bit WAV at 44.1 kHz, 2 seconds.

    generate_example_audio.py [FILE]           write resources/examples/drums.wav (or FILE)
    generate_example_audio.py --check [FILE]   exit 1 when the committed file differs from what
                                               this script writes now

The noise comes from a fixed linear congruential generator, so the file is the same on every run.
"""

import argparse
import io
import math
import pathlib
import struct
import sys
import wave

RATE = 44100
SECONDS = 2.0
SIXTEENTH = 0.125  # seconds at 120 BPM

DEFAULT_OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "examples" / "drums.wav"

# Sixteenth-note steps of the bar.
KICKS = (0, 6, 8, 11)
SNARES = (4, 12)
HATS = tuple(range(0, 16, 2))


class Noise:
    """White noise in -1..1 from a 32-bit linear congruential generator."""

    def __init__(self, seed):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def kick(t):
    # A sine falling from 110 Hz to 45 Hz; its phase is the integral of that frequency.
    phase = 2.0 * math.pi * (45.0 * t + 65.0 * 0.03 * (1.0 - math.exp(-t / 0.03)))
    return 0.9 * math.sin(phase) * math.exp(-t / 0.18)


def snare(t, noise):
    tone = math.sin(2.0 * math.pi * 185.0 * t) * math.exp(-t / 0.06)
    return 0.35 * tone + 0.45 * noise() * math.exp(-t / 0.09)


def hat(t, noise, previous):
    # The difference of two noise samples: white noise tilted towards the top.
    sample = noise()
    return 0.25 * (sample - previous) * math.exp(-t / 0.025), sample


def render():
    length = int(RATE * SECONDS)
    samples = [0.0] * length
    noise = Noise(20231214)

    def add(steps, voice, seconds):
        for step in steps:
            start = int(round(step * SIXTEENTH * RATE))
            state = {"previous": 0.0}
            for i in range(min(int(seconds * RATE), length - start)):
                samples[start + i] += voice(i / RATE, state)

    add(KICKS, lambda t, state: kick(t), 0.6)
    add(SNARES, lambda t, state: snare(t, noise), 0.4)

    def closed_hat(t, state):
        value, state["previous"] = hat(t, noise, state["previous"])
        return value

    add(HATS, closed_hat, 0.12)

    # About -3 dBFS at the loudest hit, where the kick and a hat meet.
    peak = max(abs(s) for s in samples)
    samples = [s * 0.7 / peak for s in samples]

    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as output:
        output.setnchannels(1)
        output.setsampwidth(2)
        output.setframerate(RATE)
        output.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples))
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare with the committed file instead of writing it")
    parser.add_argument("file", nargs="?", type=pathlib.Path, default=DEFAULT_OUTPUT)
    arguments = parser.parse_args()

    audio = render()
    if arguments.check:
        if not arguments.file.is_file() or arguments.file.read_bytes() != audio:
            print(f"{arguments.file} is not what {pathlib.Path(__file__).name} writes now", file=sys.stderr)
            return 1
        return 0

    arguments.file.parent.mkdir(parents=True, exist_ok=True)
    arguments.file.write_bytes(audio)
    return 0


if __name__ == "__main__":
    sys.exit(main())
