// Whole sweeps against the simulated board and converter, checked pixel by pixel against
// strokes worked out by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "HardwareSeam.h"
#include "I2cSlave.h"
#include "LateLines.h"
#include "Pcf8591.h"
#include "PlotColors.h"
#include "PlotImage.h"
#include "SimulatedPorts.h"
#include "TForm1.h"

namespace {

using Pixel = std::pair<int, int>;  // column, row
using Levels = std::array<uint8_t, 4>;

// Rows first to last, both painted, in one column.
struct Stroke {
  int column;
  int first_row;
  int last_row;
  QRgb color;
};

// Later strokes cover earlier ones, as later channels do.
std::map<Pixel, QRgb> Painted(std::initializer_list<Stroke> strokes) {
  std::map<Pixel, QRgb> pixels;
  for (const Stroke& s : strokes) {
    for (int row = s.first_row; row <= s.last_row; ++row) pixels[{s.column, row}] = s.color;
  }
  return pixels;
}

std::map<Pixel, QRgb> Painted(const QImage& bitmap) {
  std::map<Pixel, QRgb> pixels;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const QRgb color = bitmap.pixel(x, y) | 0xFF000000;
      if (color != clWhite) pixels[{x, y}] = color;
    }
  }
  return pixels;
}

// A steady or held column: one pixel per channel at its level, for the channels given, later
// channels over earlier ones.
std::map<Pixel, QRgb> Steady(const std::vector<int>& columns, Levels levels,
                             const std::vector<int>& channels = {0, 1, 2, 3}) {
  std::map<Pixel, QRgb> pixels;
  for (int column : columns) {
    for (int channel : channels) pixels[{column, 256 - levels[channel]}] = ChannelColor[channel];
  }
  return pixels;
}

// Columns first to last.
std::vector<int> Columns(int first, int last) {
  std::vector<int> columns;
  for (int column = first; column <= last; ++column) columns.push_back(column);
  return columns;
}

// Pixels of separate strokes, none over another.
std::map<Pixel, QRgb> Both(std::map<Pixel, QRgb> first, const std::map<Pixel, QRgb>& second) {
  first.insert(second.begin(), second.end());
  return first;
}

Sample4 Pack(Levels levels) {
  return Sample4{levels[0]} | Sample4{levels[1]} << 8 | Sample4{levels[2]} << 16 |
         Sample4{levels[3]} << 24;
}

// The sweep's clock stands still: every tick steps one column, as ticks on time do, however
// late a loaded machine runs the test.
WindowServices QuietServices() {
  return WindowServices{
      .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
      .show_message = [](QWidget*, const QString&, const QString&) {},
      .ports = {},
      .sweep_now_us = [] { return int64_t{0}; },
  };
}

// COM1: the board with two converters, at 0x90 (pins low) and at 0x92 (A0 high).
class SweepTest : public testing::Test {
 protected:
  SweepTest() {
    board_.Attach(slave_90_);
    board_.Attach(slave_92_);
    form_ = std::make_unique<TForm1>(QuietServices());
    // The tests tick themselves; a tick of the real timer while one waits for the screen would
    // draw a column it did not ask for.
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
  }

  // One tick with the first converter's inputs at these levels.
  void Tick(Levels levels) {
    inputs_90_.Set(levels);
    form_->Timer1Timer();
  }

  const QImage& Bitmap() { return image_->Canvas().Bitmap(); }

  sim::HeldInputs inputs_90_;
  sim::HeldInputs inputs_92_;
  sim::Pcf8591 converter_90_{inputs_90_, 0};
  sim::Pcf8591 converter_92_{inputs_92_, 1};
  sim::I2cSlave slave_90_{converter_90_};
  sim::I2cSlave slave_92_{converter_92_};
  sim::Board board_;
  SimulatedPorts ports_{{{1, SimulatedPorts::Lines(board_)}}};
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
};

