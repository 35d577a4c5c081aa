// The signals of a logout, a shutdown, Ctrl+C and a closed terminal close the window through
// the event loop, modal boxes and dialogs first, so that the sweep is saved, and nothing opens
// after them; those within 1 s of the first are the same ending, and one later ends the process
// at once; a signal ignored at the start stays ignored.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ConverterOnCom1.h"
#include "SignalWatcher.h"
#include "TForm1.h"

namespace {

// The converter on COM1 and every sweep saved into a scratch folder; two columns drawn. The
// dialogs and the replace question are the desktop's, the save dialog unless a test puts its
// own in; a message is only counted.
class SignalTest : public testing::Test {
 protected:
  SignalTest() {
    WindowServices services = DesktopServices();
    services.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); };
    services.sweep_now_us = [] { return int64_t{0}; };
    services.choose_folder = [this](QWidget*, const QString&) { return folder_.path(); };
    services.show_message = [this](QWidget*, const QString& text, const QString&) {
      messages_.push_back(text);
    };
    services.save_file_name = [this](QWidget* parent, const QString& suggested) {
      ++save_dialogs_;
      return save_file_name_ ? save_file_name_() : desktop_.save_file_name(parent, suggested);
    };
    form_ = std::make_unique<TForm1>(services);
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    form_->show();
    form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
    for (int tick = 0; tick < 3; ++tick) form_->Timer1Timer();
  }

  QStringList Saved() const { return QDir(folder_.path()).entryList(QDir::Files, QDir::Name); }

  // Raises `signal_number` from the event loop once a modal widget of kind T is open.
  template <typename T>
  void RaiseOnceOpen(int signal_number) {
    auto* poll = new QTimer(form_.get());
    QObject::connect(poll, &QTimer::timeout, [poll, signal_number] {
      if (qobject_cast<T*>(QApplication::activeModalWidget()) == nullptr) return;
      poll->stop();
      raise(signal_number);
    });
    poll->start(1);
  }

  const WindowServices desktop_ = DesktopServices();
  ConverterOnCom1 com1_;
  QTemporaryDir folder_;
  std::vector<QString> messages_;
  int save_dialogs_ = 0;
  std::function<QString()> save_file_name_;
  std::unique_ptr<TForm1> form_;
};

const QStringList kPair = {"velkor-2026-12-16-100000.csv", "velkor-2026-12-16-100000.png"};

// One signal, or several close together as a logout or a shutdown sends them: one ending.
struct Signal {
  const char* name;
  std::vector<int> numbers;
};

void PrintTo(const Signal& c, std::ostream* os) {
  *os << c.name;
}

class EndingSignalTest : public SignalTest, public testing::WithParamInterface<Signal> {};

TEST_P(EndingSignalTest, ClosesTheWindowAndTheSweepIsSaved) {
  QEventLoop loop;
  int ends = 0;
  SignalWatcher watcher([&] {
    ++ends;
    CloseEverything(form_.get());
    loop.quit();
  });
  for (const int number : GetParam().numbers) raise(number);
  loop.exec();
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Saved(), kPair);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(Signal{"Term", {SIGTERM}}, Signal{"Int", {SIGINT}},
                                         Signal{"Hup", {SIGHUP}},
                                         Signal{"HupThenTerm", {SIGHUP, SIGTERM}},
                                         Signal{"BurstOfTerms", std::vector<int>(100, SIGTERM)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save dialog is open, in its own event loop, when the signal comes: it goes first.
TEST_F(SignalTest, ADialogThatIsOpenIsClosedFirst) {
  bool ended = false;
  SignalWatcher watcher([&] {
    CloseEverything(form_.get());
    ended = true;
  });
  bool dialog_was_open = false;
  QTimer::singleShot(0, [&] {
    dialog_was_open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
    raise(SIGTERM);
  });
  form_->findChild<QAction*>("Mnu_Save")->trigger();  // returns once the dialog is gone
  EXPECT_TRUE(dialog_was_open);
  EXPECT_TRUE(ended);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Saved(), kPair);
}

// Nobody may be there to answer: the question rejected, no save dialog comes back, and the
// file that was there stays as it was.
TEST_F(SignalTest, AReplaceQuestionThatASignalRejectsEndsItsSave) {
  QFile old(QDir(folder_.path()).filePath("run.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  save_file_name_ = [&] {
    return save_dialogs_ == 1 ? QDir(folder_.path()).filePath("run") : QString();
  };
  SignalWatcher watcher([&] { CloseEverything(form_.get()); });
  RaiseOnceOpen<QMessageBox>(SIGTERM);
  form_->findChild<QAction*>("Mnu_Save")->trigger();
  EXPECT_EQ(save_dialogs_, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Saved(), (QStringList{"run.csv", "velkor-2026-12-16-100000.csv",
                                  "velkor-2026-12-16-100000.png"}));
  QFile kept(QDir(folder_.path()).filePath("run.csv"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "old");
}

struct Closing {
  const char* name;
  bool by_signal;
  size_t boxes;
};

void PrintTo(const Closing& c, std::ostream* os) {
  *os << c.name;
}

class ClosingFailureTest : public SignalTest, public testing::WithParamInterface<Closing> {};

// The folder goes while the sweep is recorded, so its picture cannot be written at the end.
// The failure goes to stderr either way; only a user who closed the window is shown a box.
TEST_P(ClosingFailureTest, ASaveThatFailsWhileClosingShowsABoxOnlyToTheUser) {
  while (Saved().isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(QDir(folder_.path()).removeRecursively());
  SignalWatcher watcher([&] { CloseEverything(form_.get()); });
  testing::internal::CaptureStderr();
  if (GetParam().by_signal) {
    raise(SIGTERM);
    while (form_->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  } else {
    form_->close();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_NE(err.find("velkor: Das Bild des Sweeps wurde nicht gespeichert ("), std::string::npos)
      << err;
  EXPECT_NE(err.find("): Den Ordner gibt es nicht (mehr)\n"), std::string::npos) << err;
  EXPECT_EQ(messages_.size(), GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(Closings, ClosingFailureTest,
                         testing::Values(Closing{"BySignal", true, 0}, Closing{"ByUser", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing waits for the saver and the bus with no event loop running: a signal later than 1 s
// after the first is taken in the handler itself.
TEST(SignalDeathTest, ASecondSignalWhileClosingEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SignalWatcher watcher([] {});
        raise(SIGTERM);  // handled before it returns
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        raise(SIGINT);
        std::abort();  // not reached
      },
      testing::ExitedWithCode(128 + SIGINT),
      "velkor: a second signal while closing; ending at once, the running sweep's CSV as far "
      "as it was written\n");
}

TEST_F(SignalTest, ASignalIgnoredAtTheStartStaysIgnored) {
  struct sigaction before {};
  sigaction(SIGHUP, nullptr, &before);
  signal(SIGHUP, SIG_IGN);
  bool ended = false;
  {
    SignalWatcher watcher([&] { ended = true; });
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    raise(SIGHUP);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(form_->isVisible());
  }
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
