// The loopback end of a desktop sign-in: a tiny HTTP server on 127.0.0.1 that
// waits for the one redirect the browser brings back from the provider
// (http://127.0.0.1:PORT/callback?code=...&state=...), or the form the
// provider posts there (Apple's form_post).
//
//   LoopbackRedirect lb;
//   if (!lb.Start(engine, "/callback", state, [](LoopbackRedirect::Result r) {...})) fail();
//   ... lb.redirectUri() goes into the authorization address ...
//
// What it accepts, and why:
//   - Only 127.0.0.1, on a port the system picks, so nothing off this machine
//     can reach it.
//   - Only requests whose Host header names that address and port: a web page
//     that tricks the browser into another host name (DNS rebinding) is
//     turned away.
//   - Only the expected path and the expected state (compared in constant
//     time). Anything else is answered 400 or 404 and the listener goes on
//     waiting for the real redirect; a stray request cannot end the sign-in.
//   - One redirect: after the first one with the right state, the listener
//     closes. Stop() (or the destructor) closes it early, for a time-out.
//   - Requests are small (8 KiB of header, 16 KiB of form) and each
//     connection has 10 seconds to send its request.
//
// The listener runs on a thread of its own (blocking in Asio, never polling);
// the result is handed to the main thread with Engine::Post, at most once,
// and never after Stop().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kalvora::engine {
class Engine;
}

namespace kalvora {

class LoopbackRedirect {
 public:
  struct Result {
    // The redirect's parameters (query or form), state included.
    std::map<std::string, std::string> params;
  };

  LoopbackRedirect();
  ~LoopbackRedirect();
  LoopbackRedirect(const LoopbackRedirect&) = delete;
  LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

  // Listens for path with this state; done runs on the main thread. False
  // (with the reason) when no port could be opened.
  bool Start(engine::Engine& engine, std::string path, std::string expectedState,
             std::function<void(Result)> done, std::string* error = nullptr);
  // Closes the listener; done will not run. Main thread; joins the thread.
  void Stop();
  bool listening() const;
  int port() const { return port_; }
  // http://127.0.0.1:PORT + path
  std::string redirectUri() const;

  // The answer page the browser shows; the caller sets it before Start.
  std::string successPage = "Signed in. You can close this window and go back to Kalvora.";
  std::string cancelPage = "Sign-in cancelled. You can close this window and go back to Kalvora.";

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  int port_ = 0;
  std::string path_;
};

// Query or form text ("a=1&b=x%20y") into its fields; "+" is a blank.
std::map<std::string, std::string> ParseFormText(const std::string& text);

}  // namespace kalvora
