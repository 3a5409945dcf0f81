#!/usr/bin/env python3
"""Checks the book's content: the text of the chapter plan and the lesson page
sources, and the compiled library against both and against the catalogue of
recitation clips, pads and heading clips.

Usage:
  validate_content.py --book chapters.json --lessons LESSONS_DIR [--library app.json]
  validate_content.py chapters.json [lesson sources...]     (text checks only)

Prints one line per problem, naming the file, the page, the item and the
field, and exits 1 when there is any (2 on bad arguments).
"""

import argparse
import difflib
import glob
import json
import math
import os
import re
import sys
import unicodedata

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import _catalogue as cat  # noqa: E402
import _levels as levels  # noqa: E402
import _spelling as spelling  # noqa: E402
import lessons as lesson_schema  # noqa: E402
import teaching_checks  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import letter_check  # noqa: E402

ARABIC_LETTERS = set(range(0x0621, 0x0640)) | set(range(0x0641, 0x064B)) | {
    0x0671, 0x06D2, 0x06CC, 0x06A9, 0x06BE, 0x06C1}
MARKS = set(range(0x064B, 0x0660)) | {0x0670}
TATWEEL, ZWJ, ZWNJ, NBSP = 0x0640, 0x200D, 0x200C, 0x00A0
ALEF, WAW, YA, ALEF_MAQSURA, LAM = 0x0627, 0x0648, 0x064A, 0x0649, 0x0644
FATHA, DAMMA, KASRA, FATHATAN, SUKUN = 0x064E, 0x064F, 0x0650, 0x064B, 0x0652
# What may stand between words: spaces and Arabic punctuation.
SEPARATORS = {0x20, NBSP, 0x060C, 0x061B, 0x061F, 0x06D4, 0x2E}
JOINERS = {ZWJ, ZWNJ}

# Fields holding bare letters on purpose: the letters are what these teach.
BARE_OK = {"sampleArabic"}


def _char(o):
    return f"{chr(o)!r} (U+{o:04X})"


def arabic_problems(s, allow_bare):
    """What is wrong with an Arabic text: each entry completes a sentence
    that starts with the field's name."""
    if not s or not s.strip():
        return ["is empty"]
    out = []
    if unicodedata.normalize("NFC", s) != s:
        out.append("is not in NFC")
    cps = [ord(c) for c in s]
    base = None          # the letter (or tatweel) the marks that follow sit on
    marks_on_base = []
    for i, o in enumerate(cps):
        if o in MARKS:
            if base is None:
                out.append(f"holds the mark {_char(o)} at {i} with no letter under it")
            elif o in marks_on_base:
                out.append(f"holds the mark {_char(o)} twice on the letter {chr(base)!r} at {i}")
            marks_on_base.append(o)
            continue
        marks_on_base = []
        if o in ARABIC_LETTERS or o == TATWEEL:
            base = o
        elif o in JOINERS:
            pass  # joins or parts letters; carries nothing
        else:
            base = None
            if o in SEPARATORS:
                continue
            if 0xFB50 <= o <= 0xFEFF:
                out.append(f"holds the presentation form U+{o:04X}; store plain letters")
            elif "LATIN" in unicodedata.name(chr(o), ""):
                out.append(f"holds the Latin letter {_char(o)} at {i}")
            else:
                out.append(f"holds {_char(o)} at {i}, which is no Arabic letter or mark")
    if allow_bare:
        return out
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
        word_end = nxt is None or nxt in SEPARATORS or nxt == TATWEEL
        # Long vowels after their matching mark, an alef carrying tanween,
        # the definite article, and the pausal last letter need no mark.
        if o == ALEF and (prev_marks & {FATHA, FATHATAN} or prev in (None, 0x20) or nxt == LAM):
            continue
        if o == WAW and DAMMA in prev_marks or o in (YA, ALEF_MAQSURA) and KASRA in prev_marks:
            continue
        # the article's lam before a sun letter, after its alif bare or read
        if o == LAM and j >= 0 and cps[j] == ALEF and prev_marks <= {FATHA}:
            continue
        if o in (0x0622, ALEF_MAQSURA):  # alef with madda; alef maqsura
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


# ---- the chapter plan

def check_book(path, book):
    problems = []

    def field(where, key, value):
        if not isinstance(value, str) or not value.strip():
            problems.append(f"{path}: {where}: field '{key}' missing or empty")
            return
        if key.endswith("Arabic") or key == "arabic":
            for p in arabic_problems(value, key in BARE_OK):
                problems.append(f"{path}: {where}: field '{key}' {p}")
        elif key.endswith("Hindi") or key == "hindi":
            for p in hindi_problems(value):
                problems.append(f"{path}: {where}: field '{key}' {p}")

    def part(key):
        value = book.get(key)
        return value if isinstance(value, dict) else {}

    def entries(key):
        out = []
        for i, e in enumerate(book.get(key) or []):
            if isinstance(e, dict):
                out.append(e)
            else:
                problems.append(f"{path}: {key}[{i}]: expected an object")
        return out

    t = part("bookTitle")
    for k in ("hindi", "arabic"):
        field("bookTitle", k, t.get(k))
    for k in ("contents", "support"):
        field(k, "headingHindi", part(k).get("headingHindi"))
    chapters = entries("chapters")
    numbers = [c.get("number") for c in chapters]
    if numbers != list(range(1, len(chapters) + 1)):
        problems.append(f"{path}: chapters: field 'number' must run 1, 2, 3, ... in order")
    for c in chapters:
        where = f"chapter {c.get('number')}"
        for k in ("titleHindi", "termArabic", "sampleArabic"):
            field(where, k, c.get(k))
    pages = entries("pages")
    nums = [p.get("page") for p in pages]
    # The lesson pages are the chapters' pages: from the first lesson page to
    # the last chapter's last page, each with its entry.
    last = max((c.get("lastPage") for c in chapters if isinstance(c.get("lastPage"), int)),
               default=cat.FIRST_LESSON_PAGE)
    first = cat.FIRST_LESSON_PAGE
    for n in range(first, last + 1):
        if n not in nums:
            problems.append(f"{path}: page {n}: field 'headingHindi' missing: the page has no "
                            f"entry in 'pages'")
    if nums != list(range(first, last + 1)):
        problems.append(f"{path}: pages: field 'page' must run {first} to {last} in order")
    span = {c.get("number"): (c.get("firstPage"), c.get("lastPage")) for c in chapters
            if isinstance(c.get("number"), int)}
    for p in pages:
        where = f"page {p.get('page')}"
        for k in ("headingHindi", "headingArabic", "helpHindi"):
            field(where, k, p.get(k))
        ch = p.get("chapter")
        first, last = span.get(ch, (None, None)) if isinstance(ch, int) else (None, None)
        n = p.get("page")
        if not all(isinstance(v, int) for v in (first, last, n)) or not first <= n <= last:
            problems.append(f"{path}: {where}: field 'chapter' does not hold this page")
    return problems


# ---- the lesson page sources

def page_of(path, src):
    """How messages name the page of a source."""
    if os.path.basename(path).startswith("reader_"):
        return "reader"
    return f"page {src.get('page')}"


