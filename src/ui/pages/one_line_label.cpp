#include "ui/pages/one_line_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace ilvor::pages {

OneLineLabel::OneLineLabel(const QString& text, const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_full_text(text);
}

void OneLineLabel::set_full_text(const QString& text)
{
    full_ = text;
    setToolTip(full_);
    setAccessibleName(full_);
    setText(full_);
    updateGeometry();
    _elide();
}

QSize OneLineLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return QSize(metrics.horizontalAdvance(full_) + 2 * margin() + margins.left() + margins.right(),
                 QLabel::sizeHint().height());
}

QSize OneLineLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2 * margin() + margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void OneLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    _elide();
}

void OneLineLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The style sheet's font arrives when the label is polished.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _elide();
}

void OneLineLabel::_elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width() - 2 * margin());
    if (shown != text()) setText(shown);
}

}  // namespace ilvor::pages
