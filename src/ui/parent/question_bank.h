#pragma once
// The parent page's "Question bank" tab: how many questions the family's
// shown papers hold, by grade and subject and by kind of question, and the
// button that makes a test from them. It only reads; the dialog writes.

#include "core/storage/storage.h"

#include <QWidget>

#include <memory>

class QTableWidgetItem;
class QVBoxLayout;

namespace ilvor::parent {

class QuestionBankTab : public QWidget {
    Q_OBJECT
public:
    // Whether the tab counts the bank as it is made, or first when refresh() is called.
    enum class Fill { NOW, ON_REFRESH };
    // `parent` is where the tab will live, when it is known already: built in
    // place, its widgets are styled once rather than again when it is moved.
    explicit QuestionBankTab(std::shared_ptr<storage::Database> db, QWidget* parent = nullptr, Fill fill = Fill::NOW);
    // Empties the tab and fills it again from the bank's current counts.
    void refresh();

signals:
    // A test was made from the bank (and the grown-up was told).
    void test_made();

private:
    // Opens the test-making dialog and reports the test it made.
    void _make();

    std::shared_ptr<storage::Database> db_;
    QVBoxLayout* lay_ = nullptr;
};

}  // namespace ilvor::parent