TEST_F(SweepTest, WholeSweepThenTheNextWithTheNewAddressAndWindow) {
  ASSERT_EQ(form_->State().SweepX, -1);
  ASSERT_EQ(form_->State().ConverterAddr, 0x90);

  const Levels a = {10, 20, 30, 40};
  Tick(a);  // column -1: outside the bitmap
  for (int column = 0; column < 7; ++column) Tick(a);
  EXPECT_EQ(Painted(Bitmap()), Steady(Columns(0, 6), a)) << "steady channels are flat lines";

  const Levels b = {12, 20, 30, 40};
  Tick(b);  // column 7: channel 0 rises 10 -> 12, rows 246 and 245
  for (int column = 8; column < 100; ++column) Tick(b);
  const std::map<Pixel, QRgb> first_hundred =
      Both(Both(Steady(Columns(0, 6), a), Steady(Columns(8, 99), b)),
           Both(Painted({{7, 245, 246, clBlack}}), Steady({7}, b, {1, 2, 3})));
  EXPECT_EQ(Painted(Bitmap()), first_hundred);

  // Column 100: channel 0 jumps 12 -> 50 (rows 244 up to 207); the steady blue and fuchsia
  // pixels lie on it; channel 3 falls 40 -> 25 (rows 216 down to 230) over all of them.
  const Levels c = {50, 20, 30, 25};
  Tick(c);
  for (int column = 101; column < 499; ++column) Tick(c);
  const Levels d = {50, 21, 30, 25};
  Tick(d);  // column 499: channel 1 moves by one, one pixel, its start
  EXPECT_EQ(Painted(Bitmap()),
            Both(Both(first_hundred, Painted({{100, 207, 244, clBlack},
                                              {100, 236, 236, clBlue},
                                              {100, 226, 226, clFuchsia},
                                              {100, 216, 230, clRed}})),
                 Both(Steady(Columns(101, 498), c),
                      Both(Painted({{499, 236, 236, clBlue}}), Steady({499}, d, {0, 2, 3})))));
  EXPECT_EQ(form_->State().SweepX, 500);
  EXPECT_EQ(slave_92_.Received(), std::vector<uint8_t>{}) << "0x92 not asked during the sweep";

  // New address and window typed in during the sweep: they wait for its end.
  form_->findChild<QLineEdit*>("Edi_VelkorAdr")->setText("92");
  form_->findChild<QListWidget*>("ListBox1")->setCurrentRow(1);
  const Levels e = {50, 21, 255, 20};
  inputs_92_.Set({100, 110, 120, 130});
  Tick(e);  // column 500, the last: drawn, then Reset clears the plot in the same tick
  EXPECT_EQ(form_->State().NewSample, Pack(e)) << "column 500 read from 0x90";
  EXPECT_EQ(form_->State().OldSample, Pack(e));
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().ConverterAddr, 0x92);
  EXPECT_TRUE(Painted(Bitmap()).empty());
  const auto* timer = form_->findChild<QTimer*>("Timer1");
  EXPECT_EQ(timer->interval(), 1200);
  EXPECT_TRUE(timer->isActive());

  // Column -1 of the next sweep joins the last sample of the old one, out of sight.
  form_->Timer1Timer();
  EXPECT_EQ(form_->State().NewSample, Pack({100, 110, 120, 130}));
  EXPECT_TRUE(Painted(Bitmap()).empty());
  EXPECT_EQ(slave_92_.Received(), (std::vector<uint8_t>{0x92, 0x44, 0xFF, 0x93}));

  inputs_92_.Set({100, 110, 122, 130});
  form_->Timer1Timer();  // column 0: channel 2 from 120 to 122
  EXPECT_EQ(Painted(Bitmap()), Both(Painted({{0, 135, 136, clFuchsia}}),
                                    Steady({0}, {100, 110, 122, 130}, {0, 1, 3})));
  EXPECT_EQ(form_->State().SweepX, 1);
}

