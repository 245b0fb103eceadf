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
};

class Limit : public QValidator {
public:
    Limit(QLineEdit* field, int limit, Count* count)
        : QValidator(field), limit_(limit), count_(count), inner_(field->validator())
    {
    }

    State validate(QString& text, int& position) const override
    {
        if (hold(text, position, limit_) && count_) count_->stopped();
        return inner_ ? inner_->validate(text, position) : Acceptable;
    }

private:
    int limit_;
    QPointer<Count> count_;
    const QValidator* inner_;
};

}  // namespace

bool hold(QString& text, int& position, int limit)
{
    bool stopped = false;
    std::u32string points = unicode::code_points(text);
    if (points.size() > std::size_t(limit)) {
        // What goes past the limit is what was just typed or pasted, the
        // characters before the cursor: their start is kept, the rest dropped.
        const std::size_t over = points.size() - std::size_t(limit);
        const std::size_t cursor = unicode::code_points(text.left(position)).size();
        const std::size_t from = cursor >= over ? cursor - over : 0;
        points.erase(from, std::min(over, cursor - from));
        if (points.size() > std::size_t(limit)) points.resize(std::size_t(limit));
        const std::u32string before(points.begin(), points.begin() + std::ptrdiff_t(std::min(from, points.size())));
        text = unicode::from_code_points(points);
        position = int(unicode::from_code_points(before).size());
        stopped = true;
    }
    if (const QString kept = unicode::without_overload(text); kept.size() != text.size()) {
        position = int(std::min(unicode::without_overload(text.left(position)).size(), kept.size()));
        text = kept;
    }
    return stopped;
}

QLabel* limit(QLineEdit* field, int limit)
{
    auto* count = new Count(field, limit);
    field->setValidator(new Limit(field, limit, count));
    field->setText(field->text());  // a text already there is held to the limit too
    return count;
}

bool is_full(const QLineEdit* field)
{
    return field->property(FULL).toBool();
}

}  // namespace ilvor::limited_field
