// The plot's tooltip in the window, offscreen: over a column it says what that column's CSV row
// says, over a held column what it holds, over a read nobody answered why there is no value,
// over a column not drawn yet nothing; it follows the mouse at once and goes at Reset.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <memory>
#include <ostream>
#include <string>

#include "ConverterOnCom1.h"
#include "PlotImage.h"
#include "Rfc4180.h"
#include "TForm1.h"

// A failed comparison shows the tooltip's text.
void PrintTo(const QString& text, std::ostream* os) {
  *os << text.toStdString();
}

namespace {

using Levels = std::array<uint8_t, 4>;

constexpr int64_t kIntervalUs = 120'000;
const QDateTime kTen(QDate(2026, 12, 16), QTime(10, 0), QTimeZone("Europe/Berlin"));

QString Plain(QString html) {
  html.replace("<br>", "\n").replace("&#9632;", "■");
  return html.remove(QRegularExpression("<[^>]*>")).replace("&lt;", "<").replace("&gt;", ">");
}

// The converter at 0x90 on COM1, the sweep on the port library's clock, the wall clock ten
// o'clock at Reset plus that clock's time since.
class HoverTest : public testing::Test {
 protected:
  HoverTest() {
    WindowServices services = DesktopServices();
    services.now = [this] { return kTen.addMSecs((com1_.ports.clock.now_us - origin_us_) / 1000); };
    services.sweep_now_us = [this] { return com1_.ports.clock.now_us.load(); };
    services.save_file_name = [this](QWidget*, const QString&) { return folder_.filePath("run"); };
    form_ = std::make_unique<TForm1>(services);
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
    form_->show();
    Reset();
  }
  ~HoverTest() override { QToolTip::hideText(); }

  void Reset() {
    origin_us_ = com1_.ports.clock.now_us;
    tick_ = 0;
    form_->Cmd_ResetClick();
  }

  // The k-th tick of the sweep, `late` intervals after its time.
  void Tick(Levels levels, int late = 0) {
    tick_ += 1 + late;
    com1_.ports.clock.now_us = origin_us_ + tick_ * kIntervalUs;
    com1_.inputs.Set(levels);
    form_->Timer1Timer();
  }

  // What a mouse that rests over the column gets.
  QString Hover(int column) {
    const QPoint at(column, 100);
    QHelpEvent rest(QEvent::ToolTip, at, image_->mapToGlobal(at));
    QApplication::sendEvent(image_, &rest);
    return QToolTip::isVisible() ? Plain(QToolTip::text()) : QString();
  }

  void MoveTo(int column) {
    const QPointF at(column, 100);
    QMouseEvent move(QEvent::MouseMove, at, image_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image_, &move);
  }

