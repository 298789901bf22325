// The reference measurement: the official socket.io-client on Node, over a
// direct WebSocket like ours, against the fixture server.
//
//   node bench-client.js --url ws://127.0.0.1:PORT [--round-trips N] [--pushes N] [--push-runs N]
//
// Measures what bench/socketio measures for our client, the same way:
//   - acknowledgement round trip: "echo" with an ack, one at a time, from the
//     emit to the callback (after a warm-up);
//   - server pushes: emit "push" {count}, then count "tick" events, from the
//     emit until "push_done" has been handled, as pushes received and handled
//     per second (best of the runs);
//   - paced: "push" {count: 2000, rate: 1000}, handled as they come, as the
//     share of one core the process uses meanwhile.
// CPU: user + system time of this process (process.cpuUsage(), every thread
// of it), over the measured part only, per 1,000 round trips or pushes.
// Prints one JSON line: {"rtt_median_us", "rtt_p99_us", "rtt_cpu_ms_per_1000",
// "pushes_per_s", "push_cpu_ms_per_1000", ...}.
"use strict";

const { io } = require("socket.io-client");

function parseArgs(argv) {
  const a = { url: null, roundTrips: 5000, pushes: 50000, pushRuns: 5, warmup: 500, paced: 2000, pacedRate: 1000 };
  for (let i = 2; i < argv.length; i++) {
    const v = argv[i + 1];
    if (argv[i] === "--url") a.url = v;
    else if (argv[i] === "--round-trips") a.roundTrips = Number(v);
    else if (argv[i] === "--pushes") a.pushes = Number(v);
    else if (argv[i] === "--push-runs") a.pushRuns = Number(v);
    else if (argv[i] === "--warmup") a.warmup = Number(v);
    else throw new Error(`unknown argument ${argv[i]}`);
    i++;
  }
  if (!a.url) throw new Error("--url is required");
  return a;
}

// The bodies both clients send: the size of a typical game request.
const ECHO_BODY = { UserId: 123456, DeviceType: 0, Name: "Bench Player", DeviceId: "bench-device-0001" };
const PUSH_DATA = { UserId: 123456, Status: 3, Amount: 2500, SitIndex: 2, Message: "CHAAL" };

function percentile(sorted, p) {
  const k = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[k];
}

// A process.cpuUsage() difference (microseconds) as milliseconds.
function cpuMs(usage) {
  return (usage.user + usage.system) / 1000;
}

async function main() {
  const args = parseArgs(process.argv);
  const socket = io(args.url, { transports: ["websocket"], reconnection: false, forceNew: true });
  await new Promise((resolve, reject) => {
    socket.once("connect", resolve);
    socket.once("connect_error", reject);
  });

  const roundTrip = () =>
    new Promise((resolve) => {
      const t0 = process.hrtime.bigint();
      socket.emit("echo", ECHO_BODY, () => resolve(Number(process.hrtime.bigint() - t0) / 1000));
    });
  for (let i = 0; i < args.warmup; i++) await roundTrip();
  const samples = [];
  const rttCpu = process.cpuUsage();
  for (let i = 0; i < args.roundTrips; i++) samples.push(await roundTrip());
  const rttCpuMs = cpuMs(process.cpuUsage(rttCpu));
  samples.sort((x, y) => x - y);

  let received = 0;
  socket.on("tick", () => {
    received++;
  });
  const pushRun = () =>
    new Promise((resolve) => {
      received = 0;
      const t0 = process.hrtime.bigint();
      socket.once("push_done", () => {
        const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
        if (received !== args.pushes) throw new Error(`received ${received} of ${args.pushes}`);
        resolve(args.pushes / seconds);
      });
      socket.emit("push", { count: args.pushes, burst: true, data: PUSH_DATA });
    });
  await pushRun();  // warm-up
  const rates = [];
  const pushCpu = process.cpuUsage();
  for (let i = 0; i < args.pushRuns; i++) rates.push(await pushRun());
  const pushCpuMs = cpuMs(process.cpuUsage(pushCpu));

  // Paced: events as a table sends them, only faster; the share of a core.
  const paced = await new Promise((resolve) => {
    received = 0;
    const cpu = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    socket.once("push_done", () => {
      const wallMs = Number(process.hrtime.bigint() - t0) / 1e6;
      if (received !== args.paced) throw new Error(`received ${received} of ${args.paced}`);
      resolve((100 * cpuMs(process.cpuUsage(cpu))) / wallMs);
    });
    socket.emit("push", { count: args.paced, rate: args.pacedRate });
  });

  socket.close();
  process.stdout.write(
    JSON.stringify({
      client: "socket.io-client " + require("socket.io-client/package.json").version,
      node: process.version,
      rtt_median_us: percentile(samples, 50),
      rtt_p99_us: percentile(samples, 99),
      rtt_cpu_ms_per_1000: (rttCpuMs * 1000) / samples.length,
      round_trips: samples.length,
      pushes_per_s: Math.max(...rates),
      push_cpu_ms_per_1000: (pushCpuMs * 1000) / (args.pushes * args.pushRuns),
      paced_core_percent: paced,
      pushes: args.pushes,
    }) + "\n",
  );
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + "\n");
  process.exit(1);
});
