// The window as the user meets it: layout, start-up, port buttons, Reset and its times.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Board.h"
#include "PlotImage.h"
#include "SimulatedPorts.h"
#include "TForm1.h"

namespace {

// Every expected clock text below is a Berlin wall time, including the cases across the summer and
// winter time changes.
const QTimeZone kBerlin("Europe/Berlin");

// Uses EXPECT rather than ASSERT, so a missing control is reported by name and the test goes on.
// The result is then null, which is why the layout loop asserts before using it.
template <typename T>
T* Control(const QWidget& form, const char* name) {
  T* control = form.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Services with a clock that stands still and a message that is only recorded.
struct TestServices {
  // Starts at 10:00, which is why a fresh form's start label reads "10:00:00". Tests move it by
  // assigning, and the lambda reads it through this, so the change is seen at the next call.
  QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(10, 0), kBerlin);
  std::vector<QString> messages;
  // Pushed together with messages, so index i in both vectors is one message.
  std::vector<QString> reasons;  // the informative text below each message

  // The lambdas capture this, so this object must outlive every form built from the result. Forms
  // are locals in test bodies and services_ is a fixture member, so that holds here.
  WindowServices Make() {
    return WindowServices{
        .now = [this] { return now; },
        .show_message =
            [this](QWidget*, const QString& text, const QString& informative) {
              messages.push_back(text);
              reasons.push_back(informative);
            },
        .ports = {},
        // Every tick steps one column, however late a loaded machine runs the test.
        .sweep_now_us = [] { return int64_t{0}; },
    };
  }
};

// One board per port, so a test chooses which ports answer by attaching either board through
// SimulatedPorts::Lines.
class FormTest : public testing::Test {
 protected:
  sim::Board com1_board_;
  sim::Board com2_board_;
  TestServices services_;
};

TEST_F(FormTest, LayoutAsDesigned) {
  // Only COM1 has a board, so start-up finds the interface there and shows no message.
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  EXPECT_EQ(form.windowTitle(),
            "I2C PCF8591 VELKOR 4 Kanal  (Version 2002-01-25) mit Hardware.dll");
  EXPECT_EQ(form.size(), QSize(561, 340));  // no frame is reported offscreen

  struct Place {
    const char* name;
    QRect geometry;
    QString text;
  };
  // Labels size themselves to their text, so only their corner is fixed.
  const Place places[] = {
      {"RaB_Com1", {8, 8, 49, 17}, "COM1"},       {"RaB_Com2", {72, 8, 49, 17}, "COM2"},
      {"Label2", {136, 8, 0, 13}, "Velkor-Adr:"}, {"Edi_VelkorAdr", {184, 8, 25, 21}, "90"},
      {"Label1", {272, 8, 0, 13}, "Fenster="},    {"ListBox1", {328, 8, 65, 17}, ""},
      {"Cmd_Reset", {400, 0, 57, 25}, "Reset"},   {"Img_Velkor", {24, 32, 512, 258}, ""},
      {"Lbl_Start", {24, 296, 0, 13}, ""},        {"Lbl_End", {504, 296, 0, 13}, ""},
  };
  for (const Place& place : places) {
    const QWidget* control = Control<QWidget>(form, place.name);
    ASSERT_NE(control, nullptr);
    const QRect got = control->geometry();
    EXPECT_EQ(got.topLeft(), place.geometry.topLeft()) << place.name;
    // A zero width in the table marks a self-sizing label. For Label2, {136, 8, 0, 13}, only the
    // corner (136, 8) is compared.
    if (place.geometry.width() != 0) {
      EXPECT_EQ(got.size(), place.geometry.size()) << place.name;
    }
    // The list and the plot have no text. The two time labels depend on the clock and are checked
    // in the Reset tests.
    if (place.text.isEmpty()) continue;
    QString text;
    // At most one of the three casts matches. Any other kind of control leaves text empty, so it
    // fails the comparison.
    if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) text = edit->text();
    EXPECT_EQ(text, place.text) << place.name;
  }

