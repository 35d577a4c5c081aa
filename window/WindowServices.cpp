#include "WindowServices.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <ctime>

namespace {

// Qt's own dialog, used where the desktop offers none, speaks English unless told otherwise.
void SpeakGerman(QFileDialog& dialog) {
  dialog.setLabelText(QFileDialog::LookIn, "Suchen in:");
  dialog.setLabelText(QFileDialog::FileName, "Name:");
  dialog.setLabelText(QFileDialog::FileType, "Dateityp:");
  dialog.setLabelText(QFileDialog::Reject, "Abbrechen");
}

}  // namespace

int64_t BootTimeUs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

WindowServices DesktopServices() {
  return WindowServices{
      .now = [] { return QDateTime::currentDateTime(); },
      .show_message =
          [](QWidget* parent, const QString& text, const QString& informative) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                            QMessageBox::Ok, parent);
            // Device names are shown as they are, never as markup.
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(informative);
            // The box gives its informative text no format of its own; it would guess markup.
            if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
              label->setTextFormat(Qt::PlainText);
            }
            box.exec();
          },
      .ports = {},
      .save_file_name =
          [](QWidget* parent, const QString& suggested) {
            QFileDialog dialog(parent, "Sweep speichern");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.setNameFilter("Bild und Daten (*.png *.csv)");
            dialog.selectFile(suggested);
            SpeakGerman(dialog);
            dialog.setLabelText(QFileDialog::Accept, "Speichern");
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
          },
      .choose_folder =
          [](QWidget* parent, const QString& start) {
            QFileDialog dialog(parent, "Ordner für jeden Sweep", start);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            SpeakGerman(dialog);
            dialog.setLabelText(QFileDialog::FileName, "Ordner:");
            dialog.setLabelText(QFileDialog::Accept, "Wählen");
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
          },
      .confirm_replace =
          [](QWidget* parent, const QString& question) {
            QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                            QMessageBox::NoButton, parent);
            QPushButton* replace = box.addButton("Ersetzen", QMessageBox::AcceptRole);
            box.setDefaultButton(box.addButton("Abbrechen", QMessageBox::RejectRole));
            box.exec();
            return box.clickedButton() == replace;
          },
  };
}
