#pragma once
// Placeholder until the parent section is built.

#include "ui/main_window.h"

#include <QWidget>

namespace ilvor::parent {

class ParentPage : public QWidget, public main_window::PageContract {
    Q_OBJECT
public:
    explicit ParentPage(main_window::MainWindow* window);
    QString title() const override { return {}; }
};

}  // namespace ilvor::parent
