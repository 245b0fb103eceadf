#pragma once
// A child's picture and details. The picture is one of twelve built-in animal
// faces painted here, or a photo the parent imported into the data folder's
// "avatars" folder; the child's record holds it as one short text:
//   none or ""        the built-in picture number id mod 12
//   "builtin:<n>"     built-in picture n
//   any other text    the file name of a photo in the avatars folder
// Pictures are painted afresh on every call; nothing is cached.

#include "core/storage.h"

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

namespace ilvor::profile {

// The grades a child can be in.
inline constexpr std::array<int, 12> GRADES = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
inline const std::array<QString, 4> ANIMALS = {QStringLiteral("cat"), QStringLiteral("bear"),
                                               QStringLiteral("bunny"), QStringLiteral("owl")};
inline const std::array<QString, 6> COLOURS = {QStringLiteral("#F59E0B"), QStringLiteral("#3B82F6"),
                                               QStringLiteral("#10B981"), QStringLiteral("#EC4899"),
                                               QStringLiteral("#8B5CF6"), QStringLiteral("#EF4444")};
inline constexpr int BUILTIN_COUNT = 12;
// A child's favourite colour: its name and hex text, in the order offered.
inline const std::array<std::pair<QString, QString>, 6> FAVOURITE_COLOURS = {{
    {QStringLiteral("Purple"), QStringLiteral("#8B5CF6")},
    {QStringLiteral("Blue"), QStringLiteral("#3B82F6")},
    {QStringLiteral("Green"), QStringLiteral("#10B981")},
    {QStringLiteral("Orange"), QStringLiteral("#F59E0B")},
    {QStringLiteral("Pink"), QStringLiteral("#EC4899")},
    {QStringLiteral("Red"), QStringLiteral("#EF4444")},
}};

// The avatars folder in the data folder, created with its parents when missing.
// A FileError when it cannot be created.
QString avatars_dir();

// Built-in picture `index` (any whole number; its animal and colour wrap round)
// at size x size pixels.
QPixmap builtin_avatar(qint64 index, int size);

// The child's round picture at size x size pixels; without a child, built-in
// picture 0. Only the record's id and avatar are read. Never fails: a photo that
// cannot be read, or a value that does not name a file inside the avatars
// folder, gives the child's default built-in picture.
QPixmap avatar_pixmap(const storage::Student* student, int size);

// Copies the centre square of the picture file at `path`, at 400 x 400 pixels,
// into the avatars folder as "photo-<milliseconds>.png" and returns that name.
// None when the file is not a readable picture (nothing is written then); a
// FileError when the photo cannot be written.
std::optional<QString> save_photo(const QString& path);

// The modal dialog in which a child's picture is chosen: a built-in animal, or
// a photo from the computer. After exec() returns Accepted, choice() holds the
// chosen avatar value.
class AvatarPicker : public QDialog {
    Q_OBJECT
public:
    AvatarPicker(QWidget* parent, const std::optional<QString>& current);

    // The chosen avatar value; until one is chosen, the current one.
    const std::optional<QString>& choice() const { return choice_; }

private:
    void _pick(const QString& value);
    void _photo();

    std::optional<QString> choice_;
};

// The parent's dialog for adding a child (no record) or changing a child's
// details. It stores nothing: after Accepted the caller reads name(), grade()
// and profile().
class ChildDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChildDialog(QWidget* parent, const storage::Student* student = nullptr);

    // The name as typed; storing it trims it.
    QString name() const;
    int grade() const;
    // The profile fields in storage::PROFILE_FIELDS order.
    storage::ProfileFields profile() const;

private:
    void _show_avatar(const storage::Student* student = nullptr);
    void _choose_avatar();
    // OK: accepts when a name was typed, else warns and stays open.
    void _ok();

    QString avatar_;
    QToolButton* picture_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* grade_ = nullptr;
    QCheckBox* has_birthday_ = nullptr;
    QDateEdit* birthday_ = nullptr;
    QLineEdit* school_ = nullptr;
    QLineEdit* section_ = nullptr;
    QComboBox* colour_ = nullptr;
};

}  // namespace ilvor::profile
