"""Outreach content: the credits screen, the more-apps strip with its packaged
catalogue and icons, and the support page's donation form, bank details and
link tiles."""

import os
import shutil
import subprocess
import tempfile

import _catalogue as cat
from xml.sax.saxutils import quoteattr

from build_content import WHITE, TEAL, INK, button, place

CREAM = "#FFF8E7"
BORDER = "#D6CFC2"
GREEN = "#16A34A"
GREY = "#6B7280"
MUTED = "#4B5563"
NOTE_RED = "#B91C1C"

# ---------------------------------------------------------------------------
# Artwork, written next to the library's other SVGs.

ICONS = {
    # 72 x 72 white-on-colour glyphs for the action buttons and link tiles
    "share": '<circle cx="52" cy="18" r="10" fill="#fff"/><circle cx="52" cy="54" r="10" '
             'fill="#fff"/><circle cx="20" cy="36" r="10" fill="#fff"/><path d="M20 36L52 18M20 '
             '36L52 54" stroke="#fff" stroke-width="6"/>',
    "star": '<path d="M36 6L45 26L67 28L50 43L55 65L36 53L17 65L22 43L5 28L27 26Z" fill="#fff"/>',
    "feedback": '<path d="M10 12H62A6 6 0 0 1 68 18V46A6 6 0 0 1 62 52H32L18 64V52H10A6 6 0 0 '
                '1 4 46V18A6 6 0 0 1 10 12Z" fill="#fff"/><circle cx="22" cy="32" r="4" '
                'fill="#7C3AED"/><circle cx="36" cy="32" r="4" fill="#7C3AED"/><circle cx="50" '
                'cy="32" r="4" fill="#7C3AED"/>',
    "people": '<circle cx="26" cy="22" r="11" fill="#fff"/><circle cx="50" cy="26" r="9" '
              'fill="#fff"/><path d="M6 62C6 44 16 38 26 38S46 44 46 62Z" fill="#fff"/><path '
              'd="M40 62C40 50 44 42 50 42S66 48 66 62Z" fill="#fff" fill-opacity=".85"/>',
    "mail": '<rect x="6" y="16" width="60" height="42" rx="6" fill="#fff"/><path d="M8 20L36 '
            '42L64 20" fill="none" stroke="#0F766E" stroke-width="5" stroke-linejoin="round"/>',
    "video": '<rect x="4" y="12" width="64" height="48" rx="14" fill="#fff"/><path d="M29 '
             '24L49 36L29 48Z" fill="#DC2626"/>',
    "grid": '<rect x="8" y="8" width="24" height="24" rx="6" fill="#fff"/><rect x="40" y="8" '
            'width="24" height="24" rx="6" fill="#fff"/><rect x="8" y="40" width="24" '
            'height="24" rx="6" fill="#fff"/><rect x="40" y="40" width="24" height="24" rx="6" '
            'fill="#fff"/>',
    "plus": '<rect x="6" y="6" width="60" height="60" rx="16" fill="none" stroke="#fff" '
            'stroke-width="6"/><path d="M36 20V52M20 36H52" stroke="#fff" stroke-width="7" '
            'stroke-linecap="round"/>',
    "download": '<path d="M36 6V42M22 30L36 44L50 30" fill="none" stroke="#fff" '
                'stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/><path d="M10 '
                '48V60H62V48" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round" '
                'stroke-linejoin="round"/>',
}

