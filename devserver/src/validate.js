'use strict';
// Readers for untrusted request fields: each returns a clean value or null,
// never throws, and bounds every size.

function has(obj, key) {
  return obj !== null && typeof obj === 'object' && Object.prototype.hasOwnProperty.call(obj, key);
}

// Text: a JSON string (or a number, which some clients send for ids), at most max characters.
function text(obj, key, max = 200) {
  if (!has(obj, key)) return null;
  let v = obj[key];
  if (typeof v === 'number' && Number.isFinite(v)) v = String(v);
  if (typeof v !== 'string' || v.length > max) return null;
  return v;
}

function optText(obj, key, max = 200, dflt = '') {
  if (!has(obj, key) || obj[key] === null) return dflt;
  return text(obj, key, max);
}

// Whole number within [lo, hi]; numeric text is accepted too.
function int(obj, key, lo = Number.MIN_SAFE_INTEGER, hi = Number.MAX_SAFE_INTEGER) {
  if (!has(obj, key)) return null;
  let v = obj[key];
  if (typeof v === 'string' && /^-?\d{1,16}$/.test(v.trim())) v = Number(v.trim());
  if (typeof v !== 'number' || !Number.isSafeInteger(v) || v < lo || v > hi) return null;
  return v;
}

function optInt(obj, key, lo, hi, dflt) {
  if (!has(obj, key) || obj[key] === null) return dflt;
  return int(obj, key, lo, hi);
}

// A display name: control characters removed, blanks trimmed, 1..max characters.
function cleanName(v, max = 30) {
  if (typeof v !== 'string') return null;
  // eslint-disable-next-line no-control-regex
  const s = v.replace(/[\u0000-\u001f\u007f]/g, '').trim();
  if (s.length === 0 || [...s].length > max) return null;
  return s;
}

// Chat and report text: control characters other than line breaks removed.
function cleanText(v, max) {
  if (typeof v !== 'string') return null;
  // eslint-disable-next-line no-control-regex
  const s = v.replace(/[\u0000-\u0009\u000b-\u001f\u007f]/g, '');
  if (s.trim().length === 0 || s.length > max) return null;
  return s;
}

function isId(v) {
  return typeof v === 'string' && /^[0-9A-Za-z_-]{1,40}$/.test(v);
}

module.exports = { has, text, optText, int, optInt, cleanName, cleanText, isId };
