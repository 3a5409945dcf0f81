#!/usr/bin/env python3
"""Makes the web app's fonts from the system's font files, with fontTools.

    make_fonts.py OUT_DIR FAMILY_FILE=SOURCE_TTF ...

Each font is cut down to the scripts the book uses (Basic Latin and Latin-1,
general punctuation, Arabic with its presentation forms, Devanagari) with
every layout feature kept, and written as WOFF2. Each Arabic font also gets a
"marks" twin, NAME-Marks.woff2: the same font in which only the glyphs its
GDEF table classes as marks keep their outlines. Drawn over the text at the
same place, the twin shapes exactly as the full font does and paints only the
vowel marks, so they can take a colour of their own.
"""

import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.pens.ttGlyphPen import TTGlyphPen

RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x00FF), (0x2000, 0x206F), (0x25CC, 0x25CC),
    (0x0600, 0x06FF), (0x0750, 0x077F), (0x08A0, 0x08FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF),
    (0x0900, 0x097F), (0xA8E0, 0xA8FF), (0x1CD0, 0x1CFF), (0x20B9, 0x20B9),
]


def cut(source, target):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = False
    options.flavor = "woff2"
    font = subset.load_font(str(source), options)
    s = subset.Subsetter(options)
    s.populate(unicodes=[u for a, b in RANGES for u in range(a, b + 1)])
    s.subset(font)
    subset.save_font(font, str(target), options)


def marks_only(source, target):
    font = TTFont(str(source))
    gdef = font["GDEF"].table if "GDEF" in font else None
    classes = gdef.GlyphClassDef.classDefs if gdef and gdef.GlyphClassDef else {}
    if not classes:
        raise SystemExit(f"make_fonts: {source} has no glyph classes; its marks cannot be told apart")
    glyf = font["glyf"]
    empty = TTGlyphPen(None).glyph()
    for name in font.getGlyphOrder():
        if classes.get(name) != 3:
            glyf[name] = empty
    font.flavor = "woff2"
    font.save(str(target))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for pair in sys.argv[2:]:
        name, source = pair.split("=", 1)
        target = out / f"{name}.woff2"
        cut(source, target)
        if name.startswith(("VostrelNaskh", "Amiri", "NotoNaskhArabic")):
            marks_only(target, out / f"{name}-Marks.woff2")


if __name__ == "__main__":
    main()
