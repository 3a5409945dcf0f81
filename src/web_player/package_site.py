#!/usr/bin/env python3
"""Assembles the web app's site folder from the wasm build and the compiled book.

    package_site.py --site SRC --wasm DIR --content DIR --out DIR --aac-cache DIR

The folder holds the page, its script (host.js and its modules in host/) and
service worker, the wasm module, the fonts (the book's Arabic face, which the content build makes, and the
others from the system's font packages), icons drawn from
icon.svg, the book's library, art and voices, a second encoding of every
voice in AAC (for browsers without Ogg Opus), the web app manifest and
precache.json: every file with a hash of its content, for the service worker
(the voices of a variant, such as the slow ones, listed apart: they are
stored when first played).
"""

import argparse
import base64
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "content"))
import _voice_pool as voice_pool  # noqa: E402

# The book's Arabic face, in the content folder, with its licence beside it.
BOOK_FONT = ("fonts/VostrelNaskh-Regular.ttf", "VostrelNaskh-Regular")
FONT_LICENCE = "fonts/OFL.txt"
FONTS = [
    # (family, style, file name in the site)
    ("Noto Naskh Arabic", "Regular", "NotoNaskhArabic-Regular"),
    ("Noto Sans Devanagari", "Regular", "NotoSansDevanagari-Regular"),
    ("Noto Sans Devanagari", "Bold", "NotoSansDevanagari-Bold"),
    ("Noto Sans", "Regular", "NotoSans-Regular"),
    ("Noto Sans", "Bold", "NotoSans-Bold"),
]
ICON_SIZES = [180, 192, 512]
# Content files the site leaves out: the build's own bookkeeping.
SKIP_NAMES = {"CMakeFiles", "CTestTestfile.cmake", "cmake_install.cmake", "Makefile"}
AAC_BITRATE = "32k"  # the voices are mono speech


def fail(message):
    print(f"package_site: {message}", file=sys.stderr)
    sys.exit(1)


class SiteError(Exception):
    """A fault in what the site is made from, named for the one who fixes it."""


def content_files(content):
    """The regular files under the content folder, as (path, path relative to it), sorted.

    A symbolic link (to a file or a folder, inside or outside the folder) or
    anything else that is not a regular file is refused by name: the site is
    published to every visitor, and a link could carry any file of the machine
    that builds it into the site and its offline list.
    """
    found = []
    for folder, dirs, files in os.walk(content, followlinks=False):
        dirs[:] = [d for d in dirs if d not in SKIP_NAMES]
        for name in dirs + files:
            path = Path(folder) / name
            rel = path.relative_to(content)
            mode = path.lstat().st_mode
            if stat.S_ISLNK(mode):
                raise SiteError(f"{path}: a symbolic link (to {os.readlink(path)}); the site takes "
                                "regular files only, from inside the content folder")
            if name in files and not stat.S_ISREG(mode):
                raise SiteError(f"{path}: not a regular file; the site takes regular files only")
            if name in files and name not in SKIP_NAMES:
                found.append((path, rel))
        dirs.sort()
    return sorted(found, key=lambda f: f[1].as_posix())


def csp_hash(text):
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


# The font files a text is drawn in, by its face (as host/text.js loads
# them): the book's Arabic face with its marks twin, the Devanagari face
# (with the Latin one for Latin letters in it), the Latin face.
def text_fonts(face, bold, text):
    weight = "Bold" if bold else "Regular"
    if face == "arabic":
        return ["fonts/VostrelNaskh-Regular.woff2", "fonts/VostrelNaskh-Regular-Marks.woff2"]
    if face == "hindi":
        latin = [f"fonts/NotoSans-{weight}.woff2"] if re.search("[A-Za-z]", text) else []
        return [f"fonts/NotoSansDevanagari-{weight}.woff2"] + latin
    return [f"fonts/NotoSans-{weight}.woff2"]


