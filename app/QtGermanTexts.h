// The texts Qt supplies itself (the edit box's menu, shortcut names such as "Strg+S", the file
// dialogs) in German, as all of the window's own are, whatever the user's locale.
#pragma once

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

// Loads Qt's German translation from `folder` and installs it in the application; it stays
// installed for as long as the result lives. When it cannot be found (a build from source
// without it), one line on stderr says which package brings it, Qt stays English, and the
// result is empty.
std::unique_ptr<QTranslator> InstallQtGermanTexts(
    const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
