#!/usr/bin/env python3
"""The publisher's settings: reads content/settings.json, checks every value
against its type and range, and writes them as a C++ header of build-time
constants that the app's Constants, Config and clip classes take their values
from. The content build reads the same file (through load()) for what it
draws: the more-apps catalogue, the donation amounts, the bank details and the
contact address.

A value written as {"placeholder": VALUE} is an invented stand-in; with
--release any placeholder left is an error. With --profile NAME the switches
of that profile (under "profiles") replace the file's own switches.

  settings.py --settings FILE [--profile NAME] [--release] [--header OUT]
              [--print FIELD...]

Every problem is printed as "FILE: FIELD: what is wrong" and the exit status
is 1; nothing is written then.
"""

import argparse
import difflib
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contrast  # noqa: E402

ADVERT_UNIT = (re.compile(r"ca-app-pub-[0-9]{16}/[0-9]{10}"),
               '"ca-app-pub-" followed by 16 digits, "/" and 10 digits')
PACKAGE_ID = (re.compile(r"[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+"),
              "a reverse-domain package name such as org.example.app")
IOS_ID = (re.compile(r"([0-9]{6,12})?"), "the numeric store identifier (6 to 12 digits), or empty")
EMAIL = (re.compile(r"([^@\s\"<>]+@[^@\s\"<>]+\.[^@\s\"<>]+)?"), "an e-mail address, or empty")
# The feedback button opens "mailto:" + the address; these would start or
# carry headers of the mail link (?attach=, &cc=), or cut it short (#), and
# the app refuses such a link, so the button would do nothing.
MAIL_LINK_BREAKERS = "?&#%,;:/\\"
HTTPS = (re.compile(r"https://[A-Za-z0-9.-]+(/[\x21-\x7e]*)?"),
         "an https:// link without blanks or control characters")
HTTPS_OR_EMPTY = (re.compile(r"(https://[A-Za-z0-9.-]+(/[\x21-\x7e]*)?)?"),
                  "an https:// link without blanks or control characters, or empty")
BUTTON_ID = (re.compile(r"[A-Z0-9]{13}"), "13 upper-case letters and digits")
CURRENCY = (re.compile(r"[A-Z]{3}"), "a three-letter currency code such as USD")
COLOUR = (re.compile(r"#[0-9A-Fa-f]{6}"), "a colour #RRGGBB")

SWITCHES = ["isLive", "isTopAlign", "isGooglePlayStore", "familyMode", "playOffline", "resume",
            "showTouchBlobs"]
# The practice activities, each on unless switched off:
#   praise  a short spoken praise and a gold star burst when a child succeeds
#   quiz    find the sound: a quiz for each chapter
#   hiddenCaptions  read, then check: practice tiles hide their captions until tapped
#   pageVoices  page 11's forms, page 48's words and page 57's sign names are said
#   instructions  the game and the boards say what to do when they appear
#   spelling  syllable and word tiles can be spelled out, letter by letter
PRACTICE = ["praise", "quiz", "hiddenCaptions", "pageVoices", "instructions", "spelling"]


class Problems:
    def __init__(self, path):
        self.path = path
        self.lines = []

    def add(self, field, text):
        self.lines.append(f"{self.path}: {field}: {text}")


def nearest(name, known):
    close = difflib.get_close_matches(name, known, n=1, cutoff=0.5)
    return f" (did you mean '{close[0]}'?)" if close else ""


# Invisible characters that have no place in a title or a setting: they
# reorder text around them, split or join it where nothing shows, or are
# dropped by one reader and kept by another (a leading BOM).
INVISIBLE = {
    0x061C: "ARABIC LETTER MARK", 0x200B: "ZERO WIDTH SPACE", 0x200E: "LEFT-TO-RIGHT MARK",
    0x200F: "RIGHT-TO-LEFT MARK", 0x2028: "LINE SEPARATOR", 0x2029: "PARAGRAPH SEPARATOR",
    0x2060: "WORD JOINER", 0xFEFF: "BYTE ORDER MARK",
}