def unknown_fields(value, schema, field=""):
    """(field, what to say) for every field of `value` that the lesson schema
    (tools/content/lessons.py) does not know, with the nearest known name."""
    out = []
    if isinstance(schema, dict) and isinstance(value, dict):
        known = {k.lstrip("!"): sub for k, sub in schema.items()}
        for k, v in value.items():
            name = f"{field}.{k}" if field else k
            if k not in known:
                close = difflib.get_close_matches(k, list(known), n=1, cutoff=0.5)
                out.append((name, f"did you mean '{close[0]}'?" if close
                            else "known: " + ", ".join(known)))
            else:
                out += unknown_fields(v, known[k], name)
    elif isinstance(schema, list) and isinstance(value, list):
        for i, v in enumerate(value):
            out += unknown_fields(v, schema[0], f"{field}[{i}]")
    return out


def check_lesson(path, src):
    """A lesson page source: every item's Arabic well formed and vowelled
    (bare letters only where the set teaches single letters), every Hindi
    text in Devanagari."""
    problems = []
    if not isinstance(src, dict):
        return [f"{path}: (document): expected an object"]
    pg = page_of(path, src)

    def add(where, key, p):
        problems.append(f"{path}: {pg}: {where}: field '{key}' {p}")

    base = os.path.basename(path)
    schema = (lesson_schema.CLIP_FIELDS if base.startswith(("clip_", "reader_"))
              else lesson_schema.PAGE_FIELDS)
    for name, hint in unknown_fields(src, schema):
        problems.append(f"{path}: {pg}: field '{name}': unknown field; {hint}")

    def hindi(where, key, value):
        if value and not isinstance(value, str):
            add(where, key, "expected text")
        elif value:
            for p in hindi_problems(value):
                add(where, key, p)

    def item(where, it, bare):
        if not isinstance(it, dict):
            add(where, "ar", "missing: the item is not an object")
            return
        ar = it.get("ar")
        if not isinstance(ar, str):
            add(where, "ar", "missing")
        else:
            for p in arabic_problems(ar, bare or it.get("bare", False)):
                add(where, "ar", p)
        hindi(where, "hi", it.get("hi"))
        if it.get("voice", "ar") == "hi":
            hindi(where, "say", it.get("say"))

    sets = src.get("sets") or []
    if not isinstance(sets, list):
        sets = []
        add("sets", "sets", "expected a list")
    for si, s in enumerate(sets):
        if not isinstance(s, dict):
            add(f"sets[{si}]", "items", "missing: the set is not an object")
            continue
        bare = s.get("kind") == "letter"
        for k, it in enumerate(s.get("items") or []):
            item(f"sets[{si}].items[{k}] (btn{k + 1})", it, bare)
        hindi(f"sets[{si}]", "title", s.get("title"))
    for field in ("show", "check"):
        shown = src.get(field)
        if isinstance(shown, dict):
            for k, it in enumerate(shown.get("items") or []):
                item(f"{field}.items[{k}]", it, shown.get("kind") == "letter")
            hindi(field, "title", shown.get("title"))
    # a clip that stands alone: the reader's letters are bare on purpose
    bare = os.path.basename(path).startswith("reader_")
    for k, it in enumerate(src.get("items") or []):
        item(f"items[{k}]", it, bare)
    hindi("intro", "hindi", (src.get("intro") or {}).get("hindi"))
    head = src.get("heading")
    if head is not None:
        if not isinstance(head, dict) or not (head.get("hindi") or "").strip():
            add("heading", "hindi", "missing: a heading clip reads its Hindi heading")
        else:
            hindi("heading", "hindi", head.get("hindi"))
    for k, n in enumerate(src.get("notes") or []):
        hindi(f"notes[{k}]", "text", n)
    for k, c in enumerate(src.get("controls") or []):
        if not isinstance(c, dict):
            add(f"controls[{k}]", "name", "missing: the control is not an object")
            continue
        hindi(f"controls[{k}]", "hindi", c.get("hindi"))
        if "ar" in c:
            for p in arabic_problems(c.get("ar") or "", False):
                add(f"controls[{k}]", "ar", p)
    return problems


# ---- the compiled library

def _placements(sym):
    return [c for c in (sym or {}).get("children") or [] if isinstance(c, dict)]


def _on_frame(placements, f):
    return [c for c in placements if c.get("from", 1) <= f <= c.get("to", c.get("from", 1))]


def _segment(label):
    """'_12' -> 12; None for anything else."""
    if isinstance(label, str) and label.startswith("_") and label[1:].isdigit():
        return int(label[1:])
    return None


