#include "WindowFont.h"

QStringList WindowFontFamilies() {
  // The first family is the one the layout was made for; then CJK fonts
  // commonly installed on Linux; last those that cover the extensions
  // beyond the BMP (𠀀 U+20000 and on).
  return {QStringLiteral("微软雅黑"),
          QStringLiteral("Microsoft YaHei"),
          QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"),
          QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("Noto Sans SC"),
          QStringLiteral("Droid Sans Fallback"),
          QStringLiteral("SimSun-ExtB"),
          QStringLiteral("HanaMinA"),
          QStringLiteral("HanaMinB"),
          QStringLiteral("BabelStone Han")};
}

QFont WindowFont(int pixels) {
  QFont font;
  font.setFamilies(WindowFontFamilies());
  font.setPixelSize(pixels);
  return font;
}

QStringList ToneMarkFontFamilies() {
  return QStringList{QStringLiteral("DejaVu Sans"),
                     QStringLiteral("Segoe UI")} +
         WindowFontFamilies();
}