  const auto* list = Control<QListWidget>(form, "ListBox1");
  QStringList items;
  for (int row = 0; row < list->count(); ++row) items << list->item(row)->text();
  EXPECT_EQ(items, QStringList({"1 min", "10 min", "1 h", "8 h", "24 h", "7 d", "31d", "365 d"}));
  // Nothing is selected after start-up, the case TimeWindowInterval(-1) maps to 120 ms.
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 13);

  const auto* timer = Control<QTimer>(form, "Timer1");
  EXPECT_TRUE(timer->isActive());
  // A precise timer keeps millisecond accuracy, which the short intervals such as 120 ms need.
  EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
}

TEST_F(FormTest, EveryTextFitsItsPlace) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  const QFontInfo font(form.font());
  // The layout's own font or a narrow sans of its widths, whichever is installed first, and
  // really that one, not a look-alike put in its place.
  const QStringList families = {"MS Sans Serif", "Nimbus Sans Narrow", "Liberation Sans Narrow"};
  // The first installed family decides, and the break stops the check there, so later families
  // need not be present. With none installed, only the pixel size is checked.
  for (const QString& family : families) {
    if (!QFontDatabase::hasFamily(family)) continue;
    EXPECT_TRUE(font.family().startsWith(family)) << font.family().toStdString();
    break;
  }
  EXPECT_EQ(font.pixelSize(), 11);

  const QFontMetrics metrics(form.font());
  for (const char* name : {"Label1", "Label2", "Lbl_Start", "Lbl_End"}) {
    const auto* label = Control<QLabel>(form, name);
    // Measured in the form's own font, since the labels inherit it.
    EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << name;
    EXPECT_GE(label->height(), metrics.height()) << name;
  }
  // A label grows to the right: it must stop short of the control beside it, and the
  // end time must stay inside the window.
  EXPECT_LT(Control<QLabel>(form, "Label2")->geometry().right(),
            Control<QWidget>(form, "Edi_VelkorAdr")->x());
  EXPECT_LT(Control<QLabel>(form, "Label1")->geometry().right(),
            Control<QWidget>(form, "ListBox1")->x());
  EXPECT_LT(Control<QLabel>(form, "Lbl_End")->geometry().right(), form.width());

  for (const char* name : {"RaB_Com1", "RaB_Com2"}) {
    const auto* radio = Control<QRadioButton>(form, name);
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    // Compares the style's contents rectangle rather than the button's width, because the radio
    // indicator takes part of the button.
    const QRect text_box =
        radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    EXPECT_GE(text_box.width(), metrics.horizontalAdvance(radio->text())) << name;
    EXPECT_GE(text_box.height(), metrics.height()) << name;
  }
  const auto* reset = Control<QPushButton>(form, "Cmd_Reset");
  // The text plus 8 pixels of margin must fit. For the address box the widest expected text is two
  // hex digits, measured as "FF".
  EXPECT_LE(metrics.horizontalAdvance(reset->text()) + 8, reset->width());
  const auto* edit = Control<QLineEdit>(form, "Edi_VelkorAdr");
  EXPECT_LE(metrics.horizontalAdvance("FF") + 8, edit->width());
  const auto* list = Control<QListWidget>(form, "ListBox1");
  for (int row = 0; row < list->count(); ++row) {
    // Measured against the viewport, which excludes the list's frame.
    EXPECT_LE(metrics.horizontalAdvance(list->item(row)->text()), list->viewport()->width())
        << list->item(row)->text().toStdString();
  }
}

// Small text is drawn in whole pixels, as a bitmap font draws it: a one-pixel stem is one
// pixel of the text's colour, not two grey ones.
TEST_F(FormTest, TextHasNoGreyPixels) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  for (const char* name : {"Label1", "Label2", "Lbl_Start", "Lbl_End"}) {
    const QImage shown = Control<QLabel>(form, name)->grab().toImage();
    // Collects every distinct colour of the grabbed label. Only two may appear: the Button colour
    // behind the text and the WindowText colour of the glyphs. Any smoothed edge pixel would add a
    // third.
    std::set<QRgb> colors;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) colors.insert(shown.pixel(x, y));
    }
    EXPECT_EQ(colors, (std::set<QRgb>{form.palette().color(QPalette::Button).rgb(),
                                      form.palette().color(QPalette::WindowText).rgb()}))
        << name;
  }
}

