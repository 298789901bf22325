'use strict';
// The hand rules live in one place, the C++ rules library; the server asks
// `kalvora-tool eval` (a long-lived child process speaking JSON lines) to
// evaluate every dealt hand, so client and server can never disagree.

const { spawn } = require('node:child_process');
const readline = require('node:readline');

const REQUEST_TIMEOUT_MS = 5000;

class RulesBridge {
  constructor(toolPath, log) {
    this.toolPath = toolPath;
    this.log = log;
    this.child = null;
    this.pending = [];
    this.closing = false;
    this.restarts = [];
  }

  start() {
    if (this.child || this.closing) return;
    const now = Date.now();
    this.restarts = this.restarts.filter((t) => now - t < 60000);
    if (this.restarts.length >= 10) throw new Error('kalvora-tool eval keeps failing');
    this.restarts.push(now);
    const child = spawn(this.toolPath, ['eval'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child = child;
    const rl = readline.createInterface({ input: child.stdout, crlfDelay: Infinity });
    rl.on('line', (line) => this.onLine(child, line));
    child.stderr.on('data', (d) => this.log.warn(`kalvora-tool: ${String(d).trim().slice(0, 500)}`));
    child.stdin.on('error', () => {}); // a dead child shows up as 'exit'
    child.on('error', (e) => this.onExit(child, `cannot run ${this.toolPath}: ${e.message}`));
    child.on('exit', (code, sig) => this.onExit(child, `kalvora-tool eval ended (${sig || code})`));
  }

  onLine(child, line) {
    if (child !== this.child) return;
    const p = this.pending.shift();
    if (!p) return;
    clearTimeout(p.timer);
    let doc;
    try {
      doc = JSON.parse(line);
    } catch {
      p.reject(new Error(`kalvora-tool eval gave no JSON: ${line.slice(0, 200)}`));
      return;
    }
    if (doc && typeof doc.error === 'string') p.reject(new Error(`kalvora-tool eval: ${doc.error}`));
    else if (doc && doc.noResult) p.reject(new Error('kalvora-tool eval: no result for this hand'));
    else if (!doc || !Number.isFinite(doc.point) || !Number.isFinite(doc.luck)) {
      p.reject(new Error(`kalvora-tool eval: unexpected answer ${line.slice(0, 200)}`));
    } else p.resolve(doc);
  }

  onExit(child, why) {
    if (child !== this.child) return;
    this.child = null;
    const pending = this.pending;
    this.pending = [];
    for (const p of pending) {
      clearTimeout(p.timer);
      p.reject(new Error(why));
    }
    if (!this.closing) this.log.warn(why);
  }

  // Evaluate three cards under a variation (and the table's joker).
  evaluate(cards, variation, joker) {
    return new Promise((resolve, reject) => {
      try {
        this.start();
      } catch (e) {
        reject(e);
        return;
      }
      const req = { cards: cards.map((c) => ({ Type: c.Type, Value: c.Value })), variation };
      if (joker && joker.Value) req.joker = { Type: joker.Type, Value: joker.Value };
      const child = this.child;
      const entry = { resolve, reject, timer: null };
      entry.timer = setTimeout(() => {
        // Out of step with the child: start over with a fresh one.
        this.log.warn('kalvora-tool eval did not answer in time');
        child.kill('SIGKILL');
        this.onExit(child, 'kalvora-tool eval timed out');
      }, REQUEST_TIMEOUT_MS);
      this.pending.push(entry);
      child.stdin.write(`${JSON.stringify(req)}\n`);
    });
  }

  // Check at start-up that the tool is there and answers sensibly.
  async probe() {
    const r = await this.evaluate(
      [
        { Type: 1, Value: 14 },
        { Type: 2, Value: 14 },
        { Type: 3, Value: 14 },
      ],
      0,
      null,
    );
    if (r.handType !== 5) throw new Error('kalvora-tool eval does not rank A-A-A as a trail');
  }

  close() {
    this.closing = true;
    if (this.child) {
      this.child.stdin.end();
      const c = this.child;
      setTimeout(() => c.kill('SIGKILL'), 500).unref();
    }
  }
}

module.exports = { RulesBridge };
