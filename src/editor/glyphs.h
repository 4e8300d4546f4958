// The window's icon and the menu glyphs, drawn in code.
#pragma once

#include <QImage>

namespace kesmar {

// 32 x 32, 256 colours: an arrow cursor over a strip of frames.
QImage KesmarIcon();
// 32 x 32, 24 bits per pixel; the bottom-left pixel's colour is the transparent one.
QImage NewGlyph();
QImage OpenGlyph();
QImage SaveGlyph();
// 16 x 16, 24 bits per pixel.
QImage TestGlyph();

}  // namespace kesmar