TEST_F(SweepTest, ChannelsCrossingShowTheLaterChannel) {
  Tick({100, 0, 0, 100});
  Tick({100, 0, 0, 100});  // column 0: steady, red over black on row 156, fuchsia over blue
  Tick({200, 0, 0, 0});    // column 1: black rows 156 up to 57, red rows 156 down to 255
  Tick({100, 50, 60, 70});  // column 2: black back down from row 56; the others rise from 0
  // Column 3: red rises into the black stroke; its end pixel, row 136, is not painted and
  // stays black.
  Tick({150, 50, 60, 120});
  EXPECT_EQ(Painted(Bitmap()), Painted({{0, 156, 156, clRed},
                                        {0, 256, 256, clFuchsia},
                                        {1, 57, 156, clBlack},
                                        {1, 156, 255, clRed},
                                        {1, 256, 256, clFuchsia},
                                        {2, 56, 155, clBlack},
                                        {2, 207, 256, clBlue},
                                        {2, 197, 256, clFuchsia},
                                        {2, 187, 256, clRed},
                                        {3, 107, 156, clBlack},
                                        {3, 206, 206, clBlue},
                                        {3, 196, 196, clFuchsia},
                                        {3, 137, 186, clRed}}));
}

TEST_F(SweepTest, TheImageShowsTheNewBitmapAfterEveryTick) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const QPoint plot = image_->mapTo(form_.get(), QPoint(0, 0));
  Levels levels = {0, 0, 0, 0};
  Tick(levels);
  for (int column = 0; column < 3; ++column) {
    levels[3] = static_cast<uint8_t>(10 * (column + 1));
    Tick(levels);
    const QPoint painted = plot + QPoint(column, 256 - 10 * column);  // the stroke's start
    QDeadlineTimer deadline(5000);
    QImage shown;
    do {
      QApplication::processEvents();
      shown = form_->screen()->grabWindow(form_->winId()).toImage();
    } while (shown.pixel(painted) != clRed && !deadline.hasExpired());
    EXPECT_EQ(shown.pixel(painted), clRed) << "column " << column;
  }
}

// The converter, and a switch that takes it off the bus: while off it answers to no address.
class Switchable : public sim::I2cChip {
 public:
  explicit Switchable(sim::I2cChip& chip) : chip_(chip) {}
  bool Addressed(uint8_t address_byte) override { return on && chip_.Addressed(address_byte); }
  void Written(uint8_t value) override { chip_.Written(value); }
  uint8_t NextReadByte() override { return chip_.NextReadByte(); }

  bool on = true;

 private:
  sim::I2cChip& chip_;
};

// Reads nobody answers put no value on the plot, only their shade; the first measurement after
// them strokes from the last one before them, or, in a sweep that has none yet, paints its
// pixels.
TEST(NoMeasurementTest, ShadeOnlyAndTheNextMeasurementJoinsTheLastOne) {
  sim::HeldInputs inputs;
  sim::Pcf8591 converter(inputs, 0);
  Switchable chip(converter);
  sim::I2cSlave slave(chip);
  sim::Board board;
  board.Attach(slave);
  SimulatedPorts ports({{1, SimulatedPorts::Lines(board)}});
  TForm1 form(QuietServices());
  PlotImage* image = form.findChild<PlotImage*>("Img_Velkor");
  const auto tick = [&](Levels levels, bool on) {
    inputs.Set(levels);
    chip.on = on;
    form.Timer1Timer();
  };
  const Levels a = {10, 20, 30, 40};
  const Levels c = {20, 20, 30, 35};
  tick(a, true);   // column -1
  tick(a, true);   // column 0
  tick(a, false);  // columns 1 and 2: no answer
  tick(a, false);
  tick(c, true);  // column 3: strokes from column 0, black up from 246, red down from 216
  const std::map<Pixel, QRgb> shade = Painted({{1, 1, 256, clNoMeasurement},
                                               {2, 1, 256, clNoMeasurement}});
  EXPECT_EQ(Painted(image->Canvas().Bitmap()),
            Both(Both(Steady({0}, a), shade),
                 Both(Painted({{3, 237, 246, clBlack}, {3, 216, 220, clRed}}),
                      Steady({3}, c, {1, 2}))));

  // A sweep that begins without an answer: its first measurement has nothing to join.
  form.Cmd_ResetClick();
  tick(c, false);  // column -1
  tick(c, false);  // column 0
  tick(a, true);   // column 1
  EXPECT_EQ(Painted(image->Canvas().Bitmap()),
            Both(Painted({{0, 1, 256, clNoMeasurement}}), Steady({1}, a)));
}

