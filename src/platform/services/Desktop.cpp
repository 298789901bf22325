/*
 * Starts desktop programs without a shell and builds the browser launch and the picture chooser on
 * top of that. Both entry points copy their settings out under one mutex, release it, and then
 * either call the test replacement or go on to the real program. The browser is started and left
 * to run, while a chooser program is run with its output collected, on a detached thread, because
 * its printed path is the answer. PATH lookups decide which chooser is used, after the portal has
 * been tried.
 */
#include "platform/services/Desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/services/Http.h"
#include "platform/services/Log.h"
#include "platform/services/Portal.h"

extern char** environ;

namespace kalvora::platform {

namespace {

// Guards the three settings below. It is not recursive, so no function that locks it may be called
// while it is held.
std::mutex g_mutex;
std::vector<std::string> g_browser{"xdg-open"};
std::function<bool(const std::string&)> g_browserOverride;
std::function<bool(const std::string&, std::function<void(std::string)>)> g_chooserOverride;

// Caps what is kept of a child's output, not what is read from it.
constexpr std::size_t kMaxOutput = 64 * 1024;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

bool OnPath(const std::string& program) {
  // An empty name would otherwise test the directories themselves, which usually count as
  // executable.
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is <= so that the last entry is handled like the others. With "/usr/bin:/bin" (13
  // characters) start goes 0, 9, 14: the second pass finds no colon, takes end as 13 and tests
  // "/bin", and 14 ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool RunProgram(const std::vector<std::string>& argv, std::string* output, int* exitCode) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which must stay unchanged until the spawn call has
  // returned. The null added after them ends the list, as exec requires.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps both original pipe ends out of the started program. The copy made onto
  // descriptor 1 does not inherit the flag, so standard output stays open there.
  if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end before reading, or the read loop would never see the end
  // of the output.
  if (output) ::close(pipeFds[1]);
  if (rc != 0) {
    if (output) ::close(pipeFds[0]);
    return false;
  }
  if (!output) {
    // Nobody waits for a browser; a thread reaps it so it leaves no zombie.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  char buf[4096];
  // Reads until the child's side closes, even once the cap is reached: a child writing to a full
  // pipe that nobody drains would block, and the wait below would never finish. Text already in
  // output counts towards the cap.
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output->size() < kMaxOutput)
      output->append(
          buf, std::min<std::size_t>(static_cast<std::size_t>(n), kMaxOutput - output->size()));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and is reported as -1. The return value only says
  // that the program was started and waited for, so callers judge success by exitCode.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// -------------------------------------------------------------- browser ---

void Browser::SetCommand(std::vector<std::string> argv) {
  std::lock_guard lock(g_mutex);
  // An empty command is ignored and the previous one kept, so Open can rely on argv[0] being
  // there.
  if (!argv.empty() && !argv[0].empty()) g_browser = std::move(argv);
}

std::vector<std::string> Browser::Command() {
  std::lock_guard lock(g_mutex);
  return g_browser;
}

void Browser::Override(std::function<bool(const std::string&)> opener) {
  std::lock_guard lock(g_mutex);
  g_browserOverride = std::move(opener);
}

bool Browser::Open(const std::string& url, std::string* error) {
  // Only a real web address: never a file, another scheme or an option.
  auto normal = AbsoluteHttpUrl(url);
  if (!normal) {
    if (error) *error = "not an http or https address";
    return false;
  }
  // Copies are taken so that the lock is free while the opener or the program start runs; an
  // opener may itself call Override or SetCommand without deadlock.
  std::function<bool(const std::string&)> opener;
  std::vector<std::string> argv;
  {
    std::lock_guard lock(g_mutex);
    opener = g_browserOverride;
    argv = g_browser;
  }
  if (opener) return opener(*normal);
  // The normalised address goes on the command line, not the caller's text.
  argv.push_back(*normal);
  if (!RunProgram(argv)) {
    if (error) *error = "cannot start " + argv[0];
    Log("Desktop", "cannot start the browser " + argv[0]);
    return false;
  }
  return true;
}

// --------------------------------------------------------- file chooser ---

void FileChooser::Override(
    std::function<bool(const std::string&, std::function<void(std::string)>)> chooser) {
  std::lock_guard lock(g_mutex);
  g_chooserOverride = std::move(chooser);
}

bool FileChooser::overridden() {
  std::lock_guard lock(g_mutex);
  return static_cast<bool>(g_chooserOverride);
}

std::string FileChooser::Available() {
  // The override comes first, so tests never touch the session bus or the PATH.
  if (overridden()) return "test";
  if (PortalAvailable()) return "portal";
  if (OnPath("zenity")) return "zenity";
  if (OnPath("kdialog")) return "kdialog";
  return "";
}

bool FileChooser::ChoosePicture(const std::string& title, std::function<void(std::string)> done) {
  std::function<bool(const std::string&, std::function<void(std::string)>)> chooser;
  {
    std::lock_guard lock(g_mutex);
    chooser = g_chooserOverride;
  }
  if (chooser) return chooser(title, std::move(done));
  const std::string which = Available();
  // On this path done is not called at all; the false return is the only answer.
  if (which.empty()) return false;
  std::thread([which, title, done = std::move(done)] {
    if (which == "portal") {
      std::string path;
      if (PortalChoosePicture(title, path)) return done(path);
    }
    // No portal after all (it went away): a chooser program, if any.
    std::vector<std::string> argv;
    // Looks again rather than trusting the earlier choice, which may have been the portal. If
    // neither program is found, argv stays empty and done receives an empty path.
    if (OnPath("zenity")) {
      argv = {"zenity", "--file-selection", "--title=" + title,
              "--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"};
    } else if (OnPath("kdialog")) {
      const char* home = std::getenv("HOME");
      argv = {"kdialog",           "--title",         title,
              "--getopenfilename", home ? home : "/", "*.png *.jpg *.jpeg|Pictures"};
    }
    std::string out;
    int code = -1;
    const bool ran = !argv.empty() && RunProgram(argv, &out, &code);
    // A cancelled dialog exits with a nonzero code and so gives an empty path. On success the line
    // end printed after the path is removed, since it is no part of the file name.
    done(ran && code == 0 ? Trimmed(out) : std::string());
  }).detach();
  return true;
}

}  // namespace kalvora::platform
