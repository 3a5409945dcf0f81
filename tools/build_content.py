#!/usr/bin/env python3
"""Compiles the book's content into the symbol library the app loads.

Inputs (all under the content folder):
  book/chapters.json  the chapter plan, the page headings and help texts
  art/*.svg           the artwork

Output: a folder holding the library files (*.json) and art/ with the SVGs.
Layout follows the visual brief: a 750 x 1334 stage, a teal top band of 110
units with the page heading, a bottom bar of 150 units with the controls,
targets of at least 88 x 88 units.
"""

import argparse
import importlib.util
import json
import math
import os
import shutil
import sys
import unicodedata
import xml.etree.ElementTree as ET

W, H = 750, 1334
BAR_Y = 1184
# Scrolled content shows from here down: just below the chapter line (y 116, 56 high).
MASK_TOP = 176
# A long page shows its content down to this strip above the bottom bar: the
# "more below" hint sits in the strip, so it never lies over a tile.
HINT_H = 52
HINT_STRIP = HINT_H + 24
MASK_BOTTOM = BAR_Y - HINT_STRIP
TEAL = "#0F766E"
INK = "#1F2937"
MARK_RED = "#C0262D"
WHITE = "#FFFFFF"


def rounded(value):
    """Numbers to two decimals: the layout's arithmetic leaves long tails."""
    if isinstance(value, float):
        r = round(value, 2)
        return int(r) if r == int(r) else r
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


class Library:
    def __init__(self):
        self.symbols = {}
        self.counter = 0
        self.shared = {}  # drawable definition -> the symbol that already holds it

    def add(self, name, sym):
        if name in self.symbols:
            raise SystemExit(f"build_content: symbol '{name}' defined twice")
        self.symbols[name] = sym
        return name

    def text(self, text, box, face="hindi", size=36, colour=INK, align="center",
             valign="middle", bold=False, multiline=False, marks=False, **extra):
        self.counter += 1
        sym = {"kind": "text", "box": list(box), "text": text, "face": face,
               "size": size, "colour": colour, "align": align, "valign": valign}
        if bold:
            sym["bold"] = True
        if multiline:
            sym["multiline"] = True
        if marks and face == "arabic":
            sym["markColour"] = MARK_RED
        sym.update(extra)
        return self.drawable("t", sym)

    def shape(self, box, fill=None, stroke=None, shape="rect", radius=0, stroke_width=None):
        self.counter += 1
        sym = {"kind": "shape", "shape": shape, "box": list(box)}
        if fill:
            sym["fill"] = fill
        if stroke:
            sym["stroke"] = stroke
            sym["strokeWidth"] = stroke_width or 2
        if radius:
            sym["radius"] = radius
        return self.drawable("s", sym)

    def drawable(self, prefix, sym):
        """Texts and shapes are immutable definitions: equal ones share a symbol."""
        key = json.dumps(rounded(sym), sort_keys=True, ensure_ascii=False)
        name = self.shared.get(key)
        if name is None:
            name = self.add(f"{prefix}{self.counter}", sym)
            self.shared[key] = name
        return name


def place(symbol, x=0, y=0, name=None, frm=1, to=None, **props):
    p = {"symbol": symbol, "x": x, "y": y, "from": frm, "to": to if to is not None else frm}
    if name:
        p["name"] = name
    p.update(props)
    return p


def art_symbols(lib, art_dir):
    """One art symbol per SVG, drawn in the box its viewBox gives."""
    names = {}
    for fn in sorted(os.listdir(art_dir)):
        if not fn.endswith(".svg"):
            continue
        path = os.path.join(art_dir, fn)
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as e:
            raise SystemExit(f"{path}: not valid SVG: {e}")
        vb = root.get("viewBox")
        if not vb:
            raise SystemExit(f"{path}: field 'viewBox' missing")
        _, _, w, h = (float(v) for v in vb.replace(",", " ").split())
        stem = fn[:-4]
        lib.add("art_" + stem, {"kind": "art", "svg": "art/" + fn, "box": [0, 0, w, h]})
        names[stem] = (w, h)
    return names


def button(lib, name, children, hit, label=None):
    """A button clip; `label` names it for a screen reader where it shows
    only a picture (one with a caption is named by its text)."""
    sym = {"kind": "clip", "button": True, "hit": list(hit), "children": children}
    if label:
        sym["data"] = {"label": label}
    lib.add(name, sym)
    return name


def clip_of(lib, name, children, hit):
    """A button clip whose children code reaches by name."""
    lib.add(name, {"kind": "clip", "button": True, "hit": list(hit), "children": children})
    return name


