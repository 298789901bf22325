'use strict';
// Two real clients on one account: the second, with a wrong account token,
// gets neither the profile nor the first one's place on the server, and the
// first is not logged out; a client with the right token still logs the older
// device out, as the game has always done.

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { startServer, signUp, tempDir, waitFor, Player, stateOnDisk } = require('../../devserver/testing/helpers');

const CLIENT = process.env.KALVORA_CLIENT;
const ASSETS = path.join(__dirname, '..', '..', 'assets');

function settingsFor(port, dir) {
  const s = JSON.parse(fs.readFileSync(path.join(ASSETS, 'GameSettingFile.json'), 'utf8'));
  const server = s.ServerList[s.currentServerIndex || 0];
  server.ApiServerURL = `http://127.0.0.1:${port}/api/`;
  server.SocketServerURL = `ws://127.0.0.1:${port}`;
  const file = path.join(dir, 'settings.json');
  fs.writeFileSync(file, JSON.stringify(s));
  return file;
}

function startClient(port, userId, token) {
  const dir = tempDir('e2e-account');
  const proc = spawn(CLIENT, ['--headless', '--data-dir', dir, '--login', userId], {
    env: { ...process.env, KALVORA_SETTINGS_FILE: settingsFor(port, dir), KALVORA_ACCOUNT_TOKEN: token, SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => {
    stderr = (stderr + d).slice(-20000);
  });
  const exited = new Promise((r) => proc.once('exit', (code, sig) => r({ code, sig })));
  const log = () => {
    try {
      return fs.readFileSync(path.join(dir, 'logfile.txt'), 'utf8');
    } catch {
      return '';
    }
  };
  return {
    proc,
    log,
    stderr: () => stderr,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      const end = await exited;
      fs.rmSync(dir, { recursive: true, force: true });
      return end;
    },
  };
}

const inLobby = (c) => c.log().includes('LOGIN Responce') && c.log().includes('loaded "HomeScene"');

test('a wrong token takes nothing; the right one still moves the account', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 110000 }, async () => {
  const server = await startServer();
  const account = await signUp(server, 'Owner');
  const id = String(account.UserId);
  const clients = [];
  try {
    const first = startClient(server.port, id, account.AccountToken);
    clients.push(first);
    await waitFor(() => inLobby(first), 'the first client in the lobby', 30000);

    // The second client, with a token that is not the account's: its web
    // sign-in is refused, so it never learns the profile nor logs in.
    const second = startClient(server.port, id, 'not-the-token-of-this-account-000000000000');
    clients.push(second);
    await waitFor(() => second.log().includes('Toast : Please login again.'), 'the refusal shown', 30000);
    // A socket that tries the login itself is refused too.
    const raw = new Player(server, { ...account, AccountToken: 'guess' });
    await raw.connect();
    assert.strictEqual((await raw.login()).StatusCode, 403);
    raw.close();

    const log2 = second.log();
    assert.ok(!log2.includes('LOGIN Responce'), 'no socket login');
    assert.ok(!log2.includes(account.InviteCode), 'no profile reached it');
    assert.ok(!log2.includes(account.AccountToken), 'the token never reached its log');
    const log1 = first.log();
    assert.ok(!log1.includes('ON_UNAUTHORIZED_LOGIN'), 'the first client was not logged out');
    assert.ok(log1.lastIndexOf('loaded "Login"') < log1.lastIndexOf('loaded "HomeScene"'), 'still in the lobby');
    assert.strictEqual(first.proc.exitCode, null);
    const state = stateOnDisk(server);
    assert.strictEqual(state.users[id].Name, 'Owner', 'the profile is unchanged');

    // The right token on a third device: the first is logged out.
    const third = startClient(server.port, id, account.AccountToken);
    clients.push(third);
    await waitFor(() => inLobby(third), 'the third client in the lobby', 30000);
    await waitFor(() => first.log().includes('Server ON_UNAUTHORIZED_LOGIN'), 'the forced logout', 15000);
    await waitFor(() => {
      const log = first.log();
      return log.lastIndexOf('loaded "Login"') > log.indexOf('Server ON_UNAUTHORIZED_LOGIN');
    }, 'the first client back at sign-in', 15000);
    for (const c of [first, second, third]) assert.ok(!c.log().includes(account.AccountToken), 'no token in any log');
  } finally {
    for (const c of clients) {
      const end = await c.stop();
      assert.deepStrictEqual(end, { code: 0, sig: null }, c.stderr());
    }
    await server.stop();
  }
});
