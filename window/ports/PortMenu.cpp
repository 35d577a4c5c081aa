#include "PortMenu.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QToolTip>
#include <QWidgetAction>
#include <utility>

#include "WrappedLines.h"

namespace {

const char kSimulated[] = "Simulierte Schnittstelle (sim)";
const char kOtherDevice[] = "Anderes Gerät…";
const char kCheckAgain[] = "Erneut prüfen";

// A menu item shows its text as given: '&' would otherwise mark a shortcut key.
QString AsItemText(QString text) {
  return text.replace('&', "&&");
}

// Qt shows a tooltip as rich text when it looks like markup; a device name must not.
QString AsPlainToolTip(const QStringList& lines) {
  QStringList escaped;
  for (const QString& line : lines) escaped << line.toHtmlEscaped();
  return "<p style='white-space:pre'>" + escaped.join("<br>") + "</p>";
}

}  // namespace

PortMenu::PortMenu(QRadioButton* com1, QRadioButton* com2, const PortServices& ports,
                   const PortStatus& status, std::function<void(int port)> test)
    : QObject(com1),
      com1_(com1),
      com2_(com2),
      ports_(ports),
      status_(status),
      test_(std::move(test)) {
  for (const int port : {1, 2}) {
    QRadioButton* button = Button(port);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, port, button](QPoint at) { Popup(port, button->mapToGlobal(at)); });
    // The context-menu key arrives as a context-menu event; Shift+F10 does not on X11.
    auto* shift_f10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), button);
    shift_f10->setContext(Qt::WidgetShortcut);
    connect(shift_f10, &QShortcut::activated, this, [this, port, button] {
      Popup(port, button->mapToGlobal(button->rect().bottomLeft()));
    });
    button->installEventFilter(this);
  }
}

QRadioButton* PortMenu::Button(int port) const {
  return port == 1 ? com1_ : com2_;
}

void PortMenu::Popup(int port, QPoint global) {
  QMenu* menu = MakeMenu(port);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  open_menu_ = menu;
  open_menu_port_ = port;
  menu->popup(global);
}

QMenu* PortMenu::MakeMenu(int port) {
  auto* menu = new QMenu(Button(port));
  menu->setObjectName(QString("PortMenu_COM%1").arg(port));
  state_items_.clear();
  AddStateItems(menu, port, menu->addSeparator());

  const QString mapped = ports_.mapped(port).device;
  const auto add_device = [&](const QString& text, const QString& device, bool usable = true) {
    QAction* item = menu->addAction(AsItemText(text));
    item->setEnabled(usable);
    if (device == mapped) {
      item->setCheckable(true);
      item->setChecked(true);
    }
    connect(item, &QAction::triggered, this, [this, port, device] { Choose(port, device); });
  };
  for (const PortDevice& device : ports_.devices()) {
    add_device(device.shown, device.path, device.usable);
  }
  add_device(kSimulated, "sim");
  connect(menu->addAction(kOtherDevice), &QAction::triggered, this,
          [this, port] { AskAndChoose(port); });
  menu->addSeparator();
  connect(menu->addAction(kCheckAgain), &QAction::triggered, this, [this, port] { test_(port); });
  return menu;
}

void PortMenu::Choose(int port, const QString& device) {
  if (ports_.choose(port, device)) test_(port);
  UpdateStates();
}

void PortMenu::AskAndChoose(int port) {
  const std::optional<QString> path =
      ports_.ask_path(Button(port)->window(), port, ports_.mapped(port).device);
  if (path) Choose(port, *path);
}

// For keyboard users, who never see the tooltip. Each line is a label in the menu's text
// colour, not a disabled item in grey: the key information is read first, and a click on it
// does nothing.
void PortMenu::AddStateItems(QMenu* menu, int port, QAction* before) {
  const int indent = menu->style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, menu) +
                     menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
  for (const QString& line : Wrapped(status_.StateLines(port, Where::kMenu))) {
    auto* item = new QWidgetAction(menu);
    item->setText(AsItemText(line));
    auto* label = new QLabel(line, menu);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(indent, 1, indent, 1);
    item->setDefaultWidget(label);
    menu->insertAction(before, item);
    state_items_ << item;
  }
}

void PortMenu::UpdateStates() {
  // A tooltip on screen keeps the text it was shown with unless it is given the new one.
  const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
  QRadioButton* shown_for = nullptr;
  for (const int port : {1, 2}) {
    if (!shown.isEmpty() && Button(port)->toolTip() == shown) shown_for = Button(port);
  }
  UpdateToolTips();
  if (shown_for != nullptr) QToolTip::showText(QCursor::pos(), shown_for->toolTip(), shown_for);
  if (!open_menu_) return;
  QAction* first_after = open_menu_->actions().value(state_items_.size());
  for (QAction* item : std::exchange(state_items_, {})) delete item;
  AddStateItems(open_menu_, open_menu_port_, first_after);
}

// A screen reader gets the tooltip's lines as they are, without markup.
void PortMenu::UpdateToolTips() {
  for (const int port : {1, 2}) {
    const QStringList lines = status_.StateLines(port, Where::kToolTip);
    Button(port)->setToolTip(AsPlainToolTip(Wrapped(lines)));
    Button(port)->setAccessibleDescription(lines.join('\n'));
  }
}

// The state can change at any time (a device pulled out during a sweep): a tooltip is made
// anew each time it is shown.
bool PortMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && (watched == com1_ || watched == com2_)) {
    UpdateToolTips();
  }
  return QObject::eventFilter(watched, event);
}
