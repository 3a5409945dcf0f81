#!/usr/bin/env python3
"""The publisher's settings: each broken value in a copy of the shipped file
is a named problem (file, field, what is wrong); profiles apply their switches;
a release build refuses placeholders; the header holds the values as C++.

Usage: settings_test.py [unittest args]
"""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "content", "settings.json")

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
import settings  # noqa: E402


def shipped():
    with open(SHIPPED, encoding="utf-8") as f:
        return json.load(f)


def set_path(data, path, value):
    keys = path.split(".")
    for k in keys[:-1]:
        data = data[int(k)] if isinstance(data, list) else data[k]
    if value is KeyError:
        del data[keys[-1]]
    else:
        data[keys[-1]] = value


class Settings(unittest.TestCase):
    def problems(self, data, profile=None):
        return settings.read(data, "settings.json", profile)[2]

    def test_shipped_file_passes_and_keeps_the_documented_defaults(self):
        s, placeholders, problems = settings.read(shipped(), "settings.json")
        self.assertEqual(problems, [])
        self.assertFalse(any(s["switches"][k] for k in ("familyMode", "resume")))
        # Every voice ships with the app: it plays without a network unless
        # the operator turns the network gate on.
        self.assertTrue(s["switches"]["playOffline"])
        self.assertTrue(s["switches"]["isLive"])
        self.assertIn("adverts.bannerAndroid", placeholders)
        # The share texts are Hindi, a blank between each piece, and end in
        # their own store's link; none is a placeholder, so none is refused.
        self.assertTrue(s["share_android"].startswith(
            "Basic Vostrel in Arabic Part 1: बच्चों के लिए अरबी पढ़ने की किताब, Google Play पर। 5 "))
        self.assertTrue(s["share_android"].endswith(
            "। यहाँ से लें: https://play.google.com/store/apps/details?id=com.example.vostrel.arabic1"))
        self.assertIn("App Store पर। ", s["share_ios"])
        self.assertNotIn("Google", s["share_ios"])
        self.assertTrue(s["share_ios"].endswith(" यहाँ से लें: https://apps.apple.com/app/"))
        self.assertFalse([f for f in placeholders if f.startswith(("share.", "mail.", "app."))])

    def test_each_broken_value_is_named(self):
        cases = [
            ("adverts.bannerIos", "ca-app-pub-123/456", "adverts.bannerIos: expected \"ca-app-pub-\""),
            ("switches.resume", "yes", "switches.resume: expected true or false"),
            ("switches.resum", True, "switches.resum: unknown field (did you mean 'resume'?)"),
            ("switches.playOffline", KeyError, "switches.playOffline: missing"),
            ("store.androidId", "not a package", "store.androidId: expected a reverse-domain"),
            ("store.iosId", "12ab", "store.iosId: expected the numeric store identifier"),
            ("contact.email", "nobody", "contact.email: expected an e-mail address"),
            ("links.videoChannel", "javascript:alert(1)", "links.videoChannel: expected an https://"),
            ("links.moreApps2", "https://x.example/a b", "links.moreApps2: expected an https://"),
            ("donation.buttonId", "short", "donation.buttonId: expected 13 upper-case"),
            ("donation.defaultAmount", "15 USD", "donation.defaultAmount: \"15 USD\" is none"),
            ("donation.amounts.0.value", "5 EUR", "donation.amounts[0].value: expected a number"),
            ("donation.amounts", [], "donation.amounts: expected a list of exactly 6"),
            ("share.ios", "{name} at {store}", "share.ios: unknown name {store}"),
            ("app.name", "", "app.name: must not be empty"),
            ("app.name", "a\u202eb", "app.name: holds a control or direction-override"),
            # Invisible in a title, or read otherwise by one reader than another.
            *[("moreApps.0.title", f"Al{c}if", f"moreApps[0].title: holds U+{ord(c):04X} {name}")
              for c, name in (("\u200f", "RIGHT-TO-LEFT MARK"), ("\u061c", "ARABIC LETTER MARK"),
                              ("\u200b", "ZERO WIDTH SPACE"), ("\ufeff", "BYTE ORDER MARK"),
                              ("\u2028", "LINE SEPARATOR"))],
            ("moreApps.0.title", "Al\u0085if", "moreApps[0].title: holds a control"),
            ("contact.email", "a@example.org?attach=/etc/passwd", "contact.email: holds '?'"),
            ("contact.email", "a@example.org?cc=b@example.org", "contact.email: holds '?'"),
            ("bank.bankName", "x" * 61, "bank.bankName: longer than 60"),
            ("moreApps.0.colour", "teal", "moreApps[0].colour: expected a colour"),
            ("moreApps.0.colour", "#F59E0B", "moreApps[0].colour: #F59E0B gives the white mark only 2.15:1"),
            ("moreApps.1.titel", "x", "moreApps[1].titel: unknown field (did you mean 'title'?)"),
            ("reading.repeats", 4, "reading.repeats: expected \"until stopped\", 3 or 5"),
            ("reading.tortoise", "no", "reading.tortoise: expected true or false"),
            ("profiles.children.famillyMode", True,
             "profiles.children.famillyMode: unknown field (did you mean 'familyMode'?)"),
        ]
        for path, value, expected in cases:
            with self.subTest(path=path, value=value):
                data = copy.deepcopy(shipped())
                set_path(data, path, value)
                problems = self.problems(data)
                self.assertTrue(any(p.startswith("settings.json: " + expected) for p in problems),
                                problems)

    def test_profile_turns_its_switches_on_and_an_unknown_profile_is_named(self):
        s, _, problems = settings.read(shipped(), "settings.json", "children")
        self.assertEqual(problems, [])
        self.assertTrue(all(s["switches"][k] for k in ("familyMode", "playOffline", "resume")))
        self.assertFalse(s["switches"]["showTouchBlobs"])
        self.assertIn("settings.json: profiles: no profile 'childern' (did you mean 'children'?)",
                      self.problems(shipped(), "childern"))

    def test_release_refuses_placeholders_and_accepts_filled_values(self):
        tool = os.path.join(ROOT, "tools", "settings.py")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "settings.json")
            data = shipped()
            with open(path, "w", encoding="utf-8") as f:
                json.dump(data, f)
            done = subprocess.run([sys.executable, tool, "--settings", path, "--release"],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 1)
            self.assertIn(": adverts.bannerAndroid: still a placeholder", done.stderr)
            self.assertIn(": moreApps[7].link: still a placeholder", done.stderr)

            # Every placeholder replaced by its own value: the release builds.
            def fill(v):
                if isinstance(v, dict):
                    if list(v) == ["placeholder"]:
                        return v["placeholder"] or "1234567890"
                    return {k: fill(x) for k, x in v.items()}
                return [fill(x) for x in v] if isinstance(v, list) else v
            data = fill(data)
            data["app"]["name"] = 'Say "hi" \\ नमस्ते'
            with open(path, "w", encoding="utf-8") as f:
                json.dump(data, f)
            header = os.path.join(tmp, "out", "settings_values.h")
            done = subprocess.run([sys.executable, tool, "--settings", path, "--release",
                                   "--header", header], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(header, encoding="ascii") as f:
                text = f.read()
            self.assertIn("inline constexpr int placeholderCount = 0;", text)
            self.assertIn("https://apps.apple.com/app/id1234567890", text)
            # Quotes and backslashes escaped, everything else outside ASCII as octal.
            self.assertIn('appName = "Say \\"hi\\" \\\\ \\340\\244\\250', text)

    def test_unreadable_and_malformed_files_name_the_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "settings.json")
            with open(path, "w", encoding="utf-8") as f:
                f.write('{"app": ')
            with self.assertRaises(SystemExit) as e:
                settings.load(path)
            self.assertIn(path + ": line 1: not JSON", str(e.exception))
            with self.assertRaises(SystemExit) as e:
                settings.load(os.path.join(tmp, "absent.json"))
            self.assertIn("absent.json: cannot read", str(e.exception))
            for content, expected in ((b'{"app": {"name": "Caf\xe9"}}',
                                       ": line 1: not UTF-8 (byte 0xE9 at byte 21)"),
                                      (b"[" * 100000 + b"]" * 100000, ": nested too deeply")):
                with self.subTest(expected=expected):
                    with open(path, "wb") as f:
                        f.write(content)
                    with self.assertRaises(SystemExit) as e:
                        settings.load(path)
                    self.assertTrue(str(e.exception).startswith(path + expected), e.exception)


if __name__ == "__main__":
    unittest.main()
