/*
 * Turns the argument list into an Options, stopping with a one-line reason at the first argument
 * it cannot take. ParseOptions deals with the leading "open" form, then walks the remaining
 * arguments, fetching values through one local helper and checking each in its own branch. Numbers
 * are written to the result before their range is tested, so after a failure the result may be
 * partly filled and must not be used.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace kalvora::app {

namespace {

// The whole text has to be a number: "10s" fails because reading stops before the end. from_chars
// ignores the locale and also accepts "inf" and "nan", which the isfinite test refuses.
bool ReadNumber(std::string_view text, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

}  // namespace

const char* UsageText() {
  return "usage: kalvora open [URL] [options]   hand URL to the running program, or start with it\n"
         "       kalvora [--scene NAME] [--data-dir DIR] [--fps N] [--login ID] [--control]\n"
         "               [--autoplay POLICY [--autoplay-think SECONDS]] [--narrate]\n"
         "               [--mic-file WAV] [--voice-dump DIR] [--headless [--audio-out FILE]]\n"
         "               [--screenshot FILE] [--after SECONDS]\n"
         "  --scene NAME       the first scene (Practice is the hand-rules bench)\n"
         "  --data-dir DIR     where settings and logs are kept\n"
         "  --fps N            frames a second while something moves (default: the display's)\n"
         "  --login ID         sign in as this account (as if it were stored), with\n"
         "                     the account token in $KALVORA_ACCOUNT_TOKEN\n"
         "  --control          take commands from standard input (click, type, text, image,\n"
         "                     key, selected, scene)\n"
         "  --autoplay POLICY  play the local player's turns: cautious or random-legal\n"
         "  --narrate          read the game aloud: the selected control, the turns, the\n"
         "                     moves, the pot and the results (Q silences, H says your cards)\n"
         "  --autoplay-think SECONDS  how long the policy waits before each press\n"
         "                     (default 1.5; quicker for tests and load runs)\n"
         "  --mic-file WAV     the microphone hears this recording, from the start\n"
         "                     each time it starts (voice chat without a microphone)\n"
         "  --voice-dump DIR   what each table seat plays of the voice chat, to\n"
         "                     DIR/<seat>-<player>.f32 (32-bit float, mono, 8 kHz)\n"
         "  --headless         no window and no sound\n"
         "  --audio-out FILE   headless: the sound goes to FILE instead (32-bit float,\n"
         "                     stereo, at the rate in the log)\n"
         "  --screenshot FILE  write the screen as a PNG after --after seconds and stop\n"
         "                     (headless: on a simulated clock, at 1920 x 1080)\n"
         "  --after SECONDS    how long to run (with --headless alone: then stop)\n";
}

bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
  // Clears what an earlier call left, so options not given keep their defaults.
  out = Options{};
  int first = 1;
  // "open" counts only as the first argument; anywhere later it is an unknown argument.
  if (argc > 1 && argv[1] && std::string_view(argv[1]) == "open") {
    out.open = true;
    first = 2;
    // A word starting with "--" is an option, not the link, so "open --headless" sets open and
    // leaves the link empty.
    if (argc > 2 && argv[2] && std::string_view(argv[2]).rfind("--", 0) != 0) {
      const std::string_view link = argv[2];
      first = 3;
      // The limit itself still passes: 4096 bytes are taken, 4097 are refused.
      if (link.size() > kMaxOpenLinkBytes) {
        error = "open: the link is longer than " + std::to_string(kMaxOpenLinkBytes) + " bytes";
        return false;
      }
      // Unsigned, because bytes of 0x80 and above could be negative as plain char and would then
      // count as control characters.
      for (unsigned char c : link)
        if (c < 0x20 || c == 0x7f) {
          error = "open: the link holds control characters";
          return false;
        }
      out.openLink = std::string(link);
    }
  }
  for (int i = first; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    std::string_view value;
    bool inlineValue = false;
    // Splits at the first "=" only, so "--audio-out=a=b" yields the value "a=b". "--fps=" counts
    // as having a value, an empty one, which the option's own check then refuses.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    auto take = [&](std::string_view& v) {
      if (inlineValue) {
        v = value;
        return true;
      }
      if (i + 1 >= argc || !argv[i + 1]) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // Moves the loop's index past the value. The next argument is taken as it stands, even if it
      // starts with "--".
      v = argv[++i];
      return true;
    };
    std::string_view v;
    // Options without a value match only when none is attached, so "--narrate=yes" drops through
    // to the unknown-argument error.
    if (arg == "--autoplay") {
      if (!take(v)) return false;
      // RunApplication silently skips a policy that Autoplay::Parse does not return, so a wrong
      // name is reported here. A new policy has to be added to this test too.
      if (v != "cautious" && v != "random-legal") {
        error = "--autoplay takes cautious or random-legal";
        return false;
      }
      out.autoplay = std::string(v);
    } else if (arg == "--narrate" && !inlineValue) {
      out.narrate = true;
    } else if (arg == "--autoplay-think") {
      if (!take(v)) return false;
      if (!ReadNumber(v, out.autoplayThink) || out.autoplayThink < 0.05 || out.autoplayThink > 30) {
        error = "--autoplay-think needs seconds from 0.05 to 30, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (arg == "--control" && !inlineValue) {
      out.control = true;
    } else if (arg == "--headless" && !inlineValue) {
      out.headless = true;
    } else if ((arg == "--help" || arg == "-h") && !inlineValue) {
      // Parsing goes on after this, so a bad argument later in the line still makes the call fail.
      out.help = true;
    } else if (arg == "--screenshot") {
      if (!take(v)) return false;
      if (v.empty()) {
        error = "--screenshot needs a file name";
        return false;
      }
      out.screenshot = std::string(v);
    } else if (arg == "--after") {
      if (!take(v)) return false;
      if (!ReadNumber(v, out.after) || out.after < 0 || out.after > 86400) {
        error = "--after needs a number of seconds, not \"" + std::string(v) + "\"";
        return false;
      }
      // Tells "--after 0" from no --after at all: RunHeadless stops after 0.001 seconds for the
      // first and sets no stop time for the second.
      out.afterGiven = true;
    } else if (arg == "--scene") {
      if (!take(v)) return false;
      // Refusing slashes, backslashes and dots keeps the value a bare name: "../Table" and
      // "Table.json" both fail.
      if (v.empty() || v.find_first_of("/\\.") != std::string_view::npos) {
        error = "--scene needs a scene name, not \"" + std::string(v) + "\"";
        return false;
      }
      out.scene = std::string(v);
    } else if (arg == "--data-dir") {
      if (!take(v)) return false;
      if (v.empty()) {
        error = "--data-dir needs a folder";
        return false;
      }
      out.dataDir = std::string(v);
    } else if (arg == "--fps") {
      if (!take(v)) return false;
      // Zero cannot be asked for, since a stored 0 means that no rate was given.
      if (!ReadNumber(v, out.fps) || out.fps < 1 || out.fps > 1000) {
        error = "--fps needs a number from 1 to 1000, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (arg == "--mic-file" || arg == "--audio-out") {
      if (!take(v)) return false;
      if (v.empty()) {
        error = std::string(arg) + " needs a file";
        return false;
      }
      (arg == "--mic-file" ? out.micFile : out.audioOut) = std::string(v);
    } else if (arg == "--voice-dump") {
      if (!take(v)) return false;
      if (v.empty()) {
        error = "--voice-dump needs a folder";
        return false;
      }
      out.voiceDump = std::string(v);
    } else if (arg == "--login") {
      if (!take(v)) return false;
      // One to 40 ASCII letters, digits, "_" or "-"; spaces and accented letters are refused.
      if (v.empty() || v.size() > 40 ||
          v.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-") !=
              std::string_view::npos) {
        error = "--login needs an account id, not \"" + std::string(v) + "\"";
        return false;
      }
      out.login = std::string(v);
    } else {
      // Quotes argv[i] because arg has already lost any "=value" part; no value was taken on this
      // path, so i still points at the argument itself.
      error = "unknown argument \"" + std::string(argv[i] ? argv[i] : "") + "\"";
      return false;
    }
  }
  // Options may come in any order, and when one is repeated the last value stands.
  return true;
}

}  // namespace kalvora::app
