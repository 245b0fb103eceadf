#include "ui/parent/settings_view.h"

#include <QWidget>

namespace ilvor::parent {

SettingsView::SettingsView(ParentPage&, QWidget* tab) : QObject(tab) {}

}  // namespace ilvor::parent
