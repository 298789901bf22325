#!/usr/bin/env node
'use strict';
// What a seated client costs round after round: the window build of kalvora
// (SDL's dummy video driver, so the software renderer draws every frame at
// the rate asked) at a devserver table with bots, playing for itself
// (--autoplay cautious). For every round: the CPU it used over the round as a
// share of one core; its resident memory at each result. Run by hand, not by
// CTest:
//
//   node bench/table/round_cost.js --client build/release/src/app/kalvora \
//        [--tool build/release/src/tool/kalvora-tool] [--rounds 50] [--fps 60]
//
// Prints one line per round and a summary as JSON: CPU per round (mean, max)
// and the resident memory at round 5 and at the last round, with the growth
// between them.

const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const CLIENT = path.resolve(opt('--client', 'build/release/src/app/kalvora'));
const ROUNDS = Number(opt('--rounds', '50'));
const FPS = opt('--fps', '60');
if (opt('--tool', null)) process.env.KALVORA_TOOL = path.resolve(opt('--tool'));

const { startServer, signUp, Player, tempDir } = require('../../devserver/testing/helpers');

const TICK = 100; // clock ticks a second (getconf CLK_TCK on Linux)
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICK; // utime + stime
}
function rssMb(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
}

async function main() {
  const server = await startServer(['--bots', 'on', '--bot-delay-ms', '200', '--bot-think-ms', '400',
    '--countdown-ms', '1500', '--deal-ms', '2000', '--turn-ms', '8000', '--show-ms', '500', '--result-ms', '1500',
    '--idle-rounds', '1000', '--quiet'], { dataDir: tempDir('bench-round') });
  const account = await signUp(server, 'Benchplay');
  const seat = new Player(server, account);
  await seat.connect();
  await seat.login();
  const { RoomId } = await seat.requestTable(0, 100);
  await seat.join(RoomId);

  const dataDir = tempDir('bench-round-client');
  const settings = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'assets', 'GameSettingFile.json'), 'utf8'));
  const s = settings.ServerList[settings.currentServerIndex || 0];
  s.ApiServerURL = `http://127.0.0.1:${server.port}/api/`;
  s.SocketServerURL = `ws://127.0.0.1:${server.port}`;
  fs.writeFileSync(path.join(dataDir, 'settings.json'), JSON.stringify(settings));
  const client = spawn(CLIENT, ['--data-dir', dataDir, '--login', String(account.UserId), '--autoplay', 'cautious', '--fps', FPS], {
    env: { ...process.env, KALVORA_SETTINGS_FILE: path.join(dataDir, 'settings.json'), KALVORA_ACCOUNT_TOKEN: account.AccountToken,
      SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const log = () => {
    try {
      return fs.readFileSync(path.join(dataDir, 'logfile.txt'), 'utf8');
    } catch {
      return '';
    }
  };
  const results = () => log().split('Server OnShowResult : ').length - 1;

  const rows = [];
  let seen = results();
  let lastCpu = cpuSeconds(client.pid);
  let lastAt = Date.now();
  const end = Date.now() + ROUNDS * 60000;
  while (rows.length < ROUNDS && Date.now() < end && client.exitCode === null) {
    await new Promise((r) => setTimeout(r, 100));
    const n = results();
    if (n <= seen) continue;
    seen = n;
    const cpu = cpuSeconds(client.pid);
    const at = Date.now();
    const row = { round: rows.length + 1, seconds: (at - lastAt) / 1000, cpuPercent: (100 * (cpu - lastCpu)) / ((at - lastAt) / 1000), rssMb: rssMb(client.pid) };
    // The first result may end a round the client joined part way through.
    if (n > 1) {
      rows.push(row);
      process.stdout.write(`${JSON.stringify(row)}\n`);
    }
    lastCpu = cpu;
    lastAt = at;
  }
  client.kill('SIGTERM');
  seat.close();
  await server.stop();
  if (rows.length < Math.min(ROUNDS, 5)) throw new Error(`only ${rows.length} rounds`);
  const cpus = rows.map((r) => r.cpuPercent);
  const at5 = rows[Math.min(4, rows.length - 1)].rssMb;
  const last = rows[rows.length - 1].rssMb;
  process.stdout.write(`${JSON.stringify({
    rounds: rows.length,
    fps: Number(FPS),
    cpuPercentMean: cpus.reduce((a, b) => a + b, 0) / cpus.length,
    cpuPercentMax: Math.max(...cpus),
    rssMbRound5: at5,
    rssMbLast: last,
    rssGrowthPercent: (100 * (last - at5)) / at5,
  })}\n`);
}

main().catch((e) => {
  process.stderr.write(`round_cost: ${e.stack || e}\n`);
  process.exit(1);
});
