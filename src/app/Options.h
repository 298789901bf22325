// The command line of the kalvora program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalvora::app {

struct Options {
  bool headless = false;   // no window, no sound device
  std::string screenshot;  // write one frame as a PNG, then stop
  double after = 0;        // seconds to run first (0: stop at once with a screenshot, else never)
  bool afterGiven = false;
  std::string scene;         // the first scene ("" : the start-up scene)
  std::string dataDir;       // the persistent data folder ("" : the default)
  double fps = 0;            // frames a second while something moves (0: the display's rate)
  std::string login;         // sign in as this account id (bots, load runs, tests)
  std::string autoplay;      // the local player's turns played by this policy ("" : by a person)
  double autoplayThink = 0;  // seconds before each of its presses (0: its default)
  bool control = false;      // commands from standard input (app/Control.h)
  bool narrate = false;      // the game read aloud (as the stored setting does)
  std::string micFile;       // the microphone hears this WAV recording ("" : the capture device)
  std::string audioOut;      // headless: the sound goes to this raw float file (SDL's disk driver)
  std::string voiceDump;     // each table seat's played voice to a file in this folder ("" : none)
  bool help = false;
  // `kalvora open [URL]`: hand URL (a kalvora:// address or an invitation
  // link) to the running instance of this data folder, or start with it.
  bool open = false;
  std::string openLink;
};

// Longest link `open` takes.
inline constexpr std::size_t kMaxOpenLinkBytes = 4096;

// Reads the arguments (argv[0] is the program). False with a one-line reason
// for anything it does not understand.
bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error);

const char* UsageText();

}  // namespace kalvora::app
