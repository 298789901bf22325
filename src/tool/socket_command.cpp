// kalvora-tool socket: a socket.io probe.
//
//   kalvora-tool socket --url URL [--emit EVENT JSON]... [--ack] [--listen SECONDS]
//                       [--envelope on|off] [--ca FILE]
//
// Connects, emits the events in order once the link is up (asking for an
// acknowledgement of each with --ack), and prints one JSON line per
// happening, flushed at once:
//   {"connect": SID}  {"disconnect": true}  {"ack": EVENT, "data": [...]}
//   {"event": NAME, "data": ...}  {"rtt_ms": N}  {"error": "..."}
// Without --listen it closes once every acknowledgement has come (or at once
// after the emits), and gives up on the first failure before a connection.
// With --listen it stays for that many seconds after the emits and keeps
// reconnecting. With --envelope on, bodies go out in the `Data` envelope of
// the shared settings' cipher and incoming objects are opened with it.
// --ca names a PEM file of extra authorities to trust (test servers).
//
// Exit status: 0 done, 1 the link or an acknowledgement failed, 2 bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"
#include "protocol/SecureEncryptor.h"
#include "protocol/socketio/SocketIOClient.h"
#include "tool/commands.h"

namespace kalvora::tool {

namespace {

using protocol::Json;
using protocol::socketio::ClientOptions;
using protocol::socketio::Happening;
using protocol::socketio::HappeningKind;
using protocol::socketio::SocketIOClient;
using Clock = std::chrono::steady_clock;

// Without --listen, the longest the probe waits for the link and the replies.
constexpr auto kProbeTimeout = std::chrono::seconds(15);

void Usage() {
  std::fprintf(stderr,
               "usage: kalvora-tool socket --url URL [--emit EVENT JSON]... [--ack]\n"
               "                           [--listen SECONDS] [--envelope on|off] [--ca FILE]\n");
}

std::mutex outMutex;

void Print(const Json& line) {
  std::string text = protocol::DumpJson(line);
  std::lock_guard lock(outMutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Json Line(const char* key, Json value) {
  Json line = Json::object();
  line[key] = std::move(value);
  return line;
}

struct Emission {
  std::string event;
  Json body;
};

struct Args {
  std::string url;
  std::vector<Emission> emits;
  bool ack = false;
  double listen = -1;  // seconds; negative without --listen
  bool envelope = false;
  std::string ca;
};

std::optional<Args> Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--url") {
      const char* v = value();
      if (!v) return std::nullopt;
      a.url = v;
    } else if (arg == "--emit") {
      if (i + 2 >= argc) return std::nullopt;
      std::string event = argv[++i];
      auto body = protocol::ParseJson(argv[++i]);
      if (!body) {
        std::fprintf(stderr, "kalvora-tool socket: the body of %s is not JSON\n", event.c_str());
        return std::nullopt;
      }
      a.emits.push_back({std::move(event), std::move(*body)});
    } else if (arg == "--ack") {
      a.ack = true;
    } else if (arg == "--listen") {
      const char* v = value();
      if (!v) return std::nullopt;
      char* end = nullptr;
      a.listen = std::strtod(v, &end);
      if (end == v || *end != '\0' || a.listen < 0) return std::nullopt;
    } else if (arg == "--envelope") {
      const char* v = value();
      if (!v) return std::nullopt;
      std::string_view mode = v;
      if (mode != "on" && mode != "off") return std::nullopt;
      a.envelope = mode == "on";
    } else if (arg == "--ca") {
      const char* v = value();
      if (!v) return std::nullopt;
      a.ca = v;
    } else {
      std::fprintf(stderr, "kalvora-tool socket: unknown argument %s\n", argv[i]);
      return std::nullopt;
    }
  }
  if (a.url.empty()) return std::nullopt;
  return a;
}

}  // namespace

