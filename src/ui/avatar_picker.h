#pragma once
// The dialog in which a child's picture is chosen (ui/avatar.h paints the
// pictures and keeps the photo files).

#include <QDialog>
#include <QString>

#include <optional>

namespace ilvor::avatar {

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

}  // namespace ilvor::avatar