def first_picture_files(symbols, root):
    """The pictures and font files the root clip shows before its first
    label (the title, for the app), found from the library alone: what the
    page preloads for its first picture. Hidden children and those of later
    frames are left out; a clip placed there counts with everything it
    holds on its first frame. A hint only: the page waits for what it
    draws, whatever this finds."""
    art, fonts = set(), set()

    def visit(name, depth):
        s = symbols.get(name)
        if not isinstance(s, dict) or depth > 32:
            return
        kind = s.get("kind")
        if kind == "art" and isinstance(s.get("svg"), str):
            art.add(s["svg"])
        elif kind == "text" and isinstance(s.get("text"), str) and s["text"]:
            fonts.update(text_fonts(s.get("face", "latin"), s.get("bold") is True, s["text"]))
        elif kind == "clip":
            shown_children(s, 1, depth)

    def shown_children(clip, last, depth):
        for c in clip.get("children") or []:
            if not isinstance(c, dict) or c.get("visible") is False:
                continue
            if not isinstance(c.get("from", 1), (int, float)) or c.get("from", 1) > last:
                continue
            if not isinstance(c.get("to", last), (int, float)) or c.get("to", last) < 1:
                continue
            visit(c.get("symbol"), depth + 1)

    top = symbols.get(root)
    if isinstance(top, dict) and top.get("kind") == "clip":
        labels = [f for f in (top.get("labels") or {}).values() if isinstance(f, int) and f >= 1]
        shown_children(top, min(labels) if labels else 1, 0)
    return sorted(art), sorted(fonts)


def content_hash(data):
    """The library index's hash of a file's bytes (contentHash in the
    library reader: FNV-1a's constants, eight bytes a step)."""
    mask = (1 << 64) - 1
    prime = 0x100000001b3

    def step(h, word):
        return ((((h << 23) | (h >> 41)) & mask) ^ word) * prime & mask
    h = 0xcbf29ce484222325 ^ len(data)
    whole = len(data) // 8 * 8
    for i in range(0, whole, 8):
        h = step(h, int.from_bytes(data[i:i + 8], "little"))
    for b in data[whole:]:
        h = step(h, b)
    return step(h, 0)


def start_symbols(symbols, root):
    """The symbols the app starts from: the root clip, what it places on its
    frames up to its first label (the title, for the app), shown or hidden,
    and everything those hold on any frame, with the sounds they voice. The
    page starts the app from these alone; the app waits for the rest should
    it ask for another."""
    top = symbols.get(root)
    if not isinstance(top, dict) or top.get("kind") != "clip":
        return set()
    labels = [f for f in (top.get("labels") or {}).values() if isinstance(f, int) and f >= 1]
    last = min(labels) if labels else 1
    todo = [c.get("symbol") for c in top.get("children") or []
            if isinstance(c, dict) and isinstance(c.get("from", 1), (int, float))
            and c.get("from", 1) <= last]
    found = {root}
    while todo:
        name = todo.pop()
        s = symbols.get(name) if isinstance(name, str) else None
        if not isinstance(s, dict) or name in found:
            continue
        found.add(name)
        if s.get("kind") == "clip":
            todo += [c.get("symbol") for c in s.get("children") or [] if isinstance(c, dict)]
            todo += [v.get("sound") for v in s.get("voices") or [] if isinstance(v, dict)]
    return found


