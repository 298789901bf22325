'use strict';
// What keeps the players informed: the news of the details document (with an
// offer and its picture, with --news-offer, when the client's build has drawn
// one), the remote
// settings that the client's update check and lobby read, and the push
// messages a phone would get from its push service, relayed on the game
// socket as "ON_PUSH_MESSAGE" ({Title, Body, Data: {NotificationType, ...}}).
//
// Pushes are sent when a player's friend comes online ("FriendOnline"), and
// on request through the API's DevPush (the ApiKey guards it as every call):
// {UserId | "all", Title, Body, Data}.

const fs = require('node:fs');
const path = require('node:path');

const cat = require('./catalogue');
const v = require('./validate');
const { REPO_DIR } = require('./config');

const MAX_SETTINGS_BYTES = 256 * 1024;
const MAX_PAIRS = 32;

// The remote settings when no file names others: nothing to update, the
// lobby opens on its first item.
const DEFAULT_SETTINGS = { HomeMenuFocus: 0, Show_News: false };

// The offer picture the client's art tools drew, newest build first.
function findOfferPicture(env = process.env) {
  const candidates = [];
  if (env.KALVORA_GENERATED_ASSETS) candidates.push(path.join(env.KALVORA_GENERATED_ASSETS, 'News', 'Offer.png'));
  try {
    for (const name of fs.readdirSync(path.join(REPO_DIR, 'build'))) {
      candidates.push(path.join(REPO_DIR, 'build', name, 'generated', 'assets', 'News', 'Offer.png'));
    }
  } catch {
    /* no build folder */
  }
  let best = null;
  for (const p of candidates) {
    try {
      const st = fs.statSync(p);
      if (st.isFile() && (!best || st.mtimeMs > best.mtime)) best = { p, mtime: st.mtimeMs };
    } catch {
      /* not drawn in this build */
    }
  }
  return best ? best.p : null;
}

class Notices {
  constructor(ctx) {
    this.ctx = ctx;
    this.settingsFile = ctx.opts.remoteSettings || null;
    // The offer opens over the lobby at every return from a table, so it is
    // served only when asked for.
    this.offerFile = ctx.opts.newsOffer ? findOfferPicture() : null;
    this.friendsOf = new Map(); // online user id -> Set of the Facebook ids he named
    this.push = () => 0;
  }

  // The details document's news: the catalogue's, and the offer when its picture exists.
  news() {
    const list = cat.NEWS.slice();
    if (this.offerFile) {
      list.push({
        NewsId: cat.NEWS.length + 1,
        Title: 'Weekend offer',
        Detail: 'Double chips on every buy this weekend.',
        Type: 1,
        Image: `${this.ctx.baseUrl}/news/offer.png`,
      });
    }
    return list;
  }

  // The remote settings, read from their file at every request so that a
  // change shows at the client's next refresh.
  remoteSettings() {
    if (!this.settingsFile) return DEFAULT_SETTINGS;
    try {
      const text = fs.readFileSync(this.settingsFile, 'utf8');
      if (text.length > MAX_SETTINGS_BYTES) throw new Error('too large');
      const doc = JSON.parse(text);
      if (!doc || typeof doc !== 'object' || Array.isArray(doc)) throw new Error('not an object');
      return doc;
    } catch (e) {
      this.ctx.log.warn(`remote settings ${this.settingsFile}: ${e.message}`);
      return DEFAULT_SETTINGS;
    }
  }

  // HTTP: GET /remote-settings and GET /news/offer.png; false for other paths.
  handle(req, res, url) {
    if (req.method !== 'GET' && req.method !== 'HEAD') return false;
    if (url.pathname === '/remote-settings') {
      const body = JSON.stringify(this.remoteSettings());
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-cache' });
      res.end(body);
      return true;
    }
    if (url.pathname === '/news/offer.png' && this.offerFile) {
      fs.readFile(this.offerFile, (err, buf) => {
        if (err) {
          res.writeHead(404);
          return res.end();
        }
        res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': buf.length });
        return res.end(buf);
      });
      return true;
    }
    return false;
  }

  // One message: its notification part and its data pairs, every value as text.
  static message(title, body, data) {
    const Data = {};
    for (const [k, val] of Object.entries(data || {}).slice(0, MAX_PAIRS)) {
      if (typeof k === 'string' && k.length <= 64 && val !== null && typeof val !== 'object') Data[k] = String(val);
    }
    return { Title: String(title || ''), Body: String(body || ''), Data };
  }

  // The API's DevPush: {UserId | "all", Title, Body, Data}; how many were reached.
  devPush(b) {
    const to = v.text(b, 'UserId', 40);
    if (to === null) return { error: 'Name a UserId or "all"' };
    const title = v.optText(b, 'Title', 200) || '';
    const body = v.optText(b, 'Body', 1000) || '';
    const data = b.Data && typeof b.Data === 'object' && !Array.isArray(b.Data) ? b.Data : {};
    return { sent: this.push(to, Notices.message(title, body, data)) };
  }

  // A player logged in: his friends who are online hear of it, and he is
  // remembered with the friends he named.
  loggedIn(user, facebookList) {
    const ids = new Set(String(facebookList || '').split(',').map((s) => s.trim()).filter(Boolean).slice(0, 1000));
    this.friendsOf.set(user.UserId, ids);
    if (!user.FacebookId) return;
    for (const [otherId, friends] of this.friendsOf) {
      if (otherId === user.UserId || !friends.has(user.FacebookId)) continue;
      this.push(otherId, Notices.message(`${user.Name} is online`, 'Join your friend at a table.', { NotificationType: 'FriendOnline', UserId: user.UserId }));
    }
  }

  loggedOut(userId) {
    this.friendsOf.delete(userId);
  }
}

module.exports = { Notices, DEFAULT_SETTINGS };
