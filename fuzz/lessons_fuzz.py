#!/usr/bin/env python3
"""A fuzz-like property test of the lesson source reader: random mutations of
the shipped lesson sources (wrong types, missing and extra fields, odd
numbers and strings, broken JSON text) must end in a ContentError that names
the file and the field (or, for text that is not JSON, the file), never in a
Python traceback. Voices are not spoken: the test stands in a silent one."""
import argparse
import copy
import json
import os
import atexit
import random
import shutil
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "tools")
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(TOOLS, "content"))

import build_content  # noqa: E402
import lessons  # noqa: E402

_TEMP = tempfile.mkdtemp(prefix="lessons_fuzz_")
atexit.register(shutil.rmtree, _TEMP, True)

ODD_VALUES = [None, True, 0, -1, 1.5, 10**12, float("inf"), "", "x" * 300, "بَ", [], {}, [None],
              {"ar": 1}, [[]], "\u0000", "../x"]


def silent_voice(ctx, key, text, voice, speed=None, names=()):
    if not isinstance(text, str) or not isinstance(voice, str):
        raise TypeError("make_voice was given a non-string")
    return "voices/silent.wav", 500.0


def paths(node, prefix=()):
    """Every (path, value) inside a JSON value."""
    yield prefix, node
    if isinstance(node, dict):
        for k, v in node.items():
            yield from paths(v, prefix + (k,))
    elif isinstance(node, list):
        for i, v in enumerate(node):
            yield from paths(v, prefix + (i,))


def mutate(doc, rng):
    doc = copy.deepcopy(doc)
    spots = list(paths(doc))
    for _ in range(rng.randint(1, 3)):
        path, _value = rng.choice(spots)
        if not path:
            continue
        parent = doc
        try:
            for p in path[:-1]:
                parent = parent[p]
            key = path[-1]
            action = rng.randrange(4)
            if action == 0 and isinstance(parent, dict):
                del parent[key]
            elif action == 1 and isinstance(parent, list):
                parent.insert(key, rng.choice(ODD_VALUES))
            elif action == 2 and isinstance(parent, dict):
                parent["extra_" + str(rng.randrange(9))] = rng.choice(ODD_VALUES)
            else:
                parent[key] = copy.deepcopy(rng.choice(ODD_VALUES))
        except (KeyError, IndexError, TypeError):
            continue  # an earlier mutation moved this spot
    return doc


def mutate_text(text, rng):
    data = text.encode("utf-8")
    action = rng.randrange(3)
    if action == 0:
        return data[: rng.randrange(len(data))]
    if action == 1:
        i = rng.randrange(len(data))
        return data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
    return b"\xef\xbb\xbf" + data


def new_context(src):
    out = tempfile.mkdtemp(dir=_TEMP)
    ctx = build_content.Context(build_content.Library(), {}, src, out, 60)
    return ctx


def run_one(builder_call, ctx, path):
    """None when the outcome is acceptable, else a description."""
    try:
        builder_call(lessons.Builder(ctx))
    except lessons.ContentError as e:
        msg = str(e)
        if path not in msg:
            return "ContentError without the file name: " + msg
        if "field '" not in msg and "JSON" not in msg and "line " not in msg:
            return "ContentError without a field: " + msg
    except SystemExit as e:
        return "a bare SystemExit rather than a ContentError: %s" % e
    except Exception:  # noqa: BLE001 - exactly what the test looks for
        return "traceback:\n" + traceback.format_exc()
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True, help="the content folder")
    ap.add_argument("--rounds", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    lessons.make_voice = silent_voice
    lessons.slow_voice = lambda ctx, key, text, voice, normal_ms, room_ms, speed=None, names=(): (
        silent_voice(ctx, key, text, voice))
    rng = random.Random(args.seed)
    folder = os.path.join(args.src, "lessons")
    sources = sorted(f for f in os.listdir(folder) if f.endswith(".json"))
    docs = {}
    for fn in sources:
        with open(os.path.join(folder, fn), encoding="utf-8") as f:
            docs[fn] = (f.read(), None)
        docs[fn] = (docs[fn][0], json.loads(docs[fn][0]))

    failures = []
    for round_ in range(args.rounds):
        fn = rng.choice(sources)
        text, doc = docs[fn]
        path = os.path.join("content", "lessons", fn)
        if fn.startswith("reader_"):
            method = "reader_clip"
        elif fn.startswith("clip_"):
            method = "page_clip"
        else:
            method = "page"
        if rng.randrange(5) == 0:
            # Broken text, read through the module's own entry point.
            src = tempfile.mkdtemp(dir=_TEMP)
            os.makedirs(os.path.join(src, "lessons"))
            with open(os.path.join(src, "lessons", fn), "wb") as f:
                f.write(mutate_text(text, rng))
            ctx = new_context(src)
            why = run_one(lambda b: lessons.contribute(ctx), ctx, path)
            what = "text mutation"
        else:
            mutated = mutate(doc, rng)
            ctx = new_context(args.src)
            why = run_one(lambda b: getattr(b, method)(path, mutated), ctx, path)
            what = json.dumps(mutated, ensure_ascii=False)[:400]
        if why:
            failures.append("round %d, %s: %s\n  input: %s" % (round_, fn, why, what))
    for f in failures[:10]:
        print(f)
    print("lessons_fuzz: %d rounds, %d failures" % (args.rounds, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
