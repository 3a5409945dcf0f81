#!/usr/bin/env python3
"""Makes the book's Arabic face, Vostrel Naskh, from Amiri, with fontTools.

    naskh_font.py SOURCE_TTF OUT_TTF

The derived face is Amiri with four changes, each for a child who is
learning to read:
- Amiri draws the double damma (U+064C) as one damma with a hooked tail; the
  primers Indian children learn from print it as two dammas side by side, and
  the Hindi lessons call it "two dammas". Its glyph, and the small form used
  over a shadda, become a composite of two of the font's own dammas, centred
  where the old mark was, so every mark anchor still places it over each
  letter.
- Letters join flat. Amiri's contextual alternates draw joined letters in
  the calligrapher's way, one over the next (ثج, قمر, الحمد), so a beginner
  sees one narrow cluster with its marks crowded above it. Every contextual
  alternate that swaps a letter's joining form for another is left out of
  the face's `calt` feature; the letters keep their plain initial, medial and
  final forms side by side on the line, each with its marks over or under
  it. The alternates that choose marks' and digits' sizes, and the lam-alef,
  stay.
- A mark below (kasra, double kasra, standing kasra and the rest Amiri
  attaches under a letter) lies below the letter's ink: where a letter's
  anchor would put it inside the letter (the bowl of ح خ ع غ), the anchor is
  lowered until the mark's top clears the lowest ink of the letter in the
  mark's own columns; under the lam of the lam-alef it keeps to the lam's
  side, clear of the mark under the alef.
- Marks have room. Joined flat, neighbouring letters are often narrower than
  their marks; where a letter with a mark is followed by one with a mark,
  the face puts a kashida between them (or, after a letter that does not
  join the next, as much space), so no two marks touch.
Amiri is under the SIL Open Font License 1.1; a modified version takes
another family name, and keeps the copyright and the licence (OFL.txt is
written next to the font).
"""

import math
import os
import re
import sys
from pathlib import Path

FAMILY = "Vostrel Naskh"
# The redrawn marks, each made of two copies of a damma glyph.
DOUBLE_DAMMAS = {"uni064C": "uni064F", "uni064C.small": "uni064F.small"}
SCALE = 0.82  # each damma's size, of the font's own damma
GAP = 0.1  # the space between the two, of one damma's width

# A letter's joining forms carry one of these in their glyph names, and the
# lam and alef of the lam-alef the other.
JOINING_FORM = re.compile(r"\.(init|medi|fina)")
LAM_ALEF = "LamAlf"
ARABIC_GLYPH = re.compile(r"^uni(06|07|08)[0-9A-F]{2}")
KASHIDA = "uni0640.1"  # Amiri's shortest kashida
ROOM = 120  # font units of room between two letters' marks
LAM = "uni0644"
LAM_ALEF_SHIFT = 120  # font units to the right, for a mark below the lam of the lam-alef
# Room between a mark below and the letter's ink, in font units.
BELOW_GAP = 60
# The marks below a letter that the book teaches, and their small forms:
# kasra, double kasra, standing kasra. The anchor is lowered until each
# clears the letter; the other marks of the same anchor move with them.
BELOW_MARKS = re.compile(r"^uni(0650|064D|0656)(\..*)?$")

LICENCE_NOTE = (
    "Vostrel Naskh is a modified version of Amiri: its double damma (U+064C) "
    "is drawn as two dammas, its joined letters sit side by side on the line "
    "(the contextual alternates that stack them are left out) with room for "
    "their marks, and marks below a letter sit below its ink. ")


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


def _subtable(lookup, st):
    # an extension subtable wraps the real one
    return st.ExtSubTable if lookup.LookupType in (7, 9) else st


def _called(gsub, index):
    """The lookups a contextual lookup applies."""
    lookup = gsub.LookupList.Lookup[index]
    out = set()
    for st in lookup.SubTable:
        st = _subtable(lookup, st)
        records = list(getattr(st, "SubstLookupRecord", None) or [])
        for attr, rules in (("ChainSubRuleSet", "ChainSubRule"),
                            ("ChainSubClassSet", "ChainSubClassRule"),
                            ("SubRuleSet", "SubRule"), ("SubClassSet", "SubClassRule")):
            for rule_set in getattr(st, attr, None) or []:
                for rule in getattr(rule_set, rules, None) or [] if rule_set else []:
                    records += rule.SubstLookupRecord
        out |= {r.LookupListIndex for r in records}
    return out


