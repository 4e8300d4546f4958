// kesmar-strip's picture codec: the module kesmar-pictures.so beside the program, loaded at the
// first picture, so that the commands that meet none start without QtGui (about a third of the
// program's start).
#include <QByteArray>
#include <QFile>
#include <QLibrary>

#include <mutex>
#include <stdexcept>

#include "platform/process.h"
#include "texture/picture_codec.h"

namespace kesmar {

const PictureCodec& Pictures() {
  static const PictureCodec* codec = nullptr;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    const QString path = QFile::decodeName(QByteArray::fromStdString(ExecutableDir() + "kesmar-pictures.so"));
    QLibrary module(path);
    using Entry = const PictureCodec* (*)();
    if (const auto entry = reinterpret_cast<Entry>(module.resolve("KesmarPictureCodec"))) codec = entry();
    if (codec == nullptr)
      throw std::runtime_error("не загружен модуль рисунков: " + module.errorString().toStdString());
  });
  return *codec;
}

}  // namespace kesmar
