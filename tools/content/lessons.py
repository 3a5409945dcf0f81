"""Lesson pages: from each page's source (content/lessons/pNN.json) this
makes the page pad with its buttons btnN, the recitation clips with their
segment labels, end frames, voices and highlights, and the page's controls.
Clips that stand on no page (content/lessons/reader_*.json) go on the reader;
a clip whose items an activity draws (content/lessons/clip_*.json: "clip",
"page", "name", "items") goes on its page alone.

A page source:
{
  "page": 12,                      book frame, a lesson page of the chapter plan
  "pad": "m1312",                  the pad's behaviour class (null: a page of text only)
  "sets": [                        one per button set of the pad, in order
    {"clip": "zabar_snd",          the recitation clip this set drives
     "end": "silent",              a clip the catalogue does not list: its end actions
                                   (plain, silent or silent-stop-last)
     "title": "...",               optional Hindi line above the set
     "kind": "syllable",           letter | syllable | word | phrase
     "rows": [3, 3, 2],            optional: how many items stand in each row, in order
                                   (a letter family, or one letter's forms, to a row)
     "recited": false,             optional: lines of a recited verse, each read to its pause
     "items": [{"ar": "بَ", "hi": "ब", "say": "بَ", "voice": "ar",
                "rate": 140}]}            optional: espeak-ng's words a minute for this item
                                   (a short syllable said briskly where its segment is short)
  ],
  "intro": {"hindi": "..."},       text of the pad's intro sound, if its class has one
  "heading": {"clip": "mcHeadSnd5", "hindi": "..."},   a heading read when tapped
  "controls": [{"name": "btn_takhtino11", "hindi": "...", "ar": "..."}],
  "notes": ["..."],                Hindi text blocks for explanation pages
  "show": {"title": "...", "kind": "word", "items": [...]}   examples shown large and
                                   still, on a page that has no recording of them
                                   ("voiced": true: a tap reads each once)
  "check": {"title": "...", "kind": "syllable", "items": [...]}   read, then check: tiles
                                   whose caption is hidden until a tap reads the item
                                   once and shows it (with the hidden-captions setting
                                   off they are shown still, captions and all)
}
Tiles show their Arabic at no less than their kind's size (letter 120,
syllable 96, word 72, phrase 56) and their Hindi at 34; a page whose tiles do
not fit scrolls.
Items are read by espeak-ng: "say" (default: the Arabic) in "voice" (default "ar").
"""

import copy
import difflib
import hashlib
import json
import math
import os
import shutil
import subprocess

import _catalogue as cat
import _levels as levels
import _reading as reading
import _recordings as recs
import _spelling as spelling
import ink_session  # beside the content modules' folder (_spelling puts it on the path)

W = 750
TOP, BOTTOM = 184, 994  # the page area between the chapter line and the help text box (y 994)
MARK_RED = "#C0262D"
RING = "#F59E0B"
TEAL = "#0F766E"
GAP_FRAMES = 1           # frames between a segment's end and the next label
TAIL_SEC = 0.45          # silence after each voice before the end frame
# Letters, their names and syllables are spoken slowly for a young child,
# with a longer breath before the next segment.
SLOW_RATE = {"ar": 85, "hi": 105}
SLOW_TAIL_SEC = 0.7
SLOW_KINDS = ("letter", "syllable")
MIN_SEGMENT_SEC = 1.5    # shortest segment: a child hears a calm pause between repeats
SLOW_AT_LEAST = levels.SLOW_AT_LEAST
ROW_LANE = 0             # kept free at the right of the tiles for the row controls
SLOW_VOICES = True       # each voice also has a slow variant
HIDDEN_CAPTIONS = True   # a page's check tiles hide their captions until tapped
PAGE_VOICES = True       # a show marked "voiced" reads each of its tiles when tapped
SPELLING = True          # syllable and word tiles can be spelled out, letter by letter
SPELL_KINDS = ("syllable", "word")
SPELL_RING = 6           # the stroke of the ring round the letter being named
SPELL_MARGIN = 8         # between that ring and the letter's ink
SPELL_LEAST = 36         # the narrowest ring: a thin letter's is not a line



class ContentError(SystemExit):
    pass


def fail(path, field, msg):
    raise ContentError(f"{path}: field '{field}': {msg}")


# The shape of a source, checked before anything is built from it, so that a
# value of the wrong type is named as such rather than failing deep inside.
# A field maps to a type, a tuple of types, a dict (an object with those
# fields; a leading "!" marks one that must be there) or a one-element list
# (a list of that). A null counts as a missing field.
ITEM_FIELDS = {"!ar": str, "hi": str, "say": str, "voice": str, "rate": int}
PAGE_FIELDS = {
    "page": int, "pad": (str, type(None)),
    "sets": [{"!clip": str, "end": str, "title": str, "kind": str, "recited": bool,
              "rows": [int], "items": [ITEM_FIELDS]}],
    "intro": {"hindi": str},
    "heading": {"clip": str, "hindi": str},
    "controls": [{"name": str, "hindi": str, "ar": str}],
    "notes": [str],
    "show": {"title": str, "kind": str, "rows": [int], "voiced": bool,
             "items": [ITEM_FIELDS]},
    "check": {"title": str, "kind": str, "rows": [int], "items": [ITEM_FIELDS]},
}
CLIP_FIELDS = {"clip": str, "page": int, "name": str, "items": [ITEM_FIELDS]}


def _type_name(t):
    if isinstance(t, dict):
        return "an object"
    if isinstance(t, list):
        return "a list"
    names = {str: "text", int: "a whole number", bool: "true or false", type(None): "null"}
    ts = t if isinstance(t, tuple) else (t,)
    return " or ".join(names.get(x, x.__name__) for x in ts)


def check_fields(path, value, schema, field=""):
    """Fails naming the field whose value has the wrong type, and a field the
    schema does not know, with the nearest known name (a mistyped "caption"
    must not pass as a page without captions)."""
    if isinstance(schema, dict):
        if not isinstance(value, dict):
            fail(path, field or "(document)", "expected an object")
        known = [k.lstrip("!") for k in schema]
        for k in value:
            if k not in known:
                close = difflib.get_close_matches(k, known, n=1, cutoff=0.5)
                fail(path, f"{field}.{k}" if field else k, "unknown field" +
                     (f"; did you mean '{close[0]}'?" if close else
                      "; known: " + ", ".join(known)))
        for k, sub in schema.items():
            required = k.startswith("!")
            k = k.lstrip("!")
            name = f"{field}.{k}" if field else k
            if value.get(k) is not None:
                check_fields(path, value[k], sub, name)
            elif required:
                fail(path, name, "missing")
    elif isinstance(schema, list):
        if not isinstance(value, list):
            fail(path, field, "expected a list")
        for i, v in enumerate(value):
            check_fields(path, v, schema[0], f"{field}[{i}]")
    else:
        ts = schema if isinstance(schema, tuple) else (schema,)
        # True and False are ints to Python, never page numbers here
        if (isinstance(value, bool) and bool not in ts) or not isinstance(value, ts):
            fail(path, field, f"expected {_type_name(schema)}")


def place(symbol, x=0, y=0, name=None, **props):
    p = {"symbol": symbol, "x": x, "y": y}
    if name:
        p["name"] = name
    p.update(props)
    return p


# ---- voices

# Any format sox reads; a recording is named by the page and the item as the
# child sees them (content/recordings/README.md), found and checked by the
# rules scripts/recordings applies (_recordings.py).


def run_tool(args, what):
    # Arguments as a list: no text or path ever reaches a shell.
    r = subprocess.run(args, capture_output=True)
    if r.returncode != 0:
        raise ContentError(f"{what} failed: {r.stderr.decode(errors='replace')[:200]}")


# Every voice is brought to one loudness, so that no letter is heard softer
# than its neighbours: EBU R128 integrated loudness with a true-peak ceiling,
# measured in a first pass and applied as one linear gain in a second.
LOUDNESS = "|loudnorm I=-20 TP=-1.5"
TARGET_LUFS, TRUE_PEAK = levels.TARGET_LUFS, levels.TRUE_PEAK
# Added to the name of a voice made again because the one of its first name
# was levelled off the target.
RELEVELLED = "|relevelled"