def check_text(where, s, arabic):
    if unicodedata.normalize("NFC", s) != s:
        raise SystemExit(f"{where}: text is not in NFC")
    for ch in s:
        if arabic and 0xFB50 <= ord(ch) <= 0xFEFF:
            raise SystemExit(f"{where}: presentation form U+{ord(ch):04X}")


class Context:
    """What content modules see: the library being built, the book, and the
    places where they add to pages and screens."""

    def __init__(self, lib, book, src, out, fps):
        self.lib = lib
        self.book = book
        self.src = src
        self.out = out
        self.fps = fps
        self.page_children = {}   # page frame -> placements added on top of the page
        self.reader_children = []  # placements on the reader, under the controls
        self.title_children = []  # placements on the title screen, over its own
        self.overlay_children = []  # placements on the reader, above the controls
        self.scroll_children = []  # the scrolling content of page 2, when a module gives it
        self.scroll_pages = {}  # other long pages: frame -> {"children", "bottom"}
        self.inkbox = None  # the text measuring tool, when the build gives it
        self.help_side = {}  # page frame -> a control placed beside its help text
        self.quiz_buttons = {}  # chapter -> the control placed beside it in the contents

    def on_page(self, frame, placement):
        placement = dict(placement)
        placement["from"] = placement["to"] = frame
        self.page_children.setdefault(frame, []).append(placement)


def run_modules(ctx):
    """Runs every content module of tools/content/ (sorted by file name):
    each has contribute(ctx)."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content")
    if not os.path.isdir(here):
        return
    for fn in sorted(os.listdir(here)):
        if not fn.endswith(".py") or fn.startswith("_"):
            continue
        mod_spec = importlib.util.spec_from_file_location("content_" + fn[:-3], os.path.join(here, fn))
        mod = importlib.util.module_from_spec(mod_spec)
        sys.modules[mod_spec.name] = mod
        mod_spec.loader.exec_module(mod)
        mod.contribute(ctx)


FPS = 60


def build(src, out, voice_cache=None, settings_path=None, profile=None, release=False,
          inkbox=None, strokes=None, voice_plan=None):
    book_path = os.path.join(src, "book", "chapters.json")
    try:
        with open(book_path, encoding="utf-8") as f:
            book = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise SystemExit(f"{book_path}: {e}")
    for k in ("bookTitle", "chapters", "pages", "contents", "support"):
        if k not in book:
            raise SystemExit(f"{book_path}: field '{k}' missing")

    lib = Library()
    art_symbols(lib, os.path.join(src, "art"))
    os.makedirs(out, exist_ok=True)
    ctx = Context(lib, book, src, out, FPS)
    ctx.voice_cache = voice_cache
    ctx.voice_plan = voice_plan
    ctx.inkbox = inkbox
    ctx.strokes = strokes
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
    import settings as publisher_settings
    ctx.settings = publisher_settings.load(settings_path or os.path.join(src, "settings.json"),
                                           profile, release)
    run_modules(ctx)
    import _catalogue as cat

    chapters = book["chapters"]
    pages = {p["page"]: p for p in book["pages"]}
    total = cat.support_page(book)
    for p in range(2, total):
        if p not in pages:
            raise SystemExit(f"{book_path}: field 'pages' lacks page {p}")
    chap_of = {c["number"]: c for c in chapters}

    controls = reader_controls(lib, ctx)
    page_dialog(lib, book)
    network_notice(lib)
    book_clip(ctx, book_path, pages, total, chap_of)
    root_clip(ctx, controls)
    if voice_plan is not None and voice_plan.pending:
        return  # a pass with stand-in lengths: the pass after the voices writes the library
    write_library(lib, src, out, voice_cache)


def reader_controls(lib, ctx):
    """The controls of the reader's bar and the help button; returns what the
    root places them with: the tortoise switch's presence, their size and the
    page number's text."""
    # With the tortoise switch the bar holds seven controls, each a little smaller.
    tortoise = ctx.settings["tortoise"]
    size = 90 if tortoise else 104
    button(lib, "NavBack", [place("art_btn_back", scale=size / 112)], [0, 0, size, size],
           "विषय-सूची पर वापस")
    button(lib, "NavPrev", [place("art_btn_prev", scale=size / 112)], [0, 0, size, size],
           "पिछला पेज")
    button(lib, "NavNext", [place("art_btn_next", scale=size / 112)], [0, 0, size, size],
           "अगला पेज")
    button(lib, "NavPause", [place("art_btn_pause", scale=size / 112)], [0, 0, size, size],
           "आवाज़ रोकें")
    button(lib, "NavPage", [place(lib.shape([0, 0, size, size - 6], fill=WHITE, shape="roundrect",
                                            radius=24))], [0, 0, size, size], "पेज नंबर चुनें")
    lib.add("mcLoop", {"kind": "clip", "class": "mcLoop", "frames": 2,
                       "data": {"label": "दोहराव का बटन"},
                       "hit": [0, 0, size, size],
                       "children": [place("art_loop_on", frm=1, to=1, scale=size / 112),
                                    place("art_loop_off", frm=2, to=2, scale=size / 112)]})
    if tortoise:
        lib.add("mcSlow", {"kind": "clip", "class": "mcSlow", "frames": 2,
                           "data": {"label": "धीमी आवाज़ का बटन"},
                           "hit": [0, 0, size, size],
                           "children": [place("art_tortoise_off", frm=1, to=1, scale=size / 112),
                                        place("art_tortoise_on", frm=2, to=2, scale=size / 112)]})
    page_text = lib.text("01", [0, 0, size, size - 6], face="latin", size=46, colour=TEAL,
                         bold=True)

    help_button = button(lib, "HelpButton", [place("art_btn_help")], [0, 0, 96, 96],
                         "मदद, श्रेय और संपर्क")
    lib.add("mcHelp", {"kind": "clip", "class": "mcHelp",
                       "children": [place(help_button, name="btnHelp")]})
    return tortoise, size, page_text


