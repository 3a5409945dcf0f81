"""Reading along: the play control at the start of every row of tiles, and
the slow voice of every segment, intro and heading.

A row control is a clip of class RowPlay placed in its page's pad, at the
right end of its row, where an Arabic line begins. Its data names the
recitation clip its set drives and the row's segment labels in reading
order; the app reads the row on that clip.

A slow voice is a sound named after its voice with "_slow" added. It lasts
a third longer than its voice (three quarters of the speed) with the pitch
kept: espeak-ng speaks a synthesized item at a lower rate, and sox's tempo
effect stretches a teacher's recording, or a synthesized voice that espeak-ng
could not slow enough, to that length. Each is fitted to the room its
segment gives: where the slow voice would run past the segment's end frame
it is made shorter (never shorter than its voice) until it ends in time, so
the end actions fall where they do at the normal speed.
"""

import hashlib
import math
import os
import shutil
import subprocess
import tempfile
import wave

from _levels import keep_level

SLOW = 0.75              # the speed of the slow voices
ROW_CONTROL = 88         # the row control's side
ROW_GAP = 12             # between the control and its row's first tile
SLOW_TAIL_SEC = 0.2      # at least this much silence after a slow voice


def lane(settings):
    """The width kept at the right of the tiles for the row controls."""
    return ROW_CONTROL + ROW_GAP if settings.get("rowControls", True) else 0


def rows_of_rects(rects):
    """Item indices grouped into rows (items sharing a top), in reading order."""
    rows = {}
    for k, (_, y, _, _) in enumerate(rects):
        rows.setdefault(round(y, 1), []).append(k)
    return [rows[y] for y in sorted(rows)]


def row_controls(lib, place, page, set_index, rects, target, right, indicator=None,
                 network=True, groups=None):
    """Placements of the play controls of one set's rows, in its pad: one for
    each line of tiles, or for each of the given groups of items (a row
    wrapped onto two lines is read as one)."""
    out = []
    for r, row in enumerate(groups or rows_of_rects(rects)):
        top = min(rects[k][1] for k in row)
        height = max(rects[k][1] + rects[k][3] for k in row) - top
        data = {"target": target, "labels": " ".join(f"_{k + 1}" for k in row),
                "label": "यह पंक्ति पढ़ें"}
        if indicator:
            data["indicator"] = indicator
        if not network:
            data["network"] = "no"
        sym = f"p{page}_row{set_index + 1}_{r + 1}"
        lib.add(sym, {"kind": "clip", "class": "RowPlay", "button": True, "frames": 2,
                      "hit": [0, 0, ROW_CONTROL, ROW_CONTROL], "data": data,
                      "children": [place("art_row_play", **{"from": 1, "to": 2}),
                                   place(reading_ring(lib), **{"from": 2, "to": 2})]})
        out.append(place(sym, right - ROW_CONTROL, round(top + (height - ROW_CONTROL) / 2, 1),
                         name=f"btnRow{set_index + 1}_{r + 1}"))
    return out


def reading_ring(lib):
    """The ring round a row control while its row is read, in the colour of
    the ring round the item being read."""
    name = "RowReadingRing"
    if name not in lib.symbols:
        m = 5
        lib.add(name, {"kind": "clip", "children": [{"symbol": lib.shape(
            [-m, -m, ROW_CONTROL + 2 * m, ROW_CONTROL + 2 * m], stroke="#F59E0B",
            shape="roundrect", radius=26, stroke_width=6), "x": 0, "y": 0}]})
    return name


# ---- slow voices

def _run(args, what, error):
    r = subprocess.run(args, capture_output=True)
    if r.returncode != 0:
        raise error(f"{what} failed: {r.stderr.decode(errors='replace')[:200]}")


def _length_ms(path):
    with wave.open(path, "rb") as w:
        return 1000.0 * w.getnframes() / w.getframerate()


