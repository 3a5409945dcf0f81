#!/usr/bin/env python3
"""Makes the lesson docs' table of pages from the compiled book: each page's
chapter, what it teaches, the sizes its tiles show their Arabic and Hindi at
(in stage units), and whether it scrolls.

Usage: page_table.py --book content/book/chapters.json --library BUILD/content/app.json
                     [--doc docs/lessons.md]
Prints the table, or with --doc puts it between the doc's table markers.
"""

import argparse
import json
import os
import re
import sys

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _catalogue as cat  # noqa: E402

BEGIN, END = "<!-- pages table: tools/page_table.py -->", "<!-- end of the pages table -->"
# the tiles a child reads: a pad's buttons, examples shown still, board tiles
TILE = re.compile(r"^p\d+_.*_b\d+$|^p\d+_still\d+$|Tile$|^FormCell_|^CardFace")


def tile_sizes(symbols, name, seen=None, depth=0):
    """(Arabic sizes, Hindi sizes) of the texts on the tiles under a symbol."""
    ar, hi = set(), set()
    sym = symbols.get(name) or {}
    if depth > 10 or sym.get("kind") != "clip":
        return ar, hi
    kids = sym.get("children") or []
    first = symbols.get(kids[0]["symbol"], {}) if kids else {}
    tile = bool(TILE.search(name))
    for c in kids:
        t = symbols.get(c.get("symbol"), {})
        if tile and t.get("kind") == "text" and not t.get("multiline"):
            (ar if t.get("face") == "arabic" else hi).add(t.get("size"))
        elif t.get("kind") == "clip":
            a, h = tile_sizes(symbols, c["symbol"], seen, depth + 1)
            ar |= a
            hi |= h
    return ar, hi


def span(sizes):
    sizes = sorted(s for s in sizes if s)
    if not sizes:
        return "–"
    return f"{sizes[0]:g}" if sizes[0] == sizes[-1] else f"{sizes[0]:g}–{sizes[-1]:g}"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--book", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--doc", help="the lesson docs whose table is refreshed")
    args = ap.parse_args(argv[1:])
    with open(args.book, encoding="utf-8") as f:
        book = json.load(f)
    with open(args.library, encoding="utf-8") as f:
        symbols = json.load(f)["symbols"]
    con = symbols["mcCon"]
    pages = {p["page"]: p for p in book["pages"]}
    rows = ["| Page | Chapter | What it teaches | Arabic | Hindi | Scrolls |",
            "|---|---|---|---|---|---|",
            "| 1 | – | contents: the chapter list | 56 | 34 | yes |"]
    for f in cat.lesson_pages(book):
        p = pages[f]
        ar, hi = set(), set()
        scrolls = False
        for c in con["children"]:
            if not c["from"] <= f <= c["to"]:
                continue
            if c.get("name") == "clip":
                scrolls = True
            a, h = tile_sizes(symbols, c["symbol"])
            ar |= a
            hi |= h
        rows.append(f"| {f} | {p['chapter']} | {p['headingHindi']} ({p['headingArabic']}) | "
                    f"{span(ar)} | {span(hi)} | {'yes' if scrolls else 'no'} |")
    rows.append(f"| {cat.support_page(book)} | – | support page | – | – | no |")
    table = "\n".join(rows) + "\n"
    if not args.doc:
        sys.stdout.write(table)
        return 0
    with open(args.doc, encoding="utf-8") as f:
        doc = f.read()
    if BEGIN not in doc or END not in doc:
        sys.exit(f"{args.doc}: the table markers are missing")
    head, rest = doc.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(args.doc, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + table + END + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
