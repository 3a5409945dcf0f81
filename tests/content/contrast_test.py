#!/usr/bin/env python3
"""Icons keep 3:1 against what they sit on: every colour drawn on an icon's
face in the artwork (content/art/btn_*, loop_*, close), the white glyphs of
the outreach buttons on their tiles, and the white marks of the more-apps
icons. A colour equal to the face is a cut-out and is not counted.

Usage: contrast_test.py [unittest args]
"""

import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "content", "art")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import contrast  # noqa: E402
import settings  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"


def icon_pairs(path):
    """(face, colour) for every colour drawn over the icon's face. The face is
    the last opaque rectangle or circle covering at least 40 % of the view."""
    root = ET.parse(path).getroot()
    _, _, vw, vh = (float(v) for v in root.get("viewBox").split())
    face, pairs = None, []

    def walk(el, inherited):
        nonlocal face
        fill = el.get("fill", inherited)
        tag = el.tag.replace(SVG, "")
        area = 0
        if tag == "rect":
            area = float(el.get("width", 0)) * float(el.get("height", 0))
        elif tag == "circle":
            area = 3.14159 * float(el.get("r", 0)) ** 2
        opaque = el.get("fill-opacity") in (None, "1")
        if area >= 0.4 * vw * vh and opaque and fill and fill != "none":
            face = fill
        elif tag in ("path", "rect", "circle") and face:
            for colour in (fill, el.get("stroke")):
                if colour and colour != "none" and colour.upper() != face.upper():
                    pairs.append((face, colour))
        for child in el:
            walk(child, fill)

    walk(root, None)
    return pairs


class Contrast(unittest.TestCase):
    def test_the_ratio_itself(self):
        self.assertAlmostEqual(contrast.ratio("#000", "#fff"), 21.0, places=2)
        self.assertAlmostEqual(contrast.ratio("#14B8A6", "#FFFFFF"), 2.49, places=2)
        self.assertAlmostEqual(contrast.ratio("#FFFFFF", "#F59E0B"), 2.15, places=2)

    def test_artwork_icons(self):
        files = sorted(f for f in os.listdir(ART)
                       if re.match(r"(btn_|loop_|close)", f) and f.endswith(".svg"))
        self.assertGreater(len(files), 8)
        for f in files:
            pairs = icon_pairs(os.path.join(ART, f))
            self.assertTrue(pairs, f"{f}: no glyph found on a face")
            for face, colour in pairs:
                with self.subTest(file=f, face=face, colour=colour):
                    self.assertGreaterEqual(contrast.ratio(face, colour), contrast.ICON_MINIMUM,
                                            f"{f}: {colour} on {face}")

    def test_outreach_buttons_and_more_apps_icons(self):
        with open(os.path.join(ROOT, "tools", "content", "outreach.py"), encoding="utf-8") as f:
            src = f.read()
        # The colour each white glyph is placed on: the colour argument of
        # every action button and link tile of the outreach module.
        names = {"GREEN": "#16A34A", "TEAL": "#0F766E"}
        tiles = [names.get(c, c.strip('"')) for c in re.findall(
            r'(?:action_button|link_tile)\(lib,[^()]*?art\["\w+"\],\s*(?:"[^"]*",\s*)?'
            r'("#[0-9A-Fa-f]{6}"|GREEN|TEAL)', src, re.S)]
        self.assertGreater(len(tiles), 3)
        s = settings.load(os.path.join(ROOT, "content", "settings.json"))
        for colour in tiles + [a["colour"] for a in s["moreApps"]]:
            with self.subTest(colour=colour):
                self.assertGreaterEqual(contrast.ratio(colour, "#FFFFFF"), contrast.ICON_MINIMUM)


if __name__ == "__main__":
    unittest.main()