// Answers to no address but writes down every address byte it sees.
class AddressLog : public sim::I2cChip {
 public:
  bool Addressed(uint8_t address_byte) override {
    seen.push_back(address_byte);
    return false;
  }
  void Written(uint8_t) override {}
  uint8_t NextReadByte() override { return 0xFF; }

  std::vector<uint8_t> seen;
};

TEST(StartUpMessageTest, TicksDuringTheMessageSampleAddressZeroFromColumnZero) {
  // COM2 fails its check on a dead DCD line but is the port opened last, so the ticks that
  // come while the message is open run their transfers there.
  AddressLog chip;
  sim::I2cSlave slave(chip);
  sim::Board board;
  board.Attach(slave);
  SimulatedPorts ports({{2, SimulatedPorts::LinesWithDeadDcd(board)}});

  std::vector<QString> messages;
  std::map<Pixel, QRgb> painted_during;
  int32_t sweep_x_during = 0;
  WindowServices services = QuietServices();
  services.show_message = [&](QWidget* form, const QString& text, const QString&) {
    messages.push_back(text);
    QDeadlineTimer deadline(10000);
    while (chip.seen.empty() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    painted_during = Painted(form->findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap());
    sweep_x_during = static_cast<TForm1*>(form)->State().SweepX;
  };
  TForm1 form(services);

  EXPECT_EQ(messages, std::vector<QString>{"Kein Interface an COM1 und COM2"});
  ASSERT_FALSE(chip.seen.empty()) << "no tick while the message was open";
  // Every tick: the write address 0, then the read address 1. Nothing answers: each column is
  // shaded as no measurement, and the 255 the channels read is not drawn.
  ASSERT_EQ(chip.seen.size() % 2, 0u);
  for (std::size_t i = 0; i < chip.seen.size(); ++i) EXPECT_EQ(chip.seen[i], i % 2) << i;
  EXPECT_EQ(sweep_x_during, static_cast<int32_t>(chip.seen.size() / 2));
  std::map<Pixel, QRgb> expected;
  for (int column = 0; column < sweep_x_during; ++column) {
    expected = Both(Painted({{column, 1, 256, clNoMeasurement}}), expected);
  }
  EXPECT_EQ(painted_during, expected);

  // Then Reset, and the program runs on with neither port checked.
  EXPECT_EQ(form.State().SweepX, -1);
  EXPECT_EQ(form.State().ConverterAddr, 0x90);
  EXPECT_TRUE(Painted(form.findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap()).empty());
  EXPECT_TRUE(form.findChild<QTimer*>("Timer1")->isActive());
}

// The port library's clock, the rig's virtual one, as the sweep's clock: it moves only with the
// bus's pauses, the line calls of a slow port and what a test adds.
int64_t LibraryClockUs() {
  return hardware::CurrentClock().NowUs();
}

// The sweep on the library's clock, with one converter at 0x90 on COM1 and a wall clock that
// counts its reads.
class TimedSweepTest : public testing::Test {
 protected:
  TimedSweepTest() {
    board_.Attach(slave_);
    form_ = std::make_unique<TForm1>(WindowServices{
        .now =
            [this] {
              ++wall_reads_;
              return wall_;
            },
        .show_message = [](QWidget*, const QString&, const QString&) {},
        .ports = {},
        .sweep_now_us = LibraryClockUs,
    });
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
    timer_ = form_->findChild<QTimer*>("Timer1");
  }

  void Tick(Levels levels) {
    inputs_.Set(levels);
    ++ticks_;
    form_->Timer1Timer();
  }

  // Each tick reads the wall clock once, for its sample's time, and so does each Reset.
  int Resets() const { return wall_reads_ - ticks_; }

  // One tick that comes this many intervals after the start of the running sweep.
  void TickAt(int64_t intervals, Levels levels) {
    ports_.clock.now_us = form_->State().SweepStartUs + intervals * IntervalUs();
    Tick(levels);
  }

  int64_t IntervalUs() const { return int64_t{timer_->interval()} * 1000; }
  const QImage& Bitmap() { return image_->Canvas().Bitmap(); }
  QString StartLabel() const { return form_->findChild<QLabel*>("Lbl_Start")->text(); }

  QDateTime wall_ = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
  int wall_reads_ = 0;
  int ticks_ = 0;
  sim::HeldInputs inputs_;
  sim::Pcf8591 converter_{inputs_, 0};
  sim::I2cSlave slave_{converter_};
  sim::Board board_;
  SimulatedPorts ports_{{{1, SimulatedPorts::Lines(board_)}}};
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
  QTimer* timer_ = nullptr;
};

const Levels kA = {10, 20, 30, 40};
const Levels kB = {12, 20, 30, 40};  // channel 0 two above kA: a rise paints rows 246 and 245

// The column where channel 0 rises from kA to kB, and where it falls back.
std::map<Pixel, QRgb> RiseAt(int column) {
  return Both(Painted({{column, 245, 246, clBlack}}), Steady({column}, kB, {1, 2, 3}));
}
std::map<Pixel, QRgb> FallAt(int column) {
  return Both(Painted({{column, 244, 245, clBlack}}), Steady({column}, kA, {1, 2, 3}));
}

struct Pacing {
  const char* name;
  int item;         // the time window; -1: none chosen
  int64_t late_ms;  // how long after its due time each tick comes; -1: right after the one before
};

void PrintTo(const Pacing& c, std::ostream* os) {
  *os << c.name;
}

class OnTimeTest : public TimedSweepTest, public testing::WithParamInterface<Pacing> {};

// A tick that comes within its interval, however late in it, steps one column: the sweep's
// pixels and its end are those of ticks called back to back, and no column is held.
TEST_P(OnTimeTest, EveryTickStepsOneColumn) {
  const Pacing& c = GetParam();
  if (c.item >= 0) {
    form_->findChild<QListWidget*>("ListBox1")->setCurrentRow(c.item);
    form_->Cmd_ResetClick();
  }
  const int resets = Resets();
  for (int tick = 1; tick < 502; ++tick) {
    if (c.late_ms >= 0) {
      ports_.clock.now_us = form_->State().SweepStartUs + tick * IntervalUs() + c.late_ms * 1000;
    }
    Tick(tick < 9 ? kA : kB);  // tick k draws column k - 2
    ASSERT_EQ(form_->State().SweepX, tick - 1) << "tick " << tick;
  }
  EXPECT_EQ(Painted(Bitmap()), Both(Both(Steady(Columns(0, 6), kA), RiseAt(7)),
                                    Steady(Columns(8, 499), kB)));
  for (int column = 0; column < 500; ++column) {
    ASSERT_FALSE(form_->Record().AtColumn(column)->held) << column;
  }
  EXPECT_EQ(Resets(), resets);

  if (c.late_ms >= 0) {
    ports_.clock.now_us = form_->State().SweepStartUs + 502 * IntervalUs() + c.late_ms * 1000;
  }
  Tick(kB);  // column 500, then Reset
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_TRUE(Painted(Bitmap()).empty());
  EXPECT_EQ(Resets(), resets + 1);
}

INSTANTIATE_TEST_SUITE_P(Pacings, OnTimeTest,
                         testing::Values(Pacing{"BackToBack", -1, -1}, Pacing{"OnTheirTime", -1, 0},
                                         Pacing{"LateByMostOfAnInterval", -1, 100},
                                         Pacing{"SevenDaysLateByTwentyMinutes", 5, 20 * 60 * 1000},
                                         Pacing{"YearOnTheirTime", 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ticks three intervals apart, as reads that take that long come: each sample lands in the
// column of its time, the columns between hold the levels before, and the sweep ends with the
// first tick past its last column.
TEST_F(TimedSweepTest, TicksThreeIntervalsApart) {
  const auto expect_held_between_reads = [&](int last) {
    for (int column = 0; column <= last; ++column) {
      const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
      ASSERT_TRUE(shown.has_value()) << column;
      EXPECT_EQ(shown->held, column % 3 != 0) << column;
      EXPECT_EQ(shown->sample.column, column / 3 * 3) << column;
    }
  };
  TickAt(1, kA);  // column -1, on time
  TickAt(2, kA);  // column 0
  TickAt(5, kA);  // column 3; 1 and 2 held
  TickAt(8, kB);  // column 6; 4 and 5 held, then channel 0 rises
  TickAt(11, kB);
  EXPECT_EQ(form_->State().SweepX, 10);
  expect_held_between_reads(9);
  EXPECT_EQ(Painted(Bitmap()),
            Both(Both(Steady(Columns(0, 5), kA), RiseAt(6)), Steady(Columns(7, 9), kB)));

  for (int tick = 4; tick <= 166; ++tick) TickAt(2 + 3 * tick, kB);  // columns 12 to 498
  EXPECT_EQ(form_->State().SweepX, 499);
  expect_held_between_reads(498);
  EXPECT_EQ(Painted(Bitmap()),
            Both(Both(Steady(Columns(0, 5), kA), RiseAt(6)), Steady(Columns(7, 498), kB)));

  // Due in column 501: the sweep ends without this sample, and the next starts now.
  const int resets = Resets();
  TickAt(503, kB);
  EXPECT_EQ(Resets(), resets + 1);
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().SweepStartUs, ports_.clock.now_us);
  EXPECT_TRUE(Painted(Bitmap()).empty());
  TickAt(1, kB);
  TickAt(2, kA);  // column 0 of the new sweep: channel 0 falls back
  EXPECT_EQ(Painted(Bitmap()), FallAt(0));
}

// Eight hours asleep in a one-minute sweep: the first tick after the wake-up ends the sweep with
// one Reset, and the next sweep counts from that tick, not from the old sweep's grid.
TEST_F(TimedSweepTest, ASleepOfManySweepsEndsTheSweepOnce) {
  for (int tick = 1; tick <= 12; ++tick) TickAt(tick, tick < 9 ? kA : kB);
  ASSERT_EQ(form_->State().SweepX, 11);

  const int resets = Resets();
  wall_ = wall_.addSecs(8 * 3600);
  ports_.clock.now_us += int64_t{8 * 3600} * 1'000'000 + 50'000;
  Tick(kB);
  EXPECT_EQ(Resets(), resets + 1);
  EXPECT_EQ(StartLabel(), "18:00:00");
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().SweepStartUs, ports_.clock.now_us);
  EXPECT_TRUE(Painted(Bitmap()).empty());

  TickAt(1, kB);
  TickAt(2, kA);
  EXPECT_EQ(Painted(Bitmap()), FallAt(0));
  EXPECT_EQ(form_->State().SweepX, 1);
}

// A port whose line calls take 0.8 ms, as on a slow USB adapter: a read takes about 345 ms, so
// the timer is overdue whenever a tick ends and the ticks come back to back. Each tick still
// lands in the column of its time.
TEST(SlowPortTest, TheSweepKeepsItsTime) {
  sim::HeldInputs inputs(kA);
  sim::Pcf8591 converter(inputs, 0);
  sim::I2cSlave slave(converter);
  sim::Board board;
  board.Attach(slave);
  SimulatedPorts ports(
      {{1, [&] { return std::make_unique<fake::LateLines>(board, ports.clock, 0, 800); }}});
  TForm1 form(WindowServices{
      .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
      .show_message = [](QWidget*, const QString&, const QString&) {},
      .ports = {},
      .sweep_now_us = LibraryClockUs,
  });

  const int64_t start_us = form.State().SweepStartUs;
  ports.clock.now_us = start_us + 120'000;  // the first tick on time
  int ticks = 0;
  while (ports.clock.now_us - start_us < 9'000'000) {
    const int64_t column = (ports.clock.now_us - start_us) / 120'000 - 2;
    form.Timer1Timer();
    ++ticks;
    ASSERT_EQ(form.State().SweepX - 1, column) << "tick " << ticks;
  }
  EXPECT_LT(ticks, 30) << "each read outlasts two intervals";
}

}  // namespace
