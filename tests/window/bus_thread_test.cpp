// The window with its bus on the bus thread, COM1's lines behind a gate that the test holds
// closed: while a search, a check or a read waits there, the window goes on answering; what
// comes back is drawn and shown by the window's rules; closing drops the queue but lets the
// running job leave the bus idle. The bus thread reads at the ticks of its grid on a sweep
// clock that the test steps; a window's thread that is busy meanwhile costs no read. Events
// are counted, never timed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "BusWait.h"
#include "EventCounter.h"
#include "FakeHardware.h"
#include "Gate.h"
#include "I2cSlave.h"
#include "Pcf8591.h"
#include "PlotColors.h"
#include "PlotImage.h"
#include "PortLog.h"
#include "Rfc4180.h"
#include "SimPort.h"
#include "SimulatedPorts.h"
#include "SteppedClock.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

using Levels = std::array<uint8_t, 4>;

const QDateTime kTen(QDate(2026, 12, 16), QTime(10, 0));

// The rows of a column that are not white.
int PaintedRows(const QImage& bitmap, int column) {
  int rows = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    rows += (bitmap.pixel(column, y) | 0xFF000000) != clWhite;
  }
  return rows;
}

// The CSV at `path`, read back by a strict reader; nothing when it cannot be read.
std::optional<fake::Rows> CsvAt(const QString& path) {
  QFile csv(path);
  if (!csv.open(QIODevice::ReadOnly)) return std::nullopt;
  return fake::ParseRfc4180(csv.readAll().toStdString());
}

// What the bus thread may be in the middle of when a test holds it at the gate.
enum class Waiting { kSearch, kCheck, kRead };

// The converter, counting the reads: each addresses it once to read.
class CountedReads : public sim::I2cChip {
 public:
  explicit CountedReads(sim::I2cChip& chip) : chip_(chip) {}
  bool Addressed(uint8_t address_byte) override {
    if (address_byte == 0x91) ++reads;
    if ((address_byte & 0xFE) == 0) ++at_zero;
    return chip_.Addressed(address_byte);
  }
  void Written(uint8_t value) override { chip_.Written(value); }
  uint8_t NextReadByte() override { return chip_.NextReadByte(); }

  std::atomic<int> reads = 0;
  std::atomic<int> at_zero = 0;  // address bytes of address 0

 private:
  sim::I2cChip& chip_;
};

// The converter at 0x90 on COM1 behind the gate; nothing on COM2. The sweep clock stands still
// until the test moves it to a tick's time.
class BusThreadTest : public testing::Test {
 protected:
  BusThreadTest() {
    board_.Attach(slave_);
    services_.bus = bus_;
  }
  ~BusThreadTest() override {
    gate_.Open();
    form_.reset();
    services_.bus.reset();
    bus_.reset();
  }

  void Start() {
    form_ = std::make_unique<TForm1>(services_);
    EXPECT_FALSE(form_->findChild<QTimer*>("Timer1")->isActive()) << "the bus thread ticks";
    form_->show();
  }

  // The search, the found port's second test and Reset, all answered.
  void StartAndSettle() {
    Start();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    ASSERT_TRUE(Button(1)->isChecked());
  }

  // Holds the bus thread at the gate in the middle of `job`: the start-up search, a check of
  // COM1 from its menu, or the read of the next tick.
  void HoldIn(Waiting job) {
    gate_.Close();
    switch (job) {
      case Waiting::kSearch:
        Start();
        break;
      case Waiting::kCheck:
        CheckAgain(1);
        break;
      case Waiting::kRead:
        clock_->Set(TickUs(form_->State().SweepX + 2));
        break;
    }
    gate_.WaitUntilReached();
  }

  int64_t IntervalUs() { return int64_t{form_->findChild<QTimer*>("Timer1")->interval()} * 1000; }
  // The time of the running sweep's k-th tick, which falls in column k - 2.
  int64_t TickUs(int64_t k) { return form_->State().SweepStartUs + k * IntervalUs(); }

