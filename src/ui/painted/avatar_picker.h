#pragma once
// The dialog in which a child's picture is chosen (ui/painted/avatar.h paints the
// pictures and keeps the photo files).

#include <QDialog>
#include <QImage>
#include <QString>

#include <optional>

namespace ilvor::avatar {

// The modal dialog in which a child's picture is chosen: a built-in animal, or
// a photo from the computer. After exec() returns Accepted, photo() holds the
// photo chosen, read and not yet stored, or else choice() the chosen avatar
// value. The picker writes nothing: whoever saves the child stores the photo
// (store_chosen_photo).
class AvatarPicker : public QDialog {
    Q_OBJECT
public:
    AvatarPicker(QWidget* parent, const std::optional<QString>& current);

    // The chosen avatar value; until one is chosen, the current one.
    const std::optional<QString>& choice() const { return choice_; }
    // The photo chosen (avatar::read_photo); a null image when none was.
    const QImage& photo() const { return photo_; }

private:
    void _pick(const QString& value);
    void _photo();

    std::optional<QString> choice_;
    QImage photo_;
};

// Stores a chosen photo (avatar::store_photo) and gives its avatar value; when
// it cannot be written, says why in a warning over `parent` and gives none.
std::optional<QString> store_chosen_photo(QWidget* parent, const QImage& photo);

}  // namespace ilvor::avatar
