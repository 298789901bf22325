'use strict';
// A local identity provider playing Facebook, Google and Apple for the
// client's desktop sign-in: OAuth 2.0 authorization code with PKCE (S256)
// and a loopback redirect, as native programs do it.
//
//   GET  /oauth/<p>/authorize   the consent page (a form a test can post without a browser)
//   POST /oauth/<p>/authorize   approve or deny; redirects to the loopback address
//   POST /oauth/<p>/token       code + verifier -> access token (and id token for Google, Apple)
//   GET  /oauth/google/userinfo the Google profile (Bearer token)
//   POST /oauth/google/revoke   forgets a Google token
//   GET  /graph/me, /graph/me/friends   the Facebook graph (token as Bearer or access_token)
//
// The consent form takes the identity to sign in as: `login` (any short name;
// the same name is the same person, with the same provider id, across runs),
// optional `given_name`, `family_name`, `email` (`no_email` leaves it out, as
// a Facebook account without a confirmed e-mail does) and `friends` (other
// login names, made Facebook friends of this one). Identities live in memory;
// their ids are derived from the login name, so accounts made through them
// are found again after a restart.

const crypto = require('node:crypto');
const { readBody } = require('./body');

const PROVIDERS = ['facebook', 'google', 'apple'];
const CODE_MS = 60 * 1000;
const PENDING_MS = 10 * 60 * 1000;
const TOKEN_S = 3600;
const MAX_FORM = 16 * 1024;
const LOGIN_RE = /^[A-Za-z0-9_.-]{1,40}$/;

