// The window with the keyboard alone and as a screen reader gets it, offscreen: the plot is a
// Tab stop with a column cursor and its menu on the menu key, every control has its name and
// a plain-text description, and the long time windows say when their first column comes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ConverterOnCom1.h"
#include "PlotImage.h"
#include "TForm1.h"

namespace {

using Levels = std::array<uint8_t, 4>;

const QDateTime kLateEvening(QDate(2026, 12, 17), QTime(22, 7, 35), QTimeZone("Europe/Berlin"));

QString Name(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QString Description(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

// The converter on COM1; the wall clock stands at 22:07:35 plus the port library's virtual
// time since the last Reset, and the test ticks by hand.
class ReaderTest : public testing::Test {
 protected:
  ReaderTest() {
    WindowServices services = DesktopServices();
    services.now = [this] {
      return kLateEvening.addMSecs((com1_.ports.clock.now_us - origin_us_) / 1000);
    };
    services.sweep_now_us = [this] { return com1_.ports.clock.now_us.load(); };
    form_ = std::make_unique<TForm1>(services);
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    plot_ = form_->findChild<PlotImage*>("Img_Velkor");
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    Reset();
  }
  ~ReaderTest() override { QToolTip::hideText(); }

  void Reset() {
    origin_us_ = com1_.ports.clock.now_us;
    interval_us_ = int64_t{1000} * form_->findChild<QTimer*>("Timer1")->interval();
    tick_ = 0;
    form_->Cmd_ResetClick();
    interval_us_ = int64_t{1000} * form_->findChild<QTimer*>("Timer1")->interval();
  }

  void Tick(Levels levels = {1, 2, 3, 4}) {
    ++tick_;
    com1_.ports.clock.now_us = origin_us_ + tick_ * interval_us_;
    com1_.inputs.Set(levels);
    form_->Timer1Timer();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  template <typename T>
  T* Control(const char* name) {
    T* control = form_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  ConverterOnCom1 com1_;
  int64_t origin_us_ = 0;
  int64_t interval_us_ = 120'000;
  int64_t tick_ = 0;
  std::unique_ptr<TForm1> form_;
  PlotImage* plot_ = nullptr;
};

TEST_F(ReaderTest, EveryControlHasItsNameAndAPlainTextDescription) {
  EXPECT_EQ(Control<QLabel>("Label2")->buddy(), Control<QWidget>("Edi_VelkorAdr"));
  EXPECT_EQ(Control<QLabel>("Label1")->buddy(), Control<QWidget>("ListBox1"));
  EXPECT_EQ(Name(Control<QWidget>("Edi_VelkorAdr")), "Velkor-Adr");
  EXPECT_EQ(Name(Control<QWidget>("ListBox1")), "Fenster");
  EXPECT_EQ(Name(Control<QWidget>("Lbl_Start")), "Start");
  EXPECT_EQ(Name(Control<QWidget>("Lbl_End")), "Ende");
  EXPECT_EQ(Control<QLabel>("Lbl_Start")->text(), "22:07:35") << "the label keeps its time";
  EXPECT_EQ(Name(plot_), "Verlauf der vier Kanäle");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plot_)->role(), QAccessible::Chart);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form_.get())->role(), QAccessible::Window);
  EXPECT_EQ(Description(Control<QWidget>("Edi_VelkorAdr")), "Gelesen wird Adresse 90");
  EXPECT_TRUE(Description(Control<QWidget>("RaB_Com1")).endsWith("Interface gefunden"))
      << Description(Control<QWidget>("RaB_Com1")).toStdString();
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    const QString description = Description(widget);
    EXPECT_FALSE(description.contains('<') || description.contains("&#"))
        << widget->objectName().toStdString() << ": " << description.toStdString();
    if (!widget->toolTip().isEmpty()) {
      EXPECT_FALSE(description.isEmpty()) << widget->objectName().toStdString();
    }
  }
}