def _inputs(gsub, index):
    """The glyphs a substitution lookup replaces."""
    lookup = gsub.LookupList.Lookup[index]
    out = set()
    for st in lookup.SubTable:
        st = _subtable(lookup, st)
        out |= set(getattr(st, "mapping", None) or {})
        out |= set(getattr(st, "ligatures", None) or {})
        out |= set(getattr(st, "alternates", None) or {})
    return out


def _singles(gsub, index):
    """The single-substitution tables of a lookup."""
    lookup = gsub.LookupList.Lookup[index]
    return [st for st in (_subtable(lookup, st) for st in lookup.SubTable)
            if getattr(st, "mapping", None) is not None and
            all(isinstance(v, str) for v in st.mapping.values())]


def join_flat(font):
    """Leaves out of `calt` every lookup that only swaps letters' joining
    forms for contextual ones. A lookup that also makes the lam-alef (a
    letter of its own in every primer) stays, with only its lam-alef
    substitutions. Returns how many lookups were left out."""
    gsub = font["GSUB"].table
    classes = font["GDEF"].table.GlyphClassDef.classDefs
    dropped = set()
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "calt":
            continue
        keep = []
        for index in record.Feature.LookupListIndex:
            called = _called(gsub, index) or {index}
            swapped = set().union(*(_inputs(gsub, c) for c in called))
            if not (swapped and all(JOINING_FORM.search(g) and classes.get(g) == 1
                                    for g in swapped)):
                keep.append(index)
                continue
            tables = [st for c in sorted(called) for st in _singles(gsub, c)]
            if any(LAM_ALEF in v for st in tables for v in st.mapping.values()):
                for st in tables:
                    st.mapping = {k: v for k, v in st.mapping.items() if LAM_ALEF in v}
                keep.append(index)
            else:
                dropped.add(index)
        record.Feature.LookupListIndex = keep
        record.Feature.LookupCount = len(keep)
    if not dropped:
        fail("the source font has no contextual alternates of letters' joining forms in calt")
    return len(dropped)


class _Outline:
    """A glyph's outline as line segments (curves cut into short pieces)."""

    def __init__(self, glyph_set, name):
        from fontTools.pens.basePen import BasePen

        segments = self.segments = []

        class Pen(BasePen):
            def _moveTo(self, p):
                self.start = self.last = p

            def _lineTo(self, p):
                segments.append((self.last, p))
                self.last = p

            def _curveToOne(self, p1, p2, p3):
                p0 = self.last
                for i in range(1, 9):
                    t = i / 8
                    u = 1 - t
                    q = tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                              for a, b, c, d in zip(p0, p1, p2, p3))
                    self._lineTo(q)

            def _qCurveToOne(self, p1, p2):
                p0 = self.last
                for i in range(1, 9):
                    t = i / 8
                    u = 1 - t
                    q = tuple(u * u * a + 2 * u * t * b + t * t * c for a, b, c in zip(p0, p1, p2))
                    self._lineTo(q)

            def _closePath(self):
                if self.last != self.start:
                    self._lineTo(self.start)

        glyph_set[name].draw(Pen(glyph_set))
        # As arrays, for lowest(): a face's outlines are asked some 30 000
        # times, each over most of a glyph's segments.
        import numpy as np

        ends = np.array([(ax, ay, bx, by) for (ax, ay), (bx, by) in segments] or
                        np.zeros((0, 4)), dtype=np.float64).reshape(-1, 4)
        self.ax, self.ay, self.bx, self.by = ends.T
        self.left, self.right = np.minimum(self.ax, self.bx), np.maximum(self.ax, self.bx)
        self.upright = self.ax == self.bx

    def lowest(self, x0, x1):
        """The lowest point of the outline between x0 and x1, or None: the
        lowest of each segment's heights at the ends of its part between
        them (both ends of an upright one)."""
        import numpy as np

        lo, hi = np.maximum(x0, self.left), np.minimum(x1, self.right)
        keep = lo <= hi
        if not keep.any():
            return None
        ax, ay, bx, by = self.ax[keep], self.ay[keep], self.bx[keep], self.by[keep]
        lo, hi, upright = lo[keep], hi[keep], self.upright[keep]
        with np.errstate(divide="ignore", invalid="ignore"):
            at_lo = ay + (by - ay) * (lo - ax) / (bx - ax)
            at_hi = ay + (by - ay) * (hi - ax) / (bx - ax)
        low = np.where(upright, np.minimum(ay, by), np.minimum(at_lo, at_hi))
        return float(low.min())


