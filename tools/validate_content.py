#!/usr/bin/env python3
"""Checks the book's text content: Arabic fully vowelled and well formed,
Hindi in Devanagari, every page present.

Usage: validate_content.py chapters.json [lesson sources...]
Prints one line per problem, naming the file and the field, and exits 1 when
there is any.
"""

import json
import sys
import unicodedata

ARABIC_LETTERS = set(range(0x0621, 0x064B)) | {0x0671, 0x06D2, 0x06CC, 0x06A9, 0x06BE, 0x06C1}
MARKS = set(range(0x064B, 0x0660)) | {0x0670}
TATWEEL, ZWJ, ZWNJ = 0x0640, 0x200D, 0x200C
ALEF, WAW, YA, ALEF_MAQSURA, LAM = 0x0627, 0x0648, 0x064A, 0x0649, 0x0644
FATHA, DAMMA, KASRA, FATHATAN, SUKUN = 0x064E, 0x064F, 0x0650, 0x064B, 0x0652

# Fields holding bare letters on purpose: the letters are what these teach.
BARE_OK = {"sampleArabic"}


def arabic_problems(s, allow_bare):
    out = []
    if unicodedata.normalize("NFC", s) != s:
        out.append("is not in NFC")
    for ch in s:
        o = ord(ch)
        if 0xFB50 <= o <= 0xFEFF:
            out.append(f"holds the presentation form U+{o:04X}; store plain letters")
        if "a" <= ch.lower() <= "z" or 0x0900 <= o <= 0x097F:
            out.append(f"mixes in the non-Arabic character {ch!r}")
    if allow_bare:
        return out
    cps = [ord(c) for c in s]
    for i, o in enumerate(cps):
        if o not in ARABIC_LETTERS:
            continue
        nxt = cps[i + 1] if i + 1 < len(cps) else None
        prev = cps[i - 1] if i > 0 else None
        # The marks carried by the letter before this one.
        prev_marks = set()
        j = i - 1
        while j >= 0 and cps[j] in MARKS:
            prev_marks.add(cps[j])
            j -= 1
        if nxt in MARKS:
            continue
        word_end = nxt is None or nxt in (0x20, 0x060C, 0x061F, 0x06D4, 0x2E) or nxt == TATWEEL
        # Long vowels after their matching mark, an alef carrying tanween,
        # the definite article, and the pausal last letter need no mark.
        if o == ALEF and (prev_marks & {FATHA, FATHATAN} or prev in (None, 0x20) or nxt == LAM):
            continue
        if o == WAW and DAMMA in prev_marks or o in (YA, ALEF_MAQSURA) and KASRA in prev_marks:
            continue
        if o == LAM and prev == ALEF:
            continue
        if o == 0x0622:  # alef with madda
            continue
        if o == ALEF_MAQSURA:
            continue
        if word_end:
            continue
        out.append(f"letter {chr(o)} (U+{o:04X}) at {i} carries no vowel mark")
    return out


def hindi_problems(s):
    out = []
    if unicodedata.normalize("NFC", s) != s:
        out.append("is not in NFC")
    if not any(0x0900 <= ord(c) <= 0x097F for c in s):
        out.append("holds no Devanagari")
    for ch in s:
        o = ord(ch)
        if "a" <= ch.lower() <= "z":
            out.append(f"holds the Latin letter {ch!r}")
            break
        if 0x0600 <= o <= 0x06FF:
            out.append(f"holds the Arabic character {ch!r}")
            break
    return out


def check_book(path, book):
    problems = []

    def field(where, key, value):
        if not isinstance(value, str) or not value:
            problems.append(f"{path}: {where}: field '{key}' missing or empty")
            return
        if key.endswith("Arabic") or key == "arabic":
            for p in arabic_problems(value, key in BARE_OK):
                problems.append(f"{path}: {where}: field '{key}' {p}")
        elif key.endswith("Hindi") or key == "hindi":
            for p in hindi_problems(value):
                problems.append(f"{path}: {where}: field '{key}' {p}")

    t = book.get("bookTitle", {})
    for k in ("hindi", "arabic"):
        field("bookTitle", k, t.get(k))
    for k in ("contents", "support"):
        field(k, "headingHindi", book.get(k, {}).get("headingHindi"))
    chapters = book.get("chapters", [])
    numbers = [c.get("number") for c in chapters]
    if numbers != list(range(1, len(chapters) + 1)):
        problems.append(f"{path}: chapters: field 'number' must run 1, 2, 3, ... in order")
    for c in chapters:
        where = f"chapter {c.get('number')}"
        for k in ("titleHindi", "termArabic", "sampleArabic"):
            field(where, k, c.get(k))
    pages = book.get("pages", [])
    nums = [p.get("page") for p in pages]
    if nums != list(range(2, 58)):
        problems.append(f"{path}: pages: field 'page' must run 2 to 57 in order")
    span = {c.get("number"): (c.get("firstPage"), c.get("lastPage")) for c in chapters}
    for p in pages:
        where = f"page {p.get('page')}"
        for k in ("headingHindi", "headingArabic", "helpHindi"):
            field(where, k, p.get(k))
        first, last = span.get(p.get("chapter"), (None, None))
        if first is None or not (first <= p.get("page", 0) <= last):
            problems.append(f"{path}: {where}: field 'chapter' does not hold this page")
    return problems


def check_lesson(path, src):
    """A lesson page source: every item's Arabic vowelled (bare letters only
    where the set teaches single letters), every Hindi text in Devanagari."""
    problems = []

    def hindi(where, key, value):
        if value:
            for p in hindi_problems(value):
                problems.append(f"{path}: {where}: field '{key}' {p}")

    for si, s in enumerate(src.get("sets", [])):
        bare = s.get("kind") == "letter"
        for k, it in enumerate(s.get("items", [])):
            where = f"sets[{si}].items[{k}]"
            ar = it.get("ar")
            if not ar:
                problems.append(f"{path}: {where}: field 'ar' missing or empty")
                continue
            for p in arabic_problems(ar, bare or it.get("bare", False)):
                problems.append(f"{path}: {where}: field 'ar' {p}")
            hindi(where, "hi", it.get("hi"))
            if it.get("voice", "ar") == "hi":
                hindi(where, "say", it.get("say"))
        hindi(f"sets[{si}]", "title", s.get("title"))
    for k, it in enumerate(src.get("items", [])):
        if it.get("voice", "ar") == "hi":
            hindi(f"items[{k}]", "say", it.get("say"))
    hindi("intro", "hindi", (src.get("intro") or {}).get("hindi"))
    hindi("heading", "hindi", (src.get("heading") or {}).get("hindi"))
    for k, n in enumerate(src.get("notes", [])):
        hindi(f"notes[{k}]", "text", n)
    for k, c in enumerate(src.get("controls", [])):
        hindi(f"controls[{k}]", "hindi", c.get("hindi"))
        if c.get("ar"):
            for p in arabic_problems(c["ar"], False):
                problems.append(f"{path}: controls[{k}]: field 'ar' {p}")
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    problems = []
    for path in argv[1:]:
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, json.JSONDecodeError) as e:
            problems.append(f"{path}: {e}")
            continue
        if "chapters" in data:
            problems += check_book(path, data)
        else:
            problems += check_lesson(path, data)
    for p in problems:
        print(p)
    print(f"{len(argv) - 1 - 0} file(s) checked, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
