// What the editor remembers between runs: the last textures opened or saved, and the folder of
// the last one. Kept in the user's settings; one small place, so the store can change alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kesmar {

// The most textures «Недавние» lists.
inline constexpr std::size_t kRecentTextures = 8;

// `recent` with `path` put first, an earlier mention of it dropped, cut to `limit` entries.
std::vector<std::string> WithRecent(std::vector<std::string> recent, const std::string& path,
                                    std::size_t limit = kRecentTextures);

// The textures listed last time, newest first.
std::vector<std::string> LoadRecentTextures();
void SaveRecentTextures(const std::vector<std::string>& recent);

// The folder of the last texture opened or saved, "" when none.
std::string LoadTextureFolder();
void SaveTextureFolder(const std::string& folder);

}  // namespace kesmar
