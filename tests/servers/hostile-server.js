"use strict";
// A game and web server that answers badly, for the end-to-end tests of the
// real client: the web sign-in answers as the real API does, but the socket
// login gets the answers it is told to give, one per attempt (none, a binary
// packet, a body that is not an object ... then a good one), and once a login
// has been answered well the server pushes bodies of a megabyte.
//
//   const server = await startHostile({ loginAnswers: ["binary", "good"], pushes: 20 });
//   server.port, server.logins (the answers given so far), server.pushed
//   await server.close()
//
// Bodies travel in the Data envelope with the client's own cipher settings.

const http = require("http");
const { Server } = require("socket.io");

const { Cipher, Envelope } = require("../../devserver/src/cipher");
const { loadSettings } = require("../../devserver/src/config");

const MEGABYTE = "x".repeat(1 << 20);

// What the socket login may be answered with.
const LOGIN_ANSWERS = {
  none: () => undefined,
  binary: () => Buffer.from([1, 2, 3, 4]),
  list: (env) => env.wrap([1, 2]),
  "content-list": (env) => env.wrap({ StatusCode: 200, Message: "ok", Content: [1, 2] }),
  "numeric-room": (env) => env.wrap({ StatusCode: 200, Message: "ok", Content: { RoomId: 5 } }),
  garbage: () => ({ Data: "%%% not a cipher text %%%" }),
  good: (env) =>
    env.wrap({
      StatusCode: 200,
      Message: "Login successful",
      Content: { UserId: "42", Name: "Hostile", Gold: 10, Silver: 20, Diamonds: 3, DailyBonus: { Silver: 1 } },
    }),
};

function profile() {
  return {
    UserId: "42",
    Name: "Hostile",
    FirstName: "",
    LastName: "",
    Email: "",
    Gender: 1,
    AvatarIndex: 0,
    ProfileType: 1,
    ProfileImage: "",
    FacebookId: "",
    Gold: 10,
    Silver: 20,
    Diamonds: 3,
    PaytmNumber: "",
    UserLevel: "1",
    IsInvited: 0,
    InviteCode: "HOSTILE",
    IsAd: 0,
    LoginType: 1,
    BootAmountList: "100,500",
  };
}

async function startHostile({ loginAnswers = ["good"], pushes = 0, pushGapMs = 50 } = {}) {
  const settings = loadSettings({ settingsPath: null });
  const env = new Envelope(new Cipher(settings.passphrase, settings.iv), true);
  const state = { logins: [], pushed: 0 };

  const httpServer = http.createServer((req, res) => {
    req.resume();
    req.on("end", () => {
      const route = req.url.startsWith(settings.apiPath) ? req.url.slice(settings.apiPath.length) : "";
      const body =
        route === "Login" || route === "NewSignUp"
          ? { StatusCode: 200, Message: "Login successful", Content: profile() }
          : { StatusCode: 200, Message: "OK", Content: {} };
      const text = env.wrapText(body);
      res.writeHead(200, { "Content-Type": "text/plain; charset=utf-8", "Content-Length": Buffer.byteLength(text) });
      res.end(text);
    });
  });
  const io = new Server(httpServer, { serveClient: false, maxHttpBufferSize: 1e6, cors: { origin: false } });
  const timers = new Set();
  const later = (fn, ms) => {
    const t = setTimeout(() => {
      timers.delete(t);
      fn();
    }, ms);
    timers.add(t);
  };

  function pushTo(socket) {
    for (let i = 0; i < pushes; i++) {
      later(() => {
        if (!socket.connected) return;
        if (i % 2 === 0) {
          socket.emit("ON_UPDATE_PLAYER_CHIPS", env.wrap({ Gold: 11, Silver: 21 + i, Diamonds: 3, Filler: MEGABYTE }));
        } else {
          socket.emit("ON_INVITE_FRIEND", env.wrap({ RoomId: MEGABYTE, RoomType: 0, UserId: "7", PlayerName: "P" }));
        }
        state.pushed += 1;
      }, i * pushGapMs);
    }
    // The last word is a small one, so a test knows every big one is in.
    later(() => {
      if (socket.connected) socket.emit("ON_UPDATE_PLAYER_CHIPS", env.wrap({ Gold: 11, Silver: 4242, Diamonds: 3 }));
    }, pushes * pushGapMs + 100);
  }

  io.on("connection", (socket) => {
    socket.on("error", () => {});
    socket.onAny((event, ...args) => {
      const ack = typeof args[args.length - 1] === "function" ? args.pop() : null;
      if (event !== "PLAYER_LOGIN") {
        if (ack) ack(env.wrap({ StatusCode: 200, Message: "OK", Content: {} }));
        return;
      }
      const kind = loginAnswers[Math.min(state.logins.length, loginAnswers.length - 1)];
      state.logins.push(kind);
      const answer = LOGIN_ANSWERS[kind](env);
      if (ack && answer !== undefined) ack(answer);
      if (kind === "good" && state.pushed === 0) pushTo(socket);
    });
  });

  await new Promise((resolve) => httpServer.listen(0, "127.0.0.1", resolve));
  return {
    port: httpServer.address().port,
    get logins() {
      return state.logins;
    },
    get pushed() {
      return state.pushed;
    },
    close() {
      for (const t of timers) clearTimeout(t);
      io.close();
      return new Promise((resolve) => httpServer.close(() => resolve()));
    },
  };
}

module.exports = { startHostile, LOGIN_ANSWERS };
