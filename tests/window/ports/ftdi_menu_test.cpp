// An FTDI adapter in the window, through the real port map and port code on the FT232R model:
// its chip's item beside its tty in a port's menu, the state line of its tty pointing to that
// item, and the item chosen: mapped, kept, checked and tested through the chip.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMenu>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "AnalogInputs.h"
#include "ConverterBoard.h"
#include "FakeSystemCalls.h"
#include "FtdiModel.h"
#include "PortMenus.h"
#include "Pty.h"
#include "ReportCases.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "TForm1.h"

namespace {

namespace fs = std::filesystem;

const QString kChipItem = "FT232R USB UART A10K7Q3D – direkt über USB";

class FtdiMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(terminal_.SlavePath().empty());
    unsetenv("HARDWARE_COM1");
    unsetenv("HARDWARE_COM2");
    char dir_template[] = "/tmp/velkor-ftdi-menu-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    fs::create_directories(dir_ / "velkor");
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    std::ofstream(dir_ / "velkor/ports.conf") << "COM1=/nonexistent/one\nCOM2=/nonexistent/two\n";
    calls_.modem = true;
    fake::InstallSystemCalls(calls_);
    inputs_->Set({0x10, 0x20, 0x30, 0x40});
    model_.emplace(&rig_.clock);
    model_->Plug({.tty_node = terminal_.SlavePath(), .board = &board_});
    link_ = (model_->Root() / "by-id/usb-FTDI_FT232R_USB_UART_A10K7Q3D-if00-port0").string();
  }

  void TearDown() override {
    form_.reset();
    model_.reset();
    fake::RestoreSystemCalls();
    fs::remove_all(dir_);
  }

  void Start() {
    WindowServices services{
        .now = [] { return QDateTime::currentDateTime(); },
        .show_message = [](QWidget*, const QString&, const QString&) {},
        .ports = {},
    };
    testing::internal::CaptureStderr();
    form_ = std::make_unique<TForm1>(std::move(services));
    testing::internal::GetCapturedStderr();
  }

  QRadioButton* Button(int port) { return windowtest::PortButton(*form_, port); }
  QString ToolTip(int port) { return windowtest::PlainToolTip(Button(port)); }

  // The port's menu, and in it the chip's tty, shown by its by-id link.
  QMenu* OpenMenuAtTheTty(int port, qsizetype* tty) {
    QMenu* menu = windowtest::OpenPortMenu(*form_, port);
    if (menu == nullptr) return nullptr;
    const QStringList texts = windowtest::ItemTexts(*menu);
    *tty = texts.indexOf(QString::fromStdString(link_) + " (" +
                         fs::path(terminal_.SlavePath()).filename().c_str() + ")");
    EXPECT_GE(*tty, 0) << texts.join(" | ").toStdString();
    return menu;
  }

  std::string PortsFile() const {
    std::stringstream text;
    text << std::ifstream(dir_ / "velkor/ports.conf").rdbuf();
    return text.str();
  }

  fake::Pty terminal_;
  fake::SystemCalls calls_;
  fake::Rig rig_;
  std::shared_ptr<sim::HeldInputs> inputs_ = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board_{inputs_};
  std::optional<fake::FtdiModel> model_;
  std::unique_ptr<TForm1> form_;
  fs::path dir_;
  std::string link_;
  fake::SavedEnvironment saved_{"XDG_CONFIG_HOME", "HARDWARE_COM1", "HARDWARE_COM2"};
};

TEST_F(FtdiMenuTest, TheChipsItemFollowsItsTtyAndChoosingItRecordsThroughTheChip) {
  Start();
  qsizetype tty = -1;
  QMenu* menu = OpenMenuAtTheTty(1, &tty);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(windowtest::ItemTexts(*menu).value(tty + 1), kChipItem);

  windowtest::Item(*menu, kChipItem)->trigger();
  menu->close();
  EXPECT_TRUE(Button(1)->isChecked());
  EXPECT_EQ(PortsFile(), "COM1=ftdi:A10K7Q3D\nCOM2=/nonexistent/two\n");
  EXPECT_TRUE(ToolTip(1).startsWith("COM1: ftdi:A10K7Q3D, ")) << ToolTip(1).toStdString();
  EXPECT_TRUE(ToolTip(1).contains("Interface gefunden")) << ToolTip(1).toStdString();
  EXPECT_EQ(windowtest::EnglishWordsIn(ToolTip(1)), "");
  form_->Timer1Timer();
  EXPECT_EQ(form_->State().NewSample, 0x40302010u);
  EXPECT_EQ(form_->State().NewStatus, ReadStatus::kMeasured);
}

// The start-up checks the chip twice; what a read costs on it, said at the first open, is at
// the top of the menu and in the tooltip after the second.
TEST_F(FtdiMenuTest, TheCostLineIsThereAfterAStartWithTheChipNamedByTheEnvironment) {
  setenv("HARDWARE_COM1", "ftdi:A10K7Q3D", 1);
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  Start();
  ASSERT_TRUE(Button(1)->isChecked());
  const QString cost = "direkt im synchronen Bit-Bang-Modus betrieben, jedes Lesen als ein Block";
  EXPECT_TRUE(ToolTip(1).contains(cost)) << ToolTip(1).toStdString();
  QMenu* menu = windowtest::OpenPortMenu(*form_, 1);
  ASSERT_NE(menu, nullptr);
  const QString top = windowtest::ItemTexts(*menu).join(" ");
  menu->close();
  EXPECT_TRUE(top.contains("direkt im synchronen Bit-Bang-Modus")) << top.toStdString();
}

// A chip whose strings cannot be read for want of access is there, but cannot be chosen.
TEST_F(FtdiMenuTest, AChipWithoutAccessIsADisabledItemThatSaysWhy) {
  fake::ChipModel& denied = model_->Plug(
      {.serial = "DENIED", .address = 11, .tty = "", .in_sysfs = false, .board = &board_});
  model_->DenyAccess(denied, true);
  Start();
  QMenu* menu = windowtest::OpenPortMenu(*form_, 1);
  ASSERT_NE(menu, nullptr);
  QAction* item = windowtest::Item(
      *menu, "FTDI-Chip (USB-Bus 1, Gerät 11) direkt über USB: kein Zugriff, die udev-Regel fehlt");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  menu->close();
}

TEST_F(FtdiMenuTest, TheStateLineOfTheChipsTtyPointsToItsItem) {
  Start();
  qsizetype tty = -1;
  QMenu* menu = OpenMenuAtTheTty(2, &tty);
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(tty, 0);
  menu->actions()[tty]->trigger();
  menu->close();
  EXPECT_TRUE(Button(2)->isChecked());
  EXPECT_TRUE(ToolTip(2).contains("ein FTDI-Chip: „" + kChipItem +
                                  "“ im Menü (Rechtsklick auf COM2) steuert ihn viel schneller an"))
      << ToolTip(2).toStdString();
}

}  // namespace
