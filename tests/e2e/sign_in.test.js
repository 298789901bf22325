'use strict';
// The real headless client signs in as a person would, through its control
// channel: as a guest and with each of the three providers of the
// devserver's local identity provider (the test answers the consent page over
// HTTP, as the browser would). It reaches the lobby, signs in by itself on
// the next start, signs out, and after that stays at the sign-in screen.
// Then two clients on one account: the first is logged out with the server's
// message and stays out.

const test = require('node:test');
const assert = require('node:assert');

const { startServer } = require('../../devserver/testing/helpers');
const { answerConsent } = require('../../devserver/testing/identity');
const { Client, CLIENT, waitFor } = require('./support/client');

const LOGIN_OK = 'LOGIN Responce: {"StatusCode":200';
const skip = !CLIENT && 'KALVORA_CLIENT not set';

// Presses the provider's button and answers its consent page.
async function throughProvider(client, p) {
  const seen = client.browserCount();
  await client.click(`Canvas/NormalLogin/${p.button}`);
  if (p.dialog) await client.click('GeneralFunction/ConfirmDialog/Box/Yes');
  const address = await client.nextBrowserAddress(seen);
  assert.match(address, new RegExp(`/oauth/${p.name}/authorize\\?`), 'the provider\'s page');
  assert.match(address, /code_challenge_method=S256/);
  const r = await answerConsent(address, { login: p.login, given_name: p.given });
  assert.strictEqual(r.status, 200, `the loopback took the answer: ${r.body}`);
}

async function signUp(client, p, name) {
  const before = client.count('loaded "HomeScene"');
  if (p.name === 'guest') await client.click('Canvas/NormalLogin/Guest');
  else await throughProvider(client, p);
  await client.waitForLog('loaded "Avatar"', 'the profile editor');
  await client.type('Canvas/Form/Name', name);
  await client.click('Canvas/Form/Ok');
  if (p.name !== 'guest') await client.click('Canvas/InvitePopup/Skip');
  await client.waitForLog('loaded "HomeScene"', 'the lobby', before + 1);
}

const PROVIDERS = [
  { name: 'guest' },
  { name: 'facebook', button: 'Facebook', dialog: true, login: 'e2e-fb', given: 'Farah' },
  { name: 'google', button: 'Google', login: 'e2e-google', given: 'Gopal' },
  { name: 'apple', button: 'Apple', login: 'e2e-apple', given: 'Aarti' },
];

test('sign-in as a guest and with each provider, again by itself, sign-out', { skip, timeout: 300000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  for (const p of PROVIDERS) {
    await t.test(p.name, async () => {
      const client = new Client(server.port).start();
      try {
        await client.waitForLog('loaded "Login"', 'the sign-in screen');
        await signUp(client, p, `E2E ${p.name}`);
        await client.waitForLog(LOGIN_OK, 'the socket login');
        await client.stop();

        // The next start signs in by itself: web login, lobby, socket login.
        const logins = client.count(LOGIN_OK);
        const editors = client.count('loaded "Avatar"');
        const friendLists = client.count('Friend Detail : ');
        client.start();
        await client.waitForLog(LOGIN_OK, 'the socket login on the next start', logins + 1);
        // A Facebook player's friends are read again with the kept token.
        if (p.name === 'facebook') assert.ok(client.count('Friend Detail : ') > friendLists, 'the friends read again');
        assert.strictEqual(client.count('loaded "Avatar"'), editors, 'no sign-up the second time');
        assert.strictEqual((await client.ask('scene')).scene, 'HomeScene');

        // Sign out: back at sign-in.
        let signIns = client.count('loaded "Login"');
        await client.click('Canvas/Top/Logout');
        await client.waitForLog('loaded "Login"', 'the sign-in screen after logout', signIns + 1);
        if (p.name !== 'guest') {
          // The provider again: the account is found, straight to the lobby.
          const lobbies = client.count('loaded "HomeScene"');
          await throughProvider(client, p);
          await client.waitForLog('loaded "HomeScene"', 'the lobby', lobbies + 1);
          assert.strictEqual(client.count('loaded "Avatar"'), editors, 'the account was found');
          signIns = client.count('loaded "Login"');
          await client.click('Canvas/Top/Logout');
          await client.waitForLog('loaded "Login"', 'the sign-in screen after logout', signIns + 1);
        }
        await client.stop();

        // Signed out, the next start stays at sign-in.
        const sockets = client.count('Client PLAYER_LOGIN');
        const lobbies = client.count('loaded "HomeScene"');
        signIns = client.count('loaded "Login"');
        client.start();
        await client.waitForLog('loaded "Login"', 'the sign-in screen', signIns + 1);
        await new Promise((r) => setTimeout(r, 3000));
        assert.strictEqual((await client.ask('scene')).scene, 'Login');
        assert.strictEqual(client.count('loaded "HomeScene"'), lobbies);
        assert.strictEqual(client.count('Client PLAYER_LOGIN'), sockets);
        assert.ok(!/access_token|code_verifier/.test(client.log()), 'no token in the log');
      } finally {
        await client.stop();
      }
    });
  }
});

test('a second client on the account logs the first out, and the first stays out', { skip, timeout: 120000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const twin = { name: 'google', button: 'Google', login: 'e2e-twin', given: 'Tara' };
  const first = new Client(server.port).start();
  const second = new Client(server.port).start();
  try {
    await first.waitForLog('loaded "Login"', 'the sign-in screen');
    await signUp(first, twin, 'Tara');
    await first.waitForLog(LOGIN_OK, 'the first socket login');

    await second.waitForLog('loaded "Login"', 'the sign-in screen');
    await throughProvider(second, twin);
    await second.waitForLog(LOGIN_OK, 'the second socket login');

    const message = 'Your account is logged in on another device.';
    await first.waitForLog('Server ON_UNAUTHORIZED_LOGIN', 'the forced logout');
    await first.waitForLog('loaded "Login"', 'the first back at sign-in', 2);
    await waitFor(async () => (await first.ask('text GeneralFunction/Toast/Text')).text === `${message} `, 'the pushed message in the toast', 5000);
    const sockets = first.count('Client PLAYER_LOGIN');
    // Long enough for a reconnect and a login, were there one.
    await new Promise((r) => setTimeout(r, 6000));
    assert.strictEqual((await first.ask('scene')).scene, 'Login');
    assert.strictEqual(first.count('Client PLAYER_LOGIN'), sockets, 'the first does not log in again');
    assert.strictEqual(second.count('ON_UNAUTHORIZED_LOGIN'), 0, 'the second is not pushed out in turn');
    assert.strictEqual((await second.ask('scene')).scene, 'HomeScene');
  } finally {
    await first.stop();
    await second.stop();
  }
});
