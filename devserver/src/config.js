'use strict';
// Command line and settings. The shared secrets (cipher passphrase and IV,
// API key) come from the client's own configuration resource, overridable
// from the environment; they are never printed.

const fs = require('node:fs');
const path = require('node:path');

const DEVSERVER_DIR = path.resolve(__dirname, '..');
const REPO_DIR = path.resolve(DEVSERVER_DIR, '..');

const USAGE = `usage: node devserver/src/main.js [options]
  --port N           port of the HTTP API and the game socket (default 7450; 0 picks a free one)
  --host ADDR        address to listen on (default 127.0.0.1)
  --plain            speak plain JSON inside the Data envelope (no cipher)
  --turn-ms N        length of a player's turn in ms (default 30000)
  --seed N           seed of the shuffles and of every other random choice
  --data DIR         folder of the accounts, pictures and logs (default devserver/data)
  --bots on|off      computer players fill tables with a single human (default on)
  --bot-delay-ms N   how long a lone human waits before bots sit down (default 4000)
  --bot-think-ms N   how long a bot thinks before acting (default 1500)
  --idle-rounds N    rounds with a missed turn before a player is sent to the lobby (default 2)
  --countdown-ms N   new-round countdown (default 6000)
  --choose-ms N      time the dealer has to choose a variation (default 20000)
  --deal-ms N        time the deal takes before the first turn (default 3000)
  --show-ms N        pause between the cards shown and the result (default 1500)
  --result-ms N      pause after a result before the next round (default 5000)
  --settings PATH    configuration resource (default $KALVORA_SETTINGS_FILE, else
                     $KALVORA_ASSETS/GameSettingFile.json, else ../assets/GameSettingFile.json)
  --tool PATH        kalvora-tool binary (default: $KALVORA_TOOL, else build/*/src/tool/kalvora-tool)
  --news-offer       add an offer to the news, with the picture the client's art tools drew
  --remote-settings FILE  the remote settings served at /remote-settings (a JSON object,
                     read at every request; default: no update, no news picture)
  --quiet            log warnings and errors only
  --test-hooks       answer GET /test/state with the tables, balances, the house's take and
                     refused requests, for end-to-end tests (never in a normal run)`;

const INT_OPTIONS = {
  '--port': 'port',
  '--turn-ms': 'turnMs',
  '--seed': 'seed',
  '--bot-delay-ms': 'botDelayMs',
  '--bot-think-ms': 'botThinkMs',
  '--idle-rounds': 'idleRounds',
  '--countdown-ms': 'countdownMs',
  '--choose-ms': 'chooseMs',
  '--deal-ms': 'dealMs',
  '--show-ms': 'showMs',
  '--result-ms': 'resultMs',
};

function defaults() {
  return {
    port: 7450,
    host: '127.0.0.1',
    plain: false,
    turnMs: 30000,
    seed: null,
    dataDir: path.join(DEVSERVER_DIR, 'data'),
    bots: true,
    botDelayMs: 4000,
    botThinkMs: 1500,
    idleRounds: 2,
    countdownMs: 6000,
    chooseMs: 20000,
    dealMs: 3000,
    showMs: 1500,
    resultMs: 5000,
    settingsPath: null,
    toolPath: null,
    quiet: false,
    testHooks: false,
    remoteSettings: null,
    newsOffer: false,
  };
}

