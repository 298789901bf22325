'use strict';
// Fault runs: real headless clients playing at one devserver table, each
// through a TCP proxy of its own, and four faults done to them: the devserver
// killed mid-round and started again on its port and data folder; one
// client's transport closed under it; one client stopped (SIGSTOP) for longer
// than a turn and resumed; one client's network cut (its connection closed and
// new ones refused) for a while. After each, every client must be back at the
// table the server has it at, or in the lobby when the server no longer seats
// it, showing the balance the server counts; and no chip is lost: the players'
// balances and the stakes of the round in play add up to what they started
// with.

const net = require('node:net');
const { startServer, tempDir, waitFor, stateOnDisk, sleep } = require('../../../devserver/testing/helpers');
const { waitFor: waitUntil } = require('./client');
const { JOIN, seatAccounts, startClient } = require('./seating');

const TURN_MS = 5000;
const TIMINGS = ['--bots', 'off', '--countdown-ms', '1500', '--deal-ms', '300', '--turn-ms', String(TURN_MS),
  '--show-ms', '300', '--result-ms', '1500', '--idle-rounds', '100', '--quiet'];

// A proxy between one client and the devserver: it can drop every connection
// it carries, and for a while refuse new ones too.
class TcpProxy {
  constructor(target) {
    this.target = target;
    this.pairs = new Set();
    this.server = null;
    this.port = 0;
  }

  async listen(port = 0) {
    this.server = net.createServer((down) => {
      const up = net.connect(this.target, '127.0.0.1');
      const pair = { down, up };
      this.pairs.add(pair);
      const end = () => {
        this.pairs.delete(pair);
        down.destroy();
        up.destroy();
      };
      down.on('error', end).on('close', end);
      up.on('error', end).on('close', end);
      down.pipe(up);
      up.pipe(down);
    });
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  // Every connection reset at once, as a dead link ends.
  drop() {
    for (const { down, up } of [...this.pairs]) {
      down.resetAndDestroy();
      up.destroy();
    }
    this.pairs.clear();
  }

  // Closed and refused for `ms`, then open again on the same port.
  async cut(ms) {
    await new Promise((r) => {
      this.server.close(r);
      this.drop();
    });
    await sleep(ms);
    await this.listen(this.port);
  }

  close() {
    this.drop();
    if (this.server) this.server.close();
  }
}

class FaultRig {
  constructor({ players = 3, log = () => {} } = {}) {
    this.count = players;
    this.say = log;
    this.clients = [];
    this.proxies = [];
    this.accounts = [];
  }

  async start() {
    this.dataDir = tempDir('faults');
    this.server = await startServer(TIMINGS, { dataDir: this.dataDir });
    this.port = this.server.port;
    // Everyone is seated at one table before the clients start: each login
    // finds its room.
    // (A seat whose stand-in has gone when a round is dealt is swept away;
    // its client's join then seats it again.)
    const names = Array.from({ length: this.count }, (_, i) => `Fault${i}`);
    const { roomId, accounts, sockets: standIns } = await seatAccounts(this.server, names);
    this.accounts.push(...accounts);
    this.roomId = roomId;
    try {
      for (const account of this.accounts) {
        const proxy = await new TcpProxy(this.port).listen();
        this.proxies.push(proxy);
        this.clients.push(startClient(proxy.port, account, { args: ['--autoplay', 'cautious'] }));
      }
      await Promise.all(this.clients.map((c) => c.waitForLog(JOIN, 'the first join', 1, 60000)));
    } finally {
      standIns.forEach((p) => p.close());
    }
    // Counted once the sign-ups and the day's bonus of each first login are
    // long on disk.
    this.total = this.chipsNow();
    return this;
  }

  async stop() {
    await Promise.all(this.clients.map((c) => {
      if (c.proc && c.proc.signalCode === null && c.proc.exitCode === null) c.proc.kill('SIGCONT');
      return c.stop();
    }));
    for (const p of this.proxies) p.close();
    if (this.server) await this.server.stop();
  }

  uid(i) {
    return String(this.accounts[i].UserId);
  }

  state() {
    return stateOnDisk(this.server);
  }

  // Every chip of the players: balances and the stakes of rounds in play.
  chipsNow(state = this.state()) {
    let sum = 0;
    for (const a of this.accounts) sum += state.users[String(a.UserId)].Silver;
    for (const r of Object.values(state.openRounds)) for (const v of Object.values(r.stakes)) sum += v;
    return sum;
  }

  tableOf(uid, state = this.state()) {
    return ((state.tables && state.tables.list) || []).find((t) => t.seats.some((s) => s.id === uid)) || null;
  }

  seated() {
    const s = this.state();
    return this.accounts.map((_, i) => i).filter((i) => this.tableOf(this.uid(i), s));
  }

