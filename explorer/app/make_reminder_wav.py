"""Writes the reminder's alarm, a short two-note chime, as a 16-bit mono WAV file:
make_reminder_wav.py <path>. Made at build time, so the program ships a sound of its own."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
# (frequency in Hz, start in seconds): a falling third, struck twice.
NOTES = [(1318.5, 0.00), (1046.5, 0.18), (1318.5, 0.55), (1046.5, 0.73)]
LENGTH = 1.4
DECAY = 6.0
VOLUME = 0.35


def sample(t):
    value = 0.0
    for frequency, start in NOTES:
        if t >= start:
            age = t - start
            # A short attack keeps the note from clicking; the decay makes it ring like a bell.
            envelope = min(1.0, age / 0.005) * math.exp(-DECAY * age)
            value += envelope * (math.sin(2 * math.pi * frequency * age)
                                 + 0.3 * math.sin(4 * math.pi * frequency * age))
    return max(-1.0, min(1.0, VOLUME * value))


def main():
    path = Path(sys.argv[1])
    path.parent.mkdir(parents=True, exist_ok=True)
    frames = b"".join(struct.pack("<h", int(32767 * sample(i / RATE))) for i in range(int(LENGTH * RATE)))
    with wave.open(str(path), "wb") as output:
        output.setnchannels(1)
        output.setsampwidth(2)
        output.setframerate(RATE)
        output.writeframes(frames)


if __name__ == "__main__":
    main()
