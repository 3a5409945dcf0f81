"""Find the sound: a quiz for each chapter, shown over the book as the
credits screen is. The app says an item of the chapter; the child taps it
among three or four tiles of the same chapter.

Symbols, for chapter N:
  QuizN          class QuizScreen; data "chapter", "sounds" (the voice of
                 each item, in order) and "groups" (items of one group sound
                 or read alike, so one is never offered beside another);
                 children btnClose, btnSay, dot1..dot10, slot1..slot4 (where
                 the tiles stand) and mcDone with btnAgain and btnBook
  QuizN_tK       the tile of item K: its Arabic, without the caption
  QuizButtonN    class QuizButton, data "chapter": opens the quiz; frame 2
                 shows the chapter's star once it is earned
  v_quiz_intro   the spoken instruction

The items are every tile of the chapter's lesson pages that fits a quiz tile
at its kind's size: a letter, syllable or word, each once, never a mark
standing alone. The app draws the rounds from them with the seeded random
numbers of the runtime, so a run of the driver replays.
"""

import json
import os
import re

import _catalogue as cat

W, H = 750, 1334
TEAL = "#0F766E"
INK = "#1F2937"
GREY = "#4B5563"
CREAM = "#FFF8E7"
BORDER = "#D6CFC2"
GOLD = "#F59E0B"
GREEN = "#16A34A"
WHITE = "#FFFFFF"

ROUNDS = 10
TILE_W, TILE_H = 320, 300
TILE_GAP = 30
TILES_TOP = 470
SIZES = {"letter": 120, "syllable": 96, "word": 72}
INK_MARGIN = 16
BUTTON = 112  # the quiz control on a page and in the chapter list

INSTRUCTION = "ध्यान से सुनो, फिर जो सुना उसे छुओ।"

SPEAKER_SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M18 38 H36 L58 18 V82 L36 62 H18 Z" fill="{WHITE}" stroke="{WHITE}" stroke-width="4"
 stroke-linejoin="round"/>
<path d="M68 34 Q78 50 68 66 M77 24 Q94 50 77 76" fill="none" stroke="{WHITE}" stroke-width="7"
 stroke-linecap="round"/>
</svg>
"""

# The quiz control: a round teal button with the speaker, its shadow below.
BUTTON_SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 112 118">
<circle cx="56" cy="62" r="56" fill="#0B5D57"/><circle cx="56" cy="56" r="56" fill="{TEAL}"/>
<g transform="translate(14 16) scale(0.7)">
<path d="M18 38 H36 L58 18 V82 L36 62 H18 Z" fill="{WHITE}" stroke="{WHITE}" stroke-width="4"
 stroke-linejoin="round"/>
<path d="M68 34 Q78 50 68 66 M77 24 Q94 50 77 76" fill="none" stroke="{WHITE}" stroke-width="7"
 stroke-linecap="round"/></g>
</svg>
"""

STAR_OFF_SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 6 L62 36 L95 38 L69 59 L78 92 L50 73 L22 92 L31 59 L5 38 L38 36 Z" fill="#E5E7EB"
 stroke="#9CA3AF" stroke-width="5" stroke-linejoin="round"/>
