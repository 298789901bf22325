// A socket.io 4 server for the socket client's tests and benchmarks.
//
//   node socketio-fixture.js [--port N] [--host H] [--ping-interval MS]
//        [--ping-timeout MS] [--max-payload BYTES] [--cert FILE --key FILE] [--trace]
//        [--refuse MESSAGE]
//
// Listens (port 0: any free port) and prints one JSON line {"port": N} on
// stdout once it is ready, then one line per notable happening
// ({"connection": SID}, {"disconnect": SID, "reason": ...}) so a test can
// follow it. With --cert and --key it speaks TLS (wss). With --trace it also
// prints {"packet": TEXT} for every message packet a client sends, as it was
// on the wire (after the Engine.IO "4"). With --refuse, every CONNECT is
// answered with a CONNECT_ERROR carrying MESSAGE. Each {"connection"} line
// also names the TLS server name the client sent ("servername", null when
// none or over plain ws).
//
// What a client can ask for, by event name:
//   echo (data, ack?)      ack(data), or emit "echo" back with data
//   ack_later ({delay}, ack)  ack({delay}) after delay ms, then emit "acked_later"
//   ignore (data, ack?)    nothing at all (an acknowledgement that never comes)
//   whoami (_, ack)        ack(socket.id)
//   push ({count, name?, rate?, burst?, data?})  emit name (default "tick")
//                          {i, ...data} count times, i from 0; rate (events a
//                          second) spreads them over time, otherwise all at once;
//                          then "push_done". With burst, the packets are framed
//                          here and written to the TCP socket in one piece, so
//                          the server's own per-emit cost does not limit how
//                          fast a client can be shown to take them. With bad
//                          as well, a text frame that is not UTF-8 follows the
//                          burst, then the burst again: a client fails the
//                          link there.
//   binary ({}, ack?)      emit "bin" with a Buffer (a binary packet), then "after_bin"
//   seq ({i})              record i, for order checks
//   seq_report (_, ack)    ack({count, inOrder}) and reset the record
//   received (_, ack)      ack({count of events named "big"})
//   big (data)             counted only
//   close_transport        socket.conn.close(): the link drops without a goodbye
//   disconnect_me          socket.disconnect(true): "41", then the link closes
//   emit_to_me ({name, data})  emit name with data
"use strict";

const fs = require("fs");
const http = require("http");
const https = require("https");
const { Server } = require("socket.io");

function parseArgs(argv) {
  const args = {
    port: 0,
    host: "127.0.0.1",
    pingInterval: 25000,
    pingTimeout: 20000,
    maxPayload: 1e6,
    cert: null,
    key: null,
    trace: false,
    refuse: null,
  };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--port") args.port = Number(next());
    else if (a === "--host") args.host = next();
    else if (a === "--ping-interval") args.pingInterval = Number(next());
    else if (a === "--ping-timeout") args.pingTimeout = Number(next());
    else if (a === "--max-payload") args.maxPayload = Number(next());
    else if (a === "--cert") args.cert = next();
    else if (a === "--key") args.key = next();
    else if (a === "--trace") args.trace = true;
    else if (a === "--refuse") args.refuse = next();
    else throw new Error(`unknown argument ${a}`);
  }
  return args;
}

function say(obj) {
  process.stdout.write(JSON.stringify(obj) + "\n");
}

const args = parseArgs(process.argv);
const httpServer =
  args.cert && args.key
    ? https.createServer({ cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) })
    : http.createServer();

const io = new Server(httpServer, {
  transports: ["websocket"],
  pingInterval: args.pingInterval,
  pingTimeout: args.pingTimeout,
  maxHttpBufferSize: args.maxPayload,
  serveClient: false,
});

if (args.refuse) io.use((_socket, next) => next(new Error(args.refuse)));

