// The editor's command line: kesmar [FILE] | --help | --version.
#pragma once

#include <string>
#include <vector>

namespace kesmar {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action What = Action::Run;
  std::string File;     // the texture to open at start; empty for none
  std::string Problem;  // what is wrong with the line, for Error
};

// Reads the arguments after the program's name; "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, ending in a line break.
std::string HelpText();
// The text of --version, ending in a line break.
std::string VersionText();

// Exit code of a wrong command line.
inline constexpr int kExitUsage = 2;

}  // namespace kesmar
