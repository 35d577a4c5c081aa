// Qt's own texts in the window are German: the address box's menu and the shortcut of the
// plot menu's save item. Without the translation, one line and a window that runs in English.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <memory>
#include <string>

#include "Board.h"
#include "QtGermanTexts.h"
#include "SimulatedPorts.h"
#include "TForm1.h"

namespace {

QStringList Items(QMenu& menu) {
  QStringList items;
  // "&Rückgängig\tStrg+Z": the item, its shortcut letter marked, then its shortcut.
  for (const QAction* item : menu.actions()) items << item->text().section('\t', 0, 0).remove('&');
  return items;
}

WindowServices Quiet() {
  return WindowServices{
      .now = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); },
      .show_message = [](QWidget*, const QString&, const QString&) {},
      .ports = {},
  };
}

TEST(QtGermanTest, TheAddressBoxsMenuAndTheShortcutsAreGerman) {
  const std::unique_ptr<QTranslator> german = InstallQtGermanTexts();
  ASSERT_NE(german, nullptr) << "the test packages bring Qt's translations";
  sim::Board board;
  SimulatedPorts ports({{1, SimulatedPorts::Lines(board)}});
  TForm1 form(Quiet());
  const std::unique_ptr<QMenu> menu(
      form.findChild<QLineEdit*>("Edi_VelkorAdr")->createStandardContextMenu());
  const QStringList items = Items(*menu);
  for (const char* item : {"Rückgängig", "Kopieren", "Einfügen"}) {
    EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << items.join(" | ").toStdString();
  }
  EXPECT_EQ(form.findChild<QAction*>("Mnu_Save")->shortcut().toString(QKeySequence::NativeText),
            "Strg+S");
}

TEST(QtGermanTest, WithoutTheTranslationOneLineAndTheWindowRunsInEnglish) {
  testing::internal::CaptureStderr();
  const std::unique_ptr<QTranslator> german = InstallQtGermanTexts("/nonexistent/translations");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(german, nullptr);
  EXPECT_EQ(err,
            "velkor: Qt's German texts (qtbase_de) are not in /nonexistent/translations, so Qt's "
            "own menus and dialogs stay English; install the package qt6-translations-l10n\n");
  sim::Board board;
  SimulatedPorts ports({{1, SimulatedPorts::Lines(board)}});
  TForm1 form(Quiet());
  EXPECT_EQ(form.findChild<QAction*>("Mnu_Save")->shortcut().toString(QKeySequence::NativeText),
            "Ctrl+S");
  form.Timer1Timer();
  EXPECT_EQ(form.State().SweepX, 0) << "it runs";
}

}  // namespace