def page_dialog(lib, book):
    """The go-to-page dialog."""
    import _catalogue as cat
    lib.add("PopBg", {"kind": "clip", "children": [place("art_backdrop")]})
    dlg_x, dlg_y = 125, 420
    dialog_children = [
        place("PopBg", name="mcPopBg"),
        place("art_dialog_bg", dlg_x, dlg_y),
        place(lib.text("पेज नंबर लिखें", [0, 0, 500, 90], size=40, bold=True), dlg_x, dlg_y + 20),
        place(lib.text("", [0, 0, 200, 110], face="latin", size=60, colour=INK, input=True,
                       restrict="0-9", background=WHITE, border=TEAL), dlg_x + 60, dlg_y + 130,
              name="txtPage"),
        place(lib.text("/", [0, 0, 40, 110], face="latin", size=50, colour=INK), dlg_x + 270,
              dlg_y + 130),
        place(lib.text(str(cat.support_page(book)), [0, 0, 110, 110], face="latin", size=50, colour=INK), dlg_x + 320,
              dlg_y + 130, name="txtMax"),
        place(button(lib, "GoButton", [place("art_btn_go")], [0, 0, 140, 88], "इस पेज पर जाएँ"),
              dlg_x + 180,
              dlg_y + 290, name="btnGo"),
    ]
    lib.add("mcPageDialog", {"kind": "clip", "class": "mcPageDialog", "children": dialog_children})


def network_notice(lib):
    """The network notice: rests on frame 1, shows for three seconds from frame 2."""
    notice_frames = 3 * FPS
    lib.add("mcNet", {"kind": "clip", "class": "StopClip", "frames": notice_frames,
                      "data": {"stops": "1"},
                      "children": [
                          place(lib.shape([0, 0, 600, 460], fill=WHITE, shape="roundrect",
                                          radius=32, stroke="#D6CFC2"), 75, 420, frm=2,
                                to=notice_frames),
                          place("art_net_notice", 95, 440, frm=2, to=notice_frames),
                          place(lib.text("आवाज़ सुनने के लिए इंटरनेट चालू करें",
                                         [0, 0, 560, 120], size=36, multiline=True,
                                         bold=True), 95, 750, frm=2, to=notice_frames)]})


def page_star_pages(ctx, chapters):
    """The pages of each chapter that can earn a star: those where every item
    of the page's recitation clips can be heard, and the game's page."""
    import _catalogue as cat
    reciting = {cat.PLAIN, cat.SILENT, cat.SILENT_STOP_LAST}
    game = cat.ACTIVITY_PAGES.get(cat.GAME_ACTIVITY)
    out = {}
    for c in chapters:
        pages = []
        for f in range(c["firstPage"], c["lastPage"] + 1):
            clips = [p for p in ctx.page_children.get(f, [])
                     if p.get("name") in ("mcSound1", "mcSound2")
                     and ctx.lib.symbols.get(p["symbol"], {}).get("class") in reciting]
            if clips or f == game:
                pages.append(f)
        out[c["number"]] = pages
    return out


