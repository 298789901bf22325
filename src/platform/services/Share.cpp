/*
 * Routes shared text to a clipboard or to a mail program. Both keep replaceable functions in
 * function-local statics: an installed function takes the call, and without one the clipboard uses
 * a string of its own and mail starts a program with the mailto: address as its last argument.
 */
#include "platform/services/Share.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/services/Desktop.h"

namespace kalvora::platform {

namespace {

// While set is installed, own is not written, so removing the functions brings back the text
// stored before them.
struct ClipboardState {
  std::function<bool(const std::string&)> set;
  std::function<std::string()> get;
  std::string own;
};
ClipboardState& Board() {
  static ClipboardState s;
  return s;
}

std::function<bool(const std::string&)>& MailOverride() {
  static std::function<bool(const std::string&)> f;
  return f;
}

// Works byte by byte: "a b&c" becomes "a%20b%26c". The unsigned char matters, since isalnum is
// undefined for negative values and a signed shift would index outside kHex.
std::string Encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

bool Clipboard::SetText(const std::string& text) {
  auto& b = Board();
  if (b.set) return b.set(text);
  b.own = text;
  return true;
}

std::string Clipboard::GetText() {
  auto& b = Board();
  return b.get ? b.get() : b.own;
}

void Clipboard::Install(std::function<bool(const std::string&)> set,
                        std::function<std::string()> get) {
  auto& b = Board();
  b.set = std::move(set);
  b.get = std::move(get);
}

std::string Mail::Address(const std::string& subject, const std::string& body) {
  return "mailto:?subject=" + Encode(subject) + "&body=" + Encode(body);
}

bool Mail::Compose(const std::string& subject, const std::string& body, std::string* error) {
  const std::string address = Address(subject, body);
  // Checked before the command is built, so an override starts no program.
  if (MailOverride()) return MailOverride()(address);
  std::vector<std::string> argv = Browser::Command();
  argv.push_back(address);
  if (RunProgram(argv)) return true;
  if (error) *error = "cannot start " + argv.front();
  return false;
}

void Mail::Override(std::function<bool(const std::string& address)> opener) {
  MailOverride() = std::move(opener);
}

}  // namespace kalvora::platform