def split_library(content, symbols, root, out):
    """The library's first part, for the page to start from: in `out`, an
    app.json of the start symbols (their text as the whole library has it)
    and its index, which names the whole app.json as its rest. False (and
    nothing written) when the library has no index that matches it, or is
    more than the one file."""
    try:
        whole = (content / "app.json").read_bytes()
        index = (content / "library.index").read_text(encoding="utf-8").split("\n")
    except OSError:
        return False
    if len(index) < 3 or index[0] != "vostrel library index 2" or not index[1].startswith("frameRate "):
        return False
    files = [line.split(" ", 3) for line in index if line.startswith("file ")]
    if len(files) != 1 or files[0][3] != "app.json" or int(files[0][1]) != len(whole) \
            or int(files[0][2], 16) != content_hash(whole):
        return False
    places = {}
    for line in index:
        if line.startswith("symbol "):
            _, _, offset, length, name = line.split(" ", 4)
            places[name] = (int(offset), int(length))
    wanted = sorted(start_symbols(symbols, root))
    if not wanted or any(n not in places for n in wanted):
        return False
    rate = index[1][len("frameRate "):]
    text = bytearray(f'{{"frameRate": {rate}, "symbols": {{'.encode())
    lines = []
    for i, name in enumerate(wanted):
        offset, length = places[name]
        text += (", " if i else "").encode() + json.dumps(name, ensure_ascii=False).encode() + b": "
        lines.append(f"symbol 0 {len(text)} {length} {name}")
        text += whole[offset:offset + length]
    text += b"}}\n"
    out.mkdir(parents=True, exist_ok=True)
    (out / "app.json").write_bytes(bytes(text))
    # The symbols the first part names that are in the rest: the app may
    # ask whether they are there before it came.
    named = set()
    for name in wanted:
        s = symbols[name]
        if s.get("kind") == "clip":
            named.update(c.get("symbol") for c in s.get("children") or [] if isinstance(c, dict))
            named.update(v.get("sound") for v in s.get("voices") or [] if isinstance(v, dict))
    later = sorted(n for n in named if isinstance(n, str) and n in places and n not in wanted)
    write_if_changed(out / "library.index", "\n".join(
        [index[0], index[1], f"file {len(text)} {content_hash(text):x} app.json"] + lines +
        [f"rest {files[0][1]} {files[0][2]} app.json"] + [f"later {n}" for n in later]) + "\n")
    return True


def preload_links(fetched, modules, pictures=(), fonts=(), scripts=()):
    """Link elements that start, from the page's first bytes, what the
    first picture needs: `fetched` files are read with fetch() (the library,
    the wasm), `modules` are the host's ES modules, which the browser would
    otherwise find one import after another, and `scripts` the classic
    scripts at the end of the page (the module's glue)."""
    links = [f'<link rel="preload" href="{f}" as="fetch" crossorigin>' for f in fetched]
    links += [f'<link rel="preload" href="{s}" as="script">' for s in scripts]
    links += [f'<link rel="modulepreload" href="{m}">' for m in modules]
    links += [f'<link rel="preload" href="{f}" as="font" type="font/woff2" crossorigin>' for f in fonts]
    links += [f'<link rel="preload" href="content/{a}" as="image">' for a in pictures]
    return "\n".join(links)


def fill_page(template, start_bytes, preloads="", library="content/"):
    """index.html as served: the size of what the first picture needs, for
    the loading screen's progress, what it preloads, the folder of the
    library it starts from, and the hashes of the inline style and script,
    which the Content-Security-Policy allows by them alone."""
    for key in ("@START_BYTES@", "@PRELOADS@", "@LIBRARY@"):
        if key not in template:
            raise SiteError(f"index.html has no {key} to fill in")
    page = template.replace("@START_BYTES@", str(start_bytes)).replace("@PRELOADS@", preloads)
    page = page.replace("@LIBRARY@", library)
    for tag, key in (("style", "@STYLE_HASH@"), ("script", "@SCRIPT_HASH@")):
        # The inline element is the one without attributes.
        blocks = re.findall(rf"<{tag}>(.*?)</{tag}>", page, flags=re.S)
        if len(blocks) != 1 or key not in page:
            raise SiteError(f"index.html needs one inline <{tag}> and {key} in its policy")
        page = page.replace(key, csp_hash(blocks[0]))
    return page


def write_if_changed(dst, text):
    if dst.exists() and dst.read_text(encoding="utf-8") == text:
        return
    dst.write_text(text, encoding="utf-8")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            h.update(block)
    return h.hexdigest()[:16]


def copy_if_changed(src, dst):
    dst.parent.mkdir(parents=True, exist_ok=True)
    if dst.exists() and dst.stat().st_size == src.stat().st_size and digest(dst) == digest(src):
        return
    shutil.copyfile(src, dst)


