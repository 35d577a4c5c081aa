// The plot's tooltip over one column: when its read began and the four raw values, in rows
// that each start with a small square in the channel's trace colour; for a column the sweep
// passed without a read, from when it stands and what it holds; for a read that is no
// measurement, why, without numbers, and for a converter that did not answer, the address it
// was asked at; beside each value the range of the column's measured reads and below them how
// many there were, which a held column does not show. Times are local, in the time zone they were
// taken in, with the date in front when it is not today.
#pragma once

#include <QDateTime>
#include <QString>

#include "SweepRecord.h"

// The tooltip as rich text; empty for a column not drawn yet in this sweep. `interval_ms` is
// the sweep's, `now` tells today.
QString PlotToolTip(const SweepRecord& record, int column, int interval_ms, const QDateTime& now);
