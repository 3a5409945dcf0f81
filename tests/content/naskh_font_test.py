#!/usr/bin/env python3
"""The book's Arabic face: Amiri with its double damma drawn as two dammas,
everything else of the font (its shaping and mark anchors) left as it was,
renamed and licensed as a modified font must be.

Usage: naskh_font_test.py --font BUILD/content/fonts/VostrelNaskh-Regular.ttf
                          --source Amiri-Regular.ttf [unittest args]
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "naskh_font.py")

try:
    from fontTools.ttLib import TTFont
except ImportError:
    # The system's Python carries Debian's fontTools; another may not.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

FONT = SOURCE = None


def bounds(font, name):
    glyf = font["glyf"]
    g = glyf[name]
    g.recalcBounds(glyf)
    return g.xMin, g.yMin, g.xMax, g.yMax


class NaskhFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(FONT)
        cls.source = TTFont(SOURCE)

    def test_double_damma_is_two_dammas_where_the_old_mark_stood(self):
        for mark, damma in (("uni064C", "uni064F"), ("uni064C.small", "uni064F.small")):
            with self.subTest(mark=mark):
                g = self.font["glyf"][mark]
                self.assertTrue(g.isComposite())
                self.assertEqual([c.glyphName for c in g.components], [damma, damma])
                a, b = sorted(g.components, key=lambda c: c.x)
                self.assertEqual(a.y, b.y)  # side by side
                x0, _, x1, _ = bounds(self.font, damma)
                scale = a.transform[0][0] if hasattr(a, "transform") else 1
                self.assertGreaterEqual(b.x - a.x, (x1 - x0) * scale)  # apart, not overlapping
                new, old = bounds(self.font, mark), bounds(self.source, mark)
                self.assertAlmostEqual((new[0] + new[2]) / 2, (old[0] + old[2]) / 2, delta=3)
                self.assertAlmostEqual(new[1], old[1], delta=3)  # its foot where it was
                self.assertEqual(self.font["hmtx"][mark], (self.source["hmtx"][mark][0], new[0]))

    def test_shaping_and_anchors_are_the_source_fonts(self):
        for tag in ("GSUB", "GPOS", "GDEF", "cmap"):
            with self.subTest(table=tag):
                self.assertEqual(self.font.reader[tag], self.source.reader[tag])
        self.assertEqual(self.font.getGlyphOrder(), self.source.getGlyphOrder())

    def test_renamed_with_the_copyright_and_licence_kept(self):
        name, source = self.font["name"], self.source["name"]
        self.assertEqual(name.getDebugName(1), "Vostrel Naskh")
        self.assertEqual(name.getDebugName(6), "VostrelNaskh-Regular")
        families = {r.toUnicode() for r in name.names if r.nameID in (1, 4, 6, 16)}
        self.assertFalse(any("Amiri" in f for f in families), families)
        self.assertEqual(name.getDebugName(0), source.getDebugName(0))
        self.assertIn(source.getDebugName(13), name.getDebugName(13))
        licence = os.path.join(os.path.dirname(FONT), "OFL.txt")
        with open(licence, encoding="utf-8") as f:
            self.assertIn("SIL OPEN FONT LICENSE", f.read().upper())

    def test_a_source_that_is_no_font_is_named(self):
        with tempfile.TemporaryDirectory() as d:
            bad = os.path.join(d, "broken.ttf")
            with open(bad, "wb") as f:
                f.write(b"not a font")
            r = subprocess.run([sys.executable, TOOL, bad, os.path.join(d, "out", "x.ttf")],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("broken.ttf", r.stderr)
            self.assertFalse(os.path.exists(os.path.join(d, "out", "x.ttf")))


if __name__ == "__main__":
    args = sys.argv[1:]
    for flag in ("--font", "--source"):
        if flag not in args:
            sys.exit(__doc__)
        i = args.index(flag)
        value = args[i + 1]
        del args[i:i + 2]
        if flag == "--font":
            FONT = value
        else:
            SOURCE = value
    unittest.main(argv=[sys.argv[0]] + args)
