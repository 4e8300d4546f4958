// The one spot of this program that asks the operating system directly: Qt offers no test
// for a terminal, and the answer only decides whether progress is drawn.
#include "strip/progress.h"

#ifdef _WIN32
#include <io.h>
#include <cstdio>
#else
#include <unistd.h>
#endif

namespace kesmar::strip {

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace kesmar::strip
