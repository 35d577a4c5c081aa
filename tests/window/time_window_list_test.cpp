// The time-window list through the shown window: whichever way the user steps it, the item in
// view, the item selected and the sweep that Reset then starts are one and the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <map>
#include <ostream>
#include <string>

#include "Board.h"
#include "SimulatedPorts.h"
#include "TForm1.h"

namespace {

// Fixes the wall clock at one instant and drops messages, so the start and end labels depend only
// on the chosen window; sweep_now_us is left at its default.
WindowServices FixedClock() {
  return WindowServices{
      .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
      .show_message = [](QWidget*, const QString&, const QString&) {},
      .ports = {},
  };
}

// A sweep's length in seconds as the two labels show it, modulo a day.
int SweepSeconds(const TForm1& form) {
  // QTime::secsTo is negative when the end lies past midnight, so adding a day and taking the
  // remainder keeps the result in 0 to 86399: a start of 20:00:00 and an end of 04:00:00 give
  // -57600 + 86400 = 28800.
  const QTime start = QTime::fromString(form.findChild<QLabel*>("Lbl_Start")->text(), "hh:mm:ss");
  const QTime end = QTime::fromString(form.findChild<QLabel*>("Lbl_End")->text(), "hh:mm:ss");
  return (start.secsTo(end) + 86400) % 86400;
}

// Each window's length modulo a day.
const std::map<QString, int> kSweepSeconds = {
    {"1 min", 60}, {"10 min", 600}, {"1 h", 3600}, {"8 h", 28800},
    {"24 h", 0},   {"7 d", 0},      {"31d", 0},    {"365 d", 0},
};

// The item under the middle of the viewport is the one in view; indexAt gives an invalid index,
// and so row -1, when no item lies there.
int ShownRow(const QListWidget& list) {
  return list.indexAt(list.viewport()->rect().center()).row();
}

// Selection, not currentRow: an item can be current without being selected, as in the cases that
// expect nothing chosen.
int SelectedRow(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.first());
}

// sendEvent delivers the wheel event at once, so the list has scrolled before this returns; one
// notch scrolls down and -1 scrolls up.
void Wheel(QListWidget& list, int notches) {
  const QPointF at = list.viewport()->rect().center();
  // A notch is 120; turned towards the user (a negative delta) the wheel scrolls down.
  QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list.viewport(), &wheel);
}

// The option copies the bar's current range and position so that the style returns the arrow's
// rectangle as it is drawn now. An ASSERT failing here returns only from this helper, and the test
// then runs on.
void ClickScrollArrow(QListWidget& list, QStyle::SubControl arrow) {
  QScrollBar* bar = list.verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
  ASSERT_FALSE(rect.isEmpty());
  QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
}

// A table test of the window with a working interface on COM1.
template <typename Case>
class OnSimulatedCom1 : public testing::TestWithParam<Case> {
 protected:
  // Declared before ports_, which takes its lines from it, so it is built first and destroyed
  // last; no chip is attached.
  sim::Board board_;
  SimulatedPorts ports_{{{1, SimulatedPorts::Lines(board_)}}};
};

// Each value picks one branch of the switch in ShownSelectedAndRunAgree.
enum class Step { WheelDown, WheelUp, ArrowDown, ArrowUp, Click, CtrlClick, Key };

