'use strict';
// A whole round between real socket.io clients: boot, blind, chaal, a side
// show (which needs three players in the round), a show and the result, with
// every field the client reads present and of its type.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll, assertFields } = require('../testing/helpers');

const RECORD = {
  UserId: 'text',
  SitIndex: 'int',
  PlayerName: 'text',
  PlayerChips: 'int',
  BlindCount: 'int',
  RoundTotal: 'int',
  RoundWin: 'int',
  JoiningAmount: 'int',
  SocketId: 'text',
  PlayerGender: 'int',
  PlayerAvatarIndex: 'int',
  ProfileType: 'int',
  ProfileImage: 'text',
  FacebookId: 'text',
  PlayerStatus: 'int',
  PlayerLastAmount: 'int',
};
const ROOM = { RoomId: 'text', CurrencyType: 'int', RoomType: 'int', VariationType: 'int' };
const CARD = { Type: 'int', Value: 'int' };

test('three players play a round through blind, chaal, side show and show', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const [a, b, c] = [await newPlayer(server, 'Asha'), await newPlayer(server, 'Bala'), await newPlayer(server, 'Chetan')];
  t.after(() => [a, b, c].forEach((p) => p.close()));
  const all = [a, b, c];
  const marks = all.map((p) => p.mark());

  const { roomId, seats } = await seatAll(all);
  assert.deepEqual([seats[a.id], seats[b.id], seats[c.id]], [0, 1, 2]);

  // The joining players saw each other arrive.
  const joined = await a.next('ON_PLAYER_JOIN_TABLE', (d) => d.UserId === c.id, { since: marks[0] });
  assertFields(assert, joined, RECORD, 'ON_PLAYER_JOIN_TABLE');

  // Countdown, then the deal: each player gets his own three cards.
  const countdown = await a.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 1, { since: marks[0] });
  assertFields(assert, countdown, { GameStatus: 'int', UserData: 'array', DealUserId: 'text', DealSitIndex: 'int', VariationType: 'int', Joker: 'object' }, 'status 1');
  const deals = await Promise.all(all.map((p, i) => p.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since: marks[i] })));
  for (const d of deals) {
    assertFields(assert, d, { ...ROOM, GameStatus: 'int', UserData: 'array', DealUserId: 'text', DealSitIndex: 'int', Joker: 'object', PlayerStatus: 'int', BootAmount: 'int', PlayerCards: 'array' }, 'status 2');
    assert.equal(d.PlayerCards.length, 3);
    d.PlayerCards.forEach((card) => assertFields(assert, card, CARD, 'card'));
    for (const u of d.UserData) assertFields(assert, u, { PlayerChips: 'int', RoundTotal: 'int', RoundWin: 'int', JoiningAmount: 'int', SocketId: 'text' }, 'UserData');
    assert.equal(d.BootAmount, 100);
    assert.equal(d.DealSitIndex, 0);
  }
  const dealt = new Set(deals.flatMap((d) => d.PlayerCards.map((x) => `${x.Type}/${x.Value}`)));
  assert.equal(dealt.size, 9, 'nine different cards dealt');

  // First turn: the player after the dealer; the boot is not replayed (status 1).
  let turn = await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: marks[1] });
  assertFields(assert, turn, { ...ROOM, CurrentPlayerSitIndex: 'int', CurrentPlayerId: 'text', LastPlayerStatus: 'int', LastPlayerAmount: 'int', LastPlayerId: 'text' }, 'turn change');
  assert.equal(turn.LastPlayerStatus, 1);

  // A stake the rules do not allow is refused, and the turn stays.
  const bad = await b.statusAck(roomId, 1, 5, 150);
  assert.equal(bad.StatusCode, 400);
  const notYours = await c.statusAck(roomId, 2, 5, 100);
  assert.equal(notYours.StatusCode, 409);

  // Bala plays blind 100.
  let m = c.mark();
  b.status(roomId, 1, 5, 100, { BlindCount: 1 });
  turn = await c.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === c.id, { since: m });
  assert.deepEqual([turn.LastPlayerId, turn.LastPlayerStatus, turn.LastPlayerAmount], [b.id, 5, 100]);

  // Chetan looks at his cards (the others are told) and plays chaal: double the blind.
  m = a.mark();
  c.status(roomId, 2, 4, 100);
  const seen = await a.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === c.id, { since: m });
  assertFields(assert, seen, { PlayerUserId: 'text', PlayerStatus: 'int', PlayerLastAmount: 'int' }, 'status change');
  assert.equal(seen.PlayerStatus, 4);
  assert.equal((await c.statusAck(roomId, 2, 3, 100)).StatusCode, 400, 'a seen player pays double the blind');
  m = a.mark();
  c.status(roomId, 2, 3, 200);
  turn = await a.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === a.id, { since: m });
  assert.deepEqual([turn.LastPlayerId, turn.LastPlayerStatus, turn.LastPlayerAmount], [c.id, 3, 200]);

  // Asha sees and asks Chetan (the player before her) for a side show.
  assert.equal((await a.statusAck(roomId, 0, 7, 200)).StatusCode, 400, 'a blind player cannot ask for a side show');
  a.status(roomId, 0, 4, 200);
  const cm = c.mark();
  const am = a.mark();
  const bm = b.mark();
  a.status(roomId, 0, 7, 200);
  const asked = await c.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === a.id && d.PlayerStatus === 7, { since: cm });
  assert.equal(asked.PlayerLastAmount, 200);
  // The requester hears it too: his client prepares the comparison from it.
  await a.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === a.id && d.PlayerStatus === 7, { since: am });
  c.emit('SIDESHOW_RESPONSE', { UserId: c.id, SitIndex: 2, RoomId: roomId, CurrencyType: 0, RoomType: 0, VariationType: 0, JokerValue: 0, JokerType: 0, Status: 8, LastAmount: 200, SideShowUserId: a.id, SideShowSitIndex: 0 });
  const accepted = await b.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === c.id && d.PlayerStatus === 8, { since: bm });
  assert.equal(accepted.PlayerLastAmount, 200);
  // Only the two players see the cards.
  const shownA = await a.next('ON_SHOW_PLAYER_CARD', () => true, { since: am });
  const shownC = await c.next('ON_SHOW_PLAYER_CARD', () => true, { since: cm });
  assert.deepEqual(shownA, shownC);
  assert.deepEqual(shownA.Users.map((u) => u.UserId), [c.id, a.id]);
  for (const u of shownA.Users) {
    assertFields(assert, u, { UserId: 'text', Result: 'object' }, 'shown user');
    assertFields(assert, u.Result, { baseCard: 'array' }, 'shown Result');
    assertFields(assert, u.Result.handDetail, { point: 'int' }, 'handDetail');
  }
  const won = await b.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerStatus === 12, { since: bm });
  const [pa, pc] = [shownA.Users[1].Result.handDetail, shownA.Users[0].Result.handDetail];
  const requesterWins = pa.point > pc.point || (pa.point === pc.point && pa.luck > pc.luck);
  const sideWinner = requesterWins ? a : c;
  const sideLoser = requesterWins ? c : a;
  assert.equal(won.PlayerUserId, sideWinner.id);
  const packed = await b.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerStatus === 2, { since: bm });
  assert.equal(packed.PlayerUserId, sideLoser.id);
  assert.equal(b.events.slice(bm).filter((e) => e.event === 'ON_SHOW_PLAYER_CARD').length, 0, 'the third player does not see the side-show cards');

  // Bala (still blind, two players left) asks for a show at the blind stake.
  turn = await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: bm });
  assert.deepEqual([turn.LastPlayerId, turn.LastPlayerStatus], [sideLoser.id, 2]);
  const before = all.map((p) => p.mark());
  b.status(roomId, 1, 6, 100);
  const showReq = await sideWinner.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === b.id && d.PlayerStatus === 6, { since: before[all.indexOf(sideWinner)] });
  assert.equal(showReq.PlayerLastAmount, 100);
  const show = await sideWinner.next('ON_SHOW_PLAYER_CARD', () => true, { since: before[all.indexOf(sideWinner)] });
  assert.equal(show.Users.length, 2);
  const results = await Promise.all(all.map((p, i) => p.next('ON_RESULT', () => true, { since: before[i] })));
  const result = results[0];
  for (const r of results) assert.deepEqual(r.Users, result.Users);
  assertFields(assert, result, { ...ROOM, Users: 'array' }, 'ON_RESULT');
  for (const u of result.Users) {
    assertFields(assert, u, { UserId: 'text', WinAmount: 'int', Result: 'object' }, 'result user');
    assertFields(assert, u.Result, { cards: 'array' }, 'result Result');
    assertFields(assert, u.Result.handDetail, { point: 'int' }, 'result handDetail');
    assert.equal(u.Result.cards.length, 3);
  }
  const pot = 3 * 100 + 100 + 200 + 200 + 100;
  assert.equal(result.Users.reduce((s, u) => s + u.WinAmount, 0), pot);
  const [x, y] = result.Users;
  const winnerEntry = result.Users.find((u) => u.WinAmount > 0);
  const other = winnerEntry === x ? y : x;
  assert.ok(winnerEntry.Result.handDetail.point >= other.Result.handDetail.point, 'the better hand wins');
  if (winnerEntry.Result.handDetail.point === other.Result.handDetail.point) assert.notEqual(winnerEntry.UserId, b.id, 'the player who asked loses a tie');
  assert.equal(result.Users[1], winnerEntry, 'the winner is listed second');

  // Balances: the pot moved from the players to the winner, nothing else.
  const chips = await Promise.all(all.map((p, i) => p.next('ON_UPDATE_PLAYER_CHIPS', () => true, { since: before[i] })));
  chips.forEach((ch) => assertFields(assert, ch, { Gold: 'int', Silver: 'int', Diamonds: 'int' }, 'chips'));
  const startEach = 1005000; // starting balance plus the daily bonus
  assert.equal(chips.reduce((s, ch) => s + ch.Silver, 0), 3 * startEach);
  const staked = { [a.id]: 300, [b.id]: 300, [c.id]: 300 };
  all.forEach((p, i) => {
    const win = result.Users.find((u) => u.UserId === p.id)?.WinAmount || 0;
    assert.equal(chips[i].Silver, startEach - staked[p.id] + win, `${p.user.Name}'s balance`);
  });

  // The next round comes: countdown again.
  await a.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 1, { since: before[0] });
});

