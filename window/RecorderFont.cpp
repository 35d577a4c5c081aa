#include "RecorderFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont RecorderFont() {
  // A common sans at this size is a third wider than the layout's boxes allow.
  static const QStringList kFamilies = {"MS Sans Serif", "Nimbus Sans Narrow",
                                        "Liberation Sans Narrow"};
  QFont font;
  font.setPixelSize(11);
  // At 11 px a one-pixel stem that falls between two pixel columns turns into two grey ones;
  // fully hinted glyphs without antialiasing keep every stem one solid pixel wide, as a bitmap
  // font draws it.
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::NoAntialias);
  for (const QString& family : kFamilies) {
    if (QFontDatabase::hasFamily(family)) {
      font.setFamily(family);
      return font;
    }
  }
  font.setStretch(QFont::Condensed);
  return font;
}
