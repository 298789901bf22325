'use strict';
// Player accounts: identity, profile, balances and the per-account reward
// state (daily bonus, spin wheel, video-ad row, invitations, coupons).
// Every change goes through here and tells the store.

const crypto = require('node:crypto');

const cat = require('./catalogue');

const DAY_MS = 24 * 3600 * 1000;
// Account tokens: one per signed-in device, the newest few kept. The store
// keeps only their hashes, so a copy of it signs nobody in.
const TOKENS_PER_ACCOUNT = 5;

function tokenHash(token) {
  return crypto.createHash('sha256').update(token, 'utf8').digest();
}

function dayNumber(ms) {
  const d = new Date(ms);
  return Math.floor((ms - d.getTimezoneOffset() * 60000) / DAY_MS);
}

class Accounts {
  constructor(store, rng, log) {
    this.store = store;
    this.state = store.state;
    this.rng = rng;
    this.log = log;
    this.bySocial = new Map();
    this.byInvite = new Map();
    for (const u of Object.values(this.state.users)) this.index(u);
  }

  index(u) {
    if (u.FacebookId) this.bySocial.set(u.FacebookId, u.UserId);
    if (u.InviteCode) this.byInvite.set(u.InviteCode, u.UserId);
  }

  get(userId) {
    if (typeof userId !== 'string') return null;
    return Object.prototype.hasOwnProperty.call(this.state.users, userId) ? this.state.users[userId] : null;
  }

  bySocialId(id) {
    return this.get(this.bySocial.get(id));
  }

  byInviteCode(code) {
    return this.get(this.byInvite.get(code));
  }

  all() {
    return Object.values(this.state.users);
  }

  newInviteCode() {
    const letters = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
    for (;;) {
      let code = '';
      for (let i = 0; i < 7; i++) code += letters[this.rng.int(letters.length)];
      if (!this.byInvite.has(code)) return code;
    }
  }

  create(fields) {
    const id = String(this.state.nextUserId++);
    const now = Date.now();
    const u = {
      UserId: id,
      LoginType: fields.LoginType,
      FacebookId: fields.FacebookId || '',
      DeviceId: fields.DeviceId || '',
      UniuqDeviceId: fields.UniuqDeviceId || '',
      Name: fields.Name,
      FirstName: fields.FirstName || '',
      LastName: fields.LastName || '',
      Email: fields.Email || '',
      Gender: fields.Gender,
      AvatarIndex: fields.AvatarIndex,
      ProfileType: fields.ProfileType,
      Picture: '',
      PaytmNumber: fields.PaytmNumber || '',
      Gold: cat.START_BALANCE.Gold,
      Silver: cat.START_BALANCE.Silver,
      Diamonds: cat.START_BALANCE.Diamonds,
      UserLevel: '1',
      IsInvited: 0,
      InviteCode: this.newInviteCode(),
      InvitedFriends: 0,
      IsAd: 0,
      Spin: { Count: cat.FREE_SPINS_PER_DAY, Next: this.rng.weighted(cat.SPIN_WEIGHTS), DayIndex: 1, FreeDay: dayNumber(now) },
      Ad: { PeriodStart: 0, Count: 0 },
      BonusDay: -1,
      Coupons: [],
      Created: now,
      LastSeen: now,
    };
    this.state.users[id] = u;
    this.index(u);
    this.store.changed();
    return u;
  }

  // A new account token for a device that proved who it is (a sign-up, a
  // social sign-in): the text goes to the client, its hash to the store.
  issueToken(u) {
    const token = crypto.randomBytes(32).toString('base64url');
    const hashes = Array.isArray(u.TokenHashes) ? u.TokenHashes : [];
    hashes.push(tokenHash(token).toString('hex'));
    u.TokenHashes = hashes.slice(-TOKENS_PER_ACCOUNT);
    this.store.changed();
    return token;
  }

  // Whether `given` is one of the account's tokens. An account without any
  // (made before tokens existed) accepts none: its guest must sign up again.
  tokenOk(u, given) {
    if (typeof given !== 'string' || given.length === 0 || given.length > 200) return false;
    const h = tokenHash(given);
    let ok = false;
    for (const hex of Array.isArray(u.TokenHashes) ? u.TokenHashes : []) {
      const stored = Buffer.from(hex, 'hex');
      if (stored.length === h.length && crypto.timingSafeEqual(stored, h)) ok = true;
    }
    return ok;
  }

