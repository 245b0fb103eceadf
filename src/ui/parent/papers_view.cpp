#include "ui/parent/papers_view.h"

#include <QWidget>

namespace ilvor::parent {

PapersView::PapersView(ParentPage&, QWidget* tab) : QObject(tab) {}

void PapersView::refresh() {}

}  // namespace ilvor::parent
