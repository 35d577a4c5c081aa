// Every kind of report the port library says, with parameters, as stderr says it and as the
// window says it in each place; and the check that a German text holds no English word.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "ReportKinds.h"

namespace windowtest {

struct ReportCase {
  hardware::PortReport report;  // about COM1
  std::string english;
  QString tooltip;
  QString menu = {};     // empty: as in the tooltip
  QString message = {};  // empty: as in the tooltip
};

const std::vector<ReportCase>& ReportCases();

// The words of a German text that are English, joined by blanks: any word of the English texts
// above or of the window's own former English, outside paths, variable names, "sim", the interface
// check's diagnosis phrases and the names of things (USB, udev, ModemManager, ...), and words
// German shares with English (in, an, Interface, Adapter, ...).
std::string EnglishWordsIn(const QString& german);

}  // namespace windowtest
