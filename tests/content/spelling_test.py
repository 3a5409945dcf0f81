#!/usr/bin/env python3
"""Spell it out: what the spelling of a syllable or a word says, group by
group, for the ways letters are read together (a long vowel, a soft letter,
a jazm closing a syllable, a doubled letter, a hamza on its seat, the alif
of two zabars), and the characters each group's ring surrounds.

Usage: spelling_test.py [unittest args]
"""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import _spelling as sp  # noqa: E402


class Spelling(unittest.TestCase):
    def test_what_each_item_spells(self):
        cases = [
            ("بَتَ", "ब-त", "बे ज़बर ब, ते ज़बर त: बत"),
            ("بَا", "बा", "बे ज़बर अलिफ़ बा: बा"),
            ("بًا", "बन", "बे दो ज़बर अलिफ़ बन: बन"),
            ("بَيْتٌ", "बै-तुन", "बे ज़बर ये जज़्म बै, ते दो पेश तुन: बैतुन"),
            ("اَبْ", "अ-ब्", "अलिफ़ ज़बर अ, बे जज़्म अब्: अब्"),
            ("رَبِّ", "र-ब्-बि", "रे ज़बर र, बे तश्दीद ज़ेर ब्बि: रब्बि"),
            ("آمَنَ", "आ-म-न", "अलिफ़ मद आ, मीम ज़बर म, नून ज़बर न: आमन"),
            ("أَطْعَمَ", "अ-त्-अ-म",
             "अलिफ़ हमज़ा ज़बर अ, तोय जज़्म अत्, ऐन ज़बर अ, मीम ज़बर म: अत्अम"),
            ("مُوسَى", "मू-सा", "मीम पेश वाव मू, सीन ज़बर ये सा: मूसा"),
            ("رِحْلَةَ", "रि-ह्-ल-त",
             "रे ज़ेर रि, बड़ी हे जज़्म रिह्, लाम ज़बर ल, गोल ते ज़बर त: रिह्लत"),
            ("بَ بِ", "ब बि", "बे ज़बर ब, बे ज़ेर बि: बबि"),
        ]
        for ar, hi, want in cases:
            with self.subTest(ar=ar):
                self.assertEqual(sp.text_of(sp.spell(ar, hi), hi.replace("-", "").replace(" ", "")),
                                 want)

    def test_a_ring_surrounds_the_letters_and_marks_of_its_group(self):
        # بَا: ب with its fatha, and the alif it lengthens into, in one ring
        self.assertEqual([g["chars"] for g in sp.spell("بَا", "बा")], [[0, 1, 2]])
        # the marks stored after a letter go with it, whatever their order
        self.assertEqual([g["chars"] for g in sp.spell("رَبِّ", "र-ब्-बि")], [[0, 1], [2, 3, 4]])
        # a word after a blank counts its characters from the item's start
        self.assertEqual([g["chars"] for g in sp.spell("بَ تِ", "ब ति")], [[0, 1], [3, 4]])

    def test_a_reading_aid_that_does_not_split_gives_no_parts(self):
        # the caption check names such an item; its spelling names the letters only
        groups = sp.spell("بَتَ", "बत")
        self.assertEqual([g["part"] for g in groups], [None, None])
        self.assertEqual(sp.text_of(groups, "बत"), "बे ज़बर, ते ज़बर: बत")

    def test_a_letter_without_a_name_is_refused(self):
        with self.assertRaises(sp.SpellError) as e:
            sp.spell("بَپ", "ब-प")
        self.assertIn("U+067E", str(e.exception))


if __name__ == "__main__":
    unittest.main()