function b64url(buf) {
  return Buffer.from(buf).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function random(n = 32) {
  return b64url(crypto.randomBytes(n));
}

function digits(seed, n) {
  const h = crypto.createHash('sha256').update(seed).digest();
  let out = '';
  for (let i = 0; out.length < n; i++) out += String(h[i % h.length] % 10);
  return (out[0] === '0' ? '1' : out[0]) + out.slice(1, n);
}

function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function capitalised(s) {
  return s.charAt(0).toUpperCase() + s.slice(1);
}

// A loopback address of the kind a desktop program listens on: http, an IP
// literal of this machine (or localhost), any port.
function loopbackRedirect(uri) {
  let u;
  try {
    u = new URL(uri);
  } catch {
    return false;
  }
  return u.protocol === 'http:' && ['127.0.0.1', '[::1]', 'localhost'].includes(u.hostname) && u.port !== '' && !u.username && !u.hash;
}

function safeEqual(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

class IdentityProvider {
  constructor(ctx) {
    this.ctx = ctx;
    this.clients = ctx.settings.socialClients || {};
    this.pending = new Map(); // request id -> authorization request
    this.codes = new Map(); // code -> grant
    this.tokens = new Map(); // access token -> { provider, login, expires }
    this.people = new Map(); // provider:login -> identity
    this.signKey = crypto.randomBytes(32);
  }

  clientIdOf(provider) {
    return this.clients[provider] || 'kalvora-desktop';
  }

  // Returns true when the request was one of ours.
  handle(req, res, url) {
    const p = url.pathname;
    let m = /^\/oauth\/(facebook|google|apple)\/(authorize|token|userinfo|revoke)$/.exec(p);
    if (m) {
      const [, provider, what] = m;
      if (what === 'authorize' && req.method === 'GET') this.authorizePage(res, provider, url.searchParams);
      else if (what === 'authorize' && req.method === 'POST') this.readForm(req, res, (f) => this.decide(res, provider, f));
      else if (what === 'token' && req.method === 'POST') this.readForm(req, res, (f) => this.token(res, provider, f));
      else if (what === 'userinfo' && provider === 'google' && req.method === 'GET') this.userinfo(req, res, url);
      else if (what === 'revoke' && provider === 'google' && req.method === 'POST') this.readForm(req, res, (f) => this.revoke(res, url, f));
      else this.json(res, 405, { error: 'method_not_allowed' });
      return true;
    }
    m = /^\/graph\/me(\/friends)?$/.exec(p);
    if (m && req.method === 'GET') {
      this.graph(req, res, url, Boolean(m[1]));
      return true;
    }
    return false;
  }

  // ------------------------------------------------------------- helpers --

  json(res, code, body) {
    const text = JSON.stringify(body);
    res.writeHead(code, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), 'Cache-Control': 'no-store' });
    res.end(text);
  }

  html(res, code, body) {
    res.writeHead(code, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(`<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title></head><body>${body}</body></html>`);
  }

  readForm(req, res, then) {
    const tooLarge = () => this.json(res, 413, { error: 'request_too_large' });
    readBody(req, MAX_FORM, tooLarge, (bytes) => then(new URLSearchParams(bytes.toString('utf8'))));
  }

  sweep() {
    const now = Date.now();
    for (const [k, v] of this.pending) if (v.expires < now) this.pending.delete(k);
    for (const [k, v] of this.codes) if (v.expires < now) this.codes.delete(k);
    for (const [k, v] of this.tokens) if (v.expires < now) this.tokens.delete(k);
  }

  person(provider, login, fields = {}) {
    const key = `${provider}:${login}`;
    let who = this.people.get(key);
    if (!who) {
      let id;
      if (provider === 'facebook') id = digits(key, 15);
      else if (provider === 'google') id = digits(key, 21);
      else id = `00${digits(key, 4)}.${crypto.createHash('sha256').update(key).digest('hex').slice(0, 32)}.${digits(`${key}!`, 4)}`;
      who = { provider, login, id, given: capitalised(login), family: 'Tester', email: `${login.toLowerCase()}@example.test`, friends: new Set(), nameSent: false };
      this.people.set(key, who);
    }
    if (fields.given) who.given = fields.given;
    if (fields.family !== undefined && fields.family !== null && fields.family !== '') who.family = fields.family;
    if (fields.email) who.email = fields.email;
    if (fields.noEmail) who.email = '';
    return who;
  }

  bearer(req, url) {
    const h = req.headers.authorization;
    if (typeof h === 'string' && /^Bearer /i.test(h)) return h.slice(7).trim();
    return url.searchParams.get('access_token') || '';
  }

  holder(provider, token) {
    this.sweep();
    const t = this.tokens.get(token);
    if (!t || t.provider !== provider) return null;
    return this.people.get(`${provider}:${t.login}`) || null;
  }

  pictureOf(who) {
    return `${this.ctx.baseUrl}/${who.provider === 'google' ? 'g' : 'a'}${who.id.replace(/[^A-Za-z0-9]/g, '').slice(0, 60)}/picture?type=large`;
  }

  // A signed JWT (HS256 with this run's key). The client takes it from the
  // token endpoint over its own connection, so it reads the claims without
  // checking the signature, as OpenID Connect allows for that case.
  idToken(provider, who, clientId, nonce) {
    const now = Math.floor(Date.now() / 1000);
    const claims = { iss: `${this.ctx.baseUrl}/oauth/${provider}`, sub: who.id, aud: clientId, iat: now, exp: now + TOKEN_S };
    if (who.email) {
      claims.email = who.email;
      claims.email_verified = true;
    }
    if (provider === 'google') {
      claims.name = `${who.given} ${who.family}`.trim();
      claims.given_name = who.given;
      claims.family_name = who.family;
      claims.picture = this.pictureOf(who);
    }
    if (nonce) claims.nonce = nonce;
    const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = b64url(JSON.stringify(claims));
    const sig = b64url(crypto.createHmac('sha256', this.signKey).update(`${head}.${body}`).digest());
    return `${head}.${body}.${sig}`;
  }

  // ----------------------------------------------------------- authorize --

  // Checks an authorization request; returns an error text or null. Errors
  // about the client or the redirect address are shown here, never sent to
  // an address nobody registered.
  checkRequest(provider, q) {
    if (q.get('client_id') !== this.clientIdOf(provider)) return 'Unknown client_id';
    if (!loopbackRedirect(q.get('redirect_uri') || '')) return 'redirect_uri must be a loopback http address with a port';
    if (q.get('response_type') !== 'code') return 'response_type must be code';
    const challenge = q.get('code_challenge') || '';
    if (q.get('code_challenge_method') !== 'S256' || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) return 'PKCE with S256 is required';
    const state = q.get('state') || '';
    if (state.length < 16 || state.length > 200) return 'state is required';
    return null;
  }

  authorizePage(res, provider, q) {
    this.sweep();
    const err = this.checkRequest(provider, q);
    if (err) return this.html(res, 400, `<h1>Sign-in error</h1><p>${escapeHtml(err)}</p>`);
    if (this.pending.size > 1000) return this.html(res, 503, '<h1>Busy</h1>');
    const id = random(18);
    this.pending.set(id, {
      provider,
      clientId: q.get('client_id'),
      redirectUri: q.get('redirect_uri'),
      state: q.get('state'),
      challenge: q.get('code_challenge'),
      scope: q.get('scope') || '',
      nonce: q.get('nonce') || '',
      responseMode: q.get('response_mode') === 'form_post' ? 'form_post' : 'query',
      expires: Date.now() + PENDING_MS,
    });
    const title = { facebook: 'Facebook', google: 'Google', apple: 'Apple' }[provider];
    this.html(
      res,
      200,
      `<h1>Sign in with ${title} (local test provider)</h1>
<p>Kalvora asks for: ${escapeHtml(q.get('scope') || 'your profile')}</p>
<form method="post" action="/oauth/${provider}/authorize">
<input type="hidden" name="request" value="${id}">
<label>Login <input name="login" value="player"></label>
<label>Given name <input name="given_name"></label>
<label>Family name <input name="family_name"></label>
<label>E-mail <input name="email"></label>
<label>Friends <input name="friends"></label>
<button name="decision" value="approve">Continue</button>
<button name="decision" value="deny">Cancel</button>
</form>`,
    );
  }

  decide(res, provider, f) {
    this.sweep();
    const id = f.get('request') || '';
    const r = this.pending.get(id);
    if (!r || r.provider !== provider) return this.html(res, 400, '<h1>This sign-in request has expired.</h1>');
    this.pending.delete(id);
    const back = { state: r.state };
    if (f.get('decision') !== 'approve') {
      back.error = 'access_denied';
      if (provider === 'google') back.error_description = 'The user cancelled';
      return this.sendBack(res, r, back);
    }
    const login = f.get('login') || '';
    if (!LOGIN_RE.test(login)) return this.html(res, 400, '<h1>Login names are letters, digits and ._- only.</h1>');
    const clip = (s, n) => (s || '').slice(0, n);
    const who = this.person(provider, login, {
      given: clip(f.get('given_name'), 60),
      family: clip(f.get('family_name'), 60),
      email: clip(f.get('email'), 120),
      noEmail: f.get('no_email') === '1',
    });
    for (const other of (f.get('friends') || '').split(',').map((s) => s.trim()).filter((s) => LOGIN_RE.test(s)).slice(0, 50)) {
      if (other === login) continue;
      const o = this.person(provider, other);
      who.friends.add(other);
      o.friends.add(login);
    }
    const code = random(32);
    this.codes.set(code, { provider, login, clientId: r.clientId, redirectUri: r.redirectUri, challenge: r.challenge, nonce: r.nonce, expires: Date.now() + CODE_MS });
    back.code = code;
    // Apple hands over the name once, with the first authorization only.
    if (provider === 'apple' && /\bname\b/.test(r.scope) && !who.nameSent) {
      who.nameSent = true;
      const user = { name: { firstName: who.given, lastName: who.family } };
      if (who.email) user.email = who.email;
      back.user = JSON.stringify(user);
    }
    this.sendBack(res, r, back);
  }

  sendBack(res, r, params) {
    if (r.responseMode === 'form_post') {
      const inputs = Object.entries(params)
        .map(([k, val]) => `<input type="hidden" name="${escapeHtml(k)}" value="${escapeHtml(val)}">`)
        .join('');
      return this.html(res, 200, `<form method="post" action="${escapeHtml(r.redirectUri)}">${inputs}<noscript><button>Continue</button></noscript></form><script>document.forms[0].submit()</script>`);
    }
    const u = new URL(r.redirectUri);
    for (const [k, val] of Object.entries(params)) u.searchParams.set(k, val);
    res.writeHead(302, { Location: u.toString(), 'Cache-Control': 'no-store' });
    res.end();
  }

  // --------------------------------------------------------------- token --

  token(res, provider, f) {
    this.sweep();
    if (f.get('grant_type') !== 'authorization_code') return this.json(res, 400, { error: 'unsupported_grant_type' });
    const code = f.get('code') || '';
    const g = this.codes.get(code);
    // A code is good once: whatever happens now, it is gone.
    this.codes.delete(code);
    if (!g || g.provider !== provider) return this.json(res, 400, { error: 'invalid_grant' });
    if (f.get('client_id') !== g.clientId) return this.json(res, 401, { error: 'invalid_client' });
    if (f.get('redirect_uri') !== g.redirectUri) return this.json(res, 400, { error: 'invalid_grant', error_description: 'redirect_uri differs' });
    const verifier = f.get('code_verifier') || '';
    if (!/^[A-Za-z0-9._~-]{43,128}$/.test(verifier) || !safeEqual(b64url(crypto.createHash('sha256').update(verifier).digest()), g.challenge)) {
      return this.json(res, 400, { error: 'invalid_grant', error_description: 'code_verifier does not match' });
    }
    const access = random(32);
    this.tokens.set(access, { provider, login: g.login, expires: Date.now() + TOKEN_S * 1000 });
    const who = this.people.get(`${provider}:${g.login}`);
    const out = { access_token: access, token_type: 'Bearer', expires_in: TOKEN_S };
    if (provider !== 'facebook') out.id_token = this.idToken(provider, who, g.clientId, g.nonce);
    this.json(res, 200, out);
  }

  // ------------------------------------------------------------ profiles --

  userinfo(req, res, url) {
    const who = this.holder('google', this.bearer(req, url));
    if (!who) return this.json(res, 401, { error: 'invalid_token' });
    const out = { sub: who.id, name: `${who.given} ${who.family}`.trim(), given_name: who.given, family_name: who.family, picture: this.pictureOf(who) };
    if (who.email) {
      out.email = who.email;
      out.email_verified = true;
    }
    this.json(res, 200, out);
  }

  revoke(res, url, f) {
    const token = f.get('token') || url.searchParams.get('token') || '';
    this.tokens.delete(token);
    this.json(res, 200, {});
  }

  graph(req, res, url, friends) {
    const who = this.holder('facebook', this.bearer(req, url));
    if (!who) return this.json(res, 400, { error: { message: 'Invalid OAuth access token.', type: 'OAuthException', code: 190 } });
    if (friends) {
      const limit = Math.min(Math.max(Number(url.searchParams.get('limit')) || 25, 1), 5000);
      const data = [...who.friends].map((l) => this.people.get(`facebook:${l}`)).filter(Boolean).slice(0, limit).map((o) => ({ name: `${o.given} ${o.family}`.trim(), id: o.id }));
      return this.json(res, 200, { data, paging: {}, summary: { total_count: who.friends.size } });
    }
    const wanted = new Set((url.searchParams.get('fields') || 'id,name').split(',').map((s) => s.trim()));
    const all = {
      id: who.id,
      name: `${who.given} ${who.family}`.trim(),
      first_name: who.given,
      last_name: who.family,
      picture: { data: { height: 200, width: 200, is_silhouette: false, url: `${this.ctx.baseUrl}/${who.id}/picture?type=large` } },
    };
    if (who.email) all.email = who.email;
    const out = {};
    for (const k of Object.keys(all)) if (wanted.has(k) || k === 'id') out[k] = all[k];
    this.json(res, 200, out);
  }
}

module.exports = { IdentityProvider, PROVIDERS, loopbackRedirect };
