'use strict';
// SIGTERM and SIGINT stop the real client as its own quit does: the loop
// ends after OnApplicationQuit, the store is saved, and the process exits 0
// (under the sanitizer build, also with a clean leak check).

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { tempDir, waitFor } = require('../../devserver/testing/helpers');

const CLIENT = process.env.KALVORA_CLIENT;

function readLog(dir) {
  try {
    return fs.readFileSync(path.join(dir, 'logfile.txt'), 'utf8');
  } catch {
    return '';
  }
}

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`${signal} is a clean quit`, { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 60000 }, async () => {
    const dir = tempDir('e2e-signal');
    const proc = spawn(CLIENT, ['--headless', '--scene', 'Practice', '--data-dir', dir], {
      env: { ...process.env, SDL_AUDIODRIVER: 'dummy' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    proc.stderr.on('data', (d) => {
      stderr = (stderr + d).slice(-20000);
    });
    const exited = new Promise((resolve) => proc.on('exit', (code, sig) => resolve({ code, sig })));
    try {
      await waitFor(() => readLog(dir).includes('[App] scene Practice'), 'the client to start', 30000);
      proc.kill(signal);
      const { code, sig } = await exited;
      assert.deepStrictEqual({ code, sig }, { code: 0, sig: null }, stderr);
      const log = readLog(dir);
      assert.ok(log.includes(`[App] ${signal}: quitting`), log.slice(-2000));
      assert.ok(log.indexOf('Application Quit') > log.indexOf(`${signal}: quitting`), 'OnApplicationQuit ran after the signal');
      assert.ok(fs.existsSync(path.join(dir, 'preferences.journal')), 'the store is on disk');
    } finally {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
