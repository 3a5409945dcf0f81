#!/usr/bin/env python3
"""Several builds making the same voice into one cache at the same moment all
get the whole voice, and leave nothing half-made behind (as when two build
folders of one checkout are built at once).

Usage: voice_cache_test.py [unittest args]
"""

import multiprocessing
import os
import shutil
import sys
import tempfile
import types
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import lessons  # noqa: E402

BUILDS = 6


def build(args):
    cache, out = args
    ctx = types.SimpleNamespace(out=out, voice_cache=cache, src=os.path.join(ROOT, "content"))
    try:
        return lessons.make_voice(ctx, "cache_probe", "بَ", "ar")
    except BaseException as e:  # ContentError is a SystemExit, which a pool would not survive
        return ("failed", f"{type(e).__name__}: {e}")


class SharedCache(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="voice-cache-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_builds_at_once_share_one_voice(self):
        cache = os.path.join(self.tmp, "cache")
        outs = [os.path.join(self.tmp, f"build{i}") for i in range(BUILDS)]
        with multiprocessing.Pool(BUILDS) as pool:
            results = pool.map(build, [(cache, out) for out in outs])
        self.assertEqual(len(set(results)), 1, results)
        name, ms = results[0]
        self.assertGreater(ms, 0)
        with open(os.path.join(cache, os.path.basename(name)), "rb") as f:
            made = f.read()
        self.assertTrue(made.startswith(b"OggS"))
        for out in outs:
            with open(os.path.join(out, name), "rb") as f:
                self.assertEqual(f.read(), made, out)
            self.assertEqual(os.listdir(os.path.join(out, "voices")), [os.path.basename(name)])
        # the voice, its length and its loudness, and no scratch file left behind
        self.assertEqual(sorted(os.listdir(cache)),
                         sorted(os.path.basename(name) + ext for ext in ("", ".ms", ".lufs")))


if __name__ == "__main__":
    unittest.main()
