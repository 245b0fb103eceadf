#include "ui/number_range.h"

#include "core/base/format.h"
#include "ui/theme.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QValidator>

#include <algorithm>
#include <functional>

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

// The note beside one box, and the watch on its keys.
class Watch : public QObject {
public:
    // `why` says why a text is refused; `limits` what the box takes.
    Watch(QWidget* box, QLineEdit* field, std::function<QString(const QString&)> why,
          std::function<QString()> limits)
        : QObject(box), box_(box), field_(field), why_(std::move(why)), limits_(std::move(limits))
    {
        box->setProperty(NOTE, QVariant::fromValue<QObject*>(this));
        // A spin box hands its keys to its field directly, past the field's
        // filters, so keys are watched on the box.
        box->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this] { hide_note(); });
        show_limits();
    }

    // The note lives on the window, not the box: it goes with its box.
    ~Watch() override { delete note_.data(); }

    QLabel* note() const { return note_ && note_->isVisible() ? note_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::KeyPress) refused_key(static_cast<QKeyEvent*>(event));
        if (watched == box_ && event->type() == QEvent::FocusOut) left_with(field_->text());
        if (watched == box_ && (event->type() == QEvent::Hide || event->type() == QEvent::Move)) hide_note();
        return false;
    }

private:
    // Told before the field handles the key: the text it would make is tried
    // against the field's own validator.
    void refused_key(const QKeyEvent* key)
    {
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint() || field_->isReadOnly() || !field_->validator()) return;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
        QString text = field_->text();
        int at = field_->cursorPosition();
        if (field_->hasSelectedText()) {
            at = field_->selectionStart();
            text.remove(at, field_->selectedText().size());
        }
        text.insert(at, typed);
        int position = at + int(typed.size());
        if (field_->validator()->validate(text, position) == QValidator::Invalid) show_note(why_(text));
    }

    // A spin box puts back its last number when the focus leaves on a text
    // it does not take (a number below its least): that is told too.
    void left_with(const QString& text)
    {
        auto* spin = qobject_cast<QAbstractSpinBox*>(box_);
        if (spin && !spin->hasAcceptableInput() && !text.trimmed().isEmpty()) {
            show_note(why_(text) + QStringLiteral(": not taken"));
            return;
        }
        hide_note();
    }

    void show_limits()
    {
        box_->setToolTip(limits_());
        box_->setAccessibleDescription(limits_());
    }

    void show_note(const QString& text)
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
        note_->adjustSize();
        // Under the box, or above it at the window's foot; kept inside the window.
        const QPoint top_left = box_->mapTo(window, QPoint(0, 0));
        int y = top_left.y() + box_->height() + 2;
        if (y + note_->height() > window->height()) y = top_left.y() - note_->height() - 2;
        const int x = std::max(0, std::min(top_left.x(), window->width() - note_->width()));
        note_->move(x, std::max(0, y));
        note_->raise();
        note_->show();
        box_->setAccessibleDescription(text + QStringLiteral(". ") + limits_());
    }

    void hide_note()
    {
        if (note_) note_->hide();
        show_limits();
    }

    QWidget* box_;
    QLineEdit* field_;
    std::function<QString(const QString&)> why_;
    std::function<QString()> limits_;
    QPointer<QLabel> note_;
};

}  // namespace

void limit(QAbstractSpinBox* box)
{
    auto* field = box->findChild<QLineEdit*>();
    if (!field) return;
    new Watch(
        box, field, [box](const QString& text) { return refusal(range_of(box), box, text); },
        [box] { return limits_text(range_of(box)); });
}

void limit(QLineEdit* field, const QString& limits)
{
    new Watch(
        field, field, [limits](const QString&) { return limits; }, [limits] { return limits; });
}

QLabel* note_of(const QWidget* box)
{
    const auto* watch = dynamic_cast<const Watch*>(box->property(NOTE).value<QObject*>());
    return watch ? watch->note() : nullptr;
}

}  // namespace ilvor::number_range
