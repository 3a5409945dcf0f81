// A static file server for the web app's site folder, on 127.0.0.1 only.
//   node serve.js SITE_DIR [PORT]     (PORT 0: any free port)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
  '.opus': 'audio/ogg',
  '.m4a': 'audio/mp4',
  '.xml': 'application/xml; charset=utf-8',
};

// Text-like files go gzipped to a browser that takes it, as a real web
// server sends them (scripts/publish writes compressed twins for static
// hosts); each is compressed once while it is unchanged.
const COMPRESSIBLE = /\.(html|js|json|webmanifest|wasm|svg|xml|txt|index)$/;
const compressed = new Map(); // file -> { key, body }

function gzipped(file, st) {
  const key = `${st.size}:${st.mtimeMs}`;
  const hit = compressed.get(file);
  if (hit && hit.key === key) return hit.body;
  const body = zlib.gzipSync(fs.readFileSync(file), { level: 6 });
  compressed.set(file, { key, body });
  return body;
}

function serve(root, port, host = '127.0.0.1') {
  const base = path.resolve(root);
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      };
      if (COMPRESSIBLE.test(file) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        let body;
        try {
          body = gzipped(file, st);
        } catch (e) {
          res.writeHead(404).end();
          return;
        }
        res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding', 'Content-Length': body.length });
        res.end(req.method === 'HEAD' ? undefined : body);
        return;
      }
      res.writeHead(200, { ...headers, 'Content-Length': st.size });
      if (req.method === 'HEAD') return res.end();
      // The file may go between the stat and the read (a test removes its
      // site while the browser still fetches): end that response, not the server.
      fs.createReadStream(file)
        .on('error', () => res.destroy())
        .pipe(res);
    });
  });
  // What was asked for, in order (paths with their queries), for tests
  // that count the requests a page makes.
  server.requests = requests;
  // Gone at once, as a server that stopped: open connections too.
  server.stop = () =>
    new Promise((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

module.exports = { serve };

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.js SITE_DIR [PORT]');
    process.exit(2);
  }
  serve(root, Number(port || 8080)).then((s) => {
    console.log(`serving http://127.0.0.1:${s.address().port}/`);
  });
}
