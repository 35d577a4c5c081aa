// Saving through the real window on the simulated converter: the sweep shown (Ctrl+S or the
// plot's menu) and every sweep as it ends, with the clock moved by hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ConverterOnCom1.h"
#include "FakeSystemCalls.h"
#include "PlotImage.h"
#include "Rfc4180.h"
#include "TForm1.h"

namespace {

using Levels = std::array<uint8_t, 4>;

constexpr int64_t kIntervalUs = 120'000;
const QDateTime kTen(QDate(2026, 12, 16), QTime(10, 0), QTimeZone("Europe/Berlin"));

const QString kHeader =
    "time,column,ch0,ch1,ch2,ch3,status,elapsed_ms,reads,ch0_min,ch0_max,ch1_min,ch1_max,"
    "ch2_min,ch2_max,ch3_min,ch3_max\r\n";

// The line of a read that began `ms` after a sweep that started at ten: at "1 min" the tick's
// read alone, each channel's range its value.
QString Row(int column, int ms, Levels levels) {
  QString range = ",1";
  for (const uint8_t level : levels) range += QString(",%1,%1").arg(level);
  return QString("%1,%2,%3,%4,%5,%6,,%7")
             .arg(kTen.addMSecs(ms).toString("yyyy-MM-ddTHH:mm:ss.zzz+01:00"))
             .arg(column)
             .arg(levels[0])
             .arg(levels[1])
             .arg(levels[2])
             .arg(levels[3])
             .arg(ms) +
         range + "\r\n";
}

QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The converter at 0x90 on COM1. The window's clock is ten o'clock at the last Reset plus the
// port library's virtual time since then, so each read costs the time its pauses take.
class SaveTest : public testing::Test {
 protected:
  SaveTest() {
    WindowServices services = DesktopServices();
    services.now = [this] { return kTen.addMSecs((com1_.ports.clock.now_us - origin_us_) / 1000); };
    services.sweep_now_us = [this] { return com1_.ports.clock.now_us.load(); };
    services.show_message = [this](QWidget*, const QString& text, const QString&) {
      EXPECT_FALSE(in_tick_) << "a box inside the tick holds the timer";
      messages_.push_back(text);
    };
    services.save_file_name = [this](QWidget*, const QString& suggested) {
      suggestions_.push_back(suggested);
      if (while_dialog_) std::exchange(while_dialog_, nullptr)();
      if (accept_suggestion_) return suggested;
      if (names_.empty()) return QString();
      const QString name = names_.front();
      names_.pop_front();
      return name;
    };
    services.choose_folder = [this](QWidget*, const QString&) { return folder_answer_; };
    services.confirm_replace = [this](QWidget*, const QString& question) {
      questions_.push_back(question);
      if (while_question_) std::exchange(while_question_, nullptr)();
      return replace_answer_;
    };
    form_ = std::make_unique<TForm1>(services);
    // The tests tick themselves; a tick of the real timer while they let the event loop run
    // for a save's result would draw a column they did not ask for.
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    image_ = form_->findChild<PlotImage*>("Img_Velkor");
    Reset();
  }

  // A new sweep at ten o'clock.
  void Reset() {
    origin_us_ = com1_.ports.clock.now_us;
    tick_ = 0;
    form_->Cmd_ResetClick();
  }

  // The k-th tick of the sweep, on time: its read begins k intervals after Reset.
  void Tick(Levels levels) {
    ++tick_;
    com1_.ports.clock.now_us = origin_us_ + tick_ * kIntervalUs;
    com1_.inputs.Set(levels);
    in_tick_ = true;
    form_->Timer1Timer();
    in_tick_ = false;
  }

  QAction* Item(const char* name) { return form_->findChild<QAction*>(name); }

  QString In(const QString& name) const { return QDir(folder_.path()).filePath(name); }

