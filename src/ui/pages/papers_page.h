#pragma once
// One child's list of tests: a card per paper the child may take, with buttons
// to start it, print a blank copy and (for tests made in the program) remove
// it, below a row that leads to the dashboard, making a test, the results and
// back to the child picker.

#include "ui/pages/page.h"

class QCheckBox;
class QVBoxLayout;

namespace ilvor::pages {

class PapersPage : public Page {
    Q_OBJECT
public:
    PapersPage(MainWindow* window, const storage::Student& student);

private:
    // Empties the list and fills it again from the database.
    void _fill();
    QWidget* _paper_card(const storage::PaperRecord& record);
    void _remove(const storage::PaperRecord& record);
    void _start(const storage::PaperRecord& record);

    const storage::Student student;
    QCheckBox* all_grades = nullptr;
    QWidget* list_host = nullptr;
    QVBoxLayout* list_layout = nullptr;  // the cards (or the empty-list note), then a stretch
};

}  // namespace ilvor::pages
