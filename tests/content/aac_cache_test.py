#!/usr/bin/env python3
"""Sites packaged at once (the book and the children's book) convert the
same voice into one AAC cache: each gets the whole file, and nothing
half-made is left behind.

Usage: aac_cache_test.py [unittest args]
"""

import importlib.util
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # leave no caches in the source tree
found = importlib.util.spec_from_file_location(
    "package_site", ROOT / "src" / "web_player" / "package_site.py")
package_site = importlib.util.module_from_spec(found)
found.loader.exec_module(package_site)

SITES = 6


def convert(job):
    src, dst = job
    return package_site.to_aac(Path(src), Path(dst))


class SharedAacCache(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="aac-cache-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_sites_at_once_share_one_file(self):
        src = os.path.join(self.tmp, "voice.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=0.4", src], check=True)
        cache = os.path.join(self.tmp, "cache")
        dst = os.path.join(cache, "voice.m4a")
        with multiprocessing.Pool(SITES) as pool:
            errors = pool.map(convert, [(src, dst)] * SITES)
        self.assertEqual(errors, [None] * SITES)
        self.assertEqual(os.listdir(cache), ["voice.m4a"])
        with open(dst, "rb") as f:
            self.assertEqual(f.read(8)[4:], b"ftyp")


if __name__ == "__main__":
    unittest.main()
