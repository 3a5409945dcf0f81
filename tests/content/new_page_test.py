#!/usr/bin/env python3
"""A lesson page added to the book touches its page source and the chapter
plan, nothing else: in a copy of the content, a page after the last lesson
page that reuses a pad, with a recitation clip of its own, builds and passes
every check of the validator, and the support page moves after it.

With --sim the driver then opens the new page by its number and reads its
second item, and the support page stays the last.

Usage: new_page_test.py --inkbox TOOL [--voice-cache DIR] [--sim vostrel-sim]
                        [--strokes strokes.json]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(args):
    p = subprocess.run([sys.executable] + args, capture_output=True, text=True)
    if p.returncode != 0:
        sys.stderr.write(p.stdout + p.stderr)
        sys.exit(f"new_page_test: {os.path.basename(args[0])} failed")
    return p.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--inkbox", required=True)
    ap.add_argument("--voice-cache")
    ap.add_argument("--sim")
    ap.add_argument("--strokes", help="the letters' stroke data the build made")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="vostrel-new-page-") as tmp:
        src = os.path.join(tmp, "content")
        shutil.copytree(os.path.join(ROOT, "content"), src,
                        ignore=shutil.ignore_patterns("recordings"))
        os.makedirs(os.path.join(src, "recordings"))
        book_path = os.path.join(src, "book", "chapters.json")
        with open(book_path, encoding="utf-8") as f:
            book = json.load(f)
        page = max(p["page"] for p in book["pages"]) + 1
        last = book["chapters"][-1]
        last["lastPage"] = page
        book["pages"].append({
            "page": page, "chapter": last["number"],
            "headingHindi": "दोहराव", "headingArabic": "مُرَاجَعَةٌ",
            "helpHindi": "छूकर सुनें।"})
        with open(book_path, "w", encoding="utf-8") as f:
            json.dump(book, f, ensure_ascii=False, indent=2)
        # A pad another page uses, with a recitation clip the catalogue does
        # not list: the source says its end actions.
        lesson = {"page": page, "pad": "mc10", "sets": [{
            "clip": "extra_review_snd", "end": "silent", "kind": "syllable",
            "items": [{"ar": "بَ", "hi": "ब"}, {"ar": "تَ", "hi": "त"}]}]}
        with open(os.path.join(src, "lessons", f"p{page:02d}.json"), "w",
                  encoding="utf-8") as f:
            json.dump(lesson, f, ensure_ascii=False)
        out = os.path.join(tmp, "out")
        build = [os.path.join(ROOT, "tools", "build_content.py"), "--src", src, "--out", out,
                 "--inkbox", args.inkbox]
        if args.voice_cache:
            build += ["--voice-cache", args.voice_cache]
        if args.strokes:
            build += ["--strokes", args.strokes]
        run(build)
        run([os.path.join(ROOT, "tools", "validate_content.py"), "--book", book_path,
             "--lessons", os.path.join(src, "lessons"), "--library",
             os.path.join(out, "app.json"), "--inkbox", args.inkbox])
        with open(os.path.join(out, "app.json"), encoding="utf-8") as f:
            symbols = json.load(f)["symbols"]
        total = symbols["mcCon"].get("frames")
        if total != page + 1:
            sys.exit(f"new_page_test: the book has {total} pages, expected {page + 1} "
                     f"(the new page {page}, then the support page)")
        clip = symbols.get("extra_review_snd")
        if not clip or clip.get("class") != "SilencingLoopClip":
            sys.exit("new_page_test: the new page's clip is missing or has other end actions")
        if args.sim:
            # The pad stands on the page itself, or in the clip of a page that scrolls.
            pad = None
            for c in symbols["mcCon"]["children"]:
                if c["from"] <= page <= c["to"] and c.get("name"):
                    if c["symbol"] == f"pad_p{page}":
                        pad = f"mcCon.{c['name']}"
                    for g in symbols[c["symbol"]].get("children", []):
                        if g["symbol"] == f"pad_p{page}":
                            pad = f"mcCon.{c['name']}.{g['name']}"
            if not pad:
                sys.exit(f"new_page_test: no pad pad_p{page} on page {page}")
            script = "\n".join([
                "wait 100", "tap btnPlay", "wait 1100", "tap btnPage",
                f"type mcPageDialog.txtPage {page}", "tap mcPageDialog.btnGo", "wait 100",
                f"expect mcCon frame {page}", "log drop", f"tap {pad}.btnCon1.btn2",
                "wait 100", "expect Brimlet FRAME_STR _2", "tap btnNext", "wait 100",
                f"expect mcCon frame {page + 1}", "expect btnNext visible false", ""])
            p = subprocess.run([args.sim, "--assets", out], input=script, capture_output=True,
                               text=True)
            if p.returncode != 0 or "FAIL" in p.stdout:
                sys.exit(f"new_page_test: the driver on the new page:\n{p.stdout}{p.stderr}")
    print(f"new_page_test: page {page} added, built and validated; support page {page + 1}")


if __name__ == "__main__":
    main()
