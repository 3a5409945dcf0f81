#!/usr/bin/env python3
"""The letters' stroke data for tracing, made once at build time.

    strokes.py --font BOOK_FONT --strokes content/strokes --out strokes.json
               [--sheet PNG [--letters 2,5,24]]

Each letter's outline is taken from the book's face with fontTools, filled by
cairo and thinned to its centre lines by scikit-image (skeletonize). The
hand-written file of each letter (content/strokes/NN.json, NN from 01 to 30 in
the primer's order) gives what the skeleton cannot: the order of the strokes,
where each starts and which way it runs, and the dots, which are tapped:

    {"letter": "ب", "strokes": [[[x, y], [x, y], ...], ...], "dots": [[x, y], ...]}

Points are in letter units (ten font units each), measured from the top-left
corner of the letter's ink, y downwards. A stroke's
points are its start, any points it passes on its way (a loop needs them to
say which way round it goes) and its end; the build follows the skeleton from
each point to the next, so a stroke is the skeleton's own centre line.

The check fails, naming the file and the field, when a letter has no file or
a file is malformed, when a stroke's point lies off the skeleton or the
skeleton does not lead from it to the next point (the stroke strays), when a
part of the letter's skeleton is covered by no stroke and no dot (the data
misses part of it), and when a dot is not on a part of its own.

The output gives every letter its ink box and the box of its outline's points
(font units; the text engine measures a glyph by the second) and its strokes
as polylines in letter units; the content build places them over the letter.
All 30 letters take about a second and a half, so nothing is cached.
"""

import argparse
import heapq
import json
import math
import os
import sys

LETTER_COUNT = 30
UNIT = 10.0  # font units in a letter unit
PX = 0.3  # raster pixels per font unit
PAD = 6  # pixels around the ink
STRAY = 3.5  # letter units a stroke's point may lie from the skeleton
SPUR = 5  # letter units: a shorter untraced run is a spur of the thinning
SIMPLIFY = 0.6  # letter units a polyline may depart from the skeleton path


def fail(message):
    print(f"strokes: {message}", file=sys.stderr)
    sys.exit(1)


def ensure_modules():
    """numpy, scikit-image, fontTools and cairo come from Debian's Python."""
    try:
        import cairo  # noqa: F401
        import fontTools  # noqa: F401
        import skimage  # noqa: F401
    except ImportError as e:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system, *sys.argv])
        fail(f"{e.name} is missing (run scripts/deps: python3-skimage, python3-fonttools, "
             "python3-cairo)")


# ---- the letter's skeleton

