#include "PlotColumns.h"

#include "PlotColors.h"

namespace {

// Value v of a channel is drawn on row kZeroRow - v.
constexpr int kZeroRow = 256;

int Row(Sample4 sample, int channel) {
  return kZeroRow - Sample4Channel(sample, channel);
}

// Rows 1 to 256, where values 255 to 0 lie; rows 0 and 257 stay white.
void Shade(PlotCanvas& canvas, int column) {
  canvas.SetPenColor(clNoMeasurement);
  canvas.MoveTo(column, kZeroRow - 255);
  canvas.LineTo(column, kZeroRow + 1);
}

void PaintValues(PlotCanvas& canvas, int column, Sample4 sample) {
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    canvas.PaintPixel(column, Row(sample, channel));
  }
}

void PaintRanges(PlotCanvas& canvas, int column, const ColumnRange& range) {
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelTint[channel]);
    canvas.MoveTo(column, Row(range.max, channel));
    canvas.LineTo(column, Row(range.min, channel) + 1);
  }
}

}  // namespace

void DrawSampleColumn(PlotCanvas& canvas, int column, std::optional<Sample4> from, Sample4 sample,
                      ReadStatus status, const ColumnRange& range) {
  if (status != ReadStatus::kMeasured) Shade(canvas, column);
  if (range.between > 0) PaintRanges(canvas, column, range);
  if (status != ReadStatus::kMeasured) return;
  if (!from) {
    PaintValues(canvas, column, sample);
    return;
  }
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    // A line from a point to itself paints nothing: a steady value gets its pixel.
    if (Row(*from, channel) == Row(sample, channel)) {
      canvas.PaintPixel(column, Row(sample, channel));
      continue;
    }
    canvas.MoveTo(column, Row(*from, channel));
    canvas.LineTo(column, Row(sample, channel));
  }
}

void DrawHeldColumn(PlotCanvas& canvas, int column, Sample4 held, ReadStatus status) {
  if (status != ReadStatus::kMeasured) {
    Shade(canvas, column);
    return;
  }
  PaintValues(canvas, column, held);
}