</svg>
"""


def place(symbol, x=0, y=0, name=None, **props):
    p = {"symbol": symbol, "x": x, "y": y}
    if name:
        p["name"] = name
    p.update(props)
    return p


def write_art(ctx, stem, svg, box):
    art_dir = os.path.join(ctx.out, "art")
    os.makedirs(art_dir, exist_ok=True)
    with open(os.path.join(art_dir, f"quiz_{stem}.svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    return ctx.lib.add(f"art_quiz_{stem}", {"kind": "art", "svg": f"art/quiz_{stem}.svg",
                                            "box": list(box)})


def caption_base(hi):
    """A caption without its note in brackets: "बे (शुरू)" reads as "बे"."""
    return re.sub(r"\s*\(.*?\)", "", hi or "").strip()


def chapter_items(ctx):
    """{chapter: [(ar, kind, sound, caption, say)]} from the lesson sources,
    in the order of the pages and their sets."""
    book = ctx.book
    chapter_of = {p["page"]: p["chapter"] for p in book["pages"]}
    folder = os.path.join(ctx.src, "lessons")
    out = {}
    for fn in sorted(os.listdir(folder)):
        if not (fn.startswith("p") and fn.endswith(".json")):
            continue
        with open(os.path.join(folder, fn), encoding="utf-8") as f:
            src = json.load(f)
        chapter = chapter_of.get(src.get("page"))
        for s in src.get("sets") or []:
            kind = s.get("kind", "syllable")
            for k, it in enumerate(s.get("items") or []):
                sound = f"v_{s['clip']}_{k + 1}"
                if sound not in ctx.lib.symbols:
                    continue
                out.setdefault(chapter, []).append(
                    (it["ar"], kind, sound, caption_base(it.get("hi")),
                     (it.get("voice") or "ar") + "|" + (it.get("say") or it["ar"])))
    return out


def quiz_pool(ink, items):
    """The items a quiz tile holds, each once, and their groups: two items
    whose captions or voices are the same are one group."""
    pool = []
    seen = set()
    for ar, kind, sound, caption, say in items:
        if kind not in SIZES or ar in seen or ar.startswith("\u0640"):
            continue
        box = ink.one("arabic", SIZES[kind], ar)
        if box[2] + 2 * INK_MARGIN > TILE_W or box[3] + 2 * INK_MARGIN > TILE_H:
            continue
        seen.add(ar)
        pool.append({"ar": ar, "kind": kind, "sound": sound, "caption": caption, "say": say,
                     "box": box})
    # groups: items joined by an equal caption or an equal voice
    parent = list(range(len(pool)))

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i
    for key in ("caption", "say"):
        first = {}
        for i, it in enumerate(pool):
            v = it[key]
            if not v:
                continue
            if v in first:
                parent[find(i)] = find(first[v])
            else:
                first[v] = i
    roots = {}
    for i, it in enumerate(pool):
        it["group"] = roots.setdefault(find(i), len(roots))
    return pool


def tile(lib, sym, it):
    """A white tile with the item's Arabic, its ink centred."""
    size = SIZES[it["kind"]]
    ix, iy, iw, ih, lw, lh = it["box"]
    x = (TILE_W - lw) / 2 + (lw - iw) / 2 - ix
    y = TILE_H / 2 - (iy + ih / 2)
    lib.add(sym, {"kind": "clip", "button": True, "hit": [0, 0, TILE_W, TILE_H], "children": [
        place(lib.shape([0, 6, TILE_W, TILE_H], fill="#5B4B2F22", shape="roundrect", radius=28)),
        place(lib.shape([0, 0, TILE_W, TILE_H], fill=WHITE, stroke=BORDER, shape="roundrect",
                        radius=28, stroke_width=3)),
        place(lib.text(it["ar"], [round(x, 1), round(y, 1), lw, round(lh)], face="arabic",
                       size=size, marks=True, valign="top", align="left")),
    ]})


def shared_symbols(ctx):
    lib = ctx.lib
    speaker = write_art(ctx, "speaker", SPEAKER_SVG, [0, 0, 100, 100])
    star_off = write_art(ctx, "star_off", STAR_OFF_SVG, [-50, -50, 100, 100])
    star = "art_praise_star"
    if star not in lib.symbols:  # praise switched off: the quiz draws its own
        star = write_art(ctx, "star", STAR_OFF_SVG.replace("#E5E7EB", GOLD)
                         .replace("#9CA3AF", WHITE), [-50, -50, 100, 100])
    lib.add("QuizDot", {"kind": "clip", "class": "StopClip", "frames": 2,
                        "data": {"stops": "1,2"}, "children": [
                            place(star_off, 0, 0, scale=0.5, **{"from": 1, "to": 1}),
                            place(star, 0, 0, scale=0.56, **{"from": 2, "to": 2})]})
    # the ring of a right answer, around a tile
    m = 10
    lib.add("QuizRight", {"kind": "clip", "children": [
        place(lib.shape([-m, -m, TILE_W + 2 * m, TILE_H + 2 * m], fill="#16A34A22", stroke=GREEN,
                        shape="roundrect", radius=34, stroke_width=10))]})
    lib.add("QuizBg", {"kind": "clip", "button": True, "hit": [0, 0, W, H], "children": [
        place(lib.shape([0, 0, W, H], fill=CREAM))]})
    lib.add("QuizClose", {"kind": "clip", "button": True, "hit": [0, 0, 100, 100],
                          "children": [place("art_close", 6, 6)]})
    say = 180
    lib.add("QuizSay", {"kind": "clip", "button": True, "hit": [0, 0, say, say], "children": [
        place(lib.shape([0, 8, say, say], fill="#0B5D57", shape="ellipse")),
        place(lib.shape([0, 0, say, say], fill=TEAL, shape="ellipse")),
        place(speaker, 30, 30, scale=1.2)]})

    def pill(name, text, fill):
        lib.add(name, {"kind": "clip", "button": True, "hit": [0, 0, 250, 110], "children": [
            place(lib.shape([0, 0, 250, 110], fill=fill, shape="roundrect", radius=55)),
            place(lib.text(text, [0, 0, 250, 110], size=40, colour=WHITE, bold=True))]})
        return name
    again = pill("QuizAgain", "फिर से", GREEN)
    back = pill("QuizBook", "किताब", TEAL)
    panel_w, panel_h = 620, 560
    px, py = (W - panel_w) / 2, 420
    lib.add("QuizDone", {"kind": "clip", "class": "StopClip", "data": {"stops": "1"},
                         "children": [
        place(lib.shape([0, 0, W, H], fill="#0F766E55")),
        place(lib.shape([px, py, panel_w, panel_h], fill=WHITE, stroke=GOLD, shape="roundrect",
                        radius=40, stroke_width=8)),
        place(star, W / 2, py + 130, scale=1.9),
        place(lib.text("शाबाश!", [px, py + 230, panel_w, 110], size=72, bold=True, colour=TEAL)),
        place(again, px + 40, py + 400, name="btnAgain"),
        place(back, px + panel_w - 290, py + 400, name="btnBook")]})
    return star, star_off, speaker


