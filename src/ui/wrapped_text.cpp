#include "ui/wrapped_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ilvor::wrapped_text {

namespace {

// The lines of text at `width` pixels, as (start, length) pairs into the text
// laid out (a line break of the text is a forced one).
struct Lines {
    QString text;
    std::vector<std::pair<int, int>> spans;
    qreal height = 0;
    qreal widest = 0;
};

Lines lay_out(const QString& text, const QFont& font, qreal width)
{
    Lines lines;
    lines.text = text;
    lines.text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, lines.height));
        lines.height += line.height();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        lines.spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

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
    const Lines lines = lay_out(text, font, width);
    QStringList parts;
    for (const auto& [start, length] : lines.spans) {
        QString part = lines.text.mid(start, length);
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(u' ')) part.chop(1);
        parts << part;
    }
    return parts.join(u'\n');
}

int height_for(const QString& text, const QFont& font, int width)
{
    return int(std::ceil(lay_out(text, font, width).height));
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment)
{
    const Lines lines = lay_out(text, font, rect.width());
    QTextLayout layout(lines.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(rect.width(), 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter) top += std::max<qreal>(0, (rect.height() - y) / 2);
    if (alignment & Qt::AlignBottom) top += std::max<qreal>(0, rect.height() - y);
    painter.save();
    painter.setFont(font);
    layout.draw(&painter, QPointF(rect.left(), top));
    painter.restore();
}

namespace {

// The width a cell's text is laid out in: its column's in a table, the
// visible width of a list.
QStyleOptionViewItem cell_option(const QStyleOptionViewItem& option, int height)
{
    QStyleOptionViewItem cell = option;
    if (const auto* list = qobject_cast<const QListView*>(option.widget)) cell.rect.setWidth(list->viewport()->width());
    cell.rect.setHeight(height);
    return cell;
}

QStyle* style_of(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

QSize WrappedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QSize plain = QStyledItemDelegate::sizeHint(option, index);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.rect.width() <= 0 && !qobject_cast<const QListView*>(option.widget))
        return plain;
    cell = cell_option(cell, 10000);
    const QRect room = style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    const int height = height_for(cell.text, cell.font, room.width()) + (cell.rect.height() - room.height());
    return {std::min(plain.width(), cell.rect.width()), std::max(plain.height(), height)};
}

void WrappedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style draws the cell and its text in its own colours; the text
    // comes with its line breaks already made at the cell's width.
    const QRect room = style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    cell.text = broken(cell.text, cell.font, room.width());
    style_of(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(height_for_width(sizePolicy()));
}

bool WrappedLabel::laid_out_here() const
{
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QSize WrappedLabel::sizeHint() const
{
    if (!laid_out_here()) return QLabel::sizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(lay_out(text(), font(), 1e6).widest)) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics()));
    return {width + m.left() + m.right(), height_for(text(), font(), width) + m.top() + m.bottom()};
}

QSize WrappedLabel::minimumSizeHint() const
{
    if (!laid_out_here()) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(lay_out(text(), font(), 1e6).widest)) + 1;
    return {std::min(natural, few_letters(fontMetrics())) + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

int WrappedLabel::heightForWidth(int width) const
{
    if (!laid_out_here()) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return height_for(text(), font(), width - m.left() - m.right()) + m.top() + m.bottom();
}

void WrappedLabel::paintEvent(QPaintEvent* event)
{
    if (!laid_out_here()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    draw(painter, room, text(), font(), alignment());
}

WrappedButton::WrappedButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setSizePolicy(height_for_width(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum)));
}

QMargins WrappedButton::text_margins() const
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

QString WrappedButton::shown_text() const
{
    return without_mnemonics(text());
}

QSize WrappedButton::sizeHint() const
{
    const QMargins m = text_margins();
    const int natural = int(std::ceil(lay_out(shown_text(), font(), 1e6).widest)) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics())) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrappedButton::minimumSizeHint() const
{
    const QMargins m = text_margins();
    const int natural = int(std::ceil(lay_out(shown_text(), font(), 1e6).widest)) + 1;
    const int width = std::min(natural, few_letters(fontMetrics())) + m.left() + m.right();
    return {width, std::max(minimumHeight(), fontMetrics().height() + m.top() + m.bottom())};
}

int WrappedButton::heightForWidth(int width) const
{
    const QMargins m = text_margins();
    const int text_height = height_for(shown_text(), font(), width - m.left() - m.right());
    const int icon_height = icon().isNull() ? 0 : iconSize().height();
    return std::max(minimumHeight(), std::max(text_height, icon_height) + m.top() + m.bottom());
}

void WrappedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style draws the button and its text in its own colours; the text
    // comes with its line breaks already made at the button's width.
    QString lines = broken(shown_text(), font(), contents.width() - (icon().isNull() ? 0 : iconSize().width() + 4));
    option.text = lines.replace(u'&', QStringLiteral("&&"));
    painter.drawControl(QStyle::CE_PushButton, option);
}

void WrappedToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QString lines = broken(without_mnemonics(text()), font(), width() - 2 * margin);
    option.text = lines.replace(u'&', QStringLiteral("&&"));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace ilvor::wrapped_text
