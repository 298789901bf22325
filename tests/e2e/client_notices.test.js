'use strict';
// The real headless client against the devserver, with a session bus of the
// test's own and a notification service on it: the remote settings read at
// start, the news and its unread count, a coupon and a diamond exchange with
// the balances shown right after each, a push message as the lobby's banner
// and as a desktop notification, and, once the settings ask for a newer
// version, the forced update covering the lobby.

const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');

const { startServer, web, stateOnDisk, tempDir } = require('../../devserver/testing/helpers');
const { Client, CLIENT, waitFor } = require('./support/client');

const NOTIFY = process.env.KALVORA_NOTIFY_SERVER;
const skip = (!CLIENT && 'KALVORA_CLIENT not set') || (!NOTIFY && 'KALVORA_NOTIFY_SERVER not set');

// A child whose JSON lines are collected; resolves once `first` matches one.
function spawnLines(cmd, args, env, first) {
  const proc = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = [];
  let err = '';
  proc.stderr.on('data', (d) => {
    err += d;
  });
  const ready = new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`${cmd} did not start: ${err}`)), 10000);
    readline.createInterface({ input: proc.stdout }).on('line', (line) => {
      lines.push(line);
      if (first(line)) {
        clearTimeout(t);
        resolve();
      }
    });
    proc.once('exit', (code) => reject(new Error(`${cmd} exited (${code}): ${err}`)));
  });
  return { proc, lines, ready };
}

// Popups take a moment to open, and a press while they do is not taken.
const settle = () => new Promise((r) => setTimeout(r, 700));

async function shown(client, p) {
  const r = await client.ask(`text ${p}`);
  return r.ok && r.shown ? r.text : null;
}

