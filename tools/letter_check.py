"""What a child must see of each Arabic text the book draws, from the
renderer's own shaping (the inkbox tool's --glyphs answers):

- every mark sits over or under its own letter: its centre within the
  letter's ink from side to side, and its ink wholly above or wholly below the
  letter's ink in the mark's own columns (a kasra inside the bowl of ح is
  neither);
- no mark's ink overlaps another mark's;
- within a word no letter is drawn over another (no stacked letters);
- a tile's lone hamza, a small glyph in the face, is not drawn much smaller
  than the book's other lone letters.

And the type floors where a letter stands alone: the boards, the letter
forms and the match game's cards draw their letters at 120 units at least
and the cards' names at 34, at the size the child sees them (a card's
smallest scale counted in).
"""

import ink_session

# A letter lies over another when it stands centred and almost wholly within
# the other's columns, or mostly within them and almost wholly above it.
OVER_COLUMNS = 0.8
ABOVE_COLUMNS, ABOVE_ROWS = 0.4, 0.35
TOUCH = 1.0  # ink closer than this counts as touching, in stage units
# A lone hamza's ink at less than this share of the lone letters' (their
# median height) is too small to read beside them.
HAMZA, SMALL_BESIDE = "ء", 0.6
# Where a letter stands alone: the boards and the letter forms (by their
# classes) and the match game's card picture, drawn at the floors of such
# letters and their names.
BOARDS, FORMS, CARD_PICTURE = ("m4", "m4matra"), "mcCharsForms", "AlifBox"
LETTER_FLOOR, NAME_FLOOR = 120, 34
# A final ye sweeps back under the letter before it, as Naskh writes it, and
# lam and alef cross in their ligature: neither is a stack.
TAIL_UNDER = set("يىئے")
LAM, ALEFS = "ل", set("اأإآٱ")
TATWEEL = "\u0640"
MARKS = set(range(0x064B, 0x0660)) | {0x0670} | set(range(0x06D6, 0x06EE))


def glyphs(tool, queries, font=None):
    """The --glyphs records of each (size, text): a list of dicts with kind
    ("L" or "M"), index, x, y, w, h and, for a mark, span (its letter's ink
    top and bottom within the mark's columns, or None)."""
    todo = sorted(set(queries))
    lines = [f"arabic\t{s}\t0\t{t}\n" for s, t in todo]
    try:
        answers = ink_session.ask([tool, "--glyphs"] + ([font] if font else []), lines)
    except ink_session.InkboxError as e:
        raise SystemExit(str(e)) from None
    got = {}
    for q, out in zip(todo, answers):
        recs = []
        for rec in filter(None, out.split(";")):
            f = rec.split()
            d = {"kind": f[0], "index": int(f[1]),
                 "x": float(f[2]), "y": float(f[3]), "w": float(f[4]), "h": float(f[5])}
            if f[0] == "M":
                d["span"] = None if f[6] == "-" else (float(f[6]), float(f[7]))
            recs.append(d)
        got[q] = recs
    return [got[q] for q in queries]


def _columns(a, b):
    """How much of the narrower box's width the two boxes share."""
    shared = min(a["x"] + a["w"], b["x"] + b["w"]) - max(a["x"], b["x"])
    return max(0.0, shared) / max(min(a["w"], b["w"]), 1e-6)


def _rows(a, b):
    shared = min(a["y"] + a["h"], b["y"] + b["h"]) - max(a["y"], b["y"])
    return max(0.0, shared) / max(min(a["h"], b["h"]), 1e-6)


def _word_of(text):
    out, k = [], 0
    for c in text:
        out.append(k)
        if c.isspace():
            k += 1
    return out


def text_problems(text, recs):
    """What is wrong with one shaped text, as short sentences."""
    out = []
    letters = [r for r in recs if r["kind"] == "L"]
    marks = [r for r in recs if r["kind"] == "M"]

    def name(i):
        return repr(text[i]) if 0 <= i < len(text) else "?"

    for m in marks:
        if m["index"] < 0:
            out.append("a mark glyph draws no mark of the text")
            continue
        base = max((b for b in letters if b["index"] < m["index"]), key=lambda b: b["index"],
                   default=None)
        what = f"the mark {name(m['index'])} of {name(base['index']) if base else '?'}"
        if base is None:
            out.append(f"{what} has no letter")
            continue
        centre = m["x"] + m["w"] / 2
        if not base["x"] - TOUCH <= centre <= base["x"] + base["w"] + TOUCH:
            out.append(f"{what} is not over or under its letter (its centre is "
                       f"{min(abs(centre - base['x']), abs(centre - base['x'] - base['w'])):.0f} "
                       f"beside it)")
            continue
        if m["span"] is None:
            continue  # beside a gap of its letter's ink, over or under the rest of it
        top, bottom = m["span"]
        if not (m["y"] + m["h"] <= top + TOUCH or m["y"] >= bottom - TOUCH):
            out.append(f"{what} lies inside its letter's ink (the mark {m['y']:.0f} to "
                       f"{m['y'] + m['h']:.0f}, the letter {top:.0f} to {bottom:.0f} "
                       f"in the mark's columns)")
    for i, a in enumerate(marks):
        for b in marks[i + 1:]:
            if (a["x"] < b["x"] + b["w"] and b["x"] < a["x"] + a["w"] and
                    a["y"] < b["y"] + b["h"] and b["y"] < a["y"] + a["h"]):
                out.append(f"the marks {name(a['index'])} and {name(b['index'])} overlap")
    word = _word_of(text)
    seen = set()
    for a in letters:
        for b in letters:
            ia, ib = a["index"], b["index"]
            if ia == ib or word[ia] != word[ib] or a["y"] >= b["y"] or (ia, ib) in seen:
                continue
            lower = text[ib]
            if lower in TAIL_UNDER and ib > ia:
                continue
            lo, hi = min(ia, ib), max(ia, ib)
            if (text[lo] == LAM and text[hi] in ALEFS and
                    all(ord(c) in MARKS for c in text[lo + 1:hi])):
                continue
            if TATWEEL in (text[ia], lower):
                continue  # a joining stroke, no letter
            cols = _columns(a, b)
            centred = b["x"] <= a["x"] + a["w"] / 2 <= b["x"] + b["w"]
            if (cols >= OVER_COLUMNS and centred) or (cols >= ABOVE_COLUMNS
                                                      and _rows(a, b) <= ABOVE_ROWS):
                seen.add((ia, ib))
                out.append(f"the letter {name(ia)} is drawn over {name(ib)} "
                           f"({cols:.0%} of the narrower one's width)")
    return out


