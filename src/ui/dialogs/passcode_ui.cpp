/*
 * Puts up the pad on which a child enters a secret code, and the dialog in which a parent sets or
 * clears it. unlock shows the pad when a code is stored and otherwise lets the child through. On
 * the pad, clicks and typed digits meet in _press, which changes entered_, redraws the slots from
 * it and, once it is full, has _check test it after a short delay. The parent's dialog collects a
 * kind of code and its numbers or pictures; _save validates and stores them, and done asks about
 * unsaved work before closing.
 */
#include "ui/dialogs/passcode_ui.h"

#include "core/base/places.h"
#include "ui/base/interaction.h"
#include "ui/controls/limited_field.h"
#include "ui/controls/number_range.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/painted/avatar.h"
#include "ui/controls/box_chain.h"
#include "ui/base/screen_fit.h"
#include "ui/base/theme.h"
#include "ui/controls/unsaved_work.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ilvor::passcode_ui {

namespace {

// These two words are compared with what passcode::kind returns and are handed to
// passcode::set_passcode, so they must stay the same as the words used there.
const QString NUMBER = QStringLiteral("number");
const QString PICTURE = QStringLiteral("picture");
// Serves both as the key's label and as the value _press recognises as "take back the last entry".
// It cannot be mistaken for an entry, since those are digits or picture numbers.
const QString ERASE = QStringLiteral("⌫");
// Leaves time for the last slot to be drawn as filled before _check closes the pad or empties the
// row.
constexpr int CHECK_DELAY_MS = 150;
// On a short screen the pad gives up room down to these sizes, which a
// child's finger still hits: the child's picture, the rows' spacing and
// margins, and the keys' heights.
constexpr int SMALL_AVATAR = 48;
constexpr int SMALL_SPACING = 6;
constexpr int SMALL_MARGIN = 10;
constexpr int SHORTEST_NUMBER_KEY = 44;
// The icon is kept 20 pixels smaller than its key, so at this size it is still 32 pixels wide.
constexpr int SMALLEST_PICTURE_KEY = 52;

// Gives a circle as a path, because paths can be united or subtracted. Overlapping circles drawn
// one by one would show their outlines inside the moon and the cloud.
QPainterPath disc_path(QPointF centre, double r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // a name is never read as markup
    return label;
}

// Draws picture `index` (an unknown one as the last) on a square of s pixels
// in the painter's pen and brush.
void draw_picture(QPainter& p, int index, double s)
{
    // Shapes are written in fractions of the square, so one set of numbers serves every size. With
    // s = 160, at(0.5, 0.84) is the point (80, 134.4). Radii do not pass through here and are
    // multiplied by s where they are used.
    auto at = [s](double x, double y) { return QPointF(x * s, y * s); };

    switch (index) {
    case 0: {  // heart
        QPainterPath heart(at(0.5, 0.84));
        // The left half runs from the bottom tip up to the notch at (0.5, 0.34); the next curve
        // mirrors it back down to the tip, which closes the outline.
        heart.cubicTo(at(0.1, 0.58), at(0.1, 0.2), at(0.5, 0.34));
        heart.cubicTo(at(0.9, 0.2), at(0.9, 0.58), at(0.5, 0.84));
        p.drawPath(heart);
        break;
    }
    case 1: {  // star
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The
            // first angle is -90 degrees, which points up because y grows downwards: i = 0 gives
            // (0.5, 0.12), and i = 1 gives about (0.61, 0.39).
            const double r = i % 2 == 0 ? 0.42 : 0.18;
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << at(0.5 + r * std::cos(a), 0.54 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case 2:  // triangle
        p.drawPolygon(QPolygonF({at(0.5, 0.14), at(0.88, 0.82), at(0.12, 0.82)}));
        break;
    case 3:  // square
        p.drawRoundedRect(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 0.06 * s, 0.06 * s);
        break;
    case 4:  // circle
        p.drawEllipse(at(0.5, 0.5), 0.34 * s, 0.34 * s);
        break;
    case 5:  // moon: one outline that follows the cut
        p.drawPath(disc_path(at(0.5, 0.5), 0.36 * s).subtracted(disc_path(at(0.66, 0.4), 0.3 * s)));
        break;
    case 6:  // flower
        for (int i = 0; i < 6; ++i) {
            const double a = i * std::numbers::pi / 3;
            p.drawEllipse(at(0.5 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a)), 0.15 * s, 0.15 * s);
        }
        // The petals are drawn first and the middle covers their inner ends. The painter keeps
        // this brush afterwards, so anything added after the flower must set its own.
        p.setBrush(QColor(QStringLiteral("#FDE047")));
        p.drawEllipse(at(0.5, 0.5), 0.12 * s, 0.12 * s);
        break;
    case 7:  // diamond
        p.drawPolygon(QPolygonF({at(0.5, 0.1), at(0.84, 0.5), at(0.5, 0.9), at(0.16, 0.5)}));
        break;
    default: {  // cloud: one outline round the whole shape
        QPainterPath cloud;
        cloud.addRoundedRect(QRectF(at(0.16, 0.5), at(0.84, 0.74)), 0.12 * s, 0.12 * s);
        cloud = cloud.united(disc_path(at(0.33, 0.54), 0.17 * s));
        cloud = cloud.united(disc_path(at(0.52, 0.43), 0.22 * s));
        cloud = cloud.united(disc_path(at(0.7, 0.55), 0.15 * s));
        p.drawPath(cloud);
        break;
    }
    }
}

}  // namespace

QPixmap picture_icon(int index, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled; without this the area round the
    // shape could show rubbish.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The clamp keeps the table read within entries 0 to 8. An index of 12 takes the colour of
    // entry 8 and, through the default case above, the cloud's shape.
    const QColor colour(PICTURES[std::clamp(index, 0, 8)].second);
    // The outline grows with the picture: 4.8 pixels wide at size 160, about 1.3 at size 44.
    p.setPen(QPen(colour.darker(130), size * 0.03));
    p.setBrush(colour);
    draw_picture(p, index, size);
    // Painting must end before the pixmap is handed back, since a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    return pixmap;
}

// The button is made without a parent, so the caller has to put it into a layout, which gives it
// one. The index must be a valid picture: unlike picture_icon, the names are read without a clamp.
QToolButton* detail::picture_button(int index, int size)
{
    auto* button = new QToolButton;
    // Painted at 160 pixels and shown smaller, because QIcon scales a pixmap down but not up. A
    // button of 64 shows it at 44.
    button->setIcon(QIcon(picture_icon(index, 160)));
    button->setIconSize(QSize(size - 20, size - 20));
    button->setFixedSize(size, size);
    button->setToolTip(PICTURES[index].first);
    button->setAccessibleName(PICTURES[index].first);  // a screen reader reads no tooltip
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background: white; border: 2px solid #CFCBE3; border-radius: 16px; }"
        "QToolButton:hover { border-color: #5B21B6; background: #F3F1FC; }"
        "QToolButton:focus { border-color: #F59E0B; }"));
    return button;
}

