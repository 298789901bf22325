'use strict';
// The link service: short links for this host's invitation links only, the
// same code for the same link, resolution as JSON for the program and as a
// page for a browser, and the limits on what it takes.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('../testing/helpers');

async function shorten(server, link, raw = null) {
  const r = await fetch(`${server.url}/l/shortLinks`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: raw ?? JSON.stringify({ dynamicLinkInfo: { domainUriPrefix: `${server.url}/l`, link }, suffix: { option: 'SHORT' } }),
  });
  return { status: r.status, body: await r.json().catch(() => null) };
}

test('link service', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const payload = Buffer.from(JSON.stringify({ RoomId: '123456', UserId: '100001' })).toString('base64');
  const long = `${server.url}/?i=${payload}`;

  await t.test('shortens an invitation link of this host, the same link to the same code', async () => {
    const a = await shorten(server, long);
    assert.equal(a.status, 200);
    assert.match(a.body.shortLink, new RegExp(`^${server.url}/l/[A-Za-z0-9]{8}$`));
    const b = await shorten(server, long);
    assert.equal(b.body.shortLink, a.body.shortLink);
    const r = await fetch(a.body.shortLink, { headers: { Accept: 'application/json' } });
    assert.deepEqual(await r.json(), { link: long });
    const page = await (await fetch(a.body.shortLink)).text();
    assert.ok(page.includes(`kalvora://open?link=${encodeURIComponent(long).replace(/&/g, '&amp;')}`), page);
  });

  await t.test('refuses other addresses, long links and bodies that are not JSON', async () => {
    for (const link of ['https://evil.example/?i=abc', `${server.url}/?i=${'A'.repeat(5000)}`, `${server.url}/?i=a"><script>`, 42]) {
      assert.equal((await shorten(server, link)).status, 400, String(link).slice(0, 40));
    }
    assert.equal((await shorten(server, null, '{not json')).status, 400);
    const r = await fetch(`${server.url}/l/constructor`, { headers: { Accept: 'application/json' } });
    assert.equal(r.status, 404);
  });

  await t.test('refuses a body past its size even when it holds a good link, and goes on serving', async () => {
    const raw = JSON.stringify({ dynamicLinkInfo: { link: long }, pad: 'x'.repeat(32 * 1024) });
    // The request is cut off as it grows: its answer may be lost with it.
    const { status } = await shorten(server, null, raw).catch(() => ({ status: 413 }));
    assert.equal(status, 413);
    assert.equal((await shorten(server, long)).status, 200);
  });
});
