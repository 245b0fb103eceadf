#include "ui/controls/number_range.h"

#include "core/base/format.h"
#include "ui/base/theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace ilvor::number_range {

namespace {

const char* const NOTE = "_ilvor_range_note";

// What a spin box takes: its least and most numbers, its decimals and its
// special value text.
struct Range {
    double least = 0;
    double most = 0;
    int decimals = 0;
    QString special;
    QString prefix;
    QString suffix;
};

Range range_of(const QAbstractSpinBox* box)
{
    Range range;
    range.special = box->specialValueText();
    if (const auto* whole = qobject_cast<const QSpinBox*>(box)) {
        range = {double(whole->minimum()), double(whole->maximum()), 0, range.special, whole->prefix(), whole->suffix()};
        if (!range.special.isEmpty()) range.least += whole->singleStep();
    } else if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(box)) {
        range = {decimal->minimum(), decimal->maximum(), decimal->decimals(), range.special, decimal->prefix(),
                 decimal->suffix()};
        if (!range.special.isEmpty()) range.least += decimal->singleStep();
    }
    return range;
}

QString limits_text(const Range& range)
{
    QString text = QStringLiteral("From ") + format::mark(range.least) + QStringLiteral(" to ") + format::mark(range.most);
    if (!range.special.isEmpty()) text += QStringLiteral(", or ") + range.special;
    return text;
}

// Why `text` (the box's whole text, as it would be) is not taken.
QString refusal(const Range& range, const QAbstractSpinBox* box, QString text)
{
    if (text.startsWith(range.prefix)) text.remove(0, range.prefix.size());
    if (text.endsWith(range.suffix)) text.chop(range.suffix.size());
    bool ok = false;
    const double number = box->locale().toDouble(text.trimmed(), &ok);
    if (ok && number > range.most) return format::mark(range.most) + QStringLiteral(" is the most");
    if (ok && number < range.least) return format::mark(range.least) + QStringLiteral(" is the least");
    if (ok && range.decimals > 0)
        return range.decimals == 1 ? QStringLiteral("One decimal place at most")
                                   : QString::number(range.decimals) + QStringLiteral(" decimal places at most");
    return QStringLiteral("Only numbers ") + limits_text(range).replace(0, 1, QLatin1Char('f'));
}

// A date or time box's earliest and latest, as the box shows them.
QString date_limits_text(const QDateTimeEdit* box)
{
    const QLocale locale = box->locale();
    return QStringLiteral("From ") + locale.toString(box->minimumDateTime(), box->displayFormat())
           + QStringLiteral(" to ") + locale.toString(box->maximumDateTime(), box->displayFormat());
}

// Whether `part` of a date box is shown by name ("Feb", "Mon", "PM") rather
// than as a number.
bool by_name(const QDateTimeEdit* box, QDateTimeEdit::Section part)
{
    const QString format = box->displayFormat();
    if (part == QDateTimeEdit::MonthSection) return format.contains(QLatin1String("MMM"));
    if (part == QDateTimeEdit::DaySection) return format.contains(QLatin1String("ddd"));
    return part == QDateTimeEdit::AmPmSection;
}

