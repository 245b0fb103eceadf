#pragma once
// The start page: the program's logo, name and tagline above two big buttons,
// one into the child side and one into the parent section.

#include "ui/pages/page.h"

namespace ilvor::pages {

class HomePage : public Page {
    Q_OBJECT
public:
    explicit HomePage(std::shared_ptr<storage::Database> db, QWidget* parent = nullptr);

signals:
    void students_requested();
    void parent_requested();
};

}  // namespace ilvor::pages
