"""The practice activities: the memory match game (page 5), the shuffled
letter board m4 (page 6), the letter forms (page 11) and the vowel-sign
board m4matra (page 57, a review of every sign).

The match game's symbols:
  mcGameContainer   one frame holding the game `mcMatchGame`
  mcMatchGame       frame 1 the level menu (btn1 to btn3), 10 "code",
                    11 "one", 12 "two", 13 "three" (cards tile1..tileN,
                    btnBackN, the dim layer mcDim, the win panel mcWin with
                    btnReastart), 14 "null"
  mcBox             a card: frame 1 back, frame 2 front with mcAlif
  mcFun             the card's animations: "scaleOut", "SpinFront",
                    "SpinBack", "CardFadeOut"; each ends on the frame before
                    the next label, the last on the clip's last frame
  AlifBox           frame k shows letter k of the alphabet

The boards' tiles are clips whose frame k shows item k; the vowel-sign
board draws its items from content/lessons/clip_m4matra.json, the source of its
recitation clip, so a tile and its segment always belong together.
"""

import json
import math
import os

import _catalogue as cat

W = 750
TEAL = "#0F766E"
TEAL_LIGHT = "#14B8A6"
INK = "#1F2937"
GREY = "#4B5563"
CREAM = "#FFF8E7"
BORDER = "#D6CFC2"
GOLD = "#F59E0B"
GREEN = "#16A34A"
WHITE = "#FFFFFF"
TOP, BOTTOM = 184, 984  # the page area between the chapter line and the help text
BAR_Y = 1184            # the top of the bottom bar

# The primer's 30 letters and their Hindi names.
LETTERS = [
    ("ا", "अलिफ़"), ("ب", "बे"), ("ت", "ते"), ("ث", "से"), ("ج", "जीम"),
    ("ح", "बड़ी हे"), ("خ", "ख़े"), ("د", "दाल"), ("ذ", "ज़ाल"), ("ر", "रे"),
    ("ز", "ज़े"), ("س", "सीन"), ("ش", "शीन"), ("ص", "साद"), ("ض", "ज़ाद"),
    ("ط", "तोय"), ("ظ", "ज़ोय"), ("ع", "ऐन"), ("غ", "ग़ैन"), ("ف", "फ़े"),
    ("ق", "क़ाफ़"), ("ك", "काफ़"), ("ل", "लाम"), ("م", "मीम"), ("ن", "नून"),
    ("و", "वाव"), ("ه", "छोटी हे"), ("ء", "हमज़ा"), ("ي", "ये"), ("ے", "बड़ी ये"),
]
# Letters that never join the letter after them, and the one that joins nothing.
RIGHT_JOINING = set("ادذرزوے")
NON_JOINING = set("ء")
FINAL_ONLY = set("ے")
TATWEEL = "\u0640"
# The word the letter-forms page takes apart, before any mark is taught.
FORMS_WORD = "بـ + ـيـ + ـت = بيت"

# ---- artwork, drawn here and written next to the library's other SVGs

# Letters that stand alone (boards, letter forms, cards) are drawn at no
# less than this, and a card's name at no less than NAME_SIZE.
STANDS_ALONE, NAME_SIZE = 120, 34

# A card holds the widest and the tallest letter at STANDS_ALONE with its
# name at NAME_SIZE below it; it is never drawn smaller than this.
CARD_W, CARD_H = 160, 208
CARD_LETTER = STANDS_ALONE  # the size of the letter on a card's face
CARD_GAP = 12

