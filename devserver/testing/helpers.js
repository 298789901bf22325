'use strict';
// Test helpers: a real devserver child process on a free port with a fresh
// data folder, official socket.io clients speaking the Data envelope, and the
// web API over real HTTP.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { io } = require('socket.io-client');

const { Cipher, Envelope } = require('../src/cipher');
const { loadSettings, findTool } = require('../src/config');

const MAIN = path.join(__dirname, '..', 'src', 'main.js');
const SETTINGS = loadSettings({ settingsPath: null }, {});
const TOOL = findTool({}, process.env);

// Quick timings for tests; a test overrides what it needs.
const FAST = ['--countdown-ms', '60', '--deal-ms', '20', '--show-ms', '20', '--result-ms', '60', '--choose-ms', '4000', '--turn-ms', '8000', '--bots', 'off', '--quiet'];

function tempDir(tag = 'ds') {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kalvora-${tag}-`));
}

async function startServer(args = [], { dataDir = tempDir(), env = {} } = {}) {
  if (!TOOL) throw new Error('kalvora-tool not found: set KALVORA_TOOL or build it');
  const proc = spawn(process.execPath, [MAIN, '--port', '0', '--data', dataDir, '--seed', '7', ...FAST, ...args], {
    env: { ...process.env, KALVORA_TOOL: TOOL, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => {
    stderr += d;
    if (stderr.length > 200000) stderr = stderr.slice(-100000);
  });
  const port = await new Promise((resolve, reject) => {
    const rl = readline.createInterface({ input: proc.stdout });
    const t = setTimeout(() => reject(new Error(`devserver did not start: ${stderr}`)), 15000);
    rl.on('line', (line) => {
      try {
        const m = JSON.parse(line);
        if (m.listening) {
          clearTimeout(t);
          resolve(m.listening);
        }
      } catch {
        /* not our line */
      }
    });
    proc.on('exit', (code) => {
      clearTimeout(t);
      reject(new Error(`devserver exited (${code}): ${stderr}`));
    });
  });
  const plain = args.includes('--plain');
  const server = {
    proc,
    port,
    dataDir,
    url: `http://127.0.0.1:${port}`,
    envelope: new Envelope(new Cipher(SETTINGS.passphrase, SETTINGS.iv), !plain),
    stderr: () => stderr,
    alive: () => proc.exitCode === null && proc.signalCode === null,
    async stop(signal = 'SIGTERM') {
      if (!server.alive()) return;
      const done = new Promise((r) => proc.once('exit', r));
      proc.kill(signal);
      await done;
    },
  };
  return server;
}

// POSTs a web-service call; resolves with { http, body } (body unwrapped).
async function web(server, route, request, { apiKey = SETTINGS.apiKey, raw = null } = {}) {
  const form = new URLSearchParams();
  form.set('Data', raw !== null ? raw : server.envelope.wrapText(request));
  const headers = { 'Content-Type': 'application/x-www-form-urlencoded' };
  if (apiKey !== null) headers.ApiKey = apiKey;
  const res = await fetch(`${server.url}${SETTINGS.apiPath}${route}`, { method: 'POST', headers, body: form.toString() });
  const text = await res.text();
  const body = server.envelope.encrypted ? JSON.parse(server.envelope.cipher.decrypt(text)) : JSON.parse(text);
  return { http: res.status, body };
}

async function signUp(server, name, extra = {}) {
  const r = await web(server, 'NewSignUp', {
    LoginType: 1,
    FacebookId: '',
    DeviceId: 'dev-1',
    Name: name,
    Gender: 1,
    AvatarIndex: 2,
    ProfileType: 1,
    Latitude: '0',
    Longitude: '0',
    FirstName: 'Guest',
    LastName: name,
    Email: '',
    Password: '',
    UniuqDeviceId: `device-${name}`,
    PaytmNumber: '',
    ...extra,
  });
  if (r.body.StatusCode !== 200) throw new Error(`sign-up failed: ${JSON.stringify(r.body)}`);
  return r.body.Content;
}

class Player {
  constructor(server, user) {
    this.server = server;
    this.user = user;
    this.id = user ? user.UserId : null;
    this.events = [];
    this.waiters = [];
    this.socket = null;
  }

  connect() {
    this.socket = io(this.server.url, { transports: ['websocket'], forceNew: true, reconnection: false });
    this.socket.onAny((event, body) => {
      let data = body;
      try {
        data = this.server.envelope.unwrap(body);
      } catch {
        /* keep raw */
      }
      const e = { event, data, at: Date.now() };
      this.events.push(e);
      for (const w of [...this.waiters]) {
        if (w.event === event && w.pred(data)) {
          this.waiters.splice(this.waiters.indexOf(w), 1);
          clearTimeout(w.timer);
          w.resolve(data);
        }
      }
    });
    return new Promise((resolve, reject) => {
      this.socket.once('connect', resolve);
      this.socket.once('connect_error', reject);
    });
  }

