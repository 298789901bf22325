'use strict';
// The local identity provider: authorization code with PKCE and a loopback
// redirect for each of the three providers, the profiles and friend lists,
// and the checks that keep a code or token from being used where it does not
// belong.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const http = require('node:http');
const { startServer } = require('../testing/helpers');
const { answerConsent } = require('../testing/identity');

const b64url = (b) => Buffer.from(b).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// A client's loopback listener: resolves each request's parameters.
async function loopback() {
  const seen = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const u = new URL(req.url, 'http://127.0.0.1');
      const params = req.method === 'POST' ? new URLSearchParams(Buffer.concat(chunks).toString()) : u.searchParams;
      seen.push(Object.fromEntries(params));
      res.end('ok');
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { seen, uri: `http://127.0.0.1:${server.address().port}/callback`, close: () => server.close() };
}

function begin(server, provider, redirectUri, extra = {}) {
  const verifier = b64url(crypto.randomBytes(40));
  const q = new URLSearchParams({
    response_type: 'code',
    client_id: 'kalvora-desktop',
    redirect_uri: redirectUri,
    state: b64url(crypto.randomBytes(16)),
    code_challenge: b64url(crypto.createHash('sha256').update(verifier).digest()),
    code_challenge_method: 'S256',
    scope: { facebook: 'public_profile user_friends email', google: 'openid profile email', apple: 'name email' }[provider],
    ...extra,
  });
  return { verifier, state: q.get('state'), url: `${server.url}/oauth/${provider}/authorize?${q}` };
}

