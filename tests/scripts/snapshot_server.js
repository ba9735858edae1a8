// A stand-in for the release host of Open Watcom's snapshot: serves the
// files of one folder over HTTP on 127.0.0.1 at a free port.
//   node snapshot_server.js FOLDER PORT_FILE LOG_FILE [PORT]
// GET /NAME sends FOLDER/NAME; GET /partial/NAME announces the whole file's
// length, sends half of it and drops the connection (a download cut off).
// Each request's path is appended to LOG_FILE; the port is written to
// PORT_FILE once the server listens (PORT, when given, is the port to take:
// a server started again where the last one was).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const [folder, portFile, logFile, port] = process.argv.slice(2);
const server = http.createServer((request, response) => {
  fs.appendFileSync(logFile, request.url + '\n');
  const partial = request.url.startsWith('/partial/');
  const name = path.basename(partial ? request.url.slice('/partial'.length) : request.url);
  let data;
  try {
    data = fs.readFileSync(path.join(folder, name));
  } catch (error) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
    return;
  }
  response.writeHead(200, { 'Content-Type': 'application/octet-stream',
                            'Content-Length': data.length });
  if (partial) {
    response.write(data.subarray(0, data.length >> 1), () => request.socket.destroy());
  } else {
    response.end(data);
  }
});
server.listen(Number(port || 0), '127.0.0.1', () => {
  fs.writeFileSync(portFile + '.tmp', String(server.address().port));
  fs.renameSync(portFile + '.tmp', portFile);
});
