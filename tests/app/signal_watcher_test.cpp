// The signals of a logout, a shutdown, Ctrl+C and a closed terminal close the window through
// the event loop, modal boxes and dialogs first, so that the sweep is saved; a signal ignored
// at the start stays ignored.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <ostream>
#include <string>

#include "ConverterOnCom1.h"
#include "SignalWatcher.h"
#include "TForm1.h"

namespace {

// The converter on COM1 and every sweep saved into a scratch folder; two columns drawn.
class SignalTest : public testing::Test {
 protected:
  SignalTest() {
    WindowServices services = DesktopServices();
    services.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); };
    services.sweep_now_us = [] { return int64_t{0}; };
    services.choose_folder = [this](QWidget*, const QString&) { return folder_.path(); };
    form_ = std::make_unique<TForm1>(services);
    form_->findChild<QTimer*>("Timer1")->blockSignals(true);
    form_->show();
    form_->findChild<QAction*>("Mnu_SaveEvery")->trigger();
    for (int tick = 0; tick < 3; ++tick) form_->Timer1Timer();
  }

  QStringList Saved() const { return QDir(folder_.path()).entryList(QDir::Files, QDir::Name); }

  ConverterOnCom1 com1_;
  QTemporaryDir folder_;
  std::unique_ptr<TForm1> form_;
};

const QStringList kPair = {"velkor-2026-12-16-100000.csv", "velkor-2026-12-16-100000.png"};

struct Signal {
  const char* name;
  int number;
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
  raise(GetParam().number);
  raise(GetParam().number);  // a second one while closing does nothing more
  loop.exec();
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Saved(), kPair);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(Signal{"Term", SIGTERM}, Signal{"Int", SIGINT},
                                         Signal{"Hup", SIGHUP}),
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
