'use strict';
// What a logged-in client costs while nothing happens: the real
// `kalvora --headless` signs in against the real devserver, lands in the
// lobby, and is then left alone for a while (60 s by default); its CPU time
// over that spell is read from /proc, from the process's own counters.
//
//   KALVORA_CLIENT=build/release/src/app/kalvora KALVORA_TOOL=.../kalvora-tool \
//     node bench/socketio/idle_cpu.js [--seconds N]
//
// Prints one JSON line: the seconds, the CPU time (user + system from
// /proc/PID/stat, and the more precise sum of every thread's run time from
// /proc/PID/task/*/schedstat), the share of one core, and the wake-ups (the
// threads' context switches) a second.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { startServer, signUp, tempDir, waitFor } = require('../../devserver/testing/helpers');

const ROOT = path.join(__dirname, '..', '..');
const CLIENT = process.env.KALVORA_CLIENT;

function parseArgs(argv) {
  const a = { seconds: 60 };
  for (let i = 2; i < argv.length; i++) {
    if (argv[i] === '--seconds') a.seconds = Number(argv[++i]);
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return a;
}

// The client's own settings, pointed at this server.
function settingsFor(port, dir) {
  const s = JSON.parse(fs.readFileSync(path.join(ROOT, 'assets', 'GameSettingFile.json'), 'utf8'));
  const server = s.ServerList[s.currentServerIndex || 0];
  server.ApiServerURL = `http://127.0.0.1:${port}/api/`;
  server.SocketServerURL = `ws://127.0.0.1:${port}`;
  const file = path.join(dir, 'settings.json');
  fs.writeFileSync(file, JSON.stringify(s));
  return file;
}

function clientLog(dataDir) {
  try {
    return fs.readFileSync(path.join(dataDir, 'logfile.txt'), 'utf8');
  } catch {
    return '';
  }
}

// CPU time and context switches of a process, every thread counted.
function sample(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  // Fields after the command name, which is in parentheses and may hold spaces.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]); // utime + stime
  let runNs = 0;
  let switches = 0;
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      runNs += Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
      const status = fs.readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
      for (const key of ['voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches']) {
        const m = status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'));
        if (m) switches += Number(m[1]);
      }
    } catch {
      /* a thread that ended meanwhile */
    }
  }
  return { ticks, runNs, switches, at: process.hrtime.bigint() };
}

async function main() {
  if (!CLIENT) throw new Error('KALVORA_CLIENT must name the kalvora binary');
  const args = parseArgs(process.argv);
  const server = await startServer([]);
  const clientData = tempDir('idle-client');
  let proc = null;
  try {
    const account = await signUp(server, 'Idle');
    proc = spawn(CLIENT, ['--headless', '--data-dir', clientData, '--login', String(account.UserId)], {
      env: {
        ...process.env,
        KALVORA_SETTINGS_FILE: settingsFor(server.port, clientData),
        KALVORA_ACCOUNT_TOKEN: account.AccountToken,
        SDL_AUDIODRIVER: 'dummy',
      },
      stdio: ['ignore', 'ignore', 'ignore'],
    });
    await waitFor(() => clientLog(clientData).includes('LOGIN Responce'), 'the socket login', 30000);
    await waitFor(() => clientLog(clientData).includes('loaded "HomeScene"'), 'the lobby', 10000);
    // Let the start-up's own work (pictures, first requests) settle.
    await new Promise((r) => setTimeout(r, 2000));
    const a = sample(proc.pid);
    await new Promise((r) => setTimeout(r, args.seconds * 1000));
    const b = sample(proc.pid);
    if (proc.exitCode !== null) throw new Error('the client exited during the measurement');
    const seconds = Number(b.at - a.at) / 1e9;
    const tick = 1 / 100; // USER_HZ on Linux
    const cpuSeconds = (b.runNs - a.runNs) / 1e9;
    process.stdout.write(
      JSON.stringify({
        seconds: Number(seconds.toFixed(1)),
        cpu_ms_stat: Number(((b.ticks - a.ticks) * tick * 1000).toFixed(0)),
        cpu_ms_schedstat: Number((cpuSeconds * 1000).toFixed(1)),
        core_percent: Number(((100 * cpuSeconds) / seconds).toFixed(4)),
        wakeups_per_s: Number(((b.switches - a.switches) / seconds).toFixed(1)),
        still_logged_in: !clientLog(clientData).includes('Socket DisConnected'),
        host_cpus: os.cpus().length,
      }) + '\n',
    );
  } finally {
    if (proc && proc.exitCode === null) proc.kill('SIGTERM');
    await server.stop();
  }
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
