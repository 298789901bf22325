'use strict';
// Answers the local identity provider's consent page as a browser would, for
// the C++ tests: node consent.js AUTHORIZE_URL FIELDS_JSON [approve|deny].
// Prints {"status": N, "body": "..."} of the page the loopback answered.
const { answerConsent } = require('../../../devserver/testing/identity');

answerConsent(process.argv[2], JSON.parse(process.argv[3] || '{}'), process.argv[4] || 'approve')
  .then((r) => process.stdout.write(`${JSON.stringify({ status: r.status, body: r.body })}\n`))
  .catch((e) => {
    process.stdout.write(`${JSON.stringify({ status: 0, body: String(e) })}\n`);
    process.exitCode = 1;
  });
