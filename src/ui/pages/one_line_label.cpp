#include "ui/pages/one_line_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace ilvor::pages {

namespace {

const QString ELLIPSIS = QStringLiteral("\u2026");

}  // namespace

OneLineLabel::OneLineLabel(const Headline& line, const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_line(line);
}

OneLineLabel::OneLineLabel(const QString& text, const QString& name, QWidget* parent)
    : OneLineLabel(Headline{{}, text, {}}, name, parent)
{
}

void OneLineLabel::set_line(const Headline& line)
{
    line_ = line;
    const QString whole = line_.whole();
    setToolTip(whole);
    setAccessibleName(whole);
    setText(whole);
    updateGeometry();
    _elide();
}

QSize OneLineLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(_width(line_.whole()) + 2 * margin() + margins.left() + margins.right(), QLabel::sizeHint().height());
}

QSize OneLineLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(_width(line_.before + ELLIPSIS + line_.after) + 2 * margin() + margins.left() + margins.right(),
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

int OneLineLabel::_width(const QString& text) const
{
    // The exact width rounded up: the whole pixels of QFontMetrics round a
    // text down, and a label that size would cut its own last letters.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
}

void OneLineLabel::_elide()
{
    const int room = contentsRect().width() - 2 * margin();
    QString shown = line_.whole();
    if (_width(shown) > room) {
        // The typed text gets what the program's words leave; the parts are
        // measured apart, so the line is measured again and the typed text
        // narrowed by what the joined line still runs over.
        const QFontMetrics metrics = fontMetrics();
        int typed_room = room - _width(line_.before) - _width(line_.after);
        for (int tries = 0; tries < 2; ++tries) {
            QString typed = metrics.elidedText(line_.typed, Qt::ElideRight, std::max(typed_room, 0));
            if (typed.isEmpty() && !line_.typed.isEmpty()) typed = ELLIPSIS;
            shown = line_.before + typed + line_.after;
            const int over = _width(shown) - room;
            if (over <= 0) break;
            typed_room -= over;
        }
    }
    if (shown != text()) setText(shown);
}

}  // namespace ilvor::pages
