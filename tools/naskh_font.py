#!/usr/bin/env python3
"""Makes the book's Arabic face, Vostrel Naskh, from Amiri, with fontTools.

    naskh_font.py SOURCE_TTF OUT_TTF

Amiri draws the double damma (U+064C) as one damma with a hooked tail; the
primers Indian children learn from print it as two dammas side by side, and
the Hindi lessons call it "two dammas". The derived face is Amiri with that
one mark redrawn: its glyph, and the small form used over a shadda, become a
composite of two of the font's own dammas, centred where the old mark was,
so every mark anchor of the font still places it over each letter. Nothing
else changes. Amiri is under the SIL Open Font License 1.1; a modified
version takes another family name, and keeps the copyright and the licence
(OFL.txt is written next to the font).
"""

import os
import sys
from pathlib import Path

FAMILY = "Vostrel Naskh"
# The redrawn marks, each made of two copies of a damma glyph.
DOUBLE_DAMMAS = {"uni064C": "uni064F", "uni064C.small": "uni064F.small"}
SCALE = 0.82  # each damma's size, of the font's own damma
GAP = 0.1  # the space between the two, of one damma's width

LICENCE_NOTE = (
    "Vostrel Naskh is a modified version of Amiri: its double damma (U+064C) "
    "is drawn as two dammas. ")


def fail(message):
    print(f"naskh_font: {message}", file=sys.stderr)
    sys.exit(1)


def import_fonttools():
    try:
        import fontTools  # noqa: F401
    except ImportError:
        # The system's Python carries Debian's fontTools; another may not.
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and Path(system).exists():
            os.execv(system, [system, *sys.argv])
        fail("fontTools is missing (run scripts/deps: python3-fonttools)")


def bounds(glyf, name):
    g = glyf[name]
    g.recalcBounds(glyf)
    return g.xMin, g.yMin, g.xMax, g.yMax


def double(font, target, damma):
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

    glyf = font["glyf"]
    if target not in glyf or damma not in glyf:
        fail(f"the source font has no glyph {target} or {damma}")
    tx0, ty0, tx1, _ = bounds(glyf, target)
    dx0, dy0, dx1, _ = bounds(glyf, damma)
    width = (dx1 - dx0) * SCALE
    step = width * (1 + GAP)  # from one damma's left edge to the next one's
    left = (tx0 + tx1) / 2 - (width + step) / 2  # both centred on the old mark
    components = []
    for i in range(2):
        c = GlyphComponent()
        c.glyphName = damma
        c.x = round(left + i * step - dx0 * SCALE)
        c.y = round(ty0 - dy0 * SCALE)  # sits where the old mark's foot was
        c.flags = 0x4  # ROUND_XY_TO_GRID
        c.transform = [[SCALE, 0], [0, SCALE]]
        components.append(c)
    g = Glyph()
    g.numberOfContours = -1
    g.components = components
    glyf[target] = g
    g.recalcBounds(glyf)
    advance, _ = font["hmtx"][target]
    font["hmtx"][target] = (advance, g.xMin)


def rename(font):
    name = font["name"]
    style = name.getDebugName(2) or "Regular"
    plain = FAMILY.replace(" ", "")
    version = name.getDebugName(5) or ""
    texts = {
        1: FAMILY,
        3: f"{version};{plain}-{style}",
        4: f"{FAMILY} {style}",
        6: f"{plain}-{style}",
        16: FAMILY,
        21: FAMILY,
    }
    for record in list(name.names):
        if record.nameID in texts:
            name.setName(texts[record.nameID], record.nameID, record.platformID,
                         record.platEncID, record.langID)
        elif record.nameID == 13:
            name.setName(LICENCE_NOTE + record.toUnicode(), 13, record.platformID,
                         record.platEncID, record.langID)
    # The source's signature no longer matches its tables.
    if "DSIG" in font:
        del font["DSIG"]


def licence_text():
    for path in ["/usr/share/doc/fonts-hosny-amiri/copyright"]:
        if Path(path).exists():
            return Path(path).read_text(encoding="utf-8")
    return None


def main():
    if len(sys.argv) != 3:
        fail("usage: naskh_font.py SOURCE_TTF OUT_TTF")
    import_fonttools()
    from fontTools.ttLib import TTFont

    source, out = Path(sys.argv[1]), Path(sys.argv[2])
    try:
        font = TTFont(str(source))
    except Exception as e:  # fontTools raises many kinds on a bad file
        fail(f"{source}: not a font fontTools can read: {e}")
    if "glyf" not in font:
        fail(f"{source}: has no TrueType outlines (glyf table)")
    for target, damma in DOUBLE_DAMMAS.items():
        double(font, target, damma)
    rename(font)
    out.parent.mkdir(parents=True, exist_ok=True)
    tmp = out.with_suffix(".tmp")
    font.save(str(tmp))
    os.replace(tmp, out)
    licence = licence_text()
    if licence is None:
        fail("the licence of the source font is missing (fonts-hosny-amiri's copyright file)")
    (out.parent / "OFL.txt").write_text(LICENCE_NOTE + "\n\n" + licence, encoding="utf-8")


if __name__ == "__main__":
    main()
