#include "ui/controls/wrapped_text.h"

#include "ui/controls/style_pens.h"
#include "ui/controls/text_thread.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace ilvor::wrapped_text {

// A button's text as shown: "&&" is one "&", a lone "&" marks a shortcut key.
QString without_mnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

namespace {

// A few letters: the narrowest a column of text is made.
int few_letters(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * 6;
}

// The widest a text asks to be before it wraps.
int preferred_width(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * 70;
}

QSizePolicy height_for_width(QSizePolicy policy)
{
    policy.setHeightForWidth(true);
    return policy;
}

}  // namespace

QString broken(const QString& text, const QFont& font, int width)
{
    return kept_layout::lately_kept(text, font).broken(text, font, width);
}

int height_for(const QString& text, const QFont& font, int width)
{
    return kept_layout::lately_kept(text, font).height_for(text, font, width);
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment)
{
    kept_layout::lately_kept(text, font).draw(painter, rect, text, font, alignment);
}

namespace {

// Has `widget` laid out and painted again when what its kept layout waited
// for comes from the text thread.
void follow_text_thread(QWidget* widget, const kept_layout::KeptLayout& kept)
{
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, widget, [widget, &kept] {
        if (!kept.awaits_shape()) return;
        widget->updateGeometry();
        widget->update();
    });
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, widget, [widget, &kept] {
        if (kept.misses_pictures()) widget->update();
    });
}

}  // namespace

void when_texts_shaped(QObject* context, std::function<void()> act)
{
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, context, std::move(act));
}

void follow_text_thread(QWidget* widget)
{
    when_texts_shaped(widget, [widget] {
        widget->updateGeometry();
        widget->update();
    });
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, widget, qOverload<>(&QWidget::update));
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(height_for_width(sizePolicy()));
    follow_text_thread(this, kept_);
}

bool WrappedLabel::_laid_out_here() const
{
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QSize WrappedLabel::sizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::sizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics()));
    return {width + m.left() + m.right(), kept_.height_for(text(), font(), width) + m.top() + m.bottom()};
}

QSize WrappedLabel::minimumSizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    return {std::min(natural, few_letters(fontMetrics())) + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

int WrappedLabel::heightForWidth(int width) const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return kept_.height_for(text(), font(), width - m.left() - m.right()) + m.top() + m.bottom();
}

void WrappedLabel::paintEvent(QPaintEvent* event)
{
    if (!_laid_out_here()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    kept_.draw(painter, room, text(), font(), alignment());
}


WrappedButton::WrappedButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setSizePolicy(height_for_width(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum)));
    follow_text_thread(this, kept_);
}

QMargins WrappedButton::_text_margins() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 1000, 1000);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style puts an icon before the text, inside the contents.
    const int icon_room = icon().isNull() ? 0 : iconSize().width() + 4;
    return {contents.left() + icon_room, contents.top(), option.rect.right() - contents.right(),
            option.rect.bottom() - contents.bottom()};
}

QString WrappedButton::_shown_text() const
{
    return without_mnemonics(text());
}

QSize WrappedButton::sizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int natural = int(std::ceil(kept_.natural_width(_shown_text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics())) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrappedButton::minimumSizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int natural = int(std::ceil(kept_.natural_width(_shown_text(), font()))) + 1;
    const int width = std::min(natural, few_letters(fontMetrics())) + m.left() + m.right();
    return {width, std::max(minimumHeight(), fontMetrics().height() + m.top() + m.bottom())};
}

int WrappedButton::heightForWidth(int width) const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int text_height = kept_.height_for(_shown_text(), font(), width - m.left() - m.right());
    const int icon_height = icon().isNull() ? 0 : iconSize().height();
    return std::max(minimumHeight(), std::max(text_height, icon_height) + m.top() + m.bottom());
}

void WrappedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button and its picture; the words are drawn here
    // from their kept layout, in the colour the style draws words in.
    const style_pens::Label label = style_pens::of_label(style(), option, this);
    const QMargins m = _text_margins();
    const QRect text_room = rect().marginsRemoved(m);
    const QIcon icon = option.icon;
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButton, option);
    if (!icon.isNull()) {
        const QRect place(m.left() - iconSize().width() - 4, (height() - iconSize().height()) / 2, iconSize().width(),
                          iconSize().height());
        icon.paint(&painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                   isChecked() ? QIcon::On : QIcon::Off);
    }
    painter.setPen(label.pen);
    kept_.draw(painter, text_room, _shown_text(), font(), label.alignment | Qt::AlignVCenter);
}

void WrappedToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QString lines = kept_.broken(without_mnemonics(text()), font(), width() - 2 * margin);
    option.text = lines.replace(u'&', QStringLiteral("&&"));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace ilvor::wrapped_text
