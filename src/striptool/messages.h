// Texts of kesmar-strip. Where the situation is the editor's own (opening a texture, exporting
// every frame), the text is the editor's, so users meet one wording in both programs; the
// texts of a failed open come from texture/texture.h.
#pragma once

namespace kesmar::strip {

// "Экспортировано " + n + " кадров %)"
inline constexpr const char* kMsgExportedFirst = "Экспортировано ";
inline constexpr const char* kMsgExportedSecond = " кадров %)";

inline constexpr const char* kMsgMissing = "Файл не найден: ";
// "Не удаётся прочитать файл " + path + ": " + the cause (a folder, a FIFO, no permission, ...).
inline constexpr const char* kMsgUnreadable = "Не удаётся прочитать файл ";
inline constexpr const char* kMsgNoFrames = "В текстуре нет ни одного кадра: высота меньше 32 пикселей.";
inline constexpr const char* kMsgNotFrame = "Кадр должен быть 24-битным битмапом 32x32: ";
inline constexpr const char* kMsgClashes = "Файлы уже существуют (заменить: --force), ничего не записано:";
inline constexpr const char* kMsgOutputExists = "Файл уже существует (заменить: --force): ";
inline constexpr const char* kMsgWriteFailed = "Не удалось записать файл: ";
// After a failed frame: "Записанные этим запуском кадры удалены: " + n, and the note on
// frames that --force had replaced, which cannot be brought back.
inline constexpr const char* kMsgSplitUndone = "Записанные этим запуском кадры удалены: ";
inline constexpr const char* kMsgSplitReplaced = " (заменённые с --force файлы остались новыми)";
inline constexpr const char* kMsgCannotMakeDir = "Не удалось создать папку: ";
inline constexpr const char* kMsgConverterFailed =
    "Конвертер не сработал (texconv.exe, d3dref9.dll, MMPS.exe рядом с программой?), не сохранено: ";
inline constexpr const char* kMsgTargetKind = "Имя текстуры должно кончаться на .mmp, .dds или .bmp: ";
inline constexpr const char* kMsgNoCells = "В листе нет ни одной клетки 32x32: ";
inline constexpr const char* kMsgSheetWritten = "Записан лист кадров: ";
inline constexpr const char* kMsgSeeHelp = "Справка: kesmar-strip --help";
inline constexpr const char* kMsgConverted = "Записано: ";

}  // namespace kesmar::strip
