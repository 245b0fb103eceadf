#pragma once
// Placeholder until the children tab is built.

#include <QObject>

class QWidget;

namespace ilvor::parent {

class ParentPage;

class ChildrenView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` and fills it from the page's database.
    ChildrenView(ParentPage& page, QWidget* tab);
};

}  // namespace ilvor::parent