def normalise_loudness(wav, key):
    """Brings the voice in wav to TARGET_LUFS in place (ffmpeg's loudnorm, or
    the same gain with a peak limiter where loudnorm would not keep it
    linear); returns its loudness."""
    if shutil.which("ffmpeg") is None:
        raise ContentError("ffmpeg is needed to level the voices; run scripts/deps")
    try:
        return levels.level(wav, key)
    except levels.LevelError as e:
        raise ContentError(str(e))


def cached_voice_usable(path):
    """A voice in the cache heard at the book's loudness. Voices levelled
    before every voice reached the target (loudnorm's dynamic fallback) are
    not: they are made again under a name of their own, so no copy of the
    old file elsewhere (a site's AAC copy) is taken for the new one."""
    try:
        return levels.on_target(levels.level_of(path))
    except levels.LevelError as e:
        raise ContentError(str(e))


def voice_seconds(path):
    """A sound file's length, as sox reads it (any format or bit depth)."""
    r = subprocess.run(["sox", "--i", "-D", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise ContentError(f"{path}: sox cannot read it: {r.stderr.strip()[:200]}")
    return float(r.stdout.strip())


def find_recording(ctx, names):
    """The teacher's recording of the first of `names` (relative to
    content/recordings, without the extension) that exists, or None."""
    for name in names:
        found = recs.find(os.path.join(ctx.src, "recordings"), name)
        if found:
            return found
    return None


def check_recording(path):
    """Refuses a recording that cannot stand for its item, naming the file and
    why, before sox or the levelling meet it and fail on a name of their own."""
    _, why = recs.measure(path)
    if why:
        raise ContentError(f"{path}: {why} (scripts/recordings lists every recording's "
                           "problems)")


def make_voice(ctx, key, text, voice, speed=None, names=()):
    """The voice of one segment or intro as a compact Opus file under voices/;
    returns (file, ms). A teacher's recording content/recordings/KEY.wav (or
    .ogg, .flac) takes the place of the synthesized voice. The silence at
    either end is trimmed so a tap is heard at once. The same sources and the
    same tools give the same files, which are kept between builds."""
    import tempfile

    out_dir = os.path.join(ctx.out, "voices")
    os.makedirs(out_dir, exist_ok=True)
    # Voices are made once into a cache shared by every build folder, then copied.
    cache_dir = getattr(ctx, "voice_cache", None) or out_dir
    os.makedirs(cache_dir, exist_ok=True)
    recording = find_recording(ctx, tuple(names) + (key,))
    if recording:
        check_recording(recording)  # before it is opened: a FIFO would never answer
        with open(recording, "rb") as f:
            source_id = hashlib.sha1(f.read()).hexdigest()
    else:
        source_id = f"{voice}|{speed}|{text}"
    digest = hashlib.sha1((source_id + LOUDNESS).encode()).hexdigest()[:12]
    fn = f"{key}_{digest}.opus"
    path = os.path.join(cache_dir, fn)
    meta = path + ".ms"
    if os.path.exists(path) and os.path.exists(meta) and not cached_voice_usable(path):
        digest = hashlib.sha1((source_id + LOUDNESS + RELEVELLED).encode()).hexdigest()[:12]
        fn = f"{key}_{digest}.opus"
        path = os.path.join(cache_dir, fn)
        meta = path + ".ms"
    plan = getattr(ctx, "voice_plan", None)
    if plan is not None and not (os.path.exists(path) and os.path.exists(meta)):
        # Made in the pool with the other missing voices; the pass goes on
        # with a stand-in length (_voice_pool.py).
        alone = copy.copy(ctx)
        alone.voice_plan = None
        return plan.defer(path, lambda: make_voice(alone, key, text, voice, speed, names), fn)
    if not (os.path.exists(path) and os.path.exists(meta)):
        for tool in ("sox", "opusenc") + (() if recording else ("espeak-ng",)):
            if shutil.which(tool) is None:
                raise ContentError(f"{tool} is needed to make the voices; run scripts/deps")
        # Builds of several folders may make the same voice at once: each works
        # on names of its own and renames the finished files into place, so a
        # reader sees a whole file or none (the files are the same either way).
        def scratch(suffix):
            handle, name = tempfile.mkstemp(prefix=f".{fn}.", suffix=suffix, dir=cache_dir)
            os.close(handle)
            os.chmod(name, 0o644)  # mkstemp's 0600 would reach the installed files
            return name
        raw, trimmed, encoded, timing = (scratch(s) for s in (".raw.wav", ".trim.wav",
                                                               ".opus", ".ms"))
        try:
            if recording:
                run_tool(["sox", "-R", recording, "-b", "16", "-r", "48000", "-c", "1", raw],
                         f"reading {recording}")
            else:
                rate = speed or (110 if voice == "ar" else 140)
                run_tool(["espeak-ng", "-v", voice, "-s", str(rate), "-w", raw, "--", text],
                         f"espeak-ng speaking {text!r}")
            run_tool(["sox", raw, trimmed, "silence", "1", "0.02", "0.2%", "reverse",
                      "silence", "1", "0.02", "0.2%", "reverse", "pad", "0.02", "0.05"],
                     f"trimming the voice of {key}")
            lufs = normalise_loudness(trimmed, key)
            ms = 1000.0 * voice_seconds(trimmed)
            serial = str(int(digest[:7], 16))
            run_tool(["opusenc", "--quiet", "--serial", serial, "--bitrate", "24", trimmed,
                      encoded], f"encoding the voice of {key}")
            with open(timing, "w") as f:
                f.write(f"{ms:.1f}\n")
            # The voice first: its length is only trusted once the voice is there.
            os.replace(encoded, path)
            levels.keep_level(path, lufs)
            os.replace(timing, meta)
        except ContentError as e:
            if recording and not str(e).startswith(recording):
                raise ContentError(f"{recording}: {e}") from None
            raise
        finally:
            for name in (raw, trimmed, encoded, timing):
                if os.path.exists(name):
                    os.remove(name)
    with open(meta) as f:
        ms = float(f.read().strip())
    return reading.copy_to_build(path, cache_dir, out_dir, fn), ms


def item_rate(it, voice, kind):
    """espeak-ng's rate for an item: its own, else slow for letters and
    syllables, else the voice's usual one (None)."""
    return it.get("rate") or (SLOW_RATE.get(voice) if kind in SLOW_KINDS else None)


def recording_names(recordings, k):
    """The recording name of item k of a clip whose items start at
    recordings = (folder, number), as the child counts them; none without."""
    return (f"{recordings[0]}/{recordings[1] + k:02d}",) if recordings else ()


def slow_voice(ctx, key, text, voice, normal_ms, room_ms, speed=None, names=()):
    """The slow variant of the voice make_voice makes for the same arguments
    (normal_ms long), levelled as it is, no longer than room_ms; returns
    (file, ms). It stretches the same teacher's recording make_voice finds."""
    recording = find_recording(ctx, tuple(names) + (key,))
    rate = speed or (110 if voice == "ar" else 140)
    plan = getattr(ctx, "voice_plan", None)

    def defer(path, fn):
        alone = copy.copy(ctx)
        alone.voice_plan = None
        return plan.defer(path, lambda: slow_voice(alone, key, text, voice, normal_ms, room_ms,
                                                   speed, names), fn, slow=True)
    return reading.make_slow_voice(ctx, key, text, voice, rate, normal_ms, room_ms, recording,
                                   ContentError, normalise_loudness, LOUDNESS,
                                   usable=cached_voice_usable, relevelled=RELEVELLED,
                                   defer=defer if plan is not None else None)


# ---- layout
#
# Every lesson tile shows its Arabic at no less than its kind's size and its
# Hindi reading aid at no less than 34 units; a page whose tiles do not fit
# between the chapter line and the help text scrolls instead of shrinking
# them. Texts are placed by their ink, measured with the renderer's own
# fonts and shaping (tools/inkbox.cpp), so a mark above or below a letter
# keeps clear of the tile's edge and of the caption. Without the measuring
# tool (a bare run of the content modules) an estimate made from the base
# letters and their marks stands in.

AR_MARKS = set(range(0x064B, 0x0660)) | {0x0670} | set(range(0x06D6, 0x06EE))
MARKS_BELOW = {0x064D, 0x0650, 0x0655, 0x0656, 0x065F, 0x06E3, 0x06ED}
HAMZA_ABOVE = set("آأؤئٱ")
DESCENDING = set("جحخعغرزوؤمن"
                 "يىئقسشصضےإ")
# advance of a letter standing alone, in em
WIDE_ALONE = {c: 1.12 for c in "صضے"}
WIDE_ALONE.update({c: 0.95 for c in "بتثجحخفسش"
                                    "عغيىئ"})
WIDE_ALONE.update({c: 0.7 for c in "طظكقرزوؤل"
                                   "آأإ"})
# in a joined word: the broad ones, the thin ones, everything else
JOINED_BROAD = set("سشصض")
JOINED_THIN = set("اأإآٱدذرزوؤء")

# Floors: the smallest size of each kind of item on a tile.
KIND_TEXT = {"letter": 120, "syllable": 96, "word": 72, "phrase": 56}
KIND_MAX_COLS = {"letter": 5, "syllable": 5, "word": 4, "phrase": 1}
CAPTION = 34             # the Hindi reading aid under the Arabic
MIN_TARGET = 88          # the smallest tile a child taps
GAP = 12                 # between tiles
SET_GAP = 24             # between sets
ROW_GROUP_GAP = 28       # more between rows of the source that wrap onto two lines
TITLE_H = 58             # a set's title line
INK_MARGIN = 8           # between ink and a tile's edge or its caption
LABEL_ROOM = 4           # between a label's ink and its box's sides
LABEL_LEAST = 28         # the smallest a control's or heading's Arabic label is drawn
SIZE_STEP = 4            # a label drawn smaller, or a hamza larger, changes size by so much
CAPTION_PAD = 6          # below the caption
NOTE_SIZE = 36
HI_LINE = 1.3            # Noto Sans Devanagari's line box, in em
SCROLL_TAIL = 230        # below the last thing on a scrolling page: it clears the bar
HAMZA_PEERS = "ابتثجحخدذرزسشصضطظعغفقكلمنوهيے"  # whose ink a lone hamza's matches, when
                                               # its set has too few letters of its own
HAMZA_MAX_SCALE = 4.0


def base_letters(text):
    return [c for c in text if ord(c) not in AR_MARKS]


def arabic_width_em(text):
    """Estimated ink width of a line of Arabic, in em."""
    words = text.split()
    total = 0.3 * max(0, len(words) - 1)
    for w in words:
        letters = [c for c in base_letters(w) if c != "\u0640"]
        tatweel = len(base_letters(w)) - len(letters)
        if len(letters) <= 1:
            # a letter alone, or one form of it on a joining stroke
            alone = WIDE_ALONE.get(letters[0], 0.5) if letters else 0
            total += max(alone, 0.75) + 0.25 * tatweel if tatweel else alone
            continue
        total += 0.2 + 0.4 * tatweel + sum(
            0.7 if c in JOINED_BROAD else 0.4 if c in JOINED_THIN else 0.5 for c in letters)
    return max(total, 0.3)  # marks alone, or nothing, still take a little room


def arabic_ink_em(text):
    """Estimated (top, bottom) of a line's ink below its line box's top, in em:
    each letter with the marks that follow it."""
    top, bottom = 0.17, 1.5
    clusters = []
    for c in text:
        if ord(c) in AR_MARKS and clusters:
            clusters[-1][1].append(ord(c))
        else:
            clusters.append((c, []))
    for letter, marks in clusters:
        above = [m for m in marks if m not in MARKS_BELOW]
        if above:
            # a hamza, or a shadda, lifts the vowel over it
            lifted = letter in HAMZA_ABOVE or (len(above) > 1 and 0x0651 in above)
            top = min(top, -0.24 if lifted else -0.14)
        descends = letter in DESCENDING
        if any(m in MARKS_BELOW for m in marks):
            bottom = max(bottom, 2.04 if descends else 1.82)
        elif descends:
            bottom = max(bottom, 1.8)
    return top, bottom


DEVANAGARI_SILENT = (set(range(0x0900, 0x0904)) | {0x093C} | set(range(0x0941, 0x0949)) |
                     {0x094D} | set(range(0x0951, 0x0958)) | {0x0962, 0x0963})
DEVANAGARI_THIN = {0x093E, 0x093F, 0x0940, 0x094B, 0x094C}
DEVANAGARI_BROAD = {0x0906, 0x0910, 0x0913, 0x0914}


def hindi_width_em(text):
    """Estimated width of a line of Hindi, in em."""
    em = 0.0
    for c in text:
        o = ord(c)
        if o in DEVANAGARI_SILENT:
            continue
        em += (0.28 if o in DEVANAGARI_THIN else 0.26 if c == " " else
               0.32 if c in "()-" else 0.9 if o in DEVANAGARI_BROAD else 0.6)
    return em


_MEASURED = {}  # tool -> {query: box}


class Ink:
    """(ink x, ink y, ink w, ink h, line w, line h) of a single line of text,
    relative to the top-left corner of its line box, in stage units: measured
    by the inkbox tool when the build gives it, else estimated."""

    def __init__(self, tool=None):
        self.tool = tool if tool and os.path.exists(tool) else None
        # One cache per tool for the whole process: the content build runs in
        # passes (_voice_pool.py), and each would otherwise measure every text
        # again.
        self.cache = _MEASURED.setdefault(self.tool, {})

    def measure(self, queries):
        """queries: (face, size, text) tuples, or (face, size, text, bold);
        returns their boxes in order."""
        todo = sorted({q for q in queries if q not in self.cache})
        if todo and self.tool:
            lines = [f"{q[0]}\t{q[1]}\t{int(len(q) > 3 and q[3])}\t{q[2]}\n" for q in todo]
            try:
                answers = ink_session.ask([self.tool], lines)
            except ink_session.InkboxError as e:
                raise ContentError(f"inkbox failed: {e}") from None
            for q, out in zip(todo, answers):
                self.cache[q] = tuple(float(v) for v in out.split())
        for q in todo:
            if q not in self.cache:
                self.cache[q] = self.estimate(*q[:3])
        return [self.cache[q] for q in queries]

    def one(self, face, size, text):
        return self.measure([(face, size, text)])[0]

    def fitting(self, face, size, text, width, least):
        """The largest size from `size` down to `least` at which a label's
        ink fits `width` with room to spare; None when none does."""
        # in steps of a few units: each size drawn is one more font the
        # renderer keeps
        for s in range(int(size), int(least) - 1, -SIZE_STEP):
            if self.one(face, s, text)[2] + 2 * LABEL_ROOM <= width:
                return s
        return None

    @staticmethod
    def estimate(face, size, text):
        if face == "arabic":
            top, bottom = arabic_ink_em(text)
            w = arabic_width_em(text) * 1.08 * size
            return (0.0, top * size, w, (bottom - top) * size, w, 1.76 * size)
        w = hindi_width_em(text) * size
        return (0.0, 0.2 * size, w, 0.75 * size, w, HI_LINE * size)


def hamza_sized(ink, size, texts, boxes):
    """The hamza is a small letter in the face (at a letter's size its ink
    is a third of its neighbours'): a tile that shows it alone, with or
    without marks, draws it larger, until its ink is as tall as the median
    of the other lone letters beside it (or of the alphabet's). Returns each
    text's size and measured box."""
    sizes, boxes = [size] * len(texts), list(boxes)
    alone = [k for k, t in enumerate(texts) if base_letters(t) == ["ء"]]
    if not alone:
        return sizes, boxes
    others = sorted(b[3] for k, b in enumerate(boxes) if k not in alone
                    and len(base_letters(texts[k])) == 1)
    if len(others) < 3:
        others = sorted(b[3] for b in ink.measure([("arabic", size, c) for c in HAMZA_PEERS]))
    target = others[len(others) // 2]
    for k in alone:
        scale = min(HAMZA_MAX_SCALE, max(1.0, target / max(boxes[k][3], 1.0)))
        sizes[k] = SIZE_STEP * 2 * round(size * scale / (SIZE_STEP * 2))
        boxes[k] = ink.one("arabic", sizes[k], texts[k])
    return sizes, boxes


def lane(cols, controls=True):
    """The room the row controls take beside rows of cols tiles: none beside a
    single column, whose every tile reads its row alone, and none beside a
    set that has no row controls (tiles shown still or to check)."""
    return ROW_LANE if controls and cols > 1 else 0


def tile_width(cols, controls=True):
    return (W - 48 - lane(cols, controls) - (cols - 1) * GAP) / cols


class SetStyle:
    """The tiles of one set: the kind's size for the Arabic, the caption's
    size, the measured ink of every item, and the columns and tile size that
    hold the widest and the tallest of them."""

    def __init__(self, ink, items, kind, still=False, rows=None):
        self.kind = kind
        self.lengths = rows
        self.n = len(items)
        self.still = still
        self.controls = not still  # only a recited set has the rows' play controls
        self.size = KIND_TEXT[kind]
        self.captions = any(it.get("hi") for it in items)
        self.ar = ink.measure([("arabic", self.size, it["ar"]) for it in items])
        self.hamza_sized(ink, items)
        his = ink.measure([("hindi", CAPTION, it["hi"]) for it in items if it.get("hi")])
        self.hi_of = {}
        for k, it in enumerate(items):
            if it.get("hi"):
                self.hi_of[k] = his[len(self.hi_of)]
        self.hi = list(self.hi_of.values())
        self.needs = [max(b[2] + 2 * INK_MARGIN, MIN_TARGET) for b in self.ar]
        for k, b in self.hi_of.items():
            self.needs[k] = max(self.needs[k], b[4] + 2 * INK_MARGIN)
        # the columns suit most items, and a wider one spans two or more of
        # them; when one column fewer holds every item, the grid stays even
        def cols_for(need):
            fits = [c for c in range(1, KIND_MAX_COLS[kind] + 1)
                    if tile_width(c, self.controls) >= need]
            return max(1, min(max(fits, default=1), max(1, self.n)))
        usual = sorted(self.needs)[(len(self.needs) - 1) * 4 // 5] if self.needs else MIN_TARGET
        self.cols = cols_for(usual)
        widest = cols_for(max(self.needs, default=MIN_TARGET))
        if widest >= self.cols - 1:
            self.cols = widest
        if rows:
            # rows given by the source: as many columns as its longest row
            # where they fit, else a row wraps evenly onto as few lines as hold it
            for n_lines in range(1, max(rows) + 1):
                self.cols = math.ceil(max(rows) / n_lines)
                lines = lines_of(self.spans_at(self.cols), self.cols, rows)
                if max(len(g) for g in lines) <= n_lines:
                    break
        self.tw = tile_width(self.cols, self.controls)
        self.spans = self.spans_at(self.cols)
        self.too_wide = [k for k, need in enumerate(self.needs)
                         if need > tile_width(1, self.controls)]
        self.cap_h = max((b[5] for b in self.hi), default=0.0)
        ink_h = max((b[3] for b in self.ar), default=self.size)
        self.band = ink_h + 2 * INK_MARGIN
        self.th = max(MIN_TARGET, self.band + (self.cap_h + CAPTION_PAD if self.captions else 0))
        self.lines = lines_of(self.spans, self.cols, self.lengths)
        self.rows = sum(len(g) for g in self.lines)
        self.group_gap = ROW_GROUP_GAP if any(len(g) > 1 for g in self.lines) else 0

    def spans_at(self, cols):
        tw = tile_width(cols, self.controls)
        return [min(cols, math.ceil((need + GAP) / (tw + GAP))) for need in self.needs]

    def hamza_sized(self, ink, items):
        self.sizes, self.ar = hamza_sized(ink, self.size, [it["ar"] for it in items], self.ar)

    def height(self):
        return (self.rows * self.th + max(0, self.rows - 1) * GAP +
                max(0, len(self.lines) - 1) * self.group_gap)

    def rects(self, top):
        return grid(self.spans, self.cols, self.tw, self.th, top, self.lines, self.group_gap,
                    self.controls)

    def groups(self):
        """The items of each row the row controls read: a given row wrapped
        onto several lines is still one row."""
        return [[k for line in g for k in line] for g in self.lines]


def rows_of(spans, cols, first=0):
    """Items in reading order (numbered from first), broken into rows of at
    most cols columns."""
    rows, row, used = [], [], 0
    for k, s in enumerate(spans, start=first):
        if row and used + s > cols:
            rows.append(row)
            row, used = [], 0
        row.append(k)
        used += s
    if row:
        rows.append(row)
    return rows


def lines_of(spans, cols, lengths=None):
    """The lines of tiles, grouped by row: without given row lengths each row
    is one line of at most cols columns; a given row too long for one line
    wraps onto as many as it needs."""
    if not lengths:
        return [[row] for row in rows_of(spans, cols)]
    groups, first = [], 0
    for n in lengths:
        groups.append(rows_of(spans[first:first + n], cols, first))
        first += n
    return groups


def grid(spans, cols, tw, th, top, lines, group_gap=0, controls=True):
    """Tile rectangles for items spanning spans[k] columns, on the given lines
    (lines_of), right to left, top to bottom, a short line centred (beside the
    row controls' lane, when the set has them); a wider gap parts one row of
    lines from the next."""
    rects = [None] * len(spans)
    y = top
    for g, group in enumerate(lines):
        if g:
            y += group_gap
        for row in group:
            widths = [spans[k] * tw + (spans[k] - 1) * GAP for k in row]
            row_w = sum(widths) + (len(row) - 1) * GAP
            side = lane(cols, controls)
            x = W - 24 - side - (W - 48 - side - row_w) / 2
            for k, w in zip(row, widths):
                x -= w
                rects[k] = (x, y, w, th)
                x -= GAP
            y += th + GAP
    return rects


def note_height(ink, text, size=NOTE_SIZE):
    """The height a block of Hindi text takes when wrapped in 702 units."""
    w = ink.one("hindi", size, text)[4]
    lines = max(1, math.ceil(w / 660))
    return lines * HI_LINE * size + 14


# ---- building one page

class Builder:
    def __init__(self, ctx):
        self.ctx = ctx
        self.lib = ctx.lib
        self.used_clips = {}
        self.used_pads = set()
        self.ink = Ink(getattr(ctx, "inkbox", None))
        self.name_voices = {}  # a letter's Hindi name -> the book's voice of it
        self.glyph_cache = {}

    def tile_button(self, sym, item, style, k, w, h, button=True):
        """A white tile: the Arabic with its ink centred in the band above the
        caption, the caption along the bottom."""
        lib = self.lib
        size = style.sizes[k]
        ix, iy, iw, ih, lw, lh = style.ar[k]
        hi = item.get("hi")
        band_bottom = h - (style.cap_h + CAPTION_PAD if style.captions else 0)
        # the line box placed so that the ink's centre is the band's centre
        y = band_bottom / 2 - (iy + ih / 2)
        x = 4 + (lw - iw) / 2 - ix
        children = [
            place(lib.shape([0, 0, w, h], fill="#FFFFFF", stroke="#D6CFC2", shape="roundrect",
                            radius=min(24, h / 4))),
            place(lib.text(item["ar"], [round(x, 1), round(y, 1), w - 8, math.ceil(lh)],
                           face="arabic", size=size, marks=True, valign="top")),
        ]
        if hi:
            children.append(place(lib.text(hi, [4, round(band_bottom, 1), w - 8,
                                                math.ceil(style.cap_h)],
                                           size=CAPTION, colour="#4B5563", valign="top")))
        sym_def = {"kind": "clip", "children": children}
        if button:
            sym_def.update({"button": True, "hit": [0, 0, w, h]})
        lib.add(sym, sym_def)

    def ring(self, w, h):
        name = f"Ring_{int(w)}x{int(h)}"
        if name not in self.lib.symbols:
            m = 8
            shape = self.lib.shape([-w / 2 - m, -h / 2 - m, w + 2 * m, h + 2 * m],
                                   fill="#F59E0B22", stroke=RING, shape="roundrect", radius=28,
                                   stroke_width=8)
            self.lib.add(name, {"kind": "clip", "children": [place(shape)]})
        return name

    def recitation_clip(self, path, clip, items, rects, offset=(0, 0), with_rings=True,
                        indicator=None, kind=None, recordings=None, end=None):
        """The clip's timeline: rest on frame 1, then one segment per item."""
        if clip in cat.CLIPS and end is not None and cat.END_ACTIONS.get(end) != cat.CLIPS[clip]:
            fail(path, "end", f"'{clip}' has the catalogue's end actions; leave 'end' out")
        cls = cat.clip_class(clip, end)
        if cls is None:
            if end is not None:
                fail(path, "end", f"'{end}' is not one of {', '.join(sorted(cat.END_ACTIONS))}")
            fail(path, "clip", f"'{clip}' is not a recitation clip of the book; a new clip "
                               f"gives its end actions in 'end' ({', '.join(sorted(cat.END_ACTIONS))})")
        # one segment per item: the source's items are the clip's segments
        count = len(items)
        if not count:
            fail(path, "items", f"'{clip}' needs at least one item to read")
        fixed = cat.FIXED_END_FRAMES.get(clip, [])
        if len(fixed) > count:
            fail(path, "items", f"the recordings of '{clip}' fix {len(fixed)} end frames, the "
                                f"source gives {count} items")
        if clip in self.used_clips:
            fail(path, "clip", f"'{clip}' already stands on {self.used_clips[clip]}")
        self.used_clips[clip] = path
        fps = self.ctx.fps
        voices, voice_ms = [], []
        for k, it in enumerate(items):
            say = it.get("say") or it.get("ar")
            if not say:
                fail(path, f"items[{k}].ar", "missing")
            voice = it.get("voice") or "ar"
            # recordings: (folder, number of the first item), as the child counts
            named = recording_names(recordings, k)
            f, ms = make_voice(self.ctx, f"{clip}_{k + 1}", say, voice, item_rate(it, voice, kind),
                               named)
            sname = f"v_{clip}_{k + 1}"
            self.lib.add(sname, {"kind": "sound", "file": f, "duration": round(ms)})
            voices.append((sname, math.ceil(ms / 1000 * fps)))
            voice_ms.append(ms)
        free = count - len(fixed)
        ends, labels_at = [], []
        cursor = 1
        # Free segments follow their voices; when later end frames are fixed,
        # the free ones share the time before the first fixed segment evenly.
        min_len = math.ceil(MIN_SEGMENT_SEC * fps)
        tail = SLOW_TAIL_SEC if kind in SLOW_KINDS else TAIL_SEC
        natural = [max(min_len, v + math.ceil(tail * fps)) for _, v in voices]
        if SLOW_VOICES:
            # a segment holds its slow voice at least SLOW_AT_LEAST times as long
            # as the voice, and the slow voice's tail
            natural = [max(n, math.ceil((SLOW_AT_LEAST * ms / 1000 + reading.SLOW_TAIL_SEC)
                                        * fps) + 1) for n, ms in zip(natural, voice_ms)]
        if fixed and free:
            budget = fixed[0] - GAP_FRAMES - 1 - natural[free] - (GAP_FRAMES + 1)
            total = sum(natural[:free]) + free * (GAP_FRAMES + 1)
            stretch = max(1.0, budget / max(1, total))
        else:
            stretch = 1.0
        for k in range(count):
            label = cursor + GAP_FRAMES
            if k >= free:
                end = fixed[k - free]
            else:
                end = label + math.floor(natural[k] * stretch)
            if end - label < voices[k][1]:
                fail(path, f"items[{k}].say",
                     f"its voice lasts {voices[k][1]} frames, more than segment {k + 1} "
                     f"of '{clip}' holds ({end - label} frames)")
            labels_at.append(label)
            ends.append(end)
            cursor = end
        total_frames = ends[-1]
        spans = [v for _, v in voices]
        if SLOW_VOICES:
            for k, it in enumerate(items):
                room = reading.room_ms(ends[k] - labels_at[k], fps)
                voice = it.get("voice") or "ar"
                f, ms = slow_voice(self.ctx, f"{clip}_{k + 1}", it.get("say") or it.get("ar"),
                                   voice, voice_ms[k], room, item_rate(it, voice, kind),
                                   recording_names(recordings, k))
                self.lib.add(f"{voices[k][0]}_slow", {"kind": "sound", "file": f,
                                                       "duration": round(ms)})
                spans[k] = max(spans[k], reading.slow_frames(ms, fps))
        clip_children = []
        if with_rings and rects:
            for k, (x, y, w, h) in enumerate(rects):
                cx, cy = x + w / 2 + offset[0], y + h / 2 + offset[1]
                a, b = labels_at[k], ends[k]
                mid = (a + b) // 2
                clip_children.append(place(self.ring(w, h), cx, cy, **{
                    "from": a, "to": b,
                    "keys": [{"frame": a, "scale": 1.0}, {"frame": mid, "scale": 1.06},
                             {"frame": b, "scale": 1.0}]}))
        sym = {"kind": "clip", "class": cls, "frames": total_frames,
               "labels": {f"_{k + 1}": labels_at[k] for k in range(count)},
               "endFrames": ends, "children": clip_children,
               "voices": [{"sound": voices[k][0], "from": labels_at[k],
                           "to": min(ends[k] - 1, labels_at[k] + spans[k])}
                          for k in range(count)]}
        self.lib.add(clip, sym)
        if indicator:
            ind = dict(sym)
            ind["class"] = "IndicatorClip"
            ind["voices"] = []
            ind["children"] = []
            for k, (x, y, w, h) in enumerate(rects):
                a, b = labels_at[k], ends[k]
                ind["children"].append(place(self.ring(w, h), x + w / 2, y + h / 2, **{
                    "from": a, "to": b,
                    "keys": [{"frame": a, "scale": 1.0}, {"frame": (a + b) // 2, "scale": 1.06},
                             {"frame": b, "scale": 1.0}]}))
            self.lib.add(indicator, ind)
        return clip

    def page(self, path, src):
        check_fields(path, src, PAGE_FIELDS)
        lib = self.lib
        page = src.get("page")
        pages = cat.lesson_pages(self.ctx.book)
        if not isinstance(page, int) or page not in pages:
            fail(path, "page", f"expected a page number from {pages.start} to {pages.stop - 1}")
        pad = src.get("pad")
        if pad is None:
            # a page of text only (the page that keeps the pause button shows none)
            return self.text_page(path, page, src)
        if pad not in cat.PADS:
            fail(path, "pad", f"'{pad}' is not a page pad of the book")
        self.used_pads.add(pad)
        sets = src.get("sets") or []
        want = cat.containers(pad)
        entry = cat.PADS[pad]
        if len(sets) != len(want):
            fail(path, "sets", f"pad '{pad}' has {len(want)} button set(s), the source gives "
                               f"{len(sets)}")
        pad_children, page_children = [], []
        notes = src.get("notes") or []
        controls = src.get("controls") or []
        styles = []
        for si, s in enumerate(sets):
            styles.append(self.set_style(path, f"sets[{si}]", s, "syllable"))
        show = src.get("show")
        still = self.set_style(path, "show", show, "word", still=True) if show else None
        check = src.get("check")
        checks = self.set_style(path, "check", check, "syllable", still=True) if check else None
        extra = [(n, x) for n, x in (("show", still), ("check", checks)) if x]
        for si, st in enumerate(styles + [x for _, x in extra]):
            where = f"sets[{si}]" if si < len(styles) else extra[si - len(styles)][0]
            for k in st.too_wide:
                fail(path, f"{where}.items[{k}].ar",
                     f"too wide for a tile of a row of {st.cols} at {st.size} units"
                     if st.lengths else f"too wide for a whole row at {st.size} units: split it")
        # the height of everything, to tell a page that fits from one that scrolls
        note_hs = [note_height(self.ink, n) for n in notes]
        blocks = [TITLE_H * bool(s.get("title")) + st.height() for s, st in zip(sets, styles)]
        if still:
            blocks.append(TITLE_H * bool(show.get("title")) + still.height())
        if checks:
            blocks.append(TITLE_H * bool(check.get("title")) + checks.height())
        controls_h = 130 if controls else 0
        total = sum(note_hs) + sum(blocks) + SET_GAP * max(0, len(blocks) - 1 + bool(notes))
        scroll = page == cat.SCROLLING_PAGE or total + controls_h > BOTTOM - TOP
        y = TOP if scroll else TOP + (BOTTOM - controls_h - TOP - total) / 2
        if notes:
            y = TOP if scroll else min(y, TOP + 10)
        for n, nh in zip(notes, note_hs):
            page_children.append(place(lib.text(n, [0, 0, 702, nh], size=NOTE_SIZE,
                                                multiline=True), 24, y))
            y += nh
        if notes and blocks:
            y += SET_GAP
        first_item = 1  # items are counted down the page, across its sets
        for si, s in enumerate(sets):
            items = s.get("items") or []
            st = styles[si]
            if s.get("title"):
                page_children.append(place(lib.text(s["title"], [0, 0, 702, 50], size=36,
                                                    colour=TEAL, bold=True), 24, y))
                y += TITLE_H
            rects = st.rects(y)
            container = want[si]
            cname = f"p{page}_{container}"
            buttons = []
            for k, (it, (x, ty, w, h)) in enumerate(zip(items, rects)):
                bsym = f"{cname}_b{k + 1}"
                self.tile_button(bsym, it, st, k, w, h)
                buttons.append(place(bsym, round(x, 1), round(ty, 1), name=f"btn{k + 1}"))
            lib.add(cname, {"kind": "clip", "children": buttons})
            pad_children.append(place(cname, name=container))
            # the clip stands under the name of the last routine of its buttons:
            # that one is left playing when a tap has run them all
            target = cat.targets(pad, container)[-1]
            highlight = entry["highlight"]
            self.recitation_clip(f"{path} sets[{si}]", s["clip"], items, rects,
                                 with_rings=not highlight,
                                 indicator=f"{s['clip']}_indicator" if highlight else None,
                                 kind=s.get("kind", "syllable"),
                                 recordings=(f"p{page:02d}", first_item), end=s.get("end"))
            self.note_names(s["clip"], items, s.get("kind", "syllable"))
            first_item += len(items)
            if highlight:
                # under the tiles, as the rings of the other pages' clips are:
                # a ring over a tile would take the tap that restarts its item
                pad_children.insert(len(pad_children) - 1,
                                    place(f"{s['clip']}_indicator", name=highlight))
            if lane(st.cols):
                pad_children += reading.row_controls(
                    lib, place, page, si, rects, target, W - 24, indicator=highlight,
                    network=entry["test"] == "network", groups=st.groups())
            self.ctx.on_page(page, place(s["clip"], name=target))
            if SPELLING and s.get("kind", "syllable") in SPELL_KINDS:
                speller = self.spelling_clip(
                    f"{path} sets[{si}]", f"{s['clip']}_spell", items, st,
                    [(k, k + 1, r, f"v_{s['clip']}_{k + 1}") for k, r in enumerate(rects)])
                if speller:
                    pad_children.append(place(speller, name=f"spell_{container}"))
            y += st.height() + SET_GAP
        if still:
            y = self.still_tiles(page, show, still, y, page_children) + SET_GAP
        if checks:
            y = self.check_tiles(page, check, checks, y, page_children) + SET_GAP
        # controls: a row of labelled buttons above the help text
        names = cat.control_names(pad)
        given = [c.get("name") for c in controls]
        for ci, c in enumerate(controls):
            if c.get("name") not in names:
                fail(path, f"controls[{ci}].name",
                     f"pad '{pad}' has no control '{c.get('name')}' (it has {names})")
        for n in names:
            if n not in given:
                fail(path, "controls", f"pad '{pad}' needs its control '{n}': the source "
                                       f"gives {given}")
        # below the items on a page that scrolls, above the help text elsewhere
        controls_y = y if scroll else BOTTOM - 120
        for ci, c in enumerate(controls):
            cw = (702 - 14 * (len(controls) - 1)) / len(controls)
            x = W - 24 - cw - ci * (cw + 14)
            sym = f"p{page}_{c['name']}"
            kids = [place(lib.shape([0, 0, cw, 110], fill=TEAL, shape="roundrect", radius=28)),
                    place(lib.text(c.get("hindi", ""), [8, 0, cw - 16, 110 if not c.get("ar") else 60],
                                   size=34, colour="#FFFFFF", bold=True))]
            if c.get("ar"):
                # a label wider than its button is drawn smaller, never past its edge
                size = self.ink.fitting("arabic", 36, c["ar"], cw - 16, LABEL_LEAST)
                if size is None:
                    fail(path, f"controls[{ci}].ar", f"too wide for its button ({cw:.0f} units)")
                kids.append(place(lib.text(c["ar"], [8, 52, cw - 16, 56], face="arabic",
                                           size=size, colour="#FFFFFF")))
            if c["name"] == "mcIcon":
                lib.add(sym, {"kind": "clip", "class": "StopClip", "frames": 40,
                              "data": {"stops": "40"}, "hit": [0, 0, cw, 110],
                              "children": [dict(p, **{"from": 1, "to": 40}) for p in kids]})
            else:
                lib.add(sym, {"kind": "clip", "button": True, "hit": [0, 0, cw, 110],
                              "children": kids})
            pad_children.append(place(sym, x, controls_y, name=c["name"]))
        if controls and scroll:
            y += 110 + SET_GAP
        # the intro sound
        intro = entry["intro"]
        if intro:
            text = (src.get("intro") or {}).get("hindi")
            if not text:
                fail(path, "intro.hindi", f"pad '{pad}' plays the intro '{intro}': give its text")
            if intro not in lib.symbols:
                f, ms = make_voice(self.ctx, intro.strip("_"), text, "hi",
                                   names=(f"p{page:02d}/intro",))
                lib.add(intro, {"kind": "sound", "file": f, "duration": round(ms)})
                if SLOW_VOICES:
                    f, ms = slow_voice(self.ctx, intro.strip("_"), text, "hi", ms,
                                       ms / reading.SLOW, names=(f"p{page:02d}/intro",))
                    lib.add(intro + "_slow", {"kind": "sound", "file": f, "duration": round(ms)})
        # the heading clip
        head = src.get("heading")
        if head:
            self.heading(path, page, head)
        psym = f"pad_p{page}"
        lib.add(psym, {"kind": "clip", "class": pad, "data": cat.pad_data(pad),
                       "children": pad_children})
        if page == cat.SCROLLING_PAGE:
            self.ctx.scroll_children += page_children + [place(psym, name="pad")]
            self.ctx.scroll_extent = y + SCROLL_TAIL
        elif scroll:
            # the page's content scrolls inside `clip`; the book adds its help text below
            self.ctx.scroll_pages[page] = {"children": page_children + [place(psym, name="pad")],
                                           "bottom": y}
        else:
            for p in page_children:
                self.ctx.on_page(page, p)
            self.ctx.on_page(page, place(psym, name="pad"))

    def letter_ring(self, w, h):
        w, h = max(w, SPELL_LEAST), max(h, SPELL_LEAST)
        name = f"SpellRing_{int(w)}x{int(h)}"
        if name not in self.lib.symbols:
            m = SPELL_MARGIN
            shape = self.lib.shape([-w / 2 - m, -h / 2 - m, w + 2 * m, h + 2 * m],
                                   fill="#F59E0B22", stroke=RING, shape="roundrect",
                                   radius=min(20, h / 2 + m), stroke_width=SPELL_RING)
            self.lib.add(name, {"kind": "clip", "children": [place(shape)]})
        return name

    def spell_voice(self, key, text):
        """A piece of a spelling, said by the Hindi voice at a letter's pace;
        one voice however many items say it."""
        sname = f"v_{key}"
        if sname not in self.lib.symbols:
            f, ms = make_voice(self.ctx, key, text, "hi", SLOW_RATE["hi"])
            self.lib.add(sname, {"kind": "sound", "file": f, "duration": round(ms)})
            if SLOW_VOICES:
                f, sms = slow_voice(self.ctx, key, text, "hi", ms, ms / reading.SLOW,
                                    SLOW_RATE["hi"])
                self.lib.add(sname + "_slow", {"kind": "sound", "file": f,
                                               "duration": round(sms)})
        return sname

    def letter_voice(self, letter):
        """The voice of a letter's name: the book's own (the alphabet page's
        item that says it), else one of the spelling's."""
        name = spelling.letter_name(letter)
        if name in self.name_voices:
            return self.name_voices[name]
        return self.spell_voice(f"spell_name_{ord(letter):04x}", name)

    def note_names(self, clip, items, kind):
        """Keeps the voices of a set of letter names, for the spellings."""
        if kind != "letter":
            return
        for k, it in enumerate(items):
            say = it.get("say")
            if it.get("voice") == "hi" and say and spelling.letter_name(it.get("ar")) == say:
                self.name_voices.setdefault(say, f"v_{clip}_{k + 1}")

    def letter_boxes(self, text, size):
        """The ink of each character of a line of Arabic, by its index (its
        glyphs united; a mark's own), relative to its line box: measured
        with the renderer's shaping, else estimated from the line's ink."""
        if self.ink.tool:
            import letter_check  # beside the content modules' folder (_spelling finds it)
            if (size, text) not in self.glyph_cache:
                recs = letter_check.glyphs(self.ink.tool, [(size, text)])[0]
                boxes = {}
                for r in recs:
                    box = (r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"])
                    old = boxes.get(r["index"])
                    boxes[r["index"]] = box if old is None else (
                        min(old[0], box[0]), min(old[1], box[1]),
                        max(old[2], box[2]), max(old[3], box[3]))
                self.glyph_cache[(size, text)] = boxes
            return self.glyph_cache[(size, text)]
        # estimated: the line's ink shared among its letters from the right
        ix, iy, iw, ih, _, _ = self.ink.one("arabic", size, text)
        letters = [i for i, c in enumerate(text) if ord(c) not in AR_MARKS and c != " "]
        step = iw / max(1, len(letters))
        return {i: (ix + iw - (n + 1) * step, iy, ix + iw - n * step, iy + ih)
                for n, i in enumerate(letters)}

    def spelling_clip(self, where, sym, items, style, tiles):
        """Spell it out: for tiles of one set, what each spelling says and
        the rings it shows (SpellClip `sym`). `tiles` gives (k, n, rect,
        voice): item k of the set, spelled as number n, on the tile at rect
        (in the clip's own units), its own voice. Data "_n" lists the groups,
        parted by ";", each the pieces said while the group's ring r{n}_{g}
        shows, "KIND.WHAT=SOUND" separated by blanks (KIND l for a letter's
        name, m for a mark's, p for the part the group sounds); after "|"
        the item's own voice, said with r{n}_0 round the tile. "text_n" is
        the spelling as Hindi text. None when no tile has a spelling."""
        data, children = {}, []
        for k, n, (x, ty, w, h), voice in tiles:
            it = items[k]
            ar = it.get("ar") or ""
            if it.get("voice", "ar") != "ar" or not spelling.clusters(ar, 0):
                continue  # a mark shown alone is named, not spelled
            try:
                groups = spelling.spell(ar, it.get("hi"))
            except spelling.SpellError as e:
                fail(where, f"items[{k}].ar", str(e))
            if not groups:
                continue
            size = style.sizes[k]
            ix, iy, iw, ih, lw, lh = style.ar[k]
            band_bottom = h - (style.cap_h + CAPTION_PAD if style.captions else 0)
            # where tile_button puts the line box, centred in its text box
            line_x = round(4 + (lw - iw) / 2 - ix, 1) + (w - 8 - lw) / 2
            line_y = round(band_bottom / 2 - (iy + ih / 2), 1)
            boxes = self.letter_boxes(ar, size)
            said = []
            for g, group in enumerate(groups, start=1):
                inks = [boxes[i] for i in group["chars"] if i in boxes]
                if not inks:
                    fail(where, f"items[{k}].ar", f"the letters of group {g} of {ar!r} "
                                                  "draw no ink")
                x0, y0 = min(b[0] for b in inks), min(b[1] for b in inks)
                x1, y1 = max(b[2] for b in inks), max(b[3] for b in inks)
                cx = x + line_x + (x0 + x1) / 2
                cy = ty + line_y + (y0 + y1) / 2
                children.append(place(self.letter_ring(x1 - x0, y1 - y0), round(cx, 1),
                                      round(cy, 1), name=f"r{n}_{g}", visible=False))
                pieces = []
                for kind, what in group["said"]:
                    if kind == "letter":
                        pieces.append(f"l.{what}={self.letter_voice(what)}")
                    else:
                        pieces.append(f"m.{what}=" + self.spell_voice(
                            f"spell_mark_{what}", spelling.MARK_NAMES[what]))
                if group.get("part"):
                    part = group["part"]
                    key = "spell_part_" + hashlib.sha1(part.encode()).hexdigest()[:10]
                    pieces.append(f"p.{part}={self.spell_voice(key, part)}")
                said.append(" ".join(pieces))
            children.append(place(self.ring(w, h), round(x + w / 2, 1), round(ty + h / 2, 1),
                                  name=f"r{n}_0", visible=False))
            data[f"_{n}"] = ";".join(said) + f"|{voice}"
            whole = (it.get("hi") or "").replace("-", "")
            data[f"text_{n}"] = spelling.text_of(groups, whole)
        if not data:
            return None
        self.lib.add(sym, {"kind": "clip", "class": "SpellClip", "data": data,
                           "children": children})
        return sym

    def tile_speller(self, where, sym, items, style, k, size, voice, kind):
        """The spelling of a tile that reads its item itself (a tile to check,
        a voiced example): a SpellClip mcSpell on the tile, as a list of
        placements (none for a kind that is not spelled)."""
        if not SPELLING or kind not in SPELL_KINDS:
            return []
        speller = self.spelling_clip(where, f"{sym}_spell", items, style,
                                     [(k, 1, (0, 0) + tuple(size), voice)])
        return [place(speller, name="mcSpell")] if speller else []

    def set_style(self, path, where, s, default_kind, still=False):
        """The tiles of the set `s` (a pad's set, the still examples or the
        tiles to check) at `where`: its kind, checked, and its rows."""
        kind = s.get("kind", default_kind)
        if kind not in KIND_TEXT:
            fail(path, f"{where}.kind", f"unknown kind '{kind}'")
        self.check_rows(path, where, s, kind)
        return SetStyle(self.ink, s.get("items") or [], kind, still=still, rows=s.get("rows"))

    @staticmethod
    def check_rows(path, where, s, kind=None):
        """The rows `s` gives, against its items and its kind (by default the
        kind it names, else a syllable)."""
        rows = s.get("rows")
        if rows is None:
            return
        n = len(s.get("items") or [])
        kind = kind or s.get("kind", "syllable")
        if any(r < 1 for r in rows) or sum(rows) != n:
            fail(path, f"{where}.rows", f"the rows hold {sum(rows)} item(s) in all, the set "
                                        f"has {n}; each row holds at least one")
        if max(rows) > KIND_MAX_COLS[kind]:
            fail(path, f"{where}.rows", f"a row of {max(rows)} is wider than the "
                                        f"{KIND_MAX_COLS[kind]} {kind}s a row holds")

    def still_tiles(self, page, show, style, y, out):
        """Examples shown large and still, on a page with no recording of them."""
        lib = self.lib
        if show.get("title"):
            out.append(place(lib.text(show["title"], [0, 0, 702, 50], size=36, colour=TEAL,
                                      bold=True), 24, y))
            y += TITLE_H
        items = show.get("items") or []
        voiced = show.get("voiced") and PAGE_VOICES
        for k, (it, (x, ty, w, h)) in enumerate(zip(items, style.rects(y))):
            sym = f"p{page}_still{k + 1}"
            if not voiced:
                self.tile_button(sym, it, style, k, w, h, button=False)
                out.append(place(sym, round(x, 1), round(ty, 1)))
                continue
            self.tile_button(sym + "_face", it, style, k, w, h, button=False)
            sname = self.tile_voice(page, f"still_{k + 1}", f"still{k + 1:02d}", it,
                                    show.get("kind", "word"))
            lib.add(sym, {"kind": "clip", "class": "SayTile", "button": True,
                          "hit": [0, 0, w, h], "data": {"sound": sname}, "children": [
                place(sym + "_face"),
                place(self.ring(w, h), w / 2, h / 2, name="mcRing", visible=False)] +
                self.tile_speller(f"content/lessons p{page} show", sym, items, style, k,
                                  (w, h), sname, show.get("kind", "word"))})
            out.append(place(sym, round(x, 1), round(ty, 1), name=f"still{k + 1}"))
        return y + style.height()

    def tile_voice(self, page, key, recording, it, kind):
        """The voice of a tile a tap reads once, and its slow variant."""
        say = it.get("say") or it["ar"]
        voice = it.get("voice") or "ar"
        speed = SLOW_RATE.get(voice) if kind in SLOW_KINDS else None
        names = (f"p{page:02d}/{recording}",)
        key = f"p{page}_{key}"
        f, ms = make_voice(self.ctx, key, say, voice, speed, names)
        sname = f"v_{key}"
        self.lib.add(sname, {"kind": "sound", "file": f, "duration": round(ms)})
        if SLOW_VOICES:
            f, sms = slow_voice(self.ctx, key, say, voice, ms, ms / reading.SLOW, speed, names)
            self.lib.add(sname + "_slow", {"kind": "sound", "file": f, "duration": round(sms)})
        return sname

    def check_tiles(self, page, check, style, y, out):
        """Read, then check: each tile hides its caption (a "?" in its place)
        until a tap reads its item once and shows it."""
        lib = self.lib
        if check.get("title"):
            out.append(place(lib.text(check["title"], [0, 0, 702, 50], size=36, colour=TEAL,
                                      bold=True), 24, y))
            y += TITLE_H
        items = check.get("items") or []
        kind = check.get("kind", "syllable")
        for k, (it, (x, ty, w, h)) in enumerate(zip(items, style.rects(y))):
            sym = f"p{page}_check{k + 1}"
            if not HIDDEN_CAPTIONS:
                self.tile_button(sym, it, style, k, w, h, button=False)
                out.append(place(sym, round(x, 1), round(ty, 1)))
                continue
            self.tile_button(sym + "_shown", it, style, k, w, h, button=False)
            self.tile_button(sym + "_hidden", dict(it, hi=None), style, k, w, h, button=False)
            sname = self.tile_voice(page, f"check_{k + 1}", f"check{k + 1:02d}", it, kind)
            band = h - (style.cap_h + CAPTION_PAD)
            lib.add(sym, {"kind": "clip", "class": "CheckTile", "frames": 2, "button": True,
                          "hit": [0, 0, w, h], "data": {"sound": sname}, "children": [
                place(sym + "_hidden", **{"from": 1, "to": 1}),
                place(lib.text("?", [4, round(band, 1), w - 8, math.ceil(style.cap_h)],
                               size=CAPTION, colour="#6B7280", bold=True, valign="top"),
                      **{"from": 1, "to": 1}),
                place(sym + "_shown", **{"from": 2, "to": 2}),
                place(self.ring(w, h), w / 2, h / 2, name="mcRing", visible=False,
                      **{"from": 1, "to": 2})] +
                [dict(p, **{"from": 1, "to": 2}) for p in self.tile_speller(
                    f"content/lessons p{page} check", sym, items, style, k, (w, h), sname,
                    kind)]})
            out.append(place(sym, round(x, 1), round(ty, 1), name=f"check{k + 1}"))
        return y + style.height()

    def text_page(self, path, page, src):
        y = TOP
        notes = src.get("notes") or []
        for n in notes:
            h = (BOTTOM - TOP) / max(1, len(notes))
            self.ctx.on_page(page, place(self.lib.text(n, [0, 0, 702, h - 10], size=40,
                                                       multiline=True), 24, y))
            y += h
        if src.get("heading"):
            self.heading(path, page, src["heading"])

    def heading(self, path, page, head):
        lib = self.lib
        clip = head.get("clip")
        if clip not in cat.HEADINGS:
            fail(path, "heading.clip", f"'{clip}' is not a heading clip")
        if clip in self.used_clips:
            fail(path, "heading.clip", f"'{clip}' already stands on {self.used_clips[clip]}")
        self.used_clips[clip] = path
        neighbour, stop_at = cat.HEADINGS[clip]
        text = head.get("hindi")
        if not text:
            fail(path, "heading.hindi", "missing")
        f, ms = make_voice(self.ctx, clip, text, "hi", names=(f"p{page:02d}/heading",))
        sname = f"v_{clip}"
        lib.add(sname, {"kind": "sound", "file": f, "duration": round(ms)})
        fps = self.ctx.fps
        vf = math.ceil(ms / 1000 * fps)
        frames = max(stop_at, vf + 30) if stop_at else vf + 60
        if stop_at and vf > stop_at - 2:
            fail(path, "heading.hindi", f"its voice lasts {vf} frames, the heading stops at "
                                        f"frame {stop_at}")
        span = vf
        if SLOW_VOICES:
            if not stop_at:
                frames = math.ceil(vf / reading.SLOW) + 60
            f, ms = slow_voice(self.ctx, clip, text, "hi", ms,
                               reading.room_ms((stop_at or frames) - 2, fps),
                               names=(f"p{page:02d}/heading",))
            lib.add(sname + "_slow", {"kind": "sound", "file": f, "duration": round(ms)})
            span = max(vf, reading.slow_frames(ms, fps))
        # a soft glow over the heading band while it is read
        glow = lib.shape([0, 0, 630, 100], fill="#FFFFFF33", shape="roundrect", radius=20)
        lib.add(clip, {"kind": "clip", "class": "HeadingClip", "frames": frames,
                       "hit": [0, 0, 630, 100],
                       "data": {"neighbour": neighbour, "stopAt": str(stop_at)},
                       "voices": [{"sound": sname, "from": 2, "to": min(frames, 2 + span)}],
                       "children": [place(glow, 0, 0, **{"from": 2,
                                                         "to": stop_at or frames})]})
        self.ctx.on_page(page, place(clip, 10, 0, name="mcHeadSnd"))
        # its neighbour: a small clip the heading brings to rest
        # (its own symbol name: a pad control may share the instance name)
        nsym = f"p{page}_head_{neighbour}"
        lib.add(nsym, {"kind": "clip", "class": "StopClip", "data": {"stops": "1"}})
        self.ctx.on_page(page, place(nsym, name=neighbour))

    def page_clip(self, path, src):
        """A recitation clip on a page whose items another activity draws."""
        check_fields(path, src, CLIP_FIELDS)
        clip = src.get("clip")
        page = src.get("page")
        pages = cat.lesson_pages(self.ctx.book)
        if not isinstance(page, int) or page not in pages:
            fail(path, "page", f"expected a page number from {pages.start} to {pages.stop - 1}")
        self.recitation_clip(path, clip, src.get("items") or [], [], with_rings=False,
                             kind="syllable", recordings=(f"p{page:02d}", 1))
        self.ctx.on_page(page, place(clip, name=src.get("name", "mcSound1")))

    def reader_clip(self, path, src):
        check_fields(path, src, CLIP_FIELDS)
        clip = src.get("clip")
        items = src.get("items") or []
        self.recitation_clip(path, clip, items, [], with_rings=False, kind="letter",
                             recordings=("alphabet", 1))
        self.ctx.reader_children.append(place(clip, name=src.get("name", clip)))


def contribute(ctx):
    global ROW_LANE, SLOW_VOICES, HIDDEN_CAPTIONS, PAGE_VOICES, SPELLING
    settings = getattr(ctx, "settings", None) or {}
    ROW_LANE = reading.lane(settings)
    SLOW_VOICES = settings.get("tortoise", True)
    HIDDEN_CAPTIONS = settings.get("practice_hiddenCaptions", True)
    PAGE_VOICES = settings.get("practice_pageVoices", True)
    SPELLING = settings.get("practice_spelling", True)
    folder = os.path.join(ctx.src, "lessons")
    if not hasattr(ctx, "scroll_children"):
        ctx.scroll_children = []
    if not hasattr(ctx, "scroll_pages"):
        ctx.scroll_pages = {}
    if not os.path.isdir(folder):
        return
    b = Builder(ctx)
    for fn in sorted(os.listdir(folder)):
        if not fn.endswith(".json"):
            continue
        path = os.path.join("content", "lessons", fn)
        try:
            with open(os.path.join(folder, fn), encoding="utf-8") as f:
                src = json.load(f)
        except (OSError, ValueError) as e:  # ValueError: bad JSON or bad UTF-8
            raise ContentError(f"{path}: not readable JSON text ({e})")
        if fn.startswith("reader_"):
            b.reader_clip(path, src)
        elif fn.startswith("clip_"):
            b.page_clip(path, src)
        else:
            b.page(path, src)
    ctx.used_clips = b.used_clips
    ctx.used_pads = b.used_pads
    if SPELLING:
        ctx.overlay_children.append(place(spell_button(ctx.lib), *SPELL_BUTTON[:2],
                                          name="mcSpell"))


# The reader's spelling control: just above the bar's right end, shown while a
# tile that can be spelled is ringed.
SPELL_BUTTON = (506, 1082, 220, 96)


def spell_button(lib):
    _, _, w, h = SPELL_BUTTON
    kids = [place(lib.shape([0, 0, w, h], fill=TEAL, stroke="#FFFFFF", shape="roundrect",
                            radius=28, stroke_width=4)),
            place(lib.text("हिज्जे", [8, 0, w - 16, h], size=40, colour="#FFFFFF", bold=True))]
    return lib.add("SpellButton", {"kind": "clip", "class": "SpellButton", "button": True,
                                   "hit": [0, 0, w, h], "children": kids})
