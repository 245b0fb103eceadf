#include "ui/pages/one_line_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>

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
    const QMargins margins = contentsMargins();
    return QSize(_text_width() + 2 * margin() + margins.left() + margins.right(), QLabel::sizeHint().height());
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

int OneLineLabel::_text_width() const
{
    // The exact width rounded up: the whole pixels of QFontMetrics round a
    // text down, and a label that size would cut its own last letters.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
}

void OneLineLabel::_elide()
{
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = _text_width() <= room ? full_ : fontMetrics().elidedText(full_, Qt::ElideRight, room);
    if (shown != text()) setText(shown);
}

}  // namespace ilvor::pages
