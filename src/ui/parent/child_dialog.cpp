/*
 * Builds a form for a child's details, fills it from a stored record when one is given, and hands
 * the edited values back through its getters. The widgets themselves hold the text, grade,
 * birthday and colour, so every read takes their present state. A chosen photo moves through three
 * members instead: photo_ holds it in memory, written_ names its file once OK has stored it, and
 * avatar_ takes that name when the dialog closes accepted. OK runs _ok(), then accept() and
 * done(); done() compares the form with the snapshot taken at the end of construction and settles
 * what becomes of the photo's file.
 */
#include "ui/parent/child_dialog.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/base/unicode.h"
#include "core/storage/typed_limits.h"
#include "ui/painted/avatar.h"
#include "ui/painted/avatar_picker.h"
#include "ui/controls/form_row.h"
#include "ui/base/interaction.h"
#include "ui/controls/limited_field.h"
#include "ui/base/screen_fit.h"
#include "ui/controls/number_range.h"
#include "ui/base/theme.h"
#include "ui/controls/unsaved_work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::parent {

namespace {

// Room a field leaves beside it in the dialog: the labels' column, the
// dialog's margins and the window's frame.
constexpr int BESIDE_FIELDS = 260;
// A field's frame and padding round its text.
constexpr int FIELD_PADDING = 30;

// Fills `box` with `text` and limits it to `limit` characters: a longer stored
// text shows cut, with its count saying so. The box opens wide enough to show
// the text whole, as far as its screen leaves room.
void fill_limited(QLineEdit* box, const QString& text, int limit)
{
    limited_field::limit(box, limit);
    box->setText(text);
    // Applies the stylesheet's font now; otherwise the width below would be measured in whatever
    // font the box had before it was polished.
    box->ensurePolished();
    const QMargins margins = box->textMargins();
    // Measures the box's own text rather than `text`, so characters cut by the limit claim no
    // room.
    const int needed = box->fontMetrics().horizontalAdvance(box->text()) + margins.left() + margins.right() + FIELD_PADDING;
    // With no text margins, a text 300 px wide needs 330. A screen 1366 px wide leaves 1106, so
    // the box gets 330; one 500 px wide leaves 240, so it gets 240 and the text scrolls inside it.
    // A larger minimum width already set is kept.
    const int room = screen_fit::available_area(box).width() - BESIDE_FIELDS;
    box->setMinimumWidth(std::max(box->minimumWidth(), std::min(needed, room)));
}

}  // namespace