def quiz_button(ctx, n, star, star_off, speaker):
    """The control that opens chapter n's quiz: a round speaker button with
    the chapter's star, grey until it is earned."""
    lib = ctx.lib
    b = BUTTON
    face = ("art_quiz_button" if "art_quiz_button" in lib.symbols else
            write_art(ctx, "button", BUTTON_SVG, [0, 0, 112, 118]))
    kids = [place(face, 0, 0, scale=b / 112)]
    sym = f"QuizButton{n}"
    lib.add(sym, {"kind": "clip", "class": "QuizButton", "frames": 2, "button": True,
                  "hit": [0, 0, b, b], "data": {"chapter": str(n)},
                  "children": [dict(k, **{"from": 1, "to": 2}) for k in kids] + [
                      place(star_off, b - 18, b - 22, scale=0.46, **{"from": 1, "to": 1}),
                      place(star, b - 18, b - 22, scale=0.5, **{"from": 2, "to": 2})]})
    return sym


def quiz_screen(ctx, n, pool):
    lib = ctx.lib
    for k, it in enumerate(pool, start=1):
        tile(lib, f"Quiz{n}_t{k}", it)
    chapter = next(c for c in ctx.book["chapters"] if c["number"] == n)
    kids = [place("QuizBg", name="mcBg"),
            place("art_top_band"),
            place(lib.text(f"सुनो और छुओ · अध्याय {n}", [0, 0, 600, 100], size=40, colour=WHITE,
                           bold=True, align="left"), 24, 0),
            place("QuizClose", 636, 4, name="btnClose"),
            place(lib.text(chapter["titleHindi"], [0, 0, 702, 56], size=32, colour=TEAL,
                           bold=True), 24, 116),
            place("QuizSay", (W - 180) / 2, 184, name="btnSay")]
    step = 66
    x0 = W / 2 + (ROUNDS - 1) / 2 * step
    for r in range(ROUNDS):
        # right to left, as the child reads
        kids.append(place("QuizDot", x0 - r * step, 420, name=f"dot{r + 1}"))
    left = (W - 2 * TILE_W - TILE_GAP) / 2
    for s in range(4):
        row, col = divmod(s, 2)
        x = left + (1 - col) * (TILE_W + TILE_GAP)
        y = TILES_TOP + row * (TILE_H + TILE_GAP)
        kids.append(place(lib.shape([0, 0, TILE_W, TILE_H]), x, y, name=f"slot{s + 1}"))
    kids.append(place("QuizDone", name="mcDone", visible=False))
    lib.add(f"Quiz{n}", {"kind": "clip", "class": "QuizScreen", "data": {
        "chapter": str(n),
        "sounds": ",".join(it["sound"] for it in pool),
        "groups": ",".join(str(it["group"]) for it in pool),
        "rounds": str(ROUNDS)}, "children": kids})


def contribute(ctx):
    settings = getattr(ctx, "settings", None) or {}
    if not settings.get("practice_quiz", True):
        return
    from lessons import Ink, make_voice

    ink = Ink(getattr(ctx, "inkbox", None))
    f, ms = make_voice(ctx, "quiz_intro", INSTRUCTION, "hi", names=("quiz/intro",))
    ctx.lib.add("v_quiz_intro", {"kind": "sound", "file": f, "duration": round(ms)})
    star, star_off, speaker = shared_symbols(ctx)
    items = chapter_items(ctx)
    ctx.quiz_buttons = {}
    for c in ctx.book["chapters"]:
        n = c["number"]
        pool = quiz_pool(ink, items.get(n, []))
        if len({it["group"] for it in pool}) < 3:
            continue  # too few items that sound apart to ask among
        quiz_screen(ctx, n, pool)
        sym = quiz_button(ctx, n, star, star_off, speaker)
        ctx.quiz_buttons[n] = sym
        # beside the help text of the chapter's last page
        ctx.help_side[c["lastPage"]] = sym
