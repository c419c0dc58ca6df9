// The window's fonts, with the fallback that covers CJK text on Windows and
// Linux, characters beyond the BMP included; printing uses the same.
#pragma once

#include <QFont>
#include <QStringList>

// The families in the order they are tried.
QStringList WindowFontFamilies();

// The window's font at `pixels`.
QFont WindowFont(int pixels);

// For pinyin with tone marks: a Latin font first, whose marks are drawn
// clearer than a CJK font's, then the window's.
QStringList ToneMarkFontFamilies();
