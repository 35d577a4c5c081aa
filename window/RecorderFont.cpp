#include "RecorderFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont RecorderFont() {
  // A common sans at this size is a third wider than the layout's boxes allow.
  static const QStringList kFamilies = {"MS Sans Serif", "Nimbus Sans Narrow",
                                        "Liberation Sans Narrow"};
  QFont font;
  font.setPixelSize(11);
  for (const QString& family : kFamilies) {
    if (QFontDatabase::hasFamily(family)) {
      font.setFamily(family);
      return font;
    }
  }
  font.setStretch(QFont::Condensed);
  return font;
}
