#pragma once
// The first-run set-up: the grown-up creates the Parent PIN, is shown the
// recovery code once, and adds the first child. Nothing is stored until Finish,
// so a wizard closed early leaves no trace and simply comes back.

#include "core/storage/storage.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace ilvor::parent {

// Stores the answer to automatic marking of written answers, "yes" or "no",
// then the local time it was given.
void record_consent(storage::Database& db, bool allowed);

class SetupWizard : public QDialog {
    Q_OBJECT
public:
    SetupWizard(storage::Database& db, QWidget* parent = nullptr);

    // Closing with something typed or chosen (Escape, the window's close
    // button) asks whether to save it first (ui/controls/unsaved_work.h): Save
    // goes on page by page as Next does, to Finish, and stops on the first
    // page still to complete, saying what it needs.
    void done(int result) override;

private:
    storage::Database& db_;
    // Made once per wizard; shown on its page, stored only (hashed) by Finish.
    const QString recovery_code_;
    QStackedWidget* stack_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QLineEdit* pin1_ = nullptr;
    QLineEdit* pin2_ = nullptr;
    QCheckBox* wrote_it_ = nullptr;
    QLineEdit* child_name_ = nullptr;
    QComboBox* child_grade_ = nullptr;
    // Every choice as the wizard opened.
    QStringList opened_;

    // The pages in order, each filling the layout of its own page: the welcome,
    // the Parent PIN, the recovery code, the first child.
    void _fill_welcome(QVBoxLayout* layout);
    void _fill_pin(QVBoxLayout* layout);
    void _fill_recovery(QVBoxLayout* layout);
    void _fill_child(QVBoxLayout* layout);

    // Back (-1), Next or Finish (+1); 0 only brings the buttons up to date.
    void _go(int step);
    // The check of page `index`; on failure it warns and returns false.
    bool _valid(int index);
    // Shows the warning about `field`, puts the focus back on it and returns false.
    bool _warn(QWidget* field, const QString& text);
    // Stores everything and accepts the dialog.
    void _finish();
    // Next, page after page, until Finish or a page that is not complete.
    void _next_to_finish();
};

}  // namespace ilvor::parent
