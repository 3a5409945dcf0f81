"""One running vostrel-inkbox for each way of starting it, kept for the whole
process. The tool answers each query line with one line and flushes it, so a
build that asks some 1 500 small questions as it lays the book out asks them
of the same process; starting the tool (its fonts and shaping) costs some
20 ms, which every question paid before, half a minute a build.

ask(args, lines) sends query lines and returns their answer lines; a tool
that fails or dies raises InkboxError with what it wrote on its standard
error.
"""

import atexit
import subprocess
import tempfile
import threading


class InkboxError(Exception):
    pass


class _Session:
    def __init__(self, args):
        self.args = list(args)
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err)
        self.lock = threading.Lock()

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")[-400:]

    def ask(self, lines):
        with self.lock:
            data = "".join(lines).encode()
            # Written beside the reading: a long batch's answers would
            # otherwise fill the pipe while its questions are still going in.
            failed = []

            def write():
                try:
                    self.proc.stdin.write(data)
                    self.proc.stdin.flush()
                except OSError as e:
                    failed.append(e)

            writer = threading.Thread(target=write)
            writer.start()
            answers = []
            for _ in lines:
                out = self.proc.stdout.readline()
                if not out.endswith(b"\n"):
                    break
                answers.append(out[:-1].decode())
            writer.join()
            if len(answers) < len(lines) or failed:
                self.proc.kill()
                message = (f"{self.args[0]} stopped after {len(answers)} of {len(lines)} "
                           f"answers: {self.stderr()}")
                self.close()
                raise InkboxError(message)
            return answers

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass  # a tool that died leaves its input broken
        self.proc.wait()
        self.proc.stdout.close()
        self.err.close()


_SESSIONS = {}


def ask(args, lines):
    """Each of `lines` is one query ending in its newline (and holding no
    other); returns one answer line for each, in order."""
    for line in lines:
        if not line.endswith("\n") or "\n" in line[:-1]:
            raise InkboxError(f"{args[0]}: a query must be one line: {line!r}")
    if not lines:
        return []
    key = tuple(args)
    session = _SESSIONS.get(key)
    if session is None or session.proc.poll() is not None:
        session = _SESSIONS[key] = _Session(args)
    try:
        return session.ask(lines)
    except InkboxError:
        del _SESSIONS[key]
        raise


@atexit.register
def _close_all():
    for session in _SESSIONS.values():
        session.close()
    _SESSIONS.clear()
