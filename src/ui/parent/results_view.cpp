#include "ui/parent/results_view.h"

#include <QWidget>

namespace ilvor::parent {

ResultsView::ResultsView(ParentPage&, QWidget* tab) : QObject(tab) {}

}  // namespace ilvor::parent