# Two pictures of the credits: an open book with a letter, a child reading.
PIC_BOOK = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
<circle cx="100" cy="100" r="96" fill="#CCFBF1"/>
<path d="M30 60Q65 48 100 64V160Q65 146 30 156Z" fill="#fff" stroke="#0F766E" stroke-width="5" stroke-linejoin="round"/>
<path d="M170 60Q135 48 100 64V160Q135 146 170 156Z" fill="#fff" stroke="#0F766E" stroke-width="5" stroke-linejoin="round"/>
<path d="M122 96Q124 118 140 118Q156 118 156 98" fill="none" stroke="#1F2937" stroke-width="7" stroke-linecap="round"/>
<circle cx="139" cy="132" r="5" fill="#C0262D"/>
<path d="M46 86H84M46 104H84M46 122H78" stroke="#9CA3AF" stroke-width="5" stroke-linecap="round"/>
</svg>"""

PIC_CHILD = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
<circle cx="100" cy="100" r="96" fill="#FEF3C7"/>
<circle cx="100" cy="78" r="40" fill="#F5C9A0"/>
<path d="M60 74Q62 34 100 34Q138 34 140 74Q128 52 100 52Q72 52 60 74Z" fill="#1F2937"/>
<circle cx="86" cy="78" r="5" fill="#1F2937"/><circle cx="114" cy="78" r="5" fill="#1F2937"/>
<path d="M86 96Q100 108 114 96" fill="none" stroke="#1F2937" stroke-width="4" stroke-linecap="round"/>
<path d="M40 190Q44 128 100 126Q156 128 160 190Z" fill="#14B8A6"/>
<rect x="62" y="136" width="76" height="50" rx="6" fill="#fff" stroke="#F59E0B" stroke-width="5"/>
<path d="M100 138V184" stroke="#F59E0B" stroke-width="4"/>
</svg>"""


def icon_svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" '
            f'viewBox="0 0 72 72">{body}</svg>\n')


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, encoding="utf-8" if mode == "w" else None) as f:
        f.write(text)


def add_art(ctx, stem, svg, w, h):
    write(os.path.join(ctx.out, "art", f"outreach_{stem}.svg"), svg)
    return ctx.lib.add(f"art_outreach_{stem}",
                       {"kind": "art", "svg": f"art/outreach_{stem}.svg", "box": [0, 0, w, h]})


# ---------------------------------------------------------------------------
# The catalogue of the maker's other apps and its icons.

# The more-apps list is the publisher's: settings.json, moreApps.


def app_icon_svg(colour, mark):
    if mark == "grid":
        glyph = ('<g transform="translate(24 24)">' + ICONS["grid"] + "</g>")
    else:
        font = "Noto Sans Devanagari" if mark == "क" else "Noto Naskh Arabic, Amiri"
        glyph = (f'<text x="60" y="80" font-family="{font}" font-size="62" font-weight="bold" '
                 f'fill="#fff" text-anchor="middle">{mark}</text>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" '
            'viewBox="0 0 120 120">'
            f'<rect width="120" height="120" rx="26" fill="{colour}"/>'
            '<rect x="6" y="6" width="108" height="54" rx="22" fill="#fff" fill-opacity=".16"/>'
            f'{glyph}</svg>\n')


def icon_png(path, colour, mark):
    """The icon drawn by rsvg-convert; the build stops when it cannot be."""
    tool = shutil.which("rsvg-convert")
    if not tool:
        raise SystemExit("build_content: rsvg-convert is missing: it draws the more-apps icons "
                         "(Debian package librsvg2-bin; scripts/deps installs it)")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(app_icon_svg(colour, mark))
        svg = f.name
    try:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        done = subprocess.run([tool, "-w", "120", "-h", "120", "-o", path, svg],
                              capture_output=True, check=False)
    finally:
        os.unlink(svg)
    if done.returncode != 0:
        raise SystemExit(f"build_content: rsvg-convert failed on the icon {path}: "
                         + done.stderr.decode("utf-8", "replace").strip())


def write_catalogue(ctx):
    lines = []
    for n, app in enumerate(ctx.settings["moreApps"], start=1):
        title, colour, mark, link = app["title"], app["colour"], app["mark"], app["link"]
        # named by its place: a title in Devanagari would make an awkward file name
        logo = f"self_advert/logo/app{n}.png"
        icon_png(os.path.join(ctx.out, logo), colour, mark)
        cdata = link.replace("]]>", "]]]]><![CDATA[>")
        lines.append(f'  <app title={quoteattr(title)} type="free" logo="{logo}">\n'
                     f"    <app_url><![CDATA[{cdata}]]></app_url>\n  </app>\n")
    # A byte order mark and no XML declaration, as the packaged file is read.
    text = "\ufeff<root>\n" + "\n".join(lines) + "</root>\n"
    write(os.path.join(ctx.out, "self_advert", "app_list.xml"), text)