// --- the child's pad --------------------------------------------------------------

ChildPasscodeDialog::ChildPasscodeDialog(QWidget* parent, storage::Database& db, const storage::Student& student,
                                         pin_gate::PinLockout& lockout)
    : QDialog(parent),
      db_(db),
      student_(student),
      lockout_(lockout),
      kind_(passcode::kind(db, student.id).value_or(NUMBER))
{
    setWindowTitle(student_.name + QStringLiteral("'s secret code"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(28, 22, 28, 22);
    // These calls add to the same column, so their order is the order on the screen. The message
    // label has to exist before a key can be pressed, since _press clears it first.
    _add_greeting(layout);
    _add_slots(layout);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("PadMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("color: #B91C1C; font-size: 17px; font-weight: 600;"));
    layout->addWidget(message_);

    _add_keys(layout);
    _add_forgot(layout);

    _show_slots();
    // Runs last, since it measures the finished column and shrinks the picture and keys that the
    // earlier steps made.
    _fit_to_screen();
    // The first key (a number or a picture) has the focus, never Undo.
    keys_.front()->setFocus();
}

void ChildPasscodeDialog::_add_greeting(QVBoxLayout* layout)
{
    // Kept as a member because _fit_to_screen may replace its picture with a smaller one.
    avatar_ = new QLabel(this);
    avatar_->setPixmap(avatar::avatar_pixmap(&student_, 96));
    avatar_->setAlignment(Qt::AlignCenter);
    layout->addWidget(avatar_);

    const QString what = kind_ == PICTURE ? QStringLiteral("your 3 secret pictures, in order")
                                          : QStringLiteral("your 4 secret numbers");
    // The numbers 3 and 4 are written out in this text, while the slots are counted from the
    // passcode constants. A change of code length has to be made in both places.
    QLabel* greeting =
        plain_label(QStringLiteral("Hi ") + student_.name + QStringLiteral("!\nTap ") + what + u'.', this);
    greeting->setObjectName(QStringLiteral("PadGreeting"));
    greeting->setAlignment(Qt::AlignCenter);
    greeting->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: #5B21B6;"));
    layout->addWidget(greeting);
}

void ChildPasscodeDialog::_add_slots(QVBoxLayout* layout)
{
    // The row of slots ("slots" is a Qt keyword) says to a screen reader how
    // much of the code is in, never what.
    slot_row_ = new QWidget(this);
    slot_row_->setObjectName(QStringLiteral("PadSlots"));
    auto* slot_row = new QHBoxLayout(slot_row_);
    slot_row->setContentsMargins(0, 0, 0, 0);
    slot_row->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < _slot_count(); ++i) {
        auto* slot = new QLabel(slot_row_);
        slot->setObjectName(QStringLiteral("PadSlot"));
        // A fixed size keeps the row still as slots change between empty, dot and picture. A
        // 44-pixel picture with its 2-pixel border on each side needs 48 of the 54.
        slot->setFixedSize(54, 54);
        slot->setAlignment(Qt::AlignCenter);
        slot_row->addWidget(slot);
        slot_labels_.push_back(slot);
    }
    layout->addWidget(slot_row_);
}

void ChildPasscodeDialog::_add_keys(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    if (kind_ == NUMBER) {
        const QStringList keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ERASE, "0", ""};
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i].isEmpty()) continue;
            auto* key = new QPushButton(keys[i], this);
            key->setFixedSize(84, 70);
            key->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; border-radius: 14px;"));
            key->setAutoDefault(false);  // Enter must not type a digit
            if (keys[i] == ERASE) key->setAccessibleName(QStringLiteral("Undo"));
            // The handler keeps its own copy of the text, since the list of keys is gone once this
            // method returns.
            const QString text = keys[i];
            connect(key, &QPushButton::clicked, this, interaction::guard([this, text] { _press(text); }));
            // The place follows from the position in the list, three to a row: "0" is entry 10 and
            // lands in row 3, column 1, under the 8.
            grid->addWidget(key, i / 3, i % 3);
            keys_.push_back(key);
        }
    } else {
        for (int n = 0; n < passcode::PICTURE_COUNT; ++n) {
            QToolButton* key = detail::picture_button(n);
            // A picture is entered as its number in text form, so both kinds of code share
            // entered_ and _press. _show_slots and _code turn it back into a number.
            connect(key, &QToolButton::clicked, this, interaction::guard([this, n] { _press(QString::number(n)); }));
            grid->addWidget(key, n / 3, n % 3);
            keys_.push_back(key);
        }
        // Made without a parent, Undo joins the dialog with the pictures, after
        // them, so that Tab comes to it after the last picture.
        auto* undo = new QPushButton(ERASE + QStringLiteral("  Undo"));
        undo->setAutoDefault(false);
        connect(undo, &QPushButton::clicked, this, interaction::guard([this] { _press(ERASE); }));
        // Undo fills row 3, so the pictures must fit in rows 0 to 2; a tenth would land in the
        // same row. Undo is not put into keys_, so _fit_to_screen leaves its height alone.
        grid->addWidget(undo, 3, 0, 1, 3);
    }
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);
}