  // The next tick, read and drawn.
  void NextTick() {
    clock_->Set(TickUs(form_->State().SweepX + 2));
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
  }

  // The window's thread busy, as with a file dialog being built on a loaded machine: it runs no
  // event loop while the sweep clock passes the ticks `first` to `last`, each of which the bus
  // thread reads, or finds past the grid's end, before the next comes.
  void BusyThrough(int64_t first, int64_t last) {
    for (int64_t k = first; k <= last; ++k) {
      clock_->Set(TickUs(k));
      clock_->WaitUntilWaiting();
    }
  }

  QRadioButton* Button(int port) {
    return form_->findChild<QRadioButton*>(port == 1 ? "RaB_Com1" : "RaB_Com2");
  }
  QString StartLabel() { return form_->findChild<QLabel*>("Lbl_Start")->text(); }
  const QImage& Bitmap() { return form_->findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap(); }

  QMenu* OpenMenu(int port) {
    const QPoint at(4, 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, Button(port)->mapToGlobal(at));
    QApplication::sendEvent(Button(port), &click);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  // "Erneut prüfen" in the port's menu.
  void CheckAgain(int port) {
    QMenu* menu = OpenMenu(port);
    ASSERT_NE(menu, nullptr);
    menu->actions().last()->trigger();
    menu->close();
  }

  // Two ticks, the second with channel 0 two higher: its column is drawn, not held, and shows
  // the rise.
  void TickARise(int column) {
    inputs_.Set({10, 20, 30, 40});
    NextTick();
    inputs_.Set({12, 20, 30, 40});
    NextTick();
    const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->held);
    EXPECT_EQ(shown->sample.values, 0x281E140Cu);
    EXPECT_EQ(Bitmap().pixel(column, 245) | 0xFF000000, clBlack);
    EXPECT_EQ(Bitmap().pixel(column, 246) | 0xFF000000, clBlack);
  }

  // Whether each column from `first` to `last` shows a read of its own, none held.
  void ExpectDrawn(int first, int last) {
    for (int column = first; column <= last; ++column) {
      const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
      ASSERT_TRUE(shown.has_value()) << column;
      EXPECT_FALSE(shown->held) << column;
    }
  }

  int Reads() const { return counted_.reads; }

  sim::HeldInputs inputs_{{10, 20, 30, 40}};
  sim::Pcf8591 converter_{inputs_, 0};
  CountedReads counted_{converter_};
  sim::I2cSlave slave_{counted_};
  sim::Board board_;
  fake::Gate gate_;
  // A test may put other ports in place of these before the window starts.
  std::optional<SimulatedPorts> ports_{
      std::in_place, std::map<int, SimulatedPorts::Opener>{
                         {1, [this] {
                            return std::make_unique<fake::GatedLines>(
                                std::make_unique<hardware::SimPort>(board_), gate_);
                          }}}};
  std::vector<QString> messages_;
  bool box_over_the_window_ = false;
  WindowServices services_{
      .now = [] { return kTen; },
      .show_message =
          [this](QWidget* parent, const QString& text, const QString&) {
            messages_.push_back(text);
            box_over_the_window_ = parent == form_.get() && parent->isVisible();
          },
      .ports = {},
      .sweep_now_us = [this] { return clock_->NowUs(); },
  };
  std::shared_ptr<fake::SteppedClock> clock_ = std::make_shared<fake::SteppedClock>();
  std::shared_ptr<ThreadedExecutor> bus_ = std::make_shared<ThreadedExecutor>(clock_);
  std::unique_ptr<TForm1> form_;
};

