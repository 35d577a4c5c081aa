// The way from a failed start to a recording without a terminal: the reasons in the message,
// the port buttons' menus and tooltips, all in German while stderr stays English, and the port
// map file they write. Through the real port map and port code on a pseudo-terminal whose modem
// lines loop back like a working interface, linked from a scratch /dev/serial/by-id.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BusWait.h"
#include "FakeHardware.h"
#include "FakeSystemCalls.h"
#include "PortLog.h"
#include "PortMenus.h"
#include "Pty.h"
#include "ReportCases.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "SerialDevices.h"
#include "SteppedClock.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"

namespace {

namespace fs = std::filesystem;

const char kNoInterface[] = "Kein Interface an COM1 und COM2";
const char kWhatToDo[] = "Rechtsklick auf COM1 oder COM2: Schnittstelle wählen.";

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

using windowtest::Item;
using windowtest::ItemTexts;

// A new user: no HARDWARE_COMn, a scratch config folder whose ports.conf maps both ports to
// devices that do not exist, and one interface behind a by-id link.
class PortMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(terminal_.SlavePath().empty());
    unsetenv("HARDWARE_COM1");
    unsetenv("HARDWARE_COM2");
    char dir_template[] = "/tmp/velkor-menu-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    for (const char* folder : {"config/velkor", "by-id", "tty", "dev"}) {
      fs::create_directories(dir_ / folder);
    }
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    file_ = dir_ / "config" / "velkor" / "ports.conf";
    std::ofstream(file_) << "# my ports\nCOM1=/nonexistent/one\nCOM2=/nonexistent/two\n";
    link_ = (dir_ / "by-id" / "usb-Velkor_Interface-if00").string();
    fs::create_symlink(terminal_.SlavePath(), link_);
    calls_.modem = true;
    fake::InstallSystemCalls(calls_);
    NewRun();
  }

  void TearDown() override {
    form_.reset();
    rig_.reset();
    fake::RestoreSystemCalls();
    fs::remove_all(dir_);
  }

  // A new run of the port library, looking at the scratch device folders.
  void NewRun() {
    rig_.reset();
    rig_.emplace();
    hardware::SetDeviceFolders({.by_id = (dir_ / "by-id").string(),
                                .sys_class_tty = (dir_ / "tty").string(),
                                .dev = (dir_ / "dev").string()});
  }

  WindowServices Services() {
    return WindowServices{
        .now = [] { return QDateTime::currentDateTime(); },
        .show_message =
            [this](QWidget*, const QString& text, const QString& informative) {
              messages_.push_back(text);
              reasons_.push_back(informative);
            },
        .ports = {},
    };
  }

  // Starts the program anew: a new run of the port library, a new window.
  void Start(WindowServices services) {
    form_.reset();
    NewRun();
    messages_.clear();
    reasons_.clear();
    form_ = std::make_unique<TForm1>(std::move(services));
  }
  void Start() { Start(Services()); }

  // The same with the bus on its own thread, as in the program, once the search and what
  // follows it are answered. The sweep clock stands still until a test moves it to a tick.
  void StartThreaded() {
    WindowServices services = Services();
    clock_ = std::make_shared<fake::SteppedClock>();
    services.sweep_now_us = [clock = clock_] { return clock->NowUs(); };
    services.bus = std::make_shared<ThreadedExecutor>(clock_);
    Start(std::move(services));
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
  }

  // The running sweep's next tick, read on the bus thread and drawn.
  void NextTick() {
    clock_->Set(form_->State().SweepStartUs + (form_->State().SweepX + 2) * int64_t{120'000});
    ASSERT_TRUE(WaitUntilBusIdle(*form_));
  }

  QRadioButton* Button(int port) { return windowtest::PortButton(*form_, port); }
  QMenu* OpenMenu(int port) { return windowtest::OpenPortMenu(*form_, port); }
  static QString PlainToolTip(QRadioButton* button) { return windowtest::PlainToolTip(button); }

  fake::Pty terminal_;
  fake::SystemCalls calls_;
  std::optional<fake::Rig> rig_;
  std::shared_ptr<fake::SteppedClock> clock_;
  std::unique_ptr<TForm1> form_;
  std::vector<QString> messages_;
  std::vector<QString> reasons_;
  fs::path dir_;
  fs::path file_;
  std::string link_;
  fake::SavedEnvironment saved_{"XDG_CONFIG_HOME", "HARDWARE_COM1", "HARDWARE_COM2"};
};

TEST_F(PortMenuTest, AFailedSearchShowsWhatThePortLibrarySaidAboutEachPort) {
  testing::internal::CaptureStderr();
  Start();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(messages_, std::vector<QString>{kNoInterface});
  const QStringList reasons = reasons_.front().split('\n');
  ASSERT_EQ(reasons.size(), 4) << reasons_.front().toStdString();
  // What to do is said once, at the end.
  EXPECT_EQ(reasons[0], "COM1 (/nonexistent/one): Gerät nicht vorhanden");
  EXPECT_EQ(reasons[1], "COM2 (/nonexistent/two): Gerät nicht vorhanden");
  EXPECT_EQ(reasons[2], "");
  EXPECT_EQ(reasons[3], kWhatToDo);
  EXPECT_EQ(windowtest::EnglishWordsIn(reasons_.front()), "");
  // stderr in English, with what to do there.
  const std::string use_another =
      " in the window and choose the device the interface is on, or set HARDWARE_COM";
  EXPECT_EQ(err, "COM1 (/nonexistent/one): no such device; right-click COM1" + use_another +
                     "1=/dev/serial/by-id/... (or =sim) before the start\n"
                     "COM2 (/nonexistent/two): no such device; right-click COM2" +
                     use_another + "2=/dev/serial/by-id/... (or =sim) before the start\n");
  EXPECT_FALSE(Button(1)->isChecked());
  EXPECT_FALSE(Button(2)->isChecked());
}

TEST_F(PortMenuTest, APortThatOpenedButFailedTheCheckGetsALineInWords) {
  std::ofstream(file_) << "COM1=" << link_ << "\nCOM2=/nonexistent/two\n";
  fake::DeadLines nothing_connected;
  calls_.wires = &nothing_connected;
  Start();
  ASSERT_EQ(messages_, std::vector<QString>{kNoInterface});
  const QStringList reasons = reasons_.front().split('\n');
  ASSERT_EQ(reasons.size(), 4) << reasons_.front().toStdString();
  EXPECT_EQ(reasons[0], "COM1 (" + QString::fromStdString(link_) +
                            "): geöffnet, aber die Interface-Prüfung ist gescheitert: beide "
                            "Leitungen bleiben tief: nichts ist angeschlossen, oder das Interface "
                            "hat keinen Strom (SCL not high SDA not high)");
  EXPECT_EQ(reasons[1], "COM2 (/nonexistent/two): Gerät nicht vorhanden");
  EXPECT_EQ(windowtest::EnglishWordsIn(reasons_.front()), "");
  EXPECT_EQ(reasons[3], kWhatToDo);
}

TEST_F(PortMenuTest, ChoosingTheLinkMapsWritesChecksAndSamplesThroughItAndTheNextStartFindsIt) {
  testing::internal::CaptureStderr();
  StartThreaded();
  QMenu* menu = OpenMenu(1);
  ASSERT_NE(menu, nullptr);
  const QStringList items = ItemTexts(*menu);
  const QString link_item = QString::fromStdString(
      link_ + " (" + fs::path(terminal_.SlavePath()).filename().string() + ")");
  // The state first, disabled, over as many items as its lines are broken into.
  const qsizetype state_items = items.indexOf("");
  ASSERT_GT(state_items, 0) << items.join(" | ").toStdString();
  const QString state = items.mid(0, state_items).join('\n').replace("\n    ", " ");
  EXPECT_TRUE(state.startsWith("COM1: /nonexistent/one, ")) << state.toStdString();
  // In its own menu, what to do is in the items below; in the tooltip, it is the right-click.
  EXPECT_TRUE(
      state.contains("Gerät nicht vorhanden; unten das Gerät wählen, an dem das "
                     "Interface hängt, oder vor dem Start HARDWARE_COM1="))
      << state.toStdString();
  EXPECT_EQ(windowtest::EnglishWordsIn(state), "");
  const QString tooltip = PlainToolTip(Button(1));
  EXPECT_TRUE(tooltip.contains("Gerät nicht vorhanden; Rechtsklick auf COM1: das Gerät wählen"))
      << tooltip.toStdString();
  EXPECT_EQ(windowtest::EnglishWordsIn(tooltip), "");
  // In the menu's own text colour, not disabled grey, and inert: a label, no item to choose.
  for (qsizetype item = 0; item < state_items; ++item) {
    auto* line = qobject_cast<QWidgetAction*>(menu->actions()[item]);
    ASSERT_NE(line, nullptr) << items[item].toStdString();
    ASSERT_NE(qobject_cast<QLabel*>(line->defaultWidget()), nullptr);
    EXPECT_TRUE(line->defaultWidget()->isEnabled());
    EXPECT_LE(items[item].size(), 80);
  }
  EXPECT_EQ(items.mid(state_items), (QStringList{"", link_item, "Simulierte Schnittstelle (sim)",
                                                 "Anderes Gerät…", "", "Erneut prüfen"}));
  EXPECT_FALSE(Item(*menu, link_item)->isChecked());

  calls_.count.clear();
  Item(*menu, link_item)->trigger();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadAll(file_), "# my ports\nCOM1=" + link_ + "\nCOM2=/nonexistent/two\n");
  EXPECT_TRUE(Button(1)->isChecked());
  EXPECT_EQ(calls_.count["open"], 1) << "checking the button tests the port once";
  EXPECT_TRUE(PlainToolTip(Button(1)).contains("Interface gefunden"))
      << PlainToolTip(Button(1)).toStdString();

  // Sampling goes through the new device: a converter read is line calls on it.
  const int before = calls_.count["ioctl"];
  NextTick();
  EXPECT_GT(calls_.count["ioctl"], before + 400);

  // Reopened, the menu marks the device now mapped.
  menu = OpenMenu(1);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Item(*menu, link_item)->isChecked());
  menu->close();

  StartThreaded();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(Button(1)->isChecked()) << "found from the file";
}