def find_font(family, style):
    try:
        out = subprocess.run(
            ["fc-match", "-f", "%{file}\n%{family}", f"{family}:style={style}"],
            check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail(f"fc-match failed for {family} {style}: {e}")
    path, families = (out.split("\n", 1) + [""])[:2]
    if family.lower() not in families.lower():
        fail(f"font not installed: {family} {style} (run scripts/deps)")
    return Path(path)


def python_with_fonttools():
    # The system's Python carries Debian's fontTools; another one may not.
    for python in [sys.executable, "/usr/bin/python3"]:
        if python and subprocess.run([python, "-c", "import fontTools.subset, brotli"],
                                     capture_output=True).returncode == 0:
            return python
    fail("fontTools with brotli is missing (run scripts/deps: python3-fonttools python3-brotli)")


def make_fonts(script, out, fonts):
    """WOFF2 fonts cut to the book's scripts, and marks-only twins (make_fonts.py)."""
    stamp = out / "sources.txt"
    listing = "\n".join(f"{name}={src}:{digest(src)}" for name, src in fonts) + \
        f"\nscript:{digest(script)}\n"
    if stamp.exists() and stamp.read_text() == listing:
        return
    r = subprocess.run([python_with_fonttools(), str(script), str(out)] +
                       [f"{name}={src}" for name, src in fonts], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"making the fonts failed: {r.stderr.strip()}")
    made = {f"{name}.woff2" for name, _ in fonts} | {f"{name}-Marks.woff2" for name, _ in fonts}
    made |= {"OFL.txt"}
    for old in out.iterdir():
        if old.name not in made:
            old.unlink()
    stamp.write_text(listing)


def to_aac(src, dst):
    dst.parent.mkdir(parents=True, exist_ok=True)
    # The cache is shared by the sites built at once (the book and the
    # children's book): each conversion works on a name of its own and
    # renames the whole file into place (the files are the same either way).
    handle, name = tempfile.mkstemp(prefix=f".{dst.stem}.", suffix=".m4a", dir=dst.parent)
    os.close(handle)
    tmp = Path(name)
    try:
        os.chmod(tmp, 0o644)
        r = subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(src), "-ac", "1",
             "-c:a", "aac", "-b:a", AAC_BITRATE, "-movflags", "+faststart", str(tmp)],
            capture_output=True, text=True)
        if r.returncode != 0:
            return f"{src.name}: {r.stderr.strip()}"
        os.replace(tmp, dst)
        return None
    finally:
        tmp.unlink(missing_ok=True)


# The sound variants the app chooses (the tortoise switch plays the "slow"
# one): a sound NAME_VARIANT beside a sound NAME plays in place of it only
# while its variant is chosen.
SOUND_VARIANTS = ("slow",)


def variant_files(symbols):
    """The files only the library's sound variants play."""
    sounds = {name: s.get("file") for name, s in symbols.items()
              if isinstance(s, dict) and s.get("kind") == "sound" and isinstance(s.get("file"), str)}
    variant = {name for name in sounds
               for v in SOUND_VARIANTS if name.endswith("_" + v) and name[:-len(v) - 1] in sounds}
    # A file that a sound of its own also plays is stored up front.
    plain = {file for name, file in sounds.items() if name not in variant}
    return {file for name, file in sounds.items() if name in variant} - plain


