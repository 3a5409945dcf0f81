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

    def test_the_build_takes_what_the_checker_counts_and_refuses_it_by_name(self):
        src = os.path.join(self.tmp, "content")
        rec = os.path.join(src, "recordings", "p07")
        ctx = types.SimpleNamespace(src=src, out=os.path.join(self.tmp, "out"),
                                    voice_cache=os.path.join(self.tmp, "cache"))
        tone(os.path.join(rec, "01.WAV"), 0.5)
        self.assertEqual(lessons.find_recording(ctx, ("p07/01",)), os.path.join(rec, "01.WAV"))
        # Silent, sample-less, far too long, corrupt behind its header, a FIFO:
        # each names the file and why, before ffmpeg's levelling meets it.
        silent = os.path.join(rec, "02.wav")
        subprocess.run(["sox", "-n", "-b", "16", silent, "trim", "0", "1"], check=True)
        empty = os.path.join(rec, "03.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", empty, "trim", "0", "0"],
                       check=True)
        long = os.path.join(rec, "04.flac")
        tone(long, 61)
        broken = os.path.join(rec, "05.wav")
        tone(broken, 1)
        with open(broken, "r+b") as f:  # a good header over a body cut short
            f.truncate(1000)
        fifo = os.path.join(rec, "06.wav")
        os.mkfifo(fifo)
        for path, why in ((silent, "is silent"), (empty, "holds no samples"),
                          (long, "lasts 61 s; one item's recording may last at most 60 s"),
                          (fifo, "is not a regular file"),
                          (broken, "is cut short: its header promises 1.00 s, it decodes to")):
            with self.subTest(why=why):
                name = "p07/" + os.path.splitext(os.path.basename(path))[0]
                with self.assertRaises(SystemExit) as raised:
                    lessons.make_voice(ctx, "mc_ch2_1_3", "بَ", "ar", names=(name,))
                self.assertTrue(str(raised.exception).startswith(f"{path}: {why}"),
                                str(raised.exception))

    def test_the_listing_and_its_problems(self):
        content = os.path.join(self.tmp, "content")
        os.makedirs(content)
        os.symlink(os.path.join(ROOT, "content", "lessons"), os.path.join(content, "lessons"))
        rec = os.path.join(content, "recordings")
        tone(os.path.join(rec, "p07", "03.wav"), 0.5, "-b", "24")
        tone(os.path.join(rec, "p07", "05.WAV"), 0.5)  # counted, and taken by the build
        subprocess.run(["sox", "-n", "-b", "16", os.path.join(rec, "p07", "01.wav"), "trim", "0",
                        "1"], check=True)  # silent
        tone(os.path.join(rec, "alphabet", "02.ogg"), 90)
        os.mkfifo(os.path.join(rec, "p07", "02.wav"))  # must not hang the listing
        tone(os.path.join(rec, "p07", "99.wav"), 0.5)
        tone(os.path.join(rec, "p40", "01.flac"), 0.5)  # no such page
        tone(os.path.join(rec, "alphabet", "01.wav"), 30)  # far longer than its segment
        with open(os.path.join(rec, "p07", "04.wav"), "wb") as f:
            f.write(b"RIFF\x00\x00not a sound")
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "recordings.py"),
                               "--content", content, "--library", LIBRARY],
                              capture_output=True, text=True, timeout=120)
        out = done.stdout
        self.assertEqual(done.returncode, 1, out + done.stderr)
        self.assertIn("p07: recorded 01 02 03 04 05; synthesized 06 ", out)
        self.assertIn("p07/99.wav: names no item (p07 has", out)
        self.assertIn("p40/01.flac: names no item", out)
        self.assertIn("p07/04.wav: sox cannot read it", out)
        self.assertIn("p07/01.wav: is silent", out)
        self.assertIn("p07/02.wav: is not a regular file", out)
        self.assertIn("alphabet/02.ogg: lasts 90 s; one item's recording may last at most 60 s",
                      out)
        self.assertRegex(out, r"alphabet/01.wav: 30.00 s, longer than its segment \(\d")
        self.assertIn("9 recording(s), 7 problem(s)", out)


if __name__ == "__main__":
    if "--library" in sys.argv:
        i = sys.argv.index("--library")
        LIBRARY = sys.argv[i + 1]
        del sys.argv[i:i + 2]
    unittest.main()
