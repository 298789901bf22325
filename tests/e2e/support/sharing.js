'use strict';
// What the tests of invitations and shared links do alike: a new player
// signed up with Facebook through the screens (consent given in the browser
// the client opened), the last match of a pattern in a client's log, and a
// link opened with `kalvora open LINK` beside a running client.

const assert = require('node:assert');
const { spawn } = require('node:child_process');

const { answerConsent } = require('../../../devserver/testing/identity');
const { CLIENT } = require('./client');

const LOGIN_OK = 'LOGIN Responce: {"StatusCode":200';

// From the sign-in screen to the lobby with its socket login; `friends` are
// the provider logins the player's friend list names.
async function signUpWithFacebook(client, login, given, friends = '') {
  await client.waitForLog('loaded "Login"', 'the sign-in screen');
  const seen = client.browserCount();
  await client.click('Canvas/NormalLogin/Facebook');
  await client.click('GeneralFunction/ConfirmDialog/Box/Yes');
  const address = await client.nextBrowserAddress(seen);
  const r = await answerConsent(address, { login, given_name: given, friends });
  assert.strictEqual(r.status, 200, r.body);
  await client.waitForLog('loaded "Avatar"', 'the profile editor');
  await client.type('Canvas/Form/Name', given);
  await client.click('Canvas/Form/Ok');
  await client.click('Canvas/InvitePopup/Skip');
  await client.waitForLog('loaded "HomeScene"', 'the lobby');
  await client.waitForLog(LOGIN_OK, 'the socket login');
}

function lastMatch(client, re) {
  const all = [...client.log().matchAll(re)];
  return all.length ? all[all.length - 1] : null;
}

// `kalvora open LINK` for the client's data folder; resolves its exit code.
function openLink(client, link) {
  return new Promise((resolve) => {
    const p = spawn(CLIENT, ['open', link, '--headless', '--data-dir', client.dataDir], {
      env: { ...process.env, KALVORA_SETTINGS_FILE: client.settings, SDL_AUDIODRIVER: 'dummy' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let err = '';
    p.stderr.on('data', (d) => (err += d));
    const timer = setTimeout(() => p.kill('SIGKILL'), 20000);
    p.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, err });
    });
  });
}

module.exports = { LOGIN_OK, signUpWithFacebook, lastMatch, openLink };
