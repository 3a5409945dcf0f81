#!/usr/bin/env python3
"""The content validator catches broken page sources and broken libraries.

Each case breaks one thing in a copy of the shipped content (a page source
copied into a temporary folder, or the compiled library loaded and changed in
memory) and expects a problem naming the page, the item and the field.

Usage: validate_content_test.py --library BUILD/content/app.json [unittest args]
"""

import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "validate_content.py")
BOOK = os.path.join(ROOT, "content", "book", "chapters.json")
LESSONS = os.path.join(ROOT, "content", "lessons")
LIBRARY = None  # set from the command line

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
import validate_content as vc  # noqa: E402


def read(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def lesson_paths():
    return sorted(os.path.join(LESSONS, fn) for fn in os.listdir(LESSONS) if fn.endswith(".json"))


class Broken(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="validator-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def assertNamed(self, problems, *parts):
        """Some problem names every part (file, page, item, field)."""
        hits = [p for p in problems if all(s in p for s in parts)]
        self.assertTrue(hits, f"no problem names {parts}; got:\n" + "\n".join(problems))

    def copy_page(self, fn, edit):
        """A copy of one real page source, changed by edit(src)."""
        src = read(os.path.join(LESSONS, fn))
        edit(src)
        path = os.path.join(self.tmp, fn)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(src, f, ensure_ascii=False)
        return path

    def test_page_sources(self):
        def set_ar(text, si=0, k=1):
            def edit(src):
                src["sets"][si]["items"][k]["ar"] = text
            return edit

        def drop_heading_hindi(src):
            del src["heading"]["hindi"]

        def rename(field, to):
            def edit(src):
                node = src["sets"][0]["items"][0] if field == "hi" else src
                node[to] = node.pop(field)
            return edit

        # (page source, edit, what the problem must name)
        cases = [
            ("p15.json", set_ar("بَ bِ بُ"),
             ["sets[0].items[1] (btn2)", "'ar'", "Latin letter 'b'"]),
            ("p15.json", set_ar("بَََ"), ["sets[0].items[1]", "'ar'", "twice on the letter"]),
            ("p15.json", set_ar("بَ ِ بُ"), ["sets[0].items[1]", "'ar'", "no letter under it"]),
            ("p15.json", set_ar("َبَ"), ["sets[0].items[1]", "'ar'", "no letter under it"]),
            ("p15.json", set_ar(" "), ["sets[0].items[1]", "'ar'", "is empty"]),
            ("p15.json", set_ar("بَ-بِ"), ["sets[0].items[1]", "'ar'", "no Arabic letter"]),
            ("p15.json", set_ar("بتَ"), ["sets[0].items[1]", "'ar'", "carries no vowel mark"]),
            ("p19.json", drop_heading_hindi, ["heading", "field 'hindi'", "missing"]),
            # A mistyped field is named with the nearest known one.
            ("p15.json", rename("sets", "set"), ["field 'set'", "unknown field",
                                                 "did you mean 'sets'?"]),
            ("p15.json", rename("hi", "hindi"),
             ["field 'sets[0].items[0].hindi'", "unknown field", "did you mean 'hi'?"]),
        ]
        for fn, edit, parts in cases:
            with self.subTest(page=fn, expect=parts):
                path = self.copy_page(fn, edit)
                page = "page " + str(int(fn[1:3]))
                self.assertNamed(vc.validate(BOOK, [path]), path, page + ":", *parts)

    def test_well_formed_arabic_passes(self):
        # marks alone on a tatweel, shadda with its vowel in either order,
        # bare letters where a set teaches letters
        for text, bare in [("ـَ", False), ("ـٌ", False), ("اَبَّ", False), ("اَبِّ", False),
                           ("رَبِّ", False), ("بِسْمِ اللّٰهِ", False), ("ب", True)]:
            with self.subTest(text=text):
                self.assertEqual(vc.arabic_problems(text, bare), [])

    def test_missing_heading_in_the_chapter_plan(self):
        book = read(BOOK)
        del book["pages"][13]["headingHindi"]          # page 15
        book["pages"] = [p for p in book["pages"] if p["page"] != 30]
        path = os.path.join(self.tmp, "chapters.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(book, f, ensure_ascii=False)
        problems = vc.validate(path, [])
        self.assertNamed(problems, path, "page 15:", "field 'headingHindi'", "missing")
        self.assertNamed(problems, path, "page 30:", "field 'headingHindi'", "missing")

    def test_garbled_sources_are_named_not_crashed(self):
        cases = [
            ([], "(document)"),
            ({"page": 15, "pad": "m1312", "sets": "x"}, "field 'sets'"),
            ({"page": 15, "sets": [3]}, "sets[0]"),
            ({"page": 15, "sets": [{"clip": "bababa_snd", "items": [7, {"ar": 5}]}]},
             "sets[0].items[1] (btn2): field 'ar' missing"),
            ({"page": 19, "heading": "x", "controls": [1], "notes": [5]}, "heading"),
        ]
        for i, (src, part) in enumerate(cases):
            with self.subTest(src=src):
                path = os.path.join(self.tmp, f"p{i}.json")
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(src, f)
                self.assertNamed(vc.validate(BOOK, [path]), path, part)
        for book in ([], {"chapters": [3], "pages": [None, {"page": [2], "chapter": {}}]}):
            with self.subTest(book=book):
                path = os.path.join(self.tmp, "chapters.json")
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(book, f)
                self.assertNamed(vc.validate(path, []), path)

    def test_cli_fails_on_a_broken_page(self):
        shutil.copytree(LESSONS, os.path.join(self.tmp, "lessons"))
        path = os.path.join(self.tmp, "lessons", "p15.json")
        src = read(path)
        src["sets"][0]["items"][2]["ar"] = "تَ x"
        with open(path, "w", encoding="utf-8") as f:
            json.dump(src, f, ensure_ascii=False)
        r = subprocess.run([sys.executable, TOOL, "--book", BOOK, "--lessons",
                            os.path.join(self.tmp, "lessons")], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("page 15: sets[0].items[2] (btn3): field 'ar' holds the Latin letter",
                      r.stdout)


class BrokenLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.library = read(LIBRARY)
        cls.book = read(BOOK)
        cls.lessons = [(p, read(p)) for p in lesson_paths()]

    def problems(self, edit):
        lib = copy.deepcopy(self.library)
        edit(lib["symbols"])
        return vc.check_library(LIBRARY, lib, self.book, self.lessons)

    def test_shipped_library_passes(self):
        self.assertEqual(self.problems(lambda s: None), [])

    def test_broken_fragments(self):
        p15 = os.path.join(LESSONS, "p15.json")
        p16 = os.path.join(LESSONS, "clip_m4matra.json")

        def rename_button(s):
            s["p15_btnCon1"]["children"][2]["name"] = "btn33"

        def drop_button(s):
            del s["p15_btnCon1"]["children"][10]

        def voice_past_end(s):
            clip = s["bababa_snd"]
            clip["voices"][3]["to"] = clip["endFrames"][3]

        def long_sound(s):
            s[s["bababa_snd"]["voices"][4]["sound"]]["duration"] = 60000

        def move_chapter(s):
            s["mcCon"]["labels"]["_5"] = 21

        def move_game(s):
            s["mcCon"]["labels"]["_1_2"] = 6

        def wrong_class(s):
            s["bababa_snd"]["class"] = "PlainLoopClip"

        def drop_segment(s):
            clip = s["bababa_snd"]
            del clip["labels"]["_11"]
            clip["endFrames"].pop()
            clip["voices"].pop()

        def ends_out_of_order(s):
            e = s["bababa_snd"]["endFrames"]
            e[5], e[6] = e[6], e[5]

        def move_fixed_end(s):
            s["mcSndMatra"]["endFrames"][-1] += 1

        def other_clip(s):
            for c in s["mcCon"]["children"]:
                if c.get("name") == "mcSound2" and c["from"] == 15:
                    c["symbol"] = "bababa_snd3"

        def drop_control(s):
            s["pad_p19"]["children"] = [c for c in s["pad_p19"]["children"]
                                        if c.get("name") != "btn_takhtino11"]

        def other_test(s):
            s["pad_p15"]["data"]["test"] = "drag"

        def unplace(*names):
            def edit(s):
                s["mcCon"]["children"] = [c for c in s["mcCon"]["children"]
                                          if c["symbol"] not in names]
            return edit

        def drop_heading_text(s):
            heading = self.book["pages"][13]["headingHindi"]
            s["mcCon"]["children"] = [
                c for c in s["mcCon"]["children"]
                if not (c["from"] == 15 and s.get(c["symbol"], {}).get("text") == heading)]

        def mask_over_chapter_line(s):
            mask = next(c for c in s["mcCon"]["children"]
                        if c.get("name") == "mcMask" and c["from"] <= 2 <= c.get("to", c["from"]))
            box = s[mask["symbol"]]["box"]
            s[mask["symbol"]]["box"] = [box[0], 110, box[2], box[3] + box[1] - 110]

        p17 = os.path.join(LESSONS, "p17.json")
        p19 = os.path.join(LESSONS, "p19.json")

        def spell_other_letter(s):
            d = s["bababa_snd3_spell"]["data"]
            d["_1"] = d["_1"].replace("l.ت=v_xcxc_3", "l.ث=v_xcxc_4")

        def spell_without_mark(s):
            d = s["bababa_snd3_spell"]["data"]
            d["_1"] = d["_1"].replace("m.kasra=v_spell_mark_kasra ", "")

        def spell_other_voice(s):
            d = s["bababa_snd3_spell"]["data"]
            d["_1"] = d["_1"].replace("|v_bababa_snd3_1", "|v_bababa_snd3_2")

        def drop_spelling(s):
            del s["bababa_snd3_spell"]["data"]["_2"]

        def drop_speller(s):
            s["pad_p17"]["children"] = [c for c in s["pad_p17"]["children"]
                                        if not c.get("name", "").startswith("spell_")]

        def ring_off_tile(s):
            ring = next(c for c in s["bababa_snd3_spell"]["children"] if c["name"] == "r1_2")
            ring["x"] += 400

        def unspell_check_tile(s):
            s["p19_check1"]["children"] = [c for c in s["p19_check1"]["children"]
                                           if c.get("name") != "mcSpell"]

        def check_tile_other_letter(s):
            d = s["p19_check1_spell"]["data"]
            d["_1"] = d["_1"].replace("l.ب=v_xcxc_2", "l.ت=v_xcxc_3")

        def drop_ring(s):
            s["bababa_snd3_spell"]["children"] = [
                c for c in s["bababa_snd3_spell"]["children"] if c["name"] != "r1_3"]

        seg = "(segment '_{}' of 'bababa_snd')"
        # (edit, what the problem must name)
        cases = [
            (rename_button, [p15, "page 15 (", "sets[0].items[32] (btnCon1.btn33)",
                             "field 'name'", "segment '_33'"]),
            (rename_button, [p15, "page 15 (", "sets[0].items[2] " + seg.format(3),
                             "field 'name'", "no button btn3"]),
            (drop_button, [p15, "page 15 (", "sets[0].items[10] " + seg.format(11),
                           "field 'name'", "no button btn11"]),
            (voice_past_end, [p15, "page 15 (", "sets[0].items[3] " + seg.format(4),
                              "field 'voices[3]'", "outside its segment"]),
            (long_sound, [p15, "page 15 (", "sets[0].items[4]", "field 'voices[4].sound'",
                          "past the end frame"]),
            (move_chapter, ["page 20:", "mcCon label '_5'", "field 'labels'", "sends it to 20"]),
            (move_game, ["page 5", "mcCon label '_1_2'", "field 'labels'", "sends it to 5"]),
            (wrong_class, [p15, "page 15 (", "clip 'bababa_snd'", "field 'class'",
                           "SilencingLoopClip"]),
            (drop_segment, [p15, "page 15 (", "clip 'bababa_snd'", "field 'endFrames'"]),
            (drop_segment, [p15, "page 15 (", "clip 'bababa_snd'", "field 'labels'", "'_11'"]),
            (ends_out_of_order, [p15, "page 15 (", "sets[0].items[6]", "field 'endFrames'"]),
            (move_fixed_end, [p16, "page 57 (", "items[12] (segment '_13' of 'mcSndMatra')",
                              "field 'endFrames'", "fixes the end at 2304"]),
            (other_clip, [p15, "page 15 (", "sets[1] (btnCon2)", "field 'clip'",
                          "'bababa_snd3'"]),
            (unplace("aufi_snd"), ["clip 'aufi_snd'", "field 'symbol'", "stands on no page"]),
            (unplace("pad_p31"), ["pad 'm17'", "field 'class'", "serves no page"]),
            (unplace("mcHeadSnd5"), ["heading clip 'mcHeadSnd5'", "stands on no page"]),
            (drop_control, ["page 19 (", "pad 'm15'", "field 'controls'",
                            "no child 'btn_takhtino11'"]),
            (other_test, [p15, "page 15 (", "pad 'pad_p15'", "field 'data'", "catalogue gives"]),
            (drop_heading_text, ["page 15:", "heading", "field 'headingHindi'", "not shown"]),
            (spell_other_letter, [p17, "sets[0].items[0] (mcBtnCon.btn1)", "field 'spelling'",
                                  "names the letters 'كثب'", "('كتب')"]),
            (spell_without_mark, [p17, "sets[0].items[0]", "names 'ت' without its kasra"]),
            (spell_other_voice, [p17, "sets[0].items[0]", "not the tile's own voice"]),
            (drop_spelling, [p17, "sets[0].items[1] (mcBtnCon.btn2)", "has no spelling"]),
            (drop_speller, [p17, "sets[0].items[0]", "pad holds no SpellClip"]),
            (ring_off_tile, [p17, "sets[0].items[0]", "ring r1_2", "off its tile"]),
            (drop_ring, [p17, "sets[0].items[0]", "has no ring r1_3"]),
            (unspell_check_tile, [p19, "check.items[0] (check1)", "no SpellClip mcSpell"]),
            (check_tile_other_letter, [p19, "check.items[0] (check1)", "names the letters 'تا'"]),
            (mask_over_chapter_line, ["page 2:", "mcMask", "field 'box'", "from y 110",
                                      "over the chapter line (116 to 172)"]),
        ]
        for edit, parts in cases:
            with self.subTest(edit=edit.__name__, expect=parts):
                problems = self.problems(edit)
                hits = [p for p in problems if all(s in p for s in parts)]
                self.assertTrue(hits, f"no problem names {parts}; got:\n" + "\n".join(problems))

    def test_garbled_library_is_named_not_crashed(self):
        def labels_list(s):
            s["bababa_snd"]["labels"] = [1]

        def children_junk(s):
            s["p15_btnCon1"]["children"] = [5, None]
            s["mcCon"]["children"].append("x")

        def voices_junk(s):
            s["bababa_snd"]["voices"][2] = "v"

        for edit, part in [(labels_list, "bababa_snd"), (children_junk, "no button btn1"),
                           (voices_junk, "field 'voices[2]'")]:
            with self.subTest(edit=edit.__name__):
                problems = self.problems(edit)
                self.assertTrue([p for p in problems if part in p], "\n".join(problems))
        self.assertTrue(vc.check_library(LIBRARY, [], self.book, self.lessons))

    def test_cli_passes_the_shipped_content_in_both_forms(self):
        r = subprocess.run([sys.executable, TOOL, "--book", BOOK, "--lessons", LESSONS,
                            "--library", LIBRARY], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn(" 0 problem(s)", r.stdout)
        r = subprocess.run([sys.executable, TOOL, BOOK] + lesson_paths(), capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_cli_names_a_missing_library(self):
        missing = os.path.join(tempfile.gettempdir(), "no-such-folder-here", "app.json")
        r = subprocess.run([sys.executable, TOOL, "--book", BOOK, "--lessons", LESSONS,
                            "--library", missing], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn(missing + ": not readable", r.stdout)


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--library" in args:
        i = args.index("--library")
        LIBRARY = args[i + 1]
        del args[i:i + 2]
    if not LIBRARY:
        sys.exit("usage: validate_content_test.py --library BUILD/content/app.json")
    unittest.main(argv=[sys.argv[0]] + args)
