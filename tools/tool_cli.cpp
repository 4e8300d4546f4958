#include "tool_cli.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/paths.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"

namespace kesmar::tools {

std::string Lowered(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool ParseArguments(int argc, char** argv, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, Arguments& args, std::string& problem) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      args.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::string name = Lowered(arg);
    if (valueOptions.count(name)) {
      if (i + 1 >= argc) {
        problem = "у параметра " + arg + " нет значения";
        return false;
      }
      args.values[name] = argv[++i];
    } else if (flagOptions.count(name)) {
      args.flags.insert(name);
    } else {
      problem = "неизвестный параметр " + arg;
      return false;
    }
  }
  return true;
}

std::string OutputPath(const std::string& input, const std::string& outDir, const std::string& extension) {
  const std::string base = PathWithoutExtension(input) + extension;
  if (outDir.empty()) return base;
  return Utf8FromPath(PathFromUtf8(outDir) / PathFromUtf8(FileNamePart(base)));
}

bool CheckOutputFolder(const std::string& folder, std::string& reason) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(PathFromUtf8(folder), ec)) return true;
  reason = "папка для результата не найдена";
  return false;
}

void PrintError(const std::string& program, const std::string& file, const std::string& reason) {
  // The image layer's messages break lines; here each break becomes one blank.
  std::string line;
  for (const char c : program + ": " + file + ": " + reason) {
    if (c == '\n' && !line.empty() && line.back() == ' ') continue;
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool ReadInput(const std::string& file, FileBytes& bytes, std::string& reason) {
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(file);
  if (!std::filesystem::exists(path, ec)) {
    reason = "файл не найден";
    return false;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    reason = "это не файл";
    return false;
  }
  auto read = MapWholeFile(file);
  if (!read) {
    reason = "не удаётся прочитать файл";
    return false;
  }
  bytes = std::move(*read);
  return true;
}

bool WriteOutput(const std::string& file, const Output& out, bool overwrite, std::string& reason) {
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(file);
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    if (!overwrite) {
      reason = "файл уже существует (параметр -y разрешает заменить его)";
      return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
      reason = "на месте выходного файла лежит папка";
      return false;
    }
  }
  const Overwrite mode = overwrite ? Overwrite::Replace : Overwrite::Never;
  const WriteOutcome written =
      out.Produce ? WriteFileAtomicallyFrom(file, out.Produce, mode) : WriteFileAtomically(file, out.Bytes, mode);
  if (!written) {
    reason = written.Existed ? "файл уже существует (параметр -y разрешает заменить его)"
                             : "не удаётся записать файл: " + written.Reason;
    return false;
  }
  return true;
}

int ConvertEach(const std::string& program, const Arguments& args, const Converter& convert) {
  const auto folder = args.values.find("-o");
  const std::string outDir = folder == args.values.end() ? "" : folder->second;
  const bool overwrite = args.flags.count("-y") != 0;
  const bool verbose = args.flags.count("-v") != 0;
  if (std::string reason; !CheckOutputFolder(outDir, reason)) {
    PrintError(program, outDir, reason);
    return 1;
  }
  int exitCode = 0;
  for (const std::string& input : args.inputs) {
    Output out;
    std::string extension, reason;
    if (!convert(input, out, extension, reason)) {
      PrintError(program, input, reason);
      exitCode = 1;
      continue;
    }
    const std::string output = OutputPath(input, outDir, extension);
    if (!WriteOutput(output, out, overwrite, reason)) {
      PrintError(program, output, reason);
      exitCode = 1;
      continue;
    }
    if (verbose) std::printf("%s -> %s\n", input.c_str(), output.c_str());
  }
  return exitCode;
}

}  // namespace kesmar::tools