# ---------------------------------------------------------------------------
# Symbols.

def clip(lib, name, children, **extra):
    sym = {"kind": "clip", "children": children}
    sym.update(extra)
    return lib.add(name, sym)


def panel(lib, w, h):
    return lib.shape([0, 0, w, h], fill=WHITE, stroke=BORDER, shape="roundrect", radius=32)


def action_button(lib, name, art, caption, colour, w=300, h=130):
    return button(lib, name, [
        place(lib.shape([0, 0, w, h], fill=colour, shape="roundrect", radius=28)),
        place(art, 18, (h - 72) / 2),
        place(lib.text(caption, [0, 0, w - 104, h], size=34, colour=WHITE, bold=True,
                       multiline=True), 96, 0)], [0, 0, w, h])


def credits_screen(ctx, art):
    lib = ctx.lib
    px, py, pw, ph = 40, 120, 670, 1090
    head = clip(lib, "CreditsHead", [
        place(lib.shape([0, 0, pw, 120], fill=TEAL, shape="roundrect", radius=32)),
        place(lib.text("श्रेय और संपर्क", [0, 0, pw - 140, 120], size=44, colour=WHITE,
                       bold=True), 40, 0),
        place("art_close", pw - 108, 16)], hit=[0, 0, pw, 120])
    name_credit = clip(lib, "CreditsName", [
        place(lib.text("यह किताब वोस्त्रेल ऐप्स की टीम ने बच्चों के लिए बनाई है",
                       [0, 0, pw - 48, 100], size=34, bold=True, multiline=True), 24, 0),
        place(lib.text(ctx.settings["name"], [0, 0, pw - 48, 50], face="latin",
                       size=28, colour=MUTED), 24, 100)], hit=[0, 0, pw, 150])
    # An address not filled in shows no line, and neither does the invented
    # stand-in of a build whose publisher has not given theirs yet: a parent
    # never reads an example address as the maker's.
    email = ("" if "contact.email" in ctx.settings.get("placeholders", [])
             else ctx.settings["email"])
    mail = clip(lib, "CreditsMail", [
        place(lib.shape([0, 0, 622, 120], fill=WHITE, stroke=TEAL, shape="roundrect", radius=28,
                        stroke_width=4)),
        place(lib.shape([14, 24, 72, 72], fill=TEAL, shape="roundrect", radius=18)),
        place(art["mail"], 14, 24),
        place(lib.text("हमें ई-मेल लिखें", [0, 0, 500, 64], size=36, colour=TEAL, bold=True,
                       align="left"), 104, 8 if email else 28)]
        + ([place(lib.text(email, [0, 0, 500, 44], face="latin", size=26, colour=MUTED,
                           align="left"), 104, 68)] if email else []),
        button=True, hit=[0, 0, 622, 120])
    children = [
        place(clip(lib, "CreditsBg", [place("art_backdrop")]), name="mcBg"),
        place(panel(lib, pw, ph), px, py),
        place(head, px, py, name="mcHead"),
        place(clip(lib, "CreditsPic1", [place(art["pic_book"])]), 115, 262, name="pic1"),
        place(clip(lib, "CreditsPic2", [place(art["pic_child"])]), 435, 262, name="pic2"),
        place(name_credit, px, 480, name="nameCredit"),
        place(action_button(lib, "BtnShareToFriends", art["share"], "दोस्तों को भेजें",
                            "#2563EB"), 64, 650, name="btnShareToFriends"),
        place(action_button(lib, "BtnRateUs", art["star"], "रेटिंग दें", "#D97706"), 386, 650,
              name="btnRateUs"),
        place(action_button(lib, "BtnSendFeedback", art["feedback"], "सुझाव भेजें",
                            "#7C3AED"), 64, 800, name="btnSendFeedback"),
        place(action_button(lib, "BtnOurWork", art["people"], "हमारा काम देखें", GREEN),
              386, 800, name="btnOurWork"),
        place(mail, 64, 950, name="btnMail"),
        place(lib.text("बंद करने के लिए ऊपर का निशान, कोई तस्वीर या बाहर का हिस्सा छुएँ",
                       [0, 0, 622, 80], size=28, colour=MUTED, multiline=True), 64, 1080),
        place(lib.text("...", [0, 0, 622, 40], face="latin", size=20, colour=GREY), 64, 1160,
              name="txtDebug"),
    ]
    lib.add("CreditsScreen", {"kind": "clip", "class": "CreditsScreen", "children": children})


