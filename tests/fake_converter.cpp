// A stand-in for a converter or a paint program in tests: copied under the program's name,
// it reads what to do from "<its own file name>.fake" beside it (lines "key=value"), or from
// the KESMAR_FAKE variable (keys separated by ";") when there is no such file.
//   mode     copy | payload | garbage | half | huge | error-after-write | write-and-stay |
//            hang | hang-ignore-term | exit-without | exit | crash | payload-marred | real
//            (payload-marred: the payload with "XX" for its first two bytes; real: runs the real
//            converter of its own name from the folder "real", with the same arguments)
//   payload  file whose bytes the writing modes deliver (copy delivers the input instead)
//   code     exit code of "exit" and "error-after-write" (default 3, "exit" 0)
//   size     bytes of zeros "huge" writes
//   child    plain | setsid: starts a child that hangs (setsid: in a session of its own; on
//            Windows out of the job if it may, else detached in a process group of its own)
//   log      file to which "@argv[0]" and each argument, one a line, are added (replaced whole)
//   pids     file to which this process and its child are added, one a line as
//            "<id>:<start>" (tests/process_support.h), so that a reused id is told apart
//   cwd      file that receives the working folder
//   sizes    file to which the size in bytes of its last argument (the input) is added, one a line
//   out      output file, instead of the input's name with the extension of the real tools
//   payload-by-kind  1: the payload file with the output's extension in place of its own
//   real     folder of the real converters, with its separator
// Standard library only, apart from starting the child, ending itself, telling a process's
// start and, on Windows, replacing a file that a reader has open.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#include <shellapi.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "process_support.h"

namespace {

namespace fs = std::filesystem;

fs::path FromUtf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string ToUtf8(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 0; i < n; ++i) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(len > 0 ? len - 1 : 0), '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, s.data(), len, nullptr, nullptr);
    args.push_back(s);
  }
  LocalFree(wide);
#else
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

