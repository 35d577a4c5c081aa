#include "PlotColumns.h"

#include "PlotColors.h"

namespace {

// Value v of a channel is drawn on row kZeroRow - v.
constexpr int kZeroRow = 256;

int Row(Sample4 sample, int channel) {
  return kZeroRow - Sample4Channel(sample, channel);
}

}  // namespace

void DrawSampleColumn(PlotCanvas& canvas, int column, Sample4 old_sample, Sample4 new_sample) {
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    canvas.MoveTo(column, Row(old_sample, channel));
    canvas.LineTo(column, Row(new_sample, channel));
  }
}

void DrawHeldColumn(PlotCanvas& canvas, int column, Sample4 held) {
  for (int channel = 0; channel < 4; ++channel) {
    canvas.SetPenColor(ChannelColor[channel]);
    canvas.PaintPixel(column, Row(held, channel));
  }
}
