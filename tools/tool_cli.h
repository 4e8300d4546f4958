// What texconv.exe and MMPS.exe share: option parsing, output names, one-line errors and
// writing an output whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace kesmar::tools {

// The command line split up; option names are lower-cased, values kept as typed.
struct Arguments {
  std::map<std::string, std::string> values;  // options that take a value
  std::set<std::string> flags;                // options without one
  std::vector<std::string> inputs;
};

// Splits argv[1..]; `valueOptions` and `flagOptions` are lower-case names with their "-".
// Names are matched without regard to case; "--" ends the options. False with the problem.
bool ParseArguments(int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, Arguments& args, std::string& problem);

// Lower-case ASCII copy of `text`.
std::string Lowered(std::string_view text);

// PathWithoutExtension(input) + extension, moved into `outDir` when it is not empty.
std::string OutputPath(const std::string& input, const std::string& outDir, const std::string& extension);

// True when `folder` is empty (beside the input) or an existing folder; else the reason.
bool CheckOutputFolder(const std::string& folder, std::string& reason);

// Prints "<program>: <file>: <reason>" as one line on standard error.
void PrintError(const std::string& program, const std::string& file, const std::string& reason);

// Reads a whole input file; false with the reason when it is missing or unreadable.
bool ReadInput(const std::string& file, FileBytes& bytes, std::string& reason);

// Writes `bytes` under a temporary name and renames it to `file`, so that `file` never
// exists half-written; refuses an existing `file` unless `overwrite`. False with the reason.
// A converter's result: its bytes, or a producer that makes them while they are written.
struct Output {
  std::vector<std::uint8_t> Bytes;
  Producer Produce;  // when set, used instead of Bytes
};

bool WriteOutput(const std::string& file, const Output& out, bool overwrite, std::string& reason);

// Converts the bytes of one input into `out` and names the output's extension, or gives the reason.
using Converter =
    std::function<bool(const std::string& input, Output& out, std::string& extension, std::string& reason)>;

// Converts every input of `args` and writes each result beside it, or into the folder of
// "-o"; "-y" replaces an existing output, "-v" names each one written. Every failure is one
// line on standard error. Returns the exit code: 0 when every input was written, else 1.
int ConvertEach(const std::string& program, const Arguments& args, const Converter& convert);

}  // namespace kesmar::tools