TEST_F(FormTest, TabOrder) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  form.show();
  std::vector<std::string> order;
  // Walks the focus chain once around from RaB_Com1, listing only widgets that can take focus and
  // are visible and enabled.
  QWidget* widget = Control<QWidget>(form, "RaB_Com1");
  // Every control that takes the focus, the port button that Tab skips as well.
  do {
    if (widget->focusPolicy() != Qt::NoFocus && widget->isVisible() && widget->isEnabled()) {
      order.push_back(widget->objectName().toStdString());
    }
    widget = widget->nextInFocusChain();
  } while (widget->objectName() != "RaB_Com1");
  EXPECT_EQ(order, (std::vector<std::string>{"RaB_Com1", "RaB_Com2", "Cmd_Reset", "ListBox1",
                                             "Edi_VelkorAdr", "Img_Velkor"}));
}

struct Walk {
  const char* name;
  bool com1_works;
  bool com2_works;
  const char* port_stop;  // the one stop of the two port buttons
};

// googletest prints a parameter with this, so failures show the case name instead of raw bytes.
void PrintTo(const Walk& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardWalkTest : public FormTest, public testing::WithParamInterface<Walk> {};

// Tab from Reset goes round the window in the layout's order, the plot last, and Shift+Tab
// back; the two port buttons are one stop.
TEST_P(KeyboardWalkTest, TabAndShiftTabGoRoundInTheLayoutsOrder) {
  const Walk& c = GetParam();
  std::map<int, SimulatedPorts::Opener> boards;
  if (c.com1_works) boards[1] = SimulatedPorts::Lines(com1_board_);
  if (c.com2_works) boards[2] = SimulatedPorts::Lines(com2_board_);
  SimulatedPorts ports(boards);
  TForm1 form(services_.Make());
  form.show();
  form.activateWindow();
  // Key clicks go to the focused widget, which only follows the keyboard once the window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  Control<QPushButton>(form, "Cmd_Reset")->setFocus();

  // Five presses equal the number of stops, so the fifth must land back on Cmd_Reset, which proves
  // the walk is a full ring.
  const auto walk = [](Qt::Key key) {
    std::vector<std::string> stops;
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      stops.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return stops;
  };
  EXPECT_EQ(walk(Qt::Key_Backtab),
            (std::vector<std::string>{c.port_stop, "Img_Velkor", "Edi_VelkorAdr", "ListBox1",
                                      "Cmd_Reset"}));
  // Focus is set again so the forward walk starts from Reset whatever the backward walk ended on.
  Control<QPushButton>(form, "Cmd_Reset")->setFocus();
  EXPECT_EQ(walk(Qt::Key_Tab), (std::vector<std::string>{"ListBox1", "Edi_VelkorAdr", "Img_Velkor",
                                                         c.port_stop, "Cmd_Reset"}));
}

// The port stop is the checked button. With neither checked, as in NoneChecked, Tab stops on
// RaB_Com1.
INSTANTIATE_TEST_SUITE_P(Ports, KeyboardWalkTest,
                         testing::Values(Walk{"Com1Checked", true, false, "RaB_Com1"},
                                         Walk{"Com2Checked", false, true, "RaB_Com2"},
                                         Walk{"NoneChecked", false, false, "RaB_Com1"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyPress {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyPress& c, std::ostream* os) {
  *os << c.name;
}

class ResetKeyTest : public FormTest, public testing::WithParamInterface<KeyPress> {};

TEST_P(ResetKeyTest, KeyOnTheFocusedResetRestartsTheSweep) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  // The test ticks itself; the real timer would tick too while the window becomes active.
  Control<QTimer>(form, "Timer1")->blockSignals(true);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Row 2 is "1 h", so a restarted sweep's end label lies one hour after its start.
  Control<QListWidget>(form, "ListBox1")->setCurrentRow(2);
  // FormCreate leaves SweepX at -1, and each tick steps one column because sweep_now_us stays 0,
  // so three ticks give 2.
  for (int tick = 0; tick < 3; ++tick) form.Timer1Timer();
  ASSERT_EQ(form.State().SweepX, 2);
  // Moves the clock to 10:05, which the restarted sweep must show as its start.
  services_.now = services_.now.addSecs(5 * 60);

  auto* reset = Control<QPushButton>(form, "Cmd_Reset");
  // Focus is given as by the keyboard, the way a user reaches the button before pressing a key.
  reset->setFocus(Qt::TabFocusReason);
  QTest::keyClick(reset, GetParam().key, GetParam().modifiers);
  // Back to -1, the same value FormCreate's Reset leaves.
  EXPECT_EQ(form.State().SweepX, -1);
  EXPECT_EQ(Control<QLabel>(form, "Lbl_Start")->text(), "10:05:00");
  EXPECT_EQ(Control<QLabel>(form, "Lbl_End")->text(), "11:05:00");
}

INSTANTIATE_TEST_SUITE_P(Keys, ResetKeyTest,
                         testing::Values(KeyPress{"Return", Qt::Key_Return, Qt::NoModifier},
                                         KeyPress{"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                         KeyPress{"Space", Qt::Key_Space, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartUp {
  const char* name;
  bool com1_works;
  bool com2_works;
  std::vector<int> opened;  // ports in the order they are opened until FormCreate ends
  bool com1_checked;
  bool com2_checked;
  bool message;
};

void PrintTo(const StartUp& c, std::ostream* os) {
  *os << c.name;
}

class FormCreateTest : public FormTest, public testing::WithParamInterface<StartUp> {};

TEST_P(FormCreateTest, SearchesThenChecksTheFoundPortOrReportsNone) {
  const StartUp& c = GetParam();
  std::map<int, SimulatedPorts::Opener> boards;
  if (c.com1_works) boards[1] = SimulatedPorts::Lines(com1_board_);
  if (c.com2_works) boards[2] = SimulatedPorts::Lines(com2_board_);
  SimulatedPorts ports(boards);
  TForm1 form(services_.Make());

  // Worked rows: FoundOnCom1 opens {1, 1}, once in the search and again when COM1 is checked.
  // FoundOnCom2 opens {1, 2, 2}: COM1 fails, COM2 is found, then opened again. None opens {1, 2},
  // checks nothing and shows the one message.
  EXPECT_EQ(ports.opened, c.opened);
  EXPECT_EQ(Control<QRadioButton>(form, "RaB_Com1")->isChecked(), c.com1_checked);
  EXPECT_EQ(Control<QRadioButton>(form, "RaB_Com2")->isChecked(), c.com2_checked);
  EXPECT_EQ(services_.messages, c.message ? std::vector<QString>{"Kein Interface an COM1 und COM2"}
                                          : std::vector<QString>{});
  // Reset ran in every case: the sweep has started.
  EXPECT_EQ(form.State().SweepX, -1);
  // 0x90 comes from the box's initial text "90".
  EXPECT_EQ(form.State().ConverterAddr, 0x90);
  EXPECT_EQ(Control<QLabel>(form, "Lbl_Start")->text(), "10:00:00");
  EXPECT_TRUE(Control<QTimer>(form, "Timer1")->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FormCreateTest,
    testing::Values(StartUp{"FoundOnCom1", true, true, {1, 1}, true, false, false},
                    StartUp{"FoundOnCom2", false, true, {1, 2, 2}, false, true, false},
                    StartUp{"None", false, false, {1, 2}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, NoInterfaceShowsARealMessageBoxWithOk) {
  // No port has a board, so the search fails and the real message box appears.
  SimulatedPorts ports({});
  std::optional<QString> shown;
  QString informative;
  std::optional<Qt::TextFormat> informative_format;
  // The message box is modal and runs its own event loop; close it from inside that loop.
  QTimer closer;
  // Polls every 10 ms and returns until a modal message box exists, then records the box's texts.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = box->text();
    informative = box->informativeText();
    // Shown without a further click, and as text: a device name is no markup.
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->text() == informative) informative_format = label->textFormat();
    }
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // Clicking OK ends the box's event loop, so the form's constructor can return.
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  // The desktop services show a real box. The clock is taken from the test, so the start label
  // still reads "10:00:00".
  WindowServices services = DesktopServices();
  services.now = services_.Make().now;
  TForm1 form(services);
  EXPECT_EQ(shown, "Kein Interface an COM1 und COM2");
  EXPECT_EQ(informative, "Rechtsklick auf COM1 oder COM2: Schnittstelle wählen.");
  EXPECT_EQ(informative_format, Qt::PlainText);
  EXPECT_EQ(Control<QLabel>(form, "Lbl_Start")->text(), "10:00:00");
}

TEST_F(FormTest, PortButtonsTestTheirPortWhenTheyBecomeChecked) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  form.show();
  auto* com1 = Control<QRadioButton>(form, "RaB_Com1");
  auto* com2 = Control<QRadioButton>(form, "RaB_Com2");
  // Two ticks move SweepX to 1, the value checked after the clicks to show that picking a port
  // leaves the sweep alone.
  form.Timer1Timer();
  form.Timer1Timer();
  const QString start = Control<QLabel>(form, "Lbl_Start")->text();
  // Clears the start-up opens, so only the clicks' opens are compared.
  ports.opened.clear();

  // COM2 cannot be opened: the check fails silently and the button stays checked.
  QTest::mouseClick(com2, Qt::LeftButton);
  EXPECT_EQ(ports.opened, std::vector<int>{2});
  EXPECT_TRUE(com2->isChecked());
  EXPECT_FALSE(com1->isChecked());
  EXPECT_TRUE(services_.messages.empty());

  // A click on the checked button runs nothing.
  QTest::mouseClick(com2, Qt::LeftButton);
  EXPECT_EQ(ports.opened, std::vector<int>{2});

  QTest::mouseClick(com1, Qt::LeftButton);
  // Checking COM1 opens it exactly once, appended after the earlier COM2 attempt.
  EXPECT_EQ(ports.opened, (std::vector<int>{2, 1}));
  EXPECT_TRUE(com1->isChecked());
  EXPECT_FALSE(com2->isChecked());

  // Picking a port does not restart the sweep.
  EXPECT_EQ(form.State().SweepX, 1);
  EXPECT_EQ(Control<QLabel>(form, "Lbl_Start")->text(), start);
}

TEST_F(FormTest, ResetReadsTheAddressBox) {
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  auto* edit = Control<QLineEdit>(form, "Edi_VelkorAdr");
  // Reset reads the box through ConverterAddressFromText. "1FF" is kept whole as 0x1FF, "0x90" is
  // not plain hex and gives 64, and lower-case "9e" gives 0x9E.
  const std::pair<QString, int32_t> cases[] = {{"1FF", 0x1FF}, {"0x90", 64}, {"9e", 0x9E}};
  for (const auto& [text, address] : cases) {
    edit->setText(text);
    QTest::mouseClick(Control<QPushButton>(form, "Cmd_Reset"), Qt::LeftButton);
    EXPECT_EQ(form.State().ConverterAddr, address) << text.toStdString();
  }
}

struct SweepTimes {
  const char* name;
  int item;  // -1: nothing selected
  QDateTime start;
  int interval_ms;
  const char* start_text;
  const char* end_text;
};

void PrintTo(const SweepTimes& c, std::ostream* os) {
  *os << c.name;
}

class ResetTimesTest : public FormTest, public testing::WithParamInterface<SweepTimes> {};

TEST_P(ResetTimesTest, StartAndExpectedEndOfTheSweep) {
  const SweepTimes& c = GetParam();
  SimulatedPorts ports({{1, SimulatedPorts::Lines(com1_board_)}});
  TForm1 form(services_.Make());
  auto* list = Control<QListWidget>(form, "ListBox1");
  // A negative item leaves the list with nothing selected.
  if (c.item >= 0) list->setCurrentRow(c.item);
  // Set before the click, so Reset takes this time as the sweep's start.
  services_.now = c.start;
  QTest::mouseClick(Control<QPushButton>(form, "Cmd_Reset"), Qt::LeftButton);

  const auto* timer = Control<QTimer>(form, "Timer1");
  EXPECT_EQ(timer->interval(), c.interval_ms);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(Control<QLabel>(form, "Lbl_Start")->text(), c.start_text);
  EXPECT_EQ(Control<QLabel>(form, "Lbl_End")->text(), c.end_text);
}

// Builds a Berlin wall time. On the autumn change day a wall time such as 02:30 occurs twice, so
// those cases use BerlinAtUtc instead.
QDateTime Berlin(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), kBerlin);
}

// Picks one instant from UTC. On 27 October 00:30 UTC is 02:30 summer time, and one hour later
// 01:30 UTC is 02:30 winter time, hence "02:30:00" to "02:30:00".
QDateTime BerlinAtUtc(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc())
      .toTimeZone(kBerlin);
}

// The end label is the start plus the window's elapsed length, shown in local time. 20:30:15 plus
// 8 h is 04:30:15. 30 March 12:00 plus 24 h is 13:00, because an hour is lost that night. 20
// October 12:00 plus 31 days is 11:00.
INSTANTIATE_TEST_SUITE_P(
    Windows, ResetTimesTest,
    testing::Values(
        SweepTimes{"NothingSelected", -1, Berlin(2024, 5, 6, 9, 59, 30), 120, "09:59:30",
                   "10:00:30"},
        SweepTimes{"OneMinute", 0, Berlin(2024, 5, 6, 23, 59, 45), 120, "23:59:45", "00:00:45"},
        SweepTimes{"TenMinutes", 1, Berlin(2024, 5, 6, 10, 0), 1200, "10:00:00", "10:10:00"},
        SweepTimes{"OneHourAtTen", 2, Berlin(2024, 5, 6, 10, 0), 7200, "10:00:00", "11:00:00"},
        SweepTimes{"EightHours", 3, Berlin(2024, 5, 6, 20, 30, 15), 57600, "20:30:15", "04:30:15"},
        SweepTimes{"OneDay", 4, Berlin(2024, 5, 6, 14, 7, 9), 172800, "14:07:09", "14:07:09"},
        SweepTimes{"SevenDays", 5, Berlin(2024, 5, 6, 8, 0), 1209600, "08:00:00", "08:00:00"},
        SweepTimes{"ThirtyOneDays", 6, Berlin(2024, 5, 6, 8, 0), 5356800, "08:00:00", "08:00:00"},
        SweepTimes{"Year", 7, Berlin(2024, 5, 6, 8, 0, 1), 63072000, "08:00:01", "08:00:01"},
        // Clocks go forward at 02:00 on 31 March and back at 03:00 on 27 October.
        SweepTimes{"OneHourIntoSummerTime", 2, BerlinAtUtc(2024, 3, 31, 0, 30), 7200, "01:30:00",
                   "03:30:00"},
        SweepTimes{"OneHourIntoWinterTime", 2, BerlinAtUtc(2024, 10, 27, 0, 30), 7200, "02:30:00",
                   "02:30:00"},
        SweepTimes{"OneDayAcrossTheChange", 4, Berlin(2024, 3, 30, 12, 0), 172800, "12:00:00",
                   "13:00:00"},
        SweepTimes{"ThirtyOneDaysAcrossTheChange", 6, Berlin(2024, 10, 20, 12, 0), 5356800,
                   "12:00:00", "11:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Before anything is drawn, before the first Reset even, the plot shows white, not the
// window's grey.
TEST(PlotImageTest, IsWhiteFromItsFirstFrame) {
  // A bare plot at the form's 512×258 size, grabbed before any drawing. The two corners and the
  // middle must all be white.
  PlotImage plot;
  plot.resize(512, 258);
  const QImage shown = plot.grab().toImage();
  for (const QPoint at : {QPoint(0, 0), QPoint(255, 128), QPoint(511, 257)}) {
    EXPECT_EQ(shown.pixel(at), qRgb(255, 255, 255)) << at.x() << "," << at.y();
  }
}

}  // namespace