  // Balance in a table currency: 0 silver, anything else gold.
  balance(u, currency) {
    return currency ? u.Gold : u.Silver;
  }

  adjust(u, currency, delta) {
    if (currency) u.Gold += delta;
    else u.Silver += delta;
    this.store.changed();
  }

  balances(u) {
    return { Gold: u.Gold, Silver: u.Silver, Diamonds: u.Diamonds };
  }

  // Free spins come back once a day.
  refreshSpin(u, now = Date.now()) {
    const day = dayNumber(now);
    if (u.Spin.FreeDay !== day) {
      u.Spin.FreeDay = day;
      u.Spin.DayIndex += 1;
      if (u.Spin.Count < cat.FREE_SPINS_PER_DAY) u.Spin.Count = cat.FREE_SPINS_PER_DAY;
      this.store.changed();
    }
  }

  adRewardDetail(u, now = Date.now()) {
    let remaining = 0;
    if (u.Ad.PeriodStart) {
      remaining = Math.ceil((u.Ad.PeriodStart + cat.AD_PERIOD_SECONDS * 1000 - now) / 1000);
      if (remaining <= 0) {
        u.Ad.PeriodStart = 0;
        u.Ad.Count = 0;
        remaining = 0;
        this.store.changed();
      }
    }
    return { AdRemainingTime: remaining, AdCount: u.Ad.Count, AdList: cat.AD_LIST };
  }

  // The first socket login of a calendar day pays the daily bonus.
  takeDailyBonus(u, now = Date.now()) {
    const day = dayNumber(now);
    if (u.BonusDay === day) return null;
    u.BonusDay = day;
    u.Silver += cat.DAILY_BONUS;
    this.store.changed();
    return { Silver: cat.DAILY_BONUS };
  }

  spinState(u) {
    return {
      SpinPrice: cat.SPIN_PRICE,
      SpinResult: u.Spin.Next,
      SpinCount: u.Spin.Count,
      SpinDayIndex: u.Spin.DayIndex,
      SpinOptions: cat.SPIN_OPTIONS,
    };
  }

  // Profile as the web login and sign-up answer it; with `token`, the
  // account token the client keeps for its socket login and web calls.
  profile(u, pictureUrl, token = null) {
    const out = {
      UserId: u.UserId,
      Name: u.Name,
      FirstName: u.FirstName,
      LastName: u.LastName,
      Email: u.Email,
      Gender: u.Gender,
      AvatarIndex: u.AvatarIndex,
      ProfileType: u.ProfileType,
      ProfileImage: pictureUrl(u),
      FacebookId: u.FacebookId,
      Gold: u.Gold,
      Silver: u.Silver,
      Diamonds: u.Diamonds,
      PaytmNumber: u.PaytmNumber,
      UserLevel: u.UserLevel,
      IsInvited: u.IsInvited,
      InviteCode: u.InviteCode,
      UserInviteLimit: cat.INVITE.limit,
      UserInviteReward: cat.INVITE.reward,
      UserInvitedReward: cat.INVITE.invitedReward,
      IsAd: u.IsAd,
      LoginType: u.LoginType,
      BootAmountList: cat.BOOT_AMOUNTS.join(','),
    };
    if (token !== null) out.AccountToken = token;
    return out;
  }

  // Credits an invite code to a new friend and its owner. Returns an error text or null.
  redeemInvite(u, code) {
    if (u.IsInvited) return 'You have already used an invite code.';
    const owner = this.byInviteCode(code);
    if (!owner) return 'Invalid invite code.';
    if (owner.UserId === u.UserId) return 'You cannot use your own invite code.';
    if (owner.InvitedFriends >= cat.INVITE.limit) return 'This invite code has reached its limit.';
    u.IsInvited = 1;
    u.Silver += cat.INVITE.invitedReward;
    owner.InvitedFriends += 1;
    owner.Silver += cat.INVITE.reward;
    this.store.changed();
    return null;
  }
}

module.exports = { Accounts, dayNumber };
