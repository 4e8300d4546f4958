// The file and frame commands; their controls are laid out and bound in kesmar.cpp.
#include "editor/kesmar.h"

namespace kesmar {

void TKesmar::mnuOpenClick(TComponent*) {}
void TKesmar::btnLeftClick(TComponent*) {}
void TKesmar::btnRightClick(TComponent*) {}
void TKesmar::btnAddClick(TComponent*) {}
void TKesmar::AddFrameFromFile(const std::string&) {}
void TKesmar::btnDelClick(TComponent*) {}
void TKesmar::mnuSaveClick(TComponent*) {}
void TKesmar::btnExportClick(TComponent*) {}
void TKesmar::mnuEditClick(TComponent*) {}
void TKesmar::mnuExportAllClick(TComponent*) {}

}  // namespace kesmar