void ChildPasscodeDialog::_add_forgot(QVBoxLayout* layout)
{
    auto* forgot = new QPushButton(QStringLiteral("I forgot - ask a grown-up"), this);
    // Drawn as a link, with a frame in the focus colour while it has the keyboard.
    forgot->setStyleSheet(QStringLiteral(
        "QPushButton { border: 2px solid transparent; border-radius: 6px; background: transparent; color: #6B6880; "
        "font-size: 14px; text-decoration: underline; padding: 2px 6px; }"
        "QPushButton:focus { border-color: #F59E0B; }"));
    forgot->setAutoDefault(false);
    connect(forgot, &QPushButton::clicked, this, interaction::guard([this] { _forgot(); }));
    layout->addWidget(forgot, 0, Qt::AlignCenter);
}

void ChildPasscodeDialog::_fit_to_screen()
{
    const QRect area = screen_fit::available_area(this);
    // Gives how many pixels the dialog is too tall for the screen, 0 or less when it fits. The
    // layout is made to work itself out again each time, or the hint would still describe the
    // sizes before the last change.
    auto excess = [&] {
        layout()->invalidate();
        layout()->activate();
        const QSize wanted = sizeHint();
        return wanted.height() - screen_fit::fitted_size(wanted, area).height();
    };
    // The style sheet's fonts and padding have to be applied before anything is measured.
    ensurePolished();
    if (excess() <= 0) return;

    // The first step shrinks the picture, spacing and margins and leaves the keys at full size.
    // The keys are touched just when this does not free enough height.
    avatar_->setPixmap(avatar::avatar_pixmap(&student_, SMALL_AVATAR));
    layout()->setSpacing(SMALL_SPACING);
    layout()->setContentsMargins(28, SMALL_MARGIN, 28, SMALL_MARGIN);
    const int over = excess();
    if (over <= 0) return;

    // What is still over is taken evenly from the rows of keys.
    const int rows = (static_cast<int>(keys_.size()) + 2) / 3;
    // Rounded up, so that the rows together give at least what is needed. The number pad's 11 keys
    // make 4 rows; with 50 pixels over, each row gives up 13, and keys of 70 become 57.
    const int less = (over + rows - 1) / rows;
    for (QAbstractButton* key : keys_) {
        if (kind_ == PICTURE) {
            // The minimum height of a key with a fixed size is that size, and it is known before
            // the dialog has been laid out. The lower limit wins over the fit, so on a very short
            // screen the pad may stay taller than the screen.
            const int side = std::max(SMALLEST_PICTURE_KEY, key->minimumHeight() - less);
            key->setFixedSize(side, side);
            key->setIconSize(QSize(side - 20, side - 20));
        } else {
            key->setFixedHeight(std::max(SHORTEST_NUMBER_KEY, key->minimumHeight() - less));
        }
    }
    layout()->invalidate();
}

