/*
 * Draws children's pictures and provides the dialogs for choosing one and for editing a child's
 * details. A picture travels as a short text: "builtin:" with a number, the bare name of a file in
 * the avatars folder, or nothing. avatar_pixmap turns any such text into a round image and falls
 * back to a drawn animal when it cannot. AvatarPicker produces the text, copying a chosen photo
 * into the folder first, and ChildDialog carries it along with the other fields. The dialogs only
 * hand back values through their getters; storing them in the database is left to the caller.
 */
#include "ui/profile.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/library.h"
#include "core/unicode.h"
#include "printing/output.h"
#include "ui/form_row.h"
#include "ui/interaction.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::profile {

namespace {

// The colon keeps the two kinds of value apart: photo_path refuses any name that contains one.
const QString BUILTIN_PREFIX = QStringLiteral("builtin:");
constexpr int PHOTO_SIDE = 400;

// Division and remainder that round towards minus infinity, so that negative
// picture numbers wrap round like positive ones (-1 is the last picture).
qint64 floor_div(qint64 a, qint64 b)
{
    // C++ division rounds towards zero: -1 / 4 is 0 with remainder -1, and the differing signs
    // correct it to -1. An exact result such as -4 / 4 needs no correction. b must not be 0.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 floor_mod(qint64 a, qint64 b)
{
    // For a positive b the result lies in 0 to b - 1: -1 % 4 is -1 in C++, which becomes 3.
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

qint64 default_index(const storage::Student* student)
{
    // The id decides, so a child without a chosen picture gets the same animal every time. Without
    // a child it is picture 0.
    return student ? floor_mod(student->id, BUILTIN_COUNT) : 0;
}

void draw_triangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    // The third side is not drawn: filling closes the path by itself, and the callers paint
    // without a pen, so no outline is missing.
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    p.drawPath(path);
}

// The disc behind an animal: its colour made much lighter, but never so pale
// that it melts into the window behind it (the purple's lighter tint is all but
// white); the other colours' tints are left as they are.
QColor disc_colour(const QColor& colour)
{
    constexpr int least_saturation = 40;
    // When the value would pass its maximum, lighter() takes the excess off the saturation. A
    // colour with value 237 and saturation 150 comes to about 391, which is 136 too much, leaving
    // a saturation of 14. The next line lifts that to 40 and keeps hue and value.
    QColor disc = colour.lighter(165);
    if (disc.hsvSaturation() < least_saturation) disc.setHsv(disc.hsvHue(), least_saturation, disc.value());
    return disc;
}

// Paints the background disc and the animal's face; every measure is a fraction of size.
void _draw_animal(QPainter& p, int size, const QString& animal, const QColor& colour)
{
    const double s = size;
    auto at = [s](double x, double y) { return QPointF(x * s, y * s); };
    auto disc = [&](double x, double y, double r) { p.drawEllipse(at(x, y), r * s, r * s); };
    const QColor dark = colour.darker(170);

    p.setPen(Qt::NoPen);
    // Painting runs from back to front: disc, ears, head, eyes, then beak or nose and mouth. Each
    // shape covers part of what is under it, so the order matters.
    p.setBrush(disc_colour(colour));
    p.drawEllipse(QRectF(0, 0, s, s));

    p.setBrush(colour);
    if (animal == QLatin1String("cat")) {
        for (const double x : {0.22, 0.78}) draw_triangle(p, at(x - 0.15, 0.38), at(x, 0.12), at(x + 0.15, 0.38));
    } else if (animal == QLatin1String("bear")) {
        disc(0.25, 0.27, 0.12);
        disc(0.75, 0.27, 0.12);
    } else if (animal == QLatin1String("bunny")) {
        for (const double x : {0.36, 0.64}) p.drawEllipse(QRectF((x - 0.07) * s, 0.04 * s, 0.14 * s, 0.38 * s));
    } else {  // owl: tufts leaning towards the middle
        for (const double x : {0.28, 0.72}) {
            // The tip moves 0.08 inwards on either side: from 0.28 to 0.36 and from 0.72 to 0.64.
            const double d = x < 0.5 ? 0.08 : -0.08;
            draw_triangle(p, at(x - 0.1, 0.32), at(x + d, 0.14), at(x + 0.1, 0.32));
        }
    }

    // The head comes after the ears so that it hides their inner lower parts and they seem to grow
    // out of it.
    p.drawEllipse(at(0.5, 0.56), 0.3 * s, 0.28 * s);
    p.setBrush(QColor(Qt::white));
    disc(0.4, 0.52, 0.065);
    disc(0.6, 0.52, 0.065);
    p.setBrush(QColor(QStringLiteral("#1F1B2E")));
    // The pupils sit 0.01 below the centre of the whites. They reach 0.045 from it, so they stay
    // inside the whites' radius of 0.065.
    disc(0.4, 0.53, 0.035);
    disc(0.6, 0.53, 0.035);

    // The beak takes the place of both nose and mouth, so the owl is finished here.
    if (animal == QLatin1String("owl")) {
        p.setBrush(QColor(QStringLiteral("#F59E0B")));
        draw_triangle(p, at(0.46, 0.62), at(0.54, 0.62), at(0.5, 0.7));
        return;
    }
    p.setBrush(dark);
    p.drawEllipse(at(0.5, 0.63), 0.035 * s, 0.025 * s);
    QPen mouth(dark);
    // The lower bound keeps the mouth visible in small pictures: at size 48 the fraction gives
    // only 1.2 pixels, so 1.5 is used, while at 96 it gives 2.4.
    mouth.setWidthF(std::max(0.025 * s, 1.5));
    mouth.setCapStyle(Qt::RoundCap);
    p.setPen(mouth);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
    // at 200 degrees and spans 140, to 340, which is the bottom of the ellipse and so a smile.
    p.drawArc(QRectF(0.42 * s, 0.6 * s, 0.16 * s, 0.1 * s), 3200, 2240);
}

QImage centre_square(const QImage& image)
{
    // The shorter side sets the square and the longer one loses equal strips at both ends. A 600 x
    // 400 picture gives side 400, cut from x = 100, y = 0.
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// The picture's centre square at size x size, cut to a circle.
QPixmap _circle(const QPixmap& image, int size)
{
    // The source is already square, so ignoring the aspect ratio distorts nothing.
    const QImage square = centre_square(image.toImage())
                              .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap result(size, size);
    // A new pixmap's contents are undefined. Clearing it first leaves the corners outside the
    // circle transparent.
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    p.setClipPath(clip);
    p.drawImage(0, 0, square);
    // The painter must let go of the pixmap before it is returned.
    p.end();
    return result;
}

// The built-in picture number of a "builtin:" value; 0 when the rest is not a
// whole number (or does not fit in 64 bits).
qint64 builtin_number(const QString& value)
{
    bool ok = false;
    // "builtin: 7 " gives 7, and "builtin:" or "builtin:x" gives 0. The number may be negative or
    // very large; builtin_animal and builtin_colour wrap it into range.
    const qint64 number = value.mid(value.indexOf(u':') + 1).trimmed().toLongLong(&ok, 10);
    return ok ? number : 0;
}

// The photo's path in the avatars folder, or none when the value could name a
// file anywhere else (a value from a restored database is outside input).
std::optional<QString> photo_path(const QString& name)
{
    // The two dot names contain no separator, so the loop below would let them through.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return std::nullopt;
    // filePath returns an absolute name unchanged, without the folder in front, which is why
    // separators and colons are refused first. avatars_dir may throw a FileError, which
    // avatar_pixmap catches.
    return QDir(avatars_dir()).filePath(name);
}

QString photo_name(qint64 ms)
{
    return QStringLiteral("photo-") + QString::number(ms) + QStringLiteral(".png");
}

// Keeps a line edit to at most `limit` characters. Characters are counted as
// code points, so one outside the Basic Multilingual Plane (two UTF-16 units,
// which a plain maximum length would cut in half) counts once and stays whole.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& text, int&) const override
    {
        // Invalid, unlike Intermediate, makes the line edit refuse the change outright, so text
        // typed or pasted past the limit never gets in.
        return unicode::code_points(text).size() <= static_cast<std::size_t>(limit_) ? Acceptable : Invalid;
    }

private:
    int limit_;
};

// Fills `box` with its first `limit` characters of `text` and limits it to them.
void fill_limited(QLineEdit* box, const QString& text, int limit)
{
    // The text is cut before the validator is set, so the box starts with text that the validator
    // accepts.
    std::u32string points = unicode::code_points(text);
    if (points.size() > static_cast<std::size_t>(limit)) points.resize(limit);
    box->setText(unicode::from_code_points(points));
    box->setValidator(new CharacterLimit(limit, box));
}

}  // namespace

QString avatars_dir()
{
    // The folder is created on demand, so each caller can use the path at once. A file standing in
    // its place counts as a failure too. Callers must expect the FileError.
    const QString path = QDir(library::data_dir()).filePath(QStringLiteral("avatars"));
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw FileError(QStringLiteral("Could not create the folder ") + path);
    return path;
}

namespace {

const QString& builtin_animal(qint64 index)
{
    // Wrapping keeps any stored number within the four animals, negative ones included.
    return ANIMALS[floor_mod(index, 4)];
}

// Each further group of four pictures shifts the colours against the animals. Pictures 0, 4 and 8
// share an animal and take colour places 0, (1 + 4) mod 6 = 5 and (2 + 8) mod 6 = 4. Numbers 0 to
// 23 thus pair each animal with each colour place once, and then the sequence repeats.
const QString& builtin_colour(qint64 index)
{
    // (index div 4 + index) mod 6, worked out without overflowing.
    return COLOURS[floor_mod(floor_mod(floor_div(index, 4), 6) + floor_mod(index, 6), 6)];
}

// What a screen reader calls built-in picture `index`: "Orange cat".
QString builtin_name(qint64 index)
{
    // The colour's name is found by its hex value. A colour that is not among the favourites
    // leaves the name empty, and only the animal is read out.
    QString name;
    for (const auto& [colour_name, hex] : FAVOURITE_COLOURS)
        if (hex == builtin_colour(index)) name = colour_name + QLatin1Char(' ');
    return name + builtin_animal(index);
}

}  // namespace

QPixmap builtin_avatar(qint64 index, int size)
{
    // A pixmap without any area cannot be painted on, so the size is at least 1.
    size = std::max(size, 1);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    _draw_animal(p, size, builtin_animal(index), QColor(builtin_colour(index)));
    p.end();
    return pixmap;
}

QPixmap avatar_pixmap(const storage::Student* student, int size)
{
    size = std::max(size, 1);
    // No child, no stored value and an empty text all count as no picture chosen.
    const QString value = student ? student->avatar.value_or(QString()) : QString();
    if (value.isEmpty()) return builtin_avatar(default_index(student), size);
    if (value.startsWith(BUILTIN_PREFIX)) return builtin_avatar(builtin_number(value), size);
    QPixmap photo;
    try {
        // A refused name loads nothing, so the photo stays null and ends in the same fallback as a
        // missing or unreadable file.
        if (const auto path = photo_path(value)) photo.load(*path);
    } catch (const FileError&) {
        // No avatars folder: shown like a missing photo.
    }
    // The child's own default animal stands in, the same one shown when no picture is stored.
    if (photo.isNull()) return builtin_avatar(default_index(student), size);
    return _circle(photo, size);
}

std::optional<QString> save_photo(const QString& path)
{
    QImage image;
    // None means the file is not a readable picture. Trouble with the avatars folder arrives as a
    // FileError instead, and _photo words its two warnings accordingly.
    if (!image.load(path) || image.isNull()) return std::nullopt;
    // Every stored photo is 400 x 400 pixels, so a smaller one is enlarged.
    const QImage square = centre_square(image).scaled(PHOTO_SIDE, PHOTO_SIDE, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
    // avatars_dir creates the folder before the search for a free name begins.
    const QDir folder(avatars_dir());
    // A photo file is never rewritten: a name already taken moves on by a millisecond.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    while (folder.exists(photo_name(ms))) ++ms;
    const QString name = photo_name(ms);

    output::write_png(folder.filePath(name), square);
    // Only the bare name is returned, the form that photo_path accepts. The stored value therefore
    // stays valid if the data folder moves.
    return name;
}

// --- the avatar picker ---------------------------------------------------------

AvatarPicker::AvatarPicker(QWidget* parent, const std::optional<QString>& current)
    : QDialog(parent), choice_(current)
{
    setWindowTitle(QStringLiteral("Choose a picture"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pick an animal, or use a photo."), this));

    // The current pick is ringed in the theme's purple rather than sunk into a grey square.
    setStyleSheet(QStringLiteral("QToolButton { border: 3px solid transparent; border-radius: 18px; padding: 4px; }"
                                 "QToolButton:hover { background: #EEEBFA; }"
                                 "QToolButton:checked { background: #E6E1FB; border-color: %1; }")
                      .arg(theme::PRIMARY));
    auto* grid = new QGridLayout;
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        auto* button = new QToolButton(this);
        const QString value = BUILTIN_PREFIX + QString::number(i);
        button->setIcon(QIcon(builtin_avatar(i, 96)));
        button->setIconSize(QSize(72, 72));
        button->setAccessibleName(builtin_name(i));
        button->setAutoRaise(true);
        button->setCheckable(true);
        // The texts must match exactly, so a photo or a number beyond the grid leaves no button
        // ringed.
        button->setChecked(current.has_value() && *current == value);
        // The lambda holds its own copy of the value, because the loop's variable is gone by the
        // time of the click.
        connect(button, &QToolButton::clicked, this, interaction::guard([this, value] { _pick(value); }));
        // Six to a row: picture 7 lands in row 1, column 1, both counted from 0.
        grid->addWidget(button, i / 6, i % 6);
    }
    layout->addLayout(grid);

    auto* photo_button = new QPushButton(QStringLiteral("Choose a photo from this computer…"), this);
    connect(photo_button, &QPushButton::clicked, this, interaction::guard([this] { _photo(); }));
    layout->addWidget(photo_button);

    auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel_button, 0, Qt::AlignRight);
}

void AvatarPicker::_pick(const QString& value)
{
    // Set before accept(), so that the caller finds the new choice once the dialog returns. After
    // Cancel choice_ still holds the picture passed in, so callers must look at the dialog's
    // result as well.
    choice_ = value;
    accept();
}

void AvatarPicker::_photo()
{
    const QString path = interaction::open_file(this, QStringLiteral("Choose a photo"), QString(),
                                                QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp)"));
    // Cancelling the file dialog returns to the picker, as do both warnings below, so another
    // picture can be chosen.
    if (path.isEmpty()) return;
    std::optional<QString> name;
    try {
        // The copy in the avatars folder is made here, as soon as the photo is chosen.
        name = save_photo(path);
    } catch (const FileError&) {
        interaction::warning(this, library::APP_NAME, QStringLiteral("That picture could not be saved."));
        return;
    }
    if (!name) {
        interaction::warning(this, library::APP_NAME, QStringLiteral("That picture could not be opened."));
        return;
    }
    _pick(*name);
}

// --- the child details dialog ---------------------------------------------------

ChildDialog::ChildDialog(QWidget* parent, const storage::Student* student) : QDialog(parent)
{
    setWindowTitle(student ? QStringLiteral("Edit child") : QStringLiteral("Add a child"));
    // avatar_ is never empty: it starts with the stored value or picture 0, and _choose_avatar
    // ignores an empty choice. profile() therefore always has a picture to hand over.
    avatar_ = (student && student->avatar && !student->avatar->isEmpty()) ? *student->avatar
                                                                          : BUILTIN_PREFIX + QStringLiteral("0");

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    picture_ = new QToolButton(this);
    picture_->setObjectName(QStringLiteral("ChildPicture"));
    picture_->setIconSize(QSize(96, 96));
    picture_->setAutoRaise(true);
    picture_->setToolTip(QStringLiteral("Change picture"));
    picture_->setAccessibleName(QStringLiteral("Change picture"));
    connect(picture_, &QToolButton::clicked, this, interaction::guard([this] { _choose_avatar(); }));
    // Needs avatar_ and picture_ to be set already. Passing the child supplies the id for the
    // fallback animal, should a stored photo not load.
    _show_avatar(student);
    auto* change_picture = new QPushButton(QStringLiteral("Change picture"), this);
    connect(change_picture, &QPushButton::clicked, this, interaction::guard([this] { _choose_avatar(); }));
    top->addWidget(picture_);
    top->addWidget(change_picture, 0, Qt::AlignVCenter);
    top->addStretch();
    layout->addLayout(top);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ChildName"));
    fill_limited(name_, student ? student->name : QString(), 40);  // a longer stored name is cut
    form_row::add(form, QStringLiteral("First name *"), name_);

    grade_ = new QComboBox(this);
    grade_->setObjectName(QStringLiteral("Grade"));
    for (const int g : GRADES) grade_->addItem(QStringLiteral("Grade ") + QString::number(g), g);
    // findData gives -1 for a grade that is not in the list, and the first grade is selected then.
    if (student) grade_->setCurrentIndex(std::max(grade_->findData(student->grade), 0));
    form_row::add(form, QStringLiteral("Grade *"), grade_);

    auto* birthday_row = new QHBoxLayout;
    has_birthday_ = new QCheckBox(QStringLiteral("Add birthday"), this);
    birthday_ = new QDateEdit(this);
    birthday_->setObjectName(QStringLiteral("Birthday"));
    birthday_->setCalendarPopup(true);
    birthday_->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    // Under the stylesheet's large type the box's own size hint leaves the date
    // no room beside its drop-down button: make room for the widest date.
    birthday_->ensurePolished();
    // Polishing has applied the stylesheet's font by now; measured earlier, the width would be
    // that of another font. The extra 60 pixels are for the drop-down button.
    birthday_->setMinimumWidth(birthday_->fontMetrics().horizontalAdvance(QStringLiteral("00 WWW 0000")) + 60);
    const bool stored_birthday = student && student->birthday && !student->birthday->isEmpty();
    const QDate stored_date = stored_birthday ? QDate::fromString(*student->birthday, Qt::ISODate) : QDate();
    // Without a readable stored date the box starts six years before today.
    birthday_->setDate(stored_date.isValid() ? stored_date : clock::today().addYears(-6));
    has_birthday_->setChecked(stored_birthday);
    // Set by hand, because the signal is connected only on the next line and so misses the
    // setChecked above.
    birthday_->setEnabled(stored_birthday);
    connect(has_birthday_, &QCheckBox::toggled, birthday_, &QDateEdit::setEnabled);
    birthday_row->addWidget(has_birthday_);
    birthday_row->addWidget(birthday_);
    form_row::add(form, QStringLiteral("Birthday"), birthday_row, birthday_);

    school_ = new QLineEdit(this);
    school_->setObjectName(QStringLiteral("School"));
    fill_limited(school_, student ? student->school.value_or(QString()) : QString(), 80);
    form_row::add(form, QStringLiteral("School"), school_);

    section_ = new QLineEdit(this);
    section_->setObjectName(QStringLiteral("ClassSection"));
    fill_limited(section_, student ? student->class_section.value_or(QString()) : QString(), 20);
    section_->setPlaceholderText(QStringLiteral("e.g. 2B"));
    form_row::add(form, QStringLiteral("Class / section"), section_);

    colour_ = new QComboBox(this);
    colour_->setObjectName(QStringLiteral("FavouriteColour"));
    // This entry carries no data, which profile() reads as no favourite colour. It is also where a
    // stored colour missing from the list ends up.
    colour_->addItem(QStringLiteral("-"));
    for (const auto& [colour_name, hex] : FAVOURITE_COLOURS) colour_->addItem(colour_name, hex);
    if (student && student->colour) colour_->setCurrentIndex(std::max(colour_->findData(*student->colour), 0));
    form_row::add(form, QStringLiteral("Favourite colour"), colour_);
    layout->addLayout(form);

    auto* note = new QLabel(
        QStringLiteral("Only the name and grade are needed. Everything here stays on this computer."), this);
    note->setObjectName(QStringLiteral("Muted"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    theme::set_style_name(button_box->button(QDialogButtonBox::Ok), QStringLiteral("Primary"));
    // OK leads to _ok and not straight to accept(), so that a missing name keeps the dialog open.
    connect(button_box, &QDialogButtonBox::accepted, this, interaction::guard([this] { _ok(); }));
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

QString ChildDialog::name() const
{
    // Returned as typed: _ok trims only for its check, so blanks around the name are still there.
    return name_->text();
}

int ChildDialog::grade() const
{
    return grade_->currentData().toInt();
}

storage::ProfileFields ChildDialog::profile() const
{
    const QVariant colour_data = colour_->currentData();
    // Birthday and colour are none when not given, and the date box's value is ignored while the
    // tick is off. An empty school or class is handed over as an empty text, not as none.
    return {
        {QStringLiteral("birthday"),
         has_birthday_->isChecked() ? std::optional<QString>(birthday_->date().toString(Qt::ISODate)) : std::nullopt},
        {QStringLiteral("school"), school_->text().trimmed()},
        {QStringLiteral("class_section"), section_->text().trimmed()},
        {QStringLiteral("avatar"), avatar_},
        {QStringLiteral("colour"), colour_data.isValid() ? std::optional<QString>(colour_data.toString()) : std::nullopt},
    };
}

void ChildDialog::_show_avatar(const storage::Student* student)
{
    storage::Student shown;
    shown.id = student ? student->id : 0;
    shown.grade = 1;
    shown.avatar = avatar_;
    picture_->setIcon(QIcon(avatar_pixmap(&shown, 192)));
}

void ChildDialog::_choose_avatar()
{
    AvatarPicker picker(this, avatar_);
    // Cancel and an empty choice both leave the present picture as it was.
    if (interaction::exec(picker) != QDialog::Accepted || !picker.choice() || picker.choice()->isEmpty()) return;
    avatar_ = *picker.choice();
    _show_avatar();
}

void ChildDialog::_ok()
{
    // A name of blanks alone is refused. The grade needs no check, since the list starts with one
    // selected.
    if (name_->text().trimmed().isEmpty()) {
        interaction::warning(this, library::APP_NAME, QStringLiteral("Please type a name."));
        return;
    }
    accept();
}

}  // namespace ilvor::profile