class Skeleton:
    """A letter's ink, its centre lines and the ink's parts, in raster pixels."""

    def __init__(self, font, char):
        import cairo
        import numpy as np
        from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen
        from fontTools.pens.cairoPen import CairoPen
        from skimage.measure import label
        from skimage.morphology import skeletonize
        from scipy.ndimage import distance_transform_edt

        glyphs = font.getGlyphSet()
        name = font.getBestCmap().get(ord(char))
        if name is None:
            raise ValueError(f"the book's face has no glyph for {char!r}")
        bounds = BoundsPen(glyphs)
        glyphs[name].draw(bounds)
        self.box = bounds.bounds  # xMin, yMin, xMax, yMax in font units
        # The box of the outline's points, curves' control points too: what
        # the text engine reports as the glyph's ink, and so where it is placed.
        control = ControlBoundsPen(glyphs)
        glyphs[name].draw(control)
        self.control_box = control.bounds
        x0, y0, x1, y1 = self.box
        w = int(math.ceil((x1 - x0) * PX)) + 2 * PAD
        h = int(math.ceil((y1 - y0) * PX)) + 2 * PAD
        surface = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
        cr = cairo.Context(surface)
        cr.translate(PAD, PAD)
        cr.scale(PX, -PX)
        cr.translate(-x0, -y1)
        glyphs[name].draw(CairoPen(glyphs, cr))
        cr.fill()
        surface.flush()
        stride = surface.get_stride()
        data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(h, stride)[:, :w]
        self.ink = data >= 128
        self.parts = label(self.ink, connectivity=2)
        self.skel = skeletonize(self.ink)
        self.depth = distance_transform_edt(self.ink)  # pixels to the nearest edge
        ys, xs = np.nonzero(self.skel)
        self.pixels = list(zip(xs.tolist(), ys.tolist()))
        self.pixel_set = set(self.pixels)

    # letter units <-> pixels
    def to_px(self, p):
        return (p[0] * UNIT * PX + PAD, p[1] * UNIT * PX + PAD)

    def to_units(self, p):
        return ((p[0] - PAD) / (UNIT * PX), (p[1] - PAD) / (UNIT * PX))

    def nearest(self, p):
        """The skeleton pixel nearest a point in letter units, and its distance in units."""
        px, py = self.to_px(p)
        best = min(self.pixels, key=lambda q: (q[0] - px) ** 2 + (q[1] - py) ** 2)
        d = math.hypot(best[0] - px, best[1] - py) / (UNIT * PX)
        return best, d

    def part_of(self, p):
        """The ink part (1..) under a point in letter units, 0 when none."""
        px, py = (int(round(v)) for v in self.to_px(p))
        if 0 <= py < self.parts.shape[0] and 0 <= px < self.parts.shape[1]:
            return int(self.parts[py, px])
        return 0

    def route(self, a, b):
        """The shortest way along the skeleton from pixel a to pixel b, or None."""
        dist = {a: 0.0}
        prev = {}
        todo = [(0.0, a)]
        while todo:
            d, p = heapq.heappop(todo)
            if p == b:
                break
            if d > dist[p]:
                continue
            x, y = p
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (x + dx, y + dy)
                    if q == p or q not in self.pixel_set:
                        continue
                    nd = d + (1.4142 if dx and dy else 1.0)
                    if nd < dist.get(q, math.inf):
                        dist[q] = nd
                        prev[q] = p
                        heapq.heappush(todo, (nd, q))
        if b not in dist:
            return None
        path = [b]
        while path[-1] != a:
            path.append(prev[path[-1]])
        return path[::-1]


def simplify(points, tolerance):
    """Ramer-Douglas-Peucker: the fewest points that keep within `tolerance`."""
    if len(points) < 3:
        return list(points)
    (ax, ay), (bx, by) = points[0], points[-1]
    length = math.hypot(bx - ax, by - ay)
    worst, at = -1.0, 0
    for i in range(1, len(points) - 1):
        px, py = points[i]
        if length == 0:
            d = math.hypot(px - ax, py - ay)
        else:
            d = abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / length
        if d > worst:
            worst, at = d, i
    if worst <= tolerance:
        return [points[0], points[-1]]
    return simplify(points[:at + 1], tolerance)[:-1] + simplify(points[at:], tolerance)


# ---- the hand-written data

def point_of(v, where, problems):
    if (isinstance(v, list) and len(v) == 2
            and all(isinstance(c, (int, float)) and not isinstance(c, bool) and math.isfinite(c)
                    for c in v)):
        return (float(v[0]), float(v[1]))
    problems.append(f"{where}: expected a point [x, y] of two numbers")
    return None


def read_letter(path, shown, k, expected_char, problems):
    try:
        with open(path, encoding="utf-8") as f:
            src = json.load(f)
    except FileNotFoundError:
        problems.append(f"{shown}: missing: letter {k} ({expected_char}) has no stroke data")
        return None
    except (OSError, ValueError) as e:
        problems.append(f"{shown}: not readable JSON: {e}")
        return None
    if not isinstance(src, dict):
        problems.append(f"{shown}: expected an object")
        return None
    unknown = set(src) - {"letter", "strokes", "dots", "about"}
    for key in sorted(unknown):
        problems.append(f"{shown}: field '{key}': not a field of stroke data")
    if src.get("letter") != expected_char:
        problems.append(f"{shown}: field 'letter': is {src.get('letter')!r}, letter {k} of the "
                        f"primer is {expected_char!r}")
        return None
    strokes = src.get("strokes")
    if not isinstance(strokes, list) or not strokes:
        problems.append(f"{shown}: field 'strokes': expected a list of one or more strokes")
        return None
    out = {"strokes": [], "dots": []}
    for i, s in enumerate(strokes):
        where = f"{shown}: field 'strokes[{i}]'"
        if not isinstance(s, list) or len(s) < 2:
            problems.append(f"{where}: expected a list of two or more points")
            return None
        pts = [point_of(v, f"{shown}: field 'strokes[{i}][{j}]'", problems)
               for j, v in enumerate(s)]
        if None in pts:
            return None
        out["strokes"].append(pts)
    dots = src.get("dots", [])
    if not isinstance(dots, list):
        problems.append(f"{shown}: field 'dots': expected a list of points")
        return None
    for i, v in enumerate(dots):
        p = point_of(v, f"{shown}: field 'dots[{i}]'", problems)
        if p is None:
            return None
        out["dots"].append(p)
    return out


