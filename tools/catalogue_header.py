#!/usr/bin/env python3
"""Writes the catalogue (tools/content/_catalogue.py) as a C++ header: the pad
classes the app registers, and the recitation clips with their end-action
classes, so the app and its tests take them from the one description the
content compiler uses.

  catalogue_header.py --header OUT
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _catalogue as cat  # noqa: E402


def _pairs(table):
    return "".join(f'    CataloguePair{{"{k}", "{v}"}},\n' for k, v in table)


def describe(entry):
    """A pad's entry as the app's tests print a pad's compiled configuration:
    sets "container>clip ...", the test, the intro, the highlight, controls
    "name:routine/test ..."."""
    sets = " ".join(f"{c}>{t}" for c, t in entry["sets"])
    controls = " ".join(f"{n}:{r}/{t}" for n, r, t in entry["controls"])
    return " | ".join([sets, entry["test"], entry["intro"] or "", entry["highlight"] or "",
                       controls])


def header():
    pads = "".join(f'    "{name}",\n' for name in cat.PADS)
    described = _pairs((name, describe(entry)) for name, entry in cat.PADS.items())
    clips = sorted(cat.CLIPS.items())
    ends = sorted(cat.END_ACTIONS.items())
    return (
        "// Made by tools/catalogue_header.py from the catalogue; do not edit.\n"
        "#pragma once\n\n#include <array>\n#include <string_view>\n\n"
        "namespace vostrel::app {\n\n"
        "struct CataloguePair {\n  std::string_view name;\n  std::string_view value;\n};\n\n"
        "// The pad classes, in the catalogue's order.\n"
        f"inline constexpr std::array<std::string_view, {len(cat.PADS)}> kPadClassNames = {{\n"
        f"{pads}}};\n\n"
        "// Each pad's sets, test, intro, highlight and controls, written\n"
        "// \"container>clip ... | test | intro | highlight | name:routine/test ...\".\n"
        f"inline constexpr std::array<CataloguePair, {len(cat.PADS)}> kPadEntries = {{\n"
        f"{described}}};\n\n"
        "// The recitation clips the catalogue lists, each with its end-action class.\n"
        f"inline constexpr std::array<CataloguePair, {len(clips)}> kRecitationClips = {{\n"
        f"{_pairs(clips)}}};\n\n"
        "// The end actions a page source may give a clip the catalogue does not list.\n"
        f"inline constexpr std::array<CataloguePair, {len(ends)}> kEndActions = {{\n"
        f"{_pairs(ends)}}};\n\n"
        "}  // namespace vostrel::app\n")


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