class LibraryCheck:
    def __init__(self, lib_path, library, book, lessons):
        self.path = lib_path
        self.problems = []
        self.symbols = library.get("symbols") if isinstance(library, dict) else None
        self.fps = library.get("frameRate", 60) if isinstance(library, dict) else 60
        self.book = book
        self.lessons = lessons
        # clip -> (source path, page, item prefix): where a segment's item is written
        self.homes = {}
        # every recitation clip and its end-action class: the catalogue's, and
        # those a page source declares
        self.clips = dict(cat.CLIPS)
        for path, src in lessons:
            if not isinstance(src, dict):
                continue
            pg = page_of(path, src)
            for si, s in enumerate(src.get("sets") or []):
                if isinstance(s, dict) and s.get("clip"):
                    self.homes[s["clip"]] = (path, pg, f"sets[{si}]", s.get("items"))
                    cls = cat.clip_class(s["clip"], s.get("end"))
                    if cls:
                        self.clips[s["clip"]] = cls
            if src.get("clip"):
                self.homes[src["clip"]] = (path, pg, "", src.get("items"))

    def add(self, where, item, field, msg):
        self.problems.append(f"{where}: {item}: field '{field}' {msg}")

    def run(self):
        if not isinstance(self.symbols, dict):
            self.problems.append(f"{self.path}: (document): field 'symbols' missing")
            return self.problems
        self.con = self.symbols.get("mcCon")
        if not isinstance(self.con, dict):
            self.problems.append(f"{self.path}: book: field 'mcCon' missing: no book symbol")
            return self.problems
        self.guard("mcCon", "labels", self.chapter_labels)
        self.guard("mcCon", "children", self.headings)
        self.guard("mcCon", "children", self.masks)
        for path, src in self.lessons:
            if isinstance(src, dict) and src.get("pad"):
                self.guard(f"pad_p{src.get('page')}", "children", self.pad_page, path, src)
            if isinstance(src, dict) and lesson_schema.SPELLING:
                self.guard(f"page {src.get('page')}", "children", self.tile_spellings, path,
                           src)
        for clip in sorted(self.clips):
            if isinstance(self.symbols.get(clip), dict):
                self.guard(clip, "labels", self.clip_timeline, clip)
        self.guard("(symbols)", "children", self.usage)
        return self.problems

    def guard(self, symbol, field, check, *args):
        """Runs one check; a value of the wrong shape deep in the library is
        named as a problem rather than stopping the run."""
        try:
            check(*args)
        except (AttributeError, TypeError, KeyError, ValueError) as e:
            self.add(self.path, f"symbol '{symbol}'", field, f"is malformed ({e})")

    # chapter labels stand where the contents page sends them
    def chapter_labels(self):
        labels = self.con.get("labels") or {}
        want = {f"_{c.get('number')}": c.get("firstPage") for c in self.book.get("chapters", [])}
        game_page = cat.ACTIVITY_PAGES[cat.GAME_ACTIVITY]
        want[cat.GAME_LABEL] = game_page
        for name, frame in want.items():
            got = labels.get(name)
            if got != frame:
                where = (f"page {game_page} (the match game)" if name == cat.GAME_LABEL
                         else f"page {frame}")
                self.add(f"{self.path}: {where}", f"mcCon label '{name}'", "labels",
                         f"stands on frame {got}, the contents page sends it to {frame}"
                         if got is not None else f"missing; the contents page sends it to {frame}")
        for name in labels:
            if _segment(name) is not None and name not in want:
                self.add(f"{self.path}: page {labels[name]}", f"mcCon label '{name}'", "labels",
                         "names no chapter of the contents page")

    # every page shows the Hindi heading of the chapter plan
    def headings(self):
        kids = _placements(self.con)
        for p in self.book.get("pages", []):
            f, text = p.get("page"), p.get("headingHindi")
            if not isinstance(f, int) or not text:
                continue  # named by the chapter plan's own check
            shown = [self.symbols.get(c.get("symbol"), {}).get("text") for c in _on_frame(kids, f)]
            if text not in shown:
                self.add(f"{self.path}: page {f}", "heading", "headingHindi",
                         f"{text!r} of the chapter plan is not shown on the page")

    # a page that scrolls shows its content only below its chapter line
    def masks(self):
        kids = _placements(self.con)
        titles = {c.get("number"): c.get("titleHindi") for c in self.book.get("chapters", [])}
        for p in self.book.get("pages", []):
            f, title = p.get("page"), titles.get(p.get("chapter"))
            if not isinstance(f, int) or not title:
                continue
            here = _on_frame(kids, f)
            lines = [(c, self.symbols.get(c.get("symbol"), {})) for c in here]
            lines = [(c.get("y", 0) + t["box"][1], c.get("y", 0) + t["box"][1] + t["box"][3])
                     for c, t in lines if t.get("kind") == "text"
                     and title in str(t.get("text", "")) and len(t.get("box") or []) == 4]
            for c in here:
                box = self.symbols.get(c.get("symbol"), {}).get("box")
                if c.get("name") != "mcMask" or not isinstance(box, list) or len(box) != 4:
                    continue
                top = c.get("y", 0) + box[1]
                for y0, y1 in lines:
                    if top < y1:
                        self.add(f"{self.path}: page {f}", "mcMask", "box",
                                 f"lets the scrolled content show from y {top:.0f}, over the "
                                 f"chapter line ({y0:.0f} to {y1:.0f})")

    def page_clip(self, page, name):
        for c in _on_frame(_placements(self.con), page):
            if c.get("name") == name:
                return c.get("symbol")
        return None

    # each set's buttons address the segments of the clip it drives
    def pad_page(self, path, src):
        page, pad = src.get("page"), src.get("pad")
        where = f"{self.path}: page {page} ({path})"
        psym_name = f"pad_p{page}"
        psym = self.symbols.get(psym_name)
        if not isinstance(psym, dict):
            self.add(where, f"pad '{pad}'", "pad", f"has no symbol '{psym_name}' in the library")
            return
        if psym.get("class") != pad:
            self.add(where, f"pad '{psym_name}'", "class",
                     f"is '{psym.get('class')}', the source names the pad '{pad}'")
        containers = {c.get("name"): c.get("symbol") for c in _placements(psym)}
        entry = cat.PADS.get(pad)
        if entry is None:
            return  # the compiler refuses such a pad; nothing to compare with
        if psym.get("data") != cat.pad_data(pad):
            self.add(where, f"pad '{psym_name}'", "data",
                     f"is {psym.get('data')}, the catalogue gives {cat.pad_data(pad)}")
        # the children the pad's routines reach by name
        for name in cat.control_names(pad) + ([entry["highlight"]] if entry["highlight"] else []):
            if name not in containers:
                self.add(where, f"pad '{pad}'", "controls" if name != entry["highlight"] else
                         "highlight", f"pad '{psym_name}' holds no child '{name}'")
        sets = src.get("sets") or []
        for si, cname in enumerate(cat.containers(pad)):
            item = f"sets[{si}] ({cname})"
            if cname not in containers:
                self.add(where, item, "name", f"pad '{psym_name}' holds no set '{cname}'")
                continue
            # a set's buttons drive one clip, or several in turn (whichever of
            # them the page holds)
            targets = cat.targets(pad, cname)
            clips = [(t, self.page_clip(page, t)) for t in targets]
            clips = [(t, c) for t, c in clips if c]
            if not clips:
                self.add(where, item, "clip", f"the page holds no {' or '.join(targets)} for "
                                              f"the set to drive")
                continue
            source_clip = (sets[si].get("clip")
                           if si < len(sets) and isinstance(sets[si], dict) else None)
            for target, clip in clips:
                if source_clip and clip != source_clip:
                    self.add(where, item, "clip", f"names '{source_clip}', the library places "
                                                  f"'{clip}' as {target}")
                self.buttons(where, si, cname, containers[cname], clip)
                s = sets[si] if si < len(sets) and isinstance(sets[si], dict) else {}
                if (lesson_schema.SPELLING and target == targets[-1]
                        and s.get("kind", "syllable") in lesson_schema.SPELL_KINDS):
                    self.spellings(where, si, cname, psym, containers[cname], clip, s)
            for c in _placements(psym):
                if c.get("name") == "mcIndicator":
                    self.buttons(where, si, cname, containers[cname], c.get("symbol"),
                                 indicator=True)

    def buttons(self, where, si, cname, container_sym, clip, indicator=False):
        csym = self.symbols.get(clip)
        if not isinstance(csym, dict):
            self.add(where, f"sets[{si}]", "clip", f"'{clip}' is not in the library")
            return
        segments = {_segment(k) for k in (csym.get("labels") or {})} - {None}
        have = set()
        for b in _placements(self.symbols.get(container_sym)):
            name = b.get("name") or ""
            if not name.startswith("btn"):
                continue
            n = int(name[3:]) if name[3:].isdigit() else None
            item = f"sets[{si}] {cname}.{name}"
            if n is None:
                self.add(where, item, "name",
                         f"'{name}' names no segment: expected btn1, btn2, ...")
                continue
            item = f"sets[{si}].items[{n - 1}] ({cname}.{name})"
            if n in have:
                self.add(where, item, "name", f"'{name}' stands twice in '{cname}'")
            have.add(n)
            if n not in segments:
                what = "its indicator" if indicator else "the clip it drives"
                self.add(where, item, "name", f"addresses segment '_{n}', but {what} '{clip}' "
                                              f"has no such label")
        if indicator:
            return
        for n in sorted(segments - have):
            self.add(where, f"sets[{si}].items[{n - 1}] (segment '_{n}' of '{clip}')", "name",
                     f"no button btn{n} in '{cname}' plays this segment")

    # spell it out: every syllable and word tile names its own letters and
    # marks, with a ring on the tile for each group of letters
    def spellings(self, where, si, cname, psym, container_sym, clip, src_set):
        speller = next((c.get("symbol") for c in _placements(psym)
                        if c.get("name") == f"spell_{cname}"), None)
        sym = self.symbols.get(speller) if speller else None
        tiles = {b.get("name"): b for b in _placements(self.symbols.get(container_sym))}
        voices = {}
        csym = self.symbols.get(clip) or {}
        for v in csym.get("voices") or []:
            for label, f in (csym.get("labels") or {}).items():
                if isinstance(v, dict) and f == v.get("from") and _segment(label):
                    voices[_segment(label)] = v.get("sound")
        for k, it in enumerate(src_set.get("items") or []):
            if not isinstance(it, dict) or it.get("voice", "ar") != "ar":
                continue
            item = f"sets[{si}].items[{k}] ({cname}.btn{k + 1})"
            tile = tiles.get(f"btn{k + 1}")
            tsym = self.symbols.get(tile.get("symbol")) if tile else None
            texts = [self.symbols.get(c.get("symbol"), {}) for c in _placements(tsym or {})]
            ar = next((t.get("text") for t in texts if t.get("face") == "arabic"), None)
            if not isinstance(ar, str) or not spelling.clusters(ar, 0):
                continue  # a mark shown alone, or a tile the button check names
            if not isinstance(sym, dict) or sym.get("class") != "SpellClip":
                self.add(where, item, "spelling", f"pad holds no SpellClip 'spell_{cname}' "
                                                  "to spell its tiles")
                return
            hit = (tsym or {}).get("hit") or [0, 0, 0, 0]
            self.spelled(where, item, speller, sym, k + 1, ar, voices.get(k + 1),
                         (tile.get("x", 0) + hit[0], tile.get("y", 0) + hit[1], hit[2], hit[3]))

    def spelled(self, where, item, speller, sym, n, ar, voice, rect):
        """Spelling n of the SpellClip `speller` names the letters and marks
        of `ar` in order, ends with `voice`, and has its rings on the tile at
        `rect` (in the SpellClip's units)."""
        data = (sym.get("data") or {}).get(f"_{n}")
        if not isinstance(data, str) or "|" not in data:
            self.add(where, item, "spelling", f"'{speller}' has no spelling of {ar!r}")
            return
        said, _, whole = data.partition("|")
        groups = [g.split() for g in said.split(";")]
        named = []  # (letter, {signs}) in the order they are named
        for g in groups:
            for piece in g:
                kind, _, rest = piece.partition(".")
                what, _, sound = rest.partition("=")
                if sound not in self.symbols:
                    self.add(where, item, "spelling", f"'{speller}' says {sound!r}, which "
                                                      "is not in the library")
                if kind == "l":
                    named.append((what, set()))
                elif kind == "m" and named:
                    named[-1][1].add(what)
        want = [(c, {spelling.MARKS[m] for m in marks if m in spelling.MARKS})
                for w in ar.split() for _, c, _, marks in spelling.clusters(w, 0)]
        got_letters, want_letters = [c for c, _ in named], [c for c, _ in want]
        if got_letters != want_letters:
            self.add(where, item, "spelling",
                     f"'{speller}' names the letters {''.join(got_letters)!r}, the tile "
                     f"shows {ar!r} ({''.join(want_letters)!r})")
        else:
            for (c, got), (_, signs) in zip(named, want):
                if not signs <= got:
                    self.add(where, item, "spelling",
                             f"'{speller}' names {c!r} without its "
                             f"{', '.join(sorted(signs - got))} ({ar!r})")
        if whole != voice:
            self.add(where, item, "spelling", f"'{speller}' ends with {whole!r}, not the "
                                              f"tile's own voice {voice!r}")
        rings = {c.get("name"): c for c in _placements(sym)}
        tx, ty, tw, th = rect
        for g in range(len(groups) + 1):
            r = rings.get(f"r{n}_{g}")
            if r is None:
                self.add(where, item, "spelling", f"'{speller}' has no ring r{n}_{g}")
            elif not (tx <= r.get("x", 0) <= tx + tw and ty <= r.get("y", 0) <= ty + th):
                self.add(where, item, "spelling",
                         f"'{speller}' ring r{n}_{g} stands at ({r.get('x', 0):.0f}, "
                         f"{r.get('y', 0):.0f}), off its tile {_fmt(rect)}")

    # the tiles that read their own item (to check, voiced examples) of a
    # kind that is spelled carry their spelling
    def tile_spellings(self, path, src):
        page = src.get("page")
        where = f"{self.path}: page {page} ({path})"
        parts = []
        if lesson_schema.HIDDEN_CAPTIONS and isinstance(src.get("check"), dict):
            parts.append(("check", src["check"], "syllable", "check"))
        if (lesson_schema.PAGE_VOICES and isinstance(src.get("show"), dict)
                and src["show"].get("voiced")):
            parts.append(("show", src["show"], "word", "still"))
        for field, s, default, stem in parts:
            if s.get("kind", default) not in lesson_schema.SPELL_KINDS:
                continue
            for k, it in enumerate(s.get("items") or []):
                if not isinstance(it, dict) or it.get("voice", "ar") != "ar":
                    continue
                item = f"{field}.items[{k}] ({stem}{k + 1})"
                tsym = self.symbols.get(f"p{page}_{stem}{k + 1}")
                if not isinstance(tsym, dict):
                    continue  # a page without its tiles is named elsewhere
                # the Arabic the tile shows, on its face
                ar = next((t.get("text") for c in _placements(tsym)
                           for t in [self.symbols.get(c.get("symbol"), {})] +
                           [self.symbols.get(g.get("symbol"), {})
                            for g in _placements(self.symbols.get(c.get("symbol"), {}))]
                           if t.get("face") == "arabic"), None)
                if not isinstance(ar, str) or not spelling.clusters(ar, 0):
                    continue
                speller = next((c.get("symbol") for c in _placements(tsym)
                                if c.get("name") == "mcSpell"), None)
                sym = self.symbols.get(speller) if speller else None
                if not isinstance(sym, dict) or sym.get("class") != "SpellClip":
                    self.add(where, item, "spelling", "the tile holds no SpellClip mcSpell "
                                                      "to spell it")
                    continue
                hit = tsym.get("hit") or [0, 0, 0, 0]
                self.spelled(where, item, speller, sym, 1, ar,
                             (tsym.get("data") or {}).get("sound"), tuple(hit))

    # a clip's segments against the catalogue; voices inside their segments
    def clip_timeline(self, clip):
        sym = self.symbols[clip]
        cls = self.clips[clip]
        home = self.homes.get(clip)
        path, pg, prefix, items = home or (None, "no page", "", None)
        # one segment per item of the clip's source
        count = len(items) if isinstance(items, list) else len(sym.get("endFrames") or [])
        where = f"{self.path}: {pg} ({path})" if home else f"{self.path}: {pg}"
        whole = f"clip '{clip}'"

        def item(k):
            return (f"{prefix + '.' if prefix else ''}items[{k}] (segment '_{k + 1}' of "
                    f"'{clip}')")

        if sym.get("class") != cls:
            self.add(where, whole, "class", f"is '{sym.get('class')}', the catalogue gives '{cls}'")
        labels = sym.get("labels") or {}
        segs = sorted(n for n in (_segment(k) for k in labels) if n is not None)
        if segs != list(range(1, count + 1)):
            self.add(where, whole, "labels",
                     f"has segments {segs[:3] + ['...'] if len(segs) > 3 else segs} "
                     f"({len(segs)} in all), its source gives '_1' to '_{count}'")
        ends = sym.get("endFrames")
        if not isinstance(ends, list) or len(ends) != count or not all(
                isinstance(e, int) for e in ends):
            self.add(where, whole, "endFrames",
                     f"must be {count} whole frame numbers, one per segment")
            return
        for k in range(1, count):
            if ends[k] <= ends[k - 1]:
                self.add(where, item(k), "endFrames",
                         f"end frame {ends[k]} does not come after {ends[k - 1]} of the "
                         f"segment before")
        fixed = cat.FIXED_END_FRAMES.get(clip) or []
        for k, want in enumerate(fixed, start=count - len(fixed)):
            if ends[k] != want:
                self.add(where, item(k), "endFrames",
                         f"segment '_{k + 1}' ends on frame {ends[k]}, its recording fixes the "
                         f"end at {want}")
        if sym.get("frames", 0) < ends[-1]:
            self.add(where, whole, "frames", f"{sym.get('frames')} ends before the last "
                                             f"segment's end frame {ends[-1]}")
        voices = sym.get("voices")
        if not isinstance(voices, list) or len(voices) != count:
            self.add(where, whole, "voices", f"must give {count} voices, one per segment")
            voices = None
        for k in range(count):
            label = labels.get(f"_{k + 1}")
            if not isinstance(label, int):
                continue
            end = ends[k]
            if not label < end:
                self.add(where, item(k), "labels", f"segment starts on frame {label}, not "
                                                   f"before its end frame {end}")
            if k > 0 and label <= ends[k - 1]:
                self.add(where, item(k), "labels", f"segment starts on frame {label}, inside "
                                                   f"the segment before (it ends on {ends[k - 1]})")
            if voices is None:
                continue
            v = voices[k] if isinstance(voices[k], dict) else {}
            a, b = v.get("from"), v.get("to")
            if not isinstance(a, int) or not isinstance(b, int) or not label <= a <= b < end:
                self.add(where, item(k), f"voices[{k}]",
                         f"spans frames {a} to {b}, outside its segment ({label} to {end - 1})")
                continue
            snd = self.symbols.get(v.get("sound"))
            if not isinstance(snd, dict) or snd.get("kind") != "sound":
                self.add(where, item(k), f"voices[{k}].sound",
                         f"'{v.get('sound')}' is no sound of the library")
                continue
            lasts = math.ceil(snd.get("duration", 0) / 1000 * self.fps)
            if a + lasts > end:
                self.add(where, item(k), f"voices[{k}].sound",
                         f"lasts {lasts} frames from frame {a}, past the end frame {end} of its "
                         f"segment")

    # every clip, pad and heading clip of the catalogue is used somewhere
    def usage(self):
        placed = set()
        for sym in self.symbols.values():
            if isinstance(sym, dict):
                placed.update(c.get("symbol") for c in _placements(sym))
        for clip in sorted(self.clips):
            if clip not in placed:
                self.add(self.path, f"clip '{clip}'", "symbol",
                         "stands on no page and not on the reader")
        pads = {self.symbols[s].get("class") for s in placed
                if isinstance(self.symbols.get(s), dict)}
        for pad in cat.PADS:
            if pad not in pads:
                self.add(self.path, f"pad '{pad}'", "class", "serves no page")
        for head in sorted(cat.HEADINGS):
            if head not in placed:
                self.add(self.path, f"heading clip '{head}'", "symbol", "stands on no page")


