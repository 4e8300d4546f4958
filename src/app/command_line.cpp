#include "app/command_line.h"

#ifndef KESMAR_VERSION
#define KESMAR_VERSION "unknown"
#endif

namespace kesmar {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      return {CommandLine::Action::Help, {}, {}};
    } else if (options && arg == "--version") {
      return {CommandLine::Action::Version, {}, {}};
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return {CommandLine::Action::Error, {}, "неизвестный параметр " + arg};
    } else if (!line.File.empty()) {
      return {CommandLine::Action::Error, {}, "можно открыть только один файл"};
    } else if (arg.empty()) {
      return {CommandLine::Action::Error, {}, "пустое имя файла"};
    } else {
      line.File = arg;
    }
  }
  return line;
}

std::string HelpText() {
  return "Использование: kesmar [ФАЙЛ]\n"
         "Редактор анимированных курсоров игры. ФАЙЛ (текстура .mmp, .dds или .bmp)\n"
         "открывается при запуске, как командой «Открыть».\n"
         "\n"
         "  --help     показать эту справку и выйти\n"
         "  --version  показать версию и выйти\n"
         "\n"
         "Коды выхода: 0 - успех, 2 - неверная командная строка.\n";
}

std::string VersionText() { return std::string("kesmar ") + KESMAR_VERSION + "\n"; }

}  // namespace kesmar
