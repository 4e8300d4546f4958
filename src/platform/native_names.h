// File names between Qt and the system: the one place that converts them. A path in a
// std::string is the system's own bytes on Linux (UTF-8 for every name typed in a UTF-8
// locale, any bytes for names from elsewhere) and UTF-8 on Windows. Qt keeps names as text
// and cannot hold bytes that are not UTF-8, so such names go through std::filesystem.
#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace kesmar {

// Qt's text for the file name `path` (lossy only for names that are not UTF-8).
QString QtFileName(const std::string& path);

// The file name for Qt's text `name`, as the system spells it.
std::string NativeFileName(const QString& name);

// Like NativeFileName for a name Qt read from the system (a dialog, a listing): where Qt had
// to replace bytes that are not UTF-8 (U+FFFD), the one existing file Qt spells so; "" when
// several do, so that two such files are never taken for one.
std::string ChosenFileName(const QString& name);

// True when Qt's text can name the file `path` exactly (always on Windows).
bool QtCanName(const std::string& path);

// The program's arguments after its name, as file names are kept: on Linux `argv` as it is;
// on Windows the command line the system holds, in UTF-8 (`argv` there is the ANSI code page's).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A filesystem path for Qt's text `name`.
std::filesystem::path NativePathOf(const QString& name);

}  // namespace kesmar