struct WaitCase {
  const char* name;
  Waiting job;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class WhileTheBusWaitsTest : public BusThreadTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WhileTheBusWaitsTest, EventsAClickOnResetAndAMenuAreHandled) {
  if (GetParam().job != Waiting::kSearch) StartAndSettle();
  HoldIn(GetParam().job);

  fake::EventCounter counter;
  for (int i = 0; i < 10; ++i) QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.handled, 10);
  QTest::mouseClick(form_->findChild<QPushButton*>("Cmd_Reset"), Qt::LeftButton);
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(StartLabel(), "10:00:00");
  QMenu* menu = OpenMenu(1);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  menu->close();

  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_TRUE(Button(1)->isChecked());
  EXPECT_EQ(form_->State().SweepX, -1) << "the late answers drew nothing";
  TickARise(0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, WhileTheBusWaitsTest,
                         testing::Values(WaitCase{"DuringTheSearch", Waiting::kSearch},
                                         WaitCase{"DuringACheck", Waiting::kCheck},
                                         WaitCase{"DuringARead", Waiting::kRead}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window is there before the search has answered; the found port's button is checked,
// which tests it a second time, and Reset comes after that test's answer.
TEST_F(BusThreadTest, TheFoundPortIsTestedAgainThenReset) {
  // The gate closes when the search ends, so the second test waits there.
  std::atomic<int> checks_ended = 0;
  services_.ports.opened = [this, &checks_ended](int port) {
    if (++checks_ended == 1) gate_.Close();
    return hardware::PortOpened(port);
  };
  Start();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(Button(1)->isChecked());

  QSignalSpy checked(Button(1), &QRadioButton::toggled);
  ASSERT_TRUE(checked.wait(30'000));
  gate_.WaitUntilReached();
  EXPECT_EQ(ports_->opened, (std::vector<int>{1, 1})) << "the search, then the second test";
  EXPECT_EQ(StartLabel(), "Start") << "no Reset before the second test's answer";
  EXPECT_TRUE(Button(1)->toolTip().contains("Interface wird geprüft…"));

  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(StartLabel(), "10:00:00");
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().ConverterAddr, 0x90);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BusThreadTest, AFailedSearchShowsTheMessageOverTheWindow) {
  ports_.emplace(std::map<int, SimulatedPorts::Opener>{});
  Start();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(messages_, std::vector<QString>{"Kein Interface an COM1 und COM2"});
  EXPECT_TRUE(box_over_the_window_);
  EXPECT_EQ(StartLabel(), "10:00:00");
}

// The message was there to say that nothing was found; the user has chosen since.
TEST_F(BusThreadTest, APortPickedDuringTheSearchWinsWithoutAMessage) {
  ports_.emplace(std::map<int, SimulatedPorts::Opener>{
      {1, [this] {
         return std::make_unique<fake::GatedLines>(std::make_unique<fake::DeadLines>(), gate_);
       }}});
  HoldIn(Waiting::kSearch);
  QTest::mouseClick(Button(2), Qt::LeftButton);
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(Button(2)->isChecked());
  EXPECT_FALSE(Button(1)->isChecked());
  EXPECT_EQ(ports_->opened, (std::vector<int>{1, 2, 2})) << "the search, then the pick";
  EXPECT_EQ(StartLabel(), "10:00:00");
}

struct StretchCase {
  const char* name;
  bool interface_there;
};

void PrintTo(const StretchCase& c, std::ostream* os) {
  *os << c.name;
}

class StartUpStretchTest : public BusThreadTest, public testing::WithParamInterface<StretchCase> {
 protected:
  // What a mouse that rests over the plot's column gets.
  QString Hover(int column) {
    auto* image = form_->findChild<PlotImage*>("Img_Velkor");
    const QPoint at(column, 100);
    QHelpEvent rest(QEvent::ToolTip, at, image->mapToGlobal(at));
    QApplication::sendEvent(image, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

// The stretch before the start-up's Reset: while the search runs it is a sweep without samples,
// which says so and is saved on request, and the ticks that fall in it are dropped. With the
// interface found nothing is read before the Reset; after a failed search the reads at
// address 0 go on while the message is open, drawn from column 0. Saving every sweep, chosen
// during the search, records neither: its first file pair is the sweep that the Reset starts.
TEST_P(StartUpStretchTest, HasNoReadsWhileTheChecksRunAndIsNotRecordedAsASweep) {
  if (!GetParam().interface_there) {
    ports_.emplace(std::map<int, SimulatedPorts::Opener>{
        {1, [this] {
           return std::make_unique<fake::GatedLines>(std::make_unique<fake::DeadLines>(), gate_);
         }}});
  }
  QTemporaryDir folder;
  services_.choose_folder = [&](QWidget*, const QString&) { return folder.path(); };
  services_.save_file_name = [&](QWidget*, const QString&) { return folder.filePath("search"); };
  int32_t sweep_x_during_message = 0;
  services_.show_message = [&](QWidget*, const QString& text, const QString&) {
    messages_.push_back(text);
    for (int64_t k = 1; k <= 3; ++k) {
      clock_->Set(TickUs(k));
      ASSERT_TRUE(WaitUntilBusIdle(*form_));
    }
    sweep_x_during_message = form_->State().SweepX;
  };
  HoldIn(Waiting::kSearch);
  form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
  EXPECT_EQ(Hover(100), "Das Interface wird gesucht…");
  form_->findChild<QAction*>("Mnu_Save")->trigger();
  clock_->Set(TickUs(3));  // three ticks' times pass in the search
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  ASSERT_EQ(StartLabel(), "10:00:00");
  EXPECT_NE(Hover(100), "Das Interface wird gesucht…");

  if (GetParam().interface_there) {
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(counted_.at_zero, 0) << "no read before the start-up's Reset";
  } else {
    EXPECT_EQ(messages_, std::vector<QString>{"Kein Interface an COM1 und COM2"});
    EXPECT_EQ(sweep_x_during_message, 3) << "columns 0 to 2 at address 0";
    EXPECT_EQ(form_->State().OldAddress, 0);
  }
  for (int column = -1; column < 2; ++column) NextTick();
  form_->close();
  EXPECT_EQ(QDir(folder.path()).entryList({"velkor-*"}),
            (QStringList{"velkor-2026-12-16-100000.csv", "velkor-2026-12-16-100000.png"}));
  const std::optional<fake::Rows> rows =
      CsvAt(QDir(folder.path()).filePath("velkor-2026-12-16-100000.csv"));
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->size(), 1u + 2) << "columns 0 and 1 of the sweep from the Reset";
  const std::optional<fake::Rows> during_search = CsvAt(folder.filePath("search.csv"));
  ASSERT_TRUE(during_search.has_value());
  EXPECT_EQ(during_search->size(), 1u) << "the heading, and no sample";
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpStretchTest,
                         testing::Values(StretchCase{"InterfaceFound", true},
                                         StretchCase{"FailedSearch", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusThreadTest, AResetDuringTheSearchStartsTheSweepAndIsNotRepeated) {
  HoldIn(Waiting::kSearch);
  QTest::mouseClick(form_->findChild<QPushButton*>("Cmd_Reset"), Qt::LeftButton);
  EXPECT_EQ(StartLabel(), "10:00:00");
  clock_->Set(TickUs(1));  // its first tick's time passes in the search
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_TRUE(Button(1)->isChecked());
  // That tick was dropped, not read once the checks were over: the sweep passed column -1
  // without a read. A second Reset would have started it again at column -1.
  EXPECT_EQ(Reads(), 0);
  EXPECT_EQ(form_->State().SweepX, 0);
  NextTick();
  EXPECT_EQ(Reads(), 1);
  ExpectDrawn(0, 0);
}

// Five tick times pass during a read: one read follows it at once, in the column of its own
// time, and the columns between hold the sample before.
TEST_F(BusThreadTest, TicksDuringALongReadGetOneReadOnceTheBusIsFree) {
  StartAndSettle();
  const int before = Reads();
  HoldIn(Waiting::kRead);  // the first tick, column -1
  clock_->Set(TickUs(6) + 1000);
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(Reads(), before + 2);
  EXPECT_EQ(form_->State().SweepX, 5);
  for (int column = 0; column < 4; ++column) EXPECT_TRUE(form_->Record().AtColumn(column)->held);
  ExpectDrawn(4, 4);
  NextTick();  // the grid's own time again
  EXPECT_EQ(form_->Record().Samples().back().elapsed_us, 7 * IntervalUs());
}

// The window's thread busy for 1.5 s, as while a file dialog is built on a loaded machine:
// the bus thread reads at every tick meanwhile, and the window, once free, draws each read at
// once in its column, none held; the CSV has their lines in order, each at its tick's time.
TEST_F(BusThreadTest, AWindowBusyForASecondAndAHalfCostsNoRead) {
  QTemporaryDir folder;
  services_.save_file_name = [&](QWidget*, const QString&) { return folder.filePath("run"); };
  StartAndSettle();
  for (int column = -1; column < 5; ++column) NextTick();
  const int reads = Reads();
  for (int k = 7; k <= 19; ++k) {  // 13 ticks of 120 ms: columns 5 to 17
    inputs_.Set({uint8_t(k), 20, 30, 40});
    BusyThrough(k, k);
  }
  EXPECT_EQ(Reads(), reads + 13) << "read while the window was busy";
  EXPECT_EQ(form_->State().SweepX, 5) << "nothing drawn yet";
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(form_->State().SweepX, 18);
  ExpectDrawn(0, 17);

  form_->findChild<QAction*>("Mnu_Save")->trigger();
  form_->close();  // waits for the save
  const std::optional<fake::Rows> rows = CsvAt(folder.filePath("run.csv"));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u + 18);
  for (int column = 0; column < 18; ++column) {
    const std::vector<std::string>& row = rows->at(column + 1);
    EXPECT_EQ(row[1], std::to_string(column));
    EXPECT_EQ(row[7], std::to_string((column + 2) * 120)) << column;
    if (column >= 5) {
      EXPECT_EQ(row[2], std::to_string(column + 2)) << column;
    }
  }
}

// A Reset the window handles before the reads that came while it was busy: they belong to the
// sweep before and are not drawn, the last of them is OldSample, and the new sweep's ticks
// count from the Reset.
TEST_F(BusThreadTest, AResetAfterAHoldDropsTheReadsOfTheSweepBefore) {
  StartAndSettle();
  for (int column = -1; column < 5; ++column) NextTick();
  inputs_.Set({100, 20, 30, 40});
  BusyThrough(7, 19);
  form_->Cmd_ResetClick();
  const int64_t reset_at = clock_->NowUs();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().SweepStartUs, reset_at);
  EXPECT_EQ(form_->State().OldSample, 0x281E1464u);
  for (int column = 0; column < 18; ++column) EXPECT_EQ(PaintedRows(Bitmap(), column), 0);
  EXPECT_FALSE(form_->Record().AtColumn(0).has_value());
  TickARise(0);
  EXPECT_EQ(form_->Record().Samples().back().elapsed_us, 2 * IntervalUs());
}

// The sweep's end while the window is busy: the bus thread reads up to the tick of column 500
// and then waits; the window, once free, draws them all, and its wrap starts the next sweep
// only then, later by as long as the window was busy.
TEST_F(BusThreadTest, TheWrapWhileTheWindowIsBusyWaitsForTheWindow) {
  QTemporaryDir folder;
  services_.choose_folder = [&](QWidget*, const QString&) { return folder.path(); };
  StartAndSettle();
  form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
  BusyThrough(1, 495);
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  ASSERT_EQ(form_->State().SweepX, 494);
  const int reads = Reads();
  BusyThrough(496, 510);
  EXPECT_EQ(Reads(), reads + 7) << "the ticks of columns 494 to 500, none after";
  const int64_t free_at = clock_->NowUs();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().SweepStartUs, free_at);
  NextTick();
  EXPECT_EQ(form_->State().SweepX, 0);
  EXPECT_EQ(Reads(), reads + 8);

  form_->close();  // ends the next sweep's journal too, and waits for it
  const std::optional<fake::Rows> rows =
      CsvAt(QDir(folder.path()).filePath("velkor-2026-12-16-100000.csv"));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u + 501) << "every column of the sweep";
  for (int column = 0; column <= 500; ++column) {
    ASSERT_EQ(rows->at(column + 1)[1], std::to_string(column));
  }
  EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("velkor-2026-12-16-100000.png")));
}

// Eight hours asleep in the middle of a one-minute sweep, through the clock: at the wake-up
// the grid reads once; that read lies past the sweep's end, so the window's Reset starts the
// next sweep from then.
TEST_F(BusThreadTest, ASuspendEndsTheSweepWithOneRead) {
  StartAndSettle();
  for (int column = -1; column < 10; ++column) NextTick();
  const int reads = Reads();
  const int64_t wake_up = TickUs(12) + int64_t{8 * 3600} * 1'000'000;
  clock_->Set(wake_up);
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(Reads(), reads + 1);
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().SweepStartUs, wake_up);
  EXPECT_EQ(PaintedRows(Bitmap(), 5), 0);
  TickARise(0);
}

