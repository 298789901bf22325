'use strict';
// Console logging with a level; messages never carry the shared secrets.

function makeLog(quiet) {
  const stamp = () => new Date().toISOString();
  return {
    info: (msg) => {
      if (!quiet) process.stderr.write(`${stamp()} ${msg}\n`);
    },
    warn: (msg) => process.stderr.write(`${stamp()} warn ${msg}\n`),
    error: (msg) => process.stderr.write(`${stamp()} error ${msg}\n`),
  };
}

module.exports = { makeLog };