io.on("connection", (socket) => {
  const servername = (socket.request.socket && socket.request.socket.servername) || null;
  say({ connection: socket.id, servername });
  if (args.trace) {
    socket.conn.on("packet", (packet) => {
      if (packet.type === "message") say({ packet: String(packet.data) });
    });
  }
  let seq = [];
  let bigCount = 0;

  socket.on("disconnect", (reason) => say({ disconnect: socket.id, reason }));

  socket.on("echo", (data, ack) => {
    if (typeof ack === "function") ack(data);
    else socket.emit("echo", data);
  });
  socket.on("ack_later", (data, ack) => {
    const delay = Math.max(0, Number(data && data.delay) || 0);
    setTimeout(() => {
      if (typeof ack === "function") ack({ delay });
      socket.emit("acked_later", { delay });
    }, delay);
  });
  socket.on("ignore", () => {});
  socket.on("whoami", (_data, ack) => {
    if (typeof ack === "function") ack(socket.id);
  });
  socket.on("push", (data) => {
    const count = Math.max(0, Number(data && data.count) || 0);
    const name = (data && typeof data.name === "string" && data.name) || "tick";
    const extra = (data && typeof data.data === "object" && data.data) || {};
    const rate = Number(data && data.rate) || 0;
    if (data && data.burst) {
      burst(socket, name, extra, count);
      if (data.bad) {
        const payload = Buffer.concat([
          Buffer.from('42["' + name + '","'),
          Buffer.from([0xff]),
          Buffer.from('"]'),
        ]);
        const frame = Buffer.concat([Buffer.from([0x81, payload.length]), payload]);
        socket.conn.transport.socket._socket.write(frame);
        burst(socket, name, extra, count);
      }
      socket.emit("push_done", { count });
      return;
    }
    if (rate <= 0) {
      for (let i = 0; i < count; i++) socket.emit(name, { i, ...extra });
      socket.emit("push_done", { count });
      return;
    }
    // Spread over time: every millisecond tick sends what is due by now.
    const start = process.hrtime.bigint();
    let sent = 0;
    const timer = setInterval(() => {
      const elapsedMs = Number(process.hrtime.bigint() - start) / 1e6;
      const due = Math.min(count, Math.floor((elapsedMs * rate) / 1000) + 1);
      while (sent < due) socket.emit(name, { i: sent++, ...extra });
      if (sent >= count) {
        clearInterval(timer);
        socket.emit("push_done", { count });
      }
    }, 1);
  });
  socket.on("binary", (_data, ack) => {
    socket.emit("bin", { blob: Buffer.from([1, 2, 3, 4]), more: [Buffer.from("xyz")] });
    socket.emit("after_bin", { ok: true });
    if (typeof ack === "function") ack({ sent: true });
  });
  socket.on("seq", (data) => {
    seq.push(Number(data && data.i));
  });
  socket.on("seq_report", (_data, ack) => {
    let inOrder = true;
    for (let k = 0; k < seq.length; k++) if (seq[k] !== k) inOrder = false;
    const report = { count: seq.length, inOrder };
    seq = [];
    if (typeof ack === "function") ack(report);
  });
  socket.on("big", () => {
    bigCount++;
  });
  socket.on("received", (_data, ack) => {
    if (typeof ack === "function") ack({ big: bigCount });
  });
  socket.on("close_transport", () => socket.conn.close());
  socket.on("disconnect_me", () => socket.disconnect(true));
  socket.on("emit_to_me", (data) => {
    if (data && typeof data.name === "string") socket.emit(data.name, data.data);
  });
});

// Server-to-client WebSocket text frames (unmasked) of Socket.IO EVENT
// packets, written past the ws library straight to its TCP socket. Nothing
// else is written meanwhile (one thread), so the stream stays in order.
// The framed bytes of the last burst asked for, so repeated runs (a
// benchmark's) measure the client taking them, not the server making them.
let lastBurst = { key: null, bytes: null };

function burst(socket, name, extra, count) {
  const key = JSON.stringify([name, extra, count]);
  if (lastBurst.key !== key) lastBurst = { key, bytes: frameBurst(name, extra, count) };
  const ws = socket.conn.transport.socket;
  ws._socket.write(lastBurst.bytes);
}

function frameBurst(name, extra, count) {
  const frames = [];
  for (let i = 0; i < count; i++) {
    const payload = Buffer.from("42" + JSON.stringify([name, { i, ...extra }]));
    const n = payload.length;
    const header = n < 126 ? Buffer.from([0x81, n]) : n < 65536 ? Buffer.from([0x81, 126, n >> 8, n & 255]) : null;
    if (!header) throw new Error("burst packets are small");
    frames.push(header, payload);
  }
  return Buffer.concat(frames);
}

httpServer.listen(args.port, args.host, () => {
  say({ port: httpServer.address().port });
});

// The test harness ends us with SIGTERM; close quickly without waiting for
// clients.
process.on("SIGTERM", () => process.exit(0));