def printable_text(value, limit):
    """A text: no control, direction or invisible characters, at most `limit`
    characters. The joiners U+200C and U+200D stay: Hindi and Arabic spell
    with them."""
    if not isinstance(value, str):
        return f"expected a text, got {json.dumps(value, ensure_ascii=False)}"
    if len(value) > limit:
        return f"longer than {limit} characters"
    for i, c in enumerate(value):
        o = ord(c)
        if o < 0x20 or 0x7F <= o <= 0x9F or 0x202A <= o <= 0x202E or 0x2066 <= o <= 0x2069:
            return (f"holds a control or direction-override character (U+{o:04X} at "
                    f"character {i + 1})")
        if o in INVISIBLE:
            return f"holds U+{o:04X} {INVISIBLE[o]} at character {i + 1}, which does not show"
    return None


class Reader:
    """Walks the file by a fixed shape; unknown and missing fields are
    problems, and so is every value of the wrong type or form."""

    def __init__(self, problems):
        self.p = problems
        self.placeholders = []

    def obj(self, value, field, known, optional=()):
        if not isinstance(value, dict):
            self.p.add(field, f"expected an object, got {json.dumps(value, ensure_ascii=False)}")
            return {}
        for k in value:
            if k not in known and k not in optional:
                self.p.add(f"{field}.{k}" if field else k,
                           "unknown field" + nearest(k, list(known) + list(optional)))
        for k in known:
            if k not in value:
                self.p.add(f"{field}.{k}" if field else k, "missing")
        return value

    def unwrap(self, value, field):
        if isinstance(value, dict) and list(value) == ["placeholder"]:
            self.placeholders.append(field)
            return value["placeholder"]
        return value

    def text(self, value, field, form=None, limit=500):
        value = self.unwrap(value, field)
        why = printable_text(value, limit)
        if why:
            self.p.add(field, why)
            return ""
        if form and not form[0].fullmatch(value):
            self.p.add(field, f"expected {form[1]}, got {json.dumps(value, ensure_ascii=False)}")
        return value

    def flag(self, value, field):
        value = self.unwrap(value, field)
        if not isinstance(value, bool):
            self.p.add(field, f"expected true or false, got {json.dumps(value)}")
            return False
        return value

    def template(self, value, field, names):
        text = self.text(value, field, limit=1000)
        for m in re.finditer(r"\{([^{}]*)\}", text):
            if m.group(1) not in names:
                self.p.add(field, f"unknown name {{{m.group(1)}}}" + nearest(m.group(1), names)
                           + "; known: " + ", ".join("{" + n + "}" for n in names))
        return text


def expand(template, **values):
    return re.sub(r"\{([^{}]*)\}", lambda m: values.get(m.group(1), m.group(0)), template)


