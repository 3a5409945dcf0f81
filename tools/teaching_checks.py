"""Checks of the book's teaching: that no item a child reads uses a letter or a
sign before the page that teaches it, and that the Hindi reading aid under a
syllable or a word spells it as the book does, one hyphenated part for each
letter the child sounds.

The first page of every letter and sign is data (content/book/teaching.json):
  {"letters": {"page": 2, "text": "ابت..."},
   "signs": [{"sign": "fatha", "hindi": "ज़बर", "page": 12}, ...]}
A sign is one of SIGNS below: a mark, a letter outside the alphabet, or a way
of reading letters together (a long vowel, a connecting hamza, a sun letter).
"""

import json
import os
import re
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))

FATHA, DAMMA, KASRA = "\u064E", "\u064F", "\u0650"
FATHATAN, DAMMATAN, KASRATAN = "\u064B", "\u064C", "\u064D"
SUKUN, SHADDA = "\u0652", "\u0651"
STANDING_FATHA, STANDING_KASRA, INVERTED_DAMMA, MADDA = "\u0670", "\u0656", "\u0657", "\u0653"
TATWEEL, ZWJ, ZWNJ = "\u0640", "\u200D", "\u200C"
MARKS = set(chr(c) for c in range(0x064B, 0x0660)) | {STANDING_FATHA}

# Marks by the sign each one is.
MARK_SIGNS = {
    FATHA: "fatha", KASRA: "kasra", DAMMA: "damma", FATHATAN: "fathatan",
    KASRATAN: "kasratan", DAMMATAN: "dammatan", STANDING_FATHA: "standing_fatha",
    STANDING_KASRA: "standing_kasra", INVERTED_DAMMA: "inverted_damma", SUKUN: "sukun",
    SHADDA: "shadda", MADDA: "alif_madda",
}
# Letters outside the alphabet's thirty, by the sign each one is.
LETTER_SIGNS = {
    "\u0629": "teh_marbuta", "\u0649": "alif_maqsura", "\u0622": "alif_madda",
    "\u0623": "hamza_seat", "\u0625": "hamza_seat", "\u0624": "hamza_seat",
    "\u0626": "hamza_seat", "\u0671": "connecting_hamza",
}
# Signs made of letters read together; each is found by reading_signs().
READING_SIGNS = ("madd_alif", "madd_ya", "madd_waw", "lin_ya", "lin_waw", "connecting_hamza",
                 "sun_letter", "silent_alif")
SIGNS = set(MARK_SIGNS.values()) | set(LETTER_SIGNS.values()) | set(READING_SIGNS)
ALIFS = "\u0627\u0671"


def clusters(word):
    """(letter, marks) of a word in reading order: joiners and the tatweel
    dropped, marks compared as a set (their stored order does not matter)."""
    out = []
    for c in unicodedata.normalize("NFC", word):
        if c in (TATWEEL, ZWJ, ZWNJ):
            continue
        if c in MARKS:
            if out:
                out[-1][1].add(c)
            continue
        out.append((c, set()))
    return out


def reading_signs(word):
    """The signs a word is read with beyond its marks and letters."""
    cl = clusters(word)
    found = set()
    for i, (c, m) in enumerate(cl):
        prev = cl[i - 1][1] if i else set()
        article = (i == 1 and i + 1 < len(cl) and cl[i + 1][0] == "\u0644"
                   and cl[i + 1][1] <= {SUKUN})
        if c == "\u0627" and not m and i and not article:
            if FATHA in prev:
                found.add("madd_alif")
            elif cl[i - 1] == ("\u0648", set()) and i == len(cl) - 1:
                found.add("silent_alif")  # written after a last waw, never read
        elif c == "\u064A" and not m and KASRA in prev:
            found.add("madd_ya")
        elif c == "\u0648" and not m and DAMMA in prev:
            found.add("madd_waw")
        elif c in "\u064A\u0648" and m == {SUKUN} and FATHA in prev:
            found.add("lin_ya" if c == "\u064A" else "lin_waw")
    # the article, at the start or after a one-letter prefix (وَ بِ لِ فَ كَ)
    for i in (0, 1):
        if i + 1 >= len(cl) or cl[i][0] not in ALIFS or cl[i + 1][0] != "\u0644":
            continue
        if i == 1 and not cl[0][1] & {FATHA, KASRA}:
            continue
        alif, lam = cl[i][1], cl[i + 1][1]
        if not lam <= {SUKUN}:
            continue  # a lam read with its own vowel: no article
        if (not alif and any(m for _, m in cl)) or cl[i][0] == "\u0671":
            found.add("connecting_hamza")
        if not lam and i + 2 < len(cl) and SHADDA in cl[i + 2][1]:
            found.add("sun_letter")
        break
    return found