TEST_F(PortMenuTest, TheEnvironmentWinsAtTheStartAndAChoiceInTheWindowForTheRun) {
  std::ofstream(file_) << "COM1=" << link_ << "\n";
  setenv("HARDWARE_COM1", "/nonexistent/env", 1);
  testing::internal::CaptureStderr();
  StartThreaded();
  ASSERT_EQ(messages_, std::vector<QString>{kNoInterface});
  EXPECT_TRUE(reasons_.front().startsWith("COM1 (/nonexistent/env): Gerät nicht vorhanden\n"));
  EXPECT_TRUE(PlainToolTip(Button(1)).contains("HARDWARE_COM1 ist gesetzt und nennt dieses Gerät"));

  Item(*OpenMenu(1), "Simulierte Schnittstelle (sim)")->trigger();
  ASSERT_TRUE(WaitUntilBusIdle(*form_));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Button(1)->isChecked());
  EXPECT_EQ(ReadAll(file_), "COM1=sim\n");
  const QString state = PlainToolTip(Button(1));
  EXPECT_TRUE(state.startsWith("COM1: sim, ")) << state.toStdString();
  EXPECT_TRUE(state.contains("Interface gefunden")) << state.toStdString();
  EXPECT_TRUE(
      state.contains("für diesen Lauf hier gewählt; HARDWARE_COM1 ist gesetzt und gilt "
                     "beim nächsten Start wieder"))
      << state.toStdString();
  EXPECT_EQ(windowtest::EnglishWordsIn(state), "");

  testing::internal::CaptureStderr();
  Start();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(messages_, std::vector<QString>{kNoInterface}) << "the environment again";
}

