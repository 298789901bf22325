// An HTTP server for the web client's tests: files, scripted answers and the
// faults a real network has. Node's own http module only.
//
//   node http-fixture.js [--port N] [--host H] [--root DIR] [--cert FILE --key FILE]
//
// Listens (port 0: any free port) and prints {"port": N} on stdout once it is
// ready, then, for every request once its body has arrived and before it is
// answered, one line
//   {"request": {"method", "url", "headers": {...}, "body": TEXT, "bodyLength": N}}
// (the body only when under 1 MB), so a test can count and inspect requests in
// the order the server saw them. With --cert and --key it speaks TLS.
//
// Paths:
//   /files/NAME[?delay=MS]   the file NAME under --root, with its length; 404 when absent
//   /chunked/NAME            the same without a length (chunked)
//   /huge?bytes=N[&chunked=1]  N bytes of "x"
//   /reset[/...]             announces 100000 bytes, sends 1000, then drops the connection
//   /stall[/...]             accepts and never answers
//   /slowbody                announces 1000 bytes, sends 1, then stalls
//   /notjson[/...]           an HTML page
//   /status/CODE[/...]       that status, body "status CODE"
//   /redirect?to=URL         302 to URL
//   /ping                    "pong"
//   POST /__script           body {"path": P, "status": S, "body": TEXT}: from now on
//                            every request to path P gets that answer (not printed)
//   anything else            a scripted answer, else 200 {"StatusCode":200,"Message":"ok","Content":{}}
"use strict";

const fs = require("fs");
const http = require("http");
const https = require("https");
const path = require("path");

function parseArgs(argv) {
  const args = { port: 0, host: "127.0.0.1", root: null, cert: null, key: null };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--port") args.port = Number(next());
    else if (a === "--host") args.host = next();
    else if (a === "--root") args.root = path.resolve(next());
    else if (a === "--cert") args.cert = next();
    else if (a === "--key") args.key = next();
    else throw new Error(`unknown option ${a}`);
  }
  return args;
}

const args = parseArgs(process.argv);
const scripts = new Map();
const PRINT_LIMIT = 1024 * 1024;

function print(obj) {
  process.stdout.write(`${JSON.stringify(obj)}\n`);
}

function send(res, status, body, headers = {}) {
  const buf = Buffer.isBuffer(body) ? body : Buffer.from(String(body), "utf8");
  res.writeHead(status, { "Content-Length": buf.length, ...headers });
  res.end(buf);
}

function serveFile(req, res, name, chunked) {
  if (!args.root || name.includes("/") || name.includes("\\") || name.startsWith(".")) {
    return send(res, 404, "not found");
  }
  fs.readFile(path.join(args.root, name), (err, buf) => {
    if (err) return send(res, 404, "not found");
    if (chunked) {
      res.writeHead(200, { "Content-Type": "application/octet-stream" });
      res.write(buf.subarray(0, buf.length >> 1));
      res.end(buf.subarray(buf.length >> 1));
    } else {
      send(res, 200, buf, { "Content-Type": "application/octet-stream" });
    }
  });
}

function answer(req, res, url, body) {
  const p = url.pathname;
  if (p.startsWith("/files/")) {
    const delay = Number(url.searchParams.get("delay") || 0);
    const name = decodeURIComponent(p.slice("/files/".length));
    setTimeout(() => serveFile(req, res, name, false), delay);
    return;
  }
  if (p.startsWith("/chunked/")) return serveFile(req, res, decodeURIComponent(p.slice("/chunked/".length)), true);
  if (p === "/huge") {
    const n = Number(url.searchParams.get("bytes") || 0);
    const block = Buffer.alloc(64 * 1024, 0x78);
    const chunked = url.searchParams.get("chunked") === "1";
    res.writeHead(200, chunked ? {} : { "Content-Length": n });
    let left = n;
    const pump = () => {
      while (left > 0) {
        const part = block.subarray(0, Math.min(left, block.length));
        left -= part.length;
        if (!res.write(part)) return res.once("drain", pump);
      }
      res.end();
    };
    res.on("error", () => {});
    return pump();
  }
  if (p === "/reset" || p.startsWith("/reset/")) {
    res.writeHead(200, { "Content-Length": 100000 });
    res.write(Buffer.alloc(1000, 0x61));
    setTimeout(() => req.socket.destroy(), 50);
    return;
  }
  if (p === "/stall" || p.startsWith("/stall/")) return; // the connection stays open, unanswered
  if (p === "/slowbody") {
    res.writeHead(200, { "Content-Length": 1000 });
    res.write(Buffer.alloc(1, 0x61));
    return;
  }
  if (p === "/notjson" || p.startsWith("/notjson/")) return send(res, 200, "<html><body>Service Unavailable</body></html>", { "Content-Type": "text/html" });
  if (p.startsWith("/status/")) {
    const code = parseInt(p.slice("/status/".length), 10) || 500;
    return send(res, code, `status ${code}`);
  }
  if (p === "/redirect") {
    res.writeHead(302, { Location: url.searchParams.get("to") || "/ping", "Content-Length": 0 });
    return res.end();
  }
  if (p === "/ping") return send(res, 200, "pong");
  const s = scripts.get(p);
  if (s) return send(res, s.status, s.body, { "Content-Type": "text/plain; charset=utf-8" });
  return send(res, 200, JSON.stringify({ StatusCode: 200, Message: "ok", Content: {} }));
}

function handle(req, res) {
  const chunks = [];
  req.on("data", (c) => chunks.push(c));
  req.on("error", () => {});
  req.on("end", () => {
    const body = Buffer.concat(chunks);
    let url;
    try {
      url = new URL(req.url, "http://fixture");
    } catch {
      return send(res, 400, "bad request");
    }
    if (req.method === "POST" && url.pathname === "/__script") {
      try {
        const s = JSON.parse(body.toString("utf8"));
        scripts.set(s.path, { status: s.status || 200, body: s.body || "" });
        return send(res, 200, "scripted");
      } catch {
        return send(res, 400, "bad script");
      }
    }
    const line = { method: req.method, url: req.url, headers: req.headers, bodyLength: body.length };
    if (body.length < PRINT_LIMIT) line.body = body.toString("utf8");
    print({ request: line });
    answer(req, res, url, body);
  });
}

const server = args.cert
  ? https.createServer({ cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) }, handle)
  : http.createServer(handle);
server.on("clientError", (err, socket) => socket.destroy());
server.listen(args.port, args.host, () => print({ port: server.address().port }));