function parseArgs(argv) {
  const opts = defaults();
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--help' || a === '-h') {
      opts.help = true;
    } else if (a === '--plain') {
      opts.plain = true;
    } else if (a === '--quiet') {
      opts.quiet = true;
    } else if (a === '--test-hooks') {
      opts.testHooks = true;
    } else if (a in INT_OPTIONS) {
      const v = next();
      if (!/^\d{1,12}$/.test(v)) throw new Error(`${a} needs a whole number, not "${v}"`);
      opts[INT_OPTIONS[a]] = Number(v);
    } else if (a === '--host') {
      opts.host = next();
    } else if (a === '--data') {
      opts.dataDir = path.resolve(next());
    } else if (a === '--bots') {
      const v = next();
      if (v !== 'on' && v !== 'off') throw new Error('--bots takes on or off');
      opts.bots = v === 'on';
    } else if (a === '--settings') {
      opts.settingsPath = path.resolve(next());
    } else if (a === '--news-offer') {
      opts.newsOffer = true;
    } else if (a === '--remote-settings') {
      opts.remoteSettings = path.resolve(next());
    } else if (a === '--tool') {
      opts.toolPath = path.resolve(next());
    } else {
      throw new Error(`unknown option ${a}`);
    }
  }
  if (opts.port > 65535) throw new Error('--port must be at most 65535');
  if (opts.turnMs < 200) throw new Error('--turn-ms must be at least 200');
  if (opts.seed === null) opts.seed = (Date.now() ^ (process.pid << 8)) >>> 0;
  return opts;
}

function loadSettings(opts, env = process.env) {
  // The same lookup as the client: the file named, else the assets folder's.
  const assets = env.KALVORA_ASSETS || path.join(REPO_DIR, 'assets');
  const file = opts.settingsPath || env.KALVORA_SETTINGS_FILE || path.join(assets, 'GameSettingFile.json');
  let doc;
  try {
    doc = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    throw new Error(`cannot read the settings file ${file}: ${e.message}`);
  }
  const passphrase = env.KALVORA_CIPHER_PASSPHRASE || doc.CipherPassphrase;
  const iv = env.KALVORA_CIPHER_IV || doc.CipherIV;
  const apiKey = env.KALVORA_API_KEY || doc.ApiKey;
  if (typeof passphrase !== 'string' || passphrase.length !== 16) {
    throw new Error('settings: CipherPassphrase must be 16 ASCII characters');
  }
  if (typeof iv !== 'string' || Buffer.from(iv, 'base64').length !== 16) {
    throw new Error('settings: CipherIV must be Base64 of 16 bytes');
  }
  if (typeof apiKey !== 'string' || apiKey.length === 0) throw new Error('settings: ApiKey missing');
  const servers = Array.isArray(doc.ServerList) ? doc.ServerList : [];
  const local = servers[0] || {};
  let apiPath = '/api/';
  try {
    apiPath = new URL(local.ApiServerURL).pathname || '/';
  } catch {
    /* keep the default */
  }
  if (!apiPath.endsWith('/')) apiPath += '/';
  // The client ids the local identity provider accepts: the client's own.
  const social = doc.SocialLogin && typeof doc.SocialLogin === 'object' ? doc.SocialLogin : {};
  const socialClients = {};
  for (const [key, name] of [['facebook', 'Facebook'], ['google', 'Google'], ['apple', 'Apple']]) {
    const id = social[name] && social[name].ClientId;
    if (typeof id === 'string' && id) socialClients[key] = id;
  }
  return { file, passphrase, iv, apiKey, apiPath, socialClients };
}

function findTool(opts, env = process.env) {
  if (env.KALVORA_TOOL) return env.KALVORA_TOOL;
  if (opts.toolPath) return opts.toolPath;
  const buildDir = path.join(REPO_DIR, 'build');
  let best = null;
  try {
    for (const name of fs.readdirSync(buildDir)) {
      const p = path.join(buildDir, name, 'src', 'tool', 'kalvora-tool');
      try {
        const st = fs.statSync(p);
        if (st.isFile() && (!best || st.mtimeMs > best.mtime)) best = { p, mtime: st.mtimeMs };
      } catch {
        /* not in this build */
      }
    }
  } catch {
    /* no build folder */
  }
  return best ? best.p : null;
}

module.exports = { parseArgs, loadSettings, findTool, USAGE, DEVSERVER_DIR, REPO_DIR };
