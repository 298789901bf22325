// What the desktop does where a phone shows its share sheet: the text goes
// to the clipboard, and "share by e-mail" opens the mail program on a
// mailto: address (xdg-open, without a shell, the address one argument).
//
// The clipboard is the window's (SDL) when a window runs; a headless run
// keeps a clipboard of its own, so what was shared can still be read back.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace kalvora::platform {

class Clipboard {
 public:
  static bool SetText(const std::string& text);
  static std::string GetText();
  // The window's clipboard; nullptr functions restore the run's own.
  static void Install(std::function<bool(const std::string&)> set,
                      std::function<std::string()> get);
};

class Mail {
 public:
  // "mailto:?subject=...&body=..." with both percent-encoded.
  static std::string Address(const std::string& subject, const std::string& body);
  // Opens the mail program on the address; false (with the reason) when the
  // program cannot be started.
  static bool Compose(const std::string& subject, const std::string& body,
                      std::string* error = nullptr);
  // Tests: receive the addresses instead; nullptr restores.
  static void Override(std::function<bool(const std::string& address)> opener);
};

}  // namespace kalvora::platform
