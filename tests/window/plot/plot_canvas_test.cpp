/*
 * Checks PlotCanvas by drawing on a fresh 512×258 canvas and comparing the exact set of non-white
 * pixels with the pixels expected. A line paints its start but not its end and leaves the pen at
 * the end, so chained LineTo calls join without a gap. PaintPixel paints in the pen's colour and
 * leaves the pen where it is. Anything off the bitmap is clipped, and FillRect whitens a rectangle
 * without its right and bottom edges.
 */
#include "PlotCanvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "PlotColors.h"

namespace {

using Pixel = std::pair<int, int>;  // column, row

// x=512 and y=258 are the first coordinates just outside the bitmap.
constexpr QSize kPlotSize(512, 258);

// Collects every pixel that differs from clWhite, whatever its colour, so a test can compare the
// whole painted set at once.
std::set<Pixel> PaintedPixels(const PlotCanvas& canvas) {
  std::set<Pixel> painted;
  const QImage& bitmap = canvas.Bitmap();
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (bitmap.pixel(x, y) != clWhite) painted.insert({x, y});
    }
  }
  return painted;
}

TEST(PlotCanvasTest, StartsWhite) {
  const PlotCanvas canvas(kPlotSize);
  EXPECT_EQ(canvas.Bitmap().size(), kPlotSize);
  EXPECT_TRUE(PaintedPixels(canvas).empty());
}

TEST(PlotCanvasTest, LinePaintsStartButNotEndAndLeavesPenAtEnd) {
  PlotCanvas canvas(kPlotSize);
  canvas.MoveTo(3, 10);
  canvas.LineTo(3, 14);
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{3, 10}, {3, 11}, {3, 12}, {3, 13}}));
  EXPECT_EQ(canvas.PenPos(), QPoint(3, 14));

  // Going on from the pen joins the lines without a gap, and back up works as well.
  canvas.LineTo(3, 12);
  // The second line paints its own start (3,14); its end (3,12) stays out but was already painted.
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{3, 10}, {3, 11}, {3, 12}, {3, 13}, {3, 14}}));
}

TEST(PlotCanvasTest, LineToItselfPaintsNothing) {
  PlotCanvas canvas(kPlotSize);
  canvas.MoveTo(40, 100);
  canvas.LineTo(40, 100);
  EXPECT_TRUE(PaintedPixels(canvas).empty());
  EXPECT_EQ(canvas.PenPos(), QPoint(40, 100));
}

TEST(PlotCanvasTest, OutsideTheBitmapIsClipped) {
  PlotCanvas canvas(kPlotSize);
  canvas.MoveTo(-1, 10);
  canvas.LineTo(-1, 200);
  canvas.MoveTo(512, 10);
  canvas.LineTo(512, 200);
  EXPECT_TRUE(PaintedPixels(canvas).empty());

  // A line that leaves the bitmap keeps the part inside.
  canvas.MoveTo(510, 5);
  canvas.LineTo(515, 5);
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{510, 5}, {511, 5}}));
  canvas.MoveTo(0, 1);
  canvas.LineTo(0, -5);
  // Only rows 1 and 0 of this line fall inside the bitmap.
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{510, 5}, {511, 5}, {0, 1}, {0, 0}}));
}

TEST(PlotCanvasTest, PixelInThePensColourLeavesThePen) {
  PlotCanvas canvas(kPlotSize);
  canvas.SetPenColor(clBlue);
  canvas.MoveTo(7, 8);
  canvas.PaintPixel(20, 30);
  canvas.PaintPixel(-1, 30);
  canvas.PaintPixel(20, 258);
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{20, 30}}));
  EXPECT_EQ(canvas.Bitmap().pixel(20, 30), clBlue);
  EXPECT_EQ(canvas.PenPos(), QPoint(7, 8));
}

TEST(PlotCanvasTest, DiagonalAndShallowLines) {
  PlotCanvas canvas(kPlotSize);
  canvas.MoveTo(10, 10);
  canvas.LineTo(14, 6);
  EXPECT_EQ(PaintedPixels(canvas), (std::set<Pixel>{{10, 10}, {11, 9}, {12, 8}, {13, 7}}));

  // Shallow and steep lines: one pixel per step along the long axis, each the nearest to the
  // ideal line.
  PlotCanvas shallow(kPlotSize);
  shallow.MoveTo(100, 50);
  shallow.LineTo(106, 52);
  // With dx 6 and dy 2, the ideal row at x=102 is 50.67, so the nearest row is 51.
  EXPECT_EQ(PaintedPixels(shallow),
            (std::set<Pixel>{{100, 50}, {101, 50}, {102, 51}, {103, 51}, {104, 51}, {105, 52}}));

  PlotCanvas steep(kPlotSize);
  steep.MoveTo(30, 40);
  steep.LineTo(28, 46);
  EXPECT_EQ(PaintedPixels(steep),
            (std::set<Pixel>{{30, 40}, {30, 41}, {29, 42}, {29, 43}, {29, 44}, {28, 45}}));

  // Half way between two rows the step goes towards the end point, in either direction.
  PlotCanvas tie(kPlotSize);
  tie.MoveTo(0, 0);
  tie.LineTo(4, 2);
  // At x=1 the ideal row is 0.5, and the step goes to 1, towards the end. Drawn back, x=3 gives
  // 1.5 and the step goes to 1, again towards the end.
  EXPECT_EQ(PaintedPixels(tie), (std::set<Pixel>{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
  PlotCanvas tie_back(kPlotSize);
  tie_back.MoveTo(4, 2);
  tie_back.LineTo(0, 0);
  EXPECT_EQ(PaintedPixels(tie_back), (std::set<Pixel>{{4, 2}, {3, 1}, {2, 1}, {1, 0}}));
}

TEST(PlotCanvasTest, FillRectUsesTheWhiteBrushAndIsClipped) {
  PlotCanvas canvas(kPlotSize);
  canvas.SetPenColor(clFuchsia);
  // The lines sit on every third column, so the checked columns 12, 27 and 30 are all painted.
  for (int x = 0; x < 512; x += 3) {
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, 258);
  }
  canvas.FillRect(10, 20, 30, 40);
  const QImage& bitmap = canvas.Bitmap();
  EXPECT_EQ(bitmap.pixel(12, 20), clWhite);
  EXPECT_EQ(bitmap.pixel(27, 39), clWhite);
  EXPECT_EQ(bitmap.pixel(30, 25), clFuchsia);  // right and bottom edges stay out
  EXPECT_EQ(bitmap.pixel(12, 40), clFuchsia);

  // This rectangle covers every painted line, so the whole bitmap is white again.
  canvas.FillRect(-5, -5, 600, 600);
  EXPECT_TRUE(PaintedPixels(canvas).empty());
}

}  // namespace
