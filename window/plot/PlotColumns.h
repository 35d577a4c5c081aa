// How a tick draws one column of the plot, channel 0 first and channel 3 last, so that later
// channels paint over earlier ones. Only a measurement puts a value on the plot.
#pragma once

#include <optional>

#include "ColumnRange.h"
#include "PlotCanvas.h"
#include "ReadStatus.h"
#include "i2c_sio.h"

// The column of a sample. A measurement strokes each channel from `from`, the sweep's last
// measured sample, towards its new value, the start pixel painted and the end pixel not; a
// channel whose value is that of `from` paints the one pixel at its value, and so does every
// channel while the sweep has no measured sample yet. A sample that is not a measurement shades
// its column, rows 1 to 256, and paints no value. With reads between the ticks in `range`, each
// channel's range goes under the strokes, rows 256 - max to 256 - min in the channel's tint,
// over the shade of a sample that is no measurement.
void DrawSampleColumn(PlotCanvas& canvas, int column, std::optional<Sample4> from, Sample4 sample,
                      ReadStatus status, const ColumnRange& range);

// A column the sweep passed without a sample: one pixel per channel at the value it held, as a
// pen that did not move while the paper ran; only the shade when what it holds is no
// measurement.
void DrawHeldColumn(PlotCanvas& canvas, int column, Sample4 held, ReadStatus status);
