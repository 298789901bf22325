'use strict';
// Account tokens: an id alone (ids are sequential) neither logs a socket in
// nor reads or changes a profile; the token that sign-up or sign-in gave does.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { startServer, web, signUp, Player, newPlayer, sleep, waitFor } = require('../testing/helpers');

// What a socket or a web call may carry instead of the right token.
function badTokens(other) {
  return [
    ['none', undefined],
    ['empty', ''],
    ['wrong', 'x'.repeat(43)],
    ["another account's", other.AccountToken],
    ['a number', 12345],
    ['an object', { AccountToken: other.AccountToken }],
    ['a list', [other.AccountToken]],
    ['very long', 'y'.repeat(100000)],
  ];
}

function withToken(body, token) {
  const out = { ...body };
  if (token !== undefined) out.AccountToken = token;
  return out;
}

test('sign-up and sign-in answer a token of their own; the store keeps only its hash', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await signUp(server, 'Anu');
  const b = await signUp(server, 'Bala');
  for (const u of [a, b]) assert.match(u.AccountToken, /^[A-Za-z0-9_-]{43}$/);
  assert.notEqual(a.AccountToken, b.AccountToken);
  const social = await signUp(server, 'Sita', { LoginType: 0, FacebookId: 'fb-sita' });
  const again = (await web(server, 'Login', { LoginType: 0, FacebookId: 'fb-sita' })).body.Content;
  assert.notEqual(again.AccountToken, social.AccountToken, 'each device its own');
  // Both of the social account's devices are served.
  for (const token of [social.AccountToken, again.AccountToken]) {
    assert.equal((await web(server, 'LeaderBoard', { UserId: social.UserId, AccountToken: token, FacebookList: '' })).body.StatusCode, 200);
  }
  // A guest signs in again with its token, and gets the same one back.
  const back = await web(server, 'Login', { LoginType: 1, UserId: a.UserId, AccountToken: a.AccountToken });
  assert.equal(back.body.StatusCode, 200);
  assert.equal(back.body.Content.AccountToken, a.AccountToken);
  await waitFor(() => fs.existsSync(path.join(server.dataDir, 'state.json')), 'the store on disk');
  await sleep(300);
  const disk = fs.readFileSync(path.join(server.dataDir, 'state.json'), 'utf8');
  for (const u of [a, b, social, again]) assert.ok(!disk.includes(u.AccountToken), 'no token text on disk');
});

test('a socket login without the right token is refused and leaves the owner alone', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const owner = await newPlayer(server, 'Owner');
  t.after(() => owner.close());
  const other = await signUp(server, 'Other');
  const m = owner.mark();
  const intruder = new Player(server, { ...owner.user });
  t.after(() => intruder.close());
  await intruder.connect();
  for (const [what, token] of badTokens(other)) {
    const r = await intruder.request('PLAYER_LOGIN', withToken({ UserId: owner.id, DeviceType: 0, Name: 'x', DeviceId: '', FacebookList: '' }, token));
    assert.equal(r.StatusCode, 403, what);
    assert.equal(r.Content, undefined, `${what}: no account data`);
  }
  // Still not logged in: nothing but the login is served.
  assert.equal((await intruder.request('GET_PLAYER_INFO', { UserId: owner.id })).StatusCode, 401);
  await sleep(100);
  assert.ok(!owner.events.slice(m).some((e) => e.event === 'ON_UNAUTHORIZED_LOGIN'), 'the owner was not logged out');
  assert.ok(owner.socket.connected);
  assert.equal((await owner.request('GET_PLAYER_INFO', { UserId: owner.id })).StatusCode, 200);
  // The owner's own token on a second device: the forced logout as before.
  const gone = new Promise((r) => owner.socket.once('disconnect', r));
  const second = new Player(server, owner.user);
  t.after(() => second.close());
  await second.connect();
  assert.equal((await second.login()).StatusCode, 200);
  await owner.next('ON_UNAUTHORIZED_LOGIN', () => true, { since: m });
  await gone;
});

test('web calls that name a user need its token; without it nothing changes', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const victim = await signUp(server, 'Victim');
  const other = await signUp(server, 'Other');
  const id = victim.UserId;
  const calls = [
    ['Login', { LoginType: 1, UserId: id }],
    ['UpdateProfile', { UserId: id, Name: 'Taken', Gender: 0, AvatarIndex: 1, ProfileType: 1, PaytmNumber: '' }],
    ['EarnInvite', { UserId: id, LoginType: '1', InviteCode: other.InviteCode }],
    ['LeaderBoard', { UserId: id, FacebookList: '' }],
    ['getVideoRewards', { UserId: id, RewardType: 0, Platform: 0 }],
    ['LogOut', { UserId: id }],
    ['SendLog', { UserId: id, FileName: 'x', Data: 'QUJD' }],
  ];
  for (const [route, body] of calls) {
    for (const [what, token] of badTokens(other)) {
      const r = await web(server, route, withToken(body, token));
      assert.equal(r.body.StatusCode, 403, `${route} with ${what} token`);
    }
  }
  const now = await web(server, 'Login', { LoginType: 1, UserId: id, AccountToken: victim.AccountToken });
  assert.equal(now.body.StatusCode, 200);
  assert.deepEqual([now.body.Content.Name, now.body.Content.Silver, now.body.Content.IsInvited], [victim.Name, victim.Silver, 0], 'nothing changed');
  assert.ok(!fs.existsSync(path.join(server.dataDir, 'logs')) || fs.readdirSync(path.join(server.dataDir, 'logs')).length === 0, 'no log stored');
  // With the token every call is served.
  for (const [route, body] of calls) {
    const r = await web(server, route, { ...body, AccountToken: victim.AccountToken });
    assert.equal(r.body.StatusCode, 200, `${route}: ${r.body.Message}`);
  }
  assert.ok(!server.stderr().includes(victim.AccountToken), 'no token in the server log');
});
