'use strict';
// What end-to-end tests read of the server's own state (only with
// --test-hooks, never in a normal run): GET /test/state answers every table
// with its seats, each seat's chips as the server counts them and the last
// result (round, pot, winners); the balances of the accounts; what the house
// took (gifts, tips, dealer changes: chips that leave the players and go into
// no pot); and every refused request. Tests compare the clients' screens with
// it instead of with what the server told the clients.

function tableState(t) {
  const seats = [];
  for (const s of t.seats) {
    if (!s) continue;
    seats.push({
      UserId: String(s.id),
      SitIndex: s.sitIndex,
      IsBot: Boolean(s.isBot),
      Chips: t.balance(s),
      InRound: s.inRound,
      Packed: s.packed,
    });
  }
  return {
    RoomId: t.id,
    RoomType: t.type,
    VariationType: t.variation,
    GameStatus: t.status,
    PotAmount: t.pot,
    RoundNo: t.roundNo,
    DealSitIndex: t.dealSit,
    LastResult: t.lastResult || null,
    HouseTake: t.houseTake || 0,
    Seats: seats,
  };
}

class TestHooks {
  constructor(ctx) {
    this.ctx = ctx;
    this.refused = [];
    ctx.house = [0, 0];
    ctx.onRefused = (user, event, out) => {
      this.refused.push({ UserId: user ? user.UserId : null, Event: event, StatusCode: out.StatusCode, Message: out.Message });
    };
  }

  state() {
    const accounts = {};
    for (const u of this.ctx.accounts.all()) accounts[u.UserId] = { Silver: u.Silver, Gold: u.Gold };
    return {
      tables: [...this.ctx.registry.tables.values()].map(tableState),
      accounts,
      house: { Silver: this.ctx.house[0], Gold: this.ctx.house[1] },
      refused: this.refused,
    };
  }

  // Answers the request when it is one of the hooks'.
  handle(req, res) {
    if (!req.url.startsWith('/test/')) return false;
    if (req.method !== 'GET' || req.url !== '/test/state') {
      res.writeHead(404);
      res.end();
      return true;
    }
    const body = JSON.stringify(this.state());
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(body);
    return true;
  }
}

module.exports = { TestHooks };
