"""Contrast between two colours as the web's accessibility rules define it:
(L1 + 0.05) / (L2 + 0.05) of their relative luminances. Icons need 3:1 with
what they sit on, text 4.5:1."""

ICON_MINIMUM = 3.0


def parse(colour):
    """"#RGB", "#RRGGBB" (a trailing alpha pair is ignored) or "white"/"black"."""
    named = {"white": "#FFFFFF", "black": "#000000"}
    c = named.get(colour.lower(), colour).lstrip("#")
    if len(c) == 3:
        c = "".join(ch * 2 for ch in c)
    if len(c) not in (6, 8):
        raise ValueError(f"not a colour: {colour}")
    return tuple(int(c[i:i + 2], 16) / 255 for i in (0, 2, 4))


def luminance(colour):
    def channel(v):
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in parse(colour))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