def read(data, path, profile=None):
    """Checks the whole file. Returns (settings, placeholders, problems)."""
    p = Problems(path)
    r = Reader(p)
    top = r.obj(data, "", ["app", "switches", "adverts", "store", "contact", "links", "share",
                           "mail", "donation", "bank", "moreApps"],
                optional=["about", "profiles", "reading", "practice"])
    s = {}
    app = r.obj(top.get("app", {}), "app", ["name", "description"])
    s["name"] = r.text(app.get("name", ""), "app.name", limit=80)
    if not s["name"]:
        p.add("app.name", "must not be empty")
    s["description"] = r.text(app.get("description", ""), "app.description", limit=300)

    sw = r.obj(top.get("switches", {}), "switches", SWITCHES)
    switches = {k: r.flag(sw.get(k, False), f"switches.{k}") for k in SWITCHES}
    profiles = top.get("profiles", {})
    if not isinstance(profiles, dict):
        p.add("profiles", "expected an object of profiles")
        profiles = {}
    for pname, over in profiles.items():
        over = r.obj(over, f"profiles.{pname}", [], optional=SWITCHES)
        for k, v in over.items():
            if k in SWITCHES:
                flag = r.flag(v, f"profiles.{pname}.{k}")
                if pname == profile:
                    switches[k] = flag
    if profile and profile not in profiles:
        p.add("profiles", f"no profile '{profile}'" + nearest(profile, list(profiles)))
    s["switches"] = switches

    # Reading along: the row play controls, the tortoise switch, and how many
    # times a tapped item or row is read while the loop switch is on.
    reading = r.obj(top.get("reading", {}), "reading", [],
                    optional=["rowControls", "tortoise", "repeats", "tracing"])
    s["rowControls"] = r.flag(reading.get("rowControls", True), "reading.rowControls")
    s["tortoise"] = r.flag(reading.get("tortoise", True), "reading.tortoise")
    # The tracing page, opened from each letter's row of the letter forms.
    s["tracing"] = r.flag(reading.get("tracing", True), "reading.tracing")
    repeats = reading.get("repeats", "until stopped")
    if repeats not in ("until stopped", 3, 5) or isinstance(repeats, bool):
        p.add("reading.repeats",
              f"expected \"until stopped\", 3 or 5, got {json.dumps(repeats, ensure_ascii=False)}")
        repeats = "until stopped"
    s["readRepeats"] = 0 if repeats == "until stopped" else repeats

    # Practice that asks the child: each activity can be switched off alone.
    practice = r.obj(top.get("practice", {}), "practice", [], optional=PRACTICE)
    for k in PRACTICE:
        s["practice_" + k] = r.flag(practice.get(k, True), f"practice.{k}")

    ads = r.obj(top.get("adverts", {}), "adverts",
                ["bannerAndroid", "bannerIos", "interstitialAndroid", "interstitialIos"])
    for k in ("bannerAndroid", "bannerIos", "interstitialAndroid", "interstitialIos"):
        s[k] = r.text(ads.get(k, ""), f"adverts.{k}", ADVERT_UNIT)

    store = r.obj(top.get("store", {}), "store", ["androidId", "iosId"])
    s["androidId"] = r.text(store.get("androidId", ""), "store.androidId", PACKAGE_ID, 150)
    s["iosId"] = r.text(store.get("iosId", ""), "store.iosId", IOS_ID)

    contact = r.obj(top.get("contact", {}), "contact", ["email"])
    s["email"] = r.text(contact.get("email", ""), "contact.email", EMAIL, 254)
    if any(c in s["email"] for c in MAIL_LINK_BREAKERS):
        bad = next(c for c in s["email"] if c in MAIL_LINK_BREAKERS)
        p.add("contact.email", f"holds '{bad}', which the feedback button's mail link would "
              "read as the start of its headers or its end; give the plain address")

    link_names = ["socialAndroid", "socialIos", "videoChannel", "developerAndroid",
                  "developerIos", "moreApps2", "appDownload"]
    links = r.obj(top.get("links", {}), "links", link_names)
    for k in link_names:
        s[k] = r.text(links.get(k, ""), f"links.{k}", HTTPS_OR_EMPTY, 2000)

    # The store pages the share text links to follow from the identifiers.
    s["appUrlAndroid"] = "https://play.google.com/store/apps/details?id=" + s["androidId"]
    s["appUrlIos"] = "https://apps.apple.com/app/" + (f"id{s['iosId']}" if s["iosId"] else "")

    names = ["name", "description", "link"]
    share = r.obj(top.get("share", {}), "share", ["android", "ios"])
    mail = r.obj(top.get("mail", {}), "mail", ["android", "ios"])
    for plat, link in (("android", s["appUrlAndroid"]), ("ios", s["appUrlIos"])):
        t = r.template(share.get(plat, ""), f"share.{plat}", names)
        s[f"share_{plat}"] = expand(t, name=s["name"], description=s["description"], link=link)
        m = r.obj(mail.get(plat, {}), f"mail.{plat}", ["subject", "body"])
        for part in ("subject", "body"):
            t = r.template(m.get(part, ""), f"mail.{plat}.{part}", names)
            s[f"mail_{plat}_{part}"] = expand(t, name=s["name"], description=s["description"],
                                              link=link)

    don = r.obj(top.get("donation", {}), "donation",
                ["endpoint", "buttonId", "currency", "defaultAmount", "amounts"])
    s["donationEndpoint"] = r.text(don.get("endpoint", ""), "donation.endpoint", HTTPS, 2000)
    s["donationButtonId"] = r.text(don.get("buttonId", ""), "donation.buttonId", BUTTON_ID)
    s["currency"] = r.text(don.get("currency", ""), "donation.currency", CURRENCY)
    amounts = don.get("amounts", [])
    s["amounts"] = []
    if not isinstance(amounts, list) or len(amounts) != 6:
        p.add("donation.amounts", "expected a list of exactly 6 amounts (the form has six buttons)")
        amounts = amounts if isinstance(amounts, list) else []
    amount_form = (re.compile(r"[0-9]{1,6}(\.[0-9]{2})? " + re.escape(s["currency"] or "USD")),
                   f"a number and the currency, such as \"10 {s['currency'] or 'USD'}\"")
    for i, a in enumerate(amounts[:6]):
        a = r.obj(a, f"donation.amounts[{i}]", ["label", "value"])
        label = r.text(a.get("label", ""), f"donation.amounts[{i}].label", limit=12)
        value = r.text(a.get("value", ""), f"donation.amounts[{i}].value", amount_form)
        s["amounts"].append((label, value))
    s["defaultAmount"] = r.text(don.get("defaultAmount", ""), "donation.defaultAmount",
                                amount_form)
    if s["amounts"] and s["defaultAmount"] not in [v for _, v in s["amounts"]]:
        p.add("donation.defaultAmount", f"\"{s['defaultAmount']}\" is none of the amounts")

    bank_names = ["accountName", "accountNumber", "ifsc", "bankName"]
    bank = r.obj(top.get("bank", {}), "bank", bank_names)
    s["bank"] = {k: r.text(bank.get(k, ""), f"bank.{k}", limit=60) for k in bank_names}

    apps = top.get("moreApps", [])
    s["moreApps"] = []
    if not isinstance(apps, list) or len(apps) > 20:
        p.add("moreApps", "expected a list of at most 20 apps")
        apps = []
    for i, a in enumerate(apps):
        f = f"moreApps[{i}]"
        a = r.obj(a, f, ["title", "colour", "mark", "link"])
        title = r.text(a.get("title", ""), f + ".title", limit=40)
        if not title:
            p.add(f + ".title", "must not be empty")
        colour = r.text(a.get("colour", ""), f + ".colour", COLOUR)
        if COLOUR[0].fullmatch(colour) and contrast.ratio(colour, "#FFFFFF") < contrast.ICON_MINIMUM:
            p.add(f + ".colour", f"{colour} gives the white mark only "
                  f"{contrast.ratio(colour, '#FFFFFF'):.2f}:1; icons need "
                  f"{contrast.ICON_MINIMUM:g}:1 (take a darker shade)")
        mark = r.text(a.get("mark", ""), f + ".mark", limit=4)
        link = r.text(a.get("link", ""), f + ".link", HTTPS, 2000)
        s["moreApps"].append({"title": title, "colour": colour, "mark": mark, "link": link})
    return s, r.placeholders, p.lines


