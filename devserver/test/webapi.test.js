'use strict';
// The web-service API over real HTTP, enciphered as the client speaks it.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { startServer, web, signUp, assertFields, SETTINGS } = require('../testing/helpers');
const { encodePng, checkPng } = require('../src/pictures');

const PROFILE = {
  UserId: 'text', Name: 'text', FirstName: 'text', LastName: 'text', Email: 'text', Gender: 'int', AvatarIndex: 'int', ProfileType: 'int', ProfileImage: 'text',
  Gold: 'int', Silver: 'int', PaytmNumber: 'text', Diamonds: 'int', UserLevel: 'text', IsInvited: 'int', InviteCode: 'text',
  UserInviteLimit: 'int', UserInviteReward: 'int', UserInvitedReward: 'int', IsAd: 'int', BootAmountList: 'text',
};

function smallPng() {
  const rgb = Buffer.alloc(4 * 4 * 3, 0x7f);
  return encodePng(4, 4, rgb);
}

test('sign-up, login and profile', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const unknown = await web(server, 'Login', { LoginType: 0, FacebookId: 'fb-nobody', Password: '', DeviceId: '', UserId: '-1' });
  assert.deepEqual([unknown.http, unknown.body.StatusCode], [200, 404]);
  const guestUnknown = await web(server, 'Login', { LoginType: 1, FacebookId: '', Password: '', DeviceId: '', UserId: '424242' });
  assert.equal(guestUnknown.body.StatusCode, 404);

  const guest = await signUp(server, 'Gita');
  assertFields(assert, guest, PROFILE, 'sign-up');
  assert.deepEqual(guest.BootAmountList.split(',').map(Number), [100, 500, 1000, 5000, 10000, 50000, 100000]);
  const back = await web(server, 'Login', { LoginType: 1, FacebookId: '', Password: '', DeviceId: 'd', UserId: guest.UserId, AccountToken: guest.AccountToken });
  assert.equal(back.body.StatusCode, 200);
  assertFields(assert, back.body.Content, PROFILE, 'login');
  assert.equal(back.body.Content.Name, 'Gita');

  // A social sign-up uploads the social picture as the player's own photo.
  const png = smallPng();
  const social = await signUp(server, 'Sohan', { LoginType: 0, FacebookId: 'GOOGLE_123', ProfileType: 2, ProfileImage: png.toString('base64') });
  assert.equal(social.ProfileType, 2);
  const served = await fetch(social.ProfileImage);
  assert.equal(served.status, 200);
  assert.deepEqual(Buffer.from(await served.arrayBuffer()), png);
  const bySocial = await web(server, 'Login', { LoginType: 0, FacebookId: 'GOOGLE_123', Password: '', DeviceId: '', UserId: '' });
  assert.equal(bySocial.body.Content.UserId, social.UserId);
  // A guest id cannot be used to reach a social account.
  assert.equal((await web(server, 'Login', { LoginType: 1, UserId: social.UserId })).body.StatusCode, 404);

  // Profile update: a new PNG replaces the old one and its address is answered.
  const png2 = encodePng(2, 2, Buffer.alloc(12, 0x10));
  const up = await web(server, 'UpdateProfile', { UserId: guest.UserId, AccountToken: guest.AccountToken, Name: 'Gita R', Gender: 0, AvatarIndex: 3, ProfileType: 2, PaytmNumber: '9876543210', ProfileImage: png2.toString('base64') });
  assert.equal(up.body.StatusCode, 200);
  assert.deepEqual([up.body.Content.Name, up.body.Content.Gender, up.body.Content.AvatarIndex, up.body.Content.ProfileType], ['Gita R', 0, 3, 2]);
  assert.match(up.body.Content.ProfileImage, /^http:\/\/127\.0\.0\.1:\d+\/pictures\/u\d+-[0-9a-f]+\.png$/);
  assert.deepEqual(Buffer.from(await (await fetch(up.body.Content.ProfileImage)).arrayBuffer()), png2);
  const keep = await web(server, 'UpdateProfile', { UserId: guest.UserId, AccountToken: guest.AccountToken, Name: 'Gita R', Gender: 0, AvatarIndex: 3, ProfileType: 2, PaytmNumber: '', ProfileImage: '' });
  assert.equal(keep.body.Content.ProfileImage, up.body.Content.ProfileImage, 'no new photo keeps the old one');
  assert.equal((await web(server, 'UpdateProfile', { UserId: guest.UserId, AccountToken: guest.AccountToken, Name: '   ', Gender: 0 })).body.StatusCode, 400);
  assert.equal((await web(server, 'UpdateProfile', { UserId: guest.UserId, AccountToken: guest.AccountToken, Name: 'X', PaytmNumber: '123456789' })).body.StatusCode, 400);
  assert.equal((await web(server, 'UpdateProfile', { UserId: '999', Name: 'X' })).body.StatusCode, 404);
});

test('social-graph pictures are generated PNGs', async () => {
  const server = await startServer();
  try {
    for (const [type, side] of [['large', 200], ['normal', 100], ['small', 50]]) {
      const r = await fetch(`${server.url}/1234567890/picture?type=${type}`);
      assert.equal(r.status, 200);
      assert.equal(r.headers.get('content-type'), 'image/png');
      const buf = Buffer.from(await r.arrayBuffer());
      assert.equal(checkPng(buf), null);
      assert.deepEqual([buf.readUInt32BE(16), buf.readUInt32BE(20)], [side, side]);
    }
    const a = Buffer.from(await (await fetch(`${server.url}/a/picture?type=large`)).arrayBuffer());
    const b = Buffer.from(await (await fetch(`${server.url}/b/picture?type=large`)).arrayBuffer());
    assert.notDeepEqual(a, b, 'each id has its own picture');
  } finally {
    await server.stop();
  }
});

