'use strict';
// Family tables: private tables rented with diamonds for a number of hours,
// each with its own leaderboard of chips won and lost. The records persist;
// a live table is opened for one whenever somebody joins it.

const cat = require('./catalogue');

function pad(n) {
  return String(n).padStart(2, '0');
}

// Date-time text as the client parses it: local "yyyy-MM-dd HH:mm:ss".
function dateText(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

class Family {
  constructor(ctx) {
    this.ctx = ctx;
    this.records = ctx.store.state.familyTables;
    this.timer = setInterval(() => this.checkExpiry(), 15000);
    this.timer.unref();
  }

  get(roomId) {
    return Object.prototype.hasOwnProperty.call(this.records, roomId) ? this.records[roomId] : null;
  }

  expired(rec, now = Date.now()) {
    return now >= rec.Expire;
  }

  create(user, { name, type, hours, price, boot, currency }) {
    const id = this.ctx.registry.newRoomId();
    const now = Date.now();
    const rec = {
      RoomId: id,
      RoomName: name,
      RoomType: type,
      BootAmount: boot,
      CurrencyType: currency,
      Created: now,
      Expire: now + hours * 3600 * 1000,
      CreaterId: user.UserId,
      TableValidity: hours,
      PriceDiamond: price,
      Leaderboard: {},
    };
    this.records[id] = rec;
    this.ctx.store.changed();
    return rec;
  }

  detail(rec) {
    const creator = this.ctx.accounts.get(rec.CreaterId);
    const table = this.ctx.registry.live(rec.RoomId);
    return {
      RoomId: rec.RoomId,
      RoomName: rec.RoomName,
      RoomType: rec.RoomType,
      BootAmount: rec.BootAmount,
      CurrencyType: rec.CurrencyType,
      Created: dateText(rec.Created),
      Expire: dateText(rec.Expire),
      CreaterId: rec.CreaterId,
      IsExpire: this.expired(rec) ? 1 : 0,
      TotalPlayer: table ? table.occupied().length : 0,
      TableValidity: rec.TableValidity,
      PriceDiamond: rec.PriceDiamond,
      Name: creator ? creator.Name : '',
      ProfileType: creator ? creator.ProfileType : 1,
      Gender: creator ? creator.Gender : 1,
      AvatarIndex: creator ? creator.AvatarIndex : 0,
      FacebookId: creator ? creator.FacebookId : '',
      ProfileImage: creator ? this.ctx.pictureUrl(creator) : '',
    };
  }

  // The player's own family tables and those he has played at, latest expiry first.
  listFor(userId) {
    return Object.values(this.records)
      .filter((r) => r.CreaterId === userId || Object.prototype.hasOwnProperty.call(r.Leaderboard, userId))
      .sort((a, b) => b.Expire - a.Expire)
      .slice(0, 100)
      .map((r) => this.detail(r));
  }

  options() {
    return cat.FAMILY_OPTIONS;
  }

  recordRound(rec, entries) {
    for (const { userId, net } of entries) rec.Leaderboard[userId] = (rec.Leaderboard[userId] || 0) + net;
    this.ctx.store.changed();
  }

  leaderboard(rec) {
    return Object.entries(rec.Leaderboard)
      .map(([id, amount]) => {
        const u = this.ctx.accounts.get(id);
        return {
          Name: u ? u.Name : 'Player',
          Amount: amount,
          PlayerId: id,
          Status: this.ctx.isOnline(id) ? 1 : 0,
          ProfileType: u ? u.ProfileType : 1,
          Gender: u ? u.Gender : 1,
          AvatarIndex: u ? u.AvatarIndex : 0,
          FacebookId: u ? u.FacebookId : '',
          ProfileImage: u ? this.ctx.pictureUrl(u) : '',
        };
      })
      .sort((a, b) => b.Amount - a.Amount);
  }

  checkExpiry() {
    try {
      const now = Date.now();
      for (const rec of Object.values(this.records)) {
        if (!this.expired(rec, now)) continue;
        const table = this.ctx.registry.live(rec.RoomId);
        if (table && !table.closing) table.expire('This family table has expired.');
      }
    } catch (e) {
      this.ctx.log.error(`family expiry: ${e.stack || e}`);
    }
  }

  close() {
    clearInterval(this.timer);
  }
}

module.exports = { Family, dateText };