def trace_letter(sk, data, shown, problems):
    """Follows each stroke along the skeleton; checks strays, misses and dots."""
    import numpy as np

    routed = []  # per stroke: skeleton pixels in order
    stroke_parts = set()
    for i, pts in enumerate(data["strokes"]):
        where = f"{shown}: field 'strokes[{i}]'"
        snapped = []
        for j, p in enumerate(pts):
            q, d = sk.nearest(p)
            if d > STRAY:
                problems.append(f"{where[:-1]}[{j}]': strays from the skeleton: the point "
                                f"[{p[0]:g}, {p[1]:g}] is {d:.1f} letter units from the "
                                f"letter's centre line (at most {STRAY:g})")
                return None
            snapped.append(q)
        path = [snapped[0]]
        for j in range(1, len(snapped)):
            leg = sk.route(snapped[j - 1], snapped[j])
            if leg is None:
                problems.append(f"{where[:-1]}[{j}]': strays from the skeleton: no line of the "
                                f"letter leads there from point {j - 1}")
                return None
            path.extend(leg[1:])
        if len(path) < 2:
            problems.append(f"{where}: its points all fall on one spot of the skeleton")
            return None
        routed.append(path)
        stroke_parts.add(int(sk.parts[snapped[0][1], snapped[0][0]]))

    dot_parts = {}
    for i, p in enumerate(data["dots"]):
        part = sk.part_of(p)
        where = f"{shown}: field 'dots[{i}]'"
        if part == 0:
            problems.append(f"{where}: [{p[0]:g}, {p[1]:g}] is not on the letter's ink")
            return None
        if part in stroke_parts:
            problems.append(f"{where}: [{p[0]:g}, {p[1]:g}] lies on a part a stroke traces, "
                            "not on a dot of its own")
            return None
        # Dots the face draws touching (the two of ت) are one part, tapped
        # once for each dot.
        dot_parts.setdefault(part, []).append(i)

    # Every skeleton pixel of a traced part lies near a stroke: within the
    # ink's half width there (the short spurs thinning leaves at the ends of
    # thick strokes reach no farther) and two pixels.
    covered = np.zeros(sk.skel.shape, dtype=bool)
    for path in routed:
        for x, y in path:
            covered[y, x] = True
    from scipy.ndimage import distance_transform_edt
    away = distance_transform_edt(~covered)
    missed = np.zeros(sk.skel.shape, dtype=bool)
    for x, y in sk.pixels:
        part = int(sk.parts[y, x])
        if part in dot_parts:
            continue
        reach = 1.6 * sk.depth[y, x] + 2
        if part not in stroke_parts or away[y, x] > reach:
            missed[y, x] = True
    # A short run left over is a spur of the thinning at a serif, not a line
    # of the letter.
    from skimage.measure import label
    runs = label(missed, connectivity=2)
    sizes = np.bincount(runs.ravel())[1:]
    if len(sizes) and sizes.max() > SPUR * UNIT * PX:
        run = int(sizes.argmax()) + 1
        ys, xs = np.nonzero(runs == run)
        mid = len(xs) // 2
        ux, uy = sk.to_units((xs[mid], ys[mid]))
        problems.append(f"{shown}: misses part of the letter: a line of {sizes.max()} skeleton "
                        f"pixels near [{ux:.0f}, {uy:.0f}] is traced by no stroke and is no dot")
        return None

    strokes = []
    for path in routed:
        units = [sk.to_units(p) for p in path]
        strokes.append([[round(x, 1), round(y, 1)] for x, y in simplify(units, SIMPLIFY)])
    dots = []
    for p in data["dots"]:
        part = sk.part_of(p)
        if len(dot_parts[part]) > 1:
            dots.append([round(p[0], 1), round(p[1], 1)])
            continue
        # a dot of its own: its centre, so a tap aims at its ink
        ys, xs = np.nonzero(sk.parts == part)
        ux, uy = sk.to_units((float(xs.mean()), float(ys.mean())))
        dots.append([round(ux, 1), round(uy, 1)])
    return {"strokes": strokes, "dots": dots}