int ChildPasscodeDialog::_slot_count() const
{
    return kind_ == PICTURE ? passcode::PICTURE_LENGTH : passcode::NUMBER_LENGTH;
}

void ChildPasscodeDialog::_show_slots()
{
    const bool pictures = kind_ == PICTURE;
    // Reads, for example, "2 of 4 numbers typed", so the progress is told without naming an entry.
    slot_row_->setAccessibleName(QStringLiteral("%1 of %2 %3").arg(entered_.size()).arg(_slot_count())
                                 .arg(pictures ? QStringLiteral("pictures tapped") : QStringLiteral("numbers typed")));
    for (int i = 0; i < static_cast<int>(slot_labels_.size()); ++i) {
        QLabel* slot = slot_labels_[i];
        const bool filled = i < entered_.size();
        slot->setAccessibleName((pictures ? QStringLiteral("Picture %1: %2") : QStringLiteral("Number %1: %2"))
                                    .arg(i + 1)
                                    .arg(filled ? (pictures ? QStringLiteral("tapped") : QStringLiteral("typed"))
                                                : QStringLiteral("empty")));
        if (kind_ == PICTURE && filled) {
            // A QLabel holds either text or a picture, and the one set last wins. Here the text is
            // emptied first and the picture set after it; an empty or dotted slot below does it
            // the other way round.
            slot->setText(QString());
            slot->setPixmap(picture_icon(entered_[i].toInt(), 44));
            slot->setStyleSheet(QStringLiteral("background: white; border: 2px solid #5B21B6; border-radius: 12px;"));
            continue;
        }
        slot->setPixmap(QPixmap());
        slot->setText(filled ? QStringLiteral("●") : QString());
        slot->setStyleSheet(QStringLiteral("background: white; border: 2px solid %1; border-radius: 12px; "
                                           "font-size: 26px;color: #5B21B6;")
                                .arg(filled ? QStringLiteral("#5B21B6") : QStringLiteral("#CFCBE3")));
    }
}

