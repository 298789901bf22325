'use strict';
// The dealers the server sells are the ones the client offers, at the
// client's prices: a change the client buys is never refused for its price.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const cat = require('../src/catalogue');

test('the dealer list and prices are the client\'s', () => {
  const file = path.join(__dirname, '..', '..', 'assets', 'prefabs', 'DealerService.json');
  const service = JSON.parse(fs.readFileSync(file, 'utf8'));
  const manager = service.components.find((c) => c.type === 'DealerManager');
  assert.ok(manager, 'the dealer service names its dealers');
  assert.deepEqual(
    cat.DEALERS.map((d) => [d.name, d.silverPrice, d.goldPrice]),
    manager.dealerList.map((d) => [d.dealerName, d.silverPrice, d.goldPrice]),
  );
});