def more_apps_strip(ctx):
    lib = ctx.lib
    lib.add("mcIcon", {"kind": "clip", "class": "mcIcon", "children": [
        place(lib.shape([0, 0, 120, 120]))]})  # the icon's square, drawn empty
    lib.add("AppIcon", {"kind": "clip", "class": "AppIcon", "children": [
        place(clip(lib, "AppIconBg", [place(lib.shape([0, 0, 120, 158], fill=WHITE,
                                                      stroke=BORDER, shape="roundrect",
                                                      radius=20))]), name="mcBg"),
        place("mcIcon", 0, 0, name="mcIcons"),
        # the apps' titles are Hindi, their brand names may be Latin: both faces
        place(lib.text("", [0, 0, 120, 38], face="hindi", size=24, colour=INK, bold=True),
              0, 119, name="txtLabel")]})
    lib.add("mcApps", {"kind": "clip", "class": "mcApps", "children": [
        place(clip(lib, "AppRowBg", [place(lib.shape([0, 0, 100, 158], fill="#E6F4F1"))]),
              name="mcBg"),
        place(clip(lib, "AppContainer", []), name="app_container")]})
    lib.add("mcAppWithMask", {"kind": "clip", "class": "mcAppWithMask", "children": [
        place("mcApps", name="mcApps"),
        place(lib.shape([0, 0, 750, 158], fill=WHITE), name="mcMask")]})


def donation_form(ctx):
    lib = ctx.lib
    cur = ctx.settings["currency"]
    currency_line = "राशि अमेरिकी डॉलर (USD) में है" if cur == "USD" else f"राशि {cur} में है"
    px, py, pw, ph = 40, 190, 670, 930
    children = [place("art_backdrop"), place(panel(lib, pw, ph), px, py),
                place(lib.text("दान की राशि चुनें", [0, 0, pw, 90], size=44, bold=True,
                               colour=TEAL), px, py + 30),
                place(lib.text(currency_line, [0, 0, pw, 60], size=32,
                               colour=MUTED), px, py + 110)]
    for i, (label, value) in enumerate(ctx.settings["amounts"]):
        data = {"label": label, "value": value}
        if value == ctx.settings["defaultAmount"]:
            data["selected"] = "true"
        sym = lib.add(f"RadioAmount{i + 1}", {
            "kind": "clip", "class": "RadioButton", "button": True, "hit": [0, 0, 290, 100],
            "data": data, "children": [
                place(lib.shape([0, 0, 290, 100], fill=CREAM, stroke=BORDER, shape="roundrect",
                                radius=24)),
                place(lib.shape([0, 0, 52, 52], fill=WHITE, stroke=TEAL, shape="ellipse",
                                stroke_width=5), 22, 24),
                place(lib.shape([0, 0, 28, 28], fill=TEAL, shape="ellipse"), 34, 36,
                      name="dot"),
                place(lib.text(label, [0, 0, 190, 100], face="latin", size=42, bold=True,
                               align="left"), 92, 0, name="txtLabel")]})
        row, col = divmod(i, 2)
        children.append(place(sym, 75 + col * 310, py + 200 + row * 120, name=f"rb{i + 1}"))
    submit = button(lib, "DonateSubmit", [
        place(lib.shape([0, 0, 440, 116], fill=GREEN, shape="roundrect", radius=30)),
        place(lib.text("दान भेजें", [0, 0, 440, 116], size=42, colour=WHITE, bold=True))],
        [0, 0, 440, 116])
    close = button(lib, "DonateClose", [
        place(lib.shape([0, 0, 300, 96], fill="#E5E7EB", shape="roundrect", radius=26)),
        place(lib.text("बंद करें", [0, 0, 300, 96], size=36, colour=INK, bold=True))],
        [0, 0, 300, 96])
    children += [
        place(submit, 155, py + 580, name="submit"),
        place(lib.text("भुगतान PayPal के सुरक्षित पन्ने पर होगा", [0, 0, pw, 60], size=30,
                       colour=MUTED), px, py + 710),
        place(close, 225, py + 790, name="btnClose")]
    lib.add("mcPaypal", {"kind": "clip", "class": "mcPaypal", "children": children})


