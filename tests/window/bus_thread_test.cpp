// The window with its bus on the bus thread, COM1's lines behind a gate that the test holds
// closed: while a search, a check or a read waits there, the window goes on answering; what
// comes back is drawn and shown by the window's rules; closing drops the queue but lets the
// running job leave the bus idle. Events are counted, never timed.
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
#include <memory>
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
#include "SimPort.h"
#include "SimulatedPorts.h"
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

// What the bus thread may be in the middle of when a test holds it at the gate.
enum class Waiting { kSearch, kCheck, kRead };

// The converter at 0x90 on COM1 behind the gate; nothing on COM2. Every tick steps one column
// on a sweep clock that stands still; the test ticks by hand.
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
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    form_->show();
  }

  // The search, the found port's second test and Reset, all answered.
  void StartAndSettle() {
    Start();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    ASSERT_TRUE(Button(1)->isChecked());
  }

  // Holds the bus thread at the gate in the middle of `job`: the start-up search, a check of
  // COM1 from its menu, or a read.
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
        form_->Timer1Timer();
        break;
    }
    gate_.WaitUntilReached();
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
    form_->Timer1Timer();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    inputs_.Set({12, 20, 30, 40});
    form_->Timer1Timer();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
    const std::optional<ColumnSample> shown = form_->Record().AtColumn(column);
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->held);
    EXPECT_EQ(shown->sample.values, 0x281E140Cu);
    EXPECT_EQ(Bitmap().pixel(column, 245) | 0xFF000000, clBlack);
    EXPECT_EQ(Bitmap().pixel(column, 246) | 0xFF000000, clBlack);
  }

  // Converter reads seen by the converter: four bytes each.
  std::size_t Reads() const { return slave_.Received().size() / 4; }

  sim::HeldInputs inputs_{{10, 20, 30, 40}};
  sim::Pcf8591 converter_{inputs_, 0};
  sim::I2cSlave slave_{converter_};
  sim::Board board_;
  fake::Gate gate_;
  SimulatedPorts ports_{{{1, [this] {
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
      .sweep_now_us = [] { return int64_t{0}; },
  };
  std::shared_ptr<ThreadedExecutor> bus_ = std::make_shared<ThreadedExecutor>();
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
  EXPECT_EQ(ports_.opened, (std::vector<int>{1, 1})) << "the search, then the second test";
  EXPECT_EQ(StartLabel(), "Start") << "no Reset before the second test's answer";
  EXPECT_TRUE(Button(1)->toolTip().contains("checking the interface…"));

  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(StartLabel(), "10:00:00");
  EXPECT_EQ(form_->State().SweepX, -1);
  EXPECT_EQ(form_->State().ConverterAddr, 0x90);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BusThreadTest, AFailedSearchShowsTheMessageOverTheWindow) {
  SimulatedPorts no_ports({});
  Start();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(messages_, std::vector<QString>{"Kein Interface an COM1 und COM2"});
  EXPECT_TRUE(box_over_the_window_);
  EXPECT_EQ(StartLabel(), "10:00:00");
}

// The message was there to say that nothing was found; the user has chosen since.
TEST_F(BusThreadTest, APortPickedDuringTheSearchWinsWithoutAMessage) {
  SimulatedPorts nothing_connected({{1, [this] {
                                       return std::make_unique<fake::GatedLines>(
                                           std::make_unique<fake::DeadLines>(), gate_);
                                     }}});
  HoldIn(Waiting::kSearch);
  QTest::mouseClick(Button(2), Qt::LeftButton);
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(Button(2)->isChecked());
  EXPECT_FALSE(Button(1)->isChecked());
  EXPECT_EQ(nothing_connected.opened, (std::vector<int>{1, 2, 2})) << "the search, then the pick";
  EXPECT_EQ(StartLabel(), "10:00:00");
}

TEST_F(BusThreadTest, AResetDuringTheSearchStartsTheSweepAndIsNotRepeated) {
  HoldIn(Waiting::kSearch);
  QTest::mouseClick(form_->findChild<QPushButton*>("Cmd_Reset"), Qt::LeftButton);
  EXPECT_EQ(StartLabel(), "10:00:00");
  form_->Timer1Timer();  // remembered: the bus is busy
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_TRUE(Button(1)->isChecked());
  // The remembered tick was read once the checks were over, in column -1; a second Reset
  // would have dropped it.
  EXPECT_EQ(form_->State().SweepX, 0);
}

TEST_F(BusThreadTest, TicksDuringALongReadAskForOneReadOnceTheBusIsFree) {
  StartAndSettle();
  const std::size_t before = Reads();
  HoldIn(Waiting::kRead);
  for (int tick = 0; tick < 5; ++tick) form_->Timer1Timer();
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(Reads(), before + 2);
  EXPECT_EQ(form_->State().SweepX, 1);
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
  form_->Timer1Timer();  // column -1
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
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
  ports_.opened.clear();
  CheckAgain(1);
  QMenu* menu = OpenMenu(1);
  ASSERT_NE(menu, nullptr);
  const auto first_item = [&] { return menu->actions().first()->text(); };
  EXPECT_TRUE(first_item().endsWith(", checking the interface…")) << first_item().toStdString();
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  EXPECT_EQ(ports_.opened, std::vector<int>{1}) << "one check";
  EXPECT_TRUE(first_item().endsWith("10:00:00 interface found")) << first_item().toStdString();
  menu->close();

  check_behind_a_read();
  QCoreApplication::processEvents();  // the closed menu gives the window back its focus
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), Button(1)->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(Button(1), &hover);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("checking the interface…"));
  gate_.Open();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("interface found")) << QToolTip::text().toStdString();
  QToolTip::hideText();
}

