#include "ui/parent/children_view.h"

#include <QWidget>

namespace ilvor::parent {

ChildrenView::ChildrenView(ParentPage&, QWidget* tab) : QObject(tab) {}

}  // namespace ilvor::parent
