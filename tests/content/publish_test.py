#!/usr/bin/env python3
"""scripts/publish's folder: precompressed twins equal to their files, the
page's own policy in the headers file, long caching only for hashed names,
and the HTTPS server giving the same headers and the twins.

Usage: publish_test.py [unittest args]
"""

import gzip
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
from pathlib import Path

try:
    import brotli  # noqa: F401
except ImportError:  # Debian's python3-brotli belongs to the system's Python
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "tools"))
import publish  # noqa: E402

POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'"


def site(folder, policy=POLICY):
    """A small built site: the page, its worker, a script, a hashed voice."""
    (folder / "content" / "voices").mkdir(parents=True)
    (folder / "index.html").write_text(
        f'<!doctype html><meta http-equiv="Content-Security-Policy" content="{policy}">'
        '<script src="host.js"></script>' + "<p>x</p>" * 200)
    (folder / "sw.js").write_text("self.addEventListener('fetch', () => {});\n" * 20)
    (folder / "host.js").write_text("console.log('host');\n" * 50)
    (folder / "content" / "voices" / "v_1_0123456789ab.opus").write_bytes(b"OggS" + bytes(500))


class Publish(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="publish-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.site = self.tmp / "site"
        site(self.site)
        self.out = self.tmp / "out"

    def test_twins_headers_and_cache_rules(self):
        publish.publish(self.site, self.out)
        for rel in ("index.html", "sw.js", "host.js"):
            data = (self.site / rel).read_bytes()
            self.assertEqual(gzip.decompress((self.out / (rel + ".gz")).read_bytes()), data)
            self.assertEqual(publish.need_brotli().decompress(
                (self.out / (rel + ".br")).read_bytes()), data)
        self.assertFalse((self.out / "content/voices/v_1_0123456789ab.opus.gz").exists())
        headers = (self.out / "_headers").read_text()
        self.assertIn(f"/*\n  Content-Security-Policy: {POLICY}; frame-ancestors 'none'\n",
                      headers)
        cache = json.loads((self.out / "headers.json").read_text())["cache"]
        self.assertEqual(cache["content/voices/v_1_0123456789ab.opus"], publish.LONG)
        self.assertEqual({cache["index.html"], cache["sw.js"], cache["host.js"]}, {"no-cache"})
        self.assertIn("/content/voices/*\n  Cache-Control: public, max-age=31536000, immutable",
                      headers)
        # Two publications of one site are the same files.
        first = {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()}
        publish.publish(self.site, self.out)
        self.assertEqual(first, {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()})

    def test_refusals(self):
        cases = []
        evil = self.tmp / "evil"
        site(evil, "default-src 'self'; script-src 'self' 'unsafe-eval'")
        cases.append((evil, self.tmp / "o1", "allows eval"))
        linked = self.tmp / "linked"
        site(linked)
        os.symlink("/etc/hostname", linked / "content" / "x.txt")
        cases.append((linked, self.tmp / "o2", "a link"))
        foreign = self.tmp / "home"
        foreign.mkdir()
        (foreign / "notes.txt").write_text("mine")
        cases.append((self.site, foreign, "not empty and holds no earlier publication"))
        for src, out, why in cases:
            with self.subTest(why=why):
                with self.assertRaises(SystemExit) as raised:
                    publish.publish(src, out)
                self.assertIn(why, str(raised.exception))
        self.assertEqual((foreign / "notes.txt").read_text(), "mine")

    @unittest.skipIf(shutil.which("openssl") is None, "openssl is missing")
    def test_served_over_https_with_the_headers_and_twins(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        server = subprocess.Popen(
            [sys.executable, str(ROOT / "tools" / "publish.py"), "--site", str(self.site),
             "--out", str(self.out), "--serve", "--host", "127.0.0.1", "--port", str(port),
             "--cert-dir", str(self.tmp / "cert")], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(server.wait)
        self.addCleanup(server.terminate)
        context = ssl.create_default_context(cafile=None)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        request = urllib.request.Request(f"https://127.0.0.1:{port}/",
                                         headers={"Accept-Encoding": "br"})
        for _ in range(100):
            try:
                with urllib.request.urlopen(request, context=context, timeout=5) as r:
                    body, head = r.read(), r.headers
                break
            except OSError:
                time.sleep(0.1)
        else:
            self.fail("the server did not answer")
        self.assertEqual(head["Content-Encoding"], "br")
        self.assertEqual(head["Cache-Control"], "no-cache")
        self.assertTrue(head["Content-Security-Policy"].startswith(POLICY))
        self.assertEqual(publish.need_brotli().decompress(body),
                         (self.site / "index.html").read_bytes())


if __name__ == "__main__":
    unittest.main()