def letters_of(src_dir):
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content")
    sys.path.insert(0, here)
    import practice  # the primer's letters, in order
    return [ar for ar, _ in practice.LETTERS]


def build(font_path, src_dir, only=None):
    """(result, skeletons, problems) for every letter, or the ones in `only`."""
    from fontTools.ttLib import TTFont
    font = TTFont(font_path)
    letters = letters_of(src_dir)
    problems, result, skeletons = [], {"unitsPerLetterUnit": UNIT, "letters": []}, {}
    for k, char in enumerate(letters, start=1):
        if only and k not in only:
            continue
        fn = f"{k:02d}.json"
        shown = f"content/strokes/{fn}"
        data = read_letter(os.path.join(src_dir, fn), shown, k, char, problems)
        if data is None:
            continue
        try:
            sk = Skeleton(font, char)
        except ValueError as e:
            problems.append(f"{shown}: {e}")
            continue
        skeletons[k] = (sk, data)
        traced = trace_letter(sk, data, shown, problems)
        if traced is None:
            continue
        x0, y0, x1, y1 = sk.box
        result["letters"].append({"number": k, "letter": char,
                                  "box": [x0, y0, x1, y1],
                                  "controlBox": list(sk.control_box), **traced})
    extra = sorted(f for f in os.listdir(src_dir)
                   if f.endswith(".json") and f not in {f"{k:02d}.json"
                                                        for k in range(1, len(letters) + 1)})
    for f in extra:
        problems.append(f"content/strokes/{f}: not a letter's file (01.json to "
                        f"{len(letters):02d}.json)")
    return result, skeletons, problems