def check_texts(tool, entries, font=None):
    """entries: (where, size, text) of every Arabic text drawn; one problem
    line for each fault of each text, named by the first place it is drawn."""
    first = {}
    for where, size, text in entries:
        first.setdefault((size, text), where)
    queries = list(first)
    problems = []
    for (size, text), recs in zip(queries, glyphs(tool, queries, font) if queries else []):
        for p in text_problems(text, recs):
            problems.append(f"{first[(size, text)]}: {text!r}: {p}")
    return problems


def letters_of(text):
    return [c for c in text if ord(c) not in MARKS and not c.isspace()]


def small_hamzas(lone):
    """lone: tile path -> (where, text, ink height) of every tile that shows
    one letter; a lone hamza much smaller than the book's lone letters."""
    heights = sorted(h for _, _, h in lone.values())
    if not heights:
        return []
    median = heights[len(heights) // 2]
    out, seen = [], set()
    for path, (where, text, h) in sorted(lone.items()):
        if letters_of(text) == [HAMZA] and h < SMALL_BESIDE * median and \
                (where, text, h) not in seen:  # a board's tiles show it in turn: once
            seen.add((where, text, h))
            out.append(f"{where}: {path}: the ink of {text!r} is {h:.0f} high, beside "
                       f"letters {median:.0f} high")
    return out


# ---- type floors where a letter stands alone


def _kids(sym):
    return [c for c in (sym.get("children") or []) if isinstance(c, dict)]


def _texts(symbols, name, scale=1.0, depth=0):
    """(text symbol, the scale it is drawn at) of every text under a symbol."""
    sym = symbols.get(name)
    if not isinstance(sym, dict) or depth > 12:
        return
    if sym.get("kind") == "text":
        yield sym, scale
        return
    for c in _kids(sym):
        yield from _texts(symbols, c.get("symbol"), scale * float(c.get("scale", 1)), depth + 1)


def _placed_scales(symbols, name):
    """Every scale a symbol is placed at, by any parent."""
    out = set()
    for sym in symbols.values():
        if isinstance(sym, dict):
            out |= {float(c.get("scale", 1)) for c in _kids(sym) if c.get("symbol") == name}
    return out


def check_floors(path, library):
    symbols = library.get("symbols") or {}
    problems = []

    def floor(where, t, scale, face, least):
        size = float(t.get("size", 36)) * scale
        if t.get("face", "latin") == face and t.get("text") and size < least - 0.5:
            seen.setdefault((where, face, round(size)), []).append(t["text"])

    seen = {}

    boards = {name: sym.get("class") for name, sym in symbols.items()
              if isinstance(sym, dict) and sym.get("class") in BOARDS + (FORMS,)}
    for name, cls in sorted(boards.items()):
        where = "the letter forms" if cls == FORMS else f"the board {name}"
        for t, scale in _texts(symbols, name):
            floor(where, t, scale, "arabic", LETTER_FLOOR)
    for name, sym in sorted(symbols.items()):
        if not (isinstance(sym, dict) and sym.get("class") == CARD_PICTURE):
            continue
        # the card's picture is drawn inside each card, at each level's scale
        holders = [n for n, s in symbols.items() if isinstance(s, dict)
                   and any(c.get("symbol") == name for c in _kids(s))]
        scales = set()
        for h in holders:
            scales |= _placed_scales(symbols, h)
        least = min((s for s in scales if s > 0), default=1.0)
        for t, scale in _texts(symbols, name):
            floor("the match game's cards", t, least * scale, "arabic", LETTER_FLOOR)
            floor("the match game's cards", t, least * scale, "hindi", NAME_FLOOR)
    for (where, face, size), texts in sorted(seen.items()):
        least = LETTER_FLOOR if face == "arabic" else NAME_FLOOR
        more = f" and {len(texts) - 1} more" if len(texts) > 1 else ""
        problems.append(f"{path}: {where}: {texts[0]!r}{more} drawn at {size} (at least {least})")
    return problems
