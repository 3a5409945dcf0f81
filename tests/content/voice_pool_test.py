#!/usr/bin/env python3
"""Voices made in the pool: the normal voices first, the slow ones fitted to
them in a later pass, and the same files from the same sources on two
builds with empty caches (the slow voices were dithered with a random seed).

Usage: voice_pool_test.py [unittest args]
"""

import io
import os
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import _voice_pool as pool  # noqa: E402
import lessons  # noqa: E402

# Three synthesized voices and one teacher's recording (always stretched by
# sox's tempo effect for its slow voice).
ITEMS = [("v_1", "بَ", "ar", ()), ("v_2", "بُ", "ar", ()), ("v_3", "अलिफ़", "hi", ()),
         ("v_4", "تَ", "ar", ("p07/01",))]


class VoicePool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.src = os.path.join(self.dir.name, "content")
        rec = os.path.join(self.src, "recordings", "p07", "01.wav")
        os.makedirs(os.path.dirname(rec))
        subprocess.run(["sox", "-n", "-r", "44100", "-b", "24", rec, "synth", "0.8", "sine",
                        "300-500", "vol", "0.5"], check=True)

    def build(self, name):
        """A build of ITEMS and the recording with their slow voices, in
        passes as the content build runs; returns (passes, log, cache)."""
        cache = os.path.join(self.dir.name, name, "cache")
        ctx = types.SimpleNamespace(src=self.src, out=os.path.join(self.dir.name, name, "out"),
                                    voice_cache=cache)
        log = io.StringIO()
        ctx.voice_plan = plan = pool.VoicePlan(jobs=3, out=log)
        passes, lengths = [], {}

        def one_pass():
            made = []
            lengths.clear()  # the last pass's are the build's
            for key, text, voice, names in ITEMS:
                f, ms = lessons.make_voice(ctx, key, text, voice, names=names)
                sf, sms = lessons.slow_voice(ctx, key, text, voice, ms, 10000, names=names)
                made.append((f, ms, sf, sms))
            passes.append(len(plan.pending))
            lengths.update({f: ms for f, ms, _, _ in made})
            lengths.update({sf: sms for _, _, sf, sms in made})

        pool.build_in_passes(one_pass, plan)
        return passes, log.getvalue(), cache, lengths

    def test_two_builds_make_the_same_files_in_passes(self):
        passes, log, cache_a, lengths = self.build("a")
        # normal voices, then the slow ones fitted to them, then the build
        self.assertEqual(passes, [4, 4, 0])
        self.assertIn("making 4 voices on 3 core(s)", log)
        self.assertTrue(all(ms > 200 for ms in lengths.values()), lengths)
        _, _, cache_b, _ = self.build("b")
        files = sorted(f for f in os.listdir(cache_a) if not f.startswith("."))
        self.assertEqual(len([f for f in files if f.endswith(".opus")]), 8)
        self.assertEqual(files, sorted(f for f in os.listdir(cache_b) if not f.startswith(".")))
        for f in files:
            with open(os.path.join(cache_a, f), "rb") as a, open(os.path.join(cache_b, f),
                                                                 "rb") as b:
                self.assertEqual(a.read(), b.read(), f"{f} differs between two builds")

    def test_a_failing_voice_stops_the_build_with_its_message(self):
        plan = pool.VoicePlan(jobs=2, out=io.StringIO())

        def fail():
            raise SystemExit("espeak-ng speaking 'x' failed: no voice")

        def one_pass():
            plan.defer("/nowhere/a.opus", fail, "a.opus")
            plan.defer("/nowhere/b.opus", lambda: None, "b.opus")

        with self.assertRaises(SystemExit) as raised:
            pool.build_in_passes(one_pass, plan)
        self.assertIn("no voice", str(raised.exception))

    def test_a_log_gets_a_line_every_tenth(self):
        log = io.StringIO()
        plan = pool.VoicePlan(jobs=4, out=log)
        for k in range(200):
            plan.defer(f"/nowhere/{k}.opus", lambda: None, f"{k}.opus")
        plan.run()
        lines = log.getvalue().splitlines()
        self.assertEqual(lines[0], "making 200 voices on 4 core(s)")
        self.assertLessEqual(len(lines), 12)
        self.assertRegex(lines[-1], r"^voices 200/200, \d+ s$")


if __name__ == "__main__":
    unittest.main()
