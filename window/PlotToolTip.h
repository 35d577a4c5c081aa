// The plot's tooltip over one column: when its read began and the four raw values, in rows
// that each start with a small square in the channel's trace colour; for a column the sweep
// passed without a read, from when it stands and what it holds; for a read that is no
// measurement, why, without numbers, and for a converter that did not answer, the address it
// was asked at; beside each value the range of the column's measured reads and below them how
// many there were, which a held column does not show. Times are local, in the time zone they
// were taken in, with the date in front when it is not today. Until the sweep's column 0 shows,
// every column says when it will. The same lines, as plain text, are what the plot's column
// cursor says.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "SweepRecord.h"

// One line of the tooltip; a channel's own line starts with its colour's square.
struct PlotToolTipLine {
  QString text;
  int channel = -1;  // 0 to 3 for a channel's line
};

// The lines over `column`; none for a column not drawn yet in this sweep once column 0 is.
// `interval_ms` is the sweep's, `now` tells today.
std::vector<PlotToolTipLine> PlotToolTipLines(const SweepRecord& record, int column,
                                              int interval_ms, const QDateTime& now);

// The tooltip as rich text; empty for no tooltip.
QString PlotToolTip(const SweepRecord& record, int column, int interval_ms, const QDateTime& now);

// The same as plain text, one line each, for the column cursor: "Spalte 12, 10:00:01" first.
QString PlotColumnText(const SweepRecord& record, int column, int interval_ms,
                       const QDateTime& now);
