// The desktop's own programs, asked to do what a phone's system sheets do:
// open an address in the browser (xdg-open) and choose a picture file (the
// desktop's portal on the session bus, else zenity or kdialog where one is
// installed).
//
// Programs are started without a shell, with the address or title as one
// argument each, so no text from a server or a player is ever read as a
// command. Only http and https addresses are opened. Each program runs on a
// thread of its own that waits for it; nothing here blocks the caller.
//
// Tests replace either with Override (the replacement runs on the caller's
// thread at once).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalvora::platform {

class Browser {
 public:
  // The program and its first arguments; the address is added last.
  // Default {"xdg-open"}.
  static void SetCommand(std::vector<std::string> argv);
  static std::vector<std::string> Command();
  // Opens an http or https address; false (with the reason) when the
  // address is no such address or the program cannot be started.
  static bool Open(const std::string& url, std::string* error = nullptr);
  // Tests: receive the addresses instead of a browser; nullptr restores.
  static void Override(std::function<bool(const std::string& url)> opener);
};

class FileChooser {
 public:
  // "portal", "zenity", "kdialog" or "" when there is none (the caller then
  // offers a field for the path).
  static std::string Available();
  // Asks the desktop for a picture file. done(path) runs on the chooser's
  // thread ("" when the person cancelled or no chooser ran).
  static bool ChoosePicture(const std::string& title, std::function<void(std::string)> done);
  // Tests: a chooser of their own; nullptr restores.
  static void Override(
      std::function<bool(const std::string& title, std::function<void(std::string)> done)> chooser);
  // What Available() reports while overridden ("test").
  static bool overridden();
};

// Runs argv[0] (looked up on the PATH) with argv, without a shell, standard
// input from /dev/null. Returns false when it cannot be started. When output
// is given the child's standard output is collected into it (up to 64 KiB)
// and the call waits for the child; otherwise the child is waited for on a
// detached thread and its output discarded.
bool RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
                int* exitCode = nullptr);

// True when a program of that name is on the PATH and executable.
bool OnPath(const std::string& program);

}  // namespace kalvora::platform