def chapter_row_face(ctx, h):
    """A chapter's row, h units tall: a white card with a soft shadow, its
    number's disc at the right."""
    cy = h / 2 - 3
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="680" height="{h}" '
           f'viewBox="0 0 680 {h}">\n'
           f'<rect y="6" width="680" height="{h - 6}" rx="28" fill="#5B4B2F" fill-opacity=".14"/>\n'
           f'<rect x="1" y="1" width="678" height="{h - 8}" rx="27" fill="#fff" stroke="#D6CFC2" '
           f'stroke-width="2"/>\n'
           f'<circle cx="604" cy="{cy:g}" r="50" fill="#CCFBF1"/>'
           f'<circle cx="604" cy="{cy:g}" r="42" fill="{TEAL}"/>\n</svg>\n')
    art_dir = os.path.join(ctx.out, "art")
    os.makedirs(art_dir, exist_ok=True)
    with open(os.path.join(art_dir, "chapter_row.svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    return ctx.lib.add("art_chapter_row", {"kind": "art", "svg": "art/chapter_row.svg",
                                           "box": [0, 0, 680, h]})


def page_stars(lib, n, pages):
    """Chapter n's page stars, from its right end (x 0) leftwards in the
    order of the pages, as the child reads; y 0 is their centre line."""
    step = 46
    kids = [place("PageStar", -20 - k * step, 0, name=f"star{p}")
            for k, p in enumerate(pages)]
    return lib.add(f"ChapterStars{n}", {"kind": "clip", "class": "PageStars",
                                        "data": {"pages": ",".join(map(str, pages))},
                                        "children": kids})


