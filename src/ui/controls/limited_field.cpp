#include "ui/controls/limited_field.h"

#include "core/base/unicode.h"
#include "ui/base/theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>

namespace ilvor::limited_field {

namespace {

const char* const FULL = "_ilvor_limit_full";

// The count inside the field's right end, kept there as the field is resized.
class Count : public QLabel {
public:
    Count(QLineEdit* field, int limit) : QLabel(field), field_(field), limit_(limit)
    {
        setObjectName(QStringLiteral("Limit"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->installEventFilter(this);
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { _show_count(); });
        _show_count();
    }

    // The characters the field held when its count was last shown: what it
    // held before an edit being checked.
    qsizetype shown() const { return shown_; }

    // Typing or pasting was stopped at the limit.
    void stopped()
    {
        field_->setProperty(FULL, true);
        _show_count();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) _place();
        return false;
    }

private:
    void _show_count()
    {
        const int count = int(unicode::code_points(field_->text()).size());
        shown_ = count;
        if (count < limit_) field_->setProperty(FULL, false);
        const bool full = field_->property(FULL).toBool();
        const QString figures = QString::number(count) + QLatin1Char('/') + QString::number(limit_);
        setText(full ? QStringLiteral("full ") + figures : figures);
        setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0; font-size: 12px; color: ")
                      + (full ? theme::DANGER + QStringLiteral("; font-weight: bold;") : theme::MUTED + QLatin1Char(';')));
        field_->setAccessibleDescription(
            (full ? QStringLiteral("Full: ") : QString()) + QStringLiteral("up to ") + QString::number(limit_)
            + QStringLiteral(" characters, ") + QString::number(count) + QStringLiteral(" typed"));
        _place();
    }

    void _place()
    {
        // Room for the widest text the count can show, so that it never jumps.
        const QString widest = QStringLiteral("full ") + QString::number(limit_) + QLatin1Char('/') + QString::number(limit_);
        ensurePolished();
        const int width = fontMetrics().horizontalAdvance(widest) + 4;
        field_->setTextMargins(0, 0, width, 0);
        setGeometry(field_->width() - width - 10, 0, width, field_->height());
    }

    QLineEdit* field_;
    int limit_;
    qsizetype shown_ = 0;
};

class Limit : public QValidator {
public:
    Limit(QLineEdit* field, int limit, Count* count)
        : QValidator(field), limit_(limit), count_(count), inner_(field->validator())
    {
    }

    State validate(QString& text, int& position) const override
    {
        if (hold(text, position, limit_, count_ ? count_->shown() : 0) && count_) count_->stopped();
        return inner_ ? inner_->validate(text, position) : Acceptable;
    }

private:
    int limit_;
    QPointer<Count> count_;
    const QValidator* inner_;
};

}  // namespace

bool hold(QString& text, int& position, int limit, qsizetype had)
{
    // Marks past what a letter carries are dropped first: the letter itself,
    // with the marks it may carry, is then held to the limit like any other.
    if (const QString kept = unicode::without_overload(text); kept.size() != text.size()) {
        position = int(std::min(unicode::without_overload(text.left(position)).size(), kept.size()));
        text = kept;
    }
    const qsizetype count = unicode::code_points(text).size();
    if (count <= limit) return false;
    // What goes past the limit is what was just typed or pasted, the
    // characters before the cursor: as many whole letters of its start as the
    // room holds are kept, the rest dropped. The letters there before stay as
    // they were, even when the new text began with a mark that would have
    // joined the last of them.
    const QString before = text.left(position);
    const std::u32string before_points = unicode::code_points(before);
    const qsizetype typed = count - std::min<qsizetype>(had, limit);
    const qsizetype cursor = qsizetype(before_points.size());
    const qsizetype earliest = std::max<qsizetype>(cursor - typed, 0);
    const qsizetype room = std::max<qsizetype>(cursor - (count - limit), 0);
    QString kept = unicode::whole_letters_within(before, room);
    if (qsizetype(unicode::code_points(kept).size()) < earliest)
        kept = unicode::from_code_points(before_points.substr(0, std::size_t(earliest)));
    text = kept + text.mid(position);
    position = int(kept.size());
    // A text set whole, its cursor before its end, is cut after the cursor too.
    if (qsizetype(unicode::code_points(text).size()) > limit) text = unicode::whole_letters_within(text, limit);
    position = std::min(position, int(text.size()));
    return true;
}

QLabel* limit(QLineEdit* field, int limit)
{
    auto* count = new Count(field, limit);
    field->setValidator(new Limit(field, limit, count));
    // A text already there is held to the limit too, as a text set whole.
    const QString there = field->text();
    field->clear();
    field->setText(there);
    return count;
}

bool is_full(const QLineEdit* field)
{
    return field->property(FULL).toBool();
}

}  // namespace ilvor::limited_field
