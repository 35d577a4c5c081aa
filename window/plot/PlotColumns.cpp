#include "PlotColumns.h"

#include "PlotColors.h"

namespace {

// Value v of a channel is drawn on row kZeroRow - v.
constexpr int kZeroRow = 256;

int Row(Sample4 sample, int channel) {
  return kZeroRow - Sample4Channel(sample, channel);
}

// Rows 1 to 256, where values 255 to 0 lie; rows 0 and 257 stay white.
void ShadeUnlessMeasured(PlotCanvas& canvas, int column, ReadStatus status) {
  if (status == ReadStatus::kMeasured) return;
  canvas.SetPenColor(clNoMeasurement);
  canvas.MoveTo(column, kZeroRow - 255);
  canvas.LineTo(column, kZeroRow + 1);
}

}  // namespace

void DrawSampleColumn(PlotCanvas& canvas, int column, Sample4 old_sample, Sample4 new_sample,
                      ReadStatus status) {
  ShadeUnlessMeasured(canvas, column, status);
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    canvas.MoveTo(column, Row(old_sample, channel));
    canvas.LineTo(column, Row(new_sample, channel));
  }
}

void DrawHeldColumn(PlotCanvas& canvas, int column, Sample4 held, ReadStatus status) {
  ShadeUnlessMeasured(canvas, column, status);
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    canvas.PaintPixel(column, Row(held, channel));
  }
}
