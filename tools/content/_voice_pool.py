"""Making the voices on every core.

A voice is made by a chain of programs (espeak-ng or sox, sox, ffmpeg,
opusenc) that each use one core, and the book has some 1700 of them. The
content build therefore runs in passes: a pass that meets a voice missing
from the cache gives the book a stand-in length for it and leaves a job
behind; the jobs of a pass then run in a pool of threads (each waits on its
programs, so Python's lock is no bottleneck) and the next pass finds them
made. The slow voices are fitted to their normal voices' lengths, so they
are left until a pass in which every normal voice was already made. A pass
that leaves no job behind is the build. Every job writes under names of its
own and renames its finished files into place, as a voice made alone does.
"""

import os
import re
import sys
import threading
import time
from concurrent.futures import FIRST_EXCEPTION, ThreadPoolExecutor, wait

# The length given for a voice not made yet: short, so that no segment's
# room is exceeded by a stand-in.
STAND_IN_MS = 100.0


def default_jobs():
    """The build's parallelism: CMAKE_BUILD_PARALLEL_LEVEL, or make's -jN,
    or every core this process may run on (taskset and cgroups included)."""
    level = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if level.isdigit() and int(level) > 0:
        return int(level)
    m = re.search(r"(?:^|\s)-j\s*(\d+)", os.environ.get("MAKEFLAGS", ""))
    if m and int(m.group(1)) > 0:
        return int(m.group(1))
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return max(1, os.cpu_count() or 1)


class VoicePlan:
    def __init__(self, jobs=None, out=None):
        self.jobs = jobs or default_jobs()
        self.out = out or sys.stderr
        self.pending = {}  # cache path -> job making it
        self.normal_deferred = False
        self.made = set()  # cache paths of jobs run

    def begin_pass(self):
        self.pending = {}
        self.normal_deferred = False

    def defer(self, path, job, fn, slow=False):
        """Leaves the voice `fn` (cached at `path`) to the pool; returns the
        stand-in (library file, ms) the pass goes on with."""
        if not slow:
            self.normal_deferred = True
            self.pending.setdefault(path, job)
        elif not self.normal_deferred:
            self.pending.setdefault(path, job)
        return "voices/" + fn, STAND_IN_MS

    def run(self, what="voices"):
        """Runs the pending jobs on `self.jobs` threads (run_jobs)."""
        again = sorted(set(self.pending) & self.made)
        if again:
            raise SystemExit(f"{again[0]}: made, but still missing from the voice cache")
        self.made |= set(self.pending)
        jobs = list(self.pending.values())
        self.pending = {}
        run_jobs(jobs, self.jobs, what, self.out)


def run_jobs(jobs, workers, what, out=None):
    """Runs the callables `jobs` on `workers` threads, showing progress: a line
    that updates on a terminal, one line every 10 % in a log. The first job
    to raise stops the rest, and its error is raised."""
    out = out or sys.stderr
    if not jobs:
        return
    total, done, started = len(jobs), 0, time.monotonic()
    terminal = out.isatty()
    lock = threading.Lock()
    shown = [-1]

    def report(final=False):
        elapsed = time.monotonic() - started
        left = elapsed / done * (total - done) if done else 0
        line = (f"{what} {done}/{total}, {elapsed:.0f} s" if final else
                f"{what} {done}/{total}, {left:.0f} s left")
        if terminal:
            out.write("\r\033[K" + line + ("\n" if final else ""))
            out.flush()
        else:
            tenth = done * 10 // total
            if final or tenth > shown[0]:
                shown[0] = tenth
                print(line, file=out, flush=True)

    print(f"making {total} {what} on {workers} core(s)", file=out, flush=True)

    def one(job):
        nonlocal done
        job()
        with lock:
            done += 1
            if done < total:
                report()

    with ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(one, job) for job in jobs]
        finished, _ = wait(futures, return_when=FIRST_EXCEPTION)
        failed = [f for f in finished if f.exception() is not None]
        if failed:
            for f in futures:
                f.cancel()
            if terminal:
                out.write("\n")
            raise failed[0].exception()
    report(final=True)


def build_in_passes(build_pass, plan):
    """Calls build_pass() until a pass leaves no voice to make, making the
    voices each leaves behind in between. An error in a pass that left voices
    behind may come of a stand-in length: the voices are made and the pass
    runs again, and only an error of a pass with nothing left to make is
    the build's."""
    while True:
        plan.begin_pass()
        try:
            build_pass()
        except SystemExit:
            if not plan.pending:
                raise
        if not plan.pending:
            return
        plan.run()
