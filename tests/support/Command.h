// Running a shell command and reading what it printed. The commands are the
// tests' own (paths and arguments they wrote), quoted with ShellQuote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvora::testing {

struct CommandRun {
  int status = -1;     // the exit status; -1 when it did not run or did not exit
  std::string output;  // its standard output
};
CommandRun RunCommand(const std::string& command);

// text in single quotes for the shell, quotes inside it kept.
std::string ShellQuote(std::string_view text);

// The lines of text without their newlines; a last line without one counts.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace kalvora::testing