async function exchange(server, provider, code, redirectUri, verifier) {
  const r = await fetch(`${server.url}/oauth/${provider}/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', code, redirect_uri: redirectUri, client_id: 'kalvora-desktop', code_verifier: verifier }),
  });
  return { status: r.status, body: await r.json() };
}

const claims = (jwt) => JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString());

test('each provider signs a person in with a code, a verifier and a loopback redirect', async (t) => {
  const server = await startServer();
  const lb = await loopback();
  t.after(() => {
    lb.close();
    return server.stop();
  });

  // Facebook: a code by redirect, a token, the profile and the friends.
  let f = begin(server, 'facebook', lb.uri);
  await answerConsent(f.url, { login: 'ravi', given_name: 'Ravi', family_name: 'Kumar', friends: 'meena' });
  let back = lb.seen.pop();
  assert.equal(back.state, f.state);
  let tok = await exchange(server, 'facebook', back.code, lb.uri, f.verifier);
  assert.equal(tok.status, 200);
  const me = await (await fetch(`${server.url}/graph/me?fields=id,name,picture,first_name,last_name,email`, { headers: { Authorization: `Bearer ${tok.body.access_token}` } })).json();
  assert.equal(me.first_name, 'Ravi');
  assert.equal(me.last_name, 'Kumar');
  assert.match(me.id, /^\d{15}$/);
  assert.equal(me.email, 'ravi@example.test');
  const friends = await (await fetch(`${server.url}/graph/me/friends?fields=name&limit=1000&access_token=${tok.body.access_token}`)).json();
  assert.deepEqual(friends.data.map((x) => x.name), ['Meena Tester']);
  // The same login is the same person, with the same id, next time.
  f = begin(server, 'facebook', lb.uri);
  await answerConsent(f.url, { login: 'ravi', no_email: '1' });
  back = lb.seen.pop();
  tok = await exchange(server, 'facebook', back.code, lb.uri, f.verifier);
  const again = await (await fetch(`${server.url}/graph/me?fields=id,email&access_token=${tok.body.access_token}`)).json();
  assert.equal(again.id, me.id);
  assert.equal(again.email, undefined, 'an account without an e-mail has none');

  // Google: an id token for this client and the userinfo profile.
  const g = begin(server, 'google', lb.uri);
  await answerConsent(g.url, { login: 'asha', given_name: 'Asha', family_name: 'Rao', email: 'asha@mail.test' });
  back = lb.seen.pop();
  tok = await exchange(server, 'google', back.code, lb.uri, g.verifier);
  assert.equal(claims(tok.body.id_token).aud, 'kalvora-desktop');
  const info = await (await fetch(`${server.url}/oauth/google/userinfo`, { headers: { Authorization: `Bearer ${tok.body.access_token}` } })).json();
  assert.deepEqual([info.given_name, info.family_name, info.email], ['Asha', 'Rao', 'asha@mail.test']);
  assert.equal(info.sub, claims(tok.body.id_token).sub);
  assert.equal((await fetch(info.picture)).headers.get('content-type'), 'image/png');

  // Apple: form_post; the name comes with the first authorization only.
  for (const first of [true, false]) {
    const a = begin(server, 'apple', lb.uri, { response_mode: 'form_post' });
    const r = await answerConsent(a.url, { login: 'dev', given_name: 'Dev', family_name: 'Shah' });
    assert.equal(r.via, 'form_post');
    back = lb.seen.pop();
    assert.equal(back.state, a.state);
    assert.equal(Boolean(back.user), first);
    if (first) assert.deepEqual(JSON.parse(back.user).name, { firstName: 'Dev', lastName: 'Shah' });
    tok = await exchange(server, 'apple', back.code, lb.uri, a.verifier);
    assert.match(claims(tok.body.id_token).sub, /^\d{6}\.[0-9a-f]{32}\.\d{4}$/);
  }
});

test('the provider refuses what does not belong together', async (t) => {
  const server = await startServer();
  const lb = await loopback();
  t.after(() => {
    lb.close();
    return server.stop();
  });
  // Requests it will not send anywhere: a foreign redirect, no PKCE, another client.
  for (const [why, extra] of [
    ['remote redirect', { redirect_uri: 'https://evil.test/cb' }],
    ['no port', { redirect_uri: 'http://127.0.0.1/cb' }],
    ['plain PKCE', { code_challenge_method: 'plain' }],
    ['unknown client', { client_id: 'someone-else' }],
  ]) {
    const r = await fetch(begin(server, 'google', lb.uri, extra).url);
    assert.equal(r.status, 400, why);
  }
  assert.equal(lb.seen.length, 0);

  // Deny: the state comes back with access_denied and no code.
  let f = begin(server, 'google', lb.uri);
  await answerConsent(f.url, {}, 'deny');
  let back = lb.seen.pop();
  assert.deepEqual([back.error, back.state, back.code], ['access_denied', f.state, undefined]);

  // A wrong verifier, a wrong redirect address, then a code used twice.
  f = begin(server, 'facebook', lb.uri);
  await answerConsent(f.url, { login: 'x1' });
  back = lb.seen.pop();
  assert.equal((await exchange(server, 'facebook', back.code, lb.uri, b64url(crypto.randomBytes(40)))).status, 400);
  assert.equal((await exchange(server, 'facebook', back.code, lb.uri, f.verifier)).status, 400, 'a code tried once is gone');
  f = begin(server, 'facebook', lb.uri);
  await answerConsent(f.url, { login: 'x1' });
  back = lb.seen.pop();
  assert.equal((await exchange(server, 'facebook', back.code, 'http://127.0.0.1:1/other', f.verifier)).status, 400);
  f = begin(server, 'facebook', lb.uri);
  await answerConsent(f.url, { login: 'x1' });
  back = lb.seen.pop();
  const ok = await exchange(server, 'facebook', back.code, lb.uri, f.verifier);
  assert.equal(ok.status, 200);
  assert.equal((await exchange(server, 'facebook', back.code, lb.uri, f.verifier)).status, 400);
  // A Facebook token is no Google token, and no token is no profile.
  assert.equal((await fetch(`${server.url}/oauth/google/userinfo`, { headers: { Authorization: `Bearer ${ok.body.access_token}` } })).status, 401);
  assert.equal((await fetch(`${server.url}/graph/me`)).status, 400);
});

test('a social sign-up needs a real identity: none, or the "-1" a logout leaves, is refused', async (t) => {
  const { web } = require('../testing/helpers');
  const server = await startServer();
  t.after(() => server.stop());
  for (const FacebookId of ['', '-1', ' -1 ']) {
    const r = await web(server, 'NewSignUp', { LoginType: 0, FacebookId, Name: 'Nobody', Gender: 1, AvatarIndex: 0, ProfileType: 1, PaytmNumber: '' });
    assert.equal(r.body.StatusCode, 400, JSON.stringify(FacebookId));
    const l = await web(server, 'Login', { LoginType: 0, FacebookId, Password: '', DeviceId: '', UserId: '-1' });
    assert.equal(l.body.StatusCode, 404);
  }
});