// "Numbers only", naming the parts that take them when some part takes a name.
QString numbers_only(const QDateTimeEdit* box)
{
    const std::pair<QDateTimeEdit::Section, const char*> parts[] = {
        {QDateTimeEdit::DaySection, "day"},       {QDateTimeEdit::MonthSection, "month"},
        {QDateTimeEdit::YearSection, "year"},     {QDateTimeEdit::HourSection, "hour"},
        {QDateTimeEdit::MinuteSection, "minute"}, {QDateTimeEdit::SecondSection, "second"},
    };
    QStringList numbered;
    bool named = box->displayedSections() & QDateTimeEdit::AmPmSection;
    for (const auto& [part, name] : parts) {
        if (!(box->displayedSections() & part)) continue;
        if (by_name(box, part))
            named = true;
        else
            numbered << QString::fromLatin1(name);
    }
    if (!named || numbered.isEmpty()) return QStringLiteral("Numbers only");
    const QString last = numbered.takeLast();
    return QStringLiteral("Numbers only in the ")
           + (numbered.isEmpty() ? last : numbered.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

// The days the box's month has, within the box's limits: "Days 1 to 29 in Feb 2024".
QString days_text(const QDateTimeEdit* box)
{
    const QDate date = box->date();
    const QDate earliest = box->minimumDate();
    const QDate latest = box->maximumDate();
    const auto same_month = [&](QDate other) { return other.year() == date.year() && other.month() == date.month(); };
    const int least = same_month(earliest) ? earliest.day() : 1;
    const int most = same_month(latest) ? latest.day() : date.daysInMonth();
    return QStringLiteral("Days ") + QString::number(least) + QStringLiteral(" to ") + QString::number(most)
           + QStringLiteral(" in ") + box->locale().toString(date, QStringLiteral("MMM yyyy"));
}

// Why a date or time box refused `typed` in the part its cursor is in.
QString date_refusal(const QDateTimeEdit* box, const QString& typed)
{
    const QDateTimeEdit::Section part = box->currentSection();
    if (part == QDateTimeEdit::MonthSection && by_name(box, part)) {
        const auto form = box->displayFormat().contains(QLatin1String("MMMM")) ? QLocale::LongFormat : QLocale::ShortFormat;
        return QStringLiteral("A month's name, ") + box->locale().monthName(1, form) + QStringLiteral(" to ")
               + box->locale().monthName(12, form);
    }
    if (by_name(box, part)) return date_limits_text(box);
    if (!std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); })) return numbers_only(box);
    if (part == QDateTimeEdit::DaySection) return days_text(box);
    return date_limits_text(box);
}

// The part of `widget` (in its own coordinates) that a note must not cover:
// a control whole, a tick box's or radio button's box and words, a label's
// words, a table's header; nothing for anything else.
QRect taken_by(const QWidget* widget)
{
    if (qobject_cast<const QHeaderView*>(widget)) return widget->rect();
    if (widget->focusPolicy() == Qt::NoFocus) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || label->text().isEmpty()) return {};
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return label->rect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text()).intersected(label->rect());
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return QRect(QPoint(0, 0), widget->sizeHint()).intersected(widget->rect());
    return widget->rect();
}

// The texts of the cells `view` shows (in its viewport's coordinates), each
// where its words stand in the cell.
std::vector<QRect> cell_words(const QAbstractItemView* view)
{
    std::vector<QRect> words;
    const QAbstractItemModel* model = view->model();
    if (!model) return words;
    const QRect seen = view->viewport()->rect();
    const QFontMetrics metrics(view->font());
    const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            const QString text = index.data().toString();
            if (text.isEmpty() || !cell.intersects(seen)) continue;
            const QVariant aligned = index.data(Qt::TextAlignmentRole);
            const auto alignment = aligned.isValid() ? Qt::Alignment(aligned.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
            const QRect inside = cell.adjusted(padding, 0, -padding, 0);
            words.push_back(metrics.boundingRect(inside, int(alignment) | Qt::TextWordWrap, text).intersected(cell));
        }
    }
    return words;
}

