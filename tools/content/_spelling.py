"""Spell it out (हिज्जे): the printed primers' spelling of a syllable or a word,
made from its Arabic and its Hindi reading aid. Each letter is named with
its marks, then the part of the word that letter sounds is said; after the
last letter the whole item is read ("बे ज़बर ब, ते ज़बर त: बत"). A letter
with jazm closes the syllable before it and is said with it ("अलिफ़ ज़बर अ,
बे जज़्म अब्").

A letter that only lengthens the vowel before it, or is not read, is named
in the group of the letter before it (بَا: "बे ज़बर अलिफ़ बा"); the parts
are the hyphenated parts of the item's reading aid, so the spelling says
what the caption shows (teaching_checks.part_counts tells how many parts
each letter sounds).

spell(ar, hi) gives the groups: each a list of character indices of `ar`
(code points, as the text engine counts them), the pieces to say (("letter",
ch), ("mark", sign) in reading order) and the part, or None where the
reading aid does not split into one part for each sounded letter.
"""

import os
import sys
import unicodedata

# The book's checks of its teaching, in the folder above, count the parts.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import teaching_checks as tc  # noqa: E402

# The 30 letters' names (the primer's order); ح and ه by the name that tells
# them apart.
LETTER_NAMES = {
    "ا": "अलिफ़", "ب": "बे", "ت": "ते", "ث": "से", "ج": "जीम", "ح": "बड़ी हे",
    "خ": "ख़े", "د": "दाल", "ذ": "ज़ाल", "ر": "रे", "ز": "ज़े", "س": "सीन",
    "ش": "शीन", "ص": "साद", "ض": "ज़ाद", "ط": "तोय", "ظ": "ज़ोय", "ع": "ऐन",
    "غ": "ग़ैन", "ف": "फ़े", "ق": "क़ाफ़", "ك": "काफ़", "ل": "लाम", "م": "मीम",
    "ن": "नून", "و": "वाव", "ه": "छोटी हे", "ء": "हमज़ा", "ي": "ये", "ے": "बड़ी ये",
}
# Letters outside the thirty: named by the letter they are written on (the
# hamza or madd over it is named as a mark), or by their own name.
SEATED = {"آ": ("ا", "madda"), "أ": ("ا", "hamza"), "إ": ("ا", "hamza"),
          "ؤ": ("و", "hamza"), "ئ": ("ي", "hamza"), "ٱ": ("ا", None)}
OWN_NAMES = {"ة": "गोल ते", "ى": "ये"}

# Marks by their sign, and the sign's Hindi name; a letter's marks are named
# in this order (a shadda before the vowel it carries).
MARKS = {
    "\u0651": "shadda", "\u064E": "fatha", "\u0650": "kasra", "\u064F": "damma",
    "\u064B": "fathatan", "\u064D": "kasratan", "\u064C": "dammatan",
    "\u0670": "standing_fatha", "\u0656": "standing_kasra", "\u0657": "inverted_damma",
    "\u0653": "madda", "\u0652": "sukun", "\u0654": "hamza", "\u0655": "hamza",
}
MARK_NAMES = {
    "shadda": "तश्दीद", "fatha": "ज़बर", "kasra": "ज़ेर", "damma": "पेश",
    "fathatan": "दो ज़बर", "kasratan": "दो ज़ेर", "dammatan": "दो पेश",
    "standing_fatha": "खड़ा ज़बर", "standing_kasra": "खड़ा ज़ेर",
    "inverted_damma": "उल्टा पेश", "madda": "मद", "sukun": "जज़्म", "hamza": "हमज़ा",
}
ORDER = list(MARK_NAMES)
SKIPPED = {"\u0640", "\u200C", "\u200D"}  # the tatweel and the joiners: no letter


def letter_name(ch):
    """The Hindi name of a letter (of the thirty, a seated one by its seat,
    or one of OWN_NAMES); None for anything else."""
    if ch in SEATED:
        ch = SEATED[ch][0]
    return LETTER_NAMES.get(ch) or OWN_NAMES.get(ch)


def clusters(word, start):
    """(index of the letter, letter, [indices of its marks], set of mark
    characters) of a word that starts at `start` of its item."""
    out = []
    for i, c in enumerate(word, start=start):
        if c in SKIPPED:
            continue
        if c in MARKS or unicodedata.category(c) == "Mn":
            if out:
                out[-1][2].append(i)
                out[-1][3].add(c)
            continue
        out.append((i, c, [], set()))
    return out


def pieces_of(letter, marks):
    """What is said for one letter: its name, then a seat's sign (the hamza
    of أ, the madd of آ), then its own marks' names in the primer's order."""
    seat = [SEATED[letter][1]] if letter in SEATED and SEATED[letter][1] else []
    own = sorted({MARKS[m] for m in marks if m in MARKS}, key=ORDER.index)
    return [("letter", letter)] + [("mark", s) for s in seat + own]


class SpellError(ValueError):
    pass


def spell(ar, hi):
    """The groups of an item (see the module's text); raises SpellError for
    a letter that has no name."""
    groups = []
    words = ar.split(" ")
    parts_of = (hi or "").split()
    aligned = len(parts_of) == len([w for w in words if w])
    at = 0
    wi = 0
    for word in words:
        if not word:
            at += 1
            continue
        cl = clusters(word, at)
        at += len(word) + 1
        counts = tc.part_counts([(c, set(marks)) for _, c, _, marks in cl])
        parts = parts_of[wi].split("-") if aligned else []
        wi += 1
        if len(parts) != sum(counts):
            parts = None
        word_groups = []
        taken = 0
        for (i, c, mark_at, marks), n in zip(cl, counts):
            if letter_name(c) is None:
                raise SpellError(f"{c!r} (U+{ord(c):04X}) has no Hindi name to spell it by")
            said = pieces_of(c, [ar[m] for m in mark_at])
            part = "".join(parts[taken:taken + n]) if parts is not None and n else None
            taken += n
            if n or not word_groups:
                word_groups.append({"chars": [i] + mark_at, "said": said, "part": part,
                                    "sounded": bool(n)})
            else:
                # a letter that only lengthens: named with the letter before it
                g = word_groups[-1]
                g["chars"] += [i] + mark_at
                g["said"] += said
        # a leading letter that is not read goes with the letter after it
        if len(word_groups) > 1 and not word_groups[0]["sounded"]:
            first = word_groups.pop(0)
            word_groups[0]["chars"] = first["chars"] + word_groups[0]["chars"]
            word_groups[0]["said"] = first["said"] + word_groups[0]["said"]
        for n, g in enumerate(word_groups):
            if g["part"] is None and parts is not None:
                g["part"] = ""
            # a letter with jazm closes the syllable before it, and is said
            # with it ("अलिफ़ ज़बर अ, बे जज़्म अब्"): alone it is no sound
            if n and g["part"] and g["part"].endswith("\u094D") and word_groups[n - 1]["part"]:
                g["part"] = word_groups[n - 1]["part"] + g["part"]
        groups += word_groups
    return groups


def said_text(piece):
    kind, what = piece
    return letter_name(what) if kind == "letter" else MARK_NAMES[what]


def text_of(groups, whole):
    """The spelling as one line of Hindi: "बे ज़बर ब, ते ज़बर त: बत"."""
    lines = []
    for g in groups:
        said = " ".join(said_text(p) for p in g["said"])
        lines.append(f"{said} {g['part']}" if g.get("part") else said)
    return ", ".join(lines) + (f": {whole}" if whole else "")