def check_library(lib_path, library, book, lessons):
    return LibraryCheck(lib_path, library, book, lessons).run()


# ---- ink: every text's marks inside its tile, clear of its neighbours

INK_CLEARANCE = 1.0  # ink closer than this to a tile's edge, or to other ink, touches it


def _measure(tool, queries):
    """(ink x, ink y, ink w, ink h, line w, line h) of each (face, size, bold,
    text) query, by the inkbox tool: the renderer's fonts and shaping."""
    import subprocess
    todo = sorted(set(queries))
    lines = "".join(f"{f}\t{s}\t{int(b)}\t{t}\n" for f, s, b, t in todo)
    r = subprocess.run([tool], input=lines.encode(), capture_output=True)
    if r.returncode != 0:
        raise SystemExit(f"{tool}: {r.stderr.decode(errors='replace')[:200]}")
    got = {q: tuple(float(v) for v in out.split())
           for q, out in zip(todo, r.stdout.decode().splitlines())}
    return [got[q] for q in queries]


def _overlap(a, b, clearance=INK_CLEARANCE):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return (ax < bx + bw + clearance and bx < ax + aw + clearance and
            ay < by + bh + clearance and by < ay + ah + clearance)


def _fmt(r):
    return "(" + ", ".join(f"{v:.0f}" for v in r) + ")"


