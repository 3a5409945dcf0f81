"""Teachers' recordings: the one rule by which a file in content/recordings is
taken for an item, and the checks a recording must pass, shared by the
content build and scripts/recordings so that neither takes a file the other
passes over.

A recording is content/recordings/FOLDER/NAME.EXT, EXT any of TYPES in any
case (03.WAV is 03.wav). It must be a regular file that sox reads and
decodes, hold samples, not be silent, and last no more than MAX_SECONDS.
"""

import math
import os
import re
import stat
import subprocess

TYPES = (".wav", ".flac", ".ogg", ".mp3", ".aiff", ".aif")

# One item is a letter, a word, a phrase or a page's introduction: the
# longest voice of the book lasts about 11 s. A recording of several minutes
# is another file dropped in by mistake; it would make a voice larger than
# the players decode.
MAX_SECONDS = 60.0

# A peak below this is no voice but the hiss of an empty recording, and the
# levelling could not bring it to the book's loudness.
SILENT_PEAK_DB = -50.0

# sox decodes a whole recording to measure it; a minute of audio takes well
# under a second, so this only stops a decoder that has lost its way.
DECODE_TIMEOUT_S = 60


def is_recording_name(filename):
    """Whether a file of this name is a recording (its extension, any case)."""
    return os.path.splitext(filename)[1].lower() in TYPES


def find(recordings_dir, name):
    """The recording of `name` ("p07/03") under recordings_dir, or None. Of
    several (03.wav and 03.flac) the first in TYPES order, then by name."""
    folder, _, stem = name.rpartition("/")
    where = os.path.join(recordings_dir, folder)
    try:
        entries = os.listdir(where)
    except OSError:
        return None
    found = [e for e in entries
             if os.path.splitext(e)[0] == stem and is_recording_name(e)]
    if not found:
        return None
    found.sort(key=lambda e: (TYPES.index(os.path.splitext(e)[1].lower()), e))
    return os.path.join(where, found[0])


def _sox(args, timeout=DECODE_TIMEOUT_S):
    try:
        r = subprocess.run(["sox", *args], capture_output=True, text=True, timeout=timeout,
                           stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, f"sox did not finish within {timeout} s"
    if r.returncode != 0:
        lines = r.stderr.strip().splitlines()
        return None, lines[-1] if lines else "unreadable"
    return r, None


def measure(path):
    """(seconds, problem) of the recording at path: its length, and why it
    cannot stand for an item (None when it can). A FIFO or a device is
    refused from its type, before anything opens it."""
    try:
        st = os.stat(path)
    except OSError as e:
        return None, f"cannot be read: {e.strerror}"
    if not stat.S_ISREG(st.st_mode):
        return None, "is not a regular file"
    if st.st_size == 0:
        return None, "is empty"
    info = []
    for option in ("-r", "-s"):  # sox --i answers one question at a time
        r, why = _sox(["--i", option, path])
        if why:
            return None, f"sox cannot read it: {why}"
        try:
            info.append(float(r.stdout.strip()))
        except ValueError:
            return None, f"sox cannot read it: {r.stdout.strip()[:80]!r} is no number"
    rate, samples = info
    if samples <= 0 or rate <= 0:
        return None, "holds no samples"
    seconds = samples / rate
    if seconds > MAX_SECONDS:
        return seconds, (f"lasts {seconds:.0f} s; one item's recording may last at most "
                         f"{MAX_SECONDS:.0f} s")
    # Decoding it whole finds a body broken behind a good header, and its peak.
    r, why = _sox([path, "-n", "stats"])
    if why:
        return seconds, f"sox cannot decode it: {why}"
    m = re.search(r"^Length s\s+([0-9.]+)", r.stderr, re.M)
    decoded = float(m.group(1)) if m else seconds
    # A body cut short behind a good header decodes to less than it promises
    # (a compressed file's promise is an estimate: some leeway).
    if decoded < 0.9 * seconds:
        return decoded, (f"is cut short: its header promises {seconds:.2f} s, it decodes to "
                         f"{decoded:.2f} s")
    m = re.search(r"^Pk lev dB\s+(\S+)", r.stderr, re.M)
    peak = float(m.group(1)) if m and m.group(1) not in ("-inf", "nan") else -math.inf
    if peak < SILENT_PEAK_DB:
        loudest = "every sample is zero" if peak == -math.inf else \
            f"its loudest sample is {peak:.0f} dB"
        return seconds, f"is silent ({loudest}; a voice reaches above {SILENT_PEAK_DB:.0f} dB)"
    return seconds, None