// Tab goes from the address box to the plot, which shows a focus frame around it and a
// cursor on its newest column; the arrows, Home and End move it over the columns drawn, and
// each move is said at once.
TEST_F(ReaderTest, TabReachesThePlotWhoseCursorSaysItsColumn) {
  for (int k = 0; k < 6; ++k) Tick({uint8_t(10 * k), 0, 0, 0});  // columns -1 to 4
  const QImage drawn = plot_->Canvas().Bitmap();
  const QImage unfocused = form_->grab().toImage();
  Control<QWidget>("Edi_VelkorAdr")->setFocus();
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), plot_);
  EXPECT_EQ(plot_->Cursor(), 4);
  EXPECT_EQ(Description(plot_),
            "Spalte 4, 22:07:35\nKanal 0: 50 (min 50, max 50)\nKanal 1: 0 (min 0, max 0)\n"
            "Kanal 2: 0 (min 0, max 0)\nKanal 3: 0 (min 0, max 0)\n1 Lesung");

  const QImage focused = form_->grab().toImage();
  const QRect plot = plot_->geometry();
  EXPECT_NE(focused.copy(plot.adjusted(-2, -2, 2, 2)), unfocused.copy(plot.adjusted(-2, -2, 2, 2)));
  EXPECT_EQ(focused.pixel(plot.left() - 1, plot.top() + 100),
            form_->palette().color(QPalette::Highlight).rgb())
      << "a focus frame just outside the plot";
  EXPECT_EQ(plot_->Canvas().Bitmap(), drawn) << "the cursor is never drawn into the bitmap";

  Key(Qt::Key_Left);
  EXPECT_EQ(plot_->Cursor(), 3);
  EXPECT_TRUE(Description(plot_).startsWith("Spalte 3, 22:07:35\nKanal 0: 40"))
      << "a move is said at once";
  Key(Qt::Key_Home);
  EXPECT_EQ(plot_->Cursor(), 0);
  Key(Qt::Key_Left);
  EXPECT_EQ(plot_->Cursor(), 0) << "column 0 is the first";
  Key(Qt::Key_End);
  EXPECT_EQ(plot_->Cursor(), 4);
  Key(Qt::Key_Right);
  EXPECT_EQ(plot_->Cursor(), 4) << "no cursor on a column not drawn";
  Key(Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), plot_) << "the plot is no trap for Tab";
  EXPECT_EQ(plot_->Cursor(), std::nullopt);
}

// On the newest column the cursor follows the new ones; elsewhere it stays; at the wrap and at
// Reset it goes to the new sweep's newest. What ticks change is said every few seconds only.
TEST_F(ReaderTest, TheCursorFollowsFromTheNewestColumnOnly) {
  Tick();
  Tick();  // column 0
  plot_->setFocus();
  EXPECT_EQ(plot_->Cursor(), 0);
  const QString said = Description(plot_);
  for (int k = 0; k < 20; ++k) Tick();
  EXPECT_EQ(plot_->Cursor(), 20);
  EXPECT_EQ(Description(plot_), said) << "a tick is not said; the form says it every few s";
  Key(Qt::Key_Left);
  Tick();
  EXPECT_EQ(plot_->Cursor(), 19) << "put elsewhere, it stays";
  Key(Qt::Key_End);
  Tick();
  EXPECT_EQ(plot_->Cursor(), 22);

  Reset();
  EXPECT_EQ(plot_->Cursor(), std::nullopt) << "no column of the new sweep yet";
  EXPECT_TRUE(Description(plot_).startsWith("Die erste Spalte erscheint um "))
      << Description(plot_).toStdString();
  Tick();
  Tick();
  EXPECT_EQ(plot_->Cursor(), 0);
  while (tick_ < 502) Tick();  // the wrap
  EXPECT_EQ(plot_->Cursor(), std::nullopt);
  Tick();
  Tick();
  EXPECT_EQ(plot_->Cursor(), 0);
  // The form says it anew within a few seconds.
  Tick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Description(plot_).startsWith("Spalte 1, "); }, 10'000))
      << Description(plot_).toStdString();
}

TEST_F(ReaderTest, TheMenuKeyAndShiftF10OpenThePlotsMenu) {
  plot_->setFocus();
  const auto opened = [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const bool plot_menu = menu != nullptr && menu->objectName() == "Pop_Plot" &&
                           menu->actions().size() >= 2 &&
                           menu->actions()[1]->text() == "Jeden Sweep speichern…";
    if (menu != nullptr) menu->close();
    return plot_menu;
  };
  QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                             plot_->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(plot_, &menu_key);
  EXPECT_TRUE(opened()) << "the menu key";
  Key(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(opened()) << "Shift+F10";
}

// "7 d": the end label keeps its time, its tooltip gives the date; until column 0 shows the
// plot says when it will, in its tooltip and its description.
TEST_F(ReaderTest, ALongWindowSaysItsDateAndWhenItsFirstColumnComes) {
  auto* list = Control<QListWidget>("ListBox1");
  list->setCurrentRow(list->row(list->findItems("7 d", Qt::MatchExactly).first()));
  Reset();
  auto* end = Control<QLabel>("Lbl_End");
  EXPECT_EQ(end->text(), "22:07:35");
  EXPECT_EQ(end->toolTip(), "Donnerstag, 24. Dezember 2026, 22:07:35, in 7 Tagen");
  EXPECT_EQ(Description(end), end->toolTip());
  EXPECT_EQ(Control<QLabel>("Lbl_Start")->toolTip(),
            "Donnerstag, 17. Dezember 2026, 22:07:35, jetzt");

  const QString first = "Die erste Spalte erscheint um 22:47:54, in 40 min";
  EXPECT_EQ(Description(plot_), first);
  const QPoint at(100, 100);
  QHelpEvent rest(QEvent::ToolTip, at, plot_->mapToGlobal(at));
  QApplication::sendEvent(plot_, &rest);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "<p style='white-space:pre'>" + first + "</p>");
  Tick();  // column -1
  EXPECT_EQ(Description(plot_), first) << "said anew every few seconds, not at a tick";
}

}  // namespace
