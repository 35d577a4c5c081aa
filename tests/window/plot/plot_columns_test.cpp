// A column's range under its strokes: each channel's tint from its maximum's row to its
// minimum's, both included, channel 3 over channel 0; over the shade when the tick's own read
// is no measurement; nothing of it without reads between the ticks.
#include "PlotColumns.h"

#include <gtest/gtest.h>

#include "PlotColors.h"

namespace {

constexpr QSize kPlotSize(512, 258);

Sample4 Pack(uint8_t ch0, uint8_t ch1, uint8_t ch2, uint8_t ch3) {
  return Sample4{ch0} | Sample4{ch1} << 8 | Sample4{ch2} << 16 | Sample4{ch3} << 24;
}

QRgb At(const PlotCanvas& canvas, int row) {
  return canvas.Bitmap().pixel(3, row) | 0xFF000000;
}

// Channel 0 from 100 to 140 and channel 3 from 120 to 130, the others at 0; the tick read
// 110, 0, 0, 125.
const ColumnRange kRange{
    .reads = 5, .between = 4, .min = Pack(100, 0, 0, 120), .max = Pack(140, 0, 0, 130)};

TEST(PlotColumnsTest, TheRangesLieUnderTheStrokesChannelThreeOnTop) {
  PlotCanvas canvas(kPlotSize);
  DrawSampleColumn(canvas, 3, Pack(110, 0, 0, 125), Pack(110, 0, 0, 125), ReadStatus::kMeasured,
                   kRange);
  EXPECT_EQ(At(canvas, 256 - 141), clWhite);
  EXPECT_EQ(At(canvas, 256 - 140), ChannelTint[0]);
  EXPECT_EQ(At(canvas, 256 - 131), ChannelTint[0]);
  EXPECT_EQ(At(canvas, 256 - 130), ChannelTint[3]);
  EXPECT_EQ(At(canvas, 256 - 125), clRed) << "the stroke on top";
  EXPECT_EQ(At(canvas, 256 - 120), ChannelTint[3]);
  EXPECT_EQ(At(canvas, 256 - 119), ChannelTint[0]);
  EXPECT_EQ(At(canvas, 256 - 110), clBlack);
  EXPECT_EQ(At(canvas, 256 - 100), ChannelTint[0]);
  EXPECT_EQ(At(canvas, 256 - 99), clWhite);
  EXPECT_EQ(At(canvas, 256), clFuchsia) << "channels 1 and 2 at 0: channel 2's stroke";
}

TEST(PlotColumnsTest, ANoMeasurementGetsItsShadeThenTheRange) {
  PlotCanvas canvas(kPlotSize);
  DrawSampleColumn(canvas, 3, Pack(110, 0, 0, 125), Pack(255, 255, 255, 255), ReadStatus::kNoAnswer,
                   kRange);
  EXPECT_EQ(At(canvas, 0), clWhite);
  EXPECT_EQ(At(canvas, 1), clNoMeasurement);
  EXPECT_EQ(At(canvas, 256 - 141), clNoMeasurement);
  EXPECT_EQ(At(canvas, 256 - 140), ChannelTint[0]);
  EXPECT_EQ(At(canvas, 256 - 125), ChannelTint[3]) << "no stroke";
  EXPECT_EQ(At(canvas, 255), clNoMeasurement);
  EXPECT_EQ(At(canvas, 256), ChannelTint[2]);
  EXPECT_EQ(At(canvas, 257), clWhite);
}

// The tick's read alone, as at "1 min" or with the reads between the ticks off: the strokes as
// they are without a range.
TEST(PlotColumnsTest, WithoutReadsBetweenTheTicksTheStrokesAlone) {
  PlotCanvas with(kPlotSize);
  PlotCanvas without(kPlotSize);
  const ColumnRange tick_alone{
      .reads = 1, .between = 0, .min = Pack(10, 20, 30, 40), .max = Pack(10, 20, 30, 40)};
  DrawSampleColumn(with, 3, Pack(5, 20, 30, 40), Pack(10, 20, 30, 40), ReadStatus::kMeasured,
                   tick_alone);
  DrawSampleColumn(without, 3, Pack(5, 20, 30, 40), Pack(10, 20, 30, 40), ReadStatus::kMeasured,
                   ColumnRange{});
  EXPECT_EQ(with.Bitmap(), without.Bitmap());
  EXPECT_EQ(At(with, 256 - 10), clWhite) << "the stroke's end pixel stays unpainted";
}

}  // namespace