def book_clip(ctx, book_path, pages, total, chap_of):
    """The book mcCon: the contents page, the alphabet page, the lesson pages
    with their headings, chapter lines and help texts, and the support page."""
    import _catalogue as cat
    lib, book = ctx.lib, ctx.book
    chapters = book["chapters"]
    from lessons import Ink, LABEL_LEAST
    heading_ink = Ink(ctx.inkbox)

    def heading(text_hi, text_ar, f):
        items = [place("art_top_band", 0, 0, frm=f)]
        items.append(place(lib.text(text_hi, [0, 0, 430, 100], size=40, colour=WHITE, bold=True,
                                    align="left"), 24, 0, frm=f))
        if text_ar:
            check_text(f"page {f} headingArabic", text_ar, True)
            # the Arabic term right of the Hindi, smaller where both do not fit
            hx, _, hw, _, _, _ = heading_ink.measure([("hindi", 40, text_hi, True)])[0]
            left = max(370, math.ceil(24 + hx + hw + 12))
            size = heading_ink.fitting("arabic", 40, text_ar, 630 - left, LABEL_LEAST)
            if size is None:
                raise SystemExit(f"{book_path}: page {f}: field 'headingArabic': "
                                 f"{text_ar!r} does not fit beside the Hindi heading")
            items.append(place(lib.text(text_ar, [0, 0, 630 - left, 100], face="arabic",
                                        size=size, colour=WHITE, align="right"), left, 0, frm=f))
        return items

    book_children = []
    labels = {}
    for c in chapters:
        labels[f"_{c['number']}"] = c["firstPage"]
    # the game label stands on the page of the match game
    labels[cat.GAME_LABEL] = cat.ACTIVITY_PAGES[cat.GAME_ACTIVITY]

    # contents page: the chapter list scrolls inside `clip`
    star_pages = page_star_pages(ctx, chapters) if "PageStar" in lib.symbols else {}
    # with page stars, each row has a strip of them under its sample
    strip_h = 44 if any(star_pages.values()) else 0
    row_h, row_gap = 184 + strip_h, 14
    row_face = chapter_row_face(ctx, row_h)
    chapter_buttons = []
    row_side = []
    row_stars = []
    from lessons import Ink
    ink = Ink(ctx.inkbox)
    sample_size = 56
    for i, c in enumerate(chapters):
        n = c["number"]
        check_text(f"chapter {n} sampleArabic", c["sampleArabic"], True)
        # the sample's ink, marks and all, centred in the band under the title
        _, iy, _, ih, _, lh = ink.one("arabic", sample_size, c["sampleArabic"])
        band_top, band_bottom = 66, row_h - strip_h - 12
        sample_y = (band_top + band_bottom) / 2 - (iy + ih / 2)
        btn = button(lib, f"ChapterBtn{n}", [
            place(row_face),
            place(lib.text(str(n), [0, 0, 84, 84], face="latin", size=40, colour=WHITE,
                           bold=True), 562, (row_h - 84) / 2 - 2),
            place(lib.text(c["titleHindi"], [0, 0, 520, 56], size=34, bold=True, align="right"),
                  24, 8),
            place(lib.text(c["sampleArabic"], [0, round(sample_y, 1), 520, round(lh)],
                           face="arabic", size=sample_size, align="right", valign="top",
                           marks=True), 24, 0),
        ], [0, 0, 680, row_h])
        row_y = i * (row_h + row_gap)
        chapter_buttons.append(place(btn, 35, row_y, name=f"btn{n}"))
        side = ctx.quiz_buttons.get(n)
        if side:
            # at the row's left end, clear of its right-aligned title and sample
            sw, sh = lib.symbols[side]["hit"][2:]
            row_side.append(place(side, 35 + 16, row_y + (row_h - sh) / 2, name=f"btnQuiz{n}"))
        if star_pages.get(n):
            row_stars.append(place(page_stars(lib, n, star_pages[n]), 35 + 544,
                                   row_y + row_h - strip_h / 2 - 10, name=f"mcStars{n}"))
    lib.add("ChapterButtons", {"kind": "clip", "children": chapter_buttons})
    list_top = 130
    list_h = len(chapters) * (row_h + row_gap) + list_top + 180
    extras = []
    if row_stars:
        # over the rows; they take no tap, so a tap on them opens the chapter
        lib.add("ChapterStars", {"kind": "clip", "children": row_stars})
        extras.append(place("ChapterStars", 0, list_top, name="mcChapterStars"))
    if row_side:
        # over the rows, apart from them: a tap here opens no chapter
        lib.add("ChapterSideButtons", {"kind": "clip", "children": row_side})
        extras.append(place("ChapterSideButtons", 0, list_top, name="mcChapterSide"))
    lib.add("ContentsList", {"kind": "clip", "children": [
        place(lib.shape([0, 0, W, list_h]), 0, 0),  # the list's full extent, drawn empty
        place("ChapterButtons", 0, list_top, name="mcChaptersBtn")] + extras})
    # an invisible extent shape has no fill; it only gives the list its height
    book_children.append(place("ContentsList", name="clip", frm=1))
    book_children += heading(book["contents"]["headingHindi"], "", 1)

    # page 2: the whole alphabet, a long page that scrolls
    letters = [("ا", "अलिफ़"), ("ب", "बे"), ("ت", "ते"), ("ث", "से"), ("ج", "जीम"),
               ("ح", "बड़ी हे"), ("خ", "ख़े"), ("د", "दाल"), ("ذ", "ज़ाल"), ("ر", "रे"),
               ("ز", "ज़े"), ("س", "सीन"), ("ش", "शीन"), ("ص", "साद"), ("ض", "ज़ाद"),
               ("ط", "तोय"), ("ظ", "ज़ोय"), ("ع", "ऐन"), ("غ", "ग़ैन"), ("ف", "फ़े"),
               ("ق", "क़ाफ़"), ("ك", "काफ़"), ("ل", "लाम"), ("م", "मीम"), ("ن", "नून"),
               ("و", "वाव"), ("ه", "छोटी हे"), ("ء", "हमज़ा"), ("ي", "ये"), ("ے", "बड़ी ये")]
    tile_w, tile_h, cols = 128, 190, 5
    gap_x = (W - 48 - cols * tile_w) / (cols - 1)
    tile_children = []
    for k, (ar, hi) in enumerate(letters):
        r, col = divmod(k, cols)
        # right to left: the first letter sits at the right
        x = W - 24 - tile_w - col * (tile_w + gap_x)
        y = 130 + r * (tile_h + 16)
        tile = lib.add(f"LetterTile{k + 1}", {"kind": "clip", "children": [
            place(lib.shape([0, 0, tile_w, tile_h], fill=WHITE, stroke="#D6CFC2",
                            shape="roundrect", radius=24)),
            place(lib.text(ar, [0, 0, tile_w, 130], face="arabic", size=96), 0, 0),
            place(lib.text(hi, [0, 0, tile_w, 56], size=30), 0, 130)]})
        tile_children.append(place(tile, x, y, name=f"tile{k + 1}"))
    if ctx.scroll_children:
        # The page's own source gives its content and its extent.
        page2_h = getattr(ctx, "scroll_extent", 2600) + HINT_STRIP
        lib.add("AlphabetPage", {"kind": "clip", "children": [place(lib.shape([0, 0, W, page2_h]))]
                                 + ctx.scroll_children})
    else:
        page2_h = 130 + 6 * (tile_h + 16) + 260 + HINT_STRIP
        lib.add("AlphabetPage", {"kind": "clip", "children": [place(lib.shape([0, 0, W, page2_h]))]
                                 + tile_children})
    first = cat.SCROLLING_PAGE
    book_children.append(place("AlphabetPage", name="clip", frm=first))
    # the contents' list starts under the heading band, higher than a lesson
    # page's content (under its chapter line): its mask starts there too, so
    # that the first row shows whole
    contents_top = list_top - 14
    book_children.append(place(lib.shape([0, contents_top, W, BAR_Y - contents_top],
                                         fill="#FFFFFF00"), name="mcMask", frm=1,
                               to=first - 1))
    long_mask = lib.shape([0, MASK_TOP, W, MASK_BOTTOM - MASK_TOP], fill="#FFFFFF00")
    book_children.append(place(long_mask, name="mcMask", frm=first))
    p2 = pages[first]
    book_children += heading(p2["headingHindi"], p2["headingArabic"], first)

    # lesson pages 3 to 57: heading, chapter line and the help text
    more_below = []
    for f in range(2, total):
        p = pages[f]
        c = chap_of.get(p["chapter"])
        if c is None:
            raise SystemExit(f"{book_path}: page {f}: field 'chapter' names no chapter")
        if f != first:
            book_children += heading(p["headingHindi"], p["headingArabic"], f)
        book_children.append(place(lib.text(f"अध्याय {c['number']} · {c['titleHindi']}",
                                            [0, 0, 702, 56], size=32, colour=TEAL, bold=True),
                                   24, 116, frm=f))
        side = ctx.help_side.get(f)
        side_w = lib.symbols[side]["hit"][2] + 12 if side else 0
        help_text = place(lib.text(p["helpHindi"], [0, 0, 702 - side_w, 170], size=34,
                                   multiline=True, colour="#4B5563"), 24 + side_w, BAR_Y - 190,
                          frm=f)
        side_place = None
        if side:
            # a control of the page, at the left of its help text
            sh = lib.symbols[side]["hit"][3]
            side_place = place(side, 24, BAR_Y - 190 + (170 - sh) / 2, name="btnQuiz", frm=f)
        long_page = ctx.scroll_pages.get(f)
        if long_page:
            # A page taller than the stage: its content, with the help text
            # at its end, scrolls like the first lesson page; a hint at the
            # bottom says there is more below.
            end = long_page["bottom"]
            help_text = dict(help_text, x=24 + side_w, y=end, **{"from": 1, "to": 1})
            extent = end + 170 + (H - BAR_Y) + 60 + HINT_STRIP
            beside = []
            if side_place:
                beside = [dict(side_place, y=end + (170 - lib.symbols[side]["hit"][3]) / 2,
                               **{"from": 1, "to": 1})]
            lib.add(f"LongPage{f}", {"kind": "clip", "children": [
                place(lib.shape([0, 0, W, extent]))] + long_page["children"] + [help_text]
                + beside})
            # the mask under the content, so that it takes no tap before it masks
            book_children.append(place(long_mask, name="mcMask", frm=f))
            # placed over the page's recitation clips (below): their rings
            # must not take the taps on the tiles they ring
            more_below.append(f)
        elif f != first:
            book_children.append(help_text)
            if side_place:
                book_children.append(side_place)

    # support page
    sp = total
    book_children += heading(book["support"]["headingHindi"], "", sp)
    book_children.append(place(lib.text("इस किताब को बेहतर बनाने में हमारी मदद करें। "
                                        "आपका साथ हर बच्चे तक यह किताब पहुँचाता है।",
                                        [0, 0, 702, 200], size=36, multiline=True),
                               24, 160, frm=sp))
    donate = button(lib, "DonateButton", [
        place(lib.shape([0, 0, 320, 120], fill="#16A34A", shape="roundrect", radius=28)),
        place(lib.text("दान करें", [0, 0, 320, 120], size=40, colour=WHITE, bold=True))],
        [0, 0, 320, 120])
    bank = button(lib, "BankButton", [
        place(lib.shape([0, 0, 320, 120], fill=TEAL, shape="roundrect", radius=28)),
        place(lib.text("बैंक से भेजें", [0, 0, 320, 120], size=40, colour=WHITE, bold=True))],
        [0, 0, 320, 120])
    book_children.append(place(donate, 395, 420, name="btnPaypal", frm=sp))
    book_children.append(place(bank, 35, 420, name="btnBankTransfer", frm=sp))
    for name, title in (("mcPopup", "दान का फ़ॉर्म"), ("mcPopup2", "बैंक की जानकारी")):
        if any(p.get("name") == name for p in ctx.page_children.get(sp, [])):
            continue  # a content module places the real pop-up
        lib.add(name + "Panel", {"kind": "clip", "children": [
            place("art_dialog_bg", 125, 600),
            place(lib.text(title, [0, 0, 500, 100], size=40, bold=True), 125, 620)]})
        book_children.append(place(name + "Panel", name=name, frm=sp, visible=False))

    for f in sorted(set(ctx.page_children) | set(more_below)):
        book_children += ctx.page_children.get(f, [])
        if f in more_below:
            book_children.append(place(f"LongPage{f}", name="clip", frm=f))
    # above everything of a long page: the hint that it scrolls
    hint = lib.add("MoreBelow", {"kind": "clip", "children": [
        place(lib.shape([0, 0, 236, HINT_H], fill="#0F766EE6", shape="roundrect", radius=26)),
        place(lib.text("नीचे और है", [0, 0, 180, HINT_H], size=30, colour=WHITE, bold=True),
              14, 0),
        place("art_more_below", 186, 10)]})
    for f in [first] + more_below:
        # in its strip, below the content's window
        book_children.append(place(hint, (W - 236) / 2, MASK_BOTTOM + 12, name="mcMoreBelow",
                                   frm=f))
    lib.add("mcCon", {"kind": "clip", "class": "mcCon", "frames": total, "labels": labels,
                      "data": cat.page_roles(ctx.scroll_pages), "children": book_children})


