#!/usr/bin/env python3
"""Writes or checks the page plan of the book, content/lessons/PLAN.md.

The plan is made from the chapter plan, the lesson page sources and the
catalogue (tools/content/_catalogue.py); it is never edited by hand. The
build checks it, so a page source changed without the plan fails there with
the command that refreshes it:

  tools/plan.py --content content --write content/lessons/PLAN.md
  tools/plan.py --content content --check content/lessons/PLAN.md
"""

import argparse
import difflib
import json
import os
import sys

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _catalogue as cat  # noqa: E402

HEAD = """# Page plan of the book

Which pad and which recitation clips stand on each lesson page, made from the
page sources and the catalogue by `tools/plan.py` (the build checks that this
file is current; refresh it with `tools/plan.py --content content --write
content/lessons/PLAN.md`). A pad's behaviour class may serve more than one
page; each recitation clip and each heading clip stands on one page only. A
clip's count is the number of items of its source, one segment each.

| Page | Chapter | Pad | Set 1 (mcSound1) | Set 2 (mcSound2) | Heading clip |
|---|---|---|---|---|---|
"""

ACTIVITIES = {
    "mcGameContainer": f"match game (\"{cat.GAME_LABEL}\")",
    "m4": "letter board m4 (root's mcAlifBaTaSnd)",
    "mcCharsForms": "letter forms (mcCharsForms, mcForms)",
    "m4matra": "vowel-sign board m4matra",
}


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"{path}: not readable JSON text ({e})")


def pad_cell(pad, page):
    entry = cat.PADS[pad]
    notes = []
    if page == cat.SCROLLING_PAGE:
        notes.append("scrolling")
    if entry["intro"]:
        notes.append(f"intro {entry['intro']}")
    notes += cat.control_names(pad)
    return pad + (f" ({', '.join(notes)})" if notes else "")


def plan(content):
    book = read(os.path.join(content, "book", "chapters.json"))
    chapter_of = {p.get("page"): p.get("chapter") for p in book.get("pages", [])}
    lessons = os.path.join(content, "lessons")
    rows = {}
    clips_alone = {}
    alphabet = None
    for fn in sorted(os.listdir(lessons)):
        if not fn.endswith(".json"):
            continue
        src = read(os.path.join(lessons, fn))
        if fn.startswith("reader_"):
            alphabet = (src.get("clip"), len(src.get("items") or []), fn)
            continue
        if fn.startswith("clip_"):
            clips_alone[src.get("page")] = (src.get("clip"), len(src.get("items") or []), fn)
            continue
        page, pad = src.get("page"), src.get("pad")
        sets = [f"{s.get('clip')} ({len(s.get('items') or [])})" for s in src.get("sets") or []]
        targets = []
        if pad in cat.PADS:
            targets = [cat.targets(pad, c)[-1] for c in cat.containers(pad)]
        cells = ["", ""]
        for name, text in zip(targets, sets):
            cells[1 if name == "mcSound2" else 0] = text
        if pad is None:
            what = "none: a page of notes only"
            if page == cat.QUIET_PAGE:
                what += ", so that arriving here keeps the pause button"
        else:
            what = pad_cell(pad, page)
        rows[page] = [what] + cells + [(src.get("heading") or {}).get("clip", "")]
    for activity, page in cat.ACTIVITY_PAGES.items():
        what = ACTIVITIES.get(activity, activity)
        cells = ["", ""]
        if page in clips_alone:
            clip, n, fn = clips_alone[page]
            cells[0] = f"{clip} ({n}, file {fn})"
        rows[page] = [what] + cells + [""]
    out = [HEAD]
    for page in sorted(p for p in rows if isinstance(p, int)):
        cells = [str(page), str(chapter_of.get(page, ""))] + rows[page]
        out.append("| " + " | ".join(cells).replace("|  |", "| |").rstrip() + " |\n")
    if alphabet:
        clip, n, fn = alphabet
        out.append(f"\nThe root's alphabet clip {clip} ({n} letters) is `{fn}`.\n")
    return "".join(out).replace("  |", " |")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--content", required=True, help="the content folder")
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("--write", metavar="FILE", help="write the plan to FILE")
    what.add_argument("--check", metavar="FILE", help="fail when FILE is not the plan")
    args = ap.parse_args(argv[1:])
    text = plan(args.content)
    if args.write:
        with open(args.write, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    try:
        with open(args.check, encoding="utf-8") as f:
            have = f.read()
    except OSError as e:
        have = ""
        print(f"{args.check}: not readable ({e.strerror})")
    if have == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(have.splitlines(True), text.splitlines(True),
                                               args.check, "the page sources"))
    print(f"{args.check}: not the plan the page sources give; refresh it with "
          f"tools/plan.py --content content --write content/lessons/PLAN.md")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