def bank_details(ctx):
    lib = ctx.lib
    px, py, pw, ph = 40, 300, 670, 700
    # Only what the publisher has filled in: an empty value hides its line.
    bank = ctx.settings["bank"]
    rows = [(name, bank[key]) for name, key in
            (("खाते का नाम", "accountName"), ("खाता नंबर", "accountNumber"),
             ("IFSC कोड", "ifsc"), ("बैंक", "bankName")) if bank[key]]
    children = [place("art_backdrop"), place(panel(lib, pw, ph), px, py),
                place(lib.text("बैंक की जानकारी", [0, 0, pw, 100], size=44, bold=True,
                               colour=TEAL), px, py + 30)]
    for i, (name, value) in enumerate(rows):
        y = py + 150 + i * 110
        children.append(place(lib.text(name, [0, 0, pw - 80, 44], size=30, colour=MUTED,
                                       align="left"), px + 40, y))
        children.append(place(lib.text(value, [0, 0, pw - 80, 56], face="latin", size=36,
                                       bold=True, align="left"), px + 40, y + 42))
    children.append(place(lib.text("बंद करने के लिए कहीं भी छुएँ", [0, 0, pw, 60], size=32,
                                   colour=TEAL), px, py + ph - 90))
    lib.add("mcBankDetails", {"kind": "clip", "class": "mcBankDetails", "children": children})


def link_tile(lib, cls, control, caption, art, colour, as_button):
    w, h = 339, 150
    inner = [place(lib.shape([0, 0, w, h], fill=WHITE, stroke=BORDER, shape="roundrect",
                             radius=24)),
             place(lib.shape([0, 0, 96, 96], fill=colour, shape="roundrect", radius=24), 18, 27),
             place(art, 30, 39),
             place(lib.text(caption, [0, 0, w - 136, h], size=32, bold=True, multiline=True),
                   126, 0)]
    ctl = lib.add(f"{cls}Control", {"kind": "clip", "button": as_button, "hit": [0, 0, w, h],
                                    "children": inner})
    return lib.add(cls, {"kind": "clip", "class": cls, "children": [place(ctl, name=control)]})


def support_page(ctx, art):
    last = cat.support_page(ctx.book)
    lib = ctx.lib
    tiles = [
        link_tile(lib, "mcYouTube", "btnYoutube", "हमारा वीडियो चैनल", art["video"], "#DC2626",
                  True),
        link_tile(lib, "islamicApps", "btnIslamicApps", "हमारे सभी ऐप", art["grid"], TEAL,
                  True),
        link_tile(lib, "kelvoApps", "btnKelvoApps", "और भी ऐप देखें", art["plus"], "#7C3AED",
                  True),
        link_tile(lib, "mcDownloadPart2HindiVostrel", "btnDownload", "भाग 2 डाउनलोड करें",
                  art["download"], GREEN, True),
    ]
    ctx.on_page(last, place(lib.text("हमारे दूसरे ऐप: खिसकाकर देखें, छूकर खोलें",
                                             [0, 0, 702, 56], size=34, bold=True, colour=TEAL,
                                             align="left"), 24, 566))
    ctx.on_page(last, place("mcAppWithMask", 0, 628, name="mcAppWithMask"))
    for i, sym in enumerate(tiles):
        row, col = divmod(i, 2)
        ctx.on_page(last, place(sym, 24 + col * 363, 820 + row * 174, name=sym))
    # The pop-ups go last, over everything else on the page.
    ctx.on_page(last, place("mcPaypal", name="mcPopup", visible=False))
    ctx.on_page(last, place("mcBankDetails", name="mcPopup2", visible=False))


