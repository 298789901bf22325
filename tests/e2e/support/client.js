'use strict';
// The real headless client for end-to-end tests: its own data folder, the
// settings pointed at one devserver (web service, game socket, pictures and
// the local identity provider), the browser replaced by browser.js, and the
// control channel on its standard input (kalvora --control).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');

const { tempDir } = require('../../../devserver/testing/helpers');

// Waits until fn() (which may be async) is true.
async function waitFor(fn, what, timeout = 5000, every = 50) {
  const end = Date.now() + timeout;
  for (;;) {
    let v = null;
    try {
      v = await fn();
    } catch {
      v = null;
    }
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

const CLIENT = process.env.KALVORA_CLIENT;
const ASSETS = path.join(__dirname, '..', '..', '..', 'assets');

function settingsFor(port, dir, browserLog) {
  const s = JSON.parse(fs.readFileSync(path.join(ASSETS, 'GameSettingFile.json'), 'utf8'));
  const origin = `http://127.0.0.1:${port}`;
  const server = s.ServerList[s.currentServerIndex || 0];
  server.ApiServerURL = `${origin}/api/`;
  server.SocketServerURL = `ws://127.0.0.1:${port}`;
  s.SocialGraphHost = origin;
  s.WebHost = origin;
  for (const p of ['Facebook', 'Google', 'Apple']) {
    for (const [k, v] of Object.entries(s.SocialLogin[p])) {
      if (typeof v === 'string' && /^https?:\/\//.test(v)) s.SocialLogin[p][k] = origin + new URL(v).pathname;
    }
  }
  s.SocialLogin.BrowserCommand = [process.execPath, path.join(__dirname, 'browser.js')];
  const file = path.join(dir, 'settings.json');
  fs.writeFileSync(file, JSON.stringify(s));
  return file;
}

class Client {
  constructor(port, { dataDir = tempDir('e2e-client'), args = [] } = {}) {
    this.dataDir = dataDir;
    this.browserLog = path.join(dataDir, 'browser.log');
    fs.writeFileSync(this.browserLog, '');
    this.settings = settingsFor(port, dataDir, this.browserLog);
    this.port = port;
    this.args = args;
    this.replies = [];
    this.waiting = [];
  }

  start() {
    this.proc = spawn(CLIENT, ['--headless', '--control', '--data-dir', this.dataDir, ...this.args], {
      env: { ...process.env, KALVORA_SETTINGS_FILE: this.settings, SDL_AUDIODRIVER: 'dummy', KALVORA_BROWSER_LOG: this.browserLog },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.stderr = '';
    this.proc.stderr.on('data', (d) => {
      this.stderr = (this.stderr + d).slice(-50000);
    });
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
      let m;
      try {
        m = JSON.parse(line);
      } catch {
        return;
      }
      const w = this.waiting.shift();
      if (w) w(m);
      else this.replies.push(m);
    });
    this.exited = new Promise((r) => this.proc.once('exit', r));
    return this;
  }

  async stop() {
    if (!this.proc || this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    this.proc.kill('SIGTERM');
    await this.exited;
  }

  // One command, its answer.
  ask(line) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.proc.stdin.write(`${line}\n`);
    });
  }

  // Clicks once the element is there and nothing covers it.
  async click(pathName, timeout = 15000) {
    let last;
    await waitFor(async () => {
      last = await this.ask(`click ${pathName}`);
      return last.ok;
    }, `a click on ${pathName}`, timeout, 100);
    return last;
  }

  async type(pathName, text) {
    const r = await this.ask(`type ${pathName} ${text}`);
    if (!r.ok) throw new Error(`type ${pathName}: ${JSON.stringify(r)}`);
  }

  log() {
    try {
      return fs.readFileSync(path.join(this.dataDir, 'logfile.txt'), 'utf8');
    } catch {
      return '';
    }
  }

  count(needle) {
    return this.log().split(needle).length - 1;
  }

  async waitForLog(needle, what, times = 1, timeout = 30000) {
    await waitFor(() => this.count(needle) >= times, `${what}: ${needle}`, timeout);
  }

  // The address the client last sent the browser to.
  async nextBrowserAddress(seen = 0, timeout = 15000) {
    let lines = [];
    await waitFor(() => {
      lines = fs.readFileSync(this.browserLog, 'utf8').split('\n').filter(Boolean);
      return lines.length > seen;
    }, 'the browser opened', timeout);
    return lines[lines.length - 1];
  }

  browserCount() {
    return fs.readFileSync(this.browserLog, 'utf8').split('\n').filter(Boolean).length;
  }
}

module.exports = { Client, CLIENT, waitFor };
