#include "ui/wrapped_text.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace ilvor::wrapped_text {

namespace {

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

// Whether `event` changes how a widget's text is laid out: its font, or its
// style (which may bring another font).
bool drops_layout(const QEvent* event)
{
    return event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
}

QSizePolicy height_for_width(QSizePolicy policy)
{
    policy.setHeightForWidth(true);
    return policy;
}

}  // namespace

KeptLayout::KeptLayout() = default;
KeptLayout::~KeptLayout() = default;

void KeptLayout::drop()
{
    layout_.reset();
    broken_at_ = -1;
    kept_ = {};
    natural_ = -1;
}

KeptLayout::Lines KeptLayout::break_at(qreal width)
{
    const qreal room = std::max<qreal>(width, 1);
    // First as many letters as fit on each line; then again with each word
    // that had to be broken inside cut into even pieces, so that its last
    // line holds as many letters as the others rather than one or two.
    Lines lines = lay_out(room, {});
    const std::map<int, int> pieces = even_pieces(lines);
    if (!pieces.empty()) lines = lay_out(room, pieces);
    lines.width = width;
    broken_at_ = width;
    return lines;
}

KeptLayout::Lines KeptLayout::lay_out(qreal room, const std::map<int, int>& pieces)
{
    Lines lines;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        const auto piece = pieces.find(line.textStart());
        if (piece != pieces.end()) line.setNumColumns(piece->second);
        // A piece that would run past the room (wider letters than the
        // others) takes what fits, as the first layout did.
        if (piece == pieces.end() || line.naturalTextWidth() > room) line.setLineWidth(room);
        line.setPosition(QPointF(0, lines.height));
        lines.height += line.height();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        lines.spans.emplace_back(line.textStart(), line.textLength());
    }
    layout_->endLayout();
    return lines;
}

std::map<int, int> KeptLayout::even_pieces(const Lines& lines) const
{
    const QString& text = layout_->text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    const auto breaks_inside = [&](const std::pair<int, int>& span) {
        const int end = span.first + span.second;
        if (end <= span.first || end >= text.size()) return false;
        breaks.setPosition(end);
        return !breaks.isAtBoundary();
    };
    std::map<int, int> pieces;
    for (std::size_t i = 0; i < lines.spans.size(); ++i) {
        if (!breaks_inside(lines.spans[i])) continue;
        // Lines i to j - 1 end inside one word, which ends on line j.
        std::size_t j = i;
        while (j < lines.spans.size() && breaks_inside(lines.spans[j])) ++j;
        const int start = lines.spans[i].first;
        breaks.setPosition(lines.spans[j - 1].first + lines.spans[j - 1].second);
        int end = static_cast<int>(breaks.toNextBoundary());
        if (end < 0) end = static_cast<int>(text.size());
        while (end > start && text[end - 1].isSpace()) --end;
        const int count = static_cast<int>(j - i) + 1;
        const int each = (end - start + count - 1) / count;
        int at = start;
        for (int piece = 1; piece < count; ++piece) {
            letters.setPosition(std::min(start + piece * each, end));
            if (!letters.isAtBoundary()) letters.toNextBoundary();
            const int next = static_cast<int>(letters.position());
            if (next > at) pieces[at] = next - at;
            at = next;
        }
        i = j;
    }
    return pieces;
}

void KeptLayout::keep(const QString& text, const QFont& font)
{
    if (layout_ && text == text_ && font == font_) return;
    drop();
    text_ = text;
    font_ = font;
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    layout_ = std::make_unique<QTextLayout>(laid, font);
    // The shaped text is kept past each breaking into lines.
    layout_->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
}

const KeptLayout::Lines& KeptLayout::lines(const QString& text, const QFont& font, qreal width)
{
    keep(text, font);
    if (kept_[1].width == width) std::swap(kept_[0], kept_[1]);
    if (kept_[0].width != width) {
        kept_[1] = std::move(kept_[0]);
        kept_[0] = break_at(width);
    }
    return kept_[0];
}

int KeptLayout::height_for(const QString& text, const QFont& font, qreal width)
{
    return int(std::ceil(lines(text, font, width).height));
}

qreal KeptLayout::natural_width(const QString& text, const QFont& font)
{
    keep(text, font);
    if (natural_ < 0) natural_ = break_at(1e6).widest;
    return natural_;
}

QString KeptLayout::broken(const QString& text, const QFont& font, qreal width)
{
    const Lines& at = lines(text, font, width);
    QStringList parts;
    for (const auto& [start, length] : at.spans) {
        QString part = layout_->text().mid(start, length);
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(u' ')) part.chop(1);
        parts << part;
    }
    return parts.join(u'\n');
}

void KeptLayout::draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                      Qt::Alignment alignment)
{
    const qreal height = lines(text, font, rect.width()).height;
    if (broken_at_ != rect.width()) break_at(rect.width());
    QTextOption option = layout_->textOption();
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    layout_->setTextOption(option);
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter) top += std::max<qreal>(0, (rect.height() - height) / 2);
    if (alignment & Qt::AlignBottom) top += std::max<qreal>(0, rect.height() - height);
    painter.save();
    painter.setFont(font);
    layout_->draw(&painter, QPointF(rect.left(), top));
    painter.restore();
}

QString broken(const QString& text, const QFont& font, int width)
{
    return KeptLayout().broken(text, font, width);
}

