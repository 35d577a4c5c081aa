#include "AccessibleRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* WithOwnRole(const QString& class_name, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == "TForm1") return new QAccessibleWidget(widget, QAccessible::Window);
  if (class_name == "PlotImage") return new QAccessibleWidget(widget, QAccessible::Chart);
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(WithOwnRole);
    return true;
  }();
  (void)installed;
}