ChildDialog::ChildDialog(QWidget* parent, const storage::Student* student) : QDialog(parent)
{
    setWindowTitle(student ? QStringLiteral("Edit child") : QStringLiteral("Add a child"));
    // Must come before _add_picture, which paints avatar_ through _show_avatar.
    avatar_ = avatar::shown_value(student);

    auto* layout = new QVBoxLayout(this);
    _add_picture(layout, student);

    auto* form = new QFormLayout;
    _add_name_and_grade(form, student);
    _add_birthday(form, student);
    _add_school_and_colour(form, student);
    layout->addLayout(form);

    auto* note = new QLabel(
        QStringLiteral("Only the name and grade are needed. Everything here stays on this computer."), this);
    note->setObjectName(QStringLiteral("Muted"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    theme::set_style_name(button_box->button(QDialogButtonBox::Ok), QStringLiteral("Primary"));
    connect(button_box, &QDialogButtonBox::accepted, this, interaction::guard([this] { _ok(); }));
    // QDialog::reject() calls done(Rejected), as do Escape and the window's close button through
    // it, so every way of cancelling meets the check for unsaved details in done().
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
    // What is typed at once is the name; the picture is chosen by Tab or a click.
    name_->setFocus();
    // Taken last, since _shown() reads every field. It is read back from the widgets, not from the
    // record, so a name cut to its limit or a school trimmed by profile() does not count as a
    // change by the parent.
    opened_ = _shown();
}


ChildDialog::Shown ChildDialog::_shown() const
{
    return {name(), grade(), profile()};
}

void ChildDialog::_add_picture(QVBoxLayout* layout, const storage::Student* student)
{
    auto* top = new QHBoxLayout;
    picture_ = new QToolButton(this);
    picture_->setObjectName(QStringLiteral("ChildPicture"));
    picture_->setIconSize(QSize(80, 80));  // small enough for the dialog to fit a netbook
    picture_->setAutoRaise(true);
    picture_->setProperty("picture", true);  // framed in the accent colour when focused
    picture_->setToolTip(QStringLiteral("Change picture"));
    picture_->setAccessibleDescription(QStringLiteral("Press to change it"));
    connect(picture_, &QToolButton::clicked, this, interaction::guard([this] { _choose_avatar(); }));
    _show_avatar(student);
    auto* change_picture = new QPushButton(QStringLiteral("Change picture"), this);
    connect(change_picture, &QPushButton::clicked, this, interaction::guard([this] { _choose_avatar(); }));
    top->addWidget(picture_);
    top->addWidget(change_picture, 0, Qt::AlignVCenter);
    top->addStretch();
    layout->addLayout(top);
}

void ChildDialog::_add_name_and_grade(QFormLayout* form, const storage::Student* student)
{
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ChildName"));
    fill_limited(name_, student ? student->name : QString(), typed_limits::CHILD_NAME);  // a longer stored name is cut
    form_row::add(form, QStringLiteral("First name *"), name_);

    grade_ = new QComboBox(this);
    grade_->setObjectName(QStringLiteral("Grade"));
    for (const int g : GRADES) grade_->addItem(QStringLiteral("Grade ") + QString::number(g), g);
    // findData gives -1 for a grade that is not in the list; raising it to 0 selects the first
    // entry, Grade 1.
    if (student) grade_->setCurrentIndex(std::max(grade_->findData(student->grade), 0));
    form_row::add(form, QStringLiteral("Grade *"), grade_);
}

void ChildDialog::_add_birthday(QFormLayout* form, const storage::Student* student)
{
    auto* birthday_row = new QHBoxLayout;
    has_birthday_ = new QCheckBox(QStringLiteral("Add birthday"), this);
    birthday_ = new QDateEdit(this);
    birthday_->setObjectName(QStringLiteral("Birthday"));
    birthday_->setCalendarPopup(true);
    birthday_->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    number_range::limit(birthday_);  // a key it refuses is told beside it
    // Under the stylesheet's large type the box's own size hint leaves the date
    // no room beside its drop-down button: make room for the widest date.
    birthday_->ensurePolished();
    birthday_->setMinimumWidth(birthday_->fontMetrics().horizontalAdvance(QStringLiteral("00 WWW 0000")) + 60);
    const bool stored_birthday = student && student->birthday && !student->birthday->isEmpty();
    const QDate stored_date = stored_birthday ? QDate::fromString(*student->birthday, Qt::ISODate) : QDate();
    birthday_->setDate(stored_date.isValid() ? stored_date : clock::today().addYears(-6));
    has_birthday_->setChecked(stored_birthday);
    // Set directly because toggled is emitted only on a change: a box that starts unticked would
    // emit nothing and leave the date open for editing.
    birthday_->setEnabled(stored_birthday);
    connect(has_birthday_, &QCheckBox::toggled, birthday_, &QDateEdit::setEnabled);
    birthday_row->addWidget(has_birthday_);
    birthday_row->addWidget(birthday_);
    form_row::add(form, QStringLiteral("Birthday"), birthday_row, birthday_);
}

void ChildDialog::_add_school_and_colour(QFormLayout* form, const storage::Student* student)
{
    school_ = new QLineEdit(this);
    school_->setObjectName(QStringLiteral("School"));
    fill_limited(school_, student ? student->school.value_or(QString()) : QString(), typed_limits::SCHOOL);
    form_row::add(form, QStringLiteral("School"), school_);

    section_ = new QLineEdit(this);
    section_->setObjectName(QStringLiteral("ClassSection"));
    fill_limited(section_, student ? student->class_section.value_or(QString()) : QString(),
                 typed_limits::CLASS_SECTION);
    section_->setPlaceholderText(QStringLiteral("e.g. 2B"));
    form_row::add(form, QStringLiteral("Class / section"), section_);

    colour_ = new QComboBox(this);
    colour_->setObjectName(QStringLiteral("FavouriteColour"));
    // This entry carries no data, so currentData() is invalid while it is selected and profile()
    // reports no colour. It is also where a stored colour missing from the list ends up, as
    // findData's -1 becomes 0.
    colour_->addItem(QStringLiteral("-"));
    for (const auto& [colour_name, hex] : avatar::FAVOURITE_COLOURS) colour_->addItem(colour_name, hex);
    if (student && student->colour) colour_->setCurrentIndex(std::max(colour_->findData(*student->colour), 0));
    form_row::add(form, QStringLiteral("Favourite colour"), colour_);
}

QString ChildDialog::name() const
{
    return name_->text();
}

int ChildDialog::grade() const
{
    return grade_->currentData().toInt();
}

// An unticked birthday or the "-" colour comes back as nullopt, while an empty school or class
// comes back as an empty string. A photo already written takes precedence over avatar_; one still
// only in photo_ does not show here, which is why done() tests for it separately.
storage::ProfileFields ChildDialog::profile() const
{
    const QVariant colour_data = colour_->currentData();
    return {
        {QStringLiteral("birthday"),
         has_birthday_->isChecked() ? std::optional<QString>(birthday_->date().toString(Qt::ISODate)) : std::nullopt},
        {QStringLiteral("school"), school_->text().trimmed()},
        {QStringLiteral("class_section"), section_->text().trimmed()},
        {QStringLiteral("avatar"), written_.isEmpty() ? avatar_ : written_},
        {QStringLiteral("colour"), colour_data.isValid() ? std::optional<QString>(colour_data.toString()) : std::nullopt},
    };
}

void ChildDialog::_show_avatar(const storage::Student* student)
{
    if (!photo_.isNull()) {
        picture_->setIcon(QIcon(avatar::photo_pixmap(photo_, 192)));
        return;
    }
    storage::Student shown;
    shown.id = student ? student->id : 0;
    shown.grade = 1;
    shown.avatar = avatar_;
    picture_->setIcon(QIcon(avatar::avatar_pixmap(&shown, 192)));
    // Named for what it shows, apart from the "Change picture" button beside it.
    bool builtin = false;
    // `builtin` becomes true only when the prefix is there and the rest parses as a number: the
    // prefix followed by 3 gives index 3 and that picture's name. Anything else is announced as a
    // photo.
    const qint64 index = avatar_.startsWith(avatar::BUILTIN_PREFIX)
                             ? avatar_.mid(avatar::BUILTIN_PREFIX.size()).toLongLong(&builtin)
                             : 0;
    picture_->setAccessibleName(QStringLiteral("Picture: ")
                                + (builtin ? avatar::builtin_name(index) : QStringLiteral("a photo")));
}

void ChildDialog::_choose_avatar()
{
    // While a photo waits to be stored, no animal is ringed as the current picture.
    avatar::AvatarPicker picker(this, photo_.isNull() ? std::optional<QString>(avatar_) : std::nullopt);
    if (interaction::exec(picker) != QDialog::Accepted) return;
    if (!picker.photo().isNull()) {
        // The written file belongs to the previous photo. If written_ kept its name, _ok() would
        // skip storing the new photo and profile() would go on returning the old file.
        _drop_written_photo();
        photo_ = picker.photo();
    } else if (picker.choice() && !picker.choice()->isEmpty()) {
        _drop_written_photo();
        avatar_ = *picker.choice();
        // Forgets a photo chosen earlier; otherwise _ok() would still store it and it would win
        // over the picture just picked.
        photo_ = QImage();
    } else {
        return;
    }
    _show_avatar();
}

void ChildDialog::_drop_written_photo()
{
    // Clearing the name along with the file lets the next OK write again. With nothing written,
    // the call has no effect.
    if (!written_.isEmpty()) avatar::remove_unstored_photo(written_);
    written_.clear();
}

void ChildDialog::_ok()
{
    if (name_->text().trimmed().isEmpty()) {
        interaction::warning_about(name_, places::APP_NAME, QStringLiteral("Please type a name."));
        return;
    }
    // Written once, however often OK is pressed while the caller cannot store the details.
    if (!photo_.isNull() && written_.isEmpty()) {
        const std::optional<QString> stored = avatar::store_chosen_photo(this, photo_);
        // The photo was not stored, so the dialog stays open with photo_ kept, and OK can be
        // pressed again.
        if (!stored) return;
        written_ = *stored;
    }
    accept();
}

void ChildDialog::done(int result)
{
    // Compares values, not edits: a name changed from "Ana" to "Anna" and back counts as
    // unchanged. Choosing to save runs _ok(), whose accept() enters done() again with Accepted.
    // When closing is refused, nothing below runs and written_ keeps its file for the next OK.
    if (!unsaved_work::may_close(*this, result, _shown() != opened_ || !photo_.isNull(),
                                 QStringLiteral("You changed details that are not saved yet.\n\nSave them before closing?"),
                                 [this] { _ok(); }))
        return;
    // Hands the file over to avatar_, so profile() returns the same value as before. Emptying
    // written_ is what keeps _drop_written_photo() below from deleting a file the accepted details
    // refer to; on any other result it is still set and the file goes.
    if (result == QDialog::Accepted && !written_.isEmpty()) {
        avatar_ = written_;
        photo_ = QImage();
        written_.clear();
    }
    _drop_written_photo();
    // Comes last because it ends exec() and emits accepted or rejected, after which the caller may
    // read the getters.
    QDialog::done(result);
}

}  // namespace ilvor::parent
