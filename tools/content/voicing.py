"""Voices for what the activity pages promise, and the instructions the game
and the boards say when they appear (data "instruction"): page 11's form cells say
their letter's name (the voice of the letter on page 2) and its two picture
buttons say what they show; page 57's board says a sign's name before its
syllable.

It runs after the lesson and practice modules and gives their symbols:
  FormCell_*     class SayTile, data "sound", a ring mcRing shown while it sounds
  mcCharsForms, mcForms   data "say": the voice of the picture's button
  m4matra        data "names": each item's sign name, said before its segment
"""

import json
import os

RING = "#F59E0B"

FORMS_SINGLE = "हुरूफ़-ए-मुफ़रदात, यानी अकेले हर्फ़।"
FORMS_JOINED = "हुरूफ़-ए-मुरक्कबात, यानी जुड़े हुए हर्फ़।"


def place(symbol, x=0, y=0, name=None, **props):
    p = {"symbol": symbol, "x": x, "y": y}
    if name:
        p["name"] = name
    p.update(props)
    return p


def ring(lib, w, h):
    m = 6
    return lib.shape([-m, -m, w + 2 * m, h + 2 * m], fill="#F59E0B22", stroke=RING,
                     shape="roundrect", radius=24, stroke_width=8)


def hindi_voice(ctx, key, text):
    from lessons import make_voice
    f, ms = make_voice(ctx, key, text, "hi", names=(f"voicing/{key}",))
    name = f"v_{key}"
    ctx.lib.add(name, {"kind": "sound", "file": f, "duration": round(ms)})
    return name


def letter_voices(ctx):
    """The voice of each letter's name, by the letter: page 2's items."""
    with open(os.path.join(ctx.src, "lessons", "p02.json"), encoding="utf-8") as f:
        src = json.load(f)
    out = {}
    for s in src.get("sets") or []:
        for k, it in enumerate(s.get("items") or []):
            sound = f"v_{s['clip']}_{k + 1}"
            if sound in ctx.lib.symbols:
                out.setdefault(it["ar"], sound)
    return out


def form_cells(ctx):
    lib = ctx.lib
    voices = letter_voices(ctx)
    for name, sym in list(lib.symbols.items()):
        if not name.startswith("FormCell_"):
            continue
        letter = chr(int(name.split("_")[1], 16))
        sound = voices.get(letter)
        if not sound:
            continue
        w, h = lib.symbols[sym["children"][0]["symbol"]]["box"][2:]
        sym.update({"class": "SayTile", "button": True, "hit": [0, 0, w, h],
                    "data": {"sound": sound}})
        sym["children"].append(place(ring(lib, w, h), name="mcRing", visible=False))


# What each activity says when it appears.
INSTRUCTIONS = {
    "mcGameContainer": ("instr_game", "एक स्तर चुनो। फिर दो-दो कार्ड पलटो और एक जैसे हर्फ़ की जोड़ी मिलाओ।"),
    "m4": ("instr_letters", "हर हर्फ़ का नाम बोलो, फिर उसे छूकर सुनो।"),
    "m4matra": ("instr_signs", "हर निशान का नाम बोलो, फिर उसे छूकर सुनो।"),
    # the tracing page (tools/content/tracing.py), its hint said aloud
    "TracingScreen": ("instr_trace", "हरे बिंदु से शुरू करो, हाथ के साथ चलो।"),
}


def instructions(ctx):
    for sym, (key, text) in INSTRUCTIONS.items():
        if sym in ctx.lib.symbols:
            ctx.lib.symbols[sym].setdefault("data", {})["instruction"] = hindi_voice(ctx, key,
                                                                                     text)


def contribute(ctx):
    settings = getattr(ctx, "settings", None) or {}
    if settings.get("practice_instructions", True):
        instructions(ctx)
    if not settings.get("practice_pageVoices", True):
        return
    lib = ctx.lib
    if "mcCharsForms" in lib.symbols:
        form_cells(ctx)
        lib.symbols["mcCharsForms"].setdefault("data", {})["say"] = hindi_voice(
            ctx, "forms_single", FORMS_SINGLE)
        if "mcForms" in lib.symbols:
            lib.symbols["mcForms"].setdefault("data", {})["say"] = hindi_voice(
                ctx, "forms_joined", FORMS_JOINED)
    board = lib.symbols.get("m4matra")
    if board:
        with open(os.path.join(ctx.src, "lessons", "clip_m4matra.json"), encoding="utf-8") as f:
            items = json.load(f).get("items") or []
        names = [hindi_voice(ctx, f"matra_name_{k}", it["hi"])
                 for k, it in enumerate(items, start=1)]
        board.setdefault("data", {})["names"] = ",".join(names)