void ChildPasscodeDialog::_press(const QString& key)
{
    // The next key takes away the message about a wrong code or a wrong key.
    _tell(QString());
    if (key == ERASE) {
        // Undo on an empty entry does nothing, as removeLast needs an element.
        if (!entered_.isEmpty()) entered_.removeLast();
    } else if (entered_.size() < _slot_count()) {
        entered_.append(key);
    }
    _show_slots();
    // The timer belongs to the dialog, so it does not fire once the dialog is gone. The entry can
    // still change during the delay, which is why _check looks at its length again.
    if (entered_.size() == _slot_count())
        QTimer::singleShot(CHECK_DELAY_MS, this, interaction::guard([this] { _check(); }));
}

passcode::Code ChildPasscodeDialog::_code() const
{
    // A number code is one string and a picture code a list of numbers, both in the order tapped:
    // "1", "2", "3", "4" becomes "1234", while pictures "4", "0", "7" become 4, 0, 7.
    if (kind_ == NUMBER) return entered_.join(QString());
    std::vector<int> numbers;
    for (const QString& entry : entered_) numbers.push_back(entry.toInt());
    return numbers;
}

void ChildPasscodeDialog::_check()
{
    // The delay leaves room for changes: if Undo follows the fourth digit at once, three are left
    // and nothing is checked. A key pressed while the pad is full starts a second timer, which
    // finds an emptied entry after a wrong code.
    if (entered_.size() != _slot_count()) return;
    bool right = false;
    try {
        right = passcode::check(db_, student_.id, _code());
    } catch (...) {
        // A code that cannot be checked never opens the gate; the fault is reported.
        interaction::current().unexpected(std::current_exception());
    }
    if (right) {
        accept();
        return;
    }
    // After a wrong code, or one that could not be checked, the child starts again from empty
    // slots.
    entered_ = QStringList();
    _show_slots();
    _tell(QStringLiteral("Oops! That's not it. Try again."));
}

void ChildPasscodeDialog::_tell(const QString& text)
{
    message_->setText(text);
    // Screen readers find it in the pad's description too.
    setAccessibleDescription(text);
}

void ChildPasscodeDialog::_forgot()
{
    // Each failure is reported and keeps the gate shut: when it is not known
    // whether a Parent PIN exists, the PIN is asked for all the same.
    bool set_up = true;
    try {
        set_up = pin_gate::is_set_up(db_);
    } catch (...) {
        interaction::current().unexpected(std::current_exception());
    }
    // Without a Parent PIN there is nothing a grown-up could enter, so the pad opens straight
    // away.
    if (!set_up) {
        accept();
        return;
    }
    // Starts as refused, so the way through needs the PIN dialog to end with Accepted.
    int result = QDialog::Rejected;
    try {
        pin_gate::PinDialog gate(db_, lockout_, this);
        result = interaction::exec(gate);
    } catch (...) {
        interaction::current().unexpected(std::current_exception());
        result = QDialog::Rejected;
    }
    // A cancelled PIN dialog returns to the pad, with whatever was already entered still in place.
    if (result != QDialog::Accepted) return;
    interaction::information(this, places::APP_NAME,
                          QStringLiteral("Unlocked. A grown-up can see or change the secret code in "
                                         "Parent section → Children → Secret code."));
    accept();
}

