// Puts the fake converter of this build (tests/fake_converter.cpp) in place of a real
// program: a copy under the program's name with its orders beside it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/paths.h"

namespace kesmar::test {

// What a fake does; empty fields are left out (see tests/fake_converter.cpp for the modes).
struct FakeOrders {
  std::string Mode = "copy";
  std::string Payload, Log, Pids, Cwd, Out, Child, Sizes;
  int Code = -1;               // -1: the mode's default
  long long Size = 0;          // bytes of "huge"
  bool PayloadByKind = false;  // the payload with the output's extension in place of its own
  std::string Real;            // folder of the real converters, for "real"
};

// The fake converter program built with the tests.
inline std::string FakeConverterProgram() { return KESMAR_FAKE_CONVERTER; }

// Installs a fake at `path` (any name; on Windows give it the .exe the caller looks for).
inline void InstallFake(const std::string& path, const FakeOrders& orders) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(KESMAR_FAKE_CONVERTER, PathFromUtf8(path), fs::copy_options::overwrite_existing, ec);
  std::ofstream out(PathFromUtf8(path + ".fake"), std::ios::binary);
  out << "mode=" << orders.Mode << "\n";
  const std::pair<const char*, const std::string*> keys[] = {
      {"payload", &orders.Payload}, {"log", &orders.Log},     {"pids", &orders.Pids},  {"cwd", &orders.Cwd},
      {"out", &orders.Out},         {"child", &orders.Child}, {"sizes", &orders.Sizes}};
  for (const auto& [key, value] : keys) {
    if (!value->empty()) out << key << "=" << *value << "\n";
  }
  if (orders.Code >= 0) out << "code=" << orders.Code << "\n";
  if (orders.Size > 0) out << "size=" << orders.Size << "\n";
  if (orders.PayloadByKind) out << "payload-by-kind=1\n";
  if (!orders.Real.empty()) out << "real=" << orders.Real << "\n";
}

}  // namespace kesmar::test
