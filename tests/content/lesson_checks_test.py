#!/usr/bin/env python3
"""The content validator's checks of what a child sees and hears: each
fixture page breaks them on purpose and the check names the page, the item
and what is wrong.

Usage: lesson_checks_test.py --inkbox BUILD/tools/vostrel-inkbox
                             --source Amiri-Regular.ttf [unittest args]

The book face's letters and marks are checked against Amiri, the face it is
derived from: Amiri stacks joined letters and puts the kasra inside the bowl
of ح, so the same check that passes the book face fails on it.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "tests", "content", "fixtures")
INKBOX = SOURCE = None  # set from the command line
# The system's Python carries Debian's fontTools, which makes the faces.
FONT_PYTHON = "/usr/bin/python3"
# A face made as the book's is, without its room for marks.
CRAMPED = f"""
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, {os.path.join(ROOT, "tools")!r})
import naskh_font as nf
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
for target, damma in nf.DOUBLE_DAMMAS.items():
    nf.double(font, target, damma)
nf.join_flat(font)
nf.lower_marks_below(font)
nf.rename(font)
font.save(sys.argv[2])
"""

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
import letter_check as lc  # noqa: E402
import teaching_checks as tc  # noqa: E402
import validate_content as vc  # noqa: E402


def read(name):
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        return json.load(f)


class Checks(unittest.TestCase):
    def assertNamed(self, problems, *parts):
        hits = [p for p in problems if all(s in p for s in parts)]
        self.assertTrue(hits, f"no problem names {parts}; got:\n" + "\n".join(problems))

    def test_ink_leaving_its_tile_or_touching_a_neighbour(self):
        problems = vc.check_ink("ink_broken_page.json", read("ink_broken_page.json"), INKBOX)
        # a shadda and its fatha drawn above the tile's top edge
        self.assertNamed(problems, "page 2", "btnCon1.btn1", "'اَبَّ'", "leaves its tile",
                         "at the top")
        # the letter's tail running into its reading aid
        self.assertNamed(problems, "page 2", "btnCon1.btn1", "touches the ink of 'अ-ब्-ब'")
        # two tiles placed over each other
        self.assertNamed(problems, "page 2", "btnCon1.btn2", "overlaps its neighbour",
                         "btnCon1.btn3")
        # the tiles drawn right are not reported for their ink, nor btn1 for its place
        self.assertFalse([p for p in problems if "btn2: the ink" in p or "btn3: the ink" in p
                          or "btn1 (" in p], problems)

    def test_ink_of_headings_controls_and_cards(self):
        problems = vc.check_ink("ink_broken_bands.json", read("ink_broken_bands.json"), INKBOX)
        cases = [
            # a long Hindi heading running into the Arabic one
            ("page 2", "the heading band", "touches the ink of 'تَنْوِينٌ طَوِيلٌ'"),
            # a page number wider than the button it is laid over
            ("the reader", "root.btnPage (its label)", "'12345'", "leaves its tile"),
            # a caption too long for its button, in a dialog hidden until asked for
            ("the reader", "root.mcPageDialog.btnGo", "leaves its tile"),
            # a card's letter whose tail runs into its name
            ("the match game's cards", "AlifBox (frame 1)", "touches the ink of 'जीम'"),
        ]
        for parts in cases:
            with self.subTest(where=parts[1]):
                self.assertNamed(problems, *parts)

    def test_voices_against_their_marks(self):
        path = os.path.join(FIXTURES, "sounds_broken_page.json")
        problems = vc.check_sounds([(path, read("sounds_broken_page.json"))])
        cases = [
            ("sets[0].items[0] (btn1)", "[?'ab:]", "the vowel after the doubled letter is lost"),
            ("sets[0].items[1] (btn2)", "[j'i:]", "a short vowel is short"),
            ("sets[0].items[2] (btn3)", "said as 'بُ'", "tanween ends in n"),
            ("sets[0].items[3] (btn4)", "?alll'a:h", "connecting hamza after a vowel is silent"),
            ("sets[0].items[4] (btn5)", "field 'voice'", "the Hindi voice reads the Arabic 'فِ'"),
            ("sets[1].items[0] (btn1)", "?'aHadun", "ends in its pause form"),
        ]
        for item, shown, rule in cases:
            with self.subTest(item=item):
                self.assertNamed(problems, "page 40", item, shown, rule)
        # what espeak-ng reads right, and a line read to its pause, pass
        self.assertFalse([p for p in problems if "items[5]" in p or "sets[1].items[1]" in p],
                         problems)

    def test_spelling_voices_that_say_another_sound(self):
        path = os.path.join(FIXTURES, "spelling_broken_page.json")
        problems = vc.check_spelling_sounds([(path, read("spelling_broken_page.json"))])
        cases = [
            ("sets[0].items[0]", "the part 'ज' is voiced [J@]", "consonant z and the vowel [@V]"),
            ("sets[0].items[1]", "the part 'क' is voiced [k@]", "consonant k and the vowel U"),
            ("sets[0].items[2]", "the part 'बा' is voiced [ba:]", "consonant b and the vowel E:"),
            ("sets[0].items[3]", "cannot be spelled", "U+067E"),
        ]
        for item, shown, rule in cases:
            with self.subTest(item=item):
                self.assertNamed(problems, "page 50", item, shown, rule)
        # a long vowel and a doubled letter voiced as they are written pass
        self.assertFalse([p for p in problems if "items[4]" in p or "items[5]" in p], problems)

    def test_items_taught_out_of_order(self):
        teaching = tc.load_teaching(os.path.join(ROOT, "content", "book", "teaching.json"))
        path = "order_broken_page.json"
        forms = [("practice.py", 11, "FORMS_WORD", {"ar": "بـ + ـيـ + ـت = بَيْتٌ"}, "letter")]
        problems = tc.check_order(teaching, [(path, read(path))], forms)
        cases = [
            ("page 12", "sets[0].items[0]", "uses sukun (जज़्म), first taught on page 38"),
            ("page 12", "sets[0].items[0]", "uses dammatan (दो पेश), first taught on page 22"),
            ("page 12", "sets[0].items[0]", "uses lin_ya"),
            ("page 12", "sets[0].items[1]", "uses teh_marbuta (गोल ते), first taught on page 24"),
            ("page 12", "sets[0].items[2]", "uses madd_alif"),
            ("page 12", "sets[0].items[4]", "U+06A4", "the book never teaches"),
            # the word taken apart on the forms page, before any mark
            ("page 11", "FORMS_WORD", "uses fatha (ज़बर), first taught on page 12"),
        ]
        for parts in cases:
            with self.subTest(item=parts[1], rule=parts[-1]):
                self.assertNamed(problems, *parts)
        # a word of what page 12 has taught passes, the forms word's + and = are not read
        self.assertFalse([p for p in problems if "items[3]" in p or "'+'" in p], problems)

    def test_reading_signs_of_words(self):
        cases = [
            ("بِسْمِ اللّٰهِ", {"connecting_hamza", "sun_letter"}, set()),
            ("اَلْحَمْدُ", set(), {"connecting_hamza", "sun_letter"}),
            ("وَالْقَمَرُ", {"connecting_hamza"}, {"sun_letter", "madd_alif"}),
            ("وَالِدٌ", {"madd_alif"}, {"connecting_hamza"}),
            ("فَلْيَعْبُدُوا", {"silent_alif", "madd_waw"}, set()),
            ("وًا", set(), {"silent_alif", "madd_alif"}),
            ("بَيْ", {"lin_ya", "sukun"}, {"madd_ya"}),
        ]
        for ar, has, lacks in cases:
            with self.subTest(ar=ar):
                signs = tc.signs_of(ar)[1]
                self.assertLessEqual(has, signs)
                self.assertFalse(lacks & signs, signs)

    def test_reading_aids_spell_each_sounded_letter(self):
        path = "order_broken_page.json"
        problems = tc.check_captions([(path, read(path))])
        self.assertNamed(problems, "sets[1].items[0]", "'बलद' has 1 part(s)", "sounds 3")
        self.assertNamed(problems, "sets[1].items[1]", "has 1 word(s), the Arabic 2")
        # long vowels, soft vowels and a letter with no Devanagari consonant add no part
        cases = [("بَيْتٌ", 2), ("كِتَابًا", 3), ("دَاوُودُ", 3), ("فَلْيَعْبُدُوا", 5),
                 ("اَلشَّمْسُ", 5), ("عَلَّمَ", 4), ("مُوسَى", 2), ("بًا", 1)]
        for ar, parts in cases:
            with self.subTest(ar=ar):
                self.assertEqual(tc.sounded_parts(ar), parts)
        self.assertFalse([p for p in problems if "sets[0]" in p or "items[2]" in p], problems)
    def test_letters_and_marks_as_the_renderer_shapes_them(self):
        # (text, what the source face does wrong with it)
        cases = [
            ("ثج", "the letter 'ث' is drawn over 'ج'"),
            ("جحخ", "the letter 'ج' is drawn over 'ح'"),
            ("قَمَرٌ", "the letter 'ق' is drawn over 'م'"),
            ("اَلْحَمْدُ", "the letter 'ل' is drawn over 'م'"),
            ("بَقَرٌ", "the marks 'َ' and 'َ' overlap"),
            ("حِ", "the mark 'ِ' of 'ح' lies inside its letter's ink"),
            ("خٍ", "the mark 'ٍ' of 'خ' lies inside its letter's ink"),
            ("عٖ", "the mark 'ٖ' of 'ع' lies inside its letter's ink"),
        ]
        entries = [(f"page 8: btn{i}", 120, t) for i, (t, _) in enumerate(cases, start=1)]
        stacked = lc.check_texts(INKBOX, entries, SOURCE)
        for i, (text, fault) in enumerate(cases, start=1):
            with self.subTest(text=text):
                self.assertNamed(stacked, f"page 8: btn{i}: {text!r}", fault)
        # the book's own face joins the same letters flat, its kasra below the bowl
        self.assertEqual(lc.check_texts(INKBOX, entries), [])

    def test_room_between_marks_of_narrow_letters(self):
        # the book face made without its room for marks: two fathas touch over
        # ب and ق (joined), and over و and ل (apart)
        with tempfile.TemporaryDirectory() as d:
            cramped = os.path.join(d, "VostrelNaskh-Regular.ttf")
            subprocess.run([FONT_PYTHON, "-c", CRAMPED, SOURCE, cramped], check=True)
            entries = [("page 23: btn1", 72, "بَقَرٌ"), ("page 23: btn2", 72, "وَلَدٌ"),
                       ("page 55: btn7", 72, "سُرُرٌ")]
            problems = lc.check_texts(INKBOX, entries, cramped)
        for where, _, text in entries:
            with self.subTest(text=text):
                self.assertNamed(problems, f"{where}: {text!r}", "overlap")
        self.assertEqual(lc.check_texts(INKBOX, entries), [])

    def test_a_lone_hamza_as_large_as_the_letters_beside_it(self):
        letters = {f"btn{k}": ("page 2", c, 90) for k, c in enumerate("ابتثج", start=1)}
        for text, height, fault in [("ء", 30, True), ("ءَ", 30, True), ("ء", 80, False)]:
            with self.subTest(text=text, height=height):
                got = lc.small_hamzas(dict(letters, btn6=("page 2", text, height)))
                self.assertEqual(bool(got), fault, got)
                if fault:
                    self.assertNamed(got, "page 2: btn6", f"{text!r} is 30 high", "90 high")

    def test_letters_that_stand_alone_at_their_floors(self):
        def library(board_size, card_scale, form_size=120):
            def text(t, face, size):
                return {"kind": "text", "text": t, "face": face, "size": size}
            return {"symbols": {
                "forms": {"kind": "clip", "class": "mcCharsForms",
                          "children": [{"symbol": "FormsPages"}]},
                "FormsPages": {"kind": "clip", "children": [{"symbol": "cell"}, {"symbol": "t6"}]},
                "cell": {"kind": "clip", "children": [{"symbol": "t5"}]},
                "t5": text("ـبـ", "arabic", form_size), "t6": text("बे", "hindi", 34),
                "m4": {"kind": "clip", "class": "m4", "children": [{"symbol": "m4Tile"}]},
                "m4Tile": {"kind": "clip", "children": [{"symbol": "t1"}, {"symbol": "t2"}]},
                "t1": text("ب", "arabic", board_size), "t2": text("ت", "arabic", board_size),
                "AlifBox": {"kind": "clip", "class": "AlifBox",
                            "children": [{"symbol": "t3"}, {"symbol": "t4"}]},
                "t3": text("ب", "arabic", 120), "t4": text("बे", "hindi", 34),
                "mcBox": {"kind": "clip", "children": [{"symbol": "AlifBox"}]},
                "game": {"kind": "clip", "children": [{"symbol": "mcBox", "scale": 1.2},
                                                      {"symbol": "mcBox", "scale": card_scale}]},
            }}

        self.assertEqual(lc.check_floors("app.json", library(120, 1.0)), [])
        problems = lc.check_floors("app.json", library(96, 0.65))
        self.assertNamed(problems, "app.json: the board m4: 'ب' and 1 more drawn at 96",
                         "(at least 120)")
        self.assertNamed(problems, "the match game's cards: 'ب' drawn at 78 (at least 120)")
        self.assertNamed(problems, "the match game's cards: 'बे' drawn at 22 (at least 34)")
        self.assertNamed(lc.check_floors("app.json", library(120, 1.0, form_size=96)),
                         "app.json: the letter forms: 'ـبـ' drawn at 96 (at least 120)")

    def test_marks_and_letters_placed_wrong_on_purpose(self):
        def letter(i, x, y, w, h):
            return {"kind": "L", "index": i, "x": x, "y": y, "w": w, "h": h}

        def mark(i, x, y, w, h, span):
            return {"kind": "M", "index": i, "x": x, "y": y, "w": w, "h": h, "span": span}

        base = letter(0, 0, 50, 40, 50)
        second = letter(2, -40, 50, 40, 50)
        cases = [
            # (text, records, the fault named or None)
            ("بَ", [base, mark(1, 10, 20, 20, 10, (50, 60))], None),
            ("بِ", [base, mark(1, 10, 110, 20, 10, (50, 100))], None),
            ("بَ", [base, mark(1, 45, 20, 20, 10, (50, 60))], "is not over or under its letter"),
            ("حِ", [base, mark(1, 10, 70, 20, 10, (50, 100))], "lies inside its letter's ink"),
            ("بَبَ", [base, mark(1, 10, 20, 20, 10, (50, 60)), second,
                      mark(3, -12, 22, 24, 10, (50, 60))], "the marks 'َ' and 'َ' overlap"),
            # a letter raised onto the next one's columns
            ("ثج", [letter(0, 10, 0, 30, 40), letter(1, 0, 45, 60, 60)],
             "the letter 'ث' is drawn over 'ج'"),
            # side by side, the first a little higher, is flat
            ("ثج", [letter(0, 40, 20, 30, 40), letter(1, 0, 45, 60, 60)], None),
            # a final ye's tail under the letter before it is Naskh, not a stack
            ("في", [letter(0, 10, 0, 30, 40), letter(1, 0, 45, 60, 60)], None),
            # and lam and alef crossing in their ligature, marks between them
            ("لَّا", [letter(0, 10, 0, 30, 40), letter(3, 0, 45, 60, 60)], None),
            # so are two words, one above the other's place
            ("ب ج", [letter(0, 10, 0, 30, 40), letter(2, 0, 45, 60, 60)], None),
        ]
        for text, recs, fault in cases:
            with self.subTest(text=text, fault=fault):
                got = lc.text_problems(text, recs)
                if fault is None:
                    self.assertEqual(got, [])
                else:
                    self.assertTrue([p for p in got if fault in p], got)


if __name__ == "__main__":
    args = sys.argv[1:]
    for flag in ("--inkbox", "--source"):
        if flag in args:
            i = args.index(flag)
            if flag == "--inkbox":
                INKBOX = args[i + 1]
            else:
                SOURCE = args[i + 1]
            del args[i:i + 2]
    if not INKBOX or not SOURCE:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0]] + args)
