"""The parents' page: what the child has done, the reading choices and a
reset of the progress, opened from the title and the contents after the
adult check. The chart's bars are drawn by the app into mcChart."""

from build_content import WHITE, TEAL, INK, place

CREAM = "#FFF8E7"
BORDER = "#D6CFC2"
GREEN = "#16A34A"
GREY = "#E5E7EB"
MUTED = "#4B5563"
RED = "#B91C1C"
W = 750


def clip(lib, name, children, **extra):
    sym = {"kind": "clip", "children": children}
    sym.update(extra)
    return lib.add(name, sym)


def pill(lib, name, caption, w, h, fill, colour, stroke=None, size=32, radius=None):
    return clip(lib, name, [
        place(lib.shape([0, 0, w, h], fill=fill, stroke=stroke, shape="roundrect",
                        radius=radius or h / 2, stroke_width=3 if stroke else None)),
        place(lib.text(caption, [0, 0, w, h], size=size, colour=colour, bold=True))],
        button=True, hit=[0, 0, w, h])


def choice(lib, name, caption, w, h, size=30):
    """A two-frame control: frame 1 not chosen, frame 2 chosen."""
    return clip(lib, name, [
        place(lib.shape([0, 0, w, h], fill=WHITE, stroke=TEAL, shape="roundrect",
                        radius=24, stroke_width=3), frm=1, to=1),
        place(lib.text(caption, [0, 0, w, h], size=size, colour=TEAL, bold=True), frm=1, to=1),
        place(lib.shape([0, 0, w, h], fill=TEAL, shape="roundrect", radius=24), frm=2, to=2),
        place(lib.text(caption, [0, 0, w, h], size=size, colour=WHITE, bold=True), frm=2, to=2)],
        frames=2, button=True, hit=[0, 0, w, h])


def toggle(lib, name, w=170, h=76):
    """Off (frame 1) or on (frame 2), in words as well as in colour."""
    return clip(lib, name, [
        place(lib.shape([0, 0, w, h], fill=GREY, shape="roundrect", radius=h / 2), frm=1, to=1),
        place(lib.text("बंद · Off", [0, 0, w, h], size=28, colour=INK, bold=True), frm=1, to=1),
        place(lib.shape([0, 0, w, h], fill=GREEN, shape="roundrect", radius=h / 2), frm=2, to=2),
        place(lib.text("चालू · On", [0, 0, w, h], size=28, colour=WHITE, bold=True), frm=2, to=2)],
        frames=2, button=True, hit=[0, 0, w, h])


def parents_page(ctx):
    lib = ctx.lib
    x0, pw = 30, W - 60
    label = lambda text, y, size=30, colour=INK, w=pw: place(  # noqa: E731
        lib.text(text, [0, 0, w, 60], size=size, colour=colour, align="left", multiline=True),
        x0, y)
    confirm = clip(lib, "ParentsConfirm", [
        place(clip(lib, "ParentsConfirmBg", [place(lib.shape([0, 0, W, 1334], fill="#1F2937B3"))],
                   button=True, hit=[0, 0, W, 1334])),
        place(lib.shape([0, 0, 630, 420], fill=WHITE, stroke=BORDER, shape="roundrect",
                        radius=32), 60, 430),
        place(lib.text("सारी प्रगति मिटा दें?", [0, 0, 630, 80], size=42, bold=True,
                       colour=RED), 60, 470),
        place(lib.text("Erase all progress? This cannot be undone.", [0, 0, 570, 90],
                       face="latin", size=30, colour=MUTED, multiline=True), 90, 560),
        place(pill(lib, "ParentsYes", "हाँ, मिटाएँ", 260, 100, RED, WHITE), 90, 700,
              name="btnYes"),
        place(pill(lib, "ParentsNo", "नहीं", 240, 100, GREY, INK), 400, 700, name="btnNo")])
    rows = [("mcSlowChoice", "धीमी आवाज़ (कछुआ) से शुरू", "Slow voices at start"),
            ("mcLoopChoice", "दोहराव का बटन चालू से शुरू", "Loop switch on at start"),
            ("mcRowsChoice", "पंक्ति पढ़ने के बटन", "Read-the-row buttons")]
    children = [
        place(clip(lib, "ParentsBg", [place(lib.shape([0, 0, W, 1334], fill=CREAM))],
                   button=True, hit=[0, 0, W, 1334])),
        place(lib.shape([0, 0, W, 110], fill=TEAL)),
        place(lib.text("बड़ों के लिए · For parents", [0, 0, 520, 110], size=40, bold=True,
                       colour=WHITE, align="left"), x0, 0),
        place(pill(lib, "ParentsClose", "बंद करें", 170, 76, WHITE, TEAL), W - 200, 17,
              name="btnClose"),
        label("प्रगति · Progress", 126, 34, TEAL),
        place(lib.text("", [0, 0, pw, 44], size=26, colour=MUTED, align="left"), x0, 180,
              name="txtLegend"),
        place(lib.shape([0, 0, pw, 330], fill=WHITE, stroke=BORDER, shape="roundrect",
                        radius=20), x0, 228),
        place(clip(lib, "ParentsChart", []), x0, 228, name="mcChart"),
        place(lib.text("", [0, 0, pw, 150], size=28, colour=INK, align="left", valign="top",
                       multiline=True), x0, 572, name="txtSummary"),
        label("पसंद · Choices", 732, 34, TEAL),
        label("दोहराना · Repeats", 790, 30),
        place(choice(lib, "ParentsRepeat0", "रुकने तक", 220, 76), x0, 846, name="btnRepeat0"),
        place(choice(lib, "ParentsRepeat3", "3 बार", 160, 76), x0 + 236, 846, name="btnRepeat3"),
        place(choice(lib, "ParentsRepeat5", "5 बार", 160, 76), x0 + 412, 846, name="btnRepeat5"),
    ]
    for i, (name, hindi, english) in enumerate(rows):
        y = 940 + i * 92
        children.append(place(lib.text(hindi, [0, 0, 480, 46], size=28, colour=INK,
                                       align="left"), x0, y))
        children.append(place(lib.text(english, [0, 0, 480, 36], face="latin", size=22,
                                       colour=MUTED, align="left"), x0, y + 44))
        children.append(place(toggle(lib, "Parents" + name[2:]), W - x0 - 170, y + 4, name=name))
    children += [
        place(pill(lib, "ParentsReset", "प्रगति मिटाएँ · Reset", 360, 84, WHITE, RED, stroke=RED,
                   size=30), x0, 1222, name="btnReset"),
        place(lib.text("सब कुछ इसी डिवाइस पर रहता है · Nothing leaves this device",
                       [0, 0, 300, 84], size=22, colour=MUTED, multiline=True), W - x0 - 300,
              1222),
        place(confirm, name="mcConfirm", visible=False),
    ]
    lib.add("ParentsPage", {"kind": "clip", "class": "ParentsPage", "children": children})
    # Its door: a white pill in the contents' teal heading bar.
    bar_door = pill(lib, "ParentsBarDoor", "बड़ों के लिए", 250, 76, WHITE, TEAL, size=30,
                    radius=24)
    ctx.on_page(1, place(bar_door, 376, 12, name="btnParents"))
    # And on the title: the same pill, outlined on the cream, in its top corner.
    title_door = pill(lib, "ParentsTitleDoor", "बड़ों के लिए", 250, 76, WHITE, TEAL, stroke=TEAL,
                      size=30, radius=24)
    ctx.title_children.append(place(title_door, W - 24 - 250, 24, name="btnParents"))


def contribute(ctx):
    parents_page(ctx)