test('login, player info and the table snapshot carry every field', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Dev');
  t.after(() => a.close());
  const login = await a.login();
  assert.equal(login.StatusCode, 200);
  assertFields(assert, login.Content, { Gold: 'int', Silver: 'int', Diamonds: 'int', SpinPrice: 'int', SpinResult: 'int', SpinCount: 'int', SpinDayIndex: 'int', SpinOptions: 'array', AdRewardDetail: 'object' }, 'login');
  assert.equal(login.Content.SpinOptions.length, 12);
  login.Content.SpinOptions.forEach((o) => assertFields(assert, o, { Value: 'int', Type: 'int' }, 'spin option'));
  assertFields(assert, login.Content.AdRewardDetail, { AdRemainingTime: 'number', AdCount: 'int', AdList: 'array' }, 'ad detail');
  const info = await a.request('GET_PLAYER_INFO', { UserId: a.id });
  assertFields(assert, info.Content, { Gold: 'int', Silver: 'int', Diamonds: 'int', IsAd: 'int', SpinResult: 'int' }, 'player info');
  assert.equal(info.Content.RoomId, undefined);

  const req = await a.requestTable(0, 100);
  assertFields(assert, req, { RoomId: 'text' }, 'REQUEST_TABLE');
  const join = await a.join(req.RoomId);
  assert.equal(join.StatusCode, 200);
  assertFields(
    assert,
    join.Content,
    {
      RoomType: 'int', BootAmount: 'int', CurrencyType: 'int', VariationType: 'int', GameStatus: 'int', PotAmount: 'int', CurrentPlayerSitIndex: 'int', TotalPlayer: 'int', Tips: 'int',
      LastDealerChangeTime: 'number', PlayerTurnTime: 'number', Timer: 'number', UserData: 'array', Joker: 'object', DealerId: 'int', DealSitIndex: 'int',
    },
    'snapshot',
  );
  assertFields(assert, join.Content.UserData[0], RECORD, 'snapshot record');
  assert.equal(join.Content.GameStatus, 0, 'one player waits');
  const again = await a.login();
  assert.equal(again.Content.RoomId, req.RoomId, 'a seated player is sent back to his table');
});