  // Every name in the folder, hidden ones too.
  QStringList Names() const {
    return QDir(folder_.path())
        .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // Lets the event loop run until `done` holds, at most five seconds.
  template <typename Condition>
  bool Until(Condition done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
  }

  ConverterOnCom1 com1_;
  QTemporaryDir folder_;
  int64_t origin_us_ = 0;
  int64_t tick_ = 0;
  bool in_tick_ = false;
  std::vector<QString> messages_;
  std::vector<QString> suggestions_;
  std::deque<QString> names_;  // what the save dialog answers, one a call; then it cancels
  std::function<void()> while_dialog_;
  std::function<void()> while_question_;
  QString folder_answer_;
  std::vector<QString> questions_;
  bool replace_answer_ = true;
  bool accept_suggestion_ = false;  // the save dialog takes what it proposes, as Return does
  std::unique_ptr<TForm1> form_;
  PlotImage* image_ = nullptr;
};

TEST_F(SaveTest, CtrlSSavesThePlotAndItsSamplesAsTheyStandWhenTheDialogCloses) {
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  std::vector<Levels> read;
  for (int k = 0; k < 12; ++k) {
    read.push_back({uint8_t(10 + k), uint8_t(200 - 3 * k), uint8_t(k % 2 * 255), 128});
    Tick(read.back());
  }
  // One more tick comes while the dialog is open; the name is typed with an extension.
  names_ = {In("run.CSV")};
  while_dialog_ = [&] {
    read.push_back({1, 2, 3, 4});
    Tick(read.back());
  };
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);

  ASSERT_EQ(suggestions_, std::vector<QString>{QDir::home().filePath("velkor-2026-12-16-100000")});
  ASSERT_TRUE(Until([&] { return QFile::exists(In("run.csv")); }));
  EXPECT_EQ(Names(), (QStringList{"run.csv", "run.png"}));
  const QImage png(In("run.png"));
  EXPECT_EQ(png.size(), QSize(512, 258));
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), image_->Canvas().Bitmap());

  // The first tick draws column -1, which gets no row; tick k reads k intervals after Reset.
  QString csv = kHeader;
  for (int k = 2; k <= static_cast<int>(read.size()); ++k) {
    csv += Row(k - 2, k * 120, read[static_cast<std::size_t>(k - 1)]);
  }
  EXPECT_EQ(ReadAll(In("run.csv")), csv);
  EXPECT_TRUE(messages_.empty());

  // The next save offers the folder used last, and a cancelled dialog writes nothing.
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(suggestions_.back(), In("velkor-2026-12-16-100000"));
  QApplication::processEvents();
  EXPECT_EQ(Names(), (QStringList{"run.csv", "run.png"}));

  names_ = {In("run")};
  Item("Mnu_Save")->trigger();
  EXPECT_EQ(questions_.back(), "run.png und run.csv gibt es schon.\nBeide ersetzen?");
}

// The column elapsed_ms, after status, is a plain number that follows the time column: each
// row's milliseconds since the sweep's start, late and skipping reads too.
TEST_F(SaveTest, TheElapsedTimeFollowsTheStatusAndTheTime) {
  for (const int64_t at_us : {120'000, 240'777, 360'001, 959'999, 1'080'000, 1'321'500}) {
    com1_.ports.clock.now_us = origin_us_ + at_us;
    form_->Timer1Timer();
  }
  names_ = {In("run")};
  Item("Mnu_Save")->trigger();
  ASSERT_TRUE(Until([&] { return QFile::exists(In("run.csv")); }));
  const std::optional<fake::Rows> rows = fake::ParseRfc4180(ReadAll(In("run.csv")).toStdString());
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 6u) << "the header and five drawn reads";
  EXPECT_EQ(rows->front().at(7), "elapsed_ms");
  EXPECT_EQ(rows->front().at(6), "status");
  std::vector<std::string> elapsed;
  for (std::size_t row = 1; row < rows->size(); ++row) {
    const QDateTime time =
        QDateTime::fromString(QString::fromStdString(rows->at(row).front()), Qt::ISODateWithMs);
    ASSERT_TRUE(time.isValid()) << rows->at(row).front();
    EXPECT_EQ(rows->at(row).at(7), std::to_string(kTen.msecsTo(time))) << row;
    elapsed.push_back(rows->at(row).at(7));
  }
  EXPECT_EQ(elapsed, (std::vector<std::string>{"240", "360", "959", "1080", "1321"}));
}

