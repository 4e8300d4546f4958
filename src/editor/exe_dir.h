// Where the editor finds its tools: the folder of the running executable.
#pragma once

#include <string>

namespace kesmar {

// The folder of the running executable, ending with the platform's separator.
std::string ExecutableDir();

}  // namespace kesmar
