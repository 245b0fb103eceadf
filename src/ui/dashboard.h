#pragma once
// Placeholder until the child's dashboard is built.

#include "ui/main_window.h"

#include <QWidget>

namespace ilvor::dashboard {

class ProfilePage : public QWidget, public main_window::PageContract {
    Q_OBJECT
public:
    ProfilePage(main_window::MainWindow* window, const storage::Student& student);
    QString title() const override { return title_; }

private:
    QString title_;
};

}  // namespace ilvor::dashboard
