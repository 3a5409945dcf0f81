"""Tracing a letter with a finger: the tracing page and the "लिखो" controls of
the letter forms (behind reading.tracing in content/settings.json).

Symbols:
  TracingScreen   the page, an overlay over the book: its backdrop mcBg (takes
                  every touch), the band with txtTitle and btnClose, the hint
                  txtHint, the holder mcLetter the letter is put in, and the
                  finished panel mcDone (txtPraise, the star mcStar, btnAgain)
  TraceLetterNN   letter NN (01 to 30) large and faint, with its strokes and
                  dots in stage units as data: "strokes" is the strokes in
                  writing order, parted by "|", each a run of "x,y" points
                  from its start; "dots" the dots' centres; "number" and "name"
  TraceHand       the demonstrating hand, its fingertip at (0, 0)
  mcCharsForms    gains btnTrace1..N, one a letter, in the letter's strip beside its name

The strokes come from the build's stroke data (tools/strokes.py: the skeleton
of the book face with the hand-written order of content/strokes/), placed
over the letter's ink as the text engine measures it.
"""

import json
import math
import os

import practice

W = 750
TEAL = "#0F766E"
INK = "#1F2937"
GREY = "#4B5563"
CREAM = "#FFF8E7"
GOLD = "#F59E0B"
GREEN = "#16A34A"
WHITE = "#FFFFFF"
FAINT = "#D9D2C3"  # the letter under the child's ink: seen, yet quiet beside the teal

# Where the letter stands: its ink is fitted in this box and centred there.
AREA = (35, 170, 680, 720)
LARGEST = 1100  # the largest letter size: a small letter is not blown up past it
SMALLEST = 600  # the letter is never drawn smaller than this
SCALE_AGREE = 0.03  # the text engine's ink and the face's outline may differ this much

