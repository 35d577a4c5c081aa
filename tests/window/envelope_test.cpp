// The reads between the ticks through the real window, its bus on the bus thread, at "10 min":
// the sweep clock stands on the port library's virtual time, so each read takes the time its
// pauses take, and the test steps it through the times of the reads between the ticks, with
// the simulated converter's inputs changed at chosen times. Each test keeps its settings in a
// scratch folder of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "BusWait.h"
#include "I2cSlave.h"
#include "LateLines.h"
#include "Pcf8591.h"
#include "PlotColors.h"
#include "PlotImage.h"
#include "Rfc4180.h"
#include "SavedEnvironment.h"
#include "SimPort.h"
#include "SimulatedPorts.h"
#include "SteppedClock.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Levels = std::array<uint8_t, 4>;

constexpr int64_t kTenMinUs = 1'200'000;
constexpr int64_t kBetweenUs = 100'000;
const Levels kSteady = {10, 20, 30, 40};

QRgb At(const QImage& bitmap, int column, int row) {
  return bitmap.pixel(column, row) | 0xFF000000;
}

int PaintedRows(const QImage& bitmap, int column) {
  int rows = 0;
  for (int y = 0; y < bitmap.height(); ++y) rows += At(bitmap, column, y) != clWhite;
  return rows;
}

// The converter, counting the reads: each addresses it once to read.
class CountedReads : public sim::I2cChip {
 public:
  explicit CountedReads(sim::I2cChip& chip) : chip_(chip) {}
  bool Addressed(uint8_t address_byte) override {
    if (address_byte == 0x91) ++reads;
    return chip_.Addressed(address_byte);
  }
  void Written(uint8_t value) override { chip_.Written(value); }
  uint8_t NextReadByte() override { return chip_.NextReadByte(); }

  std::atomic<int> reads = 0;

 private:
  sim::I2cChip& chip_;
};

class EnvelopeTest : public testing::Test {
 protected:
  explicit EnvelopeTest(int64_t call_us = 0) : call_us_(call_us) {
    setenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit().constData(), 1);
    board_.Attach(slave_);
  }
  ~EnvelopeTest() override {
    form_.reset();
    bus_.reset();
  }

  // The start-up, then a Reset at "10 min".
  void StartAtTenMinutes() {
    services_.bus = bus_;
    form_ = std::make_unique<TForm1>(services_);
    form_->show();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    ASSERT_TRUE(form_->findChild<QRadioButton*>("RaB_Com1")->isChecked());
    form_->findChild<QListWidget*>("ListBox1")->setCurrentRow(1);
    form_->Cmd_ResetClick();
  }

  int64_t TickUs(int64_t k) const { return form_->State().SweepStartUs + k * kTenMinUs; }

  // Moves the sweep clock to `us`, never back, and lets the bus thread do all that is due.
  void StepTo(int64_t us) {
    if (us > clock_->NowUs()) clock_->Set(us);
    clock_->WaitUntilWaiting();
  }

  // The time up to the k-th tick, whose read ends the column k - 2, in steps of the reads
  // between the ticks; `inputs` sets the converter's inputs for the time from its offset after
  // the tick before on.
  void RunTo(int64_t k, const std::function<void(int64_t offset_us)>& inputs = {}) {
    for (int64_t offset = kBetweenUs; offset < kTenMinUs; offset += kBetweenUs) {
      if (inputs) inputs(offset);
      StepTo(TickUs(k - 1) + offset);
    }
    if (inputs) inputs(kTenMinUs);
    clock_->Set(std::max(TickUs(k), clock_->NowUs()));
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    ASSERT_EQ(form_->State().SweepX, k - 1);
  }

  fake::Rows SavedRows() {
    form_->findChild<QAction*>("Mnu_Save")->trigger();
    form_->close();  // waits for the save
    QFile csv(config_.filePath("run.csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    return fake::ParseRfc4180(csv.readAll().toStdString()).value_or(fake::Rows{});
  }

  const QImage& Bitmap() { return form_->findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap(); }
  ColumnRange RangeAt(int column) { return form_->Record().AtColumn(column)->sample.range; }

  QTemporaryDir config_;
  fake::SavedEnvironment environment_{"XDG_CONFIG_HOME"};
  int64_t call_us_;
  sim::HeldInputs inputs_{kSteady};
  sim::Pcf8591 converter_{inputs_, 0};
  CountedReads counted_{converter_};
  sim::I2cSlave slave_{counted_};
  sim::Board board_;
  SimulatedPorts ports_{{{1, [this]() -> std::unique_ptr<hardware::LineDevice> {
                            return std::make_unique<fake::LateLines>(board_, ports_.clock, 0,
                                                                     call_us_);
                          }}}};
  std::shared_ptr<fake::SteppedClock> clock_ =
      std::make_shared<fake::SteppedClock>(ports_.clock.now_us);
  WindowServices services_{
      .now = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); },
      .show_message = [](QWidget*, const QString&, const QString&) {},
      .ports = {},
      .save_file_name = [this](QWidget*, const QString&) { return config_.filePath("run"); },
      .sweep_now_us = [this] { return clock_->NowUs(); },
  };
  std::shared_ptr<ThreadedExecutor> bus_ = std::make_shared<ThreadedExecutor>(clock_);
  std::unique_ptr<TForm1> form_;
};