def sheet(skeletons, result, path):
    """A picture of letters' ink, skeleton, strokes (numbered, with their
    start and direction) and dots, side by side."""
    import cairo
    traced = {l["number"]: l for l in result["letters"]}
    cells = sorted(skeletons)
    scale = 2.0
    sizes = [(sk.ink.shape[1] * scale, sk.ink.shape[0] * scale) for sk, _ in
             (skeletons[k] for k in cells)]
    cw = max(w for w, _ in sizes) + 40
    ch = max(h for _, h in sizes) + 70
    cols = min(len(cells), 3)
    rows = math.ceil(len(cells) / cols)
    legend = 40
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, int(cw * cols), int(ch * rows) + legend)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 0.973, 0.906)
    cr.paint()
    colours = [(0.06, 0.46, 0.43), (0.75, 0.15, 0.18), (0.15, 0.39, 0.92), (0.49, 0.23, 0.93)]
    for i, k in enumerate(cells):
        sk, _ = skeletons[k]
        ox, oy = (i % cols) * cw + 20, (i // cols) * ch + 50
        cr.save()
        cr.translate(ox, oy)
        cr.scale(scale, scale)
        h, w = sk.ink.shape
        for y in range(h):
            for x in range(w):
                if sk.skel[y, x]:
                    cr.set_source_rgb(0.2, 0.2, 0.2)
                elif sk.ink[y, x]:
                    cr.set_source_rgb(0.86, 0.84, 0.80)
                else:
                    continue
                cr.rectangle(x, y, 1, 1)
                cr.fill()
        letter = traced.get(k)
        if letter:
            for si, stroke in enumerate(letter["strokes"]):
                r, g, b = colours[si % len(colours)]
                cr.set_source_rgba(r, g, b, 0.75)
                cr.set_line_width(1.6)
                pts = [sk.to_px(p) for p in stroke]
                cr.move_to(*pts[0])
                for p in pts[1:]:
                    cr.line_to(*p)
                cr.stroke()
                # an arrow head at the end, the start a green dot with the number
                (ax, ay), (bx, by) = pts[-2], pts[-1]
                a = math.atan2(by - ay, bx - ax)
                cr.move_to(bx, by)
                cr.line_to(bx - 9 * math.cos(a - 0.5), by - 9 * math.sin(a - 0.5))
                cr.line_to(bx - 9 * math.cos(a + 0.5), by - 9 * math.sin(a + 0.5))
                cr.close_path()
                cr.fill()
                cr.set_source_rgb(0.09, 0.64, 0.29)
                cr.arc(pts[0][0], pts[0][1], 6, 0, 2 * math.pi)
                cr.fill()
                cr.set_source_rgb(1, 1, 1)
                cr.set_font_size(9)
                cr.move_to(pts[0][0] - 3, pts[0][1] + 3)
                cr.show_text(str(si + 1))
            for d in letter["dots"]:
                x, y = sk.to_px(d)
                cr.set_source_rgb(0.96, 0.62, 0.04)
                cr.arc(x, y, 5, 0, 2 * math.pi)
                cr.fill()
        cr.restore()
        cr.set_source_rgb(0.12, 0.16, 0.22)
        cr.set_font_size(22)
        cr.move_to(ox, oy - 18)
        cr.show_text(f"{k:02d}" + ("" if letter else "  (fails its check)"))
        # a letter-unit grid, every 10 units, to write data against
        cr.set_source_rgba(0.15, 0.39, 0.92, 0.25)
        cr.set_line_width(0.5)
        step = 10 * UNIT * PX * scale
        x = ox + PAD * scale
        while x < ox + sk.ink.shape[1] * scale:
            cr.move_to(x, oy)
            cr.line_to(x, oy + sk.ink.shape[0] * scale)
            x += step
        y = oy + PAD * scale
        while y < oy + sk.ink.shape[0] * scale:
            cr.move_to(ox, y)
            cr.line_to(ox + sk.ink.shape[1] * scale, y)
            y += step
        cr.stroke()
    cr.set_source_rgb(0.29, 0.33, 0.39)
    cr.set_font_size(16)
    cr.move_to(20, ch * rows + legend / 2 + 5)
    cr.show_text("grey: the ink   black: its skeleton   colours: the strokes in order, "
                 "from the numbered green start to the arrow   orange: dots")
    tmp = path + ".part"
    surface.write_to_png(tmp)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--font", required=True)
    ap.add_argument("--strokes", required=True, help="the folder of the letters' files")
    ap.add_argument("--out", help="the joined stroke data (JSON)")
    ap.add_argument("--sheet", help="also draw the letters' data over their skeletons (PNG)")
    ap.add_argument("--letters", help="the sheet's letters, e.g. 2,5,24 (default all)")
    args = ap.parse_args()
    ensure_modules()
    if not os.path.isdir(args.strokes):
        fail(f"{args.strokes}: not a folder")
    only = None
    if args.letters:
        try:
            only = {int(v) for v in args.letters.split(",")}
        except ValueError:
            fail(f"--letters: expected numbers parted by commas, not {args.letters!r}")

    result, skeletons, problems = build(args.font, args.strokes, only if args.sheet else None)
    if args.sheet:
        sheet(skeletons, result, args.sheet)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    blob = json.dumps(result, ensure_ascii=False, separators=(",", ":")).encode()
    if args.out:
        write(args.out, blob)
    return 0


def write(path, blob):
    """Written under a name of its own and renamed into place."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = f"{path}.{os.getpid()}.part"
    with open(tmp, "wb") as f:
        f.write(blob)
    os.replace(tmp, path)


if __name__ == "__main__":
    sys.exit(main())
