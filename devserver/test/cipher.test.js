'use strict';
// The cipher against the openssl command, and the envelope on the wire with
// the cipher on and off.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const { io } = require('socket.io-client');

const { Cipher, Envelope } = require('../src/cipher');
const { startServer, signUp, web, SETTINGS } = require('../testing/helpers');

const key = crypto.createHash('sha256').update(SETTINGS.passphrase, 'latin1').digest('hex');
const iv = Buffer.from(SETTINGS.iv, 'base64').toString('hex');

function opensslEncrypt(text) {
  return execFileSync('openssl', ['enc', '-aes-256-cbc', '-K', key, '-iv', iv, '-base64', '-A'], { input: Buffer.from(text, 'latin1') }).toString().trim();
}

function opensslDecrypt(b64) {
  return execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-K', key, '-iv', iv, '-base64', '-A'], { input: `${b64}\n` }).toString('latin1');
}

test('cipher texts equal those of openssl, both ways', () => {
  const cipher = new Cipher(SETTINGS.passphrase, SETTINGS.iv);
  for (const text of ['', 'a', 'x'.repeat(15), 'y'.repeat(16), 'z'.repeat(17), '{"UserId":"100001","Message":"hello"}', 'k'.repeat(1000)]) {
    const mine = cipher.encrypt(text);
    assert.equal(mine, opensslEncrypt(text), `length ${text.length}`);
    assert.equal(cipher.decrypt(mine), text);
    assert.equal(opensslDecrypt(mine), text);
  }
  // Outside ASCII travels as "?", one per character.
  assert.equal(cipher.encrypt('Nāmé 😀'), opensslEncrypt('N?m? ?'));
  assert.equal(cipher.encrypt('same'), cipher.encrypt('same'), 'deterministic');
});

test('undecipherable text is refused, not thrown', () => {
  const cipher = new Cipher(SETTINGS.passphrase, SETTINGS.iv);
  const other = new Cipher('AAAAAAAAAAAAAAAA', SETTINGS.iv);
  for (const bad of ['', '   ', 'not base64!', 'QUJD', cipher.encrypt('hello').slice(0, -4), other.encrypt('{"a":1}'), 42, null]) {
    const out = cipher.decrypt(bad);
    assert.ok(out === null || out !== '{"a":1}', `refused: ${bad}`);
  }
  const env = new Envelope(cipher, true);
  assert.equal(env.unwrap({ Data: other.encrypt('{"a":1}') }), null);
  assert.equal(env.unwrap({ NoData: 1 }), null);
  assert.deepEqual(env.unwrap(env.wrap({ a: 1, b: 'x' })), { a: 1, b: 'x' });
});

async function rawLogin(server, dataOf) {
  const user = await signUp(server, 'Wire');
  const socket = io(server.url, { transports: ['websocket'], forceNew: true, reconnection: false });
  await new Promise((r) => socket.once('connect', r));
  const reply = await new Promise((r) => socket.emit('PLAYER_LOGIN', { Data: dataOf({ UserId: user.UserId, DeviceType: 0, Name: 'Wire', DeviceId: '', FacebookList: '', AccountToken: user.AccountToken }) }, r));
  socket.disconnect();
  return reply;
}

test('enciphered server: bodies travel as cipher text in Data', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const cipher = new Cipher(SETTINGS.passphrase, SETTINGS.iv);
  const reply = await rawLogin(server, (o) => cipher.encrypt(JSON.stringify(o)));
  assert.equal(typeof reply.Data, 'string');
  assert.equal(JSON.parse(cipher.decrypt(reply.Data)).StatusCode, 200);
  // A plain body is not accepted by an enciphered server.
  const refused = await rawLogin(server, (o) => o);
  assert.equal(JSON.parse(cipher.decrypt(refused.Data)).StatusCode, 400);
  // HTTP bodies too.
  const r = await web(server, 'GetInAppDetails', { StoreType: 0 });
  assert.equal(r.body.StatusCode, 200);
  const plainForm = await web(server, 'GetInAppDetails', null, { raw: '{"StoreType":0}' });
  assert.equal(plainForm.body.StatusCode, 400);
});

test('plain server (--plain): bodies travel as nested objects', async (t) => {
  const server = await startServer(['--plain']);
  t.after(() => server.stop());
  const reply = await rawLogin(server, (o) => o);
  assert.equal(typeof reply.Data, 'object');
  assert.equal(reply.Data.StatusCode, 200);
  assert.equal(typeof reply.Data.Content.Silver, 'number');
  const r = await web(server, 'GetInAppDetails', { StoreType: 0 });
  assert.equal(r.body.StatusCode, 200);
  assert.equal(r.body.Content.DiamondPrice, '5000');
  // Non-ASCII passes unchanged without the cipher.
  const u = await signUp(server, 'Zoë');
  assert.equal(u.Name, 'Zoë');
});
