'use strict';
// News with its offer picture, the remote settings, and push messages on the
// game socket.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, web, newPlayer, tempDir } = require('../testing/helpers');

test('remote settings come from their file at every request, defaults without one', async (t) => {
  const dir = tempDir('rs');
  const file = path.join(dir, 'remote.json');
  fs.writeFileSync(file, JSON.stringify({ Minimum_Version: 11, Letest_Version: 12 }));
  const server = await startServer(['--remote-settings', file]);
  t.after(() => server.stop());
  const read = async () => (await fetch(`${server.url}/remote-settings`)).json();
  assert.deepEqual(await read(), { Minimum_Version: 11, Letest_Version: 12 });
  fs.writeFileSync(file, JSON.stringify({ Minimum_Version: 0, HomeMenuFocus: 2 }));
  assert.deepEqual(await read(), { Minimum_Version: 0, HomeMenuFocus: 2 });
  // A broken file falls back to the defaults rather than to an error page.
  fs.writeFileSync(file, '[1, 2');
  assert.deepEqual(await read(), { HomeMenuFocus: 0, Show_News: false });

  const plain = await startServer();
  t.after(() => plain.stop());
  assert.deepEqual(await (await fetch(`${plain.url}/remote-settings`)).json(), { HomeMenuFocus: 0, Show_News: false });
});

test('the news of the details document, with the offer when asked for and its picture drawn', async (t) => {
  const plain = await startServer();
  t.after(() => plain.stop());
  const none = (await web(plain, 'GetInAppDetails', {})).body.Content.NewsList;
  assert.ok(none.every((n) => n.Type !== 1));
  const server = await startServer(['--news-offer']);
  t.after(() => server.stop());
  const details = (await web(server, 'GetInAppDetails', {})).body;
  assert.equal(details.StatusCode, 200);
  const news = details.Content.NewsList;
  assert.ok(news.length >= 3);
  for (const n of news) for (const k of ['NewsId', 'Title', 'Detail', 'Type', 'Image']) assert.ok(k in n, k);
  const offer = news.find((n) => n.Type === 1);
  if (offer) {
    const res = await fetch(offer.Image);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'image/png');
    assert.deepEqual([...new Uint8Array(await res.arrayBuffer()).slice(1, 4)], [0x50, 0x4e, 0x47]);
  }
});

test('a push reaches the player named, or everyone online, on the game socket', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const a = await newPlayer(server, 'Asha');
  const b = await newPlayer(server, 'Bala');
  t.after(() => [a, b].forEach((p) => p.close()));

  const ma = a.mark();
  const mb = b.mark();
  let r = await web(server, 'DevPush', { UserId: a.id, Title: 'Hello', Body: 'Come back', Data: { NotificationType: 'News', Count: 3, Deep: { x: 1 } } });
  assert.equal(r.body.StatusCode, 200);
  assert.equal(r.body.Content.Sent, 1);
  const got = await a.next('ON_PUSH_MESSAGE', () => true, { since: ma });
  assert.deepEqual(got, { Title: 'Hello', Body: 'Come back', Data: { NotificationType: 'News', Count: '3' } });
  await new Promise((res) => setTimeout(res, 100));
  assert.equal(b.events.slice(mb).filter((e) => e.event === 'ON_PUSH_MESSAGE').length, 0);

  const mb2 = b.mark();
  r = await web(server, 'DevPush', { UserId: 'all', Title: 'All', Body: 'of you', Data: { NotificationType: 'OpenURL', AppURL: 'http://127.0.0.1/x' } });
  assert.equal(r.body.Content.Sent, 2);
  assert.equal((await b.next('ON_PUSH_MESSAGE', () => true, { since: mb2 })).Data.AppURL, 'http://127.0.0.1/x');

  assert.equal((await web(server, 'DevPush', { Title: 'x' })).body.StatusCode, 400);
  assert.equal((await web(server, 'DevPush', { UserId: 'all' }, { apiKey: 'wrong' })).http, 401);
});