def root_clip(ctx, controls):
    """The root: the title screen on frame 2, the reader on frame 12."""
    lib, book = ctx.lib, ctx.book
    tortoise, size, page_text = controls
    title = book["bookTitle"]
    check_text("bookTitle.arabic", title["arabic"], True)
    bar_x = [28, 146, 264, 382, 500, 618]
    bar_y = BAR_Y + 23
    slow_switch = []
    if tortoise:
        # the tortoise beside the loop switch
        bar_x = [24 + i * (size + 12) for i in range(7)]
        bar_y = BAR_Y + (H - BAR_Y - size) / 2
        slow_switch = [place("mcSlow", bar_x[3], bar_y, name="mcSlow", frm=12)]
        del bar_x[3]
    root_children = [
        place("art_title_bg", frm=2),
        place(lib.text(title["hindi"], [0, 0, 702, 200], size=64, bold=True, colour=TEAL,
                       multiline=True), 24, 250, frm=2),
        place(lib.text(title["english"], [0, 0, 702, 70], face="latin", size=40, colour=INK),
              24, 460, frm=2),
        place(lib.text(title["arabic"], [0, 0, 702, 120], face="arabic", size=56,
                       marks=True, multiline=True), 24, 556, frm=2),
        place(button(lib, "PlayButton", [place("art_btn_play")], [0, 0, 220, 220], "शुरू करें"),
              265, 720, name="btnPlay", frm=2),
        place(lib.text("शुरू करें", [0, 0, 400, 70], size=40, colour=TEAL, bold=True), 175, 950,
              frm=2),
        # Shown by the app only when it has kept a page to go back to: a pill
        # centred under play, its label centred in the room left of a round
        # badge that holds the page number, concentric with the pill's end.
        place(clip_of(lib, "ContinueButton", [
            place(lib.shape([0, 0, 380, 120], fill=WHITE, stroke=TEAL, shape="roundrect",
                            radius=60, stroke_width=5)),
            place(lib.shape([0, 0, 88, 88], fill=TEAL, shape="ellipse"), 276, 16),
            place(lib.text("आगे पढ़ें · पेज", [0, 0, 256, 120], size=38, colour=TEAL, bold=True),
                  20, 0),
            place(lib.text("01", [0, 0, 88, 88], face="latin", size=40, colour=WHITE,
                           bold=True), 276, 16, name="txtPage")], [0, 0, 380, 120]),
              185, 1045, name="btnContinue", frm=2, visible=False),
        place(button(lib, "BlankButton", [], [0, 0, 120, 120]), 0, 0, name="btnBlank", frm=2),
    ] + [dict(p, **{"from": 2, "to": 2}) for p in ctx.title_children] + [
        place("mcCon", name="mcCon", frm=12, alpha=0),
    ] + [dict(p, **{"from": 12, "to": 12}) for p in ctx.reader_children] + [
        place("art_bar_bg", 0, BAR_Y, frm=12),
        place("NavNext", bar_x[0], bar_y, name="btnNext", frm=12),
        place("NavPage", bar_x[1], bar_y, name="btnPage", frm=12),
        place(page_text, bar_x[1], bar_y, name="txtPage", frm=12),
    ] + ([
        # the page's star, over the number's corner, shown once the page earned it
        place("art_praise_star", bar_x[1] + size - 10, bar_y + 8, name="mcPageStar", frm=12,
              scale=0.42, visible=False)] if "art_praise_star" in lib.symbols else []) + [
        place("mcLoop", bar_x[2], bar_y, name="mcLoop", frm=12),
        place("NavPause", bar_x[3], bar_y, name="btnPause", frm=12, visible=False),
        place("NavPrev", bar_x[4], bar_y, name="btnPrev", frm=12),
        place("NavBack", bar_x[5], bar_y, name="btnBack", frm=12),
        place("mcHelp", 646, 7, name="mcHelp", frm=12),
    ] + slow_switch + [dict(p, **{"from": 12, "to": 12}) for p in ctx.overlay_children] + [
        place("mcNet", name="mcNet", frm=12),
        place("mcPageDialog", name="mcPageDialog", frm=12, visible=False),
        place(lib.text("", [0, 0, 702, 520], face="latin", size=22, colour=INK, align="left",
                       valign="top", multiline=True, background="#FFFFFFE6"), 24, 130,
              name="txtStatus", frm=1, to=12),
    ]
    lib.add("Brimlet", {"kind": "clip", "class": "Brimlet", "frames": 12,
                        "labels": {"play": 2, "main": 12}, "children": root_children})