void ChildPasscodeDialog::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // The test for empty text is needed because all_of is true of an empty range; without it,
    // Shift or an arrow key would count as digits.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (kind_ == NUMBER && digits) {
        // Text of several digits at once (an input method) is taken one digit at a time.
        interaction::guarded([&] {
            for (const QChar c : text) _press(QString(c));
        });
        return;
    }
    // Backspace works on both pads and does the same as the Undo key.
    if (event->key() == Qt::Key_Backspace) {
        interaction::guarded([&] { _press(ERASE); });
        return;
    }
    // Any other character typed is no part of a code: said, not dropped unseen.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && !text.isEmpty() && text.front().isPrint() && !text.front().isSpace()) {
        _tell(kind_ == NUMBER ? QStringLiteral("Only the numbers 0 to 9.") : QStringLiteral("Tap your pictures."));
        return;
    }
    // Space, Tab, Enter and Escape are among the keys that end up here, so the dialog's usual
    // handling still applies; Escape closes the pad as rejected.
    QDialog::keyPressEvent(event);
}

bool unlock(QWidget* parent, storage::Database& db, const storage::Student& student, pin_gate::PinLockout& lockout)
{
    bool through = false;  // an error on the way keeps the child out
    interaction::guarded([&] {
        // A child without a stored code gets through without seeing the pad.
        if (!passcode::kind(db, student.id)) {
            through = true;
            return;
        }
        ChildPasscodeDialog pad(parent, db, student, lockout);
        // Closing or cancelling the pad counts as not unlocked.
        through = interaction::exec(pad) == QDialog::Accepted;
    });
    return through;
}

// --- the parent's dialog -----------------------------------------------------------

SetPasscodeDialog::SetPasscodeDialog(QWidget* parent, storage::Database& db, const storage::Student& student)
    : QDialog(parent), db_(db), student_(student)
{
    setWindowTitle(QStringLiteral("Secret code for ") + student_.name);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    // Has to come first among these steps: it makes the radio buttons and checks the one for the
    // stored kind, which _mode reads later.
    _add_choices(layout);
    layout->addWidget(_number_fields());
    layout->addWidget(_picture_fields());
    _add_foot(layout);

    // The dialog keeps the height of its tallest choice (the pictures), so it
    // does not jump in size as the choice changes; the buttons stay at the foot.
    number_box_->hide();
    ensurePolished();
    setMinimumHeight(sizeHint().height());

    for (QRadioButton* radio : {none_, number_, picture_})
        connect(radio, &QRadioButton::toggled, this, interaction::guard([this] { _mode(); }));
    // The stored choice was checked before the signals were connected, so the matching box has to
    // be shown by hand this once.
    _mode();
    // Writes the "No pictures chosen yet." line; a stored picture code is not filled in.
    _pick(std::nullopt);
    // The choice made now: Up and Down move along the choices.
    for (QRadioButton* radio : {none_, number_, picture_})
        if (radio->isChecked()) radio->setFocus();
}