class InkCheck:
    """Walks the book's pages from mcCon and checks every tile: a button
    (its hit area) or a clip whose first child is a rounded box. The ink of
    each single-line text on a tile, vowel marks included, lies inside the
    tile and clear of the tile's other texts; tiles side by side in one
    container keep clear of each other. The same holds for a page's heading
    in its band (left of the help button), for the controls of the title
    screen and the reader (the dialogs and buttons that show later too, and
    a label laid over a control, as the page number over its button), and
    for the letters and names on the match game's cards."""

    def __init__(self, path, library, tool):
        self.path = path
        self.symbols = library.get("symbols") or {}
        self.tool = tool
        self.texts = []   # (where, item, text, face, size, bold, ink rect in tile units before measuring)
        self.tiles = []   # (where, path, tile rect, [text entries])
        self.groups = []  # (where, container path, [(child path, rect)])
        self.lone = {}    # tile path -> (where, its one Arabic letter and marks, ink height)
        self.problems = []

    def tile_box(self, sym):
        if sym.get("button") and isinstance(sym.get("hit"), list) and len(sym["hit"]) == 4:
            return sym["hit"]
        kids = _placements(sym)
        if kids:
            first = self.symbols.get(kids[0].get("symbol"), {})
            if first.get("kind") == "shape" and first.get("shape") == "roundrect":
                return first.get("box")
        return None

    def run(self):
        con = self.symbols.get("mcCon") or {}
        frames = con.get("frames", 1)
        root = self.symbols.get("Brimlet") or {}
        help_x = next((c.get("x", 0) for c in _placements(root) if c.get("name") == "mcHelp"),
                      None)
        for f in range(1, frames + 1):
            where = f"page {f}" if f > 1 else "page 1 (contents)"
            for p in _on_frame(_placements(con), f):
                self.walk(where, p, f"mcCon.{p.get('name') or p.get('symbol')}", 0, 0, 0)
            self.heading(where, _on_frame(_placements(con), f), help_x)
        # the title screen and the reader's controls, those shown later too
        for f in range(1, max(1, int(root.get("frames", 1))) + 1):
            where = "the title screen" if f < 12 else "the reader"
            self.frame(where, root, "root", 0, 0, 0, f, skip={"mcCon"}, hidden=True)
        for name, sym in sorted(self.symbols.items()):
            if isinstance(sym, dict) and sym.get("class") == "AlifBox":
                self.cards(name, sym)
        queries = [(t["face"], t["size"], t["bold"], t["text"]) for _, _, _, ts in self.tiles
                   for t in ts]
        boxes = iter(_measure(self.tool, queries)) if queries else iter(())
        for where, path, rect, ts in self.tiles:
            inks = []
            for t in ts:
                ix, iy, iw, ih, lw, lh = next(boxes)
                bx, by, bw, bh = t["box"]
                x = bx + ((bw - lw) / 2 if t["align"] == "center" else
                          (bw - lw) if t["align"] == "right" else 0)
                y = by + ((bh - lh) / 2 if t["valign"] == "middle" else
                          (bh - lh) if t["valign"] == "bottom" else 0)
                inks.append((t, (t["x"] + x + ix, t["y"] + y + iy, iw, ih)))
            arabic = [(t, r) for t, r in inks if t["face"] == "arabic"]
            if len(arabic) == 1 and len(letter_check.letters_of(arabic[0][0]["text"])) == 1:
                self.lone[path] = (where, arabic[0][0]["text"], arabic[0][1][3])
            tx, ty, tw, th = rect
            for t, (x, y, w, h) in inks:
                if w <= 0 or h <= 0:
                    continue
                out = []
                if x < tx + INK_CLEARANCE:
                    out.append(f"left by {tx + INK_CLEARANCE - x:.0f}")
                if x + w > tx + tw - INK_CLEARANCE:
                    out.append(f"right by {x + w - (tx + tw - INK_CLEARANCE):.0f}")
                if y < ty + INK_CLEARANCE:
                    out.append(f"top by {ty + INK_CLEARANCE - y:.0f}")
                if y + h > ty + th - INK_CLEARANCE:
                    out.append(f"bottom by {y + h - (ty + th - INK_CLEARANCE):.0f}")
                if out:
                    self.problems.append(
                        f"{self.path}: {where}: {path}: the ink of {t['text']!r} "
                        f"{_fmt((x, y, w, h))} leaves its tile {_fmt(rect)} at the "
                        + ", ".join(out))
            for i in range(len(inks)):
                for j in range(i + 1, len(inks)):
                    (a, ra), (b, rb) = inks[i], inks[j]
                    if ra[2] > 0 and rb[2] > 0 and _overlap(ra, rb):
                        self.problems.append(
                            f"{self.path}: {where}: {path}: the ink of {a['text']!r} "
                            f"{_fmt(ra)} touches the ink of {b['text']!r} {_fmt(rb)}")
        self.problems += [f"{self.path}: {p}" for p in letter_check.small_hamzas(self.lone)]
        for where, path, kids in self.groups:
            for i in range(len(kids)):
                for j in range(i + 1, len(kids)):
                    if _overlap(kids[i][1], kids[j][1], 0):
                        self.problems.append(
                            f"{self.path}: {where}: {kids[i][0]} {_fmt(kids[i][1])} overlaps its "
                            f"neighbour {kids[j][0]} {_fmt(kids[j][1])}")
        return self.problems

    def text_entry(self, c):
        """The single-line text a placement shows, or None."""
        t = self.symbols.get(c.get("symbol"), {})
        if not isinstance(t, dict) or t.get("kind") != "text" or t.get("multiline") \
                or not t.get("text"):
            return None
        return {"text": t["text"], "face": t.get("face", "latin"),
                "size": t.get("size", 36), "bold": bool(t.get("bold")),
                "box": t.get("box", [0, 0, 0, 0]), "align": t.get("align", "center"),
                "valign": t.get("valign", "middle"),
                "x": c.get("x", 0), "y": c.get("y", 0)}

    def tile(self, where, sym, path, box, frame):
        ts = [e for e in map(self.text_entry, _on_frame(_placements(sym), frame)) if e]
        self.tiles.append((where, path, [box[0], box[1], box[2], box[3]], ts))

    def heading(self, where, placements, help_x):
        """The page's heading texts, in the band drawn behind them."""
        band = next((c for c in placements if c.get("symbol") == "art_top_band"), None)
        if band is None:
            return
        bw, bh = (self.symbols.get("art_top_band") or {}).get("box", [0, 0, 0, 0])[2:]
        if help_x is not None:
            bw = min(bw, help_x)
        ts = [e for e in map(self.text_entry, placements)
              if e and e["y"] + e["box"][1] < bh]
        self.tiles.append((where, "the heading band", [band.get("x", 0), band.get("y", 0),
                                                       bw, bh], ts))

    def cards(self, name, sym):
        """Each frame of a game card's picture: its letter and name on the card."""
        face = next((a for a in self.symbols.values() if isinstance(a, dict)
                     and a.get("kind") == "art" and str(a.get("svg", "")).endswith("card_face.svg")
                     and (a.get("box") or [0])[0] < 0), None)
        if face is None:
            return
        for f in range(1, max(1, int(sym.get("frames", 1))) + 1):
            self.tile("the match game's cards", sym, f"{name} (frame {f})", face["box"], f)

    def walk(self, where, placement, path, ox, oy, depth, hidden=False):
        sym = self.symbols.get(placement.get("symbol"))
        if not isinstance(sym, dict) or sym.get("kind") != "clip" or depth > 12:
            return
        x = ox + placement.get("x", 0)
        y = oy + placement.get("y", 0)
        if placement.get("scale", 1) != 1 or (placement.get("visible") is False and not hidden):
            return  # art scaled or hidden: not a lesson tile
        box = self.tile_box(sym)
        if box:
            # a tile of a board shows one item on each of its frames
            for f in range(1, max(1, int(sym.get("frames", 1))) + 1):
                self.tile(where, sym, path if f == 1 else f"{path} (frame {f})", box, f)
            return
        # a clip of several frames (pages of a book within the book): each frame
        frames = max(1, int(sym.get("frames", 1))) if sym.get("class") == "StopClip" else 1
        for f in range(1, frames + 1):
            self.frame(where, sym, path if f == 1 else f"{path} (frame {f})", x, y, depth, f,
                       hidden=hidden)

    def frame(self, where, sym, path, x, y, depth, f, skip=(), hidden=False):
        kids, loose = [], []
        for c in _on_frame(_placements(sym), f):
            if c.get("name") in skip:
                continue
            csym = self.symbols.get(c.get("symbol"), {})
            cbox = self.tile_box(csym) if isinstance(csym, dict) else None
            cpath = f"{path}.{c.get('name') or c.get('symbol')}"
            if cbox and (hidden or c.get("visible") is not False):
                # a hidden child (a ring shown while its item is spelled) is
                # walked only where hidden ones are
                kids.append((cpath, (c.get("x", 0) + cbox[0], c.get("y", 0) + cbox[1],
                                     cbox[2], cbox[3])))
            elif hidden and (e := self.text_entry(c)):
                loose.append(e)
            self.walk(where, c, cpath, x, y, depth + 1, hidden)
        if len(kids) > 1:
            self.groups.append((where, path, kids))
        # a label laid over a control (its box starts on it) is the control's
        for cpath, rect in kids:
            on = [e for e in loose if rect[0] <= e["x"] + e["box"][0] < rect[0] + rect[2]
                  and rect[1] <= e["y"] + e["box"][1] < rect[1] + rect[3]]
            if on:
                self.tiles.append((where, f"{cpath} (its label)", list(rect), on))


