// An adapter pulled out in the middle of a sweep and plugged back, through the real port code
// on a pseudo-terminal whose modem lines loop back like a working interface with no converter,
// with the bus on its own thread as in the program. The library clock is the virtual one; the
// sweep clock follows it, and the test moves it to each tick's time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AnalogInputs.h"
#include "BusWait.h"
#include "ConverterBoard.h"
#include "FakeSystemCalls.h"
#include "HardwareSeam.h"
#include "PlotColors.h"
#include "PlotImage.h"
#include "Pty.h"
#include "Rfc4180.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "SimPort.h"
#include "SteppedClock.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"
#include "TimeWindowTable.h"

namespace {

int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

// The rows of one column that a trace painted: neither white nor the shade of a column
// without a measurement.
int PaintedRows(const QImage& bitmap, int column) {
  int rows = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    const QRgb pixel = bitmap.pixel(column, y) | 0xFF000000;
    rows += pixel != clWhite && pixel != clNoMeasurement;
  }
  return rows;
}

// Row 100 of a column, where no trace of this test passes.
bool Shaded(const QImage& bitmap, int column) {
  return (bitmap.pixel(column, 100) | 0xFF000000) == clNoMeasurement;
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
    clock_ = std::make_shared<fake::SteppedClock>(rig_->clock.now_us);
    const WindowServices services{
        .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
        .show_message = [](QWidget*, const QString&,
                           const QString&) { FAIL() << "the interface is on COM1"; },
        .ports = {},
        .sweep_now_us = [clock = clock_] { return clock->NowUs(); },
        .bus = std::make_shared<ThreadedExecutor>(clock_),
    };
    form_ = std::make_unique<TForm1>(services);
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
  }

  void TearDown() override {
    form_.reset();
    rig_.reset();
    fake::RestoreSystemCalls();
    unsetenv("HARDWARE_COM1");
    unsetenv("HARDWARE_COM2");
  }

  // The next ticks of a 1-minute sweep, each at its time, read and drawn.
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) {
      const int64_t tick = form_->State().SweepX + 2;
      clock_->Set(form_->State().SweepStartUs + tick * int64_t{kDefaultIntervalMs} * 1000);
      ASSERT_TRUE(WaitUntilBusIdle(*form_));
    }
  }

  const QImage& Bitmap() { return image_->Canvas().Bitmap(); }

  // What the read drawn in the column said; a held column fails.
  ReadStatus Status(int column) {
    const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
    EXPECT_TRUE(shown.has_value() && !shown->held) << column;
    return shown ? shown->sample.status : ReadStatus::kMeasured;
  }

  fake::Pty terminal_;
  fake::SystemCalls calls_;
  std::optional<fake::Rig> rig_;
  std::shared_ptr<fake::SteppedClock> clock_;
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
};

TEST_F(PortFaultTest, PulledAdapterIsReportedOnceAndSamplingGoesOnByItselfWhenItIsBack) {
  auto* com1 = form_->findChild<QRadioButton*>("RaB_Com1");
  auto* com2 = form_->findChild<QRadioButton*>("RaB_Com2");
  ASSERT_TRUE(com1->isChecked());

  // Columns -1..9: SDA idles high, every channel reads 255, but no converter acknowledges:
  // each column is shaded as no measurement, and no value is drawn.
  Ticks(11);
  EXPECT_EQ(PaintedRows(Bitmap(), 5), 0);
  EXPECT_TRUE(Shaded(Bitmap(), 5));
  EXPECT_EQ(Status(5), ReadStatus::kNoAnswer);

  testing::internal::CaptureStderr();
  calls_.PullOut();
  calls_.count.clear();
  Ticks(20);  // columns 10..29, 2.4 s
  const std::string pulled = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(pulled), 1) << pulled;
  EXPECT_NE(pulled.find("lost (Input/output error)"), std::string::npos) << pulled;
  // One failing line call, then no more than a reopen attempt (one stat) every 250 ms.
  EXPECT_EQ(calls_.count["ioctl"], 1);
  EXPECT_LE(calls_.count["stat"], 10);
  EXPECT_EQ(calls_.count["open"], 0);
  // The lost port reads 0, which is not drawn either: every column from 10 on is a read of its
  // own that reached no device.
  for (int column = 10; column < 30; ++column) {
    EXPECT_EQ(Status(column), ReadStatus::kNoDevice) << column;
    EXPECT_EQ(PaintedRows(Bitmap(), column), 0) << column;
  }
  EXPECT_TRUE(Shaded(Bitmap(), 20)) << "no device, no measurement";
  EXPECT_EQ(form_->State().SweepX, 30);

  // The device is back: no click, the next attempt opens it and the sweep reads 255 again,
  // within the 250 ms between attempts and a tick.
  testing::internal::CaptureStderr();
  calls_.PlugIn();
  Ticks(3);  // columns 30..32
  const std::string back = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(back), 1) << back;
  EXPECT_NE(back.find("back, opened again"), std::string::npos) << back;
  int reached = -1;
  for (int column = 30; column <= 32 && reached < 0; ++column) {
    if (Status(column) == ReadStatus::kNoAnswer) reached = column;
  }
  ASSERT_GE(reached, 30) << "the lines not reached again within three ticks";
  for (int column = reached; column <= 32; ++column) {
    EXPECT_EQ(Status(column), ReadStatus::kNoAnswer) << column;
  }
  EXPECT_TRUE(com1->isChecked());

  // Picking the port again with its buttons still opens and tests it anew.
  testing::internal::CaptureStderr();
  QTest::mouseClick(com2, Qt::LeftButton);
  QTest::mouseClick(com1, Qt::LeftButton);
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  const std::string repicked = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(com1->isChecked());
  QTextDocument state;
  state.setHtml(com1->toolTip());
  EXPECT_TRUE(state.toPlainText().contains("interface found")) << state.toPlainText().toStdString();
  EXPECT_EQ(Lines(repicked), 1) << "only COM2's missing device: " << repicked;
  Ticks(1);
  EXPECT_EQ(PaintedRows(Bitmap(), 33), 0);
}