TEST_F(SaveTest, ARightClickOnThePlotOpensItsMenu) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  auto* menu = form_->findChild<QMenu*>("Pop_Plot");
  ASSERT_NE(menu, nullptr);
  // Through the window system, which makes a right click a context menu request.
  QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {},
                    image_->mapTo(form_.get(), QPoint(100, 100)));
  ASSERT_TRUE(Until([&] { return menu->isVisible(); }));
  QStringList items;
  for (const QAction* action : menu->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Speichern…", "Jeden Sweep speichern…", "Min/Max jeder Spalte"}));
  EXPECT_EQ(Item("Mnu_Save")->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_TRUE(Item("Mnu_SaveEvery")->isCheckable());
  EXPECT_FALSE(Item("Mnu_SaveEvery")->isChecked());
  EXPECT_TRUE(menu->actions().at(2)->isCheckable());
  EXPECT_TRUE(menu->actions().at(2)->isChecked()) << "on by default";
  menu->close();
}

TEST_F(SaveTest, ExistingFilesAreReplacedOnlyAfterOneQuestionForThePair) {
  QFile old(In("run.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  Tick({1, 1, 1, 1});
  Tick({5, 6, 7, 8});

  // Declined: the dialog comes back with the same name, and is then cancelled.
  replace_answer_ = false;
  names_ = {In("run")};
  Item("Mnu_Save")->trigger();
  EXPECT_EQ(questions_,
            std::vector<QString>{"run.csv gibt es schon.\nErsetzen und run.png dazu speichern?"});
  EXPECT_EQ(suggestions_.back(), In("run"));
  EXPECT_EQ(ReadAll(In("run.csv")), "old");

  replace_answer_ = true;
  names_ = {In("run.png")};
  Item("Mnu_Save")->trigger();
  EXPECT_EQ(questions_.size(), 2u);
  ASSERT_TRUE(Until([&] { return ReadAll(In("run.csv")) != "old"; }));
  EXPECT_EQ(ReadAll(In("run.csv")), kHeader + Row(0, 240, {5, 6, 7, 8}));
  EXPECT_EQ(Names(), (QStringList{"run.csv", "run.png"}));
}

struct SweepEnd {
  const char* name;
  bool wrap;         // the sweep ends at its last column; else the user presses Reset
  bool in_question;  // it ends while "Ersetzen" is asked; else in the file dialog
};

void PrintTo(const SweepEnd& c, std::ostream* os) {
  *os << c.name;
}

class SweepEndedInTheDialogTest : public SaveTest, public testing::WithParamInterface<SweepEnd> {};

// Ctrl+S saves the sweep it was pressed in. It has a good save already; pressed again, it ends
// while the dialogs are open and the next sweep draws its first columns; "Ersetzen" then
// replaces the good save with the whole sweep as it ended, never with the next one's start.
TEST_P(SweepEndedInTheDialogTest, TheSweepOfTheDialogIsSavedWholeAsItEnded) {
  const SweepEnd& c = GetParam();
  const auto levels = [](int k) -> Levels {
    return k < 300 ? Levels{uint8_t(k % 200), uint8_t(200 - k % 200), 50, uint8_t(k % 7 * 20)}
                   : Levels{10, 20, 30, 40};
  };
  QString csv = kHeader;
  const int last_tick = c.wrap ? 502 : 400;  // the tick of column 500, or of the Reset
  for (int k = 1; k <= last_tick - 1; ++k) {
    Tick(levels(k));
    if (k >= 2) csv += Row(k - 2, k * 120, levels(k));
    if (k == 200) {
      names_ = {In("run")};
      Item("Mnu_Save")->trigger();
      ASSERT_TRUE(Until([&] { return QFile::exists(In("run.csv")); })) << "the good save";
    }
  }
  QImage ended = image_->Canvas().Bitmap().copy();
  if (c.wrap) {
    // The last column, steady as the one before it.
    for (int row = 0; row < ended.height(); ++row) ended.setPixel(500, row, ended.pixel(499, row));
    csv += Row(500, last_tick * 120, levels(last_tick));
  }
  const auto end_and_go_on = [&] {
    if (c.wrap) {
      Tick(levels(last_tick));
      ASSERT_EQ(form_->State().SweepX, -1) << "the wrap";
    } else {
      Reset();
    }
    for (int k = 0; k < 4; ++k) Tick({99, 99, 99, 99});
    ASSERT_EQ(form_->State().SweepX, 3);
  };
  names_ = {In("run")};
  if (c.in_question) {
    while_question_ = end_and_go_on;
  } else {
    while_dialog_ = end_and_go_on;
  }
  replace_answer_ = true;
  Item("Mnu_Save")->trigger();
  ASSERT_EQ(questions_.size(), 1u);
  ASSERT_TRUE(Until([&] { return ReadAll(In("run.csv")) == csv; }))
      << ReadAll(In("run.csv")).size();
  EXPECT_EQ(QImage(In("run.png")).convertToFormat(QImage::Format_RGB32), ended);
  EXPECT_EQ(Names(), (QStringList{"run.csv", "run.png"}));

  // The next save is of the sweep running now.
  names_ = {In("next")};
  Item("Mnu_Save")->trigger();
  ASSERT_TRUE(Until([&] { return QFile::exists(In("next.csv")); }));
  EXPECT_EQ(ReadAll(In("next.csv")).count("\r\n"), 1 + 3);
  EXPECT_EQ(QImage(In("next.png")).convertToFormat(QImage::Format_RGB32),
            image_->Canvas().Bitmap());
}

INSTANTIATE_TEST_SUITE_P(Ends, SweepEndedInTheDialogTest,
                         testing::Values(SweepEnd{"WrapInTheFileDialog", true, false},
                                         SweepEnd{"ResetInTheFileDialog", false, false},
                                         SweepEnd{"WrapInTheQuestion", true, true},
                                         SweepEnd{"ResetInTheQuestion", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt's own dialog, the one a bare X server gets: the name typed there is taken without Qt's
// question about the existing file, which our one question replaces.
TEST_F(SaveTest, TheDesktopDialogAsksNothingAboutExistingFiles) {
  QFile old(In("run.png"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  const WindowServices desktop = DesktopServices();
  QString seen;
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    typist.stop();
    seen = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("run.png");
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  typist.start(10);
  const QString chosen = desktop.save_file_name(form_.get(), In("velkor-2026-12-16-100000"));
  EXPECT_EQ(seen, "velkor-2026-12-16-100000");
  EXPECT_EQ(chosen, In("run.png"));
}

// Every sweep's CSV is on disk as it is drawn, from its first drawn sample on, and its picture
// goes beside it at its end: a PNG means a whole CSV.
TEST_F(SaveTest, EverySweepIsWrittenAsItIsDrawnAndGetsItsPictureAtItsEnd) {
  // A file of the first sweep's name is there: its files go beside it, under a new name.
  QFile taken(In("velkor-2026-12-16-100000.csv"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  folder_answer_ = folder_.path();
  Item("Mnu_SaveEvery")->trigger();
  EXPECT_TRUE(Item("Mnu_SaveEvery")->isChecked());
  EXPECT_EQ(Item("Mnu_SaveEvery")->text(), "Jeden Sweep speichern in " + folder_.path());

  Tick({0, 0, 0, 0});  // column -1, no line
  QApplication::processEvents();
  EXPECT_EQ(Names(), QStringList{"velkor-2026-12-16-100000.csv"}) << "nothing drawn yet";
  // Then columns 0 to 499: each line is in the file while the sweep runs.
  QString lines = kHeader;
  for (int k = 2; k < 502; ++k) {
    Tick({uint8_t(k % 256), 0, 0, 0});
    lines += Row(k - 2, k * 120, {uint8_t(k % 256), 0, 0, 0});
  }
  const QString journal = In("velkor-2026-12-16-100000-2.csv");
  ASSERT_TRUE(Until([&] { return ReadAll(journal) == lines; })) << ReadAll(journal).size();
  EXPECT_EQ(Names(),
            (QStringList{"velkor-2026-12-16-100000-2.csv", "velkor-2026-12-16-100000.csv"}))
      << "no picture while the sweep runs";

  Tick({7, 7, 7, 7});  // column 500, then the wrap
  ASSERT_EQ(form_->State().SweepX, -1);
  ASSERT_TRUE(Until([&] { return QFile::exists(In("velkor-2026-12-16-100000-2.png")); }));
  EXPECT_EQ(ReadAll(journal), lines + Row(500, 502 * 120, {7, 7, 7, 7}));
  const QImage png(In("velkor-2026-12-16-100000-2.png"));
  EXPECT_EQ(png.size(), QSize(512, 258));
  EXPECT_TRUE(ReadAll(In("velkor-2026-12-16-100000.csv")).isEmpty());

  // The wrap's Reset came after the last read: the next sweep starts at 10:01:00.something.
  // Cut short by Reset, it keeps what it got.
  com1_.ports.clock.now_us = origin_us_ + 600 * kIntervalUs;  // 10:01:12
  origin_us_ = com1_.ports.clock.now_us;
  tick_ = 0;
  Tick({1, 2, 3, 4});
  Tick({1, 2, 3, 5});
  Reset();
  ASSERT_TRUE(Until([&] { return QFile::exists(In("velkor-2026-12-16-100100.png")); }));
  EXPECT_EQ(Names().size(), 5);
  EXPECT_EQ(ReadAll(In("velkor-2026-12-16-100100.csv")).count("\r\n"), 1 + 2);

  // Chosen again, the item stops it.
  Item("Mnu_SaveEvery")->trigger();
  EXPECT_FALSE(Item("Mnu_SaveEvery")->isChecked());
  EXPECT_EQ(Item("Mnu_SaveEvery")->text(), "Jeden Sweep speichern…");
  Tick({1, 1, 1, 1});
  Tick({2, 2, 2, 2});
  Reset();

  // On again in the middle of a sweep: what it drew so far goes in at once, and closing the
  // window ends the journal with its picture, before the window goes.
  Tick({1, 1, 1, 1});
  Tick({3, 3, 3, 3});
  Item("Mnu_SaveEvery")->trigger();
  form_->close();
  EXPECT_EQ(Names().size(), 7);
  EXPECT_EQ(ReadAll(In("velkor-2026-12-16-100000-3.csv")).count("\r\n"), 1 + 1);
  EXPECT_TRUE(messages_.empty());
}

// The disk fills up in the middle of a sweep: one message, a CSV of whole lines and no
// picture for that sweep; sampling goes on, and the next sweep is journaled anew.
TEST_F(SaveTest, AWriteThatFailsMidSweepStopsItsJournalAndTheNextSweepTriesAnew) {
  fake::SystemCalls calls;
  fake::InstallSystemCalls(calls);
  folder_answer_ = folder_.path();
  Item("Mnu_SaveEvery")->trigger();
  QString lines = kHeader;
  for (int k = 1; k <= 5; ++k) {
    Tick({uint8_t(k), 0, 0, 0});
    if (k >= 2) lines += Row(k - 2, k * 120, {uint8_t(k), 0, 0, 0});
  }
  const QString journal = In("velkor-2026-12-16-100000.csv");
  ASSERT_TRUE(Until([&] { return ReadAll(journal) == lines; }));
  {
    std::lock_guard lock(fake::SystemCallsMutex());
    calls.write_room = 20;  // part of the next line fits
  }
  for (int k = 6; k <= 9; ++k) Tick({uint8_t(k), 0, 0, 0});
  ASSERT_TRUE(Until([&] { return !messages_.empty(); }));
  EXPECT_EQ(messages_,
            std::vector<QString>{"Der laufende Sweep wird ab hier nicht gespeichert:\n" + journal +
                                 "\n\nKein Platz mehr auf dem Datenträger.\n\n"
                                 "Weitere Fehler beim Speichern jedes Sweeps stehen nur "
                                 "noch auf der Standardfehlerausgabe und im Menü des "
                                 "Plots."});
  EXPECT_EQ(form_->State().SweepX, 8) << "sampling goes on";
  {
    std::lock_guard lock(fake::SystemCallsMutex());
    calls.write_room.reset();
  }
  Reset();
  Tick({1, 1, 1, 1});
  Tick({2, 2, 2, 2});
  form_->close();
  fake::RestoreSystemCalls();
  EXPECT_EQ(ReadAll(journal), lines) << "whole lines, as far as they went";
  EXPECT_EQ(Names(),
            (QStringList{"velkor-2026-12-16-100000-2.csv", "velkor-2026-12-16-100000-2.png",
                         "velkor-2026-12-16-100000.csv"}))
      << "no picture for the cut sweep; the next one whole";
  EXPECT_EQ(ReadAll(In("velkor-2026-12-16-100000-2.csv")).count("\r\n"), 1 + 1);
  EXPECT_EQ(messages_.size(), 1u);
}

// A disk that is full from the start: each sweep's journal cannot even take its header, and
// none leaves a file; the first failure is shown, saying that nothing of the sweep was kept and
// the next is tried, and the later ones are not.
TEST_F(SaveTest, EverySweepOnAFullDiskLeavesNoFile) {
  fake::SystemCalls calls;
  calls.write_room = 0;
  fake::InstallSystemCalls(calls);
  folder_answer_ = folder_.path();
  Item("Mnu_SaveEvery")->trigger();
  for (int sweep = 0; sweep < 3; ++sweep) {
    Tick({1, 1, 1, 1});
    Tick({2, 2, 2, 2});
    Reset();
  }
  form_->close();
  fake::RestoreSystemCalls();
  EXPECT_EQ(calls.count["create"], 3);
  EXPECT_EQ(Names(), QStringList());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].startsWith("Von diesem Sweep wurde nichts gespeichert:\n" +
                                      In("velkor-2026-12-16-100000.csv") +
                                      "\n\nKein Platz mehr auf dem Datenträger.\n\n"
                                      "Beim nächsten Sweep wird es erneut versucht.\n\n"))
      << messages_[0].toStdString();
}

// With an address no converter answers, every read is no measurement: no values in the CSV,
// and its column only shaded; a column held after such a read is shaded too. No value that was
// not measured is drawn: not the 255 the bus idles at.
TEST_F(SaveTest, ReadsNobodyAnswersAreNoMeasurementInTheCsvAndOnThePlot) {
  form_->findChild<QLineEdit*>("Edi_VelkorAdr")->setText("94");
  Reset();
  Tick({1, 2, 3, 4});  // column -1
  Tick({1, 2, 3, 4});  // column 0
  Tick({1, 2, 3, 4});  // column 1
  tick_ += 2;
  Tick({1, 2, 3, 4});  // column 4; 2 and 3 held
  names_ = {In("nobody")};
  Item("Mnu_Save")->trigger();
  ASSERT_TRUE(Until([&] { return QFile::exists(In("nobody.csv")); }));
  const QString no_answer =
      kTen.toString("yyyy-MM-ddTHH:mm:ss") + ".%1+01:00,%2,,,,,no answer,%1,0,,,,,,,,\r\n";
  EXPECT_EQ(ReadAll(In("nobody.csv")), kHeader + no_answer.arg("240").arg(0) +
                                           no_answer.arg("360").arg(1) +
                                           no_answer.arg("720").arg(4));
  const QImage& bitmap = image_->Canvas().Bitmap();
  for (int column = 0; column <= 4; ++column) {
    EXPECT_EQ(bitmap.pixel(column, 0) | 0xFF000000, 0xFFFFFFFF) << column;
    EXPECT_EQ(bitmap.pixel(column, 257) | 0xFF000000, 0xFFFFFFFF) << column;
    for (int row = 1; row <= 256; ++row) {
      ASSERT_EQ(bitmap.pixel(column, row) | 0xFF000000, qRgb(232, 232, 232))
          << column << " " << row;
    }
  }
  EXPECT_EQ(bitmap.pixel(5, 100) | 0xFF000000, 0xFFFFFFFF);
}

// Ctrl+S never touches the running journal.
TEST_F(SaveTest, SavingUnderTheRunningJournalsNameIsRefused) {
  folder_answer_ = folder_.path();
  Item("Mnu_SaveEvery")->trigger();
  Tick({1, 1, 1, 1});
  Tick({2, 2, 2, 2});
  const QString journal = In("velkor-2026-12-16-100000.csv");
  ASSERT_TRUE(Until([&] { return ReadAll(journal).count("\r\n") == 2; }));
  names_ = {journal};
  Item("Mnu_Save")->trigger();
  EXPECT_EQ(messages_,
            std::vector<QString>{"Dieser Sweep wird gerade in diese Datei aufgezeichnet."});
  EXPECT_TRUE(questions_.empty());
  Tick({3, 3, 3, 3});
  ASSERT_TRUE(Until([&] { return ReadAll(journal).count("\r\n") == 3; }));
  EXPECT_EQ(Names(), QStringList{"velkor-2026-12-16-100000.csv"});
}

// With every sweep saved, Ctrl+S proposes a name of its own in that folder: Return saves a
// pair, and the journal's picture still finds its name free at the sweep's end.
TEST_F(SaveTest, CtrlSWhileEverySweepIsSavedProposesANameBesideTheJournal) {
  folder_answer_ = folder_.path();
  Item("Mnu_SaveEvery")->trigger();
  for (int k = 0; k < 5; ++k) Tick({1, 2, 3, 4});
  accept_suggestion_ = true;
  Item("Mnu_Save")->trigger();
  EXPECT_EQ(suggestions_.back(), In("velkor-2026-12-16-100000-bis-100000"));
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  const QStringList pair{"velkor-2026-12-16-100000-bis-100000.csv",
                         "velkor-2026-12-16-100000-bis-100000.png"};
  ASSERT_TRUE(Until([&] { return Names() == pair + QStringList{"velkor-2026-12-16-100000.csv"}; }))
      << Names().join(" ").toStdString();
  Reset();
  const QStringList all =
      pair + QStringList{"velkor-2026-12-16-100000.csv", "velkor-2026-12-16-100000.png"};
  EXPECT_TRUE(Until([&] { return Names() == all; })) << Names().join(" ").toStdString();
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SaveTest, AFolderThatCannotBeWrittenGivesOneMessageAndNoFile) {
  QFile plain(In("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  Tick({1, 1, 1, 1});
  Tick({2, 2, 2, 2});

  names_ = {In("plain/run")};
  Item("Mnu_Save")->trigger();
  ASSERT_TRUE(Until([&] { return !messages_.empty(); }));
  EXPECT_EQ(messages_,
            std::vector<QString>{"Der Sweep wurde nicht gespeichert:\n" + In("plain/run") +
                                 ".png und .csv\n\nEin Teil des Pfads ist kein Ordner."});

  // Every sweep: the first failure in a box, after the tick; later ones in the menu's text,
  // and sampling goes on.
  messages_.clear();
  folder_answer_ = In("plain/sweeps");
  Item("Mnu_SaveEvery")->trigger();
  for (int sweep = 0; sweep < 3; ++sweep) {
    Tick({1, 1, 1, 1});
    Tick({2, 2, 2, 2});
    Reset();
  }
  ASSERT_TRUE(Until([&] { return !messages_.empty(); }));
  ASSERT_TRUE(Until([&] { return Item("Mnu_SaveEvery")->text().contains("nicht gespeichert"); }));
  Tick({3, 3, 3, 3});
  Tick({4, 4, 4, 4});
  EXPECT_EQ(form_->State().SweepX, 1);
  EXPECT_TRUE(form_->findChild<QTimer*>("Timer1")->isActive());
  form_->close();  // waits for the last saves
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].startsWith("Von diesem Sweep wurde nichts gespeichert:\n" +
                                      In("plain/sweeps/velkor-2026-12-16-100000.csv")))
      << messages_[0].toStdString();
  EXPECT_TRUE(Item("Mnu_SaveEvery")->isChecked());
  EXPECT_EQ(Item("Mnu_SaveEvery")->text(), "Jeden Sweep speichern in " + In("plain/sweeps") +
                                               " – nicht gespeichert: Ein Teil des Pfads ist kein "
                                               "Ordner");
  EXPECT_EQ(Names(), QStringList{"plain"});
}

}  // namespace