int RunSocket(int argc, char** argv) {
  auto args = Parse(argc, argv);
  if (!args) {
    Usage();
    return 2;
  }

  std::optional<protocol::SecureEncryptor> cipher;
  if (args->envelope) {
    cipher = protocol::SecureEncryptor::FromSettings();
    if (!cipher) {
      Print(Line("error", "the shared settings for the envelope could not be read"));
      return 2;
    }
    for (const auto& e : args->emits) {
      if (!e.body.is_object()) {
        std::fprintf(stderr, "kalvora-tool socket: an enveloped body is a JSON object\n");
        return 2;
      }
    }
  }
  auto open = [&](const Json& value) -> Json {
    return cipher && value.is_object() ? cipher->DecryptResponceJson(value) : value;
  };

  ClientOptions options;
  options.url = args->url;
  options.caFile = args->ca;
  options.reportRtt = true;
  // A probe wants to see the round trip now and then, not every 25 s.
  options.pingInterval = std::chrono::seconds(5);
  options.logPrefix = "Socket";

  std::mutex stateMutex;
  bool failedBeforeConnect = false;
  bool everConnected = false;
  const bool listening = args->listen >= 0;
  SocketIOClient client(options, {}, [&](const std::string& reason) {
    std::lock_guard lock(stateMutex);
    // A probe that gives up reports the one failure, not the retries made
    // before it noticed.
    if (!listening && failedBeforeConnect) return;
    Print(Line("error", reason));
    if (!everConnected) failedBeforeConnect = true;
  });
  client.Connect();

  const auto start = Clock::now();
  std::optional<Clock::time_point> listenUntil;
  bool emitted = false;
  std::map<SocketIOClient::Ticket, std::string> awaiting;
  bool ackFailed = false;
  std::vector<Happening> batch;

  for (;;) {
    batch.clear();
    client.PollFor(batch, std::chrono::milliseconds(50));
    for (auto& h : batch) {
      switch (h.kind) {
        case HappeningKind::Connected: {
          {
            std::lock_guard lock(stateMutex);
            everConnected = true;
          }
          Print(Line("connect", h.name));
          if (emitted) break;
          emitted = true;
          for (const auto& e : args->emits) {
            Json body = cipher ? cipher->EncryptSendJson(e.body) : e.body;
            if (args->ack) {
              auto ticket = client.EmitWithAck(e.event, body);
              if (ticket) {
                awaiting[*ticket] = e.event;
              } else {
                Print(Line("error", "emit of " + e.event + " refused"));
                ackFailed = true;
              }
            } else if (!client.Emit(e.event, body)) {
              Print(Line("error", "emit of " + e.event + " refused"));
              ackFailed = true;
            }
          }
          if (listening) {
            listenUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(args->listen));
          }
          break;
        }
        case HappeningKind::Disconnected:
          Print(Line("disconnect", true));
          break;
        case HappeningKind::Event: {
          Json line = Json::object();
          line["event"] = h.name;
          line["data"] = h.args.empty() ? Json() : open(h.args.front());
          Print(line);
          break;
        }
        case HappeningKind::Ack: {
          auto it = awaiting.find(h.ticket);
          if (it == awaiting.end()) break;
          Json data = Json::array();
          for (const auto& v : h.args) data.push_back(open(v));
          Json line = Json::object();
          line["ack"] = it->second;
          line["data"] = std::move(data);
          Print(line);
          awaiting.erase(it);
          break;
        }
        case HappeningKind::Rtt: {
          // Microsecond resolution is all a loopback round trip needs.
          Print(Line("rtt_ms", static_cast<double>(static_cast<long long>(h.rttMs * 1000)) / 1000));
          break;
        }
      }
    }

    const auto now = Clock::now();
    if (listening) {
      if (listenUntil && now >= *listenUntil) break;
      // Never connected at all: stop after the listening time anyway.
      if (!listenUntil &&
          now - start >= std::chrono::duration<double>(args->listen) + kProbeTimeout) {
        Print(Line("error", "no connection"));
        return 1;
      }
      continue;
    }
    {
      std::lock_guard lock(stateMutex);
      if (failedBeforeConnect) return 1;
    }
    if (emitted && awaiting.empty()) break;
    if (now - start >= kProbeTimeout) {
      Print(Line("error",
                 emitted ? "timed out waiting for acknowledgements" : "timed out connecting"));
      return 1;
    }
  }

  const bool wasConnected = client.IsConnected();
  client.Close();
  if (wasConnected) {
    // The disconnect line comes from the close just made.
    for (auto deadline = Clock::now() + std::chrono::seconds(1); Clock::now() < deadline;) {
      batch.clear();
      client.PollFor(batch, std::chrono::milliseconds(50));
      bool done = false;
      for (auto& h : batch)
        if (h.kind == HappeningKind::Disconnected) {
          Print(Line("disconnect", true));
          done = true;
        }
      if (done) break;
    }
  }
  return ackFailed ? 1 : 0;
}

}  // namespace kalvora::tool