def lower_marks_below(font):
    """Lowers each letter's anchor for marks below so that they clear the
    letter's ink; returns how many anchors moved."""
    glyph_set = font.getGlyphSet()
    glyf = font["glyf"]
    gpos = font["GPOS"].table
    lookups = set()
    for record in gpos.FeatureList.FeatureRecord:
        if record.FeatureTag == "mark":
            lookups |= set(record.Feature.LookupListIndex)
    outlines = {}
    moved = 0
    for index in sorted(lookups):
        lookup = gpos.LookupList.Lookup[index]
        for st in lookup.SubTable:
            st = _subtable(lookup, st)
            if lookup.LookupType not in (4, 9) or not hasattr(st, "BaseCoverage"):
                continue
            # per mark class, the taught marks below: their ink and anchor
            below = {}
            for name, rec in zip(st.MarkCoverage.glyphs, st.MarkArray.MarkRecord):
                if not BELOW_MARKS.match(name):
                    continue
                x0, y0, x1, y1 = bounds(glyf, name)
                below.setdefault(rec.Class, []).append(
                    (x0, x1, y1, rec.MarkAnchor.XCoordinate, rec.MarkAnchor.YCoordinate))
            for base, rec in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord):
                for cls, marks in below.items():
                    anchor = rec.BaseAnchor[cls]
                    if anchor is None:
                        continue
                    if base not in outlines:
                        outlines[base] = _Outline(glyph_set, base)
                    lowest_y = anchor.YCoordinate
                    for x0, x1, top, ax, ay in marks:
                        dx = anchor.XCoordinate - ax
                        low = outlines[base].lowest(x0 + dx, x1 + dx)
                        if low is not None:
                            # the anchor at which this mark's top is BELOW_GAP under the ink
                            lowest_y = min(lowest_y, math.floor(low - BELOW_GAP - top + ay))
                    if lowest_y < anchor.YCoordinate:
                        anchor.YCoordinate = lowest_y
                        moved += 1
                    if base.startswith(LAM + ".") and LAM_ALEF in base:
                        # the lam's mark keeps to its own side of the
                        # ligature, clear of the mark under the alef's foot
                        anchor.XCoordinate += LAM_ALEF_SHIFT
    return moved


def _coverage(font, glyphs):
    from fontTools.otlLib import builder

    return builder.buildCoverage(glyphs, font.getReverseGlyphMap())


def _lookup(kind, subtables):
    from fontTools.ttLib.tables import otTables as ot

    lookup = ot.Lookup()
    lookup.LookupType = kind
    lookup.LookupFlag = 0  # the marks are the context: none is skipped
    lookup.SubTable = subtables
    lookup.SubTableCount = len(subtables)
    return lookup


def _chain(font, table, back, here, ahead, applied):
    """A coverage-based chaining rule: `applied` (a lookup's index) on the
    glyph `here` when the glyphs before it (nearest first) and after it fit."""
    from fontTools.ttLib.tables import otTables as ot

    pos = table == "GPOS"
    st = ot.ChainContextPos() if pos else ot.ChainContextSubst()
    st.Format = 3
    st.BacktrackGlyphCount = len(back)
    st.BacktrackCoverage = [_coverage(font, g) for g in back]
    st.InputGlyphCount = 1
    st.InputCoverage = [_coverage(font, here)]
    st.LookAheadGlyphCount = len(ahead)
    st.LookAheadCoverage = [_coverage(font, g) for g in ahead]
    record = ot.PosLookupRecord() if pos else ot.SubstLookupRecord()
    record.SequenceIndex = 0
    record.LookupListIndex = applied
    if pos:
        st.PosCount, st.PosLookupRecord = 1, [record]
    else:
        st.SubstCount, st.SubstLookupRecord = 1, [record]
    return st


