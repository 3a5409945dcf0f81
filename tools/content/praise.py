"""Praise: a few short Hindi praise voices and a gold star burst, played
together when a child succeeds (a finished game, quiz or page).

Symbols:
  v_praise_N    the praise voices, spoken by espeak-ng's Hindi voice
  PraiseBurst   stars flying out of a point and fading; its class removes it
                at its last frame, so a burst never outlives its picture
  PageStar      a page's star on its chapter's row of the contents: frame 1
                a grey outline, frame 2 the gold star once the page earned it
"""

import math
import os

W = 750
GOLD = "#F59E0B"

# What the app says, in turn by chance; each is short enough not to hold the
# child up.
PRAISES = ["शाबाश!", "बहुत अच्छे!"]
BURST_FRAMES = 54  # 0.9 s at 60 frames a second

STAR_SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 4 L62 36 L96 38 L69 59 L79 93 L50 73 L21 93 L31 59 L4 38 L38 36 Z" fill="{GOLD}"
 stroke="#FFF" stroke-width="5" stroke-linejoin="round"/>
</svg>
"""


# A star not earned yet: the same star, grey.
STAR_OFF_SVG = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<path d="M50 4 L62 36 L96 38 L69 59 L79 93 L50 73 L21 93 L31 59 L4 38 L38 36 Z" fill="#E5E7EB"
 stroke="#9CA3AF" stroke-width="5" stroke-linejoin="round"/>
</svg>
"""
PAGE_STAR = 40  # units across, on a row of the contents


def place(symbol, x=0, y=0, name=None, **props):
    p = {"symbol": symbol, "x": x, "y": y}
    if name:
        p["name"] = name
    p.update(props)
    return p


def star_art(ctx, stem="praise_star", svg=STAR_SVG):
    """A star, drawn centred on its origin, 100 units across."""
    art_dir = os.path.join(ctx.out, "art")
    os.makedirs(art_dir, exist_ok=True)
    with open(os.path.join(art_dir, f"{stem}.svg"), "w", encoding="utf-8") as f:
        f.write(svg)
    return ctx.lib.add(f"art_{stem}", {"kind": "art", "svg": f"art/{stem}.svg",
                                       "box": [-50, -50, 100, 100]})


def page_star(ctx, star):
    """A page's star in the contents, its origin at its centre."""
    off = star_art(ctx, "praise_star_off", STAR_OFF_SVG)
    s = PAGE_STAR / 100
    ctx.lib.add("PageStar", {"kind": "clip", "class": "StopClip", "frames": 2,
                             "data": {"stops": "1,2"}, "children": [
                                 place(off, 0, 0, scale=s, **{"from": 1, "to": 1}),
                                 place(star, 0, 0, scale=s, **{"from": 2, "to": 2})]})


def burst(ctx, star):
    """Eight stars fly out from the origin and fade; a big one swells over them."""
    kids = []
    n = 8
    for i in range(n):
        a = 2 * math.pi * i / n - math.pi / 2
        r = 150 + 30 * (i % 2)
        kids.append(place(star, 0, 0, **{"from": 1, "to": BURST_FRAMES, "keys": [
            {"frame": 1, "x": 0, "y": 0, "scale": 0.2, "alpha": 1, "rotation": 0},
            {"frame": 30, "x": round(r * math.cos(a), 1), "y": round(r * math.sin(a), 1),
             "scale": 0.6, "rotation": 120},
            {"frame": BURST_FRAMES, "alpha": 0}]}))
    kids.append(place(star, 0, 0, **{"from": 1, "to": BURST_FRAMES, "keys": [
        {"frame": 1, "scale": 0.3, "alpha": 1}, {"frame": 14, "scale": 1.5},
        {"frame": 36, "scale": 1.3, "alpha": 1}, {"frame": BURST_FRAMES, "alpha": 0}]}))
    ctx.lib.add("PraiseBurst", {"kind": "clip", "class": "PraiseBurst", "frames": BURST_FRAMES,
                                "children": kids})


def contribute(ctx):
    settings = getattr(ctx, "settings", None) or {}
    if not settings.get("practice_praise", True):
        return
    from lessons import make_voice

    for k, text in enumerate(PRAISES, start=1):
        f, ms = make_voice(ctx, f"praise_{k}", text, "hi", names=(f"praise/{k:02d}",))
        ctx.lib.add(f"v_praise_{k}", {"kind": "sound", "file": f, "duration": round(ms)})
    star = star_art(ctx)
    burst(ctx, star)
    page_star(ctx, star)
