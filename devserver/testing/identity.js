'use strict';
// What a browser does with the local identity provider's pages, for tests:
// open the consent page, answer it, and carry the answer to the address it
// names (a redirect, or the self-submitting form of Apple's form_post).

function hidden(html, name) {
  const m = new RegExp(`name="${name}" value="([^"]*)"`).exec(html);
  return m ? m[1].replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : null;
}

// Answers the consent page at authorizeUrl. fields: { login, given_name,
// family_name, email, no_email, friends } and decision ('approve' or 'deny').
// Resolves with { status, body } of the page the client's loopback listener
// answered, or of the provider's page when it went no further.
async function answerConsent(authorizeUrl, fields = {}, decision = 'approve') {
  const page = await fetch(authorizeUrl);
  const html = await page.text();
  const request = hidden(html, 'request');
  if (page.status !== 200 || !request) return { status: page.status, body: html };
  const origin = new URL(authorizeUrl).origin;
  const form = new URLSearchParams({ request, decision, login: 'player', ...fields });
  const answer = await fetch(new URL(new URL(authorizeUrl).pathname, origin), {
    method: 'POST',
    body: form,
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    redirect: 'manual',
  });
  if (answer.status === 302) {
    const back = await fetch(answer.headers.get('location'), { redirect: 'manual' });
    return { status: back.status, body: await back.text(), via: 'query' };
  }
  const body = await answer.text();
  const action = /<form method="post" action="([^"]*)"/.exec(body);
  if (answer.status !== 200 || !action) return { status: answer.status, body };
  const post = new URLSearchParams();
  for (const m of body.matchAll(/<input type="hidden" name="([^"]*)" value="([^"]*)">/g)) post.set(m[1], hidden(m[0], m[1]));
  const back = await fetch(action[1].replace(/&amp;/g, '&'), {
    method: 'POST',
    body: post,
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    redirect: 'manual',
  });
  return { status: back.status, body: await back.text(), via: 'form_post' };
}

module.exports = { answerConsent };
