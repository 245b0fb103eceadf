#pragma once
// Placeholder until the results tab (child chooser, marking queue, attempts, progress) is built.

#include <QObject>

class QWidget;

namespace ilvor::parent {

class ParentPage;

class ResultsView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` and fills it from the page's database.
    ResultsView(ParentPage& page, QWidget* tab);
};

}  // namespace ilvor::parent
