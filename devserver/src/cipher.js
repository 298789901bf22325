'use strict';
// The one symmetric cipher shared with the client: AES-256-CBC with PKCS#7,
// key = SHA-256 of the passphrase's ASCII bytes, one fixed IV, Base64 text.
// Both sides map text to ASCII, so a character outside ASCII travels as "?".

const crypto = require('node:crypto');

function toAscii(text) {
  let out = '';
  for (const ch of String(text)) {
    const c = ch.codePointAt(0);
    out += c < 128 ? ch : '?';
  }
  return out;
}

function bytesToAscii(buf) {
  let out = '';
  for (const b of buf) out += b < 128 ? String.fromCharCode(b) : '?';
  return out;
}

const BASE64_RE = /^[A-Za-z0-9+/]*={0,2}$/;

class Cipher {
  constructor(passphrase, ivBase64) {
    if (typeof passphrase !== 'string' || passphrase.length === 0) {
      throw new Error('cipher passphrase missing');
    }
    const iv = Buffer.from(String(ivBase64 || ''), 'base64');
    if (iv.length !== 16) throw new Error('cipher IV must be 16 bytes of Base64');
    this.key = crypto.createHash('sha256').update(Buffer.from(toAscii(passphrase), 'latin1')).digest();
    this.iv = iv;
  }

  encrypt(text) {
    const c = crypto.createCipheriv('aes-256-cbc', this.key, this.iv);
    return Buffer.concat([c.update(Buffer.from(toAscii(text), 'latin1')), c.final()]).toString('base64');
  }

  // Returns null when the text is not a cipher text of ours (bad Base64, bad
  // block length, bad padding): the caller decides what a refusal looks like.
  decrypt(cipherText) {
    if (typeof cipherText !== 'string') return null;
    const t = cipherText.trim();
    if (t.length === 0 || t.length % 4 !== 0 || !BASE64_RE.test(t)) return null;
    const raw = Buffer.from(t, 'base64');
    if (raw.length === 0 || raw.length % 16 !== 0) return null;
    try {
      const d = crypto.createDecipheriv('aes-256-cbc', this.key, this.iv);
      return bytesToAscii(Buffer.concat([d.update(raw), d.final()]));
    } catch {
      return null;
    }
  }
}

// The `Data` envelope around every socket body and HTTP payload.
class Envelope {
  constructor(cipher, encrypted) {
    this.cipher = cipher;
    this.encrypted = encrypted;
  }

  wrap(obj) {
    return { Data: this.encrypted ? this.cipher.encrypt(JSON.stringify(obj)) : obj };
  }

  // Text form used by HTTP bodies: the cipher text itself, or the JSON text.
  wrapText(obj) {
    return this.encrypted ? this.cipher.encrypt(JSON.stringify(obj)) : JSON.stringify(obj);
  }

  // An incoming envelope to a plain object, or null when it is not one.
  unwrap(body) {
    if (body === null || typeof body !== 'object' || Array.isArray(body)) return null;
    if (!Object.prototype.hasOwnProperty.call(body, 'Data')) return null;
    return this.unwrapData(body.Data);
  }

  // The `Data` value alone (socket body field or HTTP form field).
  unwrapData(data) {
    let value = data;
    if (this.encrypted) {
      if (typeof data !== 'string') return null;
      const text = this.cipher.decrypt(data);
      if (text === null) return null;
      value = parseJson(text);
    } else if (typeof data === 'string') {
      // A plain client sends the object nested; HTTP forms carry its JSON text.
      value = parseJson(data);
    }
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
    return value;
  }
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

module.exports = { Cipher, Envelope, toAscii };
