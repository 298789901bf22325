'use strict';
// The web-service API: form posts with one field `Data` (the request JSON,
// enciphered unless --plain) and the `ApiKey` header; every answer is the
// standard response { StatusCode, Message, Content } in the same envelope.
// Also serves uploaded pictures and the social-graph picture stand-in, and
// hands the identity provider's addresses to it (identity.js).

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const cat = require('./catalogue');
const v = require('./validate');
const { readBody } = require('./body');
const { avatarPng, sizeFor, checkPng } = require('./pictures');
const { dayNumber } = require('./accounts');

const MAX_BODY = 6 * 1024 * 1024; // a profile picture, enciphered and form-encoded
const MAX_LOG_BODY = 16 * 1024 * 1024;
const MAX_LOG_BYTES = 8 * 1024 * 1024;
const LOGS_PER_USER = 20;

function ok(Content, Message = 'Success') {
  return { StatusCode: 200, Message, Content };
}

function fail(StatusCode, Message, Content) {
  const r = { StatusCode, Message };
  if (Content !== undefined) r.Content = Content;
  return r;
}

class WebApi {
  constructor(ctx) {
    this.ctx = ctx;
    this.apiPath = ctx.settings.apiPath;
    this.apiKey = Buffer.from(ctx.settings.apiKey, 'utf8');
    this.routes = {
      Login: (b) => this.login(b),
      NewSignUp: (b) => this.signUp(b),
      UpdateProfile: (b) => this.updateProfile(b),
      GetInAppDetails: (b) => this.inAppDetails(b),
      EarnInvite: (b) => this.earnInvite(b),
      LeaderBoard: (b) => this.leaderBoard(b),
      getVideoRewards: (b) => this.videoRewards(b),
      LogOut: (b) => this.logOut(b),
      SendLog: (b) => this.sendLog(b),
      DevPush: (b) => this.devPush(b),
    };
  }

  // Entry point for every HTTP request that is not the game socket's.
  handle(req, res) {
    let url;
    try {
      url = new URL(req.url, 'http://localhost');
    } catch {
      return this.plain(res, 400, 'bad request');
    }
    const p = url.pathname;
    if (p.startsWith(this.apiPath)) return this.api(req, res, p.slice(this.apiPath.length));
    if (p.startsWith('/pictures/') && (req.method === 'GET' || req.method === 'HEAD')) {
      return this.servePicture(res, decodeURIComponent(p.slice('/pictures/'.length)));
    }
    if (this.ctx.identity && this.ctx.identity.handle(req, res, url)) return undefined;
    if (this.ctx.links && this.ctx.links.handle(req, res, url)) return undefined;
    if (this.ctx.notices && this.ctx.notices.handle(req, res, url)) return undefined;
    const m = /^\/([A-Za-z0-9_.-]{1,80})\/picture$/.exec(p);
    if (m && (req.method === 'GET' || req.method === 'HEAD')) {
      return this.png(res, avatarPng(m[1], sizeFor(url.searchParams.get('type'))));
    }
    return this.plain(res, 404, 'not found');
  }

  plain(res, code, text) {
    res.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(text);
  }

  png(res, buf) {
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': buf.length, 'Cache-Control': 'no-cache' });
    res.end(buf);
  }

  servePicture(res, name) {
    const file = this.ctx.pictures.pathOf(name);
    if (!file) return this.plain(res, 404, 'not found');
    fs.readFile(file, (err, buf) => {
      if (err) return this.plain(res, 404, 'not found');
      this.png(res, buf);
    });
  }