// Read before the Reset, the sample is not drawn in the new sweep, but its strokes start the
// next column: it is OldSample.
TEST_F(BusThreadTest, ASampleReadDuringAResetIsNotDrawnButJoinsTheNext) {
  StartAndSettle();
  inputs_.Set({100, 20, 30, 40});
  HoldIn(Waiting::kRead);
  form_->Cmd_ResetClick();
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().OldSample, 0x281E1464u);
  EXPECT_EQ(PaintedRows(Bitmap(), 0), 0);
  NextTick();  // column -1
  EXPECT_EQ(form_->State().SweepX, 0);
}

// A check asked for again while the first still waits its turn is the same check; its state
// line says so until the answer, which also changes an open menu and the tooltip on screen.
TEST_F(BusThreadTest, ACheckWaitingItsTurnIsNotAskedTwiceAndItsAnswerIsShownAtOnce) {
  StartAndSettle();
  const auto check_behind_a_read = [this] {
    HoldIn(Waiting::kRead);  // the bus is busy with this read
    CheckAgain(1);
  };
  check_behind_a_read();
  ports_->opened.clear();
  CheckAgain(1);
  QMenu* menu = OpenMenu(1);
  ASSERT_NE(menu, nullptr);
  const auto first_item = [&] { return menu->actions().first()->text(); };
  EXPECT_TRUE(first_item().endsWith(", Interface wird geprüft…")) << first_item().toStdString();
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(ports_->opened, std::vector<int>{1}) << "one check";
  EXPECT_TRUE(first_item().endsWith("10:00:00 Interface gefunden")) << first_item().toStdString();
  menu->close();

  check_behind_a_read();
  QCoreApplication::processEvents();  // the closed menu gives the window back its focus
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), Button(1)->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(Button(1), &hover);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("Interface wird geprüft…"));
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("Interface gefunden")) << QToolTip::text().toStdString();
  QToolTip::hideText();
}