MAX_BYTES = 1 << 20


def load(path, profile=None, release=False):
    """The checked settings, or SystemExit naming every problem."""
    try:
        with open(path, "rb") as f:
            raw = f.read(MAX_BYTES + 1)
    except OSError as e:
        raise SystemExit(f"{path}: cannot read: {e.strerror}")
    if len(raw) > MAX_BYTES:
        raise SystemExit(f"{path}: longer than {MAX_BYTES} bytes; a settings file is a few KB")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        line = raw[:e.start].count(b"\n") + 1
        raise SystemExit(f"{path}: line {line}: not UTF-8 (byte 0x{raw[e.start]:02X} at byte "
                         f"{e.start}); save the file as UTF-8")
    text = text.removeprefix("\ufeff")  # some editors start a UTF-8 file with one
    try:
        data = json.loads(text)
    except json.JSONDecodeError as e:
        raise SystemExit(f"{path}: line {e.lineno}: not JSON: {e.msg}")
    except RecursionError:
        raise SystemExit(f"{path}: nested too deeply to read (objects and lists inside one "
                         "another thousands of levels down); a settings file needs a few levels")
    s, placeholders, problems = read(data, path, profile)
    if release:
        for field in placeholders:
            problems.append(f"{path}: {field}: still a placeholder; a release build needs the "
                            "publisher's own value")
    if problems:
        raise SystemExit("\n".join(problems))
    s["placeholders"] = placeholders
    return s