  answer(res, httpCode, sr) {
    const body = this.ctx.envelope.wrapText(sr);
    res.writeHead(httpCode, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
    res.end(body);
  }

  keyOk(req) {
    const given = req.headers.apikey;
    if (typeof given !== 'string') return false;
    const b = Buffer.from(given, 'utf8');
    return b.length === this.apiKey.length && crypto.timingSafeEqual(b, this.apiKey);
  }

  api(req, res, route) {
    if (route === 'checkNetwork') {
      return this.answer(res, 200, ok({ ServerTime: Date.now() }, 'OK'));
    }
    const fn = Object.prototype.hasOwnProperty.call(this.routes, route) ? this.routes[route] : null;
    if (!fn) return this.answer(res, 404, fail(404, 'Unknown service'));
    if (req.method !== 'POST') return this.answer(res, 405, fail(405, 'Use POST'));
    if (!this.keyOk(req)) {
      req.resume();
      return this.answer(res, 401, fail(401, 'Invalid API key'));
    }
    const limit = route === 'SendLog' ? MAX_LOG_BODY : MAX_BODY;
    const tooLarge = () => this.answer(res, 413, fail(413, 'Request too large'));
    readBody(req, limit, tooLarge, (bytes) => {
      let sr;
      try {
        const form = new URLSearchParams(bytes.toString('utf8'));
        let data = form.get('Data');
        // Base64 has no blanks: a "+" that reached us unescaped decodes as one.
        if (data !== null && this.ctx.envelope.encrypted) data = data.replace(/ /g, '+');
        const body = data === null ? null : this.ctx.envelope.unwrapData(data);
        sr = body ? fn(body) : fail(400, 'Bad request');
      } catch (e) {
        this.ctx.log.error(`web ${route}: ${e.stack || e}`);
        sr = fail(500, 'Something went wrong');
      }
      this.ctx.log.info(`web ${route} -> ${sr.StatusCode}`);
      this.answer(res, 200, sr);
    });
  }

  user(b) {
    const id = v.text(b, 'UserId', 40);
    return id === null ? null : this.ctx.accounts.get(id);
  }

  // The account a call names, when the call carries one of its tokens: an id
  // alone (they are sequential) proves nothing. { u } or { error }.
  owner(b) {
    const u = this.user(b);
    if (!u) return { error: fail(404, 'User not found') };
    if (!this.ctx.accounts.tokenOk(u, b.AccountToken)) {
      this.ctx.log.warn(`web: a call for user ${u.UserId} without its account token refused`);
      return { error: fail(403, 'Please login again.') };
    }
    return { u };
  }

  login(b) {
    const type = v.optInt(b, 'LoginType', 0, 1, 0);
    if (type === null) return fail(400, 'Invalid login type');
    const social = v.optText(b, 'FacebookId', 120);
    const userId = v.optText(b, 'UserId', 40);
    const accounts = this.ctx.accounts;
    let u = null;
    // "-1" is what a client keeps after a logout: no identity at all.
    if (type === 0 && social && social !== '-1') u = accounts.bySocialId(social);
    else if (type === 1 && userId) {
      const g = accounts.get(userId);
      u = g && g.LoginType === 1 ? g : null;
    }
    if (!u) return fail(404, 'User not found');
    // A guest proves itself with the token its sign-up gave; a social
    // account by its provider's sign-in, and this device gets a token of its own.
    let token;
    if (type === 1) {
      if (!accounts.tokenOk(u, b.AccountToken)) {
        this.ctx.log.warn(`web Login: guest ${u.UserId} without its account token refused`);
        return fail(403, 'Please login again.');
      }
      token = b.AccountToken;
    } else {
      token = accounts.issueToken(u);
    }
    const device = v.optText(b, 'DeviceId', 300);
    if (device) u.DeviceId = device;
    u.LastSeen = Date.now();
    this.ctx.store.changed();
    return ok(accounts.profile(u, this.ctx.pictureUrl, token), 'Login successful');
  }

  // Name, gender, avatar, picture kind and payout number, shared by sign-up and update.
  readProfile(b) {
    const Name = v.cleanName(v.text(b, 'Name', 200));
    if (!Name) return { error: 'Please enter your name' };
    const Gender = v.optInt(b, 'Gender', 0, 1, 1);
    const AvatarIndex = v.optInt(b, 'AvatarIndex', 0, 99, 0);
    const ProfileType = v.optInt(b, 'ProfileType', 0, 2, 1);
    const PaytmNumber = v.optText(b, 'PaytmNumber', 40);
    if (Gender === null || AvatarIndex === null || ProfileType === null) return { error: 'Invalid profile' };
    if (PaytmNumber === null || (PaytmNumber.trim() !== '' && PaytmNumber.trim().length !== 10)) {
      return { error: 'Please enter Valid Paytm Number' };
    }
    const ProfileImage = v.optText(b, 'ProfileImage', 3 * 1024 * 1024);
    if (ProfileImage === null) return { error: 'Profile picture too large' };
    return { Name, Gender, AvatarIndex, ProfileType, PaytmNumber: PaytmNumber.trim(), ProfileImage };
  }

  // Stores a new picture when one is given; returns an error text or null.
  applyPicture(u, prof) {
    if (prof.ProfileImage) {
      const r = this.ctx.pictures.saveBase64(u.UserId, prof.ProfileImage);
      if (r.error) return `Profile picture: ${r.error}`;
      if (u.Picture && u.Picture !== r.name) this.ctx.pictures.remove(u.Picture);
      u.Picture = r.name;
      u.ProfileType = 2;
      return null;
    }
    u.ProfileType = prof.ProfileType;
    if (u.ProfileType === 2 && !u.Picture) u.ProfileType = 1;
    if (u.ProfileType === 0 && !u.FacebookId) u.ProfileType = 1;
    return null;
  }

  signUp(b) {
    const type = v.optInt(b, 'LoginType', 0, 1, 1);
    if (type === null) return fail(400, 'Invalid login type');
    const social = v.optText(b, 'FacebookId', 120);
    if (social === null || (type === 0 && ['', '-1'].includes(social.trim()))) return fail(400, 'A social account needs its id');
    const prof = this.readProfile(b);
    if (prof.error) return fail(400, prof.error);
    const fields = {};
    for (const k of ['FirstName', 'LastName']) fields[k] = (v.optText(b, k, 200) || '').slice(0, 60);
    fields.Email = (v.optText(b, 'Email', 200) || '').slice(0, 120);
    fields.UniuqDeviceId = (v.optText(b, 'UniuqDeviceId', 200) || '').slice(0, 120);
    fields.DeviceId = (v.optText(b, 'DeviceId', 300) || '').slice(0, 300);
    const accounts = this.ctx.accounts;
    if (prof.ProfileImage) {
      // Check the picture before any account exists, so a refusal leaves nothing behind.
      const probe = checkPng(Buffer.from(prof.ProfileImage, 'base64'));
      if (probe) return fail(400, `Profile picture: ${probe}`);
    }
    let u = type === 0 ? accounts.bySocialId(social) : null;
    const existing = Boolean(u);
    if (!u) {
      u = accounts.create({
        LoginType: type,
        FacebookId: type === 0 ? social : '',
        Name: prof.Name,
        Gender: prof.Gender,
        AvatarIndex: prof.AvatarIndex,
        ProfileType: 1,
        PaytmNumber: prof.PaytmNumber,
        ...fields,
      });
    } else {
      u.Name = prof.Name;
      u.Gender = prof.Gender;
      u.AvatarIndex = prof.AvatarIndex;
      u.PaytmNumber = prof.PaytmNumber;
    }
    const perr = this.applyPicture(u, prof);
    if (perr) return fail(400, perr);
    let message = existing ? 'Welcome back' : 'Sign up successful';
    const refer = v.optText(b, 'ReferCode', 40);
    if (!existing && refer && refer.trim()) {
      const err = accounts.redeemInvite(u, refer.trim().toUpperCase());
      if (err) message = `Sign up successful. ${err}`;
      else {
        message = 'Sign up successful. Invite reward added!';
        this.ctx.pushChipsOfInviteOwner(refer.trim().toUpperCase());
      }
    }
    const token = accounts.issueToken(u);
    this.ctx.store.changed();
    return ok(accounts.profile(u, this.ctx.pictureUrl, token), message);
  }

  updateProfile(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    const prof = this.readProfile(b);
    if (prof.error) return fail(400, prof.error);
    const perr = this.applyPicture(u, prof);
    if (perr) return fail(400, perr);
    u.Name = prof.Name;
    u.Gender = prof.Gender;
    u.AvatarIndex = prof.AvatarIndex;
    u.PaytmNumber = prof.PaytmNumber;
    this.ctx.store.changed();
    return ok(this.ctx.accounts.profile(u, this.ctx.pictureUrl), 'Profile updated');
  }

  inAppDetails() {
    return ok({
      DiamondPrice: String(cat.DIAMOND_PRICE),
      GiftList: cat.GIFTS,
      NewsList: this.ctx.notices ? this.ctx.notices.news() : cat.NEWS,
    });
  }

  earnInvite(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    const code = v.text(b, 'InviteCode', 40);
    if (code === null || code.trim() === '') return fail(400, 'Please enter code to submit', this.ctx.accounts.balances(u));
    const c = code.trim().toUpperCase();
    const err = this.ctx.accounts.redeemInvite(u, c);
    if (err) return fail(400, err, this.ctx.accounts.balances(u));
    this.ctx.pushChipsOfInviteOwner(c);
    this.ctx.pushChips(u.UserId);
    return ok(this.ctx.accounts.balances(u), `Invite code accepted! You got ${cat.INVITE.invitedReward} chips.`);
  }

  leaderEntry(u) {
    return {
      UserId: Number(u.UserId),
      Name: u.Name,
      Silver: u.Silver,
      Status: this.ctx.isOnline(u.UserId) ? 1 : 0,
      ProfileType: u.ProfileType,
      Gender: u.Gender,
      AvatarIndex: u.AvatarIndex,
      FacebookId: u.FacebookId,
      ProfileImage: this.ctx.pictureUrl(u),
    };
  }

  leaderBoard(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    const list = (v.optText(b, 'FacebookList', 200000) || '').split(',').map((s) => s.trim()).filter(Boolean).slice(0, 1000);
    const bySilver = (a, c) => c.Silver - a.Silver || Number(a.UserId) - Number(c.UserId);
    const world = this.ctx.accounts.all().sort(bySilver).slice(0, 100).map((x) => this.leaderEntry(x));
    const friendIds = new Set(list);
    const friends = this.ctx.accounts.all().filter((x) => x.FacebookId && friendIds.has(x.FacebookId));
    const others = friends.filter((x) => x.UserId !== u.UserId);
    const Friends = others.length ? friends.sort(bySilver).map((x) => this.leaderEntry(x)) : [];
    return ok({ Silver: world, Friends });
  }

  videoRewards(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    const kind = v.optInt(b, 'RewardType', 0, 1, 0);
    if (kind === null) return fail(400, 'Invalid reward type');
    const accounts = this.ctx.accounts;
    const now = Date.now();
    if (kind === 0) {
      const detail = accounts.adRewardDetail(u, now);
      if (detail.AdCount >= cat.AD_LIST.length) return fail(400, 'All rewards collected. Come back later.');
      const slot = cat.AD_LIST[detail.AdCount];
      if (!u.Ad.PeriodStart) u.Ad.PeriodStart = now;
      u.Ad.Count += 1;
      u.Silver += slot.Silver;
      u.Diamonds += slot.Diamonds;
    } else {
      const day = dayNumber(now);
      if (u.Ad.SpinDay !== day) {
        u.Ad.SpinDay = day;
        u.Ad.SpinVideos = 0;
      }
      if (u.Ad.SpinVideos >= 10) return fail(400, 'No more video spins today.');
      u.Ad.SpinVideos += 1;
      u.Spin.Count += 1;
    }
    this.ctx.store.changed();
    this.ctx.pushChips(u.UserId);
    return ok({
      Silver: u.Silver,
      Gold: u.Gold,
      Diamonds: u.Diamonds,
      SpinCount: u.Spin.Count,
      AdRewardDetail: accounts.adRewardDetail(u, now),
    });
  }

  devPush(b) {
    const r = this.ctx.notices.devPush(b);
    if (r.error) return fail(400, r.error);
    return ok({ Sent: r.sent }, `Sent to ${r.sent}`);
  }

  logOut(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    u.DeviceId = '';
    this.ctx.store.changed();
    return ok({}, 'Logged out');
  }

  sendLog(b) {
    const { u, error } = this.owner(b);
    if (error) return error;
    const name = v.text(b, 'FileName', 300);
    const data = v.text(b, 'Data', MAX_LOG_BODY);
    if (name === null || data === null || !/^[A-Za-z0-9+/\r\n]*={0,2}$/.test(data)) return fail(400, 'Bad log upload');
    const bytes = Buffer.from(data, 'base64');
    if (bytes.length > MAX_LOG_BYTES) return fail(413, 'Log file too large');
    // The file name is the client's text: keep only harmless characters and
    // put it under a name of our own, inside the logs folder.
    const safe = name.replace(/[^A-Za-z0-9_.-]/g, '_').replace(/^\.+/, '').slice(0, 120) || 'log';
    const dir = path.join(this.ctx.opts.dataDir, 'logs');
    const prefix = `u${u.UserId}_`;
    let file = path.join(dir, `${prefix}${safe}.log`);
    for (let i = 1; fs.existsSync(file); i++) file = path.join(dir, `${prefix}${safe}_${i}.log`);
    fs.writeFileSync(file, bytes, { mode: 0o600 });
    const mine = fs.readdirSync(dir).filter((f) => f.startsWith(prefix)).map((f) => ({ f, t: fs.statSync(path.join(dir, f)).mtimeMs }));
    mine.sort((a, c) => a.t - c.t);
    while (mine.length > LOGS_PER_USER) fs.rmSync(path.join(dir, mine.shift().f), { force: true });
    return ok({ FileName: path.basename(file) }, 'Log Send Success Fully');
  }
}

module.exports = { WebApi };
