#pragma once
// The child's "Make my own test" dialog: a grade, one or more subjects, the
// number of questions and a time limit. It makes the test for the child and
// closes accepted, or says why not and stays open.

#include "core/storage/storage.h"
#include "ui/dialogs/test_making_dialog.h"

#include <QString>
#include <QStringList>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;

namespace ilvor::pages {

class MakeTestDialog : public test_making_dialog::TestMakingDialog {
    Q_OBJECT
public:
    MakeTestDialog(QWidget* parent, storage::Database& db, const storage::Student& student);

private:
    // The codes of the ticked subjects, in the order shown.
    QStringList _subjects() const;
    void _refresh();
    void _update_info();
    void _ok();

    qint64 student_id_;
    // The grades that have papers ("Grade"); item data is the grade number.
    QComboBox* grade_ = nullptr;
    // How many questions ("QuestionCount"); at most what the ticked subjects offer.
    QSpinBox* count_ = nullptr;
    // The time limit ("TimeLimit"): item data none (no limit) or the minutes.
    QComboBox* minutes_ = nullptr;
    // "<n> questions to choose from."
    QLabel* info_ = nullptr;
    QVBoxLayout* subject_box_ = nullptr;
    // Subject code to its box, by ascending code (the order shown).
    std::map<QString, QCheckBox*> checks_;
};

}  // namespace ilvor::pages
