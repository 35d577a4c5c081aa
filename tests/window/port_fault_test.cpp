// An adapter pulled out in the middle of a sweep and plugged back, through the real port code
// on a pseudo-terminal whose modem lines loop back like a working interface with no converter.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "FakeSystemCalls.h"
#include "HardwareSeam.h"
#include "PlotColors.h"
#include "PlotImage.h"
#include "Pty.h"
#include "Rig.h"
#include "TForm1.h"

namespace {

int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

// The rows of one column that are not white.
int PaintedRows(const QImage& bitmap, int column) {
  int rows = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    rows += (bitmap.pixel(column, y) | 0xFF000000) != clWhite;
  return rows;
}

class PortFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(terminal_.SlavePath().empty());
    setenv("HARDWARE_COM1", terminal_.SlavePath().c_str(), 1);
    setenv("HARDWARE_COM2", "/nonexistent", 1);
    calls_.modem = true;
    fake::InstallSystemCalls(calls_);
    rig_.emplace();
    const WindowServices services{
        .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
        .show_message = [](QWidget*, const QString&) { FAIL() << "the interface is on COM1"; },
    };
    form_ = std::make_unique<TForm1>(services);
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
  }

  void TearDown() override {
    form_.reset();
    rig_.reset();
    fake::RestoreSystemCalls();
    unsetenv("HARDWARE_COM1");
    unsetenv("HARDWARE_COM2");
  }

  void Ticks(int count) {
    for (int i = 0; i < count; ++i) form_->Timer1Timer();
  }

  const QImage& Bitmap() { return image_->Canvas().Bitmap(); }

  fake::Pty terminal_;
  fake::SystemCalls calls_;
  std::optional<fake::Rig> rig_;
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
};

TEST_F(PortFaultTest, PulledAdapterIsReportedOnceAndPlottedAsReadUntilItIsOpenedAgain) {
  auto* com1 = form_->findChild<QRadioButton*>("RaB_Com1");
  auto* com2 = form_->findChild<QRadioButton*>("RaB_Com2");
  ASSERT_TRUE(com1->isChecked());

  // Columns -1..9: SDA idles high, every channel reads 255 (row 1); the rise from 0 is at -1.
  Ticks(11);
  EXPECT_EQ(PaintedRows(Bitmap(), 5), 0);

  testing::internal::CaptureStderr();
  calls_.PullOut();
  Ticks(20);  // columns 10..29, thousands of failing line calls
  const std::string pulled = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(pulled), 1) << pulled;
  EXPECT_NE(pulled.find("stopped answering"), std::string::npos) << pulled;
  // The dead port reads 0: one stroke from row 1 down to row 255 in column 10, then nothing.
  EXPECT_EQ(PaintedRows(Bitmap(), 10), 255);
  EXPECT_EQ(Bitmap().pixel(10, 1) | 0xFF000000, clRed);
  EXPECT_EQ(PaintedRows(Bitmap(), 11), 0);
  EXPECT_EQ(form_->State().SweepX, 30);

  // The device is back. A click on the checked button runs nothing, so the user picks COM2
  // and then COM1 again, which opens and tests it anew.
  testing::internal::CaptureStderr();
  QTest::mouseClick(com2, Qt::LeftButton);
  QTest::mouseClick(com1, Qt::LeftButton);
  const std::string replugged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(com1->isChecked());
  EXPECT_EQ(I2C_Error, "");
  EXPECT_EQ(Lines(replugged), 1) << "only COM2's missing device: " << replugged;

  Ticks(2);  // columns 30, 31: sampling goes on through the reopened port, into the same plot
  EXPECT_EQ(PaintedRows(Bitmap(), 30), 255);
  EXPECT_EQ(PaintedRows(Bitmap(), 31), 0);
  EXPECT_EQ(PaintedRows(Bitmap(), 10), 255);
}

}  // namespace
