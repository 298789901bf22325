#!/usr/bin/env node
'use strict';
// The "browser" of the end-to-end tests: it writes down the address the
// client asked it to open, one a line, in $KALVORA_BROWSER_LOG; the test
// then answers the page itself over HTTP.
const fs = require('node:fs');

fs.appendFileSync(process.env.KALVORA_BROWSER_LOG, `${process.argv[2]}\n`);
