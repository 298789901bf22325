'use strict';
// The real headless client in the lobby against the devserver: a guest signs
// in, presses Simple (how to play comes first on a fresh install), is sent to
// a devserver table and joins it, leaves for the lobby, joins the private
// table another player created by its code, comes back, and the lobby shows
// the balance the devserver holds.

const test = require('node:test');
const assert = require('node:assert');

const { startServer, signUp, Player, stateOnDisk } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');
const { closeLobbyOffers } = require('./support/lobby');

const LOGIN_OK = 'LOGIN Responce: {"StatusCode":200';
const skip = !CLIENT && 'KALVORA_CLIENT not set';

// A guest names itself in the profile editor and lands in the lobby.
async function signInAsGuest(client, name) {
  await client.waitForLog('loaded "Login"', 'the sign-in screen');
  await client.click('Canvas/NormalLogin/Guest');
  await client.waitForLog('loaded "Avatar"', 'the profile editor');
  await client.type('Canvas/Form/Name', name);
  await client.click('Canvas/Form/Ok');
  await client.waitForLog('loaded "HomeScene"', 'the lobby');
  await client.waitForLog(LOGIN_OK, 'the socket login');
}

async function shown(client, path) {
  const r = await client.ask(`text ${path}`);
  return r.ok && r.shown;
}

// Joins the table the client was sent to and leaves it through the menu.
async function seatedThenBack(client, roomId) {
  const lobbies = client.count('loaded "HomeScene"');
  await client.waitForLog('loaded "GameScene"', 'the table scene', client.count('loaded "GameScene"') || 1);
  await waitFor(() => client.log().includes(`"RoomId":"${roomId}"`) && client.log().includes('Client JOIN_TABLE'), 'the join sent', 20000);
  await waitFor(() => new RegExp(`JOINROOM Responce : \\{"StatusCode":200[^\\n]*${roomId}`).test(client.log()), 'the join accepted', 20000);
  let last = null;
  await waitFor(async () => {
    await client.click('Canvas/BackBtn', 20000);
    await new Promise((r) => setTimeout(r, 500));
    last = await client.ask('click Canvas/BackMenu/Box/Lobby');
    return last.ok;
  }, 'the way back to the lobby', 20000).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(last)}`);
  });
  await client.waitForLog('loaded "HomeScene"', 'back in the lobby', lobbies + 1);
  await closeLobbyOffers(client);
}

test('a guest plays Simple, leaves, joins a private table by its code and is back with its balance', { skip, timeout: 170000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = new Client(server.port).start();
  t.after(() => client.stop());
  await signInAsGuest(client, 'Lobby Guest');

  // The first press of Simple on a fresh install: how to play, no table.
  await client.click('Canvas/Menu/Content/Simple');
  await waitFor(() => shown(client, 'Canvas/HowToPlayPopup/Heading'), 'how to play');
  assert.ok(!client.log().includes('Client REQUEST_TABLE'), 'no table asked for yet');
  await client.click('Canvas/HowToPlayPopup/Step0/Next');
  await client.click('Canvas/HowToPlayPopup/Step1/Next');
  await client.click('Canvas/HowToPlayPopup/Step2/Finish');
  await waitFor(async () => !(await shown(client, 'Canvas/HowToPlayPopup/Heading')), 'how to play closed');

  // The second press asks for a table; the answer's room is joined.
  await client.click('Canvas/Menu/Content/Simple');
  await client.waitForLog('Client REQUEST_TABLE', 'the table request');
  const answer = await waitFor(() => /REQUEST_TABLE Responce : (\{[^\n]*\})/.exec(client.log()), 'the table answer', 20000);
  const roomId = JSON.parse(answer[1]).RoomId;
  assert.match(roomId, /^\d+$/);
  await seatedThenBack(client, roomId);

  // Another player opens a private table; its code is what the guest types.
  const host = new Player(server, await signUp(server, 'Host'));
  await host.connect();
  assert.strictEqual((await host.login()).StatusCode, 200);
  const created = await host.requestTable(2, 100);
  assert.strictEqual(created.StatusCode, 200);
  t.after(() => host.close());
  const joined = (await host.join(created.RoomId)).StatusCode;
  assert.strictEqual(joined, 200);

  // A blank code is refused in the lobby; the code with blanks around it is taken.
  await client.type('Canvas/TableCode/Input', '   ');
  await client.click('Canvas/TableCode/Join');
  await client.waitForLog('Toast : Enter valid Table Code', 'the blank code refused');
  await client.type('Canvas/TableCode/Input', ` ${created.RoomId} `);
  await client.click('Canvas/TableCode/Join');
  await seatedThenBack(client, created.RoomId);

  // Back in the lobby: the balance shown is the devserver's.
  await waitFor(async () => {
    const user = Object.values(stateOnDisk(server).users).find((u) => u.Name === 'Lobby Guest');
    const r = await client.ask('text Canvas/Top/Profile/Silver');
    return user && r.ok && r.text === user.Silver.toLocaleString('en-US');
  }, 'the lobby showing the devserver balance', 20000);
});
