#!/usr/bin/env python3
"""The slow voices: a teacher's recording stretched to a third longer with its
pitch kept; fitted to a segment with less room, never shorter than the voice.

Usage: slow_voice_test.py [unittest args]
"""

import os
import re
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import _reading as reading  # noqa: E402


class Failed(Exception):
    pass


def rough_frequency(wav):
    r = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True)
    return float(re.search(r"Rough\s+frequency:\s+(\d+)", r.stderr).group(1))


class SlowVoice(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.ctx = types.SimpleNamespace(out=os.path.join(self.dir.name, "out"),
                                         voice_cache=os.path.join(self.dir.name, "cache"))
        # a teacher's recording: 1.2 s of a steady 440 Hz tone
        self.recording = os.path.join(self.dir.name, "zabar_snd_3.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", self.recording, "synth", "1.2",
                        "sine", "440"], check=True)

    def slow(self, room_ms):
        return reading.make_slow_voice(self.ctx, "zabar_snd_3", "", "ar", 110, 1200.0, room_ms,
                                       self.recording, Failed)

    def test_recording_is_stretched_with_its_pitch_kept(self):
        f, ms = self.slow(10000)
        self.assertAlmostEqual(ms, 1200 / reading.SLOW, delta=40)
        wav = os.path.join(self.dir.name, "slow.wav")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-i", os.path.join(self.ctx.out, f), wav],
                       check=True)
        self.assertAlmostEqual(rough_frequency(wav), 440, delta=25)

    def test_fitted_to_the_room_and_never_faster_than_the_voice(self):
        for room, expected in ((1300, 1300), (500, 1200)):
            with self.subTest(room=room):
                _, ms = self.slow(room)
                self.assertAlmostEqual(ms, expected, delta=40)


if __name__ == "__main__":
    unittest.main()
