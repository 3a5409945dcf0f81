#!/usr/bin/env python3
"""Writes the packaged web app (build/web/site) as a folder any static host
or CDN serves as it is:

- every file as built, and beside each compressible one its .br and .gz
  (for hosts that serve a precompressed twin when the browser accepts it);
- _headers, in the form Netlify and Cloudflare Pages read: the page's own
  Content-Security-Policy (taken from the built index.html: only the app's
  own origin, no eval), long cache lifetimes for the files whose names carry
  their content's hash (the voices), and none for index.html and sw.js,
  which must be fetched fresh for an update to reach anyone;
- headers.json, the same rules as data for hosts configured otherwise.

  publish.py --site build/web/site --out DIR

With --serve the folder is then served over HTTPS with those headers, the
precompressed twins and a self-signed certificate made for the machine's
name and addresses (kept in --cert-dir, outside the published folder).
"""

import argparse
import gzip
import html.parser
import http.server
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
from pathlib import Path

COMPRESSIBLE = {".html", ".js", ".json", ".wasm", ".svg", ".txt", ".css", ".webmanifest",
                ".index", ".ttf", ".xml"}
# A name ending in _ and twelve hex digits before its extension holds its
# content's hash (the voices: key_digest.opus and .m4a).
HASHED = re.compile(r"_[0-9a-f]{12}\.[a-z0-9]+$")
LONG = "public, max-age=31536000, immutable"
FRESH = "no-cache"
MIME = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
        ".opus": "audio/ogg", ".m4a": "audio/mp4", ".woff2": "font/woff2",
        ".index": "application/octet-stream", ".json": "application/json"}


def need_brotli():
    try:
        import brotli
        return brotli
    except ImportError:
        # Debian's python3-brotli belongs to the system's Python.
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        raise SystemExit("publish: the brotli module is missing (scripts/deps: python3-brotli)")


class _Csp(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.policy = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and (a.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = a.get("content")


def page_policy(index):
    """The Content-Security-Policy of the built page, with what only a header
    can say added: no other site may frame the app."""
    p = _Csp()
    p.feed(index.read_text(encoding="utf-8"))
    if not p.policy:
        raise SystemExit(f"publish: {index}: no Content-Security-Policy meta tag")
    # 'wasm-unsafe-eval' compiles the app's own WebAssembly; 'unsafe-eval' would
    # let text run as script.
    if "'unsafe-eval'" in p.policy or "@" in p.policy:
        raise SystemExit(f"publish: {index}: its policy allows eval or is not filled in: "
                         f"{p.policy}")
    return p.policy.rstrip("; ") + "; frame-ancestors 'none'"


def cache_rule(rel):
    if rel in ("index.html", "sw.js"):
        return FRESH
    return LONG if HASHED.search(rel) else FRESH


def publish(site, out):
    brotli = need_brotli()
    index = site / "index.html"
    if not index.is_file() or not (site / "sw.js").is_file():
        raise SystemExit(f"publish: {site} holds no built web app (cmake --build --preset web)")
    policy = page_policy(index)
    if out.exists() and any(out.iterdir()):
        # Only a folder this script wrote is replaced: a mistyped DIR is left alone.
        if not (out / "_headers").is_file():
            raise SystemExit(f"publish: {out} is not empty and holds no earlier publication; "
                             "give an empty or new folder")
        shutil.rmtree(out)
    out.mkdir(parents=True, exist_ok=True)
    files = []
    for src in sorted(site.rglob("*")):
        rel = src.relative_to(site).as_posix()
        if src.is_symlink():
            raise SystemExit(f"publish: {src}: a link; the site holds regular files only")
        if not src.is_file():
            continue
        dst = out / rel
        dst.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(src, dst)
        files.append(rel)
        if src.suffix in COMPRESSIBLE:
            data = src.read_bytes()
            # mtime 0: the same site gives the same files
            (out / (rel + ".gz")).write_bytes(gzip.compress(data, 9, mtime=0))
            (out / (rel + ".br")).write_bytes(brotli.compress(data, quality=11))
    common = {"Content-Security-Policy": policy, "X-Content-Type-Options": "nosniff",
              "Referrer-Policy": "no-referrer"}
    rules = [{"path": "/*", "headers": common},
             {"path": "/index.html", "headers": {"Cache-Control": FRESH}},
             {"path": "/", "headers": {"Cache-Control": FRESH}},
             {"path": "/sw.js", "headers": {"Cache-Control": FRESH}}]
    hashed = sorted({os.path.dirname(f) for f in files if HASHED.search(f)})
    for folder in hashed:
        rules.append({"path": f"/{folder}/*", "headers": {"Cache-Control": LONG}})
    lines = []
    for r in rules:
        lines.append(r["path"])
        lines += [f"  {k}: {v}" for k, v in r["headers"].items()]
    (out / "_headers").write_text("\n".join(lines) + "\n", encoding="utf-8")
    (out / "headers.json").write_text(json.dumps(
        {"headers": common, "cache": {f: cache_rule(f) for f in files}}, indent=1) + "\n",
        encoding="utf-8")
    print(f"publish: {len(files)} files in {out}, with .br and .gz twins and _headers")
    return policy


def addresses():
    names = {"localhost", socket.gethostname()}
    ips = {"127.0.0.1"}
    try:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.connect(("192.0.2.1", 9))  # no packet is sent: this only picks the route
        ips.add(s.getsockname()[0])
        s.close()
    except OSError:
        pass
    return sorted(names), sorted(ips)


def certificate(cert_dir):
    """A self-signed certificate for this machine's names and addresses,
    made once with openssl and kept in cert_dir."""
    cert_dir.mkdir(parents=True, exist_ok=True)
    cert, key = cert_dir / "cert.pem", cert_dir / "key.pem"
    names, ips = addresses()
    alt = ",".join([f"DNS:{n}" for n in names] + [f"IP:{i}" for i in ips])
    stamp = cert_dir / "names.txt"
    if not (cert.exists() and key.exists() and stamp.exists() and stamp.read_text() == alt):
        if shutil.which("openssl") is None:
            raise SystemExit("publish: openssl is missing (apt-get install openssl)")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-keyout", str(key), "-out", str(cert), "-subj", "/CN=vostrel on this laptop",
                        "-addext", f"subjectAltName={alt}"], check=True, capture_output=True)
        os.chmod(key, 0o600)
        stamp.write_text(alt)
    return cert, key, ips


