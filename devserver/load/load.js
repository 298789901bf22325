#!/usr/bin/env node
'use strict';
// Load run (not part of CI): many scripted players on loopback, five to a
// table, playing real rounds through the enciphered protocol. Each player
// keeps its own view of the table from the pushes, as the client does, and
// computes its stakes from it, so a refused move is an error of one side or
// the other.
//
//   node devserver/load/load.js [--clients 200] [--seconds 300] [--url http://127.0.0.1:7450]
//
// Without --url it starts its own devserver (bots off, fresh data folder).
// Prints errors as they happen and, at the end, one JSON line: pushes seen,
// the latency from a move to its push at every player of the table (p50, p99,
// max, in ms; the mover himself has the acknowledgement) and the error count (goal 0; p99 goal under 20 ms).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { performance } = require('node:perf_hooks');
const { io } = require('socket.io-client');

const { Cipher, Envelope } = require('../src/cipher');
const { loadSettings, findTool } = require('../src/config');
const stakes = require('../src/stakes');

function args() {
  const o = { clients: 200, seconds: 300, url: null, boot: 100, turnMs: 15000 };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; i++) {
    if (a[i] === '--clients') o.clients = Number(a[++i]);
    else if (a[i] === '--seconds') o.seconds = Number(a[++i]);
    else if (a[i] === '--url') o.url = a[++i];
    else if (a[i] === '--boot') o.boot = Number(a[++i]);
    else throw new Error(`unknown option ${a[i]}`);
  }
  return o;
}

const opts = args();
const settings = loadSettings({ settingsPath: null });
const env = new Envelope(new Cipher(settings.passphrase, settings.iv), true);
const now = () => performance.now();

const stats = { pushes: 0, latencies: [], errors: 0, kinds: {}, moves: 0, results: 0, lobby: 0, sideShows: 0, shows: 0 };
let stopping = false;

function error(kind, detail) {
  if (stopping && kind === 'disconnect') return;
  stats.errors++;
  stats.kinds[kind] = (stats.kinds[kind] || 0) + 1;
  if (stats.kinds[kind] <= 5) process.stderr.write(`error ${kind}: ${detail}\n`);
}

// Moves waiting for their push, per table: { by, at }.
const pendingMove = new Map();

