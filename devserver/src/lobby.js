'use strict';
// The tables in play: finding a seat for a table request, private tables
// reached by their code, family tables opened on demand, and which table
// every player sits at.

const { Table, PUBLIC_ROOMS } = require('./table');

class Registry {
  constructor(ctx) {
    this.ctx = ctx;
    this.tables = new Map();
    this.userTable = new Map();
  }

  newRoomId() {
    const fam = this.ctx.store.state.familyTables;
    for (;;) {
      const id = String(this.ctx.rng.range(100000, 999999));
      if (!this.tables.has(id) && !Object.prototype.hasOwnProperty.call(fam, id)) return id;
    }
  }

  live(roomId) {
    return this.tables.get(roomId) || null;
  }

  // A live table for a room id; a family table is opened when it is first joined.
  forJoin(roomId) {
    const t = this.tables.get(roomId);
    if (t) return { table: t };
    const rec = this.ctx.family.get(roomId);
    if (!rec) return { error: 'Table not found' };
    if (this.ctx.family.expired(rec)) return { error: 'This family table has expired.', code: 410 };
    const table = new Table(this.ctx, { id: rec.RoomId, type: rec.RoomType, boot: rec.BootAmount, currency: rec.CurrencyType, family: rec });
    this.tables.set(table.id, table);
    return { table };
  }

  create(type, boot, currency) {
    const table = new Table(this.ctx, { id: this.newRoomId(), type, boot, currency });
    this.tables.set(table.id, table);
    this.ctx.log.info(`table ${table.id}: opened (type ${type}, boot ${boot}, currency ${currency})`);
    return table;
  }

  // A seat at a public table of this kind (or a new table), reserved for the user.
  find(userId, type, boot, currency, excludeId = null) {
    let table = null;
    if (PUBLIC_ROOMS.has(type)) {
      let best = -1;
      for (const t of this.tables.values()) {
        if (t.closed || t.closing || t.id === excludeId || t.type !== type || t.boot !== boot || t.currency !== currency) continue;
        if (t.freeSeats() <= 0) continue;
        // Prefer tables with people, then fuller tables.
        const score = t.humans().length * 10 + t.occupied().length;
        if (score > best) {
          best = score;
          table = t;
        }
      }
    }
    if (!table) table = this.create(type, boot, currency);
    table.reserve(userId);
    return table;
  }

  seated(userId, table) {
    this.userTable.set(userId, table);
  }

  unseated(userId, table) {
    if (this.userTable.get(userId) === table) this.userTable.delete(userId);
  }

  tableOf(userId) {
    const t = this.userTable.get(userId);
    if (t && !t.closed && t.seatOf(userId)) return t;
    if (t) this.userTable.delete(userId);
    return null;
  }

  dropTable(table) {
    if (this.tables.get(table.id) === table) this.tables.delete(table.id);
    for (const [uid, t] of this.userTable) if (t === table) this.userTable.delete(uid);
  }

  closeAll() {
    for (const t of [...this.tables.values()]) t.close();
  }
}

module.exports = { Registry };
