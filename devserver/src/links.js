'use strict';
// The link service: short links for invitation links, as a phone's dynamic
// links do it, and the pages a browser meets when it opens one.
//
//   POST /l/shortLinks   {"dynamicLinkInfo": {"link": <long link>, ...}, "suffix": {...}}
//                        -> {"shortLink": <base>/l/<code>}. Only invitation links of this
//                        host are shortened, so the service is no redirector for others.
//   GET  /l/<code>       with Accept: application/json -> {"link": <long link>};
//                        otherwise a page that hands the link to the installed program
//                        through its kalvora:// address.
//   GET  /?i=<payload>   the long link itself: the same page.
//
// Links live as long as the server's store: the same long link always gets
// the same code.

const crypto = require('node:crypto');
const { readBody } = require('./body');

const MAX_BODY = 16 * 1024;
const MAX_LINK = 4096;
const MAX_LINKS = 20000;
const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789';

function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

class LinkService {
  constructor(ctx) {
    this.ctx = ctx;
    const state = ctx.store.state;
    if (!state.shortLinks || typeof state.shortLinks !== 'object') state.shortLinks = {};
    this.codes = state.shortLinks; // code -> long link
    this.byLink = new Map(Object.entries(this.codes).map(([c, l]) => [l, c]));
  }

  inviteBase() {
    return `${this.ctx.baseUrl}/?i=`;
  }

  // Handles the request when it is the service's; false otherwise.
  handle(req, res, url) {
    const p = url.pathname;
    if (p === '/l/shortLinks' && req.method === 'POST') {
      this.shorten(req, res);
      return true;
    }
    const m = /^\/l\/([A-Za-z0-9]{1,64})$/.exec(p);
    if (m && req.method === 'GET') {
      const link = Object.prototype.hasOwnProperty.call(this.codes, m[1]) ? this.codes[m[1]] : null;
      if (!link) return this.json(res, 404, { error: 'unknown link' }), true;
      if (/application\/json/.test(req.headers.accept || '')) this.json(res, 200, { link });
      else this.page(res, link);
      return true;
    }
    if (p === '/' && req.method === 'GET' && url.searchParams.has('i')) {
      const link = `${this.inviteBase()}${url.searchParams.get('i')}`;
      if (link.length > MAX_LINK) return this.json(res, 414, { error: 'link too long' }), true;
      this.page(res, link);
      return true;
    }
    return false;
  }

  shorten(req, res) {
    const tooLarge = () => this.json(res, 413, { error: 'request too large' });
    readBody(req, MAX_BODY, tooLarge, (bytes) => {
      let body = null;
      try {
        body = JSON.parse(bytes.toString('utf8'));
      } catch {
        body = null;
      }
      const info = body && typeof body === 'object' ? body.dynamicLinkInfo : null;
      const link = info && typeof info.link === 'string' ? info.link : null;
      if (!link || link.length > MAX_LINK || !link.startsWith(this.inviteBase()) || /[\s<>"]/.test(link)) {
        return this.json(res, 400, { error: 'only invitation links of this host are shortened' });
      }
      this.json(res, 200, { shortLink: `${this.ctx.baseUrl}/l/${this.codeFor(link)}` });
    });
  }

  codeFor(link) {
    const known = this.byLink.get(link);
    if (known) return known;
    const keys = Object.keys(this.codes);
    if (keys.length >= MAX_LINKS) {
      const old = keys[0];
      this.byLink.delete(this.codes[old]);
      delete this.codes[old];
    }
    let code;
    do {
      code = Array.from(crypto.randomBytes(8), (b) => CODE_CHARS[b % CODE_CHARS.length]).join('');
    } while (Object.prototype.hasOwnProperty.call(this.codes, code));
    this.codes[code] = link;
    this.byLink.set(link, code);
    this.ctx.store.changed();
    return code;
  }

  json(res, code, obj) {
    const text = JSON.stringify(obj);
    res.writeHead(code, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
    res.end(text);
  }

  page(res, link) {
    const app = `kalvora://open?link=${encodeURIComponent(link)}`;
    const html = `<!doctype html><meta charset="utf-8"><title>Kalvora</title>
<h1>Join me at Kalvora</h1><p><a href="${escapeHtml(app)}">Open in Kalvora</a></p>`;
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Security-Policy': "default-src 'none'" });
    res.end(html);
  }
}

module.exports = { LinkService };
