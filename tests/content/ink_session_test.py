#!/usr/bin/env python3
"""The running inkbox the content build asks: answers as a fresh tool would,
a batch whose answers outgrow a pipe's buffer, a tool that dies mid-batch
(an error naming it and what it wrote, then a fresh tool for the next
question) and a question of two lines refused.

Usage: ink_session_test.py --inkbox BUILD/tools/vostrel-inkbox [unittest args]
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
import ink_session  # noqa: E402

INKBOX = None  # set from the command line
WORDS = ["بَ", "كِتَابٌ", "مَدْرَسَةٌ", "قَلَمٌ"]


def fresh(args, lines):
    r = subprocess.run(args, input="".join(lines).encode(), capture_output=True, check=True)
    return r.stdout.decode().splitlines()


class InkSession(unittest.TestCase):
    def test_answers_as_a_fresh_tool_batch_after_batch(self):
        for args in ([INKBOX], [INKBOX, "--glyphs"]):
            lines = [f"arabic\t{40 + k}\t0\t{w}\n" for k, w in enumerate(WORDS)]
            lines.append("hindi\t30\t1\tपढ़ो\n")
            want = fresh(args, lines)
            self.assertEqual(ink_session.ask(args, lines[:2]), want[:2])
            self.assertEqual(ink_session.ask(args, lines[2:]), want[2:])

    def test_a_batch_larger_than_the_pipe(self):
        # a line of words, a record for each letter and mark: some 3 KB an
        # answer, its question some 230: 600 of each fill any pipe
        text = " ".join(WORDS * 4)
        lines = [f"arabic\t{40 + k % 3}\t0\t{text}\n" for k in range(600)]
        answers = ink_session.ask([INKBOX, "--glyphs"], lines)
        self.assertEqual(len(answers), 600)
        self.assertGreater(sum(map(len, answers)), 1 << 20)
        self.assertEqual(answers[-3:], fresh([INKBOX, "--glyphs"], lines[-3:]))

    def test_a_dying_tool_is_named_and_replaced(self):
        with tempfile.TemporaryDirectory() as tmp:
            tool = os.path.join(tmp, "ink")
            # answers two questions, then complains and ends
            with open(tool, "w") as f:
                f.write("#!/bin/sh\nread a; echo 1; read b; echo 2\n"
                        "echo 'ink: out of fonts' >&2; exit 3\n")
            os.chmod(tool, 0o755)
            with self.assertRaises(ink_session.InkboxError) as e:
                ink_session.ask([tool], ["a\n", "b\n", "c\n"])
            self.assertIn("2 of 3", str(e.exception))
            self.assertIn("out of fonts", str(e.exception))
            self.assertEqual(ink_session.ask([tool], ["a\n"]), ["1"])

    def test_a_question_of_two_lines_is_refused(self):
        with self.assertRaises(ink_session.InkboxError):
            ink_session.ask([INKBOX], ["arabic\t40\t0\tبَ\nتَ\n"])


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--inkbox" in args:
        i = args.index("--inkbox")
        INKBOX = args[i + 1]
        del args[i:i + 2]
    if not INKBOX:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0]] + args)
