#!/usr/bin/env python3
"""The lesson tiles laid out in the rows a page source gives: a row that fits
stays one line, a longer one wraps evenly and its row control still reads
all of it, and rows that do not match the set are refused by name."""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import _reading as reading  # noqa: E402
import lessons  # noqa: E402


def letters(texts):
    return [{"ar": t, "hi": "बे"} for t in texts]


def tops(rects, ks):
    return {round(rects[k][1], 1) for k in ks}


class FakeLibrary:
    def __init__(self):
        self.symbols = {}

    def add(self, name, sym):
        self.symbols[name] = sym

    def shape(self, *args, **kwargs):
        return "shape"


class RowsGiven(unittest.TestCase):
    def setUp(self):
        lessons.ROW_LANE = reading.lane({})
        self.ink = lessons.Ink()  # estimated ink: the layout's logic, not the font's

    def test_families_each_on_a_line_of_their_own(self):
        st = lessons.SetStyle(self.ink, letters("بتثجحخدذرز"), "letter", rows=[3, 3, 2, 2])
        rects = st.rects(200)
        for family in ([0, 1, 2], [3, 4, 5], [6, 7], [8, 9]):
            self.assertEqual(len(tops(rects, family)), 1, family)
        self.assertEqual(len(tops(rects, range(10))), 4)
        self.assertEqual(st.groups(), [[0, 1, 2], [3, 4, 5], [6, 7], [8, 9]])

    def test_a_row_too_long_for_a_line_wraps_and_reads_as_one(self):
        forms = ["ك", "كـ", "ـكـ", "ـك", "ككك"] * 2
        st = lessons.SetStyle(self.ink, letters(forms), "letter", rows=[5, 5])
        rects = st.rects(200)
        # five letter forms at 120 do not fit one line: three, then two
        self.assertEqual(len(tops(rects, [0, 1, 2])), 1)
        self.assertEqual(len(tops(rects, [3, 4])), 1)
        self.assertLess(rects[0][1], rects[3][1])
        # the next letter starts further down than a line's gap
        within = rects[3][1] - (rects[0][1] + rects[0][3])
        between = rects[5][1] - (rects[4][1] + rects[4][3])
        self.assertGreater(between, within)
        self.assertEqual(st.height(), rects[9][1] + rects[9][3] - 200)
        lib = FakeLibrary()
        controls = reading.row_controls(lib, lambda sym, x=0, y=0, name=None, **p: {
            "symbol": sym, "y": y, "name": name}, 7, 0, rects, "_1", 726,
            groups=st.groups())
        self.assertEqual([lib.symbols[c["symbol"]]["data"]["labels"] for c in controls],
                         ["_1 _2 _3 _4 _5", "_6 _7 _8 _9 _10"])
        # the control stands at the middle of its two lines
        mid = (rects[0][1] + rects[3][1] + rects[3][3]) / 2
        self.assertAlmostEqual(controls[0]["y"] + reading.ROW_CONTROL / 2, mid, delta=1)

    def test_rows_that_do_not_match_the_set_are_named(self):
        cases = [([3, 3], "the rows hold 6 item(s) in all, the set has 7"),
                 ([7], "a row of 7 is wider than the 5 letters a row holds"),
                 ([4, 0, 3], "each row holds at least one")]
        for rows, msg in cases:
            with self.subTest(rows=rows):
                src = {"kind": "letter", "rows": rows, "items": letters("ابتثجحخ")}
                with self.assertRaises(lessons.ContentError) as e:
                    lessons.Builder.check_rows("p07.json", "sets[0]", src)
                self.assertIn("p07.json: field 'sets[0].rows'", str(e.exception))
                self.assertIn(msg, str(e.exception))


if __name__ == "__main__":
    unittest.main()
