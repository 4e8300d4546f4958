// Qt offers no test for a terminal, so this asks the operating system directly.
#include "platform/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace kesmar {

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

#ifdef _WIN32
namespace {
UINT previousOutputCodePage = 0;
void RestoreOutputCodePage() { SetConsoleOutputCP(previousOutputCodePage); }
}  // namespace
#endif

void UseUtf8Console() {
#ifdef _WIN32
  // The console is shared with the shell that started us: change it only when there is one,
  // and give it back its own code page at the end.
  const UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  previousOutputCodePage = current;
  std::atexit(RestoreOutputCodePage);
#endif
}

}  // namespace kesmar