void SetPasscodeDialog::_add_choices(QVBoxLayout* layout)
{
    auto* intro = plain_label(QStringLiteral("A secret code stops brothers and sisters taking tests as ") +
                                  student_.name +
                                  QStringLiteral(". Children who can't read numbers yet can use pictures instead."),
                              this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    none_ = new QRadioButton(QStringLiteral("No secret code"), this);
    number_ = new QRadioButton(QStringLiteral("4 secret numbers"), this);
    picture_ = new QRadioButton(QStringLiteral("3 secret pictures (for young children)"), this);
    auto* choices = new QButtonGroup(this);
    choices->setExclusive(true);
    for (QRadioButton* radio : {none_, number_, picture_}) {
        choices->addButton(radio);
        layout->addWidget(radio);
    }
    const std::optional<QString> stored = passcode::kind(db_, student_.id);
    (!stored ? none_ : *stored == NUMBER ? number_ : picture_)->setChecked(true);
    // Remembered for done, where choosing "No secret code" is a change just for a child who had
    // one.
    had_code_ = stored.has_value();
}

QWidget* SetPasscodeDialog::_number_fields()
{
    number_box_ = new QWidget(this);
    number_box_->setObjectName(QStringLiteral("NumberBox"));
    auto* number_row = new QHBoxLayout(number_box_);
    number_row->setContentsMargins(24, 0, 0, 0);
    code1_ = new QLineEdit(number_box_);
    code1_->setObjectName(QStringLiteral("Code"));
    code1_->setPlaceholderText(QStringLiteral("4 numbers"));
    code2_ = new QLineEdit(number_box_);
    code2_->setObjectName(QStringLiteral("CodeAgain"));
    code2_->setPlaceholderText(QStringLiteral("again"));
    // The boxes keep a visible name once their placeholders are typed over.
    const std::pair<const char*, QLineEdit*> boxes[] = {{"Code", code1_}, {"Again", code2_}};
    for (const auto& [name, box] : boxes) {
        box->setEchoMode(QLineEdit::Password);
        // Up to four digits are allowed so that a half-typed code is accepted while typing; _save
        // insists on the full length.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), box));
        limited_field::limit(box, passcode::NUMBER_LENGTH);
        number_range::limit(box, QStringLiteral("Numbers only, 0 to 9"));
        auto* label = new QLabel(QString::fromLatin1(name), number_box_);
        // The buddy ties the label to its box, which gives screen readers a name for it.
        label->setBuddy(box);
        number_row->addWidget(label);
        number_row->addWidget(box, 1);
    }
    box_chain::join({code1_, code2_}, passcode::NUMBER_LENGTH);
    return number_box_;
}

QWidget* SetPasscodeDialog::_picture_fields()
{
    picture_box_ = new QWidget(this);
    picture_box_->setObjectName(QStringLiteral("PictureBox"));
    auto* picture_column = new QVBoxLayout(picture_box_);
    picture_column->setContentsMargins(24, 0, 0, 0);
    picture_column->addWidget(new QLabel(QStringLiteral("Tap 3 pictures in order:"), picture_box_));
    auto* grid = new QGridLayout;
    for (int i = 0; i < passcode::PICTURE_COUNT; ++i) {
        QToolButton* button = detail::picture_button(i, 64);
        // Kept as the place _save points to when too few pictures have been tapped.
        if (i == 0) first_picture_ = button;
        connect(button, &QToolButton::clicked, this, interaction::guard([this, i] { _pick(i); }));
        // Five to a row, so picture 7 is in row 1, column 2.
        grid->addWidget(button, i / 5, i % 5);
    }
    picture_column->addLayout(grid);
    auto* chosen_row = new QHBoxLayout;
    chosen_ = new QLabel(picture_box_);
    chosen_->setObjectName(QStringLiteral("ChosenPictures"));
    chosen_->setWordWrap(true);
    auto* start_again = new QPushButton(QStringLiteral("Start again"), picture_box_);
    connect(start_again, &QPushButton::clicked, this, interaction::guard([this] { _pick(std::nullopt); }));
    chosen_row->addWidget(chosen_, 1);
    chosen_row->addWidget(start_again);
    picture_column->addLayout(chosen_row);
    return picture_box_;
}

void SetPasscodeDialog::_add_foot(QVBoxLayout* layout)
{
    auto* note = new QLabel(
        QStringLiteral("Tell your child the code, and keep a note of it. You can always unlock with the Parent PIN."),
        this);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("Muted"));
    layout->addWidget(note);
    // Takes up the spare height when a shorter choice is showing, which keeps the buttons at the
    // foot.
    layout->addStretch(1);

    auto* button_box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    theme::set_style_name(button_box->button(QDialogButtonBox::Save), QStringLiteral("Primary"));
    // Save goes to _save and not straight to accept, so a code that fails a check leaves the
    // dialog open. Cancel goes through reject and so reaches the question in done.
    connect(button_box, &QDialogButtonBox::accepted, this, interaction::guard([this] { _save(); }));
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(button_box);
}

