'use strict';
// Persistent state: one JSON document, replaced atomically (written to a
// temporary file, flushed to disk, renamed over the old one), so a crash at
// any moment leaves either the previous or the next state, never a torn one.
// Balances and the stakes of running rounds live in the same document: a
// restart finds both consistent and can hand the stakes back.

const fs = require('node:fs');
const path = require('node:path');

const FORMAT = 1;
const MIN_INTERVAL_MS = 20;

function emptyState() {
  return {
    format: FORMAT,
    nextUserId: 100001,
    users: {},
    familyTables: {},
    openRounds: {},
    reports: [],
    usedRoomIds: {},
  };
}

class Store {
  constructor(dataDir, log) {
    this.dataDir = dataDir;
    this.file = path.join(dataDir, 'state.json');
    this.log = log;
    this.state = null;
    this.dirty = false;
    this.writing = false;
    this.timer = null;
    this.lastWrite = 0;
    this.closed = false;
    this.beforeWrite = null; // adds what lives elsewhere (the running tables) to the document
  }

  text() {
    if (this.beforeWrite) this.beforeWrite(this.state);
    return JSON.stringify(this.state);
  }

  open() {
    fs.mkdirSync(this.dataDir, { recursive: true });
    fs.mkdirSync(path.join(this.dataDir, 'pictures'), { recursive: true });
    fs.mkdirSync(path.join(this.dataDir, 'logs'), { recursive: true });
    let text = null;
    try {
      text = fs.readFileSync(this.file, 'utf8');
    } catch (e) {
      if (e.code !== 'ENOENT') throw e;
    }
    if (text === null) {
      this.state = emptyState();
      this.writeSync();
    } else {
      let doc;
      try {
        doc = JSON.parse(text);
      } catch (e) {
        throw new Error(`${this.file} is not valid JSON (${e.message}); move it away to start afresh`);
      }
      if (!doc || doc.format !== FORMAT) throw new Error(`${this.file} has an unknown format`);
      this.state = Object.assign(emptyState(), doc);
    }
    return this.state;
  }

  // Ask for the state to reach the disk soon; many changes in a burst cost one write.
  changed() {
    if (this.closed) return;
    this.dirty = true;
    if (this.timer || this.writing) return;
    const wait = Math.max(0, this.lastWrite + MIN_INTERVAL_MS - Date.now());
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flushAsync();
    }, wait);
  }

  flushAsync() {
    if (!this.dirty || this.writing) return;
    this.dirty = false;
    this.writing = true;
    this.lastWrite = Date.now();
    const text = this.text();
    const tmp = `${this.file}.tmp`;
    const done = (err) => {
      this.writing = false;
      if (err) {
        this.log.error(`store: write failed: ${err.message}`);
        this.dirty = true;
      }
      if (this.dirty) this.changed();
    };
    fs.open(tmp, 'w', 0o600, (err, fd) => {
      if (err) return done(err);
      fs.write(fd, text, null, 'utf8', (err2) => {
        if (err2) return fs.close(fd, () => done(err2));
        fs.fsync(fd, (err3) => {
          fs.close(fd, (err4) => {
            if (err3 || err4) return done(err3 || err4);
            if (this.closed) return done(null); // the final synchronous write wins
            fs.rename(tmp, this.file, done);
          });
        });
      });
    });
  }

  writeSync() {
    const tmp = `${this.file}.sync.tmp`;
    const fd = fs.openSync(tmp, 'w', 0o600);
    try {
      fs.writeSync(fd, this.text());
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(tmp, this.file);
    this.dirty = false;
    this.lastWrite = Date.now();
  }

  close() {
    if (this.closed) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.closed = true;
    this.writeSync();
  }
}

module.exports = { Store };