def make_slow_voice(ctx, key, text, voice, rate, normal_ms, room_ms, recording, error,
                    level=None, level_id="", usable=None, relevelled="", defer=None):
    """The slow voice of segment `key` as an Opus file under voices/; returns
    (file, ms). It lasts the normal voice's normal_ms over SLOW, or room_ms
    where that is less, and never less than normal_ms. `rate` is the espeak-ng
    rate of the voice at its own speed; `recording` the teacher's recording or
    None; `level(wav, key)`, when given, levels the voice as the normal ones
    are and returns its loudness (level_id names that levelling in the cache
    key); a cached voice `usable(path)` refuses is made again under a name
    with `relevelled` added. A voice not in the cache is left to
    `defer(path, fn)` when it is given, which answers for it."""
    out_dir = os.path.join(ctx.out, "voices")
    cache_dir = getattr(ctx, "voice_cache", None) or out_dir
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(cache_dir, exist_ok=True)
    target_ms = max(normal_ms, min(normal_ms / SLOW, room_ms))
    if recording:
        with open(recording, "rb") as f:
            source = hashlib.sha1(f.read()).hexdigest()
    else:
        source = f"{voice}|{rate}|{text}"
    # "|R": made with sox's fixed dither seed; the voices made before it
    # differed from build to build, and are made again once.
    source_id = f"slow|{round(target_ms)}|{source}|{level_id}|R"
    digest = hashlib.sha1(source_id.encode()).hexdigest()[:12]
    fn = f"{key}_slow_{digest}.opus"
    path = os.path.join(cache_dir, fn)
    meta = path + ".ms"
    if usable and os.path.exists(path) and os.path.exists(meta) and not usable(path):
        digest = hashlib.sha1((source_id + relevelled).encode()).hexdigest()[:12]
        fn = f"{key}_slow_{digest}.opus"
        path = os.path.join(cache_dir, fn)
        meta = path + ".ms"
    if defer and not (os.path.exists(path) and os.path.exists(meta)):
        return defer(path, fn)
    if not (os.path.exists(path) and os.path.exists(meta)):
        # Scratch files of their own, renamed into place when whole: builds of
        # several folders may make the same voice at once.
        def scratch(suffix):
            handle, name = tempfile.mkstemp(prefix=f".{fn}.", suffix=suffix, dir=cache_dir)
            os.close(handle)
            os.chmod(name, 0o644)
            return name
        raw, trimmed, fitted, encoded, timing = (
            scratch(s) for s in (".raw.wav", ".trim.wav", ".fit.wav", ".opus", ".ms"))
        try:
            if recording:
                # 16-bit samples whatever the recording holds (a float WAV too)
                _run(["sox", "-R", recording, "-r", "48000", "-c", "1", "-b", "16", "-e",
                      "signed-integer", raw], f"reading {recording}", error)
            else:
                # espeak-ng speaks no slower than 80 words a minute; the stretch
                # below makes up the rest
                _run(["espeak-ng", "-v", voice, "-s", str(max(80, round(rate * SLOW))), "-w", raw,
                      "--", text], f"espeak-ng speaking {text!r} slowly", error)
            _run(["sox", raw, trimmed, "silence", "1", "0.02", "0.2%", "reverse",
                  "silence", "1", "0.02", "0.2%", "reverse", "pad", "0.02", "0.05"],
                 f"trimming the slow voice of {key}", error)
            ms = _length_ms(trimmed)
            if abs(ms / target_ms - 1) > 0.02:
                # sox's tempo keeps the pitch while it changes the speed
                # -R: dithered with sox's fixed seed, so the same sources and tools
                # give the same file on every build
                _run(["sox", "-R", trimmed, fitted, "tempo", "-s", f"{ms / target_ms:.4f}"],
                     f"fitting the slow voice of {key}", error)
            else:
                shutil.copyfile(trimmed, fitted)
            lufs = level(fitted, key + "_slow") if level else None
            ms = _length_ms(fitted)
            serial = str(int(digest[:7], 16))
            _run(["opusenc", "--quiet", "--serial", serial, "--bitrate", "24", fitted, encoded],
                 f"encoding the slow voice of {key}", error)
            with open(timing, "w") as f:
                f.write(f"{ms:.1f}\n")
            os.replace(encoded, path)
            if lufs is not None:
                keep_level(path, lufs)
            os.replace(timing, meta)
        finally:
            for name in (raw, trimmed, fitted, encoded, timing):
                if os.path.exists(name):
                    os.remove(name)
    with open(meta) as f:
        ms = float(f.read().strip())
    return copy_to_build(path, cache_dir, out_dir, fn), ms


def copy_to_build(path, cache_dir, out_dir, fn):
    """Copies the voice `fn` made in the shared cache into the build's voices/
    (under a name of its own first, so a reader sees a whole file or none);
    returns its path in the library."""
    target = os.path.join(out_dir, fn)
    if cache_dir != out_dir and not os.path.exists(target):
        handle, copy = tempfile.mkstemp(prefix=f".{fn}.", suffix=".opus", dir=out_dir)
        os.close(handle)
        os.chmod(copy, 0o644)
        try:
            shutil.copyfile(path, copy)
            os.replace(copy, target)
        finally:
            if os.path.exists(copy):
                os.remove(copy)
    return "voices/" + fn


def room_ms(frames, fps):
    """The longest slow voice a span of `frames` frames holds, its tail kept."""
    return max(0.0, frames * 1000.0 / fps - SLOW_TAIL_SEC * 1000.0)


def slow_frames(ms, fps):
    return math.ceil(ms / 1000 * fps)