// A converter behind the real port code, on a pty whose modem lines reach a simulated board:
// the rows the sweep keeps say which reads were measurements. Pulled out, the adapter's reads
// reach no device; back, they are measurements again.
TEST(PulledConverterTest, ReadsWhileTheDeviceIsGoneAreNoDeviceAndThoseAfterMeasurements) {
  fake::Pty terminal;
  ASSERT_FALSE(terminal.SlavePath().empty());
  fake::SavedEnvironment saved{"HARDWARE_COM1", "HARDWARE_COM2"};
  setenv("HARDWARE_COM1", terminal.SlavePath().c_str(), 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  auto inputs = std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{10, 20, 30, 40});
  sim::ConverterBoard board(inputs);
  hardware::SimPort wires(board);
  fake::SystemCalls calls;
  calls.modem = true;
  calls.wires = &wires;
  fake::InstallSystemCalls(calls);
  QTemporaryDir folder;
  {
    fake::Rig rig;
    auto form = std::make_unique<TForm1>(WindowServices{
        .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
        .show_message = [](QWidget*, const QString&, const QString&) {},
        .ports = {},
        .save_file_name = [&](QWidget*, const QString&) { return folder.filePath("run"); },
        .sweep_now_us = [] { return int64_t{0}; },
    });
    ASSERT_TRUE(form->findChild<QRadioButton*>("RaB_Com1")->isChecked());
    const auto ticks = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const int64_t start = rig.clock.now_us;
        form->Timer1Timer();
        rig.clock.now_us = start + int64_t{kDefaultIntervalMs} * 1000;
      }
    };
    testing::internal::CaptureStderr();
    ticks(3);  // columns -1, 0, 1
    calls.PullOut();
    ticks(3);  // columns 2, 3, 4
    calls.PlugIn();
    ticks(5);  // columns 5 to 9: back within the 250 ms between attempts
    testing::internal::GetCapturedStderr();
    form->findChild<QAction*>("Mnu_Save")->trigger();
    form->close();
  }
  fake::RestoreSystemCalls();

  QFile csv(folder.filePath("run.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const std::optional<fake::Rows> rows = fake::ParseRfc4180(csv.readAll().toStdString());
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 11u);
  const std::vector<std::string> measured = {"10", "20", "30", "40", ""};
  const std::vector<std::string> no_device = {"", "", "", "", "no device"};
  const auto values = [&](int column) {
    const std::vector<std::string>& row = rows->at(column + 1);
    return std::vector<std::string>(row.begin() + 2, row.begin() + 7);
  };
  EXPECT_EQ(values(0), measured);
  EXPECT_EQ(values(1), measured);
  for (int column = 2; column <= 4; ++column) EXPECT_EQ(values(column), no_device) << column;
  EXPECT_EQ(values(9), measured) << "back";
}

}  // namespace
