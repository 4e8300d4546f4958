// The console a command-line program runs in.
#pragma once

namespace kesmar {

// True when standard error is a terminal (and not a file or a pipe).
bool StandardErrorIsTerminal();

// Makes a Windows console show this program's UTF-8 output as UTF-8 until the program ends
// (the console's own code page is put back then); elsewhere there is nothing to do.
void UseUtf8Console();

}  // namespace kesmar