// Where a note of `size` goes for `box`, in its window: beside it on the
// right, else under or above it (at its left end or its right end), else to
// its left, at the first of these places that is inside the window and
// covers no other control, a label's words nor a cell's; else in the box's
// own right end when that is clear of what is typed; else over the box
// itself, which it is about.
QPoint free_place(QWidget* box, QSize size)
{
    QWidget* window = box->window();
    const QRect at(box->mapTo(window, QPoint(0, 0)), box->size());
    const int gap = 4;
    const int middle = at.center().y() - size.height() / 2;
    const int under = at.bottom() + gap;
    const int above = at.top() - size.height() - gap;
    const int right_end = at.right() + 1 - size.width();
    const QPoint places[] = {
        {at.right() + gap, middle}, {at.left(), under}, {right_end, under},
        {at.left(), above},         {right_end, above}, {at.left() - size.width() - gap, middle},
    };
    std::vector<QRect> taken;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget == box || box->isAncestorOf(widget)) continue;
        if (widget->objectName() == QLatin1String("RangeNote")) continue;
        const QRect seen = widget->visibleRegion().boundingRect();
        if (widget->isAncestorOf(box)) {
            // A box in a table's cell: the other cells' words are its neighbours.
            if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
                for (const QRect& words : cell_words(view))
                    taken.push_back(words.intersected(view->viewport()->rect())
                                        .translated(view->viewport()->mapTo(window, QPoint(0, 0))));
            continue;
        }
        const QRect part = taken_by(widget).intersected(seen);
        if (!part.isEmpty()) taken.push_back(part.translated(widget->mapTo(window, QPoint(0, 0))));
    }
    for (const QPoint& place : places) {
        const QRect note(place, size);
        if (!window->rect().contains(note)) continue;
        if (std::none_of(taken.begin(), taken.end(), [&](const QRect& other) { return other.intersects(note); }))
            return place;
    }
    // A box as wide as its form (its neighbours above and below, its name on
    // the left) has room in its own right end, past what is typed.
    const auto* field = qobject_cast<QLineEdit*>(box) ? qobject_cast<QLineEdit*>(box) : box->findChild<QLineEdit*>();
    const QRect text = field ? QRect(field->mapTo(window, QPoint(0, 0)), field->size()) : at;
    const int right = text.right() - (field ? field->textMargins().right() : 0);  // a count there stays seen
    const QPoint inside(std::max(text.left(), right - size.width() - gap), text.center().y() - size.height() / 2);
    const int typed = field ? field->fontMetrics().horizontalAdvance(field->text()) + 2 * gap : 0;
    if (inside.x() - text.left() >= typed) return inside;
    // No room anywhere: over the box's own text, which it is about, rather
    // than over a neighbour, and no further right than the box.
    return {std::max(at.left(), std::min(inside.x(), right_end)), inside.y()};
}

// Why a box refuses a key: `text` is the box's whole text as the key would
// make it (or as it was left), `typed` the key's text (empty when leaving).
using Why = std::function<QString(const QString& text, const QString& typed)>;

// How a refused key is found: tried against the field's validator before the
// field sees it, or told by the field when it drops the key. A date box's
// field is told: it takes more keys than its validator would (a space moves
// on to the next part) and fills a part itself ("3" becomes "03").
enum class Refusals { Foreseen, Told };

// The note beside one box, and the watch on its keys.
class Watch : public QObject {
public:
    // `why` says why a key is refused; `limits` what the box takes.
    Watch(QWidget* box, QLineEdit* field, Why why, std::function<QString()> limits,
          Refusals refusals = Refusals::Foreseen)
        : QObject(box), box_(box), field_(field), why_(std::move(why)), limits_(std::move(limits)),
          refusals_(refusals)
    {
        box->setProperty(NOTE, QVariant::fromValue<QObject*>(this));
        // A spin box hands its keys to its field directly, past the field's
        // filters, so keys are watched on the box.
        box->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this] { _hide_note(); });
        if (refusals == Refusals::Told) connect(field, &QLineEdit::inputRejected, this, [this] { _told(); });
        owns_description_ = box->accessibleDescription().isEmpty();
        if (owns_description_)
            _show_limits();
        else
            box_->setToolTip(limits_());
    }

    // The note lives on the window, not the box: it goes with its box.
    ~Watch() override { delete note_.data(); }

    QLabel* note() const { return note_ && note_->isVisible() ? note_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::KeyPress) _pressed(static_cast<QKeyEvent*>(event));
        // The key has been handled: a refusal after it (a paste) is none of its doing.
        if (watched == box_ && event->type() == QEvent::KeyRelease) typed_.clear();
        if (watched == box_ && event->type() == QEvent::FocusOut) _left_with(field_->text());
        if (watched == box_ && (event->type() == QEvent::Hide || event->type() == QEvent::Move)) _hide_note();
        return false;
    }

