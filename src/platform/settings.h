// The user's settings, kept between runs. Reading never fails: a missing, broken or
// unreadable file gives the fallbacks; a file that cannot be written is left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesmar {

// A window's place on the screen: the main window's client area's top-left corner (the
// preview's outer corner) and its size (0 x 0: not kept).
struct ScreenPlace {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const ScreenPlace&) const = default;
};

// Where the settings' keys live; one place, so that two windows never share a key by chance.
namespace setting {
inline constexpr const char* kMainWindowPlace = "window/place";
inline constexpr const char* kPreviewPlace = "preview/place";
inline constexpr const char* kPreviewZoom = "preview/zoom";
inline constexpr const char* kPreviewFramesPerSecond = "preview/framesPerSecond";
inline constexpr const char* kPreviewOrder = "preview/order";
inline constexpr const char* kPreviewBackground = "preview/background";
inline constexpr const char* kPreviewColour = "preview/colour";
inline constexpr const char* kPreviewGrid = "preview/grid";
inline constexpr const char* kPreviewOnion = "preview/onion";
inline constexpr const char* kCanvasPlace = "canvas/place";
inline constexpr const char* kCanvasZoom = "canvas/zoom";
inline constexpr const char* kCanvasGrid = "canvas/grid";
inline constexpr const char* kCanvasOnion = "canvas/onion";
inline constexpr const char* kCanvasTool = "canvas/tool";
inline constexpr const char* kCanvasBackground = "canvas/background";
inline constexpr const char* kCanvasColour = "canvas/colour";
inline constexpr const char* kTextureFolder = "folders/texture";
inline constexpr const char* kFrameFolder = "folders/frames";
inline constexpr const char* kRecentFiles = "recent/textures";
inline constexpr const char* kPaintProgram = "edit/paintProgram";
}  // namespace setting

// The number of recent files kept.
inline constexpr int kRecentFilesKept = 8;

class Settings {
 public:
  // This user's settings file (Kesmar/kesmar.ini in the user's configuration folder).
  Settings();
  // The settings in the file at `path` (for tests and for a portable setup).
  explicit Settings(const std::string& path);
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  // Writes what was changed; a failure is silent.
  ~Settings();

  // The whole number at `key`, or `fallback` when it is missing, not a number or outside
  // [min, max].
  int Int(const char* key, int fallback, int min, int max) const;
  // Keeps `value` at `key` (written at the latest when this object ends).
  void SetInt(const char* key, int value);

  // The text at `key` (UTF-8), or `fallback` when it is missing.
  std::string Text(const char* key, const std::string& fallback = {}) const;
  // Keeps the UTF-8 text `value` at `key`.
  void SetText(const char* key, const std::string& value);

  // The list of texts at `key`, empty when missing; empty entries are dropped.
  std::vector<std::string> TextList(const char* key) const;
  // Keeps `values` at `key`, in their order.
  void SetTextList(const char* key, const std::vector<std::string>& values);

  // The place at `key`, or nothing when missing or malformed (a side below 0 or too large).
  std::optional<ScreenPlace> Place(const char* key) const;
  // Keeps `place` at `key`.
  void SetPlace(const char* key, const ScreenPlace& place);

  // The recent files, newest first, at most kRecentFilesKept.
  std::vector<std::string> RecentFiles() const;
  // Puts `path` first in the recent files, dropping an older entry of it and the oldest
  // past kRecentFilesKept.
  void AddRecentFile(const std::string& path);

  // Writes what was changed now; false when the file could not be written.
  bool Save();

  // The path of the settings file.
  std::string Path() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kesmar