def signs_of(text):
    """Every letter of the alphabet and every sign that reading text needs."""
    letters, signs = set(), set()
    for word in text.split():
        for c, marks in clusters(word):
            if unicodedata.category(c) != "Lo":
                continue  # punctuation, or a sign of arithmetic between the forms: never read
            if c in LETTER_SIGNS:
                signs.add(LETTER_SIGNS[c])
            else:
                letters.add(c)
            signs |= {MARK_SIGNS[m] for m in marks if m in MARK_SIGNS}
        signs |= reading_signs(word)
    return letters, signs


def load_teaching(path):
    """The first teaching pages, checked: (letters: {letter: page},
    signs: {sign: (page, hindi)}), or raises ValueError naming the field."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    where = os.path.basename(path)
    if not isinstance(data, dict):
        raise ValueError(f"{where}: (document): expected an object")
    lt = data.get("letters")
    if not isinstance(lt, dict) or not isinstance(lt.get("page"), int) or not isinstance(
            lt.get("text"), str):
        raise ValueError(f"{where}: field 'letters': expected {{\"page\": N, \"text\": \"...\"}}")
    letters = {c: lt["page"] for c in lt["text"]}
    signs = {}
    for k, s in enumerate(data.get("signs") or []):
        if not isinstance(s, dict) or s.get("sign") not in SIGNS:
            raise ValueError(f"{where}: field 'signs[{k}].sign': expected one of "
                             f"{', '.join(sorted(SIGNS))}")
        if not isinstance(s.get("page"), int) or isinstance(s.get("page"), bool):
            raise ValueError(f"{where}: field 'signs[{k}].page': expected a page number")
        signs[s["sign"]] = (s["page"], s.get("hindi") or s["sign"])
    return letters, signs


def book_items(lessons, extra=()):
    """(path, page, where, item) of every item a child reads: the lesson
    pages' sets and still examples and the clips of activities; `extra`
    adds items drawn elsewhere. The reader's alphabet stands on no page."""
    def listed(value):
        """(index, item) of the items that are objects; the source's own check
        names the rest."""
        if not isinstance(value, list):
            return []
        return [(k, v) for k, v in enumerate(value) if isinstance(v, dict)]

    for path, src in lessons:
        if not isinstance(src, dict) or os.path.basename(path).startswith("reader_"):
            continue
        page = src.get("page")
        if not isinstance(page, int):
            continue
        sets = src.get("sets")
        for si, s in enumerate(sets if isinstance(sets, list) else []):
            if not isinstance(s, dict):
                continue  # the source's own check names it
            for k, it in listed(s.get("items")):
                yield path, page, f"sets[{si}].items[{k}]", it, s.get("kind", "syllable")
        show = src.get("show")
        if isinstance(show, dict):
            for k, it in listed(show.get("items")):
                yield path, page, f"show.items[{k}]", it, show.get("kind", "word")
        for k, it in listed(src.get("items")):
            # an activity's clip: the vowel-sign board names each sign
            yield path, page, f"items[{k}]", it, "sign"
    yield from extra


