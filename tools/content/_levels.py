"""The loudness of the voices: levelling a voice to the book's target, and
the measured loudness of every voice kept beside it in the voice cache.

ffmpeg's loudnorm measures a voice; given those measures it applies one
linear gain only when that gain keeps the true peak under the ceiling, and
otherwise falls back to its dynamic mode, which on a voice shorter than its
3 s window left it some 20 LU quieter than the rest (a voice shorter than a
0.4 s measuring block, with no loudness of its own, went the same way).
level() takes loudnorm's measures and applies the gain itself, with a peak
limiter where the gain would lift the peak over the ceiling, so every voice
reaches the target.

A voice's integrated loudness is kept in the cache beside it (NAME.lufs), so
that the build measures each voice once: level() writes it for the voices it
makes, level_of() measures one made before it kept the figure.
"""

import json
import os
import subprocess
import tempfile

TARGET_LUFS, TRUE_PEAK = -20.0, -1.5
TOLERANCE_LU = 2.0       # a voice further than this from the target is heard softer or louder
LIMIT_MARGIN = 0.5       # the limiter works on samples: this much under the true-peak ceiling


class LevelError(Exception):
    pass


def _ffmpeg(args, what):
    r = subprocess.run(["ffmpeg", "-hide_banner", "-nostats"] + args, capture_output=True)
    err = r.stderr.decode(errors="replace")
    if r.returncode != 0:
        raise LevelError(f"{what} failed: {err[-200:]}")
    return err


def _stats(err, what):
    if "{" not in err:
        raise LevelError(f"{what}: ffmpeg gave no loudness figures: {err[-200:]}")
    return json.loads(err[err.rindex("{"):err.rindex("}") + 1])


def _first_pass(path, base, what):
    """loudnorm's measures of a voice. One shorter than a measuring block
    (0.4 s) has no integrated loudness of its own: it is measured played
    over a few times, which is the loudness of the voice itself."""
    m = _stats(_ffmpeg(["-i", path, "-af", base + ":print_format=json", "-f", "null", "-"],
                       what), what)
    if not _finite(m["input_i"]):
        m = _stats(_ffmpeg(["-stream_loop", "4", "-i", path, "-af",
                            base + ":print_format=json", "-f", "null", "-"], what), what)
    return m


def _finite(value):
    try:
        v = float(value)
    except ValueError:
        return False
    return v == v and v > -70


def level(wav, key):
    """Brings the voice in wav to TARGET_LUFS in place; returns its loudness."""
    base = f"loudnorm=I={TARGET_LUFS}:TP={TRUE_PEAK}:LRA=11"
    m = _first_pass(wav, base, f"measuring the loudness of {key}")
    levelled = wav + ".level.wav"  # wav's name is the caller's own: so is this one
    out = ["-ar", "48000", "-ac", "1", "-c:a", "pcm_s16le", "-y", levelled]
    gain = TARGET_LUFS - float(m["input_i"])
    try:
        if float(m["input_tp"]) + gain <= TRUE_PEAK:
            # one linear gain: the loudness moves by exactly that much
            _ffmpeg(["-loglevel", "error", "-i", wav, "-af", f"volume={gain:.3f}dB"] + out,
                    f"levelling the voice of {key}")
            lufs = TARGET_LUFS
        else:
            # the same gain, its few peaks held under the ceiling
            limit = 10 ** ((TRUE_PEAK - LIMIT_MARGIN) / 20)
            _ffmpeg(["-loglevel", "error", "-i", wav, "-af",
                     f"volume={gain:.3f}dB,alimiter=limit={limit:.4f}:level=disabled"] + out,
                    f"levelling the voice of {key}")
            lufs = measure(levelled)
        os.replace(levelled, wav)
    finally:
        if os.path.exists(levelled):
            os.remove(levelled)
    return lufs


def measure(path):
    """The integrated loudness of a sound file (EBU R128), in LUFS."""
    m = _first_pass(path, f"loudnorm=I={TARGET_LUFS}", f"measuring the loudness of {path}")
    value = float(m["input_i"])
    if not _finite(value):
        raise LevelError(f"{path}: silent (loudness {m['input_i']})")
    return value


def kept_level(path):
    """The loudness kept beside a voice, or None."""
    try:
        with open(path + ".lufs") as f:
            return float(f.read().strip())
    except (OSError, ValueError):
        return None


def keep_level(path, lufs):
    """Keeps a voice's loudness beside it, written whole or not at all."""
    folder = os.path.dirname(path) or "."
    handle, tmp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", suffix=".lufs",
                                   dir=folder)
    try:
        with os.fdopen(handle, "w") as f:
            f.write(f"{lufs:.2f}\n")
        os.chmod(tmp, 0o644)
        os.replace(tmp, path + ".lufs")
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


def level_of(path, measured_from=None):
    """The loudness of the voice at path: kept beside it, else measured (from
    measured_from, the same voice elsewhere, when given) and kept."""
    lufs = kept_level(path)
    if lufs is None:
        lufs = measure(measured_from or path)
        keep_level(path, lufs)
    return lufs


def on_target(lufs):
    return abs(lufs - TARGET_LUFS) <= TOLERANCE_LU


# ---- the build check

SLOW_AT_LEAST = 1.2      # a slow voice is at least this much longer than its voice


def check_voices(library_path, library, cache_dir=None, workers=None):
    """Problems of the library's voices: one further than TOLERANCE_LU from
    the target, a slow voice less than SLOW_AT_LEAST times its voice's length.
    Loudness kept in the cache (cache_dir) is read; a voice without it is
    measured, several at once, and its figure kept there."""
    from concurrent.futures import ThreadPoolExecutor

    symbols = library.get("symbols") if isinstance(library, dict) else None
    if not isinstance(symbols, dict):
        return [f"{library_path}: field 'symbols': expected an object"]
    sounds = {k: v for k, v in symbols.items()
              if isinstance(v, dict) and v.get("kind") == "sound" and isinstance(v.get("file"), str)}
    base = os.path.dirname(library_path)

    def loudness(name):
        built = os.path.join(base, sounds[name]["file"])
        cached = os.path.join(cache_dir, os.path.basename(built)) if cache_dir else None
        try:
            if cached and os.path.exists(cached):
                return level_of(cached)
            return measure(built)
        except (LevelError, OSError) as e:
            return e

    with ThreadPoolExecutor(max_workers=workers or os.cpu_count() or 2) as pool:
        figures = dict(zip(sounds, pool.map(loudness, sounds)))
    problems = []
    for name in sorted(sounds):
        lufs, where = figures[name], f"{library_path}: sound '{name}' ({sounds[name]['file']})"
        if isinstance(lufs, Exception):
            problems.append(f"{where}: {lufs}")
        elif not on_target(lufs):
            problems.append(f"{where}: loudness {lufs:.1f} LUFS, {lufs - TARGET_LUFS:+.1f} LU "
                            f"from the target {TARGET_LUFS:.0f} LUFS (at most {TOLERANCE_LU:.0f})")
        normal = sounds.get(name[:-5]) if name.endswith("_slow") else None
        if normal and isinstance(normal.get("duration"), (int, float)) and normal["duration"] > 0:
            ratio = sounds[name].get("duration", 0) / normal["duration"]
            if ratio < SLOW_AT_LEAST:
                problems.append(f"{where}: {sounds[name].get('duration')} ms, {ratio:.2f} times "
                                f"its voice '{name[:-5]}' ({normal['duration']} ms); a slow "
                                f"voice lasts at least {SLOW_AT_LEAST} times as long")
    return problems