test('four blinds at most, and a pot at 1,024 boots forces the show', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Hari');
  const b = await newPlayer(server, 'Hema');
  t.after(() => [a, b].forEach((p) => p.close()));
  const marks = [a.mark(), b.mark()];
  const { roomId } = await seatAll([a, b]);
  const sit = { [a.id]: 0, [b.id]: 1 };
  let turnOf = b;
  let m = [a.mark(), b.mark()];
  await b.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === b.id, { since: marks[1] });
  const move = async (p, status, amount) => {
    const other = p === a ? b : a;
    m = [a.mark(), b.mark()];
    p.status(roomId, sit[p.id], status, amount);
    if (status !== 4) {
      turnOf = other;
      return other.next('ON_PLAYER_TURN_CHANGE', (d) => d.LastPlayerId === p.id, { since: m[other === a ? 0 : 1] });
    }
    return null;
  };
  // Four blinds each; the fifth is refused until the cards are seen.
  for (let i = 0; i < 4; i++) {
    await move(b, 5, 100);
    await move(a, 5, 100);
  }
  assert.equal(turnOf, b);
  const fifth = await b.statusAck(roomId, 1, 5, 100);
  assert.equal(fifth.StatusCode, 400);
  assert.match(fifth.Message, /[Ff]our blinds/);
  // Seen raises double the stake up to 128 boots; then chaal at the limit until the pot is full.
  await move(b, 4, 0);
  let stake = 200;
  let pot = 200 + 8 * 100;
  let p = b;
  const seen = new Set([b]);
  while (pot < 1024 * 100) {
    if (!seen.has(p)) {
      await move(p, 4, 0);
      seen.add(p);
    }
    const amount = stake < 128 * 100 ? 2 * stake : stake;
    pot += amount;
    const before = [a.mark(), b.mark()];
    if (pot >= 1024 * 100) {
      p.status(roomId, sit[p.id], 3, amount);
      const other = p === a ? b : a;
      const st = await other.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === p.id && d.PlayerStatus === 3, { since: before[other === a ? 0 : 1] });
      assert.equal(st.PlayerLastAmount, amount);
      const shown = await a.next('ON_SHOW_PLAYER_CARD', () => true, { since: before[0] });
      assert.equal(shown.Users.length, 2);
      const result = await a.next('ON_RESULT', () => true, { since: before[0] });
      assert.equal(result.Users.reduce((s, u) => s + u.WinAmount, 0), pot);
      break;
    }
    await move(p, 3, amount);
    stake = amount;
    p = p === a ? b : a;
  }
  assert.ok(pot >= 102400);
});
