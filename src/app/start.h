// The editor's window as the program starts it, shared by main and the start-up benchmark.
#pragma once

#include "editor/kesmar.h"
#include "toolkit/application.h"

namespace kesmar {

// Titles the application, points messages at message boxes, installs the stop handlers and
// makes the main window; what earlier runs left is cleared up after its first paint.
FormPtr<TKesmar> StartEditor(TApplication& app);

}  // namespace kesmar
