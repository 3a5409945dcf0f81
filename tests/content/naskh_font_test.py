#!/usr/bin/env python3
"""The book's Arabic face: Amiri with its double damma drawn as two dammas,
its joined letters flat on the line with room for their marks, and its marks
below clear of the letters' ink, everything else of the font left as it was, renamed and
licensed as a modified font must be. (How the face shapes the book's words is
checked by the content validator's letter check, lesson_checks_test.py.)

Usage: naskh_font_test.py --font BUILD/content/fonts/VostrelNaskh-Regular.ttf
                          --source Amiri-Regular.ttf [unittest args]
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leave no caches in the source tree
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


def tool_module():
    """tools/naskh_font.py, whose lookup readers the tests share."""
    import importlib.util
    found = importlib.util.spec_from_file_location("naskh_font", TOOL)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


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

    def test_glyphs_and_their_classes_are_the_source_fonts(self):
        self.assertEqual(self.font.reader["cmap"], self.source.reader["cmap"])
        # and one glyph more: the kashida that makes room for marks
        order, source_order = self.font.getGlyphOrder(), self.source.getGlyphOrder()
        self.assertEqual(order[:len(source_order)], source_order)
        self.assertEqual(order[len(source_order):], ["uni0640.1.room"])
        classes = self.font["GDEF"].table.GlyphClassDef.classDefs
        source_classes = self.source["GDEF"].table.GlyphClassDef.classDefs
        self.assertEqual({g: c for g, c in classes.items() if g in source_classes},
                         source_classes)
        self.assertEqual(classes["uni0640.1.room"], 1)  # a base, as the kashida is

    def calt(self, font):
        records = [r for r in font["GSUB"].table.FeatureList.FeatureRecord
                   if r.FeatureTag == "calt"]
        return {i for r in records for i in r.Feature.LookupListIndex}

    def test_contextual_alternates_of_joined_letters_are_left_out(self):
        ours, theirs = self.calt(self.font), self.calt(self.source)
        count = len(self.source["GSUB"].table.LookupList.Lookup)
        # left out, and one added after the source's own: the room for marks
        self.assertEqual(len({i for i in ours if i >= count}), 1)
        ours = {i for i in ours if i < count}
        self.assertTrue(ours < theirs, "the source's lookups are only left out")
        gsub = self.font["GSUB"].table
        for index in sorted(theirs - ours):
            for called in sorted(tool_module()._called(gsub, index)) or [index]:
                for glyph in tool_module()._inputs(gsub, called):
                    self.assertRegex(glyph, r"\.(init|medi|fina)")
        # what chooses marks' sizes over a shadda stays, and so does the lam-alef
        tool = tool_module()
        called = [c for i in ours for c in tool._called(gsub, i) or {i}]
        self.assertIn("uni064E", set().union(*(tool._inputs(gsub, c) for c in called)))
        made = {v for c in called for st in tool._singles(gsub, c) for v in st.mapping.values()}
        self.assertTrue({"uni0644.init_LamAlfIsol", "uni0627.fina_LamAlfIsol",
                         "uni0644.medi_LamAlfFina"} <= made)
        self.assertFalse([g for g in made if "_" in g and "LamAlf" not in g])

    def test_a_kasra_under_a_bowl_is_lowered_and_no_anchor_rises(self):
        def below(font):
            out = {}
            for lookup in font["GPOS"].table.LookupList.Lookup:
                for st in lookup.SubTable if lookup.LookupType == 4 else []:
                    if "uni0650" not in st.MarkCoverage.glyphs:
                        continue
                    mark = st.MarkArray.MarkRecord[st.MarkCoverage.glyphs.index("uni0650")]
                    out["kasra"] = mark.MarkAnchor.YCoordinate
                    for base, rec in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord):
                        a = rec.BaseAnchor[mark.Class]
                        if a is not None:
                            out[base] = a.YCoordinate
            return out

        ours, theirs = below(self.font), below(self.source)
        self.assertEqual(ours.keys(), theirs.keys())
        self.assertFalse([g for g in ours if ours[g] > theirs[g]])
        kasra_top, kasra_anchor = bounds(self.font, "uni0650")[3], ours["kasra"]
        for letter in ("uni062D", "uni062E", "uni0639", "uni063A", "uni062D.fina"):
            with self.subTest(letter=letter):
                self.assertGreater(theirs[letter], bounds(self.source, letter)[1])  # in the bowl
                top = ours[letter] + kasra_top - kasra_anchor
                self.assertLess(top, bounds(self.font, letter)[1])  # below all of the letter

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