// Column 0: a 200 ms pulse on channel 2 and a 100 ms dip on channel 1 between its ticks;
// column 1 steady. Each shows in its column's range, in the channel's tint under the strokes,
// and in its CSV line; the steady column shows its four pixels alone.
TEST_F(EnvelopeTest, APulseAndADipBetweenTheTicksShowInTheirColumnOnly) {
  StartAtTenMinutes();
  RunTo(1);
  RunTo(2, [this](int64_t offset) {
    Levels levels = kSteady;
    if (offset == 300'000 || offset == 400'000) levels[2] = 200;
    if (offset == 800'000) levels[1] = 5;
    inputs_.Set(levels);
  });
  RunTo(3);

  const ColumnRange pulse = RangeAt(0);
  EXPECT_EQ(pulse.reads, 12u) << "11 between the ticks and the tick's own";
  EXPECT_EQ(pulse.between, 11u);
  const QImage& bitmap = Bitmap();
  // Channel 2 from 30 up to 200: rows 56 to 226, its stroke's one pixel at 226 on top; the
  // red stroke of channel 3 at row 216 over it.
  EXPECT_EQ(At(bitmap, 0, 55), clWhite);
  EXPECT_EQ(At(bitmap, 0, 56), ChannelTint[2]);
  EXPECT_EQ(At(bitmap, 0, 215), ChannelTint[2]);
  EXPECT_EQ(At(bitmap, 0, 216), clRed);
  EXPECT_EQ(At(bitmap, 0, 226), clFuchsia);
  // Channel 1 from 5 up to 20: rows 236 to 251, over channel 0's stroke row 246 only the
  // black stroke.
  EXPECT_EQ(At(bitmap, 0, 236), clBlue);
  EXPECT_EQ(At(bitmap, 0, 237), ChannelTint[1]);
  EXPECT_EQ(At(bitmap, 0, 246), clBlack);
  EXPECT_EQ(At(bitmap, 0, 251), ChannelTint[1]);
  EXPECT_EQ(At(bitmap, 0, 252), clWhite);
  EXPECT_EQ(PaintedRows(bitmap, 0), (226 - 56 + 1) + (251 - 236 + 1));
  EXPECT_EQ(PaintedRows(bitmap, 1), 4) << "the steady column's strokes alone";
  EXPECT_EQ(At(bitmap, 1, 226), clFuchsia);

  const fake::Rows rows = SavedRows();
  ASSERT_EQ(rows.size(), 1u + 2);
  EXPECT_EQ(rows[0].at(8), "reads");
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 8, rows[1].end()),
            (std::vector<std::string>{"12", "10", "10", "5", "20", "30", "200", "40", "40"}));
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 8, rows[2].end()),
            (std::vector<std::string>{"12", "10", "10", "20", "20", "30", "30", "40", "40"}));
}

// Turned off, the next sweep reads once a tick: the pulse between the ticks is lost as it is
// without the reads between, the plot has the strokes alone, and each line its one read. The
// choice is kept in velkor.conf and is what the next window starts with.
TEST_F(EnvelopeTest, TurnedOffEachTickReadsOnceFromTheNextSweepAndTheChoiceIsKept) {
  StartAtTenMinutes();
  QAction* item = form_->findChild<QAction*>("Mnu_Envelope");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(item->isChecked());
  QFile conf(config_.filePath("velkor/velkor.conf"));
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  EXPECT_EQ(conf.readAll(), "envelope=off\n");

  RunTo(1);
  RunTo(2);
  EXPECT_EQ(RangeAt(0).between, 11u) << "the running sweep reads between the ticks to its end";
  form_->Cmd_ResetClick();
  const int before = counted_.reads;
  RunTo(1);
  RunTo(2, [this](int64_t offset) {
    Levels levels = kSteady;
    if (offset == 300'000) levels[2] = 200;
    inputs_.Set(levels);
  });
  EXPECT_EQ(counted_.reads, before + 2) << "one read a tick";
  EXPECT_EQ(PaintedRows(Bitmap(), 0), 4);
  const ColumnRange range = RangeAt(0);
  EXPECT_EQ(range.reads, 1u);
  EXPECT_EQ(range.min, range.max);

  form_.reset();
  bus_ = std::make_shared<ThreadedExecutor>(clock_);
  services_.bus = bus_;
  form_ = std::make_unique<TForm1>(services_);
  EXPECT_FALSE(form_->findChild<QAction*>("Mnu_Envelope")->isChecked());
}

// A port whose line calls take 0.8 ms: a read takes about 345 ms. The reads between the ticks
// fit only where one ends before the next tick's time, so there are fewer, and every tick's
// read starts at its own time.
class SlowEnvelopeTest : public EnvelopeTest {
 protected:
  SlowEnvelopeTest() : EnvelopeTest(800) {}
};

TEST_F(SlowEnvelopeTest, NoTicksReadIsLateForAReadBetweenTheTicks) {
  StartAtTenMinutes();
  for (int64_t k = 1; k <= 6; ++k) RunTo(k);
  for (int column = 0; column <= 4; ++column) {
    const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->held) << column;
    EXPECT_EQ(shown->sample.elapsed_us, (column + 2) * kTenMinUs) << column;
    EXPECT_GE(shown->sample.range.between, 1u) << column;
    EXPECT_LT(shown->sample.range.between, 11u) << column;
  }
}

}  // namespace
