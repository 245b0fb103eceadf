#pragma once
// One child's finished tests and practice runs, newest first, in a read-only
// table read a page at a time; a double-click on a row opens that attempt's
// full result.

#include "core/storage/storage.h"
#include "ui/pages/page.h"

namespace ilvor::pages {

class PagedAttempts;

class HistoryPage : public Page {
    Q_OBJECT
public:
    HistoryPage(std::shared_ptr<storage::Database> db, const storage::Student& student, QWidget* parent = nullptr);

    // The table of past tests, whose rows open the results; with none, the
    // page's first control.
    QWidget* first_control() override { return table_; }

signals:
    void papers_requested(const storage::Student& student);
    void result_requested(qint64 attempt_id);

private:
    // The child's submitted attempts read so far; row i of the table shows entry i.
    PagedAttempts* rows_ = nullptr;
    QWidget* table_ = nullptr;
};

}  // namespace ilvor::pages
