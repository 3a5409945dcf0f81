#!/usr/bin/env python3
"""Teachers' recordings: any bit depth sox reads becomes a voice (no Python
wave reader in the way), a recording is found by page and item, and
scripts/recordings lists what is recorded and names every problem.

Usage: recordings_test.py --library BUILD/content [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIBRARY = None  # set from the command line
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import lessons  # noqa: E402


def tone(path, seconds, *fmt):
    """A short tone written by sox in the given format options."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", *fmt, path, "synth", str(seconds), "sine", "440", "vol", "0.5"],
                   check=True, capture_output=True)


class Recordings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="recordings-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_any_bit_depth_becomes_a_voice_found_by_page_and_item(self):
        src = os.path.join(self.tmp, "content")
        ctx = types.SimpleNamespace(src=src, out=os.path.join(self.tmp, "out"),
                                    voice_cache=os.path.join(self.tmp, "cache"))
        cases = [("16-bit", ["-b", "16"]), ("24-bit", ["-b", "24"]),
                 ("32-bit float", ["-b", "32", "-e", "floating-point"]),
                 ("8 kHz 8-bit", ["-r", "8000", "-b", "8"])]
        for i, (name, fmt) in enumerate(cases):
            with self.subTest(format=name):
                tone(os.path.join(src, "recordings", "p07", f"{i + 1:02d}.wav"), 0.8, *fmt)
                f, ms = lessons.make_voice(ctx, f"clip_{i + 1}", "بَ", "ar",
                                           names=(f"p07/{i + 1:02d}",))
                self.assertTrue(os.path.isfile(os.path.join(ctx.out, f)))
                self.assertGreater(ms, 600)
                self.assertLess(ms, 1000)
        # An internal name still works, the page's name wins over it.
        self.assertEqual(lessons.find_recording(ctx, ("p07/01", "clip_9")),
                         os.path.join(src, "recordings", "p07", "01.wav"))
        self.assertIsNone(lessons.find_recording(ctx, ("p08/01",)))

    def test_the_listing_and_its_problems(self):
        content = os.path.join(self.tmp, "content")
        os.makedirs(content)
        os.symlink(os.path.join(ROOT, "content", "lessons"), os.path.join(content, "lessons"))
        rec = os.path.join(content, "recordings")
        tone(os.path.join(rec, "p07", "03.wav"), 0.5, "-b", "24")
        tone(os.path.join(rec, "p07", "99.wav"), 0.5)
        tone(os.path.join(rec, "p40", "01.flac"), 0.5)  # no such page
        tone(os.path.join(rec, "alphabet", "01.wav"), 30)  # far longer than its segment
        with open(os.path.join(rec, "p07", "04.wav"), "wb") as f:
            f.write(b"RIFF\x00\x00not a sound")
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "recordings.py"),
                               "--content", content, "--library", LIBRARY],
                              capture_output=True, text=True)
        out = done.stdout
        self.assertEqual(done.returncode, 1, out + done.stderr)
        self.assertIn("p07: recorded 03 04; synthesized 01 02 05", out)
        self.assertIn("p07/99.wav: names no item (p07 has", out)
        self.assertIn("p40/01.flac: names no item", out)
        self.assertIn("p07/04.wav: sox cannot read it", out)
        self.assertRegex(out, r"alphabet/01.wav: 30.00 s, longer than its segment \(\d")
        self.assertIn("5 recording(s), 4 problem(s)", out)


if __name__ == "__main__":
    if "--library" in sys.argv:
        i = sys.argv.index("--library")
        LIBRARY = sys.argv[i + 1]
        del sys.argv[i:i + 2]
    unittest.main()