fs::path OwnPath() {
#ifdef _WIN32
  wchar_t buffer[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
  return fs::path(std::wstring(buffer, n));
#else
  return fs::read_symlink("/proc/self/exe");
#endif
}

std::map<std::string, std::string> Settings() {
  std::map<std::string, std::string> keys;
  std::string text;
  const fs::path own = OwnPath();
  std::ifstream file(fs::path(own).concat(".fake"), std::ios::binary);
  if (file) {
    text.assign(std::istreambuf_iterator<char>(file), {});
  } else if (const char* env = std::getenv("KESMAR_FAKE")) {
    text = env;
    for (char& c : text) {
      if (c == ';') c = '\n';
    }
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaced whole (written beside, then renamed), so a reader never sees half of it.
void WriteWhole(const std::string& path, const std::string& text) {
  const fs::path target = FromUtf8(path);
  fs::path part = target;
  part += ".part";
  { std::ofstream(part, std::ios::binary) << text; }
#ifdef _WIN32
  // Windows refuses to replace a file while a reader has it open (a test polling it): the
  // reader lets go within moments, so try again rather than lose the line.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
#else
  std::error_code ec;
  fs::rename(part, target, ec);
#endif
}

void Append(const std::string& path, const std::string& text) {
  if (!path.empty()) WriteWhole(path, ReadAll(path) + text);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(FromUtf8(path), std::ios::binary) << bytes;
}

[[noreturn]] void Hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

[[noreturn]] void Crash() {
#ifdef _WIN32
  // An exception code as exit code is what Windows reports for a crash, without a debugger.
  TerminateProcess(GetCurrentProcess(), 0xC0000005);
  Hang();
#else
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  std::abort();
#endif
}

long long OwnId() {
#ifdef _WIN32
  return static_cast<long long>(GetCurrentProcessId());
#else
  return getpid();
#endif
}

// Starts a child that hangs and logs its id.
void StartChild(const std::string& kind, const std::string& pids, const std::string& self) {
#ifdef _WIN32
  const std::wstring program = FromUtf8(self).wstring();
  std::wstring line = L"\"" + program + L"\" --fake-child";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The program by its own name: a command line alone would look for "<name>.exe".
  const auto start = [&](DWORD flags) {
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi) !=
           0;
  };
  // "setsid" leaves as far as Windows lets it: out of our job (refused by a job that allows no
  // breakaway), else without our console and in a process group of its own.
  const DWORD alone = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  const bool started =
      kind == "setsid" ? start(alone | CREATE_BREAKAWAY_FROM_JOB) || start(alone) : start(CREATE_NO_WINDOW);
  if (started) {
    // Told while we hold its handle, so that its id cannot have passed on yet.
    Append(pids, kesmar::test::ProcessEntry(pi.dwProcessId) + "\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
#else
  (void)self;
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (kind == "setsid") setsid();
    signal(SIGTERM, SIG_DFL);
    Append(pids, kesmar::test::ProcessEntry(getpid()) + "\n");
    // Tells the parent it is logged before the parent goes on.
    (void)!write(ready[1], "x", 1);
    close(ready[1]);
    Hang();
  }
  close(ready[1]);
  char c;
  if (child > 0) (void)!read(ready[0], &c, 1);
  close(ready[0]);
#endif
}

// The output's name as the real tools choose it: the input's base with the new extension.
std::string OutputFor(const std::vector<std::string>& args) {
  if (args.size() < 2) return {};
  const std::string& in = args.back();
  std::string ext = "mmp";
  bool toBmp = false, toDds = false;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-ft") {
      toBmp = toBmp || args[i + 1] == "BMP";
      toDds = toDds || args[i + 1] == "DDS";
    }
  }
  if (toBmp)
    ext = "bmp";
  else if (toDds)
    ext = "dds";
  else if (in.size() >= 4 && in.compare(in.size() - 4, 4, ".mmp") == 0)
    ext = "dds";
  const auto dot = in.rfind('.');
  const auto slash = in.find_last_of("/\\");
  const std::string base =
      (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? in : in.substr(0, dot);
  return base + "." + ext;
}

#ifdef _WIN32
// One argument quoted so that the child's CommandLineToArgvW gives it back whole: spaces and
// quotes inside, backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}
#endif

// Runs `program` with our arguments and ends with its exit code.
int RunReal(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
  // Not _wspawnv: it joins the arguments with spaces unquoted, so a path with a space falls apart.
  const std::wstring self = FromUtf8(program).wstring();
  std::wstring line = Quoted(self);
  for (std::size_t i = 1; i < args.size(); ++i) line += L" " + Quoted(FromUtf8(args[i]).wstring());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // The real one's messages go where ours go.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 127;
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 127;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
#else
  std::vector<char*> argv;
  std::string self = program;
  argv.push_back(self.data());
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  for (std::string& a : rest) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(self.c_str(), argv.data());
  return 127;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (args.size() > 1 && args[1] == "--fake-child") Hang();

  auto keys = Settings();
  const std::string mode = keys["mode"];
  const std::string pids = keys["pids"];
  Append(pids, kesmar::test::ProcessEntry(OwnId()) + "\n");
  if (!keys["log"].empty()) {
    std::string entry = "@" + (args.empty() ? std::string() : args[0]) + "\n";
    for (std::size_t i = 1; i < args.size(); ++i) entry += args[i] + "\n";
    Append(keys["log"], entry);
  }
  if (!keys["sizes"].empty() && !args.empty()) {
    std::error_code ec;
    const auto size = fs::file_size(FromUtf8(args.back()), ec);
    Append(keys["sizes"], std::to_string(ec ? 0 : size) + "\n");
  }
  if (!keys["cwd"].empty()) WriteWhole(keys["cwd"], ToUtf8(fs::current_path()) + "\n");
#ifndef _WIN32
  if (mode == "hang-ignore-term") signal(SIGTERM, SIG_IGN);
#endif
  if (!keys["child"].empty()) StartChild(keys["child"], pids, ToUtf8(OwnPath()));

  const std::string out = keys["out"].empty() ? OutputFor(args) : keys["out"];
  std::string payloadFile = keys["payload"];
  if (keys["payload-by-kind"] == "1" && !payloadFile.empty()) {
    const fs::path kind = FromUtf8(out).extension();
    payloadFile = ToUtf8(FromUtf8(payloadFile).replace_extension(kind));
  }
  const std::string payload = payloadFile.empty() ? std::string() : ReadAll(payloadFile);
  const int code = keys["code"].empty() ? (mode == "exit" ? 0 : 3) : std::atoi(keys["code"].c_str());

  if (mode == "real") {
    return RunReal(keys["real"] + ToUtf8(OwnPath().filename()), args);
  } else if (mode == "payload-marred") {
    WriteFile(out, payload.size() >= 2 ? "XX" + payload.substr(2) : payload);
  } else if (mode == "copy") {
    WriteFile(out, ReadAll(args.back()));
  } else if (mode == "payload") {
    WriteFile(out, payload);
  } else if (mode == "garbage") {
    WriteFile(out, "no image here");
  } else if (mode == "half") {
    WriteFile(out, payload.substr(0, payload.size() / 2));
    return 1;
  } else if (mode == "huge") {
    std::ofstream file(FromUtf8(out), std::ios::binary);
    const std::string block(1 << 16, '\0');
    for (long long left = std::atoll(keys["size"].c_str()); left > 0 && file; left -= std::int64_t(block.size())) {
      file.write(block.data(), std::streamsize(std::min<long long>(left, std::int64_t(block.size()))));
    }
  } else if (mode == "error-after-write") {
    WriteFile(out, payload);
    return code;
  } else if (mode == "write-and-stay") {
    WriteFile(out, payload);
    Hang();
  } else if (mode == "hang" || mode == "hang-ignore-term") {
    Hang();
  } else if (mode == "crash") {
    WriteFile(out, payload.substr(0, payload.size() / 2));
    Crash();
  } else if (mode == "exit") {
    return code;
  } else if (mode == "exit-without") {
    return 0;
  } else {
    std::fprintf(stderr, "fake converter: unknown mode \"%s\"\n", mode.c_str());
    return 2;
  }
  return 0;
}