def check_ink(lib_path, library, tool, font=None):
    """The ink of every tile, heading, control and card; then every Arabic
    text they draw, shaped glyph by glyph, for its marks and letters
    (letter_check.py), and the floors of letters that stand alone."""
    ink = InkCheck(lib_path, library, tool)
    problems = ink.run()
    arabic = [(f"{lib_path}: {where}: {path}", t["size"], t["text"])
              for where, path, _, ts in ink.tiles for t in ts if t["face"] == "arabic"]
    problems += letter_check.check_texts(tool, arabic, font)
    problems += letter_check.check_floors(lib_path, library)
    return problems


# ---- sounds: what each item's voice says against what its marks require

SHADDA, DAMMATAN, KASRATAN = 0x0651, 0x064C, 0x064D
TANWEEN = {FATHATAN, DAMMATAN, KASRATAN}
SHORT = {FATHA: "a", KASRA: "i", DAMMA: "u"}
STANDING = {0x0670, 0x0656, 0x0657, 0x0653}   # standing fatha, kasra, inverted damma, madda
HAMZA_LETTERS = set("ءأإؤئآ")
READING_MARKS = set(SHORT) | TANWEEN | STANDING | {SUKUN, SHADDA}
# espeak-ng's Arabic consonants, as -x writes them
CONSONANT = r"(?:dZ|dH|s\[|t\[|[bdfhjklmnqrstwzADHQRSTXZ?])"
STRESS = re.compile(r"[',_|#]")