TEST_F(PortMenuTest, CheckAgainOnTheUncheckedButtonChecksItAndTestsOnce) {
  testing::internal::CaptureStderr();
  Start();
  const uint64_t mark = hardware::PortLinesSoFar();
  Item(*OpenMenu(2), "Erneut prüfen")->trigger();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Button(2)->isChecked());
  EXPECT_EQ(hardware::PortLinesSince(2, mark).size(), 1u) << err;
}

TEST_F(PortMenuTest, ATypedPathThatIsRefusedIsNeitherMappedNorWritten) {
  WindowServices services = Services();
  services.ports.ask_path = [](QWidget*, int, const QString& current) -> std::optional<QString> {
    EXPECT_EQ(current, "/nonexistent/one");
    return "/dev/x\nCOM2 (/dev/ttyS1): interface found";
  };
  testing::internal::CaptureStderr();
  Start(services);
  testing::internal::GetCapturedStderr();
  const std::string before = ReadAll(file_);

  QAction* other = Item(*OpenMenu(1), "Anderes Gerät…");
  testing::internal::CaptureStderr();
  other->trigger();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(err,
            "COM1 (/dev/x\\x0aCOM2 (/dev/ttyS1): interface found): not chosen: holds a control "
            "character or a line break\n");
  EXPECT_EQ(ReadAll(file_), before);
  EXPECT_FALSE(Button(1)->isChecked());
  EXPECT_TRUE(PlainToolTip(Button(1)).contains("nicht gewählt: enthält ein Steuerzeichen"));
}

