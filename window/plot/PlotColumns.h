// How a tick draws one column of the plot, channel 0 first and channel 3 last, so that later
// channels paint over earlier ones.
#pragma once

#include "PlotCanvas.h"
#include "ReadStatus.h"
#include "i2c_sio.h"

// The column of a sample: each channel's stroke from its old value towards its new one, the
// start pixel painted and the end pixel not, so a channel that did not change paints nothing.
// A sample that is not a measurement shades its column first, rows 1 to 256, under the strokes.
void DrawSampleColumn(PlotCanvas& canvas, int column, Sample4 old_sample, Sample4 new_sample,
                      ReadStatus status);

// A column the sweep passed without a sample: one pixel per channel at the value it held, as a
// pen that did not move while the paper ran; shaded as the sample it holds.
void DrawHeldColumn(PlotCanvas& canvas, int column, Sample4 held, ReadStatus status);
