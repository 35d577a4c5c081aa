#include "WindowServices.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "WrappedLines.h"

WindowServices DesktopServices() {
  return WindowServices{
      .now = [] { return QDateTime::currentDateTime(); },
      .show_message =
          [](QWidget* parent, const QString& text, const QString& informative) {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                            QMessageBox::Ok, parent);
            // Device names are shown as they are, never as markup.
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(Wrapped(informative.split('\n')).join('\n'));
            // The box gives its informative text no format of its own; it would guess markup.
            // Broken only where Wrapped breaks them, indented: the box never breaks a port's
            // line where it likes.
            if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
              label->setTextFormat(Qt::PlainText);
              label->setWordWrap(false);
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
            // Not a file's name: the name of the pair. The rest is Qt's own, in German.
            dialog.setLabelText(QFileDialog::FileName, "Name:");
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
          },
      .choose_folder =
          [](QWidget* parent, const QString& start) {
            QFileDialog dialog(parent, "Ordner für jeden Sweep", start);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            // The window's word for it, as in its title.
            dialog.setLabelText(QFileDialog::FileName, "Ordner:");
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
