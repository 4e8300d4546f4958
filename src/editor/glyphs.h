// The window's icon (the project's icon, built in) and the menu glyphs, drawn in code.
#pragma once

#include <QImage>
#include <vector>

namespace kesmar {

// The icon that data/icons installs, in each of its sizes, 32 x 32 first.
std::vector<QImage> KesmarIcon();
// 32 x 32, 24 bits per pixel; the bottom-left pixel's colour is the transparent one.
QImage NewGlyph();
QImage OpenGlyph();
QImage SaveGlyph();
// 16 x 16, 24 bits per pixel.
QImage TestGlyph();

}  // namespace kesmar