SVGS = {
    "hand": """<svg xmlns="http://www.w3.org/2000/svg" viewBox="-24 -6 84 118">
<path d="M-8 0 a8 8 0 0 1 16 0 v40 l6 -2 a8 8 0 0 1 10 6 l6 -1 a8 8 0 0 1 10 6 l5 0 a8 8 0 0 1
 10 8 v26 c0 16 -10 28 -26 28 h-12 c-12 0 -20 -6 -26 -16 l-14 -24 a8 8 0 0 1 13 -9 l10 12 z"
 fill="#FDE7CF" stroke="#7C4A1E" stroke-width="4" stroke-linejoin="round"/>
</svg>""",
    "star_outline": """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 4 L62 36 L96 38 L69 59 L79 93 L50 73 L21 93 L31 59 L4 38 L38 36 Z" fill="none"
 stroke="#FFF" stroke-opacity=".7" stroke-width="7" stroke-linejoin="round"/>
</svg>""",
    "star": f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 4 L62 36 L96 38 L69 59 L79 93 L50 73 L21 93 L31 59 L4 38 L38 36 Z" fill="{GOLD}"
 stroke="#FFF" stroke-width="4" stroke-linejoin="round"/>
</svg>""",
}


def place(symbol, x=0, y=0, name=None, **props):
    return practice.place(symbol, x, y, name, **props)


def art(ctx, stem, box):
    art_dir = os.path.join(ctx.out, "art")
    os.makedirs(art_dir, exist_ok=True)
    fn = f"tracing_{stem}.svg"
    with open(os.path.join(art_dir, fn), "w", encoding="utf-8") as f:
        f.write(SVGS[stem])
    return ctx.lib.add(f"art_tracing_{stem}", {"kind": "art", "svg": "art/" + fn,
                                               "box": list(box)})


def read_strokes(ctx):
    path = getattr(ctx, "strokes", None)
    if not path:
        raise SystemExit("tracing: the build gives no stroke data (build_content.py --strokes); "
                         "turn reading.tracing off in content/settings.json to build without it")
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"{path}: {e}")
    letters = {l["number"]: l for l in data.get("letters", [])}
    missing = [k for k in range(1, len(practice.LETTERS) + 1) if k not in letters]
    if missing:
        raise SystemExit(f"{path}: field 'letters': no strokes for letter(s) {missing}")
    return data.get("unitsPerLetterUnit", 10), letters


def letter_symbols(ctx):
    from lessons import Ink
    lib = ctx.lib
    unit, letters = read_strokes(ctx)
    ax, ay, aw, ah = AREA
    sizes = {}
    for k, (ar, _) in enumerate(practice.LETTERS, start=1):
        x0, y0, x1, y1 = letters[k]["controlBox"]
        size = min(aw / (x1 - x0), ah / (y1 - y0)) * 1000
        sizes[k] = round(min(size, LARGEST))
        if sizes[k] < SMALLEST:
            raise SystemExit(f"tracing: letter {k} ({ar}) fits its box only at size "
                             f"{sizes[k]}, under {SMALLEST}")
    ink = Ink(getattr(ctx, "inkbox", None))
    boxes = ink.measure([("arabic", sizes[k], ar)
                         for k, (ar, _) in enumerate(practice.LETTERS, start=1)])
    for k, ((ar, hi), (ix, iy, iw, ih, lw, lh)) in enumerate(zip(practice.LETTERS, boxes),
                                                             start=1):
        letter = letters[k]
        cx0, cy0, cx1, cy1 = letter["controlBox"]
        s = sizes[k] / 1000  # stage units per font unit
        if ink.tool and (abs(iw / ((cx1 - cx0) * s) - 1) > SCALE_AGREE
                         or abs(ih / ((cy1 - cy0) * s) - 1) > SCALE_AGREE):
            raise SystemExit(f"tracing: letter {k} ({ar}): the text engine draws it "
                             f"{iw:.0f} x {ih:.0f}, its outline in the face gives "
                             f"{(cx1 - cx0) * s:.0f} x {(cy1 - cy0) * s:.0f}: "
                             "not the glyph the strokes were made from")
        left, top = ax + (aw - iw) / 2, ay + (ah - ih) / 2
        # the strokes' origin: the top-left corner of the ink itself
        x0, _, _, y1 = letter["box"]
        ox, oy = left + (x0 - cx0) * s, top + (cy1 - y1) * s

        def stage(p):
            return f"{ox + p[0] * unit * s:.1f},{oy + p[1] * unit * s:.1f}"

        strokes = "|".join(" ".join(stage(p) for p in s) for s in letter["strokes"])
        dots = " ".join(stage(p) for p in letter["dots"])
        text = lib.text(ar, [round(ax + (lw - iw) / 2 - ix, 1), round(top - iy, 1), aw,
                             math.ceil(lh)], face="arabic", size=sizes[k], colour=FAINT,
                        valign="top")
        lib.add(f"TraceLetter{k:02d}", {
            "kind": "clip", "data": {"number": str(k), "name": hi, "strokes": strokes,
                                     "dots": dots, "size": str(sizes[k])},
            "children": [place(text)]})
    return sizes


def screen(ctx):
    lib = ctx.lib
    star = art(ctx, "star", [-90, -90, 180, 180])
    hand = art(ctx, "hand", [-24, -6, 84, 118])
    lib.add("TraceHand", {"kind": "clip", "children": [place(hand)]})
    back = lib.add("TraceClose", {"kind": "clip", "button": True, "hit": [0, 0, 96, 96],
                                  "children": [
                                      place(lib.shape([0, 0, 96, 96], fill=WHITE,
                                                      shape="roundrect", radius=24)),
                                      place("art_btn_back", 4, 4, scale=88 / 112)]})
    again = practice.caption_button(lib, "TraceAgain", "फिर से लिखो", 360, 110, fill=GREEN,
                                    size=40)
    bg = lib.add("TraceBg", {"kind": "clip", "hit": [0, 0, W, 1334], "children": [
        place(lib.shape([0, 0, W, 1334], fill=CREAM)),
        place(lib.shape([0, 0, W, 110], fill=TEAL))]})
    done = lib.add("TraceDone", {"kind": "clip", "children": [
        place(lib.shape([24, 0, W - 48, 330], fill=WHITE, stroke=GOLD, shape="roundrect",
                        radius=36, stroke_width=6)),
        place(star, 150, 130, name="mcStar"),
        place(lib.text("शाबाश!", [250, 30, 450, 110], size=64, bold=True, colour=TEAL),
              name="txtPraise"),
        place(again, 290, 170, name="btnAgain")]})
    lib.add("TracingScreen", {"kind": "clip", "class": "TracingScreen", "children": [
        place(bg, name="mcBg"),
        place(lib.text("", [140, 0, W - 164, 110], size=44, bold=True, colour=WHITE,
                       align="right"), name="txtTitle"),
        place(back, 24, 7, name="btnClose"),
        place(lib.text("हरे बिंदु से शुरू करो, हाथ के साथ चलो", [24, 0, W - 48, 60], size=34,
                       colour=GREY), 0, 920, name="txtHint"),
        place(lib.add("TraceHolder", {"kind": "clip"}), name="mcLetter"),
        place(done, 0, 980, name="mcDone", visible=False)]})


def forms_controls(ctx):
    """A "लिखो" control in each letter's strip of the letter forms, beside its name."""
    lib = ctx.lib
    rows = getattr(ctx, "forms_rows", None)
    forms = lib.symbols.get("mcCharsForms")
    if not rows or not forms:
        raise SystemExit("tracing: the letter forms were not built before their controls")
    w, h, name_w, gap = 170, rows["h"], rows["name_w"], 12
    if h < 60:
        raise SystemExit(f"tracing: the row's control would be {w} x {h}, too small to tap")
    # The pill: the word, and at its start the letter's star, an outline
    # until the letter is traced and gold after.
    star = "art_tracing_star"  # the finished panel's, 180 units across about its centre
    outline = art(ctx, "star_outline", [-18, -18, 36, 36])
    pill = lib.add("FormsTrace", {"kind": "clip", "children": [
        place(lib.shape([0, 0, w, h], fill=TEAL, shape="roundrect", radius=28)),
        place(lib.text("लिखो", [36, 0, w - 40, h], size=34, colour=WHITE, bold=True)),
        place(outline, 22, h / 2)]})
    target_w = w + gap + name_w
    for i, y in enumerate(rows["ys"], start=1):
        # The pill and the name beside it are the target.
        kids = [place(pill, 0, 0),
                place(star, 22, h / 2, name="mcStar", scale=0.22, visible=False)]
        # A finger's target at least 88 tall, centred on the strip: it reaches
        # over the column heads and the forms' edges, which take no taps.
        hit_h = max(h, 88)
        target = lib.add(f"FormsTraceRow{i}", {"kind": "clip", "button": True,
                                               "hit": [0, (h - hit_h) / 2, target_w, hit_h],
                                               "children": kids})
        forms["children"].append(place(target, rows["right"] - target_w, y, name=f"btnTrace{i}"))


def contribute(ctx):
    if not ctx.settings.get("tracing", False):
        return
    letter_symbols(ctx)
    screen(ctx)
    forms_controls(ctx)  # after the screen, whose star it uses