def clusters(word):
    """(letter, set of marks) for each letter of a word."""
    out = []
    for c in word:
        if ord(c) in MARKS and out:
            out[-1][1].add(ord(c))
        elif ord(c) not in (ZWJ, ZWNJ):
            out.append((c, set()))
    return out


def reads_as_arabic(ar):
    """A letter carries a vowel or a reading sign: the item is read, not named."""
    return any(letter != "\u0640" and marks & READING_MARKS
               for w in ar.split() for letter, marks in clusters(w))


def expected(ar, recited):
    """What the marks require of an item's phonemes."""
    words = [w for w in ar.split() if any(ord(c) in ARABIC_LETTERS for c in w)]
    longs = glottal = 0
    shaddas = []          # for each shadda: does a vowel follow the doubled letter
    tanween_words = []    # index of each word read with a final n
    for wi, w in enumerate(words):
        cl = clusters(w)
        for i, (letter, marks) in enumerate(cl):
            nxt = cl[i + 1] if i + 1 < len(cl) else None
            last = i == len(cl) - 1 or (i == len(cl) - 2 and cl[-1][0] in "اى" and not cl[-1][1])
            line_end = recited and wi == len(words) - 1 and last
            if letter in HAMZA_LETTERS:
                glottal += 1
            if i == 0 and letter == "ا" and marks & (set(SHORT) | TANWEEN | STANDING):
                glottal += 1  # a hamza written on a bare alef
            if i == 0 and wi == 0 and letter in "اٱ" and not marks:
                glottal += 1  # a connecting hamza starts the item: it is heard
            longs += len(marks & STANDING) + (letter == "آ")
            for v, long_letter in ((FATHA, "اى"), (KASRA, "ي"), (DAMMA, "و")):
                if v in marks and nxt and nxt[0] in long_letter and not (nxt[1] - {SUKUN}):
                    longs += 1
            if FATHATAN in marks and line_end:
                longs += 1  # the pause form of -an is -ā
            if SHADDA in marks:
                shaddas.append(bool(marks & (set(SHORT) | TANWEEN)) and not line_end)
            if marks & TANWEEN and last and not line_end:
                tanween_words.append(wi)
    final = clusters(words[-1])[-1] if words else None
    return {"words": len(words), "longs": longs, "glottal": glottal, "shaddas": shaddas,
            "tanween": tanween_words,
            "pause": bool(recited and final and final[1] & (set(SHORT) | TANWEEN)),
            "pause_an": bool(recited and words and any(
                FATHATAN in m for _, m in clusters(words[-1])))}


def sound_problems(ar, phonemes, recited=False):
    """The rules a voice breaks, each as a short sentence."""
    want = expected(ar, recited)
    ph = STRESS.sub("", phonemes).strip()
    words = ph.split()
    out = []
    gems = list(re.finditer(rf"({CONSONANT})(\1|:)", ph))
    if len(gems) < len(want["shaddas"]):
        out.append("a shadda doubles its letter: the doubled letter is voiced once")
    else:
        for vowel_follows, g in zip(want["shaddas"], gems):
            if vowel_follows and not re.match(r"[aiueoI]", ph[g.end():]):
                out.append("a shadda doubles its letter: the vowel after the doubled letter "
                           "is lost")
    long_vowels = len(re.findall(r"[aiueoIV]\.?:", ph))
    if long_vowels > want["longs"]:
        out.append(f"a short vowel is short: {long_vowels} long vowel(s) voiced where the "
                   f"marks give {want['longs']}")
    for wi in want["tanween"]:
        word = words[wi] if len(words) == want["words"] else (words[-1] if words else "")
        if not word.rstrip(".").endswith("n"):
            out.append("tanween ends in n: the word is voiced without its n")
            break
    glottal = ph.count("?")
    if glottal > want["glottal"]:
        out.append("a connecting hamza after a vowel is silent: it is voiced as a glottal stop")
    if want["pause"]:
        end = ph.rstrip(".")
        if re.search(r"[aiu]$", end) or (re.search(r"[aiu]n$", end) and not want["pause_an"]):
            out.append("a line of a recited verse ends in its pause form: its last vowel or "
                       "tanween is voiced")
        elif want["pause_an"] and not re.search(r"a\.?:$", end):
            out.append("a line of a recited verse ends in its pause form: -an is read -ā")
    return out


def phonemes_of(texts):
    """espeak-ng's phonemes (-q -x) of each (voice, text), several at a time."""
    import concurrent.futures
    import subprocess

    def one(q):
        voice, text = q
        r = subprocess.run(["espeak-ng", "-q", "-x", "-v", voice, "--", text],
                           capture_output=True)
        return " ".join(r.stdout.decode().split())
    todo = sorted(set(texts))
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        got = dict(zip(todo, pool.map(one, todo)))
    return [got[q] for q in texts]


def check_sounds(lessons):
    """Every item read by the Arabic voice says what its marks require, and
    no Arabic reading is left to the Hindi voice."""
    problems, queries, where = [], [], []
    for path, src in lessons:
        if not isinstance(src, dict):
            continue
        pg = page_of(path, src)
        sets = [s for s in src.get("sets") or [] if isinstance(s, dict)]
        groups = [(f"sets[{si}]", s.get("items") or [], bool(s.get("recited")))
                  for si, s in enumerate(sets)]
        if src.get("items"):
            groups.append(("", src.get("items"), False))
        # the tiles a tap reads on a page of practice
        if isinstance(src.get("check"), dict):
            groups.append(("check", src["check"].get("items") or [], False))
        if isinstance(src.get("show"), dict) and src["show"].get("voiced"):
            groups.append(("show", src["show"].get("items") or [], False))
        for prefix, items, recited in groups:
            for k, it in enumerate(items):
                if not isinstance(it, dict) or not isinstance(it.get("ar"), str):
                    continue
                name = f"{prefix}.items[{k}] (btn{k + 1})" if prefix else f"items[{k}]"
                say = it.get("say") or it["ar"]
                if it.get("voice", "ar") != "ar":
                    if reads_as_arabic(it["ar"]):
                        problems.append(f"{path}: {pg}: {name}: field 'voice' the Hindi voice "
                                        f"reads the Arabic {it['ar']!r}: use the Arabic voice")
                    continue
                queries.append(("ar", say))
                where.append((path, pg, name, it["ar"], say, recited))
    for (path, pg, name, ar, say, recited), ph in zip(where, phonemes_of(queries)):
        for rule in sound_problems(ar, ph, recited):
            shown = f"{ar!r}" + (f" (said as {say!r})" if say != ar else "")
            problems.append(f"{path}: {pg}: {name}: field 'say' {shown} is voiced [{ph}]: {rule}")
    return problems


# ---- the spelling's Hindi voices: each letter's name and each part it sounds

# espeak-ng's Hindi consonant (-x) that a letter is said with, in its name and
# in the parts it sounds; None for a letter said with its vowel alone.
HINDI_CONSONANT = {
    "ا": None, "أ": None, "إ": None, "آ": None, "ع": None, "ء": None, "ؤ": None,
    "ب": "b", "ت": "t", "ث": "s", "ج": "J", "ح": "H", "خ": "x", "د": "d", "ذ": "z",
    "ر": "r", "ز": "z", "س": "s", "ش": "S", "ص": "s", "ض": "z", "ط": "t", "ظ": "z",
    "غ": "Q", "ف": "f", "ق": "q", "ك": "k", "ل": "l", "م": "m", "ن": "n", "و": "v",
    "ه": "H", "ي": "j", "ى": "j", "ة": "t", "ے": "j",
}
# What the Hindi voice's first vowel of a part is, by the mark of its letter
# (and a long or soft letter after it).
HINDI_VOWELS = {"fatha": "[@V]", "kasra": "I", "damma": "U", "fathatan": "[@V]n",
                "kasratan": "In", "dammatan": "Un", "standing_fatha": "a:",
                "standing_kasra": "i:?", "inverted_damma": "u:", "madda": "a:"}