  emit(event, body) {
    this.socket.emit(event, this.server.envelope.wrap(body));
  }

  request(event, body, timeout = 5000) {
    return new Promise((resolve, reject) => {
      const t = setTimeout(() => reject(new Error(`no answer to ${event}`)), timeout);
      this.socket.emit(event, this.server.envelope.wrap(body), (reply) => {
        clearTimeout(t);
        resolve(this.server.envelope.unwrap(reply));
      });
    });
  }

  // The next push of `event` matching `pred`; `since` also looks at pushes already seen after that index.
  next(event, pred = () => true, { timeout = 8000, since = null } = {}) {
    if (since !== null) {
      const hit = this.events.slice(since).find((e) => e.event === event && pred(e.data));
      if (hit) return Promise.resolve(hit.data);
    }
    return new Promise((resolve, reject) => {
      const w = { event, pred, resolve };
      w.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new Error(`${this.user && this.user.Name}: no ${event} within ${timeout} ms`));
      }, timeout);
      this.waiters.push(w);
    });
  }

  mark() {
    return this.events.length;
  }

  async login() {
    const r = await this.request('PLAYER_LOGIN', { UserId: this.id, DeviceType: 0, Name: this.user.Name, DeviceId: '', FacebookList: '', AccountToken: this.user.AccountToken });
    return r;
  }

  async requestTable(roomType = 0, boot = 100, currency = 0) {
    return this.request('REQUEST_TABLE', { UserId: this.id, RoomType: roomType, BootAmount: boot, CurrencyType: currency });
  }

  async join(roomId, extra = {}) {
    return this.request('JOIN_TABLE', {
      UserId: this.id,
      RoomId: roomId,
      CurrencyType: 0,
      RoomType: 0,
      VariationType: 0,
      PlayerName: this.user.Name,
      PlayerGender: 1,
      PlayerAvatarIndex: 0,
      ProfileType: 1,
      ProfileImage: '',
      FacebookId: '',
      PlayerGold: 0,
      PlayerSilver: 0,
      RoundTotal: 0,
      RoundWin: 0,
      JoiningAmount: 0,
      ...extra,
    });
  }

  status(roomId, sitIndex, status, amount, extra = {}) {
    this.emit('CHANGE_PLAYER_STATUS', { UserId: this.id, SitIndex: sitIndex, Status: status, LastAmount: amount, RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0, BlindCount: 0, ...extra });
  }

  statusAck(roomId, sitIndex, status, amount, extra = {}) {
    return this.request('CHANGE_PLAYER_STATUS', { UserId: this.id, SitIndex: sitIndex, Status: status, LastAmount: amount, RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0, BlindCount: 0, ...extra });
  }

  close() {
    if (this.socket) this.socket.disconnect();
  }
}

async function newPlayer(server, name) {
  const user = await signUp(server, name);
  const p = new Player(server, user);
  await p.connect();
  const r = await p.login();
  if (r.StatusCode !== 200) throw new Error(`login failed: ${JSON.stringify(r)}`);
  return p;
}

// Seats players at one public table; returns the room id and their seats.
async function seatAll(players, roomType = 0, boot = 100) {
  const first = await players[0].requestTable(roomType, boot);
  const roomId = first.RoomId;
  const seats = {};
  for (const p of players) {
    const j = await p.join(roomId, { RoomType: roomType });
    if (j.StatusCode !== 200) throw new Error(`join failed: ${JSON.stringify(j)}`);
    seats[p.id] = j.Content.UserData.find((u) => u.UserId === p.id).SitIndex;
  }
  return { roomId, seats };
}

function typeOf(v) {
  if (Array.isArray(v)) return 'array';
  if (v === null) return 'null';
  if (typeof v === 'number') return Number.isInteger(v) ? 'int' : 'number';
  return typeof v === 'string' ? 'text' : typeof v;
}

// Checks that every named field is present with its type ('int', 'number' takes ints too).
function assertFields(assert, obj, fields, where) {
  for (const [key, type] of Object.entries(fields)) {
    assert.ok(obj && Object.prototype.hasOwnProperty.call(obj, key), `${where}: ${key} missing in ${JSON.stringify(obj).slice(0, 300)}`);
    const t = typeOf(obj[key]);
    const okType = t === type || (type === 'number' && t === 'int') || (type === 'object|array' && (t === 'object' || t === 'array'));
    assert.ok(okType, `${where}: ${key} is ${t}, expected ${type}`);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls until `fn` returns a true value (or throws on time-out).
async function waitFor(fn, what, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    let v = null;
    try {
      v = fn();
    } catch {
      v = null;
    }
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The server's state file as it is on disk now.
function stateOnDisk(server) {
  return JSON.parse(fs.readFileSync(path.join(server.dataDir, 'state.json'), 'utf8'));
}

module.exports = { startServer, web, signUp, Player, newPlayer, seatAll, assertFields, sleep, waitFor, stateOnDisk, tempDir, SETTINGS, TOOL, FAST };
