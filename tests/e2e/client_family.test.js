'use strict';
// A family table with two real headless clients against the devserver, each
// step through the screens' own buttons. A rents a family table with
// diamonds in the lobby (the tutorial of the first opening skipped), shares
// its link from the table's row and sits at it; the link, opened with
// `kalvora open LINK` while B runs, reaches B's running program as an
// invitation, which B accepts and is seated at A's table. Once a round is
// played both are on the table's leaderboard: at the table by its own button
// and in the lobby from the table's row.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');
const { signUpWithFacebook, lastMatch, openLink } = require('./support/sharing');
const { closeLobbyOffers, shown } = require('./support/lobby');
const { bodies, tableState } = require('./support/table');

const skip = !CLIENT && 'KALVORA_CLIENT not set';
const LIST = 'FamilyPopup/ListPopup/Box/List/Content/FamilyTableItem';
const BOARD = 'FamilyTableBoard/BoardPopup/Box/List/Content';
const LOBBY_BOARD = 'FamilyPopup/BoardPopup/Box/List/Content';

const seatedAt = (client, roomId) => new RegExp(`JOINROOM Responce : \\{"StatusCode":200[^\\n]*${roomId}`).test(client.log());

// The leaderboard answers the client logged, the last one first.
function lastBoard(client) {
  const all = bodies(client.log(), 'GET_FAMILY_LEADERBOARD Responce : ');
  return all.length ? all[all.length - 1] : null;
}

// The row of each player on a shown leaderboard reads the player's name.
async function expectRows(client, list, players) {
  for (const [id, name] of players) {
    const r = await waitFor(async () => {
      const t = await client.ask(`text ${list}/${id}/Name`);
      return t.ok && t.shown && t.text === name && t;
    }, `${name}'s row on the leaderboard`, 10000).catch(() => null);
    assert.ok(r, `${name} (${id}) has no row under ${list}`);
  }
}

