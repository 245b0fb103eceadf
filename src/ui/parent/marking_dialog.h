#pragma once
// A parent's full view of one submitted test: every question with the child's
// answer, the correct answer and a mark box. Written answers waiting for a
// grown-up show "pending" on yellow rows; any mark can be changed and saved.
// From here the result sheet is printed or saved as PDF, the result deleted,
// and the certificate opened once it is earned.

#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QDialog>
#include <QString>

#include <map>

class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace ilvor::parent {

// The number of decimals that shows `marks` exactly: 1 for multiples of 0.1,
// more only where the marks need them (at most 9).
int mark_decimals(double marks);
// The decimals a mark box takes: enough for the marks and for every key point
// of the question's marking guide, so that any mark the guide gives can be typed.
int guide_decimals(double marks, const json::Json& answer);

class AttemptDetailDialog : public QDialog {
    Q_OBJECT
public:
    // The attempt's paper version must still be registered; an unreadable paper
    // file is raised from here.
    AttemptDetailDialog(storage::Database& db, const storage::Attempt& attempt, const storage::Student& student,
                        QWidget* parent = nullptr);

    // The result sheet with the correct answers, from what is stored.
    QString html() const;

    // Closing with marks typed and not saved (Close, Escape, the window's
    // close button) asks whether to save them first: Save (the default),
    // Don't save, or Cancel (also Escape), which stays with the typing. A
    // save that fails keeps the dialog open with the typing.
    void done(int result) override;

private:
    // The parts of the dialog, made once: the table of answers and marks (its
    // rows filled by _fill) and the row of buttons below it.
    void _make_table();
    QHBoxLayout* _make_buttons();
    // Puts the focus on the first answer waiting for its marks, else on the
    // first question's marks.
    void _focus_first_to_mark();

    // Reads the attempt and its answers again and refills the header, the table
    // and the certificate button; unsaved marks are dropped.
    void _fill();
    void _fill_summary();
    // Row `row` of the table: question `q`, the child's answer, the correct
    // answer, the mark box and the marks it is out of.
    void _fill_row(int row, const paper::Question& q);
    // Stored answers still waiting for a grown-up's mark.
    int _pending() const;
    // 80 % or more of a non-zero maximum, nothing waiting, and submitted.
    bool _certificate_earned() const;

    void _certificate();
    void _save();
    // Stores the marks typed since the latest fill; false (after saying why)
    // when nothing could be stored.
    bool _store_typed();
    // The mark box the store refused among the `changed` marks, for the
    // keyboard to be on it.
    QWidget* _refused_box(const std::map<QString, double>& changed);
    // Whether a mark box holds a value other than the one it was given.
    bool _unsaved() const;
    void _delete();

    storage::Database& db_;
    storage::Attempt attempt_;
    const storage::Student student_;
    paper::Paper paper_;
    paper::AnswerKey key_;
    std::map<QString, storage::StoredAnswer> responses_;

    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    // Question id to the mark box of its row, from the latest fill.
    std::map<QString, QDoubleSpinBox*> spins_;
    QPushButton* cert_button_ = nullptr;

    // Question id to the value its mark box was given at the latest fill: a mark
    // counts as changed only against this, so an untouched box is never stored.
    std::map<QString, double> given_;
};

}  // namespace ilvor::parent