def check_order(teaching, lessons, extra=()):
    """Problems of items that use a letter or sign before its first page."""
    letters, signs = teaching
    problems = []
    for path, page, where, it, _ in book_items(lessons, extra):
        ar = it.get("ar") if isinstance(it, dict) else None
        if not isinstance(ar, str):
            continue
        used_letters, used_signs = signs_of(ar)
        for c in sorted(used_letters):
            first = letters.get(c)
            if first is None:
                problems.append(f"{path}: page {page}: {where} {ar!r}: uses "
                                f"{c!r} (U+{ord(c):04X}), which the book never teaches")
            elif first > page:
                problems.append(f"{path}: page {page}: {where} {ar!r}: uses the letter "
                                f"{c!r}, first taught on page {first}")
        for s in sorted(used_signs):
            if s not in signs:
                problems.append(f"{path}: page {page}: {where} {ar!r}: uses {s}, which "
                                f"the book never teaches")
            elif signs[s][0] > page:
                problems.append(f"{path}: page {page}: {where} {ar!r}: uses {s} "
                                f"({signs[s][1]}), first taught on page {signs[s][0]}")
    return problems


# ---- the reading aid

# Letters with no consonant of their own in Devanagari: without a vowel they
# close the syllable before them (य-अ-बु is read यअ-बु).
NO_DEVANAGARI = set("\u0639\u0621\u0623")


def part_counts(cl):
    """How many parts of the reading aid each (letter, marks) of a word's
    clusters sounds: one for a letter sounded with its vowel or its jazm, two
    for a doubled letter, none for a letter that only lengthens the vowel
    before it (a long vowel, a soft ai or au, the alif of two zabars) or that
    is not read."""
    out = []
    for i, (c, m) in enumerate(cl):
        prev = cl[i - 1] if i else None
        if c in ALIFS + "\u0649" and not m:
            n = 0  # a long aa, the alif of two zabars, a silent alif
        elif prev and c in "\u064A\u0648" and not m and prev[1] & {KASRA, DAMMA, FATHA}:
            n = 0  # a long ee or oo
        elif prev and c in "\u064A\u0648" and m == {SUKUN} and FATHA in prev[1]:
            n = 0  # a soft ai or au
        elif prev and c in NO_DEVANAGARI and m == {SUKUN}:
            n = 0
        elif (c == "\u0644" and not m and prev and prev[0] in ALIFS and i + 1 < len(cl)
                and SHADDA in cl[i + 1][1]):
            n = 0  # the article's lam before a sun letter is not read
        else:
            n = 2 if SHADDA in m else 1
        out.append(n)
    return out


def sounded_parts(word):
    """How many parts the reading aid of an Arabic word has (part_counts)."""
    return sum(part_counts(clusters(word)))


def check_captions(lessons, extra=()):
    """Problems of syllables and words whose reading aid does not have one
    hyphenated part for each sounded letter (ب-ल-दिन for بَلَدٍ, not बलदिन).
    Letter names and recited lines are read differently and are not checked."""
    problems = []
    for path, page, where, it, kind in book_items(lessons, extra):
        if kind not in ("syllable", "word") or not isinstance(it, dict):
            continue
        ar, hi = it.get("ar"), it.get("hi")
        if not isinstance(ar, str) or not isinstance(hi, str) or not hi:
            continue
        words = [w for w in ar.split() if any(c not in MARKS and c != TATWEEL for c in w)]
        if not words or len(words) != len(ar.split()):
            continue  # a mark shown alone is captioned by its name
        his = hi.split()
        if len(his) != len(words):
            problems.append(f"{path}: page {page}: {where} {ar!r}: the reading aid {hi!r} "
                            f"has {len(his)} word(s), the Arabic {len(words)}")
            continue
        for w, h in zip(words, his):
            want, got = sounded_parts(w), len(h.split("-"))
            if want != got:
                problems.append(f"{path}: page {page}: {where} {ar!r}: the reading aid "
                                f"{h!r} has {got} part(s) joined by hyphens; {w!r} sounds "
                                f"{want} letter(s)")
    return problems


def forms_items():
    """The word the letter-forms page takes apart, as an item of its page."""
    import _catalogue as cat
    import practice
    page = cat.ACTIVITY_PAGES["mcCharsForms"]
    return [("tools/content/practice.py", page, "FORMS_WORD", {"ar": practice.FORMS_WORD},
             "letter")]