test('a family table rented, shared by its link, joined and ranked', { skip, timeout: 300000 }, async (t) => {
  const runtime = tempDir('e2e-runtime');
  fs.chmodSync(runtime, 0o700);
  process.env.XDG_RUNTIME_DIR = runtime;
  const server = await startServer(['--test-hooks']);
  t.after(() => server.stop());
  const a = new Client(server.port, { args: ['--autoplay', 'cautious'] }).start();
  const b = new Client(server.port, { args: ['--autoplay', 'cautious'] }).start();
  t.after(() => Promise.all([a.stop(), b.stop()]));
  t.after(() => {
    if (process.env.KALVORA_E2E_LOGS) {
      fs.writeFileSync(`${process.env.KALVORA_E2E_LOGS}/family-a.log`, a.log());
      fs.writeFileSync(`${process.env.KALVORA_E2E_LOGS}/family-b.log`, b.log());
    }
  });
  await signUpWithFacebook(a, 'fam-arun', 'Arun');
  await signUpWithFacebook(b, 'fam-bina', 'Bina');
  const idOf = (client) => JSON.parse(/LOGIN Responce: (\{[^\n]*\})/.exec(client.log())[1]).Content.UserId;
  const arun = String(idOf(a));
  const bina = String(idOf(b));

  let roomId;
  await t.test('A rents a family table with diamonds from the lobby', async () => {
    const before = await a.ask('text Canvas/Wallet/Diamonds');
    await a.click('Canvas/Features/Family');
    // The first opening: the tutorial, its language chosen once it shows, then skipped.
    await a.click('FamilyPopup/Tutorial/Language/English');
    assert.strictEqual((await a.ask('text FamilyPopup/Tutorial/Step0/Text')).text, 'These are your family tables. Press Play to sit at one.');
    assert.strictEqual(a.count('Client GET_FAMILY_TABLE'), 0, 'the tutorial asks for nothing');
    await a.click('FamilyPopup/Tutorial/Skip');
    await a.waitForLog('GET_FAMILY_TABLE Responce', 'the family tables');
    await a.click('FamilyPopup/ListPopup/Box/Create');
    const option = await a.ask('text FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Validity');
    assert.strictEqual(option.text, 'Validity : 24 Hours');
    await a.click('FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Buy');
    await a.type('FamilyPopup/CreatePopup/Box/Form/Name', 'Sharma House');
    await a.click('FamilyPopup/CreatePopup/Box/Form/Create');
    const created = await waitFor(() => lastMatch(a, /CREATE_FAMILY_TABLE Responce : (\{[^\n]*\})/g), 'the table made', 20000);
    const answer = JSON.parse(created[1]);
    assert.strictEqual(answer.StatusCode, 200, created[1]);
    roomId = answer.RoomId;
    // The new row on the list, the price taken from the diamonds shown.
    await waitFor(async () => (await a.ask(`text ${LIST}/TableName`)).text === 'Sharma House', 'the new row');
    const after = await a.ask('text Canvas/Wallet/Diamonds');
    assert.strictEqual(Number(before.text.replace(/\D/g, '')) - Number(after.text.replace(/\D/g, '')), 10, `${before.text} then ${after.text}`);
  });

  let link;
  await t.test('A shares the table from its row and sits at it', async () => {
    link = (await waitFor(() => lastMatch(a, /Family Link : (\S+)/g), 'the family link', 20000))[1];
    assert.match(link, new RegExp(`^http://127\\.0\\.0\\.1:${server.port}/l/[A-Za-z0-9]+$`), 'a short link');
    await a.click(`${LIST}/Share`);
    const toast = await waitFor(async () => {
      const r = await a.ask('text GeneralFunction/Toast/Text');
      return r.shown && r.text.includes('Copied to clipboard') && r;
    }, 'the copy toast', 5000);
    assert.ok(toast);
    await a.click(`${LIST}/Play`);
    await a.waitForLog('loaded "GameScene"', 'the family table', 1, 30000);
    await waitFor(() => seatedAt(a, roomId), 'A seated', 30000);
  });

  await t.test('B opens the link in its running program, accepts and is seated', async () => {
    const r = await openLink(b, link);
    assert.strictEqual(r.code, 0, r.err);
    assert.match(r.err, /the link went to the running program/);
    await b.waitForLog('Invite Data from Link', 'the invitation from the link', 1, 20000);
    const detail = await waitFor(async () => {
      const d = await b.ask('text InvitationList/Popup/Box/List/Content/InvitationItem/Detail');
      return d.ok && d.shown && d;
    }, 'the invitation shown', 10000);
    assert.ok(detail.text.startsWith('Arun has invited to play'), detail.text);
    assert.match(detail.text, /Family/);
    await b.click('InvitationList/Popup/Box/List/Content/InvitationItem/Yes');
    await b.waitForLog('loaded "GameScene"', 'the family table', 1, 40000);
    await waitFor(() => seatedAt(b, roomId), 'B seated', 30000);
    const { table } = await tableState(server, roomId);
    assert.ok(table, `no table ${roomId} on the server`);
    const seated = JSON.stringify(table);
    assert.ok(seated.includes(arun) && seated.includes(bina), seated);
  });

  await t.test('after a round both are on the leaderboard at the table and from the lobby', async () => {
    const results = b.count('Server OnShowResult');
    await b.waitForLog('Server OnShowResult', 'a round played by both', results + 1, 120000);
    // At the table, by its own button.
    const asked = a.count('Client GET_FAMILY_LEADERBOARD');
    await a.click('FamilyTableBoard/BoardButton');
    await waitFor(() => a.count('GET_FAMILY_LEADERBOARD Responce') > asked, 'the board at the table', 10000);
    const board = lastBoard(a);
    assert.deepStrictEqual(board.Leaderboard.map((e) => e.Name).sort(), ['Arun', 'Bina'], JSON.stringify(board));
    await expectRows(a, BOARD, [[arun, 'Arun'], [bina, 'Bina']]);
    // Closed at once; the table is A's again.
    await a.click('FamilyTableBoard/BoardPopup/Box/Close');
    await a.click('Canvas/BackBtn');
    // Leaving waits for the round to allow it: the menu is pressed again until it goes.
    await waitFor(async () => {
      await a.ask('click Canvas/BackMenu/Box/Lobby');
      await new Promise((r) => setTimeout(r, 500));
      if (a.count('loaded "HomeScene"') >= 2) return true;
      if (!(await shown(a, 'Canvas/BackMenu/Box/Lobby'))) await a.ask('click Canvas/BackBtn');
      return false;
    }, 'back in the lobby', 90000, 200);
    await closeLobbyOffers(a);
    // In the lobby, from the table's row.
    await a.click('Canvas/Features/Family');
    await waitFor(async () => (await a.ask(`text ${LIST}/TableName`)).text === 'Sharma House', 'the row in the list', 15000);
    const again = a.count('GET_FAMILY_LEADERBOARD Responce');
    await a.click(`${LIST}/Leaderboard`);
    await waitFor(() => a.count('GET_FAMILY_LEADERBOARD Responce') > again, 'the board from the list', 10000);
    await expectRows(a, LOBBY_BOARD, [[arun, 'Arun'], [bina, 'Bina']]);
    const title = await a.ask('text FamilyPopup/BoardPopup/Box/TableName');
    assert.strictEqual(title.text, 'Sharma House');
  });
});
