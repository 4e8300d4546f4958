// What the texture files share: the converters' names, the scratch folder's working names, and
// the checks of a converter's output. Only for kesmar_texture's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "texture/texture.h"

namespace kesmar::texture_parts {

inline constexpr std::int32_t kFrameRows = 32;
inline constexpr char kTexconv[] = "texconv.exe";
inline constexpr char kD3dRef[] = "d3dref9.dll";
inline constexpr char kMmps[] = "MMPS.exe";
inline constexpr char kNoScratch[] =
    "Не удаётся создать временную папку (папка для временных файлов недоступна для записи или заполнена).";

// Working names inside the scratch folder: ours, so no blanks and no leading "-".
inline constexpr char kWorkMmp[] = "texture.mmp";
inline constexpr char kWorkDds[] = "texture.dds";
inline constexpr char kWorkBmp[] = "texture.bmp";

inline ConverterResult Failed(std::string reason) { return {false, std::move(reason)}; }

// texconv.exe and the library it needs lie in setup.ToolDir.
bool TexconvReady(const ConverterSetup& setup);

// "The converter `tool` wrote an unusable file: `why`."
std::string Invalid(const char* tool, const std::string& why);

// Reads a converter's output of exactly `expected` bytes, its length taken from the opened file,
// so that a file far too long is never read; only the first `keep` bytes are read.
ConverterResult ReadOutput(const char* tool, const std::string& path, std::size_t expected, FileBytes& bytes,
                           std::size_t keep = SIZE_MAX);

}  // namespace kesmar::texture_parts
