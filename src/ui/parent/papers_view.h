#pragma once
// Placeholder until the papers tab is built.

#include <QObject>

class QWidget;

namespace ilvor::parent {

class ParentPage;

class PapersView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` and fills it from the page's database.
    PapersView(ParentPage& page, QWidget* tab);
    // Reloads the papers and fills the table again; stores nothing.
    void refresh();
};

}  // namespace ilvor::parent
