'use strict';
// The real client against the real devserver: `kalvora --headless` signs in
// with a stored account, logs in on the socket, lands in the lobby, and after
// the server restarts logs in again by itself.

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { startServer, signUp, tempDir, waitFor } = require('../../devserver/testing/helpers');

const CLIENT = process.env.KALVORA_CLIENT;
const ASSETS = path.join(__dirname, '..', '..', 'assets');

// The client's own settings, pointed at this test's server.
function settingsFor(port, dir) {
  const s = JSON.parse(fs.readFileSync(path.join(ASSETS, 'GameSettingFile.json'), 'utf8'));
  const server = s.ServerList[s.currentServerIndex || 0];
  server.ApiServerURL = `http://127.0.0.1:${port}/api/`;
  server.SocketServerURL = `ws://127.0.0.1:${port}`;
  const file = path.join(dir, 'settings.json');
  fs.writeFileSync(file, JSON.stringify(s));
  return file;
}

function startClient(dataDir, settingsFile, userId, token) {
  const proc = spawn(CLIENT, ['--headless', '--data-dir', dataDir, '--login', userId], {
    env: { ...process.env, KALVORA_SETTINGS_FILE: settingsFile, KALVORA_ACCOUNT_TOKEN: token, SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (d) => {
    stderr += d;
    if (stderr.length > 100000) stderr = stderr.slice(-50000);
  });
  return { proc, stderr: () => stderr };
}

function clientLog(dataDir) {
  try {
    return fs.readFileSync(path.join(dataDir, 'logfile.txt'), 'utf8');
  } catch {
    return '';
  }
}

const count = (text, needle) => text.split(needle).length - 1;

test('the headless client logs in, reaches the lobby and logs in again after a restart', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 90000 }, async () => {
  const serverData = tempDir('e2e-server');
  let server = await startServer([], { dataDir: serverData });
  const port = server.port;
  const account = await signUp(server, 'E2E');
  const clientData = tempDir('e2e-client');
  const client = startClient(clientData, settingsFor(port, clientData), String(account.UserId), account.AccountToken);
  try {
    await waitFor(() => count(clientLog(clientData), '"StatusCode":200') >= 1 &&
      clientLog(clientData).includes('LOGIN Responce'), 'the first socket login', 30000);
    await waitFor(() => clientLog(clientData).includes('loaded "HomeScene"'), 'the lobby', 10000);
    const before = count(clientLog(clientData), 'LOGIN Responce');

    await server.stop();
    server = await startServer(['--port', String(port)], { dataDir: serverData });
    await waitFor(() => count(clientLog(clientData), 'LOGIN Responce') > before, 'a login after the restart', 30000);
    const log = clientLog(clientData);
    assert.ok(log.includes('Socket DisConnected'), 'the drop was seen');
    const settings = JSON.parse(fs.readFileSync(path.join(ASSETS, 'GameSettingFile.json'), 'utf8'));
    assert.ok(!log.includes(settings.ApiKey) && !log.includes(settings.CipherPassphrase), 'no secret in the log');
    assert.ok(!log.includes(account.AccountToken) && log.includes('"AccountToken":"***"'), 'the token is sent, never logged');
    assert.strictEqual(client.proc.exitCode, null, `the client is still running: ${client.stderr()}`);
    // A stop from outside is a clean quit.
    const exited = new Promise((r) => client.proc.once('exit', (code, sig) => r({ code, sig })));
    client.proc.kill('SIGTERM');
    assert.deepStrictEqual(await exited, { code: 0, sig: null }, client.stderr());
  } finally {
    if (client.proc.exitCode === null && client.proc.signalCode === null) client.proc.kill('SIGKILL');
    await server.stop();
  }
});