// The same ticks on the same board give the same pixels and the same CSV on the bus thread as
// at once on the window's thread.
TEST(BusThreadSameResultTest, PixelsAndCsvAreThoseOfTheInlineBus) {
  QTemporaryDir folder;
  const auto sweep = [&](std::shared_ptr<BusExecutor> bus, const QString& name) {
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
        .sweep_now_us = [] { return int64_t{0}; },
        .bus = bus,
    });
    form->findChild<QTimer*>("Timer1")->blockSignals(true);
    const bool threaded = dynamic_cast<InlineExecutor*>(bus.get()) == nullptr;
    if (threaded) {
      EXPECT_TRUE(WaitUntilBusIdle(*form));
    }
    for (int tick = 0; tick < 60; ++tick) {
      inputs.Set({static_cast<uint8_t>(tick * 4), static_cast<uint8_t>(255 - tick), 128,
                  static_cast<uint8_t>(tick % 7 * 30)});
      form->Timer1Timer();
      if (threaded) {
        EXPECT_TRUE(WaitUntilBusIdle(*form));
      }
    }
    form->findChild<QAction*>("Mnu_Save")->trigger();
    form->close();
    QFile csv(folder.filePath(name + ".csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    return std::make_pair(form->findChild<PlotImage*>("Img_Velkor")->Canvas().Bitmap().copy(),
                          csv.readAll());
  };
  const auto [inline_pixels, inline_csv] = sweep(std::make_shared<InlineExecutor>(), "inline");
  const auto [thread_pixels, thread_csv] = sweep(std::make_shared<ThreadedExecutor>(), "thread");
  EXPECT_EQ(thread_pixels, inline_pixels);
  EXPECT_EQ(thread_csv, inline_csv);
  EXPECT_EQ(inline_csv.count('\n'), 60) << "the header and columns 0 to 58";
}

class ClosingTest : public BusThreadTest, public testing::WithParamInterface<WaitCase> {};

// The window closes at once; the job on the bus finishes on its own and leaves the bus idle,
// what was queued is dropped, and the sweep is saved as it stands.
TEST_P(ClosingTest, TheJobRunningFinishesAndTheSweepIsSaved) {
  QTemporaryDir folder;
  services_.choose_folder = [&](QWidget*, const QString&) { return folder.path(); };
  StartAndSettle();
  form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
  for (int column = -1; column < 3; ++column) {
    form_->Timer1Timer();
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
  }
  HoldIn(GetParam().job);
  const std::size_t reads = Reads();
  const std::size_t opens = ports_.opened.size();
  CheckAgain(1);  // queued behind it, and dropped

  form_->close();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(QDir(folder.path()).entryList({"velkor-*.csv", "velkor-*.png"}).size(), 2);
  gate_.Open();
  bus_->EndOrLeaveBehind(std::chrono::hours(1), 1);
  const sim::WireLevels wires = board_.Wires();
  EXPECT_TRUE(wires.scl && wires.sda) << "the bus is left idle";
  EXPECT_EQ(Reads(), reads + (GetParam().job == Waiting::kRead ? 1 : 0));
  EXPECT_EQ(ports_.opened.size(), opens) << "the queued check never ran";
}

INSTANTIATE_TEST_SUITE_P(Jobs, ClosingTest,
                         testing::Values(WaitCase{"DuringARead", Waiting::kRead},
                                         WaitCase{"DuringACheck", Waiting::kCheck}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
