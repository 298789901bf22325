'use strict';
// Invitations with two real headless clients against the devserver. A and B
// sign in with Facebook as friends. A sits at a table and invites B from it;
// B, in the lobby, accepts and is seated at A's table. A's table link (the
// link service's short link), opened with `kalvora open LINK` while B runs,
// is handed to B's running program, which shows the invitation.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');

const { startServer, tempDir } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');
const { signUpWithFacebook, lastMatch, openLink } = require('./support/sharing');

const skip = !CLIENT && 'KALVORA_CLIENT not set';

async function acceptInvitation(client, roomId) {
  const tables = client.count('loaded "GameScene"');
  await client.click('InvitationList/Popup/Box/List/Content/InvitationItem/Yes');
  await client.waitForLog('loaded "GameScene"', 'the invited table', tables + 1, 40000);
  await waitFor(() => new RegExp(`JOINROOM Responce : \\{"StatusCode":200[^\\n]*${roomId}`).test(client.log()), 'seated at the invited room', 30000);
}

test('invitations from the table and links handed to the running program', { skip, timeout: 240000 }, async (t) => {
  // The clients' link sockets in a folder of this test's.
  const runtime = tempDir('e2e-runtime');
  fs.chmodSync(runtime, 0o700);
  process.env.XDG_RUNTIME_DIR = runtime;
  const server = await startServer();
  t.after(() => server.stop());
  const b = new Client(server.port).start();
  const a = new Client(server.port, { args: ['--autoplay', 'cautious'] }).start();
  t.after(() => Promise.all([a.stop(), b.stop()]));
  // What each program wrote, kept beside the test's output for a failure.
  t.after(() => {
    if (process.env.KALVORA_E2E_LOGS) {
      fs.writeFileSync(`${process.env.KALVORA_E2E_LOGS}/invite-a.log`, a.log());
      fs.writeFileSync(`${process.env.KALVORA_E2E_LOGS}/invite-b.log`, b.log());
    }
  });
  await signUpWithFacebook(b, 'inv-bina', 'Bina');
  await signUpWithFacebook(a, 'inv-arun', 'Arun', 'inv-bina');

  let roomId;
  await t.test('A invites B from the table; B accepts and is seated there', async () => {
    await a.click('Canvas/Menu/Content/Simple');
    await a.click('Canvas/HowToPlayPopup/Step0/Next');
    await a.click('Canvas/HowToPlayPopup/Step1/Next');
    await a.click('Canvas/HowToPlayPopup/Step2/Finish');
    await new Promise((r) => setTimeout(r, 800));
    await a.click('Canvas/Menu/Content/Simple');
    const answer = await waitFor(() => /REQUEST_TABLE Responce : (\{[^\n]*\})/.exec(a.log()), 'the table answer', 20000);
    roomId = JSON.parse(answer[1]).RoomId;
    await waitFor(() => new RegExp(`JOINROOM Responce : \\{"StatusCode":200[^\\n]*${roomId}`).test(a.log()), 'A seated', 30000);

    await a.click('InviteFriendPopup/InviteButton');
    const friends = await waitFor(() => lastMatch(a, /GET_ONLINE_FRIENDS Responce : (\{[^\n]*\})/g), 'the online friends', 20000);
    const list = JSON.parse(friends[1]).Content;
    const bina = list.find((f) => f.Name === 'Bina');
    assert.ok(bina, friends[1]);
    await a.click(`InviteFriendPopup/Popup/Box/Friends/Content/${bina.UserId}/Toggle`);
    await a.click('InviteFriendPopup/Popup/Box/Invite');
    await a.waitForLog('Client INVITE_FRIEND_ON_TABLE', 'the invitation sent');
    await b.waitForLog('ON_INVITE_FRIEND', 'the invitation received', 1, 20000);
    await acceptInvitation(b, roomId);
  });

  await t.test('kalvora open with A\'s table link hands it to B\'s running program', async () => {
    const link = (await waitFor(() => lastMatch(a, /Table Link : (\S+)/g), 'the table link', 20000))[1];
    assert.match(link, new RegExp(`^http://127\\.0\\.0\\.1:${server.port}/l/[A-Za-z0-9]+$`), 'a short link');
    const before = b.count('Invite Data from Link');
    const r = await openLink(b, link);
    assert.strictEqual(r.code, 0, r.err);
    assert.match(r.err, /the link went to the running program/);
    await b.waitForLog('Invite Data from Link', 'the invitation from the link', before + 1, 20000);
    assert.ok(b.log().includes(`"RoomId":"${roomId}"`));
    const shown = await b.ask('text InvitationList/Popup/Box/List/Content/InvitationItem/Detail');
    assert.ok(shown.ok && shown.shown && shown.text.startsWith('Arun has invited to play'), JSON.stringify(shown));
    await b.click('InvitationList/Popup/Box/List/Content/InvitationItem/No');
  });
});
