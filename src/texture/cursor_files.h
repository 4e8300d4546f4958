// Desktop cursor files on disk: reading any kind by content with its PNG entries decoded
// through Qt, importing them as game frames, and writing .ani, .cur and X cursor files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/cursor_image.h"
#include "platform/file_io.h"

namespace kesmar {

// The kind of desktop cursor the file at `path` holds by its first bytes; None when it holds
// none or cannot be read.
CursorKind DesktopCursorKindOf(const std::string& path);

// The largest cursor file read: far above any real one (a 10,000-frame .ani is 43 MB).
inline constexpr std::size_t kMaxCursorFileBytes = std::size_t{512} << 20;

// Reads the cursor at `path` with every PNG entry decoded (laid on black); null and the reason
// (naming the file) when it cannot.
CursorReadOutcome ReadDesktopCursor(const std::string& path);

// ReadDesktopCursor, then CursorToFrames.
ImportedCursor ImportDesktopCursor(const std::string& path, const CursorImportOptions& options);

enum class CursorFileKind { Ani, Cur, Xcursor };

// The kind a written cursor's name asks for: .ani, .cur, or an X cursor for a name without an
// extension; none for any other extension.
std::optional<CursorFileKind> CursorFileKindOf(const std::string& path);

// The file's bytes: .ani of every frame, .cur of frames[0], an X cursor of every frame (with
// `withDouble` also at 64).
std::vector<std::uint8_t> EncodeDesktopCursor(CursorFileKind kind, const std::vector<const CBitMap*>& frames,
                                              const CursorExportOptions& options, bool withDouble = false);

// Writes EncodeDesktopCursor's bytes whole or not at all.
WriteOutcome WriteDesktopCursor(const std::string& path, CursorFileKind kind, const std::vector<const CBitMap*>& frames,
                                const CursorExportOptions& options, bool withDouble = false,
                                Overwrite mode = Overwrite::Replace);

}  // namespace kesmar
