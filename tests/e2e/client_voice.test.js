'use strict';
// Two real headless clients at one devserver table talk through the
// devserver's voice room: the first holds push to talk while its microphone
// plays a recorded tone, the second plays it on the first player's seat
// (each seat's played audio is kept apart with --voice-dump) within about two
// seconds; with the second's speaker switched off nothing more reaches it.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const { startServer, tempDir, sleep } = require('../../devserver/testing/helpers');
const { CLIENT, waitFor } = require('./support/client');
const { seatAccounts, startClient } = require('./support/seating');

const RATE = 8000;
const TONE_HZ = 440;
const LEAD = 0.4; // seconds of room quiet before the tone
const TONE = 1.6; // seconds of tone
const TAIL = 1.0;

const TIMINGS = ['--bots', 'off', '--countdown-ms', '1500', '--deal-ms', '300', '--turn-ms', '6000',
  '--show-ms', '300', '--result-ms', '1500', '--idle-rounds', '100'];

function toneSamples() {
  const out = [];
  const n = (s) => Math.round(s * RATE);
  for (let i = 0; i < n(LEAD); i++) out.push(0.004 * Math.sin(i)); // faint noise, under the threshold
  for (let i = 0; i < n(TONE); i++) out.push(0.5 * Math.sin((2 * Math.PI * TONE_HZ * i) / RATE));
  for (let i = 0; i < n(TAIL); i++) out.push(0);
  return out;
}

// 8 kHz mono 16-bit PCM.
function writeWav(file, samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((s, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, s)) * 32767), i * 2));
  const h = Buffer.alloc(44);
  h.write('RIFF', 0);
  h.writeUInt32LE(36 + data.length, 4);
  h.write('WAVE', 8);
  h.write('fmt ', 12);
  h.writeUInt32LE(16, 16);
  h.writeUInt16LE(1, 20);
  h.writeUInt16LE(1, 22);
  h.writeUInt32LE(RATE, 24);
  h.writeUInt32LE(RATE * 2, 28);
  h.writeUInt16LE(2, 32);
  h.writeUInt16LE(16, 34);
  h.write('data', 36);
  h.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([h, data]));
}

function readF32(file) {
  let b;
  try {
    b = fs.readFileSync(file);
  } catch {
    return new Float32Array(0);
  }
  return new Float32Array(b.buffer, b.byteOffset, Math.floor(b.length / 4));
}

const loudCount = (s, from = 0) => {
  let n = 0;
  for (let i = from; i < s.length; i++) if (Math.abs(s[i]) > 0.05) n++;
  return n;
};
const firstLoud = (s, from = 0) => {
  for (let i = from; i < s.length; i++) if (Math.abs(s[i]) > 0.05) return i;
  return -1;
};

// Power of one frequency (Goertzel), per sample.
function power(s, hz) {
  const w = (2 * Math.PI * hz) / RATE;
  const k = 2 * Math.cos(w);
  let a = 0;
  let b = 0;
  for (const x of s) {
    const c = x + k * a - b;
    b = a;
    a = c;
  }
  return (a * a + b * b - k * a * b) / s.length;
}

// The best normalised correlation of b against a, over lags of one period.
function correlation(a, b) {
  const n = Math.min(a.length, b.length);
  let best = 0;
  for (let lag = 0; lag < Math.ceil(RATE / TONE_HZ) + 1; lag++) {
    let ab = 0;
    let aa = 0;
    let bb = 0;
    for (let i = 0; i + lag < n; i++) {
      ab += a[i] * b[i + lag];
      aa += a[i] * a[i];
      bb += b[i + lag] * b[i + lag];
    }
    best = Math.max(best, ab / Math.sqrt(aa * bb || 1));
  }
  return best;
}

const screenSeat = (sit, mine) => (((sit - mine + 2) % 5) + 5) % 5;
const PUSH = 'Canvas/VoiceControls/PushToTalk';