struct ListCase {
  const char* name;
  int start_row;  // -1: nothing chosen yet
  Step step;
  int key;  // for Step::Key
  // Read only with Step::Key, along with key.
  Qt::KeyboardModifiers modifiers;
  const char* shown;
  bool selected;  // false only where the first item shows and nothing was ever chosen
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

using TimeWindowListTest = OnSimulatedCom1<ListCase>;

// Each case sets a starting row, applies one step, and checks that the text in view, the selection
// and the Reset that follows all name the same window.
TEST_P(TimeWindowListTest, ShownSelectedAndRunAgree) {
  const ListCase& c = GetParam();
  TForm1 form(FixedClock());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* list = form.findChild<QListWidget*>("ListBox1");
  auto* timer = form.findChild<QTimer*>("Timer1");
  list->setFocus();
  if (c.start_row >= 0) list->setCurrentRow(c.start_row);
  // With nothing chosen, the first row shows while SelectedRow stays -1.
  ASSERT_EQ(ShownRow(*list), c.start_row < 0 ? 0 : c.start_row);
  ASSERT_EQ(SelectedRow(*list), c.start_row);

  // Taken before the step, so Click and CtrlClick hit the item that was in view beforehand.
  const QPoint item_centre = list->visualItemRect(list->item(ShownRow(*list))).center();
  switch (c.step) {
    case Step::WheelDown:
      Wheel(*list, 1);
      break;
    case Step::WheelUp:
      Wheel(*list, -1);
      break;
    case Step::ArrowDown:
      ClickScrollArrow(*list, QStyle::SC_ScrollBarAddLine);
      break;
    case Step::ArrowUp:
      ClickScrollArrow(*list, QStyle::SC_ScrollBarSubLine);
      break;
    case Step::Click:
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item_centre);
      break;
    case Step::CtrlClick:
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, item_centre);
      break;
    case Step::Key:
      QTest::keyClick(list, static_cast<Qt::Key>(c.key), c.modifiers);
      break;
  }

  const QString shown = list->item(ShownRow(*list))->text();
  EXPECT_EQ(shown, c.shown);
  // When nothing may be chosen, selected is false and the expected row is -1; otherwise it is the
  // row in view.
  EXPECT_EQ(SelectedRow(*list), c.selected ? ShownRow(*list) : -1);
  // A one-minute sweep over 500 columns steps every 60000 / 500 = 120 ms. Picking a new item must
  // leave this interval alone until Reset.
  EXPECT_EQ(timer->interval(), 120) << "a new choice waits for Reset";

  QTest::mouseClick(form.findChild<QPushButton*>("Cmd_Reset"), Qt::LeftButton);
  // at throws if the shown text is not a key of kSweepSeconds, which ends this test with an error.
  EXPECT_EQ(SweepSeconds(form), kSweepSeconds.at(shown));
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The name field becomes each test's name, so names must be unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Steps, TimeWindowListTest,
    testing::Values(
        ListCase{"WheelDownFromTheStart", -1, Step::WheelDown, 0, kNone, "10 min", true},
        ListCase{"WheelDown", 3, Step::WheelDown, 0, kNone, "24 h", true},
        ListCase{"WheelUp", 4, Step::WheelUp, 0, kNone, "8 h", true},
        ListCase{"WheelUpAtTheStartLeavesTheFirstUnchosen", -1, Step::WheelUp, 0, kNone, "1 min",
                 false},
        ListCase{"WheelDownAtTheEnd", 7, Step::WheelDown, 0, kNone, "365 d", true},
        ListCase{"ScrollArrowDownFromTheStart", -1, Step::ArrowDown, 0, kNone, "10 min", true},
        ListCase{"ScrollArrowUp", 2, Step::ArrowUp, 0, kNone, "10 min", true},
        ListCase{"ClickOnTheFirst", -1, Step::Click, 0, kNone, "1 min", true},
        ListCase{"CtrlClickKeepsTheChoice", 2, Step::CtrlClick, 0, kNone, "1 h", true},
        ListCase{"DownFromTheStart", -1, Step::Key, Qt::Key_Down, kNone, "10 min", true},
        ListCase{"SpaceFromTheStartChoosesTheFirst", -1, Step::Key, Qt::Key_Space, kNone, "1 min",
                 true},
        ListCase{"HomeAtTheStartLeavesTheFirstUnchosen", -1, Step::Key, Qt::Key_Home, kNone,
                 "1 min", false},
        ListCase{"Down", 0, Step::Key, Qt::Key_Down, kNone, "10 min", true},
        ListCase{"Up", 3, Step::Key, Qt::Key_Up, kNone, "1 h", true},
        ListCase{"PageDown", 1, Step::Key, Qt::Key_PageDown, kNone, "1 h", true},
        ListCase{"PageUp", 4, Step::Key, Qt::Key_PageUp, kNone, "8 h", true},
        ListCase{"Home", 5, Step::Key, Qt::Key_Home, kNone, "1 min", true},
        ListCase{"EndFromTheStart", -1, Step::Key, Qt::Key_End, kNone, "365 d", true},
        ListCase{"CtrlDownChoosesToo", 0, Step::Key, Qt::Key_Down, Qt::ControlModifier, "10 min",
                 true},
        ListCase{"CtrlSpaceKeepsTheChoice", 2, Step::Key, Qt::Key_Space, Qt::ControlModifier, "1 h",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FocusCase {
  const char* name;
  int chosen_row;  // -1: nothing chosen yet
};

void PrintTo(const FocusCase& c, std::ostream* os) {
  *os << c.name;
}

using TimeWindowListFocusTest = OnSimulatedCom1<FocusCase>;

// Tabbed to, the list shows the focus; tabbed away, it looks as before.
TEST_P(TimeWindowListFocusTest, TheFocusShows) {
  // The window must be active before Tab can move the focus, so the test waits for activation
  // rather than exposure.
  TForm1 form(FixedClock());
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  auto* list = form.findChild<QListWidget*>("ListBox1");
  auto* reset = form.findChild<QPushButton*>("Cmd_Reset");
  if (GetParam().chosen_row >= 0) list->setCurrentRow(GetParam().chosen_row);
  reset->setFocus();
  const QImage unfocused = list->grab().toImage();

  // Relies on the list coming right after Cmd_Reset in the tab order.
  QTest::keyClick(reset, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus());
  const QImage focused = list->grab().toImage();
  QTest::keyClick(list, Qt::Key_Tab);
  ASSERT_FALSE(list->hasFocus());

  EXPECT_NE(focused, unfocused);
  // After the focus leaves, the grab must match the first one pixel for pixel.
  EXPECT_EQ(list->grab().toImage(), unfocused);
}

INSTANTIATE_TEST_SUITE_P(Choices, TimeWindowListFocusTest,
                         testing::Values(FocusCase{"NothingChosen", -1}, FocusCase{"OneHour", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
