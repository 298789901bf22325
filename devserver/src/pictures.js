'use strict';
// Profile pictures: uploaded PNGs are checked and kept under the data folder;
// the social-graph stand-in draws a simple avatar for any id (PNG by hand:
// IHDR, one deflated IDAT, IEND).

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const MAX_UPLOAD_BYTES = 2 * 1024 * 1024;
const MAX_SIDE = 4096;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

function encodePng(width, height, rgb) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // truecolour
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 3 + 1)] = 0; // filter: none
    rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  return Buffer.concat([PNG_SIGNATURE, chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function hsl(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

// A head-and-shoulders silhouette on a background colour derived from the id.
function avatarPng(id, size) {
  const h = crypto.createHash('sha256').update(String(id)).digest();
  const hue = ((h[0] << 8) | h[1]) % 360;
  const bg = hsl(hue, 0.55, 0.45);
  const fg = hsl((hue + 180) % 360, 0.35, 0.85);
  const rgb = Buffer.alloc(size * size * 3);
  const cx = size / 2;
  const headY = size * 0.38;
  const headR = size * 0.2;
  const bodyY = size * 0.98;
  const bodyRx = size * 0.38;
  const bodyRy = size * 0.36;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const px = x + 0.5;
      const py = y + 0.5;
      const inHead = (px - cx) ** 2 + (py - headY) ** 2 <= headR * headR;
      const inBody = ((px - cx) / bodyRx) ** 2 + ((py - bodyY) / bodyRy) ** 2 <= 1;
      const c = inHead || inBody ? fg : bg;
      const o = (y * size + x) * 3;
      rgb[o] = c[0];
      rgb[o + 1] = c[1];
      rgb[o + 2] = c[2];
    }
  }
  return encodePng(size, size, rgb);
}

const SIZES = { large: 200, normal: 100, small: 50, square: 50, album: 50 };

function sizeFor(type) {
  return SIZES[type] || SIZES.large;
}

// Checks that bytes are a PNG of sane size; returns an error text or null.
function checkPng(buf) {
  if (!Buffer.isBuffer(buf) || buf.length < 33) return 'not a PNG picture';
  if (buf.length > MAX_UPLOAD_BYTES) return 'picture too large';
  if (!buf.subarray(0, 8).equals(PNG_SIGNATURE)) return 'not a PNG picture';
  if (buf.readUInt32BE(8) !== 13 || buf.toString('latin1', 12, 16) !== 'IHDR') return 'not a PNG picture';
  const w = buf.readUInt32BE(16);
  const hgt = buf.readUInt32BE(20);
  if (w === 0 || hgt === 0 || w > MAX_SIDE || hgt > MAX_SIDE) return 'picture size not accepted';
  if (crc32(buf.subarray(12, 29)) !== buf.readUInt32BE(29)) return 'damaged PNG picture';
  return null;
}

const BASE64_RE = /^[A-Za-z0-9+/\r\n]*={0,2}$/;

class PictureStore {
  constructor(dataDir) {
    this.dir = path.join(dataDir, 'pictures');
  }

  // Stores a Base64 PNG for a user; returns { name } or { error }.
  saveBase64(userId, base64) {
    if (typeof base64 !== 'string' || !BASE64_RE.test(base64)) return { error: 'not a PNG picture' };
    if (base64.length > (MAX_UPLOAD_BYTES * 4) / 3 + 8) return { error: 'picture too large' };
    const buf = Buffer.from(base64, 'base64');
    const err = checkPng(buf);
    if (err) return { error: err };
    const name = `u${userId}-${crypto.randomBytes(6).toString('hex')}.png`;
    const tmp = path.join(this.dir, `${name}.tmp`);
    fs.writeFileSync(tmp, buf, { mode: 0o644 });
    fs.renameSync(tmp, path.join(this.dir, name));
    return { name };
  }

  remove(name) {
    if (!PictureStore.validName(name)) return;
    fs.rm(path.join(this.dir, name), { force: true }, () => {});
  }

  static validName(name) {
    return typeof name === 'string' && /^[A-Za-z0-9_-]{1,80}\.png$/.test(name);
  }

  pathOf(name) {
    return PictureStore.validName(name) ? path.join(this.dir, name) : null;
  }
}

module.exports = { avatarPng, encodePng, checkPng, crc32, sizeFor, PictureStore };