test('details, invitations, leaderboard, video rewards, logout, log upload, network check', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const details = await web(server, 'GetInAppDetails', { StoreType: 0 });
  assert.equal(details.body.StatusCode, 200);
  assert.equal(details.body.Content.DiamondPrice, '5000');
  details.body.Content.GiftList.forEach((g) => assertFields(assert, g, { Id: 'int', Price: 'int', IsActive: 'int', IsNew: 'int' }, 'gift'));
  details.body.Content.NewsList.forEach((n) => assertFields(assert, n, { NewsId: 'int', Title: 'text', Detail: 'text', Type: 'int', Image: 'text' }, 'news'));

  const owner = await signUp(server, 'Owner', { LoginType: 0, FacebookId: 'fb-owner' });
  const friend = await signUp(server, 'Friend', { LoginType: 0, FacebookId: 'fb-friend' });
  const own = await web(server, 'EarnInvite', { UserId: owner.UserId, AccountToken: owner.AccountToken, LoginType: '0', InviteCode: owner.InviteCode });
  assert.equal(own.body.StatusCode, 400);
  const earn = await web(server, 'EarnInvite', { UserId: friend.UserId, AccountToken: friend.AccountToken, LoginType: '0', InviteCode: ` ${owner.InviteCode.toLowerCase()} ` });
  assert.equal(earn.body.StatusCode, 200);
  assert.equal(earn.body.Content.Silver, friend.Silver + friend.UserInvitedReward);
  assert.equal((await web(server, 'EarnInvite', { UserId: friend.UserId, AccountToken: friend.AccountToken, LoginType: '0', InviteCode: owner.InviteCode })).body.StatusCode, 400, 'once only');
  const ownerNow = (await web(server, 'Login', { LoginType: 0, FacebookId: 'fb-owner' })).body.Content;
  assert.equal(ownerNow.Silver, owner.Silver + owner.UserInviteReward);
  const referred = await signUp(server, 'Referred', { ReferCode: owner.InviteCode });
  assert.equal(referred.IsInvited, 1);

  const lb = await web(server, 'LeaderBoard', { UserId: friend.UserId, AccountToken: friend.AccountToken, FacebookList: 'fb-owner,fb-friend,fb-unknown' });
  assert.equal(lb.body.StatusCode, 200);
  const world = lb.body.Content.Silver;
  assert.equal(world.length, 3);
  world.forEach((e) => assertFields(assert, e, { UserId: 'int', Name: 'text', Silver: 'int', Status: 'int', ProfileType: 'int', Gender: 'int', AvatarIndex: 'int', FacebookId: 'text', ProfileImage: 'text' }, 'leader'));
  for (let i = 1; i < world.length; i++) assert.ok(world[i - 1].Silver >= world[i].Silver, 'best first');
  assert.deepEqual(lb.body.Content.Friends.map((e) => e.Name).sort(), ['Friend', 'Owner']);
  const lonely = await web(server, 'LeaderBoard', { UserId: referred.UserId, AccountToken: referred.AccountToken, FacebookList: referred.UserId });
  assert.deepEqual(lonely.body.Content.Friends, []);

  // Video rewards: the slots in order, then the row is done until the period ends.
  let silver = friend.Silver + friend.UserInvitedReward;
  let diamonds = friend.Diamonds;
  for (let i = 0; i < 5; i++) {
    const r = await web(server, 'getVideoRewards', { UserId: friend.UserId, AccountToken: friend.AccountToken, RewardType: 0, Platform: 0 });
    assert.equal(r.body.StatusCode, 200);
    const slot = r.body.Content.AdRewardDetail.AdList[i];
    silver += slot.Silver;
    diamonds += slot.Diamonds;
    assert.deepEqual([r.body.Content.Silver, r.body.Content.Diamonds, r.body.Content.AdRewardDetail.AdCount], [silver, diamonds, i + 1]);
    assert.ok(r.body.Content.AdRewardDetail.AdRemainingTime > 0);
  }
  assert.equal((await web(server, 'getVideoRewards', { UserId: friend.UserId, AccountToken: friend.AccountToken, RewardType: 0, Platform: 0 })).body.StatusCode, 400);
  const spin = await web(server, 'getVideoRewards', { UserId: friend.UserId, AccountToken: friend.AccountToken, RewardType: 1, Platform: 0 });
  assert.equal(spin.body.Content.SpinCount, 2, 'one free spin plus one earned');

  assert.equal((await web(server, 'LogOut', { UserId: friend.UserId, AccountToken: friend.AccountToken })).body.StatusCode, 200);

  const text = 'line one\nline two\n';
  const sent = await web(server, 'SendLog', { UserId: friend.UserId, AccountToken: friend.AccountToken, FileName: `${friend.UserId}_Friend_25-Jan-01 Mon 10-00-00/../../x`, Data: Buffer.from(text).toString('base64') });
  assert.equal(sent.body.StatusCode, 200);
  const dir = path.join(server.dataDir, 'logs');
  const files = fs.readdirSync(dir);
  assert.equal(files.length, 1);
  assert.match(files[0], /^u\d+_[A-Za-z0-9_.-]+\.log$/);
  assert.equal(fs.readFileSync(path.join(dir, files[0]), 'utf8'), text);

  const probe = await fetch(`${server.url}${SETTINGS.apiPath}checkNetwork`);
  assert.equal(probe.status, 200);
  assert.equal(JSON.parse(server.envelope.cipher.decrypt(await probe.text())).StatusCode, 200);
});