HINDI_STRESS = re.compile(r"[',_|#]")


def part_rule(group):
    """(consonant, vowel pattern) the part of a spelled group starts with; None
    where the group sounds no vowel of its own (a jazm closing a syllable)."""
    said = group["said"]
    letter = said[0][1]
    signs = [w for k, w in said[1:] if k == "mark"]
    later = [w for k, w in said[1:] if k == "letter"]
    vowel = next((HINDI_VOWELS[s] for s in signs if s in HINDI_VOWELS), None)
    if vowel is None:
        return None
    if later and "fatha" in signs:
        vowel = {"ا": "a:", "ى": "a:", "ي": "E:", "و": "O:"}.get(later[0], vowel)
    elif later and "kasra" in signs and later[0] == "ي":
        vowel = "i:?"
    elif later and "damma" in signs and later[0] == "و":
        vowel = "u:"
    elif later and "fathatan" in signs:
        vowel = "[@V]n"
    return HINDI_CONSONANT.get(letter, ""), vowel


def check_spelling_sounds(lessons):
    """Every spelled letter's name is said with the letter's own consonant
    (ज़ाल with z, not जाल), and the part each letter sounds with its consonant
    and the vowel its mark gives (the part कु of كُ with k and u): so a
    reading aid that spells a letter with a Devanagari letter of another
    sound, or a mark with another vowel, is named."""
    where, queries = [], []
    for path, src in lessons:
        if not isinstance(src, dict) or not lesson_schema.SPELLING:
            continue
        pg = page_of(path, src)
        for si, s in enumerate(src.get("sets") or []):
            kind = s.get("kind", "syllable") if isinstance(s, dict) else None
            if kind not in lesson_schema.SPELL_KINDS:
                continue
            for k, it in enumerate(s.get("items") or []):
                if (not isinstance(it, dict) or not isinstance(it.get("ar"), str)
                        or it.get("voice", "ar") != "ar"):
                    continue
                try:
                    groups = spelling.spell(it["ar"], it.get("hi"))
                except spelling.SpellError as e:
                    where.append((path, pg, f"sets[{si}].items[{k}]", it["ar"], str(e), None))
                    queries.append(None)
                    continue
                for g in groups:
                    for kind, what in g["said"]:
                        if kind == "letter" and what not in "اأإآعءؤ":
                            where.append((path, pg, f"sets[{si}].items[{k}]", it["ar"],
                                          spelling.letter_name(what), ("name", what)))
                            queries.append(("hi", spelling.letter_name(what)))
                    rule = part_rule(g)
                    if rule and g.get("part"):
                        where.append((path, pg, f"sets[{si}].items[{k}]", it["ar"], g["part"],
                                      ("part", rule)))
                        queries.append(("hi", g["part"]))
    got = iter(phonemes_of([q for q in queries if q]))
    problems = []
    for (path, pg, name, ar, text, rule), q in zip(where, queries):
        if q is None:
            problems.append(f"{path}: {pg}: {name}: field 'ar' {ar!r}: cannot be spelled: {text}")
            continue
        ph = HINDI_STRESS.sub("", next(got)).strip()
        if rule[0] == "name":
            want = HINDI_CONSONANT.get(rule[1])
            if want and not any(w.startswith(want) for w in ph.split()):
                problems.append(f"{path}: {pg}: {name}: {ar!r}: the name {text!r} of "
                                f"{rule[1]!r} is voiced [{ph}], without its {want}")
            continue
        consonant, vowel = rule[1]
        # a doubled letter is voiced long (d:) or twice (qq)
        pattern = (re.escape(consonant) + "+:?" if consonant else "") + vowel
        if consonant is not None and not re.match(pattern, ph):
            problems.append(f"{path}: {pg}: {name}: field 'hi' {ar!r}: the part {text!r} is "
                            f"voiced [{ph}]; its letter and mark give the consonant "
                            f"{consonant} and the vowel {vowel}")
    return problems


# ---- running it

def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f), None
    except OSError as e:
        return None, f"{path}: not readable ({e.strerror})"
    except ValueError as e:  # bad JSON or bad UTF-8
        return None, f"{path}: not readable JSON text ({e})"


def check_teaching(book_path, lessons):
    """The book's teaching order and its reading aids, when the book beside
    chapters.json says which page first teaches each letter and sign."""
    path = os.path.join(os.path.dirname(book_path), "teaching.json")
    if not os.path.exists(path):
        return []
    try:
        teaching = teaching_checks.load_teaching(path)
    except (OSError, ValueError) as e:
        return [f"{path}: {e}"]
    return (teaching_checks.check_order(teaching, lessons, teaching_checks.forms_items()) +
            teaching_checks.check_captions(lessons))


def validate(book_path, lesson_paths, library_path=None, inkbox=None, sounds=False,
             voice_levels=None):
    """All problems of the content, as lines of text."""
    problems = []
    book, err = load(book_path)
    if err:
        return [err]
    if not isinstance(book, dict) or not all(
            isinstance(book.get(k), list) for k in ("chapters", "pages")):
        return [f"{book_path}: (document): fields 'chapters' and 'pages' must be lists"]
    problems += check_book(book_path, book)
    lessons = []
    for path in lesson_paths:
        src, err = load(path)
        if err:
            problems.append(err)
            continue
        lessons.append((path, src))
        problems += check_lesson(path, src)
    problems += check_teaching(book_path, lessons)
    if sounds:
        problems += check_sounds(lessons) + check_spelling_sounds(lessons)
    if library_path:
        library, err = load(library_path)
        if err:
            problems.append(err + "; build the content first")
        else:
            problems += check_library(library_path, library, book, lessons)
            if inkbox:
                problems += check_ink(library_path, library, inkbox)
            if voice_levels:
                problems += levels.check_voices(library_path, library, voice_levels)
    return problems


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--book", help="the chapter plan, chapters.json")
    ap.add_argument("--lessons", help="the folder of lesson page sources")
    ap.add_argument("--library", help="the compiled library, app.json")
    ap.add_argument("--inkbox", help="the text measuring tool: check every tile's ink")
    ap.add_argument("--sounds", action="store_true",
                    help="check each item's phonemes (espeak-ng -q -x) against its marks")
    ap.add_argument("--voice-levels", metavar="VOICE_CACHE",
                    help="check every voice's loudness and every slow voice's length; "
                         "loudness already measured is kept in VOICE_CACHE")
    ap.add_argument("files", nargs="*", help="chapters.json and lesson sources (old form)")
    args = ap.parse_args(argv[1:])
    book, lessons = args.book, []
    files = list(args.files)
    if not book and files:
        book = files.pop(0)
    if not book:
        ap.print_usage(sys.stderr)
        return 2
    if args.lessons:
        lessons = sorted(glob.glob(os.path.join(args.lessons, "*.json")))
        if not lessons:
            print(f"{args.lessons}: holds no lesson sources (*.json)")
            return 1
    lessons += files
    problems = validate(book, lessons, args.library, args.inkbox, args.sounds,
                        args.voice_levels)
    for p in problems:
        print(p)
    print(f"{1 + len(lessons) + (1 if args.library else 0)} file(s) checked, "
          f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
