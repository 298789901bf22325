'use strict';
// Every variation, chosen by the dealing player on a variation table, settles
// by its rule: each hand is valued as the rules tool values it under that
// variation (and the table's joker), the best hand takes the pot, 4X Boot
// takes four boots, Face Off shows after one betting round and Chatti Baat
// keeps the cards hidden until the fourth blind.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, newPlayer, seatAll, TOOL } = require('../testing/helpers');
const { RulesBridge } = require('../src/rules');
const stakes = require('../src/stakes');

const quietLog = { info() {}, warn() {}, error() {} };

test('every variation settles by its rule', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const rules = new RulesBridge(TOOL, quietLog);
  t.after(() => rules.close());
  const a = await newPlayer(server, 'Vikram');
  const b = await newPlayer(server, 'Vidya');
  t.after(() => [a, b].forEach((p) => p.close()));
  const players = [a, b];
  const { roomId, seats } = await seatAll(players, 1, 100);
  const room = { RoomId: roomId, CurrencyType: 0, RoomType: 1 };

  let marks = players.map((p) => p.mark());
  for (let variation = 0; variation <= 13; variation++) {
    const choosing = await a.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 3, { since: marks[0] });
    const dealer = players.find((p) => p.id === choosing.DealUserId);
    const other = players.find((p) => p !== dealer);
    const di = players.indexOf(dealer);
    assert.equal(choosing.DealSitIndex, seats[dealer.id]);
    // Only the dealer may choose.
    const wrong = await other.request('SELECT_TABLE_VARIATION', { UserId: other.id, ...room, DealSitIndex: choosing.DealSitIndex, DealPlayerUserId: dealer.id, BootAmount: 100, VariationType: 5 });
    assert.equal(wrong.StatusCode, 403);
    dealer.emit('SELECT_TABLE_VARIATION', { UserId: dealer.id, ...room, DealSitIndex: choosing.DealSitIndex, DealPlayerUserId: dealer.id, BootAmount: 100, VariationType: variation });
    const deal = await dealer.next('ON_GAME_STATUS_CHANGE', (d) => d.GameStatus === 2, { since: marks[di] });
    assert.equal(deal.VariationType, variation);
    const boot = variation === 7 ? 400 : 100;
    assert.equal(deal.BootAmount, boot, `variation ${variation} boot`);
    if (variation === 2 || variation === 10) {
      assert.ok(deal.Joker.Value >= 2 && deal.Joker.Type >= 1, 'a joker is drawn');
    } else assert.deepEqual(deal.Joker, { Type: 0, Value: 0 });

    // The player after the dealer opens; the other one is `other` in a two-player game.
    const first = other;
    await first.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === first.id, { since: marks[players.indexOf(first)] });
    let requester = first;
    let pot = 2 * boot;
    if (variation === 13) {
      const see = await first.statusAck(roomId, seats[first.id], 4, boot, { VariationType: 13 });
      assert.equal(see.StatusCode, 400, 'Chatti Baat: no seeing before four blinds');
    }
    if (variation === 4) {
      // Face Off: both bet once, then the hands are shown without a show request.
      const m = dealer.mark();
      first.status(roomId, seats[first.id], 5, boot, { VariationType: 4 });
      await dealer.next('ON_PLAYER_TURN_CHANGE', (d) => d.CurrentPlayerId === dealer.id, { since: m });
      const mo = first.mark();
      dealer.status(roomId, seats[dealer.id], 5, boot, { VariationType: 4 });
      // No turn follows the last bet: the others learn it as a status change.
      const echo = await first.next('ON_PLAYER_STATUS_CHANGE', (d) => d.PlayerUserId === dealer.id, { since: mo });
      assert.deepEqual([echo.PlayerStatus, echo.PlayerLastAmount], [5, boot], 'the last bet of a Face Off reaches the others');
      pot += 2 * boot;
      requester = null;
    } else {
      first.status(roomId, seats[first.id], 6, boot, { VariationType: variation });
      pot += boot;
    }
    // Both players have the result before the next round's marks are taken.
    const [result] = await Promise.all([dealer.next('ON_RESULT', () => true, { since: marks[di] }), other.next('ON_RESULT', () => true, { since: marks[players.indexOf(other)] })]);
    assert.equal(result.VariationType, variation);
    assert.equal(result.Users.length, 2);
    assert.equal(result.Users.reduce((s, u) => s + u.WinAmount, 0), pot, `variation ${variation} pot`);
    const joker = deal.Joker.Value ? deal.Joker : null;
    const hands = [];
    for (const u of result.Users) {
      const expect = await rules.evaluate(u.Result.cards, variation, joker);
      assert.equal(u.Result.handDetail.point, expect.point, `variation ${variation}: point of ${JSON.stringify(u.Result.cards)}`);
      assert.equal(u.Result.handDetail.luck, expect.luck);
      hands.push({ id: u.UserId, hand: expect, win: u.WinAmount });
    }
    const c = stakes.compare(hands[0].hand, hands[1].hand);
    if (c === 0 && requester) {
      assert.equal(hands.find((h) => h.win > 0).id, players.find((p) => p !== requester).id, 'a tied show goes against the player who asked');
    } else if (c === 0) {
      assert.deepEqual(hands.map((h) => h.win), [pot / 2, pot / 2], 'equal hands share');
    } else {
      const best = c > 0 ? hands[0] : hands[1];
      assert.equal(best.win, pot, `variation ${variation}: the better hand takes the pot`);
    }
    // The next round's events follow each player's result (they may already be in).
    marks = players.map((p) => p.events.findLastIndex((e) => e.event === 'ON_RESULT') + 1);
    if (variation === 6) {
      const plain = await rules.evaluate(result.Users[0].Result.cards, 0, null);
      assert.equal(result.Users[0].Result.handDetail.point, 18000 - plain.point, 'Muflis turns the ranking round');
    }
  }
});
