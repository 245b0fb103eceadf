/*
 * Shows the built-in faces as a grid of buttons, with one more button for a photo, and closes as
 * soon as either gives a result. A face sets choice_; a photo sets photo_ and leaves choice_ as it
 * was, so a caller has to look at photo() first. Cancelling changes neither. The photo stays in
 * memory until store_chosen_photo is called with it.
 */
#include "ui/painted/avatar_picker.h"

#include "core/base/errors.h"
#include "core/base/places.h"
#include "printing/picture_file.h"
#include "ui/painted/avatar.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/base/save_folder.h"
#include "ui/base/theme.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace ilvor::avatar {

namespace {

// Where the photo chooser opens: the family's pictures folder, else where
// every other chooser opens.
QString photos_folder()
{
    // Qt can name a pictures folder that does not exist on disk, hence the test that it is a
    // folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : save_folder::folder();
}

}  // namespace

AvatarPicker::AvatarPicker(QWidget* parent, const std::optional<QString>& current)
    : QDialog(parent), choice_(current)
{
    setWindowTitle(QStringLiteral("Choose a picture"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pick an animal, or use a photo."), this));

    // The current pick is ringed in the theme's purple rather than sunk into a grey square; the
    // picture the keyboard is on, in the accent every focused control shows.
    setStyleSheet(QStringLiteral("QToolButton { border: 3px solid transparent; border-radius: 18px; padding: 4px; }"
                                 "QToolButton:hover { background: #EEEBFA; }"
                                 "QToolButton:checked { background: #E6E1FB; border-color: %1; }"
                                 "QToolButton:focus { border-color: %2; }")
                      .arg(theme::PRIMARY, theme::ACCENT));
    auto* grid = new QGridLayout;
    QToolButton* first = nullptr;
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        auto* button = new QToolButton(this);
        const QString value = builtin_value(i);
        // Painted at 96 but shown at 72, which leaves pixels to spare on screens scaled up to 96 /
        // 72, about 1.33 times.
        button->setIcon(QIcon(builtin_avatar(i, 96)));
        button->setIconSize(QSize(72, 72));
        button->setAccessibleName(builtin_name(i));
        button->setAutoRaise(true);
        button->setCheckable(true);
        // The texts are compared, so a photo's file name, no value at all, or "builtin:14"
        // (painted like picture 2) rings no button.
        button->setChecked(current.has_value() && *current == value);
        // The focus starts on the picture chosen now, else on the first.
        if (!first || button->isChecked()) first = button;
        // The buttons form no exclusive group: clicking the ringed face unchecks it but still
        // picks it, and _pick closes the dialog. The value is copied because it ends with this
        // pass of the loop.
        connect(button, &QToolButton::clicked, this, interaction::guard([this, value] { _pick(value); }));
        grid->addWidget(button, i / 6, i % 6);
    }
    layout->addLayout(grid);

    auto* photo_button = new QPushButton(QStringLiteral("Choose a photo from this computer…"), this);
    connect(photo_button, &QPushButton::clicked, this, interaction::guard([this] { _photo(); }));
    layout->addWidget(photo_button);

    auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel_button, 0, Qt::AlignRight);
    first->setFocus();
}

void AvatarPicker::_pick(const QString& value)
{
    choice_ = value;
    accept();
}

void AvatarPicker::_photo()
{
    const QString path = interaction::open_file(this, QStringLiteral("Choose a photo"), photos_folder(),
                                                picture_file::chooser_filter());
    if (path.isEmpty()) return;
    try {
        // A phone's photo takes a moment to decode: the window keeps answering meanwhile.
        photo_ = busy::run(this, QStringLiteral("Opening the photo\u2026"), [path] { return read_photo(path); });
    } catch (const picture_file::Unread& unread) {
        // The throw comes before photo_ is assigned, so it keeps its old value, and the dialog
        // stays open for another try.
        interaction::warning(this, places::APP_NAME, QStringLiteral("That picture could not be opened.\n\n") + unread.message());
        return;
    }
    accept();
}

// None here means the write failed, whereas none in a child's record means the default picture, so
// a caller must not save this result unchecked.
std::optional<QString> store_chosen_photo(QWidget* parent, const QImage& photo)
{
    try {
        return store_photo(photo);
    } catch (const FileError& failed) {
        interaction::warning(parent, places::APP_NAME, QStringLiteral("That picture could not be saved.\n\n") + failed.message());
        return std::nullopt;
    }
}

}  // namespace ilvor::avatar
