'use strict';
// What the table end-to-end tests share: the bodies the client logged, the
// server's own state through its test hook, and the screen seat of a server
// seat number around the local player (always screen seat 2).

// Every body the client logged after a prefix, parsed.
function bodies(log, prefix) {
  const out = [];
  for (const line of log.split('\n')) {
    const at = line.indexOf(prefix);
    if (at < 0) continue;
    try {
      out.push(JSON.parse(line.slice(at + prefix.length)));
    } catch {
      /* a line cut by the log's length limit */
    }
  }
  return out;
}

const digits = (text) => Number(String(text).replace(/[^0-9]/g, ''));
const screenSeat = (sit, mine) => (((sit - mine + 2) % 5) + 5) % 5;

// The devserver's state (started with --test-hooks).
async function serverState(server) {
  const res = await fetch(`${server.url}/test/state`);
  if (res.status !== 200) throw new Error(`no test state (${res.status}): start the devserver with --test-hooks`);
  return res.json();
}

async function tableState(server, roomId) {
  const s = await serverState(server);
  return { all: s, table: s.tables.find((t) => t.RoomId === roomId) };
}

module.exports = { bodies, digits, screenSeat, serverState, tableState };
