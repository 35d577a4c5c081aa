#include "WhenText.h"

#include <QLocale>
#include <cmath>

QString FullDateTime(const QDateTime& at) {
  return QLocale(QLocale::German, QLocale::Germany).toString(at, "dddd, d. MMMM yyyy, hh:mm:ss");
}

QString FromNow(const QDateTime& at, const QDateTime& now) {
  const double ms = static_cast<double>(now.msecsTo(at));
  const double seconds = std::abs(ms) / 1000.0;
  const auto whole = [](double n) { return QString::number(static_cast<qint64>(std::llround(n))); };
  QString span;
  if (std::llround(seconds) == 0) return "jetzt";
  if (seconds < 90) {
    span = whole(seconds) + " s";
  } else if (seconds < 90 * 60) {
    span = whole(seconds / 60) + " min";
  } else if (seconds < 48 * 3600) {
    span = whole(seconds / 3600) + " h";
  } else {
    span = whole(seconds / 86400) + " Tagen";
  }
  return (ms > 0 ? "in " : "vor ") + span;
}
