// The console a command-line program runs in.
#pragma once

namespace kesmar {

// True when standard error is a terminal (and not a file or a pipe).
bool StandardErrorIsTerminal();

}  // namespace kesmar