  // Waits for a round under way with a turn; `whose` names the client whose turn it must be.
  async midRound(whose = null, timeout = 60000) {
    return waitFor(() => {
      const s = this.state();
      const t = s.tables && s.tables.list.find((x) => x.phase === 'turn' && x.pot > 0);
      if (!t) return null;
      if (whose !== null && (t.seats.find((x) => x.sit === t.current) || {}).id !== this.uid(whose)) return null;
      return t;
    }, whose === null ? 'a turn under way' : `client ${whose}'s turn`, timeout);
  }

  joins(i) {
    return this.clients[i].count(JOIN);
  }

  // Times from `t0` until each client named logs a join after `since` joins
  // (polled), undefined for those not named, null for one that did not join
  // (a client the server no longer seats goes to the lobby instead).
  watchJoins(t0, since, timeout, only = null) {
    return Promise.all(this.clients.map(async (c, i) => {
      if (only !== null && i !== only) return undefined;
      try {
        await waitUntil(async () => {
          if (c.count(JOIN) > since[i]) return true;
          if (only === null) return false;
          const scene = await c.ask('scene');
          return scene.scene === 'HomeScene' && !this.tableOf(this.uid(i)) ? 'lobby' : false;
        }, `client ${i} joining again`, timeout, 20);
        return c.count(JOIN) > since[i] ? Date.now() - t0 : null;
      } catch {
        return null;
      }
    }));
  }

  // ------------------------------------------------------------- the faults

  async restart() {
    await this.midRound();
    const since = this.clients.map((_, i) => this.joins(i));
    await this.server.stop('SIGKILL');
    this.server = await startServer([...TIMINGS, '--port', String(this.port)], { dataDir: this.dataDir });
    const back = Date.now();
    return { reseat: await this.watchJoins(back, since, 30000) };
  }

  async forceClose(i) {
    await this.midRound();
    const since = this.clients.map((_, k) => this.joins(k));
    const t0 = Date.now();
    this.proxies[i].drop();
    return { reseat: await this.watchJoins(t0, since, 15000, i) };
  }

  async stopAndResume(i) {
    await this.midRound(i);
    const c = this.clients[i];
    c.proc.kill('SIGSTOP');
    await sleep(TURN_MS + 1500);
    c.proc.kill('SIGCONT');
    return {};
  }

  async cutNetwork(i, ms = 10000) {
    await this.midRound();
    const since = this.clients.map((_, k) => this.joins(k));
    await this.proxies[i].cut(ms);
    const back = Date.now();
    return { reseat: await this.watchJoins(back, since, 20000, i) };
  }

  // ------------------------------------------------------------ the verdict

  // One client's place as the server and the client each see it, or null
  // while they disagree.
  async placeOf(i, state) {
    const c = this.clients[i];
    const uid = this.uid(i);
    const silver = state.users[uid].Silver;
    const scene = (await c.ask('scene')).scene;
    const table = this.tableOf(uid, state);
    if (table) {
      if (scene !== 'GameScene') return null;
      const last = c.log().split(JOIN).pop();
      if (!last.includes('"StatusCode":200') || !last.includes(`"RoomId":"${table.id}"`)) return null;
      const shown = await c.ask('text Canvas/Seat2/PlayerUI/Plate/Amount');
      if (!shown.ok || Number(String(shown.text).replace(/[^0-9]/g, '')) !== silver) return null;
      return { where: 'table', room: table.id, silver };
    }
    if (scene !== 'HomeScene') return null;
    const shown = await c.ask('text Canvas/Top/Profile/Silver');
    if (!shown.ok || shown.text !== silver.toLocaleString('en-US')) return null;
    return { where: 'lobby', silver };
  }

  // Waits until every client is where the server has it, with its balance
  // shown, and checks that no chip went missing. Returns the places.
  async recovered(timeout = 30000) {
    let places = null;
    let lost = null;
    await waitUntil(async () => {
      const state = this.state();
      const chips = this.chipsNow(state);
      if (chips !== this.total) {
        lost = chips;
        return false;
      }
      lost = null;
      const all = [];
      for (let i = 0; i < this.clients.length; i++) {
        const p = await this.placeOf(i, state);
        if (!p) return false;
        all.push(p);
      }
      places = all;
      return true;
    }, 'every client back where the server has it', timeout, 100).catch((e) => {
      throw new Error(`${e.message}${lost !== null ? ` (chips ${lost}, started with ${this.total})` : ''}: ${this.describe()}`);
    });
    return places;
  }

  describe() {
    const s = this.state();
    return this.accounts.map((a, i) => {
      const t = this.tableOf(this.uid(i), s);
      return `client ${i}: ${t ? `at ${t.id} (${t.phase})` : 'no seat'}, silver ${s.users[this.uid(i)].Silver}`;
    }).join('; ');
  }
}

const FAULTS = {
  restart: (rig) => rig.restart(),
  close: (rig, i) => rig.forceClose(i),
  stop: (rig, i) => rig.stopAndResume(i),
  cut: (rig, i) => rig.cutNetwork(i),
};

module.exports = { FaultRig, TcpProxy, FAULTS, TURN_MS };
