#pragma once
// The parent's dialog for a child's details (ui/painted/avatar_picker.h chooses the
// picture, ui/painted/avatar.h paints it and keeps the photo files).

#include "core/storage/storage.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace ilvor::parent {

// The grades a child can be in.
inline constexpr std::array<int, 12> GRADES = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The parent's dialog for adding a child (no record) or changing a child's
// details. It stores nothing but a photo chosen, written at OK: after
// Accepted the caller reads name(), grade() and profile().
class ChildDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChildDialog(QWidget* parent, const storage::Student* student = nullptr);

    // The name as typed; storing it trims it.
    QString name() const;
    int grade() const;
    // The profile fields in storage::PROFILE_FIELDS order.
    storage::ProfileFields profile() const;

    // Closing with details changed or a photo chosen (Cancel, Escape, the
    // window's close button) asks whether to save them first
    // (ui/controls/unsaved_work.h). A photo written at OK is kept only when the dialog
    // ends Accepted (its details stored); otherwise its file is removed.
    void done(int result) override;

private:
    // What the dialog shows: its name, grade and profile fields.
    using Shown = std::tuple<QString, int, storage::ProfileFields>;
    Shown _shown() const;

    // The dialog's parts, top to bottom, each filled from `student` when there
    // is one: the picture with its button; the form's rows.
    void _add_picture(QVBoxLayout* layout, const storage::Student* student);
    void _add_name_and_grade(QFormLayout* form, const storage::Student* student);
    void _add_birthday(QFormLayout* form, const storage::Student* student);
    void _add_school_and_colour(QFormLayout* form, const storage::Student* student);

    void _show_avatar(const storage::Student* student = nullptr);
    void _choose_avatar();
    // OK: accepts when a name was typed and a photo chosen is stored, else
    // warns and stays open.
    void _ok();

    // Replaces a photo written at OK and not stored with its details by a new choice.
    void _drop_written_photo();

    Shown opened_;  // as the dialog opened
    QString avatar_;
    QImage photo_;     // a photo chosen; it replaces avatar_ once the details are stored
    QString written_;  // the file photo_ was written to at OK, until the details are stored
    QToolButton* picture_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* grade_ = nullptr;
    QCheckBox* has_birthday_ = nullptr;
    QDateEdit* birthday_ = nullptr;
    QLineEdit* school_ = nullptr;
    QLineEdit* section_ = nullptr;
    QComboBox* colour_ = nullptr;
};

}  // namespace ilvor::parent