void SetPasscodeDialog::_mode()
{
    // With "No secret code" both boxes are hidden. Hiding does not clear them, so what was entered
    // is still there when the parent switches back.
    number_box_->setVisible(number_->isChecked());
    picture_box_->setVisible(picture_->isChecked());
    adjustSize();
}

void SetPasscodeDialog::_pick(std::optional<int> n)
{
    // No number means "Start again". Once three pictures are chosen further taps change nothing,
    // and the same picture may be tapped more than once.
    if (!n) pictures_.clear();
    else if (static_cast<int>(pictures_.size()) < passcode::PICTURE_LENGTH) pictures_.push_back(*n);
    QStringList names;
    for (const int p : pictures_) names << PICTURES[p].first;
    // This text is also what _save shows the parent after storing, so it must be rewritten
    // whenever pictures_ changes.
    chosen_->setText(names.isEmpty() ? QStringLiteral("No pictures chosen yet.")
                                     : names.join(QStringLiteral(", then ")));
}

// QDialog's accept and reject both end here, so saving, cancelling and closing the window all pass
// the same question. Just the choice now selected counts: numbers typed before switching to
// pictures are not looked at.
void SetPasscodeDialog::done(int result)
{
    // "No secret code" chosen for a child who has one is a choice too.
    const bool typed = number_->isChecked()    ? !code1_->text().isEmpty() || !code2_->text().isEmpty()
                       : picture_->isChecked() ? !pictures_.empty()
                                               : had_code_;
    // When this says no, the base class is not called and the dialog stays open with its entries.
    // _save itself ends in accept, which comes back here with the result Accepted.
    if (unsaved_work::may_close(*this, result, typed,
                                QStringLiteral("The secret code you chose is not saved yet.\n\nSave it before closing?"),
                                [this] { _save(); }))
        QDialog::done(result);
}

void SetPasscodeDialog::_save()
{
    // Shows the message at the field it is about. It returns nothing, so a failed check can warn
    // and leave _save in one statement, before anything is stored.
    auto warn = [](QWidget* field, const char* text) {
        interaction::warning_about(field, places::APP_NAME, QString::fromUtf8(text));
    };
    if (none_->isChecked()) {
        passcode::clear(db_, student_.id);
    } else if (number_->isChecked()) {
        const QString code = code1_->text().trimmed();
        // The length is checked before the two boxes are compared, so "12" typed twice is told
        // about the length and not about a difference.
        if (!passcode::valid(NUMBER, code)) return warn(code1_, "Type exactly 4 numbers.");
        if (code != code2_->text().trimmed())
            return warn(code2_, "The two codes are different. Type the same 4 numbers twice.");
        passcode::set_passcode(db_, student_.id, NUMBER, code);
    } else {
        if (static_cast<int>(pictures_.size()) != passcode::PICTURE_LENGTH)
            return warn(first_picture_, "Tap 3 pictures.");
        passcode::set_passcode(db_, student_.id, PICTURE, pictures_);
        // Shown after storing, as a last chance to note the order, for example "..., then ...".
        interaction::information(this, places::APP_NAME,
                              student_.name + QStringLiteral("'s secret pictures: ") + chosen_->text() + u'.');
    }
    // Reached just when the code has been stored or cleared, since each failed check returns
    // earlier.
    accept();
}

}  // namespace ilvor::passcode_ui
