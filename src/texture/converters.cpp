// Running the converter programs: started hidden, waited for without spinning, their output
// checked once they have ended.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "texture/texture.h"
#include "texture/texture_parts.h"

namespace kesmar {

using std::chrono::milliseconds;
using namespace texture_parts;

namespace {

constexpr milliseconds kSlice{50};

// The last line that is not blank of the text file `path` (at most its last 4 KB), or "".
std::string LastLine(const std::string& path) {
  const auto size = FileSize(path).value_or(0);
  FileReader file(path);
  if (!file.IsOpen() || size == 0) return {};
  const std::uint64_t from = size > 4096 ? size - 4096 : 0;
  if (!file.Seek(from)) return {};
  std::string text(static_cast<std::size_t>(size - from), '\0');
  text.resize(file.Read(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const auto start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace

namespace texture_parts {

bool TexconvReady(const ConverterSetup& setup) {
  // d3dref9.dll matters only when texconv.exe is there.
  return IsFile(setup.ToolDir + kTexconv) && IsFile(setup.ToolDir + kD3dRef);
}

std::string Invalid(const char* tool, const std::string& why) {
  return std::string("Конвертер ") + tool + " записал негодный файл: " + why + ".";
}

// Reads a converter's output of exactly `expected` bytes, its length taken from the opened file,
// so that a file far too long is never read; only the first `keep` bytes are read.
ConverterResult ReadOutput(const char* tool, const std::string& path, std::size_t expected, FileBytes& bytes,
                           std::size_t keep) {
  FileReader file(path);
  const std::string unreadable = std::string("Не удаётся прочитать результат конвертера ") + tool + ".";
  if (!file.IsOpen()) return Failed(unreadable);
  const auto truncated = [&](std::uint64_t size) {
    return Failed(Invalid(tool, "он обрезан (" + std::to_string(size) + " байт из " + std::to_string(expected) + ")"));
  };
  if (file.Size() < expected) return truncated(file.Size());
  if (file.Size() > expected) return Failed(Invalid(tool, "после данных лишние байты"));
  const std::size_t wanted = std::min(keep, expected);
  FileBytes read;
  read.Data = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(wanted, 1));
  read.Size = file.Read(read.Data.get(), wanted);
  if (read.Size < wanted) return truncated(read.Size);
  bytes = std::move(read);
  return {true, {}};
}

}  // namespace texture_parts

ConverterResult WaitForOutput(ChildProcess& converter, const std::string& name, const std::string& output,
                              const ConverterSetup& setup) {
  // Blocks in the system's wait, a slice at a time, so a window can repaint and cancel.
  const auto start = std::chrono::steady_clock::now();
  bool ended = false;
  bool cancelled = false;
  for (;;) {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed >= setup.Timeout) break;
    if (converter.WaitForEnd(std::min(kSlice, setup.Timeout - elapsed))) {
      ended = true;
      break;
    }
    if (setup.Observer != nullptr &&
        setup.Observer->OnWaiting(std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start))) {
      cancelled = true;
      break;
    }
  }
  converter.Kill();
  if (setup.Observer != nullptr) setup.Observer->OnFinished();
  // Tested once, after the end: a file still being written never counts, nor the leftovers
  // of a converter that crashed, failed or was ended.
  const std::string who = "Конвертер " + name;
  if (cancelled) return {false, {}, true};  // the user asked for it: nothing to explain
  if (!ended) {
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(setup.Timeout).count();
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return Failed(who + " не закончил работу за " + text + " с и был остановлен.");
  }
  if (!converter.ExitedNormally()) {
#ifdef _WIN32
    // The loader's own codes for a library it could not find or load: the program never ran.
    const auto code = static_cast<std::uint32_t>(converter.ExitCode());
    if (code == 0xC0000135u || code == 0xC0000139u || code == 0xC000007Bu)
      return Failed(who + " не запустился: не найдена или не загружается нужная ему библиотека (DLL).");
#endif
    return Failed(who + " аварийно завершился.");
  }
  if (converter.ExitCode() != 0)
    return Failed(who + " завершился с кодом " + std::to_string(converter.ExitCode()) + ".");
  if (!IsFile(output)) return Failed(who + " ничего не записал.");
  return {true, {}};
}

ConverterResult RunConverter(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const std::string& output, const ConverterSetup& setup) {
  ChildProcess converter;
  const std::string name = FileNamePart(program);
  // What it says on standard error is kept in the work folder, for the reason of a failure.
  const std::string errors = workDir.empty() ? std::string() : workDir + "converter-errors.txt";
  if (!converter.Start(program, args, workDir, errors))
    return Failed("Не удаётся запустить конвертер " + program + ".");
  ConverterResult result = WaitForOutput(converter, name, output, setup);
  if (!result && !result.Cancelled && !errors.empty()) {
    const std::string last = LastLine(errors);
    if (!last.empty()) result.Reason += "\nЕго последнее сообщение: " + last;
    RemoveFile(errors);
  }
  return result;
}

}  // namespace kesmar
