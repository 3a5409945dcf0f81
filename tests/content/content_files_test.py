#!/usr/bin/env python3
"""The compiled content folder holds exactly the voices and art its library
uses: none missing, and no voice left over from an earlier build of a
different book (the folder is installed and packaged as it is).

Usage: content_files_test.py CONTENT_DIR
"""

import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
from build_content import strings  # noqa: E402


def main():
    content = sys.argv[1]
    with open(os.path.join(content, "app.json"), encoding="utf-8") as f:
        used = set(strings(json.load(f)["symbols"]))
    problems = []
    for folder in ("voices", "art"):
        wanted = {v[len(folder) + 1:] for v in used if v.startswith(folder + "/")}
        path = os.path.join(content, folder)
        present = {fn for fn in os.listdir(path) if os.path.isfile(os.path.join(path, fn))}
        for fn in sorted(wanted - present):
            problems.append(f"{folder}/{fn}: used by the library but missing")
        # Every artwork of the content folder is copied, used or not; voices are made per item.
        if folder == "voices":
            for fn in sorted(present - wanted):
                problems.append(f"{folder}/{fn}: not used by the library")
    for p in problems:
        print(f"{content}: {p}")
    print(f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