async function startOwnServer() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvora-load-'));
  const tool = findTool({}, process.env);
  const proc = spawn(process.execPath, [path.join(__dirname, '..', 'src', 'main.js'), '--port', '0', '--data', dataDir, '--bots', 'off', '--quiet', '--turn-ms', String(opts.turnMs)], {
    env: { ...process.env, KALVORA_TOOL: tool },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((resolve, reject) => {
    readline.createInterface({ input: proc.stdout }).on('line', (l) => {
      try {
        const m = JSON.parse(l);
        if (m.listening) resolve(m.listening);
      } catch {
        /* other output */
      }
    });
    proc.on('exit', (c) => reject(new Error(`devserver exited ${c}`)));
  });
  return { url: `http://127.0.0.1:${port}`, proc, dataDir };
}

async function post(url, route, body) {
  const form = new URLSearchParams({ Data: env.wrapText(body) });
  const r = await fetch(`${url}${settings.apiPath}${route}`, { method: 'POST', headers: { ApiKey: settings.apiKey, 'Content-Type': 'application/x-www-form-urlencoded' }, body: form.toString() });
  return JSON.parse(env.cipher.decrypt(await r.text()));
}

class LoadPlayer {
  constructor(url, n) {
    this.url = url;
    this.n = n;
    this.room = null;
    this.seats = new Array(5).fill(null);
    this.mySit = -1;
  }

  async start() {
    const su = await post(this.url, 'NewSignUp', { LoginType: 1, FacebookId: '', DeviceId: '', Name: `Load ${this.n}`, Gender: this.n % 2, AvatarIndex: this.n % 5, ProfileType: 1, Latitude: '0', Longitude: '0', FirstName: 'Guest', LastName: `Load ${this.n}`, Email: '', Password: '', UniuqDeviceId: `load-${this.n}`, PaytmNumber: '' });
    if (su.StatusCode !== 200) throw new Error(`sign-up: ${su.Message}`);
    this.id = su.Content.UserId;
    this.token = su.Content.AccountToken;
    this.socket = io(this.url, { transports: ['websocket'], forceNew: true, reconnection: false });
    await new Promise((res, rej) => {
      this.socket.once('connect', res);
      this.socket.once('connect_error', rej);
    });
    this.socket.on('disconnect', (why) => error('disconnect', `${this.id}: ${why}`));
    for (const ev of ['ON_GAME_STATUS_CHANGE', 'ON_PLAYER_TURN_CHANGE', 'ON_PLAYER_STATUS_CHANGE', 'ON_RESULT', 'ON_SHOW_PLAYER_CARD', 'ON_PLAYER_JOIN_TABLE', 'ON_PLAYER_LEAVE_TABLE', 'ON_SEND_PLAYER_TO_LOBBY', 'ON_UPDATE_PLAYER_CHIPS']) {
      this.socket.on(ev, (body) => {
        const at = now();
        const d = env.unwrap(body);
        if (!d) return error('undecipherable', ev);
        stats.pushes++;
        try {
          this.onPush(ev, d, at);
        } catch (e) {
          error('client', e.stack);
        }
      });
    }
    const login = await this.ask('PLAYER_LOGIN', { UserId: this.id, DeviceType: 0, Name: `Load ${this.n}`, DeviceId: '', FacebookList: '', AccountToken: this.token });
    if (login.StatusCode !== 200) throw new Error(`login: ${login.Message}`);
    await this.sit();
  }

  ask(event, body) {
    return new Promise((resolve) => {
      const t = setTimeout(() => {
        error('no-ack', event);
        resolve({ StatusCode: 0 });
      }, 10000);
      this.socket.emit(event, env.wrap(body), (reply) => {
        clearTimeout(t);
        resolve(env.unwrap(reply) || { StatusCode: 0 });
      });
    });
  }

  async sit() {
    const req = await this.ask('REQUEST_TABLE', { UserId: this.id, RoomType: 0, BootAmount: opts.boot, CurrencyType: 0 });
    if (!req.RoomId) return error('request-table', req.Message);
    const join = await this.ask('JOIN_TABLE', { UserId: this.id, RoomId: req.RoomId, CurrencyType: 0, RoomType: 0, VariationType: 0 });
    if (join.StatusCode !== 200) return error('join', `${join.StatusCode} ${join.Message}`);
    this.room = req.RoomId;
    this.seats = new Array(5).fill(null);
    for (const u of join.Content.UserData) this.place(u);
    this.mySit = this.seatOfId(this.id).sitIndex;
    return null;
  }

  place(u) {
    this.seats[u.SitIndex] = { sitIndex: u.SitIndex, id: u.UserId, playing: false, seen: false, status: u.PlayerStatus, lastAmount: u.PlayerLastAmount, blinds: 0 };
  }

  seatOfId(id) {
    return this.seats.find((s) => s && s.id === id) || null;
  }

  // Applies a status code to a seat the way the client stores it.
  apply(seat, status, amount) {
    if (!seat) return;
    switch (status) {
      case 2:
      case 10:
        seat.playing = false;
        seat.status = 2;
        seat.lastAmount = 0;
        break;
      case 3:
        seat.seen = true;
        seat.status = 3;
        seat.lastAmount = amount;
        break;
      case 4:
        seat.seen = true;
        break;
      case 5:
        seat.status = 5;
        seat.lastAmount = amount;
        seat.blinds += 1;
        break;
      case 6:
        seat.status = 6;
        seat.lastAmount = amount;
        break;
      case 7:
        seat.seen = true;
        seat.status = 3;
        seat.lastAmount = amount;
        break;
      default:
        break;
    }
  }

  me() {
    return this.seats[this.mySit];
  }

  onPush(ev, d, at) {
    if (ev === 'ON_GAME_STATUS_CHANGE' && d.GameStatus === 2) {
      this.seats = new Array(5).fill(null);
      for (const u of d.UserData) {
        this.place(u);
        Object.assign(this.seats[u.SitIndex], { playing: true, seen: false, status: 1, lastAmount: d.BootAmount, blinds: 0 });
      }
      this.mySit = this.seatOfId(this.id).sitIndex;
    } else if (ev === 'ON_PLAYER_JOIN_TABLE') {
      this.place(d);
    } else if (ev === 'ON_PLAYER_LEAVE_TABLE') {
      const s = this.seatOfId(d.UserId);
      if (s) this.seats[s.sitIndex] = null;
    } else if (ev === 'ON_PLAYER_STATUS_CHANGE') {
      const s = this.seatOfId(d.PlayerUserId);
      this.latency(d.PlayerUserId, at);
      if (d.PlayerStatus === 7 && stakes.prePlaying(this.seats, s) === this.me()) this.answerSideShow(d.PlayerUserId);
      // Our own moves are applied when sent; what the server decides for us is not.
      if (s && (s.id !== this.id || d.PlayerStatus === 2 || d.PlayerStatus === 10)) this.apply(s, d.PlayerStatus, d.PlayerLastAmount);
    } else if (ev === 'ON_PLAYER_TURN_CHANGE') {
      this.latency(d.LastPlayerId, at);
      const mine = d.LastPlayerId === this.id && d.LastPlayerStatus !== 2 && d.LastPlayerStatus !== 10;
      if (d.LastPlayerStatus !== 1 && !mine) this.apply(this.seatOfId(d.LastPlayerId), d.LastPlayerStatus, d.LastPlayerAmount);
      if (d.CurrentPlayerId === this.id) setTimeout(() => this.play(), 300 + Math.random() * 900);
    } else if (ev === 'ON_RESULT') {
      this.latency(null, at);
      if (d.Users.some((u) => u.UserId === this.id)) stats.results += 1 / d.Users.length;
    } else if (ev === 'ON_SEND_PLAYER_TO_LOBBY') {
      stats.lobby++;
      this.room = null;
      setTimeout(() => this.sit(), 1000);
    }
  }

  // The first push of a move at each other player counts; later ones (a
  // result after the show pause) would measure the table's pacing instead.
  latency(by, at) {
    const p = pendingMove.get(this.room);
    if (!p || p.by === this.id || (by !== null && p.by !== by) || p.seen.has(this.id)) return;
    p.seen.add(this.id);
    stats.latencies.push(at - p.at);
  }

  send(status, amount) {
    const me = this.me();
    if (status !== 4) pendingMove.set(this.room, { by: this.id, at: now(), seen: new Set() });
    stats.moves++;
    this.ask('CHANGE_PLAYER_STATUS', { UserId: this.id, SitIndex: this.mySit, Status: status, LastAmount: amount, RoomId: this.room, CurrencyType: 0, RoomType: 0, VariationType: 0, BlindCount: me.blinds }).then((r) => {
      if (r.StatusCode !== 200) error('move-refused', `${this.id} status ${status} amount ${amount}: ${r.Message}`);
    });
    this.apply(me, status, amount);
  }

  play() {
    if (stopping || !this.room) return;
    const me = this.me();
    if (!me || !me.playing) return;
    if (!me.seen && (me.blinds >= 4 || Math.random() < 0.3)) this.send(4, 0);
    const stake = stakes.stakeFor(this.seats, me);
    const alive = this.seats.filter((s) => s && s.playing).length;
    const r = Math.random();
    if (r < 0.1) return this.send(2, 0);
    if (alive === 2 && r < 0.45) {
      stats.shows++;
      return this.send(6, stake);
    }
    const pre = stakes.prePlaying(this.seats, me);
    if (me.seen && alive > 2 && pre.seen && r < 0.25) {
      stats.sideShows++;
      return this.send(7, stake);
    }
    const limit = (me.seen ? 128 : 64) * opts.boot;
    const raise = stake < limit && Math.random() < 0.1;
    return this.send(me.seen ? 3 : 5, raise ? 2 * stake : stake);
  }

  answerSideShow(requester) {
    setTimeout(() => {
      if (stopping || !this.me()) return;
      const accept = Math.random() < 0.5;
      this.socket.emit('SIDESHOW_RESPONSE', env.wrap({ UserId: this.id, SitIndex: this.mySit, RoomId: this.room, Status: accept ? 8 : 9, LastAmount: this.me().lastAmount, SideShowUserId: requester, SideShowSitIndex: 0 }));
    }, 200 + Math.random() * 600);
  }
}

function pct(sorted, p) {
  if (sorted.length === 0) return null;
  return Number(sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))].toFixed(2));
}

