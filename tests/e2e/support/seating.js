'use strict';
// How the table tests put real clients at one devserver table: the accounts
// are signed up, signed in and seated by sockets of the test's own first, then
// a client is started for each, whose login finds the seat and takes it over.

const assert = require('node:assert');

const { signUp, Player } = require('../../../devserver/testing/helpers');
const { Client } = require('./client');
const { bodies } = require('./table');

const JOIN = 'JOINROOM Responce : ';

// An account for each name, signed in by a socket of its own and seated at one
// public table of the type: a new one the first socket asks for, or `roomId`.
// `beforeSeating(accounts)` runs once all are signed in and none sits yet
// (what they hold before the table takes its boots). The sockets stay open:
// the caller closes them.
async function seatAccounts(server, names, { roomType = 0, roomId = null, beforeSeating = null } = {}) {
  const accounts = [];
  for (const name of names) accounts.push(await signUp(server, name));
  const sockets = accounts.map((a) => new Player(server, a));
  for (const p of sockets) {
    await p.connect();
    assert.strictEqual((await p.login()).StatusCode, 200);
  }
  if (beforeSeating) await beforeSeating(accounts);
  const room = roomId || (await sockets[0].requestTable(roomType, 100)).RoomId;
  const sits = [];
  for (const p of sockets) {
    const j = await p.join(room, { RoomType: roomType });
    assert.strictEqual(j.StatusCode, 200, `seating ${p.id}: ${JSON.stringify(j)}`);
    sits.push(j.Content.UserData.find((u) => u.UserId === String(p.id)).SitIndex);
  }
  return { roomId: room, accounts, sockets, sits };
}

// The headless client signed in as the account (its token given as a stored
// sign-in gives it), talking to the server at `port`.
function startClient(port, account, { dataDir, args = [] } = {}) {
  process.env.KALVORA_ACCOUNT_TOKEN = account.AccountToken;
  try {
    return new Client(port, { dataDir, args: ['--login', String(account.UserId), ...args] }).start();
  } finally {
    delete process.env.KALVORA_ACCOUNT_TOKEN;
  }
}

// One account seated as above, then its client: { account, uid, first, client, roomId }.
async function seatClient(server, name, { roomType = 0, roomId = null, dataDir, args = [] } = {}) {
  const seated = await seatAccounts(server, [name], { roomType, roomId });
  const [account] = seated.accounts;
  const client = startClient(server.port, account, { dataDir, args });
  return { account, uid: String(account.UserId), first: seated.sockets[0], client, roomId: seated.roomId };
}

// The client's first join answer, accepted, with the local player's record in it.
async function joinedSeat(client, uid, what = 'the join answer', timeout = 40000) {
  await client.waitForLog(JOIN, what, 1, timeout);
  const join = bodies(client.log(), JOIN)[0];
  assert.strictEqual(join.StatusCode, 200, JSON.stringify(join));
  const me = join.Content.UserData.find((u) => u.UserId === String(uid));
  assert.ok(me, 'the local player is in the join answer');
  return { join, me };
}

module.exports = { JOIN, seatAccounts, startClient, seatClient, joinedSeat };
