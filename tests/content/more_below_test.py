#!/usr/bin/env python3
"""The "more below" hint of a long page lies over nothing the child reads.

Through the driver, every page that scrolls is opened: the hint must lie
outside the window its content shows through (the page's mask), and on the
boards every tile, as much of it as shows through that window, must keep
clear of the hint's box. Then each board is scrolled a little, so that the
check holds with rows cut at the window's edge.

Usage: more_below_test.py --sim vostrel-sim --library DIR
"""

import argparse
import json
import os
import subprocess
import sys

BOARDS = {"m4": 6, "m4matra": 57}


def run(sim, library, script):
    p = subprocess.run([sim, "--assets", library], input="\n".join(script) + "\n",
                       capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit(f"more_below_test: the driver failed:\n{p.stdout}{p.stderr}")
    out = {}
    for line in p.stdout.splitlines():
        path, _, value = line.partition("=")
        out.setdefault(path, []).append(value)
    return out


def box(value):
    x, y, w, h = (float(v) for v in value.split())
    return x, y, x + w, y + h


def clipped(a, b):
    """The part of box a inside box b, or None."""
    r = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return r if r[0] < r[2] and r[1] < r[3] else None


def open_page(page):
    return ["tap btnPage", f"type mcPageDialog.txtPage {page}", "tap mcPageDialog.btnGo",
            "wait 700"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", required=True)
    ap.add_argument("--library", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.library, "app.json"), encoding="utf-8") as f:
        symbols = json.load(f)["symbols"]
    pages = [int(p) for p in symbols["mcCon"]["data"]["scrollingPages"].split(",")]
    tiles = {sym: len(symbols[f"{sym}Tiles"]["children"]) for sym in BOARDS}

    script = ["wait 100", "tap btnPlay", "wait 1100"]
    for page in pages:
        script += open_page(page) + ["get mcCon frame", "get mcCon.mcMoreBelow visible",
                                     "get mcCon.mcMoreBelow bounds", "get mcCon.mcMask bounds"]
    # the boards, at their top and scrolled by part of a row
    for sym, page in BOARDS.items():
        for drag in (None, "drag 375 900 375 830 300"):
            script += open_page(page) + ([drag, "wait 1500"] if drag else [])
            script += ["get mcCon.mcMoreBelow bounds", "get mcCon.mcMask bounds"]
            script += [f"get mcCon.clip.{sym}.mcRandomAlim.tile{k} bounds"
                       for k in range(1, tiles[sym] + 1)]
    out = run(args.sim, args.library, script)

    faults = []
    frames = out.get("mcCon frame", [])
    if frames != [str(p) for p in pages]:
        sys.exit(f"more_below_test: opened pages {frames}, expected {pages}")
    hints = out["mcCon.mcMoreBelow bounds"]
    masks = out["mcCon.mcMask bounds"]
    for page, shown, hint, mask in zip(pages, out["mcCon.mcMoreBelow visible"], hints, masks):
        if shown != "true":
            faults.append(f"page {page}: no hint that the page scrolls")
        if clipped(box(hint), box(mask)):
            faults.append(f"page {page}: the hint {hint} lies inside the page's window {mask}")
    at = len(pages)
    for sym, page in BOARDS.items():
        for view in ("at its top", "scrolled"):
            hint, mask = box(hints[at]), box(masks[at])
            at += 1
            for k in range(1, tiles[sym] + 1):
                tile = out[f"mcCon.clip.{sym}.mcRandomAlim.tile{k} bounds"].pop(0)
                seen = clipped(box(tile), mask)
                if seen and clipped(seen, hint):
                    faults.append(f"page {page} {view}: the hint covers tile {k} ({tile})")
    if faults:
        sys.exit("more_below_test:\n  " + "\n  ".join(faults))
    print(f"more_below_test: {len(pages)} long pages, the hint clear of their content")


if __name__ == "__main__":
    main()
