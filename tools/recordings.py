#!/usr/bin/env python3
"""Teachers' recordings: which items of each page have one and which are
synthesized, and whether each recording fits its segment.

A recording is named by the page and the item as the child sees them:
content/recordings/p07/03.wav is the third item of page 7 (items are counted
down the page, across its button sets), p18/intro.wav the page's intro,
p25/heading.wav its heading, alphabet/05.wav the fifth letter read on the
reader. Any format and bit depth that sox reads is accepted (.wav, .flac,
.ogg, .mp3, .aiff, in any case: 03.WAV is 03.wav), by the same rule the
content build finds them (tools/content/_recordings.py).

Problems (exit status 1): a recording that names no item, one that is not a
regular file, one sox cannot read or decode, one that holds no samples or is
silent, one longer than a minute or than its segment in the compiled book.

  recordings.py [--content DIR] [--library BUILD/content]
"""

import argparse
import glob
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _recordings as rec  # noqa: E402


def items_by_page(lessons):
    """{folder: [(number, clip, segment, arabic)]} from the lesson sources."""
    pages = {}
    for path in sorted(glob.glob(os.path.join(lessons, "*.json"))):
        with open(path, encoding="utf-8") as f:
            src = json.load(f)
        base = os.path.basename(path)
        if base.startswith("reader_"):
            folder, sets = "alphabet", [src]
        elif base.startswith("clip_"):
            folder, sets = f"p{src['page']:02d}", [src]
        else:
            folder, sets = f"p{src['page']:02d}", src.get("sets") or []
        entries = pages.setdefault(folder, [])
        for s in sets:
            for k, it in enumerate(s.get("items") or []):
                entries.append((len(entries) + 1, s.get("clip"), k + 1, it.get("ar", "")))
        if src.get("intro"):
            entries.append(("intro", None, None, ""))
        if src.get("heading"):
            entries.append(("heading", None, None, ""))
    return pages


def segment_seconds(library):
    """{(clip, N): seconds} from the compiled book's labels and end frames."""
    out, fps = {}, 60
    for path in glob.glob(os.path.join(library, "*.json")):
        with open(path, encoding="utf-8") as f:
            lib = json.load(f)
        fps = lib.get("frameRate", fps)
        for name, sym in (lib.get("symbols") or {}).items():
            labels, ends = sym.get("labels") or {}, sym.get("endFrames") or []
            for label, start in labels.items():
                m = re.fullmatch(r"_(\d+)", label)
                if m and int(m.group(1)) <= len(ends):
                    out[(name, int(m.group(1)))] = (ends[int(m.group(1)) - 1] - start) / fps
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--content", default=os.path.join(root, "content"))
    ap.add_argument("--library", default=os.path.join(root, "build", "default", "content"))
    args = ap.parse_args()
    if shutil.which("sox") is None:
        print("recordings: sox is missing (scripts/deps installs it)", file=sys.stderr)
        return 2
    rec_dir = os.path.join(args.content, "recordings")
    pages = items_by_page(os.path.join(args.content, "lessons"))
    segments = segment_seconds(args.library) if os.path.isdir(args.library) else {}
    if not segments:
        print(f"recordings: no compiled book in {args.library}; lengths are not checked")
    found = {}
    for path in sorted(glob.glob(os.path.join(rec_dir, "*", "*"))):
        stem, ext = os.path.splitext(os.path.relpath(path, rec_dir))
        if rec.is_recording_name(path):
            found.setdefault(stem, []).append(path)
    problems, known = [], set()
    for folder in sorted(pages):
        recorded, synthesized = [], []
        for number, clip, segment, arabic in pages[folder]:
            name = f"{number:02d}" if isinstance(number, int) else number
            stem = f"{folder}/{name}"
            known.add(stem)
            files = found.get(stem, [])
            if not files:
                synthesized.append(name)
                continue
            recorded.append(name)
            if len(files) > 1:
                problems.append(f"{stem}: {len(files)} recordings; keep one")
            used = rec.find(rec_dir, stem)  # the one the build takes
            length, why = rec.measure(used)
            if why:
                problems.append(f"{used}: {why}")
            elif clip and (clip, segment) in segments and length > segments[(clip, segment)]:
                problems.append(f"{used}: {length:.2f} s, longer than its segment "
                                f"({segments[(clip, segment)]:.2f} s) of {arabic}")
        print(f"{folder}: recorded {' '.join(recorded) or '-'}; "
              f"synthesized {' '.join(synthesized) or '-'}")
    for stem, files in sorted(found.items()):
        if stem not in known:
            folder = stem.split("/")[0]
            count = sum(1 for e in pages.get(folder, []) if isinstance(e[0], int))
            problems.append(f"{files[0]}: names no item ({folder} has {count} items"
                            f"{'' if folder in pages else '; no such page'})")
    for p in problems:
        print("problem: " + p)
    print(f"{len(found)} recording(s), {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
