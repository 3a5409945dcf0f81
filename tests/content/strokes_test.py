#!/usr/bin/env python3
"""The letters' stroke data: the shipped files pass against the book face's
skeleton, and the check names the file and field of each kind of fault,
made on purpose in a copy of the data.

Usage: strokes_test.py --font BUILD/content/fonts/VostrelNaskh-Regular.ttf [unittest args]
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.dont_write_bytecode = True

try:
    import skimage  # noqa: F401
    from fontTools.ttLib import TTFont  # noqa: F401
except ImportError:
    # Debian's Python carries scikit-image and fontTools; another may not.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

import strokes  # noqa: E402

FONT = None
DATA = os.path.join(ROOT, "content", "strokes")


class Strokes(unittest.TestCase):
    def test_every_letter_passes_and_starts_where_its_file_says(self):
        result, _, problems = strokes.build(FONT, DATA)
        self.assertEqual(problems, [])
        self.assertEqual([l["number"] for l in result["letters"]], list(range(1, 31)))
        for letter in result["letters"]:
            with open(os.path.join(DATA, f"{letter['number']:02d}.json"), encoding="utf-8") as f:
                src = json.load(f)
            with self.subTest(letter=letter["number"]):
                self.assertEqual(len(letter["strokes"]), len(src["strokes"]))
                self.assertEqual(len(letter["dots"]), len(src.get("dots", [])))
                for made, written in zip(letter["strokes"], src["strokes"]):
                    # the start and the end on the skeleton beside the written points
                    for a, b in ((made[0], written[0]), (made[-1], written[-1])):
                        self.assertLess(abs(a[0] - b[0]) + abs(a[1] - b[1]), 2 * strokes.STRAY)

    def broken(self, number, change):
        """The problems of the data with letter `number`'s file changed."""
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "strokes")
            shutil.copytree(DATA, folder)
            path = os.path.join(folder, f"{number:02d}.json")
            with open(path, encoding="utf-8") as f:
                src = json.load(f)
            src = change(src)
            if src is None:
                os.remove(path)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(src if isinstance(src, str) else json.dumps(src, ensure_ascii=False))
            _, _, problems = strokes.build(FONT, folder, only={number})
            return problems

    def test_each_fault_is_named_with_its_file_and_field(self):
        def moved(s):  # ب: the start moved into the empty bowl, 15 units off the line
            s["strokes"][0][0] = [60, 15]
            return s

        def into_dot(s):  # ب: the stroke ends on the dot, which no line reaches
            s["strokes"][0][-1] = [43, 58]
            return s

        def no_stick(s):  # ط: its upright stroke left out
            del s["strokes"][1]
            return s

        def no_dot(s):  # ب: its dot left out
            del s["dots"]
            return s

        def dot_on_body(s):  # ن: the dot put on the bowl
            s["dots"] = [[20, 62]]
            return s

        def bad_point(s):
            s["strokes"][0][1] = ["x", 1]
            return s

        cases = [
            (2, moved, "02.json: field 'strokes[0][0]': strays from the skeleton"),
            (2, into_dot, "02.json: field 'strokes[0][1]': strays from the skeleton: no line"),
            (16, no_stick, "16.json: misses part of the letter"),
            (2, no_dot, "02.json: misses part of the letter"),
            (25, dot_on_body, "25.json: field 'dots[0]': [20, 62] lies on a part a stroke traces"),
            (2, bad_point, "02.json: field 'strokes[0][1]': expected a point"),
            (7, lambda s: None, "07.json: missing: letter 7 (خ) has no stroke data"),
            (9, lambda s: "{", "09.json: not readable JSON"),
            (3, lambda s: {**s, "letter": "ب"}, "03.json: field 'letter'"),
        ]
        for number, change, expected in cases:
            with self.subTest(expected=expected):
                problems = self.broken(number, change)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("content/strokes/" + expected, problems[0])

    def test_a_file_that_is_no_letters_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "strokes")
            shutil.copytree(DATA, folder)
            shutil.copy(os.path.join(folder, "01.json"), os.path.join(folder, "31.json"))
            _, _, problems = strokes.build(FONT, folder, only={1})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("content/strokes/31.json: not a letter's file", problems[0])


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--font" in args:
        i = args.index("--font")
        FONT = args[i + 1]
        del args[i:i + 2]
    if not FONT:
        sys.exit("usage: strokes_test.py --font FONT")
    unittest.main(argv=[sys.argv[0], *args])