def write_library(lib, src, out, voice_cache):
    """Writes the library and copies the art it uses; removes the art and
    voices an earlier build left that it no longer names."""
    # Under a name of its own, then renamed: a reader of the folder (a test, the
    # driver) finds the old library or the new one, never half of one.
    target = os.path.join(out, "app.json")
    with open(target + ".part", "w", encoding="utf-8") as f:
        json.dump({"frameRate": FPS, "symbols": rounded(lib.symbols)}, f, ensure_ascii=False,
                  separators=(",", ":"))
    os.replace(target + ".part", target)
    art_out = os.path.join(out, "art")
    os.makedirs(art_out, exist_ok=True)
    art = {fn for fn in os.listdir(os.path.join(src, "art")) if fn.endswith(".svg")}
    for fn in art:
        shutil.copyfile(os.path.join(src, "art", fn), os.path.join(art_out, fn))
    used = set(strings(lib.symbols))
    prune(art_out, art | {v[len("art/"):] for v in used if v.startswith("art/")})
    voices = {v[len("voices/"):] for v in used if v.startswith("voices/")}
    # Without a shared cache the voices folder is the cache: keep the lengths it holds.
    keep = voices | ({v + ".ms" for v in voices} if not voice_cache else set())
    prune(os.path.join(out, "voices"), keep)


