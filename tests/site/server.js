'use strict';
// A static file server on 127.0.0.1 that keeps a log of every request it
// gets, for the site test. The browser is also told to use it as its proxy,
// so a request for anywhere else arrives here too (as a proxy request or a
// CONNECT), is refused and logged: nothing leaves the machine. Chromium
// sends a few of its own (network time, component updates, sign-in), even
// for about:blank and with background networking switched off; the test
// tells them from the page's by watching the page and its workers.
//
//   node server.js DIR [PORT]      serve DIR until stopped (for a look by hand)

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.conf': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.img': 'application/octet-stream',
};

// start(dir) -> Promise<{origin, port, requests, served, browser, outside, close()}>:
// requests holds every path asked for, served each answer ({path, status,
// bytes}), browser every host asked for through the proxy; outside is for
// the test's own findings.
function start(dir, port = 0) {
  const root = path.resolve(dir);
  const log = { requests: [], served: [], outside: [], browser: [] };
  const server = http.createServer((req, res) => {
    const host = req.headers.host || '';
    // A proxy request names its target in full; ours come as a bare path.
    if (!req.url.startsWith('/') || host !== `127.0.0.1:${server.address().port}`) {
      log.browser.push(host);
      res.writeHead(403).end();
      return;
    }
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    log.requests.push(url.pathname);
    fs.readFile(file, (err, data) => {
      if (err) {
        log.served.push({ path: url.pathname, status: 404, bytes: 0 });
        res.writeHead(404).end();
        return;
      }
      log.served.push({ path: url.pathname, status: 200, bytes: data.length });
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': data.length,
        'Cache-Control': 'no-store',
      });
      res.end(data);
    });
  });
  server.on('connect', (req, socket) => {
    log.browser.push(req.url);
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        port: server.address().port,
        ...log,
        close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
      });
    });
  });
}

module.exports = { start };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    process.stderr.write('usage: node server.js DIR [PORT]\n');
    process.exit(2);
  }
  start(dir, Number(port || 8000)).then((s) => process.stdout.write(`${s.origin}/ serves ${dir}\n`));
}
