'use strict';
// The real client against a server that answers badly: socket logins
// answered with a binary packet, with a body that is not an object and with
// one whose Content is a list each fail and are tried again on a new link
// until a good answer comes; then a stream of pushes with megabyte bodies
// costs a few kilobytes of log each, and the log stays within its cap.

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { tempDir, waitFor } = require('../../devserver/testing/helpers');
const { startHostile } = require('../servers/hostile-server');

const CLIENT = process.env.KALVORA_CLIENT;
const ASSETS = path.join(__dirname, '..', '..', 'assets');
const LOG_CAP = 4194304; // the log writer's cap
const LONGEST_LINE = 4096 + 64; // a cut text and its "... (N characters)"

function settingsFor(port, dir) {
  const s = JSON.parse(fs.readFileSync(path.join(ASSETS, 'GameSettingFile.json'), 'utf8'));
  const server = s.ServerList[s.currentServerIndex || 0];
  server.ApiServerURL = `http://127.0.0.1:${port}/api/`;
  server.SocketServerURL = `ws://127.0.0.1:${port}`;
  const file = path.join(dir, 'settings.json');
  fs.writeFileSync(file, JSON.stringify(s));
  return file;
}

test('bad login answers are retried, megabyte pushes stay small in the log', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 110000 }, async () => {
  const PUSHES = 24;
  const server = await startHostile({ loginAnswers: ['binary', 'list', 'content-list', 'good'], pushes: PUSHES });
  const dir = tempDir('e2e-hostile');
  const logFile = path.join(dir, 'logfile.txt');
  const log = () => {
    try {
      return fs.readFileSync(logFile, 'utf8');
    } catch {
      return '';
    }
  };
  const proc = spawn(CLIENT, ['--headless', '--data-dir', dir, '--login', '42'], {
    env: { ...process.env, KALVORA_SETTINGS_FILE: settingsFor(server.port, dir), KALVORA_ACCOUNT_TOKEN: 'hostile-token-0123456789', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => {
    stderr = (stderr + d).slice(-20000);
  });
  const exited = new Promise((r) => proc.once('exit', (code, sig) => r({ code, sig })));
  let largest = 0;
  const watch = setInterval(() => {
    try {
      largest = Math.max(largest, fs.statSync(logFile).size);
    } catch {
      /* not yet there */
    }
  }, 20);
  try {
    // The binary answer never completes: it fails after the login time-out.
    await waitFor(() => log().includes('Login failed : no answer within 10 s'), 'the first login to time out', 30000);
    await waitFor(() => (log().match(/Login failed : the answer cannot be read/g) || []).length >= 2, 'the unreadable answers to fail', 30000);
    await waitFor(() => log().includes('LOGIN Responce: {"StatusCode":200,"Message":"Login successful"'), 'the good login', 30000);
    assert.deepStrictEqual(server.logins, ['binary', 'list', 'content-list', 'good'], 'one login per link');
    assert.ok(log().includes('Toast : Could not log in. Trying again...'), 'the player was told');
    await waitFor(() => log().includes('"Silver":4242'), 'every push', 60000);
    assert.strictEqual(server.pushed, PUSHES);

    const text = log();
    const longest = Math.max(...text.split('\n').map((l) => Buffer.byteLength(l)));
    assert.ok(longest <= LONGEST_LINE, `a log line of ${longest} bytes`);
    assert.ok(text.includes('characters)'), 'the long bodies were cut');
    assert.ok(largest <= LOG_CAP + LONGEST_LINE + 64, `the log reached ${largest} bytes`);
    assert.ok(!text.includes('hostile-token-0123456789'), 'no token in the log');
    assert.strictEqual(proc.exitCode, null, `the client is still running: ${stderr}`);
    proc.kill('SIGTERM');
    assert.deepStrictEqual(await exited, { code: 0, sig: null }, stderr);
  } finally {
    clearInterval(watch);
    if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