def strings(value):
    """Every string held anywhere in a JSON-like value."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, (list, tuple)):
        for v in value:
            yield from strings(v)


def prune(folder, keep):
    """Removes the files of `folder` not named in `keep`: voices and art of an
    earlier build that the book no longer uses would otherwise be installed
    and packaged with it."""
    if not os.path.isdir(folder):
        return
    for fn in os.listdir(folder):
        path = os.path.join(folder, fn)
        if fn not in keep and os.path.isfile(path) and not os.path.islink(path):
            os.remove(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--src", required=True, help="the content folder")
    ap.add_argument("--out", required=True, help="where the library is written")
    ap.add_argument("--voice-cache", help="a folder that keeps made voices between builds")
    ap.add_argument("--settings", help="the publisher's settings (default: SRC/settings.json)")
    ap.add_argument("--profile", default="", help="a profile of the settings file")
    ap.add_argument("--release", action="store_true", help="refuse placeholder settings")
    ap.add_argument("--inkbox", help="the text measuring tool (vostrel-inkbox)")
    ap.add_argument("--strokes", help="the letters' stroke data (tools/strokes.py)")
    ap.add_argument("-j", "--jobs", type=int, default=0,
                    help="voices made at once (default: the build's parallelism, else every core)")
    args = ap.parse_args()
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
    import _voice_pool
    plan = _voice_pool.VoicePlan(args.jobs if args.jobs > 0 else None)
    _voice_pool.build_in_passes(
        lambda: build(args.src, args.out, args.voice_cache, settings_path=args.settings,
                      profile=args.profile or None, release=args.release, inkbox=args.inkbox,
                      strokes=args.strokes, voice_plan=plan), plan)
    return 0


if __name__ == "__main__":
    sys.exit(main())
