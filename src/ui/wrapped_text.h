#pragma once
// Paper texts on screen keep to their column: a line breaks between words,
// and inside a word only when that one word is wider than the column (a
// 400-letter word, a long number, a web address), so that no text of a paper
// can widen a page into a sideways scroll. Such a word is cut into even
// pieces, leaving no letter alone on a line.

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QString>
#include <QTextOption>
#include <QToolButton>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QTableView;
class QTextLayout;

namespace ilvor::wrapped_text {

// The height `text` takes in `font` when laid out in lines of at most `width`
// pixels as above.
int height_for(const QString& text, const QFont& font, int width);

// Draws `text` so laid out inside `rect`, each line placed by `alignment`'s
// horizontal part, in the painter's pen.
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);

// `text` with a line break wherever the layout above ends a line at `width`
// pixels, for a widget whose style draws the text itself.
QString broken(const QString& text, const QFont& font, int width);

// One text laid out as above, kept between a widget's passes (its height for
// a width, its size hints, its paint): the text is shaped once in its font
// and broken into lines once for each width, the lines of the last two widths
// kept. Laid out anew when the text or the font is not the one kept.
class KeptLayout {
public:
    KeptLayout();
    ~KeptLayout();
    KeptLayout(const KeptLayout&) = delete;
    KeptLayout& operator=(const KeptLayout&) = delete;

    int height_for(const QString& text, const QFont& font, qreal width);
    // The width of the widest line when lines break only at the text's line breaks.
    qreal natural_width(const QString& text, const QFont& font);
    QString broken(const QString& text, const QFont& font, qreal width);
    void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);
    // Forgets the layout kept, as when the font or the style has changed.
    void drop();

private:
    // The lines at one width, as (start, length) pairs into the text laid out
    // (in which a line break of the text is a forced one).
    struct Lines {
        qreal width = -1;
        std::vector<std::pair<int, int>> spans;
        qreal height = 0;
        qreal widest = 0;
    };

    // Shapes `text` in `font` unless it is the text kept.
    void keep(const QString& text, const QFont& font);
    const Lines& lines(const QString& text, const QFont& font, qreal width);
    // The shaped text broken into lines of `width` (the layout's lines then).
    Lines break_at(qreal width);
    // The layout's lines at `room`; a line starting at a position of `pieces`
    // holds at most that many characters.
    Lines lay_out(qreal room, const std::map<int, int>& pieces);
    // Where each word broken inside by `lines` is cut into even pieces: the
    // start of each piece but its last, and its length.
    std::map<int, int> even_pieces(const Lines& lines) const;

    QString text_;
    QFont font_;
    std::unique_ptr<QTextLayout> layout_;
    qreal broken_at_ = -1;             // the width the layout's lines are at
    std::array<Lines, 2> kept_;        // the newest first
    qreal natural_ = -1;
};

// An item delegate for lists and tables whose cells hold a paper's text:
// each cell's text is laid out as above in its column's width, and the
// cell asks for the height those lines take (rows grow rather than cut).
class WrappedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of the cell's lines in a cell of `option`'s rectangle, beside
    // its picture if it has one.
    int lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

// Makes `column` of `table` (its model set) show its texts whole: laid out
// as above in the column's width, each row as tall as its lines.
void wrap_column(QTableView* table, int column);

// A label whose plain text is laid out as above. Its minimum width is a
// few letters, never its longest word; it takes the height its width needs.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Whether the text is plain, and so laid out here; rich text (the
    // program's own markup) is left to QLabel.
    bool laid_out_here() const;

    mutable KeptLayout kept_;
};

// A push button whose text is laid out as above, for a paper's words on an
// answer button: it keeps its text (text(), its accessible name) as a plain
// button does and grows taller instead of wider.
class WrappedButton : public QPushButton {
public:
    explicit WrappedButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The room round the text inside the button (its style's padding and border).
    QMargins text_margins() const;
    QString shown_text() const;

    mutable KeptLayout kept_;
};

// A tool button (a picture tile) of a fixed size whose text is laid out as
// above within the button's width; text that does not fit below is clipped.
class WrappedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    KeptLayout kept_;
};

}  // namespace ilvor::wrapped_text
