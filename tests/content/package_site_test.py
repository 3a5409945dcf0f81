#!/usr/bin/env python3
"""The site packager takes regular files only from inside the content folder:
a symbolic link (to a file outside, or a folder) or a FIFO is refused by
name, never copied into the site or its offline list. The voices only a
sound variant plays (the slow ones) are listed apart from the others.

Usage: package_site_test.py [unittest args]
"""

import importlib.util
import os
import shutil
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


class ContentFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="site-content-"))
        self.content = self.tmp / "content"
        (self.content / "art").mkdir(parents=True)
        (self.content / "art" / "a.svg").write_text("<svg/>")
        (self.content / "app.json").write_text("{}")
        (self.content / "CMakeFiles").mkdir()
        (self.content / "CMakeFiles" / "rules.ninja").write_text("")
        self.secret = self.tmp / "secret.txt"
        self.secret.write_text("not for the site")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_regular_files_are_listed_and_build_files_left_out(self):
        rels = [rel.as_posix() for _, rel in package_site.content_files(self.content)]
        self.assertEqual(rels, ["app.json", "art/a.svg"])

    def test_what_is_not_a_regular_file_is_refused_by_name(self):
        cases = [
            ("a link to a file outside", "art/passwd.svg",
             lambda p: p.symlink_to(self.secret), "a symbolic link"),
            ("a link to a file inside", "art/b.svg",
             lambda p: p.symlink_to(self.content / "art" / "a.svg"), "a symbolic link"),
            ("a link to a folder", "voices",
             lambda p: p.symlink_to(self.tmp, target_is_directory=True), "a symbolic link"),
            ("a FIFO", "art/pipe.svg", lambda p: os.mkfifo(p), "not a regular file"),
        ]
        for what, rel, make, why in cases:
            with self.subTest(what):
                path = self.content / rel
                make(path)
                try:
                    with self.assertRaises(package_site.SiteError) as e:
                        package_site.content_files(self.content)
                    self.assertIn(str(path), str(e.exception))
                    self.assertIn(why, str(e.exception))
                finally:
                    path.unlink()


class VariantFiles(unittest.TestCase):
    def test_only_files_a_variant_alone_plays_are_set_apart(self):
        sound = lambda f: {"kind": "sound", "file": f}  # noqa: E731
        symbols = {
            "v_a": sound("voices/a.opus"),
            "v_a_slow": sound("voices/a_slow.opus"),  # beside v_a: a variant
            "v_b_slow": sound("voices/b_slow.opus"),  # no v_b: a sound of its own
            "v_c": sound("voices/c.opus"),
            "v_c_1": sound("voices/c_1.opus"),  # not a variant's name
            "v_d": sound("voices/d.opus"),
            "v_d_slow": sound("voices/shared.opus"),
            "v_e": sound("voices/shared.opus"),  # played by a sound of its own too
            "t_x_slow": {"kind": "text", "file": "voices/t.opus"},
            "v_bad": "not a record",
        }
        self.assertEqual(package_site.variant_files(symbols), {"voices/a_slow.opus"})


class FirstPicture(unittest.TestCase):
    def test_what_the_root_shows_before_its_first_label_is_preloaded(self):
        text = lambda face, t, bold=False: {"kind": "text", "face": face, "text": t, "bold": bold}  # noqa: E731
        symbols = {
            "Root": {"kind": "clip", "labels": {"title": 2, "main": 12}, "children": [
                {"symbol": "art_bg", "from": 2, "to": 2},
                {"symbol": "t_title", "from": 2, "to": 2},
                {"symbol": "Button", "from": 2, "to": 2},
                {"symbol": "Hidden", "from": 2, "to": 2, "visible": False},
                {"symbol": "art_bar", "from": 12, "to": 12},  # after the title
                {"symbol": "t_status", "from": 1, "to": 12},  # empty: draws nothing
                {"symbol": "missing", "from": 1},
            ]},
            "art_bg": {"kind": "art", "svg": "art/bg.svg"},
            "art_bar": {"kind": "art", "svg": "art/bar.svg"},
            "art_play": {"kind": "art", "svg": "art/play.svg"},
            "t_title": text("hindi", "भाग 1 Part", bold=True),
            "t_status": text("latin", ""),
            "Button": {"kind": "clip", "children": [
                {"symbol": "art_play"}, {"symbol": "t_label"},
                {"symbol": "t_later", "from": 2, "to": 2}]},
            "t_label": text("arabic", "هَيَّا"),
            "t_later": text("latin", "later", bold=True),
            "Hidden": {"kind": "clip", "children": [{"symbol": "t_hidden"}]},
            "t_hidden": text("latin", "x"),
        }
        art, fonts = package_site.first_picture_files(symbols, "Root")
        self.assertEqual(art, ["art/bg.svg", "art/play.svg"])
        self.assertEqual(fonts, ["fonts/NotoSans-Bold.woff2", "fonts/NotoSansDevanagari-Bold.woff2",
                                 "fonts/VostrelNaskh-Regular-Marks.woff2",
                                 "fonts/VostrelNaskh-Regular.woff2"])
        self.assertEqual(package_site.first_picture_files(symbols, "NoSuchRoot"), ([], []))


if __name__ == "__main__":
    unittest.main()