def parent_gate(ctx):
    """The adult check of the children's profile: type the number written in
    Hindi words, then hold the green button for three seconds."""
    lib = ctx.lib
    px, py, pw, ph = 40, 170, 670, 980
    fill = clip(lib, "GateHoldFill", [place(lib.shape([0, 0, 440, 120], fill=WHITE))])
    hold = clip(lib, "GateHold", [
        place(lib.shape([0, 0, 440, 120], fill=GREEN, shape="roundrect", radius=30)),
        place(fill, 0, 0, name="mcFill", alpha=0.35),
        place(lib.text("दबाए रखें", [0, 0, 440, 120], size=42, colour=WHITE, bold=True))],
        # A screen reader's single activation keeps it pressed this long.
        button=True, hit=[0, 0, 440, 120], data={"holdMs": "3000"})
    cancel = button(lib, "GateCancel", [
        place(lib.shape([0, 0, 300, 100], fill="#E5E7EB", shape="roundrect", radius=26)),
        place(lib.text("रद्द करें", [0, 0, 300, 100], size=38, colour=INK, bold=True))],
        [0, 0, 300, 100])
    children = [
        place(clip(lib, "GateBg", [place("art_backdrop")]), name="mcGateBg"),
        place(panel(lib, pw, ph), px, py),
        place(lib.text("बड़ों के लिए", [0, 0, pw, 90], size=44, bold=True, colour=TEAL),
              px, py + 30),
        place(lib.text("यह संख्या अंकों में लिखें", [0, 0, pw - 80, 60], size=36, colour=MUTED),
              px + 40, py + 130),
        place(lib.text("", [0, 0, pw - 80, 110], size=64, bold=True), px + 40, py + 200,
              name="txtWords"),
        place(lib.text("", [0, 0, 240, 120], face="latin", size=64, colour=INK, input=True,
                       restrict="0-9", maxChars=2, background=WHITE, border=TEAL,
                       label="संख्या अंकों में लिखें"),
              (750 - 240) / 2, py + 330, name="txtAnswer"),
        place(lib.text("फिर हरा बटन तीन सेकंड दबाए रखें", [0, 0, pw - 80, 110], size=36,
                       colour=MUTED, multiline=True), px + 40, py + 480),
        place(hold, (750 - 440) / 2, py + 610, name="btnHold"),
        # Why the check did not pass (no number, a wrong one); empty until then.
        place(lib.text("", [0, 0, pw - 40, 80], size=34, colour=NOTE_RED, bold=True),
              px + 20, py + 735, name="txtNote"),
        place(cancel, (750 - 300) / 2, py + 820, name="btnCancel"),
    ]
    lib.add("ParentGate", {"kind": "clip", "class": "ParentGate", "children": children})


def contribute(ctx):
    art = {k: add_art(ctx, k, icon_svg(v), 72, 72) for k, v in ICONS.items()}
    art["pic_book"] = add_art(ctx, "pic_book", PIC_BOOK, 200, 200)
    art["pic_child"] = add_art(ctx, "pic_child", PIC_CHILD, 200, 200)
    write_catalogue(ctx)
    credits_screen(ctx, art)
    more_apps_strip(ctx)
    donation_form(ctx)
    bank_details(ctx)
    support_page(ctx, art)
    parent_gate(ctx)