async function main() {
  let own = null;
  let url = opts.url;
  if (!url) {
    own = await startOwnServer();
    url = own.url;
  }
  const players = [];
  const t0 = now();
  for (let i = 0; i < opts.clients; i++) {
    const p = new LoadPlayer(url, i);
    players.push(p);
    try {
      await p.start();
    } catch (e) {
      error('start', e.message);
    }
  }
  const tables = new Set(players.map((p) => p.room).filter(Boolean));
  process.stderr.write(`${players.length} players at ${tables.size} tables in ${((now() - t0) / 1000).toFixed(1)} s\n`);
  const started = now();
  const tick = setInterval(() => {
    const s = [...stats.latencies].sort((a, b) => a - b);
    process.stderr.write(`${((now() - started) / 1000).toFixed(0)} s: pushes ${stats.pushes}, moves ${stats.moves}, rounds ${Math.round(stats.results)}, p99 ${pct(s, 99)} ms, errors ${stats.errors}\n`);
  }, 10000);
  await new Promise((r) => setTimeout(r, opts.seconds * 1000));
  stopping = true;
  clearInterval(tick);
  for (const p of players) if (p.socket) p.socket.disconnect();
  if (own) {
    const exited = new Promise((r) => own.proc.once('exit', r));
    own.proc.kill('SIGTERM');
    await exited;
  }
  const s = stats.latencies.sort((a, b) => a - b);
  const summary = {
    clients: players.length,
    tables: tables.size,
    seconds: opts.seconds,
    pushes: stats.pushes,
    moves: stats.moves,
    rounds: Math.round(stats.results),
    sideShows: stats.sideShows,
    shows: stats.shows,
    sentToLobby: stats.lobby,
    latencySamples: s.length,
    p50: pct(s, 50),
    p99: pct(s, 99),
    max: pct(s, 100),
    errors: stats.errors,
    errorKinds: stats.kinds,
  };
  process.stdout.write(`${JSON.stringify(summary)}\n`);
  if (own) fs.rmSync(own.dataDir, { recursive: true, force: true });
  process.exit(stats.errors ? 1 : 0);
}

main().catch((e) => {
  process.stderr.write(`load: ${e.stack || e}\n`);
  process.exit(2);
});
