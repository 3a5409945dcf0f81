#!/usr/bin/env python3
"""The voices' loudness: a short voice whose gain would push its peak over
the ceiling still reaches the target (loudnorm's dynamic fallback left such
voices some 20 LU quieter), a cached voice levelled off the target is made
again under a new name, and the build check names a quiet voice and a slow
voice that is hardly slower.

Usage: voice_levels_test.py [unittest args]
"""

import json
import os
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import _levels as levels  # noqa: E402
import lessons  # noqa: E402


def speak(path, text, voice="hi", rate=105):
    raw = path + ".raw.wav"
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(rate), "-w", raw, "--", text], check=True)
    subprocess.run(["sox", raw, path, "silence", "1", "0.02", "0.2%", "reverse", "silence", "1",
                    "0.02", "0.2%", "reverse", "pad", "0.02", "0.05"], check=True)
    os.remove(raw)


class Levels(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.tmp = self.dir.name

    def test_short_peaky_voices_reach_the_target(self):
        # the page-8 voice that came out 21 LU quiet, and a voice levelled linearly
        for text in ("मीम, अलिफ़", "बे"):
            with self.subTest(text=text):
                wav = os.path.join(self.tmp, "v.wav")
                speak(wav, text)
                reported = levels.level(wav, "v")
                self.assertTrue(levels.on_target(levels.measure(wav)), levels.measure(wav))
                self.assertAlmostEqual(reported, levels.measure(wav), delta=0.5)

    def test_a_cached_voice_off_target_is_made_again_under_a_new_name(self):
        ctx = types.SimpleNamespace(src=self.tmp, out=os.path.join(self.tmp, "out"),
                                    voice_cache=os.path.join(self.tmp, "cache"))
        first, _ = lessons.make_voice(ctx, "DAL_JAAL_RAA_SND_19", "मीम, अलिफ़", "hi", 105)
        cached = os.path.join(ctx.voice_cache, os.path.basename(first))
        self.assertTrue(levels.on_target(levels.kept_level(cached)))
        # as the old levelling left it: 21 LU quiet, with no figure kept
        quiet = cached + ".quiet.wav"
        subprocess.run(["ffmpeg", "-loglevel", "error", "-i", cached, "-af", "volume=-21dB",
                        quiet], check=True)
        subprocess.run(["opusenc", "--quiet", quiet, cached], check=True)
        os.remove(cached + ".lufs")
        again, _ = lessons.make_voice(ctx, "DAL_JAAL_RAA_SND_19", "मीम, अलिफ़", "hi", 105)
        self.assertNotEqual(again, first)
        self.assertTrue(levels.on_target(levels.measure(os.path.join(ctx.out, again))))
        # the old one's figure is kept: the next build decides without measuring
        self.assertFalse(levels.on_target(levels.kept_level(cached)))

    def test_the_check_names_quiet_voices_and_slow_voices_hardly_slower(self):
        voices = os.path.join(self.tmp, "voices")
        os.makedirs(voices)
        for name, gain in (("good", 0), ("quiet", -21)):
            wav = os.path.join(voices, name + ".wav")
            speak(wav, "बे")
            levels.level(wav, name)
            if gain:
                subprocess.run(["sox", wav, wav + ".t.wav", "vol", f"{gain}", "dB"], check=True)
                os.replace(wav + ".t.wav", wav)
        lib = {"symbols": {
            "v_a_1": {"kind": "sound", "file": "voices/good.wav", "duration": 600},
            "v_a_1_slow": {"kind": "sound", "file": "voices/good.wav", "duration": 800},
            "v_a_2": {"kind": "sound", "file": "voices/quiet.wav", "duration": 600},
            "v_a_2_slow": {"kind": "sound", "file": "voices/good.wav", "duration": 617},
        }}
        path = os.path.join(self.tmp, "app.json")
        with open(path, "w") as f:
            json.dump(lib, f)
        problems = levels.check_voices(path, lib)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("sound 'v_a_2' (voices/quiet.wav): loudness -4", problems[0])
        self.assertIn("LU from the target -20 LUFS", problems[0])
        self.assertIn("sound 'v_a_2_slow' (voices/good.wav): 617 ms, 1.03 times its voice "
                      "'v_a_2' (600 ms)", problems[1])


if __name__ == "__main__":
    unittest.main()
