#!/usr/bin/env node
'use strict';
// Kalvora devserver: the web-service API and the socket.io game server on one
// port, for running the client on one machine and for its end-to-end tests.
// Prints {"listening": port} on stdout once both are up.

const http = require('node:http');

const { parseArgs, loadSettings, findTool, USAGE } = require('./config');
const { Cipher, Envelope } = require('./cipher');
const { Store } = require('./store');
const { Accounts } = require('./accounts');
const { PictureStore } = require('./pictures');
const { RulesBridge } = require('./rules');
const { Random } = require('./random');
const { Registry } = require('./lobby');
const { Family } = require('./family');
const { Bots } = require('./bots');
const { WebApi } = require('./webapi');
const { IdentityProvider } = require('./identity');
const { LinkService } = require('./links');
const { GameSocket } = require('./socket');
const { TablePersistence } = require('./persist');
const { makeLog } = require('./log');
const { TestHooks } = require('./testhooks');
const { Notices } = require('./notices');

// Stakes of rounds that a stop cut short, at tables that could not be
// restored, go back to the players who made them.
function refundOpenRounds(ctx, restored) {
  const rounds = ctx.store.state.openRounds;
  for (const [roomId, r] of Object.entries(rounds)) {
    if (restored.has(roomId)) continue;
    for (const [uid, amount] of Object.entries(r.stakes || {})) {
      const u = ctx.accounts.get(uid);
      if (u && Number.isSafeInteger(amount) && amount > 0) {
        ctx.accounts.adjust(u, r.currency, amount);
        ctx.log.info(`refund: ${amount} to ${uid} from the unfinished round at table ${roomId}`);
      }
    }
    delete rounds[roomId];
  }
  ctx.store.changed();
}

async function start(argv = process.argv.slice(2), env = process.env) {
  const opts = parseArgs(argv);
  if (opts.help) {
    process.stdout.write(`${USAGE}\n`);
    return null;
  }
  const log = makeLog(opts.quiet);
  const settings = loadSettings(opts, env);
  const toolPath = findTool(opts, env);
  if (!toolPath) throw new Error('kalvora-tool not found: build it, or give --tool PATH or KALVORA_TOOL');

  const cipher = new Cipher(settings.passphrase, settings.iv);
  const envelope = new Envelope(cipher, !opts.plain);
  const store = new Store(opts.dataDir, log);
  store.open();
  const rng = new Random(opts.seed);
  const rules = new RulesBridge(toolPath, log);
  await rules.probe();

  const ctx = { opts, settings, envelope, store, log, rng, rules };
  ctx.accounts = new Accounts(store, rng.fork(), log);
  ctx.pictures = new PictureStore(opts.dataDir);
  ctx.baseUrl = '';
  ctx.pictureUrl = (u) => (u.ProfileType === 2 && u.Picture ? `${ctx.baseUrl}/pictures/${u.Picture}` : '');
  ctx.registry = new Registry(ctx);
  ctx.family = new Family(ctx);
  ctx.bots = new Bots(ctx);
  ctx.identity = new IdentityProvider(ctx);
  ctx.links = new LinkService(ctx);
  ctx.notices = new Notices(ctx);
  ctx.persist = new TablePersistence(ctx);
  refundOpenRounds(ctx, ctx.persist.restore());

  const web = new WebApi(ctx);
  const hooks = opts.testHooks ? new TestHooks(ctx) : null;
  const server = http.createServer((req, res) => {
    try {
      if (hooks && hooks.handle(req, res)) return;
      web.handle(req, res);
    } catch (e) {
      log.error(`http: ${e.stack || e}`);
      if (!res.headersSent) res.writeHead(500);
      res.end();
    }
  });
  server.on('clientError', (err, sock) => sock.destroy());
  const game = new GameSocket(ctx, server);
  ctx.isOnline = (id) => game.isOnline(id);
  ctx.pushChips = (id) => game.pushChips(id);
  ctx.notices.push = (to, message) => game.pushMessage(to, message);
  ctx.pushChipsOfInviteOwner = (code) => {
    const owner = ctx.accounts.byInviteCode(code);
    if (owner) game.pushChips(owner.UserId);
  };

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(opts.port, opts.host, resolve);
  });
  const port = server.address().port;
  ctx.baseUrl = `http://${opts.host.includes(':') ? `[${opts.host}]` : opts.host}:${port}`;
  log.info(`devserver on ${ctx.baseUrl} (${opts.plain ? 'plain' : 'enciphered'}, turn ${opts.turnMs} ms, seed ${opts.seed}, bots ${opts.bots ? 'on' : 'off'})`);

  let stopped = false;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    // The tables as they are go into the final write; closing them does not.
    ctx.persist.freeze();
    ctx.registry.closeAll();
    ctx.family.close();
    game.close();
    server.close();
    rules.close();
    store.close();
  };
  return { ctx, server, port, stop };
}

if (require.main === module) {
  start()
    .then((s) => {
      if (!s) return;
      process.stdout.write(`${JSON.stringify({ listening: s.port })}\n`);
      const quit = () => {
        s.stop();
        process.exit(0);
      };
      process.on('SIGINT', quit);
      process.on('SIGTERM', quit);
      process.on('uncaughtException', (e) => s.ctx.log.error(`uncaught: ${e.stack || e}`));
      process.on('unhandledRejection', (e) => s.ctx.log.error(`unhandled: ${(e && e.stack) || e}`));
    })
    .catch((e) => {
      process.stderr.write(`devserver: ${e.message}\n`);
      process.exit(1);
    });
}

module.exports = { start };