// The same tick times on the same board give the same pixels and the same CSV with the bus
// thread's grid as with Timer1 at once on the window's thread.
TEST(BusThreadSameResultTest, PixelsAndCsvAreThoseOfTheInlineBus) {
  QTemporaryDir folder;
  const auto sweep = [&](bool threaded, const QString& name) {
    auto clock = std::make_shared<fake::SteppedClock>();
    std::shared_ptr<BusExecutor> bus = std::make_shared<InlineExecutor>();
    if (threaded) bus = std::make_shared<ThreadedExecutor>(clock);
    sim::HeldInputs inputs;
    sim::Pcf8591 converter(inputs, 0);
    sim::I2cSlave slave(converter);
    sim::Board board;
    board.Attach(slave);
    SimulatedPorts ports({{1, SimulatedPorts::Lines(board)}});
    auto form = std::make_unique<TForm1>(WindowServices{
        .now = [] { return kTen; },
        .show_message = [](QWidget*, const QString&, const QString&) {},
        .ports = {},
        .save_file_name = [&](QWidget*, const QString&) { return folder.filePath(name); },
        .sweep_now_us = [clock] { return clock->NowUs(); },
        .bus = bus,
    });
    form->findChild<QTimer*>("Timer1")->blockSignals(true);
    if (threaded) {
      EXPECT_TRUE(WaitUntilBusIdle(*form));
    }
    // Ticks on time, some late within their interval, and the 30th two intervals late, which
    // takes the times of the next two.
    for (int tick = 1; tick <= 60; ++tick) {
      if (tick == 31 || tick == 32) continue;
      inputs.Set({static_cast<uint8_t>(tick * 4), static_cast<uint8_t>(255 - tick), 128,
                  static_cast<uint8_t>(tick % 7 * 30)});
      const int64_t late = tick == 30 ? 240'000 : tick % 3 * 40'000;
      clock->Set(form->State().SweepStartUs + tick * 120'000 + late);
      if (threaded) {
        EXPECT_TRUE(WaitUntilBusIdle(*form));
      } else {
        form->Timer1Timer();
      }
    }
    form->findChild<QAction*>("Mnu_Save")->trigger();
    form->close();
    QFile csv(folder.filePath(name + ".csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    return std::make_pair(form->findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap().copy(),
                          csv.readAll());
  };
  const auto [inline_pixels, inline_csv] = sweep(false, "inline");
  const auto [thread_pixels, thread_csv] = sweep(true, "thread");
  EXPECT_EQ(thread_pixels, inline_pixels);
  EXPECT_EQ(thread_csv, inline_csv);
  EXPECT_EQ(inline_csv.count('\n'), 58) << "the header and 57 of the columns 0 to 58";
}

class ClosingTest : public BusThreadTest, public testing::WithParamInterface<WaitCase> {};

// The window closes at once; the job on the bus finishes on its own and leaves the bus idle,
// what was queued is dropped, and the sweep is saved as it stands.
TEST_P(ClosingTest, TheJobRunningFinishesAndTheSweepIsSaved) {
  QTemporaryDir folder;
  services_.choose_folder = [&](QWidget*, const QString&) { return folder.path(); };
  StartAndSettle();
  form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
  for (int column = -1; column < 3; ++column) NextTick();
  HoldIn(GetParam().job);
  const int reads = Reads();
  const std::size_t opens = ports_->opened.size();
  CheckAgain(1);  // queued behind it, and dropped

  form_->close();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(QDir(folder.path()).entryList({"velkor-*.csv", "velkor-*.png"}).size(), 2);
  clock_->Set(TickUs(20));  // ticks after the close: the grid has stopped
  gate_.Open();
  bus_->EndOrLeaveBehind(std::chrono::hours(1), 1);
  const sim::WireLevels wires = board_.Wires();
  EXPECT_TRUE(wires.scl && wires.sda) << "the bus is left idle";
  EXPECT_EQ(Reads(), reads + (GetParam().job == Waiting::kRead ? 1 : 0));
  EXPECT_EQ(ports_->opened.size(), opens) << "the queued check never ran";
}

INSTANTIATE_TEST_SUITE_P(Jobs, ClosingTest,
                         testing::Values(WaitCase{"DuringARead", Waiting::kRead},
                                         WaitCase{"DuringACheck", Waiting::kCheck}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