test('push to talk from one client plays on the speaker\'s seat at the other', { skip: !CLIENT && 'KALVORA_CLIENT not set', timeout: 150000 }, async () => {
  const server = await startServer(TIMINGS, { dataDir: tempDir('e2e-voice') });
  const work = tempDir('e2e-voice-files');
  const wav = path.join(work, 'tone.wav');
  const tone = toneSamples();
  writeWav(wav, tone);
  // What push to talk sends: the tone, trimmed of the quiet around it.
  const sent = Float32Array.from(tone.slice(Math.round(LEAD * RATE), Math.round((LEAD + TONE) * RATE)));
  const sentLoud = loudCount(sent);
  const dumps = path.join(work, 'dumps');
  fs.mkdirSync(dumps);

  const { accounts, sockets, sits } = await seatAccounts(server, ['Talker', 'Listener']);
  const [talker, listener] = accounts.map((a, i) =>
    startClient(server.port, a, { args: i === 0 ? ['--mic-file', wav] : ['--voice-dump', dumps] }));
  try {
    for (const c of [talker, listener]) await c.waitForLog('Client JOIN_VOICE_CHAT : ', 'in the voice room', 1, 40000);
    const talkerSeat = `Seat${screenSeat(sits[0], sits[1])}`;
    const dump = path.join(dumps, `${talkerSeat}-${accounts[0].UserId}.f32`);
    const ownDump = path.join(dumps, `Seat2-${accounts[1].UserId}.f32`);
    await waitFor(() => fs.existsSync(dump) && fs.existsSync(ownDump), 'the seats\' dumps', 10000);

    // The button is usable after its first refill, ten seconds after the table showed.
    await sleep(11000);
    const press = async () => {
      const r = await talker.ask(`press ${PUSH}`);
      assert.ok(r.ok, JSON.stringify(r));
      await sleep(2400);
      assert.ok((await talker.ask(`release ${PUSH}`)).ok);
    };
    await press();
    await talker.waitForLog('Client SEND_VOICE : ', 'the recording sent', 1, 5000);
    const sentAt = readF32(dump).length;
    await waitFor(() => loudCount(readF32(dump)) >= 0.98 * sentLoud, 'the tone played on the talker\'s seat', 8000);
    const heard = readF32(dump);
    const onset = firstLoud(heard);
    const latency = (onset - sentAt) / RATE;
    console.log(`voice: sent to heard ${latency.toFixed(2)} s (dump position), ${loudCount(heard)} loud samples of ${sentLoud}`);
    assert.ok(latency < 2.0, `played ${latency} s after it was sent`);
    const spurt = heard.slice(onset, onset + Math.round(TONE * RATE));
    assert.ok(Math.abs(loudCount(heard) - sentLoud) < 0.02 * sentLoud, `${loudCount(heard)} loud samples`);
    const at = power(spurt, TONE_HZ);
    const off = power(spurt, 1000);
    assert.ok(at > 100 * off, `440 Hz ${at} against 1 kHz ${off}`);
    const r = correlation(sent, spurt);
    console.log(`voice: correlation with the trimmed input ${r.toFixed(3)}`);
    assert.ok(r > 0.95, `correlation ${r}`);
    // No other seat of the listener's played it.
    for (const f of fs.readdirSync(dumps).filter((n) => n !== path.basename(dump)))
      assert.strictEqual(loudCount(readF32(path.join(dumps, f))), 0, `${f} played something`);

    // The listener's speaker off: the next recording does not reach it.
    assert.ok((await listener.click('Canvas/VoiceControls/Speaker')).ok);
    await listener.waitForLog('Client LEAVE_VOICE_CHAT : ', 'out of the voice room', 1, 5000);
    await sleep(3500); // the talker's button refills from 76 %
    const before = readF32(dump).length;
    await press();
    await talker.waitForLog('Client SEND_VOICE : ', 'the second recording sent', 2, 5000);
    await sleep(2500);
    assert.strictEqual(loudCount(readF32(dump), before), 0, 'nothing played with the speaker off');
    assert.strictEqual(listener.count('Server : ON_VOICE_RECEIVE'), 1);
  } catch (e) {
    const voiceLines = (c) => c.log().split('\n').filter((l) => /VOICE|VChat/.test(l)).join('\n');
    console.log(`talker:\n${voiceLines(talker)}\nlistener:\n${voiceLines(listener)}`);
    for (const f of fs.readdirSync(dumps)) {
      const d = readF32(path.join(dumps, f));
      console.log(`${f}: ${d.length} samples, ${loudCount(d)} loud`);
    }
    throw e;
  } finally {
    await talker.stop();
    await listener.stop();
    for (const s of sockets) s.close();
    await server.stop();
  }
});