private:
    // A key that types a character is kept for the field's refusal; when
    // refusals are foreseen, the text it would make is tried against the
    // field's own validator before the field handles the key.
    void _pressed(const QKeyEvent* key)
    {
        typed_.clear();
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint() || field_->isReadOnly() || !field_->validator()) return;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
        typed_ = typed;
        if (refusals_ != Refusals::Foreseen) return;
        QString text = field_->text();
        int at = field_->cursorPosition();
        if (field_->hasSelectedText()) {
            at = field_->selectionStart();
            text.remove(at, field_->selectedText().size());
        }
        text.insert(at, typed);
        int position = at + int(typed.size());
        if (field_->validator()->validate(text, position) == QValidator::Invalid) _show_note(why_(text, typed));
    }

    // The field dropped the key just pressed.
    void _told()
    {
        if (!typed_.isEmpty()) _show_note(why_(field_->text(), typed_));
        typed_.clear();
    }

    // A spin box puts back its last number when the focus leaves on a text
    // it does not take (a number below its least): that is told too. A date
    // box is left out: it completes a part-typed date itself ("3" to "03").
    void _left_with(const QString& text)
    {
        auto* spin = qobject_cast<QAbstractSpinBox*>(box_);
        if (spin && !qobject_cast<QDateTimeEdit*>(spin) && !spin->hasAcceptableInput() && !text.trimmed().isEmpty()) {
            _show_note(why_(text, QString()) + QStringLiteral(": not taken"));
            return;
        }
        _hide_note();
    }

    void _show_limits()
    {
        box_->setToolTip(limits_());
        box_->setAccessibleDescription(limits_());
    }

    void _show_note(const QString& text)
    {
        QWidget* window = box_->window();
        if (!note_ || note_->parentWidget() != window) {
            delete note_;
            note_ = new QLabel(window);
            note_->setObjectName(QStringLiteral("RangeNote"));
            note_->setAttribute(Qt::WA_TransparentForMouseEvents);
            note_->setFocusPolicy(Qt::NoFocus);
            note_->setStyleSheet(QStringLiteral("background: #FFFFFF; border: 1px solid ") + theme::DANGER
                                 + QStringLiteral("; border-radius: 4px; padding: 2px 6px; font-size: 13px; "
                                                  "font-weight: bold; color: ")
                                 + theme::DANGER + QLatin1Char(';'));
        }
        note_->setText(text);
        note_->setAccessibleName(text);
        note_->setWordWrap(false);
        note_->adjustSize();
        QPoint place = free_place(box_, note_->size());
        if (!window->rect().contains(QRect(place, note_->size()))) {
            // Too wide for the room there is (a box at the window's edge with
            // neighbours all round): in lines no wider than the box.
            note_->setWordWrap(true);
            const int width = std::min(note_->width(), box_->width());
            note_->resize(width, note_->heightForWidth(width));
            place = free_place(box_, note_->size());
        }
        note_->move(place);
        note_->raise();
        note_->show();
        if (described_.isEmpty()) base_description_ = box_->accessibleDescription();
        described_ = text + QStringLiteral(". ") + (owns_description_ ? limits_() : base_description_);
        box_->setAccessibleDescription(described_);
    }

    void _hide_note()
    {
        if (note_) note_->hide();
        if (owns_description_) {
            _show_limits();
        } else if (!described_.isEmpty() && box_->accessibleDescription() == described_) {
            // Put back what the box said before, unless it has said something new since.
            box_->setAccessibleDescription(base_description_);
        }
        described_.clear();
    }

    QWidget* box_;
    QLineEdit* field_;
    Why why_;
    std::function<QString()> limits_;
    Refusals refusals_;
    QString typed_;  // the character the key being handled types, if any
    QPointer<QLabel> note_;
    // A box that describes itself (a text field's count) keeps its own
    // description, the note put before it while shown; else the limits are it.
    bool owns_description_ = true;
    QString base_description_;
    QString described_;
};

}  // namespace

void limit(QAbstractSpinBox* box)
{
    if (auto* date_box = qobject_cast<QDateTimeEdit*>(box)) {
        limit(date_box);
        return;
    }
    auto* field = box->findChild<QLineEdit*>();
    if (!field) return;
    new Watch(
        box, field, [box](const QString& text, const QString&) { return refusal(range_of(box), box, text); },
        [box] { return limits_text(range_of(box)); });
}

void limit(QDateTimeEdit* box)
{
    auto* field = box->findChild<QLineEdit*>();
    if (!field) return;
    new Watch(
        box, field, [box](const QString&, const QString& typed) { return date_refusal(box, typed); },
        [box] { return date_limits_text(box); }, Refusals::Told);
}

void limit(QLineEdit* field, const QString& limits)
{
    new Watch(
        field, field, [limits](const QString&, const QString&) { return limits; }, [limits] { return limits; });
}

QLabel* note_of(const QWidget* box)
{
    const auto* watch = dynamic_cast<const Watch*>(box->property(NOTE).value<QObject*>());
    return watch ? watch->note() : nullptr;
}

}  // namespace ilvor::number_range