SVGS = {
    "card_back": f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {CARD_W} {CARD_H}">
<defs><pattern id="p" width="28" height="28" patternUnits="userSpaceOnUse">
<path d="M14 3 L25 14 L14 25 L3 14 Z" fill="none" stroke="#5EEAD4" stroke-opacity=".55"
 stroke-width="3"/></pattern></defs>
<rect x="2" y="8" width="{CARD_W - 4}" height="{CARD_H - 8}" rx="24" fill="#000" fill-opacity=".14"/>
<rect x="2" y="2" width="{CARD_W - 4}" height="{CARD_H - 8}" rx="24" fill="{TEAL}"/>
<rect x="16" y="16" width="{CARD_W - 32}" height="{CARD_H - 36}" rx="14" fill="url(#p)"/>
<rect x="16" y="16" width="{CARD_W - 32}" height="{CARD_H - 36}" rx="14" fill="none"
 stroke="#FFF" stroke-opacity=".7" stroke-width="4"/>
<circle cx="{CARD_W / 2}" cy="{CARD_H / 2 - 3}" r="34" fill="{TEAL}" stroke="#FFF" stroke-width="5"/>
<path d="M{CARD_W / 2} {CARD_H / 2 - 25} l6 13 14 2 -10 10 3 14 -13 -7 -13 7 3 -14 -10 -10 14 -2 z"
 fill="{GOLD}"/>
</svg>""",
    "card_face": f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {CARD_W} {CARD_H}">
<rect x="2" y="8" width="{CARD_W - 4}" height="{CARD_H - 8}" rx="24" fill="#5B4B2F" fill-opacity=".16"/>
<rect x="3" y="3" width="{CARD_W - 6}" height="{CARD_H - 10}" rx="23" fill="#FFF" stroke="{BORDER}"
 stroke-width="3"/>
</svg>""",
    "star": f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 4 L62 36 L96 38 L69 59 L79 93 L50 73 L21 93 L31 59 L4 38 L38 36 Z" fill="{GOLD}"
 stroke="#FFF" stroke-width="4" stroke-linejoin="round"/>
</svg>""",
    "sparkle": """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 60">
<path d="M30 2 C33 22 38 27 58 30 C38 33 33 38 30 58 C27 38 22 33 2 30 C22 27 27 22 30 2 Z"
 fill="#FDE68A" stroke="#F59E0B" stroke-width="2"/>
</svg>""",
    "restart": """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80 80">
<path d="M62 40 A22 22 0 1 1 52 21" fill="none" stroke="#FFF" stroke-width="9"
 stroke-linecap="round"/>
<path d="M44 8 L62 20 L44 32 Z" fill="#FFF"/>
</svg>""",
}


def place(symbol, x=0, y=0, name=None, frm=1, to=None, **props):
    p = {"symbol": symbol, "x": x, "y": y, "from": frm, "to": frm if to is None else to}
    if name:
        p["name"] = name
    p.update(props)
    return p


def art(ctx, stem, box):
    """Writes one SVG of SVGS and adds its art symbol, drawn in `box`."""
    art_dir = os.path.join(ctx.out, "art")
    os.makedirs(art_dir, exist_ok=True)
    fn = f"practice_{stem}.svg"
    with open(os.path.join(art_dir, fn), "w", encoding="utf-8") as f:
        f.write(SVGS[stem])
    return ctx.lib.add(f"art_practice_{stem}_{len(ctx.lib.symbols)}",
                       {"kind": "art", "svg": "art/" + fn, "box": list(box)})


def button(lib, name, children, w, h):
    return lib.add(name, {"kind": "clip", "button": True, "hit": [0, 0, w, h],
                          "children": children})


def caption_button(lib, name, text, w, h, fill=TEAL, size=36, icon=None):
    kids = [place(lib.shape([0, 0, w, h], fill=fill, shape="roundrect", radius=28))]
    if icon:
        kids.append(place(icon, 22, (h - 64) / 2, scale=0.8))
        kids.append(place(lib.text(text, [96, 0, w - 110, h], size=size, colour=WHITE, bold=True)))
    else:
        kids.append(place(lib.text(text, [10, 0, w - 20, h], size=size, colour=WHITE, bold=True,
                                   multiline=True)))
    return button(lib, name, kids, w, h)


# ---- the match game

def card_symbols(ctx):
    from lessons import Ink, hamza_sized
    lib = ctx.lib
    cx, cy = CARD_W / 2, CARD_H / 2
    back = art(ctx, "card_back", [-cx, -cy, CARD_W, CARD_H])
    face = art(ctx, "card_face", [-cx, -cy, CARD_W, CARD_H])
    sparkle = art(ctx, "sparkle", [-30, -30, 60, 60])

    # The letter picture: frame k shows letter k large, its Hindi name small.
    # Each letter is placed by its ink, centred in the room above the name, so
    # a tail that runs below the line (ج, ع, م, ي) keeps clear of the name.
    name_top = cy - 56
    room_top, room_bottom = -cy + 10, name_top + 2  # the name's ink starts lower than its box
    box_h = 176
    ink = Ink(getattr(ctx, "inkbox", None))
    kids = []
    sizes, boxes = hamza_sized(ink, CARD_LETTER, [ar for ar, _ in LETTERS],
                               ink.measure([("arabic", CARD_LETTER, ar) for ar, _ in LETTERS]))
    for k, ((ar, hi), size, (_, iy, _, ih, _, lh)) in enumerate(zip(LETTERS, sizes, boxes),
                                                                start=1):
        top = room_top + (room_bottom - room_top - ih) / 2 - iy - (box_h - lh) / 2
        kids.append(place(lib.text(ar, [-cx, round(top, 1), CARD_W, box_h], face="arabic",
                                   size=size), frm=k))
        kids.append(place(lib.text(hi, [-cx + 8, name_top, CARD_W - 16, 50], size=NAME_SIZE,
                                   colour=GREY), frm=k))
    lib.add("AlifBox", {"kind": "clip", "class": "AlifBox", "frames": len(LETTERS),
                        "children": kids})

    # The animations (60 frames a second). Each ends on a resting frame.
    labels = {"scaleOut": 2, "SpinFront": 20, "SpinBack": 44, "CardFadeOut": 68}
    total = 115
    so, sf, sb, fo = 2, 20, 44, 68
    half_front, half_back = sf + 11, sb + 11   # the card is edge-on here
    fun = [
        # back: appear (a soft pop), then the first half of the flip squeezes it
        place(back, cx, cy, frm=1, to=half_front, keys=[
            {"frame": 1, "scale": 1, "alpha": 1},
            {"frame": so, "scale": 0.2, "alpha": 0},
            {"frame": so + 10, "scale": 1.08, "alpha": 1},
            {"frame": sf - 1, "scale": 1},
            {"frame": sf, "scaleX": 1, "scaleY": 1},
            {"frame": half_front, "scaleX": 0, "scaleY": 1.04}]),
        # face: the second half of the flip opens it; the turn back squeezes it
        place(face, cx, cy, frm=half_front + 1, to=half_back, keys=[
            {"frame": half_front + 1, "scaleX": 0.05, "scaleY": 1.04},
            {"frame": sb - 1, "scaleX": 1, "scaleY": 1},
            {"frame": sb, "scaleX": 1, "scaleY": 1},
            {"frame": half_back, "scaleX": 0.05, "scaleY": 1.04}]),
        place("AlifBox", cx, cy, name="mcFace", frm=half_front + 1, to=sb - 2, keys=[
            {"frame": half_front + 1, "scaleX": 0.05, "scaleY": 1.04},
            {"frame": sb - 1, "scaleX": 1, "scaleY": 1}]),
        place("AlifBox", cx, cy, name="mcFace", frm=sb, to=half_back, keys=[
            {"frame": sb, "scaleX": 1, "scaleY": 1},
            {"frame": half_back, "scaleX": 0.05, "scaleY": 1.04}]),
        # back again: the turn back opens it
        place(back, cx, cy, frm=half_back + 1, to=fo - 1, keys=[
            {"frame": half_back + 1, "scaleX": 0.05, "scaleY": 1.04},
            {"frame": fo - 1, "scaleX": 1, "scaleY": 1}]),
        # the match: the face grows a little, glows and fades away
        place(face, cx, cy, frm=fo, to=total, keys=[
            {"frame": fo, "scale": 1, "alpha": 1},
            {"frame": fo + 12, "scale": 1.1, "alpha": 1},
            {"frame": fo + 36, "scale": 0.5, "alpha": 0}]),
        place("AlifBox", cx, cy, name="mcFace", frm=fo, to=total, keys=[
            {"frame": fo, "scale": 1, "alpha": 1},
            {"frame": fo + 12, "scale": 1.1, "alpha": 1},
            {"frame": fo + 36, "scale": 0.5, "alpha": 0}]),
    ]
    # a little sparkle: four twinkles fly out from the card's corners
    for i, (dx, dy) in enumerate(((-1, -1), (1, -1), (1, 1), (-1, 1))):
        start = fo + 4 + 3 * i
        fun.append(place(sparkle, cx, cy, frm=start, to=total, keys=[
            {"frame": start, "x": cx + dx * 30, "y": cy + dy * 40, "scale": 0.3, "alpha": 0,
             "rotation": 0},
            {"frame": start + 10, "scale": 1.3, "alpha": 1},
            {"frame": start + 30, "x": cx + dx * 110, "y": cy + dy * 130, "scale": 0.6,
             "alpha": 0, "rotation": 90 * dx}]))
    lib.add("mcFun", {"kind": "clip", "class": "mcFun", "frames": total, "labels": labels,
                      "children": fun})

    hit = lib.add("CardHit", {"kind": "clip", "hit": [0, 0, CARD_W, CARD_H]})
    lib.add("mcBox", {"kind": "clip", "class": "mcBox", "frames": 2, "children": [
        place("mcFun", name="mcFun", frm=1, to=2),
        place("AlifBox", cx, cy, name="mcAlif", frm=2),
        place(hit, name="bthHit", frm=1, to=2)]})


def card_grid(n, cols, top, bottom, max_scale):
    """Card positions and scale for n cards in `cols` columns, right to left;
    a card is never drawn smaller than its own size."""
    rows = math.ceil(n / cols)
    gap = CARD_GAP
    s = min((W - 48 - (cols - 1) * gap) / cols / CARD_W,
            (bottom - top - (rows - 1) * gap) / rows / CARD_H, max_scale)
    if s < 1:
        raise SystemExit(f"match game: {n} cards in {cols} columns do not fit between y {top} "
                         f"and {bottom} at their letters' size")
    cw, ch = CARD_W * s, CARD_H * s
    used_h = rows * ch + (rows - 1) * gap
    y0 = top + (bottom - top - used_h) / 2
    out = []
    for i in range(n):
        r, c = divmod(i, cols)
        in_row = min(cols, n - r * cols)
        row_w = in_row * cw + (in_row - 1) * gap
        x_right = W - (W - row_w) / 2
        out.append((x_right - cw - c * (cw + gap), y0 + r * (ch + gap), s))
    return out


def win_panel(ctx):
    lib = ctx.lib
    star = art(ctx, "star", [-50, -50, 100, 100])
    restart_icon = art(ctx, "restart", [0, 0, 80, 80])
    frames = 120
    cx, cy = W / 2, 560
    pop = [{"frame": 1, "scale": 1}, {"frame": 2, "scale": 0.5, "alpha": 0},
           {"frame": 14, "scale": 1.06, "alpha": 1}, {"frame": 20, "scale": 1}]
    panel = lib.add("WinCard", {"kind": "clip", "children": [
        place(lib.shape([-300, -250, 600, 520], fill=WHITE, stroke=GOLD, shape="roundrect",
                        radius=40, stroke_width=8)),
        place(lib.text("शाबाश!", [-290, -150, 580, 110], size=80, bold=True, colour=TEAL)),
        place(lib.text("सारी जोड़ियाँ मिल गईं", [-290, -40, 580, 70], size=40, colour=INK)),
    ]})
    kids = [place(lib.shape([0, 0, W, 1334], fill="#0F766E40"), frm=1, to=frames),
            place(panel, cx, cy, frm=1, to=frames, keys=pop)]
    # the burst: stars fly out from behind the panel and fade
    n = 14
    for i in range(n):
        a = 2 * math.pi * i / n
        r = 300 + 60 * (i % 3)
        start = 2 + (i % 4) * 2
        kids.append(place(star, cx, cy, frm=2, to=frames, keys=[
            {"frame": 2, "x": cx, "y": cy, "scale": 0.1, "alpha": 0, "rotation": 0},
            {"frame": start + 4, "alpha": 1},
            {"frame": start + 34, "x": cx + r * math.cos(a), "y": cy + r * math.sin(a) * 1.2,
             "scale": 0.55 + 0.25 * (i % 2), "rotation": 180},
            {"frame": start + 70, "alpha": 0}]))
    # three big stars stay above the panel
    for i, (dx, s) in enumerate(((-170, 0.9), (0, 1.3), (170, 0.9))):
        start = 10 + 6 * i
        y = cy - 250 - (30 if dx == 0 else 0)
        kids.append(place(star, cx + dx, y, frm=1, to=frames, keys=[
            {"frame": 1, "scale": s}, {"frame": 2, "scale": 0, "rotation": -90},
            {"frame": start, "scale": 0},
            {"frame": start + 12, "scale": s * 1.25, "rotation": 0},
            {"frame": start + 20, "scale": s}]))
    restart = caption_button(lib, "RestartButton", "फिर से खेलें", 400, 130, fill=GREEN, size=44,
                             icon=restart_icon)
    kids.append(place(restart, cx - 200, cy + 110, name="btnReastart", frm=1, to=frames,
                      keys=[{"frame": 1, "alpha": 1}, {"frame": 2, "alpha": 0},
                            {"frame": 18, "alpha": 0}, {"frame": 28, "alpha": 1}]))
    lib.add("mcWin", {"kind": "clip", "class": "StopClip", "frames": frames,
                      "data": {"stops": f"1,{frames}"}, "children": kids})


def game(ctx):
    lib = ctx.lib
    card_symbols(ctx)
    win_panel(ctx)
    card_icon = art(ctx, "card_back", [0, 0, CARD_W, CARD_H])
    for name, bottom in (("GameDim", BOTTOM), ("GameDimTall", BAR_Y)):
        lib.add(name, {"kind": "clip", "hit": [0, TOP + 110, W, bottom - TOP - 110],
                       "children": [place(lib.shape([0, TOP + 110, W, bottom - TOP - 110],
                                                    fill="#1F29370C"))]})
    back = button(lib, "GameBack", [
        place(lib.shape([0, 0, 96, 96], fill=TEAL, shape="roundrect", radius=24)),
        place("art_btn_back", 4, 4, scale=88 / 112)], 96, 96)

    kids = [
        place(lib.text("स्तर चुनो", [0, 0, 702, 80], size=44, bold=True, colour=TEAL), 24, TOP + 10),
        place(lib.text("दो एक जैसे कार्ड ढूँढो", [0, 0, 702, 60], size=36, colour=GREY), 24,
              TOP + 86),
    ]
    levels = [("one", 11, 4, 2, 2, 1.2), ("two", 12, 6, 3, 3, 1.1), ("three", 13, 14, 7, 4, 1.0)]
    for i, (label, frame, cards, pairs, cols, max_s) in enumerate(levels, start=1):
        # the level button: its number, its size, a fan of little cards
        bw, bh = 600, 170
        icons = [place(card_icon, 40 + j * 34, 30 + (j % 2) * 6, scale=0.45,
                       rotation=-8 + 8 * j) for j in range(min(pairs, 3))]
        btn = button(lib, f"LevelButton{i}", [
            place(lib.shape([0, 0, bw, bh], fill=WHITE, stroke=BORDER, shape="roundrect",
                            radius=32, stroke_width=3))] + icons + [
            place(lib.text(f"स्तर {i}", [230, 16, 350, 80], size=48, bold=True, colour=TEAL,
                           align="right")),
            place(lib.text(f"{pairs} जोड़ियाँ · {cards} कार्ड", [230, 90, 350, 60], size=34,
                           colour=GREY, align="right"))], bw, bh)
        kids.append(place(btn, (W - bw) / 2, TOP + 170 + (i - 1) * (bh + 30), name=f"btn{i}"))

        # the level frame: heading and back, the cards, the dim layer, the panel
        kids.append(place(lib.text(f"स्तर {i} · {pairs} जोड़ियाँ", [0, 0, 560, 96], size=40,
                                   bold=True, colour=TEAL, align="right"), 166, TOP + 8,
                          frm=frame))
        # the level of many cards takes the help text's room too, covered
        bottom = BOTTOM if cards <= 6 else BAR_Y - 10
        if bottom > BOTTOM:
            kids.append(place(lib.shape([0, 0, W, BAR_Y - BOTTOM], fill=CREAM), 0, BOTTOM,
                              frm=frame))
        for k, (x, y, s) in enumerate(card_grid(cards, cols, TOP + 110, bottom, max_s), start=1):
            kids.append(place("mcBox", round(x, 1), round(y, 1), name=f"tile{k}", frm=frame,
                              scale=round(s, 4)))
        kids.append(place("GameDim" if bottom <= BOTTOM else "GameDimTall", name="mcDim",
                          frm=frame))
        kids.append(place("mcWin", name="mcWin", frm=frame, visible=False))
        # the back button stays on top of everything
        kids.append(place(back, 24, TOP + 8, name=f"btnBack{i}", frm=frame))
    lib.add("mcMatchGame", {"kind": "clip", "class": "mcMatchGame", "frames": 14,
                            "labels": {"code": 10, "one": 11, "two": 12, "three": 13,
                                       "null": 14},
                            "children": kids})
    # beside the game, the page's control that silences whatever is read
    quiet = button(lib, "GameQuiet", [
        place(lib.shape([0, 0, 96, 96], fill=TEAL, shape="roundrect", radius=24)),
        place("art_btn_pause", 4, 4, scale=88 / 112)], 96, 96)
    lib.add("mcGameContainer", {"kind": "clip", "class": "mcGameContainer",
                                "children": [place("mcMatchGame", name="mcMatchGame"),
                                             place(quiet, 130, TOP + 8,
                                                   name="btn_takhtino11")]})
    ctx.on_page(cat.ACTIVITY_PAGES["mcGameContainer"],
                place("mcGameContainer", name="mcGameContainer"))


# ---- the shuffled boards

def board(ctx, sym, cls, page, items, letter_size, caption=False):
    """A board of tiles, one item a frame, in as many columns as its widest
    item allows; a board taller than the page scrolls with the page."""
    from lessons import Ink, INK_MARGIN, CAPTION, CAPTION_PAD, MIN_TARGET, hamza_sized
    lib = ctx.lib
    gap = 12
    ink = Ink(getattr(ctx, "inkbox", None))
    ars = ink.measure([("arabic", letter_size, ar) for ar, _ in items])
    sizes, ars = hamza_sized(ink, letter_size, [ar for ar, _ in items], ars)
    widest = max(b[2] for b in ars) + 2 * INK_MARGIN
    cols = max([c for c in range(1, 6) if (W - 48 - (c - 1) * gap) / c >= widest], default=0)
    if not cols:
        raise SystemExit(f"board {sym}: letters {widest:.0f} wide do not fit a tile")
    tw = (W - 48 - (cols - 1) * gap) / cols
    # a caption too wide for its tile takes two lines, parted at a space
    lines = []
    for _, hi in items:
        one = ink.one("hindi", CAPTION, hi) if caption else None
        lines.append([hi] if not one or one[4] + 2 * INK_MARGIN <= tw or " " not in hi
                     else hi.split(" ", 1))
    his = ink.measure([("hindi", CAPTION, ln) for ls in lines for ln in ls]) if caption else []
    line_h = max((b[5] for b in his), default=0)
    cap_h = line_h * max(len(ls) for ls in lines) if caption else 0
    band = max(b[3] for b in ars) + 2 * INK_MARGIN
    th = max(MIN_TARGET, band + (cap_h + CAPTION_PAD if caption else 0))
    rows = math.ceil(len(items) / cols)
    kids = [place(lib.shape([0, 0, tw, th], fill=WHITE, stroke=BORDER, shape="roundrect",
                            radius=24), frm=1, to=len(items))]
    for k, (ar, hi) in enumerate(items, start=1):
        # the line box placed so that the ink's centre is the band's centre
        ix, iy, iw, ih, lw, lh = ars[k - 1]
        kids.append(place(lib.text(ar, [round(4 + (lw - iw) / 2 - ix, 1),
                                        round(band / 2 - (iy + ih / 2), 1), tw - 8, math.ceil(lh)],
                                   face="arabic", size=sizes[k - 1], marks=True, valign="top"),
                          frm=k))
        if caption:
            for i, ln in enumerate(lines[k - 1]):
                kids.append(place(lib.text(ln, [4, round(band + i * line_h, 1), tw - 8,
                                                math.ceil(line_h)],
                                           size=CAPTION, colour=GREY, valign="top"), frm=k))
    tile = lib.add(f"{sym}Tile", {"kind": "clip", "frames": len(items),
                                  "hit": [0, 0, tw, th], "children": kids})
    tiles = []
    for i in range(len(items)):
        r, c = divmod(i, cols)
        in_row = min(cols, len(items) - r * cols)
        row_w = in_row * tw + (in_row - 1) * gap
        x = W - (W - row_w) / 2 - tw - c * (tw + gap)
        tiles.append(place(tile, round(x, 1), round(TOP + r * (th + gap), 1),
                           name=f"tile{i + 1}"))
    lib.add(f"{sym}Tiles", {"kind": "clip", "children": tiles})
    lib.add(sym, {"kind": "clip", "class": cls,
                  "children": [place(f"{sym}Tiles", name="mcRandomAlim")]})
    bottom = TOP + rows * th + (rows - 1) * gap
    if bottom <= BOTTOM:
        ctx.on_page(page, place(sym, name=sym))
    else:
        # the letters keep their size: the board scrolls, its help text after it
        ctx.scroll_pages[page] = {"children": [place(sym, name=sym)], "bottom": bottom + 24}


def matra_items(ctx):
    path = os.path.join(ctx.src, "lessons", "clip_m4matra.json")
    shown = os.path.join("content", "lessons", "clip_m4matra.json")
    try:
        with open(path, encoding="utf-8") as f:
            src = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise SystemExit(f"{shown}: {e}")
    board_page = cat.ACTIVITY_PAGES["m4matra"]
    if src.get("page") != board_page:
        raise SystemExit(f"{shown}: field 'page': the vowel-sign board stands on page "
                         f"{board_page}; its recitation clip must stand there too")
    items = src.get("items")
    if not isinstance(items, list) or len(items) != 13:
        raise SystemExit(f"{shown}: field 'items': the vowel-sign board needs 13 items")
    out = []
    for k, it in enumerate(items):
        if not it.get("ar") or not it.get("hi"):
            raise SystemExit(f"{shown}: field 'items[{k}]': needs 'ar' and 'hi'")
        out.append((it["ar"], it["hi"]))
    return out


# ---- the letter forms

def forms_of(letter):
    """Isolated, initial, medial and final forms, joined with the tatweel so
    that the text engine shapes each one; None where the letter has no such
    form (the hamza joins nothing, the big ye stands only at a word's end)."""
    if letter in NON_JOINING:
        return [letter, None, None, None]
    if letter in FINAL_ONLY:
        return [letter, None, None, TATWEEL + letter]
    if letter in RIGHT_JOINING:
        return [letter, letter, TATWEEL + letter, TATWEEL + letter]
    return [letter, letter + TATWEEL, TATWEEL + letter + TATWEEL, TATWEEL + letter]


# What the forms table says in the cells of forms a letter does not have.
NO_FORM_NOTE = {"ء": "किसी हर्फ़ से नहीं जुड़ता", "ے": "सिर्फ़ आख़िर में"}


def letter_forms(ctx):
    from lessons import Ink, INK_MARGIN, hamza_sized
    lib = ctx.lib
    ink = Ink(getattr(ctx, "inkbox", None))
    # Each letter takes a strip with its name (and, with tracing, its "लिखो"
    # control) above a row of its four forms: the forms, at the floor of
    # letters that stand alone, need the page's whole width.
    per_page = 2
    pages = math.ceil(len(LETTERS) / per_page)
    gap, strip_h, name_w = 10, 60, 150
    under_strip, between = 6, 14  # the strip's gap to its forms, and the letters' gap
    size = STANDS_ALONE
    forms = [f for ar, _ in LETTERS for f in forms_of(ar) if f]
    sizes, measured = hamza_sized(ink, size, forms,
                                  ink.measure([("arabic", size, f) for f in forms]))
    boxes, size_of = dict(zip(forms, measured)), dict(zip(forms, sizes))
    # each column as wide as its widest form needs, the room left shared out
    needs = [max(boxes[forms_of(ar)[ci]][2] + 2 * INK_MARGIN
                 for ar, _ in LETTERS if forms_of(ar)[ci]) for ci in range(4)]
    spare = 702 - 3 * gap - sum(needs)
    if spare < 0:
        raise SystemExit(f"letter forms: forms at {size} need {702 - spare:.0f} units across, "
                         "more than the page's 702")
    cell_ws = [n + spare / 4 for n in needs]
    # column ci (isolated first) counted from the right, as the book reads
    cell_xs = [W - 24 - sum(cell_ws[:ci + 1]) - ci * gap for ci in range(4)]
    row_h = max(math.ceil(max(b[3] for b in boxes.values()) + 2 * INK_MARGIN), 88)
    block_h = strip_h + under_strip + row_h
    head_y, row_y = TOP, TOP + 56
    ys = [row_y + ri * (block_h + between) for ri in range(per_page)]
    # With tracing the row's "लिखो" control stands in the strip beside the
    # name (tools/content/tracing.py places it).
    ctx.forms_rows = {"right": W - 24, "name_w": name_w, "h": strip_h, "per_page": per_page,
                      "ys": ys}
    heads = ["अकेला", "शुरू में", "बीच में", "आख़िर में"]
    kids = []
    for pg in range(1, pages + 1):
        for ci, h in enumerate(heads):
            kids.append(place(lib.text(h, [0, 0, cell_ws[ci], 50], size=32, bold=True,
                                       colour=TEAL), cell_xs[ci], head_y, frm=pg))
        for ri, (ar, hi) in enumerate(LETTERS[(pg - 1) * per_page:pg * per_page]):
            y = ys[ri]
            kids.append(place(lib.text(hi, [0, 0, name_w, strip_h], size=34, bold=True,
                                       colour=INK, align="right"), W - 24 - name_w, y, frm=pg))
            y += strip_h + under_strip
            missing = [ci for ci, form in enumerate(forms_of(ar)) if form is None]
            if missing:
                # one cell over the forms it lacks, saying why they are not there
                a, b = missing[0], missing[-1]
                x = cell_xs[b]
                span_w = cell_xs[a] + cell_ws[a] - x
                cell = f"FormNone_{ord(ar):04X}"
                lib.add(cell, {"kind": "clip", "children": [
                    place(lib.shape([0, 0, span_w, row_h], fill=CREAM, stroke=BORDER,
                                    shape="roundrect", radius=20)),
                    place(lib.text(NO_FORM_NOTE[ar], [8, 0, span_w - 16, row_h], size=34,
                                   colour=GREY))]})
                kids.append(place(cell, x, y, frm=pg))
            for ci, form in enumerate(forms_of(ar)):
                if form is None:
                    continue
                cell_w = cell_ws[ci]
                ix, iy, iw, ih, lw, lh = boxes[form]
                # a cell of its own: the form's ink centred in it
                cell = f"FormCell_{ord(ar):04X}_{ci}"
                if cell not in lib.symbols:
                    lib.add(cell, {"kind": "clip", "children": [
                        place(lib.shape([0, 0, cell_w, row_h], fill=WHITE, stroke=BORDER,
                                        shape="roundrect", radius=20)),
                        place(lib.text(form, [round((lw - iw) / 2 - ix, 1),
                                              round(row_h / 2 - (iy + ih / 2), 1), cell_w,
                                              math.ceil(lh)],
                                       face="arabic", size=size_of[form], colour=INK,
                                       valign="top"))]})
                kids.append(place(cell, cell_xs[ci], y, frm=pg))
        # the page number at the start of the first strip, clear of the controls
        kids.append(place(lib.text(f"पन्ना {pg} / {pages}", [0, 0, 200, strip_h], size=28,
                                   colour=GREY, align="left"), 24, ys[0], frm=pg))
    lib.add("FormsPages", {"kind": "clip", "class": "StopClip", "frames": pages,
                           "data": {"stops": "1"}, "children": kids})

    ctl_y = ys[-1] + block_h + 4
    size = 104
    prev = button(lib, "FormsPrev", [place("art_btn_prev", scale=size / 112)], size, size)
    nxt = button(lib, "FormsNext", [place("art_btn_next", scale=size / 112)], size, size)
    single = caption_button(lib, "FormsSingle", "हुरूफ़-ए-मुफ़रदात", 400, size, size=34)
    lib.add("mcCharsForms", {"kind": "clip", "class": "mcCharsForms", "children": [
        place("FormsPages", name="mcCon"),
        # the book reads right to left: forward on the left, back on the right
        place(nxt, 24, ctl_y, name="btnNext"),
        place(single, (W - 400) / 2, ctl_y, name="btnMufradaat"),
        place(prev, W - 24 - size, ctl_y, name="btnPrev"),
    ]})
    forms_page = cat.ACTIVITY_PAGES["mcCharsForms"]
    ctx.on_page(forms_page, place("mcCharsForms", name="mcCharsForms"))

    # the picture of forms: one word taken apart, its parts and the word at the
    # floor of words, the word's marks clear of the box's edge
    y = ctl_y + size + 14
    h = BOTTOM - y
    word = FORMS_WORD
    ix, iy, iw, ih, lw, lh = ink.one("arabic", 72, word)
    band = h - 90  # the word above, its control below
    if ih + 2 * INK_MARGIN > band or iw + 2 * INK_MARGIN > 702:
        raise SystemExit(f"letter forms: the word {word!r} does not fit its box")
    joined = caption_button(lib, "FormsJoined", "हुरूफ़-ए-मुरक्कबात", 300, 80, size=30)
    # drawn 80 tall; a finger's target 88, reaching 4 over the box's margin
    lib.symbols[joined]["hit"] = [0, -4, 300, 88]
    lib.add("mcForms", {"kind": "clip", "class": "mcForms", "children": [
        place(lib.shape([0, 0, 702, h], fill="#F1F5F4", stroke=BORDER, shape="roundrect",
                        radius=24)),
        place(lib.text(word, [round((lw - iw) / 2 - ix, 1), round(band / 2 - (iy + ih / 2), 1),
                              702, math.ceil(lh)], face="arabic", size=72, marks=True,
                       valign="top")),
        place(joined, (702 - 300) / 2, h - 86, name="btnSaran"),
    ]})
    ctx.on_page(forms_page, place("mcForms", 24, y, name="mcForms"))


def contribute(ctx):
    game(ctx)
    # letters that stand alone, at the floor of such letters
    board(ctx, "m4", "m4", cat.ACTIVITY_PAGES["m4"], LETTERS, STANDS_ALONE)
    board(ctx, "m4matra", "m4matra", cat.ACTIVITY_PAGES["m4matra"], matra_items(ctx),
          STANDS_ALONE, caption=True)
    letter_forms(ctx)
