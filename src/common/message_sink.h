// The one way lower layers tell the user something: a sink that the application points
// at a modal message box, a command-line tool at standard error, and a test at a recorder.
#pragma once

#include <functional>
#include <string>

namespace kesmar {

using MessageSink = std::function<void(const std::string& text)>;

// Installs `sink` and returns the one it replaces; an empty sink drops messages.
MessageSink SetMessageSink(MessageSink sink);

// Passes `text` (UTF-8, "\n" for a line break) to the installed sink; returns when it does.
void ShowMessage(const std::string& text);

}  // namespace kesmar