def _add(font, table, lookup, feature):
    """Appends a lookup to the table, applied by every record of a feature."""
    lookups = font[table].table.LookupList
    lookups.Lookup.append(lookup)
    lookups.LookupCount = len(lookups.Lookup)
    index = len(lookups.Lookup) - 1
    for record in font[table].table.FeatureList.FeatureRecord:
        if record.FeatureTag == feature:
            record.Feature.LookupListIndex.append(index)
            record.Feature.LookupCount += 1
    return index


def short_kashida(font):
    """A kashida of ROOM font units: the font's shortest one, squeezed."""
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

    name = KASHIDA + ".room"
    advance, lsb = font["hmtx"][KASHIDA]
    scale = ROOM / advance
    c = GlyphComponent()
    c.glyphName = KASHIDA
    c.x, c.y = 0, 0
    c.flags = 0x4  # ROUND_XY_TO_GRID
    c.transform = [[scale, 0], [0, 1]]
    g = Glyph()
    g.numberOfContours = -1
    g.components = [c]
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    font["glyf"][name] = g
    font["glyf"].glyphOrder = font.getGlyphOrder()
    g.recalcBounds(font["glyf"])
    font["hmtx"][name] = (ROOM, g.xMin)
    font["GDEF"].table.GlyphClassDef.classDefs[name] = 1
    return name


def room_for_marks(font):
    """Joined flat, neighbouring letters are often narrower than their marks
    (بَقَرٌ, وَلَدٌ): the fathas of ب and ق would touch. Where a letter with a
    mark is followed by a letter with a mark, the face makes room between
    them: a kashida after a letter that joins the next (drawn as part of
    that letter, so its marks stay over it), and as much space after one
    that does not join (ر, و, د, ا, the alef of the lam-alef)."""
    from fontTools.otlLib import builder
    from fontTools.ttLib.tables import otTables as ot

    if KASHIDA not in font["glyf"]:
        fail(f"the source font has no kashida glyph {KASHIDA}")
    short = short_kashida(font)
    classes = font["GDEF"].table.GlyphClassDef.classDefs
    names = font.getGlyphOrder()
    marks = [g for g in names if classes.get(g) == 3]
    letters = [g for g in names if classes.get(g) == 1 and ARABIC_GLYPH.match(g)]
    joins_next = [g for g in letters if re.search(r"\.(init|medi)", g) and LAM_ALEF not in g]
    joined = [g for g in letters if re.search(r"\.(medi|fina)", g)]
    joining = {g.split(".")[0] for g in joins_next}
    apart = [g for g in letters if g.split(".")[0] not in joining]
    room = font["hmtx"][short][0]

    kashida = ot.MultipleSubst()
    kashida.Format = 1
    kashida.mapping = {g: [g, short] for g in joins_next}
    applied = _add(font, "GSUB", _lookup(2, [kashida]), None)
    _add(font, "GSUB", _lookup(6, [
        _chain(font, "GSUB", [], joins_next, [marks, joined, marks], applied),
        _chain(font, "GSUB", [], joins_next, [marks, marks, joined, marks], applied)]), "calt")
    # after a letter that joins nothing on its left, the next letter's advance
    # grows: the room opens between the two and no join is cut
    wider = builder.buildSinglePosSubtable(
        {g: builder.buildValue({"XAdvance": room}) for g in letters}, font.getReverseGlyphMap())
    applied = _add(font, "GPOS", _lookup(1, [wider]), None)
    _add(font, "GPOS", _lookup(8, [
        _chain(font, "GPOS", [marks, apart], letters, [marks], applied),
        _chain(font, "GPOS", [marks, marks, apart], letters, [marks], applied)]), "kern")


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
    join_flat(font)
    if lower_marks_below(font) == 0:
        fail(f"{source}: has no anchors for marks below a letter")
    room_for_marks(font)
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
