#!/usr/bin/env python3
"""Splits compiled symbol libraries into small seed documents for the library
fuzzer: each output file holds one symbol (with the symbols it names, so that
it checks cleanly) in a document of its own."""
import json
import os
import sys


def main(argv):
    if len(argv) < 3:
        print("usage: split_library.py OUT_DIR LIBRARY.json...", file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    limit = 400  # enough variety; a bigger corpus only slows the short runs
    written = 0
    for path in argv[2:]:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        symbols = doc.get("symbols", {})
        names = sorted(symbols)
        step = max(1, len(names) // limit)
        for name in names[::step]:
            picked = {name: symbols[name]}
            for child in symbols[name].get("children", []) or []:
                ref = child.get("symbol") if isinstance(child, dict) else None
                if ref in symbols:
                    picked[ref] = symbols[ref]
            part = {"frameRate": doc.get("frameRate", 60), "symbols": picked}
            base = os.path.basename(path).replace(".json", "")
            with open(os.path.join(out, "%s-%05d.json" % (base, written)), "w",
                      encoding="utf-8") as f:
                json.dump(part, f, ensure_ascii=False)
            written += 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