  ConverterOnCom1 com1_;
  QTemporaryDir folder_;
  int64_t origin_us_ = 0;
  int64_t tick_ = 0;
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
};

TEST_F(HoverTest, AMeasuredColumnSaysWhatItsCsvRowSays) {
  for (int k = 0; k < 30; ++k) Tick({uint8_t(7 * k), uint8_t(255 - k), uint8_t(k % 3), 128});
  form_->findChild<QAction*>("Mnu_Save")->trigger();
  form_->close();  // waits for the save
  QFile csv(folder_.filePath("run.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const std::optional<fake::Rows> rows = fake::ParseRfc4180(csv.readAll().toStdString());
  ASSERT_TRUE(rows.has_value());
  form_->show();
  for (const int column : {0, 13, 27}) {
    const std::vector<std::string>& row = rows->at(column + 1);
    ASSERT_EQ(row[1], std::to_string(column));
    // 2026-12-16T10:00:01.800+01:00: the time of day, without the milliseconds; each value
    // with its column's range, then the count of reads.
    QString expected = QString::fromStdString(row[0].substr(11, 8));
    for (int channel = 0; channel < 4; ++channel) {
      expected += QString("\n■ Kanal %1: %2 (min %3, max %4)")
                      .arg(channel)
                      .arg(QString::fromStdString(row[2 + channel]))
                      .arg(QString::fromStdString(row[9 + 2 * channel]))
                      .arg(QString::fromStdString(row[10 + 2 * channel]));
    }
    ASSERT_EQ(row[8], "1");
    expected += "\n1 Lesung";
    EXPECT_EQ(Hover(column), expected) << column;
  }
}

TEST_F(HoverTest, HeldNoAnswerAndNotDrawnColumns) {
  Tick({1, 2, 3, 4});     // column -1
  Tick({5, 6, 7, 8});     // column 0
  Tick({9, 9, 9, 9}, 2);  // column 3; 1 and 2 hold column 0
  EXPECT_EQ(Hover(2),
            "10:00:00 (gehalten)\n■ Kanal 0: 5\n■ Kanal 1: 6\n■ Kanal 2: 7\n■ Kanal 3: 8");
  QToolTip::hideText();
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
  EXPECT_EQ(Hover(4), "") << "not drawn yet";

  form_->findChild<QLineEdit*>("Edi_VelkorAdr")->setText("94");
  Reset();
  Tick({1, 2, 3, 4});
  Tick({1, 2, 3, 4});
  EXPECT_EQ(Hover(0), "10:00:00\nkeine Messung: der Konverter antwortet nicht (Adresse 94)");
}

// A text that is no hex address still becomes 40, and the address box's tooltip says so as it
// is typed and after the Reset; the plot names the address nobody answered at.
TEST_F(HoverTest, TheAddressBoxSaysWhatItsTextGivesAndThePlotNamesTheAddressAsked) {
  auto* edit = form_->findChild<QLineEdit*>("Edi_VelkorAdr");
  const auto box = [edit] { return Plain(edit->toolTip()); };
  EXPECT_EQ(box(), "Gelesen wird Adresse 90");
  edit->setText("zz");
  EXPECT_EQ(box(), "Gelesen wird Adresse 90\n„zz“ ist keine Hex-Adresse: ab dem nächsten Reset 40");
  Reset();
  EXPECT_EQ(form_->State().ConverterAddr, 0x40);
  EXPECT_EQ(box(), "Gelesen wird Adresse 40: „zz“ ist keine Hex-Adresse");
  Tick({1, 2, 3, 4});
  Tick({1, 2, 3, 4});
  EXPECT_EQ(Hover(0), "10:00:00\nkeine Messung: der Konverter antwortet nicht (Adresse 40)");
  edit->setText("<b>90");
  EXPECT_EQ(box(),
            "Gelesen wird Adresse 40: „zz“ ist keine Hex-Adresse\n„<b>90“ ist keine Hex-Adresse: "
            "ab dem nächsten Reset 40")
      << "a text is shown as typed";
}

// A tooltip on screen follows the mouse from column to column at once, without a new pause,
// and goes when the plot is cleared.
TEST_F(HoverTest, TheNextMoveChangesTheTextAndResetTakesItAway) {
  for (int k = 0; k < 6; ++k) Tick({uint8_t(k), 0, 0, 0});
  ASSERT_EQ(Hover(1),
            "10:00:00\n■ Kanal 0: 2 (min 2, max 2)\n■ Kanal 1: 0 (min 0, max 0)\n■ Kanal 2: 0 "
            "(min 0, max 0)\n■ Kanal 3: 0 (min 0, max 0)\n1 Lesung");
  MoveTo(2);
  EXPECT_EQ(Plain(QToolTip::text()),
            "10:00:00\n■ Kanal 0: 3 (min 3, max 3)\n■ Kanal 1: 0 (min 0, max 0)\n■ Kanal 2: 0 "
            "(min 0, max 0)\n■ Kanal 3: 0 (min 0, max 0)\n1 Lesung");
  MoveTo(5);  // not drawn: the tooltip goes
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
  MoveTo(2);
  EXPECT_FALSE(QToolTip::isVisible()) << "a new tooltip waits for the pause";

  ASSERT_FALSE(Hover(3).isEmpty());
  Reset();
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

}  // namespace
