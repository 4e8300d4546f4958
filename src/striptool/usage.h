// What kesmar-strip's commands share with its command line: the output stream and usage errors.
#pragma once

#include <string>

#include "striptool/commands.h"

namespace kesmar::strip {

// Writes `text` to the context's output stream, if it has one.
void Print(Context& context, const std::string& text);

// Tells a usage error with the hint to --help; gives kExitUsage.
int UsageError(const std::string& problem);

}  // namespace kesmar::strip
