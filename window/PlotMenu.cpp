#include "PlotMenu.h"

#include <QAction>
#include <QKeySequence>

namespace {

const char kSave[] = "Speichern…";
const char kSaveEvery[] = "Jeden Sweep speichern…";
const char kEnvelope[] = "Min/Max jeder Spalte";

}  // namespace

PlotMenu::PlotMenu(QWidget* window, QWidget* plot)
    : QMenu(plot),
      Mnu_Save(new QAction(kSave, this)),
      Mnu_SaveEvery(new QAction(kSaveEvery, this)),
      Mnu_Envelope(new QAction(kEnvelope, this)) {
  setObjectName("Pop_Plot");
  Mnu_Save->setObjectName("Mnu_Save");
  Mnu_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Mnu_Save->setShortcutContext(Qt::WindowShortcut);
  window->addAction(Mnu_Save);
  Mnu_SaveEvery->setObjectName("Mnu_SaveEvery");
  Mnu_SaveEvery->setCheckable(true);
  Mnu_Envelope->setObjectName("Mnu_Envelope");
  Mnu_Envelope->setCheckable(true);
  Mnu_Envelope->setChecked(true);
  addAction(Mnu_Save);
  addAction(Mnu_SaveEvery);
  addAction(Mnu_Envelope);

  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot, &QWidget::customContextMenuRequested, this,
          [this, plot](const QPoint& at) { popup(plot->mapToGlobal(at)); });
}

void PlotMenu::ShowSaveEvery(const QString& folder, const QString& failure) {
  Mnu_SaveEvery->setChecked(!folder.isEmpty());
  // A single & in an item's text marks its shortcut letter.
  const QString shown = QString(folder).replace('&', "&&");
  if (folder.isEmpty()) {
    Mnu_SaveEvery->setText(kSaveEvery);
  } else if (failure.isEmpty()) {
    Mnu_SaveEvery->setText(QString("Jeden Sweep speichern in %1").arg(shown));
  } else {
    Mnu_SaveEvery->setText(
        QString("Jeden Sweep speichern in %1 – nicht gespeichert: %2").arg(shown, failure));
  }
}