def variant_plain(symbols):
    """For each file only a sound variant plays, the file of the sound it
    stands in for: what the offline copy plays while the variant's own file
    has not been stored."""
    sounds = {name: s.get("file") for name, s in symbols.items()
              if isinstance(s, dict) and s.get("kind") == "sound" and isinstance(s.get("file"), str)}
    only = variant_files(symbols)
    plain = {}
    for name, file in sorted(sounds.items()):
        if file not in only:
            continue
        for v in SOUND_VARIANTS:
            base = name[:-len(v) - 1] if name.endswith("_" + v) else None
            if base in sounds and sounds[base] not in only:
                plain.setdefault(file, sounds[base])
    return plain


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True, type=Path)
    ap.add_argument("--wasm", required=True, type=Path)
    ap.add_argument("--content", required=True, type=Path)
    ap.add_argument("--out", required=True, type=Path)
    ap.add_argument("--aac-cache", required=True, type=Path)
    ap.add_argument("--jobs", type=int, default=0,
                    help="voices converted at once (default: the build's parallelism, else "
                         "every core)")
    # The installed app's identity: the book and the children's book are two
    # apps even when one origin serves both.
    ap.add_argument("--app-id", default="vostrel-arabic-1")
    # The library's root clip, whose first frames the page preloads.
    ap.add_argument("--root", default="Brimlet")
    args = ap.parse_args()
    out = args.out
    out.mkdir(parents=True, exist_ok=True)

    # The page's script: host.js and the modules it imports from host/.
    scripts = [Path("host.js")] + sorted(
        p.relative_to(args.site) for p in (args.site / "host").glob("*.js"))
    stale = out / "host"
    if stale.is_dir():
        for old in stale.glob("*.js"):
            if Path("host") / old.name not in scripts:
                old.unlink()  # a module since removed must not be listed
    for rel in scripts:
        (out / rel).parent.mkdir(parents=True, exist_ok=True)
        copy_if_changed(args.site / rel, out / rel)
    for name in ["vostrel-web.js", "vostrel-web.wasm"]:
        if not (args.wasm / name).exists():
            fail(f"{args.wasm / name} is missing")
        copy_if_changed(args.wasm / name, out / name)

    book_font = args.content / BOOK_FONT[0]
    for path in [book_font, args.content / FONT_LICENCE]:
        if not path.exists():
            fail(f"{path} is missing (the content build makes it)")
    make_fonts(args.site.parent / "make_fonts.py", out / "fonts",
               [(BOOK_FONT[1], book_font)] +
               [(name, find_font(family, style)) for family, style, name in FONTS])
    copy_if_changed(args.content / FONT_LICENCE, out / FONT_LICENCE)

    icons = []
    for size in ICON_SIZES:
        dst = out / "icons" / f"icon-{size}.png"
        dst.parent.mkdir(parents=True, exist_ok=True)
        r = subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(args.site / "icon.svg"),
             "-vf", f"scale={size}:{size}", "-frames:v", "1", str(dst)],
            capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"cannot draw the icon at {size}: {r.stderr.strip()}")
        icons.append(dst)

    manifest = {
        "name": "बेसिक वोस्ट्रेल अरबी, भाग 1",
        "short_name": "वोस्ट्रेल अरबी",
        "id": f"./?app={args.app_id}",
        "description": "बच्चों के लिए अरबी पढ़ना सीखने की किताब: हर हर्फ़, हरकत और लफ़्ज़ छूते ही "
                       "पढ़कर सुनाया जाता है, और सब कुछ बिना इंटरनेट के भी चलता है।",
        "lang": "hi",
        "dir": "ltr",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": "#FFF8E7",  # the loading screen's and the title's cream
        "theme_color": "#0F766E",
        "icons": [
            {"src": f"icons/icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png",
             "purpose": "any"} for s in ICON_SIZES
        ] + [{"src": "icons/icon-512.png", "sizes": "512x512", "type": "image/png",
              "purpose": "maskable"}],
    }
    (out / "manifest.webmanifest").write_text(
        json.dumps(manifest, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")

    # The book: what the library names, the voices twice, and the other files
    # of the content build (the catalogue). Voices and artwork of earlier
    # builds, which the content folder keeps, stay out.
    content = out / "content"
    try:
        symbols = json.loads((args.content / "app.json").read_text(encoding="utf-8"))["symbols"]
    except (OSError, ValueError, KeyError) as e:
        fail(f"cannot read the library {args.content / 'app.json'}: {e}")
    named = {s.get("svg") if s.get("kind") == "art" else s.get("file")
             for s in symbols.values() if isinstance(s, dict)}
    opus, aac_jobs = [], []
    try:
        files = content_files(args.content)
    except (SiteError, OSError) as e:
        fail(str(e))
    for src, rel in files:
        if src.suffix == ".stamp":
            continue
        if rel.parts[0] in ("voices", "art") and rel.as_posix() not in named:
            continue
        if rel.parts[0] == "fonts":  # the site has its own cut of them
            continue
        copy_if_changed(src, content / rel)
        if src.suffix == ".opus":
            opus.append(rel)
            cached = args.aac_cache / rel.with_suffix(".m4a").name
            if not cached.exists():
                aac_jobs.append((src, cached))
    if aac_jobs:
        errors = []

        def convert(src, dst):
            error = to_aac(src, dst)
            if error:
                errors.append(error)  # every failure is named, not only the first
        voice_pool.run_jobs([lambda j=j: convert(*j) for j in aac_jobs],
                            args.jobs or voice_pool.default_jobs(), "voices as AAC")
        if errors:
            fail("AAC encoding failed:\n  " + "\n  ".join(errors[:10]))
    for rel in opus:
        copy_if_changed(args.aac_cache / rel.with_suffix(".m4a").name,
                        content / rel.with_suffix(".m4a"))

    # The artwork the library names, listed for the page: it loads the
    # pictures the first frame does not need once the book shows, rather
    # than parse the whole library to find them.
    art = sorted(n for n in named if isinstance(n, str) and n.startswith("art/"))
    write_if_changed(content / "art.json", json.dumps(art) + "\n")

    # The page starts the app from the library's first part (content/start),
    # and the whole library follows once the first picture shows.
    split = split_library(content, symbols, args.root, content / "start")
    if not split:
        shutil.rmtree(content / "start", ignore_errors=True)
    library = "content/start/" if split else "content/"

    # What the first picture waits for: the code, the library (its first
    # part) and its index, the art list, and the font faces and pictures
    # the title draws.
    first_art, first_fonts = first_picture_files(symbols, args.root)
    first_art = [a for a in first_art if (content / a).is_file()]
    first_fonts = [f for f in first_fonts if (out / f).is_file()]
    start = [out / n for n in ["vostrel-web.js", "vostrel-web.wasm"]] + [out / r for r in scripts]
    start += [out / library / "app.json", out / library / "library.index", content / "art.json"]
    start += [out / f for f in first_fonts] + [content / a for a in first_art]
    start_bytes = sum(p.stat().st_size for p in start if p.is_file())
    try:
        preloads = preload_links(
            ["vostrel-web.wasm", library + "app.json", library + "library.index",
             "content/art.json"],
            [r.as_posix() for r in scripts], first_art, first_fonts, ["vostrel-web.js"])
        page = fill_page((args.site / "index.html").read_text(encoding="utf-8"), start_bytes,
                         preloads, library)
    except SiteError as e:
        fail(str(e))
    write_if_changed(out / "index.html", page)

    def entry(path):
        return {"url": path.relative_to(out).as_posix(), "hash": digest(path)}

    voice_exts = {".opus", ".m4a"}
    core_files = [p for p in sorted(out.rglob("*"))
                  if p.is_file() and p.suffix not in voice_exts
                  and p.name not in {"precache.json", "sw.js", "sources.txt"}]
    # The voices of a variant (the slow voices of the tortoise switch) play
    # only when it is on: the offline copy keeps each once it has played,
    # rather than store them all at the first visit.
    variants = variant_files(symbols)
    common = [r for r in opus if r.as_posix() not in variants]
    later = [r for r in opus if r.as_posix() in variants]
    stands_for = variant_plain(symbols)

    def played(r, file):
        e = entry(content / file)
        base = stands_for.get(r.as_posix())
        if base is not None:
            e["plain"] = (content / Path(base).with_suffix(file.suffix)).relative_to(out).as_posix()
        return e
    listing = {
        "core": [entry(p) for p in core_files],
        "voices": {
            "opus": [entry(content / r) for r in common],
            "m4a": [entry(content / r.with_suffix(".m4a")) for r in common],
        },
        "played": {
            "opus": [played(r, r) for r in later],
            "m4a": [played(r, r.with_suffix(".m4a")) for r in later],
        },
    }
    listing["version"] = hashlib.sha256(
        json.dumps(listing, sort_keys=True).encode()).hexdigest()[:16]
    (out / "precache.json").write_text(json.dumps(listing, indent=1) + "\n")
    worker = (args.site / "sw.js").read_text(encoding="utf-8")
    if "@VERSION@" not in worker:
        fail("sw.js has no @VERSION@ to fill in")
    (out / "sw.js").write_text(worker.replace("@VERSION@", listing["version"]), encoding="utf-8")
    print(f"package_site: {out} (version {listing['version']})")


if __name__ == "__main__":
    main()
