// Times as the window says them beyond "hh:mm:ss": the full date for the long sweeps, and how
// far a time lies from now, so that a sweep of a week or a year shows it is on its way.
#pragma once

#include <QDateTime>
#include <QString>

// "Donnerstag, 24. Dezember 2026, 22:07:35", in the time zone `at` carries.
QString FullDateTime(const QDateTime& at);

// "in 40 min", "in 7 Tagen", "vor 12 s", "jetzt": rounded to whole seconds below 90 s, to
// minutes below 90 min, to hours below 48 h, else to days.
QString FromNow(const QDateTime& at, const QDateTime& now);