int height_for(const QString& text, const QFont& font, int width)
{
    return KeptLayout().height_for(text, font, width);
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment)
{
    KeptLayout().draw(painter, rect, text, font, alignment);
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

// The width the style lays a cell's text out in: the text's room in the cell
// less the margin the style keeps either side of it.
int line_width(const QStyleOptionViewItem& cell)
{
    QStyle* style = style_of(cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).width() - 2 * margin;
}

}  // namespace

QSize WrappedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QSize plain = QStyledItemDelegate::sizeHint(option, index);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || (cell.rect.width() <= 0 && !qobject_cast<const QListView*>(option.widget)))
        return plain;
    cell = cell_option(cell, 10000);
    const QRect room = style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    const int height = height_for(cell.text, cell.font, line_width(cell)) + (cell.rect.height() - room.height());
    return {std::min(plain.width(), cell.rect.width()), std::max(plain.height(), height)};
}

int WrappedItemDelegate::lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    return height_for(cell.text, cell.font, line_width(cell));
}

void WrappedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style draws the cell and its text in its own colours; the text
    // comes with its line breaks already made at the width the style lays it
    // out in. The style's text layout breaks at a line separator only: a line
    // feed there would show as nothing, running two lines' words together.
    cell.text = broken(cell.text, cell.font, line_width(cell)).replace(u'\n', QChar::LineSeparator);
    style_of(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

namespace {

// Keeps each row of a table as tall as the lines of its text in one column:
// a row whose text fits on one line keeps the table's usual height, a longer
// one grows by its further lines. Fitted once the table has settled after a
// change of the column's width or of the rows.
class ColumnRows : public QObject {
public:
    ColumnRows(QTableView* table, int column, const WrappedItemDelegate* delegate)
        : QObject(table), table_(table), column_(column), delegate_(delegate)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { fit(); });
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column == column_) timer_.start();
        });
        QAbstractItemModel* model = table->model();
        const auto again = [this] { timer_.start(); };
        connect(model, &QAbstractItemModel::modelReset, this, again);
        connect(model, &QAbstractItemModel::layoutChanged, this, again);
        connect(model, &QAbstractItemModel::rowsInserted, this, again);
        connect(model, &QAbstractItemModel::dataChanged, this, again);
        timer_.start();
    }

private:
    void fit()
    {
        const int usual = table_->verticalHeader()->defaultSectionSize();
        const QFont font = table_->font();
        const int line = QFontMetrics(font).height();
        // A cell as the table paints it (the grid line taken off its width),
        // so that its text has the same room beside its picture as there.
        QStyleOptionViewItem cell;
        cell.initFrom(table_);
        cell.widget = table_;
        cell.font = font;
        cell.decorationSize = table_->iconSize();
        cell.features = QStyleOptionViewItem::WrapText;
        cell.rect = QRect(0, 0, table_->columnWidth(column_) - (table_->showGrid() ? 1 : 0), usual);
        QAbstractItemModel* model = table_->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const int extra = std::max(0, delegate_->lines_height(cell, model->index(row, column_)) - line);
            if (table_->rowHeight(row) != usual + extra) table_->setRowHeight(row, usual + extra);
        }
    }

    QTableView* table_;
    int column_;
    const WrappedItemDelegate* delegate_;
    QTimer timer_;
};

}  // namespace

void wrap_column(QTableView* table, int column)
{
    table->setWordWrap(true);
    auto* delegate = new WrappedItemDelegate(table);
    table->setItemDelegateForColumn(column, delegate);
    new ColumnRows(table, column, delegate);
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
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics()));
    return {width + m.left() + m.right(), kept_.height_for(text(), font(), width) + m.top() + m.bottom()};
}

QSize WrappedLabel::minimumSizeHint() const
{
    if (!laid_out_here()) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    return {std::min(natural, few_letters(fontMetrics())) + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

int WrappedLabel::heightForWidth(int width) const
{
    if (!laid_out_here()) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return kept_.height_for(text(), font(), width - m.left() - m.right()) + m.top() + m.bottom();
}

void WrappedLabel::paintEvent(QPaintEvent* event)
{
    if (!laid_out_here()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    kept_.draw(painter, room, text(), font(), alignment());
}

void WrappedLabel::changeEvent(QEvent* event)
{
    if (drops_layout(event)) kept_.drop();
    QLabel::changeEvent(event);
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
    const int natural = int(std::ceil(kept_.natural_width(shown_text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics())) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrappedButton::minimumSizeHint() const
{
    const QMargins m = text_margins();
    const int natural = int(std::ceil(kept_.natural_width(shown_text(), font()))) + 1;
    const int width = std::min(natural, few_letters(fontMetrics())) + m.left() + m.right();
    return {width, std::max(minimumHeight(), fontMetrics().height() + m.top() + m.bottom())};
}

int WrappedButton::heightForWidth(int width) const
{
    const QMargins m = text_margins();
    const int text_height = kept_.height_for(shown_text(), font(), width - m.left() - m.right());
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
    QString lines = kept_.broken(shown_text(), font(), contents.width() - (icon().isNull() ? 0 : iconSize().width() + 4));
    option.text = lines.replace(u'&', QStringLiteral("&&"));
    painter.drawControl(QStyle::CE_PushButton, option);
}

void WrappedButton::changeEvent(QEvent* event)
{
    if (drops_layout(event)) kept_.drop();
    QPushButton::changeEvent(event);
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

void WrappedToolButton::changeEvent(QEvent* event)
{
    if (drops_layout(event)) kept_.drop();
    QToolButton::changeEvent(event);
}

}  // namespace ilvor::wrapped_text