def cpp_string(value):
    """A C++ string literal; everything outside printable ASCII as octal."""
    out = []
    for b in value.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def header(s):
    lines = ["// Written by tools/settings.py from content/settings.json; do not edit.",
             "#pragma once", "", "#include <string_view>", "",
             "namespace vostrel::app::settings {", ""]
    for k, v in s["switches"].items():
        lines.append(f"inline constexpr bool {k} = {'true' if v else 'false'};")
    lines.append(f"inline constexpr bool rowControls = {'true' if s['rowControls'] else 'false'};")
    lines.append(f"inline constexpr bool tortoise = {'true' if s['tortoise'] else 'false'};")
    lines.append(f"inline constexpr int readRepeats = {s['readRepeats']};")
    for k in PRACTICE:
        name = "practice" + k[0].upper() + k[1:]
        lines.append(f"inline constexpr bool {name} = {'true' if s['practice_' + k] else 'false'};")
    texts = {
        "appName": s["name"], "description": s["description"],
        "bannerAndroid": s["bannerAndroid"], "bannerIos": s["bannerIos"],
        "interstitialAndroid": s["interstitialAndroid"], "interstitialIos": s["interstitialIos"],
        "androidId": s["androidId"], "iosId": s["iosId"], "email": s["email"],
        "appUrlAndroid": s["appUrlAndroid"], "appUrlIos": s["appUrlIos"],
        "socialAndroid": s["socialAndroid"], "socialIos": s["socialIos"],
        "videoChannel": s["videoChannel"], "developerAndroid": s["developerAndroid"],
        "developerIos": s["developerIos"], "moreApps2": s["moreApps2"],
        "appDownload": s["appDownload"],
        "shareTextAndroid": s["share_android"], "shareTextIos": s["share_ios"],
        "mailSubjectAndroid": s["mail_android_subject"], "mailBodyAndroid": s["mail_android_body"],
        "mailSubjectIos": s["mail_ios_subject"], "mailBodyIos": s["mail_ios_body"],
        "donationEndpoint": s["donationEndpoint"], "donationButtonId": s["donationButtonId"],
        "currency": s["currency"], "defaultAmount": s["defaultAmount"],
    }
    lines.append("")
    for k, v in texts.items():
        lines.append(f"inline constexpr std::string_view {k} = {cpp_string(v)};")
    lines.append("")
    lines.append("// Values still invented placeholders in this build.")
    lines.append(f"inline constexpr int placeholderCount = {len(s['placeholders'])};")
    lines += ["", "}  // namespace vostrel::app::settings", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--settings", required=True)
    ap.add_argument("--profile", default="")
    ap.add_argument("--release", action="store_true")
    ap.add_argument("--header")
    ap.add_argument("--print", nargs="+", metavar="FIELD",
                    help="print these checked values, one a line (name, androidId, ...)")
    args = ap.parse_args()
    s = load(args.settings, args.profile or None, args.release)
    for field in args.print or []:
        if field not in s or not isinstance(s[field], str):
            raise SystemExit(f"settings.py: no text value '{field}'")
        print(s[field])
    if args.header:
        os.makedirs(os.path.dirname(os.path.abspath(args.header)), exist_ok=True)
        tmp = args.header + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(header(s))
        os.replace(tmp, args.header)
    return 0


if __name__ == "__main__":
    sys.exit(main())