def serve(out, host, port, cert_dir):
    headers = json.loads((out / "headers.json").read_text(encoding="utf-8"))

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=str(out), **k)

        def send_head(self):
            # The precompressed twin when the browser takes it, as a static host would.
            rel = self.path.split("?", 1)[0].lstrip("/") or "index.html"
            self._rel = rel
            accepts = self.headers.get("Accept-Encoding", "")
            for enc, ext in (("br", ".br"), ("gzip", ".gz")):
                if enc in accepts and (out / (rel + ext)).is_file() and ".." not in rel:
                    self._encoding = enc
                    self.path = "/" + rel + ext
                    break
            else:
                self._encoding = None
            return super().send_head()

        def guess_type(self, path):
            base = path[:-3] if path.endswith((".br", ".gz")) else path
            return MIME.get(os.path.splitext(base)[1]) or super().guess_type(base)

        def end_headers(self):
            for k, v in headers["headers"].items():
                self.send_header(k, v)
            rel = getattr(self, "_rel", "")
            self.send_header("Cache-Control", headers["cache"].get(rel, FRESH))
            if getattr(self, "_encoding", None):
                self.send_header("Content-Encoding", self._encoding)
                self.send_header("Vary", "Accept-Encoding")
            super().end_headers()

    cert, key, ips = certificate(cert_dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    httpd = http.server.ThreadingHTTPServer((host, port), Handler)
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    shown = ips if host in ("0.0.0.0", "") else [host]
    for ip in shown:
        print(f"publish: serving https://{ip}:{port}/ (Ctrl-C stops)")
    if host == "127.0.0.1":
        print("publish: only this machine can connect; HOST=0.0.0.0 lets a phone on the same "
              "network in")
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", required=True, type=Path)
    ap.add_argument("--out", required=True, type=Path)
    ap.add_argument("--serve", action="store_true")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8443)
    ap.add_argument("--cert-dir", type=Path)
    args = ap.parse_args()
    out = args.out.resolve()
    if out == args.site.resolve() or args.site.resolve() in out.parents:
        raise SystemExit("publish: the output folder must lie outside the built site")
    publish(args.site, out)
    if args.serve:
        serve(out, args.host, args.port, args.cert_dir or out.parent / (out.name + "-cert"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
