#!/usr/bin/env python3
"""Writes the pad classes of the catalogue (tools/content/_catalogue.py) as a
C++ header, so the app registers exactly the pads the content compiler knows.

  pad_names.py --header OUT
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _catalogue as cat  # noqa: E402


def header():
    names = "".join(f'    "{name}",\n' for name in cat.PADS)
    return ("// Made by tools/pad_names.py from the catalogue; do not edit.\n"
            "#pragma once\n\n#include <array>\n#include <string_view>\n\n"
            "namespace vostrel::app {\n\n"
            f"inline constexpr std::array<std::string_view, {len(cat.PADS)}> kPadClassNames = {{\n"
            f"{names}}};\n\n}}  // namespace vostrel::app\n")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--header", required=True)
    args = ap.parse_args(argv[1:])
    text = header()
    os.makedirs(os.path.dirname(os.path.abspath(args.header)), exist_ok=True)
    try:
        with open(args.header, encoding="utf-8") as f:
            if f.read() == text:
                return 0  # unchanged: nothing that includes it rebuilds
    except OSError:
        pass
    tmp = args.header + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.header)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