test('news, update settings, exchange, coupon and pushes against the devserver', { skip, timeout: 190000 }, async (t) => {
  // A session bus with a notification service on it, for the client alone.
  const bus = spawnLines('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {}, (l) => l.startsWith('unix:'));
  t.after(() => bus.proc.kill());
  await bus.ready;
  const busEnv = { DBUS_SESSION_BUS_ADDRESS: bus.lines[0].trim() };
  const notifier = spawnLines(NOTIFY, [], busEnv, (l) => l.includes('"ready"'));
  t.after(() => notifier.proc.kill());
  await notifier.ready;
  process.env.DBUS_SESSION_BUS_ADDRESS = busEnv.DBUS_SESSION_BUS_ADDRESS;

  const settings = path.join(tempDir('e2e-rs'), 'remote.json');
  fs.writeFileSync(settings, JSON.stringify({ Minimum_Version: 0, Letest_Version: 1, HomeMenuFocus: 2 }));
  const server = await startServer(['--remote-settings', settings]);
  t.after(() => server.stop());
  let client = new Client(server.port).start();
  t.after(() => client.stop());

  // Signed in as a guest, in the lobby, the settings read from the devserver.
  await client.waitForLog('loaded "Login"', 'the sign-in screen');
  await client.waitForLog(`[RemoteSettings] read 3 values from http://127.0.0.1:${server.port}/remote-settings`, 'the remote settings');
  await client.click('Canvas/NormalLogin/Guest');
  await client.waitForLog('loaded "Avatar"', 'the profile editor');
  await client.type('Canvas/Form/Name', 'Notice Guest');
  await client.click('Canvas/Form/Ok');
  await client.waitForLog('loaded "HomeScene"', 'the lobby');
  await client.waitForLog('LOGIN Responce: {"StatusCode":200', 'the socket login');
  assert.strictEqual(await shown(client, 'Notices/UpdateDialog/Box/Text'), null, 'version 1 is the latest: no dialog');
  const user = () => Object.values(stateOnDisk(server).users).find((u) => u.Name === 'Notice Guest');

  // The news: every item unread, until the list is opened.
  const news = (await web(server, 'GetInAppDetails', {})).body.Content.NewsList;
  const newest = Math.max(...news.map((n) => n.NewsId));
  await waitFor(async () => (await shown(client, 'Canvas/News/Badge/Count')) === String(Math.min(newest, news.length)), 'the unread count', 15000);
  await client.click('Canvas/Features/News');
  await waitFor(async () => (await shown(client, 'Canvas/News/Popup/Box/Title')) !== null, 'the news list');
  await waitFor(async () => (await shown(client, 'Canvas/News/Badge/Count')) === null, 'the badge gone');
  await settle();
  await client.click('Canvas/News/Popup/Box/Close');
  await waitFor(async () => (await shown(client, 'Canvas/News/Popup/Box/Title')) === null, 'the news closed');

  // A coupon: ten diamonds, shown at once.
  const before = user();
  await client.click('Canvas/Features/Exchange');
  await settle();
  await client.click('Canvas/CurrencyExchange/ConvertPopup/Box/Coupon');
  await waitFor(async () => (await client.ask('text Canvas/CurrencyExchange/CouponPopup/Box/Title')).shown, 'the coupon popup');
  await settle();
  await client.type('Canvas/CurrencyExchange/CouponPopup/Box/Code', ' KALVORA10 ');
  await client.click('Canvas/CurrencyExchange/CouponPopup/Box/Redeem');
  await client.waitForLog('Responce REDEEM_CODE : {"StatusCode":200', 'the coupon taken');
  await waitFor(async () => (await shown(client, 'Canvas/Wallet/Diamonds')) === ` \u{1F536} ${before.Diamonds + 10}`, 'ten diamonds more on screen');
  // The devserver writes its state a moment after it answers.
  await waitFor(() => user().Diamonds === before.Diamonds + 10, 'the coupon kept by the devserver');

  // Three of them exchanged at the devserver's rate.
  await waitFor(async () => (await shown(client, 'Canvas/CurrencyExchange/CouponPopup/Box/Title')) === null, 'the coupon popup closed');
  await client.click('Canvas/Features/Exchange');
  await settle();
  await client.click('Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Plus');
  await client.click('Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Plus');
  assert.strictEqual(await shown(client, 'Canvas/CurrencyExchange/ConvertPopup/Box/Diamonds'), '3');
  await client.click('Canvas/CurrencyExchange/ConvertPopup/Box/Convert');
  await client.waitForLog('Responce CONVERTDIAMOND : {"StatusCode":200', 'the exchange');
  const after = await waitFor(() => {
    const u = user();
    return u.Diamonds === before.Diamonds + 7 && u;
  }, 'the exchange kept by the devserver');
  assert.strictEqual(after.Silver, before.Silver + 3 * 5000);
  await waitFor(async () => (await shown(client, 'Canvas/Wallet/Diamonds')) === ` \u{1F536} ${after.Diamonds}`, 'the diamonds on screen');
  await waitFor(async () => (await shown(client, 'Canvas/Top/Profile/Silver')) === after.Silver.toLocaleString('en-US'), 'the chips on screen');

  // A push: the banner, and the desktop's notification service.
  const sent = await web(server, 'DevPush', { UserId: after.UserId, Title: 'Tonight', Body: 'Double chips at nine', Data: { NotificationType: 'News' } });
  assert.strictEqual(sent.body.Content.Sent, 1);
  await waitFor(async () => (await shown(client, 'Notices/Banner/Box/Title')) === 'Tonight', 'the banner');
  assert.strictEqual(await shown(client, 'Notices/Banner/Box/Body'), 'Double chips at nine');
  const notified = await waitFor(() => notifier.lines.map((l) => JSON.parse(l)).find((m) => m.notify), 'the desktop notification');
  assert.deepStrictEqual([notified.notify.app, notified.notify.summary, notified.notify.body], ['Kalvora', 'Tonight', 'Double chips at nine']);
  await client.waitForLog('[Notifications] shown on the desktop', 'the client told of it');

  // The settings now ask for version 2: at the next start the lobby is covered.
  fs.writeFileSync(settings, JSON.stringify({ Minimum_Version: 2, Letest_Android_URL: 'http://127.0.0.1/store/kalvora' }));
  await client.stop();
  client = new Client(server.port, { dataDir: client.dataDir }).start();
  await client.waitForLog('loaded "HomeScene"', 'the lobby again');
  await client.waitForLog('Update needed: version 1 below the minimum 2', 'the forced update');
  await waitFor(async () => (await shown(client, 'Notices/UpdateDialog/Box/Text')) === 'Update Game to move Ahaed', 'the dialog', 15000);
  // Once the lobby's own cover is gone, a press on a game mode still meets the dialog.
  await client.waitForLog('LOGIN Responce: {"StatusCode":200', 'the second socket login', 2, 20000);
  await settle();
  for (const p of ['Canvas/Menu/Content/Simple', 'Canvas/Features/Exchange', 'Canvas/TableCode/Join']) {
    const r = await client.ask(`click ${p}`);
    assert.strictEqual(r.ok, false, `${p} is covered: ${JSON.stringify(r)}`);
  }
  assert.strictEqual(await shown(client, 'Notices/UpdateDialog/Box/Close/Label'), null, 'no way past it');
  assert.ok(!client.log().includes('Client REQUEST_TABLE'));
});