TEST_F(PortMenuTest, TheTooltipShowsDeviceNamesAsTextAndKeepsTheLastLoss) {
  const std::string odd_link = (dir_ / "by-id" / "usb-<b>Bold&amp;Co").string();
  fs::create_symlink(terminal_.SlavePath(), odd_link);
  std::ofstream(file_) << "COM1=" << odd_link << "\n";
  testing::internal::CaptureStderr();
  Start();
  ASSERT_TRUE(Button(1)->isChecked());
  EXPECT_TRUE(PlainToolTip(Button(1)).startsWith(QString::fromStdString("COM1: " + odd_link)));

  // Pulled out during the sweep, then back: the loss stays in sight.
  calls_.PullOut();
  for (int tick = 0; tick < 3; ++tick) {
    form_->Timer1Timer();
    rig_->clock.now_us += 120'000;
  }
  calls_.PlugIn();
  for (int tick = 0; tick < 5; ++tick) {
    form_->Timer1Timer();
    rig_->clock.now_us += 120'000;
  }
  testing::internal::GetCapturedStderr();
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), Button(1)->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(Button(1), &hover);
  const QStringList state = PlainToolTip(Button(1)).split('\n');
  ASSERT_GE(state.size(), 2) << state.join('\n').toStdString();
  EXPECT_TRUE(state[0].endsWith("wieder da, neu geöffnet")) << state[0].toStdString();
  EXPECT_TRUE(state[1].startsWith("zuletzt verloren: ")) << state[1].toStdString();
  EXPECT_TRUE(state[1].contains("verloren (Ein-/Ausgabefehler)")) << state[1].toStdString();
  EXPECT_EQ(windowtest::EnglishWordsIn(state.join('\n')), "");
}

TEST_F(PortMenuTest, AnUnreadableFileIsOneLineAndTheWindowStillStarts) {
  std::ofstream(dir_ / "plain") << "";
  setenv("XDG_CONFIG_HOME", (dir_ / "plain").c_str(), 1);
  setenv("HARDWARE_COM2", "/nonexistent/two", 1);
  testing::internal::CaptureStderr();
  Start();
  const std::string err = testing::internal::GetCapturedStderr();
  // Each settings file's line, then one per port.
  EXPECT_EQ(std::ranges::count(err, '\n'), 4) << err;
  EXPECT_NE(err.find("/plain/velkor/ports.conf (Not a directory)"), std::string::npos) << err;
  EXPECT_NE(err.find("/plain/velkor/velkor.conf (Not a directory)"), std::string::npos) << err;
  ASSERT_EQ(messages_, std::vector<QString>{kNoInterface});
  EXPECT_TRUE(reasons_.front().contains(
      "ports.conf lässt sich nicht lesen (ein Teil des Pfads ist kein Ordner), daher behalten die "
      "Anschlüsse ihre anderen Geräte\n"));
  EXPECT_EQ(windowtest::EnglishWordsIn(reasons_.front()), "");
}

}  // namespace
