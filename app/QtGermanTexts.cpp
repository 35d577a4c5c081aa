/*
 * Loads Qt's German translation from the given folder and installs it for the whole application;
 * when loading fails it prints one stderr line and returns null.
 */
#include "QtGermanTexts.h"

#include <QCoreApplication>
#include <cstdio>

std::unique_ptr<QTranslator> InstallQtGermanTexts(const QString& folder) {
  auto german = std::make_unique<QTranslator>();
  if (!german->load("qtbase_de", folder)) {
    std::fprintf(stderr,
                 "velkor: Qt's German texts (qtbase_de) are not in %s, so Qt's own menus and "
                 "dialogs stay English; install the package qt6-translations-l10n\n",
                 qPrintable(folder));
    return nullptr;
  }
  // The returned pointer keeps the translator alive, because installing it does not hand ownership
  // to Qt.
  QCoreApplication::installTranslator(german.get());
  return german;
}
